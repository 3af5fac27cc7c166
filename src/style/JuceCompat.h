// The one place for framework calls whose form changed in JUCE 8: each helper uses the JUCE 8 call
// there and the 7.0.5 equivalent otherwise, so the rest of the code reads the same on both.
// Others may add helpers here; give each a one-line note saying what it stands in for.
#pragma once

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
