// Small geometry shared by the look-and-feel, the controls and the faceplate background.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Shapes
{
// The square that bounds a circle. Halving and doubling are exact in floating point, so a
// diameter d passed as 0.5 × d gives the same bits as a d × d square centred on `centre`.
inline juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}
}
