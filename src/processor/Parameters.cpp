/*
 * Builds the framework's parameter objects from the rows of kParameters and hands out the table's
 * texts as framework strings. createParameterLayout sends each row through makeParameter, which
 * picks a float, choice or bool parameter by the row's kind. The identifiers come from the same
 * rows, so lookups by idOf or allParameterIDs match what the layout registered.
 */
#include "processor/Parameters.h"

namespace Tolvin
{
namespace
{
    constexpr int kParameterVersion = 1;

    std::unique_ptr<juce::RangedAudioParameter> makeContinuous (const ParamSpec& spec)
    {
        // Copied out so the lambda holds its own number: the parameter keeps the lambda long after
        // this function has returned.
        const auto decimals = spec.decimals;
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{ textOf (spec.id), kParameterVersion }, textOf (spec.name),
            juce::NormalisableRange<float> (spec.min, spec.max, spec.step, spec.skew), spec.defaultValue,
            juce::AudioParameterFloatAttributes()
                .withLabel (textOf (spec.label))
                .withStringFromValueFunction ([decimals] (float v, int)
                                              { return juce::String (v, decimals); }));
    }

    std::unique_ptr<juce::RangedAudioParameter> makeChoice (const ParamSpec& spec)
    {
        juce::StringArray choices;
        // The order of kModeChoices sets the index the host sees, and the default value below is
        // cast to such an index.
        for (const auto& choice : kModeChoices)
            choices.add (textOf (choice.name));
        return std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID{ textOf (spec.id), kParameterVersion }, textOf (spec.name), choices,
            static_cast<int> (spec.defaultValue));
    }

    std::unique_ptr<juce::RangedAudioParameter> makeToggle (const ParamSpec& spec)
    {
        return std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID{ textOf (spec.id), kParameterVersion }, textOf (spec.name),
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
        // Reached only if a kind has no case above; the caller then gets a null pointer instead of
        // a parameter.
        jassertfalse;
        return {};
    }
}

juce::String textOf (std::string_view utf8)
{
    // The length is passed because a string_view need not end in a zero byte.
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}

juce::String idOf (ParamIndex index)
{
    return textOf (specOf (index).id);
}

juce::String nameOf (ParamIndex index)
{
    return textOf (specOf (index).name);
}

juce::String tooltipOf (ParamIndex index)
{
    return textOf (specOf (index).tooltip);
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
    // Built on the first call; C++ runs this initialiser once even if several threads arrive
    // together, and later calls return the same array without allocating.
    static const juce::StringArray ids = []
    {
        juce::StringArray all;
        for (const auto& spec : kParameters)
            all.add (textOf (spec.id));
        return all;
    }();
    return ids;
}
}
