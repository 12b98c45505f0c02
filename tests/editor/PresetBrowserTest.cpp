// The preset list and its flows on a real combo box over a real folder, with the boxes answered here.
#include "editor/PresetBrowser.h"
#include "editor/UserTrash.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Records each question instead of showing a box, so a test chooses when, how and even whether it
// is answered.
struct ScriptedDialogs final : PresetDialogs
{
    struct Asked
    {
        Box box;
        std::function<void (bool)> answered;
    };
    // Questions stay here after their answer. The size is therefore the number asked so far, and a
    // test that counts afresh has to clear the list.
    std::vector<Asked> asked;

    void askOkCancel (const Box& box, std::function<void (bool)> answered) override
    {
        asked.push_back ({ box, std::move (answered) });
    }

    void answer (bool ok)
    {
        // In a helper the assertion leaves only the helper: the test is marked as failed but
        // carries on after the call.
        ASSERT_FALSE (asked.empty());
        // Copying the callback keeps it alive while it runs: if it asks another question, the
        // vector may move its elements and destroy the stored function.
        auto callback = asked.back().answered;
        if (callback != nullptr)
            callback (ok);
    }
};

class PresetBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unused name keeps presets left by an earlier run out of the lists.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("nimbravox-presets", {});
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // The order matters. The listener calls into the browser, so it goes first; then the
        // browser goes, and the pump lets messages still queued arrive with nobody left to act on
        // them. Only then is the folder deleted.
        box.removeListener (&listener);
        browser.reset();
        MessagePump::run (10);
        folder.deleteRecursively();
    }

    // Builds the browser on callbacks that work on the fixture's fields: where the presets are,
    // their extension, storing and reading the current name, reading a preset, writing one, and a
    // count of finished loads. The callbacks are given by position, so they must keep the order of
    // Actions. They capture the fixture and read its fields at each call, so a test can change
    // folderAvailable or failSaving afterwards.
    PresetBrowser& makeBrowser()
    {
        box.addListener (&listener);
        browser = std::make_unique<PresetBrowser> (box, dialogs, PresetBrowser::Actions { [this]
                                                                                          { return folderAvailable ? folder : juce::File(); },
                                                                                          ".qzv", [this] (const juce::String& name)
                                                                                          { currentName = name; ++nameStores; },
                                                                                          [this]
                                                                                          { return currentName; },
                                                                                          [this] (const juce::String& path)
                                                                                          {
                                                                                              // As the processor's reader: a missing file or one that is no settings document is not read.
                                                                                              if (! juce::File (path).existsAsFile() || juce::File (path).loadFileAsString() == "broken")
                                                                                                  return false;
                                                                                              // Reached only for a readable file, so loadedPaths
                                                                                              // lists successful loads and not attempts.
                                                                                              loadedPaths.add (path);
                                                                                              return true;
                                                                                          },
                                                                                          [this] (juce::File file)
                                                                                          {
                                                                                              // Noted before the failure switch is looked at, so
                                                                                              // savedFiles lists attempts to write, failed ones
                                                                                              // included.
                                                                                              savedFiles.add (file.getFullPathName());
                                                                                              if (failSaving)
                                                                                                  return juce::Result::fail ("disk full");
                                                                                              file.replaceWithText ("saved settings");
                                                                                              return juce::Result::ok();
                                                                                          },
                                                                                          [this]
                                                                                          { ++presetLoads; } });
        // The box reports a change through the message queue. A load caused by a selection
        // therefore happens while MessagePump runs, and tests pump before they look at the name or
        // the loaded paths.
        listener.onChange = [this]
        { browser->loadShownPreset(); };
        return *browser;
    }

    juce::File preset (const juce::String& name) const { return folder.getChildFile (name + ".qzv"); }

    // Each file holds "preset" and its own name, so a test can tell an untouched file from one
    // overwritten with "saved settings", and recognise it after a move.
    void addPresets (std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            ASSERT_TRUE (preset (name).replaceWithText (juce::String ("preset ") + name));
    }

    // Returns the texts in the order of the box, which the tests compare with the order of the
    // folder.
    std::vector<juce::String> items() const
    {
        std::vector<juce::String> texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.push_back (box.getItemText (i));
        return texts;
    }

    struct Listener final : juce::ComboBox::Listener
    {
        std::function<void()> onChange;
        void comboBoxChanged (juce::ComboBox*) override { onChange(); }
    };

    juce::File folder;
    bool folderAvailable = true, failSaving = false;
    juce::ComboBox box;
    Listener listener;
    ScriptedDialogs dialogs;
    std::unique_ptr<PresetBrowser> browser;
    // Starts with a name that has no file in the folder, so a test can see whether anything
    // replaced it.
    juce::String currentName = "01 - Default";
    // Counters rather than flags, so a test can also catch one change being handled twice.
    int nameStores = 0, presetLoads = 0;
    juce::StringArray loadedPaths, savedFiles;
    bool windowClosed = false;
    // Handed to saveAs as the action that closes the save window; here it only sets the flag.
    std::function<void()> closeWindow = [this]
    { windowClosed = true; };
};
}

TEST_F (PresetBrowserTest, ListsPresetFilesOnlyInFolderOrderWithIdsFromOne)
{
    addPresets ({ "B", "a", "Upper", ".hidden" });
    // Three entries try the filter: a file with another extension, a directory with the right one,
    // and a file whose extension is in capitals. Only the last belongs in the list.
    ASSERT_TRUE (folder.getChildFile ("c.txt").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("d.qzv").createDirectory());
    ASSERT_TRUE (preset ("Upper").moveFileTo (folder.getChildFile ("Upper.QZV")));

    // The order in which a file system lists a folder is not defined, so the expected order comes
    // from walking the same folder and not from a sorted list.
    std::vector<juce::String> folderOrder;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileExtension().equalsIgnoreCase (".qzv"))
            folderOrder.push_back (entry.getFile().getFileNameWithoutExtension());

    auto& presets = makeBrowser();
    presets.refreshList();

    EXPECT_EQ (items(), folderOrder);
    // Comparing with a fixed set as well keeps both lists from missing the same file unnoticed.
    EXPECT_EQ ((std::set<juce::String> (folderOrder.begin(), folderOrder.end())),
               (std::set<juce::String> { "B", "a", "Upper", ".hidden" }));
    // juce::ComboBox keeps id 0 for "nothing selected", so the ids have to start at 1.
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_EQ (box.getItemId (i), i + 1);

    MessagePump::run (10);
    EXPECT_EQ (nameStores, 0) << "listing into an empty box queues no change";

    // Listing again clears the shown item, and one queued change loads what the box shows then.
    box.setSelectedItemIndex (1, juce::dontSendNotification);
    presets.refreshList();
    // Two listings before the pump runs still lead to one stored name: the box merges changes that
    // are waiting into a single message.
    presets.refreshList();
    EXPECT_EQ (box.getText(), "");
    MessagePump::run (10);
    EXPECT_EQ (nameStores, 1);
    EXPECT_EQ (currentName, "");
    EXPECT_TRUE (loadedPaths.isEmpty()) << "the empty name has no preset file";
    EXPECT_FALSE (juce::File ("/.qzv").exists());
    EXPECT_EQ (presetLoads, 1);
}

TEST_F (PresetBrowserTest, StepsWrapAroundAndLoadThroughTheBox)
{
    struct Step
    {
        const char* shown;
        bool next;
        const char* expectedName;
        bool expectLoad;
    };
    // For a listed text the expected name is worked out from the real order below. For the other
    // rows only its being empty or not matters: a text that is not in the list steps forward to
    // the first item and backward to an empty box.
    const Step steps[] = {
        { "three", true, "one", true },
        { "one", false, "three", true },
        { "two", true, "three", true },
        { "two", false, "one", true },
        { "not listed", true, "one", true },
        { "not listed", false, "", false },
        { "", true, "one", true },
    };

    addPresets ({ "one", "two", "three" });
    auto& presets = makeBrowser();
    presets.refreshList();

    // Whatever order the folder gives, the steps follow the box's order.
    const auto order = items();
    auto indexOf = [&] (const juce::String& name)
    { return (int) (std::find (order.begin(), order.end(), name) - order.begin()); };
    // Adding 3 keeps the remainder from going negative: one before the first gives (-1 + 3) % 3 =
    // 2, the last, and one after the last gives (3 + 3) % 3 = 0.
    auto nameAt = [&] (int index)
    { return order[(size_t) ((index + 3) % 3)]; };

    for (const auto& step : steps)
    {
        const juce::String shown (step.shown);
        // Sets the starting point without a change message, so what the pump delivers comes from
        // the step alone.
        box.setText (shown, juce::dontSendNotification);
        loadedPaths.clear();

        juce::String expected (step.expectedName);
        if (shown != "not listed" && shown.isNotEmpty())
            expected = nameAt (indexOf (shown) + (step.next ? 1 : -1));
        else if (expected.isNotEmpty())
            expected = order.front();

        step.next ? presets.selectNext() : presets.selectPrevious();
        MessagePump::run (10);

        SCOPED_TRACE (juce::String ("from '") + shown + (step.next ? "' next" : "' previous"));
        EXPECT_EQ (box.getText(), expected);
        // The step to an empty box stores the empty name too, although no file is read for it.
        EXPECT_EQ (currentName, expected);
        if (step.expectLoad)
            EXPECT_EQ (loadedPaths, juce::StringArray (preset (expected).getFullPathName()));
        else
            EXPECT_TRUE (loadedPaths.isEmpty());
    }
}

TEST_F (PresetBrowserTest, APresetThatCannotBeReadKeepsTheCurrentNameAndSaysSo)
{
    addPresets ({ "good" });
    ASSERT_TRUE (preset ("bad").replaceWithText ("broken"));
    auto& presets = makeBrowser();
    presets.refreshList();

    const auto order = items();
    // With two items the indices are 0 and 1, so 1 - badIndex is the good one wherever the folder
    // order puts it.
    const auto badIndex = (int) (std::find (order.begin(), order.end(), "bad") - order.begin());
    box.setSelectedItemIndex (1 - badIndex, juce::dontSendNotification);
    currentName = "good";

    presets.selectNext(); // two items: next is the other one
    MessagePump::run (10);

    ASSERT_EQ (dialogs.asked.size(), 1u);
    EXPECT_EQ (dialogs.asked[0].box.title, "Problem loading preset");
    EXPECT_EQ (currentName, "good");
    EXPECT_EQ (nameStores, 0);
    EXPECT_EQ (presetLoads, 0) << "the options menu shows what it showed";
    // The step had already moved the box to "bad"; after the failed read both its text and its
    // selected index must be back on the current name.
    EXPECT_EQ (box.getText(), "good");
    EXPECT_EQ (box.getSelectedItemIndex(), 1 - badIndex);
    EXPECT_TRUE (loadedPaths.isEmpty());

    // A name shown that no file has, such as a restored one, reports the same, and the box shows the current one.
    currentName = "restored";
    // The list still holds "good" while its file is about to go. The direct call to
    // loadShownPreset does its work at once, so this part needs no pump.
    box.setText ("good", juce::dontSendNotification);
    ASSERT_TRUE (preset ("good").deleteFile());
    presets.loadShownPreset();
    EXPECT_EQ (dialogs.asked.size(), 2u);
    EXPECT_EQ (box.getText(), "restored");
    EXPECT_EQ (currentName, "restored");
}

TEST_F (PresetBrowserTest, StepsOnAnEmptyOrSingleItemList)
{
    auto& presets = makeBrowser();
    presets.refreshList();

    for (const bool next : { true, false })
    {
        // Each round starts from a shown name, since the step before has emptied both the box and
        // the current name.
        box.setText ("01 - Default", juce::dontSendNotification);
        currentName = "01 - Default";
        next ? presets.selectNext() : presets.selectPrevious();
        MessagePump::run (10);
        EXPECT_EQ (box.getText(), "");
        EXPECT_EQ (currentName, "");
        EXPECT_TRUE (loadedPaths.isEmpty());
    }

    addPresets ({ "only" });
    presets.refreshList();
    box.setSelectedItemIndex (0, juce::dontSendNotification);
    // A change still queued from listing again is delivered here, before the count is taken.
    MessagePump::run (10);
    const int storesBefore = nameStores;
    presets.selectNext();
    // With one item both directions wrap to index 0, which is already selected, so the box has no
    // change to report.
    presets.selectPrevious();
    MessagePump::run (10);
    EXPECT_EQ (nameStores, storesBefore) << "selecting the shown item reports nothing";
}

TEST_F (PresetBrowserTest, SavingMakesTheNameLegalAndReloadsIntoAFilledList)
{
    addPresets ({ "existing" });
    auto& presets = makeBrowser();
    presets.refreshList();
    box.setText ("existing", juce::dontSendNotification);

    // The slash is dropped and "xy" does not exist yet, so no question comes up. Writing, closing
    // the window and updating the list happen within this call; loading the preset back waits for
    // the message queue.
    presets.saveAs ("x/y", closeWindow);
    EXPECT_TRUE (dialogs.asked.empty());
    EXPECT_EQ (savedFiles, juce::StringArray (preset ("xy").getFullPathName()));
    EXPECT_TRUE (preset ("xy").existsAsFile());
    EXPECT_TRUE (windowClosed);
    EXPECT_EQ (box.getText(), "xy");
    const auto listed = items();
    EXPECT_NE (std::find (listed.begin(), listed.end(), "xy"), listed.end());

    MessagePump::run (10);
    EXPECT_EQ (currentName, "xy");
    EXPECT_EQ (loadedPaths, juce::StringArray (preset ("xy").getFullPathName()));
    // The search includes directories and goes into them, so a folder "x" made from the typed
    // slash would raise the count above 2.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 2);
}

TEST_F (PresetBrowserTest, SavingIntoAnEmptyListLoadsNothingBack)
{
    auto& presets = makeBrowser();
    presets.refreshList();
    presets.saveAs ("first", closeWindow);
    MessagePump::run (10);

    EXPECT_EQ (box.getText(), "first");
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    // Unlike a save into a filled list, this one selects the new item without a change that loads
    // it, so the current name stays as it was.
    EXPECT_EQ (currentName, "01 - Default");
    EXPECT_TRUE (loadedPaths.isEmpty());
}

TEST_F (PresetBrowserTest, OverwriteAsksFirstAndCancelLeavesEverything)
{
    addPresets ({ "mine" });
    auto& presets = makeBrowser();
    presets.refreshList();
    box.setText ("mine", juce::dontSendNotification);

    presets.saveAs ("mine", closeWindow);
    ASSERT_EQ (dialogs.asked.size(), 1u);
    EXPECT_EQ (dialogs.asked[0].box.title, "Overwrite");
    EXPECT_EQ (dialogs.asked[0].box.message, "Are you sure you want to overwrite mine?");
    EXPECT_TRUE (savedFiles.isEmpty()) << "nothing is written before the answer";

    // A refusal leaves the save window open as well, so another name can be typed.
    dialogs.answer (false);
    EXPECT_TRUE (savedFiles.isEmpty());
    EXPECT_FALSE (windowClosed);
    EXPECT_EQ (preset ("mine").loadFileAsString(), "preset mine");

    // Saving again asks again, as the earlier refusal is not remembered. The answer goes to the
    // newest question.
    presets.saveAs ("mine", closeWindow);
    dialogs.answer (true);
    EXPECT_EQ (preset ("mine").loadFileAsString(), "saved settings");
    EXPECT_TRUE (windowClosed);
    MessagePump::run (10);
    EXPECT_EQ (currentName, "mine");
    EXPECT_EQ (loadedPaths, juce::StringArray (preset ("mine").getFullPathName()));
}

TEST_F (PresetBrowserTest, SaveProblemsAreShownAndWriteNothingOutsideTheFolder)
{
    struct Case
    {
        const char* typed;
        bool folderAvailable, failSaving;
        const char* expectedMessage;
    };
    // Three separate ways to fail: the writer reports an error, the typed name has no legal
    // character left, and there is no preset folder. A null message means that only the title is
    // checked.
    const Case cases[] = {
        { "good", true, true, "disk full" },
        { "/:*?", true, false, nullptr },
        { "good", false, false, nullptr },
    };

    addPresets ({ "kept" });
    auto& presets = makeBrowser();
    presets.refreshList();
    const auto listBefore = items();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        folderAvailable = c.folderAvailable;
        failSaving = c.failSaving;
        dialogs.asked.clear();
        windowClosed = false;

        presets.saveAs (c.typed, closeWindow);

        ASSERT_EQ (dialogs.asked.size(), 1u);
        EXPECT_EQ (dialogs.asked[0].box.title, "Problem saving preset");
        if (c.expectedMessage != nullptr)
        {
            EXPECT_EQ (dialogs.asked[0].box.message, c.expectedMessage);
        }
        // The window ends up closed after a failed save too, once the message is confirmed, and
        // the list is unchanged.
        dialogs.answer (true);
        EXPECT_TRUE (windowClosed);
        EXPECT_EQ (items(), listBefore);
    }

    // The list of attempts is not cleared between cases. One entry means that the empty name and
    // the missing folder stopped before the writer was called.
    EXPECT_EQ (savedFiles, juce::StringArray (preset ("good").getFullPathName())) << "only the failing save reached the writer";
    EXPECT_FALSE (juce::File ("/good.qzv").exists());
}

TEST_F (PresetBrowserTest, LegalNamesLoseSeparatorsAndReservedCharacters)
{
    struct Case
    {
        juce::String typed, legal;
    };
    // Characters are removed, not replaced. Dots stay, so "..\..\evil" loses just its two
    // backslashes and becomes "....evil", which is a plain file name. Spaces at the ends and
    // letters outside ASCII are kept, while control characters go.
    const Case cases[] = {
        { "x/y", "xy" },
        { "..\\..\\evil", "....evil" },
        { "a:b*c?d\"e<f>g|h", "abcdefgh" },
        { juce::String ("tab\there\nnew") + juce::String::charToString (0x1f), "tabherenew" },
        { "  spaces  ", "  spaces  " },
        { juce::String::fromUTF8 ("R\xc3\xa4ume 01 - Hall"), juce::String::fromUTF8 ("R\xc3\xa4ume 01 - Hall") },
    };

    auto& presets = makeBrowser();
    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetBrowser::makeLegalPresetName (c.typed), c.legal) << c.typed;
        // Whatever was typed, the file made from the legal name lies directly in the preset
        // folder.
        EXPECT_EQ (presets.getPresetFile (c.legal).getParentDirectory(), folder) << c.typed;
    }

    // getPresetFile does not repair a name: one that leads out of the folder gives an empty File.
    // The name ".." is harmless once the extension is added, since ".." + ".qzv" is the ordinary
    // file name "...qzv".
    EXPECT_EQ (presets.getPresetFile ("../escape"), juce::File());
    EXPECT_EQ (presets.getPresetFile ("..").getFileName(), "...qzv");
}

TEST_F (PresetBrowserTest, DeleteAsksThenTrashesAndLoadsTheFirstRemaining)
{
    addPresets ({ "gone", "stays" });
    auto& presets = makeBrowser();
    presets.refreshList();

    box.setText ("", juce::dontSendNotification);
    presets.deleteShownPreset();
    EXPECT_TRUE (dialogs.asked.empty()) << "an empty box deletes nothing and asks nothing";

    box.setText ("gone", juce::dontSendNotification);
    presets.deleteShownPreset();
    ASSERT_EQ (dialogs.asked.size(), 1u);
    EXPECT_EQ (dialogs.asked[0].box.title, "Delete Preset");
    EXPECT_EQ (dialogs.asked[0].box.message, "Are you sure you want to delete gone?");
    EXPECT_EQ (dialogs.asked[0].box.icon, juce::MessageBoxIconType::QuestionIcon);
    dialogs.answer (false);
    EXPECT_TRUE (preset ("gone").existsAsFile());

    // The box still shows "gone" after the refusal, so the same call asks about the same preset
    // again.
    presets.deleteShownPreset();
    dialogs.answer (true);
    EXPECT_FALSE (preset ("gone").exists());
    const auto trashed = getUserTrashFolder().getChildFile ("files/gone.qzv");
    // The content shows that the file was moved to the trash and not just replaced by an entry of
    // that name.
    EXPECT_EQ (trashed.loadFileAsString(), "preset gone");
    EXPECT_EQ (items(), std::vector<juce::String> { "stays" });

    // The list is already up to date, but the first remaining preset is loaded by the change the
    // box has queued.
    MessagePump::run (10);
    EXPECT_EQ (currentName, "stays");
    EXPECT_EQ (loadedPaths, juce::StringArray (preset ("stays").getFullPathName()));

    // The last one: an empty list, an empty box and an empty current name.
    presets.deleteShownPreset();
    dialogs.answer (true);
    MessagePump::run (10);
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (currentName, "");
    EXPECT_TRUE (getUserTrashFolder().getChildFile ("files/stays.qzv").existsAsFile());
}

TEST_F (PresetBrowserTest, DeleteOfAListedNameMovesThatFileNotItsLegalTwin)
{
    // Without its question mark "a?b" becomes "ab", the name of the other preset. Cleaning the
    // shown name before looking for its file would delete the wrong one, so an exact match has to
    // be tried first.
    addPresets ({ "a?b", "ab" });
    auto& presets = makeBrowser();
    presets.refreshList();

    box.setText ("a?b", juce::dontSendNotification);
    presets.deleteShownPreset();
    dialogs.answer (true);

    EXPECT_FALSE (preset ("a?b").exists());
    EXPECT_TRUE (preset ("ab").existsAsFile());

    // A shown name that no file has, such as a restored one, is made legal first.
    box.setText ("a/b", juce::dontSendNotification);
    // Nothing is called "a/b", so here the cleaned name "ab" is the one deleted.
    presets.deleteShownPreset();
    dialogs.answer (true);
    EXPECT_FALSE (preset ("ab").exists());
    EXPECT_TRUE (folder.getParentDirectory().isDirectory());
}

TEST_F (PresetBrowserTest, AnswersArrivingAfterTheBrowserIsGoneDoNothing)
{
    addPresets ({ "mine" });
    auto& presets = makeBrowser();
    presets.refreshList();
    box.setText ("mine", juce::dontSendNotification);

    presets.deleteShownPreset();
    // Since "mine" exists, this asks about overwriting. Together with the delete question two
    // answers are now open, one for each flow.
    presets.saveAs ("mine", closeWindow);
    ASSERT_EQ (dialogs.asked.size(), 2u);
    // From here on the reference presets is dangling; only the stored callbacks may be used, and
    // they have to notice by themselves that the browser has gone.
    browser.reset();

    for (auto& asked : dialogs.asked)
        asked.answered (true);

    EXPECT_TRUE (preset ("mine").existsAsFile());
    EXPECT_TRUE (savedFiles.isEmpty());
}

TEST (UserTrash, KeepsEquallyNamedFilesApartAndRecordsTheirOrigin)
{
    // XDG_DATA_HOME is pointed at a temporary folder, so the real trash stays untouched. The
    // variable holds for the whole process and is cleared at the end, or later tests would use a
    // folder that has been deleted.
    const auto dataHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("xdg-data", {});
    // The space in the folder name is deliberate input: it has to come back as %20 in the recorded
    // path.
    const auto origin = dataHome.getSiblingFile ("trash origin");
    ASSERT_TRUE (origin.createDirectory());
    ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    const auto first = origin.getChildFile ("Hall 1.qzv");
    ASSERT_TRUE (first.replaceWithText ("one"));
    EXPECT_TRUE (moveToUserTrash (first));
    // The same path is filled and trashed a second time, so the second file must get a name of its
    // own, "Hall 1 (2).qzv", beside the first.
    ASSERT_TRUE (first.replaceWithText ("two"));
    EXPECT_TRUE (moveToUserTrash (first));
    EXPECT_FALSE (moveToUserTrash (first)) << "a missing file is not in the trash";

    const auto trash = dataHome.getChildFile ("Trash");
    EXPECT_EQ (trash.getChildFile ("files/Hall 1.qzv").loadFileAsString(), "one");
    EXPECT_EQ (trash.getChildFile ("files/Hall 1 (2).qzv").loadFileAsString(), "two");

    const auto info = trash.getChildFile ("info/Hall 1 (2).qzv.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath="));
    // The expected path escapes just the spaces, so the comparison holds for temporary folders
    // whose names need no other escape. The recorded name is the original "Hall 1.qzv", without
    // the number added in the trash.
    EXPECT_TRUE (info.contains ("Path=" + origin.getFullPathName().replace (" ", "%20") + "/Hall%201.qzv\n")) << info;
    // Only the date up to the "T" is compared, because the time of day has moved on since the
    // deletion.
    EXPECT_TRUE (info.contains ("\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT"))) << info;

    ::unsetenv ("XDG_DATA_HOME");
    dataHome.deleteRecursively();
    origin.deleteRecursively();
}

TEST (UserTrash, NamesTooLongForTheTrashAreShortenedAndKeepTheirOrigin)
{
    const auto dataHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("xdg-data", {});
    // The unused name of the data folder is reused here, so this folder does not clash with one
    // from another run either.
    const auto origin = dataHome.getSiblingFile (dataHome.getFileName() + " origin");
    ASSERT_TRUE (origin.createDirectory());
    ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    // Names of 241 to 251 bytes and the extension; "\xc3\xa4" is two bytes, so a cut may fall inside one.
    const auto umlaut = juce::String::fromUTF8 ("\xc3\xa4");
    // File names are limited to 255 bytes on common Linux file systems, and the info file adds
    // ".trashinfo", 10 bytes. A stem of 241 just fits, 241 + 4 + 10 = 255, while 242 gives 256. A
    // stem of 251 is the longest whose preset can exist at all, 251 + 4 = 255. The last stem has
    // 240 + 10 + 1 = 251 bytes, with its two-byte letters where a cut is likely.
    const juce::String stems[] = {
        juce::String::repeatedString ("a", 241),
        juce::String::repeatedString ("b", 242),
        juce::String::repeatedString ("c", 251),
        juce::String::repeatedString ("d", 240) + juce::String::repeatedString (umlaut, 5) + "d",
    };

    const auto trash = dataHome.getChildFile ("Trash");
    std::set<juce::String> trashNames;

    for (const auto& stem : stems)
    {
        const auto file = origin.getChildFile (stem + ".qzv");
        SCOPED_TRACE (file.getFileName().getNumBytesAsUTF8());

        // The second round trashes an equal name again. The number that keeps the two apart needs
        // room as well, so even the stem of 241 has to be shortened then.
        for (int copy = 0; copy < 2; ++copy)
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            // The content starts with the first three letters of the name, which links each
            // trashed file to its origin once the names no longer match.
            out << stem.substring (0, 3) << copy;
            // The stream is still open when the file is moved, so its buffered text has to be
            // written out first.
            out.flush();
            EXPECT_TRUE (moveToUserTrash (file));
            EXPECT_FALSE (file.exists());
        }
    }

    for (const auto& trashed : trash.getChildFile ("files").findChildFiles (juce::File::findFiles, false))
    {
        const auto name = trashed.getFileName();
        trashNames.insert (name);
        // Shortening has to take its bytes from the stem and leave the extension whole.
        EXPECT_TRUE (name.endsWith (".qzv")) << name;
        // A cut between the two bytes of a letter would leave invalid UTF-8.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), (int) name.getNumBytesAsUTF8()));

        // The info file is named after the shortened trash name, not the original one, so the pair
        // can be found from either side.
        const auto info = trash.getChildFile ("info/" + name + ".trashinfo");
        ASSERT_TRUE (info.existsAsFile()) << name;
        // Takes the text between "Path=" and the end of its line and undoes the percent escapes,
        // which must give back the full original path.
        const auto path = juce::URL::removeEscapeChars (info.loadFileAsString().fromFirstOccurrenceOf ("\nPath=", false, false).upToFirstOccurrenceOf ("\n", false, false));
        const auto original = juce::File (path);
        EXPECT_EQ (original.getParentDirectory(), origin) << path;
        // Only the first three letters are compared, as the rest of the stem may be cut or
        // numbered in the trash.
        EXPECT_TRUE (original.getFileNameWithoutExtension().startsWith (name.substring (0, 3))) << path;
        EXPECT_EQ (trashed.loadFileAsString().substring (0, 3), original.getFileName().substring (0, 3));
    }

    // Four stems trashed twice make 4 * 2 = 8 different names.
    EXPECT_EQ (trashNames.size(), 8u) << "every deletion has its own place";

    ::unsetenv ("XDG_DATA_HOME");
    dataHome.deleteRecursively();
    origin.deleteRecursively();
}
