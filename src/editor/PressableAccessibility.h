// Accessibility for a custom component that acts as a button: the role and actions it is given,
// with title, description and help read from the component as the framework's default does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace OrvaneGUI
{
class PressableAccessibility final : public juce::AccessibilityHandler
{
public:
    PressableAccessibility (juce::Component& componentToWrap, juce::AccessibilityRole accessibilityRole,
                            juce::AccessibilityActions accessibilityActions)
        : juce::AccessibilityHandler (componentToWrap, accessibilityRole, std::move (accessibilityActions))
    {
    }
};
}
