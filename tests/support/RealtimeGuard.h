#pragma once
// Catches what the audio thread must never do: touch the heap or wait for a lock another thread holds.
//
// Linking this file into a test program replaces the heap entry points (operator new/delete and the
// malloc family, forwarded to glibc's __libc_* functions) and pthread_mutex_lock for the whole program.
// They only count on a thread inside a RealtimeScope; everywhere else they just forward. Under ASan or
// TSan the sanitizer owns the heap, so the count comes from its malloc/free hooks instead, and under
// TSan the lock wrapper is left out, since it would hide every lock from TSan's own interceptor.
#include <cstddef>

namespace nimbravox::test
{

struct RealtimeViolations
{
    long allocations = 0; // malloc, calloc, realloc, aligned forms, operator new
    long deallocations = 0; // free and operator delete of a non-null pointer
    long contendedLocks = 0; // pthread_mutex_lock calls that found the mutex held by someone else
    std::size_t lastAllocationSize = 0;

    static constexpr int maxRecordedMutexes = 8;
    const void* contendedMutexes[maxRecordedMutexes] {}; // the first few that were waited for
    int contendedOwners[maxRecordedMutexes] {}; // their holders' thread ids (0: already gone)

    bool none() const noexcept { return allocations == 0 && deallocations == 0 && contendedLocks == 0; }
};

/** Counts the calling thread's heap calls and lock waits for its lifetime. Neither the scope nor the
    counting allocates. Not nestable; other threads are never counted. */
class RealtimeScope
{
public:
    RealtimeScope() noexcept;
    ~RealtimeScope();

    RealtimeScope (const RealtimeScope&) = delete;
    RealtimeScope& operator= (const RealtimeScope&) = delete;

    RealtimeViolations violations() const noexcept;
};

/** False in a TSan build, where contended locks cannot be counted (see above). */
bool lockWaitsAreCounted() noexcept;

} // namespace nimbravox::test
