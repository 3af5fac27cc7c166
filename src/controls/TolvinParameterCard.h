// The large knob card (Drift). Its behaviour, and the two functions the compact card shares with it,
// are in TolvinKnobCard.h; this class sets its proportions.
#pragma once

#include "controls/TolvinKnobCard.h"

class TolvinParameterCard final : public TolvinKnobCard
{
public:
    TolvinParameterCard (juce::AudioProcessorValueTreeState& apvts, Config config);
    ~TolvinParameterCard() override;

private:
    juce::Rectangle<int> getKnobBounds() const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvinParameterCard)
};
