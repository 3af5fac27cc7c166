/*
 * Holds the table of factory presets, fixed at compile time, and checks it there too. A preset's
 * position is its index, which the preset strip uses for stepping and for its menu ids, so
 * reordering entries changes what an index recalls.
 */
#include "processor/FactoryPresets.h"

#include <algorithm>

namespace Tolvin
{
const std::array<FactoryPreset, kNumFactoryPresets>& tolvinPresets()
{
    // Preset 0 equals the parameter defaults, so a new instance starts on it, unedited. Fields by name,
    // so a field added to the settings cannot shift the others; Bypass is always off.
    static constexpr std::array<FactoryPreset, kNumFactoryPresets> presets{ {
        { "Default Vinyl",
          { .amount = 30.0f,
            .mode = DriftMode::vinyl,
            .rateHz = 0.55f,
            .flutter = 15.0f,
            .stereo = 15.0f,
            .mix = 100.0f,
            .bypass = false } },
        { "Gentle Tape",
          { .amount = 16.0f,
            .mode = DriftMode::tape,
            .rateHz = 0.28f,
            .flutter = 4.0f,
            .stereo = 10.0f,
            .mix = 100.0f,
            .bypass = false } },
        { "Slow Deep",
          { .amount = 70.0f,
            .mode = DriftMode::tape,
            .rateHz = 0.12f,
            .flutter = 15.0f,
            .stereo = 60.0f,
            .mix = 100.0f,
            .bypass = false } },
        { "Fast Vinyl",
          { .amount = 25.0f,
            .mode = DriftMode::vinyl,
            .rateHz = 2.0f,
            .flutter = 30.0f,
            .stereo = 30.0f,
            .mix = 100.0f,
            .bypass = false } },
        { "Broken Transmission",
          { .amount = 85.0f,
            .mode = DriftMode::vinyl,
            .rateHz = 1.2f,
            .flutter = 70.0f,
            .stereo = 65.0f,
            .mix = 100.0f,
            .bypass = false } },
    } };
    // The comparison covers the settings, not the name. Changing a default in DriftParams stops
    // the build until the first entry is changed to match.
    static_assert (presets[0].settings == DriftParams{}, "preset 0 is the defaults");
    // Checks every entry, so a recall cannot bring in a preset that silences the effect.
    static_assert (std::ranges::none_of (presets, [] (const auto& p) { return p.settings.bypass; }),
                   "a preset never bypasses");
    // The table is static, so the returned reference stays valid after the call.
    return presets;
}
}
