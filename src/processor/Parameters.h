// The seven host-automatable parameters: identifiers, defaults and the layout the processor builds.
#pragma once

#include "common/ParameterRanges.h"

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

// The Mode parameter's choice indices, as the host sees them.
namespace ModeIndex
{
    inline constexpr int tape = static_cast<int> (DriftMode::tape);
    inline constexpr int vinyl = static_cast<int> (DriftMode::vinyl);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The seven IDs in host order; one array for the life of the plug-in, safe from any thread.
const juce::StringArray& allParameterIDs();
}
