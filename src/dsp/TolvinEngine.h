// The two motion characters: per sample, a normalised motion value in −1 … 1 that the pipeline turns
// into a delay offset. Deterministic from a seed; the functions keep no state of their own.
// Audio thread: no allocation; a random draw only when a lane's phase wraps.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace Tolvin::DriftEngine
{
// Piecewise-linear random signal: one segment between two random points per cycle of its phase.
struct NoiseLane
{
    juce::Random rng{ 0 };
    float lastPhase = -1.0f; // −1: not sampled since the last reset
    float from = 0.0f;
    float to = 0.0f;

    void reset (juce::int64 seed) noexcept;
    float drawBipolar() noexcept { return 2.0f * rng.nextFloat() - 1.0f; }

    float sample (float phase) noexcept
    {
        if (lastPhase < 0.0f || phase < lastPhase)
        {
            from = to;
            to = drawBipolar();
        }
        lastPhase = phase;
        return from + (to - from) * phase;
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
    constexpr double kMinRateHz = 0.001;
    constexpr double kWanderHz = 0.12;        // a new wander point about every 8.3 s
    constexpr double kSpeedLaneRatio = 0.2;   // the Tape speed lane runs at a fifth of the rate
    constexpr double kFlutterHzPerRate = 4.0; // flutter at 4 r + 3 Hz
    constexpr double kFlutterBaseHz = 3.0;
    constexpr float kTapeSpeedDepth = 0.15f; // ±15 % wobble speed
    constexpr float kTwoPi = 6.2831855f;
    constexpr float kHalfPi = 1.5707964f;

    constexpr float kTapeSine = 0.35f, kTapeWander = 0.5f, kTapeFlutter = 0.15f;
    constexpr float kVinylSecondHarmonic = 0.25f, kVinylNormaliser = 1.25f, kVinylWobble = 0.85f;
    constexpr float kVinylWander = 0.12f, kVinylFlutter = 0.08f;

    inline void advance (float& phase, float increment) noexcept
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    // Rates below the floor, zero, negative or NaN all behave as the floor.
    inline double flooredRate (double rateHz) noexcept
    {
        return rateHz > kMinRateHz ? rateHz : kMinRateHz;
    }

    inline float limitUnit (float v) noexcept
    {
        return juce::jlimit (-1.0f, 1.0f, v);
    }
}

inline float computeTapeValue (MotionChannelState& state, double rateHz, float flutter, float amount,
                               double secondsPerSample) noexcept
{
    using namespace Detail;
    const double r = flooredRate (rateHz);
    const double dt = secondsPerSample;

    const float s = state.speed.sample (state.speedPhase);
    advance (state.speedPhase, (float) (kSpeedLaneRatio * r * dt));
    advance (state.cyclePhase, std::max (0.0f, (1.0f + kTapeSpeedDepth * s) * (float) (r * dt)));

    const float w = state.wander.sample (state.wanderPhase);
    advance (state.wanderPhase, (float) (kWanderHz * dt));

    const float f = state.flutter.sample (state.flutterPhase);
    const float sine = std::sin (state.cyclePhase * kTwoPi);
    advance (state.flutterPhase, (float) ((kFlutterHzPerRate * r + kFlutterBaseHz) * dt));

    return limitUnit (kTapeSine * sine + kTapeWander * w + kTapeFlutter * f * flutter * amount);
}

inline float computeVinylValue (MotionChannelState& state, double rateHz, float flutter, float amount,
                                double secondsPerSample) noexcept
{
    using namespace Detail;
    const double r = flooredRate (rateHz);
    const double dt = secondsPerSample;

    advance (state.cyclePhase, (float) std::max (0.0, r * dt));

    const float w = state.wander.sample (state.wanderPhase);
    advance (state.wanderPhase, (float) (kWanderHz * dt));

    const float f = state.flutter.sample (state.flutterPhase);
    const float x = state.cyclePhase * kTwoPi;
    const float s2 = std::sin (2.0f * x - kHalfPi);
    const float s1 = std::sin (x);
    advance (state.flutterPhase, (float) ((kFlutterHzPerRate * r + kFlutterBaseHz) * dt));

    const float wobble = ((s1 + kVinylSecondHarmonic * s2) / kVinylNormaliser) * kVinylWobble;
    return limitUnit (wobble + kVinylWander * w + kVinylFlutter * f * flutter * amount);
}
}
