// The seven host parameters as hosts and saved projects see them.
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Values are in the parameter's own units, not the host's 0 to 1. An interval of 0 means the value
// moves continuously, as for Speed; Mode and Bypass have an interval of 1 and so step between two
// states.
struct ParameterCase
{
    const char* id;
    const char* name;
    const char* label;
    float start, end, interval, defaultValue;
    const char* defaultText;
};

// Straight from the parameter table the host sees; order is the host's parameter index.
const ParameterCase kParameterCases[] = {
    { "driftAmount", "Drift", "%", 0.0f, 100.0f, 0.1f, 30.0f, "30.0" },
    { "driftMode", "Mode", "", 0.0f, 1.0f, 1.0f, 1.0f, "Vinyl" },
    { "driftRateHz", "Speed", "Hz", 0.05f, 3.0f, 0.0f, 0.55f, "0.55" },
    { "driftFlutter", "Flutter", "%", 0.0f, 100.0f, 0.1f, 15.0f, "15.0" },
    { "driftStereo", "Width", "%", 0.0f, 100.0f, 0.1f, 15.0f, "15.0" },
    { "driftMix", "Mix", "%", 0.0f, 100.0f, 0.1f, 100.0f, "100.0" },
    { "bypass", "Bypass", "", 0.0f, 1.0f, 1.0f, 0.0f, "Off" },
};

juce::RangedAudioParameter& parameterAt (TheTolvinAudioProcessor& p, int index)
{
    // The processor lists plain parameters; the range, the ID and the unit conversions belong to
    // the ranged type, so the cast is needed.
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index]);
    EXPECT_NE (ranged, nullptr);
    return *ranged;
}
}

TEST (Parameters, HostSeesSevenParametersInOrderWithTheirRangesAndTexts)
{
    TheTolvinAudioProcessor p;
    // A mismatch ends the test here, as the loop below indexes the host's list by the table's
    // size.
    ASSERT_EQ (p.getParameters().size(), (int) std::size (kParameterCases));

    for (int i = 0; i < (int) std::size (kParameterCases); ++i)
    {
        const auto& c = kParameterCases[i];
        SCOPED_TRACE (c.id);
        auto& param = parameterAt (p, i);
        const auto& range = param.getNormalisableRange();

        EXPECT_EQ (param.getParameterID(), c.id);
        EXPECT_EQ (param.getName (100), c.name);
        EXPECT_EQ (param.getLabel(), c.label);
        EXPECT_EQ (param.getVersionHint(), 1);
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        // A new processor still holds its defaults, but normalised: Speed's is about 0.5 and has
        // to be converted back to give 0.55 Hz.
        EXPECT_FLOAT_EQ (param.convertFrom0to1 (param.getValue()), c.defaultValue);
        EXPECT_EQ (param.getCurrentValueAsText(), c.defaultText);
        EXPECT_TRUE (param.isAutomatable());
        // The ID list has to keep the host's order too, so that one index means the same parameter
        // in both.
        EXPECT_EQ (Tolvin::allParameterIDs()[i], c.id);
    }
}

TEST (Parameters, SpeedIsCentredOnItsDefault)
{
    TheTolvinAudioProcessor p;
    auto& speed = *p.apvts.getParameter (Tolvin::ParamIDs::driftRateHz);

    struct Case
    {
        float normalised, hz;
    };
    for (const auto c : { Case{ 0.0f, 0.05f }, Case{ 0.5f, 0.55f }, Case{ 1.0f, 3.0f } })
    {
        SCOPED_TRACE (c.normalised);
        EXPECT_NEAR (speed.convertFrom0to1 (c.normalised), c.hz, 1.0e-5f);
    }
    // The skew is ln 0.5 / ln ((0.55 - 0.05) / (3 - 0.05)). Half way, 0.5 to the power 1 / 0.39052
    // is 0.1695, and 0.05 + 2.95 * 0.1695 = 0.55. The match is exact because another skew would
    // turn stored normalised values into other speeds.
    EXPECT_EQ (speed.getNormalisableRange().skew, 0.3905159533f);
    EXPECT_FALSE (speed.getNormalisableRange().symmetricSkew);
}

TEST (Parameters, ValueTextsCarryFixedDecimalsAndNoUnit)
{
    TheTolvinAudioProcessor p;
    struct Case
    {
        const juce::String& id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { Tolvin::ParamIDs::driftRateHz, 1.2f, "1.20" },    { Tolvin::ParamIDs::driftRateHz, 3.0f, "3.00" },
        { Tolvin::ParamIDs::driftRateHz, 0.05f, "0.05" },   { Tolvin::ParamIDs::driftAmount, 16.0f, "16.0" },
        { Tolvin::ParamIDs::driftAmount, 100.0f, "100.0" }, { Tolvin::ParamIDs::driftMix, 0.0f, "0.0" },
        { Tolvin::ParamIDs::driftMode, 0.0f, "Tape" },      { Tolvin::ParamIDs::bypass, 1.0f, "On" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + " " + juce::String (c.value));
        auto& param = *p.apvts.getParameter (c.id);
        // The text is formed from a normalised value, hence the conversion first; a length of 0
        // asks for it uncut.
        EXPECT_EQ (param.getText (param.convertTo0to1 (c.value), 0), c.text);
    }
}

TEST (Parameters, TypedTextIsReadAsTheLeadingNumberAndClamped)
{
    TheTolvinAudioProcessor p;
    auto& drift = *p.apvts.getParameter (Tolvin::ParamIDs::driftAmount);
    EXPECT_FLOAT_EQ (drift.convertFrom0to1 (drift.getValueForText ("45%")), 45.0f);
    // 250 would be 2.5 normalised; it is held at 1, which reads back as 100.
    EXPECT_FLOAT_EQ (drift.convertFrom0to1 (drift.getValueForText ("250")), 100.0f);
}

TEST (Parameters, DriftRangeIsLinearAndSnapsToTenths)
{
    TheTolvinAudioProcessor p;
    auto& drift = *p.apvts.getParameter (Tolvin::ParamIDs::driftAmount);
    EXPECT_FLOAT_EQ (drift.convertFrom0to1 (0.5f), 50.0f);
    // 12.345 goes to the nearest tenth, 12.3.
    EXPECT_FLOAT_EQ (drift.convertFrom0to1 (0.12345f), 12.3f);
}

TEST (Parameters, AllParameterIdsIsOneSharedArray)
{
    // Two calls must give one address: the list is returned by reference, not built anew for the
    // caller.
    EXPECT_EQ (&Tolvin::allParameterIDs(), &Tolvin::allParameterIDs());
    EXPECT_EQ (Tolvin::allParameterIDs().size(), 7);
}
