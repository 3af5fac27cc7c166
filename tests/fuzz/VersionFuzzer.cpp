// Any text as a version: no crash, and whatever parses prints back to a text that parses the same.
#include "common/OrvaneText.h"
#include "update/OrvaneUpdateDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Versions reach the parser only as text the framework has already accepted.
    const auto* chars = reinterpret_cast<const char*> (data);
    size = std::min<size_t> (size, 4096);
    if (!OrvaneText::isValidUtf8 (chars, size))
        return 0;
    const auto text = juce::String::fromUTF8 (chars, (int) size);
    const auto version = OrvaneUpdate::parseVersion (text);
    if (!version)
        return 0;

    if (version->major < 0 || version->minor < 0 || version->patch < 0)
        __builtin_trap();

    const auto printed = juce::String (version->major) + "." + juce::String (version->minor) + "." +
                         juce::String (version->patch);
    const auto again = OrvaneUpdate::parseVersion (printed);
    if (!again || *again != *version)
        __builtin_trap();
    return 0;
}
