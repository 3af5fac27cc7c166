// The faceplate's background: a radial gradient of the outer background colour under a faint
// texture of specks and scratches. Seeded the same way on every paint, so it never changes.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tolvin
{
// Paints the background of a width × height faceplate over all of g's clip.
void paintFaceplateBackground (juce::Graphics& g, int width, int height);
}
