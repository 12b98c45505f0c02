// The built VST2 plug-in in the test host, its editor in a real X window, driven by real input
// (xdotool). Each test starts one host with a fresh HOME and runs a group of cases on it.
#include "HostSession.h"
#include "plugin/FloatParameter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The host sees the parameters in the order of their types, Bypass last.
constexpr int numParameters = FloatParameter::bypass + 1;

// Editor pixels: the middles of controls.
const juce::Point<int> mixKnobCentre { 581, 204 }, bassKnobCentre { 326, 204 }, trebleKnobCentre { 456, 204 };
const juce::Point<int> savePad { 524, 70 }, deletePad { 563, 70 }, randomPad { 611, 70 }, morePad { 660, 70 };
const juce::Point<int> previousArrow { 299, 65 }, nextArrow { 494, 65 };

// Popup menus open at the mouse, towards the side of the screen with more room. The rows' middles
// below the mouse, as the editor's look-and-feel lays them out with Liberation Sans:
constexpr int lockRandomRow = 36, lockAllRow = 63;
constexpr int monoRow = 44;
constexpr int screenWidth = 1280;

// Somewhere inside a menu opened at x, whichever way it opened.
int insideMenu (int screenX, int editorX) { return screenX < screenWidth / 2 ? editorX + 40 : editorX - 40; }

juce::File freshHome()
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("nimbravox-e2e-home", {});
    home.createDirectory();
    return home;
}

juce::File presetFolderIn (const juce::File& home)
{
    return home.getChildFile ("Documents/Brovantine/Presets/Nimbravox");
}

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

std::vector<juce::String> presetsIn (const juce::File& folder)
{
    std::vector<juce::String> names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.push_back (entry.getFile().getFileName());
    std::sort (names.begin(), names.end());
    return names;
}

// A settings document that loads: the processor takes any root element.
const juce::String goodPreset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nimbravox_SETTINGS Bass=\"0.25\"/>\n";

// Straight into the file: replaceWithText would write a temporary file with a longer name first.
bool writeDirectly (const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream out (file);
    return out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.writeText (text, false, false, nullptr);
}

juce::String attribute (const juce::String& stateXml, const juce::String& name)
{
    const auto xml = juce::parseXML (stateXml);
    return xml != nullptr ? xml->getStringAttribute (name) : juce::String();
}

class EditorEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";

        ASSERT_TRUE (getTestHostExecutable().existsAsFile());
        ASSERT_TRUE (getPluginLibrary().existsAsFile());
        home = freshHome();
    }

    void TearDown() override
    {
        // A host that crashes while it shuts down fails the test it ran for.
        if (host != nullptr)
        {
            EXPECT_EQ (host->finish(), "exit 0");
        }
        host.reset();
        home.deleteRecursively();
    }

    HostSession& startHost (const juce::StringArray& environment = {})
    {
        auto assignments = environment;
        assignments.add ("HOME=" + home.getFullPathName());
        host = std::make_unique<HostSession> (juce::StringArray { "--at", "60", "40" }, assignments);
        EXPECT_TRUE (host->isReady());
        return *host;
    }

    void screenshot (const juce::String& name)
    {
        // Without a window manager an area a closed menu uncovers is drawn again only once the
        // pointer moves over it.
        host->moveTo (400, 240);
        HostSession::settle (150);

        const auto folder = juce::File (NIMBRAVOX_SCREENSHOT_FOLDER);
        folder.createDirectory();
        EXPECT_EQ (host->command ("screenshot " + folder.getChildFile (name + ".png").getFullPathName(), 30000), "ok");
    }

    std::vector<float> parameters()
    {
        std::vector<float> values;
        for (int i = 0; i < numParameters; ++i)
            values.push_back (host->parameter (i));
        return values;
    }

    juce::String state() { return host->command ("state").fromFirstOccurrenceOf ("state ", false, false); }

    // The Save pad, a typed name and Return.
    void saveAs (const juce::String& name)
    {
        host->click (savePad.x, savePad.y);
        HostSession::settle (400);
        host->key ("ctrl+a");
        host->type (name);
        host->key ("Return");
    }

    // The plug-in's message boxes are top-level windows named by their titles.
    static bool boxIsShown (const juce::String& title, int timeoutMs = 3000)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;;)
        {
            if (HostSession::xdotool ({ "search", "--onlyvisible", "--name", "^" + title + "$" }))
                return true;
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            HostSession::settle (100);
        }
    }

    void answerBox (const juce::String& title, const juce::String& keys = "Return")
    {
        ASSERT_TRUE (boxIsShown (title)) << "no box titled " << title;
        screenshot ("editor-box-" + title.replaceCharacter (' ', '-').toLowerCase());
        host->key (keys);
        HostSession::settle (400);
        EXPECT_FALSE (boxIsShown (title, 0)) << title << " stays open";
    }

    // Right-click a control, then choose the menu row that lies rowBelow pixels under the mouse.
    void chooseMenuRow (juce::Point<int> control, int button, int rowBelow)
    {
        host->press (control.x, control.y, button);
        HostSession::settle (250);
        host->click (insideMenu (host->toScreen (control).x, control.x), control.y + rowBelow);
        HostSession::settle (250);
    }

    juce::File home;
    std::unique_ptr<HostSession> host;
};
}

TEST_F (EditorEndToEnd, KnobsPadsAndLocksReachTheHost)
{
    auto& h = startHost();
    screenshot ("editor-opened");

    // A drag on Reverb Mix: the host sees the change inside one gesture.
    h.command ("events");
    const float mixBefore = h.parameter (FloatParameter::reverbMix);
    h.drag (mixKnobCentre.x, mixKnobCentre.y, 0, -60);
    HostSession::settle (300);
    EXPECT_GT (h.parameter (FloatParameter::reverbMix), mixBefore + 0.05f);

    const auto tokens = h.ask ("events");
    ASSERT_FALSE (tokens.isEmpty());
    EXPECT_EQ (tokens[0], "b2");
    EXPECT_EQ (tokens[tokens.size() - 1], "e2");
    EXPECT_GT (tokens.indexOf ("c2"), 0);
    EXPECT_EQ (tokens.indexOf ("o2"), -1) << tokens.joinIntoString (" ");
    EXPECT_EQ (tokens.size(), tokens.indexOf ("e2") + 1) << "one gesture: " << tokens.joinIntoString (" ");

    // Lock Bass, then two random presses change every other parameter but Bass and Bypass.
    chooseMenuRow (bassKnobCentre, 3, lockRandomRow);
    HostSession::settle (200);
    EXPECT_EQ (attribute (state(), "lock0"), "1");

    const auto before = parameters();
    std::vector<bool> changed (numParameters, false);
    for (int press = 0; press < 2; ++press)
    {
        h.click (randomPad.x, randomPad.y);
        HostSession::settle (300);
        const auto after = parameters();
        for (int i = 0; i < numParameters; ++i)
        {
            changed[(size_t) i] = changed[(size_t) i] || after[(size_t) i] != before[(size_t) i];
            EXPECT_NEAR (after[(size_t) i] * 100.0f, std::round (after[(size_t) i] * 100.0f), 1.0e-3f) << "parameter " << i;
        }
    }
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (changed[(size_t) i], i != FloatParameter::bass && i != FloatParameter::bypass) << "parameter " << i;
    screenshot ("editor-randomized");

    // "Lock All" from a knob's menu: the host state holds all eight locks.
    chooseMenuRow (mixKnobCentre, 3, lockAllRow);
    HostSession::settle (200);
    const auto locked = state();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (attribute (locked, "lock" + juce::String (i)), "1") << locked;

    const auto frozen = parameters();
    h.click (randomPad.x, randomPad.y);
    HostSession::settle (300);
    EXPECT_EQ (parameters(), frozen);
}

TEST_F (EditorEndToEnd, BorderClicksAndMonoReachTheOutput)
{
    auto& h = startHost();
    h.command ("set " + juce::String (FloatParameter::noise) + " 0");
    h.command ("input silence");
    HostSession::settle (400);
    h.command ("levels");
    HostSession::settle (200);
    EXPECT_LT (h.ask ("levels")[0].getFloatValue(), 1.0e-4f) << "silence in, no noise: silence out";

    h.click (200, 120);
    HostSession::settle (300);
    EXPECT_LT (h.ask ("levels")[0].getFloatValue(), 1.0e-4f) << "(200, 120) is inside the border";

    h.click (20, 200);
    HostSession::settle (300);
    EXPECT_GT (h.ask ("levels")[0].getFloatValue(), 1.0e-3f) << "(20, 200) plays a click";

    // Mono from the options menu: both outputs carry the same signal.
    h.command ("input stereo");
    HostSession::settle (400);
    h.command ("levels");
    HostSession::settle (200);
    EXPECT_GT (h.ask ("levels")[2].getFloatValue(), 0.01f);

    chooseMenuRow (morePad, 1, monoRow);
    EXPECT_EQ (attribute (state(), "Mono"), "1");
    h.command ("levels");
    HostSession::settle (300);
    const auto levels = h.ask ("levels");
    EXPECT_GT (levels[0].getFloatValue(), 0.01f);
    EXPECT_LT (levels[2].getFloatValue(), 1.0e-6f) << levels.joinIntoString (" ");
    screenshot ("editor-playing");
}

TEST_F (EditorEndToEnd, PresetsSaveStepAndDeleteThroughTheEditor)
{
    const auto folder = presetFolderIn (home);
    ASSERT_TRUE (folder.createDirectory());
    for (auto* name : { "a", "b", "c" })
        ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".qzv").replaceWithText (goodPreset));

    std::vector<juce::String> order;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.qzv", juce::File::findFiles))
        order.push_back (entry.getFile().getFileNameWithoutExtension());
    ASSERT_EQ (order.size(), 3u);

    auto& h = startHost();
    auto currentPreset = [this]
    { return attribute (state(), "Preset"); };

    // "01 - Default" is not listed: next shows the first, then wraps from the last.
    const std::pair<juce::Point<int>, juce::String> steps[] = {
        { nextArrow, order[0] },
        { previousArrow, order[2] },
        { nextArrow, order[0] },
        { nextArrow, order[1] },
        { nextArrow, order[2] },
        { nextArrow, order[0] },
    };
    for (const auto& [arrow, expected] : steps)
    {
        h.click (arrow.x, arrow.y);
        HostSession::settle (250);
        EXPECT_EQ (currentPreset(), expected);
    }

    // Save under "x/y": xy.qzv in the preset folder, listed and shown.
    saveAs ("x/y");
    HostSession::settle (500);
    EXPECT_TRUE (folder.getChildFile ("xy.qzv").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("x").exists());
    EXPECT_EQ (currentPreset(), "xy");
    screenshot ("editor-saved-xy");

    // Delete the shown preset, confirmed with Return: into the trash, the first remaining loads.
    h.click (deletePad.x, deletePad.y);
    HostSession::settle (600);
    screenshot ("editor-delete-question");
    h.key ("Return");
    HostSession::settle (500);
    EXPECT_FALSE (folder.getChildFile ("xy.qzv").exists());
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/files/xy.qzv").existsAsFile());
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/info/xy.qzv.trashinfo").existsAsFile());

    std::vector<juce::String> remaining;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.qzv", juce::File::findFiles))
        remaining.push_back (entry.getFile().getFileNameWithoutExtension());
    ASSERT_FALSE (remaining.empty());
    EXPECT_EQ (currentPreset(), remaining[0]);
}

TEST_F (EditorEndToEnd, ReopeningFiftyTimesWhileAudioRunsLeaksNothingAndNeverStallsAudio)
{
    // Under the address sanitizer freed memory waits in a quarantine of 256 MB before it is reused,
    // which would look like growth: this host reuses it at once.
    const auto sanitizerOptions = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    auto& h = startHost ({ "ASAN_OPTIONS=" + sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") + "quarantine_size_mb=0" });
    h.command ("input stereo");

    // The first openings fill caches (fonts, images, the allocator's pools): only the growth after
    // them counts. It stays within some 100 kB over the last forty; a leak of 200 kB an opening
    // (an editor's pictures take about 1.5 MB) would add 8 MB.
    const auto first = h.ask ("reopen 10", 60000);
    ASSERT_EQ (first.size(), 4) << first.joinIntoString (" ");
    const auto words = h.ask ("reopen 40", 120000);
    ASSERT_EQ (words.size(), 4) << words.joinIntoString (" ");
    EXPECT_EQ (words[0], "40");
    EXPECT_LT (juce::jmax (first[1].getFloatValue(), words[1].getFloatValue()), 50.0f) << "worst audio block in ms";
    EXPECT_LT (words[3].getLargeIntValue() - words[2].getLargeIntValue(), 8 * 1024) << "resident kB from the 10th to the 50th opening";

    const auto stats = h.ask ("stats");
    EXPECT_GT (stats[0].getIntValue(), 50) << "audio kept running";
    screenshot ("editor-after-reopening");
}

TEST_F (EditorEndToEnd, ClosingTheEditorDuringADragEndsTheGesture)
{
    auto& h = startHost();
    h.command ("events");

    h.moveTo (trebleKnobCentre.x, trebleKnobCentre.y);
    HostSession::xdotool ({ "mousedown", "1" });
    HostSession::settle (80);
    for (int step = 1; step <= 4; ++step)
    {
        const auto p = h.toScreen (trebleKnobCentre.translated (0, -10 * step));
        HostSession::xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) });
        HostSession::settle (30);
    }

    // The host closes the window (and opens it again) while the button is still down.
    EXPECT_TRUE (h.command ("reopen 1", 30000).startsWith ("reopened"));
    HostSession::xdotool ({ "mouseup", "1" });
    HostSession::settle (300);

    const auto tokens = h.ask ("events");
    ASSERT_FALSE (tokens.isEmpty());
    EXPECT_EQ (tokens[0], "b1") << tokens.joinIntoString (" ");
    EXPECT_GT (tokens.indexOf ("c1"), 0) << tokens.joinIntoString (" ");
    EXPECT_EQ (tokens.indexOf ("o1"), -1) << tokens.joinIntoString (" ");
    EXPECT_EQ (tokens[tokens.size() - 1], "e1") << tokens.joinIntoString (" ");
    EXPECT_EQ (tokens.size(), tokens.indexOf ("e1") + 1) << "one gesture: " << tokens.joinIntoString (" ");

    // The reopened editor drags as before: its own gesture opens and closes.
    h.drag (trebleKnobCentre.x, trebleKnobCentre.y, 0, 40);
    HostSession::settle (300);
    const auto again = h.ask ("events");
    ASSERT_FALSE (again.isEmpty());
    EXPECT_EQ (again[0], "b1");
    EXPECT_EQ (again[again.size() - 1], "e1") << again.joinIntoString (" ");
}

TEST_F (EditorEndToEnd, AFailedSaveLeavesThePresetFolderAsItWas)
{
    const auto folder = presetFolderIn (home);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("kept.qzv").replaceWithText (goodPreset));
    const auto before = presetsIn (folder);

    startHost();
    const auto presetBefore = attribute (state(), "Preset");

    // The name fits the folder, but the writer's temporary file next to it, with its longer name, does not.
    const auto longName = juce::String::repeatedString ("n", 248);
    saveAs (longName);
    answerBox ("Problem saving preset");

    EXPECT_EQ (presetsIn (folder), before);
    EXPECT_EQ (attribute (state(), "Preset"), presetBefore);

    // The same flow with a short name saves, lists and shows it.
    saveAs ("short");
    HostSession::settle (600);
    EXPECT_TRUE (folder.getChildFile ("short.qzv").loadFileAsString().contains ("Nimbravox_SETTINGS"));
    EXPECT_FALSE (boxIsShown ("Problem saving preset", 0));
}

TEST_F (EditorEndToEnd, PresetsWithTheLongestNamesGoToTheTrashAndAFailedDeleteSaysSo)
{
    const auto folder = presetFolderIn (home);
    ASSERT_TRUE (folder.createDirectory());

    // 251 bytes and the extension: the longest name the folder holds, with two-byte characters
    // where a shortened trash name would cut one in half.
    const auto longName = juce::String::repeatedString ("h", 247) + juce::String::fromUTF8 ("\xc3\xa4\xc3\xa4");
    ASSERT_EQ (longName.getNumBytesAsUTF8() + 4, 255u);
    const auto preset = folder.getChildFile (longName + ".qzv");
    ASSERT_TRUE (writeDirectly (preset, goodPreset));
    ASSERT_TRUE (folder.getChildFile ("second.qzv").replaceWithText (goodPreset));
    const auto listedFirst = presetsIn (folder);

    const auto trash = home.getChildFile (".local/share/Trash");
    ASSERT_TRUE (trash.getParentDirectory().createDirectory());

    auto& h = startHost();
    const auto showLongOne = [&]
    {
        for (int step = 0; step < 2 && attribute (state(), "Preset") != longName; ++step)
        {
            h.click (nextArrow.x, nextArrow.y);
            HostSession::settle (300);
        }
        return attribute (state(), "Preset") == longName;
    };
    ASSERT_TRUE (showLongOne());

    // A trash that cannot be made: the delete says so, the preset stays shown and current.
    ASSERT_TRUE (trash.replaceWithText ("in the way"));
    h.click (deletePad.x, deletePad.y);
    answerBox ("Delete Preset");
    answerBox ("Problem deleting preset");
    EXPECT_TRUE (preset.existsAsFile());
    EXPECT_EQ (attribute (state(), "Preset"), longName);
    EXPECT_EQ (presetsIn (folder), listedFirst);
    ASSERT_TRUE (trash.deleteFile());

    // Twice the same long name: both go to the trash under names of their own, each with its origin.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        if (round == 1)
        {
            // The editor lists the folder when it opens.
            ASSERT_TRUE (writeDirectly (preset, goodPreset));
            EXPECT_TRUE (h.command ("reopen 1", 30000).startsWith ("reopened"));
            HostSession::settle (300);
            ASSERT_TRUE (showLongOne());
        }

        h.click (deletePad.x, deletePad.y);
        answerBox ("Delete Preset");
        EXPECT_FALSE (boxIsShown ("Problem deleting preset", 0));
        EXPECT_FALSE (preset.exists());
        EXPECT_EQ (attribute (state(), "Preset"), "second");
    }

    const auto trashed = trash.getChildFile ("files").findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (trashed.size(), 2);
    juce::StringArray origins;
    for (const auto& file : trashed)
    {
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE (file.getFileName().endsWith (".qzv")) << file.getFileName();
        EXPECT_EQ (file.loadFileAsString(), goodPreset);
        const auto info = trash.getChildFile ("info/" + file.getFileName() + ".trashinfo");
        ASSERT_TRUE (info.existsAsFile()) << file.getFileName();
        const auto path = info.loadFileAsString().fromFirstOccurrenceOf ("\nPath=", false, false).upToFirstOccurrenceOf ("\n", false, false);
        origins.add (juce::URL::removeEscapeChars (path));
    }
    EXPECT_EQ (origins[0], preset.getFullPathName());
    EXPECT_EQ (origins[1], preset.getFullPathName());
}

TEST_F (EditorEndToEnd, APresetThatCannotBeReadKeepsThePreviousOneAndSaysSo)
{
    const auto folder = presetFolderIn (home);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("good.qzv").replaceWithText (goodPreset));
    ASSERT_TRUE (folder.getChildFile ("broken.qzv").replaceWithText ("<Nimbravox_SETTINGS Bass=\"0.9\" Tre"));
    ASSERT_TRUE (folder.getChildFile ("empty.qzv").create());

    std::vector<juce::String> order;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.qzv", juce::File::findFiles))
        order.push_back (entry.getFile().getFileNameWithoutExtension());
    ASSERT_EQ (order.size(), 3u);

    auto& h = startHost();
    const auto settingsBefore = parameters();
    auto shown = juce::String ("01 - Default");

    // Step through the whole list: a good preset becomes the current one, the two that cannot be
    // read say so and leave the previous name and every setting as they were.
    for (const auto& name : order)
    {
        SCOPED_TRACE (name);
        h.click (nextArrow.x, nextArrow.y);
        HostSession::settle (300);

        if (name == "good")
        {
            EXPECT_FALSE (boxIsShown ("Problem loading preset", 0));
            shown = "good";
            EXPECT_FLOAT_EQ (h.parameter (FloatParameter::bass), 0.25f);
        }
        else
        {
            answerBox ("Problem loading preset");
        }

        EXPECT_EQ (attribute (state(), "Preset"), shown);
    }

    for (int i = 0; i < numParameters; ++i)
    {
        if (i != FloatParameter::bass)
        {
            EXPECT_EQ (h.parameter (i), settingsBefore[(size_t) i]) << "parameter " << i;
        }
    }
}

TEST_F (EditorEndToEnd, TheStateReplyIsTheSettingsTextWhateverTheChunkLengthBytesHold)
{
    auto& h = startHost();
    const auto first = state();
    ASSERT_NE (juce::parseXML (first), nullptr) << first;
    const auto currentName = attribute (first, "Preset");

    // A preset name of n letters makes the text n bytes longer than it is without one. Pick n so that a
    // byte of the host's chunk header or of the envelope's length field is '<' (0x3C).
    const auto baseLength = (int) first.getNumBytesAsUTF8() - currentName.length();
    int n = 0;
    for (const int wantedLowByte : { 0x3C - 9, 0x3C - 9 - 152, 0x3C }) // envelope size, bank size, text length
    {
        const int candidate = (((wantedLowByte - baseLength) % 256) + 256) % 256;
        if (candidate >= 1 && candidate <= 200)
        {
            n = candidate;
            break;
        }
    }
    ASSERT_GT (n, 0);

    const auto folder = presetFolderIn (home);
    ASSERT_TRUE (folder.createDirectory());
    const auto name = juce::String::repeatedString ("q", n);
    ASSERT_TRUE (folder.getChildFile (name + ".qzv").replaceWithText ("<Nimbravox_SETTINGS/>"));
    EXPECT_TRUE (h.command ("reopen 1", 30000).startsWith ("reopened")) << "the editor lists the folder when it opens";
    h.click (nextArrow.x, nextArrow.y);
    HostSession::settle (300);

    const auto text = state();
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr) << text;
    EXPECT_EQ (xml->getTagName(), "Nimbravox_SETTINGS");
    EXPECT_EQ (xml->getStringAttribute ("Preset"), name);
    EXPECT_EQ (xml->getNumAttributes(), 21);
    EXPECT_EQ ((int) text.getNumBytesAsUTF8(), baseLength + n);
}
