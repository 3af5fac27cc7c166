// Counts heap allocations and frees made by the current thread while armed. The global operator
// new/delete (and, on glibc without sanitizers, malloc/free) of the executable that links
// AllocationGuard.cpp are replaced; an executable that also exports them dynamically sees the
// allocations of the plug-ins it loads as well. On Windows the guard points the C runtime's heap
// functions in the import tables of this executable and of the modules it loads (outside the system
// folder) at counting forwarders; direct calls to the system's heap functions are not seen there,
// and one thread is armed at a time.
#pragma once

namespace TolvinTest
{
struct HeapEvents
{
    long allocations = 0;
    long frees = 0;
};

class AllocationGuard
{
public:
    AllocationGuard();  // arms the calling thread
    ~AllocationGuard(); // disarms it

    HeapEvents events() const;

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

private:
    HeapEvents before;
};

// Whether malloc/free themselves are counted (not only operator new/delete).
bool countsMalloc();
}
