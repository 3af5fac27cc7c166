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

// Gestures and values as a host's parameter listener sees them.
struct GestureLog final : juce::AudioProcessorParameter::Listener
{
    explicit GestureLog (juce::RangedAudioParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~GestureLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { events += "v"; }
    void parameterGestureChanged (int, bool starting) override { events += starting ? "[" : "]"; }

    // "[v]" or "[vv…]": one gesture around the change.
    bool isOneGesture() const
    {
        return events.startsWith ("[v") && events.endsWith ("]") &&
               events.retainCharacters ("[").length() == 1;
    }

    juce::RangedAudioParameter& parameter;
    juce::String events;
};
}
