// The motion generators' formulas: how a phase moves, how a random lane is read, and how the terms
// make a character's value and the delay. Any lane type: one generator or sample per lane. Part of
// each kernel build (Kernels.h).

namespace Tolvin::Kernels::TOLVIN_KERNEL
{
// phase + increment, with 1 taken off where that reached 1 (x − 0 is x, so the others keep theirs).
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L advancedPhase (L phase, L increment) noexcept
{
    const L one = splat<L> (1.0f);
    const L next = phase + increment;
    return next - select (next >= one, one, splat<L> (0.0f));
}

// A random lane holds one straight segment per cycle of its phase, and moves on to the next segment
// when its phase has wrapped since it was last read, and at its first reading after a reset. A lane
// keeps the phase it was last read at, −1 for none; movesOn takes it as lastReadPhase gives it, with
// +infinity for none, which every phase is below, so that one comparison tells both.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L lastReadPhase (L lastPhase) noexcept
{
    return select (lastPhase < splat<L> (0.0f), splat<L> (std::numeric_limits<float>::infinity()), lastPhase);
}

// What a lane keeps of lastReadPhase's value.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L keptLastPhase (L last) noexcept
{
    return select (last == splat<L> (std::numeric_limits<float>::infinity()), splat<L> (-1.0f), last);
}

template<typename L>
TOLVIN_KERNEL_TARGET forcedinline auto movesOn (L phase, L last) noexcept
{
    return phase < last;
}

template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L segmentValue (L from, L to, L phase) noexcept
{
    return from + (to - from) * phase;
}

// The Tape wobble's step: the cycle increment, faster or slower by up to `depth` as the speed lane's
// value s says, never backwards.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L tapeCycleIncrement (L s, L cycleIncrement, float depth) noexcept
{
    const L zero = splat<L> (0.0f);
    const L step = (splat<L> (1.0f) + depth * s) * cycleIncrement;
    return select (zero < step, step, zero);
}

template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L limitUnit (L v) noexcept
{
    const L lower = splat<L> (-1.0f), upper = splat<L> (1.0f);
    return select (v < lower, lower, select (upper < v, upper, v));
}

// A character's value: its main term, its wander and its flutter lane, weighted and limited to −1 … 1.
// The flutter lane is heard as far as the Flutter and Drift settings let it.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L characterValue (const Voicing& v, L main, L wander, L flutterLane,
                                                    L flutter, L amount) noexcept
{
    return limitUnit ((main * v.main + v.wander * wander) + ((v.flutter * flutterLane) * flutter) * amount);
}

// The Vinyl wobble from its two sines: sin x and sin (2x − π/2), x the cycle phase in radians.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L lopsidedWobble (const WobbleShape& w, L s1, L s2) noexcept
{
    return ((s1 + w.harmonic * s2) / w.normaliser) * w.weight;
}

// a at 0, b at 1: the crossfade between the characters, and the second stream's width.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L crossfade (L a, L b, L position) noexcept
{
    return a + position * (b - a);
}

// The drifted read's delay: the base delay moved by the excursion times a motion value in −1 … 1.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L delayOf (float baseDelay, L excursion, L motion) noexcept
{
    return baseDelay + excursion * motion;
}
}
