#pragma once

/** Counts the calling thread's heap allocations and frees (every form),
    for tests that check a real-time path allocates nothing: operator new and the malloc family
    (see RealtimeGuard.h). Linked into every test program. */
class ScopedHeapCount
{
public:
    ScopedHeapCount() noexcept;

    /** Allocations and frees on this thread since construction. */
    long calls() const noexcept;

private:
    long start;
};
