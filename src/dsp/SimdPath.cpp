/*
 * Picks the vector path from a process-wide flag, the environment and the CPU, asked afresh on
 * each call, so a change affects only later choices.
 */
#include "dsp/SimdPath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Tolvin::SimdPath
{
namespace
{
    std::atomic<bool> baselineForced{ false };

    bool baselineAskedFor() noexcept
    {
        const char* asked = std::getenv ("TOLVIN_SIMD");
        // Case matters: "Baseline", like an unset variable, forces nothing.
        return asked != nullptr && std::strcmp (asked, "baseline") == 0;
    }

    bool cpuHasAvx2() noexcept
    {
#if TOLVIN_AVX2_PATH
        // Checks the operating system saves the wide registers too, not only the CPU's flag.
        return __builtin_cpu_supports ("avx2");
#else
        // Keeps chosen() on the baseline where no AVX2 code was built, whatever the CPU offers.
        return false;
#endif
    }
}

Path chosen() noexcept
{
    if (baselineForced.load() || baselineAskedFor() || !cpuHasAvx2())
        return Path::baseline;
    return Path::avx2;
}

void forceBaseline (bool force) noexcept
{
    baselineForced.store (force);
}

const char* nameOf (Path path) noexcept
{
    return path == Path::avx2 ? "AVX2" : "baseline";
}
}
