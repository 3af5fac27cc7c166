// The editor's tooltip window: the framework's window, silenced while the owner's predicate says
// tooltip help is off.
#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

class OrvaneTooltipWindow final : public juce::TooltipWindow
{
public:
    OrvaneTooltipWindow (juce::Component* parent, int delayBeforeTipMs);
    ~OrvaneTooltipWindow() override;

    juce::String getTipFor (juce::Component& component) override;

    // Asked before every tip; empty counts as "show". Message thread.
    std::function<bool()> shouldShowTips;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneTooltipWindow)
};
