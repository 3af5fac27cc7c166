// The VST3's editor in a host that gives it no scale, as plain hosts give none: its view asks for the
// design size at the desktop's scale (100 % unless TOLVIN_EXPECTED_EDITOR_PERCENT says what the
// desktop under test is at). Needs a display.
#include "HostSupport.h"
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

TEST (HostedEditorWithoutAHostScale, AsksForTheDesignSizeAtTheDesktopsScale)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run on an X server";
    constexpr int kDesignWidth = HostSupport::kEditorDesignWidth,
                  kDesignHeight = HostSupport::kEditorDesignHeight;
    const auto percent =
        juce::SystemStats::getEnvironmentVariable ("TOLVIN_EXPECTED_EDITOR_PERCENT", "100").getIntValue();

    HostSupport::RawVst3Module module (HostSupport::vst3Binary());
    ASSERT_TRUE (module.load());
    auto* factory = module.factory();
    ASSERT_NE (factory, nullptr);
    HostSupport::RawVst3Instance instance;
    ASSERT_TRUE (instance.open (*factory));

    const auto size = instance.viewSize();
    EXPECT_NEAR (size.getWidth(), kDesignWidth * percent / 100, 1);
    EXPECT_NEAR (size.getHeight(), kDesignHeight * percent / 100, 1);
    std::cout << "[ scale ] the view asks for " << size.getWidth() << " x " << size.getHeight() << " at "
              << percent << " %" << std::endl;

    instance.close();
    factory->release();
}
