/*
 * Draws a text button as bare lettering: the background override paints nothing, so the label's
 * opacity is the only hover cue, and the pressed state changes nothing.
 */
#include "editor/UpdateBadgeLookAndFeel.h"

#include "style/Fonts.h"
#include "style/OrvaneGUIPalette.h"

namespace
{
// Alpha out of 255: 0xD1 is 209, about 82 % opaque.
constexpr juce::uint8 kBadgeRestingAlpha = 0xD1; // full pink only under the pointer
constexpr float kBadgeFontHeight = 9.0f;
// A fraction of the font height: 0.14 of 9 adds about 1.26 units after each character.
constexpr float kBadgeKerning = 0.14f;
}

namespace Tolvin
{
void UpdateBadgeLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool,
                                                   bool)
{
    // Nothing: the faceplate shows through, with no hover or pressed fill.
}

void UpdateBadgeLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                             bool shouldDrawButtonAsHighlighted, bool)
{
    const auto pink = OrvaneGUIPalette::brandPink;
    g.setColour (shouldDrawButtonAsHighlighted ? pink : pink.withAlpha (kBadgeRestingAlpha));
    g.setFont (Fonts::get().medium (kBadgeFontHeight).withExtraKerningFactor (kBadgeKerning));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}
}
