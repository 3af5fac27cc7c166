// A host that quits while the plug-in is loaded, its editor has been open and its update check waits
// on a proxy that never answers: the process ends at once, with the host's own exit status, however
// the plug-in's teardown goes. On Windows the host ends with ExitProcess, after which the system has
// ended every other thread before the plug-in's static teardown runs; on Linux with exit, where that
// teardown runs while the threads still live.
#include "ModuleExitTests.h"

#include "HostSupport.h"
#include "StallingProxy.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace ModuleExit
{
namespace
{
    using HostSupport::nowMs;

    constexpr const char* kChildFlag = "--tolvin-module-exit-child=";
    constexpr const char* kExitingMarker = "[ module exit ] quitting now";
    constexpr int kChildStatus = 7;    // the host's own, which the process must end with
    constexpr int kNoPluginStatus = 9; // the child could not load the plug-in
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;
    // The editor starts the check on its 45th tick (about 1.5 s); hosts deliver ticks late under Wine.
    constexpr int kEditorOpenMs = 4000;
    constexpr double kPromptExitMs = 1000.0; // from the host's call to the end of its process
    constexpr int kChildLimitMs = 60000;     // a child still running then is stuck, and is killed

    [[noreturn]] void quit (int port, int status)
    {
        // Told and answered first, so the proxy sees the check still waiting as the host quits.
        HostSupport::StallingProxy::tellQuitting (port);
        std::cout << kExitingMarker << std::endl;
#if JUCE_WINDOWS
        ::ExitProcess ((UINT) status);
#else
        std::exit (status);
#endif
    }

    [[noreturn]] void runChild (int port)
    {
        HostSupport::StallingProxy::routeHttpsThrough (port);
        // Nothing below is ever deleted: the host quits with all of it still there. The framework
        // starts as the test run's environment starts it (HostMain.cpp).
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        new juce::ScopedJuceInitialiser_GUI();
        auto* format = HostSupport::makeVst3().release();
        juce::String error;
        const auto description = HostSupport::describe (*format, HostSupport::vst3Module());
        auto* instance =
            description == nullptr
                ? nullptr
                : format->createInstanceFromDescription (*description, kSampleRate, kBlockSize, error)
                      .release();
        if (instance == nullptr)
        {
            std::cout << "no plug-in: " << error << std::endl;
            std::exit (kNoPluginStatus);
        }
        instance->prepareToPlay (kSampleRate, kBlockSize);
        auto* editor = instance->createEditorIfNeeded();
        if (editor != nullptr)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        HostSupport::pumpMessages (kEditorOpenMs);
        quit (port, kChildStatus);
    }
}

void runChildIfAsked (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        if (argument.startsWith (kChildFlag))
            runChild (argument.fromFirstOccurrenceOf (kChildFlag, false, false).getIntValue());
    }
}
}

// The host's own exit path: every object it made is still there, the editor opened long enough for
// the update check to be waiting on the proxy, at each stall.
class HostedEditorExit : public ::testing::TestWithParam<HostSupport::StallingProxy::Stall>
{
};

TEST_P (HostedEditorExit, AHostQuittingWithTheCheckWaitingEndsAtOnceWithItsOwnStatus)
{
    using namespace ModuleExit;
    using HostSupport::StallingProxy;
    StallingProxy proxy (GetParam());
    ASSERT_TRUE (proxy.start());

    // The child's output is read as it comes, so that a child that never ends is seen, and killed.
    const auto startMs = nowMs();
    std::atomic<double> quittingAt{ 0.0 };
    const auto run = HostSupport::runChild (
        { HostSupport::selfCommand(), kChildFlag + juce::String (proxy.port()) }, kChildLimitMs,
        [&] (const juce::String& output)
        {
            if (quittingAt.load() == 0.0 && output.contains (kExitingMarker))
                quittingAt.store (nowMs());
        });
    const auto& output = run.output;
    const auto endMs = run.endMs;
    const auto quittingMs = quittingAt.load();

    std::cout << "[ module exit ] " << proxy.connections().size() << " connections; the child quit after "
              << juce::roundToInt (quittingMs - startMs) << " ms and ended "
              << juce::roundToInt (endMs - quittingMs) << " ms later, status " << run.exitCode << std::endl;
    ASSERT_TRUE (run.finished) << "the host never ended:\n" << output;
    ASSERT_NE (quittingMs, 0.0) << output;
    EXPECT_EQ (run.exitCode, kChildStatus) << output;
    EXPECT_LE (endMs - quittingMs, kPromptExitMs);

    // The check was waiting when the host quit, or the exit that matters was never tried.
    const auto quitMs = proxy.quitMs();
    ASSERT_NE (quitMs, 0.0) << "the child never said it quits";
    const auto connections = proxy.connections();
    const auto waiting = std::count_if (connections.begin(), connections.end(),
                                        [&] (const StallingProxy::Connection& c) {
                                            return proxy.reachedStall (c) && c.acceptedMs < quitMs &&
                                                   (c.closedMs == 0.0 || c.closedMs > quitMs);
                                        });
    if (TOLVIN_UPDATE_CHECK)
    {
        EXPECT_GE (waiting, 1) << "no update request reached the proxy's stall";
    }
}

INSTANTIATE_TEST_SUITE_P (Stalls, HostedEditorExit, ::testing::ValuesIn (HostSupport::StallingProxy::kStalls),
                          HostSupport::StallingProxy::stallName);
