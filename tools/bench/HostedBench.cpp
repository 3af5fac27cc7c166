// The built plug-ins as a host runs them: the VST3 and the LV2 loaded through the framework's own
// hosting classes, one block after another, so the wrappers' cost shows beside the processor's own
// (tolvin-bench). Same audio, rate and block as tolvin-bench's stereo rows; the plug-in as it opens,
// on its first factory preset.
#include "HostSupport.h"

#include "BenchAudio.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlocks[] = { 64, 512 };
constexpr int kChannels = 2;
constexpr double kWarmUpSeconds = 1.0; // fills the delay lines, so no read lands in silence

struct Format
{
    const char* name;
    std::unique_ptr<juce::AudioPluginFormat> (*make)();
    juce::String (*identifier)();
};

const Format kFormats[] = {
    { "VST3", HostSupport::makeVst3, HostSupport::vst3Bundle },
    { "LV2", HostSupport::makeLv2, [] { return juce::String (TOLVIN_LV2_URI); } },
};

void benchHosted (benchmark::State& state, const Format* format, int block)
{
    auto hosting = format->make();
    auto instance = HostSupport::load (*hosting, format->identifier(), kSampleRate, block);
    if (instance == nullptr)
    {
        state.SkipWithError ("the plug-in did not load");
        return;
    }
    instance->setPlayConfigDetails (kChannels, kChannels, kSampleRate, block);
    instance->prepareToPlay (kSampleRate, block);

    const auto source = TolvinBench::testAudio (kChannels, block, kSampleRate);
    juce::AudioBuffer<float> work (kChannels, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < (int) (kWarmUpSeconds * kSampleRate / block); ++i)
    {
        work.makeCopyOf (source, true);
        instance->processBlock (work, midi);
    }

    for (auto _ : state)
    {
        for (int ch = 0; ch < kChannels; ++ch)
            work.copyFrom (ch, 0, source, ch, 0, block);
        instance->processBlock (work, midi);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    state.counters["realtime"] =
        benchmark::Counter (block / kSampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_frame"] = benchmark::Counter (block, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);

    instance->releaseResources();
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework; // the hosting classes post to the message thread
    for (const auto& format : kFormats)
        for (const auto block : kBlocks)
            benchmark::RegisterBenchmark (
                (std::string ("hosted/") + format.name + "/48000/stereo/" + std::to_string (block)).c_str(),
                benchHosted, &format, block)
                ->Unit (benchmark::kMicrosecond);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
