// Which vector code the DSP runs on an x86 CPU: the baseline every such CPU has (SSE2), or AVX2
// where the CPU offers it. The two give the same bits: the AVX2 code does the baseline's lane
// operations, in the baseline's order, eight lanes at a time where it can. Chosen when a pipeline is
// prepared, never while audio runs.
#pragma once

#include "dsp/TolvinCore.h"

// TOLVIN_AVX2_PATH and TOLVIN_AVX2_TARGET come with the core (TolvinCore.h).

namespace Tolvin::SimdPath
{
enum class Path
{
    baseline,
    avx2
};

// AVX2 when the CPU (and its operating system) offers it, unless the baseline is forced: by
// forceBaseline, or by TOLVIN_SIMD=baseline in the environment (for measuring the baseline in a
// built binary).
Path chosen() noexcept;

// Makes pipelines prepared from now on take the baseline path (for the tests that hold the two
// paths to the same bits). Not while a pipeline is being prepared on another thread.
void forceBaseline (bool force) noexcept;

const char* nameOf (Path path) noexcept;
}
