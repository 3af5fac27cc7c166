// Background update check: once per product while the plug-in is in use in a host process, fetch the
// maker's small update document, judge it against the running version and publish one outcome for
// the editors to poll.
#pragma once

#include "OrvaneUpdateDocument.h"
#include "OrvaneUpdateTransport.h"

#include <atomic>
#include <map>
#include <memory>

namespace OrvaneUpdate
{
// One check per life. Message thread: startCheck, getState, getLatestVersion. The product makes and
// ends services through Services only.
class Service : private juce::Thread
{
public:
    explicit Service (const ProductConfig& config);
    // Stops the check (stop) within Services::kStopTimeoutMs; Services ends a service only once
    // that has succeeded, so nothing of the product waits past the limit.
    ~Service() override;

    // Starts the single check (low priority thread) unless one was ever requested; an
    // incomplete configuration ends unavailable at once, without a thread.
    void startCheck();

    CheckState getState() const noexcept;

    // The newer version ("1.2.0"); empty unless getState() is updateAvailable.
    juce::String getLatestVersion() const;

    const ProductConfig& getConfig() const noexcept { return config; }

    using juce::Thread::isThreadRunning;

    // Asks a running check to stop, wakes its transfer and waits at most timeoutMs for its thread;
    // true once no thread runs. Never ends the thread by force.
    bool stop (int timeoutMs);

private:
    void run() override;

    const ProductConfig config;
    std::atomic<CheckState> state{ CheckState::idle };
    juce::String latestVersion; // written by the check thread only, before state says so

    DocumentFetch fetcher; // cancelled by stop while the check waits on the network

    JUCE_DECLARE_NON_COPYABLE (Service)
};

// The services of a process, one per product. Every plug-in instance holds them through
// SharedServices, and they end with the last holder: each check is asked to stop and waited for
// at most kStopTimeoutMs, never ended by force. A check that has not ended by then keeps its
// service, which is left to it.
class Services
{
public:
    Services() = default;
    ~Services();

    // The service of config.productId, created on first request; later requests get the same
    // service with its original configuration. Starts nothing. Message thread.
    Service& serviceFor (const ProductConfig& config);

    // How long an ending holder waits for a check to stop.
    static constexpr int kStopTimeoutMs = 2000; // a check still running after this has missed its exit checks

private:
    juce::CriticalSection lock;
    std::map<juce::String, std::unique_ptr<Service>> services;

    JUCE_DECLARE_NON_COPYABLE (Services)
};

// What each plug-in instance and editor holds: the process's one Services while any is held.
using SharedServices = juce::SharedResourcePointer<Services>;
}
