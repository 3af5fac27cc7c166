// The processor hands the signal path what the host set: its parameters' values as the framework
// leaves them, the host's bypass, its layout's channels. Its output is the pipeline's as
// tests/dsp/PipelineRig.h drives it, sample for sample, so the signal path's own tests hold for the
// plug-in as it ships, with the figures they gave when they ran through the processor.
#include "common/ProcessorRig.h"
#include "common/ResetCases.h"
#include "dsp/PipelineRig.h"

#include <gtest/gtest.h>

using namespace TolvinTest;
using Tolvin::DriftMode;

namespace
{
struct Step
{
    Settings settings;
    Call call = Call::processBlock;
};

struct PathCase
{
    const char* name;
    int channels;
    double sampleRate;
    // The block size given at prepare, and the length of the calls that follow. The host's may be
    // the longer: in the last case 868 samples arrive where 256 were prepared.
    int preparedBlock, hostBlock;
    std::vector<Step> steps; // one per host block, cycled
};

// Reads the parameters back after they were set, so the result carries whatever rounding and
// snapping they applied.
Settings valuesHeldBy (TheTolvinAudioProcessor& p)
{
    return Tolvin::paramsFrom ([&p] (Tolvin::ParamIndex index) { return valueOf (p, Tolvin::idOf (index)); });
}
}

TEST (ProcessorPath, ParametersHoldWhatThePipelineRigFeeds)
{
    // Every value the signal path's tests set, and the range's ends.
    struct Case
    {
        Tolvin::ParamIndex parameter;
        std::vector<float> values;
    };
    const std::vector<float> percentages{ 0.0f,  15.0f, 20.0f, 30.0f, 37.0f, 40.0f,
                                          50.0f, 60.0f, 70.0f, 80.0f, 90.0f, 100.0f };
    const Case cases[] = {
        { Tolvin::ParamIndex::speed, { 0.05f, 0.3f, 0.55f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f } },
        { Tolvin::ParamIndex::drift, percentages },
        { Tolvin::ParamIndex::flutter, percentages },
        { Tolvin::ParamIndex::width, percentages },
        { Tolvin::ParamIndex::mix, percentages },
    };

    TheTolvinAudioProcessor p;
    for (const auto& c : cases)
        for (float value : c.values)
        {
            const auto id = Tolvin::idOf (c.parameter);
            SCOPED_TRACE (id + " = " + juce::String (value));
            setParameter (p, id, value);
            // The helper works the value out from the parameter's spec, without a processor. The
            // match has to be exact: a setting that is a few bits off could already change
            // samples, and the output comparison in the next test allows no tolerance.
            EXPECT_EQ (valueOf (p, id), heldByParameter (Tolvin::specOf (c.parameter), value));
        }

    // Some values do not come back as set, so the rig's round trip matters.
    EXPECT_NE (heldByParameter (Tolvin::specOf (Tolvin::ParamIndex::speed), 2.0f), 2.0f);
}

TEST (ProcessorPath, OutputIsThePipelinesForWhatTheHostSet)
{
    const Settings fastTape{ .amount = 100.0f,
                             .mode = DriftMode::tape,
                             .rateHz = 3.0f,
                             .flutter = 100.0f,
                             .stereo = 100.0f,
                             .mix = 100.0f };
    // Differs from fastTape in bypass alone, so alternating the two moves nothing else.
    auto fastTapeBypassed = fastTape;
    fastTapeBypassed.bypass = true;
    // Speed comes back from its skewed normalised value a few bits away from 2 and 0.3 Hz.
    const Settings wideAtTwoHertz{ .amount = 100.0f,
                                   .mode = DriftMode::tape,
                                   .rateHz = 2.0f,
                                   .flutter = 50.0f,
                                   .stereo = 100.0f,
                                   .mix = 100.0f };
    const Settings slowVinylBypassed{ .amount = 60.0f,
                                      .mode = DriftMode::vinyl,
                                      .rateHz = 0.3f,
                                      .flutter = 20.0f,
                                      .stereo = 80.0f,
                                      .mix = 100.0f,
                                      .bypass = true };
    const Settings monoTape{ .amount = 80.0f,
                             .mode = DriftMode::tape,
                             .rateHz = 2.5f,
                             .flutter = 100.0f,
                             .stereo = 100.0f,
                             .mix = 70.0f };
    const Settings halfMixVinyl{ .amount = 90.0f,
                                 .mode = DriftMode::vinyl,
                                 .rateHz = 1.5f,
                                 .flutter = 40.0f,
                                 .stereo = 70.0f,
                                 .mix = 50.0f };
    const auto host = Call::processBlockBypassed;

    const PathCase cases[] = {
        { "defaults", 2, 48000.0, 512, 512, { {} } },
        { "fast tape", 2, 44100.0, 512, 512, { { fastTape } } },
        { "2 Hz, full width", 2, 48000.0, 512, 512, { { wideAtTwoHertz } } },
        { "0.3 Hz vinyl, bypassed", 2, 44100.0, 300, 300, { { slowVinylBypassed } } },
        { "mono", 1, 48000.0, 512, 512, { { monoTape } } },
        { "bypass by parameter, by the host, by both",
          2,
          96000.0,
          512,
          512,
          { { fastTape }, { fastTapeBypassed }, { fastTape, host }, { fastTapeBypassed, host } } },
        { "moves between host blocks longer than prepared",
          2,
          48000.0,
          256,
          3 * 256 + 100,
          { { fastTape }, { halfMixVinyl }, { wideAtTwoHertz }, { slowVinylBypassed }, { monoTape, host } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both sides are prepared with the first step's settings, so they start from the same
        // state and the first block brings no change.
        const auto& first = c.steps.front().settings;
        auto processor = makeProcessor (c.channels, c.sampleRate, c.preparedBlock, first);
        PipelineRig rig (c.channels, c.sampleRate, c.preparedBlock, first);
        // The host lines up its tracks by the processor's figure, so it has to be the pipeline's
        // own.
        EXPECT_EQ (processor->getLatencySamples(), rig.pipeline.getLatencySamples());

        // The extra 77 samples make the last call a short one: with host blocks of 512 that is
        // 12365 samples, 24 full blocks and one of 77.
        const auto input = noise (c.channels, 24 * c.hostBlock + 77);
        // Both sides process in place, so each needs its own copy of the input.
        auto viaProcessor = input, viaPipeline = input;
        const int total = (int) input[0].size();
        for (int start = 0, index = 0; start < total; start += c.hostBlock, ++index)
        {
            // Steps repeat in turn: with the four bypass steps, blocks 0, 4, 8 and so on play
            // without bypass, and blocks 3, 7, 11 have both kinds at once.
            const auto& step = c.steps[(size_t) index % c.steps.size()];
            const int length = std::min (c.hostBlock, total - start);
            apply (*processor, step.settings);
            rig.set (step.settings);
            // Checked before the block is processed, and fatal, so that a setting that differs is
            // reported as such and not as a difference in sound.
            ASSERT_EQ (valuesHeldBy (*processor), rig.current()) << "host block " << index;

            // The host's bypass reaches the processor as a different call, but the rig as a flag.
            processRange (*processor, viaProcessor, start, length, step.call);
            rig.processRange (viaPipeline, start, length, step.call == Call::processBlockBypassed);
        }
        EXPECT_EQ (viaProcessor, viaPipeline);
    }
}

// The two kinds of bypass must act as one switch: using both at once may neither fade twice nor
// come back at another time.
TEST (ProcessorPath, BypassParameterProcessBlockBypassedOrBothSoundTheSame)
{
    enum class Way
    {
        parameter,
        host,
        both
    };

    // Bypass holds for blocks 8 to 19, which is 6144 samples: about 139 ms at 44.1 kHz and 64 ms
    // at 96 kHz. The 8 blocks before it and the 12 after it put the change in both directions
    // inside the comparison.
    constexpr int kBlock = 512;
    constexpr int kEngageBlock = 8;
    constexpr int kReleaseBlock = 20;
    const Settings drifting{ .amount = 100.0f,
                             .mode = DriftMode::tape,
                             .rateHz = 3.0f,
                             .flutter = 100.0f,
                             .stereo = 100.0f,
                             .mix = 100.0f };

    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const auto input = noise (2, 32 * kBlock);
        std::vector<Signal> outputs;
        for (auto way : { Way::parameter, Way::host, Way::both })
        {
            // A new processor for each way, so that they all start from the same state; the input
            // is shared for the same reason.
            auto p = makeProcessor (2, sampleRate, kBlock, drifting);
            auto io = input;
            for (int block = 0; block < 32; ++block)
            {
                const bool engaged = block >= kEngageBlock && block < kReleaseBlock;
                // Written for every block, so the parameter also goes back to 0 at block 20. It
                // stays at 0 throughout when the host alone bypasses.
                setParameter (*p, Tolvin::ParamIDs::bypass, engaged && way != Way::host ? 1.0f : 0.0f);
                // The counterpart of the line above: the bypassed call is used for the host's way
                // and for both, and the parameter's way keeps to the normal call.
                const auto call =
                    engaged && way != Way::parameter ? Call::processBlockBypassed : Call::processBlock;
                processRange (*p, io, block * kBlock, kBlock, call);
            }
            outputs.push_back (io);
        }
        EXPECT_EQ (outputs[0], outputs[1]);
        EXPECT_EQ (outputs[0], outputs[2]);
        // Bypassed for a while: the output is not what it would have been without.
        EXPECT_NE (outputs[0], render (*makeProcessor (2, sampleRate, kBlock, drifting), input, kBlock));
    }
}

// Reset must bring back everything that shapes the sound, such as the audio held in the delay and
// the position of the drift, without a new prepare.
TEST (ProcessorPath, ResetReproducesTheOutputRightAfterPrepare)
{
    for (const auto& s : TolvinTest::kResetCases)
    {
        auto p = makeProcessor (2, 44100.0, 300, s);
        // 20000 samples in blocks of 300 end with a call of 200, so the reset also comes after a
        // partial block.
        const auto input = noise (2, 20000);
        const auto first = render (*p, input, 300);
        // The same processor goes on to the second render, so anything the first one left behind
        // would show as a difference.
        p->reset();
        EXPECT_EQ (render (*p, input, 300), first);
    }
}
