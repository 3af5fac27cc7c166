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

namespace OrvaneUpdate
{
// The answer's first 16384 bytes as text, or nothing when the address could not be read in time.
// fetch runs on the check's thread and gives up once that thread is asked to exit; cancel may be
// called from any thread to cut short a framework connection that is waiting.
class DocumentFetch
{
public:
    DocumentFetch() = default;

    std::optional<juce::String> fetch (const juce::URL& address, const juce::Thread& thread);
    void cancel();

private:
    bool watchStream (juce::WebInputStream*, const juce::Thread&); // false once the thread must exit

    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DocumentFetch)
};
}
