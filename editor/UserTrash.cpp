#include "editor/UserTrash.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

juce::File getUserTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    // The freedesktop rules ignore a relative XDG_DATA_HOME.
    if (juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File ("~/.local/share/Trash");
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The Path key holds the original path as a URI path: every byte but the unreserved ones and
// the slashes percent-encoded.
juce::String encodeTrashInfoPath (const juce::String& path)
{
    juce::String encoded;

    for (const char* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) || byte == '/' || byte == '-'
            || byte == '_' || byte == '.' || byte == '~')
            encoded << (char) byte;
        else
            encoded << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
    }

    return encoded;
}

juce::String makeTrashInfo (const juce::File& original)
{
    return "[Trash Info]\nPath=" + encodeTrashInfoPath (original.getFullPathName())
           + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

// The longest file name, in bytes, that a folder takes.
size_t maxNameBytes (const juce::File& folder)
{
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return limit > 0 ? (size_t) limit : 255;
}

// The text cut to at most maxBytes bytes of UTF-8, never inside a character.
juce::String withinBytes (const juce::String& text, size_t maxBytes)
{
    auto end = text.getCharPointer();
    size_t used = 0;

    while (! end.isEmpty())
    {
        const auto next = used + juce::CharPointer_UTF8::getBytesRequiredFor (*end);

        if (next > maxBytes)
            break;

        used = next;
        ++end;
    }

    return juce::String (text.getCharPointer(), end);
}

// The trash name of the attempt'th try: the file's own name, then "stem (2).ext" and so on, with
// the stem shortened where the name, or its ".trashinfo" record, would be longer than a folder of
// the trash takes. The info record keeps the whole original path, so a shortened name loses nothing.
juce::String trashNameFor (const juce::File& file, int attempt, size_t maxBytes)
{
    const auto extension = file.getFileExtension();
    const auto suffix = attempt == 1 ? juce::String() : " (" + juce::String (attempt) + ")";
    const auto fixedBytes = suffix.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8();

    if (attempt == 1 && file.getFileName().getNumBytesAsUTF8() <= maxBytes)
        return file.getFileName();

    const auto stemBytes = maxBytes > fixedBytes ? maxBytes - fixedBytes : 0;
    return withinBytes (file.getFileNameWithoutExtension(), stemBytes) + suffix + extension;
}

enum class Claim
{
    done,
    nameTaken,
    failed
};

// Creates Trash/info/<name>.trashinfo only if it does not exist yet: claiming the name this way
// keeps two deletions of equally named files from taking the same slot.
Claim claimInfoFile (const juce::File& infoFile, const juce::String& contents)
{
    const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

    if (fd < 0)
        return errno == EEXIST ? Claim::nameTaken : Claim::failed;

    const auto* text = contents.toRawUTF8();
    const auto numBytes = (ssize_t) contents.getNumBytesAsUTF8();
    const bool written = ::write (fd, text, (size_t) numBytes) == numBytes;
    ::close (fd);

    if (! written)
        infoFile.deleteFile();

    return written ? Claim::done : Claim::failed;
}
}

bool moveToUserTrash (const juce::File& file)
{
    if (! file.exists())
        return false;

    const auto trash = getUserTrashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    for (const auto& folder : { trash, filesFolder, infoFolder })
        if (! folder.isDirectory() && ! folder.createDirectory())
            return false;

    const auto contents = makeTrashInfo (file);
    const juce::String infoExtension (".trashinfo");
    const auto infoLimit = maxNameBytes (infoFolder);
    const auto maxBytes = juce::jmin (maxNameBytes (filesFolder),
                                      infoLimit > infoExtension.getNumBytesAsUTF8() ? infoLimit - infoExtension.getNumBytesAsUTF8() : 0);

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        const auto name = trashNameFor (file, attempt, maxBytes);

        if (name.isEmpty() || name == file.getFileExtension())
            return false;

        const auto target = filesFolder.getChildFile (name);
        const auto infoFile = infoFolder.getChildFile (name + infoExtension);

        if (target.exists() || infoFile.exists())
            continue;

        const auto claim = claimInfoFile (infoFile, contents);

        if (claim == Claim::nameTaken)
            continue;

        if (claim == Claim::failed)
            return false;

        // moveFileTo renames, or copies and deletes across file systems.
        if (! target.exists() && file.moveFileTo (target))
            return true;

        infoFile.deleteFile();
        return false;
    }

    return false;
}
#else
bool moveToUserTrash (const juce::File& file)
{
    return file.exists() && file.moveToTrash() && ! file.exists();
}
#endif
