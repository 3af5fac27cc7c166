// The seven host-automatable parameters, described once: identifier, name, range, default, value
// text, tooltip and the field of the signal path's per-block snapshot that each one feeds. The
// parameter layout, the processor's snapshot, the factory presets' recall, the controls and the tests
// are all made from this table. Hosts save identifiers and values in these units (percent, Hz, the
// mode's choice index), so no identifier, range, skew or order here ever changes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace Tolvin
{
enum class DriftMode : int
{
    tape = 0, // choice index, in the order the Mode parameter lists them
    vinyl = 1
};

// Host order: also the host's parameter index.
enum class ParamIndex : int
{
    drift,
    mode,
    speed,
    flutter,
    width,
    mix,
    bypass
};
inline constexpr std::size_t kNumParameters = 7;

constexpr float defaultValueOf (ParamIndex index) noexcept;

// A choice or a switch reads as its upper state from halfway (for a switch the plain and the
// normalised value are the same).
inline constexpr float kHalfway = 0.5f;
constexpr bool isOn (float value) noexcept
{
    return value >= kHalfway;
}
constexpr DriftMode modeFromValue (float value) noexcept
{
    return value >= kHalfway ? DriftMode::vinyl : DriftMode::tape;
}

// What the signal path reads once per block, in the parameters' own units, unscaled and unclamped.
struct DriftParams
{
    float amount = defaultValueOf (ParamIndex::drift);
    DriftMode mode = modeFromValue (defaultValueOf (ParamIndex::mode));
    float rateHz = defaultValueOf (ParamIndex::speed);
    float flutter = defaultValueOf (ParamIndex::flutter);
    float stereo = defaultValueOf (ParamIndex::width);
    float mix = defaultValueOf (ParamIndex::mix);
    bool bypass = isOn (defaultValueOf (ParamIndex::bypass));

    friend constexpr bool operator== (const DriftParams&, const DriftParams&) = default;
};

enum class ParamKind
{
    continuous, // a float parameter with a range, a unit and a value text of fixed decimals
    choice,     // the mode's choices, by index
    toggle
};

struct ParamSpec
{
    std::string_view id;   // stored by hosts in automation and saved projects
    std::string_view name; // the host's name; upper-cased, the control's caption
    ParamKind kind;
    float min, max;
    float step; // hosts and controls snap to it; 0 for no snapping
    float skew; // the framework's power-law skew; 1 for linear
    float defaultValue;
    std::string_view label; // the unit hosts show beside the value text
    int decimals;           // the value text's fixed decimal places
    std::string_view tooltip;
    void (*feed) (DriftParams&, float value) noexcept; // the snapshot field the value goes to
    float (*read) (const DriftParams&) noexcept;       // and back, as the parameter's value
};

// The Mode parameter's choices, by index: the host's choice names, the mode buttons' titles (their
// captions in capitals) and tooltips (UTF-8).
struct ChoiceSpec
{
    std::string_view name;
    std::string_view tooltip;
};
inline constexpr std::array<ChoiceSpec, 2> kModeChoices{ {
    { "Tape", "Tape \xe2\x80\x94 mostly slow, irregular wander, plus a wobble near the Speed rate whose "
              "timing varies, "
              "and more flutter than Vinyl. Less repetitive than Vinyl." },
    { "Vinyl",
      "Vinyl \xe2\x80\x94 a steady, repeating wobble at the Speed rate with an uneven rise and fall, plus a "
      "little slow wander and light flutter." },
} };
static_assert (kModeChoices[static_cast<int> (DriftMode::tape)].name == "Tape" &&
               kModeChoices[static_cast<int> (DriftMode::vinyl)].name == "Vinyl");

constexpr const ChoiceSpec& choiceOf (DriftMode mode) noexcept
{
    return kModeChoices[static_cast<std::size_t> (mode)];
}

namespace ParamTableDetail
{
    inline constexpr float kPercentStep = 0.1f;
    inline constexpr int kPercentDecimals = 1;
    inline constexpr int kRateDecimals = 2;
    // Puts the default Speed at the middle of the travel: ln 0.5 / ln ((default − min) / (max − min)),
    // in single precision (bit pattern 0x3EC7F1B5). Hosts store the normalised value, so it never changes.
    inline constexpr float kRateSkew = 0.3905159533f;
    inline constexpr float kLinear = 1.0f;

    constexpr ParamSpec percent (std::string_view id, std::string_view name, float defaultValue,
                                 std::string_view tooltip, void (*feed) (DriftParams&, float) noexcept,
                                 float (*read) (const DriftParams&) noexcept)
    {
        return { id,           name, ParamKind::continuous, 0.0f,    100.0f, kPercentStep, kLinear,
                 defaultValue, "%",  kPercentDecimals,      tooltip, feed,   read };
    }
}

inline constexpr std::array<ParamSpec, kNumParameters> kParameters{ {
    ParamTableDetail::percent (
        "driftAmount", "Drift", 30.0f,
        "Sets how far pitch and timing drift. The control is weighted toward fine adjustment at low "
        "settings, "
        "with stronger movement toward the top. At 0%, nothing moves.",
        [] (DriftParams& p, float v) noexcept { p.amount = v; },
        [] (const DriftParams& p) noexcept { return p.amount; }),
    { "driftMode", "Mode", ParamKind::choice, 0.0f, static_cast<float> (kModeChoices.size() - 1), 1.0f,
      ParamTableDetail::kLinear, static_cast<float> (DriftMode::vinyl), "", 0, "",
      [] (DriftParams& p, float v) noexcept { p.mode = modeFromValue (v); },
      [] (const DriftParams& p) noexcept { return static_cast<float> (p.mode); } },
    { "driftRateHz", "Speed", ParamKind::continuous, 0.05f, 3.0f, 0.0f, ParamTableDetail::kRateSkew, 0.55f,
      "Hz", ParamTableDetail::kRateDecimals,
      "Sets the main drift rate, from 0.05 to 3 Hz. Flutter follows Speed. Tape also includes a separate "
      "slow "
      "wander that Speed does not control.",
      [] (DriftParams& p, float v) noexcept { p.rateHz = v; },
      [] (const DriftParams& p) noexcept { return p.rateHz; } },
    ParamTableDetail::percent (
        "driftFlutter", "Flutter", 15.0f,
        "Adds a faster, irregular wobble on top of the main drift. Its rate rises with Speed and its depth "
        "follows Drift, so it has no effect at 0% Drift. Tape uses more flutter than Vinyl.",
        [] (DriftParams& p, float v) noexcept { p.flutter = v; },
        [] (const DriftParams& p) noexcept { return p.flutter; }),
    ParamTableDetail::percent (
        "driftStereo", "Width", 15.0f,
        "Makes the left and right channels drift differently. At 0%, both move together; at 100%, each "
        "follows its own pattern. No effect on mono tracks, and wide settings can sound phasey when summed "
        "to "
        "mono.",
        [] (DriftParams& p, float v) noexcept { p.stereo = v; },
        [] (const DriftParams& p) noexcept { return p.stereo; }),
    ParamTableDetail::percent (
        "driftMix", "Mix", 100.0f,
        "Blends delayed dry with drift. Intermediate settings create chorus or flanging as the paths move in "
        "and out of phase. 0% is delayed dry; 100% is pure drift.",
        [] (DriftParams& p, float v) noexcept { p.mix = v; },
        [] (const DriftParams& p) noexcept { return p.mix; }),
    { "bypass", "Bypass", ParamKind::toggle, 0.0f, 1.0f, 1.0f, ParamTableDetail::kLinear, 0.0f, "", 0,
      "Bypasses the drift while preserving the same delay, keeping timing aligned with other tracks. Uses a "
      "short crossfade to avoid clicks.",
      [] (DriftParams& p, float v) noexcept { p.bypass = isOn (v); },
      [] (const DriftParams& p) noexcept { return p.bypass ? 1.0f : 0.0f; } },
} };

constexpr const ParamSpec& specOf (ParamIndex index) noexcept
{
    return kParameters[static_cast<std::size_t> (index)];
}

constexpr float defaultValueOf (ParamIndex index) noexcept
{
    return specOf (index).defaultValue;
}

// The snapshot that a value for every parameter gives, read through the table.
template<typename ValueOf>
constexpr DriftParams paramsFrom (ValueOf&& valueOf) noexcept
{
    DriftParams p;
    // Unrolled at compile time, so that each row's feed is a known call the compiler inlines: the
    // processor reads its parameters this way on every block.
    [&]<std::size_t... i> (std::index_sequence<i...>)
    {
        (kParameters[i].feed (p, valueOf (static_cast<ParamIndex> (i))), ...);
    }
    (std::make_index_sequence<kNumParameters>{});
    return p;
}

namespace ParamTableDetail
{
    constexpr bool tableIsConsistent()
    {
        for (std::size_t i = 0; i < kNumParameters; ++i)
        {
            const auto& spec = kParameters[i];
            if (!(spec.min < spec.max && spec.min <= spec.defaultValue && spec.defaultValue <= spec.max))
                return false;
            for (std::size_t j = i + 1; j < kNumParameters; ++j)
                if (spec.id == kParameters[j].id)
                    return false;

            // Each parameter feeds a field of its own, and reads back what it fed.
            const float other = spec.defaultValue != spec.max ? spec.max : spec.min;
            DriftParams fed;
            spec.feed (fed, other);
            for (std::size_t j = 0; j < kNumParameters; ++j)
                if (kParameters[j].read (fed) != (j == i ? other : kParameters[j].defaultValue))
                    return false;
        }
        return specOf (ParamIndex::bypass).kind == ParamKind::toggle;
    }
    static_assert (tableIsConsistent());

    // Each row sits at its index, so host order, ParamIDs and the snapshot's fields agree.
    constexpr bool rowIs (ParamIndex index, std::string_view id, float DriftParams::*field)
    {
        DriftParams fed;
        specOf (index).feed (fed, specOf (index).max);
        return specOf (index).id == id && fed.*field == specOf (index).max;
    }
    static_assert (rowIs (ParamIndex::drift, "driftAmount", &DriftParams::amount) &&
                   rowIs (ParamIndex::speed, "driftRateHz", &DriftParams::rateHz) &&
                   rowIs (ParamIndex::flutter, "driftFlutter", &DriftParams::flutter) &&
                   rowIs (ParamIndex::width, "driftStereo", &DriftParams::stereo) &&
                   rowIs (ParamIndex::mix, "driftMix", &DriftParams::mix));
    static_assert (specOf (ParamIndex::mode).id == "driftMode" && specOf (ParamIndex::bypass).id == "bypass");
    static_assert (paramsFrom ([] (ParamIndex i) { return defaultValueOf (i); }) == DriftParams{},
                   "the snapshot's defaults are the parameters' defaults");
}
}
