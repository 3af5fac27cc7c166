// The two motion characters: per sample, a normalised motion value in −1 … 1 that the pipeline turns
// into a delay offset. Deterministic from a seed; the functions keep no state of their own.
// Audio thread: no allocation; a random draw only when a lane's phase wraps.
#pragma once

#include "dsp/kernels/Kernels.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tolvin::DriftEngine
{
// The kernels' formulas in their one-lane form: the generators here are the algorithm as written,
// and the same definitions run four generators at once in the pipeline's passes.
namespace Formula = Kernels::Baseline;

// Piecewise-linear random signal: one segment between two random points per cycle of its phase.
struct NoiseLane
{
    juce::Random rng{ 0 };
    float lastPhase = -1.0f; // −1: not sampled since the last reset
    float from = 0.0f;
    float to = 0.0f;

    void reset (juce::int64 seed) noexcept;
    float drawBipolar() noexcept { return 2.0f * rng.nextFloat() - 1.0f; }

    // A new segment (and a random draw) when the phase has wrapped since the last sampling, or on the
    // first sampling after a reset.
    forcedinline float sample (float phase) noexcept
    {
        if (Formula::movesOn (phase, Formula::lastReadPhase (lastPhase)))
        {
            from = to;
            to = drawBipolar();
        }
        lastPhase = phase;
        return Formula::segmentValue (from, to, phase);
    }
};

struct MotionChannelState
{
    float cyclePhase = 0.0f; // main wobble, cycles in 0 … 1
    float wanderPhase = 0.0f;
    float flutterPhase = 0.0f;
    float speedPhase = 0.0f; // Tape only
    NoiseLane wander;
    NoiseLane flutter;
    NoiseLane speed;

    MotionChannelState() noexcept;
    void resetToSeed (long long seed) noexcept;
};

namespace Detail
{
    constexpr double kRateFloorHz = 0.001;    // the generators' slowest rate; not the Speed range's bottom
    constexpr double kWanderHz = 0.12;        // a new wander point every 1 / kWanderHz seconds
    constexpr double kSpeedLaneRatio = 0.2;   // the Tape speed lane's rate, as a fraction of the rate
    constexpr double kFlutterHzPerRate = 4.0; // flutter at kFlutterHzPerRate · r + kFlutterBaseHz
    constexpr double kFlutterBaseHz = 3.0;
    constexpr float kTapeSpeedDepth = 0.15f; // how far the Tape wobble's speed wanders, as a fraction

    // Voicing: how much of each term a character's value takes. Each term is within ±1, so a
    // character's peak is the sum of its weights. Tape's sum to 1.0 (mostly wander, a modest wobble);
    // Vinyl's to 1.05 (the wobble dominates), so a rare peak of all three at once would pass full scale,
    // and limitUnit keeps the value in −1 … 1 so that the delay never leaves its excursion.
    constexpr float kTapeSine = 0.35f, kTapeWander = 0.5f, kTapeFlutter = 0.15f;
    constexpr float kVinylSecondHarmonic = 0.25f, kVinylNormaliser = 1.25f, kVinylWobble = 0.85f;
    constexpr float kVinylWander = 0.12f, kVinylFlutter = 0.08f;
    constexpr float kTapePeak = kTapeSine + kTapeWander + kTapeFlutter;
    constexpr float kVinylPeak = kVinylWobble + kVinylWander + kVinylFlutter;
    static_assert (kTapePeak <= 1.0f + 1.0e-6f && kVinylPeak > 1.0f, "limitUnit is there for Vinyl's peaks");
    // The lopsided wobble (s1 + h · s2) / (1 + h) stays within ±1; the normaliser is that 1 + h.
    static_assert (kVinylNormaliser == 1.0f + kVinylSecondHarmonic);
    constexpr Kernels::Voicing kTapeVoicing{ kTapeSine, kTapeWander, kTapeFlutter };
    constexpr Kernels::Voicing kVinylVoicing{ 1.0f, kVinylWander, kVinylFlutter };
    constexpr Kernels::WobbleShape kVinylWobbleShape{ kVinylSecondHarmonic, kVinylNormaliser, kVinylWobble };

    inline void advance (float& phase, float increment) noexcept
    {
        phase = Formula::advancedPhase (phase, increment);
    }

    // Rates below the floor, zero, negative or NaN all behave as the floor.
    inline double flooredRate (double rateHz) noexcept
    {
        return rateHz > kRateFloorHz ? rateHz : kRateFloorHz;
    }
}

// The phase increments of one sample, fixed while the rate stays put: the pipeline computes them once
// per chunk when the rate is not ramping.
struct Increments
{
    float cycle;   // r · dt, the wobble at the rate
    float speed;   // the Tape speed lane, at kSpeedLaneRatio of the rate
    float wander;  // kWanderHz, independent of the rate
    float flutter; // kFlutterHzPerRate · r + kFlutterBaseHz
};

inline Increments incrementsFor (double rateHz, double secondsPerSample) noexcept
{
    using namespace Detail;
    const double r = flooredRate (rateHz);
    const double dt = secondsPerSample;
    return { (float) std::max (0.0, r * dt), (float) (kSpeedLaneRatio * r * dt), (float) (kWanderHz * dt),
             (float) ((kFlutterHzPerRate * r + kFlutterBaseHz) * dt) };
}

// One sample of a generator in two halves: advancing the state (cheap, always done) and forming the
// value (the sines), which the pipeline leaves out where nothing can hear it.
struct Terms
{
    float cyclePhase; // after this sample's advance
    float wander;
    float flutter;
};

// One sample of each character: the state advanced, and the terms its value is formed from.
forcedinline Terms advanceTape (MotionChannelState& state, const Increments& inc) noexcept
{
    using namespace Detail;
    const float s = state.speed.sample (state.speedPhase);
    advance (state.speedPhase, inc.speed);
    advance (state.cyclePhase, Formula::tapeCycleIncrement (s, inc.cycle, kTapeSpeedDepth));

    const float w = state.wander.sample (state.wanderPhase);
    advance (state.wanderPhase, inc.wander);

    const float f = state.flutter.sample (state.flutterPhase);
    advance (state.flutterPhase, inc.flutter);
    return { state.cyclePhase, w, f };
}

forcedinline Terms advanceVinyl (MotionChannelState& state, const Increments& inc) noexcept
{
    using namespace Detail;
    advance (state.cyclePhase, inc.cycle);

    const float w = state.wander.sample (state.wanderPhase);
    advance (state.wanderPhase, inc.wander);

    const float f = state.flutter.sample (state.flutterPhase);
    advance (state.flutterPhase, inc.flutter);
    return { state.cyclePhase, w, f };
}

// The value in parts, so that a caller forming many values can take the sines in a pass of their own.
// The generators' own sine (Kernels/Sine.inl): the same bits on every platform.
forcedinline float tapeSine (float cyclePhase) noexcept
{
    return Formula::sineOfPhase (cyclePhase);
}

forcedinline float tapeValueFrom (float sine, float wander, float flutterLane, float flutter,
                                  float amount) noexcept
{
    return Formula::characterValue (Detail::kTapeVoicing, sine, wander, flutterLane, flutter, amount);
}

// The Vinyl wobble from its two sines: sin x and sin (2x − π/2), x the cycle phase in radians.
forcedinline float vinylWobbleFrom (float s1, float s2) noexcept
{
    return Formula::lopsidedWobble (Detail::kVinylWobbleShape, s1, s2);
}

forcedinline float vinylWobble (float cyclePhase) noexcept
{
    return vinylWobbleFrom (Formula::sineOfPhase (cyclePhase),
                            Formula::sineOfPhase (Formula::secondHarmonicPhase (cyclePhase)));
}

forcedinline float vinylValueFrom (float wobble, float wander, float flutterLane, float flutter,
                                   float amount) noexcept
{
    return Formula::characterValue (Detail::kVinylVoicing, wobble, wander, flutterLane, flutter, amount);
}

forcedinline float tapeValue (const Terms& t, float flutter, float amount) noexcept
{
    return tapeValueFrom (tapeSine (t.cyclePhase), t.wander, t.flutter, flutter, amount);
}

forcedinline float vinylValue (const Terms& t, float flutter, float amount) noexcept
{
    return vinylValueFrom (vinylWobble (t.cyclePhase), t.wander, t.flutter, flutter, amount);
}

// The next Tape value: mostly slow wander, plus a wobble near the rate whose speed wanders by up to
// kTapeSpeedDepth.
inline float computeTapeValue (MotionChannelState& state, double rateHz, float flutter, float amount,
                               double secondsPerSample) noexcept
{
    return tapeValue (advanceTape (state, incrementsFor (rateHz, secondsPerSample)), flutter, amount);
}

// The next Vinyl value: a steady, slightly lopsided wobble at the rate, a little wander and flutter.
inline float computeVinylValue (MotionChannelState& state, double rateHz, float flutter, float amount,
                                double secondsPerSample) noexcept
{
    return vinylValue (advanceVinyl (state, incrementsFor (rateHz, secondsPerSample)), flutter, amount);
}
}
