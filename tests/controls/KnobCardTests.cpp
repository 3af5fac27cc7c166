// The two knob cards: read-out hold and fade, the right-click value editor, knob placement, and the
// two shared presentation functions.
#include "common/HeadlessUi.h"
#include "common/ParameterTestSupport.h"
#include "controls/TolvinCompactCard.h"
#include "controls/TolvinParameterCard.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace TolvinTest;

namespace
{
// The card's kVisibleAlpha (TolvinKnobCard.cpp): the read-out is not drawn at or below it.
constexpr float kHidden = 0.001f;

// One row of the table that lets a single test body run against both cards. The sizes and
// rectangles are written out as literals, not read from the cards, so a changed layout constant
// shows up as a failed comparison.
struct CardKind
{
    const char* name;
    // Both makers return the base type, so tests that go through the table use only what
    // TolvinKnobCard offers.
    std::unique_ptr<TolvinKnobCard> (*make) (juce::AudioProcessorValueTreeState&, TolvinKnobCard::Config);
    int width, height;                 // the faceplate's size for the kind
    juce::Rectangle<int> knob, editor; // where they land at that size
    juce::String parameterID;
};

std::unique_ptr<TolvinKnobCard> makeParameterCard (juce::AudioProcessorValueTreeState& apvts,
                                                   TolvinKnobCard::Config config)
{
    return std::make_unique<TolvinParameterCard> (apvts, std::move (config));
}

std::unique_ptr<TolvinKnobCard> makeCompactCard (juce::AudioProcessorValueTreeState& apvts,
                                                 TolvinKnobCard::Config config)
{
    return std::make_unique<TolvinCompactCard> (apvts, std::move (config));
}

// The rectangles follow from the sizes. The parameter card's knob is 142 - 2 × 4 - 2 × 2 = 130
// wide and 166 - 2 × 4 - 17 - 18 = 123 high. Its editor is centred at (142 - 96) / 2 = 23 and ends
// on the bottom edge, 148 + 18 = 166. The compact editor is placed likewise: (100 - 96) / 2 = 2
// and 72 + 16 = 88. Tests for one particular kind pick it by index, so the order of the rows
// matters.
const CardKind kKinds[] = {
    { "parameter card",
      makeParameterCard,
      142,
      166,
      { 6, 21, 130, 123 },
      { 23, 148, 96, 18 },
      Tolvin::ParamIDs::driftAmount },
    { "compact card",
      makeCompactCard,
      100,
      88,
      { 4, 18, 92, 52 },
      { 2, 72, 96, 16 },
      Tolvin::ParamIDs::driftAmount },
};

// A card of one kind on Drift, with its timer stopped so the test drives the ticks.
struct CardUnderTest
{
    // The card is built from processor.apvts in the initialiser list, which works only because
    // processor is declared before card.
    explicit CardUnderTest (const CardKind& kind)
        : card (kind.make (processor.apvts, { "DRIFT", kind.parameterID, "How far the pitch wanders" }))
    {
        // A tick from the running timer could otherwise arrive while a test pumps messages and
        // upset its exact tick counts.
        card->stopTimer();
        card->setSize (kind.width, kind.height);
    }

    // Looks among the card's direct children only and dereferences the result, so the slider must
    // be an immediate child of the card.
    juce::Slider& knob() { return *findChild<juce::Slider> (*card); }
    // Stays a pointer because null is a meaningful answer here: no editor is open. Tests call it
    // again after closing an editor instead of reusing an old pointer.
    juce::TextEditor* editor() { return findChild<juce::TextEditor> (*card); }
    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            card->timerCallback();
    }
    // Hold plus fade already brings the alpha down to kHidden; the extra tick is a margin.
    void tickUntilHidden() { tick (kHoldTicks + kFadeTicks + 1); }
    float drift() { return valueOf (processor.apvts, Tolvin::ParamIDs::driftAmount); }

    // Members are destroyed in reverse order, so the card goes first, while the parameter state it
    // refers to still exists.
    TheTolvinAudioProcessor processor;
    std::unique_ptr<TolvinKnobCard> card;
};

// Checks the read-out stays for the hold, then fades out over the fade ticks.
void expectHoldThenFade (CardUnderTest& t)
{
    // The caller must have just restarted the hold and not ticked since, or the count is off. A
    // failed ASSERT here leaves this helper only; the calling test carries on.
    for (int i = 0; i < kHoldTicks; ++i)
    {
        t.tick();
        ASSERT_FLOAT_EQ (t.card->getReadoutAlpha(), 1.0f) << "hold tick " << i + 1;
    }

    // Each fade tick takes 0.1 off, so the third one should read 0.7. The tolerance absorbs the
    // rounding that builds up over repeated float subtraction.
    for (int i = 0; i < kFadeTicks - 1; ++i)
    {
        t.tick();
        EXPECT_NEAR (t.card->getReadoutAlpha(), 1.0f - 0.1f * (float) (i + 1), 1e-5f)
            << "fade tick " << i + 1;
    }

    // The last tick is checked against the drawing threshold and not against zero, since repeated
    // subtraction may leave a tiny remainder.
    t.tick();
    EXPECT_LE (t.card->getReadoutAlpha(), kHidden);
}

// A processor with a parameter whose range spans zero, for the bipolar cases.
class BipolarProcessor final : public juce::AudioProcessor
{
public:
    // The layout is made during member initialisation, before this object is complete, which is
    // why makeLayout is static and uses no members.
    BipolarProcessor()
        : apvts (*this, nullptr, "PARAMETERS", makeLayout())
    {
    }

    const juce::String getName() const override { return "bipolar"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Public so that the presentation test can pass it straight to readParameterPresentation.
    juce::AudioProcessorValueTreeState apvts;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // The id doubles as the parameter's name. The default is 0 for every parameter, so a range
        // added here has to include 0.
        const auto add = [&layout] (const char* id, float start, float end, const char* label)
        {
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID{ id, 1 }, id, juce::NormalisableRange<float> (start, end), 0.0f,
                juce::AudioParameterFloatAttributes().withLabel (label)));
        };
        // Only this range has values on both sides of zero. The next two merely touch it at one
        // end and must not count as bipolar, which pins the comparison as strict.
        add ("spans", -12.0f, 12.0f, "dB");
        add ("endsAtZero", -12.0f, 0.0f, "dB");
        add ("startsAtZero", 0.0f, 12.0f, ":1");
        return layout;
    }
};
}

//==============================================================================
TEST (KnobCard, KnobAndValueEditorSitWhereTheLayoutPutsThem)
{
    for (const auto& kind : kKinds)
    {
        SCOPED_TRACE (kind.name);
        CardUnderTest t (kind);
        EXPECT_EQ (t.knob().getBounds(), kind.knob);

        // The editor does not exist until a right-click creates it, so its bounds can only be
        // checked after this. The card serves as both listener and target, as for a click on its
        // background.
        rightClick (*t.card, *t.card);
        ASSERT_NE (t.editor(), nullptr);
        EXPECT_EQ (t.editor()->getBounds(), kind.editor);
    }
}

// Shrinks the card until nothing is left for the knob. At height 44 one pixel remains, 44 - 8 - 17
// - 18 = 1, and at 43 none. At height 20 the margins leave 12 px and the caption takes them all,
// so the empty knob sits at y 4 + 12 = 16; this shows that the caption is cut off before the
// read-out strip. At 6 × 6 the sizes stop at zero and do not go negative.
TEST (KnobCard, ParameterCardKnobIsWhatTheStripsLeave)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> knob;
    };

    // Margin 4 all round, caption 17 on top, read-out 18 below, 2 more at each side.
    const Case cases[] = {
        { 142, 166, { 6, 21, 130, 123 } }, { 60, 44, { 6, 21, 48, 1 } }, { 60, 43, { 6, 21, 48, 0 } },
        { 60, 20, { 6, 16, 48, 0 } },      { 6, 6, { 6, 4, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        CardUnderTest t (kKinds[0]);
        t.card->setSize (c.width, c.height);
        EXPECT_EQ (t.knob().getBounds(), c.knob);
    }
}

// Unlike the parameter card's knob, this one moves but is never resized in these cases. At width
// 60 its x is (60 - 92) / 2 = -16. At height 30 the strip covers y 18 to 30 with its centre at 24,
// giving 24 - 26 = -2. At height 10 the caption uses up everything, so the empty strip lies at y
// 10 and the knob at 10 - 26 = -16.
TEST (KnobCard, CompactCardKnobKeepsItsSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> knob;
    };

    // A 92 × 52 box under an 18 px caption strip, centred even when it does not fit.
    const Case cases[] = {
        { 100, 88, { 4, 18, 92, 52 } },
        { 60, 88, { -16, 18, 92, 52 } }, // narrower than the knob: reaches past both sides
        { 100, 30, { 4, -2, 92, 52 } },  // a 12 px strip: centred on it
        { 100, 10, { 4, -16, 92, 52 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        CardUnderTest t (kKinds[1]);
        t.card->setSize (c.width, c.height);
        EXPECT_EQ (t.knob().getBounds(), c.knob);
    }
}

TEST (KnobCard, KnobIsAttachedAndDescribed)
{
    for (const auto& kind : kKinds)
    {
        SCOPED_TRACE (kind.name);
        CardUnderTest t (kind);
        auto& knob = t.knob();
        // The value and maximum prove the attachment, because a slider left alone starts at 0 with
        // a maximum of 10.
        EXPECT_DOUBLE_EQ (knob.getValue(), 30.0);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), 100.0);
        EXPECT_EQ (knob.getTitle(), "DRIFT");
        EXPECT_EQ (knob.getDescription(), "How far the pitch wanders");
        EXPECT_EQ (knob.getTooltip(), "How far the pitch wanders");
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        // The angles are 0.75π and 2.25π, a sweep of 270 degrees. The end lies past a full turn so
        // that it stays greater than the start.
        EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, 2.3561945f);
        EXPECT_FLOAT_EQ (knob.getRotaryParameters().endAngleRadians, 7.0685835f);
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
    }
}

TEST (KnobCard, NoTooltipWhenTheConfigHasNone)
{
    TheTolvinAudioProcessor processor;
    TolvinCompactCard card (processor.apvts, { "MIX", Tolvin::ParamIDs::driftMix, {} });
    EXPECT_TRUE (findChild<juce::Slider> (card)->getTooltip().isEmpty());
}

//==============================================================================
TEST (KnobCard, ReadoutFollowsHostChangesThenFades)
{
    for (const auto& kind : kKinds)
    {
        SCOPED_TRACE (kind.name);
        CardUnderTest t (kind);
        t.tickUntilHidden();
        ASSERT_LE (t.card->getReadoutAlpha(), kHidden);

        // No tick or message runs between this change and the next check, so the card has to react
        // within the parameter change itself.
        setParameter (t.processor.apvts, Tolvin::ParamIDs::driftAmount, 55.0f);
        EXPECT_FLOAT_EQ (t.card->getReadoutAlpha(), 1.0f);
        expectHoldThenFade (t);
    }
}

TEST (KnobCard, ReadoutStaysWhileDraggingAndFadesAfter)
{
    for (const auto& kind : kKinds)
    {
        SCOPED_TRACE (kind.name);
        CardUnderTest t (kind);
        t.tickUntilHidden();

        // Calls the slider's callback directly, with no mouse drag. The card must have assigned
        // it, since calling an empty std::function throws.
        t.knob().onDragStart();
        // Long enough for a complete hold and fade with five ticks to spare, so a countdown that
        // kept running during the drag would be noticed.
        t.tick (kHoldTicks + kFadeTicks + 5);
        EXPECT_FLOAT_EQ (t.card->getReadoutAlpha(), 1.0f);

        // The hold starts afresh at the release; ticks spent dragging do not count towards it.
        t.knob().onDragEnd();
        expectHoldThenFade (t);
    }
}

TEST (KnobCard, TouchDuringFadeShowsTheReadoutAgain)
{
    CardUnderTest t (kKinds[0]);
    t.tickUntilHidden();
    setParameter (t.processor.apvts, Tolvin::ParamIDs::driftAmount, 40.0f);
    // Three ticks into the fade, the alpha is about 0.7. The next value differs from 40 so that
    // there is a real change to show.
    t.tick (kHoldTicks + 3);
    ASSERT_LT (t.card->getReadoutAlpha(), 1.0f);

    setParameter (t.processor.apvts, Tolvin::ParamIDs::driftAmount, 41.0f);
    EXPECT_FLOAT_EQ (t.card->getReadoutAlpha(), 1.0f);
    expectHoldThenFade (t);
}

//==============================================================================
TEST (KnobCard, RightClickOpensTheEditorWithTheValueSelected)
{
    for (const auto& kind : kKinds)
    {
        SCOPED_TRACE (kind.name);
        CardUnderTest t (kind);

        // A right-click on the knob reaches the card too.
        rightClick (*t.card, t.knob());
        auto* editor = t.editor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "30.0"); // the value text, without the unit
        // The selection covers all four characters of "30.0", so the first key typed replaces the
        // old value.
        EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 4));
        EXPECT_EQ (editor->findColour (juce::TextEditor::outlineColourId), juce::Colour (0xFF3D7CE0));
    }
}

TEST (KnobCard, LeftClickOpensNoEditor)
{
    CardUnderTest t (kKinds[0]);
    sendMouseDown (*t.card, *t.card, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), {});
    EXPECT_EQ (t.editor(), nullptr);
}

TEST (KnobCard, SecondRightClickKeepsTheOpenEditor)
{
    CardUnderTest t (kKinds[1]);
    rightClick (*t.card, *t.card);
    auto* first = t.editor();
    ASSERT_NE (first, nullptr);
    // Passing false suppresses the change message. The text marks this editor: if the second click
    // swapped in a new one that happened to get the same address, comparing pointers would pass
    // but the text would be "30.0" again.
    first->setText ("77", false);

    rightClick (*t.card, *t.card);
    EXPECT_EQ (t.editor(), first);
    EXPECT_EQ (t.editor()->getText(), "77");
    EXPECT_EQ (findChildren<juce::TextEditor> (*t.card).size(), 1);
}

// Runs each typed text on both kinds with a fresh card, so every case starts from the default of
// 30. Text without a number and empty text differ on purpose: "loud" writes 0, while "" leaves 30
// in place.
TEST (KnobCard, ReturnCommitsAndEscapeDiscards)
{
    struct Case
    {
        const char* typed;
        bool pressReturn;
        float expected;
    };

    const Case cases[] = {
        { "12.34", true, 12.3f },  // onto the parameter's 0.1 step
        { "45 %", true, 45.0f },   // the leading number counts
        { "250", true, 100.0f },   // kept in range
        { "loud", true, 0.0f },    // no number reads as 0
        { "", true, 30.0f },       // empty text changes nothing
        { "12.34", false, 30.0f }, // Escape
    };

    for (const auto& kind : kKinds)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << kind.name << ", typed \"" << c.typed << "\"");
            CardUnderTest t (kind);
            t.tickUntilHidden();
            rightClick (*t.card, *t.card);
            auto* editor = t.editor();
            ASSERT_NE (editor, nullptr);

            // The read-out is held at full strength (but not drawn) while the editor is open.
            t.tick (kHoldTicks + kFadeTicks + 1);
            EXPECT_FLOAT_EQ (t.card->getReadoutAlpha(), 1.0f);

            editor->setText (c.typed, false);
            // Bound by reference so that the editor's own callback runs and not a copy. After the
            // call the editor may be gone, so the checks below do not use the old pointer.
            auto& callback = c.pressReturn ? editor->onReturnKey : editor->onEscapeKey;
            callback();

            EXPECT_EQ (t.editor(), nullptr);
            EXPECT_NEAR (t.drift(), c.expected, 1e-4f);
            // Closing the editor shows the read-out in every case, Escape and empty text included,
            // even though the value has not changed there.
            EXPECT_FLOAT_EQ (t.card->getReadoutAlpha(), 1.0f);
        }
}

// The text reads as 0, as in the Drift cases, but this range begins above zero, so the value
// written is the minimum, 0.05.
TEST (KnobCard, SpeedTextWithoutANumberGoesToTheBottomOfItsRange)
{
    TheTolvinAudioProcessor processor;
    TolvinCompactCard card (processor.apvts, { "SPEED", Tolvin::ParamIDs::driftRateHz, {} });
    card.setSize (100, 88);
    rightClick (card, card);
    auto* editor = findChild<juce::TextEditor> (card);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "0.55");

    editor->setText ("fast", false);
    editor->onReturnKey();
    EXPECT_NEAR (valueOf (processor.apvts, Tolvin::ParamIDs::driftRateHz), 0.05f, 1e-6f);
}

TEST (KnobCard, FocusLossCommitsAMomentLater)
{
    CardUnderTest t (kKinds[0]);
    rightClick (*t.card, *t.card);
    auto* editor = t.editor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("64.5", false);

    // The callback only posts the commit. The editor therefore stays valid here, and the value
    // changes once the queue is run below.
    editor->onFocusLost();
    EXPECT_EQ (t.editor(), editor); // not yet
    EXPECT_FLOAT_EQ (t.drift(), 30.0f);

    runPendingMessages();
    EXPECT_EQ (t.editor(), nullptr);
    EXPECT_NEAR (t.drift(), 64.5f, 1e-4f);
}

TEST (KnobCard, FocusLossAfterTheCardIsGoneDoesNothing)
{
    TheTolvinAudioProcessor processor;
    auto card = std::make_unique<TolvinParameterCard> (
        processor.apvts, TolvinKnobCard::Config{ "DRIFT", Tolvin::ParamIDs::driftAmount, {} });
    // The config type is spelled out above because make_unique cannot deduce it from a braced
    // list.
    card->setSize (142, 166);
    rightClick (*card, *card);
    auto* editor = findChild<juce::TextEditor> (*card);
    ASSERT_NE (editor, nullptr);
    editor->setText ("80", false);

    editor->onFocusLost();
    // The order is the point of the test: the commit is already queued when the card dies and runs
    // only afterwards. It must then find the card gone and drop the 80. The processor lives on, so
    // the parameter can still be read.
    card.reset();
    runPendingMessages();
    EXPECT_FLOAT_EQ (valueOf (processor.apvts, Tolvin::ParamIDs::driftAmount), 30.0f);
}

// With no parameter behind it, the card must still get through a tick, open its editor and close
// it again on Return. There is no value to check, so the closed editor is the result.
TEST (KnobCard, CardForAnUnknownParameterStillWorks)
{
    TheTolvinAudioProcessor processor;
    TolvinParameterCard card (processor.apvts, { "NONE", "noSuchParameter", {} });
    card.setSize (142, 166);
    card.stopTimer();
    card.timerCallback();
    rightClick (card, card);
    auto* editor = findChild<juce::TextEditor> (card);
    ASSERT_NE (editor, nullptr);
    editor->setText ("5", false);
    editor->onReturnKey();
    EXPECT_EQ (findChild<juce::TextEditor> (card), nullptr);
}

//==============================================================================
TEST (CardPresentation, ReadsUnitAndWhetherTheRangeSpansZero)
{
    TheTolvinAudioProcessor tolvin;
    BipolarProcessor other;

    struct Case
    {
        juce::AudioProcessorValueTreeState& apvts;
        juce::String id;
        juce::String label;
        bool bipolar;
    };

    // The rows hold references to the two processors' states, so both processors are declared
    // first. The last row expects exactly the values the loop puts in before the call.
    const Case cases[] = {
        { tolvin.apvts, Tolvin::ParamIDs::driftAmount, "%", false },
        { tolvin.apvts, Tolvin::ParamIDs::driftRateHz, "Hz", false },
        { other.apvts, "spans", "dB", true },
        { other.apvts, "endsAtZero", "dB", false },
        { other.apvts, "startsAtZero", ":1", false },
        { tolvin.apvts, "noSuchParameter", "untouched", true }, // the out-arguments keep their values
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Reset for each case, with a label that no parameter here uses, so a result left over
        // from an earlier row cannot pass.
        juce::String label ("untouched");
        bool bipolar = true;
        readParameterPresentation (c.apvts, c.id, label, bipolar);
        EXPECT_EQ (label, c.label);
        EXPECT_EQ (bipolar, c.bipolar);
    }
}

TEST (CardPresentation, FormatsTheReadout)
{
    struct Case
    {
        double value;
        const char* label;
        bool bipolar;
        const char* expected;
    };

    const Case cases[] = {
        { 30.0, "%", false, "30.0 %" },  { 3.0, "dB", true, "+3.0 dB" },
        { 0.0, "dB", true, "0.0 dB" },                                   // no sign at zero
        { -3.0, "dB", true, "-3.0 dB" }, { 3.0, "dB", false, "3.0 dB" }, // "+" only for bipolar ranges
        { 4.0, ":1", false, "4.0:1" },                                   // a ratio unit follows directly
        { 4.0, "", false, "4.0" },
    };

    juce::Slider slider;
    // The default range of 0 to 10 would clamp -3 to 0, so the range is widened before any value
    // is set.
    slider.setRange (-100.0, 100.0);
    // Stands in for the text conversion a parameter would supply. The minus sign comes from this
    // text; the formatter only has to add the plus.
    slider.textFromValueFunction = [] (double v) { return juce::String (v, 1); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (formatTransientValue (slider, c.label, c.bipolar), c.expected);
    }
}

// Two decimals for speed and one for drift show that the digits come from each parameter's own
// text conversion, not from a fixed format in the formatter.
TEST (CardPresentation, ReadoutUsesTheParameterText)
{
    TheTolvinAudioProcessor processor;
    TolvinCompactCard speed (processor.apvts, { "SPEED", Tolvin::ParamIDs::driftRateHz, {} });
    TolvinParameterCard drift (processor.apvts, { "DRIFT", Tolvin::ParamIDs::driftAmount, {} });
    EXPECT_EQ (formatTransientValue (*findChild<juce::Slider> (speed), "Hz", false), "0.55 Hz");
    EXPECT_EQ (formatTransientValue (*findChild<juce::Slider> (drift), "%", false), "30.0 %");
}
