// The look-and-feel's colours. The first eight are the maker's own entries (references, not copies),
// so a change to the maker's palette carries through to this one.
#pragma once

#include "style/OrvaneGUIPalette.h"

namespace PellithPalette
{
inline const juce::Colour& backgroundOuter = OrvaneGUIPalette::background;
inline const juce::Colour& backgroundPanel = OrvaneGUIPalette::panel;
inline const juce::Colour& borderIdle = OrvaneGUIPalette::border;
inline const juce::Colour& accent = OrvaneGUIPalette::accent;
inline const juce::Colour& textPrimary = OrvaneGUIPalette::textPrimary;
inline const juce::Colour& textMuted = OrvaneGUIPalette::textMuted;
inline const juce::Colour& raisedSurface = OrvaneGUIPalette::raisedSurface;
// The one entry here whose name differs in substance from its source: it follows brandPink, so a
// change to that colour also changes whatever draws with this one.
inline const juce::Colour& activeStatePink = OrvaneGUIPalette::brandPink;

// From here on the values are owned by this palette and written as 0xAARRGGBB. The leading FF
// makes each opaque; with 00 there, the colour would draw nothing.
inline const juce::Colour outputMeterSkyBlue{ 0xFF88CCFF };
inline const juce::Colour meterNearClip{ 0xFFF0B8B8 };
inline const juce::Colour knobNeutral{ 0xFF8A8A87 };
inline const juce::Colour faceplateLabel{ 0xFFA6A6A2 };
inline const juce::Colour knobHub{ 0xFF101114 };
inline const juce::Colour contourDeep{ 0xFF96B5E3 };
inline const juce::Colour meterFaceNeutral{ 0xFFF2EFE6 };
inline const juce::Colour meterNeedleNeutral{ 0xFF2A2A28 };
// Opaque despite the name, since alpha is FF. It equals meterFaceNeutral but is a separate object,
// so editing one leaves the other unchanged.
inline const juce::Colour meterFaceTransparent{ 0xFFF2EFE6 };
inline const juce::Colour meterFaceCohesive{ 0xFFF2D4DC };
inline const juce::Colour meterFaceDeep{ 0xFFF0C4D6 };
// Likewise a separate copy of meterNeedleNeutral's value.
inline const juce::Colour meterNeedleTransparent{ 0xFF2A2A28 };
inline const juce::Colour meterNeedleCohesive{ 0xFF8A3F56 };
inline const juce::Colour meterNeedleDeep{ 0xFF8A3F7A };
// Also fully opaque, so a translucent glow needs its alpha lowered where it is drawn.
inline const juce::Colour meterGlowCohesive{ 0xFFE888A8 };
inline const juce::Colour meterGlowDeep{ 0xFFE888D0 };
}
