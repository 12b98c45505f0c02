#pragma once

/** Counts the calling thread's heap allocations and frees (global new and delete, every form),
    for tests that check a real-time path allocates nothing. Linked into every test program. */
class ScopedHeapCount
{
public:
    ScopedHeapCount() noexcept;

    /** Allocations and frees on this thread since construction. */
    long calls() const noexcept;

private:
    long start;
};
