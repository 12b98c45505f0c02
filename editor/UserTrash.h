#pragma once

#include <juce_core/juce_core.h>

/** Moves a file into the user's trash, where the desktop's file manager can restore it.

    On Linux this is the freedesktop.org home trash ($XDG_DATA_HOME/Trash, by default
    ~/.local/share/Trash): the file goes to Trash/files under a name unused there, with the
    Trash/info/<name>.trashinfo record of its original path and the deletion time; missing trash
    folders are created. Where the name or its record's name would be too long for the trash's
    folders, the trash name is the file's shortened (the record keeps the whole original path). Elsewhere it is juce::File::moveToTrash. Never deletes the file outright.

    Returns true when the file is in the trash afterwards, false when it was left where it was
    (also when it did not exist). Message thread or any other; not for the audio thread.
*/
bool moveToUserTrash (const juce::File& file);

/** The home trash folder used on Linux: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash. */
juce::File getUserTrashFolder();
