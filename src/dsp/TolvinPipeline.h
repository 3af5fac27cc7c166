// The whole signal path: smoothed parameters, four motion generators, the drifted read, the
// latency-aligned dry path, mix and bypass. The latency never depends on the parameters.
// prepare and reset: preparation only (may allocate). process: audio thread, no allocation, no locks.
#pragma once

#include "common/ParameterTable.h"
#include "dsp/TolvinCore.h"
#include "dsp/TolvinEngine.h"
#include "dsp/TolvinMotionBatch.h"
#include "dsp/TolvinMotionTimeline.h"

#include <array>
#include <juce_audio_basics/juce_audio_basics.h>

namespace Tolvin
{
class DriftPipeline
{
public:
    // Per-block snapshot of the parameters, unscaled and unclamped (percent, Hz, mode).
    using Params = DriftParams;

    void prepare (double sampleRate, int maximumBlockSize, int numChannels, const Params& initial);
    int getLatencySamples() const noexcept { return latencySamples; }
    void reset() noexcept;
    // Audio thread, between two blocks: every smoothed value and ramp stands at `params`, as after a
    // prepare with them, so the next block starts there instead of ramping to it. Nothing else changes.
    void settle (const Params& params) noexcept;
    // How the motion generators move during a block: as the settings say, or held where they stand,
    // so that every delay of the block is the first one's (a count-in, which waits at the seeds).
    enum class Motion
    {
        runs,
        held
    };
    void process (juce::AudioBuffer<float>& buffer, const Params& params, bool hostBypassed,
                  Motion motion = Motion::runs) noexcept;

    // Audio thread, between two blocks: puts the four generators where a run from their seeds reaches
    // at `position` samples (at or before 0: the seeds) with the rate of `params` held throughout. The
    // delay lines, smoothers and ramps are left alone, so nothing clicks. False, changing nothing,
    // where that cannot be done in bounded time yet (MotionTimeline), unless anyCost says time does
    // not matter (offline). No allocation, no locks, no waiting.
    bool locateMotion (juce::int64 position, const Params& params, bool anyCost) noexcept;

    // How far the motion can be located in bounded time at the rate of `params`, in samples (tests,
    // the benchmark).
    juce::int64 locatableReach (const Params& params) const noexcept;

    // Told the drifted read's delays (in samples, counted from the newest input) a batch at a time, for
    // tools that show what the drift did. Called on the thread that runs process: no allocation, no
    // waiting. The delays are reported also while nothing hears the drifted read (bypassed, or Mix at 0).
    struct DelayObserver
    {
        virtual ~DelayObserver() = default;
        // first: the first channel's delays; second: the second channel's (equal to first for a mono
        // pipeline or at zero width).
        virtual void delaysFormed (const float* first, const float* second, int numSamples) noexcept = 0;
    };

    // nullptr (the default) for none; without one, the cost is a test per batch of samples.
    // Not while process runs.
    void setDelayObserver (DelayObserver* observer) noexcept { delayObserver = observer; }

    // Silence costs little: a chunk of exact zeros (+0) over a history of nothing but such zeros leaves
    // the output and both delay lines as they are, so only the generators and smoothers advance. The
    // output and every piece of state come out bit for bit as full processing leaves them. On by
    // default; off for the tests that hold the two to the same bits. Not while process runs.
    void setSilencePath (bool enabled) noexcept { silencePath = enabled; }

    // The zeros a history must hold before silence is skipped: the longer delay line's length.
    int getSilentHistory() const noexcept { return silentHistory; }
    // Chunks skipped as silence since prepare, for tests that check the path was taken.
    long long getSilentChunks() const noexcept { return silentChunks; }
    // The same delay lines, generators and smoothers, bit for bit (for tests that hold a fast path to
    // what it stands in for).
    bool sameStateAs (const DriftPipeline& other) const noexcept;

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // How a chunk's output is formed from the drifted and the dry signal.
    enum class Output
    {
        dry,     // bypassed, or mix resting at 0: the drifted read is not needed
        drifted, // mix resting at 1, not bypassed
        blend    // a ramp is running, or mix rests in between
    };

    struct Targets
    {
        float amount, rateHz, flutter, width, mix;
    };

    static Targets clampedTargets (const Params& params) noexcept;
    void processBlock (juce::AudioBuffer<float>& buffer, const Params& params, bool hostBypassed) noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, const Params& params, bool hostBypassed) noexcept;
    void setTargets (const Params& params, bool hostBypassed) noexcept;
    Output chooseOutput() const noexcept;
    // What the drifted read does with a chunk: read and write it, only write it (nothing hears the
    // read), or skip it (silence over a silent history: the delay line only moves its position).
    enum class Read
    {
        readAndWrite,
        writeOnly,
        silent
    };

    void captureDry (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;
    void runDrift (juce::AudioBuffer<float>& buffer, int channels, int numSamples, Read read) noexcept;
    void skipSilentChunk (juce::AudioBuffer<float>& buffer, int channels, int numSamples,
                          Output output) noexcept;
    bool historyIsSilent (int channels) const noexcept;
    void noteSilence (int channels, int numSamples, int silentTail) noexcept;
    void mixAndBypass (juce::AudioBuffer<float>& buffer, int channels, int numSamples,
                       Output output) noexcept;
    float excursionFor (float amount, float rateHz) const noexcept;
    void reseedMotion() noexcept;

    DriftCore driftCore;
    MotionBatch::Generators motion;
    double sampleRate = 44100.0;
    float baseDelaySamples = 0.0f;
    float maxExcursionSamples = 0.0f;
    DriftMode lastMode = DriftMode::tape;
    Smoother amountSmoothed, rateSmoothed, flutterSmoothed, widthSmoothed, modeBlend;
    DriftCore latencyCore;
    juce::AudioBuffer<float> dryBuffer;
    Smoother mixSmoothed, bypassGain;
    bool lastBypass = false;
    int latencySamples = 0;
    int numChannels = 0;
    const MotionBatch::Passes* motionPasses = &MotionBatch::passesFor (SimdPath::Path::baseline);
    bool silencePath = true;
    bool motionHeld = false; // during a process call with Motion::held
    // Exact zeros (+0) last written to every channel of both delay lines, counted up to
    // silentHistory: at that count neither line holds anything else.
    int silentRun = 0;
    int silentHistory = 0;
    long long silentChunks = 0;
    DelayObserver* delayObserver = nullptr;
    MotionTimeline timeline;
};
}
