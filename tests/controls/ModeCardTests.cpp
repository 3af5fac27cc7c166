// The mode card: which button is lit for each mode, clicks writing the parameter, the animation,
// host automation and the keyboard focus ring.
#include "common/HeadlessUi.h"
#include "common/ParameterTestSupport.h"
#include "controls/TolvinModeCard.h"
#include "processor/PluginProcessor.h"

#include <functional>
#include <gtest/gtest.h>

using namespace TolvinTest;

namespace
{
using ModeButton = TolvinModeCard::ModeButton;
constexpr int kVinyl = 0; // button indices
constexpr int kTape = 1;
// (1 - kLevelStep)^25 is the first power below kSettleDistance (both in TolvinModeCard.cpp).
constexpr int kTicksToSettle = 25;

// Joins a card to its own processor's parameter tree and lets a test decide when time passes.
// State flows one way: a parameter write or a click changes the value, and the lit button and its
// level follow when tick() runs.
struct ModeCardUnderTest
{
    ModeCardUnderTest()
    {
        // With the timer running, callbacks could slip in while a test dispatches messages, which
        // would break both the tick counts and the checks made before a tick.
        card.stopTimer();
        card.setSize (166, 104);
    }

    // The index is the position among the card's ModeButton children, so it relies on vinyl being
    // added before tape. An index past the end would give a null pointer to dereference.
    ModeButton& button (int index) { return *findChildren<ModeButton> (card)[index]; }
    float mode() { return valueOf (processor.apvts, Tolvin::ParamIDs::driftMode); }
    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            card.timerCallback();
    }
    // Checks both buttons, so two lit or none lit fails too. `1 - index` gives the other one only
    // because the indices are 0 and 1.
    void expectLit (int index)
    {
        EXPECT_TRUE (button (index).getToggleState());
        EXPECT_FALSE (button (1 - index).getToggleState());
    }

    // Declared before the card, which is built from its tree, and so destroyed after it.
    TheTolvinAudioProcessor processor;
    TolvinModeCard card{ processor.apvts, Tolvin::ParamIDs::driftMode };
};
}

TEST (ModeCard, ButtonsAreNamedDescribedAndPlaced)
{
    ModeCardUnderTest t;
    ASSERT_EQ (findChildren<ModeButton> (t.card).size(), 2);

    struct Case
    {
        int index;
        const char* name;
        const char* title;
        const char* tooltipStart;
        // Vinyl starts at 22 - 6 = 16 and tape at 22 + 50 + 22 - 6 = 88; both are 50 + 2 * 6 = 62
        // wide.
        juce::Rectangle<int> bounds;
    };

    // The faceplate's 166 × 104 card: a 122-wide row at (22, 25), 50 px cells 22 apart, grown by 6.
    const Case cases[] = {
        { kVinyl, "VINYL", "Vinyl", "Vinyl \xe2\x80\x94 a steady, repeating wobble", { 16, 19, 62, 62 } },
        { kTape, "TAPE", "Tape", "Tape \xe2\x80\x94 mostly slow, irregular wander", { 88, 19, 62, 62 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& b = t.button (c.index);
        EXPECT_EQ (b.getName(), c.name);
        EXPECT_EQ (b.getButtonText(), c.name);
        EXPECT_EQ (b.getTitle(), c.title);
        // The expected text holds a multi-byte dash, so it must be decoded as UTF-8 before
        // comparing; only the opening of the tooltip is pinned.
        EXPECT_TRUE (b.getTooltip().startsWith (juce::String::fromUTF8 (c.tooltipStart)));
        EXPECT_EQ (b.getBounds(), c.bounds);
        EXPECT_TRUE (b.getWantsKeyboardFocus());
        EXPECT_FALSE (b.getClickingTogglesState());
        // Zero means no radio group in the framework, so equal ids alone would not prove that the
        // two are grouped.
        EXPECT_NE (b.getRadioGroupId(), 0);
        EXPECT_EQ (b.getRadioGroupId(), t.button (1 - c.index).getRadioGroupId());
    }
}

TEST (ModeCard, DefaultVinylIsFullyLitFromTheFirstTick)
{
    ModeCardUnderTest t;
    t.expectLit (kVinyl);
    // A single tick is enough here, where a fade from dark would need kTicksToSettle.
    t.tick();
    EXPECT_FLOAT_EQ (t.button (kVinyl).getLevel(), 1.0f);
    EXPECT_FLOAT_EQ (t.button (kTape).getLevel(), 0.0f);
}

TEST (ModeCard, HostValueDecidesTheLitButton)
{
    struct Case
    {
        float modeIndex;
        int lit;
    };

    // Tape comes first because a new processor starts on vinyl: this way each case is a real
    // change.
    const Case cases[] = {
        { (float) Tolvin::ModeIndex::tape, kTape },
        { (float) Tolvin::ModeIndex::vinyl, kVinyl },
    };

    ModeCardUnderTest t;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.modeIndex);
        setParameter (t.processor.apvts, Tolvin::ParamIDs::driftMode, c.modeIndex);
        t.tick();
        t.expectLit (c.lit);
        // The tick above has already begun the fade, so this leaves one tick to spare.
        t.tick (kTicksToSettle);
        EXPECT_FLOAT_EQ (t.button (c.lit).getLevel(), 1.0f);
        EXPECT_FLOAT_EQ (t.button (1 - c.lit).getLevel(), 0.0f);
    }
}

TEST (ModeCard, ClickWritesTheParameterAndTheToggleFollowsOnTheNextTick)
{
    ModeCardUnderTest t;
    t.tick();

    // triggerClick only posts the click; the parameter is unchanged until the messages are run.
    t.button (kTape).triggerClick();
    runPendingMessages();
    EXPECT_FLOAT_EQ (t.mode(), (float) Tolvin::ModeIndex::tape);
    t.expectLit (kVinyl); // the click itself toggles nothing

    t.tick();
    t.expectLit (kTape);
}

// Hosts record undo steps and automation touches by gestures: every way of pressing a mode button is
// one gesture around one value, and a press on the button already lit tells the host nothing.
TEST (ModeCard, EveryPressOfAModeButtonIsOneHostGesture)
{
    struct Input
    {
        const char* name;
        std::function<void (HeadlessWindow&, ModeButton&)> press;
    };
    const auto key = [] (int code)
    {
        // Captures the code by value, since the returned press outlives this call.
        return [code] (HeadlessWindow& window, ModeButton& button)
        {
            // A key press goes to the component with keyboard focus, so the button must take it
            // first.
            button.grabKeyboardFocus();
            window.pressKey (juce::KeyPress (code));
        };
    };
    const Input inputs[] = {
        { "click", [] (HeadlessWindow& window, ModeButton& button) { window.clickOn (button); } },
        { "Return", key (juce::KeyPress::returnKey) },
        { "Space", key (juce::KeyPress::spaceKey) },
        { "screen reader's press", [] (HeadlessWindow&, ModeButton& button)
          { button.getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press); } },
    };
    const struct
    {
        int button;
        // `mode` is what the press should set; `other` is set beforehand so that the press has
        // something to change.
        float mode, other;
    } targets[] = { { kVinyl, (float) Tolvin::ModeIndex::vinyl, (float) Tolvin::ModeIndex::tape },
                    { kTape, (float) Tolvin::ModeIndex::tape, (float) Tolvin::ModeIndex::vinyl } };

    ModeCardUnderTest t;
    HeadlessWindow window (t.card);
    auto& parameter = *t.processor.apvts.getParameter (Tolvin::ParamIDs::driftMode);
    for (const auto& input : inputs)
        for (const auto& target : targets)
        {
            SCOPED_TRACE (std::string (input.name) + " on button " + std::to_string (target.button));
            // Done before the log is attached, or this notification would be recorded as a value
            // change of its own.
            setParameter (t.processor.apvts, Tolvin::ParamIDs::driftMode, target.other);
            // Brings the toggle states in line with the other mode, so the target button is unlit
            // when pressed.
            t.tick();
            {
                GestureLog log (parameter);
                input.press (window, t.button (target.button));
                deliverPostedMessages(); // a key's or a screen reader's press arrives as a posted click
                // Compared in full rather than through isOneGesture(), which would also accept
                // repeated values such as "[vv]".
                EXPECT_EQ (log.events, "[v]");
                EXPECT_FLOAT_EQ (t.mode(), target.mode);
            }
            // Lights the button just pressed, so the same input now lands on a lit one.
            t.tick();
            GestureLog again (parameter);
            input.press (window, t.button (target.button));
            deliverPostedMessages();
            EXPECT_EQ (again.events, "") << "the lit button";
            EXPECT_FLOAT_EQ (t.mode(), target.mode);
        }
}

TEST (ModeCard, LevelsCrossFadeAndSettleOnTheTwentyFifthTick)
{
    ModeCardUnderTest t;
    t.tick();
    setParameter (t.processor.apvts, Tolvin::ParamIDs::driftMode, (float) Tolvin::ModeIndex::tape);

    auto previousTape = 0.0f;

    // Covers ticks 1 to 24, during which neither level may reach its end; the 25th follows the
    // loop.
    for (int i = 1; i < kTicksToSettle; ++i)
    {
        t.tick();
        const auto tape = t.button (kTape).getLevel();
        const auto vinyl = t.button (kVinyl).getLevel();
        EXPECT_GE (tape, previousTape) << "tick " << i;
        EXPECT_LT (tape, 1.0f) << "tick " << i;
        EXPECT_GT (vinyl, 0.0f) << "tick " << i;
        EXPECT_NEAR (tape + vinyl, 1.0f, 1e-3f) << "tick " << i; // dimming and lighting together
        previousTape = tape;
    }

    t.tick();
    // Settled levels are compared with the exact ends, so a fade that only came close to 1 would
    // fail.
    EXPECT_FLOAT_EQ (t.button (kTape).getLevel(), 1.0f);
    EXPECT_FLOAT_EQ (t.button (kVinyl).getLevel(), 0.0f);
}

TEST (ModeCard, ClickingTheLitButtonChangesNothing)
{
    ModeCardUnderTest t;
    t.tick();

    t.button (kVinyl).triggerClick();
    runPendingMessages();
    // Had the click started a fade, a few ticks would be enough to move the levels off 1 and 0.
    t.tick (3);
    EXPECT_FLOAT_EQ (t.mode(), (float) Tolvin::ModeIndex::vinyl);
    t.expectLit (kVinyl);
    EXPECT_FLOAT_EQ (t.button (kVinyl).getLevel(), 1.0f);
    EXPECT_FLOAT_EQ (t.button (kTape).getLevel(), 0.0f);
}

TEST (ModeCard, FocusRingOnlyForKeyboardFocus)
{
    ModeCardUnderTest t;
    auto& b = t.button (kTape);

    struct Case
    {
        juce::Component::FocusChangeType cause;
        bool ring;
    };

    // The mouse case follows two that showed the ring, so it also catches a ring left over from
    // them.
    const Case cases[] = {
        { juce::Component::focusChangedByTabKey, true },
        { juce::Component::focusChangedDirectly, true },
        { juce::Component::focusChangedByMouseClick, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cause);
        // Calling the handler directly sets the cause precisely and needs no window or real focus.
        b.focusGained (c.cause);
        EXPECT_EQ (b.isShowingFocusRing(), c.ring);
        // Losing focus must hide the ring whatever the cause of gaining it, and this also resets
        // the button for the next case.
        b.focusLost (juce::Component::focusChangedDirectly);
        EXPECT_FALSE (b.isShowingFocusRing());
    }
}
