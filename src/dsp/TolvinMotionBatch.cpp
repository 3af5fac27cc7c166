/*
 * Turns four motion generators into per-sample delay rows for two streams. advanceGenerators steps
 * the generators' phases and lanes and writes their terms into the batch's rows; formMotion then
 * reads those terms with the control rows and writes the delays, so it has to run second, over the
 * same samples. Both pass the work to a vector kernel, or to the scalar code here when the bank is
 * not built. The generators' states carry over from one batch to the next.
 */
#include "dsp/TolvinMotionBatch.h"

#include "dsp/TolvinMotionBank.h"

#include <cstring>
#include <iterator>

namespace Tolvin
{
namespace
{
    using Batch = MotionBatch;
    using Blend = MotionBatch::Blend;
    using enum MotionBatch::Slot;

    // One stream's motion at one sample: Tape and Vinyl values blended as the chunk needs. The sines
    // are the caller's: Vinyl's is the same for both streams.
    forcedinline float blendedMotion (const Batch& b, size_t i, size_t stream, float tapeSine,
                                      float vinylWobble, Blend blend) noexcept
    {
        using namespace DriftEngine;
        // Relies on each B slot directly following its A slot: stream 1 turns tapeA into tapeB and
        // vinylA into vinylB.
        const size_t tape = tapeA + stream, vinyl = vinylA + stream;
        const float a = b.amount[i], fl = b.flutter[i];
        if (blend == Blend::tape) // t + 0 · (v − t) is t
            return tapeValueFrom (tapeSine, b.wander[i][tape], b.flutterLane[i][tape], fl, a);

        const float v = vinylValueFrom (vinylWobble, b.wander[i][vinyl], b.flutterLane[i][vinyl], fl, a);
        if (blend == Blend::vinyl)
            return v;

        const float t = tapeValueFrom (tapeSine, b.wander[i][tape], b.flutterLane[i][tape], fl, a);
        // With t = 0.4, v = 0.8 and a blend of 0.25 this gives 0.4 + 0.25 · 0.4 = 0.5.
        return t + b.blend[i] * (v - t);
    }

    // The delay rows of samples from … to − 1, one sample at a time: the plain code, and the vector
    // passes' remainder. A sine nothing hears is not formed.
    void combineSamples (Batch& b, size_t from, size_t to, Blend blend, float baseDelaySamples,
                         bool secondMoves) noexcept
    {
        using namespace DriftEngine;
        for (size_t i = from; i < to; ++i)
        {
            const auto& cycle = b.cycle[i];
            const bool tapeHeard = blend != Blend::vinyl;
            // The 0 is never read: blendedMotion returns the Vinyl value before it would use a
            // Tape sine.
            const float tapeOfA = tapeHeard ? tapeSine (cycle[tapeA]) : 0.0f;
            const float tapeOfB = tapeHeard && secondMoves ? tapeSine (cycle[tapeB]) : 0.0f;
            // The same for both streams, as their cycle phases are (see advanceGenerators).
            const float vinyl = blend != Blend::tape ? vinylWobble (cycle[vinylA]) : 0.0f;

            const float motionA = blendedMotion (b, i, 0, tapeOfA, vinyl, blend);
            float motionSecond = motionA; // A + 0 · (B − A) is A
            // Stream B's slots are read only when secondMoves is set, so otherwise they may hold
            // values from an earlier batch.
            if (secondMoves)
                motionSecond =
                    motionA + b.width[i] * (blendedMotion (b, i, 1, tapeOfB, vinyl, blend) - motionA);

            // Motion is limited to −1 … 1, so this delay stays within one excursion of the base:
            // base 100, excursion 20 and motion −0.5 give 90 samples.
            b.delays[0][i] = baseDelaySamples + b.excursion[i] * motionA;
            b.delays[1][i] = baseDelaySamples + b.excursion[i] * motionSecond;
        }
    }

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

        // Points at the original lane, which must outlive the copy. Draws advance its random
        // generator directly, so storeTo has only the three numbers to put back.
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
            // For Vinyl this writes back the numbers that were read, as stepVinyl leaves the speed
            // lane alone.
            speed.storeTo (s.speed);
        }

        float cyclePhase, wanderPhase, flutterPhase, speedPhase;
        LaneCopy wander, flutter, speed;
    };

    // Writes only its own slot of each row, so the generators can run one after another in any
    // order. The state's phases are up to date only after the final storeTo.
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

#if !TOLVIN_MOTION_BANK
    void advance (MotionBatch::Generators& motion, Batch& b, size_t count,
                  const DriftEngine::Increments* increments, bool steady, bool streamB) noexcept
    {
        // Stride 0 makes every sample read increments[0], so a steady batch needs one entry;
        // otherwise there must be one per sample.
        const size_t stride = steady ? 0 : 1;
        runGenerator (motion[tapeA], true, tapeA, b, increments, stride, count);
        runGenerator (motion[vinylA], false, vinylA, b, increments, stride, count);
        if (streamB)
        {
            runGenerator (motion[tapeB], true, tapeB, b, increments, stride, count);
            runGenerator (motion[vinylB], false, vinylB, b, increments, stride, count);
        }
    }
#endif
}
}

#define TOLVIN_KERNEL_FILE "dsp/MotionKernel.inl"
#include "dsp/KernelBuilds.inl"

namespace Tolvin
{
// Fills the whole row in blocks of four floats, so the row's size must be a multiple of four: with
// 6, the second copy would run past the end.
void MotionBatch::fillWith (Row& row, float value) noexcept
{
    const float four[] = { value, value, value, value };
    for (size_t i = 0; i < row.size(); i += std::size (four))
        std::memcpy (row.data() + i, four, sizeof (four));
}

void MotionBatch::fillRow (juce::SmoothedValue<float>& smoother, Row& row, int count) noexcept
{
    if (!smoother.isSmoothing())
    {
        fillWith (row, smoother.getTargetValue());
        return;
    }
    // Each call moves the smoother on by one sample, so a row must be filled once per batch.
    // Entries from count onwards keep their old values.
    for (int i = 0; i < count; ++i)
        row[(size_t) i] = smoother.getNextValue();
}

void MotionBatch::advanceGenerators (Generators& generators, int count, const DriftEngine::Increments* incs,
                                     bool steady, bool streamB, bool terms, bool wide) noexcept
{
#if TOLVIN_AVX2_PATH
    // `wide` may be true only on a processor with AVX2; without that build it has no effect.
    if (wide)
        MotionKernels::Avx2::advance (generators, *this, (size_t) count, incs, steady, streamB, terms);
    else
#endif
#if TOLVIN_MOTION_BANK
        MotionKernels::Baseline::advance (generators, *this, (size_t) count, incs, steady, streamB, terms);
#else
    // The scalar path writes the terms whether or not `terms` asks for them.
    advance (generators, *this, (size_t) count, incs, steady, streamB);
#endif
    juce::ignoreUnused (terms, wide);

    // Both Vinyl streams start at phase 0 on every reseed and advance by the same increment, so one
    // cycle row serves both (formMotion relies on it).
    jassert (!streamB || generators[vinylA].cyclePhase == generators[vinylB].cyclePhase);
}

// Pass Blend::tape only when the batch's blend values are all 0, and Blend::vinyl only when they
// are all 1, because those cases skip the blend row. The terms must have been written first,
// including stream B's when secondMoves is set.
void MotionBatch::formMotion (int count, float baseDelaySamples, bool secondMoves, Blend blendNeeded,
                              bool wide) noexcept
{
#if TOLVIN_AVX2_PATH
    if (wide)
        MotionKernels::Avx2::form (*this, count, baseDelaySamples, secondMoves, blendNeeded);
    else
#endif
#if TOLVIN_MOTION_BANK
        MotionKernels::Baseline::form (*this, count, baseDelaySamples, secondMoves, blendNeeded);
#else
    combineSamples (*this, 0, (size_t) count, blendNeeded, baseDelaySamples, secondMoves);
#endif
    juce::ignoreUnused (wide);
}
}
