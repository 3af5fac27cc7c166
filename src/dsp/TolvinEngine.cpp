/*
 * Seeds a motion state's random lanes and returns its phases to 0, so equal seeds replay equal
 * motion.
 */
#include "dsp/TolvinEngine.h"

namespace Tolvin::DriftEngine
{
namespace
{
    // Each lane of a state has its own sequence, derived from the state's seed.
    constexpr long long kWanderSeedOffset = 1;
    constexpr long long kFlutterSeedOffset = 2;
    constexpr long long kSpeedSeedOffset = 3;
}

void NoiseLane::reset (juce::int64 seed) noexcept
{
    rng.setSeed (seed);
    lastPhase = -1.0f;
    // The first sample after a reset moves on at once, so this draw is dropped: that segment runs
    // from the second draw to a third.
    from = drawBipolar();
    to = drawBipolar();
}

MotionChannelState::MotionChannelState() noexcept
{
    wander.reset (0);
    flutter.reset (0);
    speed.reset (0);
}

void MotionChannelState::resetToSeed (long long seed) noexcept
{
    cyclePhase = wanderPhase = flutterPhase = speedPhase = 0.0f;
    wander.reset (seed + kWanderSeedOffset);
    flutter.reset (seed + kFlutterSeedOffset);
    speed.reset (seed + kSpeedSeedOffset);
}
}
