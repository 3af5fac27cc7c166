// Headless stand-ins for the mouse: what lies at a point, and what a click there does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace BrandTest
{
// The component the framework's hit test finds at a point of root (root's coordinates). A
// component that takes no clicks is passed through, as with a real mouse.
inline juce::Component* componentAt (juce::Component& root, juce::Point<int> p)
{
    return root.getComponentAt (p);
}

// Clicks at a point: finds the component there and, if it is (or lies in) a button, gives the
// button the effect a completed mouse click has: a toggle flips and notifies, any other button
// runs its click handler. Without a display there is no real mouse to press. Returns the hit.
inline juce::Component* clickAt (juce::Component& root, juce::Point<int> p)
{
    auto* hit = componentAt (root, p);

    for (auto* c = hit; c != nullptr; c = c->getParentComponent())
    {
        if (auto* button = dynamic_cast<juce::Button*> (c))
        {
            if (button->getClickingTogglesState())
                button->setToggleState (!button->getToggleState(), juce::sendNotificationSync);
            else if (button->onClick != nullptr)
                button->onClick();

            break;
        }

        if (c == &root)
            break;
    }

    return hit;
}

// The first direct child of parent that satisfies the predicate, or null.
inline juce::Component* findChild (juce::Component& parent,
                                   const std::function<bool (juce::Component&)>& matches)
{
    for (auto* child : parent.getChildren())
        if (matches (*child))
            return child;

    return nullptr;
}

inline juce::Component* childTitled (juce::Component& parent, const juce::String& title)
{
    return findChild (parent, [&] (juce::Component& c) { return c.getTitle() == title; });
}

// Bounding box of the pixels with any opacity inside an area of an ARGB image.
inline juce::Rectangle<int> opaqueBounds (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (image.getBounds());
    juce::Rectangle<int> box;
    bool any = false;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (data.getPixelColour (x, y).getAlpha() > 0)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }

    return box;
}
}
