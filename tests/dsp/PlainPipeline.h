// A plain sample-by-sample version of the signal path's algorithm, written for reading rather than
// speed: the shipping pipeline (src/dsp/TolvinPipeline.h) computes ahead in batches, hoists what is
// fixed per chunk and leaves out motion values nothing hears, and its tests hold the two to the same
// output. Same interface as the shipping one.
#pragma once

#include "dsp/TolvinPipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace TolvinTest
{
// Which sine the plain pipeline's generators take: the generators' own (the shipping one), or the
// platform's sinf in radians, as the generators took it before they had a sine of their own.
enum class Sine
{
    own,
    platform
};

// Takes phases counted in cycles, so each is scaled by 2π before std::sin. The vinyl shape is not
// assembled here: both sines go to the engine's own vinylWobbleFrom, so the sine evaluation is all
// that differs from Sine::own.
struct PlatformSine
{
    static constexpr float kTwoPi = 6.2831855f, kHalfPi = 1.5707964f; // as the generators rounded them

    static float tape (float phase) { return std::sin (phase * kTwoPi); }
    static float vinyl (float phase)
    {
        const float x = phase * kTwoPi;
        // The second harmonic lags by a quarter turn: at phase 0 the first sine is 0 and this one
        // is -1.
        const float s2 = std::sin (2.0f * x - kHalfPi);
        return Tolvin::DriftEngine::vinylWobbleFrom (std::sin (x), s2);
    }
};

// prepare must come before process, since the chunk size and the delays are set there. Each chunk
// is handled in a fixed order: retarget the ramps, fill the dry copy, overwrite the buffer with
// the modulated signal, then blend the two.
class PlainPipeline
{
public:
    using Params = Tolvin::DriftPipeline::Params;

    explicit PlainPipeline (Sine sineToUse = Sine::own)
        : sine (sineToUse)
    {
    }

    // Puts each ramp directly at its initial value, so the first block starts without a glide. The
    // lengths are set first and the values after.
    void prepare (double rate, int maximumBlockSize, int channels, const Params& initial)
    {
        sampleRate = rate;
        numChannels = channels;
        maxExcursion = (float) (rate / 48000.0) * 2000.0f;
        // The rest delay leaves room to swing both ways. At 48 kHz the excursion limit is 2000 and
        // this is 2040, so a motion within ±1 reads between 40 and 4040 samples back, and 4040 is
        // what the lines are prepared for.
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
        // The length of this buffer is also the chunk size in process; at least 1 keeps that loop
        // advancing.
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
            // Refers to the caller's samples without copying, so processChunk writes straight into
            // the host buffer. With a chunk of 256, a block of 300 is handled as 256 and then 44.
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            processChunk (piece, p, hostBypassed);
        }
    }

private:
    // Test code, not bound by the framework version: the same tolerance as the pipeline's.
    static void retarget (juce::SmoothedValue<float>& s, float target)
    {
        // Compares with the target, not the present value, so repeating the same parameter in
        // every chunk does not restart a ramp that is under way.
        const float current = s.getTargetValue();
        const float difference = std::abs (target - current);
        if (difference > std::numeric_limits<float>::min() &&
            difference >
                std::numeric_limits<float>::epsilon() * std::max (std::abs (target), std::abs (current)))
            s.setTargetValue (target);
    }

    void reseed()
    {
        // The four generators get seeds 1000, 2000, 3000 and 4000, so a repeated prepare starts
        // the motion from the same seeds.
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
        // Channels beyond the prepared count are left untouched.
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

        // Must run before the modulation loop, which overwrites the buffer this reads. The dry
        // copy is delayed by the same whole number of samples as the modulated path at rest, which
        // keeps the two aligned when mixed.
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
            // All four generators advance on every sample, whatever the blend, so a mode switch
            // finds both pairs already moving.
            const float tA = tapeValueOf (motion[0], r, fl, a, dt);
            const float tB = tapeValueOf (motion[1], r, fl, a, dt);
            const float vA = vinylValueOf (motion[2], r, fl, a, dt);
            const float vB = vinylValueOf (motion[3], r, fl, a, dt);
            const float motionA = tA + m * (vA - tA);
            const float motionB = tB + m * (vB - tB);
            // Width 0 gives both channels the same motion; width 1 gives the second one its own
            // generator.
            const float second = motionA + w * (motionB - motionA);
            // At 48 kHz with a = 1 and r = 1 this is about 287 samples. At r = 0.05 the formula
            // gives about 5737, which the limit cuts to 2000.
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
            // Full bypass does not read the mix, so its ramp is moved on by hand to stay in time.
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
                // Mix is applied first, then bypass pulls the result back towards dry: d = 0.2,
                // modulated 0.6, mv = 0.5 gives y = 0.4, and g = 0.25 then gives 0.35.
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
        // Advancing changes the generator's state, so this may be called only once per generator
        // and sample.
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
    // 0 and 1 drive Tape, 2 and 3 Vinyl; the first of each pair feeds channel 0.
    std::array<Tolvin::DriftEngine::MotionChannelState, 4> motion;
    double sampleRate = 44100.0;
    float baseDelay = 0.0f, maxExcursion = 0.0f;
    int latency = 0, numChannels = 0;
    Tolvin::DriftMode lastMode = Tolvin::DriftMode::tape;
    bool lastBypass = false;
    juce::SmoothedValue<float> amount, speed, flutter, width, blend, mix, bypass;
    juce::AudioBuffer<float> dry;
};
}
