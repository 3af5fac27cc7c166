// Multichannel circular delay line with a band-limited fractional read (a Kaiser-windowed sinc of
// numTaps taps at numPhases phases, neighbouring phases blended linearly). Works in samples; knows
// nothing of parameters.
#pragma once

#include "dsp/NumericContract.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Four-float vectors where the compiler offers GCC's vector extensions, with SSE shortcuts where the
// target has SSE. The plain code beside them is what every other compiler (MSVC among them) takes;
// a build with TOLVIN_PORTABLE_DSP takes it too, so that it is compiled and tested here. Both give
// the same bits: each lane does the scalar code's operations in the scalar code's order.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(TOLVIN_PORTABLE_DSP)
#define TOLVIN_VECTOR_EXTENSIONS 1
#else
#define TOLVIN_VECTOR_EXTENSIONS 0
#endif
#if TOLVIN_VECTOR_EXTENSIONS && defined(__SSE__)
#define TOLVIN_SSE 1
#include <xmmintrin.h>
#else
#define TOLVIN_SSE 0
#endif
// On x86, the drifted read and the motion also have an AVX2 build, chosen at run time (SimdPath.h).
#if TOLVIN_SSE && (defined(__x86_64__) || defined(__i386__))
#define TOLVIN_AVX2_PATH 1
// Code under this attribute is compiled for AVX2, never with FMA: the numeric contract forbids
// contraction, and AVX2 alone has no fused instruction to contract into.
#define TOLVIN_AVX2_TARGET __attribute__ ((target ("avx2")))
#else
#define TOLVIN_AVX2_PATH 0
#endif

namespace Tolvin
{
#if TOLVIN_VECTOR_EXTENSIONS
#define TOLVIN_VECTOR_READ 1
namespace CoreDetail
{
    typedef float Vec4 __attribute__ ((vector_size (16)));
    typedef std::int32_t Int4 __attribute__ ((vector_size (16)));

    inline Vec4 load (const float* p) noexcept
    {
        Vec4 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    inline Vec4 splat (float x) noexcept
    {
        return Vec4{ x, x, x, x };
    }

    inline Vec4 select (Int4 where, Vec4 a, Vec4 b) noexcept
    {
        return (Vec4) ((where & (Int4) a) | (~where & (Int4) b));
    }

    inline bool any (Int4 m) noexcept
    {
#if TOLVIN_SSE
        return _mm_movemask_ps ((__m128) m) != 0;
#else
        return ((m[0] | m[1]) | (m[2] | m[3])) != 0;
#endif
    }

    // Lane l accumulates taps l, l + 4, l + 8, l + 12; the lanes are then added pairwise.
    inline float horizontalSum (Vec4 v) noexcept
    {
        return (v[0] + v[2]) + (v[1] + v[3]);
    }

    // horizontalSum of four accumulators at once, lane k holding the sum of `k`: the same additions in
    // the same order, after a transpose.
    inline Vec4 horizontalSums (Vec4 a, Vec4 b, Vec4 c, Vec4 d) noexcept
    {
#if TOLVIN_SSE
        const __m128 ab01 = _mm_unpacklo_ps ((__m128) a, (__m128) b),
                     ab23 = _mm_unpackhi_ps ((__m128) a, (__m128) b);
        const __m128 cd01 = _mm_unpacklo_ps ((__m128) c, (__m128) d),
                     cd23 = _mm_unpackhi_ps ((__m128) c, (__m128) d);
        const Vec4 lane0 = (Vec4) _mm_movelh_ps (ab01, cd01), lane1 = (Vec4) _mm_movehl_ps (cd01, ab01);
        const Vec4 lane2 = (Vec4) _mm_movelh_ps (ab23, cd23), lane3 = (Vec4) _mm_movehl_ps (cd23, ab23);
#else
        const Vec4 lane0{ a[0], b[0], c[0], d[0] }, lane1{ a[1], b[1], c[1], d[1] };
        const Vec4 lane2{ a[2], b[2], c[2], d[2] }, lane3{ a[3], b[3], c[3], d[3] };
#endif
        return (lane0 + lane2) + (lane1 + lane3);
    }
}
#else
#define TOLVIN_VECTOR_READ 0
#endif

class DriftCore
{
public:
    static constexpr int numTaps = 16;
    static constexpr int centreTap = 7;   // tap that sits at delay D for phase 0
    static constexpr int numPhases = 256; // fractional resolution; the table has one row more

    // A read at whole delay D takes the samples of delays D − centreTap … D + olderTaps.
    static constexpr int olderTaps = numTaps - 1 - centreTap;

    // Both ends of the read range keep this many samples to spare beyond what the taps need.
    static constexpr int spareSamples = 2;

    // The smallest delay a read takes: its newest tap must be a sample already written (a delay of at
    // least 1), which needs centreTap + 1.
    static constexpr int minimumDelay = centreTap + 1 + spareSamples;

    // Samples kept beyond the largest delay a read may take, so that its oldest tap is still held.
    static constexpr int guardSamples = olderTaps + spareSamples;

    // The ring never holds fewer than two kernels' length: a chosen round size, more than the read
    // range of a core prepared for no delay at all needs (minimumDelay + guardSamples), and more than
    // the mirrored slots.
    static constexpr int minimumRing = 2 * numTaps;
    static constexpr int minimumHistory = minimumRing - guardSamples;
    static_assert (minimumRing >= minimumDelay + guardSamples && minimumRing > numTaps - 1);

    // readWriteBlock reads four samples at a time before their four writes. That equals reading and
    // writing in turn only while no tap of a read reaches a sample the group writes: the first tap
    // (centreTap before the whole delay) must be at least readGroup samples back.
    static constexpr int readGroup = 4;
    static constexpr int smallestGroupedDelay = centreTap + readGroup;

    // Allocates: preparation only, never while audio runs. The sample rate is not needed.
    void prepare (double sampleRate, float maxDelaySamples, int numChannels);

    // The channel's signal delaySamples ago (counted from the sample most recently written).
    // A non-finite delay reads at minimumDelay; others are limited to minimumDelay … bufferLength −
    // guardSamples.
    float readInterpolated (int channel, float delaySamples) const noexcept;

    // The same as readInterpolated at a whole delay in minimumDelay … bufferLength − guardSamples: phase
    // 0, whose row is a single unit tap, so the sample itself.
    float readWhole (int channel, int delaySamples) const noexcept;

    // The dry path for a block: out[i] = readWhole (channel, delaySamples), then write (channel, in[i]),
    // for each i in order. The delay is limited to minimumDelay … bufferLength − guardSamples; in and out
    // must not overlap.
    void delayBlock (int channel, int delaySamples, const float* in, float* out, int numSamples) noexcept;

    // The drifted path for a block: for each i in order, x = io[i], io[i] = readInterpolated (channel,
    // delays[i]), write (channel, x); the same results, with the channel's state held in registers.
    void readWriteBlock (int channel, const float* delays, float* io, int numSamples) noexcept;

    void write (int channel, float sample) noexcept;

    // numSamples writes of +0 to a channel that holds nothing but +0: only the write position moves.
    void skipSilence (int channel, int numSamples) noexcept;

    // The AVX2 read where the CPU has it (SimdPath::chosen); the same bits either way. Not while a
    // block is being processed.
    void setWideReads (bool wide) noexcept { wideReads = wide && TOLVIN_AVX2_PATH; }

    // Back to silence without reallocating.
    void clear() noexcept;

    int getBufferLength() const noexcept { return bufferLength; }
    // Every sample held and every write position the same, bit for bit (for tests).
    bool sameStateAs (const DriftCore& other) const noexcept;
    int getNumChannels() const noexcept { return (int) channels.size(); }
    float getTableCoefficient (int phase, int tap) const noexcept
    {
        return interpolationTable[(size_t) phase][(size_t) tap];
    }

private:
    // Samples are stored back to front (the newest at the lowest address) with the first
    // numTaps − 1 slots mirrored past the end, so the numTaps taps of any read are contiguous and
    // in kernel order: no wrap-around or modulo per tap.
    struct Channel
    {
        std::vector<float> buffer;
        int writeIndex = 0;
    };

    static constexpr int kMirror = numTaps - 1;

    const float* firstTap (const float* samples, int writeIndex, int wholeDelay) const noexcept;
    float interpolate (const float* samples, int writeIndex, float delaySamples) const noexcept;
    static void store (float* samples, int length, int& writeIndex, float sample) noexcept;
    float dotWithRow (const float* taps, int row) const noexcept;
    float dotWithBlend (const float* taps, int row, float weight) const noexcept;
#if TOLVIN_VECTOR_READ
    CoreDetail::Vec4 blendedTerms (const float* taps, int row, float weight) const noexcept;
    // readWriteBlock's loop, compiled once per vector path (CoreKernel.inl, KernelBuilds.inl).
    struct Baseline;
#if TOLVIN_AVX2_PATH
    struct Avx2;
#endif
#endif

    std::vector<Channel> channels;
    int bufferLength = 0;
    bool wideReads = false;
    // A row is a cache line, and the AVX2 read loads half of one at a time.
    alignas (64) std::array<std::array<float, numTaps>, numPhases + 1> interpolationTable{};
};

//==============================================================================
// Per-sample code lives here so the pipeline's loop can inline it.

forcedinline float DriftCore::dotWithRow (const float* taps, int row) const noexcept
{
    const float* k = interpolationTable[(size_t) row].data();
#if TOLVIN_VECTOR_READ
    using namespace CoreDetail;
    Vec4 acc = load (k) * load (taps);
    acc += load (k + 4) * load (taps + 4);
    acc += load (k + 8) * load (taps + 8);
    acc += load (k + 12) * load (taps + 12);
    return horizontalSum (acc);
#else
    // Each sum starts from its first product, as a vector lane does: starting from +0 instead would
    // turn a sum of −0 products into +0.
    float acc[4];
    for (int l = 0; l < 4; ++l)
        acc[l] = k[l] * taps[l];
    for (int m = 4; m < numTaps; m += 4)
        for (int l = 0; l < 4; ++l)
            acc[l] += k[m + l] * taps[m + l];
    return (acc[0] + acc[2]) + (acc[1] + acc[3]);
#endif
}

#if TOLVIN_VECTOR_READ
// The blended kernel times the taps, in four partial sums (lane l: taps l, l + 4, l + 8, l + 12).
forcedinline CoreDetail::Vec4 DriftCore::blendedTerms (const float* taps, int row,
                                                       float weight) const noexcept
{
    using namespace CoreDetail;
    // The row after `row` is there for every row a read can reach (below numPhases; see interpolate).
    const float* k0 = interpolationTable[(size_t) row].data();
    const float* k1 = interpolationTable[(size_t) row + 1].data();
    const float keep = 1.0f - weight;
    Vec4 acc = (load (k0) * keep + load (k1) * weight) * load (taps);
    acc += (load (k0 + 4) * keep + load (k1 + 4) * weight) * load (taps + 4);
    acc += (load (k0 + 8) * keep + load (k1 + 8) * weight) * load (taps + 8);
    acc += (load (k0 + 12) * keep + load (k1 + 12) * weight) * load (taps + 12);
    return acc;
}
#endif

forcedinline float DriftCore::dotWithBlend (const float* taps, int row, float weight) const noexcept
{
#if TOLVIN_VECTOR_READ
    return CoreDetail::horizontalSum (blendedTerms (taps, row, weight));
#else
    const float* k0 = interpolationTable[(size_t) row].data();
    const float* k1 = interpolationTable[(size_t) row + 1].data();
    const float keep = 1.0f - weight;
    float acc[4];
    for (int l = 0; l < 4; ++l)
        acc[l] = (k0[l] * keep + k1[l] * weight) * taps[l];
    for (int m = 4; m < numTaps; m += 4)
        for (int l = 0; l < 4; ++l)
            acc[l] += (k0[m + l] * keep + k1[m + l] * weight) * taps[m + l];
    return (acc[0] + acc[2]) + (acc[1] + acc[3]);
#endif
}

// Tap 0 is the sample of delay wholeDelay − centreTap, stored at physical slot
// bufferLength − 1 − ((writeIndex − wholeDelay + centreTap) mod bufferLength); the later taps follow it.
forcedinline const float* DriftCore::firstTap (const float* samples, int writeIndex,
                                               int wholeDelay) const noexcept
{
    int first = bufferLength - 1 - (writeIndex - wholeDelay + centreTap);
    if (first >= bufferLength)
        first -= bufferLength;
    return samples + first;
}

forcedinline float DriftCore::interpolate (const float* samples, int writeIndex,
                                           float delaySamples) const noexcept
{
    const float upper = (float) (bufferLength - guardSamples);
    const float d = std::isfinite (delaySamples) ? juce::jlimit ((float) minimumDelay, upper, delaySamples)
                                                 : (float) minimumDelay;

    // d is at least minimumDelay, so truncation is floor, and d − whole is exact and below 1: the phase
    // is below numPhases (the last row is only ever the neighbour of the one before it).
    const int whole = (int) d;
    const float x = (d - (float) whole) * (float) numPhases;
    const int phase = (int) x;
    const float weight = x - (float) phase;
    const float* taps = firstTap (samples, writeIndex, whole);

    // An exact phase needs only one row: the blend with weight 0 gives the same kernel.
    return weight == 0.0f ? dotWithRow (taps, phase) : dotWithBlend (taps, phase, weight);
}

forcedinline float DriftCore::readInterpolated (int channel, float delaySamples) const noexcept
{
    const auto& ch = channels[(size_t) channel];
    return interpolate (ch.buffer.data(), ch.writeIndex, delaySamples);
}

forcedinline float DriftCore::readWhole (int channel, int delaySamples) const noexcept
{
    const auto& ch = channels[(size_t) channel];
    return firstTap (ch.buffer.data(), ch.writeIndex, delaySamples)[centreTap];
}

forcedinline void DriftCore::store (float* samples, int length, int& writeIndex, float sample) noexcept
{
    const int slot = length - 1 - writeIndex;
    samples[slot] = sample;
    if (slot < kMirror)
        samples[slot + length] = sample;

    if (++writeIndex == length)
        writeIndex = 0;
}

forcedinline void DriftCore::write (int channel, float sample) noexcept
{
    auto& ch = channels[(size_t) channel];
    store (ch.buffer.data(), bufferLength, ch.writeIndex, sample);
}
}
