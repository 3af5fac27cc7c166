#include "processor/Parameters.h"

namespace Tolvin
{
namespace
{
    constexpr int kParameterVersion = 1;
    constexpr float kPercentStep = 0.1f;
    // Puts the default Speed at the middle of the travel: ln 0.5 / ln ((default − min) / (max − min)),
    // in single precision (bit pattern 0x3EC7F1B5). Hosts store the normalised value, so it never changes.
    constexpr float kRateSkew = 0.3905159533f;

    juce::ParameterID idFor (const juce::String& id)
    {
        return { id, kParameterVersion };
    }

    std::unique_ptr<juce::AudioParameterFloat> makePercent (const juce::String& id, const juce::String& name,
                                                            const Ranges::Range& range)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            idFor (id), name, juce::NormalisableRange<float> (range.min, range.max, kPercentStep),
            range.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (
                [] (float v, int) { return juce::String (v, 1); }));
    }

    std::unique_ptr<juce::AudioParameterFloat> makeRate()
    {
        return std::make_unique<juce::AudioParameterFloat> (
            idFor (ParamIDs::driftRateHz), "Speed",
            juce::NormalisableRange<float> (Ranges::rateHz.min, Ranges::rateHz.max, 0.0f, kRateSkew),
            Ranges::rateHz.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel ("Hz").withStringFromValueFunction (
                [] (float v, int) { return juce::String (v, 2); }));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makePercent (ParamIDs::driftAmount, "Drift", Ranges::amount));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idFor (ParamIDs::driftMode), "Mode",
                                                              juce::StringArray{ "Tape", "Vinyl" },
                                                              static_cast<int> (Ranges::mode)));
    layout.add (makeRate());
    layout.add (makePercent (ParamIDs::driftFlutter, "Flutter", Ranges::flutter));
    layout.add (makePercent (ParamIDs::driftStereo, "Width", Ranges::stereo));
    layout.add (makePercent (ParamIDs::driftMix, "Mix", Ranges::mix));
    layout.add (std::make_unique<juce::AudioParameterBool> (idFor (ParamIDs::bypass), "Bypass", false));
    return layout;
}

const juce::StringArray& allParameterIDs()
{
    static const juce::StringArray ids{ ParamIDs::driftAmount,  ParamIDs::driftMode,   ParamIDs::driftRateHz,
                                        ParamIDs::driftFlutter, ParamIDs::driftStereo, ParamIDs::driftMix,
                                        ParamIDs::bypass };
    return ids;
}
}
