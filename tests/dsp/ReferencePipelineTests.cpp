// The shipping pipeline computes ahead in batches, hoists what is fixed per chunk and leaves out motion
// values nothing hears. This file keeps a plain sample-by-sample version of the same algorithm, written
// for reading rather than speed, and holds the two to the same output.
#include "common/ProcessorRig.h"
#include "dsp/TolvinPipeline.h"
#include "processor/FactoryPresets.h"

#include <gtest/gtest.h>
#include <limits>

using namespace TolvinTest;
using Params = Tolvin::DriftPipeline::Params;
using Tolvin::DriftMode;

namespace
{
// Which sine the plain pipeline's generators take: the generators' own (the shipping one), or the
// platform's sinf in radians, as the generators took it before they had a sine of their own.
enum class Sine
{
    own,
    platform
};

struct PlatformSine
{
    static constexpr float kTwoPi = 6.2831855f, kHalfPi = 1.5707964f; // as the generators rounded them

    static float tape (float phase) { return std::sin (phase * kTwoPi); }
    static float vinyl (float phase)
    {
        const float x = phase * kTwoPi;
        const float s2 = std::sin (2.0f * x - kHalfPi);
        return Tolvin::DriftEngine::vinylWobbleFrom (std::sin (x), s2);
    }
};

class PlainPipeline
{
public:
    explicit PlainPipeline (Sine sineToUse = Sine::own)
        : sine (sineToUse)
    {
    }

    void prepare (double rate, int maximumBlockSize, int channels, const Params& initial)
    {
        sampleRate = rate;
        numChannels = channels;
        maxExcursion = (float) (rate / 48000.0) * 2000.0f;
        baseDelay = std::round (40.0f + maxExcursion);
        latency = (int) baseDelay;
        drift.prepare (rate, maxExcursion + baseDelay, channels);
        dryLine.prepare (rate, maxExcursion + baseDelay, channels);
        reseed();
        for (auto* s : { &amount, &speed, &flutter, &width })
            s->reset (rate, 0.03);
        blend.reset (rate, 0.15);
        mix.reset (rate, 0.02);
        bypass.reset (rate, 0.03);
        dry.setSize (channels, std::max (1, maximumBlockSize));

        amount.setCurrentAndTargetValue (juce::jlimit (0.0f, 1.0f, initial.amount * 0.01f));
        speed.setCurrentAndTargetValue (juce::jlimit (0.05f, 3.0f, initial.rateHz));
        flutter.setCurrentAndTargetValue (juce::jlimit (0.0f, 1.0f, initial.flutter * 0.01f));
        width.setCurrentAndTargetValue (juce::jlimit (0.0f, 1.0f, initial.stereo * 0.01f));
        mix.setCurrentAndTargetValue (juce::jlimit (0.0f, 1.0f, initial.mix * 0.01f));
        blend.setCurrentAndTargetValue (static_cast<int> (initial.mode) > 0 ? 1.0f : 0.0f);
        lastMode = initial.mode;
        bypass.setCurrentAndTargetValue (initial.bypass ? 1.0f : 0.0f);
        lastBypass = initial.bypass;
    }

    void process (juce::AudioBuffer<float>& buffer, const Params& p, bool hostBypassed)
    {
        const int chunk = dry.getNumSamples();
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            processChunk (piece, p, hostBypassed);
        }
    }

private:
    // Test code, not bound by the framework version: the same tolerance as the pipeline's.
    static void retarget (juce::SmoothedValue<float>& s, float target)
    {
        const float current = s.getTargetValue();
        const float difference = std::abs (target - current);
        if (difference > std::numeric_limits<float>::min() &&
            difference >
                std::numeric_limits<float>::epsilon() * std::max (std::abs (target), std::abs (current)))
            s.setTargetValue (target);
    }

    void reseed()
    {
        long long seed = 1000;
        for (auto& m : motion)
        {
            m.resetToSeed (seed);
            seed += 1000;
        }
    }

    void processChunk (juce::AudioBuffer<float>& buffer, const Params& p, bool hostBypassed)
    {
        using namespace Tolvin::DriftEngine;
        const int n = buffer.getNumSamples();
        const int channels = std::min (numChannels, buffer.getNumChannels());

        retarget (amount, juce::jlimit (0.0f, 1.0f, p.amount * 0.01f));
        retarget (speed, juce::jlimit (0.05f, 3.0f, p.rateHz));
        retarget (flutter, juce::jlimit (0.0f, 1.0f, p.flutter * 0.01f));
        retarget (width, juce::jlimit (0.0f, 1.0f, p.stereo * 0.01f));
        if (p.mode != lastMode)
        {
            retarget (blend, static_cast<int> (p.mode) > 0 ? 1.0f : 0.0f);
            lastMode = p.mode;
        }
        retarget (mix, juce::jlimit (0.0f, 1.0f, p.mix * 0.01f));
        const bool b = hostBypassed || p.bypass;
        if (b != lastBypass)
        {
            retarget (bypass, b ? 1.0f : 0.0f);
            lastBypass = b;
        }

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                dry.setSample (c, i, dryLine.readInterpolated (c, (float) latency));
                dryLine.write (c, buffer.getSample (c, i));
            }

        const double dt = 1.0 / sampleRate;
        for (int i = 0; i < n; ++i)
        {
            const float a = amount.getNextValue(), r = speed.getNextValue(), fl = flutter.getNextValue();
            const float w = width.getNextValue(), m = blend.getNextValue();
            const float tA = tapeValueOf (motion[0], r, fl, a, dt);
            const float tB = tapeValueOf (motion[1], r, fl, a, dt);
            const float vA = vinylValueOf (motion[2], r, fl, a, dt);
            const float vB = vinylValueOf (motion[3], r, fl, a, dt);
            const float motionA = tA + m * (vA - tA);
            const float motionB = tB + m * (vB - tB);
            const float second = motionA + w * (motionB - motionA);
            const float e =
                juce::jlimit (0.0f, maxExcursion,
                              ((float) sampleRate * 65.0f * (a * a)) / (std::max (r, 0.001f) * 10877.664f));
            for (int c = 0; c < channels; ++c)
            {
                const float y = drift.readInterpolated (c, baseDelay + e * (c == 0 ? motionA : second));
                drift.write (c, buffer.getSample (c, i));
                buffer.setSample (c, i, y);
            }
        }

        const bool steady = !mix.isSmoothing() && !bypass.isSmoothing();
        if (!bypass.isSmoothing() && bypass.getCurrentValue() >= 1.0f)
        {
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, dry, c, 0, n);
            mix.skip (n);
        }
        else if (steady && mix.getCurrentValue() >= 1.0f && bypass.getCurrentValue() <= 0.0f)
        {
        }
        else if (steady && mix.getCurrentValue() <= 0.0f && bypass.getCurrentValue() <= 0.0f)
        {
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, dry, c, 0, n);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const float mv = mix.getNextValue(), g = bypass.getNextValue();
                for (int c = 0; c < channels; ++c)
                {
                    const float d = dry.getSample (c, i);
                    const float y = d + (buffer.getSample (c, i) - d) * mv;
                    buffer.setSample (c, i, y + (d - y) * g);
                }
            }
        }
    }

    // The engine's computeTapeValue and computeVinylValue, with the sine this pipeline was made with.
    float tapeValueOf (Tolvin::DriftEngine::MotionChannelState& m, float r, float fl, float a,
                       double dt) const
    {
        using namespace Tolvin::DriftEngine;
        const Terms t = advanceTape (m, incrementsFor (r, dt));
        const float s = sine == Sine::own ? tapeSine (t.cyclePhase) : PlatformSine::tape (t.cyclePhase);
        return tapeValueFrom (s, t.wander, t.flutter, fl, a);
    }

    float vinylValueOf (Tolvin::DriftEngine::MotionChannelState& m, float r, float fl, float a,
                        double dt) const
    {
        using namespace Tolvin::DriftEngine;
        const Terms t = advanceVinyl (m, incrementsFor (r, dt));
        const float w = sine == Sine::own ? vinylWobble (t.cyclePhase) : PlatformSine::vinyl (t.cyclePhase);
        return vinylValueFrom (w, t.wander, t.flutter, fl, a);
    }

    const Sine sine;
    Tolvin::DriftCore drift, dryLine;
    std::array<Tolvin::DriftEngine::MotionChannelState, 4> motion;
    double sampleRate = 44100.0;
    float baseDelay = 0.0f, maxExcursion = 0.0f;
    int latency = 0, numChannels = 0;
    DriftMode lastMode = DriftMode::tape;
    bool lastBypass = false;
    juce::SmoothedValue<float> amount, speed, flutter, width, blend, mix, bypass;
    juce::AudioBuffer<float> dry;
};

struct Scenario
{
    const char* name;
    int channels;
    std::vector<Params> blocks; // one parameter snapshot per host block, cycled
    bool vinylRests;            // a resting Vinyl blend forms the Vinyl value directly
};

Params with (float amount, int mode, float rate, float flutter, float width, float mix, bool bypass)
{
    return { amount, static_cast<DriftMode> (mode), rate, flutter, width, mix, bypass };
}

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
    const Scenario scenarios[] = {
        { "tape at rest", 2, { with (70, 0, 1.3f, 60, 40, 100, false) }, false },
        { "tape, zero width", 2, { with (90, 0, 2.0f, 100, 0, 100, false) }, false },
        { "tape, mono", 1, { with (90, 0, 0.2f, 30, 100, 100, false) }, false },
        { "amount and rate ramps",
          2,
          { with (10, 0, 0.1f, 20, 30, 100, false), with (100, 0, 3.0f, 80, 30, 100, false) },
          false },
        { "mode switching",
          2,
          { with (60, 0, 1.0f, 40, 50, 100, false), with (60, 1, 1.0f, 40, 50, 100, false),
            with (60, 1, 1.0f, 40, 50, 100, false), with (60, 0, 1.0f, 40, 50, 100, false) },
          false },
        { "mix and bypass moves",
          2,
          { with (80, 0, 2.5f, 40, 70, 30, false), with (80, 0, 2.5f, 40, 70, 0, false),
            with (80, 0, 2.5f, 40, 70, 100, true), with (80, 0, 2.5f, 40, 70, 100, false) },
          false },
        { "width ramps",
          2,
          { with (50, 0, 1.0f, 0, 0, 100, false), with (50, 0, 1.0f, 0, 100, 100, false) },
          false },
        { "vinyl at rest", 2, { with (100, 1, 0.05f, 100, 100, 100, false) }, true },
        { "vinyl presets",
          2,
          { with (30, 1, 0.55f, 15, 15, 100, false), with (85, 1, 1.2f, 70, 65, 100, false) },
          true },
        { "vinyl, mono", 1, { with (100, 1, 3.0f, 100, 0, 60, false) }, true },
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

// The generators' own sine in place of the platform's moves the output by no more than rounding: its
// error and that of sinf in radians are both below 3e-7, which moves the delay by at most about 3e-7 of
// the excursion (under 2400 samples here). A 1 kHz sine at -6 dBFS changes by at most 0.066 per sample
// of delay, white noise at ±0.5 by a few tenths: so 2e-5 and 1e-3.
TEST (ReferencePipeline, OwnSineStaysWithinRoundingOfThePlatformSine)
{
    constexpr double kSeconds = 1.0;
    struct Input
    {
        const char* what;
        float tolerance;
    };
    const Input inputs[] = { { "1 kHz sine at -6 dBFS", 2.0e-5f }, { "white noise at 0.5", 1.0e-3f } };

    for (const auto& preset : Tolvin::tolvinPresets())
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (const auto& input : inputs)
            {
                SCOPED_TRACE (std::string (preset.name) + " at " + std::to_string ((int) rate) + ", " +
                              input.what);
                const Params p{ preset.amount, preset.mode, preset.rateHz, preset.flutter,
                                preset.stereo, preset.mix,  false };
                const int length = (int) (kSeconds * rate);
                auto a = input.tolerance < 1.0e-4f ? sine (2, length, 1000.0, rate) : noise (2, length, 5);
                auto b = a;

                Tolvin::DriftPipeline shipping;
                PlainPipeline platform (Sine::platform);
                shipping.prepare (rate, 512, 2, p);
                platform.prepare (rate, 512, 2, p);
                float* pa[] = { a[0].data(), a[1].data() };
                float* pb[] = { b[0].data(), b[1].data() };
                for (int start = 0; start < length; start += 512)
                {
                    const int n = std::min (512, length - start);
                    juce::AudioBuffer<float> ba (pa, 2, start, n), bb (pb, 2, start, n);
                    shipping.process (ba, p, false);
                    platform.process (bb, p, false);
                }
                EXPECT_LE (largestDifference (a, b), input.tolerance);
            }
}
