#pragma once

#include "dsp/DoubleConvolver.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace BrovantineVornic
{

class Convolver;

/** The worker that runs one Convolver's long-tail jobs: it sleeps on its wake event, computes the
    job, signals the owner's doneEvent, and sleeps again. */
class ConvolverBackgroundThread : public juce::Thread
{
public:
    explicit ConvolverBackgroundThread (Convolver& owner, std::size_t stackSizeBytes = 0);

    /** Asks the thread to exit and waits up to 1150 ms; a job in flight completes first. */
    ~ConvolverBackgroundThread() override;

    void run() override;

private:
    Convolver* owner;
};

/** The two-stage convolver whose long tail runs on its own worker thread.

    The constructor starts the worker. If the thread cannot be started, each long-tail job runs at
    once on the audio thread (as in DoubleConvolver): slower, but it never waits for a worker that
    does not exist.

    Threads: process() on the audio thread; setup() and reset() on a loading thread, never at the
    same time as process(); the worker touches only the job's data, between being woken by
    startTail() and signalling doneEvent.
*/
class Convolver : public DoubleConvolver
{
public:
    Convolver();

    /** workerStackSizeBytes: the worker's stack, 0 for the system's default. */
    explicit Convolver (std::size_t workerStackSizeBytes);

    /** Stops the worker (letting a job in flight finish), then frees everything. */
    ~Convolver() override;

    /** Whether the long-tail jobs run on the worker thread (false: on the calling thread). */
    bool hasWorkerThread() const noexcept { return workerRunning.load(); }

    /** Whether a long-tail job handed over by process() has not finished yet. */
    bool isTailPending() const noexcept { return ! doneEvent.wait (0); }

protected:
    /** The worker's entry to one job; tests override it to hold a job in flight. */
    virtual void runTailJob() { computeTail(); }

    void startTail() override;
    void stopTail() override;
    void waitTail() override;

private:
    friend class ConvolverBackgroundThread;

    std::unique_ptr<ConvolverBackgroundThread> worker;
    juce::WaitableEvent doneEvent { true }; // manual reset: signalled exactly when no job is pending
    std::atomic<bool> workerRunning { false }; // written only by the constructor and stopTail()
};

} // namespace BrovantineVornic
