/*
 * Counts heap calls and lock waits in a thread-local record that is filled in only while that
 * thread's flag is set. A RealtimeScope clears the counts and raises the flag, violations() copies
 * the record out, and the destructor lowers the flag. Heap events come either from a sanitizer's
 * hooks or from the malloc family defined here, which notes the call and hands it to glibc;
 * operator new and delete sit on top of it, so one request is counted once. The mutex wrapper
 * tries the lock first and counts a wait when that attempt fails.
 */
#include "support/RealtimeGuard.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NIMBRAVOX_SANITIZER_OWNS_HEAP 1
#endif
#if defined(__SANITIZE_THREAD__)
#define NIMBRAVOX_SANITIZER_OWNS_LOCKS 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports its sanitizers through __has_feature. The test is nested because a compiler
// without that macro could not parse the call in a combined condition.
#define NIMBRAVOX_SANITIZER_OWNS_HEAP 1
#endif
#if __has_feature(thread_sanitizer)
#define NIMBRAVOX_SANITIZER_OWNS_LOCKS 1
#endif
#endif

namespace
{
// Plain zero-initialised TLS of the executable: reading it never allocates, even inside malloc.
struct ThreadState
{
    bool armed;
    nimbravox::test::RealtimeViolations counts;
};
thread_local ThreadState threadState {};

// Runs inside malloc itself, so it must neither allocate nor lock. It touches nothing but the
// calling thread's own record.
inline void noteAllocation (std::size_t size) noexcept
{
    auto& state = threadState;
    if (state.armed)
    {
        ++state.counts.allocations;
        state.counts.lastAllocationSize = size;
    }
}

inline void noteDeallocation (const volatile void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    auto& state = threadState;
    if (state.armed)
        ++state.counts.deallocations;
}
} // namespace

namespace nimbravox::test
{
// The state belongs to the thread, not to the object. An inner scope would wipe the outer one's
// counts here and its destructor would disarm both, and violations() has to be called on the
// thread that made the scope.
RealtimeScope::RealtimeScope() noexcept
{
    threadState.counts = {};
    threadState.armed = true;
}

RealtimeScope::~RealtimeScope()
{
    threadState.armed = false;
}

RealtimeViolations RealtimeScope::violations() const noexcept
{
    return threadState.counts;
}

bool lockWaitsAreCounted() noexcept
{
#if NIMBRAVOX_SANITIZER_OWNS_LOCKS
    return false;
#else
    return true;
#endif
}
} // namespace nimbravox::test

#if NIMBRAVOX_SANITIZER_OWNS_HEAP

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));
namespace
{
void sanitizerMallocHook (const volatile void*, std::size_t size) { noteAllocation (size); }
void sanitizerFreeHook (const volatile void* pointer) { noteDeallocation (pointer); }

// The sanitizer's allocator serves operator new as well, so these two hooks see every heap call.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (sanitizerMallocHook,
                                                                                       sanitizerFreeHook);
} // namespace

#else

extern "C"
{
    // These names reach glibc's allocator directly. Calling malloc or free instead would come
    // straight back to the wrappers below, without end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        noteAllocation (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        // The product serves the record alone; the two factors go on separately, so glibc makes
        // its own overflow check.
        noteAllocation (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        // Counts as one allocation whether the block moves, shrinks or stays; no deallocation is
        // noted for the old block.
        noteAllocation (size);
        return __libc_realloc (pointer, size);
    }

    void* reallocarray (void* pointer, std::size_t count, std::size_t size)
    {
        std::size_t total = 0;
        // An overflowing product is refused before anything is counted, and the old block stays
        // valid. Otherwise realloc does the counting, so nothing is noted here.
        if (__builtin_mul_overflow (count, size, &total))
        {
            errno = ENOMEM;
            return nullptr;
        }
        return realloc (pointer, total);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        return memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        // The alignment must be a power of two no smaller than a pointer: 24 & 23 is 16, so 24 is
        // refused, while 32 & 31 is 0. On an error *result stays untouched.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* pointer = memalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    void* valloc (std::size_t size)
    {
        noteAllocation (size);
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size)
    {
        noteAllocation (size);
        return __libc_pvalloc (size);
    }

    void free (void* pointer)
    {
        noteDeallocation (pointer);
        __libc_free (pointer);
    }
} // extern "C"

namespace
{
void* newOrThrow (std::size_t size)
{
    // A zero size asks for one byte, since operator new has to return a non-null pointer even
    // then.
    if (void* pointer = std::malloc (size != 0 ? size : 1))
        return pointer;
    throw std::bad_alloc();
}

void* alignedNewOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (void* pointer = memalign (static_cast<std::size_t> (alignment), size != 0 ? size : 1))
        return pointer;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return newOrThrow (size); }
void* operator new[] (std::size_t size) { return newOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size != 0 ? size : 1); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size != 0 ? size : 1); }
void* operator new (std::size_t size, std::align_val_t alignment) { return alignedNewOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return alignedNewOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return memalign (static_cast<std::size_t> (alignment), size != 0 ? size : 1);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return memalign (static_cast<std::size_t> (alignment), size != 0 ? size : 1);
}

// In glibc free() takes back blocks from malloc and memalign alike, so the sized and aligned forms
// below can ignore their extra arguments.
void operator delete (void* pointer) noexcept { std::free (pointer); }
void operator delete[] (void* pointer) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }

#endif // NIMBRAVOX_SANITIZER_OWNS_HEAP

#if ! NIMBRAVOX_SANITIZER_OWNS_LOCKS

namespace
{
using MutexLockFunction = int (*) (pthread_mutex_t*);

MutexLockFunction nextMutexLock() noexcept
{
    // Resolved on first use: locks are taken during start-up, before any static initialiser here runs.
    static std::uintptr_t resolved = 0;
    auto function = __atomic_load_n (&resolved, __ATOMIC_ACQUIRE);
    if (function == 0)
    {
        // RTLD_NEXT skips the wrapper below and finds the next definition in load order. Two
        // threads may both get here; they store the same address, so no lock is needed.
        function = reinterpret_cast<std::uintptr_t> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        __atomic_store_n (&resolved, function, __ATOMIC_RELEASE);
    }
    return reinterpret_cast<MutexLockFunction> (function);
}
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    auto& state = threadState;
    if (state.armed)
    {
        // A successful try already holds the mutex, so the call is complete; locking again would
        // deadlock a normal mutex.
        if (pthread_mutex_trylock (mutex) == 0)
            return 0;
        auto& counts = state.counts;
        // After eight waits the details are dropped but the count goes on: a tenth wait gives
        // contendedLocks 10 with the first eight still in the arrays.
        if (counts.contendedLocks < counts.maxRecordedMutexes)
        {
            counts.contendedMutexes[counts.contendedLocks] = mutex;
            counts.contendedOwners[counts.contendedLocks] = mutex->__data.__owner; // glibc's holder field
        }
        ++counts.contendedLocks;
    }
    return nextMutexLock() (mutex);
}

#endif // ! NIMBRAVOX_SANITIZER_OWNS_LOCKS
