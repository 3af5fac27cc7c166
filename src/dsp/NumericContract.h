// The DSP's numeric contract: its output is the same, bit for bit, whatever compiler or CPU builds it.
// So no translation unit that computes audio may let the compiler contract a multiply and an add into
// a fused multiply-add (which rounds once instead of twice), and none may use fast-math. The DSP
// library's build sets this (cmake/Dsp.cmake); this function lets a test prove it took effect.
#pragma once

#if defined(__FAST_MATH__)
#error "The DSP must not be built with fast-math: its results would depend on the compiler."
#endif

namespace Tolvin::NumericContract
{
// a × b + c written as the DSP writes such sums, compiled with the DSP's flags.
float multiplyThenAdd (float a, float b, float c) noexcept;
}
