#pragma once
// Drives a block processor as a host would: one call per block, paced faster than real time but
// slow enough that background work (convolver tails, worker threads) keeps up. The cost is CPU
// time, the whole process's (audio thread and every worker) less that of the same loop doing
// nothing, per second of audio: as a fraction, the share of one core that the work needs in real time.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace nimbravox::bench
{
inline double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

struct PacedCost
{
    double coreShare = 0.0; // process CPU seconds per audio second
    double audioThreadShare = 0.0; // the calling thread's CPU inside the block calls, per audio second
    double blockP50 = 0.0; // wall time of one call as a fraction of the block's duration
    double blockMax = 0.0;
};

template <typename ProcessBlock>
PacedCost runPacedLoop (double sampleRate, int blockSize, double audioSeconds, double paceFactor, ProcessBlock&& processBlock)
{
    const int numBlocks = std::max (1, (int) (audioSeconds * sampleRate) / blockSize);
    const double seconds = numBlocks * blockSize / sampleRate;
    const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);
    std::vector<double> blockSeconds ((size_t) numBlocks);

    const auto start = std::chrono::steady_clock::now();
    const double processCpuStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    double audioThreadCpu = 0.0;

    for (int block = 0; block < numBlocks; ++block)
    {
        const double cpuBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        const auto before = std::chrono::steady_clock::now();
        processBlock (block);
        blockSeconds[(size_t) block] = std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count();
        audioThreadCpu += cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
        std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration * ((block + 1) / paceFactor)));
    }

    PacedCost cost;
    cost.coreShare = (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processCpuStart) / seconds;
    cost.audioThreadShare = audioThreadCpu / seconds;
    std::sort (blockSeconds.begin(), blockSeconds.end());
    cost.blockP50 = blockSeconds[blockSeconds.size() / 2] / blockDuration.count();
    cost.blockMax = blockSeconds.back() / blockDuration.count();
    return cost;
}

/** processBlock (int blockIndex) handles one block of blockSize samples. */
template <typename ProcessBlock>
PacedCost runPaced (double sampleRate, int blockSize, double audioSeconds, double paceFactor, ProcessBlock&& processBlock)
{
    // The sleeps and clock reads cost a little too: measure them alone and leave them out.
    const auto idle = runPacedLoop (sampleRate, blockSize, std::min (audioSeconds, 1.0), paceFactor, [] (int) {});
    auto cost = runPacedLoop (sampleRate, blockSize, audioSeconds, paceFactor, processBlock);
    cost.coreShare = std::max (0.0, cost.coreShare - idle.coreShare);
    cost.audioThreadShare = std::max (0.0, cost.audioThreadShare - idle.audioThreadShare);
    return cost;
}
} // namespace nimbravox::bench
