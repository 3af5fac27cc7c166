#include "processor/FactoryPresets.h"

#include <algorithm>

namespace Tolvin
{
const std::array<FactoryPreset, kNumFactoryPresets>& tolvinPresets()
{
    // Preset 0 equals the parameter defaults, so a new instance starts on it, unedited.
    // Columns: Drift %, Mode, Speed Hz, Flutter %, Width %, Mix %, Bypass (always off).
    static constexpr std::array<FactoryPreset, kNumFactoryPresets> presets{ {
        { "Default Vinyl", { 30.0f, DriftMode::vinyl, 0.55f, 15.0f, 15.0f, 100.0f, false } },
        { "Gentle Tape", { 16.0f, DriftMode::tape, 0.28f, 4.0f, 10.0f, 100.0f, false } },
        { "Slow Deep", { 70.0f, DriftMode::tape, 0.12f, 15.0f, 60.0f, 100.0f, false } },
        { "Fast Vinyl", { 25.0f, DriftMode::vinyl, 2.0f, 30.0f, 30.0f, 100.0f, false } },
        { "Broken Transmission", { 85.0f, DriftMode::vinyl, 1.2f, 70.0f, 65.0f, 100.0f, false } },
    } };
    static_assert (presets[0].settings == DriftParams{}, "preset 0 is the defaults");
    static_assert (std::ranges::none_of (presets, [] (const auto& p) { return p.settings.bypass; }),
                   "a preset never bypasses");
    return presets;
}
}
