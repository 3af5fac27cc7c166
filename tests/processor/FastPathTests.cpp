// The signal path's fast paths against what they stand in for, at every factory preset: the AVX2
// build against the baseline, and silence over a silent history against processing it in full. Both
// must give the same bits, the sign of zero included, and leave the same state behind, which the
// audio after each change shows.
#include "dsp/kernels/SimdPath.h"
#include "dsp/PipelineRig.h"
#include "processor/FactoryPresets.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace TolvinTest;

namespace
{
using Tolvin::SimdPath::Choice;
using Tolvin::SimdPath::Path;

// A rig whose pipeline was prepared on the chosen vector path.
std::unique_ptr<PipelineRig> rigOn (Choice choice, int channels, double sampleRate, int blockSize,
                                    const Params& initial)
{
    Tolvin::SimdPath::setChoice (choice);
    auto rig = std::make_unique<PipelineRig> (channels, sampleRate, blockSize, initial);
    Tolvin::SimdPath::setChoice (Choice::automatic);
    return rig;
}

const Params& presetSettings (size_t index)
{
    return Tolvin::tolvinPresets()[index % Tolvin::tolvinPresets().size()].settings;
}

// What happens from the first block that starts at or after `at`.
struct Event
{
    int at;
    Params settings;
    bool hostBypassed;
};

// Two rigs rendering the same input and events in step, block by block.
struct InStep
{
    Signal first, second;
    int stateDiffersAfter = -1; // the first block (its first sample) after which the states differ
};

InStep renderInStep (PipelineRig& a, PipelineRig& b, const Signal& input, int blockSize,
                     const std::vector<Event>& events)
{
    InStep out{ input, input };
    bool bypassed = false;
    size_t next = 0;
    const int total = (int) input[0].size();
    for (int start = 0; start < total; start += blockSize)
    {
        for (; next < events.size() && events[next].at <= start; ++next)
        {
            a.set (events[next].settings);
            b.set (events[next].settings);
            bypassed = events[next].hostBypassed;
        }
        const int length = std::min (blockSize, total - start);
        a.processRange (out.first, start, length, bypassed);
        b.processRange (out.second, start, length, bypassed);
        if (out.stateDiffersAfter < 0 && !a.pipeline.sameStateAs (b.pipeline))
            out.stateDiffersAfter = start;
    }
    return out;
}

struct Layout
{
    int channels;
    double sampleRate;
    int blockSize; // 37 leaves a remainder in every batch of motion
};
constexpr Layout kLayouts[] = { { 2, 48000.0, 512 }, { 2, 44100.0, 37 }, { 1, 96000.0, 2048 } };
constexpr int kPathLength = 30000;
}

TEST (FastPaths, TheAvx2BuildGivesTheBaselinesBits)
{
    // The best path is AVX2 exactly where the CPU offers it, and it gives the baseline's bits and
    // state. Each preset, then half way through the next one's settings: every smoother ramps, and
    // between presets of different modes the two characters crossfade. Then the host's bypass: the
    // generators advance with nothing formed from them.
    for (size_t preset = 0; preset < Tolvin::tolvinPresets().size(); ++preset)
        for (const auto& layout : kLayouts)
        {
            SCOPED_TRACE (testing::Message()
                          << "preset " << preset << ", " << layout.channels << " channels, "
                          << layout.sampleRate << " Hz, block " << layout.blockSize);
            const std::vector<Event> events{ { kPathLength / 2, presetSettings (preset + 1), false },
                                             { 3 * kPathLength / 4, presetSettings (preset + 1), true } };
            const auto input = noise (layout.channels, kPathLength);
            auto on = [&] (Choice choice) {
                return rigOn (choice, layout.channels, layout.sampleRate, layout.blockSize,
                              presetSettings (preset));
            };

            Tolvin::SimdPath::setChoice (Choice::best);
            EXPECT_EQ (Tolvin::SimdPath::chosen() == Path::avx2, Tolvin::SimdPath::avx2Offered());
            Tolvin::SimdPath::setChoice (Choice::baseline);
            EXPECT_EQ (Tolvin::SimdPath::chosen(), Path::baseline);
            Tolvin::SimdPath::setChoice (Choice::automatic);

            const auto best = on (Choice::best), baseline = on (Choice::baseline);
            const auto rendered = renderInStep (*best, *baseline, input, layout.blockSize, events);
            EXPECT_EQ (firstDifferentBits (rendered.first, rendered.second), -1);
            EXPECT_EQ (rendered.stateDiffersAfter, -1);
        }
}

namespace
{
// Noise with silent gaps (exact zeros) of the given lengths, each starting and ending mid-block,
// and what happens during each gap.
struct GapScene
{
    Signal input;
    std::vector<Event> events;
};

GapScene gapScene (int channels, int history, size_t preset)
{
    constexpr int kMusic = 1101; // between gaps: a few blocks, never a whole number of them
    constexpr int kBeforeTheEnd = 200;
    struct Change
    {
        int at; // samples after the gap starts
        Params settings;
        bool hostBypassed;
    };
    struct Gap
    {
        int length;
        std::vector<Change> changes;
    };
    Params otherMode = presetSettings (preset + 1);
    otherMode.mix = 40.0f;
    Params bypassed = presetSettings (preset);
    bypassed.bypass = true;
    Params bypassedAtAnotherMix = bypassed;
    bypassedAtAnotherMix.mix = 70.0f;
    Params halfMix = presetSettings (preset);
    halfMix.mix = 55.0f;

    // Only a chunk that starts once the history is silent is skipped: the changes in the longer gaps
    // come after that, some just before the gap ends, so that their ramps run on into the music.
    const int l4 = 4 * history + 123, l5 = 2 * history + 7, l6 = 3 * history;
    const Gap gaps[] = {
        // Shorter than the history, as long as it, and just longer, bypassed by the host in between.
        { history / 2, { { history / 6, presetSettings (preset), false } } },
        { history, { { history / 3, presetSettings (preset + 2), false } } },
        { history + 1,
          { { history / 3, presetSettings (preset), true },
            { 2 * history / 3, presetSettings (preset), false } } },
        // Much longer: the other mode at a half mix, then the host's bypass just before the end.
        { l4, { { history + 100, otherMode, false }, { l4 - kBeforeTheEnd, otherMode, true } } },
        // Bypassed by the parameter, then a change of mix while the output is all dry.
        { l5, { { history / 3, bypassed, false }, { history + 300, bypassedAtAnotherMix, false } } },
        // The host's bypass, a mix ramp starting in the silence, the bypass leaving just before the end.
        { l6,
          { { history / 3, presetSettings (preset), true },
            { 2 * history, halfMix, true },
            { l6 - kBeforeTheEnd, halfMix, false } } },
    };

    GapScene scene;
    scene.input = noise (channels, kMusic);
    for (const auto& gap : gaps)
    {
        const int start = (int) scene.input[0].size();
        for (const auto& change : gap.changes)
            scene.events.push_back ({ start + change.at, change.settings, change.hostBypassed });
        const auto music = noise (channels, kMusic, start);
        for (int c = 0; c < channels; ++c)
        {
            auto& channel = scene.input[(size_t) c];
            channel.insert (channel.end(), (size_t) gap.length, 0.0f);
            channel.insert (channel.end(), music[(size_t) c].begin(), music[(size_t) c].end());
        }
    }

    // It ends in silence, with a change of settings once the history is silent: the state at the end
    // is the silent path's own.
    const int end = (int) scene.input[0].size();
    scene.events.push_back ({ end + history + 50, presetSettings (preset), false });
    for (auto& channel : scene.input)
        channel.insert (channel.end(), (size_t) (3 * history), 0.0f);
    return scene;
}
}

TEST (FastPaths, SilenceGivesWhatProcessingItGives)
{
    constexpr int kBlockSizes[] = { 512, 333 };
    for (const bool baseline : { false, true })
        for (size_t preset = 0; preset < Tolvin::tolvinPresets().size(); ++preset)
            for (const int channels : { 2, 1 })
                for (const int blockSize : kBlockSizes)
                {
                    SCOPED_TRACE (testing::Message()
                                  << "preset " << preset << ", " << channels << " channels, block "
                                  << blockSize << (baseline ? ", baseline path" : ""));
                    const auto path = baseline ? Choice::baseline : Choice::best;
                    const auto skippingRig =
                        rigOn (path, channels, 48000.0, blockSize, presetSettings (preset));
                    const auto processingRig =
                        rigOn (path, channels, 48000.0, blockSize, presetSettings (preset));
                    auto& skipping = *skippingRig;
                    auto& processing = *processingRig;
                    processing.pipeline.setSilencePath (false);
                    const auto scene = gapScene (channels, skipping.pipeline.getSilentHistory(), preset);

                    // The state must match after every block: a ramp the silence left behind could
                    // otherwise catch up later, unheard.
                    const auto rendered =
                        renderInStep (skipping, processing, scene.input, blockSize, scene.events);
                    EXPECT_EQ (firstDifferentBits (rendered.first, rendered.second), -1);
                    EXPECT_EQ (rendered.stateDiffersAfter, -1);
                    EXPECT_GT (skipping.pipeline.getSilentChunks(), 0);
                    EXPECT_EQ (processing.pipeline.getSilentChunks(), 0);
                }
}

TEST (FastPaths, SilenceIsSkippedOnlyOverASilentHistory)
{
    // A negative zero is not silence: a read over it could give −0 back. A gap shorter than the
    // history is never skipped; after a reset the history is silent at once.
    constexpr int kBlock = 256;
    struct Case
    {
        const char* name;
        float gapValue;
        bool resetFirst;
        bool skipped;
    };
    const Case cases[] = {
        { "zeros after music", 0.0f, false, true },
        { "negative zeros after music", -0.0f, false, false },
        { "zeros after a reset", 0.0f, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PipelineRig rig (2, 48000.0, kBlock, presetSettings (0));
        const int history = rig.pipeline.getSilentHistory();
        auto music = noise (2, kBlock);
        rig.processRange (music, 0, kBlock);
        if (c.resetFirst)
            rig.pipeline.reset();

        Signal gap (2, std::vector<float> ((size_t) (history + 2 * kBlock), c.gapValue));
        int start = 0;
        for (; start < history && !c.resetFirst; start += kBlock)
        {
            rig.processRange (gap, start, kBlock);
            ASSERT_EQ (rig.pipeline.getSilentChunks(), 0) << "skipped at " << start;
        }
        rig.processRange (gap, start, kBlock);
        EXPECT_EQ (rig.pipeline.getSilentChunks() > 0, c.skipped);
    }
}

TEST (FastPaths, NothingDecaysIntoSubnormalsDuringAGap)
{
    // Without the denormal guard a host may leave off: every sample out is zero or normal.
    for (size_t preset = 0; preset < Tolvin::tolvinPresets().size(); ++preset)
    {
        SCOPED_TRACE (preset);
        constexpr int kBlock = 512;
        Tolvin::DriftPipeline pipeline;
        pipeline.prepare (48000.0, kBlock, 2, heldByParameters (presetSettings (preset)));
        auto scene = gapScene (2, pipeline.getSilentHistory(), preset);
        auto& io = scene.input;
        const int total = (int) io[0].size();
        for (int start = 0; start < total; start += kBlock)
        {
            float* pointers[] = { io[0].data() + start, io[1].data() + start };
            juce::AudioBuffer<float> buffer (pointers, 2, std::min (kBlock, total - start));
            pipeline.process (buffer, heldByParameters (presetSettings (preset)), false);
        }
        for (const auto& channel : io)
            for (const float x : channel)
                ASSERT_NE (std::fpclassify (x), FP_SUBNORMAL);
    }
}
