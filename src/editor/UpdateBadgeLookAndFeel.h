// The update badge's look: its text only, in the maker's pink, brighter under the pointer.
#pragma once

#include "style/PellithLookAndFeel.h"

namespace Tolvin
{
class UpdateBadgeLookAndFeel final : public PellithLookAndFeel
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
}
