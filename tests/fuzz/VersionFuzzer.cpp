// Any text as a version: no crash, and whatever parses prints back to a text that parses the same.
#include "update/OrvaneUpdateService.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) std::min<size_t> (size, 4096));
    const auto version = OrvaneUpdate::parseVersion (text);
    if (! version)
        return 0;

    if (version->major < 0 || version->minor < 0 || version->patch < 0)
        __builtin_trap();

    const auto printed = juce::String (version->major) + "." + juce::String (version->minor) + "."
                         + juce::String (version->patch);
    const auto again = OrvaneUpdate::parseVersion (printed);
    if (! again || *again != *version)
        __builtin_trap();
    return 0;
}
