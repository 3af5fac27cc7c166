// A button that only marks a click target over something painted (the logo, a link's text):
// never drawn, still clickable.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace InvisibleTarget
{
inline void makeInvisible (juce::Button& button)
{
    button.setButtonText ({});
    button.setClickingTogglesState (false);
    button.setAlpha (0.0f);
}
}
