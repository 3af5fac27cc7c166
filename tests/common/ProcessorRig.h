// Drives the processor as a host would: layout, parameters through the tree, blocks of audio.
#pragma once

#include "common/ParameterTestSupport.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace TolvinTest
{
using Signal = std::vector<std::vector<float>>; // [channel][sample]

// Parameter values in the units the user sees (percent, Hz, mode index 0 Tape / 1 Vinyl).
struct Settings
{
    float amount = 30.0f;
    int mode = 1;
    float rateHz = 0.55f;
    float flutter = 15.0f;
    float stereo = 15.0f;
    float mix = 100.0f;
    bool bypass = false;
};

inline void apply (TheTolvinAudioProcessor& p, const Settings& s)
{
    using namespace Tolvin;
    setParameter (p, ParamIDs::driftAmount, s.amount);
    setParameter (p, ParamIDs::driftMode, (float) s.mode);
    setParameter (p, ParamIDs::driftRateHz, s.rateHz);
    setParameter (p, ParamIDs::driftFlutter, s.flutter);
    setParameter (p, ParamIDs::driftStereo, s.stereo);
    setParameter (p, ParamIDs::driftMix, s.mix);
    setParameter (p, ParamIDs::bypass, s.bypass ? 1.0f : 0.0f);
}

inline std::unique_ptr<TheTolvinAudioProcessor> makeProcessor (int channels, double sampleRate, int blockSize,
                                                               const Settings& settings = {})
{
    auto p = std::make_unique<TheTolvinAudioProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p->setBusesLayout (layout);
    apply (*p, settings);
    p->setRateAndBufferSizeDetails (sampleRate, blockSize);
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}

enum class Call
{
    processBlock,
    processBlockBypassed
};

// Processes `input` from `start` in one host block of `length` samples and writes the result back.
inline void processRange (TheTolvinAudioProcessor& p, Signal& io, int start, int length,
                          Call call = Call::processBlock)
{
    std::vector<float*> pointers;
    for (auto& channel : io)
        pointers.push_back (channel.data() + start);
    juce::AudioBuffer<float> buffer (pointers.data(), (int) pointers.size(), length);
    juce::MidiBuffer midi;
    if (call == Call::processBlock)
        p.processBlock (buffer, midi);
    else
        p.processBlockBypassed (buffer, midi);
}

// The whole signal in consecutive blocks of blockSize (the last one shorter).
inline Signal render (TheTolvinAudioProcessor& p, Signal io, int blockSize, Call call = Call::processBlock)
{
    const int total = (int) io[0].size();
    for (int start = 0; start < total; start += blockSize)
        processRange (p, io, start, std::min (blockSize, total - start), call);
    return io;
}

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
}
