// What tolvin-render says: errors and warnings, the progress bar, level figures and the listings of
// presets and parameters. Message thread only (the parameter texts come from the processor).
#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iosfwd>

class TheTolvinAudioProcessor;

namespace TolvinRender
{
// Longest text asked of a parameter (names, values): long enough that nothing is truncated.
inline constexpr int kMaxTextLength = 1024;

// Lengths in seconds are shown to the millisecond.
inline constexpr int kSecondsDecimals = 3;

// Where the tool talks to the user. Errors and warnings go to err, one line each.
struct Console
{
    std::ostream& out;
    std::ostream& err;
    bool showProgress = false;       // only when err is a terminal
    double progressDelayMs = 1000.0; // short renders finish before a bar would help
};

void printError (Console& console, const juce::String& message);
void printWarning (Console& console, const juce::String& message);

// "-6.0 dBFS", or "-inf dBFS" for silence; one decimal place.
juce::String formatDb (double gain);

// A parameter's plain value as the plug-in shows it, with its unit ("0.55 Hz").
juce::String valueText (const juce::RangedAudioParameter& parameter, float plainValue);

// What a parameter accepts: "0.05 Hz to 3.00 Hz", or its choices ("0 = Tape, 1 = Vinyl").
juce::String rangeText (const juce::RangedAudioParameter& parameter);

// What a finished render wrote, in one line on out, after a warning on err when the integer format
// clipped samples past full scale.
struct RenderSummary
{
    juce::File output;
    double sampleRate;
    int channels;
    int bitDepth; // 32: float
    double seconds;
    int latency;
    bool compensated;
    double peak, rms; // of what was written
    juce::int64 clippedSamples;
};
void printRenderSummary (Console& console, const RenderSummary& summary);
void printPlotSummary (Console& console, const juce::File& plot, int width, int height);

void listPresets (Console& console, ListFormat format);
void listParameters (TheTolvinAudioProcessor& processor, Console& console, ListFormat format);

// Redraws only when the whole percentage changes, and only once the render has run for a while.
class ProgressBar
{
public:
    explicit ProgressBar (Console& console);

    void update (double fraction);
    void finish();

private:
    void draw (int percent);

    Console& console;
    const double startMs;
    bool shown = false;
    int lastPercent = -1;
};
}
