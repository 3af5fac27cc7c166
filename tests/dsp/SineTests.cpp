// The generators' own sine: close to the exact sine at every phase they can produce, and the same bits
// whether one, four or eight are taken at once.
#include "dsp/kernels/Kernels.h"
#include "dsp/kernels/SimdPath.h"
#include "dsp/TolvinEngine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace Tolvin;
namespace OneLane = Kernels::Baseline;

constexpr double kTwoPi = 6.283185307179586476925;

// tolvin-sine-error, over every float phase in 0 … 1, measures at worst 2.19e-7 for the sine and
// 2.31e-7 for the Vinyl wobble (both near a quarter cycle, where the value is near 1 and a float's
// spacing is 6e-8); a little room above. The platform's sinf of a phase rounded to radians can be off
// by 2.4e-7 near a whole cycle, from the rounding of the radians alone.
constexpr double kSineBound = 2.3e-7;
constexpr double kWobbleBound = 2.4e-7;

// What a kernel build formed for the first `count` phases.
struct FormedSines
{
    size_t count;
    std::vector<float> sines, harmonicPhases;
};

// Every 257th float in 0 … 1 (about four million), and the places where the reduction changes course.
std::vector<float> phasesToCheck()
{
    std::vector<float> phases{ 0.0f,
                               0.25f,
                               0.5f,
                               0.75f,
                               1.0f,
                               std::nextafter (0.25f, 0.0f),
                               std::nextafter (0.25f, 1.0f),
                               std::nextafter (0.5f, 0.0f),
                               std::nextafter (1.0f, 0.0f),
                               1.0e-30f };
    std::uint32_t bits = 0;
    for (float p = 0.0f; p < 1.0f; bits += 257)
    {
        std::memcpy (&p, &bits, sizeof (p));
        phases.push_back (p);
    }
    return phases;
}
}

TEST (GeneratorSine, StaysWithinItsMeasuredBoundOfTheExactSine)
{
    double worstSine = 0.0, worstWobble = 0.0;
    for (const float p : phasesToCheck())
    {
        const double exact = std::sin (kTwoPi * p);
        worstSine = std::max (worstSine, std::abs (OneLane::sineOfPhase (p) - exact));

        if (p < 1.0f)
        {
            using namespace DriftEngine::Detail;
            const double x = kTwoPi * p;
            const double exactWobble =
                (std::sin (x) + kVinylSecondHarmonic * std::sin (2.0 * x - kTwoPi / 4.0)) / kVinylNormaliser *
                kVinylWobble;
            worstWobble = std::max (worstWobble, std::abs (DriftEngine::vinylWobble (p) - exactWobble));
        }
    }
    EXPECT_LE (worstSine, kSineBound);
    EXPECT_LE (worstWobble, kWobbleBound);
}

TEST (GeneratorSine, IsExactWhereTheSineIs)
{
    struct Case
    {
        float phase, expected;
    };
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 1.0f, 0.0f }, { 0.25f, 1.0f }, { 0.75f, -1.0f }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        EXPECT_NEAR (OneLane::sineOfPhase (c.phase), c.expected, 6.0e-8); // within the last place of 1
    }
}

// Each kernel build's sines of every phase checked, its widest lanes at a time (SineLanes.inl).
#define TOLVIN_KERNEL_FILE "dsp/SineLanes.inl"
#include "dsp/kernels/KernelBuilds.inl"

namespace
{
void expectTheBitsOfOneAtATime (const std::vector<float>& phases, const FormedSines& formed)
{
    for (size_t i = 0; i < formed.count; ++i)
    {
        const float p = phases[i];
        ASSERT_EQ (std::bit_cast<std::uint32_t> (OneLane::sineOfPhase (p)),
                   std::bit_cast<std::uint32_t> (formed.sines[i]))
            << "sine at phase " << p;
        ASSERT_EQ (std::bit_cast<std::uint32_t> (OneLane::secondHarmonicPhase (p)),
                   std::bit_cast<std::uint32_t> (formed.harmonicPhases[i]))
            << "second harmonic at phase " << p;
    }
}
}

// Every width is the one-lane form lane by lane: every phase checked gives the same bits all ways.
TEST (GeneratorSine, EveryWidthGivesTheBitsOfOneAtATime)
{
    const auto phases = phasesToCheck();
    {
        SCOPED_TRACE ("the baseline build's lanes");
        expectTheBitsOfOneAtATime (phases, SineLanes::Baseline::form (phases));
    }
#if TOLVIN_AVX2_PATH
    if (SimdPath::avx2Offered())
    {
        SCOPED_TRACE ("eight lanes (AVX2)");
        expectTheBitsOfOneAtATime (phases, SineLanes::Avx2::form (phases));
    }
#endif
}
