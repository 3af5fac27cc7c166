#include "processor/Parameters.h"

namespace Tolvin
{
namespace
{
    constexpr int kParameterVersion = 1;

    juce::String text (std::string_view s)
    {
        return juce::String::fromUTF8 (s.data(), static_cast<int> (s.size()));
    }

    std::unique_ptr<juce::RangedAudioParameter> makeContinuous (const ParamSpec& spec)
    {
        const auto decimals = spec.decimals;
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{ text (spec.id), kParameterVersion }, text (spec.name),
            juce::NormalisableRange<float> (spec.min, spec.max, spec.step, spec.skew), spec.defaultValue,
            juce::AudioParameterFloatAttributes()
                .withLabel (text (spec.label))
                .withStringFromValueFunction ([decimals] (float v, int)
                                              { return juce::String (v, decimals); }));
    }

    std::unique_ptr<juce::RangedAudioParameter> makeChoice (const ParamSpec& spec)
    {
        juce::StringArray choices;
        for (auto choice : kModeChoices)
            choices.add (text (choice));
        return std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID{ text (spec.id), kParameterVersion }, text (spec.name), choices,
            static_cast<int> (spec.defaultValue));
    }

    std::unique_ptr<juce::RangedAudioParameter> makeToggle (const ParamSpec& spec)
    {
        return std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID{ text (spec.id), kParameterVersion }, text (spec.name),
            isOn (spec.defaultValue));
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& spec)
    {
        switch (spec.kind)
        {
            case ParamKind::continuous:
                return makeContinuous (spec);
            case ParamKind::choice:
                return makeChoice (spec);
            case ParamKind::toggle:
                return makeToggle (spec);
        }
        jassertfalse;
        return {};
    }
}

juce::String idOf (ParamIndex index)
{
    return text (specOf (index).id);
}

juce::String nameOf (ParamIndex index)
{
    return text (specOf (index).name);
}

juce::String tooltipOf (ParamIndex index)
{
    return text (specOf (index).tooltip);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : kParameters)
        layout.add (makeParameter (spec));
    return layout;
}

const juce::StringArray& allParameterIDs()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray all;
        for (const auto& spec : kParameters)
            all.add (text (spec.id));
        return all;
    }();
    return ids;
}
}
