/*
 * Lists the folders the kernel keeps for this process's threads, each named by a thread id, and
 * polls their number.
 */
#include "support/ProcessThreads.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace nimbravox::test
{

std::set<int> threadIds()
{
    std::set<int> ids;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        ids.insert (std::stoi (task.path().filename().string()));
    return ids;
}

int threadCount()
{
    return (int) threadIds().size();
}

int threadCountOnceItIs (int expected)
{
    // The limit is 200 sleeps of 5 ms; a count that already matches costs none.
    for (int attempt = 0; attempt < 200 && threadCount() != expected; ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return threadCount();
}

} // namespace nimbravox::test
