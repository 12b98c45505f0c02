/*
 * Ties the plugin's widgets to its processor in both directions. User actions arrive through
 * listener callbacks, which write parameters with host notification; a timer reads the parameters
 * back into the widgets without notification, so nothing echoes. Setup, locking, the randomizer
 * and the timer share one table of controls, whose order is also that of the processor's lock
 * flags. Those flags set the widgets once at the start and are then overwritten from them. Preset
 * work is handed to the preset browser, and menus answer later through guarded callbacks.
 */
#include "editor/NimbravoxAudioProcessorEditor.h"

#include "editor/EditorLayout.h"
#include "editor/RandomizerLockMenu.h"
#include "plugin/NimbravoxAudioProcessor.h"
#include "plugin/PluginIdentity.h"

#include <NimbravoxImages.h>

#include <cmath>

namespace
{
// The maker's pages behind the links menu; the site's own address is the About window's.
constexpr const char* twitterUrl = "https://twitter.com/brovantine";
constexpr const char* facebookUrl = "https://www.facebook.com/brovantine";
constexpr const char* instagramUrl = "https://www.instagram.com/brovantine";
constexpr const char* youtubeUrl = "https://www.youtube.com/@brovantine";

// No id may be 0, which a popup menu returns when it is closed without a choice.
enum LinksMenuIds
{
    makerSiteId = 1000,
    twitterId = 1001,
    facebookId = 1002,
    instagramId = 1003,
    youtubeId = 1004
};

juce::Image loadPng (const char* data, int size)
{
    // Data that cannot be decoded gives a null image, not an error; a knob that gets one draws
    // nothing.
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

using Editor = NimbravoxAudioProcessorEditor;

/** A control the randomizer sets: a knob with its film strip, or a switch with its "off" and
        "on" pictures; its parameter and its place. */
struct LockableControl
{
    // Each row sets either knob or toggle and leaves the other null; readers test knob and take
    // toggle otherwise. Being member pointers, they let one constant table serve every editor
    // instance.
    FilmStripSlider Editor::*knob;
    ImageButtonW Editor::*toggle;
    juce::Image Editor::*picture; // the knob's strip, or the switch's "off" picture
    juce::Image Editor::*onPicture; // the switch's "on" picture
    FloatParameter* NimbravoxAudioProcessor::*parameter;
    const juce::Rectangle<int>* bounds;
};

// In lock order: an entry's index is its index into the processor's lockFlags (and the order in
// which the randomizer draws); the six knobs come first, then the two switches.
const LockableControl lockableControls[] = {
    { &Editor::bassKnob, nullptr, &Editor::bassKnobStrip, nullptr, &NimbravoxAudioProcessor::bassParam, &EditorLayout::bassKnob },
    { &Editor::trebleKnob, nullptr, &Editor::trebleKnobStrip, nullptr, &NimbravoxAudioProcessor::trebleParam, &EditorLayout::trebleKnob },
    { &Editor::mixKnob, nullptr, &Editor::mixKnobStrip, nullptr, &NimbravoxAudioProcessor::reverbMixParam, &EditorLayout::mixKnob },
    { &Editor::noiseKnob, nullptr, &Editor::noiseKnobStrip, nullptr, &NimbravoxAudioProcessor::noiseParam, &EditorLayout::noiseKnob },
    { &Editor::inputVolumeKnob, nullptr, &Editor::inputVolumeKnobStrip, nullptr, &NimbravoxAudioProcessor::inputVolumeParam, &EditorLayout::inputVolumeKnob },
    { &Editor::outputVolumeKnob, nullptr, &Editor::outputVolumeKnobStrip, nullptr, &NimbravoxAudioProcessor::outputVolumeParam, &EditorLayout::outputVolumeKnob },
    { nullptr, &Editor::decaySwitch, &Editor::decayShortImage, &Editor::decayLongImage, &NimbravoxAudioProcessor::decayParam, &EditorLayout::decaySwitch },
    { nullptr, &Editor::envelopeSwitch, &Editor::envelopeOffImage, &Editor::envelopeOnImage, &NimbravoxAudioProcessor::noiseEnvelopeParam, &EditorLayout::envelopeSwitch },
};

// Loops run to numLockableControls and use the index in both the table and lockFlags. A row added
// or removed without changing both counts stops the build here instead of reading past an array.
static_assert (std::size (lockableControls) == EditorLayout::numLockableControls);
static_assert (EditorLayout::numLockableControls == NimbravoxAudioProcessor::numLockFlags);

// normal (also over) and down pictures at full opacity; the whole rectangle takes the mouse.
void setButtonImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& down)
{
    // The first flag makes the button take the size of its normal picture, so bounds set earlier
    // matter mainly for their position. The down picture also stands for the toggled-on state.
    button.setImages (true, true, true,
                      normal, 1.0f, juce::Colours::transparentBlack,
                      normal, 1.0f, juce::Colours::transparentBlack,
                      down, 1.0f, juce::Colours::transparentBlack,
                      0.0f);
}
}

// The steps depend on each other: the size is read while the background is placed, the pictures
// must be loaded before buttons and knobs receive them, and the timer starts once the controls it
// updates are set up.
NimbravoxAudioProcessorEditor::NimbravoxAudioProcessorEditor (NimbravoxAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      processor (&p),
      presets (presetBox, presetDialogs, PresetBrowser::Actions { [this]
                                                                  { return names.getPresetFolder(); },
                                                                  getPresetExtension(), [this] (const juce::String& name)
                                                                  {
              // The processor holds this lock while it renders, so the name is not replaced in the
              // middle of an audio callback.
              const juce::ScopedLock lock (processor->getCallbackLock());
              processor->currentPresetName = name; },
                                                                  [this]
                                                                  {
                                                                      // The result is copied before the lock is released,
                                                                      // so the caller works on a string of its own.
                                                                      const juce::ScopedLock lock (processor->getCallbackLock());
                                                                      return processor->currentPresetName;
                                                                  },
                                                                  [this] (const juce::String& fullPath)
                                                                  { return processor->loadPresetFile (fullPath); },
                                                                  [this] (juce::File file)
                                                                  { return processor->savePresetFile (file); },
                                                                  [this]
                                                                  { buildOptionsMenu(); } })
{
    setSize (EditorLayout::width, EditorLayout::height);
    loadImages();
    setupButtons();
    setupKnobs();
    setupColours();

    setLookAndFeel (&menuLookAndFeel);
    juce::Desktop::getInstance().setDefaultLookAndFeel (&menuLookAndFeel);
    startTimer (EditorLayout::timerIntervalMs);

    // Added after all controls, so both overlays lie above them, and added hidden until a menu
    // choice or the save button shows them.
    addChildComponent (aboutWindow);
    addChildComponent (presetNameWindow);
    // Both cover the whole editor. For the About window the size change also runs its resized
    // method, which moves the panel from its initial position.
    aboutWindow.setSize (getWidth(), getHeight());
    presetNameWindow.setSize (getWidth(), getHeight());
    presetNameWindow.addActionListener (this);
}

NimbravoxAudioProcessorEditor::~NimbravoxAudioProcessorEditor()
{
    if (presetNameWindow.isVisible())
        presetNameWindow.setVisible (false);

    if (aboutWindow.isVisible())
        aboutWindow.setVisible (false);

    presetNameWindow.removeActionListener (this);

    // A knob dragged while the host closes the window never sees its release.
    for (const auto& control : lockableControls)
        if (control.knob != nullptr)
            (this->*control.knob).endParameterGesture();

    // Every open menu closes before the widgets and look-and-feels it uses are destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    // The callback reads the processor and sets the widgets, so it must not run once they start to
    // go away.
    stopTimer();
    setLookAndFeel (nullptr);
}

void NimbravoxAudioProcessorEditor::loadImages()
{
    using namespace NimbravoxImages;

    prevPresetDownImage = loadPng (prev_preset_down_png, prev_preset_down_pngSize);
    prevPresetUpImage = loadPng (prev_preset_up_png, prev_preset_up_pngSize);
    nextPresetDownImage = loadPng (next_preset_down_png, next_preset_down_pngSize);
    nextPresetUpImage = loadPng (next_preset_up_png, next_preset_up_pngSize);
    bypassOffImage = loadPng (bypass_off_png, bypass_off_pngSize);
    bypassOnImage = loadPng (bypass_on_png, bypass_on_pngSize);
    padDownImage = loadPng (pad_down_png, pad_down_pngSize);
    padUpImage = loadPng (pad_up_png, pad_up_pngSize);
    backgroundImage = loadPng (background_png, background_pngSize);
    bassKnobStrip = loadPng (knob_bass_png, knob_bass_pngSize);
    trebleKnobStrip = loadPng (knob_treble_png, knob_treble_pngSize);
    mixKnobStrip = loadPng (knob_mix_png, knob_mix_pngSize);
    noiseKnobStrip = loadPng (knob_noise_png, knob_noise_pngSize);
    inputVolumeKnobStrip = loadPng (knob_input_volume_png, knob_input_volume_pngSize);
    outputVolumeKnobStrip = loadPng (knob_output_volume_png, knob_output_volume_pngSize);
    decayLongImage = loadPng (decay_long_png, decay_long_pngSize);
    decayShortImage = loadPng (decay_short_png, decay_short_pngSize);
    envelopeOnImage = loadPng (envelope_on_png, envelope_on_pngSize);
    envelopeOffImage = loadPng (envelope_off_png, envelope_off_pngSize);
    levelMeterStrip = loadPng (level_meter_png, level_meter_pngSize);
    peakLightStrip = loadPng (peak_light_png, peak_light_pngSize);
}

void NimbravoxAudioProcessorEditor::setupButtons()
{
    addAndMakeVisible (background);
    background.setImage (backgroundImage);
    // At 800 by 466 this gives a top of -4 and a height of 470, so the picture's lower edge meets
    // the editor's.
    background.setBounds (0, EditorLayout::backgroundTop, getWidth(), getHeight() - EditorLayout::backgroundTop);
    // Presses on bare background fall through to the editor, whose mouseDown needs them for the
    // click sounds at the border.
    background.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (presetBox);
    presetBox.setBounds (EditorLayout::presetBox);
    presetBox.addListener (this);
    presetBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff303333));
    presetBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xffa4aab6));
    presetBox.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    presetBox.setColour (juce::ComboBox::buttonColourId, juce::Colour (0x00000000));
    presetBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (0x00000000));
    presetBox.setLookAndFeel (&comboLookAndFeel);
    presetBox.setTextWhenNothingSelected ("No preset loaded...");
    presetBox.setJustificationType (juce::Justification::centred);
    refreshPresetList();

    juce::String currentName;
    {
        // Held just long enough to copy the name; the widget is updated after the lock is
        // released, so the audio thread does not wait for it.
        const juce::ScopedLock lock (processor->getCallbackLock());
        currentName = processor->currentPresetName;
    }
    // Follows the refresh of the list and sends nothing: a notification would reach
    // comboBoxChanged and load the preset again merely because the editor was opened.
    presetBox.setText (currentName, juce::dontSendNotification);

    const struct
    {
        ImageButtonW& button;
        juce::Rectangle<int> bounds;
        const juce::Image& normal;
        const juce::Image& down;
    } topBar[] = {
        { logoButton, EditorLayout::logoButton, logoImage, logoImage },
        { prevPresetButton, EditorLayout::prevPresetButton, prevPresetUpImage, prevPresetDownImage },
        { nextPresetButton, EditorLayout::nextPresetButton, nextPresetUpImage, nextPresetDownImage },
        { savePresetButton, EditorLayout::savePresetButton, padUpImage, padDownImage },
        { deletePresetButton, EditorLayout::deletePresetButton, padUpImage, padDownImage },
        { randomButton, EditorLayout::randomButton, padUpImage, padDownImage },
        { optionsButton, EditorLayout::optionsButton, padUpImage, padDownImage },
        { bypassButton, EditorLayout::bypassButton, bypassOffImage, bypassOnImage },
    };

    for (const auto& entry : topBar)
    {
        addAndMakeVisible (entry.button);
        entry.button.setBounds (entry.bounds);
        setButtonImages (entry.button, entry.normal, entry.down);
        entry.button.addListener (this);
    }

    bypassButton.setClickingTogglesState (true);
    // On means that sound is processed, so the state is the reverse of the bypass flag.
    // buttonClicked and the timer turn it round in the same way.
    bypassButton.setToggleState (! processor->bypassed, juce::dontSendNotification);

    linksMenu.clear();
    linksMenu.addItem (makerSiteId, AboutWindow::makerWebAddress, true, false);
    linksMenu.addSeparator();
    linksMenu.addItem (twitterId, "Visit our Twitter", true, false);
    linksMenu.addItem (facebookId, "Visit our Facebook", true, false);
    linksMenu.addItem (instagramId, "Visit our Instagram", true, false);
    linksMenu.addItem (youtubeId, "Visit our Youtube", true, false);
    linksMenu.setLookAndFeel (&menuLookAndFeel);

    // Fills the menu for the first time; the ticks show the processor's settings as they are now.
    buildOptionsMenu();
    optionsMenu.setLookAndFeel (&menuLookAndFeel);
}

void NimbravoxAudioProcessorEditor::setupKnobs()
{
    for (int lockIndex = 0; lockIndex < EditorLayout::numLockableControls; ++lockIndex)
    {
        const auto& control = lockableControls[lockIndex];
        auto* const parameter = processor->*control.parameter;
        // The only place where lock state goes from processor to widget, which lets locks outlast
        // a closed editor. From then on syncLockFlags copies it the other way.
        const bool locked = processor->lockFlags[lockIndex];

        if (control.knob != nullptr)
        {
            auto& knob = this->*control.knob;
            addAndMakeVisible (knob);
            knob.setFilmStrip (this->*control.picture, EditorLayout::knobFrames);
            // Done before the editor becomes a listener, so giving the knob its range and value
            // cannot write to the parameter.
            knob.attachParameter (parameter);
            knob.setBounds (*control.bounds);
            knob.showValueBubble = true;
            // As a child of the editor the bubble can reach beyond the knob's own bounds.
            knob.bubbleParent = this;
            knob.addListener (this);
            knob.addActionListener (this);
            knob.setRandomLocked (locked);
        }
        else
        {
            auto& button = this->*control.toggle;
            addAndMakeVisible (button);
            button.setBounds (*control.bounds);
            setButtonImages (button, this->*control.picture, this->*control.onPicture);
            button.addListener (this);
            button.addActionListener (this);
            button.setClickingTogglesState (true);
            // Acts at the press, not at the release, so the parameter changes as soon as the
            // switch is touched.
            button.setTriggeredOnMouseDown (true);
            button.menuEnabled = true;
            button.setRandomLocked (locked);
            // A switch has two states, so the parameter is split at the middle: 0.51 shows on, 0.5
            // and below show off.
            button.setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
        }
    }

    const struct
    {
        FilmStripSlider& display;
        const juce::Image& strip;
        int frames;
        juce::Rectangle<int> bounds;
        double maximum;
    } displays[] = {
        { peakLight, peakLightStrip, EditorLayout::peakLightFrames, EditorLayout::peakLight, 1.0 },
        { levelMeter, levelMeterStrip, EditorLayout::meterFrames, EditorLayout::levelMeter, EditorLayout::meterMaximum },
    };

    for (const auto& entry : displays)
    {
        addAndMakeVisible (entry.display);
        entry.display.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        entry.display.setFilmStrip (entry.strip, entry.frames);
        entry.display.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        entry.display.setBounds (entry.bounds);
        // The range also limits what the timer sends: a meter value of 2.0 stays at 1.41, the last
        // frame.
        entry.display.setRange (0.0, entry.maximum, EditorLayout::displayInterval);
        // Disabled sliders ignore the mouse. These two also keep menuEnabled and showValueBubble
        // at false and have no parameter, so they offer neither menu nor bubble.
        entry.display.setEnabled (false);
    }
}

void NimbravoxAudioProcessorEditor::setupColours()
{
    using PM = juce::PopupMenu;

    menuLookAndFeel.setColour (PM::backgroundColourId, juce::Colour (0xff2f3131));
    menuLookAndFeel.setColour (PM::textColourId, juce::Colour (0xffa4aab6));
    menuLookAndFeel.setColour (PM::highlightedBackgroundColourId, juce::Colour (0xff2f3131).brighter (0.4f));
    menuLookAndFeel.setColour (PM::highlightedTextColourId, juce::Colour (0xffa4aab6).brighter (0.4f));
    menuLookAndFeel.setColour (PM::headerTextColourId, juce::Colour (0xffd9dde4));
    // The knobs' value bubble uses its owner's look-and-feel and takes its text from the tooltip
    // colour, hence these three entries among the menu colours.
    menuLookAndFeel.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffffffff));
    menuLookAndFeel.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff000000));
    menuLookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff000000));

    // Copies what was set above, so a change to a menu colour there reaches the preset box's list
    // too. This has to stay after those calls.
    for (const auto id : { PM::backgroundColourId, PM::textColourId, PM::highlightedBackgroundColourId,
                           PM::highlightedTextColourId, PM::headerTextColourId })
        comboLookAndFeel.setColour (id, menuLookAndFeel.findColour (id));
}

//==============================================================================
bool NimbravoxAudioProcessorEditor::isLocked (int lockIndex) noexcept
{
    // lockIndex must lie between 0 and numLockableControls - 1; it is not checked here, nor in the
    // two functions that follow.
    const auto& control = lockableControls[lockIndex];
    return control.knob != nullptr ? (this->*control.knob).randomLocked : (this->*control.toggle).randomLocked;
}

void NimbravoxAudioProcessorEditor::setLocked (int lockIndex, bool locked)
{
    const auto& control = lockableControls[lockIndex];

    if (control.knob != nullptr)
        (this->*control.knob).setRandomLocked (locked);
    else
        (this->*control.toggle).setRandomLocked (locked);
}

juce::AudioProcessorParameter* NimbravoxAudioProcessorEditor::lockableParameter (int lockIndex) const noexcept
{
    return processor->*lockableControls[lockIndex].parameter;
}

void NimbravoxAudioProcessorEditor::syncLockFlags()
{
    // Takes the widgets as the truth. While the editor is open, a flag written elsewhere lasts
    // only until the next call, which the timer makes every 40 ms.
    for (int i = 0; i < EditorLayout::numLockableControls; ++i)
        processor->lockFlags[i] = isLocked (i);
}

//==============================================================================
void NimbravoxAudioProcessorEditor::showMenu (juce::PopupMenu& menu, ImageButtonW& button)
{
    // The callback may come after the editor is gone (a choice made just before the host closed
    // the window): it only reaches the editor while it exists.
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [editor = juce::Component::SafePointer<NimbravoxAudioProcessorEditor> (this), &button] (int result)
                        {
                            // The button is a member of the editor, so this one test covers its
                            // captured reference as well.
                            if (editor != nullptr)
                                imageButtonMenuCallback (result, &button, editor.getComponent());
                        });
}

// For the three toggling buttons the framework has already flipped the state when this runs, so
// the new state is what gets sent. Bypass is reversed: the button switched on sends 0.0, switched
// off 1.0. The two switches send 1.0 for on.
void NimbravoxAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &logoButton)
        showMenu (linksMenu, logoButton);
    else if (button == &optionsButton)
        showMenu (optionsMenu, optionsButton);
    else if (button == &savePresetButton)
    {
        // The name is filled in first and the field focused last, because a component can take the
        // keyboard only while it is showing.
        presetNameWindow.setPresetName (presetBox.getText());
        presetNameWindow.setVisible (true);
        presetNameWindow.focusNameField();
    }
    else if (button == &deletePresetButton)
        presets.deleteShownPreset();
    else if (button == &prevPresetButton)
        presets.selectPrevious();
    else if (button == &nextPresetButton)
        presets.selectNext();
    else if (button == &randomButton)
        randomizeParameters();
    else if (button == &bypassButton)
        processor->bypassParam->setValueNotifyingHost (bypassButton.getToggleState() ? 0.0f : 1.0f);
    else if (button == &decaySwitch)
        processor->decayParam->setValueNotifyingHost (decaySwitch.getToggleState() ? 1.0f : 0.0f);
    else if (button == &envelopeSwitch)
        processor->noiseEnvelopeParam->setValueNotifyingHost (envelopeSwitch.getToggleState() ? 1.0f : 0.0f);
}

void NimbravoxAudioProcessorEditor::imageButtonMenuCallback (int result, ImageButtonW* button, NimbravoxAudioProcessorEditor* editor)
{
    // Result 0 means the menu was closed without a choice, so nothing is changed or rebuilt.
    if (result == 0 || editor == nullptr)
        return;

    if (button == &editor->optionsButton)
        editor->optionsMenuChosen (result);
    else if (button == &editor->logoButton)
        editor->linksMenuChosen (result);
}

void NimbravoxAudioProcessorEditor::optionsMenuChosen (int result)
{
    switch (result)
    {
        // This setting is a number used as a flag: 0.0 becomes 1.0, and anything else goes back to
        // 0.0. The next two are plain booleans.
        case hqModeId: processor->hqEnabled = (processor->hqEnabled == 0.0) ? 1.0 : 0.0; break;
        case limiterId: processor->limiterEnabled = ! processor->limiterEnabled; break;
        case monoId: processor->monoEnabled = ! processor->monoEnabled; break;
        case manualId: juce::URL (manualUrl).launchInDefaultBrowser(); break;
        case aboutId: aboutWindow.setVisible (true); break;
        default: break;
    }

    // Ticks are fixed when an item is added, so the menu is built afresh to show the new setting
    // next time it opens.
    if (result != 0)
        buildOptionsMenu();
}

void NimbravoxAudioProcessorEditor::linksMenuChosen (int result)
{
    const char* address = nullptr;

    switch (result)
    {
        case makerSiteId: address = AboutWindow::makerWebAddress; break;
        case twitterId: address = twitterUrl; break;
        case facebookId: address = facebookUrl; break;
        case instagramId: address = instagramUrl; break;
        case youtubeId: address = youtubeUrl; break;
        default: break;
    }

    // An id that belongs to no link leaves the address null, and nothing is opened.
    if (address == nullptr)
        return;

    const juce::String text (address);
    // The maker's own address is kept without a scheme for display and gets https here; the other
    // links bring theirs and pass unchanged.
    juce::URL (text.contains ("://") ? text : "https://" + text).launchInDefaultBrowser();
}

void NimbravoxAudioProcessorEditor::buildOptionsMenu()
{
    // Emptied first because this runs again after each choice; otherwise the items would pile up.
    optionsMenu.clear();
    optionsMenu.addItem (hqModeId, "HQ Mode", true, processor->hqEnabled != 0.0);
    optionsMenu.addItem (limiterId, "Limiter", true, processor->limiterEnabled);
    optionsMenu.addItem (monoId, "Mono (L+R)", true, processor->monoEnabled);
    optionsMenu.addSeparator();
    optionsMenu.addItem (manualId, "Visit Online Manual", true, false);
    optionsMenu.addItem (aboutId, "About", true, false);
}

void NimbravoxAudioProcessorEditor::actionListenerCallback (const juce::String& message)
{
    // The name window and the lock menus broadcast to this same listener, so the message text
    // alone tells them apart.
    if (message == SetPresetNameWindow::saveMessage)
    {
        // Hiding the window is left to the callback, so it stays up until saveAs calls back. The
        // weak pointer covers an answer that comes after the editor has closed.
        presets.saveAs (presetNameWindow.getPresetName(),
                        [window = juce::Component::SafePointer<SetPresetNameWindow> (&presetNameWindow)]
                        {
                            if (window != nullptr)
                                window->setVisible (false);
                        });
    }
    else if (message == RandomizerLockMenu::lockAllMessage || message == RandomizerLockMenu::unlockAllMessage)
    {
        // setRandomLocked sends no message of its own, so locking all eight from inside this
        // callback does not call it again.
        for (int i = 0; i < EditorLayout::numLockableControls; ++i)
            setLocked (i, message == RandomizerLockMenu::lockAllMessage);

        // Copies the new state at once, not at the next timer tick.
        syncLockFlags();
    }
}

//==============================================================================
void NimbravoxAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    // A slider of another kind gives null from the cast, and a display has no parameter; both are
    // passed over. The knob itself makes sure that begin and end come in pairs.
    if (auto* knob = dynamic_cast<FilmStripSlider*> (slider); knob != nullptr && knob->parameter != nullptr)
        knob->beginParameterGesture();
}

void NimbravoxAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<FilmStripSlider*> (slider); knob != nullptr && knob->parameter != nullptr)
        knob->endParameterGesture();
}

void NimbravoxAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // Runs for changes made by the user. The timer sets knobs without notification, so host
    // automation does not come back to the host through here.
    if (auto* knob = dynamic_cast<FilmStripSlider*> (slider); knob != nullptr && knob->parameter != nullptr)
        knob->parameter->setValueNotifyingHost ((float) knob->getValue());
}

void NimbravoxAudioProcessorEditor::randomizeParameters()
{
    for (int i = 0; i < EditorLayout::numLockableControls; ++i)
    {
        // A locked control draws nothing, so it leaves the generator where it was.
        if (isLocked (i))
            continue;

        // Cuts the draw to whole hundredths: 0.7345 becomes 0.73. The draw is always below 1, so
        // results run from 0.0 to 0.99, and a switch counts as on from 0.51.
        const float value = std::floor (random.nextFloat() * 100.0f) / 100.0f;
        lockableParameter (i)->setValueNotifyingHost (value);
    }
}

void NimbravoxAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const int x = e.getPosition().x, y = e.getPosition().y;
    const int border = EditorLayout::clickBorder;

    // In an editor 800 px wide, x from 0 to 39 or from 761 to 799 counts as border; at 466 px
    // high, y from 0 to 39 or from 427 to 465. A press further inside plays nothing.
    if (! (y < border || y > getHeight() - border || x < border || x > getWidth() - border))
        return;

    // The chain reads clickActive first: everything it needs is stored before it.
    const int next = processor->clickIndex + 1;
    // Each press moves to the next sample and starts again at 0 after the last, so no index
    // reaches numClickSamples.
    processor->clickIndex = next < NimbravoxAudioProcessor::numClickSamples ? next : 0;
    processor->clickPosition = 0.0;
    // A small random offset from 0 up to just under 0.31 makes repeated clicks differ. It comes
    // from the generator the randomizer also uses, so a click moves that sequence on by one draw.
    processor->clickSpeedOffset = (double) random.nextFloat() * 0.31;
    processor->clickActive = true;
}

void NimbravoxAudioProcessorEditor::timerCallback()
{
    // Brings host automation, loaded presets and randomized values to the knobs. Nothing is sent,
    // because the value has just come from the parameter.
    for (const auto& control : lockableControls)
        if (control.knob != nullptr)
            (this->*control.knob).setValue ((processor->*control.parameter)->getValue(), juce::dontSendNotification);

    // One mean of both channels drives needle and lamp. Envelopes of 0.3 and 0.5 average 0.4,
    // which the factor below turns into a meter value of 1.0.
    const double e0 = processor->meterFollower.getEnvelope (0);
    const double e1 = processor->meterFollower.getEnvelope (1);
    const float average = (float) ((e0 + e1) * 0.5);
    // A value that is no number would make the widgets notify themselves for ever (NaN != NaN), and
    // inf has no place on the needle either: the meter then shows its rest.
    const auto meterValue = (float) (average * 2.5);
    const float meter = std::isfinite (meterValue) ? meterValue : 0.0f;
    // A value of 1.0 out of 1.41 lands on frame 45 of 0 to 64.
    levelMeter.setValue (meter, juce::sendNotificationAsync);

    // 0.7657658f is 0.85 / 1.11: 0.89 lights the lamp at 0.15, 2.0 lights it fully.
    const float peak = (double) meter < 0.89 ? 0.0f : (meter - 0.89f) * 0.7657658f + 0.15f;
    // The lamp jumps from dark to 0.15 at the threshold and then rises evenly. A meter value of
    // 1.0 gives about 0.234, which the slider snaps to 0.23 and shows as frame 14 of 0 to 65.
    peakLight.setValue (peak, juce::sendNotificationAsync);

    decaySwitch.setToggleState (processor->decayParam->getValue() > 0.5f, juce::dontSendNotification);
    envelopeSwitch.setToggleState (processor->noiseEnvelopeParam->getValue() > 0.5f, juce::dontSendNotification);
    // The comparison is turned round, since the button is on while the parameter is low: 0.0 shows
    // on, 1.0 shows off.
    bypassButton.setToggleState (processor->bypassParam->getValue() < 0.5f, juce::dontSendNotification);

    // Carries locks that were changed through a single control's menu to the processor, at most
    // one tick late.
    syncLockFlags();
}

//==============================================================================
void NimbravoxAudioProcessorEditor::refreshPresetList()
{
    presets.refreshList();
}

void NimbravoxAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    // Reached when the user picks an entry. Setup writes the box's text without notification and
    // so does not load anything through here.
    if (box == &presetBox)
        presets.loadShownPreset();
}
