#include "controls/TolvinKnob.h"

#include "common/ParameterTable.h"

#include <cmath>
#include <optional>

namespace
{
// Keyboard steps, as shares of the knob's travel (the normalised range), so that a key moves every
// knob alike: fine for the arrow keys, coarse for Page Up and Page Down.
constexpr double kFineKeyStep = 0.01;
constexpr double kCoarseKeyStep = 0.1;

// The new value for a navigation key, or nothing for any other key.
std::optional<double> valueForKey (TolvinKnob& knob, const juce::KeyPress& key)
{
    using Key = juce::KeyPress;
    const auto code = key.getKeyCode();

    if (code == Key::upKey || code == Key::rightKey)
        return knob.valueSteppedBy (kFineKeyStep);
    if (code == Key::downKey || code == Key::leftKey)
        return knob.valueSteppedBy (-kFineKeyStep);
    if (code == Key::pageUpKey)
        return knob.valueSteppedBy (kCoarseKeyStep);
    if (code == Key::pageDownKey)
        return knob.valueSteppedBy (-kCoarseKeyStep);
    if (code == Key::homeKey)
        return knob.getMinimum();
    if (code == Key::endKey)
        return knob.getMaximum();
    if ((code == Key::deleteKey || code == Key::backspaceKey) && knob.isDoubleClickReturnEnabled())
        return knob.getDoubleClickReturnValue();
    return std::nullopt;
}

// Numbers as the read-out words them; set and read in the parameter's own units. The step is one
// fine key step from the current value, so a reader's increment does what the Up key does.
class KnobValue final : public juce::AccessibilityValueInterface
{
public:
    explicit KnobValue (TolvinKnob& knobToWrap)
        : knob (knobToWrap)
    {
    }

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return knob.getValue(); }
    void setValue (double newValue) override { knob.setValueAsGesture (newValue); }

    juce::String getCurrentValueAsString() const override
    {
        return knob.valueText ? knob.valueText() : knob.getTextFromValue (knob.getValue());
    }

    void setValueAsString (const juce::String& text) override { setValue (knob.getValueFromText (text)); }

    AccessibleValueRange getRange() const override
    {
        const auto value = knob.getValue();
        const auto up = knob.valueSteppedBy (kFineKeyStep) - value;
        const auto step = up > 0.0 ? up : value - knob.valueSteppedBy (-kFineKeyStep);
        return { { knob.getMinimum(), knob.getMaximum() }, step };
    }

private:
    TolvinKnob& knob;
};

class KnobAccessibility final : public juce::AccessibilityHandler
{
public:
    explicit KnobAccessibility (TolvinKnob& knobToWrap)
        : juce::AccessibilityHandler (knobToWrap, juce::AccessibilityRole::slider,
                                      juce::AccessibilityActions{},
                                      Interfaces{ std::make_unique<KnobValue> (knobToWrap) })
        , knob (knobToWrap)
    {
    }

    juce::String getHelp() const override { return knob.getTooltip(); }

private:
    TolvinKnob& knob;
};
}

TolvinKnob::TolvinKnob()
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false); // a click keeps the mouse behaviour it always had
}

double TolvinKnob::valueSteppedBy (double shareOfTravel)
{
    const auto share = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + shareOfTravel);
    auto value = proportionOfLengthToValue (share);

    // On the parameter's step, as the slider itself will snap it.
    if (const auto interval = getInterval(); interval > 0.0)
        value = getMinimum() + interval * std::floor ((value - getMinimum()) / interval + 0.5);
    return juce::jlimit (getMinimum(), getMaximum(), value);
}

void TolvinKnob::setValueAsGesture (double newValue)
{
    const ScopedDragNotification gesture (*this);
    setValue (newValue, juce::sendNotificationSync);
}

bool TolvinKnob::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (onReturnKey)
            onReturnKey();
        return true;
    }

    const auto value = valueForKey (*this, key);
    if (!value)
        return false;

    // A key at the end it moves toward changes nothing, so the host hears of nothing.
    if (*value != getValue())
        setValueAsGesture (*value);
    return true;
}

void TolvinKnob::focusGained (FocusChangeType cause)
{
    setShowFocusRing (cause != focusChangedByMouseClick);
}

void TolvinKnob::focusLost (FocusChangeType)
{
    setShowFocusRing (false);
}

void TolvinKnob::mouseDown (const juce::MouseEvent& e)
{
    setShowFocusRing (false);
    juce::Slider::mouseDown (e);
}

void TolvinKnob::setShowFocusRing (bool shouldShow)
{
    shouldShow = shouldShow && hasKeyboardFocus (false);
    if (shouldShow == showFocusRing)
        return;

    showFocusRing = shouldShow;
    if (onFocusRingChange)
        onFocusRingChange();
}

std::unique_ptr<juce::AccessibilityHandler> TolvinKnob::createAccessibilityHandler()
{
    return std::make_unique<KnobAccessibility> (*this);
}
