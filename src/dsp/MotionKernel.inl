// MotionBatch's vector passes, compiled once per vector path (KernelBuilds.inl), with
// TOLVIN_KERNEL naming the namespace to define, TOLVIN_KERNEL_TARGET its instruction set and
// TOLVIN_KERNEL_WIDE set for the AVX2 build, whose vectors hold eight samples instead of four. Every
// lane does the scalar code's operations in the scalar code's order, so both give the same bits.

namespace Tolvin::MotionKernels::TOLVIN_KERNEL
{
using Batch = MotionBatch;
using Blend = MotionBatch::Blend;
using enum MotionBatch::Slot;

#if TOLVIN_KERNEL_WIDE
typedef float Lanes __attribute__ ((vector_size (32)));
typedef std::int32_t Mask __attribute__ ((vector_size (32)));
#else
using Lanes = CoreDetail::Vec4;
using Mask = CoreDetail::Int4;
#endif
// Consecutive samples side by side, one per lane.
constexpr size_t kLanes = sizeof (Lanes) / sizeof (float);
static_assert (MotionBatch::size % kLanes == 0);

TOLVIN_KERNEL_TARGET forcedinline Lanes splat (float x) noexcept
{
    return Lanes{} + x;
}

TOLVIN_KERNEL_TARGET forcedinline Lanes select (Mask where, Lanes a, Lanes b) noexcept
{
    return (Lanes) ((where & (Mask) a) | (~where & (Mask) b));
}

TOLVIN_KERNEL_TARGET forcedinline Lanes loadRow (const Batch::Row& row, size_t i) noexcept
{
    Lanes v;
    std::memcpy (&v, row.data() + i, sizeof (v));
    return v;
}

TOLVIN_KERNEL_TARGET forcedinline void storeRow (Batch::Row& row, size_t i, Lanes v) noexcept
{
    std::memcpy (row.data() + i, &v, sizeof (v));
}

// One generator's terms of kLanes consecutive samples.
TOLVIN_KERNEL_TARGET forcedinline Lanes column (const Batch::TermRow& rows, size_t i, size_t slot) noexcept
{
#if TOLVIN_KERNEL_WIDE
    return Lanes{ rows[i][slot],     rows[i + 1][slot], rows[i + 2][slot], rows[i + 3][slot],
                  rows[i + 4][slot], rows[i + 5][slot], rows[i + 6][slot], rows[i + 7][slot] };
#else
    return Lanes{ rows[i][slot], rows[i + 1][slot], rows[i + 2][slot], rows[i + 3][slot] };
#endif
}

// DriftSine::sineOfPhase, lane by lane. Its own copy of the polynomial (DriftSine::Detail::quarterWave,
// same constants, same order): a template of the default target taking eight-float vectors would
// change the calling convention, which GCC warns of, while this one is compiled for the kernel's.
TOLVIN_KERNEL_TARGET forcedinline Lanes sineOf (Lanes phase) noexcept
{
    using namespace DriftSine::Detail;
    const Mask secondHalf = phase >= splat (kHalf);
    const Lanes y = select (secondHalf, phase - kHalf, phase);
    const Lanes r = select (y > splat (kQuarter), kHalf - y, y);
    const Lanes r2 = r * r;
    Lanes p = splat (kC13);
    p = p * r2 + kC11;
    p = p * r2 + kC9;
    p = p * r2 + kC7;
    p = p * r2 + kC5;
    p = p * r2 + kC3;
    p = p * r2 + kC1;
    const Lanes s = r * p;
    return select (secondHalf, -s, s);
}

// DriftSine::secondHarmonicPhase, lane by lane.
TOLVIN_KERNEL_TARGET forcedinline Lanes secondHarmonicPhaseOf (Lanes phase) noexcept
{
    const Lanes q = 2.0f * phase - DriftSine::Detail::kQuarter;
    return select (q < splat (0.0f), q + 1.0f, select (q >= splat (1.0f), q - 1.0f, q));
}

// tapeValueFrom and vinylValueFrom for one generator: weighted terms, limited to −1 … 1.
TOLVIN_KERNEL_TARGET forcedinline Lanes valueOf (Lanes sine, float sineWeight, const Batch& b, size_t i,
                                                 size_t slot, float wanderWeight, float flutterWeight,
                                                 Lanes flutter, Lanes amount) noexcept
{
    const Lanes v = (sine * sineWeight + wanderWeight * column (b.wander, i, slot)) +
                    ((flutterWeight * column (b.flutterLane, i, slot)) * flutter) * amount;
    const Lanes lower = splat (-1.0f), upper = splat (1.0f);
    return select (v < lower, lower, select (upper < v, upper, v));
}

// One stream's motion at kLanes samples: its Tape and Vinyl values blended as the chunk needs.
template<Blend blend>
TOLVIN_KERNEL_TARGET forcedinline Lanes motionOf (const Batch& b, size_t i, size_t stream, Lanes tapeSine,
                                                  Lanes vinylWobble, Lanes flutter, Lanes amount) noexcept
{
    using namespace DriftEngine::Detail;
    Lanes tape{}, vinyl{};
    if constexpr (blend != Blend::vinyl)
        tape =
            valueOf (tapeSine, kTapeSine, b, i, tapeA + stream, kTapeWander, kTapeFlutter, flutter, amount);
    if constexpr (blend != Blend::tape)
        vinyl =
            valueOf (vinylWobble, 1.0f, b, i, vinylA + stream, kVinylWander, kVinylFlutter, flutter, amount);

    if constexpr (blend == Blend::tape)
        return tape;
    else if constexpr (blend == Blend::vinyl)
        return vinyl;
    else
        return tape + loadRow (b.blend, i) * (vinyl - tape);
}

// The delay rows of a batch, kLanes samples at a time; a remainder of fewer samples sample by sample.
template<Blend blend>
TOLVIN_KERNEL_TARGET forcedinline void combine (Batch& b, size_t n, float baseDelaySamples,
                                                bool secondMoves) noexcept
{
    using namespace DriftEngine::Detail;
    const size_t whole = n - n % kLanes;
    for (size_t i = 0; i < whole; i += kLanes)
    {
        Lanes tapeOfA{}, tapeOfB{}, vinyl{};
        if constexpr (blend != Blend::vinyl)
        {
            tapeOfA = sineOf (column (b.cycle, i, tapeA));
            if (secondMoves)
                tapeOfB = sineOf (column (b.cycle, i, tapeB));
        }
        if constexpr (blend != Blend::tape)
        {
            // The same for both streams, as their cycle phases are (see advanceGenerators).
            const Lanes phase = column (b.cycle, i, vinylA);
            const Lanes s1 = sineOf (phase), s2 = sineOf (secondHarmonicPhaseOf (phase));
            vinyl = ((s1 + kVinylSecondHarmonic * s2) / kVinylNormaliser) * kVinylWobble;
        }

        const Lanes flutter = loadRow (b.flutter, i), amount = loadRow (b.amount, i);
        const Lanes motionA = motionOf<blend> (b, i, 0, tapeOfA, vinyl, flutter, amount);
        Lanes motionSecond = motionA; // A + 0 · (B − A) is A
        if (secondMoves)
            motionSecond =
                motionA +
                loadRow (b.width, i) * (motionOf<blend> (b, i, 1, tapeOfB, vinyl, flutter, amount) - motionA);

        const Lanes excursion = loadRow (b.excursion, i);
        storeRow (b.delays[0], i, baseDelaySamples + excursion * motionA);
        storeRow (b.delays[1], i, baseDelaySamples + excursion * motionSecond);
    }
    combineSamples (b, whole, n, blend, baseDelaySamples, secondMoves);
}

TOLVIN_KERNEL_TARGET void form (Batch& b, int count, float baseDelaySamples, bool secondMoves,
                                Blend blend) noexcept
{
    const auto n = (size_t) count;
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

TOLVIN_KERNEL_TARGET void advance (Batch::Generators& motion, Batch& b, size_t count,
                                   const DriftEngine::Increments* increments, bool steady, bool streamB,
                                   bool terms) noexcept
{
    using DriftEngine::Bank::advance;
    auto* const cycle = b.cycle.data();
    auto* const wander = b.wander.data();
    auto* const flutter = b.flutterLane.data();
    if (steady && terms)
        advance<true, true> (motion, streamB, increments, count, cycle, wander, flutter);
    else if (steady)
        advance<true, false> (motion, streamB, increments, count, cycle, wander, flutter);
    else if (terms)
        advance<false, true> (motion, streamB, increments, count, cycle, wander, flutter);
    else
        advance<false, false> (motion, streamB, increments, count, cycle, wander, flutter);
}
}
