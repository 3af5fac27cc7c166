// How a parameter's value travels in LV2 (its declared range and the atoms sent to hosts): a switch as
// a boolean, a choice as an integer, anything else as a float. Used by the framework's LV2 wrapper
// through a checked fix (cmake/FrameworkFixes.cmake), so the Turtle and the messages always agree.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tolvin::Lv2Values
{
enum class Kind
{
    boolean,
    integer,
    real
};

inline Kind kindOf (const juce::AudioProcessorParameter& parameter)
{
    if (parameter.isBoolean())
        return Kind::boolean;

    // The same test by which the framework's writer lists a parameter's named values.
    constexpr int kMostNamedValues = 1000;
    const auto steps = parameter.getNumSteps();
    return parameter.isDiscrete() && steps >= 2 && steps < kMostNamedValues ? Kind::integer : Kind::real;
}

inline const char* rangeOf (const juce::AudioProcessorParameter& parameter)
{
    switch (kindOf (parameter))
    {
        case Kind::boolean:
            return "atom:Bool";
        case Kind::integer:
            return "atom:Int";
        case Kind::real:
            break;
    }
    return "atom:Float";
}
}
