// Checks on text that arrives from outside (saved states, update documents) before the framework's
// string classes see it: they assume valid UTF-8 and can read past the end of malformed bytes.
#pragma once

#include <cstddef>

namespace OrvaneText
{
// Strict UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF. Zero bytes are allowed.
inline bool isValidUtf8 (const char* data, size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;
    while (i < size)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned lowest = 0, highest = 0xbf; // allowed range of the first continuation byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, lowest = 0x80;
        else if (lead == 0xe0)
            extra = 2, lowest = 0xa0; // no overlong three-byte forms
        else if (lead == 0xed)
            extra = 2, lowest = 0x80, highest = 0x9f; // no surrogates
        else if (lead >= 0xe1 && lead <= 0xef)
            extra = 2, lowest = 0x80;
        else if (lead == 0xf0)
            extra = 3, lowest = 0x90; // no overlong four-byte forms
        else if (lead >= 0xf1 && lead <= 0xf3)
            extra = 3, lowest = 0x80;
        else if (lead == 0xf4)
            extra = 3, lowest = 0x80, highest = 0x8f; // nothing above U+10FFFF
        else
            return false;

        if (size - i <= extra)
            return false;
        if (bytes[i + 1] < lowest || bytes[i + 1] > highest)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// The length without a multi-byte character that was cut off at the end (text cut at a byte
// limit may end inside one).
inline size_t withoutCutCharacter (const char* data, size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    for (size_t back = 1; back <= 3 && back <= size; ++back)
    {
        const unsigned byte = bytes[size - back];
        if ((byte & 0xc0) == 0x80)
            continue; // a continuation byte: look further back for its lead

        const size_t needed = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        return needed > back ? size - back : size;
    }
    return size;
}
}
