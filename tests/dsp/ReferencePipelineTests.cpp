// The shipping pipeline computes ahead in batches, hoists what is fixed per chunk and leaves out motion
// values nothing hears; the plain sample-by-sample version of the same algorithm (dsp/PlainPipeline.h)
// holds it to the same output. (Over the factory presets: tests/processor/PresetReferenceTests.cpp.)
#include "common/Signals.h"
#include "dsp/PlainPipeline.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace TolvinTest;
using Params = Tolvin::DriftPipeline::Params;
using Tolvin::DriftMode;

namespace
{
struct Scenario
{
    const char* name;
    int channels;
    std::vector<Params> blocks; // one parameter snapshot per host block, cycled
    bool vinylRests;            // a resting Vinyl blend forms the Vinyl value directly
};

// Largest difference between the two over 40 host blocks of 300 samples (prepared for 256, so
// every block is also chunked), with the scenario's parameters moving block by block.
float largestDifferenceFor (const Scenario& s, double rate)
{
    Tolvin::DriftPipeline shipping;
    PlainPipeline plain;
    shipping.prepare (rate, 256, s.channels, s.blocks[0]);
    plain.prepare (rate, 256, s.channels, s.blocks[0]);

    auto input = noise (s.channels, 40 * 300, 3);
    auto a = input, b = input;
    for (int block = 0; block < 40; ++block)
    {
        const auto& p = s.blocks[(size_t) block % s.blocks.size()];
        std::vector<float*> pa, pb;
        for (int c = 0; c < s.channels; ++c)
        {
            pa.push_back (a[(size_t) c].data() + (size_t) block * 300);
            pb.push_back (b[(size_t) c].data() + (size_t) block * 300);
        }
        juce::AudioBuffer<float> ba (pa.data(), s.channels, 300), bb (pb.data(), s.channels, 300);
        const bool host = block % 11 == 5;
        shipping.process (ba, p, host);
        plain.process (bb, p, host);
    }
    return largestDifference (a, b);
}
}

TEST (ReferencePipeline, ShippingPipelineMatchesThePlainOne)
{
    constexpr auto kTape = DriftMode::tape, kVinyl = DriftMode::vinyl;
    const Scenario scenarios[] = {
        { "tape at rest",
          2,
          { Params{ .amount = 70, .mode = kTape, .rateHz = 1.3f, .flutter = 60, .stereo = 40, .mix = 100 } },
          false },
        { "tape, zero width",
          2,
          { Params{ .amount = 90, .mode = kTape, .rateHz = 2.0f, .flutter = 100, .stereo = 0, .mix = 100 } },
          false },
        { "tape, mono",
          1,
          { Params{ .amount = 90, .mode = kTape, .rateHz = 0.2f, .flutter = 30, .stereo = 100, .mix = 100 } },
          false },
        { "amount and rate ramps",
          2,
          { Params{ .amount = 10, .mode = kTape, .rateHz = 0.1f, .flutter = 20, .stereo = 30, .mix = 100 },
            Params{ .amount = 100, .mode = kTape, .rateHz = 3.0f, .flutter = 80, .stereo = 30, .mix = 100 } },
          false },
        { "mode switching",
          2,
          { Params{ .amount = 60, .mode = kTape, .rateHz = 1.0f, .flutter = 40, .stereo = 50, .mix = 100 },
            Params{ .amount = 60, .mode = kVinyl, .rateHz = 1.0f, .flutter = 40, .stereo = 50, .mix = 100 },
            Params{ .amount = 60, .mode = kVinyl, .rateHz = 1.0f, .flutter = 40, .stereo = 50, .mix = 100 },
            Params{ .amount = 60, .mode = kTape, .rateHz = 1.0f, .flutter = 40, .stereo = 50, .mix = 100 } },
          false },
        { "mix and bypass moves",
          2,
          { Params{ .amount = 80, .mode = kTape, .rateHz = 2.5f, .flutter = 40, .stereo = 70, .mix = 30 },
            Params{ .amount = 80, .mode = kTape, .rateHz = 2.5f, .flutter = 40, .stereo = 70, .mix = 0 },
            Params{ .amount = 80,
                    .mode = kTape,
                    .rateHz = 2.5f,
                    .flutter = 40,
                    .stereo = 70,
                    .mix = 100,
                    .bypass = true },
            Params{ .amount = 80, .mode = kTape, .rateHz = 2.5f, .flutter = 40, .stereo = 70, .mix = 100 } },
          false },
        { "width ramps",
          2,
          { Params{ .amount = 50, .mode = kTape, .rateHz = 1.0f, .flutter = 0, .stereo = 0, .mix = 100 },
            Params{ .amount = 50, .mode = kTape, .rateHz = 1.0f, .flutter = 0, .stereo = 100, .mix = 100 } },
          false },
        { "vinyl at rest",
          2,
          { Params{
              .amount = 100, .mode = kVinyl, .rateHz = 0.05f, .flutter = 100, .stereo = 100, .mix = 100 } },
          true },
        { "vinyl presets",
          2,
          { Params{ .amount = 30, .mode = kVinyl, .rateHz = 0.55f, .flutter = 15, .stereo = 15, .mix = 100 },
            Params{ .amount = 85, .mode = kVinyl, .rateHz = 1.2f, .flutter = 70, .stereo = 65, .mix = 100 } },
          true },
        { "vinyl, mono",
          1,
          { Params{ .amount = 100, .mode = kVinyl, .rateHz = 3.0f, .flutter = 100, .stereo = 0, .mix = 60 } },
          true },
    };

    for (double rate : { 44100.0, 96000.0 })
        for (const auto& s : scenarios)
        {
            SCOPED_TRACE (std::string (s.name) + " at " + std::to_string (rate));
            const float difference = largestDifferenceFor (s, rate);
            if (!s.vinylRests)
            {
                EXPECT_EQ (difference, 0.0f);
                continue;
            }

            // Resting on Vinyl, the shipping pipeline takes the Vinyl value v itself where the plain one
            // forms t + 1 · (v − t). Two roundings separate them: of v − t (|v − t| ≤ 2, so 1.2e-7) and
            // of the sum (6e-8). Scaled by the largest excursion (2000 samples at 48 kHz, in proportion
            // to the rate) that moves the delay, and with it unit-level noise whose slope stays below
            // 2 per sample.
            const double largestExcursion = 2000.0 * rate / 48000.0;
            EXPECT_LT (difference, 1.8e-7 * largestExcursion * 2.0);
        }
}
