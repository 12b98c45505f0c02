/*
 * Maps the combo box's text to preset files and back, and runs the load, save and delete flows
 * around that mapping. A change of selection loads nothing by itself: the box's asynchronous
 * notification leads to loadShownPreset, which reads whatever text the box shows by then. Saving
 * and deleting settle on their file first, ask where needed, and finish in a callback that may run
 * after the method has returned. Both rebuild the list on success, and that rebuild queues a box
 * notification of its own.
 */
#include "editor/PresetBrowser.h"

#include "editor/UserTrash.h"

PresetBrowser::PresetBrowser (juce::ComboBox& presetBox, PresetDialogs& presetDialogs, Actions browserActions)
    : box (presetBox), dialogs (presetDialogs), actions (std::move (browserActions))
{
}

// Filters character by character, so "A/B: 1" becomes "AB 1". A name made up of forbidden
// characters comes out empty, and saveAs refuses that.
juce::String PresetBrowser::makeLegalPresetName (const juce::String& name)
{
    juce::String legal;

    for (const auto c : name)
        if (c >= 0x20 && ! juce::String ("/\\:*?\"<>|").containsChar (c))
            legal << juce::String::charToString (c);

    return legal;
}

juce::File PresetBrowser::getPresetFile (const juce::String& name) const
{
    const auto folder = actions.getPresetFolder();

    if (folder == juce::File() || name.containsAnyOf ("/\\"))
        return {};

    // The parent is compared after the path is built, so a result lies directly in the folder
    // however the File constructor resolved the text. The file itself need not exist.
    const juce::File file (folder.getFullPathName() + "/" + name + actions.presetExtension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

void PresetBrowser::refreshList()
{
    if (box.getNumItems() > 0)
        box.clear (juce::sendNotificationAsync);

    const auto folder = actions.getPresetFolder();

    // With no folder the box stays emptied.
    if (! folder.isDirectory())
        return;

    // The preset extension matches in any case, also where file names are case-sensitive.
    const auto pattern = "*" + actions.presetExtension;
    // Ids start at 1 because ComboBox reserves 0 for "nothing selected". Counting matches alone
    // keeps them without gaps.
    int nextId = 1;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        if (file.getFileName().matchesWildcard (pattern, true))
            box.addItem (file.getFileNameWithoutExtension(), nextId++);
    }
}

void PresetBrowser::loadShownPreset()
{
    const auto name = box.getText();

    if (name.isNotEmpty())
    {
        const auto file = getPresetFile (name);

        // The empty file is tested first, so the loader is not called with an empty path.
        if (file == juce::File() || ! actions.loadPresetFile (file.getFullPathName()))
        {
            // Restoring the name silently keeps the failed load from triggering another one.
            box.setText (actions.getCurrentPresetName(), juce::dontSendNotification);
            dialogs.askOkCancel ({ juce::MessageBoxIconType::NoIcon, "Problem loading preset",
                                   "The preset \"" + name + "\" could not be read." },
                                 nullptr);
            return;
        }
    }

    actions.setCurrentPresetName (name);
    actions.presetLoaded();
}

void PresetBrowser::selectPrevious()
{
    const int index = box.getSelectedItemIndex();
    // With five items, index 0 wraps to 4 and index 3 goes to 2.
    box.setSelectedItemIndex (index == 0 ? box.getNumItems() - 1 : index - 1, juce::sendNotificationAsync);
}

void PresetBrowser::selectNext()
{
    const int index = box.getSelectedItemIndex();
    // With five items, index 4 wraps to 0. When nothing is selected the index is -1, so the step
    // lands on the first item.
    box.setSelectedItemIndex (index == box.getNumItems() - 1 ? 0 : index + 1, juce::sendNotificationAsync);
}

void PresetBrowser::saveAs (const juce::String& typedName, std::function<void()> closeNameWindow)
{
    const auto name = makeLegalPresetName (typedName);
    // An empty name is stopped here, as it would otherwise give a file called just by the
    // extension.
    const auto presetFile = name.isEmpty() ? juce::File() : getPresetFile (name);

    if (presetFile == juce::File())
    {
        const auto reason = name.isEmpty() ? juce::String ("The name has no character that a file name may hold.")
                                           : juce::String ("The preset folder is not available.");
        dialogs.askOkCancel ({ juce::MessageBoxIconType::NoIcon, "Problem saving preset", reason }, nullptr);
        closeNameWindow();
        return;
    }

    if (! presetFile.existsAsFile())
    {
        writePreset (presetFile, closeNameWindow);
        return;
    }

    // The lambda holds copies and a weak reference, since the answer can arrive after this call
    // has ended or the browser is gone.
    dialogs.askOkCancel ({ juce::MessageBoxIconType::NoIcon, "Overwrite", "Are you sure you want to overwrite " + name + "?" },
                         [self = juce::WeakReference<PresetBrowser> (this), presetFile, closeNameWindow] (bool ok)
                         {
                             // A declined overwrite leaves the name window open with its text.
                             if (ok && self != nullptr)
                                 self->writePreset (presetFile, closeNameWindow);
                         });
}

void PresetBrowser::writePreset (const juce::File& presetFile, const std::function<void()>& closeNameWindow)
{
    // Must be read before the save, because afterwards a new file and an overwritten one look
    // alike.
    const bool existedBefore = presetFile.exists();
    const auto result = actions.savePresetFile (presetFile);

    if (result.failed())
    {
        // The writer may have created the file before the write itself failed: a save that fails
        // leaves the folder as it was.
        if (! existedBefore && presetFile.existsAsFile())
            presetFile.deleteFile();

        dialogs.askOkCancel ({ juce::MessageBoxIconType::NoIcon, "Problem saving preset", result.getErrorMessage() }, nullptr);
    }
    else
    {
        refreshList();
        // Set after the rebuild, which empties the box, so that the queued notification finds the
        // saved name.
        box.setText (presetFile.getFileNameWithoutExtension(), juce::dontSendNotification);
    }

    closeNameWindow();
}

// The comparison is exact, including case.
bool PresetBrowser::isListedName (const juce::String& name) const
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == name)
            return true;

    return false;
}

void PresetBrowser::deleteShownPreset()
{
    const auto text = box.getText();

    if (text.isEmpty())
        return;

    // A listed name is a real file's own name, which may hold characters that a typed one may not.
    const auto presetFile = getPresetFile (isListedName (text) ? text : makeLegalPresetName (text));

    // The file was fixed before the question, so a later change in the box does not redirect the
    // deletion.
    dialogs.askOkCancel ({ juce::MessageBoxIconType::QuestionIcon, "Delete Preset", "Are you sure you want to delete " + text + "?" },
                         [self = juce::WeakReference<PresetBrowser> (this), presetFile] (bool ok)
                         {
                             if (! ok || self == nullptr)
                                 return;

                             // A file that is gone already needs no trash; one the trash refuses stays listed.
                             if (presetFile != juce::File() && presetFile.existsAsFile() && ! moveToUserTrash (presetFile))
                             {
                                 self->dialogs.askOkCancel ({ juce::MessageBoxIconType::NoIcon, "Problem deleting preset",
                                                              "The preset \"" + presetFile.getFileNameWithoutExtension()
                                                                  + "\" could not be moved to the trash." },
                                                            nullptr);
                                 return;
                             }

                             self->refreshList();
                             // Needs the rebuilt list, where index 0 is the first remaining
                             // preset. If none is left, nothing gets selected.
                             self->box.setSelectedItemIndex (0, juce::sendNotificationAsync);
                         });
}
