// The five factory presets: complete settings of the six sound parameters (never Bypass).
#pragma once

#include "common/ParameterTable.h"

#include <array>

namespace Tolvin
{
struct FactoryPreset
{
    const char* name;
    DriftParams settings; // never with Bypass on
};

inline constexpr int kNumFactoryPresets = 5;

// A saved or recalled index names a factory preset; -1 (or anything else) is "Custom".
constexpr bool isPresetIndex (int index) noexcept
{
    return index >= 0 && index < kNumFactoryPresets;
}

// Position in the array is the preset index saved with the state.
const std::array<FactoryPreset, kNumFactoryPresets>& tolvinPresets();
}
