// tolvin-render's files: the audio it reads, and everything it writes (audio, state, plot) through a
// hidden file beside the target that replaces it only when complete, so an interrupted or failed run
// never leaves a half-written file under the target's name.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace TolvinRender
{
// A file's full path in double quotes, as messages name files.
juce::String quoted (const juce::File& file);

// Deletes an unfinished output file when the process is interrupted. Call once from main.
void installInterruptCleanup();

// Fails with a message naming what (e.g. "output") when target is a folder or its folder is missing.
juce::Result checkWritable (const juce::File& target, const juce::String& what);

// A mono or stereo file the framework can read (WAV, AIFF, FLAC, Ogg Vorbis) with a usable rate.
juce::Result openInput (const juce::File& file, std::unique_ptr<juce::AudioFormatReader>& reader);

// Replaces file with data, or with an image as PNG; what names the file in messages.
juce::Result writeFileAtomically (const juce::File& file, const juce::MemoryBlock& data,
                                  const juce::String& what);
juce::Result writePngAtomically (const juce::File& file, const juce::Image& image, const juce::String& what);

// The rendered WAV, written to a hidden file until commit(). Integer depths cannot hold samples past
// full scale: those are clipped, counted, and the levels are measured on what is written.
class OutputWav
{
public:
    // Opens the hidden file and its writer; check status() before writing.
    OutputWav (const juce::File& target, double sampleRate, int channels, int bitDepth);
    ~OutputWav();

    juce::Result status() const { return openResult; }

    // Appends num samples of every channel from start.
    juce::Result write (const juce::AudioBuffer<float>& buffer, int start, int num);

    // Finishes the file and moves it to the target's name.
    juce::Result commit();

    double peak() const { return peakLevel; } // of the samples as written
    double rms() const;
    juce::int64 clippedSamples() const { return clipped; }

    OutputWav (const OutputWav&) = delete;
    OutputWav& operator= (const OutputWav&) = delete;

private:
    class Pending;
    void measure (const juce::AudioBuffer<float>& buffer, int start, int num);

    const juce::File target;
    const bool clipsAtFullScale;
    std::unique_ptr<juce::TemporaryFile> temp;
    std::unique_ptr<Pending> pending;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::Result openResult = juce::Result::ok();

    double peakLevel = 0.0;
    double sumOfSquares = 0.0;
    juce::int64 measured = 0;
    juce::int64 clipped = 0;
};
}
