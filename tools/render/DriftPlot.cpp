/*
 * Renders a drift trace as one fixed-size image: a header with title and legend, a panel of delay
 * offset over time, a panel of pitch deviation below it, and a footnote. The public draw decides
 * how many curves are needed, makePanel collects the trace's columns and derives a scale from
 * their extremes, and drawPanel paints frame, grid and curves. Geometry comes from layout and
 * dataArea alone, and dataColumns reports the resulting width, because curves are plotted one
 * column per pixel without any rescaling. Panels point into the trace rather than copy it, so the
 * trace must stay alive and unchanged while drawing.
 */
#include "DriftPlot.h"

#include "style/Fonts.h"
#include "style/OrvaneGUIPalette.h"
#include "style/PellithPalette.h"

#include <cmath>
#include <functional>
#include <iterator>

namespace TolvinRender::DriftPlot
{
namespace
{
    // Layout, in pixels of the image.
    constexpr float kMargin = 36.0f;
    constexpr float kHeaderHeight = 92.0f; // title and settings
    constexpr float kFooterHeight = 34.0f;
    constexpr float kPanelGap = 20.0f;
    constexpr float kPanelPadding = 18.0f;
    constexpr float kPanelHeaderHeight = 30.0f;
    constexpr float kPanelCorner = 10.0f;
    constexpr float kAxisLabelWidth = 64.0f;  // y tick labels, left of the data
    constexpr float kTickLabelHeight = 26.0f; // x tick labels, under the data
    constexpr float kTickLabelGap = 10.0f;
    constexpr float kLegendSwatch = 24.0f;
    constexpr float kLegendSpacing = 18.0f;

    constexpr float kTitleHeight = 30.0f;
    constexpr float kSubtitleHeight = 17.0f;
    constexpr float kPanelTitleHeight = 17.0f;
    constexpr float kTickHeight = 14.0f;
    constexpr float kFootnoteHeight = 14.0f;

    // The first channel is drawn wider, under the second, so both stay visible where they coincide.
    constexpr float kLineWidths[] = { 3.0f, 1.6f };
    constexpr float kSingleLineWidth = 2.2f;
    constexpr float kGlowWidth = 7.0f;
    constexpr float kGlowAlpha = 0.16f;
    constexpr float kGridAlpha = 0.55f;
    constexpr float kZeroAlpha = 0.9f;

    constexpr float kHeadroom = 1.08f;        // the largest value stays clear of the frame
    constexpr float kTicksPerHalf = 3.0f;     // about three gridlines above zero and three below
    constexpr float kTimeTicks = 8.0f;        // about eight along the time axis
    constexpr float kSmallestOffsetMs = 0.1f; // the scale of a flat trace
    constexpr float kSmallestCents = 1.0f;
    constexpr int kMaxDecimals = 4;

    // Also the colour of the only curve when the render is mono or both channels match.
    const juce::Colour kLeftColour = PellithPalette::outputMeterSkyBlue;
    const juce::Colour kRightColour = PellithPalette::meterGlowCohesive;

    juce::Font regular (float height)
    {
        return Fonts::get().regular (height);
    }
    juce::Font medium (float height)
    {
        return Fonts::get().medium (height);
    }

    // 1, 2, 2.5 or 5 times a power of ten, at least rough.
    float niceStep (float rough)
    {
        // rough must be above zero, since its logarithm is taken. For 0.72 the power is 0.1, all
        // four multiples up to 0.5 fall short, and the result is 1.
        const float power = std::pow (10.0f, std::floor (std::log10 (rough)));
        // The slight slack stops a value that is already a nice step, but was rounded a little
        // high, from being pushed up to the next one.
        for (const float multiple : { 1.0f, 2.0f, 2.5f, 5.0f })
            if (rough <= multiple * power * 1.0001f)
                return multiple * power;
        return 10.0f * power;
    }

    // Finds the fewest decimals that show the step without rounding it, by scaling with growing
    // powers of ten until the result is nearly whole. For 0.25 the tries are 0.25, 2.5 and 25, so
    // it answers 2.
    int decimalsFor (float step)
    {
        for (int d = 0; d < kMaxDecimals; ++d)
        {
            const float scaled = step * std::pow (10.0f, (float) d);
            if (std::abs (scaled - std::round (scaled)) < 1.0e-3f)
                return d;
        }
        return kMaxDecimals;
    }

    // Values next to zero print as a bare 0, which avoids labels such as +0.00 or -0.00. The minus
    // sign of negative values comes from the number itself.
    juce::String signedText (float value, int decimals)
    {
        if (std::abs (value) < 1.0e-6f)
            return "0";
        return (value > 0.0f ? "+" : "") + juce::String (value, decimals);
    }

    // A scale symmetric about zero, its limit a whole number of gridline steps.
    struct Axis
    {
        float limit, step;
        int decimals;
    };

    // A largest value of 4.05 becomes 4.374 with headroom, a third of that gives a step of 2, and
    // rounding up to whole steps gives a limit of 6. smallest must be positive: for a flat trace
    // it is all that keeps the step and the limit above zero.
    Axis symmetricAxis (float largest, float smallest)
    {
        const float top = std::max (largest * kHeadroom, smallest);
        const float step = niceStep (top / kTicksPerHalf);
        // The small subtraction keeps a quotient that should be exactly 2 but came out slightly
        // higher from adding a third, empty step.
        return { std::ceil (top / step - 1.0e-4f) * step, step, decimalsFor (step) };
    }

    struct Series
    {
        // Not owned: points at the column vector held by the trace.
        const std::vector<DriftTrace::Span>* spans;
        juce::Colour colour;
    };

    // series and overall run in parallel, so index i must mean the same channel in both. All
    // series of a panel share its one axis.
    struct Panel
    {
        juce::String name, unit, unitName;
        std::vector<Series> series;
        std::vector<DriftTrace::Span> overall; // per series
        Axis axis;
    };

    struct Layout
    {
        juce::Rectangle<float> header, panels[2], footer;
    };

    Layout layout()
    {
        Layout l;
        // Each removal shrinks area, so the order matters: header and footer are taken first, and
        // the panels split what is left. The second panel simply takes the remainder.
        auto area =
            juce::Rectangle<float> (0.0f, 0.0f, (float) kImageWidth, (float) kImageHeight).reduced (kMargin);
        l.header = area.removeFromTop (kHeaderHeight);
        l.footer = area.removeFromBottom (kFooterHeight);
        const float panelHeight = (area.getHeight() - kPanelGap) / 2.0f;
        l.panels[0] = area.removeFromTop (panelHeight);
        area.removeFromTop (kPanelGap);
        l.panels[1] = area;
        return l;
    }

    // Both the drawing and dataColumns go through here, so the column count cannot drift from the
    // drawn width. Padding and axis labels together take 2 * 18 + 64 = 100 pixels off a panel's
    // width.
    juce::Rectangle<float> dataArea (juce::Rectangle<float> panel)
    {
        auto inner = panel.reduced (kPanelPadding);
        inner.removeFromTop (kPanelHeaderHeight);
        inner.removeFromBottom (kTickLabelHeight);
        inner.removeFromLeft (kAxisLabelWidth);
        return inner;
    }

    //==============================================================================
    void drawHeader (juce::Graphics& g, juce::Rectangle<float> area, const Labels& labels,
                     const std::vector<std::pair<juce::String, juce::Colour>>& legend)
    {
        // Legend first, from the right, so the title knows how much room is left.
        auto legendRow = area.withHeight (kTitleHeight + 8.0f);
        const auto legendFont = medium (kSubtitleHeight);
        // Items are cut from the right end, so the list is walked backwards to make it read in its
        // original order from left to right.
        for (auto it = legend.rbegin(); it != legend.rend(); ++it)
        {
            const float textWidth = legendFont.getStringWidthFloat (it->first);
            auto item = legendRow.removeFromRight (kLegendSwatch + 8.0f + textWidth);
            // The spacing is removed after every item, the leftmost included, which also leaves a
            // gap between the legend and the title.
            legendRow.removeFromRight (kLegendSpacing);

            const auto swatch = item.removeFromLeft (kLegendSwatch);
            g.setColour (it->second);
            g.drawLine (swatch.getX(), swatch.getCentreY(), swatch.getRight(), swatch.getCentreY(), 3.0f);
            item.removeFromLeft (8.0f);
            g.setFont (legendFont);
            g.setColour (OrvaneGUIPalette::textPrimary);
            g.drawText (it->first, item, juce::Justification::centredLeft, false);
        }

        g.setColour (OrvaneGUIPalette::textPrimary);
        g.setFont (medium (kTitleHeight));
        // The title may reach only to where the legend begins; a longer one is shortened with an
        // ellipsis.
        g.drawText (labels.title, area.removeFromTop (kTitleHeight + 8.0f).withRight (legendRow.getRight()),
                    juce::Justification::centredLeft, true);

        area.removeFromTop (8.0f);
        g.setColour (PellithPalette::faceplateLabel);
        g.setFont (regular (kSubtitleHeight));
        g.drawText (labels.subtitle, area.removeFromTop (kSubtitleHeight + 6.0f),
                    juce::Justification::centredLeft, true);
    }

    // "L  −3.21 to +4.05 ms", one entry per series, right-aligned in the panel's header row.
    void drawRanges (juce::Graphics& g, juce::Rectangle<float> row, const Panel& panel,
                     const std::vector<juce::String>& names)
    {
        // One attributed string holds all entries, so names and numbers can differ in font and
        // colour and still be right-aligned as a single line. names needs at least as many entries
        // as the panel has series.
        juce::AttributedString text;
        text.setJustification (juce::Justification::centredRight);
        for (size_t i = 0; i < panel.series.size(); ++i)
        {
            const auto& span = panel.overall[i];
            if (span.isEmpty())
                continue;
            // One digit finer than the gridlines: with a step of 0.5 the ticks show one decimal
            // and the ranges two.
            const int decimals = panel.axis.decimals + 1;
            // Tests the text rather than the index, so a skipped first series leaves no leading
            // separator.
            if (text.getText().isNotEmpty())
                text.append ("      ", regular (kTickHeight + 1.0f), PellithPalette::faceplateLabel);
            text.append (names[i] + "  ", medium (kTickHeight + 1.0f), panel.series[i].colour);
            text.append (signedText (span.low, decimals) + " to " + signedText (span.high, decimals) + " " +
                             panel.unit,
                         regular (kTickHeight + 1.0f), PellithPalette::faceplateLabel);
        }
        text.draw (g, row);
    }

    void drawGrid (juce::Graphics& g, juce::Rectangle<float> data, const Axis& axis, double seconds,
                   const std::function<float (float)>& yFor)
    {
        g.setFont (regular (kTickHeight));
        // The limit is a whole number of steps by construction, and rounding only removes float
        // error: 6 / 2 gives 3, hence seven lines from -3 to 3.
        const int steps = (int) std::lround (axis.limit / axis.step);
        for (int k = -steps; k <= steps; ++k)
        {
            // Multiplying instead of adding up steps keeps errors from building and makes the
            // middle line exactly zero.
            const float value = (float) k * axis.step;
            const float y = yFor (value);
            g.setColour (k == 0 ? OrvaneGUIPalette::textMuted.withAlpha (kZeroAlpha)
                                : OrvaneGUIPalette::border.withAlpha (kGridAlpha));
            g.drawHorizontalLine (juce::roundToInt (y), data.getX(), data.getRight());

            g.setColour (k == 0 ? PellithPalette::faceplateLabel : OrvaneGUIPalette::textMuted);
            g.drawText (signedText (value, axis.decimals),
                        juce::Rectangle<float> (data.getX() - kAxisLabelWidth, y - kTickHeight,
                                                kAxisLabelWidth - kTickLabelGap, 2.0f * kTickHeight),
                        juce::Justification::centredRight, false);
        }

        // A trace without length has no time axis; going on would take the logarithm of zero and
        // divide by zero.
        if (seconds <= 0.0)
            return;

        // For 60 seconds the rough step of 7.5 becomes 10, which gives seven ticks from 0 to 60.
        const float step = niceStep ((float) seconds / kTimeTicks);
        const int decimals = decimalsFor (step);
        // The tolerance keeps the tick at the very end when the product lands just above the
        // duration.
        for (int k = 0; (double) k * step <= seconds + 1.0e-9; ++k)
        {
            const float x = data.getX() + (float) ((double) k * step / seconds) * data.getWidth();
            g.setColour (OrvaneGUIPalette::border.withAlpha (kGridAlpha));
            g.drawVerticalLine (juce::roundToInt (x), data.getY(), data.getBottom());
            g.setColour (OrvaneGUIPalette::textMuted);
            g.drawText (
                juce::String ((float) k * step, decimals) + " s",
                juce::Rectangle<float> (x - 40.0f, data.getBottom() + 4.0f, 80.0f, kTickLabelHeight - 4.0f),
                juce::Justification::centredTop, false);
        }
    }

    // One column per pixel; a column holding a range of values becomes a vertical stroke, joined to its
    // neighbours at the end nearest to them, so smooth motion reads as a line and fast motion as a band.
    juce::Path seriesPath (const std::vector<DriftTrace::Span>& spans, juce::Rectangle<float> data,
                           const std::function<float (float)>& yFor)
    {
        juce::Path path;
        bool drawing = false;
        float lastY = 0.0f;
        for (size_t c = 0; c < spans.size(); ++c)
        {
            const auto& span = spans[c];
            // An empty column lifts the pen, so the curve shows a gap and restarts at the next
            // column with data instead of bridging it.
            if (span.isEmpty())
            {
                drawing = false;
                continue;
            }

            // The column index is used directly as a pixel offset, with the half placing it at the
            // pixel's centre. The spans must therefore number as many as the data area is wide.
            const float x = data.getX() + (float) c + 0.5f;
            float a = yFor (span.low), b = yFor (span.high);
            // Enters the column at its nearer end. If the last point was at y 100 and this column
            // spans 120 to 90, the line goes to 90 first and then strokes down to 120.
            if (drawing && std::abs (lastY - b) < std::abs (lastY - a))
                std::swap (a, b);

            if (drawing)
                path.lineTo (x, a);
            else
                path.startNewSubPath (x, a);
            if (b != a)
                path.lineTo (x, b);
            // The far end of the stroke, where the pen now rests, is what the next column is
            // compared with.
            lastY = b;
            drawing = true;
        }
        return path;
    }

    void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const Panel& panel,
                    const std::vector<juce::String>& names, double seconds)
    {
        g.setColour (OrvaneGUIPalette::panel);
        g.fillRoundedRectangle (area, kPanelCorner);
        g.setColour (OrvaneGUIPalette::border);
        g.drawRoundedRectangle (area.reduced (0.5f), kPanelCorner, 1.0f);

        auto headerRow = area.reduced (kPanelPadding).removeFromTop (kPanelHeaderHeight);
        juce::AttributedString heading;
        heading.append (panel.name, medium (kPanelTitleHeight), OrvaneGUIPalette::textPrimary);
        heading.append ("   in " + panel.unitName, regular (kPanelTitleHeight), OrvaneGUIPalette::textMuted);
        heading.setJustification (juce::Justification::centredLeft);
        // The negative trim extends the row 6 pixels upwards, which raises the vertically centred
        // text by 3. Heading and ranges use the same row, one aligned left and the other right.
        heading.draw (g, headerRow.withTrimmedTop (-6.0f));
        drawRanges (g, headerRow.withTrimmedTop (-6.0f), panel, names);

        const auto data = dataArea (area);
        g.setColour (OrvaneGUIPalette::background);
        g.fillRect (data);

        // Image y grows downwards, so the value is subtracted: zero sits on the centre line,
        // +limit on the top edge and -limit on the bottom edge. The division relies on
        // symmetricAxis giving a limit above zero.
        const auto yFor = [&data, &panel] (float value)
        { return data.getCentreY() - value / panel.axis.limit * (data.getHeight() / 2.0f); };
        drawGrid (g, data, panel.axis, seconds, yFor);

        // Clipping starts only after the grid, because the tick labels lie outside the data area
        // and would be cut off. It keeps the wide glow inside the frame, and the saved state is
        // restored when the function returns.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (data.toNearestInt());
        for (size_t i = 0; i < panel.series.size(); ++i)
        {
            const auto& s = panel.series[i];
            const auto path = seriesPath (*s.spans, data, yFor);
            // The same path is stroked twice, first wide and faint, then narrow and solid, so the
            // glow lies under its own line.
            g.setColour (s.colour.withAlpha (kGlowAlpha));
            g.strokePath (path, juce::PathStrokeType (kGlowWidth, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
            g.setColour (s.colour);
            const float width = panel.series.size() == 1
                                    ? kSingleLineWidth
                                    : kLineWidths[std::min (i, std::size (kLineWidths) - 1)];
            g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
    }

    // offset selects between the two quantities of the trace, and smallest is the least scale for
    // that unit. Channels are read from 0 up to seriesCount, so the trace must have that many.
    Panel makePanel (const DriftTrace& trace, bool offset, size_t seriesCount, float smallest)
    {
        Panel panel;
        panel.name = offset ? "Delay offset" : "Pitch deviation";
        panel.unit = offset ? "ms" : "cents";
        panel.unitName = offset ? "milliseconds" : "cents";
        float largest = 0.0f;
        for (size_t i = 0; i < seriesCount; ++i)
        {
            const int channel = (int) i;
            const auto& spans = offset ? trace.offsetMs (channel) : trace.cents (channel);
            const auto overall = offset ? trace.overallOffsetMs (channel) : trace.overallCents (channel);
            // The address stored here outlives this function, so the trace's accessors have to
            // return references to vectors it keeps, not temporaries.
            panel.series.push_back ({ &spans, i == 0 ? kLeftColour : kRightColour });
            panel.overall.push_back (overall);
            // The maximum is taken over all series before the axis is made, so both channels are
            // drawn to one scale and can be compared by eye.
            largest = std::max (largest, overall.largestMagnitude());
        }
        panel.axis = symmetricAxis (largest, smallest);
        return panel;
    }
}

// The two panels are equally wide, so the first one answers for both. Any fraction of a pixel is
// dropped.
int dataColumns() noexcept
{
    return (int) dataArea (layout().panels[0]).getWidth();
}

juce::Image draw (const DriftTrace& trace, const Labels& labels)
{
    juce::Image image (juce::Image::RGB, kImageWidth, kImageHeight, true);
    juce::Graphics g (image);
    g.fillAll (OrvaneGUIPalette::background);

    // Identical channels (zero width) are drawn once; a mono render has one channel to begin with.
    const bool stereo = trace.getNumChannels() > 1;
    // The channels are compared only when there is more than one. From here on at most two curves
    // are drawn, whatever the channel count.
    const bool oneLine = !stereo || trace.channelsMatch();
    const size_t seriesCount = oneLine ? 1u : 2u;
    std::vector<juce::String> names;
    if (!stereo)
        names = { "Mono" };
    else if (oneLine)
        names = { "L = R" };
    else
        names = { "L", "R" };

    std::vector<std::pair<juce::String, juce::Colour>> legend;
    // Names, legend entries and series follow the same order and colour rule as makePanel, which
    // is what ties a legend entry to its curve.
    for (size_t i = 0; i < seriesCount; ++i)
        legend.emplace_back (names[i], i == 0 ? kLeftColour : kRightColour);

    const auto l = layout();
    drawHeader (g, l.header, labels, legend);
    // Each quantity gets its own axis with its own least scale, while the duration is shared, so
    // the time ticks of both panels line up vertically.
    drawPanel (g, l.panels[0], makePanel (trace, true, seriesCount, kSmallestOffsetMs), names,
               trace.getSeconds());
    drawPanel (g, l.panels[1], makePanel (trace, false, seriesCount, kSmallestCents), names,
               trace.getSeconds());

    g.setColour (OrvaneGUIPalette::textMuted);
    g.setFont (regular (kFootnoteHeight));
    g.drawText (labels.footnote, l.footer, juce::Justification::bottomLeft, true);
    return image;
}
}
