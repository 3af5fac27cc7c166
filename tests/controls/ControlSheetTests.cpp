// A sheet of every control in its usual states, drawn through the editor's look-and-feel at 1x and
// 2x: states a user must be able to tell apart differ in their pixels. With TOLVIN_SCREENSHOT_DIR
// set, the sheets are also written there as PNG files for review.
#include "common/HeadlessUi.h"
#include "common/ParameterTestSupport.h"
#include "common/PixelCompare.h"
#include "controls/TolvinCompactCard.h"
#include "controls/TolvinModeCard.h"
#include "controls/TolvinParameterCard.h"
#include "processor/PluginProcessor.h"
#include "style/PellithLookAndFeel.h"
#include "style/PellithPalette.h"

#include <gtest/gtest.h>

using namespace TolvinTest;

namespace
{
// Places on the sheet that the checks below compare.
const juce::Rectangle<int> kVinylModeCard{ 10, 200, 166, 104 }, kTapeModeCard{ 186, 200, 166, 104 };
// In the order of the states array in the sheet's constructor: pointer over, held down and lit,
// held down and unlit.
const juce::Rectangle<int> kModeButtons[] = { { 380, 250, 62, 62 },
                                              { 444, 250, 62, 62 },
                                              { 508, 250, 62, 62 } };
// Shared by addKnobs and the test, so the areas compared are where the knobs were placed. Knob 2
// starts at x = 10 + 76 * 2 = 162.
constexpr int kKnobRowY = 320, kKnobStep = 76, kKnobSize = 76;
const juce::Rectangle<int> kBypassOff{ 340, 420, 72, 22 }, kBypassOn{ 420, 420, 72, 22 };

// Draws a tooltip as an ordinary child, with the look-and-feel it inherits from the sheet, so no
// tooltip window has to appear.
class TooltipSample final : public juce::Component
{
public:
    explicit TooltipSample (juce::String textToShow)
        : text (std::move (textToShow))
    {
    }
    void paint (juce::Graphics& g) override
    {
        getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight());
    }

private:
    juce::String text;
};

// Owns everything on the sheet; the look-and-feel outlives the components that use it.
class ControlSheet final : public juce::Component
{
public:
    ControlSheet()
    {
        setLookAndFeel (&lookAndFeel);
        setSize (640, 560);
        // Two processors let two mode cards show different modes at once: this one is moved to
        // tape, the other keeps its defaults.
        setParameter (tapeProcessor, Tolvin::ParamIDs::driftMode, (float) Tolvin::ModeIndex::tape);

        place (std::make_unique<TolvinParameterCard> (
                   vinylProcessor.apvts,
                   TolvinKnobCard::Config{ "DRIFT", Tolvin::ParamIDs::driftAmount, "Depth of the drift" }),
               { 10, 10, 142, 166 });

        const std::pair<const char*, juce::String> compact[] = {
            { "SPEED", Tolvin::ParamIDs::driftRateHz },
            { "FLUTTER", Tolvin::ParamIDs::driftFlutter },
            { "WIDTH", Tolvin::ParamIDs::driftStereo },
            { "MIX", Tolvin::ParamIDs::driftMix },
        };

        // Fills a grid of two columns and two rows: i = 3 lands at x = 162 + 110 = 272, y = 10 +
        // 90 = 100.
        for (int i = 0; i < 4; ++i)
            place (
                std::make_unique<TolvinCompactCard> (
                    vinylProcessor.apvts, TolvinKnobCard::Config{ compact[i].first, compact[i].second, {} }),
                { 162 + 110 * (i % 2), 10 + 90 * (i / 2), 100, 88 });

        auto& editing = place (
            std::make_unique<TolvinParameterCard> (
                tapeProcessor.apvts, TolvinKnobCard::Config{ "EDITING", Tolvin::ParamIDs::driftAmount, {} }),
            { 390, 10, 142, 166 });
        // Comes after place(), since only then does the card have its parent and bounds.
        rightClick (editing, editing);

        for (auto* processor : { &vinylProcessor, &tapeProcessor })
        {
            auto& mode =
                place (std::make_unique<TolvinModeCard> (processor->apvts, Tolvin::ParamIDs::driftMode),
                       processor == &vinylProcessor ? kVinylModeCard : kTapeModeCard);
            // The timer is stopped and its callback run a fixed 30 times by hand, so the card's
            // state does not depend on how fast the test runs.
            static_cast<TolvinModeCard&> (mode).stopTimer();
            for (int i = 0; i < 30; ++i)
                static_cast<TolvinModeCard&> (mode).timerCallback();
        }

        // Single buttons in the states a pointer gives them: over, and held down (smaller, darker cap).
        const std::pair<juce::Button::ButtonState, float> states[] = { { juce::Button::buttonOver, 0.0f },
                                                                       { juce::Button::buttonDown, 1.0f },
                                                                       { juce::Button::buttonDown, 0.0f } };
        for (int i = 0; i < 3; ++i)
        {
            auto button =
                std::make_unique<TolvinModeCard::ModeButton> ("TAPE", OrvaneGUIPalette::textPrimary);
            // Level and button state are set apart so that each can be compared alone: buttons 1
            // and 2 differ only in level, 0 and 2 only in state.
            button->setLevel (states[i].second);
            button->setState (states[i].first);
            place (std::move (button), kModeButtons[i]);
        }

        addKnobs();
        addToggles();

        // Placed with no size at first, since its size comes from the look-and-feel in the next
        // step.
        auto& tip = place (std::make_unique<TooltipSample> ("Depth of the drift: how far the pitch wanders"),
                           { 370, 200, 0, 0 });
        // The text must match the sample's, as the size is measured for it. Only that size is
        // kept; the position is replaced by a fixed one.
        tip.setBounds (lookAndFeel
                           .getTooltipBounds ("Depth of the drift: how far the pitch wanders", { 370, 200 },
                                              getLocalBounds())
                           .withPosition (370, 220));
    }

    // The controls go first, while the look-and-feel and the processors they use still exist; then
    // the sheet lets go of the look-and-feel before that member is destroyed.
    ~ControlSheet() override
    {
        components.clear();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (PellithPalette::backgroundOuter); }

private:
    // The array owns the component, so the returned reference is good for as long as the sheet
    // keeps it. Adding comes before sizing, so a control is laid out with the sheet's
    // look-and-feel already in reach.
    juce::Component& place (std::unique_ptr<juce::Component> component, juce::Rectangle<int> bounds)
    {
        auto* c = components.add (std::move (component));
        addAndMakeVisible (c);
        c->setBounds (bounds);
        return *c;
    }

    void addKnobs()
    {
        // The test compares the first with the last, the two ends of the range, and the middle two
        // with each other, so 0.3 and 0.55 must stay visibly apart.
        const float continuous[] = { 0.0f, 0.3f, 0.55f, 1.0f };
        const float stepped[] = { 0.0f, 1.0f, 2.0f, 3.0f };

        for (int i = 0; i < 4; ++i)
        {
            auto& a = place (makeKnob (0.0, 1.0, 0.0, continuous[i]),
                             { 10 + kKnobStep * i, kKnobRowY, kKnobSize, kKnobSize });
            // The stepped row is drawn on the sheet but is not among the compared pairs. The upper
            // row ends at y = 396, so the two do not overlap.
            auto& b = place (makeKnob (0.0, 3.0, 1.0, stepped[i]), { 10 + 76 * i, 400, 76, 76 });
            juce::ignoreUnused (a, b);
        }

        place (makeKnob (0.0, 1.0, 0.0, 0.5f), { 320, 330, 92, 52 }); // a compact card's knob box
        place (makeKnob (0.0, 1.0, 0.0, 0.5f), { 420, 340, 12, 12 }); // degenerate size
    }

    static std::unique_ptr<juce::Component> makeKnob (double min, double max, double step, float value)
    {
        auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                    juce::Slider::NoTextBox);
        knob->setRange (min, max, step);
        // The angles span 4.712389 radians, or 270 degrees, and a value halfway along the range
        // points to 4.712389. The last argument stops a drag at either end instead of wrapping
        // round.
        knob->setRotaryParameters (2.3561945f, 7.0685835f, true);
        // Set after the range, because a slider clips and snaps a value to the range it has.
        knob->setValue (value, juce::dontSendNotification);
        return knob;
    }

    void addToggles()
    {
        for (auto on : { false, true })
        {
            auto button = std::make_unique<juce::ToggleButton> ("ignored text");
            // Only this toggle carries the property, which lets the look-and-feel tell the bypass
            // switch from the plain toggles below it.
            button->getProperties().set (PellithLookAndFeel::bypassStyleProperty, true);
            button->setToggleState (on, juce::dontSendNotification);
            place (std::move (button), on ? kBypassOn : kBypassOff);

            auto box = std::make_unique<juce::ToggleButton> (on ? "Tooltips on" : "Tooltips off");
            box->setToggleState (on, juce::dontSendNotification);
            place (std::move (box), { on ? 470 : 340, 460, 120, 20 });
        }

        auto disabled = std::make_unique<juce::ToggleButton> ("Disabled");
        disabled->setEnabled (false);
        place (std::move (disabled), { 340, 490, 120, 20 });
    }

    // Declared first and so destroyed last; the processors likewise outlive the components
    // declared after them.
    PellithLookAndFeel lookAndFeel;
    TheTolvinAudioProcessor vinylProcessor, tapeProcessor;
    juce::OwnedArray<juce::Component> components;
};

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this function, and the
// pixel comparisons still run.
void writeIfAsked (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("TOLVIN_SCREENSHOT_DIR", {});

    if (dir.isEmpty())
        return;

    // An absolute directory is taken as it stands, a relative one is resolved against the working
    // directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (dir).getChildFile (name);
    file.getParentDirectory().createDirectory();
    // FileOutputStream writes on from the end of an existing file, so an earlier sheet has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}
}

TEST (ControlSheet, RendersEveryControlAtOneAndTwoTimes)
{
    ControlSheet sheet;

    for (auto scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        const auto image = snapshot (sheet, (float) scale);
        EXPECT_EQ (image.getWidth(), 640 * scale);
        EXPECT_EQ (image.getHeight(), 560 * scale);
        writeIfAsked (image, "controls-" + juce::String (scale) + "x.png");

        // Each pair shows one control in two states a user must tell apart at a glance.
        struct Pair
        {
            const char* what;
            // Both areas of a pair must have the same size: samePixels returns false for unequal
            // sizes, and the check would pass without comparing a pixel.
            juce::Rectangle<int> a, b;
        };
        const auto knob = [] (int i)
        { return juce::Rectangle<int> (10 + kKnobStep * i, kKnobRowY, kKnobSize, kKnobSize); };
        const Pair pairs[] = {
            { "mode card: Vinyl against Tape", kVinylModeCard, kTapeModeCard },
            { "mode button: pointer over against held down", kModeButtons[0], kModeButtons[2] },
            { "mode button: held down, lit against unlit", kModeButtons[1], kModeButtons[2] },
            { "knob: at its start against at its end", knob (0), knob (3) },
            { "knob: two values in between", knob (1), knob (2) },
            { "bypass switch: off against on", kBypassOff, kBypassOn },
        };
        for (const auto& p : pairs)
        {
            SCOPED_TRACE (p.what);
            // Multiplying scales position and size alike: at 2x, the area { 420, 420, 72, 22 }
            // becomes { 840, 840, 144, 44 }.
            EXPECT_FALSE (TolvinTest::samePixels (image.getClippedImage (p.a * scale),
                                                  image.getClippedImage (p.b * scale)));
        }
    }
}
