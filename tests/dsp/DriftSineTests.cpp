// The generators' own sine: close to the exact sine at every phase they can produce, and the same bits
// whether four are taken at once or one at a time.
#include "dsp/DriftSine.h"
#include "dsp/TolvinEngine.h"
#include "dsp/TolvinMotionBank.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace Tolvin;

constexpr double kTwoPi = 6.283185307179586476925;

// tolvin-sine-error, over every float phase in 0 … 1, measures at worst 2.19e-7 for the sine and
// 2.31e-7 for the Vinyl wobble (both near a quarter cycle, where the value is near 1 and a float's
// spacing is 6e-8); a little room above. The platform's sinf of a phase rounded to radians can be off
// by 2.4e-7 near a whole cycle, from the rounding of the radians alone.
constexpr double kSineBound = 2.3e-7;
constexpr double kWobbleBound = 2.4e-7;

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

TEST (DriftSine, StaysWithinItsMeasuredBoundOfTheExactSine)
{
    double worstSine = 0.0, worstWobble = 0.0;
    for (const float p : phasesToCheck())
    {
        const double exact = std::sin (kTwoPi * p);
        worstSine = std::max (worstSine, std::abs (DriftSine::sineOfPhase (p) - exact));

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

TEST (DriftSine, IsExactWhereTheSineIs)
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
        EXPECT_NEAR (DriftSine::sineOfPhase (c.phase), c.expected, 6.0e-8); // within the last place of 1
    }
}

#if TOLVIN_MOTION_BANK
// The vector form is the scalar one lane by lane: every phase checked gives the same bits both ways.
TEST (DriftSine, FourAtOnceGiveTheBitsOfOneAtATime)
{
    const auto phases = phasesToCheck();
    for (size_t i = 0; i + 4 <= phases.size(); i += 4)
    {
        const DriftEngine::Bank::Float4 four{ phases[i], phases[i + 1], phases[i + 2], phases[i + 3] };
        const DriftEngine::Bank::Float4 s = DriftEngine::Bank::sineOfPhase (four);
        for (size_t k = 0; k < 4; ++k)
        {
            const float one = DriftSine::sineOfPhase (phases[i + k]);
            const float lane = s[(int) k];
            ASSERT_EQ (std::bit_cast<std::uint32_t> (one), std::bit_cast<std::uint32_t> (lane))
                << "phase " << phases[i + k];
        }
    }
}
#endif
