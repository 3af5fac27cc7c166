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
    constexpr double kWindowCentre = 7.5;   // the window is symmetric between taps 7 and 8
    constexpr float kLargestDelay = 1.0e8f; // far beyond any rate; keeps the length an int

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
        ch.buffer.assign ((size_t) (bufferLength + kMirror), 0.0f);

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
            interpolationTable[(size_t) i][(size_t) j] = (float) (row[(size_t) j] / sum);
    }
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
