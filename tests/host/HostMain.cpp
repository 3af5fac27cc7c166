// Entry point of the host tests: the framework's message manager lives for the whole run, as it does
// in a DAW, and the user's own plug-in folders are hidden so only the freshly built binaries load.
#include "HostSupport.h"
#include "LifecycleTests.h"
#include "ModuleExitTests.h"
#include "ModuleUnloadTests.h"
#include "ScreenCapture.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
class HostEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
#if JUCE_PLUGINHOST_LV2
        // The LV2 host scans ~/.lv2 before anything else, and a copy installed there under the same
        // URI would shadow the bundle in the build tree. An empty home folder rules that out.
        home = std::make_unique<juce::TemporaryFile> (juce::String(), juce::TemporaryFile::useHiddenFile);
        home->getFile().createDirectory();
        ::setenv ("HOME", home->getFile().getFullPathName().toRawUTF8(), 1);
#endif

        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        initialiser.reset();
        if (home != nullptr)
            home->getFile().deleteRecursively();
        home.reset();
    }

private:
    std::unique_ptr<juce::TemporaryFile> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    HostSupport::setSelfCommand (argv[0]);
    ModuleExit::runChildIfAsked (argc, argv);
    ModuleUnload::runChildIfAsked (argc, argv);
    HostSupport::printEdgeSteepnessIfAsked (argc, argv);
#if !JUCE_WINDOWS
    HostLifecycle::setUpChildIfAsked (argc, argv);
#endif
    ::testing::AddGlobalTestEnvironment (new HostEnvironment());
    return RUN_ALL_TESTS();
}
