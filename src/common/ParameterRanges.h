// The sound parameters' ranges, defaults and the drift mode, in the units hosts save (percent, Hz, the
// mode's choice index): one place for the parameter set, the signal path's limits and the factory
// presets. Saved projects hold these values, so a range or a mode's index never changes.
#pragma once

namespace Tolvin
{
enum class DriftMode : int
{
    tape = 0, // choice index, in the order the Mode parameter lists them
    vinyl = 1
};

namespace Ranges
{
    struct Range
    {
        float min, max, defaultValue;
    };

    inline constexpr Range amount{ 0.0f, 100.0f, 30.0f };  // Drift, percent
    inline constexpr Range rateHz{ 0.05f, 3.0f, 0.55f };   // Speed, Hz; the default sits mid-travel
    inline constexpr Range flutter{ 0.0f, 100.0f, 15.0f }; // percent
    inline constexpr Range stereo{ 0.0f, 100.0f, 15.0f };  // Width, percent
    inline constexpr Range mix{ 0.0f, 100.0f, 100.0f };    // percent
    inline constexpr DriftMode mode = DriftMode::vinyl;    // the default mode
}
}
