// Parameters as a host moves them: in the units the user sees (percent, Hz, mode index), through
// setValueNotifyingHost, so attachments, listeners and the preset's modified mark all hear of it.
// Tests that need a change the host is not told of (plain setValue) write it out where they need it.
#pragma once

#include "processor/PluginProcessor.h"

namespace TolvinTest
{
inline void setParameter (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float value)
{
    auto* parameter = apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setParameter (TheTolvinAudioProcessor& p, const juce::String& id, float value)
{
    setParameter (p.apvts, id, value);
}

// What the audio thread reads, in the parameter's own units.
inline float valueOf (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    return apvts.getRawParameterValue (id)->load();
}

inline float valueOf (TheTolvinAudioProcessor& p, const juce::String& id)
{
    return valueOf (p.apvts, id);
}
}
