#pragma once

#include <functional>

namespace testsupport
{
    /** Runs the message loop of the calling (message) thread until nothing is pending. */
    void pumpMessages();

    /** Runs the message loop for about milliseconds, or until done returns true. Returns done(). */
    bool pumpMessagesUntil (const std::function<bool()>& done, int milliseconds);
}
