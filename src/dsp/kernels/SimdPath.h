// Which vector code the DSP runs on an x86 CPU: the baseline every such CPU has (SSE2), or AVX2
// where the CPU offers it. The two give the same bits: the AVX2 code does the baseline's lane
// operations, in the baseline's order, eight lanes at a time where it can. Chosen when a pipeline is
// prepared, never while audio runs.
#pragma once

#include "dsp/kernels/VectorTypes.h"

namespace Tolvin::SimdPath
{
enum class Path
{
    baseline,
    avx2
};

// What pipelines prepared from now on take.
enum class Choice
{
    automatic, // the best the CPU offers, unless TOLVIN_SIMD=baseline is set (to measure the baseline)
    best,      // the best the CPU offers, whatever the environment says (tests of the two paths)
    baseline   // the baseline
};

// Whether this CPU (and its operating system) offers AVX2, in a build that has the AVX2 path.
bool avx2Offered() noexcept;

Path chosen() noexcept;

// Not while a pipeline is being prepared on another thread.
void setChoice (Choice choice) noexcept;

const char* nameOf (Path path) noexcept;

// One entry per path: what a pipeline looks up once when it is prepared. A build without the AVX2 code
// gives the baseline's entry for both, and is never asked for AVX2 (chosen).
template<typename Entry>
struct Table
{
    Entry baseline, avx2;

    const Entry& operator[] (Path path) const noexcept { return path == Path::avx2 ? avx2 : baseline; }
};
}
