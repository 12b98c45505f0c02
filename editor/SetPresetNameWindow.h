#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The overlay in which the user names a preset: veil, centred panel with a prompt, a one-line field and
    "Cancel" / "Save". Confirming a non-empty name posts "SavePresetButtonClicked" to the action listeners
    (the editor, which saves and hides the window). Starts hidden. Message thread only. */
class SetPresetNameWindow : public juce::Component,
                            public juce::Button::Listener,
                            public juce::TextEditor::Listener,
                            public juce::ActionBroadcaster
{
public:
    SetPresetNameWindow();
    ~SetPresetNameWindow() override;

    /** The message a confirmed name posts. */
    static constexpr const char* saveMessage = "SavePresetButtonClicked";

    /** Puts the name into the field, with the change message (so the Save rule follows asynchronously). */
    void setPresetName (const juce::String& name);

    /** The name stored by the last confirmation. */
    juce::String getPresetName() const { return presetName; }

    void layoutComponents();

    /** Stores the field's whole text (untrimmed) and, when it is not empty, posts "SavePresetButtonClicked". */
    void onSave();

    void focusNameField();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    juce::TextButton saveButton;
    juce::TextButton cancelButton;
    juce::Label promptLabel;
    juce::TextEditor nameField;
    juce::Component panelBlocker; // takes presses on the panel's empty area, so they do not hide the window
    juce::String presetName;
    juce::LookAndFeel_V3 windowLookAndFeel;
    int panelWidth = 230;
    int panelHeight = 108;
    int panelX = 1;
    int panelY = 1;

private:
    void updateSaveButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetPresetNameWindow)
};
