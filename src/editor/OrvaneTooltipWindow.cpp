#include "editor/OrvaneTooltipWindow.h"

OrvaneTooltipWindow::OrvaneTooltipWindow (juce::Component* parentComponent, int millisecondsBeforeTipAppears)
    : juce::TooltipWindow (parentComponent, millisecondsBeforeTipAppears)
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
