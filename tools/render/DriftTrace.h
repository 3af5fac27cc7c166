// What the drifted read did during a render, reduced to one span of values per column of a plot: the
// delay offset from the latency in milliseconds and the pitch deviation in cents, per channel.
// Fed by the pipeline's delay observer on the rendering thread; all memory is taken when it is made.
#pragma once

#include "dsp/TolvinPipeline.h"

#include <limits>
#include <vector>

namespace TolvinRender
{
class DriftTrace final : public Tolvin::DriftPipeline::DelayObserver
{
public:
    // The lowest and highest value seen; empty until a value arrives.
    struct Span
    {
        float low = std::numeric_limits<float>::infinity();
        float high = -std::numeric_limits<float>::infinity();

        bool isEmpty() const noexcept { return low > high; }
        void include (float value) noexcept;
        void include (const Span& other) noexcept;
        float largestMagnitude() const noexcept;
    };

    struct Setup
    {
        double sampleRate = 48000.0;
        int latencySamples = 0;
        int numChannels = 1;
        juce::int64 firstSample = 0; // samples before this one are processed but not kept (compensation)
        juce::int64 numSamples = 0;  // samples kept, from firstSample on
        int numColumns = 1;
    };

    explicit DriftTrace (const Setup& setup);

    void delaysFormed (const float* first, const float* second, int numSamples) noexcept override;

    int getNumChannels() const noexcept { return (int) channels.size(); }
    int getNumColumns() const noexcept { return setup.numColumns; }
    double getSampleRate() const noexcept { return setup.sampleRate; }
    juce::int64 getNumSamples() const noexcept { return setup.numSamples; }
    double getSeconds() const noexcept { return (double) setup.numSamples / setup.sampleRate; }
    int getPitchWindowSamples() const noexcept { return pitchWindow; }

    // One span per column; a column that no kept sample fell into stays empty.
    const std::vector<Span>& offsetMs (int channel) const noexcept { return at (channel).offset; }
    const std::vector<Span>& cents (int channel) const noexcept { return at (channel).cents; }
    Span overallOffsetMs (int channel) const noexcept { return at (channel).offsetOverall; }
    Span overallCents (int channel) const noexcept { return at (channel).centsOverall; }

    // True when the second channel's delay equalled the first's at every kept sample (zero width).
    bool channelsMatch() const noexcept { return identical; }

private:
    struct Channel
    {
        std::vector<float> history; // the last pitchWindow + 1 delays, a ring
        std::vector<Span> offset, cents;
        Span offsetOverall, centsOverall;
    };

    const Channel& at (int channel) const noexcept { return channels[(size_t) channel]; }
    void add (Channel& channel, float delay, juce::int64 column) noexcept;

    Setup setup;
    int pitchWindow = 1;
    std::vector<Channel> channels;
    juce::int64 position = 0; // samples seen so far, kept or not
    bool identical = true;
};
}
