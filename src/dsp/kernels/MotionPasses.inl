// MotionBatch's passes, compiled once per kernel build (KernelBuilds.inl): the four generators
// advanced, then the delay rows formed from their terms, Wide samples at a time. Every lane does the
// scalar code's operations in the scalar code's order, so every build gives the same bits.

namespace Tolvin::MotionKernels::TOLVIN_KERNEL
{
using namespace Kernels::TOLVIN_KERNEL;
using Kernels::lanesOf;
#if TOLVIN_VECTOR_EXTENSIONS
using Kernels::Mask4;
using Kernels::Vec4;
#endif
using Batch = MotionBatch;
using Blend = MotionBatch::Blend;
using enum MotionBatch::Slot;

static_assert (MotionBatch::size % lanesOf<Wide> == 0);

template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L loadRow (const Batch::Row& row, size_t i) noexcept
{
    return load<L> (row.data() + i);
}

template<typename L>
TOLVIN_KERNEL_TARGET forcedinline void storeRow (Batch::Row& row, size_t i, L v) noexcept
{
    store (row.data() + i, v);
}

// One generator's terms of consecutive samples, one per lane.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L column (const Batch::TermRow& rows, size_t i, size_t slot) noexcept
{
    if constexpr (lanesOf<L> == 1)
        return rows[i][slot];
    else if constexpr (lanesOf<L> == 4)
        return L{ rows[i][slot], rows[i + 1][slot], rows[i + 2][slot], rows[i + 3][slot] };
    else
        return L{ rows[i][slot],     rows[i + 1][slot], rows[i + 2][slot], rows[i + 3][slot],
                  rows[i + 4][slot], rows[i + 5][slot], rows[i + 6][slot], rows[i + 7][slot] };
}

// One stream's motion: its Tape and Vinyl values blended as the chunk needs. The sines are the
// caller's: Vinyl's is the same for both streams.
template<Blend blend, typename L>
TOLVIN_KERNEL_TARGET forcedinline L motionOf (const Batch& b, size_t i, size_t stream, L tapeSine,
                                              L vinylWobble, L flutter, L amount) noexcept
{
    using namespace DriftEngine::Detail;
    const size_t tape = tapeA + stream, vinyl = vinylA + stream;
    L tapeValue{}, vinylValue{};
    if constexpr (blend != Blend::vinyl)
        tapeValue = characterValue (kTapeVoicing, tapeSine, column<L> (b.wander, i, tape),
                                    column<L> (b.flutterLane, i, tape), flutter, amount);
    if constexpr (blend != Blend::tape)
        vinylValue = characterValue (kVinylVoicing, vinylWobble, column<L> (b.wander, i, vinyl),
                                     column<L> (b.flutterLane, i, vinyl), flutter, amount);

    if constexpr (blend == Blend::tape)
        return tapeValue;
    else if constexpr (blend == Blend::vinyl)
        return vinylValue;
    else
        return crossfade (tapeValue, vinylValue, loadRow<L> (b.blend, i));
}

// The delay rows of samples from … to − 1, L samples at a time. A sine nothing hears is not formed.
template<Blend blend, typename L>
TOLVIN_KERNEL_TARGET forcedinline void combine (Batch& b, size_t from, size_t to, float baseDelaySamples,
                                                bool secondMoves) noexcept
{
    using namespace DriftEngine::Detail;
    for (size_t i = from; i < to; i += lanesOf<L>)
    {
        L tapeOfA{}, tapeOfB{}, vinyl{};
        if constexpr (blend != Blend::vinyl)
        {
            tapeOfA = sineOfPhase (column<L> (b.cycle, i, tapeA));
            if (secondMoves)
                tapeOfB = sineOfPhase (column<L> (b.cycle, i, tapeB));
        }
        if constexpr (blend != Blend::tape)
        {
            // The same for both streams, as their cycle phases are (the pipeline checks it after each
            // advance).
            const L phase = column<L> (b.cycle, i, vinylA);
            vinyl = lopsidedWobble (kVinylWobbleShape, sineOfPhase (phase),
                                    sineOfPhase (secondHarmonicPhase (phase)));
        }

        const L flutter = loadRow<L> (b.flutter, i), amount = loadRow<L> (b.amount, i);
        const L motionA = motionOf<blend> (b, i, 0, tapeOfA, vinyl, flutter, amount);
        L motionSecond = motionA; // A + 0 · (B − A) is A
        if (secondMoves)
            motionSecond = crossfade (motionA, motionOf<blend> (b, i, 1, tapeOfB, vinyl, flutter, amount),
                                      loadRow<L> (b.width, i));

        const L excursion = loadRow<L> (b.excursion, i);
        storeRow (b.delays[0], i, delayOf (baseDelaySamples, excursion, motionA));
        storeRow (b.delays[1], i, delayOf (baseDelaySamples, excursion, motionSecond));
    }
}

// The widest lanes for as many samples as they fill, the rest one at a time.
template<Blend blend>
TOLVIN_KERNEL_TARGET forcedinline void combineAll (Batch& b, size_t n, float baseDelaySamples,
                                                   bool secondMoves) noexcept
{
    const size_t whole = n - n % lanesOf<Wide>;
    combine<blend, Wide> (b, 0, whole, baseDelaySamples, secondMoves);
    combine<blend, float> (b, whole, n, baseDelaySamples, secondMoves);
}

TOLVIN_KERNEL_TARGET void form (Batch& b, int count, float baseDelaySamples, bool secondMoves,
                                Blend blend) noexcept
{
    const auto n = (size_t) count;
    switch (blend)
    {
        case Blend::tape:
            combineAll<Blend::tape> (b, n, baseDelaySamples, secondMoves);
            break;
        case Blend::vinyl:
            combineAll<Blend::vinyl> (b, n, baseDelaySamples, secondMoves);
            break;
        case Blend::both:
            combineAll<Blend::both> (b, n, baseDelaySamples, secondMoves);
            break;
    }
}

#if TOLVIN_VECTOR_EXTENSIONS
#include "dsp/kernels/GeneratorBank.inl"

TOLVIN_KERNEL_TARGET void advance (Batch::Generators& motion, Batch& b, size_t count,
                                   const DriftEngine::Increments* increments, bool steady, bool streamB,
                                   bool terms) noexcept
{
    using Bank::advance;
    if (steady && terms)
        advance<true, true> (motion, streamB, increments, count, b.cycle, b.wander, b.flutterLane);
    else if (steady)
        advance<true, false> (motion, streamB, increments, count, b.cycle, b.wander, b.flutterLane);
    else if (terms)
        advance<false, true> (motion, streamB, increments, count, b.cycle, b.wander, b.flutterLane);
    else
        advance<false, false> (motion, streamB, increments, count, b.cycle, b.wander, b.flutterLane);
}
#else
// The plain code steps one generator at a time, as the scalar generators do (and always writes the
// terms).
inline void runGenerator (DriftEngine::MotionChannelState& state, size_t slot, Batch& b,
                          const DriftEngine::Increments* increments, size_t incrementStride,
                          size_t count) noexcept
{
    const bool tape = slot == tapeA || slot == tapeB;
    for (size_t i = 0; i < count; ++i)
    {
        const auto& inc = increments[i * incrementStride];
        const auto t = tape ? DriftEngine::advanceTape (state, inc) : DriftEngine::advanceVinyl (state, inc);
        b.cycle[i][slot] = t.cyclePhase;
        b.wander[i][slot] = t.wander;
        b.flutterLane[i][slot] = t.flutter;
    }
}

inline void advance (Batch::Generators& motion, Batch& b, size_t count,
                     const DriftEngine::Increments* increments, bool steady, bool streamB, bool) noexcept
{
    const size_t stride = steady ? 0 : 1;
    for (const size_t slot : { tapeA, vinylA })
        runGenerator (motion[slot], slot, b, increments, stride, count);
    if (streamB)
        for (const size_t slot : { tapeB, vinylB })
            runGenerator (motion[slot], slot, b, increments, stride, count);
}
#endif
}
