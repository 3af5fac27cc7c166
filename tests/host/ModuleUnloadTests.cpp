// A host that loads the VST3 module with the system's loader and its own few lines of VST3, as a DAW
// does, rather than through the framework's hosting, which never unloads a module. With the editor
// open and the update check waiting on a proxy that never answers, it deletes the instance, then
// unloads the module (dlclose, FreeLibrary), then loads it again and does the same: each step must
// return at once, and the instance's threads, the check's among them, must be gone when deleting
// returns. The rounds run in a child process that has not loaded the plug-in before. Windows then
// takes the module out of the process, static teardown and all; the Linux modules stay mapped once
// loaded (they are linked so), and there the second round finds the module as the first left it.
#include "ModuleUnloadTests.h"

#include "HostSupport.h"
#include "RawVst3Host.h"
#include "StallingProxy.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#if JUCE_WINDOWS
#include <windows.h>
// windows.h first: tlhelp32.h needs its types.
#include <tlhelp32.h>
#endif

namespace ModuleUnload
{
namespace
{
    using HostSupport::nowMs;

    constexpr const char* kChildFlag = "--tolvin-module-unload-child="; // then the stall's number
    constexpr const char* kReportPrefix = "[ module unload ] ";
    constexpr int kRounds = 2;            // the second shows the module loads, and checks, again
    constexpr int kCheckLimitMs = 30000;  // the editor starts the check after about 1.5 s of ticks
    constexpr int kClosedLimitMs = 2000;  // how long the proxy is watched for the check's connection to close
    constexpr int kChildLimitMs = 120000; // a child still running then is stuck, and is killed
    constexpr double kPromptMs = 100.0;   // deleting the instance, and unloading the module
    // How long the process's threads are watched after the instance goes. A thread of the framework
    // marks itself ended just before the system takes it off the process's list, so the list is
    // read until it is back to what it was.
    constexpr int kThreadsLimitMs = 2000;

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
        HostSupport::RawVst3Module module (binary);
        if (!module.load())
            return report;
        auto* factory = module.factory();
        report.add ("loaded", factory != nullptr ? 1 : 0);
        if (factory == nullptr)
            return report;
        const auto before = threadCount();
        report.add ("threadsBefore", before);

        HostSupport::RawVst3Instance instance;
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
        const auto threadsLimit = nowMs() + kThreadsLimitMs;
        while (threadCount() > before && nowMs() < threadsLimit)
            std::this_thread::yield();
        report.add ("threadsGoneAfterMs", threadCount() > before ? -1.0 : nowMs() - closeStartMs);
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
    const auto run = HostSupport::runChild (
        { HostSupport::selfCommand(), kChildFlag + juce::String ((int) GetParam()) }, kChildLimitMs);
    const auto& output = run.output;
    std::cout << output;
    ASSERT_TRUE (run.finished) << "the host never ended:\n" << output;
    ASSERT_EQ (run.exitCode, EXIT_SUCCESS) << output;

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
        const auto threadsGone = number ("threadsGoneAfterMs");
        EXPECT_GE (threadsGone, 0.0) << "a thread of the instance outlived it";
        EXPECT_LE (threadsGone, kPromptMs) << "the instance's threads took that long to end";
        EXPECT_LE (number ("unloadMs"), kPromptMs);
#if JUCE_WINDOWS
        EXPECT_EQ (number ("stillMapped"), 0.0) << "the module was never unloaded";
#else
        EXPECT_EQ (number ("stillMapped"), 1.0) << "the module left the process while it may still run";
#endif
    }
}

INSTANTIATE_TEST_SUITE_P (Stalls, HostedEditorUnload,
                          ::testing::ValuesIn (HostSupport::StallingProxy::kStalls),
                          HostSupport::StallingProxy::stallName);
