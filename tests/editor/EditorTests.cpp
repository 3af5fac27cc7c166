// The editor window and its faceplate: sizes and scaling, where every control sits, the bypass veil,
// the bypass switch's focus ring, the background texture and the tooltip switch.
#include "brand/TolvinHeader.h"
#include "common/HeadlessUi.h"
#include "common/ParameterTestSupport.h"
#include "common/PixelCompare.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Editor = TheTolvinAudioProcessorEditor;

// Width over height, about 1.238. Every size in these tests that keeps the shape follows it: 336
// high goes with 416 wide, and 588 high with 728 wide.
constexpr double kDesignAspect = 520.0 / 420.0;

// The members are built in the order they are declared, so the processor exists before the editor
// that refers to it, and the editor before the faceplate reference taken from it. They are
// destroyed in reverse, so the editor goes while its processor is still alive. Each test gets a
// new fixture, and no parameter change carries over to the next one.
struct EditorFixture : ::testing::Test
{
    TheTolvinAudioProcessor processor;
    Editor editor{ processor };
    Editor::Faceplate& faceplate = editor.getFaceplate();
};

// ---------------------------------------------------------------------------------------------
TEST (Editor, IsWhatTheProcessorCreates)
{
    // Opened and closed again as a host does it; the leak detector checks what is left at exit.
    TheTolvinAudioProcessor processor;
    // One round would not show whether closing leaves the processor ready to open again. The later
    // rounds start from the state the previous close left behind.
    for (int i = 0; i < 3; ++i)
    {
        // The caller owns the editor returned here. createEditorIfNeeded hands back the active
        // editor when there is one, so each round gets a new one only because the previous round
        // ended with none active.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        EXPECT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
}

TEST_F (EditorFixture, OpensAtDesignSizeWithScaleLimitsAndFixedAspect)
{
    EXPECT_EQ (editor.getWidth(), 520);
    EXPECT_EQ (editor.getHeight(), 420);
    EXPECT_TRUE (editor.isResizable());

    // The limits are 0.8 and 1.4 times the design size: 520 × 0.8 = 416 and 420 × 0.8 = 336, 520 ×
    // 1.4 = 728 and 420 × 1.4 = 588. Both corners have the design's own shape, so the size limits
    // and the fixed aspect can be met together.
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 416); // kMinScale × design
    EXPECT_EQ (constrainer->getMinimumHeight(), 336);
    EXPECT_EQ (constrainer->getMaximumWidth(), 728); // kMaxScale × design
    EXPECT_EQ (constrainer->getMaximumHeight(), 588);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), kDesignAspect);
}

TEST_F (EditorFixture, ResizeRequestsEndWithinLimitsAtTheDesignAspect)
{
    const juce::Rectangle<int> requests[] = {
        { 0, 0, 300, 200 },  // too small
        { 0, 0, 1000, 900 }, // too large
        { 0, 0, 700, 420 },  // too wide for its height
        { 0, 0, 520, 600 },  // too tall for its width
        { 0, 0, 416, 336 },  // smallest
        { 0, 0, 728, 588 },  // largest
    };

    for (const auto& request : requests)
    {
        SCOPED_TRACE (request.toString());
        // This sends the request through the constrainer, as a plain setSize would not. The editor
        // is not reset between requests, so each one starts from the size the one before it ended
        // with.
        editor.setBoundsConstrained (request);

        const auto w = editor.getWidth();
        const auto h = editor.getHeight();
        EXPECT_GE (w, 416);
        EXPECT_LE (w, 728);
        EXPECT_GE (h, 336);
        EXPECT_LE (h, 588);
        // Width and height are whole pixels, so the ratio can rarely be exact. A height of 337,
        // for example, asks for a width of 417.24, and one pixel of tolerance covers the rounding.
        EXPECT_NEAR (w, h * kDesignAspect, 1.0);
    }
}

TEST_F (EditorFixture, FaceplateStaysAtDesignSizeAndScalesWithTheWidth)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    // Each width is 520 times its scale and each height 420 times the same scale, so 624 × 504 is
    // 1.2 both ways. The sizes already lie within the limits and keep the aspect.
    const Case cases[] = { { 416, 336, 0.8f }, { 520, 420, 1.0f }, { 624, 504, 1.2f }, { 728, 588, 1.4f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        editor.setSize (c.width, c.height);

        // A component's bounds leave out its own transform, so they must read 520 × 420 at any
        // window size. That is what lets the children keep fixed design coordinates while only the
        // transform changes.
        EXPECT_EQ (faceplate.getBounds(), juce::Rectangle<int> (0, 0, 520, 420));
        const auto t = faceplate.getTransform();
        // mat00 and mat11 are the horizontal and vertical scale, and they must be equal or the
        // faceplate would be stretched. The other four entries are shear and offset, and they must
        // be exactly zero for the faceplate to stay upright in the top left corner.
        EXPECT_FLOAT_EQ (t.mat00, c.scale);
        EXPECT_FLOAT_EQ (t.mat11, c.scale);
        EXPECT_EQ (t.mat01, 0.0f);
        EXPECT_EQ (t.mat10, 0.0f);
        EXPECT_EQ (t.mat02, 0.0f);
        EXPECT_EQ (t.mat12, 0.0f);
        // The scaled faceplate fills the window.
        const auto scaled = faceplate.getBounds().toFloat().transformedBy (t);
        EXPECT_NEAR (scaled.getRight(), static_cast<float> (c.width), 1.0e-3f);
        EXPECT_NEAR (scaled.getBottom(), static_cast<float> (c.height), 1.0e-3f);
    }
}

// ---------------------------------------------------------------------------------------------
// What a child is, as a test can tell: a knob card by its knob's title, anything else by its own.
juce::String describe (juce::Component& c)
{
    // The checks by type come first, so these three are named by what they are, whatever title or
    // child sliders they have.
    if (dynamic_cast<TolvinModeCard*> (&c) != nullptr)
        return "mode card";
    if (dynamic_cast<OrvaneBrandHeader*> (&c) != nullptr)
        return "brand header";
    if (dynamic_cast<Tolvin::TolvinAboutOverlay*> (&c) != nullptr)
        return "about overlay";
    // Only direct children are searched and the first slider decides, so a card whose knob is
    // titled DRIFT becomes "DRIFT card". A component without a slider falls through to its own
    // title, which may be empty.
    for (auto* child : c.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            return slider->getTitle() + " card";
    return c.getTitle();
}

TEST_F (EditorFixture, FaceplatePlacesEveryChildBottomToTop)
{
    struct Child
    {
        const char* what;
        juce::Rectangle<int> bounds; // faceplate pixels
        bool visible = true;
    };
    // Layout of the faceplate at its design size of 520 × 420.
    const Child expected[] = {
        { "brand header", { 12, 12, 496, 52 } },     { "DRIFT card", { 189, 112, 142, 166 } },
        { "SPEED card", { 40, 100, 100, 88 } },      { "FLUTTER card", { 40, 202, 100, 88 } },
        { "WIDTH card", { 380, 100, 100, 88 } },     { "MIX card", { 380, 202, 100, 88 } },
        { "mode card", { 177, 296, 166, 104 } },     { "Bypass", { 434, 26, 70, 24 } },
        { "Preset", { 190, 70, 140, 20 } },          { "Update available", { 386, 70, 118, 20 }, false },
        { "About The Tolvin", { 24, 19, 124, 36 } }, { "about overlay", { 0, 0, 520, 420 }, false },
    };

    // This has to stop the test on failure: the loop below counts the faceplate's children but
    // indexes the expected table, and an extra child would read past the table's end.
    ASSERT_EQ (faceplate.getNumChildComponents(), static_cast<int> (std::size (expected)));
    for (int i = 0; i < faceplate.getNumChildComponents(); ++i)
    {
        // Child index is also drawing order, with index 0 at the back, so the table checks
        // stacking as well as position. The about overlay has to be last, because it spans the
        // whole faceplate and must cover every other control when it is shown.
        auto& child = *faceplate.getChildComponent (i);
        const auto& want = expected[i];
        SCOPED_TRACE (want.what);
        EXPECT_EQ (describe (child), want.what);
        EXPECT_EQ (child.getBounds(), want.bounds);
        EXPECT_EQ (child.isVisible(), want.visible);
    }
}

TEST_F (EditorFixture, EditorHoldsTheFaceplateAndAHiddenTooltipWindow)
{
    EXPECT_EQ (faceplate.getParentComponent(), &editor);
    EXPECT_TRUE (faceplate.isVisible());
    // With the editor as parent, the tooltip is drawn inside the editor instead of in a desktop
    // window of its own. As a sibling of the faceplate, it is not touched by the faceplate's
    // scaling transform.
    EXPECT_EQ (editor.getTooltipWindow().getParentComponent(), &editor);
    EXPECT_FALSE (editor.getTooltipWindow().isVisible());
    // Children that set no look-and-feel of their own draw with the editor's.
    EXPECT_NE (dynamic_cast<PellithLookAndFeel*> (&faceplate.getBypassButton().getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<PellithLookAndFeel*> (&editor.getTooltipWindow().getLookAndFeel()), nullptr);
}

// ---------------------------------------------------------------------------------------------
TEST_F (EditorFixture, CardsAreBuiltForTheirParametersWithTheirTexts)
{
    struct Card
    {
        const char* label;
        const juce::String& parameterID;
        float value; // within the parameter's range, away from its default
        const char* tooltip;
    };
    const Card cards[] = {
        { "DRIFT", Tolvin::ParamIDs::driftAmount, 62.0f,
          "Sets how far pitch and timing drift. The control is weighted toward fine adjustment at low "
          "settings, "
          "with stronger movement toward the top. At 0%, nothing moves." },
        { "SPEED", Tolvin::ParamIDs::driftRateHz, 1.5f,
          "Sets the main drift rate, from 0.05 to 3 Hz. Flutter follows Speed. Tape also includes a separate "
          "slow wander that Speed does not control." },
        { "FLUTTER", Tolvin::ParamIDs::driftFlutter, 44.0f,
          "Adds a faster, irregular wobble on top of the main drift. Its rate rises with Speed and its depth "
          "follows Drift, so it has no effect at 0% Drift. Tape uses more flutter than Vinyl." },
        { "WIDTH", Tolvin::ParamIDs::driftStereo, 71.0f,
          "Makes the left and right channels drift differently. At 0%, both move together; at 100%, each "
          "follows its own pattern. No effect on mono tracks, and wide settings can sound phasey when summed "
          "to mono." },
        { "MIX", Tolvin::ParamIDs::driftMix, 35.0f,
          "Blends delayed dry with drift. Intermediate settings create chorus or flanging as the paths move "
          "in and out of phase. 0% is delayed dry; 100% is pure drift." },
    };

    for (const auto& card : cards)
    {
        SCOPED_TRACE (card.label);
        // The title is matched exactly, upper case included. The search covers the whole tree
        // below the faceplate because the knobs sit inside their cards.
        auto* knob = TolvinTest::findDescendant<juce::Slider> (faceplate, [&] (juce::Slider& s)
                                                               { return s.getTitle() == card.label; });
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->getTooltip(), card.tooltip);

        // The value goes in at the processor and is read back from the knob, which shows that this
        // card is tied to this parameter. A knob tied to another one would stay where it was,
        // since the value is not the default.
        TolvinTest::setParameter (processor, card.parameterID, card.value);
        EXPECT_NEAR (knob->getValue(), card.value, 1.0e-3);
    }
}

TEST_F (EditorFixture, BypassSwitchCarriesItsTextsAndStyle)
{
    auto& bypass = faceplate.getBypassButton();
    EXPECT_EQ (bypass.getName(), "Bypass");
    EXPECT_EQ (bypass.getTitle(), "Bypass");
    EXPECT_EQ (bypass.getTooltip(),
               "Bypasses the drift while preserving the same delay, keeping timing aligned "
               "with other tracks. Uses a short crossfade to avoid clicks.");
    // A property that was never set reads as false, so this fails if the style flag is missing as
    // well as if it is off.
    EXPECT_TRUE (static_cast<bool> (bypass.getProperties()["orvaneBypassStyle"]));

    // The switch is tied to the parameter both ways.
    bypass.setToggleState (true, juce::sendNotificationSync);
    // The raw parameter value is a float, so on and off are told apart at the halfway point
    // instead of by an exact comparison.
    EXPECT_GE (processor.apvts.getRawParameterValue (Tolvin::ParamIDs::bypass)->load(), 0.5f);
    // This is the direction from the host to the switch. The button is read straight afterwards
    // with no message loop in between, so the change must have arrived by the time the call
    // returns.
    processor.getBypassParameter()->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (bypass.getToggleState());
}

// ---------------------------------------------------------------------------------------------
// Every pixel of `veiled` is the pixel of `plain` under the veil's black (kVeilAlpha in PluginEditor.cpp),
// outside `skip`.
int countPixelsNotVeiled (const juce::Image& plain, const juce::Image& veiled, juce::Rectangle<int> skip)
{
    // The share of each channel that is left under the veil: 0x8C is 140, and 1 - 140 / 255 is
    // about 0.451. A channel of 200 should therefore come out near 90.2, and values from 89 to 92
    // pass.
    constexpr float kKept = 1.0f - 0x8C / 255.0f;
    int wrong = 0;
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
        {
            if (skip.contains (x, y))
                continue;
            // The loop takes its size from the plain image and reads both at the same coordinates,
            // so the two snapshots need the same size and scale. Alpha is not compared.
            const auto a = plain.getPixelAt (x, y);
            const auto b = veiled.getPixelAt (x, y);
            // The two levels of tolerance allow for rounding when the black is blended into 8-bit
            // channels.
            const auto near = [&] (juce::uint8 from, juce::uint8 to)
            { return std::abs (from * kKept - to) <= 2.0f; };
            if (!near (a.getRed(), b.getRed()) || !near (a.getGreen(), b.getGreen()) ||
                !near (a.getBlue(), b.getBlue()))
                ++wrong;
        }
    return wrong;
}

TEST_F (EditorFixture, BypassVeilFollowsEverySourceWithinOneTick)
{
    struct Source
    {
        const char* name;
        std::function<void (Editor::Faceplate&, TheTolvinAudioProcessor&, bool)> setBypass;
    };
    const Source sources[] = {
        { "switch", [] (Editor::Faceplate& f, TheTolvinAudioProcessor&, bool on)
          { f.getBypassButton().setToggleState (on, juce::sendNotificationSync); } },
        { "host", [] (Editor::Faceplate&, TheTolvinAudioProcessor& p, bool on)
          { p.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f); } },
        // As the plug-in wrappers pass on host automation: set the value, then tell the listeners.
        { "automation",
          [] (Editor::Faceplate&, TheTolvinAudioProcessor& p, bool on)
          {
              auto* parameter = p.apvts.getParameter (Tolvin::ParamIDs::bypass);
              parameter->setValue (on ? 1.0f : 0.0f);
              parameter->sendValueChangedMessageToListeners (on ? 1.0f : 0.0f);
          } },
    };

    // One tick before the reference picture lets the polled state settle. Every later snapshot is
    // compared with this one picture.
    faceplate.timerCallback();
    const auto plain = TolvinTest::snapshot (faceplate);
    // The switch itself changes when it is on, veil or not.
    const auto switchArea = faceplate.getBypassButton().getBounds();

    // Each source switches bypass on and then off again, so the next one starts from the same
    // unveiled state and its own change is what brings the veil back.
    for (const auto& source : sources)
    {
        SCOPED_TRACE (source.name);

        source.setBypass (faceplate, processor, true);
        EXPECT_FALSE (faceplate.isShowingBypassVeil()) << "polled, not pushed";
        faceplate.timerCallback();
        EXPECT_TRUE (faceplate.isShowingBypassVeil());
        EXPECT_EQ (countPixelsNotVeiled (plain, TolvinTest::snapshot (faceplate), switchArea), 0);

        source.setBypass (faceplate, processor, false);
        faceplate.timerCallback();
        EXPECT_FALSE (faceplate.isShowingBypassVeil());
        // Without the veil the match must be exact and includes the switch, so nothing of the
        // bypassed look may stay behind.
        EXPECT_TRUE (TolvinTest::samePixels (plain, TolvinTest::snapshot (faceplate)));
    }
}

TEST (Faceplate, StartsVeiledWhenOpenedOnABypassedProcessor)
{
    TheTolvinAudioProcessor processor;
    // Bypass is set before the editor exists, and no tick is run after it is made. The veil must
    // therefore come from the editor's own construction, or it would open with an unveiled frame.
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    Editor editor (processor);
    EXPECT_TRUE (editor.getFaceplate().isShowingBypassVeil());
}

TEST_F (EditorFixture, PaintsTheSameTextureEveryTime)
{
    const auto first = TolvinTest::snapshot (faceplate);
    EXPECT_TRUE (TolvinTest::samePixels (first, TolvinTest::snapshot (faceplate)));

    // Another editor draws the very same background.
    TheTolvinAudioProcessor otherProcessor;
    // Both editors are alive at once on processors with default settings. Equal pixels mean the
    // texture cannot depend on the instance or on a seed that differs from one to the next.
    Editor other (otherProcessor);
    EXPECT_TRUE (TolvinTest::samePixels (first, TolvinTest::snapshot (other.getFaceplate())));
}

// ---------------------------------------------------------------------------------------------
struct FocusFixture : EditorFixture
{
    // Keyboard focus works only for a component that is showing on a desktop, hence the window. It
    // is declared in the derived fixture, so it is built after the editor and destroyed before it.
    TolvinTest::HeadlessWindow window{ editor };
    juce::ToggleButton& bypass = faceplate.getBypassButton();

    // A pixel on the ring's left edge, half-way down the switch.
    juce::Colour ringPixel()
    {
        const auto image = TolvinTest::snapshot (faceplate);
        // The switch sits at 434, 26 and is 24 high, so this reads the pixel at 435, 38. These are
        // faceplate coordinates and fit only a snapshot taken at design size.
        return image.getPixelAt (bypass.getX() + 1, bypass.getBounds().getCentreY());
    }
};

TEST_F (FocusFixture, KeyboardFocusShowsTheRingAndAMousePressNever)
{
    faceplate.timerCallback();
    const auto withoutRing = ringPixel();

    bypass.grabKeyboardFocus();
    ASSERT_TRUE (bypass.hasKeyboardFocus (false));
    EXPECT_FALSE (faceplate.isShowingBypassFocusRing()) << "polled, not pushed";
    faceplate.timerCallback();
    EXPECT_TRUE (faceplate.isShowingBypassFocusRing());
    EXPECT_GT (ringPixel().getBrightness(), withoutRing.getBrightness());

    // Clicking the focused switch hides the ring, and it stays hidden while the switch keeps focus.
    window.clickOn (bypass);
    ASSERT_TRUE (bypass.hasKeyboardFocus (false));
    // The switch still has focus here, so a poll that looked at focus alone would bring the ring
    // back. Several ticks show that the mouse press is remembered beyond the first.
    for (int tick = 0; tick < 3; ++tick)
    {
        faceplate.timerCallback();
        EXPECT_FALSE (faceplate.isShowingBypassFocusRing());
    }

    // Focus leaves and comes back from the keyboard: the ring shows again.
    faceplate.getPresetStrip().grabKeyboardFocus();
    // This tick lets the poll see the switch without focus before focus returns.
    faceplate.timerCallback();
    EXPECT_FALSE (faceplate.isShowingBypassFocusRing());
    bypass.grabKeyboardFocus();
    faceplate.timerCallback();
    EXPECT_TRUE (faceplate.isShowingBypassFocusRing());
}

TEST_F (FocusFixture, ClickingTheSwitchWhileUnfocusedGivesFocusWithoutRing)
{
    // Focus is parked on another control first, so it is the click that moves it to the switch.
    faceplate.getPresetStrip().grabKeyboardFocus();
    faceplate.timerCallback();

    window.clickOn (bypass);
    EXPECT_TRUE (bypass.hasKeyboardFocus (false));
    EXPECT_TRUE (bypass.getToggleState()); // the click went to the switch
    faceplate.timerCallback();
    EXPECT_FALSE (faceplate.isShowingBypassFocusRing());
}

TEST_F (FocusFixture, TabbingToTheSwitchShowsTheRing)
{
    faceplate.getPresetStrip().grabKeyboardFocus();

    // Walk the focus order with Tab until the switch has it; the order itself is the framework's.
    for (int presses = 0; presses < 32 && !bypass.hasKeyboardFocus (false); ++presses)
        window.pressKey (juce::KeyPress (juce::KeyPress::tabKey));

    // The loop ends when the switch has focus or after 32 presses, so a focus order that never
    // reaches it fails here instead of hanging.
    ASSERT_TRUE (bypass.hasKeyboardFocus (false));
    faceplate.timerCallback();
    EXPECT_TRUE (faceplate.isShowingBypassFocusRing());
}

TEST_F (FocusFixture, TimerRepaintsOnlyWhenTheFaceplateChanges)
{
    faceplate.timerCallback();
    auto& peer = window.peer();
    peer.repaintRequests = 0;

    faceplate.timerCallback();
    EXPECT_EQ (peer.repaintRequests, 0);

    processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    // The count is cleared again because changing the parameter can already repaint the switch.
    // What is counted after this comes from the tick alone.
    peer.repaintRequests = 0;
    faceplate.timerCallback();
    EXPECT_GT (peer.repaintRequests, 0);
}

// ---------------------------------------------------------------------------------------------
TEST_F (EditorFixture, TooltipHelpFollowsTheFaceplateFlag)
{
    auto& tips = editor.getTooltipWindow();
    // Calling an empty std::function throws, so the test stops here if the callback was never set.
    ASSERT_TRUE (static_cast<bool> (tips.shouldShowTips));
    EXPECT_TRUE (faceplate.tooltipsEnabled.load()); // every new editor starts with help on
    EXPECT_TRUE (tips.shouldShowTips());

    faceplate.tooltipsEnabled.store (false);
    EXPECT_FALSE (tips.shouldShowTips());
    // These are the texts the window would show for each control. The switch does have a tooltip
    // of its own, so the empty result comes from the flag.
    EXPECT_EQ (tips.getTipFor (faceplate.getBypassButton()), juce::String());
    EXPECT_EQ (tips.getTipFor (faceplate.getPresetStrip()), juce::String());

    faceplate.tooltipsEnabled.store (true);
    EXPECT_TRUE (tips.shouldShowTips());
}
}
