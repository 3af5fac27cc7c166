/*
 * Hands fixed caption and value heights to the shared knob card, and cuts the same two heights
 * from the knob's area, so both uses change together.
 */
#include "controls/TolvinParameterCard.h"

namespace
{
constexpr int kMargin = 4;
constexpr int kCaptionHeight = 17;
constexpr int kValueHeight = 18;
constexpr int kKnobSideInset = 2;
}

TolvinParameterCard::TolvinParameterCard (juce::AudioProcessorValueTreeState& apvts, Config cardConfig)
    : TolvinKnobCard (apvts, std::move (cardConfig),
                      { .captionFontHeight = 10.5f,
                        .captionHeight = kCaptionHeight,
                        .valueFontHeight = 12.5f,
                        .valueHeight = kValueHeight })
{
}

TolvinParameterCard::~TolvinParameterCard() = default;

juce::Rectangle<int> TolvinParameterCard::getKnobBounds() const
{
    // An 80 by 100 card leaves 72 by 92 inside the margin, then 68 by 57 for the knob.
    auto area = getLocalBounds().reduced (kMargin);
    area.removeFromTop (kCaptionHeight);
    area.removeFromBottom (kValueHeight);
    return area.reduced (kKnobSideInset, 0);
}
