#include "OrvaneUpdateService.h"

#include <map>
#include <memory>

namespace OrvaneUpdate
{
namespace
{
    constexpr int kStopTimeoutMs = 2000; // a check still running after this has missed its exit checks

    constexpr const char* kThreadNamePrefix = "OrvaneUpdateCheck:";

#if TOLVIN_UPDATE_CHECK
    bool isComplete (const ProductConfig& c)
    {
        return c.productId.isNotEmpty() && c.updateUrl.isNotEmpty() && c.releaseNotesUrl.isNotEmpty() &&
               c.currentVersion.isNotEmpty();
    }
#endif

    struct Registry
    {
        juce::CriticalSection lock;
        std::map<juce::String, std::unique_ptr<Service>> services;
    };

    Registry& registry()
    {
        static Registry instance;
        return instance;
    }
}

Service::Service (const ProductConfig& c)
    : juce::Thread (juce::String (kThreadNamePrefix) + c.productId)
    , config (c)
{
}

Service::~Service()
{
    // The thread is never ended by force: inside a host that can leave the heap or the loader lock
    // held, and the host fails later, far from here. The wait is cut short instead, and the thread
    // ends on its own within one poll of the transport.
    signalThreadShouldExit();
    fetcher.cancel();

    if (!waitForThreadToExit (kStopTimeoutMs))
    {
        jassertfalse; // the transport stopped looking at threadShouldExit
        waitForThreadToExit (-1);
    }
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

Service& serviceFor (const ProductConfig& config)
{
    auto& r = registry();
    const juce::ScopedLock sl (r.lock);

    auto& slot = r.services[config.productId];

    if (slot == nullptr)
        slot = std::make_unique<Service> (config);

    return *slot;
}
}
