// Uniform random floats for test signals and automation, without the standard real distributions:
// those go through std::generate_canonical, which clang leaves calling logl on every draw, and on
// aarch64 that is quad-precision arithmetic in software (a draw per sample made the soak there
// more than ten times slower with clang than with GCC).
#pragma once

#include <cstdint>
#include <random>

namespace TolvinTest
{
// A float in [lo, hi) from 24 random bits, as many as a float's significand holds.
template<typename Engine>
float uniformFloat (Engine& rng, float lo, float hi)
{
    constexpr std::uint32_t kSteps = 1u << 24;
    std::uniform_int_distribution<std::uint32_t> step (0, kSteps - 1);
    return lo + (hi - lo) * static_cast<float> (step (rng)) / static_cast<float> (kSteps);
}
} // namespace TolvinTest
