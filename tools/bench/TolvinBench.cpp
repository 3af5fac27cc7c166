// The processor's cost per block against two framework peers on the same audio and block sizes:
// the dsp module's chorus (stereo) and a vibrato of a third-order Lagrange delay line moved by a sine.
// Counters: "realtime" = seconds of audio per CPU second on one core; "per_frame" = CPU time per
// sample frame (all channels). After the run a table gives our cost over each peer's, the goal rows
// (every factory preset at 48 kHz stereo, block 512), the same on the baseline vector path, and the
// silent rows: digital silence after a second of it, against the same preset with audio.
#include "BenchAudio.h"
#include "common/PositionPlayHead.h"
#include "dsp/kernels/SimdPath.h"
#include "dsp/TolvinCore.h"
#include "dsp/TolvinMotionTimeline.h"
#include "processor/FactoryPresets.h"
#include "processor/PluginProcessor.h"
#include "RunTimes.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <juce_dsp/juce_dsp.h>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int kChannelCounts[] = { 1, 2 };
constexpr int kBlocks[] = { 64, 512 };
constexpr int kExtraBlocksAt48kStereo[] = { 32, 2048 };
constexpr const char* kPresets[] = { "Default Vinyl", "Broken Transmission" };
constexpr double kWarmUpSeconds = 1.0;
constexpr double kGoalRate = 48000.0;
constexpr int kGoalBlock = 512;
constexpr double kGoalChorusRatio = 0.75; // our cost over the chorus's, at most

// Peer settings of the same order as ours: slow movement, a delay of tens of milliseconds.
constexpr float kChorusRateHz = 0.55f, kChorusDepth = 0.3f, kChorusCentreMs = 7.0f;
constexpr double kVibratoRateHz = 0.55, kVibratoCentreSeconds = 0.0425, kVibratoDepthSeconds = 0.006;

// What a preset's row processes, and on which vector path.
enum class Variant
{
    audio,    // the test audio, on the path this CPU takes
    baseline, // the test audio, on the baseline path (SimdPath)
    silence   // exact zeros
};

struct Config
{
    std::string subject; // a preset name, "chorus" or "vibrato"
    double sampleRate;
    int channels;
    int block;
    Variant variant = Variant::audio;
};

std::string labelOf (const Config& c)
{
    switch (c.variant)
    {
        case Variant::baseline:
            return c.subject + " (baseline)";
        case Variant::silence:
            return c.subject + " (silence)";
        case Variant::audio:
            break;
    }
    return c.subject;
}

std::map<std::string, Config>& configs()
{
    static std::map<std::string, Config> all;
    return all;
}

std::string nameOf (const Config& c)
{
    return labelOf (c) + "/" + std::to_string ((int) c.sampleRate) + "/" +
           (c.channels == 1 ? "mono" : "stereo") + "/" + std::to_string (c.block);
}

std::string goalName (const Config& c)
{
    return "goal/" + nameOf (c);
}

void setCounters (benchmark::State& state, const Config& c)
{
    state.counters["realtime"] =
        benchmark::Counter (c.block / c.sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_frame"] = benchmark::Counter (c.block, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

// Runs `process` on a fresh copy of the same audio each iteration, after a warm-up.
template<typename Process>
void runBlocks (benchmark::State& state, const Config& c, Process&& process)
{
    auto source = TolvinBench::testAudio (c.channels, c.block, c.sampleRate);
    if (c.variant == Variant::silence)
        source.clear();
    juce::AudioBuffer<float> work (c.channels, c.block);
    for (int i = 0; i < (int) (kWarmUpSeconds * c.sampleRate / c.block); ++i)
    {
        work.makeCopyOf (source, true);
        process (work);
    }

    for (auto _ : state)
    {
        for (int ch = 0; ch < c.channels; ++ch)
            work.copyFrom (ch, 0, source, ch, 0, c.block);
        process (work);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    setCounters (state, c);
}

int presetIndex (const std::string& name)
{
    const auto& presets = Tolvin::tolvinPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (name == presets[i].name)
            return (int) i;
    return 0;
}

void prepare (TheTolvinAudioProcessor& p, const Config& c)
{
    const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p.setBusesLayout (layout);
    p.recallPreset (presetIndex (c.subject));
    p.setRateAndBufferSizeDetails (c.sampleRate, c.block);
    using Tolvin::SimdPath::Choice;
    Tolvin::SimdPath::setChoice (c.variant == Variant::baseline ? Choice::baseline
                                                                : Choice::automatic); // taken at prepare
    p.prepareToPlay (c.sampleRate, c.block);
    Tolvin::SimdPath::setChoice (Choice::automatic);
}

void benchProcessor (benchmark::State& state, const Config& c)
{
    TheTolvinAudioProcessor p;
    prepare (p, c);
    juce::MidiBuffer midi;
    runBlocks (state, c, [&] (juce::AudioBuffer<float>& buffer) { p.processBlock (buffer, midi); });
}

void prepare (juce::dsp::Chorus<float>& chorus, const Config& c)
{
    chorus.setRate (kChorusRateHz);
    chorus.setDepth (kChorusDepth);
    chorus.setCentreDelay (kChorusCentreMs);
    chorus.setFeedback (0.0f);
    chorus.setMix (1.0f);
    chorus.prepare ({ c.sampleRate, (juce::uint32) c.block, (juce::uint32) c.channels });
}

void processChorus (juce::dsp::Chorus<float>& chorus, juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    juce::dsp::AudioBlock<float> block (buffer);
    chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void benchChorus (benchmark::State& state, const Config& c)
{
    juce::dsp::Chorus<float> chorus;
    prepare (chorus, c);
    runBlocks (state, c, [&] (juce::AudioBuffer<float>& buffer) { processChorus (chorus, buffer); });
}

// The goal: the preset and the chorus in turn, block by block, each going first every other time. On a
// shared machine two separate runs differ by more than the goal's margin; two neighbouring blocks see
// the same machine. Time: the preset's blocks. Counters: "ratio", the median over pairs of the preset's
// block over the chorus's; "per_frame" and "chorus_per_frame", the medians per frame.
void benchGoal (benchmark::State& state, const Config& c)
{
    TheTolvinAudioProcessor p;
    prepare (p, c);
    juce::dsp::Chorus<float> chorus;
    prepare (chorus, c);
    juce::MidiBuffer midi;
    const auto source = TolvinBench::testAudio (c.channels, c.block, c.sampleRate);
    juce::AudioBuffer<float> ours (c.channels, c.block), theirs (c.channels, c.block);

    auto timed = [&source] (juce::AudioBuffer<float>& work, auto&& process)
    {
        work.makeCopyOf (source, true);
        const auto start = std::chrono::steady_clock::now();
        process (work);
        benchmark::DoNotOptimize (work.getReadPointer (0));
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };
    auto processOurs = [&] (juce::AudioBuffer<float>& b) { p.processBlock (b, midi); };
    auto processTheirs = [&] (juce::AudioBuffer<float>& b) { processChorus (chorus, b); };
    for (int i = 0; i < (int) (kWarmUpSeconds * c.sampleRate / c.block); ++i)
    {
        timed (ours, processOurs);
        timed (theirs, processTheirs);
    }

    std::vector<double> oursSeconds, chorusSeconds, ratios;
    for (auto* v : { &oursSeconds, &chorusSeconds, &ratios })
        v->reserve ((size_t) state.max_iterations); // no reallocation inside the timed loop
    bool oursFirst = true;
    for (auto _ : state)
    {
        double oursTime = 0.0, chorusTime = 0.0;
        if (oursFirst)
        {
            oursTime = timed (ours, processOurs);
            chorusTime = timed (theirs, processTheirs);
        }
        else
        {
            chorusTime = timed (theirs, processTheirs);
            oursTime = timed (ours, processOurs);
        }
        oursSeconds.push_back (oursTime);
        chorusSeconds.push_back (chorusTime);
        ratios.push_back (oursTime / chorusTime);
        state.SetIterationTime (oursTime);
        oursFirst = !oursFirst;
    }
    if (ratios.empty())
        return;
    state.counters["ratio"] = TolvinBench::medianOf (ratios);
    state.counters["per_frame"] = TolvinBench::medianOf (oursSeconds) / c.block;
    state.counters["chorus_per_frame"] = TolvinBench::medianOf (chorusSeconds) / c.block;
}

// A jump on the timeline: the block in which the transport lands at `position` seconds, in real time,
// once the checkpoints reach it, against the ordinary block that follows, in turn. Time: the jump's
// blocks. Counters: "extra_ms", the median over pairs of the jump's block less the ordinary one's;
// "jump_ms" and "ordinary_ms", their medians.
struct JumpConfig
{
    double sampleRate;
    int block;
    double positionSeconds;
    bool farthestFromACheckpoint; // the position moved back to one sample before a checkpoint
};

// Where the jump rows land: the start, a minute and an hour in, and an hour in at the sample farthest
// from the checkpoint before it, where a jump replays the most.
struct JumpPosition
{
    const char* label;
    double seconds;
    bool farthestFromACheckpoint;
};
constexpr JumpPosition kJumpPositions[] = { { "0 s", 0.0, false },
                                            { "60 s", 60.0, false },
                                            { "3600 s", 3600.0, false },
                                            { "3600 s worst", 3600.0, true } };
constexpr double kJumpRates[] = { 48000.0, 192000.0 };
constexpr int kJumpBlocks[] = { 32, 2048 }; // the smallest and the largest blocks VST3 hosts use

std::string jumpName (const JumpPosition& at, double rate, int block)
{
    return std::string ("jump/") + at.label + "/" + std::to_string ((int) rate) + "/stereo/" +
           std::to_string (block);
}

juce::int64 jumpTarget (const JumpConfig& j)
{
    const auto position = (juce::int64) std::llround (j.positionSeconds * j.sampleRate);
    if (!j.farthestFromACheckpoint)
        return position;
    const auto spacing = Tolvin::MotionTimeline::checkpointSpacing;
    return position / spacing * spacing - 1;
}

constexpr auto kCheckpointWait = std::chrono::minutes (5);

// Plays on from position `from`, a block at a time with a pause between, until the checkpoints the
// worker lays reach `target` (or kCheckpointWait has passed): the seconds that took. The blocks end, so
// the worker may reuse a table it retired.
double playUntilReached (TheTolvinAudioProcessor& p, Tolvin::PositionPlayHead& playHead,
                         juce::AudioBuffer<float>& work, juce::int64 from, juce::int64 target)
{
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    for (playHead.position = from;
         p.getLocatableReach() < target && std::chrono::steady_clock::now() - start < kCheckpointWait;
         *playHead.position += work.getNumSamples())
    {
        p.processBlock (work, midi);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void benchJump (benchmark::State& state, const JumpConfig& j)
{
    const Config c{ "Default Vinyl", j.sampleRate, 2, j.block };
    TheTolvinAudioProcessor p;
    prepare (p, c);
    Tolvin::PositionPlayHead playHead;
    p.setPlayHead (&playHead);
    juce::MidiBuffer midi;
    const auto source = TolvinBench::testAudio (c.channels, c.block, c.sampleRate);
    juce::AudioBuffer<float> work (c.channels, c.block);
    const auto target = jumpTarget (j);

    auto timedBlock = [&] (juce::int64 at)
    {
        playHead.position = at;
        work.makeCopyOf (source, true);
        const auto start = std::chrono::steady_clock::now();
        p.processBlock (work, midi);
        benchmark::DoNotOptimize (work.getReadPointer (0));
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };

    // The worker lays checkpoints while the transport plays; the bench waits for them, as a user
    // who jumps there a while after loading.
    work.makeCopyOf (source, true);
    playUntilReached (p, playHead, work, 0, target);
    if (p.getLocatableReach() < target)
    {
        state.SkipWithError ("the checkpoints never reached the position");
        return;
    }

    std::vector<double> jumps, ordinary, extra;
    for (auto* v : { &jumps, &ordinary, &extra })
        v->reserve ((size_t) state.max_iterations);
    for (auto _ : state)
    {
        const double jump = timedBlock (target); // the last block ended elsewhere
        const double next = timedBlock (target + c.block);
        jumps.push_back (jump);
        ordinary.push_back (next);
        extra.push_back (jump - next);
        state.SetIterationTime (jump);
    }
    if (jumps.empty())
        return;
    state.counters["extra_ms"] = 1.0e3 * TolvinBench::medianOf (extra);
    state.counters["jump_ms"] = 1.0e3 * TolvinBench::medianOf (jumps);
    state.counters["ordinary_ms"] = 1.0e3 * TolvinBench::medianOf (ordinary);
}

// How fast the checkpoints reach along the song: from the first play after loading, and again after
// Speed changed (a jump at the new Speed lays them anew). Time: until they reach kReachMeasured.
// Counters: "after_loading" and "after_speed_change", seconds of song laid per second.
constexpr double kReachMeasured = 60.0; // seconds of song

constexpr int kReachRuns = 1; // a second run would find the checkpoints laid

std::string reachName (double rate)
{
    return "timeline reach/" + std::to_string ((int) rate);
}

// The name Google Benchmark gives the run: the row's, with its fixed number of iterations.
std::string reachRunName (double rate)
{
    return reachName (rate) + "/iterations:" + std::to_string (kReachRuns);
}

void benchReach (benchmark::State& state, double rate)
{
    const Config c{ "Default Vinyl", rate, 2, kJumpBlocks[0] };
    TheTolvinAudioProcessor p;
    prepare (p, c);
    Tolvin::PositionPlayHead playHead;
    p.setPlayHead (&playHead);
    juce::AudioBuffer<float> work (c.channels, c.block);
    work.clear();
    const auto target = (juce::int64) std::llround (kReachMeasured * rate);

    // Seconds of song per second until the checkpoints reach the target, from a play at the start.
    auto measure = [&]
    {
        const double seconds = playUntilReached (p, playHead, work, 0, target);
        return std::make_pair (seconds, kReachMeasured / seconds);
    };

    for (auto _ : state)
    {
        const auto [loadingSeconds, afterLoading] = measure();
        p.apvts.getParameter (Tolvin::ParamIDs::driftRateHz)->setValueNotifyingHost (0.8f);
        const auto [changeSeconds, afterChange] = measure();
        state.SetIterationTime (loadingSeconds + changeSeconds);
        state.counters["after_loading"] = afterLoading;
        state.counters["after_speed_change"] = afterChange;
    }
}

void benchVibrato (benchmark::State& state, const Config& c)
{
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;
    const float centre = (float) (kVibratoCentreSeconds * c.sampleRate);
    const float depth = (float) (kVibratoDepthSeconds * c.sampleRate);
    Line line ((int) (centre + depth) + 4);
    line.prepare ({ c.sampleRate, (juce::uint32) c.block, (juce::uint32) c.channels });
    const float increment = (float) (juce::MathConstants<double>::twoPi * kVibratoRateHz / c.sampleRate);
    float phase = 0.0f;

    runBlocks (state, c,
               [&] (juce::AudioBuffer<float>& buffer)
               {
                   juce::ScopedNoDenormals noDenormals;
                   float* const* data = buffer.getArrayOfWritePointers();
                   for (int i = 0; i < buffer.getNumSamples(); ++i)
                   {
                       phase += increment;
                       if (phase >= juce::MathConstants<float>::twoPi)
                           phase -= juce::MathConstants<float>::twoPi;
                       const float delay = centre + depth * std::sin (phase);
                       for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                       {
                           line.pushSample (ch, data[ch][i]);
                           data[ch][i] = line.popSample (ch, delay);
                       }
                   }
               });
}

// A busy session: many independent instances, each its own audio, run round-robin on one thread, so
// that each one's state has left the cache by its next turn. "per_frame" is per stereo frame of one
// instance, to set beside the single instance's figure at the same rate and block.
constexpr int kInstances = 64;
constexpr int kSessionBlock = 256;
constexpr double kSessionRate = 48000.0;
constexpr const char* kSessionPreset = "Default Vinyl";

void benchSession (benchmark::State& state, const Config& c)
{
    std::vector<std::unique_ptr<TheTolvinAudioProcessor>> instances;
    std::vector<juce::AudioBuffer<float>> sources, work;
    juce::MidiBuffer midi;
    for (int n = 0; n < kInstances; ++n)
    {
        auto p = std::make_unique<TheTolvinAudioProcessor>();
        p->recallPreset (presetIndex (kSessionPreset));
        p->setRateAndBufferSizeDetails (c.sampleRate, c.block);
        p->prepareToPlay (c.sampleRate, c.block);
        instances.push_back (std::move (p));
        sources.push_back (TolvinBench::testAudio (c.channels, c.block, c.sampleRate));
        work.emplace_back (c.channels, c.block);
    }

    const auto oneRound = [&]
    {
        for (size_t n = 0; n < instances.size(); ++n)
        {
            for (int ch = 0; ch < c.channels; ++ch)
                work[n].copyFrom (ch, 0, sources[n], ch, 0, c.block);
            instances[n]->processBlock (work[n], midi);
            benchmark::DoNotOptimize (work[n].getReadPointer (0));
        }
    };
    for (int i = 0; i < (int) (kWarmUpSeconds * c.sampleRate / c.block); ++i)
        oneRound();

    for (auto _ : state)
        oneRound();

    // Seconds of audio of one instance per CPU second spent on all, and time per frame of one instance.
    state.counters["realtime"] =
        benchmark::Counter (c.block / c.sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_frame"] =
        benchmark::Counter ((double) c.block * kInstances,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The core's fractional read alone: one read and one write per sample at a wandering delay.
void benchCoreRead (benchmark::State& state)
{
    constexpr int kDelays = 4096;
    Tolvin::DriftCore core;
    core.prepare (48000.0, 4040.0f, 1);
    juce::Random random (5);
    std::vector<float> delays (kDelays);
    for (auto& d : delays)
        d = 40.0f + random.nextFloat() * 4000.0f;
    for (int i = 0; i < 8192; ++i)
        core.write (0, 2.0f * random.nextFloat() - 1.0f);

    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kDelays; ++i)
        {
            const float y = core.readInterpolated (0, delays[(size_t) i]);
            core.write (0, y * 0.5f + 0.25f);
            sink += y;
        }
        benchmark::DoNotOptimize (sink);
    }
    state.counters["per_read"] = benchmark::Counter (kDelays, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

void add (const Config& c, void (*function) (benchmark::State&, const Config&))
{
    const auto name = nameOf (c);
    configs()[name] = c;
    benchmark::RegisterBenchmark (name.c_str(), function, c)->Unit (benchmark::kMicrosecond);
}

void registerAll()
{
    for (double rate : kRates)
        for (int channels : kChannelCounts)
        {
            std::vector<int> blocks (std::begin (kBlocks), std::end (kBlocks));
            if (rate == 48000.0 && channels == 2)
                blocks.insert (blocks.end(), std::begin (kExtraBlocksAt48kStereo),
                               std::end (kExtraBlocksAt48kStereo));

            for (int block : blocks)
            {
                for (const char* preset : kPresets)
                    add ({ preset, rate, channels, block }, benchProcessor);
                if (channels == 2)
                    add ({ "chorus", rate, channels, block }, benchChorus);
                add ({ "vibrato", rate, channels, block }, benchVibrato);
            }
        }

    // Every factory preset at the goal's rate and block: the goal rows, the same on the baseline path,
    // and on silence.
    for (const auto& preset : Tolvin::tolvinPresets())
    {
        for (const auto variant : { Variant::audio, Variant::baseline, Variant::silence })
        {
            const Config c{ preset.name, kGoalRate, 2, kGoalBlock, variant };
            if (configs().count (nameOf (c)) == 0)
                add (c, benchProcessor);
        }
        const Config goal{ preset.name, kGoalRate, 2, kGoalBlock };
        benchmark::RegisterBenchmark (goalName (goal).c_str(), benchGoal, goal)
            ->UseManualTime()
            ->Unit (benchmark::kMicrosecond);
    }

    // The single instance at the session's rate and block, and the session itself.
    const Config single{ kSessionPreset, kSessionRate, 2, kSessionBlock };
    if (configs().count (nameOf (single)) == 0)
        add (single, benchProcessor);
    add ({ "session of " + std::to_string (kInstances), kSessionRate, 2, kSessionBlock }, benchSession);

    benchmark::RegisterBenchmark ("core/readInterpolated", benchCoreRead);

    // Jumps on the timeline, and how fast the checkpoints they need are laid.
    for (const double rate : kJumpRates)
    {
        for (const int block : kJumpBlocks)
            for (const auto& at : kJumpPositions)
                benchmark::RegisterBenchmark (
                    jumpName (at, rate, block).c_str(), benchJump,
                    JumpConfig{ rate, block, at.seconds, at.farthestFromACheckpoint })
                    ->UseManualTime()
                    ->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark (reachName (rate).c_str(), benchReach, rate)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond)
            ->Iterations (kReachRuns);
    }
}

// The ratio table and the session's line, from the times the console report kept.
class RatioReporter final : public TolvinBench::RunTimes
{
public:
    void printRatios() const
    {
        std::printf ("\nCost relative to the peers (our CPU time / peer CPU time; below 1 is cheaper)\n");
        std::printf ("%-32s %7s %7s %6s %10s %12s %12s\n", "preset", "rate", "layout", "block", "realtime",
                     "vs chorus", "vs vibrato");
        // Plain references rather than a structured binding: the lambda below captures them, which
        // clang 14 refuses for bindings.
        for (const auto& entry : configs())
        {
            const auto& name = entry.first;
            const auto& c = entry.second;
            if (c.subject == "chorus" || c.subject == "vibrato" || isSession (c) || !has (name))
                continue;

            const double ours = secondsOf (name);
            auto ratioTo = [&] (const char* peer)
            {
                auto peerConfig = c;
                peerConfig.subject = peer;
                peerConfig.variant = Variant::audio; // a peer has no paths and no silent rows
                if (c.variant == Variant::silence)
                    return std::string ("-");
                const auto peerName = nameOf (peerConfig);
                return !has (peerName) ? std::string ("-")
                                       : juce::String (ours / secondsOf (peerName), 2).toStdString();
            };
            std::printf ("%-32s %7d %7s %6d %9.0fx %12s %12s\n", labelOf (c).c_str(), (int) c.sampleRate,
                         c.channels == 1 ? "mono" : "stereo", c.block, (c.block / c.sampleRate) / ours,
                         ratioTo ("chorus").c_str(), ratioTo ("vibrato").c_str());
        }

        // The goal rows: every factory preset, stereo, 48 kHz, block 512, against the chorus in turn.
        std::printf ("\n");
        for (const auto& factoryPreset : Tolvin::tolvinPresets())
        {
            const auto name = goalName ({ factoryPreset.name, kGoalRate, 2, kGoalBlock });
            if (!has (name))
                continue;
            const double ratio = counterOf (name, "ratio");
            std::printf ("goal: %s, %d Hz stereo, block %d: %.2f times the chorus, block by block in turn "
                         "(goal %.2f: %s)\n",
                         factoryPreset.name, (int) kGoalRate, kGoalBlock, ratio, kGoalChorusRatio,
                         ratio <= kGoalChorusRatio ? "met" : "not met");
        }
    }

    // Silence and the baseline path against the same preset with audio on this CPU's path.
    void printVariants() const
    {
        std::printf ("\nSilence and the baseline path, %d Hz stereo, block %d (this CPU's path: %s)\n",
                     (int) kGoalRate, kGoalBlock, Tolvin::SimdPath::nameOf (Tolvin::SimdPath::chosen()));
        for (const auto& factoryPreset : Tolvin::tolvinPresets())
            for (const auto variant : { Variant::silence, Variant::baseline })
            {
                const Config audio{ factoryPreset.name, kGoalRate, 2, kGoalBlock };
                auto other = audio;
                other.variant = variant;
                if (!has (nameOf (audio)) || !has (nameOf (other)))
                    continue;
                const double seconds = secondsOf (nameOf (other));
                std::printf ("%-32s %6.1f ns per frame, %.2f times the same with audio on this path\n",
                             labelOf (other).c_str(), 1.0e9 * seconds / kGoalBlock,
                             seconds / secondsOf (nameOf (audio)));
            }
    }

    // Per instance and frame, the session against one instance alone at the same rate and block.
    void printSession() const
    {
        for (const auto& entry : configs())
        {
            const auto& c = entry.second;
            auto single = c;
            single.subject = kSessionPreset;
            if (!isSession (c) || !has (entry.first) || !has (nameOf (single)))
                continue;
            const double perInstance = secondsOf (entry.first) / kInstances;
            const double alone = secondsOf (nameOf (single));
            std::printf (
                "\n%d instances round-robin (%s, %d Hz stereo, block %d): %.1f ns per frame per instance, "
                "%.2f times one instance alone (%.1f ns)\n",
                kInstances, kSessionPreset, (int) c.sampleRate, c.block, 1.0e9 * perInstance / c.block,
                perInstance / alone, 1.0e9 * alone / c.block);
        }
    }

    // What a jump on the timeline adds to the block it lands in.
    void printJumps() const
    {
        constexpr double kJumpBudgetMs = 0.25;
        std::printf ("\nJumps on the timeline (real time, checkpoints laid; Default Vinyl, stereo)\n");
        for (const double rate : kJumpRates)
        {
            for (const int block : kJumpBlocks)
                for (const auto& at : kJumpPositions)
                {
                    const auto name = jumpName (at, rate, block);
                    if (!has (name))
                    {
                        std::printf ("jump to %-12s at %6d Hz, block %4d: not run\n", at.label, (int) rate,
                                     block);
                        continue;
                    }
                    const double extra = counterOf (name, "extra_ms");
                    std::printf ("jump to %-12s at %6d Hz, block %4d: %.3f ms more than an ordinary block "
                                 "(%.3f ms; goal at most %.2f more: %s)\n",
                                 at.label, (int) rate, block, extra, counterOf (name, "ordinary_ms"),
                                 kJumpBudgetMs, extra <= kJumpBudgetMs ? "met" : "not met");
                }
            if (const auto name = reachRunName (rate); has (name))
                std::printf (
                    "checkpoints at %6d Hz: %.0f s of song a second after the first play, %.0f after a "
                    "Speed change\n",
                    (int) rate, counterOf (name, "after_loading"), counterOf (name, "after_speed_change"));
        }
    }

private:
    static bool isSession (const Config& c) { return c.subject.rfind ("session", 0) == 0; }
};
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework; // the parameter tree needs the message manager
    registerAll();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    reporter.printVariants();
    reporter.printSession();
    reporter.printJumps();
    benchmark::Shutdown();
    return 0;
}
