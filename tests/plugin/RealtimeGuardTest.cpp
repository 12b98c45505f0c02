// The real-time guard itself: it must see every kind of heap call and lock wait, and only on its own thread.
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
using nimbravox::test::RealtimeScope;
using nimbravox::test::RealtimeViolations;

// Called through volatile pointers so that the compiler cannot elide the allocation pairs.
void* (*volatile cAllocate) (std::size_t) = std::malloc;
void (*volatile cFree) (void*) = std::free;

// One piece of work and the exact number of heap calls it must be seen to make. The work is a
// plain function pointer, which a lambda without captures converts to, so calling it inside the
// scope costs no allocation of its own.
struct HeapCase
{
    const char* name;
    void (*work)();
    long allocations, deallocations;
};

const HeapCase heapCases[] = {
    { "malloc and free", []
      { cFree (cAllocate (100)); },
      1, 1 },
    { "free of null", []
      { cFree (nullptr); },
      0, 0 },
    { "new and delete",
      []
      {
          auto* volatile p = new int (3);
          delete p;
      },
      1, 1 },
    { "aligned new",
      []
      {
          // An alignment of 64 is above what plain new guarantees, so this expression goes through
          // the aligned forms of operator new and delete, which are separate functions to be
          // counted.
          struct alignas (64) Wide
          {
              float x[16];
          };
          auto* volatile p = new Wide();
          delete p;
      },
      1, 1 },
    { "vector growth",
      []
      {
          std::vector<float> v;
          // The empty vector owns nothing, so this is the first allocation. Growing to 1000 makes
          // the second and frees the first block, and the destructor frees the other: two of each.
          v.resize (10);
          v.resize (1000);
          auto* volatile sink = v.data();
          (void) sink;
      },
      2, 2 },
    { "shared_ptr", []
      { auto p = std::make_shared<double> (1.0); auto* volatile sink = p.get(); (void) sink; },
      1, 1 },
    { "no heap at all",
      []
      {
          float local[64] {};
          volatile float sum = 0;
          for (auto x : local)
              sum = sum + x;
      },
      0, 0 },
};

TEST (RealtimeGuard, CountsEveryHeapCallInsideTheScope)
{
    for (const auto& c : heapCases)
    {
        RealtimeViolations seen;
        {
            RealtimeScope scope;
            c.work();
            // The counts are copied out before the scope ends, so that whatever the checks below
            // allocate for their messages stays out of them.
            seen = scope.violations();
        }
        EXPECT_EQ (seen.allocations, c.allocations) << c.name;
        EXPECT_EQ (seen.deallocations, c.deallocations) << c.name;
    }
}

TEST (RealtimeGuard, IgnoresHeapCallsOutsideTheScopeAndOnOtherThreads)
{
    cFree (cAllocate (10)); // before: not counted
    RealtimeScope scope;
    std::thread other ([]
                       {
        for (int i = 0; i < 100; ++i)
            cFree (cAllocate (64)); });
    other.join();
    const auto seen = scope.violations();
    // std::thread's own state is allocated by this thread; only the other thread's 100 pairs must be missing.
    EXPECT_LT (seen.allocations, 5);
    EXPECT_LT (seen.deallocations, 5);
}

TEST (RealtimeGuard, CountsOnlyLocksHeldBySomeoneElse)
{
    if (! nimbravox::test::lockWaitsAreCounted())
        GTEST_SKIP() << "the sanitizer owns pthread_mutex_lock in this build";

    std::mutex mutex;
    {
        RealtimeScope scope;
        mutex.lock();
        mutex.unlock();
        EXPECT_EQ (scope.violations().contendedLocks, 0);
    }

    std::atomic<bool> held { false };
    std::atomic<int> holderId { 0 };
    std::thread holder ([&]
                        {
        std::lock_guard<std::mutex> lock (mutex);
        holderId = (int) ::gettid();
        // Set last: once the main thread sees it, the mutex is locked and holderId is written. The
        // lock is then kept for 50 ms, so that the main thread's own attempt runs into it.
        held = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50)); });
    while (! held)
        std::this_thread::yield();

    RealtimeViolations seen;
    {
        RealtimeScope scope;
        mutex.lock();
        mutex.unlock();
        seen = scope.violations();
    }
    holder.join();
    EXPECT_EQ (seen.contendedLocks, 1);
    EXPECT_EQ (seen.contendedMutexes[0], static_cast<const void*> (mutex.native_handle()));
    // The owner is compared as a kernel thread id, which is why the holder stored gettid() and not
    // its std::thread::id.
    EXPECT_EQ (seen.contendedOwners[0], holderId.load());
}
} // namespace
