// The update document's rules: what a version looks like, which received bytes are text, and what
// a document says for this product. Pure functions; any thread.
#pragma once

#include <juce_core/juce_core.h>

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
    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads a defaulted <=> as comparing with 0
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
}
