// Background update check: once per product and host process, fetch the maker's small update
// document, judge it against the running version and publish one outcome for the editors to poll.
#pragma once

#include "OrvaneUpdateDocument.h"
#include "OrvaneUpdateTransport.h"

#include <atomic>

namespace OrvaneUpdate
{
// One check per life. Message thread: startCheck, getState, getLatestVersion.
// Destruction asks a running check to stop, wakes its transfer, and waits for its thread to end;
// it never ends the thread by force.
class Service : private juce::Thread
{
public:
    explicit Service (const ProductConfig& config);
    ~Service() override;

    // Starts the single check (low priority thread) unless one was ever requested; an
    // incomplete configuration ends unavailable at once, without a thread.
    void startCheck();

    CheckState getState() const noexcept;

    // The newer version ("1.2.0"); empty unless getState() is updateAvailable.
    juce::String getLatestVersion() const;

    const ProductConfig& getConfig() const noexcept { return config; }

    using juce::Thread::isThreadRunning;

private:
    void run() override;

    const ProductConfig config;
    std::atomic<CheckState> state{ CheckState::idle };
    juce::String latestVersion; // written by the check thread only, before state says so

    DocumentFetch fetcher; // cancelled by shutdown while the check waits on the network

    JUCE_DECLARE_NON_COPYABLE (Service)
};

// The process-wide service of config.productId, created on first request; later requests get
// the same service with its original configuration. Starts nothing. Message thread.
Service& serviceFor (const ProductConfig& config);
}
