// The picture of a render's drift: delay offset and pitch deviation of each channel over time, on the
// product's dark palette. Message thread (fonts and the software renderer).
#pragma once

#include "DriftTrace.h"

#include <juce_graphics/juce_graphics.h>

namespace TolvinRender::DriftPlot
{
inline constexpr int kImageWidth = 1440;
inline constexpr int kImageHeight = 900;

struct Labels
{
    juce::String title;    // what was rendered: the preset, or that the settings are its own
    juce::String subtitle; // every setting
    juce::String footnote; // the file, its rate, layout and length
};

// Width in pixels of the plotted data: a trace made for the plot has this many columns.
int dataColumns() noexcept;

juce::Image draw (const DriftTrace& trace, const Labels& labels);
}
