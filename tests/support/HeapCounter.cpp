#include "HeapCounter.h"

#include "support/RealtimeGuard.h"

// The heap hooks themselves live in RealtimeGuard.cpp: one replacement of the allocator per program.
ScopedHeapCount::ScopedHeapCount() noexcept : start (nimbravox::test::heapCallsOnThisThread()) {}

long ScopedHeapCount::calls() const noexcept { return nimbravox::test::heapCallsOnThisThread() - start; }
