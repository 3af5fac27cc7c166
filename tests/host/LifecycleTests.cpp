// A host session's life: plug-in instances and their editors come and go many times while the
// background update check waits on a server that never answers, and then the host quits. The
// session runs in a child copy of this program so that the parent can time its exit and read
// everything it printed on the way out.
#include "LifecycleTests.h"

// A POSIX child process and loopback sockets: Linux trees only.
#ifndef _WIN32

#include "HostSupport.h"
#include "StallingProxy.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace HostLifecycle
{
namespace
{
    using HostSupport::nowMs;
    using HostSupport::StallingProxy;

    constexpr const char* kChildFlag = "--tolvin-lifecycle-child=";
    constexpr const char* kScenarioSuite = "HostLifecycleScenario";
    constexpr const char* kScenarioDone = "[ lifecycle ] scenario done";

    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;
    constexpr int kMessageSliceMs = 10;
    constexpr int kInstanceCycles = 10; // per format, without an editor
    // The editor starts the update check on tick Faceplate::kUpdateStartTicks (PluginEditor.h) of its
    // kPollIntervalMs timer, about 1.5 s after it opens when the host delivers every tick on time;
    // hosts that deliver them on their idle calls are slower.
    constexpr int kEditorOpenMs = 1800;
    constexpr int kCheckStartLimitMs = 5000;
    constexpr int kProxyPollMs = 50;
    constexpr int kEditorSettleMs = 300;
    // The service waits up to kStopTimeoutMs (OrvaneUpdateService.cpp) for its thread before the
    // framework ends it by force, which can take the host down; a stop that works is far quicker.
    constexpr double kPromptUnloadMs = 1000.0;
    constexpr int kPromptExitMs = 3000;  // from the end of the session to the end of the process
    constexpr int kChildLimitMs = 60000; // a child still running then is stuck, and is killed
    constexpr int kHttpsPort = 443;

    constexpr bool kUpdateCheckBuilt = TOLVIN_UPDATE_CHECK;
    constexpr size_t kFormatsWithEditors = 2;

    //==========================================================================
    // What a child process printed (stdout and stderr together) and how and when it ended.
    struct ChildRun
    {
        bool started = false;
        bool timedOut = false; // still running after kChildLimitMs, so killed
        int exitStatus = -1;   // when it exited
        int signal = 0;        // when a signal ended it
        std::string output;
        double startMs = 0.0;
        double markerMs = 0.0; // when the marker line arrived; 0 if it never did
        double endMs = 0.0;
    };

    ChildRun runChild (const std::vector<std::string>& arguments, const std::string& marker)
    {
        ChildRun run;
        int pipeEnds[2];
        if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return run;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);

        std::vector<char*> argv;
        argv.reserve (arguments.size() + 1);
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);

        pid_t pid = 0;
        run.startMs = nowMs();
        run.started = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        ::close (pipeEnds[1]);

        const auto deadline = run.startMs + kChildLimitMs;

        // The pipe reaches its end when the child, its only writer, has exited.
        while (run.started && nowMs() < deadline)
        {
            pollfd readable{ pipeEnds[0], POLLIN, 0 };
            if (::poll (&readable, 1, static_cast<int> (deadline - nowMs()) + 1) <= 0)
                continue;

            char bytes[4096];
            const auto got = ::read (pipeEnds[0], bytes, sizeof (bytes));
            if (got <= 0)
                break;

            run.output.append (bytes, static_cast<size_t> (got));
            if (run.markerMs == 0.0 && run.output.find (marker) != std::string::npos)
                run.markerMs = nowMs();
        }

        ::close (pipeEnds[0]);

        if (!run.started)
            return run;

        int status = 0;
        while (::waitpid (pid, &status, WNOHANG) == 0)
        {
            if (nowMs() >= deadline)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                run.endMs = nowMs();
                run.timedOut = true;
                return run;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (kMessageSliceMs));
        }

        run.endMs = nowMs();
        run.exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        run.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        return run;
    }

    //==========================================================================
    // The child's side: the session itself.
    int proxyPort = 0; // the parent's server, from the command line

    // The local ends of this machine's open TCP connections to the proxy, as the kernel lists
    // them: a new one means an update check has just reached the server.
    std::set<juce::String> connectionsToProxy()
    {
        constexpr int kLocalField = 1;
        constexpr int kRemoteField = 2;
        constexpr int kStateField = 3;
        constexpr const char* kEstablished = "01";

        // Addresses are hexadecimal, the IPv4 address in the kernel's byte order: 127.0.0.1 is 0100007F.
        const auto proxy =
            "0100007F:" + juce::String::toHexString (proxyPort).paddedLeft ('0', 4).toUpperCase();

        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/net/tcp").loadFileAsString());

        std::set<juce::String> found;
        for (const auto& line : lines)
        {
            juce::StringArray fields;
            fields.addTokens (line, " ", "");
            fields.removeEmptyStrings();

            if (fields.size() > kStateField && fields[kRemoteField] == proxy &&
                fields[kStateField] == kEstablished)
                found.insert (fields[kLocalField]);
        }
        return found;
    }

    bool anyNewConnection (const std::set<juce::String>& before)
    {
        const auto now = connectionsToProxy();
        return std::any_of (now.begin(), now.end(),
                            [&] (const juce::String& c) { return before.count (c) == 0; });
    }

    struct HostedFormat
    {
        const char* name;
        std::unique_ptr<juce::AudioPluginFormat> format;
        juce::String identifier;
    };

    std::unique_ptr<juce::AudioPluginInstance> createInstance (HostedFormat& hosted)
    {
        return HostSupport::load (*hosted.format, hosted.identifier, kSampleRate, kBlockSize);
    }

    // Plays blocks of silence on the message thread, as an offline render would.
    class SilencePlayer
    {
    public:
        explicit SilencePlayer (juce::AudioPluginInstance& instanceIn)
            : instance (instanceIn)
            , buffer (
                  std::max (instanceIn.getTotalNumInputChannels(), instanceIn.getTotalNumOutputChannels()),
                  kBlockSize)
        {
            instance.prepareToPlay (kSampleRate, kBlockSize);
        }

        ~SilencePlayer() { instance.releaseResources(); }

        void playBlock()
        {
            buffer.clear();
            instance.processBlock (buffer, midi);
        }

    private:
        juce::AudioPluginInstance& instance;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };

    // Destroying the last instance may unload the plug-in's library, and with it stop its
    // update check: that must not hold up the host.
    void destroyPromptly (std::unique_ptr<juce::AudioPluginInstance> instance, const char* formatName)
    {
        const auto start = nowMs();
        instance.reset();
        EXPECT_LE (nowMs() - start, kPromptUnloadMs) << formatName << " instance took this long to go";
    }

    // Keeps an editor up, with audio running, until an update check of its own reaches the proxy
    // or `limitMs` has passed. Returns whether one did.
    bool openEditorAwaitingACheck (juce::AudioPluginInstance& instance, int limitMs)
    {
        SilencePlayer player (instance);
        const auto play = [&] { player.playBlock(); };
        const auto before = connectionsToProxy();

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        if (editor == nullptr)
        {
            ADD_FAILURE() << "no editor";
            return false;
        }

        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (HostSupport::waitUntil ([&] { return editor->isShowing(); }));

        bool started = false;
        for (const auto end = nowMs() + limitMs; !started && nowMs() < end;)
        {
            HostSupport::pumpMessages (kProxyPollMs, play);
            started = anyNewConnection (before);
        }

        // The framework's X11 embedding must finish configuring the window before it closes.
        HostSupport::pumpMessages (kEditorSettleMs, play);
        editor.reset();
        HostSupport::pumpMessages (kMessageSliceMs);
        return started;
    }

    void createPlayAndDestroy (HostedFormat& hosted)
    {
        auto instance = createInstance (hosted);
        ASSERT_NE (instance, nullptr);
        {
            SilencePlayer player (*instance);
            player.playBlock();
        }
        destroyPromptly (std::move (instance), hosted.name);
    }

    template<typename Step>
    double timedMs (Step&& step)
    {
        const auto start = nowMs();
        step();
        return nowMs() - start;
    }

    class LifecycleScenario final : public ::testing::Test
    {
    public:
        void TestBody() override
        {
            ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "editors need a display";

            HostedFormat vst3{ "VST3", HostSupport::makeVst3(), HostSupport::vst3Bundle() };
            HostedFormat lv2{ "LV2", HostSupport::makeLv2(), TOLVIN_LV2_URI };

            const auto instancesMs = timedMs (
                [&]
                {
                    for (int i = 0; i < kInstanceCycles; ++i)
                        for (auto* hosted : { &vst3, &lv2 })
                            createPlayAndDestroy (*hosted);
                });
            std::cout << "[ lifecycle ] " << kInstanceCycles << " instances per format without editors in "
                      << juce::roundToInt (instancesMs) << " ms" << std::endl;

            // The update check lives while an instance of the plug-in does: each instance here is the
            // only one, so each starts a check of its own, stopped while it waits when the instance
            // goes (whether the host unloads the library with it, as for the LV2, or keeps it loaded,
            // as for the VST3).
            const struct
            {
                HostedFormat& hosted;
                int openings;
                bool checkPerOpening;
            } editorPhases[] = { { lv2, 3, true }, { vst3, 2, true } };

            for (const auto& phase : editorPhases)
            {
                const auto phaseMs = timedMs (
                    [&]
                    {
                        for (int i = 0; i < phase.openings; ++i)
                        {
                            SCOPED_TRACE (std::string (phase.hosted.name) + " editor " +
                                          std::to_string (i + 1));
                            auto instance = createInstance (phase.hosted);
                            ASSERT_NE (instance, nullptr);

                            const auto checkExpected = kUpdateCheckBuilt && (i == 0 || phase.checkPerOpening);
                            const auto started = openEditorAwaitingACheck (
                                *instance, checkExpected ? kCheckStartLimitMs : kEditorOpenMs);
                            EXPECT_EQ (started, checkExpected)
                                << (checkExpected ? "no update request reached the proxy"
                                                  : "a second update request for the same loaded plug-in");

                            destroyPromptly (std::move (instance), phase.hosted.name);
                        }
                    });
                std::cout << "[ lifecycle ] " << phase.hosted.name << ": " << phase.openings
                          << " instances with editors in " << juce::roundToInt (phaseMs) << " ms"
                          << std::endl;
            }

            // Then the host quits with an instance it never deletes, whose check still waits.
            auto kept = createInstance (vst3);
            ASSERT_NE (kept, nullptr);
            EXPECT_EQ (
                openEditorAwaitingACheck (*kept, kUpdateCheckBuilt ? kCheckStartLimitMs : kEditorOpenMs),
                kUpdateCheckBuilt)
                << "no update request reached the proxy";
            kept.release(); // NOLINT: left for the process's end, as such a host leaves it

            std::cout << kScenarioDone << std::endl;
        }
    };

    //==========================================================================
    std::string describeConnections (const std::vector<StallingProxy::Connection>& connections,
                                     double markerMs)
    {
        std::string text;
        for (const auto& c : connections)
        {
            const auto firstLine = c.request.substr (0, c.request.find ("\r\n"));
            text +=
                "\n  \"" + firstLine + "\", accepted " +
                std::to_string (juce::roundToInt (c.acceptedMs - markerMs)) + " ms from the end, " +
                (c.closedMs == 0.0 ? std::string ("still open")
                                   : "closed " + std::to_string (juce::roundToInt (c.closedMs - markerMs)) +
                                         " ms from the end");
        }
        return text;
    }
}

void setUpChildIfAsked (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (!argument.startsWith (kChildFlag))
            continue;

        // libcurl takes its proxy from these when the program sets none, so the plug-in's own
        // request goes to the parent's server unchanged. An exclusion list must not bypass it.
        proxyPort = argument.fromFirstOccurrenceOf (kChildFlag, false, false).getIntValue();
        StallingProxy::routeHttpsThrough (proxyPort);

        ::testing::RegisterTest (kScenarioSuite, "CreatesAndDestroysInstancesAndEditors", nullptr, nullptr,
                                 __FILE__, __LINE__,
                                 []() -> ::testing::Test* { return new LifecycleScenario(); });
        return;
    }
}

// Needs an X display for the editors; CTest runs it on a private X server.
TEST (HostLifecycle, QuitsAtOnceWhileTheUpdateCheckWaitsOnAServerThatNeverAnswers)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run through with-xvfb.sh";

    StallingProxy proxy;
    ASSERT_TRUE (proxy.start());

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto run = runChild ({ self.getFullPathName().toStdString(),
                                 "--gtest_filter=" + std::string (kScenarioSuite) + ".*",
                                 kChildFlag + std::to_string (proxy.port()) },
                               kScenarioDone);
    const auto connections = proxy.connections();

    ASSERT_TRUE (run.started);
    ASSERT_FALSE (run.timedOut) << "still running after " << kChildLimitMs << " ms:\n" << run.output;

    const auto sessionEndMs = run.markerMs != 0.0 ? run.markerMs : run.endMs;
    const auto exitMs = run.endMs - sessionEndMs;
    std::cout << "[ lifecycle ] child ran " << juce::roundToInt (run.endMs - run.startMs) << " ms, exited "
              << juce::roundToInt (exitMs) << " ms after its session ended, status " << run.exitStatus
              << ", signal " << run.signal
              << "; update requests seen:" << describeConnections (connections, sessionEndMs) << std::endl;

    // Everything the child printed, once, below any failure.
    const juce::ScopeGuard showOutput{ [&]
                                       {
                                           if (HasFailure())
                                               std::cout << "Child output:\n" << run.output << std::endl;
                                       } };

    EXPECT_NE (run.markerMs, 0.0) << "the session did not end";
    EXPECT_EQ (run.signal, 0);
    EXPECT_EQ (run.exitStatus, 0);
    EXPECT_LE (exitMs, kPromptExitMs);

    // The framework reports a thread it had to end by force, and (in builds with the detector)
    // objects still alive at exit.
    const auto output = juce::String (run.output);
    EXPECT_FALSE (output.containsIgnoreCase ("killing thread by force"));
    EXPECT_FALSE (output.containsIgnoreCase ("leaked objects detected"));

    if (run.markerMs == 0.0)
        return; // what the server saw says nothing about a session that never ended

    if (!kUpdateCheckBuilt)
    {
        EXPECT_TRUE (connections.empty()) << describeConnections (connections, sessionEndMs);
        return;
    }

    // The plug-ins' own requests, through the proxy, to the maker's site: at least one per format.
    const auto expectedRequest =
        "CONNECT " + juce::URL (TOLVIN_UPDATE_SITE).getDomain() + ":" + juce::String (kHttpsPort) + " ";
    EXPECT_GE (connections.size(), kFormatsWithEditors) << describeConnections (connections, sessionEndMs);

    for (const auto& c : connections)
        EXPECT_TRUE (juce::String (c.request).startsWith (expectedRequest)) << c.request;

    // A check still waiting when the host quit, or the exit that matters was never tried.
    const auto waitingAtTheEnd = std::count_if (connections.begin(), connections.end(),
                                                [&] (const StallingProxy::Connection& c)
                                                { return c.closedMs == 0.0 || c.closedMs > sessionEndMs; });
    EXPECT_GE (waitingAtTheEnd, 1) << describeConnections (connections, sessionEndMs);
}
}
#endif
