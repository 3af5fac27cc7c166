#include "processor/FactoryPresets.h"

namespace Tolvin
{
const std::array<FactoryPreset, kNumFactoryPresets>& tolvinPresets()
{
    // Preset 0 equals the parameter defaults, so a new instance starts on it, unedited.
    static constexpr std::array<FactoryPreset, kNumFactoryPresets> presets{ {
        { "Default Vinyl", DriftMode::vinyl, 30.0f, 0.55f, 15.0f, 15.0f, 100.0f },
        { "Gentle Tape", DriftMode::tape, 16.0f, 0.28f, 4.0f, 10.0f, 100.0f },
        { "Slow Deep", DriftMode::tape, 70.0f, 0.12f, 15.0f, 60.0f, 100.0f },
        { "Fast Vinyl", DriftMode::vinyl, 25.0f, 2.0f, 30.0f, 30.0f, 100.0f },
        { "Broken Transmission", DriftMode::vinyl, 85.0f, 1.2f, 70.0f, 65.0f, 100.0f },
    } };
    constexpr auto& first = presets[0];
    static_assert (first.mode == Ranges::mode && first.amount == Ranges::amount.defaultValue &&
                       first.rateHz == Ranges::rateHz.defaultValue &&
                       first.flutter == Ranges::flutter.defaultValue &&
                       first.stereo == Ranges::stereo.defaultValue && first.mix == Ranges::mix.defaultValue,
                   "preset 0 is the defaults");
    return presets;
}
}
