#pragma once
// This process's threads, from /proc/self/task. (The convolvers' workers cannot be told by name: Linux
// keeps at most 15 characters of a thread's name, and JUCE then leaves "ConvolverBackgroundThread" unset.)
#include <set>

namespace nimbravox::test
{

/** The kernel's ids of this process's threads now. */
std::set<int> threadIds();

/** How many threads this process has now. */
int threadCount();

/** The thread count once it is `expected`, or whatever it is after about a second: a thread that has
    signalled its end leaves the task list a moment later. */
int threadCountOnceItIs (int expected);

} // namespace nimbravox::test
