#include "dsp/TolvinPipeline.h"

#include "common/JuceCompat.h"
#include "dsp/kernels/SimdPath.h"
#include "dsp/TolvinMotionBatch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

namespace Tolvin
{
namespace
{
    constexpr double kFallbackSampleRate = 44100.0;
    constexpr double kReferenceRate = 48000.0;
    constexpr float kExcursionAtReference = 2000.0f; // samples at kReferenceRate
    constexpr float kExtraLatency = 40.0f;           // beyond the largest excursion

    // The drifted read's delay never falls below the extra latency less the half sample of rounding
    // the base delay takes, which keeps every read on the core's four-at-a-time path.
    constexpr float kSmallestDriftedDelay = kExtraLatency - 0.5f;
    static_assert (kSmallestDriftedDelay >= static_cast<float> (DriftCore::smallestGroupedDelay),
                   "the drifted read would leave the four-read path");

    constexpr long long kSeeds[] = { 1000, 2000, 3000, 4000 };
    constexpr double kParameterRampSeconds = 0.03;
    constexpr double kModeRampSeconds = 0.15;
    constexpr double kMixRampSeconds = 0.02;
    constexpr double kBypassRampSeconds = 0.03;

    constexpr float kPercent = 0.01f; // percent to a unit fraction

    // A delay swinging by E samples at r Hz changes the playback speed by up to 2π r E / fs, which is
    // kCentsPerOctave / ln 2 times that in cents (for small deviations). The excursion that gives
    // kPeakCents is therefore fs · kPeakCents / (r · kExcursionCentsScale).
    constexpr float kPeakCents = 65.0f; // peak deviation of a full-scale wobble at full Drift
    constexpr double kCentsPerOctave = 1200.0;
    constexpr float kExcursionCentsScale =
        static_cast<float> (2.0 * std::numbers::pi * kCentsPerOctave / std::numbers::ln2);
    // Rates are limited to the Speed range before they get here; the floor only keeps the division
    // finite, and never binds.
    constexpr float kExcursionRateFloor = static_cast<float> (DriftEngine::Detail::kRateFloorHz);
    constexpr auto& kSpeed = specOf (ParamIndex::speed);
    static_assert (kSpeed.min > kExcursionRateFloor);

    // A value that is not a number counts as the bottom of its range, as it does when a saved
    // state holds a word instead of a number.
    float limited (float lower, float upper, float value) noexcept
    {
        return std::isnan (value) ? lower : juce::jlimit (lower, upper, value);
    }

    constexpr int kSilenceStride = 8; // samples tested at once while they are all +0

    bool allPositiveZero (const float* x) noexcept
    {
        std::uint32_t bits[kSilenceStride];
        std::memcpy (bits, x, sizeof (bits));
        std::uint32_t any = 0;
        for (const auto b : bits)
            any |= b;
        return any == 0;
    }

    // How many of the chunk's last samples are +0 in every channel (a −0 is not silence here: it
    // would change the sign of zeros the lines give back).
    int silentSamplesAtEnd (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
    {
        int tail = numSamples;
        for (int c = 0; c < channels && tail > 0; ++c)
        {
            const float* end = buffer.getReadPointer (c) + numSamples;
            int run = 0;
            while (run + kSilenceStride <= tail && allPositiveZero (end - run - kSilenceStride))
                run += kSilenceStride;
            while (run < tail && std::bit_cast<std::uint32_t> (end[-1 - run]) == 0)
                ++run;
            tail = run;
        }
        return tail;
    }

    float unitFor (bool on) noexcept
    {
        return on ? 1.0f : 0.0f;
    }
    // An index past Vinyl (only a cast can make one) counts as Vinyl, as the parameter's rounding does.
    float blendFor (DriftMode mode) noexcept
    {
        return static_cast<int> (mode) >= static_cast<int> (DriftMode::vinyl) ? 1.0f : 0.0f;
    }

    bool sameBits (float a, float b) noexcept
    {
        return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
    }

    bool sameLane (const DriftEngine::NoiseLane& a, const DriftEngine::NoiseLane& b) noexcept
    {
        return a.rng.getSeed() == b.rng.getSeed() && sameBits (a.lastPhase, b.lastPhase) &&
               sameBits (a.from, b.from) && sameBits (a.to, b.to);
    }

    bool sameGenerator (const DriftEngine::MotionChannelState& a,
                        const DriftEngine::MotionChannelState& b) noexcept
    {
        return sameBits (a.cyclePhase, b.cyclePhase) && sameBits (a.wanderPhase, b.wanderPhase) &&
               sameBits (a.flutterPhase, b.flutterPhase) && sameBits (a.speedPhase, b.speedPhase) &&
               sameLane (a.wander, b.wander) && sameLane (a.flutter, b.flutter) &&
               sameLane (a.speed, b.speed);
    }

    template<typename Smoother>
    bool sameSmoother (const Smoother& a, const Smoother& b) noexcept
    {
        return sameBits (a.getCurrentValue(), b.getCurrentValue()) &&
               sameBits (a.getTargetValue(), b.getTargetValue()) && a.isSmoothing() == b.isSmoothing();
    }
}

bool DriftPipeline::sameStateAs (const DriftPipeline& other) const noexcept
{
    for (size_t i = 0; i < motion.size(); ++i)
        if (!sameGenerator (motion[i], other.motion[i]))
            return false;
    const Smoother DriftPipeline::*smoothers[] = {
        &DriftPipeline::amountSmoothed, &DriftPipeline::rateSmoothed, &DriftPipeline::flutterSmoothed,
        &DriftPipeline::widthSmoothed,  &DriftPipeline::modeBlend,    &DriftPipeline::mixSmoothed,
        &DriftPipeline::bypassGain
    };
    for (auto smoother : smoothers)
        if (!sameSmoother (this->*smoother, other.*smoother))
            return false;
    return driftCore.sameStateAs (other.driftCore) && latencyCore.sameStateAs (other.latencyCore) &&
           lastMode == other.lastMode && lastBypass == other.lastBypass;
}

DriftPipeline::Targets DriftPipeline::clampedTargets (const Params& params) noexcept
{
    return { limited (0.0f, 1.0f, params.amount * kPercent), limited (kSpeed.min, kSpeed.max, params.rateHz),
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
    const auto path = SimdPath::chosen();
    motionPasses = &MotionBatch::passesFor (path);
    driftCore.setPath (path);
    reseedMotion();

    for (auto* s : { &amountSmoothed, &rateSmoothed, &flutterSmoothed, &widthSmoothed })
        s->reset (sampleRate, kParameterRampSeconds);
    modeBlend.reset (sampleRate, kModeRampSeconds);
    mixSmoothed.reset (sampleRate, kMixRampSeconds);
    bypassGain.reset (sampleRate, kBypassRampSeconds);

    timeline.prepare (sampleRate, motion, *motionPasses, numChannels > 1);

    latencyCore.prepare (sampleRate, maxDelay, numChannels);
    silentHistory = std::max (driftCore.getBufferLength(), latencyCore.getBufferLength());
    silentRun = silentHistory; // both lines start cleared
    silentChunks = 0;
    dryBuffer.setSize (std::max (1, numChannels), std::max (1, maximumBlockSize));
    settle (initial);
}

void DriftPipeline::settle (const Params& params) noexcept
{
    const auto t = clampedTargets (params);
    amountSmoothed.setCurrentAndTargetValue (t.amount);
    rateSmoothed.setCurrentAndTargetValue (t.rateHz);
    flutterSmoothed.setCurrentAndTargetValue (t.flutter);
    widthSmoothed.setCurrentAndTargetValue (t.width);
    mixSmoothed.setCurrentAndTargetValue (t.mix);
    modeBlend.setCurrentAndTargetValue (blendFor (params.mode));
    lastMode = params.mode;
    bypassGain.setCurrentAndTargetValue (unitFor (params.bypass));
    lastBypass = params.bypass;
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
    silentRun = silentHistory;
    reseedMotion();
    mixSmoothed.setCurrentAndTargetValue (mixSmoothed.getTargetValue());
    bypassGain.setCurrentAndTargetValue (bypassGain.getTargetValue());
}

bool DriftPipeline::locateMotion (juce::int64 position, const Params& params, bool anyCost) noexcept
{
    const auto rate = clampedTargets (params).rateHz;
    if (numChannels == 0 || !timeline.locate (position, rate, anyCost, motion))
        return false;
    // The state is where that rate, held since the song's start, puts it: a ramp left over from
    // before the jump would move the generators at other rates from there, and the passage would
    // drift differently on every play.
    rateSmoothed.setCurrentAndTargetValue (rate);
    return true;
}

juce::int64 DriftPipeline::locatableReach (const Params& params) const noexcept
{
    return timeline.reach (clampedTargets (params).rateHz);
}

void DriftPipeline::process (juce::AudioBuffer<float>& buffer, const Params& params, bool hostBypassed,
                             Motion generators) noexcept
{
    const int total = buffer.getNumSamples();
    if (total <= 0 || numChannels == 0)
        return;
    motionHeld = generators == Motion::held;
    processBlock (buffer, params, hostBypassed);
    motionHeld = false;
    timeline.blockDone();
}

void DriftPipeline::processBlock (juce::AudioBuffer<float>& buffer, const Params& params,
                                  bool hostBypassed) noexcept
{
    const int total = buffer.getNumSamples();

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

    const int silentTail = silentSamplesAtEnd (buffer, channels, n);
    if (silentTail == n && historyIsSilent (channels))
    {
        skipSilentChunk (buffer, channels, n, output);
    }
    else
    {
        captureDry (buffer, channels, n);
        runDrift (buffer, channels, n, output == Output::dry ? Read::writeOnly : Read::readAndWrite);
        mixAndBypass (buffer, channels, n, output);
    }
    noteSilence (channels, n, silentTail);
}

bool DriftPipeline::historyIsSilent (int channels) const noexcept
{
    // An observer is told every delay, which the silent path does not form.
    return silencePath && delayObserver == nullptr && channels == numChannels && silentRun >= silentHistory;
}

void DriftPipeline::noteSilence (int channels, int numSamples, int silentTail) noexcept
{
    // A channel the chunk left out keeps whatever its lines held.
    if (channels != numChannels)
        silentRun = 0;
    else if (silentTail == numSamples)
        silentRun = std::min (silentHistory, silentRun + numSamples);
    else
        silentRun = silentTail;
}

// Full processing of such a chunk reads zeros from both lines and writes zeros over zeros: each read's
// kernel has a coefficient of each sign in every partial sum, so the sums are +0, and the mix of +0
// with +0 is +0, which the buffer already holds. What changes is where the lines write, and what
// the generators and smoothers would have done, which happens here exactly as there.
void DriftPipeline::skipSilentChunk (juce::AudioBuffer<float>& buffer, int channels, int numSamples,
                                     Output output) noexcept
{
    ++silentChunks;
    for (int c = 0; c < channels; ++c)
        latencyCore.skipSilence (c, numSamples);
    runDrift (buffer, channels, numSamples, Read::silent);

    if (output == Output::dry)
        mixSmoothed.skip (numSamples);
    else if (output == Output::blend)
        for (auto* s : { &mixSmoothed, &bypassGain })
            for (int i = 0; i < numSamples && s->isSmoothing(); ++i)
                s->getNextValue();
}

void DriftPipeline::setTargets (const Params& params, bool hostBypassed) noexcept
{
    const auto t = clampedTargets (params);
    JuceCompat::setTargetValue (amountSmoothed, t.amount);
    JuceCompat::setTargetValue (rateSmoothed, t.rateHz);
    JuceCompat::setTargetValue (flutterSmoothed, t.flutter);
    JuceCompat::setTargetValue (widthSmoothed, t.width);

    if (params.mode != lastMode)
    {
        JuceCompat::setTargetValue (modeBlend, blendFor (params.mode));
        lastMode = params.mode;
    }

    JuceCompat::setTargetValue (mixSmoothed, t.mix);

    const bool bypassed = hostBypassed || params.bypass;
    if (bypassed != lastBypass)
    {
        JuceCompat::setTargetValue (bypassGain, unitFor (bypassed));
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
        latencyCore.delayBlock (c, latencySamples, buffer.getReadPointer (c), dryBuffer.getWritePointer (c),
                                numSamples);
    }
}

float DriftPipeline::excursionFor (float amount, float rateHz) const noexcept
{
    const float e = ((float) sampleRate * kPeakCents * (amount * amount)) /
                    (std::max (rateHz, kExcursionRateFloor) * kExcursionCentsScale);
    return juce::jlimit (0.0f, maxExcursionSamples, e);
}

void DriftPipeline::runDrift (juce::AudioBuffer<float>& buffer, int channels, int numSamples,
                              Read read) noexcept
{
    using namespace DriftEngine;
    const double dt = 1.0 / sampleRate;
    float* const* data = buffer.getArrayOfWritePointers();
    DelayObserver* const observer = delayObserver;

    // Decided once per chunk. A mono pipeline never hears stream B, and only a new prepare or reset
    // (both reseed) could change that, so its generators are left alone. A value that nothing hears
    // (the other character at a resting blend, stream B at zero width, everything while the output is
    // all dry and no observer watches) is not formed, but every generator that could be heard later
    // still advances.
    const bool streamB = numChannels > 1;
    const bool rateSteady = !rateSmoothed.isSmoothing();
    const bool excursionSteady = rateSteady && !amountSmoothed.isSmoothing();
    const bool widthZero = !widthSmoothed.isSmoothing() && widthSmoothed.getCurrentValue() == 0.0f;
    using Blend = MotionBatch::Blend;
    Blend blend = Blend::both;
    if (!modeBlend.isSmoothing() && modeBlend.getCurrentValue() == 0.0f)
        blend = Blend::tape;
    else if (!modeBlend.isSmoothing() && modeBlend.getCurrentValue() == 1.0f)
        blend = Blend::vinyl;

    const bool formDelays = read == Read::readAndWrite || observer != nullptr;
    const bool secondMoves = streamB && !widthZero;

    const auto steadyIncrements = incrementsFor (rateSmoothed.getCurrentValue(), dt);
    const float steadyExcursion =
        excursionFor (amountSmoothed.getCurrentValue(), rateSmoothed.getCurrentValue());

    // A batch at a time, in passes over rows: the smoothed parameters; every generator advanced (no
    // calls, so the state stays in registers); the sines, with nothing else alive across the calls;
    // the motion values and delay times; then the reads, channel by channel (channels never
    // interact, so reading a batch of one channel before the other changes nothing).
    MotionBatch b;
    for (int start = 0; start < numSamples; start += MotionBatch::size)
    {
        const int count = std::min (MotionBatch::size, numSamples - start);

        MotionBatch::fillRow (amountSmoothed, b.amount, count);
        MotionBatch::fillRow (rateSmoothed, b.rate, count);
        MotionBatch::fillRow (flutterSmoothed, b.flutter, count);
        MotionBatch::fillRow (widthSmoothed, b.width, count);
        MotionBatch::fillRow (modeBlend, b.blend, count);
        if (excursionSteady)
            MotionBatch::fillWith (b.excursion, steadyExcursion);
        else
            for (size_t i = 0; i < (size_t) count; ++i)
                b.excursion[i] = excursionFor (b.amount[i], b.rate[i]);
        if (!rateSteady)
            for (size_t i = 0; i < (size_t) count; ++i)
                b.increments[i] = incrementsFor (b.rate[i], dt);

        // Held, every phase steps by 0 (x + 0 is x): the lanes are read at the phases they stand at,
        // so every motion value is the first one's.
        static constexpr DriftEngine::Increments kStill{};
        const auto* steps = motionHeld ? &kStill : rateSteady ? &steadyIncrements : b.increments.data();
        motionPasses->advance (motion, b, (size_t) count, steps, rateSteady || motionHeld, streamB,
                               formDelays);
        // Both Vinyl streams start at phase 0 on every reseed and advance by the same increment, so one
        // cycle row serves both (the passes form both from stream A's).
        jassert (!streamB ||
                 motion[MotionBatch::vinylA].cyclePhase == motion[MotionBatch::vinylB].cyclePhase);

        if (formDelays)
        {
            motionPasses->form (b, count, baseDelaySamples, secondMoves, blend);
            if (observer != nullptr)
                observer->delaysFormed (b.delays[0].data(), b.delays[1].data(), count);
        }

        if (read == Read::silent)
            continue;
        for (int c = 0; c < channels; ++c)
        {
            float* io = data[c] + start;
            if (read == Read::writeOnly)
            {
                for (int i = 0; i < count; ++i)
                    driftCore.write (c, io[i]);
                continue;
            }

            driftCore.readWriteBlock (c, b.delays[c == 0 ? 0 : 1].data(), io, count);
        }
    }

    if (read == Read::silent)
        for (int c = 0; c < channels; ++c)
            driftCore.skipSilence (c, numSamples);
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
