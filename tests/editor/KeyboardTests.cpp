// The faceplate without a mouse: the Tab order, the knobs' keys (each change one host gesture, the
// read-out shown and faded as for a drag), their focus rings, the value editor from the keyboard, the
// mode card's arrows, and what a screen reader gets from every control.
#include "common/HeadlessUi.h"
#include "common/ParameterTestSupport.h"
#include "common/PixelCompare.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace
{
using Editor = TheTolvinAudioProcessorEditor;
using Key = juce::KeyPress;
using TolvinTest::GestureLog;

// Ticks are counted, not timed: the tests call timerCallback by hand, so a full run is the hold,
// the fade and one tick more.
constexpr int kReadoutTicks = TolvinTest::kHoldTicks + TolvinTest::kFadeTicks + 1; // the read-out is gone
// Both are shares of the normalised 0 to 1 travel, negated for the downward keys. From 0.37 an Up
// goes to 0.38 and a Page Down to 0.27.
constexpr double kFine = 0.01; // shares of a knob's travel per key
constexpr double kCoarse = 0.1;

// Each test gets a fixture of its own, so parameters begin at their defaults and nothing a test
// sets leaks into the next.
struct KeyboardFixture : ::testing::Test
{
    KeyboardFixture()
    {
        // With the cards' own timers stopped here, the tests can step the read-out themselves
        // through timerCallback, whatever time has really passed.
        for (auto* card : cards())
            card->stopTimer();
    }

    // The Drift card sits between compact cards 1 and 2, so this list runs in the same order as
    // the Tab key: Speed, Flutter, Drift, Width, Mix. The pointers are borrowed from the faceplate
    // and last only as long as the editor.
    std::vector<TolvinKnobCard*> cards()
    {
        return { &faceplate.getCompactCard (0), &faceplate.getCompactCard (1), &faceplate.getDriftCard(),
                 &faceplate.getCompactCard (2), &faceplate.getCompactCard (3) };
    }

    // The link between knob and parameter is the name: a knob's title has to equal its parameter's
    // name in upper case. Renaming one without the other breaks every test that comes through
    // here.
    juce::RangedAudioParameter& parameterOf (TolvinKnobCard& card)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getName (64).toUpperCase() == card.getKnob().getTitle())
                    return *ranged;
        // A reference has no null to return, so a failed match throws and the running test fails
        // with the knob's title in the message.
        throw std::runtime_error ("no parameter for " + card.getKnob().getTitle().toStdString());
    }

    // Carries no modifiers; a Shift+Tab has to be built as a full key press and given to the
    // window directly.
    void press (int keyCode) { window.pressKey (Key (keyCode)); }

    // The declaration order matters. Each member needs the one before it when it is built, and
    // destruction runs backwards: the window lets go of the editor first, and the editor is gone
    // before the processor it refers to.
    TheTolvinAudioProcessor processor;
    Editor editor{ processor };
    Editor::Faceplate& faceplate = editor.getFaceplate();
    TolvinTest::HeadlessWindow window{ editor };
};

// ---------------------------------------------------------------------------------------------
TEST_F (KeyboardFixture, TabReachesEveryControlInTheFaceplatesOrder)
{
    auto& mode = faceplate.getModeCard();
    // Ten controls, then the first one again, which proves that Tab wraps round from the last
    // control instead of leaving the faceplate.
    const std::vector<std::pair<juce::Component*, const char*>> expected{
        { &faceplate.getAboutButton(), "about" },
        { &faceplate.getBypassButton(), "Bypass" },
        { &faceplate.getPresetStrip(), "preset strip" },
        { &faceplate.getCompactCard (0).getKnob(), "Speed" },
        { &faceplate.getCompactCard (1).getKnob(), "Flutter" },
        { &faceplate.getDriftCard().getKnob(), "Drift" },
        { &faceplate.getCompactCard (2).getKnob(), "Width" },
        { &faceplate.getCompactCard (3).getKnob(), "Mix" },
        { TolvinTest::findChildren<TolvinModeCard::ModeButton> (mode)[0], "Vinyl" },
        { TolvinTest::findChildren<TolvinModeCard::ModeButton> (mode)[1], "Tape" },
        { &faceplate.getAboutButton(), "about again" },
    };

    faceplate.getAboutButton().grabKeyboardFocus();
    // Focus is checked before the key is sent, so the first pass checks the starting point and the
    // Tab after the last entry goes unchecked.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].second);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), expected[i].first);
        press (Key::tabKey);
    }
}

TEST_F (KeyboardFixture, KeysMoveEveryKnobBySharesOfItsTravelAsOneGestureEach)
{
    struct Case
    {
        const char* key;
        int code;
        double share; // of the travel from the start; NaN: to a fixed place below
        // When set, this decides the target and the share is ignored. The lambdas below capture
        // nothing, which lets them convert to this plain function pointer.
        double (*fixed) (const juce::RangedAudioParameter&);
    };
    const auto bottom = [] (const juce::RangedAudioParameter& p)
    { return (double) p.getNormalisableRange().start; };
    const auto top = [] (const juce::RangedAudioParameter& p)
    { return (double) p.getNormalisableRange().end; };
    // The default is stored normalised, while the two ends are in the parameter's own units, so it
    // is converted to match them.
    const auto home = [] (const juce::RangedAudioParameter& p)
    { return (double) p.convertFrom0to1 (p.getDefaultValue()); };
    // Only marks a share that is not used: the fixed function is tested first, so the NaN never
    // enters the arithmetic.
    constexpr auto kNone = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "Up", Key::upKey, kFine, nullptr },
        { "Right", Key::rightKey, kFine, nullptr },
        { "Down", Key::downKey, -kFine, nullptr },
        { "Left", Key::leftKey, -kFine, nullptr },
        { "Page Up", Key::pageUpKey, kCoarse, nullptr },
        { "Page Down", Key::pageDownKey, -kCoarse, nullptr },
        { "Home", Key::homeKey, kNone, bottom },
        { "End", Key::endKey, kNone, top },
        { "Delete", Key::deleteKey, kNone, home },
        { "Backspace", Key::backspaceKey, kNone, home },
    };

    for (auto* card : cards())
        for (const auto& c : cases)
        {
            auto& parameter = parameterOf (*card);
            SCOPED_TRACE (card->getKnob().getTitle() + ", " + c.key);
            // A start away from the ends and the default, so every key moves the value.
            TolvinTest::setParameter (processor.apvts, parameter.getParameterID(),
                                      parameter.convertFrom0to1 (0.37f));
            card->getKnob().grabKeyboardFocus();
            // Runs out anything the set-up may have shown. Starting from zero, the full alpha
            // checked further down can only come from the key.
            for (int i = 0; i < kReadoutTicks; ++i)
                card->timerCallback();
            ASSERT_EQ (card->getReadoutAlpha(), 0.0f);

            const auto& range = parameter.getNormalisableRange();
            // Read back instead of taken as 0.37, in case the stored value was snapped to a legal
            // step.
            const auto start = (double) parameter.convertFrom0to1 (parameter.getValue());
            // The share is added in normalised space, then limited to 0 to 1, converted and
            // snapped. In a skewed range the same key therefore moves a different number of units
            // depending on where the knob stands.
            const auto expected =
                c.fixed != nullptr ? c.fixed (parameter)
                                   : (double) range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (
                                         0.0f, 1.0f, range.convertTo0to1 ((float) start) + (float) c.share)));

            // Built after the start value is set, so that change is not counted as part of the
            // key's gesture.
            GestureLog log (parameter);
            press (c.code);
            EXPECT_NEAR (TolvinTest::valueOf (processor.apvts, parameter.getParameterID()), expected, 1.0e-4);
            EXPECT_TRUE (log.isOneGesture()) << log.events;

            EXPECT_EQ (card->getReadoutAlpha(), 1.0f) << "shown as for a drag";
            for (int i = 0; i < kReadoutTicks; ++i)
                card->timerCallback();
            EXPECT_EQ (card->getReadoutAlpha(), 0.0f) << "and faded as after one";
        }
}

TEST_F (KeyboardFixture, AKnobsRingShowsOnKeyboardFocusOnlyAsTheSwitchsDoes)
{
    auto& card = faceplate.getDriftCard();
    auto& knob = card.getKnob();
    // Samples one pixel near the card's left edge at half height, where the ring passes. Only
    // brighter or not is compared, so the ring's exact colour is free to change.
    const auto ringPixel = [&card]
    {
        const auto image = TolvinTest::snapshot (card);
        return image.getPixelAt (1, card.getHeight() / 2).getBrightness();
    };
    // The baseline has to be taken before the knob gets focus.
    const auto withoutRing = ringPixel();

    // A click on the knob or beside it, on its card, never gives it focus.
    faceplate.getBypassButton().grabKeyboardFocus();
    window.clickOn (knob);
    EXPECT_FALSE (knob.hasKeyboardFocus (false));
    // A spot four pixels below the card's top edge, on the card but off the knob, converted
    // because click takes window coordinates.
    window.click (window.getLocalPoint (&card, juce::Point<int> (card.getWidth() / 2, 4)).toFloat());
    EXPECT_FALSE (knob.hasKeyboardFocus (false));
    EXPECT_FALSE (knob.isShowingFocusRing());

    knob.grabKeyboardFocus();
    EXPECT_TRUE (knob.isShowingFocusRing());
    EXPECT_GT (ringPixel(), withoutRing);

    // A press on the focused knob hides the ring until focus leaves and comes back by keyboard.
    window.clickOn (knob);
    EXPECT_TRUE (knob.hasKeyboardFocus (false));
    EXPECT_FALSE (knob.isShowingFocusRing());
    // Using a key on the focused knob is not enough to bring the ring back; focus has to arrive
    // anew.
    press (Key::upKey);
    EXPECT_FALSE (knob.isShowingFocusRing());
    // Tab goes on to Width and Shift+Tab returns to Drift, so this focus comes from the keyboard.
    press (Key::tabKey);
    window.pressKey (Key (Key::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (knob.hasKeyboardFocus (false));
    EXPECT_TRUE (knob.isShowingFocusRing());
}

TEST_F (KeyboardFixture, KeysAtTheEndTheyMoveTowardTellTheHostNothing)
{
    auto& card = faceplate.getCompactCard (3); // Mix, at its top by default
    auto& parameter = parameterOf (card);
    card.getKnob().grabKeyboardFocus();
    // Delete belongs here because Mix's default is also its top. Each key's target equals the
    // current value, and the log must stay empty: not even a gesture begun and ended without a
    // change.
    for (const auto code :
         { (int) Key::endKey, (int) Key::upKey, (int) Key::pageUpKey, (int) Key::deleteKey })
    {
        GestureLog log (parameter);
        press (code);
        EXPECT_EQ (log.events, "") << code;
    }
}

TEST_F (KeyboardFixture, AnEditorTheMouseOpenedLeavesNoFocusBehind)
{
    auto& card = faceplate.getDriftCard();
    TolvinTest::rightClick (card, card.getKnob());
    ASSERT_TRUE (card.isShowingValueEditor());
    // The callback is called directly in place of a Return key. Unlike an editor opened from the
    // keyboard, this one must not hand focus to the knob when it closes.
    TolvinTest::findChild<juce::TextEditor> (card)->onReturnKey();
    EXPECT_FALSE (card.isShowingValueEditor());
    EXPECT_FALSE (card.getKnob().hasKeyboardFocus (false));
    EXPECT_FALSE (card.getKnob().isShowingFocusRing());
}

TEST_F (KeyboardFixture, AClickOnTheBareFaceplateDrawsNoRingAroundTheLogo)
{
    window.click (window.getLocalPoint (&faceplate, juce::Point<int> (26, 400)).toFloat());
    // Run by hand before each look at the ring, so that anything the faceplate updates on its
    // timer is current.
    faceplate.timerCallback();
    EXPECT_TRUE (faceplate.getAboutButton().hasKeyboardFocus (false)) << "its first control";
    EXPECT_FALSE (faceplate.isShowingAboutFocusRing());

    press (Key::tabKey);
    window.pressKey (Key (Key::tabKey, juce::ModifierKeys::shiftModifier, 0));
    faceplate.timerCallback();
    EXPECT_TRUE (faceplate.isShowingAboutFocusRing()) << "back by keyboard";
}

TEST_F (KeyboardFixture, ReturnOpensTheValueEditorAndItGivesFocusBack)
{
    auto& card = faceplate.getCompactCard (3); // Mix
    auto& knob = card.getKnob();
    auto& parameter = parameterOf (card);

    struct Case
    {
        const char* name;
        int closingKey;
        float expected;
    };
    const Case cases[] = { { "Return commits", Key::returnKey, 45.0f },
                           { "Escape discards", Key::escapeKey, 100.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set on every pass, because the committing case leaves 45 behind and the discarding case
        // must start from 100 to show that nothing changed.
        TolvinTest::setParameter (processor.apvts, parameter.getParameterID(), 100.0f);
        knob.grabKeyboardFocus();
        press (Key::returnKey);
        ASSERT_TRUE (card.isShowingValueEditor());
        auto* valueEditor = TolvinTest::findChild<juce::TextEditor> (card);
        ASSERT_NE (valueEditor, nullptr);
        EXPECT_TRUE (valueEditor->hasKeyboardFocus (false));

        valueEditor->setText ("45");
        GestureLog log (parameter);
        // The framework's editor hands Return and Escape on as posted messages, which the headless
        // loop under Wine never delivers: its callbacks stand in for them, as in the card's own tests.
        (c.closingKey == Key::returnKey ? valueEditor->onReturnKey : valueEditor->onEscapeKey)();
        // The text editor's pointer is not used from here on, since closing may have destroyed it.
        EXPECT_FALSE (card.isShowingValueEditor());
        EXPECT_EQ (TolvinTest::valueOf (processor.apvts, parameter.getParameterID()), c.expected);
        EXPECT_TRUE (knob.hasKeyboardFocus (false));
        EXPECT_TRUE (knob.isShowingFocusRing());
        // Only a commit has a gesture to check; for Escape the unchanged value is the evidence.
        if (c.closingKey == Key::returnKey)
        {
            EXPECT_TRUE (log.isOneGesture()) << log.events;
        }
    }
}

TEST_F (KeyboardFixture, ArrowsOnTheModeCardSelectAndFocusFollows)
{
    auto buttons = TolvinTest::findChildren<TolvinModeCard::ModeButton> (faceplate.getModeCard());
    ASSERT_EQ (buttons.size(), 2);
    auto& vinyl = *buttons[0];
    auto& tape = *buttons[1];
    auto& parameter = *processor.apvts.getParameter (Tolvin::ParamIDs::driftMode);

    // The steps build on each other: each starts from the mode the one before left, and the first
    // needs Vinyl selected. Reordering them changes which ones log a gesture.
    struct Step
    {
        const char* name;
        juce::Component* from;
        int key;
        juce::Component* focused;
        float mode;
        const char* events;
    };
    // The parameter's values run against the buttons' order: Tape, on the right, is 0 and Vinyl,
    // on the left, is 1. A key toward the side already selected keeps focus and logs nothing.
    const Step steps[] = {
        { "Right from Vinyl", &vinyl, Key::rightKey, &tape, 0.0f, "[v]" },
        { "Right again", &tape, Key::rightKey, &tape, 0.0f, "" },
        { "Left from Tape", &tape, Key::leftKey, &vinyl, 1.0f, "[v]" },
        { "Left again", &vinyl, Key::leftKey, &vinyl, 1.0f, "" },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        s.from->grabKeyboardFocus();
        GestureLog log (parameter);
        press (s.key);
        EXPECT_EQ (TolvinTest::valueOf (processor.apvts, Tolvin::ParamIDs::driftMode), s.mode);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), s.focused);
        EXPECT_EQ (log.events, s.events);
    }
    EXPECT_TRUE (vinyl.isShowingFocusRing());
}

// ---------------------------------------------------------------------------------------------
TEST_F (KeyboardFixture, EveryControlTellsAScreenReaderWhatItIsAndDoes)
{
    using Role = juce::AccessibilityRole;
    auto buttons = TolvinTest::findChildren<TolvinModeCard::ModeButton> (faceplate.getModeCard());
    ASSERT_EQ (buttons.size(), 2);

    struct Control
    {
        juce::Component* component;
        Role role;
        juce::String title;
        bool pressable;
    };
    std::vector<Control> controls{
        { &faceplate.getAboutButton(), Role::button, "About The Tolvin", true },
        { &faceplate.getBypassButton(), Role::toggleButton, "Bypass", true },
        { &faceplate.getPresetStrip(), Role::button, "Preset", true },
        { buttons[0], Role::radioButton, "Vinyl", true },
        { buttons[1], Role::radioButton, "Tape", true },
    };
    // The expected title is the knob's own, so for knobs this checks that the handler passes it
    // on, not its wording.
    for (auto* card : cards())
        controls.push_back ({ &card->getKnob(), Role::slider, card->getKnob().getTitle(), false });

    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.title);
        // JUCE gives a handler only to a component that has a window handle, so this depends on
        // the fixture's window.
        auto* handler = c.component->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), c.role);
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_TRUE (handler->getDescription().isNotEmpty());
        EXPECT_EQ (handler->getActions().contains (juce::AccessibilityActionType::press), c.pressable);
    }

    // A knob: the read-out's words, its range, the Up key's step, and a value set through the reader
    // reaches the parameter as one gesture.
    for (auto* card : cards())
    {
        auto& knob = card->getKnob();
        SCOPED_TRACE (knob.getTitle());
        auto& parameter = parameterOf (*card);
        TolvinTest::setParameter (processor.apvts, parameter.getParameterID(),
                                  parameter.convertFrom0to1 (0.37f));
        // Used without a null check because the loop above has already asserted a handler for
        // every knob.
        auto* value = knob.getAccessibilityHandler()->getValueInterface();
        ASSERT_NE (value, nullptr);

        const auto& range = parameter.getNormalisableRange();
        EXPECT_EQ (value->getRange().getMinimumValue(), range.start);
        EXPECT_EQ (value->getRange().getMaximumValue(), range.end);
        const auto before = value->getCurrentValue();
        // Read before the key is pressed, then compared with the change the key makes, so a
        // reader's step and the keyboard's step cannot drift apart.
        const auto step = value->getRange().getInterval();
        EXPECT_GT (step, 0.0);

        knob.grabKeyboardFocus();
        press (Key::upKey);
        EXPECT_NEAR (value->getCurrentValue() - before, step, 1.0e-5); // the parameter holds a float
        EXPECT_EQ (value->getCurrentValueAsString(),
                   parameter.getCurrentValueAsText() + " " + parameter.getLabel());

        // A quarter of the travel is well away from the roughly 0.38 the Up key left, so setting
        // it has to move the value. It is not snapped yet; the check snaps it as the parameter is
        // expected to.
        const auto target = range.convertFrom0to1 (0.25f);
        GestureLog log (parameter);
        value->setValue (target);
        EXPECT_NEAR (TolvinTest::valueOf (processor.apvts, parameter.getParameterID()),
                     range.snapToLegalValue (target), 1.0e-4);
        EXPECT_TRUE (log.isOneGesture()) << log.events;
    }
}
}
