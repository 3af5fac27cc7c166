// Renders through the hosted plug-in what the renderer of another build rendered, and asks for the
// same samples bit for bit: the DSP's numeric contract holds across compilers, runtimes and systems.
// The references come from outside: TOLVIN_REFERENCE_RENDERS names a folder made by
// scripts/reference-renders.sh, holding per preset a saved state `<preset>.state` and per input
// `<input>.wav` its render `<input>-<preset>.wav` as 32-bit float, latency and tail included.
#include "HostSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace
{
constexpr int kBlockSize = 512; // the renderer's default
constexpr const char* kInputs[] = { "chord", "noise" };

struct Difference
{
    juce::int64 samples = 0; // how many samples differ in any bit
    float largest = 0.0f;
};

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (file.createInputStream().release(), true));
}

// The framework's VST3 host keeps a plug-in's state inside a document of its own, the component's
// bytes in base64 under "IComponent" (what a DAW's project holds); the plug-in's own document goes
// there to reach the plug-in.
juce::MemoryBlock asHostedVst3State (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement document ("VST3PluginState");
    document.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock hosted;
    juce::AudioProcessor::copyXmlToBinary (document, hosted);
    return hosted;
}

bool setStereo (juce::AudioPluginInstance& instance)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return instance.setBusesLayout (layout);
}

// The renderer's loop: the input, then silence, in blocks, until the reference's length.
Difference renderAndCompare (juce::AudioPluginInstance& instance, juce::AudioFormatReader& input,
                             juce::AudioFormatReader& reference)
{
    const auto channels = static_cast<int> (reference.numChannels);
    juce::AudioBuffer<float> block (channels, kBlockSize);
    juce::AudioBuffer<float> expected (channels, kBlockSize);
    juce::MidiBuffer midi;
    Difference difference;

    for (juce::int64 position = 0; position < reference.lengthInSamples; position += kBlockSize)
    {
        const auto num =
            static_cast<int> (std::min<juce::int64> (kBlockSize, reference.lengthInSamples - position));
        block.setSize (channels, num, false, false, true);
        block.clear();
        expected.setSize (channels, num, false, false, true);

        const auto fromFile =
            static_cast<int> (juce::jlimit<juce::int64> (0, num, input.lengthInSamples - position));
        if (fromFile > 0)
            input.read (&block, 0, fromFile, position, true, true);

        instance.processBlock (block, midi);
        reference.read (&expected, 0, num, position, true, true);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < num; ++i)
            {
                const auto got = block.getSample (c, i);
                const auto want = expected.getSample (c, i);
                if (std::bit_cast<std::uint32_t> (got) != std::bit_cast<std::uint32_t> (want))
                {
                    ++difference.samples;
                    difference.largest = std::max (difference.largest, std::abs (got - want));
                }
            }
    }

    return difference;
}
}

TEST (HostedRender, EveryPresetMatchesTheReferenceRenderBitForBit)
{
    const auto* folderName = std::getenv ("TOLVIN_REFERENCE_RENDERS");
    // Never skipped: a run without references would pass having compared nothing.
    ASSERT_TRUE (folderName != nullptr && *folderName != 0)
        << "TOLVIN_REFERENCE_RENDERS must name a folder made by scripts/reference-renders.sh";

    const juce::File folder (HostSupport::hostPath (juce::String::fromUTF8 (folderName)));
    auto states = folder.findChildFiles (juce::File::findFiles, false, "*.state");
    states.sort();
    ASSERT_FALSE (states.isEmpty()) << "no saved states in " << folder.getFullPathName();

    auto format = HostSupport::makeVst3();
    float largest = 0.0f;

    for (const auto& stateFile : states)
        for (const auto* inputName : kInputs)
        {
            const auto preset = stateFile.getFileNameWithoutExtension();
            SCOPED_TRACE (std::string (inputName) + " through preset " + preset.toStdString());

            auto input = openWav (folder.getChildFile (juce::String (inputName) + ".wav"));
            auto reference = openWav (folder.getChildFile (juce::String (inputName) + "-" + preset + ".wav"));
            ASSERT_NE (input, nullptr);
            ASSERT_NE (reference, nullptr);
            ASSERT_EQ (input->numChannels, 2u);
            ASSERT_EQ (reference->numChannels, 2u);

            auto instance =
                HostSupport::load (*format, HostSupport::vst3Module(), input->sampleRate, kBlockSize);
            ASSERT_NE (instance, nullptr);
            ASSERT_TRUE (setStereo (*instance));

            juce::MemoryBlock state;
            ASSERT_TRUE (stateFile.loadFileAsData (state));
            const auto hosted = asHostedVst3State (state);
            instance->setStateInformation (hosted.getData(), static_cast<int> (hosted.getSize()));
            instance->setNonRealtime (true);
            instance->prepareToPlay (input->sampleRate, kBlockSize);

            const auto difference = renderAndCompare (*instance, *input, *reference);
            instance->releaseResources();

            EXPECT_EQ (difference.samples, 0) << "largest difference " << difference.largest;
            largest = std::max (largest, difference.largest);
        }

    RecordProperty ("largest_difference", std::to_string (largest));
    std::cout << "hosted render: " << states.size()
              << " presets, largest difference over all renders: " << largest << "\n";
}
