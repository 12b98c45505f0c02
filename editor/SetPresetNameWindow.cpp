/*
 * Runs the name prompt as a small loop between the text field, the Save button and the action
 * listeners. Each resize recentres the panel and lays the children out again from panelX and
 * panelY. Save and Return both end in onSave(), which stores the text and posts the message but
 * leaves the window visible; Cancel, Escape and a press outside the panel hide it without posting.
 */
#include "editor/SetPresetNameWindow.h"
#include "editor/OverlayStyle.h"

SetPresetNameWindow::SetPresetNameWindow()
{
    setLookAndFeel (&windowLookAndFeel);
    layoutComponents();
    repaint();
    setAlwaysOnTop (true);
}

SetPresetNameWindow::~SetPresetNameWindow()
{
    // windowLookAndFeel is a member and is destroyed before the Component base, so it must be
    // detached while both still exist.
    setLookAndFeel (nullptr);
}

void SetPresetNameWindow::setPresetName (const juce::String& name)
{
    nameField.setText (name, true);
}

void SetPresetNameWindow::layoutComponents()
{
    const auto x = panelX, y = panelY;

    // Added first, so it lies behind the label, field and buttons and takes only the presses that
    // they leave.
    addAndMakeVisible (panelBlocker);
    panelBlocker.setBounds (x, y, panelWidth, panelHeight);

    addAndMakeVisible (promptLabel);
    promptLabel.setBounds (x + 12, y + 12, 172, 22);
    promptLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd2d3d4));
    promptLabel.setFont (OverlayStyle::font (16.0f, juce::Font::bold));
    promptLabel.setText ("Set a name for this preset:", juce::dontSendNotification);

    addAndMakeVisible (nameField);
    nameField.setBounds (x + 15, y + 38, 200, 24);
    nameField.setMultiLine (false);
    nameField.setPasswordCharacter (0);
    nameField.setFont (OverlayStyle::font (15.0f, juce::Font::plain));
    nameField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff46494c));
    nameField.setColour (juce::TextEditor::textColourId, juce::Colour (0xffd9dde4));
    nameField.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffa0a7ac));
    nameField.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff55585a));
    nameField.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffa0a7ac));
    nameField.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    // Re-running the layout must not register the window twice.
    nameField.removeListener (this);
    nameField.addListener (this);

    struct ButtonSetting
    {
        juce::TextButton& button;
        int dx;
        const char* text;
    };
    // Offsets count from the panel's left edge: Save starts at 135 and is 82 wide, so it ends at
    // 217 of the panel's 230.
    for (const auto& b : { ButtonSetting { cancelButton, 14, "Cancel" }, ButtonSetting { saveButton, 135, "Save" } })
    {
        addAndMakeVisible (b.button);
        b.button.setBounds (x + b.dx, y + 72, 82, 22);
        b.button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd2d3d4));
        b.button.setButtonText (b.text);
        b.button.removeListener (this);
        b.button.addListener (this);
    }
}

void SetPresetNameWindow::resized()
{
    // The origin must be stored before layoutComponents(), which reads it; until the first resize
    // the panel sits at its initial (1, 1).
    const auto origin = OverlayStyle::centredPanelOrigin (getWidth(), getHeight(), panelWidth, panelHeight);
    panelX = origin.x;
    panelY = origin.y;
    layoutComponents();
}

void SetPresetNameWindow::paint (juce::Graphics& g)
{
    OverlayStyle::paint (g, { panelX, panelY, panelWidth, panelHeight });
    // An initially empty field reports no text change, so painting also brings the button's state
    // up to date.
    updateSaveButton();
}

void SetPresetNameWindow::updateSaveButton()
{
    // Spaces count as characters, in step with onSave(), which does not trim either: a name of one
    // space can be saved.
    saveButton.setEnabled (nameField.getTotalNumChars() > 0);
}

void SetPresetNameWindow::onSave()
{
    // Stored before posting, because action messages are delivered later and a listener may then
    // ask getPresetName().
    presetName = nameField.getText();

    if (presetName.isNotEmpty())
        sendActionMessage (saveMessage);
}

void SetPresetNameWindow::focusNameField()
{
    nameField.grabKeyboardFocus();
}

void SetPresetNameWindow::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

void SetPresetNameWindow::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        onSave();
    else if (button == &cancelButton)
        setVisible (false);
}

void SetPresetNameWindow::textEditorTextChanged (juce::TextEditor&)
{
    updateSaveButton();
}

void SetPresetNameWindow::textEditorReturnKeyPressed (juce::TextEditor&)
{
    onSave();
}

void SetPresetNameWindow::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // The click is delivered asynchronously, so the window is hidden through buttonClicked() after
    // this key callback has returned.
    cancelButton.triggerClick();
}
