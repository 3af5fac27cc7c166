// A card's rotary knob: the framework's slider as the mouse knows it, plus the keyboard and what a
// screen reader gets. Tab reaches it and a click never gives it focus; the keys step by shares of
// its travel, so that every knob moves alike, and each change reaches the host as one gesture, as
// a short drag does. Message thread only.
#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

class TolvinKnob final : public juce::Slider
{
public:
    TolvinKnob();

    // The value as the card's read-out shows it; a screen reader reads the same words.
    std::function<juce::String()> valueText;
    // Return: the card opens its value editor.
    std::function<void()> onReturnKey;
    // The focus ring came or went.
    std::function<void()> onFocusRingChange;

    // Keyboard focus that came from the keyboard, with no mouse press on the knob since.
    bool isShowingFocusRing() const noexcept { return showFocusRing; }

    // The value a share of the travel away from the current one (negative: down), kept in range.
    double valueSteppedBy (double shareOfTravel);
    // One change as a host sees a short drag: gesture begun, value, gesture ended.
    void setValueAsGesture (double newValue);

    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void mouseDown (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void setShowFocusRing (bool shouldShow);

    bool showFocusRing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvinKnob)
};
