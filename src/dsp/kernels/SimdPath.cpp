/*
 * Combines a process-wide choice, an environment variable and the CPU's abilities into one path,
 * worked out afresh on each call.
 */
#include "dsp/kernels/SimdPath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Tolvin::SimdPath
{
namespace
{
    std::atomic<Choice> currentChoice{ Choice::automatic };

    bool baselineAskedFor() noexcept
    {
        // Only this exact lower-case word counts; unset or any other value leaves the decision to
        // the CPU test.
        const char* asked = std::getenv ("TOLVIN_SIMD");
        return asked != nullptr && std::strcmp (asked, "baseline") == 0;
    }
}

bool avx2Offered() noexcept
{
#if TOLVIN_AVX2_PATH
    // Checks the operating system saves the wide registers too, not only the CPU's flag.
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

Path chosen() noexcept
{
    const auto choice = currentChoice.load();
    // Choice::best never reads the environment, yet still falls back to baseline where AVX2 is not
    // offered.
    if (choice == Choice::baseline || (choice == Choice::automatic && baselineAskedFor()) || !avx2Offered())
        return Path::baseline;
    return Path::avx2;
}

void setChoice (Choice choice) noexcept
{
    currentChoice.store (choice);
}

const char* nameOf (Path path) noexcept
{
    return path == Path::avx2 ? "AVX2" : "baseline";
}
}
