/*
 * Links one rotary knob to one parameter and shows its value in a strip below that appears on use
 * and fades when left alone. Drags, typed values and host changes meet in the knob's value-change
 * callback, which calls touch() to restore full opacity and reload the hold counter;
 * timerCallback() then counts the hold down and lowers the opacity. paint() formats the text from
 * the knob as it draws, so the card keeps no copy of the value. The text editor takes over the
 * same strip while open, and its result goes back through the knob rather than straight to the
 * parameter.
 */
#include "controls/TolvinKnobCard.h"

#include "controls/PollInterval.h"
#include "style/Fonts.h"
#include "style/PellithLookAndFeel.h"
#include "style/PellithPalette.h"

namespace
{
constexpr int kHoldTicks = 22;          // timer ticks the read-out holds after the last touch
constexpr float kFadeStep = 0.1f;       // per tick: the fade takes 10 ticks
// Ten subtractions of 0.1 in float need not land exactly on zero, so a tiny remainder counts as
// hidden.
constexpr float kVisibleAlpha = 0.001f; // below this the read-out is not drawn
constexpr float kCaptionKerning = 0.16f;
constexpr int kValueEditorMaxWidth = 96;
constexpr juce::uint8 kEditorHighlightAlpha = 0x59;

// The sweep starts at the lower left, passes over the top and ends at the lower right.
constexpr float kRotaryStart = 0.75f * juce::MathConstants<float>::pi;
constexpr float kRotaryEnd = 2.25f * juce::MathConstants<float>::pi;
}

void readParameterPresentation (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                                juce::String& label, bool& bipolar)
{
    auto* parameter = apvts.getParameter (parameterID);

    // With an unknown ID the card keeps its member defaults: an empty unit and no plus sign.
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    label = parameter->getLabel();
    // Both tests are strict: -12 to 12 is bipolar, while 0 to 12 and -12 to 0 are not.
    bipolar = range.start < 0.0f && range.end > 0.0f;
}

juce::String formatTransientValue (juce::Slider& slider, const juce::String& label, bool bipolar)
{
    auto text = slider.getTextFromValue (slider.getValue());

    // Zero gets no sign, and a negative value already has its minus in the text.
    if (bipolar && slider.getValue() > 0.0)
        text = "+" + text;

    // "4" with the label ":1" becomes "4:1"; "3.0" with "dB" becomes "3.0 dB".
    if (label.isNotEmpty())
        text << (label.startsWithChar (':') ? "" : " ") << label;

    return text;
}

//==============================================================================
TolvinKnobCard::TolvinKnobCard (juce::AudioProcessorValueTreeState& apvts, Config configToUse,
                                Metrics metricsToUse)
    : config (std::move (configToUse))
    , metrics (metricsToUse)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The last argument makes a drag stop at either end of the sweep instead of jumping round to
    // the other.
    knob.setRotaryParameters (kRotaryStart, kRotaryEnd, true);

    if (config.tooltip.isNotEmpty())
        knob.setTooltip (config.tooltip);

    // The attachment moves the knob on every parameter change, so automation and presets show
    // the read-out too.
    knob.onDragStart = [this]
    {
        // A drag can take the pointer off the card, where the hover test in timerCallback() alone
        // would let the read-out fade.
        dragging = true;
        touch();
    };
    knob.onDragEnd = [this]
    {
        dragging = false;
        touch();
    };
    knob.onValueChange = [this] { touch(); };
    // Reads unitLabel and bipolar when called, not now: they are filled in only near the end of
    // this constructor.
    knob.valueText = [this] { return formatTransientValue (knob, unitLabel, bipolar); };
    knob.onReturnKey = [this] { openValueEditor (true); };
    // The card draws the ring in paintOverChildren(), so the card has to repaint, not just the
    // knob.
    knob.onFocusRingChange = [this] { repaint(); };
    setMouseClickGrabsKeyboardFocus (false); // nor does a click beside the knob, on the card

    addAndMakeVisible (knob);
    knob.setTitle (config.label);
    knob.setDescription (config.tooltip);
    knob.addMouseListener (this, false); // right-clicks on the knob open the value editor

    // Created after the callbacks are set, so the initial value it gives the knob can already call
    // touch() and show the read-out on a new card. It is declared after the knob in the class and
    // so is destroyed first, while the slider it listens to still exists.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        apvts, config.parameterID, knob);
    readParameterPresentation (apvts, config.parameterID, unitLabel, bipolar);
    startTimer (Tolvin::kPollIntervalMs);
}

TolvinKnobCard::~TolvinKnobCard()
{
    // The knob is a member, so it is still alive while this body runs.
    knob.removeMouseListener (this);
    stopTimer();
}

//==============================================================================
void TolvinKnobCard::touch()
{
    transientAlpha = 1.0f;
    holdTicks = kHoldTicks;
    repaint();
}

void TolvinKnobCard::timerCallback()
{
    // The true argument counts the knob and the editor as part of the card. Hovering alone
    // therefore brings the read-out up.
    if (dragging || isMouseOver (true) || valueEditor != nullptr)
    {
        holdTicks = kHoldTicks;

        // Repaints only on a change, so a pointer resting on the card does not redraw it on each
        // tick.
        if (transientAlpha < 1.0f)
        {
            transientAlpha = 1.0f;
            repaint();
        }
    }
    else if (holdTicks > 0)
    {
        // After a touch, ticks 1 to 22 bring the counter to 0; tick 23 is the first to lower the
        // opacity, to 0.9, and tick 32 takes it to about 0.
        --holdTicks;
    }
    else if (transientAlpha > 0.0f)
    {
        transientAlpha = std::max (0.0f, transientAlpha - kFadeStep);
        repaint();
    }
}

//==============================================================================
void TolvinKnobCard::paint (juce::Graphics& g)
{
    g.setFont (Fonts::get().medium (metrics.captionFontHeight).withExtraKerningFactor (kCaptionKerning));
    g.setColour (PellithPalette::faceplateLabel);
    g.drawText (config.label, getCaptionBounds(), juce::Justification::centred, true);

    if (transientAlpha <= kVisibleAlpha || valueEditor != nullptr)
        return;

    g.setFont (Fonts::monospace (metrics.valueFontHeight));
    g.setColour (PellithPalette::textPrimary.withAlpha (transientAlpha));
    g.drawText (formatTransientValue (knob, unitLabel, bipolar), getReadoutBounds(),
                juce::Justification::centred, true);
}

juce::Rectangle<int> TolvinKnobCard::getCaptionBounds() const noexcept
{
    return { 0, 0, getWidth(), std::min (getHeight(), metrics.captionHeight) };
}

// The caption has first claim on the height. With a 16 px caption and a 14 px value row, a card 90
// px high puts the row at y = 76; one 20 px high leaves it 4 px at y = 16, so the two rows do not
// overlap.
juce::Rectangle<int> TolvinKnobCard::getReadoutBounds() const noexcept
{
    const auto h = getHeight();
    const auto captionHeight = getCaptionBounds().getHeight();
    const auto valueHeight = std::min (h - captionHeight, metrics.valueHeight);
    return { 0, h - valueHeight, getWidth(), valueHeight };
}

void TolvinKnobCard::paintOverChildren (juce::Graphics& g)
{
    if (knob.isShowingFocusRing())
        PellithLookAndFeel::drawFocusRing (g, getLocalBounds().toFloat());
}

// getKnobBounds() belongs to the subclass and cannot be called from this class's constructor, so
// the knob gets its place only here.
void TolvinKnobCard::resized()
{
    knob.setBounds (getKnobBounds());

    if (valueEditor != nullptr)
        valueEditor->setBounds (getValueEditorBounds());
}

// Centred in the bottom strip: a 120 px wide card gives a 96 px editor at x = 12. Its height stays
// at metrics.valueHeight even if the card is lower than that; the editor then sticks out equally
// above and below.
juce::Rectangle<int> TolvinKnobCard::getValueEditorBounds() const
{
    const auto strip = getLocalBounds().removeFromBottom (std::min (getHeight(), metrics.valueHeight));
    const auto width = std::min (getWidth(), kValueEditorMaxWidth);
    return { strip.getX() + (strip.getWidth() - width) / 2,
             strip.getY() + (strip.getHeight() - metrics.valueHeight) / 2, width, metrics.valueHeight };
}

//==============================================================================
void TolvinKnobCard::mouseDown (const juce::MouseEvent& e)
{
    // A second right-click while the editor is open is ignored, so it does not throw away what has
    // been typed.
    if (e.mods.isPopupMenu() && valueEditor == nullptr)
        openValueEditor (false);
}

void TolvinKnobCard::openValueEditor (bool fromKeyboard)
{
    editorFromKeyboard = fromKeyboard;
    valueEditor = std::make_unique<juce::TextEditor> (juce::String());
    auto& editor = *valueEditor;

    editor.setFont (Fonts::monospace (metrics.valueFontHeight));
    editor.setJustification (juce::Justification::centred);
    editor.setBorder (juce::BorderSize<int> (1));
    editor.setColour (juce::TextEditor::backgroundColourId, PellithPalette::backgroundPanel);
    editor.setColour (juce::TextEditor::outlineColourId, PellithPalette::accent);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, PellithPalette::accent);
    editor.setColour (juce::TextEditor::textColourId, PellithPalette::textPrimary);
    editor.setColour (juce::TextEditor::highlightColourId,
                      PellithPalette::accent.withAlpha (kEditorHighlightAlpha));
    // Holds the value text without the plus sign and unit of the read-out. It is selected below,
    // so typing replaces it.
    editor.setText (knob.getTextFromValue (knob.getValue()), false);
    editor.setSelectAllWhenFocused (true);

    editor.onReturnKey = [this] { closeValueEditor (true, true); };
    editor.onEscapeKey = [this] { closeValueEditor (false, true); };
    editor.onFocusLost = [this]
    {
        // Later, so that a click elsewhere finishes first; the card may be gone by then.
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<TolvinKnobCard> (this)]
            {
                if (safeThis != nullptr)
                    safeThis->closeValueEditor (true, false);
            });
    };

    addAndMakeVisible (editor);
    editor.setBounds (getValueEditorBounds());
    // Only a component that is showing can take focus, so the editor is added and placed first.
    editor.grabKeyboardFocus();
    editor.selectAll();
    repaint();
}

void TolvinKnobCard::closeValueEditor (bool commit, bool returnFocus)
{
    // A focus loss queues its close for later, and Return or Escape may have removed the editor by
    // then.
    if (valueEditor == nullptr)
        return;

    const auto text = valueEditor->getText();
    // Removing a focused child would hand focus to the knob; an editor the mouse opened leaves none.
    if (!(returnFocus && editorFromKeyboard) && valueEditor->hasKeyboardFocus (false))
        valueEditor->giveAwayKeyboardFocus();
    // The text was copied out above because the editor ends here. With the pointer null, paint()
    // draws the read-out again.
    valueEditor.reset();

    // The attachment's conversion reads the leading number; the knob keeps it in range and on step.
    if (commit && text.isNotEmpty())
        knob.setValueAsGesture (knob.getValueFromText (text));

    if (returnFocus && editorFromKeyboard)
        knob.grabKeyboardFocus();
    // Needed after Escape or an unchanged value too, when the knob reports no change: it redraws
    // the read-out the editor had hidden and restarts the hold.
    touch();
}
