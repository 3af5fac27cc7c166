// The Tape and Vinyl motion generators.
#include "common/Golden.h"
#include "dsp/TolvinEngine.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
using namespace Tolvin::DriftEngine;

using MotionFunction = float (*) (MotionChannelState&, double, float, float, double);

// The defaults are the settings the reference figures are stated with, so passing `{}` to run()
// means exactly that case: changing one here makes kMotionReference wrong. Flutter and amount are
// fractions, so 0.15 is 15 %, not the percentages the pipeline's Params hold.
struct Settings
{
    double rateHz = 0.55;
    float flutter = 0.15f;
    float amount = 0.3f;
    double secondsPerSample = 1.0 / 48000.0;
};

MotionChannelState seeded (long long seed)
{
    MotionChannelState state;
    state.resetToSeed (seed);
    return state;
}

// Starts from a freshly seeded state on each call, so two runs share nothing, and value i is what
// call i + 1 after a reset returns with the settings held still.
std::vector<float> run (MotionFunction function, long long seed, const Settings& s, int count)
{
    auto state = seeded (seed);
    std::vector<float> values;
    values.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
        values.push_back (function (state, s.rateHz, s.flutter, s.amount, s.secondsPerSample));
    return values;
}

struct Character
{
    const char* name;
    MotionFunction function;
};
// Both generators have one signature, which lets a test state a rule once and loop over the two;
// the name goes into the trace to tell which one failed.
const Character kCharacters[] = { { "Tape", computeTapeValue }, { "Vinyl", computeVinylValue } };

constexpr int kFewSeconds = 3 * 48000;

// Reference figures to six significant digits, stated with the generators' definition (seeded
// 48-bit framework generator, default settings: 0.55 Hz, Flutter 15 %, Drift 30 %, 48 kHz), not
// printed from this code: only they tell that the draws and the lane arithmetic are the defined
// ones, as the other tests here compare the code with itself.
constexpr float kSixDigits = 5.0e-7f;
// Matched by position with the array built in the test below, so the two must keep the same order.
const TolvinTest::GoldenValue kMotionReference[] = {
    { "wander from, seed 1000", -0.820658f },
    { "wander to, seed 1000", 0.399471f },
    { "first Tape value, seed 1000", 0.198823f },
    { "first Vinyl value, seed 3000", -0.138442f },
};
}

TEST (Motion, MatchesTheReferenceValues)
{
    // The wander points are read before any generator call, so they check the draws made by the
    // reset alone; the two first values then check the arithmetic on top of them.
    const auto state = seeded (1000);
    const float computed[] = { state.wander.from, state.wander.to, run (computeTapeValue, 1000, {}, 1)[0],
                               run (computeVinylValue, 3000, {}, 1)[0] };
    TolvinTest::expectGolden ("kMotionReference", kMotionReference, computed, kSixDigits);
}

TEST (Motion, EqualSeedsGiveEqualSequencesAndOtherSeedsDoNot)
{
    for (const auto& c : kCharacters)
    {
        SCOPED_TRACE (c.name);
        const auto a = run (c.function, 1000, {}, kFewSeconds);
        EXPECT_EQ (a, run (c.function, 1000, {}, kFewSeconds));
        EXPECT_NE (a, run (c.function, 2000, {}, kFewSeconds));
    }
}

TEST (Motion, RatesBelowTheFloorBehaveAsTheFloor)
{
    Settings floor;
    // The floor itself. The rates below it include zero, a negative one and NaN, and the whole
    // sequences must be equal, not just close.
    floor.rateHz = 0.001;

    for (const auto& c : kCharacters)
    {
        const auto expected = run (c.function, 1000, floor, kFewSeconds);
        for (double rate : { 0.0, -2.0, 1.0e-5, std::numeric_limits<double>::quiet_NaN() })
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string (rate));
            Settings s;
            s.rateHz = rate;
            EXPECT_EQ (run (c.function, 1000, s, kFewSeconds), expected);
        }
    }
}

TEST (Motion, FlutterTermVanishesWhenFlutterOrDriftIsZeroButTheLaneStillRuns)
{
    for (const auto& c : kCharacters)
    {
        SCOPED_TRACE (c.name);
        // Three states with one seed: two silence the flutter term, each through a different
        // factor, and the third keeps it audible for comparison.
        auto noFlutter = seeded (1000), noDrift = seeded (1000), full = seeded (1000);
        for (int i = 0; i < kFewSeconds; ++i)
        {
            const float a = c.function (noFlutter, 1.5, 0.0f, 1.0f, 1.0 / 48000.0);
            const float b = c.function (noDrift, 1.5, 1.0f, 0.0f, 1.0 / 48000.0);
            // Also shows that, at these settings, nothing outside the flutter term depends on
            // flutter or amount, as the two calls swap 0 and 1 between them.
            ASSERT_EQ (a, b) << i;
            // The value is not needed; the call only moves this state on in step with the others.
            c.function (full, 1.5, 1.0f, 1.0f, 1.0 / 48000.0);
        }

        // The lane advanced and drew as it does with the term audible (about 42 new points at 10 Hz).
        EXPECT_EQ (noFlutter.flutterPhase, full.flutterPhase);
        EXPECT_EQ (noFlutter.flutter.from, full.flutter.from);
        EXPECT_EQ (noFlutter.flutter.to, full.flutter.to);
        // Without this the equalities above would also hold for lanes that never moved from their
        // seeded points.
        EXPECT_NE (noFlutter.flutter.from, seeded (1000).flutter.from);
    }
}

TEST (Motion, StaysWithinUnitRangeAtExtremeSettings)
{
    struct Case
    {
        double rateHz, secondsPerSample;
        float flutter, amount;
    };
    // The last case asks for 1000 Hz at 8 kHz, an eighth of a cycle per call, far coarser than the
    // others.
    const Case cases[] = { { 3.0, 1.0 / 22050.0, 1.0f, 1.0f },
                           { 0.05, 1.0 / 48000.0, 1.0f, 1.0f },
                           { 1000.0, 1.0 / 8000.0, 1.0f, 1.0f } };

    for (const auto& c : kCharacters)
        for (const auto& k : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string (k.rateHz));
            for (long long seed : { 1000, 2000, 3000, 4000 })
            {
                auto state = seeded (seed);
                for (int i = 0; i < 20 * 22050; ++i)
                {
                    const float v = c.function (state, k.rateHz, k.flutter, k.amount, k.secondsPerSample);
                    // Written as two comparisons so that NaN, which fails both, is caught as well.
                    ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << i << ": " << v;
                }
                // The range is half open: a phase that reaches 1 must have wrapped to the start of
                // the next cycle.
                EXPECT_TRUE (state.cyclePhase >= 0.0f && state.cyclePhase < 1.0f);
            }
        }
}

TEST (Motion, FirstCallAfterResetMovesEverySampledLaneOn)
{
    const auto fresh = seeded (1000);

    auto tape = fresh;
    computeTapeValue (tape, 0.55, 0.15f, 0.3f, 1.0 / 48000.0);
    for (auto lane :
         { &MotionChannelState::wander, &MotionChannelState::flutter, &MotionChannelState::speed })
    {
        // The old target becomes the starting point and a new target is drawn, so the first value
        // already starts from the second seeded point. A lastPhase of 0 shows that the first call
        // works at phase 0.
        EXPECT_EQ ((tape.*lane).from, (fresh.*lane).to);
        EXPECT_NE ((tape.*lane).to, (fresh.*lane).to);
        EXPECT_EQ ((tape.*lane).lastPhase, 0.0f);
    }

    auto vinyl = fresh;
    computeVinylValue (vinyl, 0.55, 0.15f, 0.3f, 1.0 / 48000.0);
    for (auto lane : { &MotionChannelState::wander, &MotionChannelState::flutter })
        EXPECT_EQ ((vinyl.*lane).from, (fresh.*lane).to);
}

TEST (Motion, VinylNeverTouchesTheSpeedLane)
{
    const auto fresh = seeded (3000);
    auto state = fresh;
    for (int i = 0; i < kFewSeconds; ++i)
        computeVinylValue (state, 3.0, 1.0f, 1.0f, 1.0 / 48000.0);

    // Phase 0 and lastPhase −1 are what a reset leaves; with the two points unchanged as well, no
    // draw was made for this lane.
    EXPECT_EQ (state.speedPhase, 0.0f);
    EXPECT_EQ (state.speed.lastPhase, -1.0f);
    EXPECT_EQ (state.speed.from, fresh.speed.from);
    EXPECT_EQ (state.speed.to, fresh.speed.to);
    // Shows that the generator did run, so the untouched lane is not just the result of nothing
    // happening.
    EXPECT_NE (state.cyclePhase, 0.0f);
}

TEST (Motion, DefaultStateHasItsLanesSeededWithZero)
{
    // No resetToSeed here: construction alone must leave usable lanes, all three equal to a lane
    // reset with seed 0.
    const MotionChannelState state;
    NoiseLane zero;
    zero.reset (0);
    for (const auto* lane : { &state.wander, &state.flutter, &state.speed })
    {
        EXPECT_EQ (lane->from, zero.from);
        EXPECT_EQ (lane->to, zero.to);
        EXPECT_EQ (lane->lastPhase, -1.0f);
    }
}
