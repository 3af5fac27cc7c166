// Popup menus without a display, for the editor tests and the screenshot tool: a stand-in screen for
// menus to fit into, and a look-and-feel that opens menus inside a given component, where they can be
// seen and counted.
#pragma once

#include "style/PellithLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace EditorTest
{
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
}
