// The seven host-automatable parameters: identifiers, defaults and the layout the processor builds.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tolvin
{
// These texts are stored by hosts in automation and saved projects: never change them.
namespace ParamIDs
{
    inline const juce::String driftAmount{ "driftAmount" };
    inline const juce::String driftMode{ "driftMode" };
    inline const juce::String driftRateHz{ "driftRateHz" };
    inline const juce::String driftFlutter{ "driftFlutter" };
    inline const juce::String driftStereo{ "driftStereo" };
    inline const juce::String driftMix{ "driftMix" };
    inline const juce::String bypass{ "bypass" };
}

namespace Defaults
{
    inline constexpr float amount = 30.0f; // percent
    inline constexpr float rateHz = 0.55f; // Hz; the centre of the Speed range
    inline constexpr float stereo = 15.0f; // percent
}

// Mode choice indices, in the order the parameter lists them.
namespace ModeIndex
{
    inline constexpr int tape = 0;
    inline constexpr int vinyl = 1;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The seven IDs in host order; one array for the life of the plug-in, safe from any thread.
const juce::StringArray& allParameterIDs();
}
