// Drives the processor as a host would: layout, parameters through the tree, blocks of audio.
#pragma once

#include "common/ParameterTestSupport.h"
#include "common/Signals.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace TolvinTest
{
// Parameter values in the units the user sees (percent, Hz, mode), as the signal path's snapshot holds them.
using Settings = Tolvin::DriftParams;

inline void apply (TheTolvinAudioProcessor& p, const Settings& s)
{
    for (size_t i = 0; i < Tolvin::kNumParameters; ++i)
        setParameter (p, Tolvin::idOf (static_cast<Tolvin::ParamIndex> (i)), Tolvin::kParameters[i].read (s));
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
}
