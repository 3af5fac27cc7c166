/*
 * Presents a two-way choice as two round lit buttons and keeps them in step with a parameter by
 * polling it. Clicks and keys end in select(), which writes only the parameter; no input handler
 * changes which button is lit. Each timer tick reads the parameter back, updates selectedIndex and
 * the toggle states, and eases the two levels toward 1 and 0. A button paints from its own copy of
 * its level, while the card paints the names from the levels array, so the table, the buttons and
 * the levels must share one index order.
 */
#include "controls/TolvinModeCard.h"

#include "controls/PollInterval.h"
#include "processor/Parameters.h"
#include "style/Fonts.h"
#include "style/PellithPalette.h"
#include "style/Shapes.h"

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr int kModeRadioGroupId = 0x4d4f4445; // shared by the two buttons only
constexpr int kButtonCount = 2;
constexpr int kVinylButton = 0;
constexpr int kTapeButton = 1;

// Animation: a quarter of the remaining way per tick, snapped when within kSettleDistance.
constexpr float kLevelStep = 0.25f;
// From 0 to 1 the level runs 0.25, 0.4375, 0.578 and so on. The distance left after n ticks is
// 0.75 to the power n, which first drops below 0.001 at tick 25; without the snap the level would
// creep on and keep the card repainting.
constexpr float kSettleDistance = 0.001f;
constexpr float kButtonRepaintDistance = 0.002f;

// Card layout.
constexpr int kCaptionHeight = 17;
constexpr int kCaptionInset = 2;
constexpr int kCaptionTop = 4;
constexpr int kRowHeight = 70;
// Two cells and the gap between them: 50 + 22 + 50.
constexpr int kRowMaxWidth = 122;
constexpr int kCellSize = 50;
constexpr int kCellGap = 22;
// Added on each side of a 50 px cell, giving a 62 px button. kDiscMargin takes the same 12 px off
// again, which leaves a border for the glow and the focus ring.
constexpr int kButtonOutset = 6;
constexpr float kCaptionKerning = 0.16f;
constexpr float kCaptionFontHeight = 10.5f;
constexpr float kNameFontHeight = 8.5f;
constexpr float kNameKerning = 0.14f;
constexpr int kNameOffsetX = 5;
constexpr int kNameWidthTrim = 12;
constexpr int kNameWidthExtra = 22;
constexpr int kNameHeight = 14;
constexpr float kNameMinAlpha = 0.55f;
// Added to kNameMinAlpha this makes 1, so the name of a fully lit button is opaque.
constexpr float kNameAlphaRange = 0.45f;

// Button drawing (fractions of the disc radius where not in pixels).
constexpr float kDiscMargin = 12.0f;
constexpr float kDiscInset = 4.0f;
constexpr float kLitThreshold = 0.01f;
constexpr float kGlowRadiusRatio = 1.34f;
constexpr float kGlowCentreAlpha = 0.13f;
constexpr float kGlowEdgeAlpha = 0.115f;
constexpr float kHighlightBrighten = 0.1f;
const juce::Colour kDiscTop{ 0xFF3A3E45 };
const juce::Colour kDiscMid{ 0xFF26292F };
const juce::Colour kDiscBottom{ 0xFF191B1F };
constexpr double kDiscMidPosition = 0.55;
const juce::Colour kDiscEdge{ 0xD90A0B0D };
constexpr float kWellRatio = 0.74f;
const juce::Colour kWell{ 0xFF0C0D10 };
constexpr float kWellHighlightOffset = 0.8f;
// Path arcs count clockwise from the top: this one runs from about 194 degrees, just left of the
// bottom, up the left side to about 310 degrees.
constexpr float kWellHighlightFrom = 1.08f * kPi;
constexpr float kWellHighlightTo = 1.72f * kPi;
constexpr juce::uint8 kWellHighlightAlpha = 0x21;
constexpr float kCapRatio = 0.9f;
constexpr float kCapPressedShrink = 0.05f;
constexpr float kCapLightOffset = 0.1f;
const juce::Colour kCapCentre{ 0xFF1B1D22 };
const juce::Colour kCapEdge{ 0xFF101216 };
constexpr float kCapAccentBrighten = 0.3f;
constexpr float kCapCentreMix = 0.92f;
constexpr float kCapMidMix = 0.7f;
constexpr float kCapEdgeMix = 0.35f;
constexpr double kCapMidPosition = 0.62;
constexpr juce::uint8 kPressedShadeAlpha = 0x33;
constexpr float kRimLitAlpha = 0.28f;
constexpr float kRimLitAlphaRange = 0.3f;
constexpr float kRimDarkAlpha = 0.1f;
constexpr float kRimHoverAlpha = 0.06f;
constexpr float kSpecularRatio = 0.3f;
constexpr float kSpecularOffsetX = 0.34f;
constexpr float kSpecularOffsetY = 0.4f;
constexpr float kSpecularAlpha = 0.26f;
constexpr float kSpecularLitAlpha = 0.08f;
constexpr float kFocusRingOutset = 1.5f;
constexpr juce::uint8 kFocusRingAlpha = 0x8C;
constexpr float kFocusRingThickness = 1.2f;

// The buttons left to right, each a choice of the Mode parameter; names, titles and tooltips come
// from the choice.
struct ButtonInfo
{
    Tolvin::DriftMode mode;
    // A reference, so that building this table does not copy a palette colour that might not be
    // constructed yet during static initialisation. The colour is read when the card creates its
    // buttons.
    const juce::Colour& accent;
};

// The positions must match kVinylButton and kTapeButton, because select(), readSelectedIndex() and
// paint() pass the same index around.
const ButtonInfo kButtons[kButtonCount] = {
    { Tolvin::DriftMode::vinyl, OrvaneGUIPalette::brandPink },
    { Tolvin::DriftMode::tape, OrvaneGUIPalette::textPrimary },
};
}

//==============================================================================
TolvinModeCard::ModeButton::ModeButton (const juce::String& name, juce::Colour accentToUse)
    : juce::Button (name)
    , accent (accentToUse)
{
    setClickingTogglesState (false); // the parameter decides which button is lit
    setWantsKeyboardFocus (true);
    setHasFocusOutline (false); // the button draws its own ring
}

TolvinModeCard::ModeButton::~ModeButton() = default;

// Takes the level as given and always repaints; timerCallback() does the clamping and holds back
// steps too small to matter.
void TolvinModeCard::ModeButton::setLevel (float newLevel)
{
    level = newLevel;
    repaint();
}

void TolvinModeCard::ModeButton::focusGained (FocusChangeType cause)
{
    // The card's arrow keys move focus with grabKeyboardFocus(), which counts as a direct change
    // and not a click, so the ring shows then too.
    showFocusRing = (cause != focusChangedByMouseClick);
    repaint();
}

bool TolvinModeCard::ModeButton::keyPressed (const juce::KeyPress& key)
{
    // The comparison includes modifiers, so Space with Shift or Ctrl held is left to the base
    // class.
    if (isEnabled() && key == juce::KeyPress (juce::KeyPress::spaceKey))
    {
        // The click is posted as a message, so onClick runs after this method has returned.
        triggerClick();
        return true;
    }
    // The base class handles Return. Keys it declines, such as the arrows, travel on to the card's
    // keyPressed().
    return juce::Button::keyPressed (key);
}

void TolvinModeCard::ModeButton::focusLost (FocusChangeType)
{
    showFocusRing = false;
    repaint();
}

// For a 62 by 62 button, d is 50, the diameter 46 and the radius 23; the top left is at 6 + 2 = 8
// and the centre at 31. A button smaller than the margins gets a diameter of 0, which
// paintButton() tests before it builds its gradients.
TolvinModeCard::ModeButton::Disc TolvinModeCard::ModeButton::disc() const noexcept
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = std::min (w, h) - kDiscMargin;
    const auto diameter = std::max (0.0f, d - kDiscInset);
    const auto r = diameter * 0.5f;
    const auto x = (w - d) * 0.5f + kDiscInset * 0.5f;
    const auto y = (h - d) * 0.5f + kDiscInset * 0.5f;
    return { x, y, diameter, r, { x + r, y + r } };
}

juce::Rectangle<float> TolvinModeCard::ModeButton::getLampBounds() const noexcept
{
    // Has to agree with the unpressed cap radius in paintButton(): 0.9 * 0.74 * 23 is about 15.3
    // px for a 62 px button.
    const auto d = disc();
    return Shapes::circle (d.centre, kCapRatio * kWellRatio * d.radius);
}

void TolvinModeCard::ModeButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                              bool shouldDrawButtonAsDown)
{
    const auto m = (float) std::min (getWidth(), getHeight());
    const auto geometry = disc();
    const auto discD = geometry.diameter;
    const auto r = geometry.radius;
    const auto tx = geometry.x;
    const auto ty = geometry.y;
    const auto c = geometry.centre;
    const auto hl = shouldDrawButtonAsHighlighted ? 1.0f : 0.0f;
    // Decides between the accent and the neutral white rim and whether a glow is drawn at all; the
    // cap colours follow the level continuously.
    const auto lit = level > kLitThreshold;

    // 1. Glow.
    const auto glowR = std::min (m * 0.5f, kGlowRadiusRatio * r);
    // In a 62 px button the glow radius is 1.34 * 23 = 30.8, just inside the 31 px that the bounds
    // allow. The test for zero also protects the division r / glowR below.
    if (lit && glowR > 0.0f)
    {
        juce::ColourGradient glow (accent.withAlpha (kGlowCentreAlpha * level), c,
                                   juce::Colours::transparentBlack, c.translated (glowR, 0.0f), true);
        // Places a stop at the disc's edge, 23 / 30.8 or about 0.75 of the way out. The disc
        // covers everything inside it, so the visible halo starts near kGlowEdgeAlpha and fades
        // outwards. The limits keep the stop strictly between the two end colours.
        glow.addColour (juce::jlimit (0.01, 0.99, (double) (r / glowR)),
                        accent.withAlpha (kGlowEdgeAlpha * level));
        g.setGradientFill (glow);
        g.fillEllipse (Shapes::circle (c, glowR));
    }

    // 2, 3. Disc and its edge.
    if (discD > 0.0f)
    {
        juce::ColourGradient disc (kDiscTop.brighter (kHighlightBrighten * hl), c.x, ty, kDiscBottom, c.x,
                                   ty + discD, false);
        disc.addColour (kDiscMidPosition, kDiscMid);
        g.setGradientFill (disc);
        g.fillEllipse (tx, ty, discD, discD);
    }

    // A stroke is centred on its outline, so half a pixel of inset on each side keeps the 1 px
    // line within the disc.
    const auto edgeSize = std::max (0.0f, discD - 1.0f);
    g.setColour (kDiscEdge);
    g.drawEllipse (tx + 0.5f, ty + 0.5f, edgeSize, edgeSize, 1.0f);

    // 4, 5. Well and its highlight.
    const auto innerR = kWellRatio * r;
    g.setColour (kWell);
    g.fillEllipse (Shapes::circle (c, innerR));

    juce::Path wellHighlight;
    wellHighlight.addCentredArc (c.x, c.y, innerR + kWellHighlightOffset, innerR + kWellHighlightOffset, 0.0f,
                                 kWellHighlightFrom, kWellHighlightTo, true);
    g.setColour (juce::Colours::white.withAlpha (kWellHighlightAlpha));
    g.strokePath (wellHighlight,
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // 6 to 8. Cap, pressed shade and rim.
    const auto capR = (kCapRatio - (shouldDrawButtonAsDown ? kCapPressedShrink : 0.0f)) * innerR;
    // With a well radius of 17.0 the cap radius is 15.3 at rest and 14.5 while pressed; the fill,
    // the shade, the rim and the specular spot all shrink with it.
    const auto cap = Shapes::circle (c, capR);

    if (capR > 0.0f)
    {
        // At level 0 the mixes vanish and the cap keeps its dark colours. At level 1 the centre is
        // 92 percent brightened accent and the edge 35 percent accent, so the cap looks lit from
        // within. The gradient's centre sits a tenth of the radius above the middle.
        juce::ColourGradient capFill (
            kCapCentre.interpolatedWith (accent.brighter (kCapAccentBrighten), kCapCentreMix * level),
            c.translated (0.0f, -kCapLightOffset * capR),
            kCapEdge.interpolatedWith (accent, kCapEdgeMix * level), c.translated (0.0f, capR), true);
        capFill.addColour (kCapMidPosition, kCapCentre.interpolatedWith (accent, kCapMidMix * level));
        g.setGradientFill (capFill);
        g.fillEllipse (cap);
    }

    if (shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::black.withAlpha (kPressedShadeAlpha));
        g.fillEllipse (cap);
    }

    // When lit, the rim's opacity climbs from about 0.28 to 0.58 with the level. Hovering affects
    // only the unlit rim, raising it from 0.1 to 0.16.
    g.setColour (lit ? accent.withAlpha (kRimLitAlpha + kRimLitAlphaRange * level)
                     : juce::Colours::white.withAlpha (kRimDarkAlpha + kRimHoverAlpha * hl));
    g.drawEllipse (cap, 1.0f);

    // 9. Specular spot.
    const auto hR = kSpecularRatio * capR;
    if (hR > 0.0f)
    {
        // Up and to the left of the centre, scaled by capR so that it moves with the cap when
        // pressed. The gradient's end point lies diagonally away, 1.41 * hR from the spot, so some
        // white is left at the circle's edge and the spot keeps a visible outline.
        const juce::Point<float> spot{ c.x - kSpecularOffsetX * capR, c.y - kSpecularOffsetY * capR };
        g.setGradientFill (
            juce::ColourGradient (juce::Colours::white.withAlpha (kSpecularAlpha + kSpecularLitAlpha * level),
                                  spot, juce::Colours::transparentWhite, spot.translated (hR, hR), true));
        g.fillEllipse (Shapes::circle (spot, hR));
    }

    // 10. Focus ring, for keyboard focus only.
    if (showFocusRing && hasKeyboardFocus (false))
    {
        // For a 46 px disc the ring is 49 px across, which fits within the 62 px button.
        const auto ringSize = std::max (0.0f, discD + 2.0f * kFocusRingOutset);
        g.setColour (accent.withAlpha (kFocusRingAlpha));
        g.drawEllipse (tx - kFocusRingOutset, ty - kFocusRingOutset, ringSize, ringSize, kFocusRingThickness);
    }
}

//==============================================================================
TolvinModeCard::TolvinModeCard (juce::AudioProcessorValueTreeState& apvtsToUse,
                                const juce::String& parameterIDToUse)
    : apvts (apvtsToUse)
    , parameterID (parameterIDToUse)
{
    // The levels start at their end values so that a new card does not animate. The buttons
    // themselves still hold level 0, and the first timer tick hands the lit one its 1.
    selectedIndex = readSelectedIndex();
    for (int i = 0; i < kButtonCount; ++i)
        levels[(size_t) i] = (i == selectedIndex) ? 1.0f : 0.0f;

    modeSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    modeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addChildComponent (modeSlider);
    modeSlider.onValueChange = [this] { repaint(); };
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, parameterID,
                                                                                         modeSlider);

    for (int i = 0; i < kButtonCount; ++i)
    {
        const auto& info = kButtons[i];
        const auto& choice = Tolvin::choiceOf (info.mode);
        const auto title = Tolvin::textOf (choice.name);
        // paint() draws this upper-case name below the button; the title set further down keeps
        // the choice's own spelling for accessibility.
        auto* button = buttons.add (std::make_unique<ModeButton> (title.toUpperCase(), info.accent));
        button->setTooltip (Tolvin::textOf (choice.tooltip));
        button->setDescription (Tolvin::textOf (choice.tooltip));
        // A click, Return or Space, and a screen reader's press all arrive here.
        button->onClick = [this, i] { select (i); };
        addAndMakeVisible (button);
        button->setTitle (title);
        // Painting uses the level and not the toggle state. The toggle state and radio group let
        // assistive technology report which of the two is selected.
        button->setToggleable (true);
        button->setRadioGroupId (kModeRadioGroupId);
        // Sent with a notification, the change would count as a click and run onClick, and with it
        // select().
        button->setToggleState (i == selectedIndex, juce::dontSendNotification);
    }

    startTimer (Tolvin::kPollIntervalMs);
}

TolvinModeCard::~TolvinModeCard() = default;

bool TolvinModeCard::keyPressed (const juce::KeyPress& key)
{
    // An arrow with a modifier is passed on unused, so shortcuts such as Ctrl+Left can still reach
    // the parent.
    if (key.getModifiers().isAnyModifierKeyDown() || buttons.size() != kButtonCount)
        return false;

    int target = -1;
    if (key.isKeyCode (juce::KeyPress::leftKey))
        target = kVinylButton;
    else if (key.isKeyCode (juce::KeyPress::rightKey))
        target = kTapeButton;
    if (target < 0)
        return false;

    // If the target is already selected this sends nothing, but focus still moves to its button
    // and the key counts as used.
    select (target);
    buttons[target]->grabKeyboardFocus();
    return true;
}

void TolvinModeCard::select (int index)
{
    // One gesture per change, as hosts record undo steps and automation touches by gestures; the
    // mode already selected sends nothing. The parameter itself decides and takes the value: the
    // hidden slider follows a host's change only a moment later.
    auto* parameter = apvts.getParameter (parameterID);
    if (parameter == nullptr || readSelectedIndex() == index)
        return;

    parameter->beginChangeGesture();
    // Hosts work with values from 0 to 1, while the enum's number is in the parameter's own range,
    // hence the conversion. selectedIndex is deliberately not set here: the next tick finds the
    // difference and starts the animation.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (kButtons[index].mode)));
    parameter->endChangeGesture();
}

int TolvinModeCard::readSelectedIndex() const
{
    const auto* value = apvts.getRawParameterValue (parameterID);

    // Without such a parameter the current index is returned, so the timer sees no change and the
    // first button stays selected.
    if (value == nullptr)
        return selectedIndex;

    // Any mode other than tape lights the vinyl button, so exactly one of the two is selected.
    return Tolvin::modeFromValue (value->load()) == Tolvin::DriftMode::tape ? kTapeButton : kVinylButton;
}

//==============================================================================
void TolvinModeCard::timerCallback()
{
    const auto newIndex = readSelectedIndex();

    if (newIndex != selectedIndex)
    {
        // Updated before the levels are computed below, so the fade starts on the same tick that
        // notices the change.
        selectedIndex = newIndex;

        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setToggleState (i == selectedIndex, juce::dontSendNotification);

        repaint();
    }

    auto moved = false;

    for (int i = 0; i < kButtonCount; ++i)
    {
        auto& level = levels[(size_t) i];
        // Only the target depends on the selection. If the mode flips back halfway through a fade,
        // the level turns round from where it is, without a jump.
        const auto target = (i == selectedIndex) ? 1.0f : 0.0f;

        if (std::abs (target - level) >= kSettleDistance)
        {
            level += (target - level) * kLevelStep;

            if (std::abs (target - level) < kSettleDistance)
                level = target;

            moved = true;
        }
    }

    for (int i = 0; i < buttons.size(); ++i)
    {
        auto& level = levels[(size_t) i];
        level = juce::jlimit (0.0f, 1.0f, level);
        auto* button = buttons[i];

        // Small steps wait until they add up; a settled level is always handed over, so the
        // button ends exactly lit or dark.
        const auto settled = (level == 0.0f || level == 1.0f) && button->getLevel() != level;

        // With 0.007 to go a tick moves 0.00175, too little to pass on; after the next one the sum
        // is 0.0031 and the button gets both steps at once.
        if (std::abs (level - button->getLevel()) >= kButtonRepaintDistance || settled)
            button->setLevel (level);
    }

    // The names are drawn by the card from these levels, so the card has to repaint as well as the
    // buttons.
    if (moved)
        repaint();
}

//==============================================================================
void TolvinModeCard::resized()
{
    modeSlider.setBounds ({});

    if (buttons.isEmpty())
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    const auto captionHeight = std::min (h, kCaptionHeight);
    // On a 150 by 120 card the row is 122 wide and starts at x = 14, y = 17 + 33 / 2 = 33 in whole
    // pixels; the cells begin at x = 14 and x = 86.
    const auto rowWidth = std::min (w, kRowMaxWidth);
    auto x = (w - rowWidth) / 2;
    const auto y = captionHeight + (h - captionHeight - kRowHeight) / 2;
    auto remaining = rowWidth;

    for (int i = 0; i < buttons.size(); ++i)
    {
        // A narrow card shortens the row from the right: 80 px gives a full 50 px cell, the 22 px
        // gap and an 8 px second cell. The remainder never goes below zero.
        const auto cellWidth = std::min (remaining, kCellSize);
        // The bounds grow by 6 px on each side, but x and remaining count only the cell. At full
        // size the 22 px gap still leaves 10 px between the two buttons.
        buttons[i]->setBounds (juce::Rectangle<int> (x, y, cellWidth, kCellSize).expanded (kButtonOutset));
        x += cellWidth;
        remaining -= cellWidth;

        if (i + 1 < buttons.size())
        {
            const auto gap = std::min (remaining, kCellGap);
            x += gap;
            remaining -= gap;
        }
    }
}

void TolvinModeCard::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setFont (Fonts::get().medium (kCaptionFontHeight).withExtraKerningFactor (kCaptionKerning));
    g.setColour (PellithPalette::faceplateLabel);
    g.drawText (Tolvin::nameOf (Tolvin::ParamIndex::mode).toUpperCase(), kCaptionInset, kCaptionTop,
                std::max (0, w - 2 * kCaptionInset), std::min (std::max (0, h - kCaptionTop), kCaptionHeight),
                juce::Justification::centred, true);

    if (buttons.isEmpty())
        return;

    g.setFont (Fonts::get().medium (kNameFontHeight).withExtraKerningFactor (kNameKerning));

    for (int i = 0; i < buttons.size(); ++i)
    {
        // Taken from the card's array, which can be slightly ahead of the button's own level while
        // small steps are held back.
        const auto level = levels[(size_t) i];
        const auto bounds = buttons[i]->getBounds();
        g.setColour (PellithPalette::faceplateLabel.interpolatedWith (kButtons[i].accent, level)
                         .withAlpha (kNameMinAlpha + kNameAlphaRange * level));
        // A 62 px button gets a name box of 62 - 12 + 22 = 72 px that starts 5 px to its left, so
        // the box's centre, -5 + 36 = 31, is also the button's. Full-size cells are 72 px apart,
        // so neighbouring boxes meet without overlapping.
        g.drawText (buttons[i]->getName(), bounds.getX() - kNameOffsetX, bounds.getBottom(),
                    std::max (0, bounds.getWidth() - kNameWidthTrim) + kNameWidthExtra, kNameHeight,
                    juce::Justification::centred, true);
    }
}
