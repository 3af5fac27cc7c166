// The signal path as the host hears it: latency, mix, width, bypass, chunking, reset.
#include "common/ResetCases.h"
#include "dsp/PipelineRig.h"

#include <gtest/gtest.h>
#include <limits>

using namespace TolvinTest;
using Tolvin::DriftMode;

namespace
{
// Within a pure delay the dry read is the sample itself plus the table's rounding residue
// (below 1e-16 per tap), far inside float rounding of unit-level signals.
constexpr float kExact = 1.0e-6f;

// At 44.1 kHz the formula gives 40 + 1837.5 = 1877.5, so 1878 also pins that a half rounds up; at
// 22.05 kHz 958.75 gives 959, and at 32 kHz 1373.33 gives 1373.
struct LatencyCase
{
    double sampleRate;
    int latency; // round (40 + 2000 × rate / 48000)
};
constexpr LatencyCase kLatencyCases[] = { { 22050.0, 959 },  { 32000.0, 1373 }, { 44100.0, 1878 },
                                          { 48000.0, 2040 }, { 88200.0, 3715 }, { 96000.0, 4040 },
                                          { 192000.0, 8040 } };

// Takes a copy and changes only the amount, so a case keeps its other settings.
Params driftless (Params s)
{
    s.amount = 0.0f;
    return s;
}
}

TEST (Pipeline, ReportsTheLatencyAndDelaysByExactlyThatAtEveryRate)
{
    for (const auto& c : kLatencyCases)
    {
        SCOPED_TRACE (c.sampleRate);
        PipelineRig rig (2, c.sampleRate, 512, driftless ({}));
        // Stops the test on a mismatch, as the comparison below is built on this figure.
        ASSERT_EQ (rig.pipeline.getLatencySamples(), c.latency);

        // Sized from the latency so that 3000 samples of real input come out at every rate; a
        // fixed short length would compare little but the silence before the delayed signal at the
        // high rates.
        const auto input = noise (2, c.latency + 3000);
        EXPECT_LT (largestDifference (rig.render (input, 512), delayed (input, c.latency)), kExact);
    }
}

// With no drift the wet read sits at the same delay as the dry one. Mix, width and bypass then
// only blend or steer two equal signals, which is why one expected output serves all cases.
TEST (Pipeline, AtZeroDriftTheOutputIsTheDelayedInputWhateverTheOtherSettings)
{
    struct Case
    {
        const char* name;
        Params params;
        int channels;
    };
    const Case cases[] = {
        { "defaults", driftless ({}), 2 },
        { "tape, fastest, full flutter",
          { .amount = 0.0f,
            .mode = DriftMode::tape,
            .rateHz = 3.0f,
            .flutter = 100.0f,
            .stereo = 100.0f,
            .mix = 100.0f },
          2 },
        { "vinyl, slowest, full width",
          { .amount = 0.0f,
            .mode = DriftMode::vinyl,
            .rateHz = 0.05f,
            .flutter = 100.0f,
            .stereo = 100.0f,
            .mix = 100.0f },
          2 },
        { "half mix",
          { .amount = 0.0f,
            .mode = DriftMode::vinyl,
            .rateHz = 1.0f,
            .flutter = 50.0f,
            .stereo = 50.0f,
            .mix = 37.0f },
          2 },
        { "no mix",
          { .amount = 0.0f,
            .mode = DriftMode::tape,
            .rateHz = 2.0f,
            .flutter = 0.0f,
            .stereo = 0.0f,
            .mix = 0.0f },
          2 },
        { "bypassed",
          { .amount = 0.0f,
            .mode = DriftMode::tape,
            .rateHz = 2.0f,
            .flutter = 100.0f,
            .stereo = 100.0f,
            .mix = 100.0f,
            .bypass = true },
          2 },
        { "mono",
          { .amount = 0.0f,
            .mode = DriftMode::tape,
            .rateHz = 3.0f,
            .flutter = 100.0f,
            .stereo = 100.0f,
            .mix = 60.0f },
          1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PipelineRig rig (c.channels, 48000.0, 480, c.params);
        const auto input = noise (c.channels, 48000);
        // 2040 samples is the latency at 48 kHz from the table above; it does not depend on the
        // settings.
        EXPECT_LT (largestDifference (rig.render (input, 480), delayed (input, 2040)), kExact);
    }
}

TEST (Pipeline, ZeroMixGivesTheDelayedDryInputAtAnyDrift)
{
    for (auto mode : { DriftMode::tape, DriftMode::vinyl })
    {
        SCOPED_TRACE (static_cast<int> (mode));
        PipelineRig rig (2, 48000.0, 256,
                         { .amount = 100.0f,
                           .mode = mode,
                           .rateHz = 3.0f,
                           .flutter = 100.0f,
                           .stereo = 100.0f,
                           .mix = 0.0f });
        const auto input = noise (2, 20000);
        EXPECT_LT (largestDifference (rig.render (input, 256), delayed (input, 2040)), kExact);
    }

    // The same drift at full mix is audibly different, so the check above can fail.
    PipelineRig wet (2, 48000.0, 256,
                     { .amount = 100.0f,
                       .mode = DriftMode::vinyl,
                       .rateHz = 3.0f,
                       .flutter = 100.0f,
                       .stereo = 100.0f,
                       .mix = 100.0f });
    const auto input = noise (2, 20000);
    // Compares against the same delayed input as above with only the mix raised, and the bound is
    // far above kExact, so a pipeline that ignored the drift would fail here.
    EXPECT_GT (largestDifference (wet.render (input, 256), delayed (input, 2040)), 0.1f);
}

TEST (Pipeline, ZeroWidthMovesBothChannelsTogether)
{
    auto same = sine (1, 30000, 441.0, 48000.0);
    // Both channels carry the same samples, so any difference between the outputs can come only
    // from the channels being moved differently.
    same.push_back (same[0]);

    for (float width : { 0.0f, 100.0f })
    {
        SCOPED_TRACE (width);
        PipelineRig rig (2, 48000.0, 512,
                         { .amount = 100.0f,
                           .mode = DriftMode::tape,
                           .rateHz = 2.0f,
                           .flutter = 50.0f,
                           .stereo = width,
                           .mix = 100.0f });
        const auto out = rig.render (same, 512);
        // At zero width the two must agree bit for bit. Full width is the counter-check: it shows
        // that the comparison can tell separate motions apart.
        if (width == 0.0f)
            EXPECT_EQ (out[0], out[1]);
        else
            EXPECT_GT (largestDifference (out[0], out[1]), 0.01f);
    }
}

TEST (Pipeline, MonoFollowsStreamA)
{
    const Params wide{ .amount = 80.0f,
                       .mode = DriftMode::tape,
                       .rateHz = 2.5f,
                       .flutter = 100.0f,
                       .stereo = 100.0f,
                       .mix = 70.0f };
    // The defaults and a setting with wide stereo, strong flutter and a partial mix: the width
    // must not reach the first channel in either.
    for (const auto& params : { Params{}, wide })
    {
        PipelineRig mono (1, 48000.0, 512, params);
        PipelineRig stereo (2, 48000.0, 512, params);
        const auto input = noise (2, 30000);

        // The mono rig gets the first channel of the stereo input alone, and its output must equal
        // the stereo rig's first channel exactly, so the second channel must not influence it.
        const auto monoOut = mono.render ({ input[0] }, 512);
        const auto stereoOut = stereo.render (input, 512);
        EXPECT_EQ (monoOut[0], stereoOut[0]);
    }
}

TEST (Pipeline, BypassByParameterHostOrBothIsIdenticalAndFadesLinearly)
{
    struct FadeCase
    {
        double sampleRate;
        int fadeSamples; // floor (0.03 × rate)
    };
    const FadeCase cases[] = { { 44100.0, 1323 }, { 48000.0, 1440 }, { 96000.0, 2880 } };

    enum class Way
    {
        parameter,
        host,
        both
    };

    constexpr int kBlock = 512;
    // Bypass engages at sample 8 × 512 = 4096, just past the longest latency here (4040 at 96
    // kHz), so the fade works on real signal at every rate. Release comes at sample 10240, after
    // even the 2880-sample fade has ended at 6976, and leaves 6144 samples for the fade back.
    constexpr int kEngageBlock = 8;
    constexpr int kReleaseBlock = 20;
    const Params drifting{ .amount = 100.0f,
                           .mode = DriftMode::tape,
                           .rateHz = 3.0f,
                           .flutter = 100.0f,
                           .stereo = 100.0f,
                           .mix = 100.0f };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        const int total = 32 * kBlock;
        const auto input = noise (2, total);
        const int latency = PipelineRig (2, c.sampleRate, kBlock).pipeline.getLatencySamples();
        const auto dry = delayed (input, latency);

        // Never bypassed. It stands for the wet signal throughout, also after the release, which
        // holds only if the motion keeps running while the other rigs are bypassed.
        PipelineRig reference (2, c.sampleRate, kBlock, drifting);
        const auto wet = reference.render (input, kBlock);

        std::vector<Signal> outputs;
        for (auto way : { Way::parameter, Way::host, Way::both })
        {
            PipelineRig rig (2, c.sampleRate, kBlock, drifting);
            auto io = input;
            for (int block = 0; block * kBlock < total; ++block)
            {
                const bool engaged = block >= kEngageBlock && block < kReleaseBlock;
                auto params = drifting;
                // Each way raises only its own flag: `host` leaves the parameter off here,
                // `parameter` leaves the host flag off in the call below, and `both` raises the
                // two together.
                params.bypass = engaged && way != Way::host;
                // Set before the block is processed, so the change lands on the block's first
                // sample; the fade positions below count from there.
                rig.set (params);
                rig.processRange (io, block * kBlock, kBlock, engaged && way != Way::parameter);
            }
            outputs.push_back (io);
        }
        // Exact equality: which flag asked for the bypass must not show in the audio, and two
        // flags at once must not fade twice.
        EXPECT_EQ (outputs[0], outputs[1]);
        EXPECT_EQ (outputs[0], outputs[2]);

        // out = wet + (dry − wet) × g, g moving linearly by 1 / fadeSamples per sample from each change.
        const auto& out = outputs[0];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                // Both counts are negative before their change. The first sample of a changed
                // block already carries one step, hence the + 1 below: at 48 kHz g is 1 / 1440 at
                // sample 4096 and reaches 1 at sample 5535.
                const int sinceEngage = i - kEngageBlock * kBlock;
                const int sinceRelease = i - kReleaseBlock * kBlock;
                double g = 0.0;
                // The release is tested first because a sample after it is also after the
                // engagement. Starting from 1 is right only because the fade in has finished by
                // then.
                if (sinceRelease >= 0)
                    g = std::max (0.0, 1.0 - (sinceRelease + 1) / (double) c.fadeSamples);
                else if (sinceEngage >= 0)
                    g = std::min (1.0, (sinceEngage + 1) / (double) c.fadeSamples);

                const double expected = wet[(size_t) ch][(size_t) i] +
                                        (dry[(size_t) ch][(size_t) i] - wet[(size_t) ch][(size_t) i]) * g;
                // The smoother adds its float step each sample: over a few thousand steps that drifts
                // by up to about 1e-4 of the full ramp, still far below one step (1 / 1323).
                ASSERT_NEAR (out[(size_t) ch][(size_t) i], expected, 1.0e-4)
                    << "channel " << ch << ", sample " << i;
            }

        // The engaged stretch after the fade is the delayed input itself, and the latency never moved.
        const size_t settled = (size_t) kEngageBlock * (size_t) kBlock + (size_t) c.fadeSamples;
        // At 48 kHz this is samples 5536 to 10240, where only the dry signal may be left.
        EXPECT_LT (largestDifference (out[0], dry[0], settled, (size_t) (kReleaseBlock * kBlock)), kExact);
        // Shortly before the fade ends some wet signal must still be heard: at 48 kHz g is about
        // 0.86 at 200 samples before the end, so a fade that is much too short fails here.
        EXPECT_GT (largestDifference (out[0], dry[0], settled - 200, settled - 100), 0.01f);
    }
}

TEST (Pipeline, ModeSwitchCrossfadesTheMotionOverPointFifteenSeconds)
{
    constexpr int kBlock = 480;
    // The switch falls at sample 4800, past the latency of 2040, so real signal is playing when it
    // happens. The crossfade takes 15 blocks and ends at sample 12000, which leaves another 15
    // blocks to compare with Vinyl.
    constexpr int kSwitchBlock = 10;
    constexpr int kCrossfade = 7200; // floor (0.15 × 48000)
    const Params tape{ .amount = 100.0f,
                       .mode = DriftMode::tape,
                       .rateHz = 1.0f,
                       .flutter = 50.0f,
                       .stereo = 50.0f,
                       .mix = 100.0f };
    auto vinyl = tape;
    vinyl.mode = DriftMode::vinyl;

    const auto input = noise (2, 40 * kBlock);
    // The two references hold one mode from the start; the switched output must match the first
    // before the change and the second after the crossfade.
    const auto tapeOut = PipelineRig (2, 48000.0, kBlock, tape).render (input, kBlock);
    const auto vinylOut = PipelineRig (2, 48000.0, kBlock, vinyl).render (input, kBlock);

    PipelineRig switching (2, 48000.0, kBlock, tape);
    auto io = input;
    for (int block = 0; block < 40; ++block)
    {
        if (block == kSwitchBlock)
            switching.set (vinyl);
        switching.processRange (io, block * kBlock, kBlock);
    }

    // All four generators always run, so once the blend arrives the output is Vinyl's exactly.
    const size_t start = (size_t) kSwitchBlock * (size_t) kBlock;
    const size_t arrived = start + (size_t) kCrossfade;
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (largestDifference (io[(size_t) ch], tapeOut[(size_t) ch], 0, start), 0.0f);
        // Some difference from Vinyl must remain in the last stretch before the arrival, so a
        // crossfade that ends well before its time is caught.
        EXPECT_GT (largestDifference (io[(size_t) ch], vinylOut[(size_t) ch], arrived - 500, arrived - 1),
                   0.0f);
        // Exact, not merely close: the blend must land on its end value, and the Vinyl generators
        // must have advanced during the Tape stretch as if they had been heard.
        EXPECT_EQ (largestDifference (io[(size_t) ch], vinylOut[(size_t) ch], arrived), 0.0f);
    }
}

TEST (Pipeline, LongBlocksEqualTheSameAudioInPreparedSizeBlocks)
{
    constexpr int kPrepared = 256;
    // The extra 77 samples make the total no multiple of any block size used, so the last host
    // block is a short one.
    const auto input = noise (2, 40 * kPrepared + 77);

    // Host block sizes: twice the prepared size, and one that does not divide into it.
    for (int hostBlock : { 2 * kPrepared, 3 * kPrepared + 100 })
    {
        SCOPED_TRACE (hostBlock);
        PipelineRig longBlocks (2, 48000.0, kPrepared);
        PipelineRig shortBlocks (2, 48000.0, kPrepared);

        auto a = input, b = input;
        const int total = (int) input[0].size();
        // The index counts host blocks and picks the settings. Both sizes give more than the seven
        // blocks needed to reach the mix change at 4 and the bypass at 6: 21 blocks of 512, or 12
        // of 868.
        for (int start = 0, index = 0; start < total; start += hostBlock, ++index)
        {
            // A parameter move and a bypass toggle between host blocks reach both the same way.
            const Params params{ .amount = index % 2 == 0 ? 30.0f : 90.0f,
                                 .mode = index % 3 == 0 ? DriftMode::vinyl : DriftMode::tape,
                                 .rateHz = 1.5f,
                                 .flutter = 40.0f,
                                 .stereo = 70.0f,
                                 .mix = index == 4 ? 50.0f : 100.0f,
                                 .bypass = index == 6 };
            // Both rigs take new values once per host block, so the short one sees no change
            // between the pieces of one host block.
            longBlocks.set (params);
            shortBlocks.set (params);
            const int length = std::min (hostBlock, total - start);
            longBlocks.processRange (a, start, length);
            // The pieces restart at each host block's start: 868 samples go in as 256, 256, 256
            // and 100.
            for (int piece = 0; piece < length; piece += kPrepared)
                shortBlocks.processRange (b, start + piece, std::min (kPrepared, length - piece));
        }
        // Exact equality means the place where a long block is split must leave no trace, in the
        // motion, in the fades or in the delay lines.
        EXPECT_EQ (a, b);
    }
}

TEST (Pipeline, ResetReproducesTheOutputRightAfterPrepare)
{
    for (const auto& params : TolvinTest::kResetCases)
    {
        PipelineRig rig (2, 44100.0, 300, params);
        const auto input = noise (2, 20000);
        const auto first = rig.render (input, 300);
        // Called on the pipeline itself, so the rig keeps the same parameters for the second
        // render.
        rig.pipeline.reset();
        // Exact equality needs everything the first render moved to be back at its start: the
        // delay lines' contents, the generators and any ramp under way.
        EXPECT_EQ (rig.render (input, 300), first);
    }
}

TEST (Pipeline, OutOfRangeValuesAreClampedToTheirRange)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr auto kTape = DriftMode::tape, kVinyl = DriftMode::vinyl;
    constexpr auto kPastVinyl = static_cast<DriftMode> (7); // only a cast makes one
    struct Case
    {
        const char* name;
        // `given` goes in as it is and `meant` is the in-range setting it must act as. A value
        // past a bound maps to that bound; NaN maps to the lower one, so the rate becomes 0.05 and
        // the percentages 0.
        Params given, meant;
    };
    const Case cases[] = {
        { "slow rate",
          { .amount = 80, .mode = kVinyl, .rateHz = 0.01f, .flutter = 15, .stereo = 15, .mix = 100 },
          { .amount = 80, .mode = kVinyl, .rateHz = 0.05f, .flutter = 15, .stereo = 15, .mix = 100 } },
        { "fast rate",
          { .amount = 80, .mode = kTape, .rateHz = 10.0f, .flutter = 15, .stereo = 15, .mix = 100 },
          { .amount = 80, .mode = kTape, .rateHz = 3.0f, .flutter = 15, .stereo = 15, .mix = 100 } },
        { "high amount",
          { .amount = 150, .mode = kVinyl, .rateHz = 1.0f, .flutter = 50, .stereo = 50, .mix = 100 },
          { .amount = 100, .mode = kVinyl, .rateHz = 1.0f, .flutter = 50, .stereo = 50, .mix = 100 } },
        { "negative amount",
          { .amount = -20, .mode = kVinyl, .rateHz = 1.0f, .flutter = 50, .stereo = 50, .mix = 100 },
          { .amount = 0, .mode = kVinyl, .rateHz = 1.0f, .flutter = 50, .stereo = 50, .mix = 100 } },
        { "flutter and width",
          { .amount = 60, .mode = kTape, .rateHz = 2.0f, .flutter = 300, .stereo = -40, .mix = 100 },
          { .amount = 60, .mode = kTape, .rateHz = 2.0f, .flutter = 100, .stereo = 0, .mix = 100 } },
        { "mix",
          { .amount = 60, .mode = kTape, .rateHz = 2.0f, .flutter = 30, .stereo = 30, .mix = 180 },
          { .amount = 60, .mode = kTape, .rateHz = 2.0f, .flutter = 30, .stereo = 30, .mix = 100 } },
        { "mode index",
          { .amount = 60, .mode = kPastVinyl, .rateHz = 2.0f, .flutter = 30, .stereo = 30, .mix = 100 },
          { .amount = 60, .mode = kVinyl, .rateHz = 2.0f, .flutter = 30, .stereo = 30, .mix = 100 } },
        { "not a number",
          { .amount = kNaN, .mode = kVinyl, .rateHz = kNaN, .flutter = kNaN, .stereo = kNaN, .mix = kNaN },
          { .amount = 0, .mode = kVinyl, .rateHz = 0.05f, .flutter = 0, .stereo = 0, .mix = 0 } },
    };

    // Drives the pipeline directly, because PipelineRig passes its values through heldByParameter,
    // whose normalised round trip would bring them into range before the pipeline saw them.
    auto renderWith = [] (const Params& params)
    {
        Tolvin::DriftPipeline pipeline;
        pipeline.prepare (48000.0, 512, 2, Params{});
        auto io = noise (2, 16 * 512);
        // The length is a whole number of blocks, so the fixed 512 never runs past the end.
        for (int start = 0; start < (int) io[0].size(); start += 512)
        {
            float* pointers[] = { io[0].data() + start, io[1].data() + start };
            juce::AudioBuffer<float> buffer (pointers, 2, 512);
            // From the defaults to the case's values after two blocks: the targets are clamped too.
            pipeline.process (buffer, start < 1024 ? Params{} : params, false);
        }
        return io;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The whole outputs must be equal, including the stretch just after the change: a target
        // clamped only after its ramp had begun would show there.
        EXPECT_EQ (renderWith (c.given), renderWith (c.meant));
    }
}

TEST (Pipeline, DoesNothingBeforePrepareOrOnAnEmptyBuffer)
{
    auto io = noise (2, 3000);
    const auto input = io;
    // Works in place on the first `length` samples of the shared `io`, so each call below sees
    // what the one before it left there.
    auto process = [&io] (Tolvin::DriftPipeline& pipeline, int length)
    {
        float* pointers[] = { io[0].data(), io[1].data() };
        juce::AudioBuffer<float> buffer (pointers, 2, length);
        pipeline.process (buffer, {}, false);
    };

    Tolvin::DriftPipeline unprepared;
    process (unprepared, 3000);
    // The buffer must be left as it was, not silenced; the second half below also relies on `io`
    // still holding the input.
    EXPECT_EQ (io, input);
    EXPECT_EQ (unprepared.getLatencySamples(), 0);

    // An empty block advances nothing: the audio afterwards is as if it never came.
    Tolvin::DriftPipeline a, b;
    a.prepare (48000.0, 3000, 2, {});
    b.prepare (48000.0, 3000, 2, {});
    process (a, 0);
    // 3000 samples exceed the latency of 2040, so the comparison covers delayed signal and not
    // only the silence before it.
    process (a, 3000);
    const auto afterEmpty = io;
    // The first pipeline wrote over `io`, so the input is put back to give the second one the same
    // audio.
    io = input;
    process (b, 3000);
    EXPECT_EQ (io, afterEmpty);
}
