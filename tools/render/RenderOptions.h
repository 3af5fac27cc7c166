// Command line of tolvin-render: what the user asked for, before anything touches a file.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace TolvinRender
{
// How --list-presets and --list-parameters print: aligned columns for people, or tab-separated
// fields under a header line for scripts.
enum class ListFormat
{
    text,
    tsv
};

// One --set ID=VALUE; the ID and the value are judged against the processor's parameters later.
struct ParameterSetting
{
    juce::String id;
    juce::String value;
};

struct Options
{
    juce::File input;
    juce::File output;
    int bitDepth = 24;                      // 16, 24 or 32 (32-bit float)
    juce::String preset;                    // a factory preset name or index; empty for none
    std::vector<ParameterSetting> settings; // applied in command-line order
    juce::File stateIn;
    juce::File stateOut;
    juce::File plot;     // PNG of the render's delay offset and pitch deviation; none when empty
    int blockSize = 512; // samples per processBlock call
    // Where the input starts on the song's timeline (--start, --start-sample): the render plays it as
    // that passage, its drift where a render of the song from its start has it. None: as ever.
    std::optional<double> startSeconds;
    std::optional<juce::int64> startSample;
    bool bypass = false;
    bool compensateLatency = false;
    bool listPresets = false;
    bool listParameters = false;
    ListFormat listFormat = ListFormat::text;
    bool help = false;

    bool wantsRender() const { return input != juce::File(); }
};

struct ParseResult
{
    Options options;
    juce::String error; // empty when the command line is usable
};

// Parses the arguments after the program name. Relative paths resolve against the current directory.
ParseResult parseArguments (const juce::StringArray& args);

// Strict whole-text number readers: no leading or trailing junk, finite values only.
std::optional<int> parseInteger (const juce::String& text);
std::optional<double> parseNumber (const juce::String& text);

juce::String usageText();
}
