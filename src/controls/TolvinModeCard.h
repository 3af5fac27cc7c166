// The Vinyl/Tape selector: two round push buttons that follow the mode parameter, whoever changes it,
// lighting the selected one over a few timer ticks. Message thread only.
#pragma once

#include <array>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class TolvinModeCard final : public juce::Component, public juce::Timer
{
public:
    // A round push button lit to `level` in its accent colour; it never toggles itself on a click.
    class ModeButton final : public juce::Button
    {
    public:
        ModeButton (const juce::String& name, juce::Colour accent);
        ~ModeButton() override;

        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;
        // Space presses it as Return does.
        bool keyPressed (const juce::KeyPress&) override;
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

        // How lit the button is, 0 to 1; set by the card's animation.
        float getLevel() const noexcept { return level; }
        void setLevel (float newLevel);

        // True while keyboard focus came from the keyboard rather than a click.
        bool isShowingFocusRing() const noexcept { return showFocusRing; }

        // The cap, the part that lights, as drawn when not pressed.
        juce::Rectangle<float> getLampBounds() const noexcept;

    private:
        // Where the disc sits in the button: its top left and diameter, its centre and radius.
        struct Disc
        {
            float x, y, diameter, radius;
            juce::Point<float> centre;
        };
        Disc disc() const noexcept;

        juce::Colour accent;
        float level = 0.0f;
        bool showFocusRing = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeButton)
    };

    TolvinModeCard (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID);
    ~TolvinModeCard() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // VINYL (0), then TAPE (1).
    ModeButton& getButton (int index) noexcept { return *buttons[index]; }

    // While either button has focus: Left selects Vinyl and Right Tape, as one change gesture, and
    // focus follows the selection.
    bool keyPressed (const juce::KeyPress&) override;

    // Every Tolvin::kPollIntervalMs: follows the parameter and moves the buttons' levels toward their
    // targets.
    void timerCallback() override;

private:
    int readSelectedIndex() const;
    // Every change of mode from the card, whatever the input: button `index`'s mode as one gesture.
    void select (int index);

    juce::AudioProcessorValueTreeState& apvts;
    juce::String parameterID;
    juce::Slider modeSlider; // hidden; carries the value through the attachment
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::OwnedArray<ModeButton> buttons; // VINYL, then TAPE
    int selectedIndex = 0;
    std::array<float, 2> levels{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvinModeCard)
};
