/*
 * Counts the heap traffic of an armed thread by standing in front of the allocator: operator new
 * and delete are replaced in every build, malloc and its relatives by same-named functions or
 * patched import entries where the platform allows. Each replacement first reports to
 * noteAllocation or noteFree, which do nothing unless the calling thread is armed, then passes the
 * request on to a function that does not count. The totals are never reset: a guard copies them
 * before it arms the thread, and events() returns the difference.
 */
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
// GCC announces its sanitizers by these macros. Where both tests hold, the repeated definition is
// identical and therefore legal.
#define TOLVIN_SANITIZED 1
#endif

// Sanitizers own malloc themselves; there only operator new/delete are counted.
#if defined(__GLIBC__) && !defined(TOLVIN_SANITIZED)
#define TOLVIN_COUNT_MALLOC 1
#else
#define TOLVIN_COUNT_MALLOC 0
#endif

// Windows: each module calls the C runtime's heap functions through its import table, and the guard
// points those entries (of this executable and of every module loaded from outside the system folder,
// the plug-ins) at counting forwarders.
#if defined(_WIN32) && !defined(TOLVIN_SANITIZED)
#define TOLVIN_HOOK_MSVCRT 1
#else
#define TOLVIN_HOOK_MSVCRT 0
#endif

#if defined(_WIN32)
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#endif

namespace
{
#if defined(_WIN32)
// MinGW's thread_local allocates on a thread's first use, inside the very hooks that count; the armed
// thread's id needs nothing. One thread is armed at a time, and only it counts.
std::atomic<DWORD> armedThread{ 0 };
// Plain integers suffice, because only the armed thread writes them.
long allocations = 0;
long frees = 0;

bool isArmed() noexcept
{
    // Zero is no valid thread id, so the disarmed state matches no caller. Relaxed order is
    // enough: a thread sees its own store, and any other thread compares unequal whichever value
    // it reads.
    return armedThread.load (std::memory_order_relaxed) == GetCurrentThreadId();
}
void arm() noexcept
{
    armedThread.store (GetCurrentThreadId(), std::memory_order_relaxed);
}
void disarm() noexcept
{
    armedThread.store (0, std::memory_order_relaxed);
}
#else
// Trivial thread-locals of the executable itself: reaching them never allocates.
thread_local bool armed = false;
// Each thread has its own running totals, so events() means something only on the thread that
// built the guard.
thread_local long allocations = 0;
thread_local long frees = 0;

bool isArmed() noexcept
{
    return armed;
}
void arm() noexcept
{
    armed = true;
}
void disarm() noexcept
{
    armed = false;
}
#endif

// TOLVIN_ALLOCATION_TRAP=1 stops a debugger at every counted allocation or free, to show who made it.
bool trapping = false;

// Runs after the counter has moved, so a stopped debugger shows the event already included. With
// no debugger attached, the trap normally ends the process.
void caught() noexcept
{
    if (trapping)
#if defined(_WIN32)
        DebugBreak();
#else
        std::raise (SIGTRAP);
#endif
}

// Runs inside the allocator replacements, so nothing here may allocate while armed. It is called
// before the request is made, which means a request that fails is counted too.
void noteAllocation() noexcept
{
    if (isArmed())
    {
        ++allocations;
        caught();
    }
}

// Freeing null does nothing to the heap, so it is not counted as a free.
void noteFree (const void* p) noexcept
{
    if (isArmed() && p != nullptr)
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

    // A resize counts as one allocation plus one free, even if the block stays in place. With a
    // null p it is a plain allocation, and noteFree leaves the free count alone.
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
        // Failure is returned as an error code, not through errno. A null result for size 0 is a
        // valid answer, hence the extra test.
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
// Goes to glibc's entry point because the malloc above would note the same operator new a second
// time. Size 0 becomes 1, since operator new must give a non-null pointer even for an empty
// request.
void* rawAllocate (std::size_t size) noexcept
{
    return __libc_malloc (size == 0 ? 1 : size);
}
void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    // The alignment comes first in glibc's call, the reverse of this function's parameters.
    return __libc_memalign (alignment, size == 0 ? 1 : size);
}
void rawFree (void* p) noexcept
{
    __libc_free (p);
}
}
#elif TOLVIN_HOOK_MSVCRT
namespace
{
// The runtime's own functions, which the forwarders and this executable's operator new call.
struct Runtime
{
    using Malloc = void*(__cdecl*) (size_t);
    using Calloc = void*(__cdecl*) (size_t, size_t);
    using Realloc = void*(__cdecl*) (void*, size_t);
    using Free = void (__cdecl*) (void*);
    using AlignedMalloc = void*(__cdecl*) (size_t, size_t);
    using AlignedRealloc = void*(__cdecl*) (void*, size_t, size_t);
    using Recalloc = void*(__cdecl*) (void*, size_t, size_t);
    using Strdup = char*(__cdecl*) (const char*);
    using Wcsdup = wchar_t*(__cdecl*) (const wchar_t*);

    // Looks the function up in the runtime's export table, which hookImports does not touch, so
    // the forwarders reach the real function and not themselves.
    template<typename Function>
    static Function find (const char* name) noexcept
    {
        return reinterpret_cast<Function> (
            reinterpret_cast<void*> (GetProcAddress (GetModuleHandleA ("msvcrt.dll"), name)));
    }

    Malloc malloc = find<Malloc> ("malloc");
    Calloc calloc = find<Calloc> ("calloc");
    Realloc realloc = find<Realloc> ("realloc");
    Free free = find<Free> ("free");
    AlignedMalloc alignedMalloc = find<AlignedMalloc> ("_aligned_malloc");
    AlignedRealloc alignedRealloc = find<AlignedRealloc> ("_aligned_realloc");
    Free alignedFree = find<Free> ("_aligned_free");
    Recalloc recalloc = find<Recalloc> ("_recalloc");
    Strdup strdup = find<Strdup> ("_strdup");
    Wcsdup wcsdup = find<Wcsdup> ("_wcsdup");
};

const Runtime& runtime() noexcept
{
    // Built on first use, so an operator new that runs during static initialisation already finds
    // the pointers filled in. They need no destruction and still serve deletes at exit.
    static const Runtime functions;
    return functions;
}

// clang-format off
void* __cdecl countedMalloc (size_t n) { noteAllocation(); return runtime().malloc (n); }
void* __cdecl countedCalloc (size_t c, size_t n) { noteAllocation(); return runtime().calloc (c, n); }
void* __cdecl countedRealloc (void* p, size_t n) { noteAllocation(); noteFree (p); return runtime().realloc (p, n); }
void __cdecl countedFree (void* p) { noteFree (p); runtime().free (p); }
void* __cdecl countedAlignedMalloc (size_t n, size_t a) { noteAllocation(); return runtime().alignedMalloc (n, a); }
void* __cdecl countedAlignedRealloc (void* p, size_t n, size_t a) { noteAllocation(); noteFree (p); return runtime().alignedRealloc (p, n, a); }
// Aligned blocks need their own release function: their address is not necessarily the start of
// the underlying heap block, so plain free must not get them.
void __cdecl countedAlignedFree (void* p) { noteFree (p); runtime().alignedFree (p); }
void* __cdecl countedRecalloc (void* p, size_t c, size_t n) { noteAllocation(); noteFree (p); return runtime().recalloc (p, c, n); }
char* __cdecl countedStrdup (const char* t) { noteAllocation(); return runtime().strdup (t); }
wchar_t* __cdecl countedWcsdup (const wchar_t* t) { noteAllocation(); return runtime().wcsdup (t); }
// clang-format on

struct Forwarder
{
    const char* name;
    void* function;
};

const Forwarder kForwarders[] = {
    { "malloc", reinterpret_cast<void*> (countedMalloc) },
    { "calloc", reinterpret_cast<void*> (countedCalloc) },
    { "realloc", reinterpret_cast<void*> (countedRealloc) },
    { "free", reinterpret_cast<void*> (countedFree) },
    { "_aligned_malloc", reinterpret_cast<void*> (countedAlignedMalloc) },
    { "_aligned_realloc", reinterpret_cast<void*> (countedAlignedRealloc) },
    { "_aligned_free", reinterpret_cast<void*> (countedAlignedFree) },
    { "_recalloc", reinterpret_cast<void*> (countedRecalloc) },
    { "_strdup", reinterpret_cast<void*> (countedStrdup) },
    { "strdup", reinterpret_cast<void*> (countedStrdup) },
    { "_wcsdup", reinterpret_cast<void*> (countedWcsdup) },
};

// The match is exact and case-sensitive. Null tells hookImports to leave that import as it is.
void* forwarderFor (const char* name) noexcept
{
    for (const auto& forwarder : kForwarders)
        if (std::strcmp (forwarder.name, name) == 0)
            return forwarder.function;
    return nullptr;
}

template<typename T>
T* at (HMODULE module, DWORD offset) noexcept
{
    // Offsets in a loaded image count from the module's base address, which is what its handle
    // holds.
    return reinterpret_cast<T*> (reinterpret_cast<BYTE*> (module) + offset);
}

// Points the module's imports of the runtime's heap functions at the forwarders.
void hookImports (HMODULE module) noexcept
{
    const auto* dos = at<IMAGE_DOS_HEADER> (module, 0);
    const auto* nt = at<IMAGE_NT_HEADERS> (module, static_cast<DWORD> (dos->e_lfanew));
    const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A zero address means the module has no import table.
    if (imports.VirtualAddress == 0)
        return;

    for (auto* library = at<IMAGE_IMPORT_DESCRIPTOR> (module, imports.VirtualAddress); library->Name != 0;
         ++library)
    {
        // The case of a library name varies between modules, so it is ignored.
        if (_stricmp (at<const char> (module, library->Name), "msvcrt.dll") != 0)
            continue;

        // Without the names (a bound table) the entries cannot be told apart; no MinGW module has one.
        if (library->OriginalFirstThunk == 0)
            continue;

        // Two parallel arrays: entry i of names says what is imported, entry i of slots holds the
        // address the module calls. Both pointers must advance together, also for skipped entries,
        // or a forwarder would land in another function's slot.
        auto* names = at<IMAGE_THUNK_DATA> (module, library->OriginalFirstThunk);
        auto* slots = at<IMAGE_THUNK_DATA> (module, library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
        {
            // An import by ordinal carries a number instead of a name, so there is nothing to look
            // up.
            if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
                continue;

            const auto* byName =
                at<IMAGE_IMPORT_BY_NAME> (module, static_cast<DWORD> (names->u1.AddressOfData));
            auto* forwarder = forwarderFor (reinterpret_cast<const char*> (byName->Name));
            // A slot that already holds its forwarder is left alone, so repeated passes over a
            // module change nothing.
            if (forwarder == nullptr || slots->u1.Function == reinterpret_cast<ULONG_PTR> (forwarder))
                continue;

            DWORD previous = 0;
            // The table may be write-protected once loaded, so the page is opened for the write
            // and then given its former protection back. If that is refused, the slot keeps its
            // address and calls through it go uncounted.
            if (VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), PAGE_READWRITE, &previous))
            {
                slots->u1.Function = reinterpret_cast<ULONG_PTR> (forwarder);
                VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), previous, &previous);
            }
        }
    }
}

// Hooks every module loaded from outside the system folder (the system's own heap use is the
// runtime's), each time: a module unloaded and loaded again at the same address has fresh imports.
void hookLoadedModules() noexcept
{
    constexpr DWORD kMaxModules = 1024;
    // Modules found in the system folder are remembered across calls, which spares later guards
    // the path lookup. Other modules are never remembered, since they must be examined each time.
    static HMODULE systemModules[kMaxModules];
    static DWORD numSystemModules = 0;
    static wchar_t systemFolder[MAX_PATH];
    static const auto systemFolderLength = GetSystemDirectoryW (systemFolder, MAX_PATH);

    HMODULE modules[kMaxModules];
    DWORD bytes = 0;
    if (!EnumProcessModules (GetCurrentProcess(), modules, sizeof (modules), &bytes))
        return;

    auto* const knownEnd = systemModules + numSystemModules;
    // bytes is the size needed for all modules and can exceed the array, so the second test keeps
    // the loop within the entries that were filled.
    for (DWORD i = 0; i < bytes / sizeof (HMODULE) && i < kMaxModules; ++i)
    {
        if (std::find (systemModules, knownEnd, modules[i]) != knownEnd)
            continue;

        wchar_t path[MAX_PATH];
        if (GetModuleFileNameW (modules[i], path, MAX_PATH) == 0)
            continue;

        // Compares only the leading part of the path, ignoring case, as long as the system
        // folder's own name.
        if (_wcsnicmp (path, systemFolder, systemFolderLength) != 0)
            hookImports (modules[i]);
        else if (numSystemModules < kMaxModules)
            systemModules[numSystemModules++] = modules[i];
    }
}

// Everything through the aligned functions, so one free serves plain and aligned new alike.
constexpr std::size_t kPlainAlignment = 16;

void* rawAllocate (std::size_t size) noexcept
{
    return runtime().alignedMalloc (size == 0 ? 1 : size, kPlainAlignment);
}
void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    // Takes the larger of the two: a request for 8 gets 16, one for 64 keeps 64.
    return runtime().alignedMalloc (size == 0 ? 1 : size, std::max (alignment, kPlainAlignment));
}
void rawFree (void* p) noexcept
{
    runtime().alignedFree (p);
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
    // aligned_alloc expects a size that is a multiple of the alignment. For size 100 and alignment
    // 64, 163 / 64 gives 2, so 128 bytes are requested. Size 0 rounds to 0 and is raised to one
    // full alignment unit.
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

// Every operator delete below ends here. The size and alignment they receive are not needed,
// because rawFree takes back blocks from both raw allocation functions by pointer alone.
void release (void* p) noexcept
{
    noteFree (p);
    rawFree (p);
}
}

// clang-format off
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
// The nothrow forms skip the OrThrow helpers, so a failure comes back as null, and they must
// therefore note the allocation themselves.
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
    // Read once, when the first guard is built, so later changes to the environment have no
    // effect. The test is whether the variable exists, not what it holds.
    static const bool trapRequested = std::getenv ("TOLVIN_ALLOCATION_TRAP") != nullptr;
    trapping = trapRequested;
#if TOLVIN_HOOK_MSVCRT
    // Done before arming, so this work is not counted. A module loaded while the guard lives is
    // hooked only when another guard is built.
    hookLoadedModules();
#endif
    // Comes last, so that nothing the constructor does shows up in events().
    arm();
}

AllocationGuard::~AllocationGuard()
{
    // Arming is a single state without a depth, so the end of an inner guard also stops the
    // counting for an outer one.
    disarm();
}

HeapEvents AllocationGuard::events() const
{
    // With totals of 12 and 9 at construction and 15 and 10 now, the result is 3 allocations and 1
    // free.
    return { allocations - before.allocations, frees - before.frees };
}

bool countsMalloc()
{
    // Answers from the build configuration alone; it does not check whether any import was
    // actually redirected.
    return TOLVIN_COUNT_MALLOC != 0 || TOLVIN_HOOK_MSVCRT != 0;
}
}
