// The seven host-automatable parameters as the framework sees them, made from the table in
// common/ParameterTable.h: identifiers, the layout the processor builds, and the list hosts walk.
#pragma once

#include "common/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tolvin
{
// The table's texts as the framework's strings.
juce::String textOf (std::string_view utf8);
juce::String idOf (ParamIndex index);
juce::String nameOf (ParamIndex index);
juce::String tooltipOf (ParamIndex index);

// These texts are stored by hosts in automation and saved projects: never change them.
namespace ParamIDs
{
    inline const juce::String driftAmount{ idOf (ParamIndex::drift) };
    inline const juce::String driftMode{ idOf (ParamIndex::mode) };
    inline const juce::String driftRateHz{ idOf (ParamIndex::speed) };
    inline const juce::String driftFlutter{ idOf (ParamIndex::flutter) };
    inline const juce::String driftStereo{ idOf (ParamIndex::width) };
    inline const juce::String driftMix{ idOf (ParamIndex::mix) };
    inline const juce::String bypass{ idOf (ParamIndex::bypass) };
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
