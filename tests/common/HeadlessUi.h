// What a display and a user would give the UI tests (and the screenshot tool), headless: a screen
// for popup menus to fit into and a look-and-feel that opens them where a test can count them, a
// desktop window whose peer takes keyboard focus and passes on mouse and key events as a platform
// would, lookups of components by type or title, presses delivered straight to a component, and a
// step of the message loop.
#pragma once

#include "style/PellithLookAndFeel.h"

#include <atomic>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace juce
{
// The framework's own step of its message loop (juce_events); modal loops are off in this build,
// so runDispatchLoopUntil is not available to tests.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace TolvinTest
{
// A knob card's read-out after a change, in timer ticks: held, then faded.
constexpr int kHoldTicks = 22;
constexpr int kFadeTicks = 10;

// ---------------------------------------------------------------------------------------------
// Popup menus

// Popup menus measure themselves against the screen; without a display there is none.
inline void ensureADisplay()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    if (!displays.displays.isEmpty())
        return;

    juce::Displays::Display display;
    display.isMain = true;
    display.totalArea = display.userArea = { 0, 0, 1920, 1080 };
    display.scale = 1.0;
    display.dpi = 96.0;
    displays.displays.add (display);
}

// The editor's look-and-feel, except that popup menus open inside `host` rather than in a window of
// their own, where a test can see them.
class MenuInHostLookAndFeel final : public PellithLookAndFeel
{
public:
    explicit MenuInHostLookAndFeel (juce::Component& hostToUse)
        : host (hostToUse)
    {
        ensureADisplay();
    }

    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override
    {
        return &host;
    }

    // Open (not yet dismissed) menus inside the host.
    int countOpenMenus() const
    {
        int open = 0;
        for (auto* child : host.getChildren())
            if (child->getName() == "menu" && child->isVisible())
                ++open;
        return open;
    }

private:
    juce::Component& host;
};

// ---------------------------------------------------------------------------------------------
// A window on the headless desktop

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

// A top-level window holding `content`, on the headless desktop. Mouse and key events go in through
// its peer, as the platform would deliver them; keys nobody used end up in unusedKeys.
class HeadlessWindow final : public juce::Component
{
public:
    explicit HeadlessWindow (juce::Component& content)
    {
        setBounds (content.getLocalBounds());
        addAndMakeVisible (content);
        setVisible (true);
        addToDesktop (0);
    }

    ~HeadlessWindow() override { removeFromDesktop(); }

    HeadlessPeer& peer() { return *static_cast<HeadlessPeer*> (getPeer()); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        unusedKeys.add (key);
        return false;
    }

    // A left press and release, in window coordinates: a move to the press, the press, the release
    // at upAt and a move there, with the button held in between.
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

    // A click on the centre pixel of a component inside the window.
    void clickOn (juce::Component& c)
    {
        click (getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat());
    }

    // A key as the platform reports it: to the focused component, then up its parents.
    void pressKey (const juce::KeyPress& key) { peer().handleKeyPress (key); }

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

// ---------------------------------------------------------------------------------------------
// Finding components

// Every descendant of `root`, depth first, parents before children.
inline void forEachDescendant (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : root.getChildren())
    {
        visit (*child);
        forEachDescendant (*child, visit);
    }
}

// The first descendant of `root` (depth first) of the type that `matches` accepts, or null.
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

// The first direct child of `parent` of the type (that `matches` accepts, when given), or null.
template<typename ComponentType>
ComponentType* findChild (juce::Component& parent, const std::function<bool (ComponentType&)>& matches = {})
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            if (matches == nullptr || matches (*typed))
                return typed;

    return nullptr;
}

template<typename ComponentType>
juce::Array<ComponentType*> findChildren (juce::Component& parent)
{
    juce::Array<ComponentType*> matches;

    for (auto* child : parent.getChildren())
        if (auto* match = dynamic_cast<ComponentType*> (child))
            matches.add (match);

    return matches;
}

inline juce::Component* childTitled (juce::Component& parent, const juce::String& title)
{
    return findChild<juce::Component> (parent, [&] (juce::Component& c) { return c.getTitle() == title; });
}

// ---------------------------------------------------------------------------------------------
// Input without a window

// A button press handed straight to `listener`'s mouseDown as if it happened at `at` on `target`
// (target's coordinates): no peer, no mouse-up.
inline void sendMouseDown (juce::Component& listener, juce::Component& target, juce::ModifierKeys buttons,
                           juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, buttons, 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &target, &target, now, at, now, 1, false);
    listener.mouseDown (event);
}

// A right-button press delivered to `listener` as if it happened on `target`.
inline void rightClick (juce::Component& listener, juce::Component& target)
{
    sendMouseDown (listener, target, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                   { 5.0f, 5.0f });
}

// Clicks at a point of root (root's coordinates) without mouse events: finds the component the
// framework's hit test finds there (one that takes no clicks is passed through, as with a real
// mouse) and, if it is (or lies in) a button, gives the button the effect a completed click has: a
// toggle flips and notifies, any other button runs its click handler. Returns the hit.
inline juce::Component* clickButtonAt (juce::Component& root, juce::Point<int> p)
{
    auto* hit = root.getComponentAt (p);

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

// ---------------------------------------------------------------------------------------------
// The message loop

// Runs the message loop until every message posted so far has been delivered: a marker posted after
// them arrives (the queue keeps its order), or a few seconds have passed.
inline void deliverPostedMessages()
{
    constexpr juce::uint32 kLongestWaitMs = 5000;
    const auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
    const auto end = juce::Time::getMillisecondCounter() + kLongestWaitMs;
    while (!arrived->load() && juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Runs the messages posted so far (and any they post) for about the given time.
inline void runPendingMessages (int milliseconds = 30)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
}
