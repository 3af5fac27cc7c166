#include "editor/OrvaneTooltipWindow.h"

OrvaneTooltipWindow::OrvaneTooltipWindow (juce::Component* parent, int delayBeforeTipMs)
    : juce::TooltipWindow (parent, delayBeforeTipMs)
{
}

OrvaneTooltipWindow::~OrvaneTooltipWindow() = default;

juce::String OrvaneTooltipWindow::getTipFor (juce::Component& component)
{
    // Asked afresh for every tip, so switching help off or on takes effect at the next check.
    if (!shouldShowTips || shouldShowTips())
        return juce::TooltipWindow::getTipFor (component);

    return {};
}
