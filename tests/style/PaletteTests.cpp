// The palettes: every entry's value, and the product entries that must stay the maker's own.
#include "style/PellithPalette.h"

#include <gtest/gtest.h>

namespace
{
// Two tables drive two tests over the colours of both palettes. The first test compares each
// listed entry's packed value with a literal. The second compares addresses, to prove that eight
// PellithPalette names refer to the OrvaneGUIPalette objects. Both tables hold references, so
// colours are read when a test runs and not copied while the tables are initialised. A palette
// entry is covered only once it has a row, so a new colour needs one in the first table, and a new
// alias one in both.
struct ColourCase
{
    const char* name;
    const juce::Colour& colour;
    juce::uint32 argb;
};

// Values as the maker's and the look-and-feel's colour sheets define them (0xAARRGGBB).
const ColourCase kColourCases[] = {
    { "OrvaneGUIPalette::background", OrvaneGUIPalette::background, 0xFF0A0A0A },
    { "OrvaneGUIPalette::panel", OrvaneGUIPalette::panel, 0xFF101010 },
    { "OrvaneGUIPalette::border", OrvaneGUIPalette::border, 0xFF262626 },
    { "OrvaneGUIPalette::accent", OrvaneGUIPalette::accent, 0xFF3D7CE0 },
    { "OrvaneGUIPalette::clipWarning", OrvaneGUIPalette::clipWarning, 0xFFD84A4A },
    { "OrvaneGUIPalette::brandPink", OrvaneGUIPalette::brandPink, 0xFFFFE0FF },
    { "OrvaneGUIPalette::brandCyan", OrvaneGUIPalette::brandCyan, 0xFFB8F8FF },
    { "OrvaneGUIPalette::textPrimary", OrvaneGUIPalette::textPrimary, 0xFFE8E8E5 },
    { "OrvaneGUIPalette::textMuted", OrvaneGUIPalette::textMuted, 0xFF6E6E6C },
    { "OrvaneGUIPalette::raisedSurface", OrvaneGUIPalette::raisedSurface, 0xFF1A1B1C },
    { "OrvaneGUIPalette::textDim", OrvaneGUIPalette::textDim, 0xFF707070 },
    { "PellithPalette::backgroundOuter", PellithPalette::backgroundOuter, 0xFF0A0A0A },
    { "PellithPalette::backgroundPanel", PellithPalette::backgroundPanel, 0xFF101010 },
    { "PellithPalette::borderIdle", PellithPalette::borderIdle, 0xFF262626 },
    { "PellithPalette::accent", PellithPalette::accent, 0xFF3D7CE0 },
    { "PellithPalette::textPrimary", PellithPalette::textPrimary, 0xFFE8E8E5 },
    { "PellithPalette::textMuted", PellithPalette::textMuted, 0xFF6E6E6C },
    { "PellithPalette::raisedSurface", PellithPalette::raisedSurface, 0xFF1A1B1C },
    { "PellithPalette::activeStatePink", PellithPalette::activeStatePink, 0xFFFFE0FF },
    { "PellithPalette::outputMeterSkyBlue", PellithPalette::outputMeterSkyBlue, 0xFF88CCFF },
    { "PellithPalette::meterNearClip", PellithPalette::meterNearClip, 0xFFF0B8B8 },
    { "PellithPalette::knobNeutral", PellithPalette::knobNeutral, 0xFF8A8A87 },
    { "PellithPalette::faceplateLabel", PellithPalette::faceplateLabel, 0xFFA6A6A2 },
    { "PellithPalette::knobHub", PellithPalette::knobHub, 0xFF101114 },
    { "PellithPalette::contourDeep", PellithPalette::contourDeep, 0xFF96B5E3 },
    { "PellithPalette::meterFaceNeutral", PellithPalette::meterFaceNeutral, 0xFFF2EFE6 },
    { "PellithPalette::meterNeedleNeutral", PellithPalette::meterNeedleNeutral, 0xFF2A2A28 },
    { "PellithPalette::meterFaceTransparent", PellithPalette::meterFaceTransparent, 0xFFF2EFE6 },
    { "PellithPalette::meterFaceCohesive", PellithPalette::meterFaceCohesive, 0xFFF2D4DC },
    { "PellithPalette::meterFaceDeep", PellithPalette::meterFaceDeep, 0xFFF0C4D6 },
    { "PellithPalette::meterNeedleTransparent", PellithPalette::meterNeedleTransparent, 0xFF2A2A28 },
    { "PellithPalette::meterNeedleCohesive", PellithPalette::meterNeedleCohesive, 0xFF8A3F56 },
    { "PellithPalette::meterNeedleDeep", PellithPalette::meterNeedleDeep, 0xFF8A3F7A },
    { "PellithPalette::meterGlowCohesive", PellithPalette::meterGlowCohesive, 0xFFE888A8 },
    { "PellithPalette::meterGlowDeep", PellithPalette::meterGlowDeep, 0xFFE888D0 },
};

// Both members must stay references. Held by value, they would be two separate copies inside the
// case, and the address comparison would fail for every row.
struct AliasCase
{
    const char* name;
    const juce::Colour& alias;
    const juce::Colour& makerEntry;
};

// Equal values do not earn a row here: meterFaceTransparent and meterFaceNeutral are both
// 0xFFF2EFE6, yet only their values are checked. A row states that two names must be one object.
const AliasCase kAliasCases[] = {
    { "backgroundOuter", PellithPalette::backgroundOuter, OrvaneGUIPalette::background },
    { "backgroundPanel", PellithPalette::backgroundPanel, OrvaneGUIPalette::panel },
    { "borderIdle", PellithPalette::borderIdle, OrvaneGUIPalette::border },
    { "accent", PellithPalette::accent, OrvaneGUIPalette::accent },
    { "textPrimary", PellithPalette::textPrimary, OrvaneGUIPalette::textPrimary },
    { "textMuted", PellithPalette::textMuted, OrvaneGUIPalette::textMuted },
    { "raisedSurface", PellithPalette::raisedSurface, OrvaneGUIPalette::raisedSurface },
    { "activeStatePink", PellithPalette::activeStatePink, OrvaneGUIPalette::brandPink },
};
}

// The literals are written out again here, so an edit to a palette header fails until the matching
// row is changed too. For accent, 0xFF3D7CE0 means alpha FF, red 3D, green 7C and blue E0; all
// rows are fully opaque.
TEST (Palette, EveryEntryHasItsValue)
{
    for (const auto& c : kColourCases)
    {
        // All rows share one expectation, so the trace is what names the failing entry. EXPECT
        // lets the loop go on, and one run reports all the wrong colours.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.colour.getARGB(), c.argb);
    }
}

// This catches what the value test cannot: a separate Colour defined as 0xFF0A0A0A for
// backgroundOuter would pass there but fail here, because its address differs from that of
// OrvaneGUIPalette::background.
TEST (Palette, AliasesAreTheMakersEntriesThemselves)
{
    for (const auto& c : kAliasCases)
    {
        SCOPED_TRACE (c.name);
        // The same object, so a change to the maker's colour cannot leave the alias behind.
        EXPECT_EQ (&c.alias, &c.makerEntry);
    }
}
