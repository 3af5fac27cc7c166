#include "processor/FactoryPresets.h"

namespace Tolvin
{
const std::array<FactoryPreset, kNumFactoryPresets>& tolvinPresets()
{
    // Preset 0 equals the parameter defaults, so a new instance starts on it, unedited.
    static constexpr std::array<FactoryPreset, kNumFactoryPresets> presets{ {
        { "Default Vinyl", 1, 30.0f, 0.55f, 15.0f, 15.0f, 100.0f },
        { "Gentle Tape", 0, 16.0f, 0.28f, 4.0f, 10.0f, 100.0f },
        { "Slow Deep", 0, 70.0f, 0.12f, 15.0f, 60.0f, 100.0f },
        { "Fast Vinyl", 1, 25.0f, 2.0f, 30.0f, 30.0f, 100.0f },
        { "Broken Transmission", 1, 85.0f, 1.2f, 70.0f, 65.0f, 100.0f },
    } };
    return presets;
}
}
