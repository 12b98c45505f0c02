// The built VST2 plug-in in the test host, its editor in a real X window, driven by real input
// (xdotool). Each test starts one host with a fresh HOME and runs a group of cases on it.
#include "HostSession.h"

#include <gtest/gtest.h>

namespace
{
    // Parameter indices as the host sees them.
    enum { bass, treble, reverbMix, decay, noise, noiseEnvelope, inputVolume, outputVolume, bypass, numParameters };

    // Editor pixels: the middles of controls.
    const juce::Point<int> mixKnobCentre { 581, 204 }, bassKnobCentre { 326, 204 };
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

        HostSession& startHost()
        {
            host = std::make_unique<HostSession> (juce::StringArray { "--at", "60", "40" },
                                                  juce::StringArray { "HOME=" + home.getFullPathName() });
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
    const float mixBefore = h.parameter (reverbMix);
    h.drag (mixKnobCentre.x, mixKnobCentre.y, 0, -60);
    HostSession::settle (300);
    EXPECT_GT (h.parameter (reverbMix), mixBefore + 0.05f);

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
        EXPECT_EQ (changed[(size_t) i], i != bass && i != bypass) << "parameter " << i;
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
    h.command ("set " + juce::String (noise) + " 0");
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
        ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".qzv").replaceWithText ("<not a preset/>"));

    std::vector<juce::String> order;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.qzv", juce::File::findFiles))
        order.push_back (entry.getFile().getFileNameWithoutExtension());
    ASSERT_EQ (order.size(), 3u);

    auto& h = startHost();
    auto currentPreset = [this] { return attribute (state(), "Preset"); };

    // "01 - Default" is not listed: next shows the first, then wraps from the last.
    const std::pair<juce::Point<int>, juce::String> steps[] = {
        { nextArrow, order[0] }, { previousArrow, order[2] }, { nextArrow, order[0] },
        { nextArrow, order[1] }, { nextArrow, order[2] }, { nextArrow, order[0] },
    };
    for (const auto& [arrow, expected] : steps)
    {
        h.click (arrow.x, arrow.y);
        HostSession::settle (250);
        EXPECT_EQ (currentPreset(), expected);
    }

    // Save under "x/y": xy.qzv in the preset folder, listed and shown.
    h.click (savePad.x, savePad.y);
    HostSession::settle (400);
    h.key ("ctrl+a");
    h.type ("x/y");
    h.key ("Return");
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
    auto& h = startHost();
    h.command ("input stereo");
    h.command ("reopen 2", 60000);

    const auto words = h.ask ("reopen 50", 120000);
    ASSERT_EQ (words.size(), 4) << words.joinIntoString (" ");
    EXPECT_EQ (words[0], "50");
    EXPECT_LT (words[1].getFloatValue(), 50.0f) << "worst audio block in ms";
    EXPECT_LT (words[3].getLargeIntValue() - words[2].getLargeIntValue(), 100 * 1024) << "resident kB before/after";

    const auto stats = h.ask ("stats");
    EXPECT_GT (stats[0].getIntValue(), 50) << "audio kept running";
    screenshot ("editor-after-reopening");
}
