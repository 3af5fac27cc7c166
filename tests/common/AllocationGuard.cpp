#include "common/AllocationGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TOLVIN_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOLVIN_SANITIZED 1
#endif

// Sanitizers own malloc themselves; there only operator new/delete are counted.
#if defined(__GLIBC__) && !defined(TOLVIN_SANITIZED)
#define TOLVIN_COUNT_MALLOC 1
#else
#define TOLVIN_COUNT_MALLOC 0
#endif

namespace
{
// Trivial thread-locals of the executable itself: reaching them never allocates.
thread_local bool armed = false;
thread_local long allocations = 0;
thread_local long frees = 0;

// TOLVIN_ALLOCATION_TRAP=1 stops a debugger at every counted allocation or free, to show who made it.
bool trapping = false;

void caught() noexcept
{
    if (trapping)
        std::raise (SIGTRAP);
}

void noteAllocation() noexcept
{
    if (armed)
    {
        ++allocations;
        caught();
    }
}

void noteFree (const void* p) noexcept
{
    if (armed && p != nullptr)
    {
        ++frees;
        caught();
    }
}
}

#if TOLVIN_COUNT_MALLOC
// glibc's own allocator entry points, which the replacements forward to: reserved names by design.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
    void __libc_free (void*);
    // NOLINTEND(bugprone-reserved-identifier)

    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        noteAllocation();
        noteFree (p);
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        *out = __libc_memalign (alignment, size);
        return *out != nullptr || size == 0 ? 0 : ENOMEM;
    }

    void* valloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_pvalloc (size);
    }

    void free (void* p) noexcept
    {
        noteFree (p);
        __libc_free (p);
    }
}

namespace
{
void* rawAllocate (std::size_t size) noexcept
{
    return __libc_malloc (size == 0 ? 1 : size);
}
void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    return __libc_memalign (alignment, size == 0 ? 1 : size);
}
void rawFree (void* p) noexcept
{
    __libc_free (p);
}
}
#else
namespace
{
void* rawAllocate (std::size_t size) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    const auto rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc (alignment, rounded == 0 ? alignment : rounded);
}
void rawFree (void* p) noexcept
{
    std::free (p);
}
}
#endif

namespace
{
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (auto* p = rawAllocate (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* p = rawAllocateAligned (size, static_cast<std::size_t> (alignment)))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    noteFree (p);
    rawFree (p);
}
}

// clang-format off
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return rawAllocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return rawAllocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size, static_cast<std::size_t> (a));
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size, static_cast<std::size_t> (a));
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
// clang-format on

namespace TolvinTest
{
AllocationGuard::AllocationGuard()
    : before{ allocations, frees }
{
    static const bool trapRequested = std::getenv ("TOLVIN_ALLOCATION_TRAP") != nullptr;
    trapping = trapRequested;
    armed = true;
}

AllocationGuard::~AllocationGuard()
{
    armed = false;
}

HeapEvents AllocationGuard::events() const
{
    return { allocations - before.allocations, frees - before.frees };
}

bool countsMalloc()
{
    return TOLVIN_COUNT_MALLOC != 0;
}
}
