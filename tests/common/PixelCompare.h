// Components drawn headless into an image, and images compared pixel for pixel: for the editor,
// control, brand and style tests, which judge drawing by what lands in the pixels.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace TolvinTest
{
// The component and its children as the screen would show them, at `scale` pixels per point, on a
// cleared ARGB image. A zero-sized component still gives one pixel, so callers never meet a null
// image. Apart from that it is the framework's createComponentSnapshot of the whole component
// (which would pick RGB for an opaque one; none of ours is).
inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB,
                       std::max (1, juce::roundToInt ((float) component.getWidth() * scale)),
                       std::max (1, juce::roundToInt ((float) component.getHeight() * scale)), true);
    juce::Graphics g (image);
    if (scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

// Same size and every pixel equal, alpha included.
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
}
