// What the screen shows of an area, with every window's pixels as the display server composed
// them: a hosted plug-in draws into a native window of its own, which no component snapshot holds.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace HostSupport
{
// The area in screen pixels; an invalid image if the screen could not be read.
juce::Image captureScreen (juce::Rectangle<int> area);

// Writes the image as <name>.png into the folder TOLVIN_SCREENSHOT_DIR names, if it names one.
void saveCapture (const juce::Image& image, const juce::String& name);

// The share of pixels, 0 to 1, whose grey levels in two images of one size differ by more than 5 %.
double shareDiffering (const juce::Image& a, const juce::Image& b);

// Each pixel's grey level, 0 to 1 (the mean of its red, green and blue), row by row.
std::vector<float> greyLevels (const juce::Image& image);

// How sharply an image of a drawing is drawn: the mean step between a pixel's grey level and its
// right or lower neighbour's, over the steps larger than a tenth of the span from the image's
// median level to its brightest, as a share of that span. A drawing made at its final size climbs
// from ground to ink within a pixel or two; one scaled up afterwards spreads each climb out.
double edgeSteepness (const juce::Image& image);

// For the scripts that judge captures of their own: run with --edge-steepness=<image file>, the
// program prints the image's edgeSteepness and ends. Does nothing in an ordinary run.
void printEdgeSteepnessIfAsked (int argc, char** argv);
}
