#include "dsp/TolvinPipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tolvin
{
namespace
{
    constexpr double kFallbackSampleRate = 44100.0;
    constexpr double kReferenceRate = 48000.0;
    constexpr float kExcursionAtReference = 2000.0f; // samples at 48 kHz
    constexpr float kExtraLatency = 40.0f;           // beyond the largest excursion

    constexpr long long kSeeds[] = { 1000, 2000, 3000, 4000 };
    enum MotionSlot
    {
        tapeA,
        tapeB,
        vinylA,
        vinylB
    };

    // Samples whose motion is computed ahead of their reads; the batch lives on the stack.
    constexpr int kMotionBatch = 64;

    constexpr double kParameterRampSeconds = 0.03;
    constexpr double kModeRampSeconds = 0.15;
    constexpr double kMixRampSeconds = 0.02;
    constexpr double kBypassRampSeconds = 0.03;

    constexpr float kPercent = 0.01f;
    constexpr float kMinRateHz = 0.05f, kMaxRateHz = 3.0f;
    constexpr float kExcursionRateFloor = 0.001f;
    constexpr float kPeakCents = 65.0f;           // peak deviation of a full-scale wobble at full Drift
    constexpr float kCentsPerRadian = 10877.664f; // 2π · 1200 / ln 2

    // A value that is not a number counts as the bottom of its range, as it does when a saved
    // state holds a word instead of a number.
    float limited (float lower, float upper, float value) noexcept
    {
        return std::isnan (value) ? lower : juce::jlimit (lower, upper, value);
    }

    // A new target that matches the current one within float precision is ignored, so an unchanged
    // parameter never restarts a ramp. The framework's own comparison in 7.0.5 is exact; this is the
    // tolerance later versions use (relative epsilon, absolute smallest normal).
    void retarget (juce::SmoothedValue<float>& smoother, float target) noexcept
    {
        const float current = smoother.getTargetValue();
        const float difference = std::abs (target - current);
        const bool same = target == current || difference <= std::numeric_limits<float>::min() ||
                          difference <= std::numeric_limits<float>::epsilon() *
                                            std::max (std::abs (target), std::abs (current));
        if (!same)
            smoother.setTargetValue (target);
    }

    // Which motion character a chunk needs: a blend resting at one end needs only that one.
    enum class Blend
    {
        tape,
        vinyl,
        both
    };

    forcedinline float blendedMotion (const DriftEngine::Terms& tape, const DriftEngine::Terms& vinyl,
                                      float m, float flutter, float amount, Blend blend) noexcept
    {
        using namespace DriftEngine;
        if (blend == Blend::tape)
            return tapeValue (tape, flutter, amount); // t + 0 · (v − t) is t
        if (blend == Blend::vinyl)
            return vinylValue (vinyl, flutter, amount);

        const float t = tapeValue (tape, flutter, amount);
        return t + m * (vinylValue (vinyl, flutter, amount) - t);
    }

    float unitFor (bool on) noexcept
    {
        return on ? 1.0f : 0.0f;
    }
    float blendFor (int mode) noexcept
    {
        return mode > 0 ? 1.0f : 0.0f;
    }
}

DriftPipeline::Targets DriftPipeline::clampedTargets (const Params& params) noexcept
{
    return { limited (0.0f, 1.0f, params.amount * kPercent), limited (kMinRateHz, kMaxRateHz, params.rateHz),
             limited (0.0f, 1.0f, params.flutter * kPercent), limited (0.0f, 1.0f, params.stereo * kPercent),
             limited (0.0f, 1.0f, params.mix * kPercent) };
}

void DriftPipeline::prepare (double newSampleRate, int maximumBlockSize, int newNumChannels,
                             const Params& initial)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : kFallbackSampleRate;
    numChannels = std::max (0, newNumChannels);

    maxExcursionSamples = (float) (sampleRate / kReferenceRate) * kExcursionAtReference;
    baseDelaySamples = std::round (kExtraLatency + maxExcursionSamples); // half away from zero
    latencySamples = (int) baseDelaySamples;

    const float maxDelay = maxExcursionSamples + baseDelaySamples;
    driftCore.prepare (sampleRate, maxDelay, numChannels);
    reseedMotion();

    for (auto* s : { &amountSmoothed, &rateSmoothed, &flutterSmoothed, &widthSmoothed })
        s->reset (sampleRate, kParameterRampSeconds);
    modeBlend.reset (sampleRate, kModeRampSeconds);
    mixSmoothed.reset (sampleRate, kMixRampSeconds);
    bypassGain.reset (sampleRate, kBypassRampSeconds);

    latencyCore.prepare (sampleRate, maxDelay, numChannels);
    dryBuffer.setSize (std::max (1, numChannels), std::max (1, maximumBlockSize));

    const auto t = clampedTargets (initial);
    amountSmoothed.setCurrentAndTargetValue (t.amount);
    rateSmoothed.setCurrentAndTargetValue (t.rateHz);
    flutterSmoothed.setCurrentAndTargetValue (t.flutter);
    widthSmoothed.setCurrentAndTargetValue (t.width);
    mixSmoothed.setCurrentAndTargetValue (t.mix);
    modeBlend.setCurrentAndTargetValue (blendFor (initial.mode));
    lastMode = initial.mode;
    bypassGain.setCurrentAndTargetValue (unitFor (initial.bypass));
    lastBypass = initial.bypass;
}

void DriftPipeline::reseedMotion() noexcept
{
    for (size_t i = 0; i < motion.size(); ++i)
        motion[i].resetToSeed (kSeeds[i]);
}

void DriftPipeline::reset() noexcept
{
    driftCore.clear();
    latencyCore.clear();
    reseedMotion();
    mixSmoothed.setCurrentAndTargetValue (mixSmoothed.getTargetValue());
    bypassGain.setCurrentAndTargetValue (bypassGain.getTargetValue());
}

void DriftPipeline::process (juce::AudioBuffer<float>& buffer, const Params& params,
                             bool hostBypassed) noexcept
{
    const int total = buffer.getNumSamples();
    if (total <= 0 || numChannels == 0)
        return;

    const int chunk = std::max (1, dryBuffer.getNumSamples());
    if (total <= chunk)
    {
        processChunk (buffer, params, hostBypassed);
        return;
    }

    // Views onto the caller's memory; only the channels that are processed, so the view never
    // needs more than its built-in channel-pointer space (no heap).
    const int channels = std::min (numChannels, buffer.getNumChannels());
    for (int start = 0; start < total; start += chunk)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, start,
                                        std::min (chunk, total - start));
        processChunk (piece, params, hostBypassed);
    }
}

void DriftPipeline::processChunk (juce::AudioBuffer<float>& buffer, const Params& params,
                                  bool hostBypassed) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = std::min (numChannels, buffer.getNumChannels());

    setTargets (params, hostBypassed);
    // The mix and bypass smoothers move only in the output stage, so the output form is known now
    // and the drifted read can be left out when nothing will hear it.
    const auto output = chooseOutput();

    captureDry (buffer, channels, n);
    runDrift (buffer, channels, n, output != Output::dry);
    mixAndBypass (buffer, channels, n, output);
}

void DriftPipeline::setTargets (const Params& params, bool hostBypassed) noexcept
{
    const auto t = clampedTargets (params);
    retarget (amountSmoothed, t.amount);
    retarget (rateSmoothed, t.rateHz);
    retarget (flutterSmoothed, t.flutter);
    retarget (widthSmoothed, t.width);

    if (params.mode != lastMode)
    {
        retarget (modeBlend, blendFor (params.mode));
        lastMode = params.mode;
    }

    retarget (mixSmoothed, t.mix);

    const bool bypassed = hostBypassed || params.bypass;
    if (bypassed != lastBypass)
    {
        retarget (bypassGain, unitFor (bypassed));
        lastBypass = bypassed;
    }
}

DriftPipeline::Output DriftPipeline::chooseOutput() const noexcept
{
    if (!bypassGain.isSmoothing() && bypassGain.getCurrentValue() >= 1.0f)
        return Output::dry;

    if (!bypassGain.isSmoothing() && !mixSmoothed.isSmoothing() && bypassGain.getCurrentValue() <= 0.0f)
    {
        if (mixSmoothed.getCurrentValue() >= 1.0f)
            return Output::drifted;
        if (mixSmoothed.getCurrentValue() <= 0.0f)
            return Output::dry;
    }

    return Output::blend;
}

void DriftPipeline::captureDry (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        const float* in = buffer.getReadPointer (c);
        float* dry = dryBuffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            dry[i] = latencyCore.readWhole (c, latencySamples);
            latencyCore.write (c, in[i]);
        }
    }
}

float DriftPipeline::excursionFor (float amount, float rateHz) const noexcept
{
    const float e = ((float) sampleRate * kPeakCents * (amount * amount)) /
                    (std::max (rateHz, kExcursionRateFloor) * kCentsPerRadian);
    return juce::jlimit (0.0f, maxExcursionSamples, e);
}

void DriftPipeline::runDrift (juce::AudioBuffer<float>& buffer, int channels, int numSamples,
                              bool needOutput) noexcept
{
    using namespace DriftEngine;
    const double dt = 1.0 / sampleRate;
    float* const* data = buffer.getArrayOfWritePointers();

    // Decided once per chunk. A mono pipeline never hears stream B, and only a new prepare or reset
    // (both reseed) could change that, so its generators are left alone. A value that nothing hears
    // (the other character at a resting blend, stream B at zero width, everything while the output is
    // all dry) is not formed, but every generator that could be heard later still advances.
    const bool streamB = numChannels > 1;
    const bool rateSteady = !rateSmoothed.isSmoothing();
    const bool excursionSteady = rateSteady && !amountSmoothed.isSmoothing();
    const bool widthZero = !widthSmoothed.isSmoothing() && widthSmoothed.getCurrentValue() == 0.0f;
    Blend blend = Blend::both;
    if (!modeBlend.isSmoothing() && modeBlend.getCurrentValue() == 0.0f)
        blend = Blend::tape;
    else if (!modeBlend.isSmoothing() && modeBlend.getCurrentValue() == 1.0f)
        blend = Blend::vinyl;

    DelayObserver* const observer = delayObserver;
    auto increments = incrementsFor (rateSmoothed.getCurrentValue(), dt);
    float excursion = excursionFor (amountSmoothed.getCurrentValue(), rateSmoothed.getCurrentValue());

    // A batch at a time, in three passes: advance every generator (no calls, so the state stays in
    // registers), form the motion values and delay times (the sines, with little else alive across
    // them), then read channel by channel. Channels never interact, so reading a batch of one channel
    // before the other gives the same result as interleaving them. Nothing is formed when nothing
    // hears the drifted read, unless an observer is watching the delays.
    struct Step
    {
        float amount, flutter, width, blend, excursion;
        Terms tape[2], vinyl[2];
    };
    std::array<Step, kMotionBatch> steps;
    std::array<std::array<float, kMotionBatch>, 2> delays;

    for (int start = 0; start < numSamples; start += kMotionBatch)
    {
        const int count = std::min (kMotionBatch, numSamples - start);
        for (int i = 0; i < count; ++i)
        {
            auto& step = steps[(size_t) i];
            step.amount = amountSmoothed.getNextValue();
            const float r = rateSmoothed.getNextValue();
            step.flutter = flutterSmoothed.getNextValue();
            step.width = widthSmoothed.getNextValue();
            step.blend = modeBlend.getNextValue();
            if (!rateSteady)
                increments = incrementsFor (r, dt);
            if (!excursionSteady)
                excursion = excursionFor (step.amount, r);
            step.excursion = excursion;

            step.tape[0] = advanceTape (motion[tapeA], increments);
            step.vinyl[0] = advanceVinyl (motion[vinylA], increments);
            if (streamB)
            {
                step.tape[1] = advanceTape (motion[tapeB], increments);
                step.vinyl[1] = advanceVinyl (motion[vinylB], increments);
            }
        }

        if (needOutput || observer != nullptr)
        {
            const bool secondMoves = streamB && !widthZero;
            for (int i = 0; i < count; ++i)
            {
                const auto& step = steps[(size_t) i];
                const float motionA =
                    blendedMotion (step.tape[0], step.vinyl[0], step.blend, step.flutter, step.amount, blend);
                float motionSecond = motionA; // A + 0 · (B − A) is A
                if (secondMoves)
                    motionSecond =
                        motionA + step.width * (blendedMotion (step.tape[1], step.vinyl[1], step.blend,
                                                               step.flutter, step.amount, blend) -
                                                motionA);

                delays[0][(size_t) i] = baseDelaySamples + step.excursion * motionA;
                delays[1][(size_t) i] = baseDelaySamples + step.excursion * motionSecond;
            }

            if (observer != nullptr)
                observer->delaysFormed (delays[0].data(), delays[1].data(), count);
        }

        if (!needOutput)
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < count; ++i)
                    driftCore.write (c, data[c][start + i]);
            continue;
        }

        for (int c = 0; c < channels; ++c)
        {
            const float* d = delays[c == 0 ? 0 : 1].data();
            float* io = data[c] + start;
            for (int i = 0; i < count; ++i)
            {
                const float x = io[i];
                io[i] = driftCore.readInterpolated (c, d[i]);
                driftCore.write (c, x);
            }
        }
    }
}

void DriftPipeline::mixAndBypass (juce::AudioBuffer<float>& buffer, int channels, int numSamples,
                                  Output output) noexcept
{
    if (output == Output::drifted)
        return;

    if (output == Output::dry)
    {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, dryBuffer, c, 0, numSamples);
        mixSmoothed.skip (numSamples); // keeps a mix ramp in time while bypassed
        return;
    }

    float* const* data = buffer.getArrayOfWritePointers();
    const float* const* dryData = dryBuffer.getArrayOfReadPointers();
    for (int i = 0; i < numSamples; ++i)
    {
        const float mixValue = mixSmoothed.getNextValue();
        const float g = bypassGain.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            const float dry = dryData[c][i];
            const float y = dry + (data[c][i] - dry) * mixValue;
            data[c][i] = y + (dry - y) * g;
        }
    }
}
}
