// Pitch as a listener hears it, measured from audio alone: the instantaneous frequency of a steady
// tone, once per period, in cents against the tone.
#pragma once

#include <cmath>
#include <vector>

namespace TolvinTest
{
// Upward zero crossings located by linear interpolation, frequency from the distance between
// neighbours. Samples before `from` are left out (the latency and the first excursion).
inline std::vector<double> centsTrack (const std::vector<float>& y, double sampleRate, double toneHz,
                                       size_t from)
{
    std::vector<double> crossings;
    for (size_t i = from + 1; i < y.size(); ++i)
        if (y[i - 1] < 0.0f && y[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + y[i - 1] / (double) (y[i - 1] - y[i]));

    std::vector<double> cents;
    for (size_t k = 1; k < crossings.size(); ++k)
        cents.push_back (1200.0 * std::log2 (sampleRate / (crossings[k] - crossings[k - 1]) / toneHz));
    return cents;
}
}
