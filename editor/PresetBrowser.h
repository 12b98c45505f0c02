#pragma once

#include "editor/PresetDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The preset list of the editor's combo box and its flows: listing, loading the shown preset,
    stepping to the previous or next one, saving under a typed name and deleting into the trash.

    It works on the editor's box and reaches the processor only through Actions. Every preset file
    it writes, loads or moves lies directly in the preset folder: typed names lose the characters
    that are not allowed in file names (on any platform), and with no preset folder nothing is
    touched. Message thread only.
*/
class PresetBrowser
{
public:
    struct Actions
    {
        std::function<juce::File()> getPresetFolder; // an empty File: none available
        juce::String presetExtension; // with its dot, ".qzv"
        std::function<void (const juce::String& name)> setCurrentPresetName;
        std::function<juce::String()> getCurrentPresetName;
        std::function<bool (const juce::String& fullPath)> loadPresetFile; // false: not read, nothing changed
        std::function<juce::Result (juce::File presetFile)> savePresetFile;
        std::function<void()> presetLoaded; // after each load through the box
    };

    PresetBrowser (juce::ComboBox& presetBox, PresetDialogs& dialogs, Actions actions);

    /** Rebuilds the items from the preset folder: files whose names end in the extension (in any
        case), in the order the folder lists them, ids from 1. A box that held items is cleared with
        an asynchronous change notification, so the box's listener runs once more later. */
    void refreshList();

    /** The box's listener: the shown preset's file is loaded and its name becomes the current preset.
        A file that cannot be read says so and puts the current preset's name back into the box. An
        empty text (nothing shown) becomes the current name without a load. */
    void loadShownPreset();

    /** Select the neighbouring item with wrap-around; the box's notification then loads it. */
    void selectPrevious();
    void selectNext();

    /** Saves the current settings under typedName, asking before an existing file is overwritten.
        closeNameWindow runs when the flow is over, except when the overwrite was declined. */
    void saveAs (const juce::String& typedName, std::function<void()> closeNameWindow);

    /** Asks, then moves the shown preset's file to the trash and selects the first remaining one.
        When the trash does not take it, says so and leaves the list and the box as they were. */
    void deleteShownPreset();

    /** name without / \ : * ? " < > | and control characters. */
    static juce::String makeLegalPresetName (const juce::String& name);

    /** The file of a preset name directly inside the preset folder; an empty File when the name
        would leave the folder or there is no preset folder. */
    juce::File getPresetFile (const juce::String& name) const;

private:
    void writePreset (const juce::File& presetFile, const std::function<void()>& closeNameWindow);
    bool isListedName (const juce::String& name) const;

    juce::ComboBox& box;
    PresetDialogs& dialogs;
    Actions actions;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBrowser)
    JUCE_DECLARE_NON_COPYABLE (PresetBrowser)
};
