// The motion on a timeline: where the generators stand at a position is where a run from their seeds
// arrives, checked against the scalar generators stepped sample by sample.
#include "dsp/TolvinMotionTimeline.h"
#include "dsp/TolvinPipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
using namespace Tolvin;
using Generators = MotionTimeline::Generators;

// Indexed by generator in seeded(), so it needs at least as many entries as Generators holds.
constexpr long long kSeeds[] = { 1000, 2000, 3000, 4000 }; // as the pipeline seeds them
// Used both to prepare the timeline and to form the reference increments; if the two rates
// differed, the bits could not agree.
constexpr double kRate = 48000.0;
constexpr auto kSpacing = MotionTimeline::checkpointSpacing;

// Both sides of the comparison start here: the reference run steps these generators, and the
// timeline is prepared with them.
Generators seeded()
{
    Generators g;
    for (size_t i = 0; i < g.size(); ++i)
        g[i].resetToSeed (kSeeds[i]);
    return g;
}

// The algorithm as written: each generator stepped one sample at a time, stream B only in stereo.
Generators runFromTheSeeds (juce::int64 samples, float rateHz, bool streamB)
{
    auto g = seeded();
    // The increments are formed once because the rate stays fixed for the whole run; 1 / kRate is
    // the length of a sample in seconds. With zero samples the loop below does nothing and the
    // seeds come back.
    const auto increments = DriftEngine::incrementsFor (rateHz, 1.0 / kRate);
    for (juce::int64 i = 0; i < samples; ++i)
    {
        DriftEngine::advanceTape (g[MotionBatch::tapeA], increments);
        DriftEngine::advanceVinyl (g[MotionBatch::vinylA], increments);
        if (streamB)
        {
            DriftEngine::advanceTape (g[MotionBatch::tapeB], increments);
            DriftEngine::advanceVinyl (g[MotionBatch::vinylB], increments);
        }
    }
    return g;
}

// Equality without tolerance: 0 and −0 count as different. The random generators' seeds are
// compared too, since two states can agree in phase and segment ends now and still part at the
// next draw. The fields are listed by hand, so new generator state must be added here or a
// difference in it goes unnoticed.
bool sameBits (const Generators& a, const Generators& b)
{
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto& x = a[i];
        const auto& y = b[i];
        // Copying the fields into plain float arrays keeps struct padding out of the memcmp. Both
        // lists must keep the same order.
        const float fx[] = { x.cyclePhase,       x.wanderPhase,       x.flutterPhase, x.speedPhase,
                             x.wander.lastPhase, x.wander.from,       x.wander.to,    x.flutter.from,
                             x.flutter.to,       x.flutter.lastPhase, x.speed.from,   x.speed.to,
                             x.speed.lastPhase };
        const float fy[] = { y.cyclePhase,       y.wanderPhase,       y.flutterPhase, y.speedPhase,
                             y.wander.lastPhase, y.wander.from,       y.wander.to,    y.flutter.from,
                             y.flutter.to,       y.flutter.lastPhase, y.speed.from,   y.speed.to,
                             y.speed.lastPhase };
        if (std::memcmp (fx, fy, sizeof (fx)) != 0 || x.wander.rng.getSeed() != y.wander.rng.getSeed() ||
            x.flutter.rng.getSeed() != y.flutter.rng.getSeed() ||
            x.speed.rng.getSeed() != y.speed.rng.getSeed())
            return false;
    }
    return true;
}

struct PreparedTimeline
{
    explicit PreparedTimeline (bool streamB, SimdPath::Path path = SimdPath::chosen())
    {
        timeline.prepare (kRate, seeded(), MotionBatch::passesFor (path), streamB);
    }

    // Asks for checkpoints at the rate, then waits (the worker's time, never the audio thread's) until
    // they reach the position.
    void awaitReach (juce::int64 position, float rateHz)
    {
        Generators ignored;
        // The located generators are thrown away; the call is made for the rate it passes.
        timeline.locate (1, rateHz, true, ignored);
        // A steady clock is unaffected by changes to the system time, and the limit turns a
        // stalled worker into a failure instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
        while (timeline.reach (rateHz) < position && std::chrono::steady_clock::now() < deadline)
        {
            timeline.blockDone();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        // A fatal assertion returns from this helper only; the calling test carries on to its own
        // locate.
        ASSERT_GE (timeline.reach (rateHz), position) << "the checkpoints never got there";
    }

    MotionTimeline timeline;
};
}

// Each case is located twice, by offline replay and from checkpoints, and both must match the same
// scalar run.
TEST (MotionTimeline, PutsTheGeneratorsWhereARunFromTheirSeedsArrives)
{
    struct Case
    {
        juce::int64 position;
        float rateHz;
        bool streamB;
    };
    // Around a batch of motion, around a checkpoint, and several checkpoints on; slow and fast; a
    // mono pipeline leaves stream B at its seeds.
    const Case cases[] = { { 0, 0.55f, true },
                           { 1, 0.55f, true },
                           { 63, 3.0f, true },
                           { 65, 0.05f, false },
                           { kSpacing - 1, 0.55f, true },
                           { kSpacing, 1.2f, true },
                           { kSpacing + 1, 1.2f, false },
                           { 5 * kSpacing + 777, 2.0f, true } };
    // Where the chosen path is the baseline itself, the cases simply run twice on it.
    for (const auto path : { SimdPath::Path::baseline, SimdPath::chosen() })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message()
                          << "position " << c.position << " at " << c.rateHz << " Hz"
                          << (c.streamB ? ", stereo" : ", mono") << ", " << SimdPath::nameOf (path));
            const auto expected = runFromTheSeeds (c.position, c.rateHz, c.streamB);

            PreparedTimeline offline (c.streamB, path);
            Generators located;
            ASSERT_TRUE (offline.timeline.locate (c.position, c.rateHz, true, located));
            EXPECT_TRUE (sameBits (located, expected)) << "replayed offline";

            // A fresh timeline, so nothing left by the offline replay can help the real-time
            // answer.
            PreparedTimeline live (c.streamB, path);
            live.awaitReach (c.position, c.rateHz);
            Generators fromCheckpoint;
            ASSERT_TRUE (live.timeline.locate (c.position, c.rateHz, false, fromCheckpoint));
            EXPECT_TRUE (sameBits (fromCheckpoint, expected)) << "from a checkpoint";
        }
}

TEST (MotionTimeline, BeforeTheSongsStartTheGeneratorsHoldTheirSeeds)
{
    PreparedTimeline t (true);
    for (const juce::int64 position : { juce::int64 (0), juce::int64 (-1), juce::int64 (-48000 * 4) })
    {
        // Starting 100 samples on makes the check meaningful: generators left untouched would not
        // equal the seeds.
        Generators g = runFromTheSeeds (100, 0.55f, true);
        ASSERT_TRUE (t.timeline.locate (position, 0.55f, false, g));
        EXPECT_TRUE (sameBits (g, seeded())) << position;
    }
}

TEST (MotionTimeline, InRealTimeAPositionNoCheckpointReachesIsRefusedAndChangesNothing)
{
    PreparedTimeline t (true);
    const auto beyondTheReach = (juce::int64) (2.0 * MotionTimeline::reachSeconds * kRate);
    // Moved on from the seeds, so a refusal that reset the generators would show as well as one
    // that advanced them.
    const auto before = runFromTheSeeds (100, 0.55f, true);
    auto g = before;
    EXPECT_FALSE (t.timeline.locate (beyondTheReach, 0.55f, false, g));
    EXPECT_TRUE (sameBits (g, before));
}

TEST (MotionTimeline, ANewRateGetsCheckpointsOfItsOwn)
{
    // The checkpoints of the first rate never serve the second: each is where its own run arrives.
    PreparedTimeline t (true);
    // Five samples past a multiple of the spacing, so the state at the checkpoint itself would not
    // pass.
    const auto position = 3 * kSpacing + 5;
    // Coming back to 0.55 Hz also covers a rate that was left and taken up again.
    for (const float rate : { 0.55f, 2.5f, 0.55f })
    {
        SCOPED_TRACE (rate);
        t.awaitReach (position, rate);
        Generators g;
        ASSERT_TRUE (t.timeline.locate (position, rate, false, g));
        EXPECT_TRUE (sameBits (g, runFromTheSeeds (position, rate, true)));
    }
}
