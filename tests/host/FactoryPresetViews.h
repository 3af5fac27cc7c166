// The factory presets as the host tests expect to find them, and the check of a saved document against
// one of them.
#pragma once

#include "HostSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace HostSupport
{
// The factory presets as hosts offer them (an LV2 host's program list, a VST3 host's preset files).
// Written out here from the preset table the product documents, so that the bundles are checked
// against it rather than against themselves.
struct FactoryPresetView
{
    const char* name;
    float mode; // 0 Tape, 1 Vinyl
    float drift, speed, flutter, width, mix;
};

inline constexpr FactoryPresetView kFactoryPresets[] = {
    { "Default Vinyl", 1.0f, 30.0f, 0.55f, 15.0f, 15.0f, 100.0f },
    { "Gentle Tape", 0.0f, 16.0f, 0.28f, 4.0f, 10.0f, 100.0f },
    { "Slow Deep", 0.0f, 70.0f, 0.12f, 15.0f, 60.0f, 100.0f },
    { "Fast Vinyl", 1.0f, 25.0f, 2.0f, 30.0f, 30.0f, 100.0f },
    { "Broken Transmission", 1.0f, 85.0f, 1.2f, 70.0f, 65.0f, 100.0f },
};

// The number a host shows for a parameter; the mode by its named values, as LV2 hosts name them.
inline float shownValue (const juce::AudioProcessorParameter& parameter)
{
    const auto text = parameter.getCurrentValueAsText();
    if (text == "Tape")
        return 0.0f;
    if (text == "Vinyl")
        return 1.0f;
    return text.getFloatValue();
}

// A recalled preset still counts as unedited within these (its values pass through the parameters'
// normalised ranges and their snapping).
inline constexpr float kPercentTolerance = 0.05f;
inline constexpr float kRateToleranceHz = 0.005f;

struct ExpectedValue
{
    const char* name; // as the host shows the parameter, and its ID in the saved document
    const char* id;
    float FactoryPresetView::*value;
    float tolerance;
};

inline constexpr ExpectedValue kPresetValues[] = {
    { "Mode", "driftMode", &FactoryPresetView::mode, 0.0f },
    { "Drift", "driftAmount", &FactoryPresetView::drift, kPercentTolerance },
    { "Speed", "driftRateHz", &FactoryPresetView::speed, kRateToleranceHz },
    { "Flutter", "driftFlutter", &FactoryPresetView::flutter, kPercentTolerance },
    { "Width", "driftStereo", &FactoryPresetView::width, kPercentTolerance },
    { "Mix", "driftMix", &FactoryPresetView::mix, kPercentTolerance },
};

// Whether the host shows every value of factory preset `index` on the instance's parameters.
inline bool showsPreset (juce::AudioPluginInstance& instance, int index)
{
    const auto& preset = kFactoryPresets[index];
    return std::all_of (std::begin (kPresetValues), std::end (kPresetValues),
                        [&] (const ExpectedValue& v)
                        {
                            const auto shown = shownValue (parameterNamed (instance, v.name));
                            return std::abs (shown - preset.*v.value) <= v.tolerance;
                        });
}

// The saved document holds the preset's index (the editor's strip shows its name, unmarked, when
// the values match) and every one of its values.
inline void expectDocumentOfPreset (const juce::XmlElement* document, int index)
{
    ASSERT_NE (document, nullptr) << "no document of the plug-in in the saved state";
    EXPECT_EQ (document->getIntAttribute ("presetIndex", -2), index);
    const auto& preset = kFactoryPresets[index];
    for (const auto& v : kPresetValues)
        EXPECT_NEAR (documentValue (*document, v.id), preset.*v.value, v.tolerance) << v.name;
}
}
