// Background update check: once per product and host process, fetch the maker's small update
// document, judge it against the running version and publish one outcome for the editors to poll.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <compare>
#include <cstdint>
#include <optional>

namespace OrvaneUpdate
{
// What a check needs to know about the product. releaseNotesUrl is carried for the badge.
struct ProductConfig
{
    juce::String productId;       // registry key, and the value the update document must name
    juce::String updateUrl;       // address of the update document
    juce::String releaseNotesUrl; // opened by the badge, not used by the service
    juce::String currentVersion;  // running build, major.minor.patch
};

struct Version
{
    int major = 0;
    int minor = 0;
    int patch = 0;

    // Member order makes this major, then minor, then patch.
    auto operator<=> (const Version&) const = default;
};

// "1.2.3", optionally with one leading "v" or "V" and surrounding white space; empty otherwise.
std::optional<Version> parseVersion (const juce::String& text);

enum class CheckState : std::int32_t
{
    idle = 0,            // created, no check requested yet
    checking = 1,        // thread started (also final if the check was abandoned at shutdown)
    upToDate = 2,        // valid document, version not newer than ours
    updateAvailable = 3, // newer version published in getLatestVersion()
    unavailable = 4      // no usable answer
};

// What an update document says for this product: updateAvailable with the newer version, upToDate,
// or unavailable for anything unusable. Pure; any thread.
struct DocumentVerdict
{
    CheckState state = CheckState::unavailable;
    juce::String latestVersion;
};

DocumentVerdict judgeUpdateDocument (const juce::String& document, const ProductConfig& config);

// The received bytes as text: a character cut off at the end is dropped; bytes that are not valid
// UTF-8 give nothing (the check then ends unavailable).
std::optional<juce::String> decodeUpdateDocument (const char* bytes, size_t size);

// One check per life. Message thread: startCheck, getState, getLatestVersion.
// Destruction asks a running check to stop and waits at most 2000 ms for it.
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
    std::optional<juce::String> fetchDocument();
    bool watchStream (juce::WebInputStream*); // false once shutdown has begun
    void cancelFetch();

    const ProductConfig config;
    std::atomic<CheckState> state{ CheckState::idle };
    juce::String latestVersion; // written by the check thread only, before state says so

    // The connection the check may be blocked in, so that shutdown can cancel it.
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Service)
};

// The process-wide service of config.productId, created on first request; later requests get
// the same service with its original configuration. Starts nothing. Message thread.
Service& serviceFor (const ProductConfig& config);
}
