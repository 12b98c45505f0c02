#include "dsp/Convolver.h"

#include <xmmintrin.h>

namespace BrovantineVornic
{

ConvolverBackgroundThread::ConvolverBackgroundThread (Convolver& ownerToServe, std::size_t stackSizeBytes)
    : juce::Thread ("ConvolverBackgroundThread", stackSizeBytes),
      owner (&ownerToServe)
{
}

ConvolverBackgroundThread::~ConvolverBackgroundThread()
{
    signalThreadShouldExit();
    notify();
    stopThread (1150);
}

void ConvolverBackgroundThread::run()
{
    // Flush denormals to zero (FTZ and DAZ), as the audio thread does: a fading input meets the
    // impulse's quiet end in denormal products, each costing the job many times a normal one.
    // The register is this thread's own, so it is set once and never restored.
    constexpr unsigned int flushToZero = 0x8000, denormalsAreZero = 0x0040;
    _mm_setcsr (_mm_getcsr() | flushToZero | denormalsAreZero);

    while (! threadShouldExit())
    {
        // The wake event is auto-reset: a notify() that comes before this wait is not lost.
        wait (-1);

        if (threadShouldExit())
            break;

        owner->runTailJob();
        owner->doneEvent.signal();
    }
}

Convolver::Convolver() : Convolver (std::size_t { 0 }) {}

Convolver::Convolver (std::size_t workerStackSizeBytes)
    : worker (std::make_unique<ConvolverBackgroundThread> (*this, workerStackSizeBytes))
{
    // Old-style priority 9 of 10: the highest priority short of a realtime thread.
    workerRunning = worker->startThread (juce::Thread::Priority::highest);
    doneEvent.signal();
}

Convolver::~Convolver()
{
    worker.reset();
}

void Convolver::startTail()
{
    if (! workerRunning.load (std::memory_order_relaxed))
    {
        computeTail();
        return;
    }

    doneEvent.reset();
    worker->notify();
}

void Convolver::stopTail()
{
    workerRunning = false;
    worker->stopThread (1150);

    // A job that the worker left undone is finished here, so that no later wait hangs.
    if (! doneEvent.wait (0))
    {
        computeTail();
        doneEvent.signal();
    }
}

void Convolver::waitTail()
{
    doneEvent.wait (-1);
}

} // namespace BrovantineVornic
