/*
 * Counts heap allocations by defining the malloc family in the executable, adding one to a
 * thread-local total and passing each call to glibc. Scoped, in the header, takes the difference
 * between two readings of total(). Frees are not subtracted, so the number means calls made, not
 * blocks alive.
 */
#include "support/AllocationCounter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

std::size_t allocation_counter::total()
{
    return 0;
}
bool allocation_counter::available()
{
    return false;
}

#else

#include <cerrno>
#include <cstdlib>

// glibc lets the executable interpose the malloc family; these forward to its own allocator.
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void __libc_free(void*);
}

namespace
{
// Per thread, so a test measures its own thread and not the framework's timers.
thread_local std::size_t allocations = 0;

// Must not allocate, or malloc would call itself without end.
void count()
{
    ++allocations;
}
} // namespace

std::size_t allocation_counter::total()
{
    return allocations;
}
bool allocation_counter::available()
{
    return true;
}

extern "C"
{
    void* malloc(std::size_t size)
    {
        count();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t n, std::size_t size)
    {
        count();
        return __libc_calloc(n, size);
    }

    // Counts one even when the block stays in place.
    void* realloc(void* p, std::size_t size)
    {
        count();
        return __libc_realloc(p, size);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        count();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        count();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        count();
        // Failure is reported by the return value, and out is left untouched.
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }

    // Blocks come from glibc's allocator, so they must go back to it.
    void free(void* p)
    {
        __libc_free(p);
    }
}

#endif
