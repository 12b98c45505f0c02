// The widgets in a real X window, driven by real input (xdotool), so the real-time mouse-button and
// modifier state that the widgets read is the true one. Screenshots for a person to look at go into
// <build>/screenshots.
#include "WidgetTestSupport.h"
#include "editor/AboutWindow.h"
#include "editor/FilmStripSlider.h"
#include "editor/ImageButtonW.h"
#include "editor/SetPresetNameWindow.h"
#include "editor/mLookAndFeel.h"
#include "plugin/NimbravoxAudioProcessor.h"
#include "support/MessagePump.h"

#include <NimbravoxImages.h>
#include <gtest/gtest.h>

namespace
{
constexpr int settleMs = 40; // long enough for JUCE to take an X event while the input state still holds

// An unset or empty DISPLAY ends the check before JUCE's Desktop is touched. The display lookup
// then covers the case where the variable is set but JUCE found no screen behind it.
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Runs one xdotool command and returns once JUCE has had a chance to handle the resulting input,
// so callers can check widget state on the very next line. ASSERT_TRUE leaves just this helper:
// the calling test records the failure but carries on.
void xdotool (const juce::String& arguments, bool settle = true)
{
    juce::ChildProcess process;
    ASSERT_TRUE (process.start ("xdotool " + arguments, 0)) << "xdotool " << arguments;
    // The message loop is pumped while the child runs, rather than blocking on it, so X events are
    // handled as they arrive. A command still running after 3000 ms is killed and recorded as a
    // failure.
    if (! MessagePump::runUntil ([&]
                                 { return ! process.isRunning(); },
                                 3000))
    {
        process.kill();
        ADD_FAILURE() << "xdotool " << arguments << " did not finish";
    }

    // Without settling, both the button wait and the final pause are skipped. The bubble test
    // needs this for its release, because a bubble that lasts about 50 ms could be gone before a
    // settled call returned.
    if (! settle)
        return;

    // A press must be handled while the button is still down: wait until JUCE has taken the event.
    const auto buttonDown = []
    { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); };
    // The match is on the start of the command, so "click 4" or a chain that begins with "keyup"
    // gets the pause below but no button wait. A timeout is not reported here; it shows up in the
    // caller's own checks.
    if (arguments.startsWith ("mousedown"))
        MessagePump::runUntil (buttonDown, 1000);
    else if (arguments.startsWith ("mouseup"))
        MessagePump::runUntil ([&]
                               { return ! buttonDown(); },
                               1000);

    MessagePump::run (settleMs);
}

// Puts the pointer at a screen position and returns when JUCE reports it there, or after a second.
// With a button held, this is also how a test drags.
void moveToScreen (juce::Point<int> p)
{
    // --sync waits for the pointer to move, which it never does when it is already there.
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // JUCE keeps the position in floating point, so it is rounded before it is compared with the
    // whole-pixel target.
    if (mouse.getScreenPosition().roundToInt() != p)
    {
        xdotool ("mousemove --sync " + juce::String (p.x) + " " + juce::String (p.y));
        // --sync covers the X server's side alone. JUCE learns the new position when it handles
        // the motion event, so that needs its own wait.
        MessagePump::runUntil ([&]
                               { return mouse.getScreenPosition().roundToInt() == p; },
                               1000);
    }
}

/** A press and a release with time between, so the press is handled while the button is really down
    (xdotool's own "click" releases before JUCE gets to look at the real-time state). */
void clickWith (int button)
{
    xdotool ("mousedown " + juce::String (button));
    xdotool ("mouseup " + juce::String (button));
}

// Finds an embedded picture by its resource identifier, such as knob_bass_png, and decodes it. The
// lookup also fills in `size`, which the decoder needs.
juce::Image picture (const char* name)
{
    int size = 0;
    const auto* data = NimbravoxImages::getNamedResource (name, size);
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

/** The editor's face in miniature: the background, the Bass knob, the Decay switch, the Save pad and the
    two overlays, at the editor's own positions. */
struct Face : public juce::Component
{
    // The knob is attached to a parameter of `processor`, so the processor has to outlive this
    // component.
    explicit Face (NimbravoxAudioProcessor& processor)
    {
        lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff2f3131));
        lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffa4aab6));
        lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff6a6b6b));
        lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffbec2ca));
        lookAndFeel.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xffd9dde4));
        lookAndFeel.setColour (juce::BubbleComponent::backgroundColourId, juce::Colours::white);
        lookAndFeel.setColour (juce::BubbleComponent::outlineColourId, juce::Colours::black);
        lookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colours::black);
        setLookAndFeel (&lookAndFeel);
        // setLookAndFeel reaches this component and its children. A component outside that tree,
        // such as a popup menu in its own desktop window, falls back to the desktop's default, so
        // the same colours are installed there too.
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);

        setSize (800, 466);
        // Children added later are drawn on top, so the background goes in first.
        addAndMakeVisible (background);
        background.setImage (picture ("background_png"));
        // The picture is placed 4 px above the top edge: -4 + 470 = 466, so its lower edge meets
        // the bottom of the face exactly.
        background.setBounds (0, -4, 800, 470);
        // The background covers the whole face and is there to be seen; presses on it pass through
        // to the face.
        background.setInterceptsMouseClicks (false, false);

        addAndMakeVisible (knob);
        // 65 frames give indices 0 to 64, which is why the frame test multiplies the value by 64.
        knob.setFilmStrip (picture ("knob_bass_png"), 65);
        knob.attachParameter (processor.bassParam);
        knob.setBounds (266, 148, 120, 113);
        knob.showValueBubble = true;
        // The bubble becomes a child of the face, not a desktop window. openMenuBeside depends on
        // this, as it takes any other showing desktop window for a menu.
        knob.bubbleParent = this;
        knob.setRandomLocked (false);

        const auto none = juce::Colours::transparentBlack;
        const auto setImages = [none] (ImageButtonW& button, const juce::Image& normal, const juce::Image& down)
        {
            // The first `true` resizes the button to its picture, so the width and height given to
            // setBounds beforehand do not last: the switch goes from 47 x 29 to 115 x 111. The
            // same picture serves for normal and hover, and the final 0.0f makes transparent
            // pixels clickable as well.
            button.setImages (true, true, true, normal, 1.0f, none, normal, 1.0f, none, down, 1.0f, none, 0.0f);
        };

        addAndMakeVisible (decaySwitch);
        decaySwitch.setBounds (642, 144, 47, 29);
        setImages (decaySwitch, picture ("decay_short_png"), picture ("decay_long_png"));
        decaySwitch.setClickingTogglesState (true);
        // The switch acts on the press, so its test reads the toggle state before releasing the
        // button.
        decaySwitch.setTriggeredOnMouseDown (true);
        decaySwitch.menuEnabled = true;
        decaySwitch.setRandomLocked (false);

        addAndMakeVisible (savePad);
        savePad.setBounds (513, 63, 44, 39);
        // menuEnabled is left at its default for this button, unlike the switch. The test for a
        // button without a menu depends on that.
        setImages (savePad, picture ("pad_up_png"), picture ("pad_down_png"));
        savePad.onClick = [this]
        { ++padClicks; };

        // addChildComponent leaves both overlays hidden until a test shows them. Being added last
        // and given the face's full size, they lie over the other widgets when visible.
        addChildComponent (about);
        addChildComponent (nameWindow);
        about.setSize (getWidth(), getHeight());
        nameWindow.setSize (getWidth(), getHeight());
    }

    // The look-and-feel is a member, so every reference to it has to go before it is destroyed:
    // open menus first, then the desktop default, then this component's own pointer.
    ~Face() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    // Declared before the widgets, so it is destroyed after them and they can still refer to it
    // while they are torn down.
    mLookAndFeel lookAndFeel;
    juce::ImageComponent background;
    FilmStripSlider knob;
    ImageButtonW decaySwitch, savePad;
    AboutWindow about;
    SetPresetNameWindow nameWindow;
    // Keeps counting across tests, since they share one face. Compare it with a value read
    // beforehand, not with zero.
    int padClicks = 0;
};

/** The popup menu's window on the desktop, if one is open (the only desktop window besides ours). */
juce::Component* openMenuBeside (juce::Component* ours)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != ours && c->isShowing())
            return c;
    return nullptr;
}

/** Presses `button` at the centre of `target`, drags 40 px up and releases. */
void dragUpWith (juce::Component& target, int button)
{
    // The centre is taken once, before the press, so all steps are measured from the same point.
    const auto centre = target.getScreenBounds().getCentre();
    moveToScreen (centre);
    xdotool ("mousedown " + juce::String (button));
    // Four steps of 10 px, each waited for, give the widget a series of drag events instead of one
    // jump.
    for (int dy = 10; dy <= 40; dy += 10)
        moveToScreen ({ centre.x, centre.y - dy });
    xdotool ("mouseup " + juce::String (button));
}

/** Clicks the item at `index` (the section header counts) of the open menu. */
void chooseItem (juce::Component* menu, int index)
{
    // The ASSERTs return from this helper alone, so a caller sees a missing menu as a recorded
    // failure followed by its own checks.
    ASSERT_NE (menu, nullptr);
    std::vector<juce::Component*> items;
    for (auto* child : menu->getChildren())
        if (child->isVisible())
            items.push_back (child);
    // Sorting by height makes the index follow what is on screen, whatever the order of the
    // children. In the lock menu 0 is the header, 1 the lock or unlock item, 2 the separator and 3
    // "Lock All".
    std::sort (items.begin(), items.end(), [] (auto* a, auto* b)
               { return a->getY() < b->getY(); });
    ASSERT_GT ((int) items.size(), index);
    MessagePump::run (300); // a menu ignores a release that comes too soon after it opened
    moveToScreen (items[(size_t) index]->getScreenBounds().getCentre());
    clickWith (1);
    // Leaves time for the menu to close and its result to be handled before the caller checks it.
    MessagePump::run (100);
}

// All tests share one processor and one face, created once for the suite. Values, lock flags and
// the pointer position carry over from test to test, so each test sets the state it depends on.
class RealInput : public ::testing::Test
{
protected:
    // Without a display both pointers stay null, and a null `face` is what SetUp and TearDown test
    // for.
    static void SetUpTestSuite()
    {
        if (! hasDisplay())
            return;
        processor = std::make_unique<NimbravoxAudioProcessor>();
        face = std::make_unique<Face> (*processor);
        face->setTopLeftPosition (40, 40);
        face->addToDesktop (0);
        face->setVisible (true);
        // Passing true also asks for keyboard focus, which the typing test needs.
        face->toFront (true);
        MessagePump::run (300);
    }

    static void TearDownTestSuite()
    {
        // The face goes first because its knob is attached to a parameter that the processor owns.
        face.reset();
        processor.reset();
        MessagePump::run (50);
    }

    void SetUp() override
    {
        if (face == nullptr)
            GTEST_SKIP() << "no X display: run under xvfb-run";
        juce::PopupMenu::dismissAllActiveMenus();
        // A modifier still held from earlier would turn a plain click into a reset or a menu
        // gesture.
        xdotool ("keyup alt ctrl");
        MessagePump::run (100);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp has skipped the test, so the null check is
        // needed here as well.
        if (face == nullptr)
            return;
        juce::PopupMenu::dismissAllActiveMenus();
        // A failed ASSERT can leave a test halfway through a gesture, so the keys and the left
        // button are released whatever the outcome.
        xdotool ("keyup alt ctrl mouseup 1");
        face->about.setVisible (false);
        face->nameWindow.setVisible (false);
        MessagePump::run (80);
    }

    static void moveTo (juce::Component& target, juce::Point<int> local)
    {
        moveToScreen (target.localPointToGlobal (local));
    }

    static void moveToCentre (juce::Component& target) { moveTo (target, target.getLocalBounds().getCentre()); }

    static juce::Component* openMenu() { return openMenuBeside (face.get()); }
    // The menu may appear some time after the press, so this polls for up to 1500 ms. It returns
    // false if none shows.
    static bool waitForMenu()
    {
        return MessagePump::runUntil ([]
                                      { return openMenu() != nullptr; },
                                      1500);
    }

    static juce::File screenshotFolder()
    {
        // The test program lives in <build>/tests.
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
            .getParentDirectory()
            .getParentDirectory()
            .getChildFile ("screenshots");
    }

    static void screenshot (const juce::String& name, juce::Rectangle<int> screenArea)
    {
        // Lets pending repaints reach the X window, since the picture is taken from the screen and
        // not from the component.
        MessagePump::run (120);
        const auto folder = screenshotFolder();
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        juce::ChildProcess process;
        // The crop is written as WxH+X+Y. With the face at (40, 40) and an unscaled display, the
        // switch at (642, 144) gives "115x111+682+184". +repage drops the crop's offset from the
        // saved picture. Passing the arguments as an array keeps a path with spaces in one piece.
        ASSERT_TRUE (process.start (juce::StringArray { "import", "-window", "root", "-crop",
                                                        juce::String (screenArea.getWidth()) + "x" + juce::String (screenArea.getHeight()) + "+"
                                                            + juce::String (screenArea.getX()) + "+" + juce::String (screenArea.getY()),
                                                        "+repage",
                                                        file.getFullPathName() },
                                    0));
        MessagePump::runUntil ([&]
                               { return ! process.isRunning(); },
                               10000);
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    }

    static juce::Rectangle<int> onScreen (juce::Component& c) { return c.getScreenBounds(); }

    static inline std::unique_ptr<NimbravoxAudioProcessor> processor;
    static inline std::unique_ptr<Face> face;
};

TEST_F (RealInput, KnobTurnsByVerticalAndHorizontalDragWithItsValueBubble)
{
    auto& knob = face->knob;
    knob.setValue (0.3, juce::sendNotificationSync);
    moveToCentre (knob);
    xdotool ("mousedown 1");
    // xdotool() returns after JUCE has seen the button go down, so the bubble must already exist
    // here.
    ASSERT_NE (knob.valueBubble, nullptr) << "pressing shows the bubble";
    EXPECT_TRUE (knob.valueBubble->isVisible());
    EXPECT_EQ (knob.valueBubble->getParentComponent(), face.get());
    EXPECT_EQ (knob.valueBubble->getText(), processor->bassParam->getText (0.3f, 4));

    const auto centre = knob.getScreenBounds().getCentre();
    std::vector<double> values;
    for (int dy = 10; dy <= 50; dy += 10)
    {
        moveToScreen ({ centre.x, centre.y - dy });
        // Each step's value is kept because the bubble lags by one step: after the 50 px move it
        // shows values[3], the value reached at 40 px.
        values.push_back (knob.getValue());
    }
    // A change of 0.2 over 50 px means 250 px for the full range. The tolerance accepts anything
    // from 0.14 to 0.26.
    EXPECT_NEAR (values.back() - 0.3, 0.2, 0.06) << "dragging 50 px up turns a fifth of the range";
    ASSERT_NE (knob.valueBubble, nullptr);
    // The bubble's text is taken before each drag step moves the value.
    EXPECT_EQ (knob.valueBubble->getText(), processor->bassParam->getText ((float) values[values.size() - 2], 4));
    screenshot ("knob-bubble", onScreen (knob).expanded (70, 40));

    // Read before the release is sent, so the measured span includes the bubble's whole remaining
    // life and cannot come out shorter than it.
    const auto released = juce::Time::getMillisecondCounter();
    xdotool ("mouseup 1", false);
    // Stops on either outcome, a running timer or a bubble already gone; the ASSERT that follows
    // tells them apart.
    MessagePump::runUntil ([&]
                           { return knob.valueBubble == nullptr || knob.valueBubble->isTimerRunning(); },
                           500);
    ASSERT_NE (knob.valueBubble, nullptr) << "the bubble outlives the release";
    EXPECT_TRUE (knob.valueBubble->isTimerRunning());
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return knob.valueBubble == nullptr; },
                                        1000));
    // 45 rather than 50 leaves a little room for timer granularity.
    EXPECT_GE (juce::Time::getMillisecondCounter() - released, 45u) << "by 50 ms";

    const auto before = knob.getValue();
    // The pointer is still 50 px above the centre from the first drag. The moves below keep that
    // height, so the second drag is purely horizontal. It starts near 0.5, which leaves room for
    // another 0.2 below the maximum.
    xdotool ("mousedown 1");
    for (int dx = 10; dx <= 50; dx += 10)
        moveToScreen ({ centre.x + dx, centre.y - 50 });
    xdotool ("mouseup 1");
    EXPECT_NEAR (knob.getValue() - before, 0.2, 0.06) << "dragging right turns it up too";
}

TEST_F (RealInput, WheelTurnsTheKnobWithABubbleThatLastsHalfASecond)
{
    auto& knob = face->knob;
    knob.setValue (0.5, juce::sendNotificationSync);
    moveToCentre (knob);

    const auto wheeled = juce::Time::getMillisecondCounter();
    // X reports the wheel as buttons, and 4 is one step up. The quick "click" is fine here because
    // no held button has to be observed.
    xdotool ("click 4");
    EXPECT_GT (knob.getValue(), 0.5);
    ASSERT_NE (knob.valueBubble, nullptr);
    EXPECT_TRUE (knob.valueBubble->isTimerRunning());
    EXPECT_EQ (knob.valueBubble->getText(), processor->bassParam->getText ((float) knob.getValue(), 4))
        << "the wheel's bubble shows the value after the step";

    // Kept to compare identity only: a replaced bubble would have a different address. It is not
    // dereferenced.
    auto* wheelBubble = knob.valueBubble.get();
    xdotool ("click 4");
    EXPECT_EQ (knob.valueBubble.get(), wheelBubble) << "a second wheel step reuses the bubble";
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return knob.valueBubble == nullptr; },
                                        2000));
    // Measured from the first wheel step, with 50 ms of slack below the half second.
    EXPECT_GE (juce::Time::getMillisecondCounter() - wheeled, 450u);

    // The press has to come while the wheel's bubble is still up, so nothing waits between these
    // two commands beyond their own settling.
    xdotool ("click 4");
    xdotool ("mousedown 1");
    ASSERT_NE (knob.valueBubble, nullptr);
    EXPECT_FALSE (knob.valueBubble->isTimerRunning()) << "a press replaces the wheel's bubble by one that waits for the release";
    xdotool ("mouseup 1");
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return knob.valueBubble == nullptr; },
                                        1000));
}

TEST_F (RealInput, KnobAtMinimumMiddleAndMaximum)
{
    for (auto [value, name] : { std::pair { 0.0, "knob-0" }, { 0.5, "knob-0.5" }, { 1.0, "knob-1" } })
    {
        face->knob.setValue (value, juce::dontSendNotification);
        face->knob.repaint();
        // 0 gives frame 0, 0.5 gives 32 and 1 gives 64, the last of the 65.
        EXPECT_EQ (face->knob.getFrameIndex(), (int) (value * 64));
        screenshot (name, onScreen (face->knob));
    }
    screenshot ("face", onScreen (*face));
}

TEST_F (RealInput, AltClickResetsTheKnobToItsDefault)
{
    auto& knob = face->knob;
    knob.setValue (0.8, juce::sendNotificationSync);
    moveToCentre (knob);
    xdotool ("keydown alt");
    xdotool ("mousedown 1");
    EXPECT_EQ (knob.valueBubble, nullptr) << "no bubble";
    // Moves 40 px with the button still down. If the reset had also begun a drag, this would shift
    // the value by about 0.16 and the check below would fail.
    moveTo (knob, knob.getLocalBounds().getCentre() - juce::Point<int> (0, 40));
    xdotool ("mouseup 1");
    xdotool ("keyup alt");
    EXPECT_NEAR (knob.getValue(), processor->bassParam->getDefaultValue(), 1e-6) << "reset, and no drag after it";
    EXPECT_EQ (openMenu(), nullptr);
}

TEST_F (RealInput, RightClickAndCtrlClickOpenTheLockMenuAndStartNoDrag)
{
    auto& knob = face->knob;
    for (const juce::String gesture : { "right", "ctrl" })
    {
        knob.setValue (0.4, juce::dontSendNotification);
        moveToCentre (knob);
        // The key goes down before the button, because the modifier has to be held at the moment
        // of the press.
        if (gesture == "ctrl")
            xdotool ("keydown ctrl");
        xdotool (gesture == "ctrl" ? "mousedown 1" : "mousedown 3");
        EXPECT_EQ (knob.valueBubble, nullptr) << gesture;
        EXPECT_TRUE (waitForMenu()) << gesture << ": the lock menu opens";
        xdotool (gesture == "ctrl" ? "mouseup 1" : "mouseup 3");
        if (gesture == "ctrl")
            xdotool ("keyup ctrl");
        // Exact equality is intended: neither gesture may write to the value at all.
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.4) << gesture << ": no drag";
        if (gesture == "right")
            if (auto* menu = openMenu())
                screenshot ("lock-menu", onScreen (knob).getUnion (menu->getScreenBounds()).expanded (10));
        // A menu left open would satisfy waitForMenu in the next round without the gesture having
        // opened anything.
        juce::PopupMenu::dismissAllActiveMenus();
        MessagePump::run (100);
    }
}

TEST_F (RealInput, LockAndResetGesturesNeverDragTheKnobEvenAfterANormalDrag)
{
    auto& knob = face->knob;
    struct Gesture
    {
        const char* what;
        const char* key;
        int button;
    };
    for (const auto& g : { Gesture { "right-drag", nullptr, 3 }, Gesture { "ctrl-drag", "ctrl", 1 }, Gesture { "alt-drag", "alt", 1 } })
    {
        knob.setValue (0.2, juce::sendNotificationSync);
        dragUpWith (knob, 1); // a plain drag first leaves the framework slider ready for drags
        // Overwrites what the plain drag left, about 0.36. A gesture that wrongly dragged 40 px
        // would then end near 0.76 instead of 0.6.
        knob.setValue (0.6, juce::sendNotificationSync);

        if (g.key != nullptr)
            xdotool (juce::String ("keydown ") + g.key);
        dragUpWith (knob, g.button);
        if (g.key != nullptr)
            xdotool (juce::String ("keyup ") + g.key);

        // The right-drag has a null key, which becomes an empty String and so takes the 0.6
        // branch. Alt alone expects the default, since it resets the knob.
        const auto expected = juce::String (g.key) == "alt" ? (double) processor->bassParam->getDefaultValue() : 0.6;
        EXPECT_NEAR (knob.getValue(), expected, 1e-6) << g.what;
        juce::PopupMenu::dismissAllActiveMenus();
        MessagePump::run (100);
    }
}

TEST_F (RealInput, LockMenuItemsFlipTheKnobsFlagAndAskForLockAll)
{
    auto& knob = face->knob;
    // The flag outlives a test on the shared knob. Item 1 is "Lock Random" only while the knob is
    // unlocked.
    knob.setRandomLocked (false);
    ActionRecorder recorder;
    knob.addActionListener (&recorder);

    moveToCentre (knob);
    clickWith (3);
    ASSERT_TRUE (waitForMenu());
    chooseItem (openMenu(), 1); // "Lock Random"
    EXPECT_TRUE (knob.randomLocked);
    EXPECT_EQ (describeMenu (knob.randomizerMenu),
               "[Randomizer] | 5:Unlock Random* | --- | 6:Lock All | 7:Unlock All");

    moveToCentre (knob);
    clickWith (3);
    ASSERT_TRUE (waitForMenu());
    screenshot ("lock-menu-locked", openMenu()->getScreenBounds().expanded (4));
    chooseItem (openMenu(), 1); // "Unlock Random"
    EXPECT_FALSE (knob.randomLocked);

    moveToCentre (knob);
    clickWith (3);
    ASSERT_TRUE (waitForMenu());
    chooseItem (openMenu(), 3); // "Lock All"
    // The action message can arrive after the menu has closed, so it is waited for. On a timeout
    // the list is still empty and the comparison below fails.
    MessagePump::runUntil ([&]
                           { return ! recorder.messages.empty(); },
                           1000);
    EXPECT_EQ (recorder.messages, std::vector<juce::String> { "lockAll" });
    // The recorder is a local, so it is unregistered before it goes out of scope.
    knob.removeActionListener (&recorder);
}

TEST_F (RealInput, SwitchTogglesOnThePressAndOpensItsMenuOnRightOrCtrlClick)
{
    auto& lever = face->decaySwitch;
    EXPECT_EQ (lever.getBounds(), juce::Rectangle<int> (642, 144, 115, 111)) << "resized to its picture";
    lever.setToggleState (false, juce::dontSendNotification);
    moveToCentre (lever);

    xdotool ("mousedown 1");
    EXPECT_TRUE (lever.getToggleState()) << "flips on the press";
    xdotool ("mouseup 1");
    screenshot ("switch-long", onScreen (lever));

    // The switch is on after the first press, so a plain click must turn it off. That off state is
    // also what the loop below expects to find unchanged.
    xdotool ("keydown alt");
    clickWith (1);
    xdotool ("keyup alt");
    EXPECT_FALSE (lever.getToggleState()) << "Alt-click is a plain click";

    for (const juce::String gesture : { "right", "ctrl" })
    {
        if (gesture == "ctrl")
            xdotool ("keydown ctrl");
        clickWith (gesture == "ctrl" ? 1 : 3);
        if (gesture == "ctrl")
            xdotool ("keyup ctrl");
        EXPECT_FALSE (lever.getToggleState()) << gesture << " leaves the switch alone";
        EXPECT_TRUE (waitForMenu()) << gesture << " opens the lock menu";
        juce::PopupMenu::dismissAllActiveMenus();
        MessagePump::run (100);
    }

    // Locked first, so that item 1 reads "Unlock Random". The pointer has rested on the switch
    // since the start of the test, so the click needs no move.
    lever.setRandomLocked (true);
    clickWith (3);
    ASSERT_TRUE (waitForMenu());
    chooseItem (openMenu(), 1); // "Unlock Random"
    EXPECT_FALSE (lever.randomLocked);
}

TEST_F (RealInput, ButtonWithoutMenuIgnoresRightAndCtrlClick)
{
    auto& pad = face->savePad;
    moveToCentre (pad);
    const auto clicks = face->padClicks;
    clickWith (3);
    xdotool ("keydown ctrl");
    clickWith (1);
    xdotool ("keyup ctrl");
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives an
    // unwanted click or menu time to show up.
    MessagePump::run (150);
    EXPECT_EQ (face->padClicks, clicks);
    EXPECT_EQ (openMenu(), nullptr);

    // Confirms that the pointer is on the pad and the pad does respond; without this, the checks
    // above would also pass for a missed target.
    clickWith (1);
    EXPECT_EQ (face->padClicks, clicks + 1) << "a plain click still clicks";
}

TEST_F (RealInput, AboutWindowHidesOnAnyPressButNotOnARightPressOnItsCloseButton)
{
    auto& about = face->about;
    about.setVisible (true);
    screenshot ("about-window", onScreen (*face));

    // `at` is relative to `target`, not to the window, and `hides` says whether the press alone
    // should close the window.
    struct Press
    {
        juce::Component* target;
        juce::Point<int> at;
        const char* button;
        bool hides;
        const char* what;
    };
    const Press presses[] = {
        { &about, { 10, 10 }, "1", true, "left press on the veil" },
        { &about.creditsLabel, { 130, 30 }, "3", true, "right press on the credits" },
        { &about.logo, { 140, 30 }, "1", true, "left press on the logo" },
        { &about.closeButton, { 9, 9 }, "3", false, "right press on the close button" },
        { &about.closeButton, { 9, 9 }, "1", true, "left press on the close button" },
    };
    for (const auto& press : presses)
    {
        // Shown again each round, since most of the presses hide it.
        about.setVisible (true);
        MessagePump::run (50);
        moveTo (*press.target, press.at);
        xdotool (juce::String ("mousedown ") + press.button);
        EXPECT_EQ (about.isVisible(), ! press.hides) << press.what << " (checked before the release)";
        xdotool (juce::String ("mouseup ") + press.button);
        juce::PopupMenu::dismissAllActiveMenus();
    }
}

TEST_F (RealInput, NameWindowEnablesSaveWithOneCharacterAndHandlesReturnAndEscape)
{
    auto& window = face->nameWindow;
    ActionRecorder recorder;
    window.addActionListener (&recorder);
    window.setPresetName ({});
    window.setVisible (true);
    moveTo (window, { 400, 300 });
    // Typed keys go to whatever holds the focus, so the field is focused and the loop pumped
    // before xdotool types.
    window.focusNameField();
    MessagePump::run (100);
    EXPECT_FALSE (window.saveButton.isEnabled());

    xdotool ("type --delay 20 x");
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return window.saveButton.isEnabled(); },
                                        1000))
        << "one character";
    xdotool ("key BackSpace");
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! window.saveButton.isEnabled(); },
                                        1000));
    xdotool ("key Return");
    // A fixed wait, because the expected result is that no message arrives.
    MessagePump::run (100);
    EXPECT_TRUE (recorder.messages.empty()) << "Return on an empty field sends nothing";

    // The field is empty again after the BackSpace, so the name ends up as "Hall" alone.
    xdotool ("type --delay 20 Hall");
    screenshot ("preset-name-window", onScreen (*face));
    xdotool ("key Return");
    MessagePump::runUntil ([&]
                           { return ! recorder.messages.empty(); },
                           1000);
    EXPECT_EQ (recorder.messages, std::vector<juce::String> { "SavePresetButtonClicked" });
    EXPECT_EQ (window.getPresetName(), "Hall");
    EXPECT_TRUE (window.isVisible()) << "the editor hides it after saving, not the window";

    moveTo (window, { 300, 200 }); // the panel's empty area
    clickWith (1);
    EXPECT_TRUE (window.isVisible());
    // The click on the panel may have taken the focus from the field, so it is given back before
    // Escape is sent.
    window.focusNameField();
    MessagePump::run (50);
    xdotool ("key Escape");
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! window.isVisible(); },
                                        1000))
        << "Escape cancels";

    window.setVisible (true);
    moveTo (window, { 20, 20 });
    clickWith (3);
    EXPECT_FALSE (window.isVisible()) << "a press on the veil hides it";
    // Still just the one message from saving: neither Escape nor the press on the veil sent
    // another.
    EXPECT_EQ (recorder.messages.size(), 1u);
    window.removeActionListener (&recorder);
}
}
