// The look-and-feel: its colour table and fonts, the knob's stepped/continuous decision and its
// drawing at degenerate sizes, the two toggle styles and tooltip placement.
#include "common/PixelCompare.h"
#include "style/Fonts.h"
#include "style/PellithLookAndFeel.h"
#include "style/PellithPalette.h"

#include <gtest/gtest.h>

namespace
{
using TolvinTest::samePixels;
using TolvinTest::snapshot;

// Counts fully opaque pixels whose red, green and blue each lie within the tolerance, ends
// included: with tolerance 8, a channel of 100 accepts 92 to 108. Blended edges that are partly
// transparent are left out.
int countPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() == 0xFF && std::abs (p.getRed() - colour.getRed()) <= tolerance &&
                std::abs (p.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }

    return count;
}

// Pixels nearer the text colour than the switch's panel colour.
int countTextPixels (const juce::Image& image, juce::Colour text)
{
    // Sum of the three channel differences, with alpha ignored. The channels are promoted to int
    // before the subtraction, so a negative difference does not wrap. A pixel equally far from
    // both colours is not counted as text, because the comparison below is strict.
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
               std::abs (a.getBlue() - b.getBlue());
    };

    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (distance (image.getPixelAt (x, y), text) <
                distance (image.getPixelAt (x, y), PellithPalette::backgroundPanel))
                ++count;

    return count;
}

// One row of the table: the name labels a failure, and the other two are the colour id to look up
// and the colour it must give.
struct ColourTableCase
{
    const char* name;
    int colourId;
    juce::Colour expected;
};

const ColourTableCase kColourTable[] = {
    { "window background", juce::ResizableWindow::backgroundColourId, PellithPalette::backgroundOuter },
    { "slider text", juce::Slider::textBoxTextColourId, PellithPalette::textPrimary },
    { "slider text box", juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
    { "slider text outline", juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
    { "label text", juce::Label::textColourId, PellithPalette::textPrimary },
    { "toggle text", juce::ToggleButton::textColourId, PellithPalette::textPrimary },
    { "button text off", juce::TextButton::textColourOffId, PellithPalette::textPrimary },
    { "button text on", juce::TextButton::textColourOnId, PellithPalette::backgroundOuter },
    { "button", juce::TextButton::buttonColourId, PellithPalette::backgroundPanel },
    { "button on", juce::TextButton::buttonOnColourId, PellithPalette::accent },
    { "combo background", juce::ComboBox::backgroundColourId, PellithPalette::backgroundPanel },
    { "combo outline", juce::ComboBox::outlineColourId, PellithPalette::borderIdle },
    { "combo text", juce::ComboBox::textColourId, PellithPalette::textPrimary },
    { "menu background", juce::PopupMenu::backgroundColourId, PellithPalette::backgroundPanel },
    { "menu text", juce::PopupMenu::textColourId, PellithPalette::textPrimary },
    { "menu header", juce::PopupMenu::headerTextColourId, PellithPalette::faceplateLabel },
    { "menu highlight", juce::PopupMenu::highlightedBackgroundColourId, PellithPalette::borderIdle },
    { "menu highlighted text", juce::PopupMenu::highlightedTextColourId, PellithPalette::textPrimary },
    { "alert background", juce::AlertWindow::backgroundColourId, PellithPalette::backgroundOuter },
    { "alert outline", juce::AlertWindow::outlineColourId, PellithPalette::borderIdle },
    { "alert text", juce::AlertWindow::textColourId, PellithPalette::textPrimary },
    { "editor background", juce::TextEditor::backgroundColourId, PellithPalette::backgroundPanel },
    { "editor text", juce::TextEditor::textColourId, PellithPalette::textPrimary },
    { "editor outline", juce::TextEditor::outlineColourId, PellithPalette::borderIdle },
    { "editor focused outline", juce::TextEditor::focusedOutlineColourId, PellithPalette::accent },
    { "editor highlight", juce::TextEditor::highlightColourId,
      PellithPalette::accent.withAlpha ((juce::uint8) 0x59) },
    { "knob fill", juce::Slider::rotarySliderFillColourId, PellithPalette::knobNeutral },
};
}

TEST (LookAndFeel, ColourTableUsesThePalette)
{
    PellithLookAndFeel lnf;

    for (const auto& c : kColourTable)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (lnf.findColour (c.colourId), c.expected);
    }
}

TEST (LookAndFeel, TooltipColoursKeepTheDarkSchemeDefaults)
{
    PellithLookAndFeel lnf;
    // An unmodified LookAndFeel_V4 supplies the expected values, so the test follows the library's
    // defaults instead of repeating them as numbers.
    juce::LookAndFeel_V4 base;

    for (auto id : { juce::TooltipWindow::backgroundColourId, juce::TooltipWindow::textColourId,
                     juce::TooltipWindow::outlineColourId })
        EXPECT_EQ (lnf.findColour (id), base.findColour (id)) << id;
}

TEST (LookAndFeel, FontsComeFromTheEmbeddedFaces)
{
    PellithLookAndFeel lnf;
    juce::TextButton button;
    juce::Label label;
    // These pointers serve only for identity comparison. Two fonts with the same typeface name but
    // separate face objects would fail the test.
    const auto* regular = Fonts::get().getRegularTypeface().get();
    const auto* medium = Fonts::get().getMediumTypeface().get();

    struct FontCase
    {
        const char* name;
        juce::Font font;
        float height;
        const juce::Typeface* face;
    };

    // The two button rows show that the font height depends on the button's height: 30 px gives 14
    // and 20 px gives 12, both in the medium face.
    const FontCase cases[] = {
        { "text button 30 px", lnf.getTextButtonFont (button, 30), 14.0f, medium },
        { "text button 20 px", lnf.getTextButtonFont (button, 20), 12.0f, medium },
        { "alert title", lnf.getAlertWindowTitleFont(), 17.0f, medium },
        { "alert message", lnf.getAlertWindowMessageFont(), 14.0f, regular },
        { "alert window", lnf.getAlertWindowFont(), 13.0f, regular },
        { "popup menu", lnf.getPopupMenuFont(), 14.0f, regular },
        { "label", lnf.getLabelFont (label), 13.0f, regular },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.getTypefacePtr().get(), c.face);
    }
}

TEST (LookAndFeel, SliderTextBoxUsesTheMonospacedFont)
{
    PellithLookAndFeel lnf;
    juce::Slider slider;
    // createSliderTextBox() hands over a newly allocated label that the caller owns, so the
    // unique_ptr must take it to have it deleted.
    std::unique_ptr<juce::Label> box (lnf.createSliderTextBox (slider));

    EXPECT_EQ (box->getFont().getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 13.0f);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->findColour (juce::TextEditor::focusedOutlineColourId), PellithPalette::accent);
}

TEST (LookAndFeel, KnobIsSteppedOnlyForOneToFiveSteps)
{
    // position is the knob's place along its travel, from 0 to 1, not a value in the range. ticks
    // counts marks, which is one more than the intervals between them, and selected is -1 when the
    // knob is continuous.
    struct Case
    {
        double minimum, maximum, interval;
        float position;
        bool stepped;
        int ticks;
        int selected;
    };

    // The step count is the range divided by the interval, rounded. A range of 5 with interval 1
    // at position 0.4 gives five steps and tick 0.4 × 5 = 2, while 0.4 / 1 rounds to 0 steps and
    // is continuous. The last row gives 1e60, so the limit has to be tested before any conversion
    // to an integer, which would be undefined for such a value.
    const Case cases[] = {
        { 0.0, 3.0, 1.0, 0.0f, true, 4, 0 }, // a four-position switch
        { 0.0, 3.0, 1.0, 0.5f, true, 4, 2 }, // 1.5 rounds away from zero
        { 0.0, 3.0, 1.0, 1.0f, true, 4, 3 },       { 0.0, 1.0, 1.0, 1.0f, true, 2, 1 }, // a two-way choice
        { 0.0, 5.0, 1.0, 0.4f, true, 6, 2 },       // five steps: the most a stepped knob has
        { 0.0, 6.0, 1.0, 0.5f, false, 12, -1 },    // six steps: continuous
        { 0.0, 0.4, 1.0, 0.0f, false, 12, -1 },    // rounds to no step
        { 0.0, 100.0, 0.0, 0.3f, false, 12, -1 },  // no interval
        { 0.0, 100.0, 0.1, 0.3f, false, 12, -1 },  // a fine step
        { 0.0, 1e30, 1e-30, 0.3f, false, 12, -1 }, // a step count beyond any integer
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.minimum << ".." << c.maximum << " step " << c.interval);
        const auto ticks = PellithLookAndFeel::getKnobTicks (c.minimum, c.maximum, c.interval, c.position);
        EXPECT_EQ (ticks.stepped, c.stepped);
        // getKnobTicks() reports intervals, so a four-position switch returns 3 and a continuous
        // knob returns 11 for its 12 marks.
        EXPECT_EQ (ticks.intervals + 1, c.ticks);
        EXPECT_EQ (ticks.selectedTick, c.selected);
    }
}

TEST (LookAndFeel, TinyKnobsStillDrawTheirHub)
{
    PellithLookAndFeel lnf;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lnf); // the fill colour comes from the slider's look-and-feel

    // Sizes 0, 1 and 6 are smaller than the margins of a 12 px box, so any size computed by
    // subtracting them could go negative. For these sizes the test checks that drawing completes
    // and leaves the far corners untouched.
    for (auto size : { 0, 1, 6, 12 })
    {
        SCOPED_TRACE (size);
        // The image starts out cleared to transparent, so an alpha of 0 later on means that
        // nothing was painted there.
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        // The angles are 3π/4 and 9π/4, a sweep of 270 degrees, and 0.5 puts the knob halfway
        // along it.
        lnf.drawRotarySlider (g, 14, 14, size, size, 0.5f, 2.3561945f, 7.0685835f, slider);

        if (size == 12)
        {
            // The knob square is empty; the hub dot (fill colour) sits where the 12 px box's
            // margins meet, at (14 + 6, 14 + 6).
            const auto centre = image.getPixelAt (20, 20);
            // The limits leave room for antialiasing on so small a dot: alpha above 224 of 255,
            // and red within 12 of the fill colour.
            EXPECT_GT (centre.getAlpha(), 0xE0);
            EXPECT_NEAR (centre.getRed(), PellithPalette::knobNeutral.getRed(), 12);
        }

        // Nothing strays far from the knob's box: ticks reach at most 6 px beyond the centre.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (39, 39).getAlpha(), 0);
    }

    // The slider must let go of the look-and-feel before that object is destroyed, as JUCE asserts
    // when one is still in use at that point.
    slider.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, BypassSwitchAlwaysReadsBypass)
{
    PellithLookAndFeel lnf;

    // Draws one switch from scratch, so no state carries over between pictures. The snapshot has
    // to be taken before the look-and-feel is detached, or the default one would do the drawing.
    const auto renderSwitch = [&lnf] (const juce::String& text, bool on)
    {
        juce::ToggleButton button (text);
        button.setLookAndFeel (&lnf);
        button.getProperties().set (PellithLookAndFeel::bypassStyleProperty, true);
        button.setSize (72, 22);
        button.setToggleState (on, juce::dontSendNotification);
        auto image = snapshot (button);
        button.setLookAndFeel (nullptr);
        return image;
    };

    for (auto on : { false, true })
    {
        SCOPED_TRACE (on);
        // The picture for the text "BYPASS" is the reference. An empty text and a different one
        // must match it pixel for pixel, which shows that the button's own text has no influence.
        const auto reference = renderSwitch ("BYPASS", on);
        EXPECT_TRUE (samePixels (renderSwitch ({}, on), reference));
        EXPECT_TRUE (samePixels (renderSwitch ("Bypass the drift", on), reference));

        // The word is there: inside the outline, pixels leaning to the text colour of the state.
        const auto textColour = on ? PellithPalette::accent : PellithPalette::textMuted;
        // The 72 × 22 switch loses 4 px on each side, leaving 64 × 14, so that an outline in a
        // similar colour cannot add to the count.
        EXPECT_GT (countTextPixels (reference.getClippedImage ({ 4, 4, 64, 14 }), textColour), 20);
    }
}

TEST (LookAndFeel, ToggleWithoutBypassPropertyIsACheckBox)
{
    PellithLookAndFeel lnf;

    // A null pointer leaves the property unset, which is a different case from setting it to
    // false. Both have to give the check box.
    const auto renderToggle = [&lnf] (const juce::var* property)
    {
        juce::ToggleButton button ("Tooltips");
        button.setLookAndFeel (&lnf);
        if (property != nullptr)
            button.getProperties().set (PellithLookAndFeel::bypassStyleProperty, *property);
        button.setSize (120, 20);
        button.setToggleState (true, juce::dontSendNotification);
        auto image = snapshot (button);
        button.setLookAndFeel (nullptr);
        return image;
    };

    // The lambda takes addresses, so these values need names and must outlive the calls.
    const juce::var no (false), yes (true);
    const auto checkBox = renderToggle (nullptr);
    EXPECT_TRUE (samePixels (renderToggle (&no), checkBox));
    // The size, text and toggle state are the same in both pictures, so a difference can come only
    // from the property.
    EXPECT_FALSE (samePixels (renderToggle (&yes), checkBox));
    // 50 is half of the mark's 100 pixels, which leaves room for blended edges and anything drawn
    // over the fill.
    EXPECT_GT (countPixelsNear (checkBox, PellithPalette::accent, 8), 50); // the filled mark, 10 × 10
}

TEST (LookAndFeel, TooltipOpensAwayFromTheNearerEdges)
{
    PellithLookAndFeel lnf;
    const juce::String tip ("Amount of drift");
    const juce::Rectangle<int> area (100, 50, 800, 600); // centre (500, 350)
    const auto layout = lnf.layoutTooltipText (tip);
    // The expected size is the laid-out text plus 14 px across and 6 px down, with the fraction
    // dropped: a text 90.6 px wide would give 104.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);
    // Guards against an empty layout, with which the placement checks below would prove little.
    ASSERT_GT (w, 20);

    struct Case
    {
        const char* name;
        juce::Point<int> pointer;
        juce::Rectangle<int> expected;
    };

    // Each axis is decided separately against the centre. Left of or level with it, the tip starts
    // 24 px right of the pointer, 200 + 24 = 224; right of it, the tip ends 12 px before the
    // pointer, 700 - 12 = 688. Vertically the gap is 6 px either way. The last row mixes the two:
    // x 130 gives 154, while y 620 puts the bottom edge at 614.
    const Case cases[] = {
        { "right of and below the centre", { 700, 500 }, { 700 - 12 - w, 500 - 6 - h, w, h } },
        { "left of and above the centre", { 200, 100 }, { 224, 106, w, h } },
        { "on the centre counts as left and above", { 500, 350 }, { 524, 356, w, h } },
        { "near the right edge, pushed back inside", { 130, 620 }, { 154, 620 - 6 - h, w, h } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (lnf.getTooltipBounds (tip, c.pointer, area), c.expected);
    }

    // Close to a corner the tip is moved inside rather than cut.
    const auto nearCorner = lnf.getTooltipBounds (tip, { 890, 60 }, area);
    EXPECT_TRUE (area.contains (nearCorner));
    // The unchanged width tells a tip that was placed inside the area from one that was shortened
    // to fit.
    EXPECT_EQ (nearCorner.getWidth(), w);
}

TEST (LookAndFeel, TooltipLargerThanItsAreaIsCutToIt)
{
    PellithLookAndFeel lnf;
    // The centre is (40, 16), so the pointer at (20, 15) would start the tip at (44, 21). The
    // expected result is the area itself, which means that the position is pulled back to (10, 10)
    // as well as both dimensions being limited.
    const juce::Rectangle<int> area (10, 10, 60, 12);
    const auto bounds = lnf.getTooltipBounds (
        "A tooltip far wider and taller than the little area it must fit in", { 20, 15 }, area);
    EXPECT_EQ (bounds, area);
}
