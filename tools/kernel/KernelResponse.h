// The read's interpolation kernel measured in frequency: each phase's row as a fractional-delay filter
// (passband flatness), and all rows together as the one continuous kernel they sample (how far it
// rejects the images a fractional read would otherwise fold back). Pure; any thread.
#pragma once

#include "dsp/TolvinCore.h"

#include <cmath>
#include <complex>

namespace KernelResponse
{
using Tolvin::DriftCore;

inline constexpr double kTwoPi = 6.283185307179586476925;

// Magnitude of one row's response at frequency (cycles per sample, 0 … 0.5). The row's linear
// phase does not change the magnitude, so taps are counted from the first.
inline double rowMagnitude (const DriftCore& core, int phase, double frequency)
{
    std::complex<double> sum;
    for (int tap = 0; tap < DriftCore::numTaps; ++tap)
        sum += (double) core.getTableCoefficient (phase, tap) * std::polar (1.0, -kTwoPi * frequency * tap);
    return std::abs (sum);
}

inline double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

struct Deviation
{
    double worstDb = 0.0; // the largest |gain| in dB over the band, either sign
    int phase = 0;
    double frequency = 0.0;
};

// The largest passband deviation of any row from 0 dB, from DC up to edge (cycles per sample).
inline Deviation passbandDeviation (const DriftCore& core, double edge, int steps = 200)
{
    Deviation worst;
    for (int phase = 0; phase < DriftCore::numPhases; ++phase)
        for (int i = 0; i <= steps; ++i)
        {
            const double f = edge * i / steps;
            const double db = toDb (rowMagnitude (core, phase, f));
            if (std::abs (db) > std::abs (worst.worstDb))
                worst = { db, phase, f };
        }
    return worst;
}

// The continuous kernel the table samples (tap offsets j − centreTap − phase / numPhases, each row
// weighted 1 / numPhases so that DC is 1), at frequency in multiples of the sample rate.
inline double kernelMagnitude (const DriftCore& core, double frequency)
{
    std::complex<double> sum;
    for (int phase = 0; phase < DriftCore::numPhases; ++phase)
        for (int tap = 0; tap < DriftCore::numTaps; ++tap)
        {
            const double offset = (tap - DriftCore::centreTap) - (double) phase / DriftCore::numPhases;
            sum += (double) core.getTableCoefficient (phase, tap) *
                   std::polar (1.0, -kTwoPi * frequency * offset);
        }
    return std::abs (sum) / DriftCore::numPhases;
}

// The weakest rejection of the images of a band 0 … edge: the largest kernel gain over
// k − edge … k + edge for k = 1 … images, in dB (negative: rejected by that much).
inline Deviation imageRejection (const DriftCore& core, double edge, int images, int stepsPerImage = 160)
{
    Deviation worst{ -1000.0, 0, 0.0 };
    for (int k = 1; k <= images; ++k)
        for (int i = 0; i <= stepsPerImage; ++i)
        {
            const double f = k - edge + 2.0 * edge * i / stepsPerImage;
            const double db = toDb (kernelMagnitude (core, f));
            if (db > worst.worstDb)
                worst = { db, 0, f };
        }
    return worst;
}
}
