/*
 * Checks where presets are kept and what the plugin calls itself. The folder tests work on the
 * real file system below HOME: the fixture deletes Documents and a second folder beside it before
 * and after each case, the case asks for the preset folder, and the returned path is compared with
 * what is then on disk. They cover a first call, a repeated one, a deleted tree, symbolic links
 * and plain files in the way. The other tests pin the names, the codes and the layout of the
 * credits text to fixed values.
 */
#include "plugin/PluginIdentity.h"
#include "plugin/ProductNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
/** The test program's HOME is a fresh temporary folder; each case starts without a Documents folder. */
class PresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }
    static juce::File documents() { return home().getChildFile ("Documents"); }
    static juce::File elsewhere() { return home().getChildFile ("elsewhere"); }

    static void clear()
    {
        documents().deleteRecursively (false);
        elsewhere().deleteRecursively (false);
    }

    // Records each entry below the folder as path and modification time, so that an entry made
    // anew or written to shows as a difference even under an unchanged name. The folder itself is
    // not in the list. The sort is needed because directory iteration promises no order.
    static juce::StringArray everythingBelow (const juce::File& folder)
    {
        juce::StringArray paths;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            paths.add (entry.getFile().getFullPathName() + "@" + juce::String (entry.getModificationTime().toMilliseconds()));

        paths.sort (false);
        return paths;
    }

    ProductNames names;
};

TEST_F (PresetFolderTest, TheTestRunsInAPrivateHome)
{
    ASSERT_TRUE (home().getFullPathName().startsWith ("/tmp/nimbravox-test-home-")) << "never the real home";
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), documents());
}

TEST_F (PresetFolderTest, TheFirstCallCreatesTheWholeChainAndTheSecondNothing)
{
    const auto expected = documents().getChildFile ("Brovantine/Presets/Nimbravox");

    const auto folder = names.getPresetFolder();
    EXPECT_EQ (folder, expected);
    EXPECT_TRUE (folder.isDirectory());

    const auto before = everythingBelow (documents());
    // Brovantine, Presets inside it and Nimbravox inside that.
    EXPECT_EQ (before.size(), 3);

    EXPECT_EQ (names.getPresetFolder(), expected);
    EXPECT_EQ (everythingBelow (documents()), before);
}

TEST_F (PresetFolderTest, AFolderTheUserDeletedIsMadeAgain)
{
    const auto folder = names.getPresetFolder();
    // The same ProductNames object is asked again afterwards, so a path remembered from the first
    // call is not enough: the disk has to be looked at anew.
    documents().getChildFile ("Brovantine").deleteRecursively (false);
    EXPECT_EQ (names.getPresetFolder(), folder);
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PresetFolderTest, ALinkedMakerFolderIsFollowed)
{
    ASSERT_TRUE (documents().createDirectory());
    ASSERT_TRUE (elsewhere().createDirectory());
    ASSERT_EQ (::symlink (elsewhere().getFullPathName().toRawUTF8(),
                          documents().getChildFile ("Brovantine").getFullPathName().toRawUTF8()),
               0);

    const auto folder = names.getPresetFolder();
    // The expected path has the link resolved; it does not lead through Documents.
    EXPECT_EQ (folder, elsewhere().getChildFile ("Presets/Nimbravox"));
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PresetFolderTest, ALinkedPresetsFolderIsFollowed)
{
    ASSERT_TRUE (documents().getChildFile ("Brovantine").createDirectory());
    ASSERT_TRUE (elsewhere().createDirectory());
    ASSERT_EQ (::symlink (elsewhere().getFullPathName().toRawUTF8(),
                          documents().getChildFile ("Brovantine/Presets").getFullPathName().toRawUTF8()),
               0);

    EXPECT_EQ (names.getPresetFolder(), elsewhere().getChildFile ("Nimbravox"));
}

TEST_F (PresetFolderTest, AFileInTheWayGivesNoFolder)
{
    for (const char* blocked : { "Brovantine/Presets/Nimbravox", "Brovantine/Presets", "Brovantine" })
    {
        SCOPED_TRACE (blocked);
        clear();
        const auto file = documents().getChildFile (blocked);
        // create() also makes the folders above the file, so in each round exactly one part of the
        // chain is a plain file and the parts above it are real folders.
        ASSERT_TRUE (file.create().wasOk());

        const auto folder = names.getPresetFolder();
        EXPECT_EQ (folder, juce::File());
        EXPECT_EQ (folder.getFullPathName(), "");
        EXPECT_TRUE (file.existsAsFile()) << "the file is left alone";
    }
}

TEST (ProductNames, AreTheNamesWithoutSpacesAndTheExtensionHasItsPoint)
{
    ProductNames names;
    EXPECT_EQ (names.getProduct(), "Nimbravox");
    EXPECT_EQ (names.getMaker(), "Brovantine");
    EXPECT_EQ (getPresetExtension(), ".qzv");
}

//==============================================================================
TEST (PluginIdentity, IsTheProductsOwn)
{
    EXPECT_STREQ (PluginIdentity::productName, "Nimbravox");
    EXPECT_STREQ (PluginIdentity::makerName, "Brovantine");
    EXPECT_STREQ (PluginIdentity::pluginCode, "Kx4n");
    EXPECT_STREQ (PluginIdentity::makerCode, "QzMk");
    EXPECT_STREQ (PluginIdentity::aaxIdentifier, "com.Brovantine.Nimbravox");
    EXPECT_STREQ (PluginIdentity::versionString, "1.0.0");
    EXPECT_EQ (PluginIdentity::versionCode, 0x10000);
    // The first character lands in the highest byte: K is 0x4b, x is 0x78, 4 is 0x34 and n is
    // 0x6e.
    EXPECT_EQ (PluginIdentity::fourCharCode (PluginIdentity::pluginCode), 0x4b78346e);
}

TEST (PluginIdentity, CreditsAndManualAddressHaveTheirShape)
{
    const auto lines = juce::StringArray::fromLines (creditsText);
    // Nine line breaks give ten lines: one before the heading, one after it, one after the
    // programming line and the six that end the text.
    ASSERT_EQ (lines.size(), 10);
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], "- Credits -");
    // The prefix itself has 13 characters, so a longer line means that something follows it.
    EXPECT_TRUE (lines[2].startsWith ("Programming: ") && lines[2].length() > 13);
    EXPECT_TRUE (lines[3].startsWith ("Design: ") && lines[3].endsWith (")") && lines[3].contains (" ("));
    EXPECT_TRUE (creditsText.endsWith ("\n\n\n\n\n\n") && ! creditsText.endsWith ("\n\n\n\n\n\n\n"));

    EXPECT_TRUE (manualUrl.startsWith ("https://brovantine.example/"));
    EXPECT_TRUE (manualUrl.endsWithIgnoreCase (".pdf"));
}
} // namespace
