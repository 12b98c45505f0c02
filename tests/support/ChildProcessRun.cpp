/*
 * Starts a command with one of its output streams tied to a pipe, reads that pipe until it ends or
 * time runs out, then collects the child's exit status as text. A single deadline covers both
 * reading and waiting. waitForEnd() reaps the child in either case, so none is left as a zombie,
 * and it also serves children forked elsewhere.
 */
#include "ChildProcessRun.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Turns a waitpid() status into text: a child that returned 3 gives "exit 3", one killed by
// SIGKILL gives "signal 9 (Killed)".
juce::String describe (int status)
{
    if (WIFEXITED (status))
        return "exit " + juce::String (WEXITSTATUS (status));

    if (WIFSIGNALED (status))
        return "signal " + juce::String (WTERMSIG (status)) + " (" + juce::String (::strsignal (WTERMSIG (status))) + ")";

    return "status " + juce::String (status);
}

int millisecondsLeft (juce::uint32 deadline)
{
    const auto now = juce::Time::getMillisecondCounter();
    // Clamped at 0 because poll() takes a negative timeout as a wait without end.
    return now >= deadline ? 0 : (int) (deadline - now);
}
}

juce::String ChildProcessRun::waitForEnd (int pid, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    int status = 0;

    for (;;)
    {
        // With WNOHANG this returns 0 while the child still runs, and a negative value when there
        // is no such child to wait for.
        const auto finished = ::waitpid (pid, &status, WNOHANG);
        if (finished == pid)
            return describe (status);
        if (finished < 0)
            return "not started";
        if (millisecondsLeft (deadline) == 0)
            break;
        juce::Thread::sleep (5);
    }

    ::kill (pid, SIGKILL);
    ::waitpid (pid, &status, 0);
    return "timed out";
}

ChildProcessRun::Result ChildProcessRun::run (const juce::StringArray& command, Capture capture, int timeoutMs)
{
    Result result { {}, "not started" };

    // Everything the child needs is made before fork(): after it, only async-signal-safe calls.
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back (::strdup (word.toRawUTF8()));
    // execv() finds the end of the arguments by this null entry; free() ignores it later.
    argv.push_back (nullptr);
    const auto freeArguments = [&argv]
    { for (auto* word : argv) ::free (word); };

    int output[2];
    if (command.isEmpty() || ::pipe (output) != 0)
    {
        freeArguments();
        return result;
    }

    const int capturedStream = capture == Capture::standardOutput ? STDOUT_FILENO : STDERR_FILENO;
    const auto pid = ::fork();

    if (pid == 0)
    {
        ::dup2 (output[1], capturedStream);
        ::close (output[0]);
        ::close (output[1]);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    ::close (output[1]);
    // Only the parent gets here: the child has become the command or left with code 127. The
    // parent's write end is closed by now, since read() reports the end only once no writer
    // remains.
    freeArguments();

    if (pid < 0)
    {
        ::close (output[0]);
        return result;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::MemoryOutputStream text;

    for (;;)
    {
        pollfd readable { output[0], POLLIN, 0 };
        const auto ready = ::poll (&readable, 1, millisecondsLeft (deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;

        char buffer[4096];
        const auto count = ::read (output[0], buffer, sizeof (buffer));
        if (count <= 0)
            break;
        text.write (buffer, (size_t) count);
    }

    ::close (output[0]);
    result.output = text.toUTF8();
    // Gets only what reading left over: of 60000 ms, 45000 spent reading leave 15000. Even with 0
    // left, the child's status is checked once before it is killed.
    result.ending = waitForEnd (pid, millisecondsLeft (deadline));
    return result;
}
