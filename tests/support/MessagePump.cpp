/*
 * Turns JUCE's message queue by hand: runUntil() alternates between testing a condition and
 * dispatching, and run() is the same loop with a condition that never holds.
 */
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's Linux message loop step (juce_linux_Messaging.cpp); not declared in a public header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace MessagePump
{
bool runUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return done();

        // False means nothing was dispatched; the short sleep then avoids a busy loop.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

void run (int milliseconds)
{
    runUntil ([]
              { return false; },
              milliseconds);
}
}
