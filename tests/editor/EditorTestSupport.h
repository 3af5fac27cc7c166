// Headless stand-ins for what a display would give the editor tests: a desktop window whose peer
// takes keyboard focus and passes on mouse and key events, a screen for popup menus to fit into,
// and a way to see a popup menu open without a window of its own.
#pragma once

#include "common/HeadlessMenus.h"
#include "common/PixelCompare.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace EditorTest
{
// A peer with no native window: always focused, no frame, repaint requests counted.
class HeadlessPeer final : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& c, int windowStyle)
        : juce::ComponentPeer (c, windowStyle)
    {
    }

    // Not a native window, but not null either: the framework hands out accessibility handlers
    // only to components that have a window handle.
    void* getNativeHandle() const override { return const_cast<HeadlessPeer*> (this); }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override
    {
        return p + bounds.getPosition().toFloat();
    }
    juce::Point<float> globalToLocal (juce::Point<float> p) override
    {
        return p - bounds.getPosition().toFloat();
    }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return true; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override { ++repaintRequests; }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    int repaintRequests = 0;

private:
    juce::Rectangle<int> bounds;
};

// A top-level window on the headless desktop. Keys nobody used end up in onUnusedKey.
class Window final : public juce::Component
{
public:
    explicit Window (juce::Component& content)
    {
        setBounds (content.getLocalBounds());
        addAndMakeVisible (content);
        setVisible (true);
        addToDesktop (0);
    }

    ~Window() override { removeFromDesktop(); }

    HeadlessPeer& peer() { return *static_cast<HeadlessPeer*> (getPeer()); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        unusedKeys.add (key);
        return false;
    }

    // A press and release as the platform would report them, in window coordinates.
    void click (juce::Point<float> downAt, juce::Point<float> upAt)
    {
        static juce::int64 time = 1000;
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        send (downAt, {}, time += 1000);
        send (downAt, left, time += 10);
        send (upAt, left, time += 10);
        send (upAt, {}, time += 10);
    }

    void click (juce::Point<float> at) { click (at, at); }

    juce::Array<juce::KeyPress> unusedKeys;

protected:
    juce::ComponentPeer* createNewPeer (int windowStyle, void*) override
    {
        return new HeadlessPeer (*this, windowStyle);
    }

private:
    void send (juce::Point<float> at, juce::ModifierKeys mods, juce::int64 time)
    {
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, time);
        juce::ModifierKeys::currentModifiers = {};
    }
};

// Every descendant of `root`, depth first, parents before children.
inline void forEachDescendant (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : root.getChildren())
    {
        visit (*child);
        forEachDescendant (*child, visit);
    }
}

template<typename ComponentType>
ComponentType* findDescendant (juce::Component& root, const std::function<bool (ComponentType&)>& matches)
{
    ComponentType* found = nullptr;
    forEachDescendant (root,
                       [&] (juce::Component& c)
                       {
                           if (auto* typed = dynamic_cast<ComponentType*> (&c);
                               typed != nullptr && found == nullptr)
                               if (matches (*typed))
                                   found = typed;
                       });
    return found;
}
}
