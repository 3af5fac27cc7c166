#include "processor/Parameters.h"

namespace Tolvin
{
namespace
{
    constexpr int kParameterVersion = 1;
    constexpr float kPercentStep = 0.1f;
    constexpr float kFlutterDefault = 15.0f; // percent
    constexpr float kMixDefault = 100.0f;    // percent
    constexpr float kRateMinHz = 0.05f;
    constexpr float kRateMaxHz = 3.0f;
    // Puts the 0.55 Hz default at the middle of the range: ln 0.5 / ln ((0.55 - 0.05) / (3 - 0.05)),
    // in single precision (bit pattern 0x3EC7F1B5).
    constexpr float kRateSkew = 0.3905159533f;

    juce::ParameterID idFor (const juce::String& id)
    {
        return { id, kParameterVersion };
    }

    std::unique_ptr<juce::AudioParameterFloat> makePercent (const juce::String& id, const juce::String& name,
                                                            float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            idFor (id), name, juce::NormalisableRange<float> (0.0f, 100.0f, kPercentStep), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (
                [] (float v, int) { return juce::String (v, 1); }));
    }

    std::unique_ptr<juce::AudioParameterFloat> makeRate()
    {
        return std::make_unique<juce::AudioParameterFloat> (
            idFor (ParamIDs::driftRateHz), "Speed",
            juce::NormalisableRange<float> (kRateMinHz, kRateMaxHz, 0.0f, kRateSkew), Defaults::rateHz,
            juce::AudioParameterFloatAttributes().withLabel ("Hz").withStringFromValueFunction (
                [] (float v, int) { return juce::String (v, 2); }));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makePercent (ParamIDs::driftAmount, "Drift", Defaults::amount));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        idFor (ParamIDs::driftMode), "Mode", juce::StringArray{ "Tape", "Vinyl" }, ModeIndex::vinyl));
    layout.add (makeRate());
    layout.add (makePercent (ParamIDs::driftFlutter, "Flutter", kFlutterDefault));
    layout.add (makePercent (ParamIDs::driftStereo, "Width", Defaults::stereo));
    layout.add (makePercent (ParamIDs::driftMix, "Mix", kMixDefault));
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
