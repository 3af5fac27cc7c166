#include "DriftTrace.h"

#include <algorithm>
#include <cmath>

namespace TolvinRender
{
namespace
{
    constexpr double kMillisecondsPerSecond = 1000.0;
    constexpr double kCentsPerOctave = 1200.0;

    // A single sample's change of a delay near 2000 is quantised to the float spacing there (2.4e-4
    // samples, about 0.4 cent), so the speed is taken over a millisecond: about one period of the
    // tone a listener would judge it by, and fine enough for 15 Hz flutter.
    constexpr double kPitchWindowSeconds = 0.001;
}

void DriftTrace::Span::include (float value) noexcept
{
    low = std::min (low, value);
    high = std::max (high, value);
}

void DriftTrace::Span::include (const Span& other) noexcept
{
    low = std::min (low, other.low);
    high = std::max (high, other.high);
}

float DriftTrace::Span::largestMagnitude() const noexcept
{
    return isEmpty() ? 0.0f : std::max (std::abs (low), std::abs (high));
}

DriftTrace::DriftTrace (const Setup& s)
    : setup (s)
{
    setup.numChannels = std::max (1, setup.numChannels);
    setup.numColumns = std::max (1, setup.numColumns);
    setup.numSamples = std::max<juce::int64> (0, setup.numSamples);
    pitchWindow = std::max (1, (int) std::lround (kPitchWindowSeconds * setup.sampleRate));

    channels.resize ((size_t) setup.numChannels);
    for (auto& channel : channels)
    {
        channel.history.assign ((size_t) pitchWindow + 1, 0.0f);
        channel.offset.resize ((size_t) setup.numColumns);
        channel.cents.resize ((size_t) setup.numColumns);
    }
}

void DriftTrace::delaysFormed (const float* first, const float* second, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto kept = position - setup.firstSample;
        const auto column = kept >= 0 && kept < setup.numSamples ? kept * setup.numColumns / setup.numSamples
                                                                 : (juce::int64) -1;

        add (channels[0], first[i], column);
        if (channels.size() > 1)
        {
            add (channels[1], second[i], column);
            if (column >= 0 && second[i] != first[i])
                identical = false;
        }
        ++position;
    }
}

// A read position whose delay grows by Δ samples per sample plays at speed 1 − Δ.
void DriftTrace::add (Channel& channel, float delay, juce::int64 column) noexcept
{
    const auto ringSize = (juce::int64) channel.history.size();
    channel.history[(size_t) (position % ringSize)] = delay;
    if (column < 0)
        return;

    const auto offset =
        (float) (((double) delay - setup.latencySamples) * kMillisecondsPerSecond / setup.sampleRate);
    channel.offset[(size_t) column].include (offset);
    channel.offsetOverall.include (offset);

    if (position < pitchWindow)
        return;

    const double earlier = channel.history[(size_t) ((position - pitchWindow) % ringSize)];
    const double change = ((double) delay - earlier) / pitchWindow;
    const auto cents = (float) (kCentsPerOctave * std::log2 (std::max (1.0 - change, 1.0e-6)));
    channel.cents[(size_t) column].include (cents);
    channel.centsOverall.include (cents);
}
}
