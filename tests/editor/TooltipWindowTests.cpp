// The tooltip window's predicate: tips pass through as the framework gives them while it says yes
// (or is not set), and none at all while it says no.
#include "editor/OrvaneTooltipWindow.h"

#include <gtest/gtest.h>

namespace
{
struct TooltipFixture : ::testing::Test
{
    TooltipFixture()
    {
        button.setTooltip ("Does the thing");
        parent.addAndMakeVisible (button);
    }

    juce::Component parent;
    juce::TextButton button{ "Thing" };
    juce::Label noTooltipClient;
    OrvaneTooltipWindow tips{ &parent, 500 };
    juce::TooltipWindow framework{ nullptr, 500 };
};

TEST_F (TooltipFixture, AddsItselfToItsParentHidden)
{
    EXPECT_EQ (tips.getParentComponent(), &parent);
    EXPECT_FALSE (tips.isVisible());
}

TEST_F (TooltipFixture, WithoutPredicateBehavesAsTheFrameworkWindow)
{
    ASSERT_FALSE (static_cast<bool> (tips.shouldShowTips));
    EXPECT_EQ (tips.getTipFor (button), framework.getTipFor (button));
    EXPECT_EQ (tips.getTipFor (noTooltipClient), framework.getTipFor (noTooltipClient));
}

TEST_F (TooltipFixture, PredicateIsAskedForEveryTip)
{
    bool enabled = true;
    int asked = 0;
    tips.shouldShowTips = [&]
    {
        ++asked;
        return enabled;
    };

    EXPECT_EQ (tips.getTipFor (button), framework.getTipFor (button));
    EXPECT_EQ (asked, 1);

    enabled = false;
    EXPECT_EQ (tips.getTipFor (button), juce::String());
    EXPECT_EQ (tips.getTipFor (noTooltipClient), juce::String());
    EXPECT_EQ (asked, 3);

    // Switching back on needs nothing more than the predicate saying so.
    enabled = true;
    EXPECT_EQ (tips.getTipFor (button), framework.getTipFor (button));
    EXPECT_EQ (asked, 4);
}
}
