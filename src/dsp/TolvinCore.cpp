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

#define TOLVIN_KERNEL_FILE "dsp/kernels/ReadPasses.inl"
#include "dsp/kernels/KernelBuilds.inl"

// Without the AVX2 build, the baseline's pass stands in for it (SimdPath never chooses it there).
#if !TOLVIN_AVX2_PATH
struct DriftCore::Avx2 : DriftCore::Baseline
{
};
#endif

DriftCore::ReadPass DriftCore::readPassFor (SimdPath::Path path) noexcept
{
    static constexpr SimdPath::Table<ReadPass> passes{ &Baseline::readWriteBlock, &Avx2::readWriteBlock };
    return passes[path];
}

void DriftCore::setPath (SimdPath::Path path) noexcept
{
    readPass = readPassFor (path);
}

void DriftCore::readWriteBlock (int channel, const float* delays, float* io, int numSamples) noexcept
{
    readPass (*this, channel, delays, io, numSamples);
}

void DriftCore::skipSilence (int channel, int numSamples) noexcept
{
    auto& ch = channels[(size_t) channel];
    ch.writeIndex = (int) (((long long) ch.writeIndex + numSamples) % bufferLength);
}

bool DriftCore::sameStateAs (const DriftCore& other) const noexcept
{
    if (bufferLength != other.bufferLength || channels.size() != other.channels.size())
        return false;
    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto& a = channels[c];
        const auto& b = other.channels[c];
        if (a.writeIndex != b.writeIndex ||
            std::memcmp (a.buffer.data(), b.buffer.data(), a.buffer.size() * sizeof (float)) != 0)
            return false;
    }
    return true;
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
