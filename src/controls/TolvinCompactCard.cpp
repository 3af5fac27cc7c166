#include "controls/TolvinCompactCard.h"

namespace
{
constexpr int kCaptionHeight = 14;
constexpr int kValueHeight = 16;
constexpr int kKnobTop = 18; // the caption strip above the knob
// The knob keeps this size on any card, so every compact knob is drawn alike.
constexpr int kKnobWidth = 92;
constexpr int kKnobHeight = 52;
}

TolvinCompactCard::TolvinCompactCard (juce::AudioProcessorValueTreeState& apvts, Config cardConfig)
    : TolvinKnobCard (apvts, std::move (cardConfig),
                      { .captionFontHeight = 9.0f,
                        .captionHeight = kCaptionHeight,
                        .valueFontHeight = 11.0f,
                        .valueHeight = kValueHeight })
{
}

TolvinCompactCard::~TolvinCompactCard() = default;

juce::Rectangle<int> TolvinCompactCard::getKnobBounds() const
{
    const auto captionStrip = std::min (getHeight(), kKnobTop);
    const auto strip = std::min (getHeight() - captionStrip, kKnobHeight);
    return { (getWidth() - kKnobWidth) / 2, captionStrip + (strip - kKnobHeight) / 2, kKnobWidth,
             kKnobHeight };
}
