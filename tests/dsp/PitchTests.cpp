// What a listener hears as drift: the pitch of a steady sine after the signal path, measured from the
// output alone.
#include "dsp/PipelineRig.h"
#include "dsp/PitchMeter.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace TolvinTest;
using Tolvin::DriftMode;

namespace
{
constexpr double kRate = 48000.0;
constexpr double kToneHz = 997.0; // not a divisor of the rate, so crossings fall between samples
constexpr int kSettle = 4096;     // past the latency plus the largest excursion used here

// Half the peak-to-peak deviation: a constant offset (the slow wander, whose slope does not change
// within one of its 8.3 s segments) cancels, and so does most of the logarithm's asymmetry.
double peakDeviationCents (const Params& params, double seconds)
{
    PipelineRig rig (1, kRate, 512, params);
    const auto out = rig.render (sine (1, kSettle + (int) (seconds * kRate), kToneHz, kRate), 512);
    const auto cents = centsTrack (out[0], kRate, kToneHz, (size_t) kSettle);
    const auto [low, high] = std::minmax_element (cents.begin(), cents.end());
    return (*high - *low) / 2.0;
}

Params vinylWithoutFlutter (float amount)
{
    return { .amount = amount,
             .mode = DriftMode::vinyl,
             .rateHz = 1.0f,
             .flutter = 0.0f,
             .stereo = 15.0f,
             .mix = 100.0f };
}
}

TEST (Pitch, NoDeviationWithoutDrift)
{
    for (auto mode : { DriftMode::tape, DriftMode::vinyl })
    {
        SCOPED_TRACE (static_cast<int> (mode));
        // The zero-crossing estimate of a clean 997 Hz tone is itself good to about 0.01 cents.
        const Params driftless{
            .amount = 0.0f, .mode = mode, .rateHz = 3.0f, .flutter = 100.0f, .stereo = 100.0f, .mix = 100.0f
        };
        EXPECT_LT (peakDeviationCents (driftless, 1.0), 0.05);
    }
}

TEST (Pitch, VinylPeakDeviationFollowsTheExcursionFormula)
{
    // The excursion E = rate · 65 a² / (r · 2π · 1200 / ln 2) samples makes a full-scale sine at r Hz
    // swing the pitch by 65 a² cents. The Vinyl wobble 0.85 (sin x + 0.25 sin (2x − π/2)) / 1.25 has the
    // slope 0.68 cos x (1 + sin x), whose peak is 0.68 · 1.5 · √3 / 2 at x = π/6; so the peak deviation
    // is 65 a² · 0.883346 = 57.4175 a² cents (at 1 Hz and full Drift E is 287 samples, below the limit).
    constexpr double kPeakCentsAtFullDrift = 65.0 * 0.68 * 1.5 * 0.86602540378;

    // Tolerance 1 % (and 0.05 cents near zero): what remains after the half peak-to-peak cancels the
    // wander is the logarithm's residual asymmetry (below 0.05 %), averaging over one 1 ms period
    // of a 1 Hz wobble (below 0.01 %), the crossing estimate (about 0.01 cents) and the interpolation
    // kernel's phase ripple between table rows; all well inside it, and a wrong law in a² or a wrong
    // constant moves the figure by far more.
    double previous = -1.0;
    for (float amount : { 0.0f, 20.0f, 40.0f, 60.0f, 80.0f, 100.0f })
    {
        SCOPED_TRACE (amount);
        const double a = amount / 100.0;
        const double expected = kPeakCentsAtFullDrift * a * a;
        const double measured = peakDeviationCents (vinylWithoutFlutter (amount), 1.5);
        EXPECT_NEAR (measured, expected, std::max (0.01 * expected, 0.05));
        EXPECT_GT (measured, previous); // grows with Drift
        previous = measured;
    }
}

TEST (Pitch, TapeDeviationGrowsWithDrift)
{
    double previous = -1.0;
    for (float amount : { 0.0f, 30.0f, 60.0f, 100.0f })
    {
        SCOPED_TRACE (amount);
        const Params tape{ .amount = amount,
                           .mode = DriftMode::tape,
                           .rateHz = 1.0f,
                           .flutter = 50.0f,
                           .stereo = 15.0f,
                           .mix = 100.0f };
        const double measured = peakDeviationCents (tape, 2.0);
        EXPECT_GT (measured, previous);
        previous = measured;
    }
    EXPECT_GT (previous, 10.0);
}
