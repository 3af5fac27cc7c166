// Multichannel circular delay line with a band-limited fractional read (a Kaiser-windowed sinc of
// numTaps taps at numPhases phases, neighbouring phases blended linearly). Works in samples; knows
// nothing of parameters.
#pragma once

#include "dsp/kernels/Kernels.h"
#include "dsp/kernels/SimdPath.h"
#include "dsp/NumericContract.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tolvin
{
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

    // Which kernel build reads blocks (the baseline until told); the same bits either way. Not while a
    // block is being processed.
    void setPath (SimdPath::Path path) noexcept;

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
    // readWriteBlock's loop, compiled once per kernel build (ReadPasses.inl, KernelBuilds.inl).
    struct Baseline;
    struct Avx2;
    using ReadPass = void (*) (DriftCore& core, int channel, const float* delays, float* io,
                               int numSamples) noexcept;
    static ReadPass readPassFor (SimdPath::Path path) noexcept;

    std::vector<Channel> channels;
    int bufferLength = 0;
    ReadPass readPass = readPassFor (SimdPath::Path::baseline);
    // A row is a cache line, and the AVX2 read loads half of one at a time.
    alignas (64) std::array<std::array<float, numTaps>, numPhases + 1> interpolationTable{};
};

//==============================================================================
// Per-sample code lives here so the pipeline's loop can inline it.

// The kernels' sums in their one-lane form in the plain code, four lanes wide otherwise.
forcedinline float DriftCore::dotWithRow (const float* taps, int row) const noexcept
{
    using namespace Kernels::Baseline;
    return sumOf (partialSums<Wide> (RowProducts{ interpolationTable[(size_t) row].data(), taps }));
}

forcedinline float DriftCore::dotWithBlend (const float* taps, int row, float weight) const noexcept
{
    using namespace Kernels::Baseline;
    // The row after `row` is there for every row a read can reach (below numPhases; see interpolate).
    const BlendedProducts products{ interpolationTable[(size_t) row].data(),
                                    interpolationTable[(size_t) row + 1].data(), taps, 1.0f - weight,
                                    weight };
    return sumOf (partialSums<Wide> (products));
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
    // The row is below numPhases: the last row is only ever the neighbour of the one before it.
    const auto at = Kernels::Baseline::readPositionOf (
        delaySamples, (float) minimumDelay, (float) (bufferLength - guardSamples), (float) numPhases);
    const float* taps = firstTap (samples, writeIndex, at.whole);

    // An exact phase needs only one row: the blend with weight 0 gives the same kernel.
    return at.weight == 0.0f ? dotWithRow (taps, at.row) : dotWithBlend (taps, at.row, at.weight);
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
