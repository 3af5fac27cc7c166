/*
 * Fills rows with a parameter's coming values, one per sample, and hands out the pair of kernel
 * passes that turns such rows into delay times.
 */
#include "dsp/TolvinMotionBatch.h"

#include <cstring>
#include <iterator>

#define TOLVIN_KERNEL_FILE "dsp/kernels/MotionPasses.inl"
#include "dsp/kernels/KernelBuilds.inl"

// Without the AVX2 build, the baseline's passes stand in for it (SimdPath never chooses it there).
#if !TOLVIN_AVX2_PATH
namespace Tolvin::MotionKernels
{
namespace Avx2 = Baseline;
}
#endif

namespace Tolvin
{
void MotionBatch::fillWith (Row& row, float value) noexcept
{
    const float four[] = { value, value, value, value };
    // Ignores the batch's count: 16 copies of four cover all 64 entries.
    for (size_t i = 0; i < row.size(); i += std::size (four))
        std::memcpy (row.data() + i, four, sizeof (four));
}

void MotionBatch::fillRow (juce::SmoothedValue<float>& smoother, Row& row, int count) noexcept
{
    if (!smoother.isSmoothing())
    {
        fillWith (row, smoother.getTargetValue());
        return;
    }
    // Steps the smoother exactly count times, so a last batch of 36 leaves entries 36 to 63 stale.
    for (int i = 0; i < count; ++i)
        row[(size_t) i] = smoother.getNextValue();
}

const MotionBatch::Passes& MotionBatch::passesFor (SimdPath::Path path) noexcept
{
    // Static, because callers keep the returned address; entry order must match Path's values.
    static constexpr SimdPath::Table<Passes> passes{
        { &MotionKernels::Baseline::advance, &MotionKernels::Baseline::form },
        { &MotionKernels::Avx2::advance, &MotionKernels::Avx2::form }
    };
    return passes[path];
}
}
