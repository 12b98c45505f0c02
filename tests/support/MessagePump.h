#pragma once

#include <functional>

/** The tests run on JUCE's message thread without a modal loop: these dispatch what is queued (posted
    messages, timers, X events) for a while, so asynchronous menus, action messages and timers get to run. */
namespace MessagePump
{
/** Dispatches messages for about `milliseconds`. */
void run (int milliseconds);

/** Dispatches messages until `done` returns true or `timeoutMs` passes; returns `done()`. */
bool runUntil (const std::function<bool()>& done, int timeoutMs);
}
