#include "dsp/TolvinCore.h"

#include <algorithm>

namespace Tolvin
{
namespace
{
    constexpr double kKaiserBeta = 9.0;
    constexpr int kBesselMaxTerms = 31;
    constexpr double kBesselStopRatio = 1.0e-15;
    constexpr double kSincZero = 1.0e-9;
    // The window is symmetric about the middle of the kernel, half way between its two middle taps.
    constexpr double kWindowCentre = (DriftCore::numTaps - 1) / 2.0;
    constexpr float kLargestDelay = 1.0e8f; // far beyond any rate; keeps the length an int

    // The sinc's zeros at whole offsets come out of sin (π k) as rounding residue (below
    // kNegligibleCoefficient, only in the first and last rows); they are stored as the zeros they stand for,
    // which makes a read at a whole delay an exact copy of the sample.
    constexpr double kNegligibleCoefficient = 1.0e-16;

    // Modified Bessel function of the first kind, order 0, by its power series in x².
    double besselI0 (double xSquared) noexcept
    {
        double sum = 1.0;
        double term = 1.0;
        for (int k = 1; k <= kBesselMaxTerms; ++k)
        {
            term *= xSquared / (4.0 * k * k);
            sum += term;
            if (term < kBesselStopRatio * sum)
                break;
        }
        return sum;
    }

    double kaiserWindow (int tap) noexcept
    {
        const double t = (tap - kWindowCentre) / kWindowCentre;
        const double arg = kKaiserBeta * std::sqrt (std::max (0.0, 1.0 - t * t));
        return besselI0 (arg * arg) / besselI0 (kKaiserBeta * kKaiserBeta);
    }

    double sinc (double x) noexcept
    {
        if (std::abs (x) < kSincZero)
            return 1.0;
        const double px = juce::MathConstants<double>::pi * x;
        return std::sin (px) / px;
    }
}

void DriftCore::prepare (double, float maxDelaySamples, int numChannels)
{
    const float wanted = std::isfinite (maxDelaySamples) ? std::min (maxDelaySamples, kLargestDelay) : 0.0f;
    bufferLength = std::max ((int) std::ceil (wanted), minimumHistory) + guardSamples;

    channels.clear();
    channels.resize ((size_t) std::max (1, numChannels));
    for (auto& ch : channels)
        ch.buffer.assign ((size_t) bufferLength + (size_t) kMirror, 0.0f);

    std::array<double, numTaps> window{};
    for (int j = 0; j < numTaps; ++j)
        window[(size_t) j] = kaiserWindow (j);

    for (int i = 0; i <= numPhases; ++i)
    {
        const double frac = i / (double) numPhases;
        std::array<double, numTaps> row{};
        double sum = 0.0;
        for (int j = 0; j < numTaps; ++j)
        {
            row[(size_t) j] = sinc ((j - centreTap) - frac) * window[(size_t) j];
            sum += row[(size_t) j];
        }

        for (int j = 0; j < numTaps; ++j)
        {
            const double c = row[(size_t) j] / sum;
            interpolationTable[(size_t) i][(size_t) j] =
                std::abs (c) < kNegligibleCoefficient ? 0.0f : (float) c;
        }
    }
}

void DriftCore::delayBlock (int channel, int delaySamples, const float* in, float* out,
                            int numSamples) noexcept
{
    auto& ch = channels[(size_t) channel];
    float* const samples = ch.buffer.data();
    const int length = bufferLength;
    const int delay = juce::jlimit (minimumDelay, length - guardSamples, delaySamples);

    // Logical positions count forwards and live at physical slot length − 1 − position, so a run of
    // positions up to the next wrap is a run of slots going down.
    int writeAt = ch.writeIndex;
    int readAt = writeAt - delay;
    if (readAt < 0)
        readAt += length;

    for (int done = 0; done < numSamples;)
    {
        const int run = std::min ({ numSamples - done, length - writeAt, length - readAt });
        const float* from = samples + (length - 1 - readAt);
        float* to = samples + (length - 1 - writeAt);
        // In order, each read before the write after it: with a run longer than the delay, the later
        // reads take what this loop wrote.
        for (int i = 0; i < run; ++i)
        {
            out[done + i] = *(from - i);
            *(to - i) = in[done + i];
        }

        // The slots below the mirror length also live past the end.
        const int lowest = length - writeAt - run;
        for (int slot = lowest; slot < std::min (lowest + run, kMirror); ++slot)
            samples[slot + length] = samples[slot];

        done += run;
        writeAt += run;
        readAt += run;
        if (writeAt == length)
            writeAt = 0;
        if (readAt == length)
            readAt = 0;
    }
    ch.writeIndex = writeAt;
}

#if TOLVIN_VECTOR_READ
// Four samples of readWriteBlock: the four reads first, then the four writes, which gives the same
// results as long as no read reaches a sample written in the same four, that is, every whole delay is
// at least smallestGroupedDelay. Returns false, having done nothing, otherwise.
forcedinline bool DriftCore::readFour (float* samples, int& writeIndex, const float* delays,
                                       float* io) const noexcept
{
    using namespace CoreDetail;
    constexpr int kFour = readGroup;
    static_assert (kFour == 4, "one read per lane of a four-float vector");

    // The fractional arithmetic of interpolate, four lanes at once: the same operations per lane. A
    // delay that is not finite (d − d is not 0) reads at minimumDelay, as there.
    const Vec4 d = load (delays);
    const Vec4 lower = splat ((float) minimumDelay), upper = splat ((float) (bufferLength - guardSamples));
    const Vec4 clamped =
        select ((d - d) != Vec4{}, lower, select (d < lower, lower, select (upper < d, upper, d)));
    const Int4 whole = __builtin_convertvector(clamped, Int4);
    if (any (whole < smallestGroupedDelay))
        return false;

    const Vec4 x = (clamped - __builtin_convertvector(whole, Vec4)) * (float) numPhases;
    const Int4 phase = __builtin_convertvector(x, Int4);
    const Vec4 weight = x - __builtin_convertvector(phase, Vec4);

    // A weight of 0 blends the row with 0 × its neighbour, which is the row itself: no branch needed.
    Vec4 terms[kFour];
    for (int k = 0; k < kFour; ++k)
        terms[k] = blendedTerms (firstTap (samples, writeIndex + k, whole[k]), phase[k], weight[k]);

    const Vec4 in = load (io);
    const Vec4 out = horizontalSums (terms[0], terms[1], terms[2], terms[3]);
    std::memcpy (io, &out, sizeof (out));
    // The four writes go to four slots going down; one reversed store when they neither wrap nor reach
    // the mirrored slots.
    const int length = bufferLength; // held apart from writeIndex, which the stores move
    int next = writeIndex;
    const int top = length - 1 - next;
    if (next + kFour <= length && top - (kFour - 1) >= kMirror)
    {
        const Vec4 reversed{ in[3], in[2], in[1], in[0] };
        std::memcpy (samples + top - (kFour - 1), &reversed, sizeof (reversed));
        next += kFour;
        if (next == length)
            next = 0;
    }
    else
    {
        for (int k = 0; k < kFour; ++k)
            store (samples, length, next, in[k]);
    }
    writeIndex = next;
    return true;
}
#endif

void DriftCore::readWriteBlock (int channel, const float* delays, float* io, int numSamples) noexcept
{
    auto& ch = channels[(size_t) channel];
    float* const samples = ch.buffer.data();
    int writeIndex = ch.writeIndex;
    constexpr int kFour = readGroup;
    for (int i = 0; i < numSamples;)
    {
#if TOLVIN_VECTOR_READ
        if (i + kFour <= numSamples && readFour (samples, writeIndex, delays + i, io + i))
        {
            i += kFour;
            continue;
        }
#endif
        for (const int end = std::min (numSamples, i + kFour); i < end; ++i)
        {
            const float x = io[i];
            io[i] = interpolate (samples, writeIndex, delays[i]);
            store (samples, bufferLength, writeIndex, x);
        }
    }
    ch.writeIndex = writeIndex;
}

void DriftCore::clear() noexcept
{
    for (auto& ch : channels)
    {
        std::fill (ch.buffer.begin(), ch.buffer.end(), 0.0f);
        ch.writeIndex = 0;
    }
}
}
