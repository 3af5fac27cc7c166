// The rule the faceplate's controls share for showing a keyboard focus ring.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A focus ring shows while `control` has keyboard focus that no mouse press on it gave, and hides
// after a press until focus leaves and comes back. True when it came or went.
inline bool followFocusRing (const juce::Component& control, bool& focusFromMouse, bool& ringVisible)
{
    bool ring = false;
    if (juce::Component::getCurrentlyFocusedComponent() == &control)
        ring = !focusFromMouse;
    else
        focusFromMouse = false;

    if (ring == ringVisible)
        return false;
    ringVisible = ring;
    return true;
}
