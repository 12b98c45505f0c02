#pragma once

#include <juce_graphics/juce_graphics.h>

/** The test host running its `editor` command in a child process: the plug-in's editor in a real
    X window while audio runs. Commands go to its stdin one per line, each answered by one line.
    Real input comes from xdotool, at screen positions worked out from the editor's origin. */
class HostSession
{
public:
    /** Starts the host with extra arguments and waits for its "ready x y w h" line. */
    explicit HostSession (const juce::StringArray& extraArguments = {}, const juce::StringArray& environment = {});
    ~HostSession();

    bool isReady() const noexcept { return ready; }

    /** Sends a command line and returns its one-line answer (empty on time-out or a dead host). */
    juce::String command (const juce::String& line, int timeoutMs = 10000);

    /** The answer's words after its first one, e.g. "value 0.5" -> "0.5". */
    juce::StringArray ask (const juce::String& line, int timeoutMs = 10000);

    float parameter (int index);

    /** Screen position of an editor pixel. */
    juce::Point<int> toScreen (juce::Point<int> editorPixel) const noexcept { return origin + editorPixel; }

    // Real input through xdotool at editor coordinates.
    void click (int x, int y, int button = 1, const juce::String& heldKey = {});

    /** A press held long enough for controls that read the buttons in real time (the lock menus). */
    void press (int x, int y, int button);
    void drag (int x, int y, int dx, int dy);
    void moveTo (int x, int y);
    void key (const juce::String& keys);
    void type (const juce::String& text);

    /** Lets the plug-in's own message thread catch up (a few timer ticks). */
    static void settle (int milliseconds = 200);

    static bool xdotool (const juce::StringArray& arguments);

private:
    juce::String readLine (int timeoutMs);

    int pid = -1, toHost = -1, fromHost = -1;
    juce::String pending;
    juce::Point<int> origin;
    bool ready = false;
};

/** Where the tests find the built test host and plug-in. */
juce::File getTestHostExecutable();
juce::File getPluginLibrary();
