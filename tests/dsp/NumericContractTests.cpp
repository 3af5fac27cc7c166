// The DSP gives the same bits on every compiler and CPU only if no multiply and add in it is fused.
#include "dsp/NumericContract.h"

#include <cmath>
#include <gtest/gtest.h>

TEST (NumericContract, DspRoundsMultiplyAndAddSeparately)
{
    // (1 + 2⁻²³)² = 1 + 2⁻²² + 2⁻⁴⁶. Rounded to float the product drops 2⁻⁴⁶, so adding −(1 + 2⁻²²)
    // gives exactly 0 when the multiply and the add each round, and 2⁻⁴⁶ when they are fused (as a
    // compiler that contracts would make them on any target with fused multiply-add: aarch64 always).
    const float a = 1.0f + std::ldexp (1.0f, -23);
    const float c = -(1.0f + std::ldexp (1.0f, -22));

    ASSERT_EQ (std::fma (a, a, c), std::ldexp (1.0f, -46)) << "the inputs must tell the two apart";
    EXPECT_EQ (Tolvin::NumericContract::multiplyThenAdd (a, a, c), 0.0f);
}
