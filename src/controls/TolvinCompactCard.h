// The smaller knob card (Speed, Flutter, Width, Mix): the parameter card's behaviour at compact
// proportions, with a knob box of fixed size.
#pragma once

#include "controls/TolvinKnobCard.h"

class TolvinCompactCard final : public TolvinKnobCard
{
public:
    TolvinCompactCard (juce::AudioProcessorValueTreeState& apvts, Config config);
    ~TolvinCompactCard() override;

private:
    juce::Rectangle<int> getKnobBounds() const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvinCompactCard)
};
