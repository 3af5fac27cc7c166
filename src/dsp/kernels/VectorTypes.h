// The vector types the kernels are written in, and the switches that say which builds exist.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// GCC's vector extensions, which GCC and clang offer. Every other compiler (MSVC among them) takes the
// plain code, the one-lane form of the same formulas; a build with TOLVIN_PORTABLE_DSP takes it too, so
// that it is compiled and tested here.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(TOLVIN_PORTABLE_DSP)
#define TOLVIN_VECTOR_EXTENSIONS 1
#else
#define TOLVIN_VECTOR_EXTENSIONS 0
#endif

#if TOLVIN_VECTOR_EXTENSIONS && defined(__SSE__)
#include <xmmintrin.h>
#endif

// On x86 the kernels are built a second time for AVX2, chosen at run time (SimdPath.h). Code under
// TOLVIN_AVX2_TARGET is compiled for AVX2, never with FMA: the numeric contract forbids contraction,
// and AVX2 alone has no fused instruction to contract into.
#if TOLVIN_VECTOR_EXTENSIONS && defined(__SSE__) && (defined(__x86_64__) || defined(__i386__))
#define TOLVIN_AVX2_PATH 1
#define TOLVIN_AVX2_TARGET __attribute__ ((target ("avx2")))
#else
#define TOLVIN_AVX2_PATH 0
#endif

namespace Tolvin::Kernels
{
#if TOLVIN_VECTOR_EXTENSIONS
typedef float Vec4 __attribute__ ((vector_size (16)));
typedef std::int32_t Mask4 __attribute__ ((vector_size (16)));
typedef float Vec8 __attribute__ ((vector_size (32)));
typedef std::int32_t Mask8 __attribute__ ((vector_size (32)));

// Four partial sums of an interpolated read, one per lane.
using Quad = Vec4;
#else
using Quad = std::array<float, 4>;
#endif

// Lanes of a lane type: float is one.
template<typename L>
inline constexpr int lanesOf = (int) (sizeof (L) / sizeof (float));

// How much of each term a motion character's value takes (Motion.inl, characterValue).
struct Voicing
{
    float main, wander, flutter;
};

// The shape of the Vinyl wobble (Motion.inl, lopsidedWobble).
struct WobbleShape
{
    float harmonic, normaliser, weight;
};
}
