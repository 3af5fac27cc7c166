/*
 * Draws the editor's knobs, buttons, check boxes, menu headers, tooltips and focus ring, and
 * registers the palette colours and fonts that the framework's own drawing uses. The framework
 * calls the overrides while painting. The helpers at the top hold no state: drawRotarySlider works
 * out one geometry and one tick layout, then passes both through them from the back layer to the
 * front. Colours come partly straight from the palette and partly through findColour, and only the
 * second kind follow a later setColour. Tooltips are measured in one call and painted in another,
 * so both go through the same text layout.
 */
#include "style/PellithLookAndFeel.h"

#include "style/Fonts.h"
#include "style/PellithPalette.h"
#include "style/Shapes.h"

#include <cmath>

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
// The alpha constants are juce::uint8 on purpose: withAlpha takes either a byte from 0 to 255 or a
// float from 0 to 1, and a plain int would be ambiguous between the two.
constexpr juce::uint8 kTextHighlightAlpha = 0x59;

// Fonts (heights).
constexpr float kTextButtonHeightRatio = 0.6f;
constexpr float kTextButtonMaxFontHeight = 14.0f;
constexpr float kAlertTitleFontHeight = 17.0f;
constexpr float kAlertMessageFontHeight = 14.0f;
constexpr float kAlertFontHeight = 13.0f;
constexpr float kPopupMenuFontHeight = 14.0f;
constexpr float kLabelFontHeight = 13.0f;
constexpr float kSliderTextBoxFontHeight = 13.0f;
constexpr float kSectionHeaderFontHeight = 13.0f;
constexpr float kSectionHeaderKerning = 0.08f;
constexpr int kSectionHeaderIndent = 12;
// Taken off the full width, not the right edge: with the indent of 12, the text box ends 4 pixels
// before the area's right side.
constexpr int kSectionHeaderWidthTrim = 16;
constexpr float kSectionHeaderHeightRatio = 0.8f;

// Knob: ticks.
constexpr float kKnobMargin = 6.0f;
constexpr double kMaxSteppedSteps = 5.0;
constexpr int kContinuousTickIntervals = 11;
// Measured outwards from the body's edge. The track is centred 1.3 out and 1.7 thick, so it ends
// at 2.15, and ticks starting at 2.5 stay just clear of it. Changing the track's offset or
// thickness can close that gap.
constexpr float kTickInnerOffset = 2.5f;
constexpr float kSteppedTickOuterOffset = 8.5f;
constexpr float kContinuousTickOuterOffset = 6.0f;
constexpr juce::uint8 kSteppedIdleTickAlpha = 0xB2;
constexpr juce::uint8 kContinuousIdleTickAlpha = 0x8C;
constexpr juce::uint8 kSelectedTickAlpha = 0xF2;
constexpr float kContinuousTickThickness = 1.0f;
constexpr float kSteppedTickThickness = 1.6f;
constexpr float kSelectedTickThickness = 2.2f;

// Knob: track and value arc.
constexpr float kTrackOffset = 1.3f;
constexpr int kArcSegments = 40;
constexpr float kTrackThickness = 1.7f;
constexpr juce::uint8 kTrackAlpha = 0x80;
constexpr juce::uint8 kValueArcAlpha = 0xD9;

// Knob: shadow, body and rim (fractions of the radius where not in pixels).
constexpr float kShadowGrowth = 0.085f;
constexpr float kShadowOffsetX = 0.055f;
constexpr float kShadowOffsetY = 0.085f;
constexpr juce::uint8 kShadowCentreAlpha = 0x66;
constexpr juce::uint8 kShadowMidAlpha = 0x33;
constexpr double kShadowMidPosition = 0.74;
const juce::Colour kBodyTop{ 0xFF2E3035 };
const juce::Colour kBodyMid{ 0xFF1D1E22 };
const juce::Colour kBodyBottom{ 0xFF0D0E10 };
constexpr double kBodyMidPosition = 0.52;
constexpr float kRimInset = 0.3f;
// Rim and glint angles count clockwise from twelve o'clock, as makeHighlightArc expects, so this
// one is about 214 degrees. They can't be mixed with slider angles, which pointAt counts from
// three o'clock.
constexpr float kRimFrom = 1.19f * kPi;
constexpr float kRimTo = 1.51f * kPi;
constexpr juce::uint8 kRimAlpha = 0x30;
constexpr float kRimThickness = 1.4f;

// Knob: cap.
constexpr float kCapMinInset = 2.0f;
constexpr float kCapInsetRatio = 0.075f;
constexpr float kCapLightX = -0.28f;
constexpr float kCapLightY = -0.36f;
constexpr float kCapFarX = 0.5f;
constexpr float kCapFarY = 0.6f;
const juce::Colour kCapLight{ 0xFF3A3C42 };
const juce::Colour kCapMid{ 0xFF131418 };
const juce::Colour kCapDark{ 0xFF050607 };
constexpr double kCapMidPosition = 0.45;
constexpr juce::uint8 kCapEdgeAlpha = 0x73;
constexpr float kCapEdgeThickness = 1.0f;
constexpr float kGlintInset = 1.6f;
constexpr float kGlintFrom = 0.15f * kPi;
constexpr float kGlintTo = 0.62f * kPi;
constexpr juce::uint8 kGlintAlpha = 0x0D;
constexpr float kGlintThickness = 1.1f;

// Knob: pointer and hub.
constexpr float kSteppedPointerInner = 4.8f;
constexpr float kContinuousPointerInnerRatio = 0.18f;
constexpr float kPointerOuterInset = 4.5f;
constexpr juce::uint8 kSteppedPointerAlpha = 0xFF;
constexpr juce::uint8 kContinuousPointerAlpha = 0xF2;
constexpr float kSteppedPointerThickness = 2.8f;
constexpr float kContinuousPointerThickness = 2.4f;
constexpr float kHubRadius = 4.8f;
constexpr float kHubGlowRadius = 5.208f;
constexpr float kHubDotRadius = 2.976f;
constexpr juce::uint8 kHubGlowAlpha = 0x29;
constexpr juce::uint8 kHubDotAlpha = 0xEB;

// Toggle buttons.
constexpr float kSwitchCorner = 6.0f;
constexpr float kSwitchOnThickness = 1.5f;
constexpr float kSwitchOffThickness = 1.0f;
constexpr float kSwitchHoverBrighten = 0.35f;
constexpr float kSwitchFontHeight = 9.0f;
constexpr float kSwitchKerning = 0.1f;
constexpr const char* kSwitchText = "BYPASS";
constexpr float kCheckBoxMaxSize = 16.0f;
constexpr float kCheckBoxCorner = 3.0f;
constexpr float kCheckBoxThickness = 1.2f;
constexpr float kCheckBoxHoverBrighten = 0.3f;
constexpr float kCheckMarkInset = 3.0f;
constexpr float kCheckMarkCorner = 2.0f;
constexpr float kCheckBoxTextGap = 6.0f;
constexpr float kCheckBoxFontHeight = 13.0f;

// Text buttons.
constexpr float kButtonCorner = 4.02f;
constexpr float kButtonHoverBrighten = 0.2f;
constexpr float kButtonOutlineThickness = 1.0f;

// Tooltips.
constexpr float kTooltipFontHeight = 13.0f;
constexpr float kTooltipMaxWidth = 400.0f;
// Total padding, both sides together: 14 leaves 7 pixels left and right of the text, and the 6
// below leaves 3 above and 3 beneath.
constexpr float kTooltipPadX = 14.0f;
constexpr float kTooltipPadY = 6.0f;
constexpr int kTooltipGapLeft = 12;  // when opening to the left of the pointer
constexpr int kTooltipGapRight = 24; // clears the pointer when opening to its right
constexpr int kTooltipGapY = 6;
constexpr float kTooltipCorner = 5.0f;
constexpr float kTooltipOutlineThickness = 1.0f;

// Angle zero lies at three o'clock and, because y grows downwards, angles grow clockwise: half of
// pi gives the point straight below the centre. Sliders drawn here need their rotary angles in
// this convention, a quarter turn away from the framework's arcs.
juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle) };
}

// A circular arc from one angle to another as straight segments; angles as the slider passes them.
juce::Path makeArc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path path;
    path.startNewSubPath (pointAt (centre, radius, from));

    // Counting from 1 to kArcSegments inclusive makes the last point land on the end angle. Over a
    // sweep of 270 degrees each segment covers 6.75 degrees, which at a radius of 35 strays from
    // the true circle by less than a tenth of a pixel.
    for (int j = 1; j <= kArcSegments; ++j)
        path.lineTo (pointAt (centre, radius, from + (float) j / (float) kArcSegments * (to - from)));

    return path;
}

// A highlight arc in the framework's angle convention (clockwise from twelve o'clock).
juce::Path makeHighlightArc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path path;

    // A knob too small for the highlight gets none, rather than one mirrored through the centre.
    if (radius > 0.0f)
        path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);

    return path;
}

// Lets callers pass a path without checking it first: makeHighlightArc returns an empty one for a
// tiny knob, and that is skipped here. The colour must already be set on the graphics context.
void strokeIfVisible (juce::Graphics& g, const juce::Path& path, float thickness)
{
    if (!g.getClipBounds().isEmpty() && !path.isEmpty())
        g.strokePath (
            path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

// The measurements shared by all the knob layers, worked out once per paint so that they stay
// concentric. d is the body's diameter and r is half of it.
struct KnobGeometry
{
    juce::Rectangle<float> square; // the knob body, d × d
    juce::Point<float> centre;
    float d = 0.0f;
    float r = 0.0f;
};

// Fits the largest circle into the area after taking the margin off each side, and centres it. An
// area of 80 by 100 becomes 68 by 88, so d is 68 and r is 34. An area less than 12 pixels across
// gives d = 0, since reduced() stops at zero, and the later layers test for that.
KnobGeometry knobGeometry (int x, int y, int width, int height)
{
    auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (kKnobMargin);
    KnobGeometry k;
    k.d = std::min (area.getWidth(), area.getHeight());
    k.r = k.d * 0.5f;
    k.square = Shapes::circle (area.getCentre(), k.r);
    k.centre = { k.square.getX() + k.r, k.square.getY() + k.r };
    return k;
}

// Draws one tick at each end of the sweep and the rest evenly between, so there is one more tick
// than intervals. With 3 intervals over 270 degrees the ticks are 90 degrees apart. getKnobTicks
// returns at least one interval, which keeps the division below valid.
void drawKnobTicks (juce::Graphics& g, const KnobGeometry& k, const PellithLookAndFeel::KnobTicks& ticks,
                    float start, float range, juce::Colour fill)
{
    const auto outer = k.r + (ticks.stepped ? kSteppedTickOuterOffset : kContinuousTickOuterOffset);
    const auto idleColour = PellithPalette::textMuted.withAlpha (ticks.stepped ? kSteppedIdleTickAlpha
                                                                               : kContinuousIdleTickAlpha);

    for (int i = 0; i <= ticks.intervals; ++i)
    {
        const auto angle = start + (float) i / (float) ticks.intervals * range;
        // For a continuous knob selectedTick is -1, which no index matches, so all of its ticks
        // take the idle colour.
        const auto selected = (i == ticks.selectedTick);
        const auto thickness = !ticks.stepped ? kContinuousTickThickness
                               : selected     ? kSelectedTickThickness
                                              : kSteppedTickThickness;

        g.setColour (selected ? fill.withAlpha (kSelectedTickAlpha) : idleColour);
        g.drawLine (juce::Line<float> (pointAt (k.centre, k.r + kTickInnerOffset, angle),
                                       pointAt (k.centre, outer, angle)),
                    thickness);
    }
}

void drawKnobShadowAndBody (juce::Graphics& g, const KnobGeometry& k)
{
    const auto shadowRadius = k.r + kShadowGrowth * k.r;

    if (shadowRadius > 0.0f)
    {
        const juce::Point<float> shadowCentre{ k.centre.x + kShadowOffsetX * k.r,
                                               k.centre.y + kShadowOffsetY * k.r };
        // In a radial gradient the second point only sets the radius, so it is placed one shadow
        // radius to the right. The colour fades to fully transparent there, which leaves no hard
        // rim where the ellipse ends.
        juce::ColourGradient shadow (juce::Colours::black.withAlpha (kShadowCentreAlpha), shadowCentre,
                                     juce::Colours::transparentBlack,
                                     shadowCentre.translated (shadowRadius, 0.0f), true);
        shadow.addColour (kShadowMidPosition, juce::Colours::black.withAlpha (kShadowMidAlpha));
        g.setGradientFill (shadow);
        g.fillEllipse (Shapes::circle (shadowCentre, shadowRadius));
    }

    if (k.d > 0.0f)
    {
        // A vertical gradient: both points share the centre's x and run from the top to the bottom
        // of the body. The middle colour is added afterwards, as a stop between the two ends.
        juce::ColourGradient body (kBodyTop, k.centre.x, k.square.getY(), kBodyBottom, k.centre.x,
                                   k.square.getBottom(), false);
        body.addColour (kBodyMidPosition, kBodyMid);
        g.setGradientFill (body);
        g.fillEllipse (k.square);
    }

    g.setColour (juce::Colours::white.withAlpha (kRimAlpha));
    strokeIfVisible (g, makeHighlightArc (k.centre, k.r - kRimInset, kRimFrom, kRimTo), kRimThickness);
}

void drawKnobCap (juce::Graphics& g, const KnobGeometry& k)
{
    // The ring of body left visible around the cap grows with the knob but is never thinner than 2
    // pixels. At r = 34 it is 2.55; below a radius of about 26.7 the minimum takes over.
    const auto inset = std::max (kCapMinInset, kCapInsetRatio * k.r);
    const auto capD = std::max (0.0f, k.d - 2.0f * inset);
    const auto capR = capD * 0.5f;
    const juce::Rectangle<float> cap{ k.square.getX() + inset, k.square.getY() + inset, capD, capD };

    if (capD > 0.0f)
    {
        // The light's centre is moved up and to the left of the cap's middle, and the second point
        // towards the lower right sets how far the fade reaches. Both offsets are fractions of the
        // cap's radius, so the shading looks the same at any size.
        juce::ColourGradient fill (kCapLight, k.centre.translated (kCapLightX * capR, kCapLightY * capR),
                                   kCapDark, k.centre.translated (kCapFarX * capR, kCapFarY * capR), true);
        fill.addColour (kCapMidPosition, kCapMid);
        g.setGradientFill (fill);
        g.fillEllipse (cap);

        // One pixel smaller and moved in by half a pixel, because the outline is centred on its
        // path: this keeps the 1 pixel stroke inside the cap's edge.
        const auto edgeSize = std::max (0.0f, capD - 1.0f);
        g.setColour (juce::Colours::black.withAlpha (kCapEdgeAlpha));
        g.drawEllipse ({ cap.getX() + 0.5f, cap.getY() + 0.5f, edgeSize, edgeSize }, kCapEdgeThickness);
    }

    // Needs no size test here: when the cap's radius is 1.6 or less, makeHighlightArc gives an
    // empty path and nothing is stroked.
    g.setColour (juce::Colours::white.withAlpha (kGlintAlpha));
    strokeIfVisible (g, makeHighlightArc (k.centre, capR - kGlintInset, kGlintFrom, kGlintTo),
                     kGlintThickness);
}

void drawKnobPointerAndHub (juce::Graphics& g, const KnobGeometry& k, bool stepped, float valueAngle,
                            juce::Colour fill)
{
    const auto inner = stepped ? kSteppedPointerInner : kContinuousPointerInnerRatio * k.r;
    g.setColour (juce::Colours::white.withAlpha (stepped ? kSteppedPointerAlpha : kContinuousPointerAlpha));
    g.drawLine (juce::Line<float> (pointAt (k.centre, inner, valueAngle),
                                   pointAt (k.centre, k.r - kPointerOuterInset, valueAngle)),
                stepped ? kSteppedPointerThickness : kContinuousPointerThickness);

    g.setColour (PellithPalette::knobHub);
    g.fillEllipse (Shapes::circle (k.centre, kHubRadius));
    // The glow is slightly wider than the hub and mostly transparent, so it tints the hub and a
    // thin ring around it. The dot then goes on top at nearly full strength.
    g.setColour (fill.withAlpha (kHubGlowAlpha));
    g.fillEllipse (Shapes::circle (k.centre, kHubGlowRadius));
    g.setColour (fill.withAlpha (kHubDotAlpha));
    g.fillEllipse (Shapes::circle (k.centre, kHubDotRadius));
}

void drawCentredLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    // The last argument cuts text that is too wide short with an ellipsis.
    g.drawText (text, area, juce::Justification::centred, true);
}
}

PellithLookAndFeel::PellithLookAndFeel()
{
    using P = juce::PopupMenu;
    using TE = juce::TextEditor;

    // These are defaults: a component that sets one of these ids on itself still wins when the
    // colour is looked up through it. Tooltip colours are not set here, so the tooltip code gets
    // the base class's until they are set on this object.
    setColour (juce::ResizableWindow::backgroundColourId, PellithPalette::backgroundOuter);
    setColour (juce::Slider::textBoxTextColourId, PellithPalette::textPrimary);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, PellithPalette::textPrimary);
    setColour (juce::ToggleButton::textColourId, PellithPalette::textPrimary);
    setColour (juce::TextButton::textColourOffId, PellithPalette::textPrimary);
    setColour (juce::TextButton::textColourOnId, PellithPalette::backgroundOuter);
    setColour (juce::TextButton::buttonColourId, PellithPalette::backgroundPanel);
    setColour (juce::TextButton::buttonOnColourId, PellithPalette::accent);
    setColour (juce::ComboBox::backgroundColourId, PellithPalette::backgroundPanel);
    setColour (juce::ComboBox::outlineColourId, PellithPalette::borderIdle);
    setColour (juce::ComboBox::textColourId, PellithPalette::textPrimary);
    setColour (P::backgroundColourId, PellithPalette::backgroundPanel);
    setColour (P::textColourId, PellithPalette::textPrimary);
    setColour (P::headerTextColourId, PellithPalette::faceplateLabel);
    setColour (P::highlightedBackgroundColourId, PellithPalette::borderIdle);
    setColour (P::highlightedTextColourId, PellithPalette::textPrimary);
    setColour (juce::AlertWindow::backgroundColourId, PellithPalette::backgroundOuter);
    setColour (juce::AlertWindow::outlineColourId, PellithPalette::borderIdle);
    setColour (juce::AlertWindow::textColourId, PellithPalette::textPrimary);
    setColour (TE::backgroundColourId, PellithPalette::backgroundPanel);
    setColour (TE::textColourId, PellithPalette::textPrimary);
    setColour (TE::outlineColourId, PellithPalette::borderIdle);
    setColour (TE::focusedOutlineColourId, PellithPalette::accent);
    // Partly transparent, so that selected text stays readable through the highlight.
    setColour (TE::highlightColourId, PellithPalette::accent.withAlpha (kTextHighlightAlpha));
    setColour (juce::Slider::rotarySliderFillColourId, PellithPalette::knobNeutral);

    // The value arc's colour belongs to this object and not to a slider id, so giving one slider
    // its own fill colour changes its selected tick and hub but not its arc.
    valueArcColour = PellithPalette::knobNeutral;
}

PellithLookAndFeel::~PellithLookAndFeel() = default;

//==============================================================================
juce::Font PellithLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font follows the button's height up to a limit: a height of 20 gives 12, while 24 would
    // give 14.4 and is held at 14.
    return Fonts::get().medium (
        std::min (kTextButtonHeightRatio * (float) buttonHeight, kTextButtonMaxFontHeight));
}

juce::Font PellithLookAndFeel::getAlertWindowTitleFont()
{
    return Fonts::get().medium (kAlertTitleFontHeight);
}
juce::Font PellithLookAndFeel::getAlertWindowMessageFont()
{
    return Fonts::get().regular (kAlertMessageFontHeight);
}
juce::Font PellithLookAndFeel::getAlertWindowFont()
{
    return Fonts::get().regular (kAlertFontHeight);
}
juce::Font PellithLookAndFeel::getPopupMenuFont()
{
    return Fonts::get().regular (kPopupMenuFontHeight);
}
// The label passed in is not consulted, so the answer is the same for each label.
juce::Font PellithLookAndFeel::getLabelFont (juce::Label&)
{
    return Fonts::get().regular (kLabelFontHeight);
}

//==============================================================================
void PellithLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted,
                                               bool shouldDrawButtonAsDown)
{
    const auto on = button.getToggleState();
    // Half a pixel in on each side, so a 1 pixel outline fills whole pixels instead of being
    // blurred or cut by the button's edge. The size is held at zero for a button less than a pixel
    // wide or high.
    const auto rect = juce::Rectangle<float> (0.5f, 0.5f, std::max (0.0f, (float) button.getWidth() - 1.0f),
                                              std::max (0.0f, (float) button.getHeight() - 1.0f));

    // Being on takes precedence: hover and press brighten only a button that is off. The colour
    // passed in by the framework is ignored, so setting a button's own background colour id has no
    // effect on this fill.
    const auto fill = (!on && (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown))
                          ? PellithPalette::borderIdle.brighter (kButtonHoverBrighten)
                      : on ? PellithPalette::accent
                           : PellithPalette::backgroundPanel;

    g.setColour (fill);
    g.fillRoundedRectangle (rect, kButtonCorner);
    g.setColour (PellithPalette::borderIdle);
    g.drawRoundedRectangle (rect, kButtonCorner, kButtonOutlineThickness);
}

//==============================================================================
void PellithLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool shouldDrawButtonAsHighlighted, bool)
{
    // A toggle button is drawn as a check box unless this property has been set to true on it.
    // Setting the property does not repaint the button by itself.
    if (static_cast<bool> (button.getProperties().getWithDefault (bypassStyleProperty, false)))
        drawBypassSwitch (g, button, shouldDrawButtonAsHighlighted);
    else
        drawCheckBox (g, button, shouldDrawButtonAsHighlighted);
}

void PellithLookAndFeel::drawBypassSwitch (juce::Graphics& g, juce::ToggleButton& button, bool highlighted)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto on = button.getToggleState();

    g.setColour (PellithPalette::backgroundPanel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, kSwitchCorner);

    const auto outline = on            ? PellithPalette::accent
                         : highlighted ? PellithPalette::borderIdle.brighter (kSwitchHoverBrighten)
                                       : PellithPalette::borderIdle;
    g.setColour (outline);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), kSwitchCorner,
                            on ? kSwitchOnThickness : kSwitchOffThickness);

    // Always the same word: the switch names the function, not the button.
    g.setColour (on ? PellithPalette::accent : PellithPalette::textMuted);
    g.setFont (Fonts::get().medium (kSwitchFontHeight).withExtraKerningFactor (kSwitchKerning));
    drawCentredLine (g, kSwitchText, { 0.0f, 0.0f, w, h });
}

void PellithLookAndFeel::drawCheckBox (juce::Graphics& g, juce::ToggleButton& button, bool highlighted)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto s = std::min (h, kCheckBoxMaxSize);
    // The box keeps its size even when the button is narrower: 120 by 24 gives a 16 pixel box at x
    // = 0, y = 4, while a width of 10 puts it at x = -3, so it is cut equally on both sides.
    const auto stripWidth = std::min (w, s);
    const juce::Rectangle<float> box{ (stripWidth - s) * 0.5f, (h - s) * 0.5f, s, s };

    g.setColour (PellithPalette::borderIdle);
    g.drawRoundedRectangle (box, kCheckBoxCorner, kCheckBoxThickness);

    // Hovering over an empty box previews the mark in a greyer colour; a ticked box keeps the
    // accent colour.
    if (button.getToggleState() || highlighted)
    {
        const auto markSize = std::max (0.0f, s - 2.0f * kCheckMarkInset);
        g.setColour (button.getToggleState() ? PellithPalette::accent
                                             : PellithPalette::borderIdle.brighter (kCheckBoxHoverBrighten));
        g.fillRoundedRectangle (box.getX() + kCheckMarkInset, box.getY() + kCheckMarkInset, markSize,
                                markSize, kCheckMarkCorner);
    }

    const auto rest = w - stripWidth;
    // The gap never exceeds the room left, so the text width can't go negative. For a width of 120
    // the text starts at 22 and is 98 wide; with no room left, both gap and width are 0.
    const auto gap = std::min (rest, kCheckBoxTextGap);
    g.setColour (button.isEnabled() ? PellithPalette::textPrimary : PellithPalette::textMuted);
    g.setFont (Fonts::get().regular (kCheckBoxFontHeight));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (stripWidth + gap, 0.0f, rest - gap, h),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void PellithLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    // The text sits at the bottom of the upper 80 percent of the area, leaving space before the
    // first item. It is kept to one line, and the final zero asks for the framework's default
    // limit on squeezing it.
    g.setFont (Fonts::get().medium (kSectionHeaderFontHeight).withExtraKerningFactor (kSectionHeaderKerning));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName,
                      { area.getX() + kSectionHeaderIndent, area.getY(),
                        area.getWidth() - kSectionHeaderWidthTrim,
                        (int) ((float) area.getHeight() * kSectionHeaderHeightRatio) },
                      juce::Justification::bottomLeft, 1, 0.0f);
}

//==============================================================================
PellithLookAndFeel::KnobTicks PellithLookAndFeel::getKnobTicks (double minimum, double maximum,
                                                                double interval, float sliderPosProportional)
{
    // Decides whether a knob has a few fixed positions. A range of 0 to 3 in steps of 1 has ratio
    // 3: 3 intervals, so 4 ticks, and a position of 0.667 selects tick 2. An interval of zero
    // means a continuous slider.
    if (interval > 0.0)
    {
        // Rounded as std::lround does (halves away from zero); the bounds keep the cast in range.
        const auto ratio = (maximum - minimum) / interval;

        // The limits match the rounding: 0.5 rounds up to 1, so there are never zero steps, and
        // 5.5 is left out because it would round to 6. A NaN or infinite ratio fails the test and
        // is treated as continuous.
        if (ratio >= 0.5 && ratio < kMaxSteppedSteps + 0.5)
        {
            const auto steps = (int) std::lround (ratio);
            // The position is a proportion from 0 to 1 and is taken to be linear over the range,
            // so that multiplying by the steps gives the tick's index.
            return { true, steps, (int) std::lround ((double) steps * (double) sliderPosProportional) };
        }
    }

    return { false, kContinuousTickIntervals, -1 };
}

// Layers are painted from back to front: ticks, track, value arc, shadow and body, cap, then
// pointer and hub. The shadow must follow the track to fall across it. With angles from 0.75 pi to
// 2.25 pi, a position of 0.5 gives 1.5 pi, which points straight up.
void PellithLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider)
{
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const auto k = knobGeometry (x, y, width, height);
    const auto range = rotaryEndAngle - rotaryStartAngle;
    const auto valueAngle = rotaryStartAngle + sliderPosProportional * range;
    const auto ticks =
        getKnobTicks (slider.getMinimum(), slider.getMaximum(), slider.getInterval(), sliderPosProportional);

    drawKnobTicks (g, k, ticks, rotaryStartAngle, range, fill);

    g.setColour (PellithPalette::borderIdle.withAlpha (kTrackAlpha));
    strokeIfVisible (g, makeArc (k.centre, k.r + kTrackOffset, rotaryStartAngle, rotaryEndAngle),
                     kTrackThickness);

    // Only continuous knobs get a value arc; on a stepped one the highlighted tick marks the
    // value. It uses the track's radius and thickness, so it covers the track exactly up to the
    // pointer's angle.
    if (!ticks.stepped)
    {
        g.setColour (valueArcColour.withAlpha (kValueArcAlpha));
        strokeIfVisible (g, makeArc (k.centre, k.r + kTrackOffset, rotaryStartAngle, valueAngle),
                         kTrackThickness);
    }

    drawKnobShadowAndBody (g, k);
    drawKnobCap (g, k);
    drawKnobPointerAndHub (g, k, ticks.stepped, valueAngle, fill);
}

//==============================================================================
juce::Label* PellithLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class makes the label and copies the slider's colours into it, so the changes below
    // must come after this call to last. The slider takes ownership of the returned label.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (Fonts::monospace (kSliderTextBoxFontHeight));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The TextEditor colours apply while the value is being typed: the box gains a background and
    // outline then, and has neither when idle.
    label->setColour (juce::TextEditor::backgroundColourId, PellithPalette::backgroundPanel);
    label->setColour (juce::TextEditor::outlineColourId, PellithPalette::borderIdle);
    label->setColour (juce::TextEditor::focusedOutlineColourId, PellithPalette::accent);
    return label;
}

//==============================================================================
juce::TextLayout PellithLookAndFeel::layoutTooltipText (const juce::String& text) const
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, Fonts::get().medium (kTooltipFontHeight),
                       findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, kTooltipMaxWidth);
    return layout;
}

// Compares the pointer with the middle of the parent area, counting the area's own origin, which
// need not be zero. In an area 1000 wide starting at 0, a tip 114 wide with the pointer at 900
// opens at 774 and ends 12 pixels short of it; with the pointer at 100 it opens at 124.
juce::Rectangle<int> PellithLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                           juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText);
    const auto w = (int) (layout.getWidth() + kTooltipPadX);
    const auto h = (int) (layout.getHeight() + kTooltipPadY);

    // Open away from the nearer edges, so the tip stays beside the pointer rather than under it.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2
                       ? screenPos.x - (w + kTooltipGapLeft)
                       : screenPos.x + kTooltipGapRight;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2
                       ? screenPos.y - (h + kTooltipGapY)
                       : screenPos.y + kTooltipGapY;

    // The last step, since either choice may still run over an edge. It moves the tip back inside,
    // and shrinks it only if it is larger than the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void PellithLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, kTooltipCorner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), kTooltipCorner,
                            kTooltipOutlineThickness);

    // The layout's centred justification places the text in the middle of the full window, which
    // is what turns the added padding into equal margins.
    layoutTooltipText (text).draw (g, { 0.0f, 0.0f, w, h });
}

void PellithLookAndFeel::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    // Half the line's thickness, so the whole stroke falls inside the bounds and is not cut off by
    // a component's edge.
    constexpr float kInset = 0.6f;
    constexpr float kCorner = 3.0f;
    constexpr float kThickness = 1.2f;
    constexpr juce::uint8 kAlpha = 0x8C;

    g.setColour (PellithPalette::faceplateLabel.withAlpha (kAlpha));
    g.drawRoundedRectangle (bounds.getX() + kInset, bounds.getY() + kInset,
                            juce::jmax (0.0f, bounds.getWidth() - 2.0f * kInset),
                            juce::jmax (0.0f, bounds.getHeight() - 2.0f * kInset), kCorner, kThickness);
}
