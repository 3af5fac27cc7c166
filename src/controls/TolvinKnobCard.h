// What the two knob cards share: a caption, a rotary knob attached to one parameter, a value read-out
// that shows while the knob is touched (or the value moves) and then fades, and a right-click field
// for typing an exact value. The cards differ only in their proportions. Message thread only.
#pragma once

#include "controls/TolvinKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The parameter's unit label and whether its range spans zero; both left untouched when the tree
// has no parameter with that ID.
void readParameterPresentation (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                                juce::String& label, bool& bipolar);

// The read-out text: the parameter's own value text, "+" in front of positive values of a bipolar
// parameter, then the unit (directly after a unit starting with ':', else after a space).
juce::String formatTransientValue (juce::Slider& slider, const juce::String& label, bool bipolar);

class TolvinKnobCard : public juce::Component, public juce::Timer
{
public:
    struct Config
    {
        juce::String label;       // caption, and the knob's accessibility title
        juce::String parameterID; // in the processor's parameter tree
        juce::String tooltip;     // the knob's tooltip (if any) and accessibility description
    };

    ~TolvinKnobCard() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Every Tolvin::kPollIntervalMs: holds the read-out while the card is in use, then fades it.
    void timerCallback() override;

    // Opacity of the value read-out, 0 (hidden) to 1.
    float getReadoutAlpha() const noexcept { return transientAlpha; }

    TolvinKnob& getKnob() noexcept { return knob; }

    // The row the caption is drawn in, above the knob.
    juce::Rectangle<int> getCaptionBounds() const noexcept;

    // The row the value read-out is drawn in, below the knob.
    juce::Rectangle<int> getReadoutBounds() const noexcept;
    bool isShowingValueEditor() const noexcept { return valueEditor != nullptr; }

protected:
    // Sizes that differ between the two cards, in pixels (font sizes are heights).
    struct Metrics
    {
        float captionFontHeight;
        int captionHeight;
        float valueFontHeight;
        int valueHeight; // read-out strip and value editor height
    };

    TolvinKnobCard (juce::AudioProcessorValueTreeState& apvts, Config config, Metrics metrics);

    // Where the knob goes for the card's current size.
    virtual juce::Rectangle<int> getKnobBounds() const = 0;

private:
    // Opened from the keyboard, the editor gives focus back to the knob when Return or Escape closes it.
    void openValueEditor (bool fromKeyboard);
    void closeValueEditor (bool commit, bool returnFocus);
    void touch();
    juce::Rectangle<int> getValueEditorBounds() const;

    Config config;
    const Metrics metrics;
    TolvinKnob knob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::unique_ptr<juce::TextEditor> valueEditor;
    juce::String unitLabel;
    bool bipolar = false;
    bool dragging = false;
    bool editorFromKeyboard = false;
    float transientAlpha = 0.0f;
    int holdTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvinKnobCard)
};
