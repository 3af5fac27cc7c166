// The five factory presets: complete settings of the six sound parameters (never Bypass).
#pragma once

#include "common/ParameterRanges.h"

#include <array>

namespace Tolvin
{
struct FactoryPreset
{
    const char* name;
    DriftMode mode;
    float amount;
    float rateHz;
    float flutter;
    float stereo;
    float mix;
};

inline constexpr int kNumFactoryPresets = 5;

// Position in the array is the preset index saved with the state.
const std::array<FactoryPreset, kNumFactoryPresets>& tolvinPresets();
}
