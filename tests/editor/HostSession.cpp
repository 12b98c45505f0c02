/*
 * Runs the test host as a child process and talks to it through two pipes, one request line and
 * one answer line at a time. The constructor forks, connects the pipes to the child's standard
 * streams and waits for the greeting that carries the editor's screen origin. Mouse calls add that
 * origin and run xdotool, so they hit the editor only once the session is ready. Answers belong to
 * requests purely by their order. finish() asks the host to quit, waits for its end and closes the
 * pipes; the destructor relies on it.
 */
#include "HostSession.h"

#include "support/ChildProcessRun.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

juce::File getTestHostExecutable() { return juce::File (NIMBRAVOX_TEST_HOST); }
juce::File getPluginLibrary() { return juce::File (NIMBRAVOX_VST2_PLUGIN); }

// Nothing is thrown when a step fails: ready just stays false, so callers have to ask isReady()
// first.
HostSession::HostSession (const juce::StringArray& extraArguments, const juce::StringArray& environment)
{
    juce::StringArray arguments { getTestHostExecutable().getFullPathName(), "editor", getPluginLibrary().getFullPathName() };
    arguments.addArray (extraArguments);

    // The child gets everything made before fork(): this process has threads, and one of them may
    // hold the allocator's lock at that moment, so the child calls nothing that allocates.
    std::vector<char*> argv, envp;
    for (const auto& a : arguments)
        argv.push_back (::strdup (a.toRawUTF8()));
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        // The name keeps its "=", so an assignment "HOME=/tmp/x" replaces the inherited "HOME=..."
        // entry but leaves one such as "HOMEDIR=..." alone.
        const auto name = juce::String (*entry).upToFirstOccurrenceOf ("=", true, false);
        if (std::none_of (environment.begin(), environment.end(), [&name] (const auto& assignment)
                          { return assignment.startsWith (name); }))
            envp.push_back (::strdup (*entry));
    }
    for (const auto& assignment : environment)
        envp.push_back (::strdup (assignment.toRawUTF8()));
    // execve finds the end of both arrays by a null pointer; free() ignores it later.
    argv.push_back (nullptr);
    envp.push_back (nullptr);
    const auto freeStrings = [&argv, &envp]
    { for (auto* text : argv) ::free (text); for (auto* text : envp) ::free (text); };

    int input[2], output[2];
    if (::pipe (input) != 0 || ::pipe (output) != 0)
    {
        freeStrings();
        return;
    }

    pid = ::fork();
    // In the child a successful execve does not return. If it fails, _exit ends the child without
    // running the exit handlers copied from the test process.
    if (pid == 0)
    {
        ::dup2 (input[0], 0);
        ::dup2 (output[1], 1);
        ::close (input[1]);
        ::close (output[0]);
        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }

    // The child has its own copy of the memory, so the strings can go. The parent also drops the
    // child's pipe ends: while it held output[1] open, read() would not report end of file after
    // the host has gone.
    freeStrings();
    ::close (input[0]);
    ::close (output[1]);
    toHost = input[1];
    // SIGPIPE is ignored next, so that writing to a host that has exited gives command() an error
    // instead of ending the test process.
    fromHost = output[0];
    ::signal (SIGPIPE, SIG_IGN);

    const auto line = readLine (30000);
    const auto words = juce::StringArray::fromTokens (line, " ", {});
    if (words.size() == 5 && words[0] == "ready")
    {
        origin = { words[1].getIntValue(), words[2].getIntValue() };
        ready = true;
    }
}

HostSession::~HostSession()
{
    finish();
}

// Only the first call does the work; later ones return the stored ending. A session whose pipes or
// fork failed has no positive pid and returns at once.
juce::String HostSession::finish()
{
    if (pid <= 0)
        return ending;

    command ("quit", 10000);
    ::close (toHost);
    toHost = -1;

    ending = ChildProcessRun::waitForEnd (pid, 10000);
    pid = -1;
    ::close (fromHost);
    fromHost = -1;
    return ending;
}

// Text after the newline stays in pending for the next call. Time-out, end of file and a blank
// line all come back as an empty string.
juce::String HostSession::readLine (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        const int newline = pending.indexOfChar ('\n');
        if (newline >= 0)
        {
            auto line = pending.substring (0, newline).trim();
            pending = pending.substring (newline + 1);
            return line;
        }

        const auto now = juce::Time::getMillisecondCounter();
        // Past this test end - now is positive; the unsigned subtraction would otherwise wrap
        // round.
        if (now >= end)
            return {};

        pollfd fd { fromHost, POLLIN, 0 };
        // Both a time-out and an interrupted poll go back to the deadline check.
        if (::poll (&fd, 1, (int) (end - now)) <= 0)
            continue;

        char buffer[4096];
        const auto n = ::read (fromHost, buffer, sizeof (buffer));
        if (n <= 0)
            return {};
        pending += juce::String::fromUTF8 (buffer, (int) n);
    }
}

juce::String HostSession::command (const juce::String& line, int timeoutMs)
{
    if (toHost < 0)
        return {};

    const auto text = line + "\n";
    if (::write (toHost, text.toRawUTF8(), text.getNumBytesAsUTF8()) < 0)
        return {};

    return readLine (timeoutMs);
}

// Quoted text stays one word. An empty answer gives an empty array, as removing from one does
// nothing.
juce::StringArray HostSession::ask (const juce::String& line, int timeoutMs)
{
    auto words = juce::StringArray::fromTokens (command (line, timeoutMs), " ", "\"");
    words.remove (0);
    return words;
}

float HostSession::parameter (int index)
{
    const auto words = ask ("param " + juce::String (index));
    return words.isEmpty() ? -1.0f : words[0].getFloatValue();
}

bool HostSession::xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

void HostSession::moveTo (int x, int y)
{
    // Not --sync: xdotool then waits for ever when the pointer is already there.
    const auto p = toScreen ({ x, y });
    xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) });
    settle (30);
}

void HostSession::click (int x, int y, int button, const juce::String& heldKey)
{
    moveTo (x, y);
    // The key is released after the click, or it would stay down for later input.
    if (heldKey.isNotEmpty())
        xdotool ({ "keydown", heldKey });
    xdotool ({ "click", juce::String (button) });
    if (heldKey.isNotEmpty())
        xdotool ({ "keyup", heldKey });
}

void HostSession::press (int x, int y, int button)
{
    moveTo (x, y);
    xdotool ({ "mousedown", juce::String (button) });
    settle (150);
    xdotool ({ "mouseup", juce::String (button) });
}

void HostSession::drag (int x, int y, int dx, int dy)
{
    moveTo (x, y);
    xdotool ({ "mousedown", "1" });
    settle (60);

    // In steps, as a hand would: the slider sees a run of drag events.
    for (int step = 1; step <= 8; ++step)
    {
        // Multiplying before dividing makes the last step land exactly on the target: with dx =
        // -60 step 1 moves -7 and step 8 moves -60.
        const auto p = toScreen ({ x + dx * step / 8, y + dy * step / 8 });
        xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) });
        settle (20);
    }

    xdotool ({ "mouseup", "1" });
}

void HostSession::key (const juce::String& keys)
{
    xdotool ({ "key", keys });
}

void HostSession::type (const juce::String& text)
{
    xdotool ({ "type", "--delay", "20", text });
}

void HostSession::settle (int milliseconds)
{
    juce::Thread::sleep (milliseconds);
}
