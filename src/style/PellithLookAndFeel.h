// The editor's look-and-feel: the palette's colours, the embedded faces, and its own knobs, toggle
// buttons, button backgrounds, popup section headers and tooltips. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PellithLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // A toggle button whose properties hold true under this name is drawn as the bypass switch.
    static constexpr const char* bypassStyleProperty = "orvaneBypassStyle";

    // The keyboard focus ring of the faceplate's rectangular controls, drawn just inside `bounds`.
    static void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> bounds);

    PellithLookAndFeel();
    ~PellithLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The tooltip text as both tooltip functions lay it out.
    juce::TextLayout layoutTooltipText (const juce::String& text) const;

    // How a knob marks its positions: a stepped knob (at most kMaxSteppedSteps steps) has a tick per
    // step and lights the nearest; any other knob has kContinuousTickIntervals + 1 plain ticks and a
    // value arc.
    struct KnobTicks
    {
        bool stepped = false;
        int intervals = 0;     // ticks drawn: intervals + 1
        int selectedTick = -1; // stepped knobs only
    };
    static KnobTicks getKnobTicks (double minimum, double maximum, double interval,
                                   float sliderPosProportional);

private:
    void drawBypassSwitch (juce::Graphics&, juce::ToggleButton&, bool highlighted);
    void drawCheckBox (juce::Graphics&, juce::ToggleButton&, bool highlighted);

    juce::Colour valueArcColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PellithLookAndFeel)
};
