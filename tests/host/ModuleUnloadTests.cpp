// A host that loads the VST3 module with the system's loader and its own few lines of VST3, as a DAW
// does, rather than through the framework's hosting, which never unloads a module. With the editor
// open and the update check waiting on a proxy that never answers, it deletes the instance, then
// unloads the module (dlclose, FreeLibrary), then loads it again and does the same: each step must
// return at once, and the instance's threads, the check's among them, must be gone when deleting
// returns. The rounds run in a child process that has not loaded the plug-in before. Windows then
// takes the module out of the process, static teardown and all, and so does Linux for a clang build;
// glibc keeps a library that defines unique symbols (what GCC makes of the standard library's inline
// statics) mapped after dlclose, so there the second round finds the module as the first left it.
#include "ModuleUnloadTests.h"

#include "HostSupport.h"
#include "StallingProxy.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
// The SDK's interfaces alone, with the framework's own warning settings for them.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <thread>

#if JUCE_WINDOWS
#include <windows.h>
// windows.h first: tlhelp32.h needs its types.
#include <tlhelp32.h>
#else
#include <dlfcn.h>
#endif

namespace ModuleUnload
{
namespace
{
    using namespace Steinberg;

    constexpr const char* kChildFlag = "--tolvin-module-unload-child="; // then the stall's number
    constexpr const char* kReportPrefix = "[ module unload ] ";
    constexpr int kRounds = 2;            // the second shows the module loads, and checks, again
    constexpr int kCheckLimitMs = 30000;  // the editor starts the check after about 1.5 s of ticks
    constexpr int kClosedLimitMs = 2000;  // how long the proxy is watched for the check's connection to close
    constexpr int kChildLimitMs = 120000; // a child still running then is stuck, and is killed
    constexpr double kPromptMs = 100.0;   // deleting the instance, and unloading the module

    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    // Every thread of this process.
    int threadCount()
    {
#if JUCE_WINDOWS
        const auto snapshot = ::CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return -1;
        THREADENTRY32 entry{};
        entry.dwSize = sizeof (entry);
        int count = 0;
        for (auto more = ::Thread32First (snapshot, &entry); more; more = ::Thread32Next (snapshot, &entry))
            if (entry.th32OwnerProcessID == ::GetCurrentProcessId())
                ++count;
        ::CloseHandle (snapshot);
        return count;
#else
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
#endif
    }

    // A DAW's message loop, in slices: on Windows the plug-in's windows and timers live on the thread
    // that made its first instance, this one; on Linux its framework runs a message thread of its own
    // until a host run loop is attached, which this host never does.
    void runHostLoop (int milliseconds)
    {
        const auto until = nowMs() + milliseconds;
        do
        {
#if JUCE_WINDOWS
            MSG message;
            while (::PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
            {
                ::TranslateMessage (&message);
                ::DispatchMessageW (&message);
            }
#endif
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        } while (nowMs() < until);
    }

    // The module as the system's loader holds it, with the entry and exit calls VST3 hosts make.
    class Module
    {
    public:
        explicit Module (const juce::String& binaryPath)
            : path (binaryPath)
        {
        }

        bool load()
        {
#if JUCE_WINDOWS
            handle = ::LoadLibraryW (path.toWideCharPointer());
            if (handle == nullptr)
                return false;
            if (const auto initDll = reinterpret_cast<bool (*)()> (symbol ("InitDll")))
                return initDll();
            return true;
#else
            handle = ::dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr)
                return false;
            const auto entry = reinterpret_cast<bool (*) (void*)> (symbol ("ModuleEntry"));
            return entry != nullptr && entry (handle);
#endif
        }

        IPluginFactory* factory() const
        {
            const auto get = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (symbol ("GetPluginFactory"));
            return get != nullptr ? get() : nullptr;
        }

        void unload()
        {
#if JUCE_WINDOWS
            if (const auto exitDll = reinterpret_cast<bool (*)()> (symbol ("ExitDll")))
                exitDll();
            ::FreeLibrary (handle);
#else
            if (const auto exit = reinterpret_cast<bool (*)()> (symbol ("ModuleExit")))
                exit();
            ::dlclose (handle);
#endif
            handle = nullptr;
        }

        // Whether the system still has the module mapped, after unload.
        bool stillMapped() const
        {
#if JUCE_WINDOWS
            return ::GetModuleHandleW (path.toWideCharPointer()) != nullptr;
#else
            auto* again = ::dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
            if (again != nullptr)
                ::dlclose (again);
            return again != nullptr;
#endif
        }

    private:
        void* symbol (const char* name) const
        {
#if JUCE_WINDOWS
            return reinterpret_cast<void*> (::GetProcAddress (handle, name));
#else
            return ::dlsym (handle, name);
#endif
        }

        juce::String path;
#if JUCE_WINDOWS
        HMODULE handle = nullptr;
#else
        void* handle = nullptr;
#endif
    };

    template<typename Interface>
    Interface* queried (FUnknown* object)
    {
        Interface* found = nullptr;
        if (object == nullptr ||
            object->queryInterface (Interface::iid, reinterpret_cast<void**> (&found)) != kResultOk)
            return nullptr;
        return found;
    }

    // One instance with its editor made: the processor component and its controller, connected to
    // each other directly, and the controller's view of the editor.
    class Instance
    {
    public:
        bool open (IPluginFactory& factory)
        {
            for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
            {
                PClassInfo info;
                if (factory.getClassInfo (i, &info) == kResultOk &&
                    juce::String (info.category) == kVstAudioEffectClass)
                    factory.createInstance (info.cid, Vst::IComponent::iid,
                                            reinterpret_cast<void**> (&component));
            }
            TUID controllerClass{};
            if (component == nullptr || component->initialize (nullptr) != kResultOk ||
                component->getControllerClassId (controllerClass) != kResultOk ||
                factory.createInstance (controllerClass, Vst::IEditController::iid,
                                        reinterpret_cast<void**> (&controller)) != kResultOk ||
                controller->initialize (nullptr) != kResultOk)
                return false;

            componentPoint = queried<Vst::IConnectionPoint> (component);
            controllerPoint = queried<Vst::IConnectionPoint> (controller);
            if (componentPoint == nullptr || controllerPoint == nullptr)
                return false;
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);

            view = controller->createView (Vst::ViewType::kEditor);
            return view != nullptr;
        }

        // In the order hosts take it apart: the view, the connection, the controller, the component.
        void close()
        {
            if (view != nullptr)
                view->release();
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            for (auto* point : { componentPoint, controllerPoint })
                if (point != nullptr)
                    point->release();
            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }
            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
            *this = {};
        }

    private:
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        IPlugView* view = nullptr;
    };

    // The update request that opened after `sinceMs` and waits at the proxy's stall, if any.
    std::optional<size_t> waitingCheck (const HostSupport::StallingProxy& proxy, double sinceMs)
    {
        const auto connections = proxy.connections();
        for (size_t i = 0; i < connections.size(); ++i)
            if (connections[i].acceptedMs >= sinceMs && connections[i].closedMs == 0.0 &&
                proxy.reachedStall (connections[i]))
                return i;
        return std::nullopt;
    }

    struct Report
    {
        juce::StringArray fields;
        void add (const char* name, double value)
        {
            fields.add (juce::String (name) + "=" + juce::String (value));
        }
    };

    // One round: load, open the editor until the check waits, delete the instance, unload.
    Report runRound (HostSupport::StallingProxy& proxy, const juce::String& binary)
    {
        Report report;
        const auto startMs = nowMs();
        Module module (binary);
        if (!module.load())
            return report;
        auto* factory = module.factory();
        report.add ("loaded", factory != nullptr ? 1 : 0);
        if (factory == nullptr)
            return report;
        report.add ("threadsBefore", threadCount());

        Instance instance;
        report.add ("opened", instance.open (*factory) ? 1 : 0);
        const auto checkLimit = nowMs() + kCheckLimitMs;
        while (!waitingCheck (proxy, startMs).has_value() && nowMs() < checkLimit)
            runHostLoop (10);
        const auto check = waitingCheck (proxy, startMs);
        report.add ("checkWaiting", check.has_value() ? 1 : 0);
        report.add ("threadsDuring", threadCount());

        const auto closeStartMs = nowMs();
        instance.close();
        report.add ("closeMs", nowMs() - closeStartMs);
        report.add ("threadsAfterClose", threadCount());
        factory->release();

        if (check.has_value())
        {
            const auto closedLimit = nowMs() + kClosedLimitMs;
            while (proxy.connections()[*check].closedMs == 0.0 && nowMs() < closedLimit)
                runHostLoop (1);
            const auto closedMs = proxy.connections()[*check].closedMs;
            report.add ("checkClosedAfterMs", closedMs == 0.0 ? -1.0 : closedMs - closeStartMs);
        }

        const auto unloadStartMs = nowMs();
        module.unload();
        report.add ("unloadMs", nowMs() - unloadStartMs);
        report.add ("stillMapped", module.stillMapped() ? 1 : 0);
        report.add ("threadsAfterUnload", threadCount());
        return report;
    }

    using Stall = HostSupport::StallingProxy::Stall;

    [[noreturn]] void runChild (Stall stall)
    {
        HostSupport::StallingProxy proxy (stall);
        if (!proxy.start())
            std::exit (EXIT_FAILURE);
        HostSupport::StallingProxy::routeHttpsThrough (proxy.port());
        const auto binary = HostSupport::vst3Binary();
        for (int round = 1; round <= kRounds; ++round)
            std::cout << kReportPrefix << "round=" << round << " "
                      << runRound (proxy, binary).fields.joinIntoString (" ") << std::endl;
        std::exit (EXIT_SUCCESS);
    }

    juce::String selfCommand;

    // Each round's fields as the child printed them.
    std::vector<juce::StringPairArray> roundsIn (const juce::String& output)
    {
        std::vector<juce::StringPairArray> rounds;
        for (const auto& line : juce::StringArray::fromLines (output))
        {
            if (!line.startsWith (kReportPrefix))
                continue;
            juce::StringPairArray fields;
            for (const auto& field :
                 juce::StringArray::fromTokens (line.substring ((int) std::strlen (kReportPrefix)), false))
                fields.set (field.upToFirstOccurrenceOf ("=", false, false),
                            field.fromFirstOccurrenceOf ("=", false, false));
            rounds.push_back (fields);
        }
        return rounds;
    }
}

void runChildIfAsked (int argc, char** argv)
{
    selfCommand = juce::String::fromUTF8 (argv[0]);
    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        if (argument.startsWith (kChildFlag))
            runChild (
                static_cast<Stall> (argument.fromFirstOccurrenceOf (kChildFlag, false, false).getIntValue()));
    }
}
}

class HostedEditorUnload : public ::testing::TestWithParam<ModuleUnload::Stall>
{
};

TEST_P (HostedEditorUnload, DeletingAndUnloadingMidCheckEndItAtOnceAndTheModuleLoadsAndChecksAgain)
{
    using namespace ModuleUnload;
    juce::ChildProcess child;
    ASSERT_TRUE (
        child.start (juce::StringArray{ selfCommand, kChildFlag + juce::String ((int) GetParam()) }));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (kChildLimitMs)) << output;
    std::cout << output;
    ASSERT_EQ ((int) child.getExitCode(), EXIT_SUCCESS) << output;

    const auto rounds = roundsIn (output);
    ASSERT_EQ ((int) rounds.size(), kRounds) << output;
    for (int round = 1; round <= kRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto& fields = rounds[(size_t) round - 1];
        const auto number = [&] (const char* name) { return fields[name].getDoubleValue(); };
        ASSERT_EQ (number ("loaded"), 1.0) << output;
        ASSERT_EQ (number ("opened"), 1.0) << output;
        if (TOLVIN_UPDATE_CHECK)
        {
            ASSERT_EQ (number ("checkWaiting"), 1.0) << "no update request reached the proxy";
            EXPECT_GE (number ("checkClosedAfterMs"), 0.0) << "the check's connection stayed open";
            EXPECT_GT (number ("threadsDuring"), number ("threadsBefore")) << "no thread ran the check";
        }
        EXPECT_LE (number ("closeMs"), kPromptMs);
        EXPECT_LE (number ("threadsAfterClose"), number ("threadsBefore"))
            << "a thread of the instance outlived it";
        EXPECT_LE (number ("unloadMs"), kPromptMs);
#if JUCE_WINDOWS
        EXPECT_EQ (number ("stillMapped"), 0.0) << "the module was never unloaded";
#endif
    }
}

INSTANTIATE_TEST_SUITE_P (Stalls, HostedEditorUnload,
                          ::testing::Values (ModuleUnload::Stall::beforeAnswer,
                                             ModuleUnload::Stall::insideTunnel),
                          HostSupport::StallingProxy::stallName);
