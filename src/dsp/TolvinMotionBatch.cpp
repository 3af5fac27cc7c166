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
    void advance (MotionBatch::Generators& motion, Batch& b, size_t count,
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

    void form (Batch& b, int count, float baseDelaySamples, bool formTape, bool formVinyl, bool secondMoves,
               Blend blend) noexcept
    {
        using namespace DriftEngine;
        const auto n = (size_t) count;

        // The sines first, in a pass of their own. The Tape wobbles of the two streams differ (each has
        // its own speed lane); the Vinyl wobble is the same for both, as their cycle phases are (see
        // advanceGenerators). A sine nothing hears is left at 0.
        for (size_t i = 0; i < n; ++i)
        {
            const auto& cycle = b.cycle[i];
#if TOLVIN_MOTION_BANK
            // The sample's four sines in one vector: each Tape wobble, then the Vinyl wobble's two.
            const Bank::Float4 phases{ cycle[tapeA], cycle[tapeB], cycle[vinylA],
                                       DriftSine::secondHarmonicPhase (cycle[vinylA]) };
            const Bank::Float4 s = Bank::sineOfPhase (phases);
            const float tapeOfA = formTape ? s[0] : 0.0f;
            const float tapeOfB = formTape && secondMoves ? s[1] : 0.0f;
            const float vinyl = formVinyl ? vinylWobbleFrom (s[2], s[3]) : 0.0f;
#else
            const float tapeOfA = formTape ? tapeSine (cycle[tapeA]) : 0.0f;
            const float tapeOfB = formTape && secondMoves ? tapeSine (cycle[tapeB]) : 0.0f;
            const float vinyl = formVinyl ? vinylWobble (cycle[vinylA]) : 0.0f;
#endif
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
}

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
    for (int i = 0; i < count; ++i)
        row[(size_t) i] = smoother.getNextValue();
}

void MotionBatch::advanceGenerators (Generators& generators, int count, const DriftEngine::Increments* incs,
                                     bool steady, bool streamB) noexcept
{
    advance (generators, *this, (size_t) count, incs, steady, streamB);

    // Both Vinyl streams start at phase 0 on every reseed and advance by the same increment, so one
    // cycle row serves both (formMotion relies on it).
    jassert (!streamB || generators[vinylA].cyclePhase == generators[vinylB].cyclePhase);
}

void MotionBatch::formMotion (int count, float baseDelaySamples, bool formTape, bool formVinyl,
                              bool secondMoves, Blend blendNeeded) noexcept
{
    form (*this, count, baseDelaySamples, formTape, formVinyl, secondMoves, blendNeeded);
}
}
