#include "OrvaneUpdateService.h"

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace OrvaneUpdate
{
namespace
{
    constexpr const char* kThreadNamePrefix = "OrvaneUpdateCheck:";

#if TOLVIN_UPDATE_CHECK
    bool isComplete (const ProductConfig& c)
    {
        return c.productId.isNotEmpty() && c.updateUrl.isNotEmpty() && c.releaseNotesUrl.isNotEmpty() &&
               c.currentVersion.isNotEmpty();
    }
#endif

    // Whether the system has already ended every other thread of the process: on Windows, a DLL's
    // static teardown at process exit runs after that, and a thread ended so never clears the
    // framework's record of it, which would make any wait for it last its whole limit.
    bool processThreadsHaveEnded()
    {
#if JUCE_WINDOWS
        using ShutdownInProgress = unsigned char (__stdcall*)();
        if (auto* ntdll = ::GetModuleHandleW (L"ntdll.dll"))
            if (const auto inProgress = reinterpret_cast<ShutdownInProgress> (
                    reinterpret_cast<void*> (::GetProcAddress (ntdll, "RtlDllShutdownInProgress"))))
                return inProgress() != 0;
#endif
        return false;
    }

    // Every service alive. Never destroyed, so that a service ending in static teardown, before or
    // after the object below, still finds it.
    struct LiveServices
    {
        juce::CriticalSection lock;
        juce::Array<Service*> services;
    };

    LiveServices& liveServices()
    {
        static auto* instance = new LiveServices();
        return *instance;
    }

    // For a process that ends with plug-in instances its host never deleted: their checks are
    // stopped in static teardown, within the same limit, while their threads can still run; where
    // the system has ended them already, nothing is waited for. Made with the first service, after
    // the transport's library, so it runs before that library's own clean-up at exit.
    struct StopChecksAtExit
    {
        ~StopChecksAtExit()
        {
            if (processThreadsHaveEnded())
                return;
            auto& live = liveServices();
            const juce::ScopedLock sl (live.lock);
            for (auto* service : live.services)
                service->stop (Services::kStopTimeoutMs);
        }
    };

    void stopChecksAtExit()
    {
        static StopChecksAtExit stopper;
    }
}

Service::Service (const ProductConfig& c)
    : juce::Thread (juce::String (kThreadNamePrefix) + c.productId)
    , config (c)
{
    DocumentFetch::startTransport();
    stopChecksAtExit();
    auto& live = liveServices();
    const juce::ScopedLock sl (live.lock);
    live.services.add (this);
}

Service::~Service()
{
    const auto stopped = stop (Services::kStopTimeoutMs);
    jassertquiet (stopped); // the transport stopped looking at threadShouldExit
    auto& live = liveServices();
    const juce::ScopedLock sl (live.lock);
    live.services.removeFirstMatchingValue (this);
}

bool Service::stop (int timeoutMs)
{
    // The thread is never ended by force: inside a host that can leave the heap or the loader lock
    // held, and the host fails later, far from here. The transport looks at threadShouldExit at
    // least once per poll, so a working check ends well within the limit.
    signalThreadShouldExit();
    fetcher.cancel();
    return waitForThreadToExit (timeoutMs);
}

void Service::startCheck()
{
    auto expected = CheckState::idle;

#if TOLVIN_UPDATE_CHECK
    if (!isComplete (config))
    {
        state.compare_exchange_strong (expected, CheckState::unavailable);
        return;
    }

    // A thread that cannot start would leave the state at checking for good.
    if (state.compare_exchange_strong (expected, CheckState::checking) &&
        !startThread (juce::Thread::Priority::low))
        state.store (CheckState::unavailable);
#else
    // Built without the network check: the answer is known without asking anyone.
    state.compare_exchange_strong (expected, CheckState::unavailable);
#endif
}

CheckState Service::getState() const noexcept
{
    return state.load();
}

juce::String Service::getLatestVersion() const
{
    // Reading only after seeing the state keeps this safe even for an early caller.
    return getState() == CheckState::updateAvailable ? latestVersion : juce::String();
}

void Service::run()
{
#if TOLVIN_UPDATE_CHECK
    const auto document = fetcher.fetch (juce::URL (config.updateUrl), *this);

    if (threadShouldExit())
        return; // abandoned at shutdown: no outcome

    const auto outcome = document.has_value() ? judgeUpdateDocument (*document, config) : DocumentVerdict{};

    // latestVersion first: a reader that sees updateAvailable must find it written.
    latestVersion = outcome.latestVersion;
    state.store (outcome.state);
#endif
}

Services::~Services()
{
    for (auto& entry : services)
        if (!entry.second->stop (kStopTimeoutMs))
        {
            jassertfalse;           // the transport stopped looking at threadShouldExit
            entry.second.release(); // left to its thread, which ends on its own within one poll
        }
}

Service& Services::serviceFor (const ProductConfig& config)
{
    const juce::ScopedLock sl (lock);
    auto& slot = services[config.productId];

    if (slot == nullptr)
        slot = std::make_unique<Service> (config);

    return *slot;
}
}
