// The LV2 as a board without a screen runs it: in a process with no display to connect to, loaded,
// prepared and processing audio. CTest runs this suite with DISPLAY removed from the environment.
#include "HostSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <span>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;
constexpr int kBlocks = 400; // about two seconds: past the latency and every smoothing ramp
constexpr float kToneHz = 440.0f;
constexpr float kToneLevel = 0.5f;
constexpr float kAudibleRms = 0.1f; // the tone at 0.5 has an RMS of about 0.35

// libX11 and its extensions (libXext, libXrandr, …), which the framework opens when a window is made.
bool mapsAnXLibrary()
{
    for (const auto& path : HostSupport::mappedFiles())
        if (juce::File (path).getFileName().startsWith ("libX"))
            return true;
    return false;
}
} // namespace

#if JUCE_PLUGINHOST_LV2
TEST (Headless, TheLv2LoadsAndProcessesWithoutADisplay)
{
    ASSERT_EQ (std::getenv ("DISPLAY"), nullptr) << "run with DISPLAY removed from the environment";

    auto format = HostSupport::makeLv2();
    auto instance = HostSupport::load (*format, TOLVIN_LV2_URI, kSampleRate, kBlockSize);
    ASSERT_NE (instance, nullptr);

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;
    double sumOfSquares = 0.0;
    bool finite = true;
    for (int block = 0; block < kBlocks; ++block)
    {
        for (int i = 0; i < kBlockSize; ++i)
        {
            const auto sample = kToneLevel * static_cast<float> (std::sin (phase));
            phase += juce::MathConstants<double>::twoPi * kToneHz / kSampleRate;
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }
        instance->processBlock (buffer, midi);

        if (block < kBlocks / 2)
            continue; // the latency's silence and the ramps
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (const auto sample : std::span (buffer.getReadPointer (channel), kBlockSize))
            {
                finite = finite && std::isfinite (sample);
                sumOfSquares += static_cast<double> (sample) * sample;
            }
    }
    instance->releaseResources();

    const auto measured = (kBlocks - kBlocks / 2) * kBlockSize * buffer.getNumChannels();
    EXPECT_TRUE (finite);
    EXPECT_GT (std::sqrt (sumOfSquares / measured), kAudibleRms);
    EXPECT_TRUE (instance->hasEditor()); // offered; only making it would need a display
    EXPECT_FALSE (mapsAnXLibrary()) << "an X client library was loaded with no display to use";
}
#endif
