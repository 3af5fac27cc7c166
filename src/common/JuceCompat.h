// The one place for framework calls whose form or behaviour changed in JUCE 8: each helper uses the
// JUCE 8 call there and the 7.0.5 equivalent otherwise, so the rest of the code reads the same on both.
// Helpers are grouped by the framework module they need, and each group is compiled only where that
// module is available, so the DSP (juce_core and juce_audio_basics only) can include this header too.
// Give each helper a one-line note saying what it stands in for.
#pragma once

#include <juce_core/juce_core.h>

#if JUCE_MODULE_AVAILABLE_juce_audio_basics
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceCompat
{
// Sets a smoother's target unless it matches the current one within float precision, so an
// unchanged value never restarts a ramp. Stands in for JUCE 8's setTargetValue, which compares
// with approximatelyEqual (relative epsilon, absolute smallest normal); 7.0.5 compares exactly.
inline void setTargetValue (juce::SmoothedValue<float>& smoother, float target) noexcept
{
#if JUCE_MAJOR_VERSION >= 8
    smoother.setTargetValue (target);
#else
    const float current = smoother.getTargetValue();
    const float difference = std::abs (target - current);
    const bool same = target == current || difference <= std::numeric_limits<float>::min() ||
                      difference <= std::numeric_limits<float>::epsilon() *
                                        std::max (std::abs (target), std::abs (current));
    if (!same)
        smoother.setTargetValue (target);
#endif
}
}
#endif

#if JUCE_MODULE_AVAILABLE_juce_graphics
#include <juce_graphics/juce_graphics.h>

namespace JuceCompat
{
// A font on the given typeface at the given height, every other option at its default
// (no extra kerning, horizontal scale 1, fallback on). Stands in for Font (FontOptions (typeface)).
inline juce::Font fontWithTypeface (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface)).withHeight (height);
#else
    juce::Font font (typeface);
    font.setHeight (height);
    return font;
#endif
}

// A font looked up by typeface name. Stands in for Font (FontOptions (name, height, style)).
inline juce::Font fontWithName (const juce::String& typefaceName, float height, int styleFlags)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typefaceName, height, styleFlags));
#else
    return juce::Font (typefaceName, height, styleFlags);
#endif
}
}
#endif
