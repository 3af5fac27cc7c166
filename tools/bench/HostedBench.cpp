// The built plug-ins as a host runs them: the VST3 and the LV2 loaded through the framework's own
// hosting classes and, in the same loop, the shared code's own processor, the two taking turns block
// by block. On a shared machine two separate runs differ by more than a wrapper costs; two neighbouring
// blocks see the same machine. Same audio, rate and block as tolvin-bench's stereo rows; both as they
// open, on the first factory preset.
// Time: the hosted processBlock, wall clock, mean. Counters: "per_frame" and "alone_per_frame", the
// median processBlock per frame of each; "ratio", the median over neighbouring pairs of hosted over
// alone, which preemptions and the machine's changing pace do not move; "realtime", seconds of audio
// per second of the hosted median. After the run, each wrapper's ratio and the goal.
#include "HostSupport.h"

#include "BenchAudio.h"
#include "RunTimes.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlocks[] = { 64, 512 };
constexpr int kChannels = 2;
constexpr double kWarmUpSeconds = 1.0; // fills the delay lines, so no read lands in silence
constexpr int kGoalBlock = 512;
constexpr double kGoalWrapperRatio = 1.05; // a wrapper's time per frame over the processor's alone, at most
constexpr double kNanosecondsPerSecond = 1.0e9;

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

std::string rowName (const Format& format, int block)
{
    return std::string ("hosted/") + format.name + "/" + std::to_string ((int) kSampleRate) + "/stereo/" +
           std::to_string (block);
}

// One instance with its own buffer, and how long each of its blocks took.
class Subject
{
public:
    Subject (juce::AudioProcessor& processorIn, int block, benchmark::IterationCount blocks)
        : processor (processorIn)
        , work (kChannels, block)
    {
        processor.setPlayConfigDetails (kChannels, kChannels, kSampleRate, block);
        processor.prepareToPlay (kSampleRate, block);
        seconds.reserve ((size_t) blocks); // no reallocation inside the timed loop
    }

    ~Subject() { processor.releaseResources(); }

    void warmUp (const juce::AudioBuffer<float>& source)
    {
        for (int i = 0; i < (int) (kWarmUpSeconds * kSampleRate / source.getNumSamples()); ++i)
        {
            work.makeCopyOf (source, true);
            processor.processBlock (work, midi);
        }
    }

    double timedBlock (const juce::AudioBuffer<float>& source)
    {
        for (int ch = 0; ch < kChannels; ++ch)
            work.copyFrom (ch, 0, source, ch, 0, source.getNumSamples());
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (work, midi);
        benchmark::DoNotOptimize (work.getReadPointer (0));
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        seconds.push_back (taken.count());
        return taken.count();
    }

    const std::vector<double>& blockSeconds() const { return seconds; }

private:
    juce::AudioProcessor& processor;
    juce::AudioBuffer<float> work;
    juce::MidiBuffer midi;
    std::vector<double> seconds;
};

void benchHosted (benchmark::State& state, const Format* format, int block)
{
    auto hosting = format->make();
    auto instance = HostSupport::load (*hosting, format->identifier(), kSampleRate, block);
    const std::unique_ptr<juce::AudioProcessor> own (createPluginFilter());
    if (instance == nullptr)
    {
        state.SkipWithError ("the plug-in did not load");
        return;
    }

    const auto source = TolvinBench::testAudio (kChannels, block, kSampleRate);
    Subject hosted (*instance, block, state.max_iterations);
    Subject alone (*own, block, state.max_iterations);
    hosted.warmUp (source);
    alone.warmUp (source);

    // Each goes first every other time, so neither always finds the other's traces in the cache.
    bool hostedFirst = true;
    for (auto _ : state)
    {
        double hostedSeconds = 0.0;
        if (hostedFirst)
        {
            hostedSeconds = hosted.timedBlock (source);
            alone.timedBlock (source);
        }
        else
        {
            alone.timedBlock (source);
            hostedSeconds = hosted.timedBlock (source);
        }
        state.SetIterationTime (hostedSeconds);
        hostedFirst = !hostedFirst;
    }

    if (hosted.blockSeconds().empty())
        return;
    std::vector<double> ratios (hosted.blockSeconds().size());
    std::transform (hosted.blockSeconds().begin(), hosted.blockSeconds().end(), alone.blockSeconds().begin(),
                    ratios.begin(), std::divides<>());
    const double hostedMedian = TolvinBench::medianOf (hosted.blockSeconds());
    state.counters["per_frame"] = hostedMedian / block;
    state.counters["alone_per_frame"] = TolvinBench::medianOf (alone.blockSeconds()) / block;
    state.counters["ratio"] = TolvinBench::medianOf (std::move (ratios));
    state.counters["realtime"] = block / kSampleRate / hostedMedian;
}

// Each wrapper against the processor alone beside it, per frame, then the goal.
void printWrapperCosts (const TolvinBench::RunTimes& times)
{
    std::printf ("\nEach wrapper against the processor alone (processBlock per frame, medians)\n");
    std::printf ("%-6s %6s %11s %11s %7s %15s\n", "format", "block", "hosted ns", "alone ns", "ratio",
                 "extra ns/block");
    for (const auto& format : kFormats)
        for (const auto block : kBlocks)
            if (const auto row = rowName (format, block); times.has (row))
            {
                const double hosted = kNanosecondsPerSecond * times.counterOf (row, "per_frame");
                const double alone = kNanosecondsPerSecond * times.counterOf (row, "alone_per_frame");
                const double ratio = times.counterOf (row, "ratio");
                std::printf ("%-6s %6d %11.2f %11.2f %7.3f %15.0f\n", format.name, block, hosted, alone,
                             ratio, (ratio - 1.0) * alone * block);
            }

    for (const auto& format : kFormats)
        if (const auto row = rowName (format, kGoalBlock); times.has (row))
        {
            const double ratio = times.counterOf (row, "ratio");
            std::printf ("goal: %s, %d Hz stereo, block %d: %.3f times the processor alone per frame "
                         "(goal at most %.2f: %s)\n",
                         format.name, (int) kSampleRate, kGoalBlock, ratio, kGoalWrapperRatio,
                         ratio <= kGoalWrapperRatio ? "met" : "not met");
        }
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework; // the hosting classes post to the message thread
    for (const auto& format : kFormats)
        for (const auto block : kBlocks)
            benchmark::RegisterBenchmark (rowName (format, block).c_str(), benchHosted, &format, block)
                ->UseManualTime()
                ->Unit (benchmark::kMicrosecond);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    TolvinBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks (&times);
    printWrapperCosts (times);
    benchmark::Shutdown();
    return 0;
}
