// Literals as the LV2 bundle's Turtle writes them (the ports' descriptions, the presets).
#pragma once

#include <juce_core/juce_core.h>

#include <charconv>
#include <iterator>

namespace Tolvin::Lv2Turtle
{
// A string literal.
inline juce::String literal (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// A number: the float's shortest form, always with a decimal point, so that it reads as one.
inline juce::String decimal (float value)
{
    char text[32];
    const auto end = std::to_chars (std::begin (text), std::end (text), value).ptr;
    juce::String result (text, static_cast<size_t> (end - text));
    if (!result.containsAnyOf (".e"))
        result << ".0";
    return result;
}
}
