// The signal path as the host hears it: latency, mix, width, bypass, chunking, reset.
#include "common/ProcessorRig.h"
#include "dsp/TolvinPipeline.h"

#include <gtest/gtest.h>
#include <limits>

using namespace TolvinTest;
using Tolvin::DriftMode;

namespace
{
// Within a pure delay the dry read is the sample itself plus the table's rounding residue
// (below 1e-16 per tap), far inside float rounding of unit-level signals.
constexpr float kExact = 1.0e-6f;

struct LatencyCase
{
    double sampleRate;
    int latency; // round (40 + 2000 × rate / 48000)
};
constexpr LatencyCase kLatencyCases[] = { { 22050.0, 959 },  { 32000.0, 1373 }, { 44100.0, 1878 },
                                          { 48000.0, 2040 }, { 88200.0, 3715 }, { 96000.0, 4040 },
                                          { 192000.0, 8040 } };

Settings driftless (Settings s)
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
        auto p = makeProcessor (2, c.sampleRate, 512, driftless ({}));
        ASSERT_EQ (p->getLatencySamples(), c.latency);
        EXPECT_DOUBLE_EQ (p->getTailLengthSeconds(), c.latency / c.sampleRate);

        const auto input = noise (2, c.latency + 3000);
        EXPECT_LT (largestDifference (render (*p, input, 512), delayed (input, c.latency)), kExact);
    }
}

TEST (Pipeline, AtZeroDriftTheOutputIsTheDelayedInputWhateverTheOtherSettings)
{
    struct Case
    {
        const char* name;
        Settings settings;
        int channels;
    };
    // Fields: amount, mode, rate, flutter, width, mix, bypass.
    const Case cases[] = {
        { "defaults", driftless ({}), 2 },
        { "tape, fastest, full flutter", { 0.0f, 0, 3.0f, 100.0f, 100.0f, 100.0f, false }, 2 },
        { "vinyl, slowest, full width", { 0.0f, 1, 0.05f, 100.0f, 100.0f, 100.0f, false }, 2 },
        { "half mix", { 0.0f, 1, 1.0f, 50.0f, 50.0f, 37.0f, false }, 2 },
        { "no mix", { 0.0f, 0, 2.0f, 0.0f, 0.0f, 0.0f, false }, 2 },
        { "bypassed", { 0.0f, 0, 2.0f, 100.0f, 100.0f, 100.0f, true }, 2 },
        { "mono", { 0.0f, 0, 3.0f, 100.0f, 100.0f, 60.0f, false }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (c.channels, 48000.0, 480, c.settings);
        const auto input = noise (c.channels, 48000);
        EXPECT_LT (largestDifference (render (*p, input, 480), delayed (input, 2040)), kExact);
    }
}

TEST (Pipeline, ZeroMixGivesTheDelayedDryInputAtAnyDrift)
{
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        auto p = makeProcessor (2, 48000.0, 256, { 100.0f, mode, 3.0f, 100.0f, 100.0f, 0.0f, false });
        const auto input = noise (2, 20000);
        EXPECT_LT (largestDifference (render (*p, input, 256), delayed (input, 2040)), kExact);
    }

    // The same drift at full mix is audibly different, so the check above can fail.
    auto wet = makeProcessor (2, 48000.0, 256, { 100.0f, 1, 3.0f, 100.0f, 100.0f, 100.0f, false });
    const auto input = noise (2, 20000);
    EXPECT_GT (largestDifference (render (*wet, input, 256), delayed (input, 2040)), 0.1f);
}

TEST (Pipeline, ZeroWidthMovesBothChannelsTogether)
{
    auto same = sine (1, 30000, 441.0, 48000.0);
    same.push_back (same[0]);

    for (float width : { 0.0f, 100.0f })
    {
        SCOPED_TRACE (width);
        auto p = makeProcessor (2, 48000.0, 512, { 100.0f, 0, 2.0f, 50.0f, width, 100.0f, false });
        const auto out = render (*p, same, 512);
        if (width == 0.0f)
            EXPECT_EQ (out[0], out[1]);
        else
            EXPECT_GT (largestDifference (out[0], out[1]), 0.01f);
    }
}

TEST (Pipeline, MonoFollowsStreamA)
{
    for (const auto& s : { Settings{}, Settings{ 80.0f, 0, 2.5f, 100.0f, 100.0f, 70.0f, false } })
    {
        auto mono = makeProcessor (1, 48000.0, 512, s);
        auto stereo = makeProcessor (2, 48000.0, 512, s);
        const auto input = noise (2, 30000);

        const auto monoOut = render (*mono, { input[0] }, 512);
        const auto stereoOut = render (*stereo, input, 512);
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
    constexpr int kEngageBlock = 8;
    constexpr int kReleaseBlock = 20;
    const Settings drifting{ 100.0f, 0, 3.0f, 100.0f, 100.0f, 100.0f, false };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        const int total = 32 * kBlock;
        const auto input = noise (2, total);
        const int latency = makeProcessor (2, c.sampleRate, kBlock)->getLatencySamples();
        const auto dry = delayed (input, latency);

        auto reference = makeProcessor (2, c.sampleRate, kBlock, drifting);
        const auto wet = render (*reference, input, kBlock);

        std::vector<Signal> outputs;
        for (auto way : { Way::parameter, Way::host, Way::both })
        {
            auto p = makeProcessor (2, c.sampleRate, kBlock, drifting);
            auto io = input;
            for (int block = 0; block * kBlock < total; ++block)
            {
                const bool engaged = block >= kEngageBlock && block < kReleaseBlock;
                setParameter (*p, Tolvin::ParamIDs::bypass, engaged && way != Way::host ? 1.0f : 0.0f);
                const auto call =
                    engaged && way != Way::parameter ? Call::processBlockBypassed : Call::processBlock;
                processRange (*p, io, block * kBlock, kBlock, call);
            }
            outputs.push_back (io);
        }
        EXPECT_EQ (outputs[0], outputs[1]);
        EXPECT_EQ (outputs[0], outputs[2]);

        // out = wet + (dry − wet) × g, g moving linearly by 1 / fadeSamples per sample from each change.
        const auto& out = outputs[0];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                const int sinceEngage = i - kEngageBlock * kBlock;
                const int sinceRelease = i - kReleaseBlock * kBlock;
                double g = 0.0;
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
        EXPECT_LT (largestDifference (out[0], dry[0], settled, (size_t) (kReleaseBlock * kBlock)), kExact);
        EXPECT_GT (largestDifference (out[0], dry[0], settled - 200, settled - 100), 0.01f);
    }
}

TEST (Pipeline, ModeSwitchCrossfadesTheMotionOverPointFifteenSeconds)
{
    constexpr int kBlock = 480;
    constexpr int kSwitchBlock = 10;
    constexpr int kCrossfade = 7200; // floor (0.15 × 48000)
    const Settings tape{ 100.0f, 0, 1.0f, 50.0f, 50.0f, 100.0f, false };
    Settings vinyl = tape;
    vinyl.mode = 1;

    const auto input = noise (2, 40 * kBlock);
    auto alwaysTape = makeProcessor (2, 48000.0, kBlock, tape);
    auto alwaysVinyl = makeProcessor (2, 48000.0, kBlock, vinyl);
    const auto tapeOut = render (*alwaysTape, input, kBlock);
    const auto vinylOut = render (*alwaysVinyl, input, kBlock);

    auto switching = makeProcessor (2, 48000.0, kBlock, tape);
    auto io = input;
    for (int block = 0; block < 40; ++block)
    {
        if (block == kSwitchBlock)
            setParameter (*switching, Tolvin::ParamIDs::driftMode, 1.0f);
        processRange (*switching, io, block * kBlock, kBlock);
    }

    // All four generators always run, so once the blend arrives the output is Vinyl's exactly.
    const size_t start = (size_t) kSwitchBlock * (size_t) kBlock;
    const size_t arrived = start + (size_t) kCrossfade;
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (largestDifference (io[(size_t) ch], tapeOut[(size_t) ch], 0, start), 0.0f);
        EXPECT_GT (largestDifference (io[(size_t) ch], vinylOut[(size_t) ch], arrived - 500, arrived - 1),
                   0.0f);
        EXPECT_EQ (largestDifference (io[(size_t) ch], vinylOut[(size_t) ch], arrived), 0.0f);
    }
}

TEST (Pipeline, LongBlocksEqualTheSameAudioInPreparedSizeBlocks)
{
    constexpr int kPrepared = 256;
    const auto input = noise (2, 40 * kPrepared + 77);

    // Host block sizes: twice the prepared size, and one that does not divide into it.
    for (int hostBlock : { 2 * kPrepared, 3 * kPrepared + 100 })
    {
        SCOPED_TRACE (hostBlock);
        auto longBlocks = makeProcessor (2, 48000.0, kPrepared);
        auto shortBlocks = makeProcessor (2, 48000.0, kPrepared);

        auto a = input, b = input;
        const int total = (int) input[0].size();
        for (int start = 0, index = 0; start < total; start += hostBlock, ++index)
        {
            // A parameter move and a bypass toggle between host blocks reach both the same way.
            const Settings s{ index % 2 == 0 ? 30.0f : 90.0f,
                              index % 3 == 0 ? 1 : 0,
                              1.5f,
                              40.0f,
                              70.0f,
                              index == 4 ? 50.0f : 100.0f,
                              index == 6 };
            apply (*longBlocks, s);
            apply (*shortBlocks, s);
            const int length = std::min (hostBlock, total - start);
            processRange (*longBlocks, a, start, length);
            for (int piece = 0; piece < length; piece += kPrepared)
                processRange (*shortBlocks, b, start + piece, std::min (kPrepared, length - piece));
        }
        EXPECT_EQ (a, b);
    }
}

TEST (Pipeline, ResetReproducesTheOutputRightAfterPrepare)
{
    for (const auto& s : { Settings{}, Settings{ 100.0f, 0, 3.0f, 100.0f, 100.0f, 40.0f, false },
                           Settings{ 60.0f, 1, 0.3f, 20.0f, 80.0f, 100.0f, true } })
    {
        auto p = makeProcessor (2, 44100.0, 300, s);
        const auto input = noise (2, 20000);
        const auto first = render (*p, input, 300);
        p->reset();
        EXPECT_EQ (render (*p, input, 300), first);
    }
}

TEST (Pipeline, OutOfRangeValuesAreClampedToTheirRange)
{
    using Params = Tolvin::DriftPipeline::Params;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr auto kTape = DriftMode::tape, kVinyl = DriftMode::vinyl;
    constexpr auto kPastVinyl = static_cast<DriftMode> (7); // only a cast makes one
    struct Case
    {
        const char* name;
        Params given, meant; // fields: amount, mode, rate, flutter, width, mix, bypass
    };
    const Case cases[] = {
        { "slow rate", { 80, kVinyl, 0.01f, 15, 15, 100, false }, { 80, kVinyl, 0.05f, 15, 15, 100, false } },
        { "fast rate", { 80, kTape, 10.0f, 15, 15, 100, false }, { 80, kTape, 3.0f, 15, 15, 100, false } },
        { "high amount",
          { 150, kVinyl, 1.0f, 50, 50, 100, false },
          { 100, kVinyl, 1.0f, 50, 50, 100, false } },
        { "negative amount",
          { -20, kVinyl, 1.0f, 50, 50, 100, false },
          { 0, kVinyl, 1.0f, 50, 50, 100, false } },
        { "flutter and width",
          { 60, kTape, 2.0f, 300, -40, 100, false },
          { 60, kTape, 2.0f, 100, 0, 100, false } },
        { "mix", { 60, kTape, 2.0f, 30, 30, 180, false }, { 60, kTape, 2.0f, 30, 30, 100, false } },
        { "mode index",
          { 60, kPastVinyl, 2.0f, 30, 30, 100, false },
          { 60, kVinyl, 2.0f, 30, 30, 100, false } },
        { "not a number",
          { kNaN, kVinyl, kNaN, kNaN, kNaN, kNaN, false },
          { 0, kVinyl, 0.05f, 0, 0, 0, false } },
    };

    auto renderWith = [] (const Params& params)
    {
        Tolvin::DriftPipeline pipeline;
        pipeline.prepare (48000.0, 512, 2, Params{});
        auto io = noise (2, 16 * 512);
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
        EXPECT_EQ (renderWith (c.given), renderWith (c.meant));
    }
}

TEST (Pipeline, DoesNothingBeforePrepareOrOnAnEmptyBuffer)
{
    auto io = noise (2, 3000);
    const auto input = io;
    auto process = [&io] (Tolvin::DriftPipeline& pipeline, int length)
    {
        float* pointers[] = { io[0].data(), io[1].data() };
        juce::AudioBuffer<float> buffer (pointers, 2, length);
        pipeline.process (buffer, {}, false);
    };

    Tolvin::DriftPipeline unprepared;
    process (unprepared, 3000);
    EXPECT_EQ (io, input);
    EXPECT_EQ (unprepared.getLatencySamples(), 0);

    // An empty block advances nothing: the audio afterwards is as if it never came.
    Tolvin::DriftPipeline a, b;
    a.prepare (48000.0, 3000, 2, {});
    b.prepare (48000.0, 3000, 2, {});
    process (a, 0);
    process (a, 3000);
    const auto afterEmpty = io;
    io = input;
    process (b, 3000);
    EXPECT_EQ (io, afterEmpty);
}
