#include "dsp/TolvinPipeline.h"

#include "common/JuceCompat.h"
#include "dsp/TolvinMotionBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace Tolvin
{
namespace
{
    constexpr double kFallbackSampleRate = 44100.0;
    constexpr double kReferenceRate = 48000.0;
    constexpr float kExcursionAtReference = 2000.0f; // samples at 48 kHz
    constexpr float kExtraLatency = 40.0f;           // beyond the largest excursion

    // The drifted read's delay never falls below the extra latency less the half sample of rounding
    // the base delay takes, which keeps every read on the core's four-at-a-time path.
    constexpr float kSmallestDriftedDelay = kExtraLatency - 0.5f;
    static_assert (kSmallestDriftedDelay >= static_cast<float> (DriftCore::smallestGroupedDelay),
                   "the drifted read would leave the four-read path");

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
    static_assert (kMotionBatch % 4 == 0, "rows are filled four at a time");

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

    // Which motion character a chunk needs: a blend resting at one end needs only that one.
    enum class Blend
    {
        tape,
        vinyl,
        both
    };

    // One batch of the drifted path as rows, so that each pass runs down rows. The generators' terms
    // hold one value per generator (Tape A, Tape B, Vinyl A, Vinyl B).
    using Row = std::array<float, kMotionBatch>;
    using TermRow = std::array<std::array<float, 4>, kMotionBatch>;
    struct Batch
    {
        Row amount, rate, flutter, width, blend, excursion;
        std::array<DriftEngine::Increments, kMotionBatch> increments; // only while the rate ramps
        TermRow cycle, wander, flutterLane;
        TermRow sines; // each Tape wobble's sine, and the Vinyl wobble (the same for both streams)
        Row delays[2];
    };

    // A smoother's next values; one that rests gives its target throughout (what getNextValue returns).
    // A whole row of one value, four at a time (the row's length is a multiple of four).
    void fillWith (Row& row, float value) noexcept
    {
        const float four[] = { value, value, value, value };
        for (size_t i = 0; i < row.size(); i += std::size (four))
            std::memcpy (row.data() + i, four, sizeof (four));
    }

    void fillRow (juce::SmoothedValue<float>& smoother, Row& row, int count) noexcept
    {
        if (!smoother.isSmoothing())
        {
            fillWith (row, smoother.getTargetValue());
            return;
        }
        for (int i = 0; i < count; ++i)
            row[(size_t) i] = smoother.getNextValue();
    }

#if TOLVIN_MOTION_BANK
    // The motion of both streams for a batch. The four generators' values of a sample are formed
    // side by side (lanes Tape A, Tape B, Vinyl A, Vinyl B) by the operations of tapeValueFrom and
    // vinylValueFrom, lane by lane, so they round as those do.
    template<Blend blend>
    void combine (Batch& b, size_t n, float baseDelaySamples, bool secondMoves) noexcept
    {
        using namespace DriftEngine::Detail;
        using namespace DriftEngine::Bank;
        const Float4 wobbleScale{ kTapeSine, kTapeSine, 1.0f, 1.0f }; // a Vinyl wobble is used as it is
        const Float4 wanderWeight{ kTapeWander, kTapeWander, kVinylWander, kVinylWander };
        const Float4 flutterWeight{ kTapeFlutter, kTapeFlutter, kVinylFlutter, kVinylFlutter };
        const Float4 lower = splat (-1.0f), upper = splat (1.0f);

        for (size_t i = 0; i < n; ++i)
        {
            Float4 sines, wander, flutter;
            std::memcpy (&sines, b.sines[i].data(), sizeof (Float4));
            std::memcpy (&wander, b.wander[i].data(), sizeof (Float4));
            std::memcpy (&flutter, b.flutterLane[i].data(), sizeof (Float4));

            Float4 v = (sines * wobbleScale + wanderWeight * wander) +
                       ((flutterWeight * flutter) * b.flutter[i]) * b.amount[i];
            v = select (v < lower, lower, select (upper < v, upper, v)); // limitUnit

            // Lanes 0 and 1: the motion of streams A and B.
            Float4 motion = v; // t + 0 · (v − t) is t
            if constexpr (blend == Blend::vinyl)
                motion = Float4{ v[2], v[3], v[2], v[3] };
            else if constexpr (blend == Blend::both)
                motion = v + b.blend[i] * (Float4{ v[2], v[3], v[2], v[3] } - v);

            const float motionA = motion[0];
            float motionSecond = motionA; // A + 0 · (B − A) is A
            if (secondMoves)
                motionSecond = motionA + b.width[i] * (motion[1] - motionA);

            b.delays[0][i] = baseDelaySamples + b.excursion[i] * motionA;
            b.delays[1][i] = baseDelaySamples + b.excursion[i] * motionSecond;
        }
    }
#else
    // The motion of one stream at one sample: Tape and Vinyl values blended as the chunk needs.
    forcedinline float blendedMotion (const Batch& b, size_t i, size_t stream, Blend blend) noexcept
    {
        using namespace DriftEngine;
        const size_t tape = stream, vinyl = stream + 2;
        const float a = b.amount[i], fl = b.flutter[i];
        if (blend == Blend::tape) // t + 0 · (v − t) is t
            return tapeValueFrom (b.sines[i][tape], b.wander[i][tape], b.flutterLane[i][tape], fl, a);

        const float v =
            vinylValueFrom (b.sines[i][vinyl], b.wander[i][vinyl], b.flutterLane[i][vinyl], fl, a);
        if (blend == Blend::vinyl)
            return v;

        const float t = tapeValueFrom (b.sines[i][tape], b.wander[i][tape], b.flutterLane[i][tape], fl, a);
        return t + b.blend[i] * (v - t);
    }

    template<Blend blend>
    void combine (Batch& b, size_t n, float baseDelaySamples, bool secondMoves) noexcept
    {
        for (size_t i = 0; i < n; ++i)
        {
            const float motionA = blendedMotion (b, i, 0, blend);
            float motionSecond = motionA; // A + 0 · (B − A) is A
            if (secondMoves)
                motionSecond = motionA + b.width[i] * (blendedMotion (b, i, 1, blend) - motionA);

            b.delays[0][i] = baseDelaySamples + b.excursion[i] * motionA;
            b.delays[1][i] = baseDelaySamples + b.excursion[i] * motionSecond;
        }
    }
#endif

#if !TOLVIN_MOTION_BANK
    // Without the vector bank: a generator at a time, its numbers copied out so that its loop keeps
    // them in registers (the draws still come from the lane's own random generator).
    struct LaneCopy
    {
        explicit LaneCopy (DriftEngine::NoiseLane& l) noexcept
            : lane (&l)
            , lastPhase (l.lastPhase)
            , from (l.from)
            , to (l.to)
        {
        }

        forcedinline float sample (float phase) noexcept
        {
            auto* const l = lane;
            return DriftEngine::Detail::sampleSegment (lastPhase, from, to, phase,
                                                       [l] { return l->drawBipolar(); });
        }

        void storeTo (DriftEngine::NoiseLane& l) const noexcept
        {
            l.lastPhase = lastPhase;
            l.from = from;
            l.to = to;
        }

        DriftEngine::NoiseLane* lane;
        float lastPhase, from, to;
    };

    struct MotionCopy
    {
        explicit MotionCopy (DriftEngine::MotionChannelState& s) noexcept
            : cyclePhase (s.cyclePhase)
            , wanderPhase (s.wanderPhase)
            , flutterPhase (s.flutterPhase)
            , speedPhase (s.speedPhase)
            , wander (s.wander)
            , flutter (s.flutter)
            , speed (s.speed)
        {
        }

        void storeTo (DriftEngine::MotionChannelState& s) const noexcept
        {
            s.cyclePhase = cyclePhase;
            s.wanderPhase = wanderPhase;
            s.flutterPhase = flutterPhase;
            s.speedPhase = speedPhase;
            wander.storeTo (s.wander);
            flutter.storeTo (s.flutter);
            speed.storeTo (s.speed);
        }

        float cyclePhase, wanderPhase, flutterPhase, speedPhase;
        LaneCopy wander, flutter, speed;
    };

    void runGenerator (DriftEngine::MotionChannelState& state, bool tape, size_t slot, Batch& b,
                       const DriftEngine::Increments* increments, size_t incrementStride,
                       size_t count) noexcept
    {
        using namespace DriftEngine;
        MotionCopy m (state);
        for (size_t i = 0; i < count; ++i)
        {
            const auto& inc = increments[i * incrementStride];
            const Terms t = tape ? stepTape (m, inc) : stepVinyl (m, inc);
            b.cycle[i][slot] = t.cyclePhase;
            b.wander[i][slot] = t.wander;
            b.flutterLane[i][slot] = t.flutter;
        }
        m.storeTo (state);
    }
#endif

    // Every generator that could be heard later advances (a mono pipeline never hears stream B, and
    // only a new prepare or reset, both of which reseed, could change that, so its generators are
    // left alone).
    void advanceGenerators (std::array<DriftEngine::MotionChannelState, 4>& motion, Batch& b, size_t count,
                            const DriftEngine::Increments* increments, bool steady, bool streamB) noexcept
    {
#if TOLVIN_MOTION_BANK
        if (steady)
            DriftEngine::Bank::advance<true> (motion, streamB, increments, count, b.cycle.data(),
                                              b.wander.data(), b.flutterLane.data());
        else
            DriftEngine::Bank::advance<false> (motion, streamB, increments, count, b.cycle.data(),
                                               b.wander.data(), b.flutterLane.data());
#else
        const size_t stride = steady ? 0 : 1;
        runGenerator (motion[tapeA], true, tapeA, b, increments, stride, count);
        runGenerator (motion[vinylA], false, vinylA, b, increments, stride, count);
        if (streamB)
        {
            runGenerator (motion[tapeB], true, tapeB, b, increments, stride, count);
            runGenerator (motion[vinylB], false, vinylB, b, increments, stride, count);
        }
#endif
    }

    void formMotion (Batch& b, int count, float baseDelaySamples, bool formTape, bool formVinyl,
                     bool secondMoves, Blend blend) noexcept
    {
        using namespace DriftEngine;
        const auto n = (size_t) count;

        // The sines first, the only calls. The Tape wobbles of the two streams differ (each has its own
        // speed lane); the Vinyl wobble is the same for both, as their cycle phases are (see runDrift).
        // A sine nothing hears is left at 0.
        for (size_t i = 0; i < n; ++i)
        {
            const auto& cycle = b.cycle[i];
            const float tapeOfA = formTape ? tapeSine (cycle[tapeA]) : 0.0f;
            const float tapeOfB = formTape && secondMoves ? tapeSine (cycle[tapeB]) : 0.0f;
            const float vinyl = formVinyl ? vinylWobble (cycle[vinylA]) : 0.0f;
            b.sines[i] = { tapeOfA, tapeOfB, vinyl, vinyl };
        }

        switch (blend)
        {
            case Blend::tape:
                combine<Blend::tape> (b, n, baseDelaySamples, secondMoves);
                break;
            case Blend::vinyl:
                combine<Blend::vinyl> (b, n, baseDelaySamples, secondMoves);
                break;
            case Blend::both:
                combine<Blend::both> (b, n, baseDelaySamples, secondMoves);
                break;
        }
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
                    (std::max (rateHz, kExcursionRateFloor) * kCentsPerRadian);
    return juce::jlimit (0.0f, maxExcursionSamples, e);
}

void DriftPipeline::runDrift (juce::AudioBuffer<float>& buffer, int channels, int numSamples,
                              bool needOutput) noexcept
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
    Blend blend = Blend::both;
    if (!modeBlend.isSmoothing() && modeBlend.getCurrentValue() == 0.0f)
        blend = Blend::tape;
    else if (!modeBlend.isSmoothing() && modeBlend.getCurrentValue() == 1.0f)
        blend = Blend::vinyl;

    const bool formDelays = needOutput || observer != nullptr;
    const bool secondMoves = streamB && !widthZero;
    const bool formTape = formDelays && blend != Blend::vinyl;
    const bool formVinyl = formDelays && blend != Blend::tape;

    const auto steadyIncrements = incrementsFor (rateSmoothed.getCurrentValue(), dt);
    const float steadyExcursion =
        excursionFor (amountSmoothed.getCurrentValue(), rateSmoothed.getCurrentValue());

    // A batch at a time, in passes over rows: the smoothed parameters; every generator advanced (no
    // calls, so the state stays in registers); the sines, with nothing else alive across the calls;
    // the motion values and delay times; then the reads, channel by channel (channels never
    // interact, so reading a batch of one channel before the other changes nothing).
    Batch b;
    for (int start = 0; start < numSamples; start += kMotionBatch)
    {
        const int count = std::min (kMotionBatch, numSamples - start);

        fillRow (amountSmoothed, b.amount, count);
        fillRow (rateSmoothed, b.rate, count);
        fillRow (flutterSmoothed, b.flutter, count);
        fillRow (widthSmoothed, b.width, count);
        fillRow (modeBlend, b.blend, count);
        if (excursionSteady)
            fillWith (b.excursion, steadyExcursion);
        else
            for (size_t i = 0; i < (size_t) count; ++i)
                b.excursion[i] = excursionFor (b.amount[i], b.rate[i]);
        if (!rateSteady)
            for (size_t i = 0; i < (size_t) count; ++i)
                b.increments[i] = incrementsFor (b.rate[i], dt);

        advanceGenerators (motion, b, (size_t) count, rateSteady ? &steadyIncrements : b.increments.data(),
                           rateSteady, streamB);

        if (formDelays)
        {
            formMotion (b, count, baseDelaySamples, formTape, formVinyl, secondMoves, blend);
            if (observer != nullptr)
                observer->delaysFormed (b.delays[0].data(), b.delays[1].data(), count);
        }

        for (int c = 0; c < channels; ++c)
        {
            float* io = data[c] + start;
            if (!needOutput)
            {
                for (int i = 0; i < count; ++i)
                    driftCore.write (c, io[i]);
                continue;
            }

            driftCore.readWriteBlock (c, b.delays[c == 0 ? 0 : 1].data(), io, count);
        }
    }

    // Both Vinyl streams start at phase 0 on every reseed and advance by the same increment, so one
    // cycle row serves both (formMotion relies on it).
    jassert (!streamB || motion[vinylA].cyclePhase == motion[vinylB].cyclePhase);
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
