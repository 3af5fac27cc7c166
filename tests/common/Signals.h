// Test signals and their comparison, for the processor's tests and the signal path's alike: needs
// only juce_core. Seeds and formulas are fixed, since expected figures were taken with them.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace TolvinTest
{
using Signal = std::vector<std::vector<float>>; // [channel][sample]

inline Signal noise (int channels, int samples, int seed = 7)
{
    juce::Random random (seed);
    Signal s ((size_t) channels, std::vector<float> ((size_t) samples));
    for (auto& channel : s)
        for (auto& x : channel)
            x = 0.5f * (2.0f * random.nextFloat() - 1.0f);
    return s;
}

inline Signal sine (int channels, int samples, double frequency, double sampleRate)
{
    Signal s ((size_t) channels, std::vector<float> ((size_t) samples));
    for (auto& channel : s)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                  (double) i / sampleRate));
    return s;
}

inline Signal delayed (const Signal& s, int delay)
{
    Signal out (s.size(), std::vector<float> (s[0].size(), 0.0f));
    for (size_t c = 0; c < s.size(); ++c)
        for (size_t i = (size_t) delay; i < s[c].size(); ++i)
            out[c][i] = s[c][i - (size_t) delay];
    return out;
}

inline float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0,
                                size_t to = SIZE_MAX)
{
    float largest = 0.0f;
    for (size_t i = from; i < std::min ({ to, a.size(), b.size() }); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

inline float largestDifference (const Signal& a, const Signal& b)
{
    float largest = 0.0f;
    for (size_t c = 0; c < a.size(); ++c)
        largest = std::max (largest, largestDifference (a[c], b[c]));
    return largest;
}

// The first sample (counted within its channel) whose bits differ between a and b, −0 against +0
// included; 0 when their shapes differ, −1 when every sample is the same.
inline long firstDifferentBits (const Signal& a, const Signal& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t c = 0; c < a.size(); ++c)
        if (a[c].size() != b[c].size())
            return 0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            if (std::bit_cast<std::uint32_t> (a[c][i]) != std::bit_cast<std::uint32_t> (b[c][i]))
                return (long) i;
    return -1;
}
}
