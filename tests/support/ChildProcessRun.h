#pragma once

#include <juce_core/juce_core.h>

/** Child processes whose way of ending a test can check. juce::ChildProcess reports 0 for a child
    that died of a signal (and for one still running), so a crash at exit would pass as success. */
namespace ChildProcessRun
{
enum class Capture
{
    standardOutput,
    standardError
};

struct Result
{
    juce::String output; // what the child wrote to the captured stream
    juce::String ending; // "exit <code>", "signal <n> (<name>)", "timed out" or "not started"
};

/** Runs `command` (the executable's path first) to its end; a child still running after
        `timeoutMs` is killed and reported as "timed out". */
Result run (const juce::StringArray& command, Capture capture = Capture::standardOutput, int timeoutMs = 60000);

/** Waits up to `timeoutMs` for a child started with fork() to end, then kills it; returns its ending. */
juce::String waitForEnd (int pid, int timeoutMs);
}
