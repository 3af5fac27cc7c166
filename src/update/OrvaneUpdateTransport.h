// Fetching the update document: bounded in size and time, and cancellable from another thread so
// that a host unloading the plug-in mid-check is never kept waiting on the network.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The service and the transport both follow this switch; the build sets it (cmake/BrandSettings.cmake),
// and a target compiled without it gets the check.
#ifndef TOLVIN_UPDATE_CHECK
#define TOLVIN_UPDATE_CHECK 1
#endif

// Set by the build where libcurl is linked (Linux, and Windows with the cross-built library); the
// check then drives libcurl itself, and every wait of a transfer can be cut short.
#ifndef TOLVIN_UPDATE_LIBCURL
#define TOLVIN_UPDATE_LIBCURL 0
#endif

#define ORVANE_UPDATE_CURL_FETCH (TOLVIN_UPDATE_CHECK && TOLVIN_UPDATE_LIBCURL)

namespace OrvaneUpdate
{
// The answer's first 16384 bytes as text, or nothing when the address could not be read in time.
// fetch runs on the check's thread and gives up once that thread is asked to exit; cancel may be
// called from any thread, after asking the thread to exit, to wake a transfer that is waiting.
class DocumentFetch
{
public:
    DocumentFetch() = default;

    // Sets up the transport's library for the process, once, before any check's thread runs (its
    // clean-up at exit is then registered before whatever is made after this). Message thread.
    static void startTransport();

    std::optional<juce::String> fetch (const juce::URL& address, const juce::Thread& thread);
    void cancel();

private:
#if ORVANE_UPDATE_CURL_FETCH
    std::optional<juce::String> fetchWithCurl (const juce::String& address, const juce::Thread& thread);
    bool watchTransfer (void* multi, const juce::Thread&); // false once the thread must exit

    void* activeMulti = nullptr; // libcurl's multi handle while a transfer runs
#else
    bool watchStream (juce::WebInputStream*, const juce::Thread&); // false once the thread must exit

    juce::WebInputStream* activeStream = nullptr;
#endif
    juce::CriticalSection activeLock;

    JUCE_DECLARE_NON_COPYABLE (DocumentFetch)
};
}
