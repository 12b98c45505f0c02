#pragma once

#include "editor/AboutWindow.h"
#include "editor/FilmStripSlider.h"
#include "editor/ImageButtonW.h"
#include "editor/mLookAndFeel.h"
#include "editor/cLookAndFeel.h"
#include "editor/PresetBrowser.h"
#include "editor/PresetDialogs.h"
#include "editor/SetPresetNameWindow.h"
#include "plugin/ProductNames.h"

#include <juce_audio_processors/juce_audio_processors.h>

class NimbravoxAudioProcessor;

/** The plug-in's fixed 800 x 466 editor: film-strip knobs, switches, meter and image buttons over
    one background picture, the preset box, the options and links menus and two overlays.

    Message thread only. It reads and writes the processor's members directly: parameters through
    their host-notifying setter, the options, lock flags and click trigger as single atomic stores.
*/
class NimbravoxAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::Slider::Listener,
                                      public juce::ChangeListener,
                                      public juce::Button::Listener,
                                      public juce::ActionListener,
                                      public juce::ComboBox::Listener,
                                      public juce::Timer
{
public:
    explicit NimbravoxAudioProcessorEditor (NimbravoxAudioProcessor& p);
    ~NimbravoxAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics&) override {}
    void resized() override {}

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void buttonClicked (juce::Button* button) override;
    void actionListenerCallback (const juce::String& message) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void timerCallback() override;

    static void imageButtonMenuCallback (int result, ImageButtonW* button, NimbravoxAudioProcessorEditor* editor);
    void optionsMenuChosen (int result);
    void linksMenuChosen (int result);
    void buildOptionsMenu();
    void randomizeParameters();
    void syncLockFlags();
    void refreshPresetList();

    // The options menu's item ids.
    enum OptionsMenuIds
    {
        limiterId = 2100,
        monoId = 2101,
        hqModeId = 2102,
        manualId = 2001,
        aboutId = 2002
    };

    // The members are open, as the processor's are: the behaviour and the tests name them directly.
    AboutWindow aboutWindow;
    SetPresetNameWindow presetNameWindow;
    juce::Image backgroundImage;
    juce::ImageComponent background { juce::String() };
    mLookAndFeel menuLookAndFeel;
    cLookAndFeel comboLookAndFeel;
    juce::PopupMenu linksMenu;
    juce::PopupMenu optionsMenu;
    juce::Image logoImage, prevPresetDownImage, prevPresetUpImage, nextPresetDownImage, nextPresetUpImage,
        bypassOffImage, bypassOnImage, padDownImage, padUpImage;
    ImageButtonW logoButton, prevPresetButton, nextPresetButton, savePresetButton, deletePresetButton,
        randomButton, optionsButton, bypassButton;
    juce::ComboBox presetBox { juce::String() };
    juce::Image bassKnobStrip, trebleKnobStrip, mixKnobStrip, noiseKnobStrip, inputVolumeKnobStrip,
        outputVolumeKnobStrip, levelMeterStrip, peakLightStrip, decayLongImage, decayShortImage,
        envelopeOnImage, envelopeOffImage;
    FilmStripSlider bassKnob, trebleKnob, mixKnob, noiseKnob, inputVolumeKnob, outputVolumeKnob, levelMeter, peakLight;
    ImageButtonW decaySwitch, envelopeSwitch;
    juce::Random random;
    ProductNames names;
    NimbravoxAudioProcessor* processor;

    // The preset flows; their boxes are the framework's asynchronous ones.
    NativePresetDialogs presetDialogs;
    PresetBrowser presets;

private:
    void loadImages();
    void setupButtons();
    void setupKnobs();
    void setupColours();
    void showMenu (juce::PopupMenu& menu, ImageButtonW& button);

    // The eight lockable controls by lock index, the index into the processor's lockFlags.
    bool isLocked (int lockIndex) noexcept;
    void setLocked (int lockIndex, bool locked);
    juce::AudioProcessorParameter* lockableParameter (int lockIndex) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbravoxAudioProcessorEditor)
};
