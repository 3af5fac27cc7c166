// Where the motion generators stand at a position on the host's timeline: the state that a run from
// their seeds reaches after that many samples at a steady rate. A worker thread lays checkpoints along
// the timeline ahead of time (the Tape wobble's phase steps by a different amount every sample, so the
// state can only be replayed, never computed in one go), and the audio thread replays at most
// checkpointSpacing samples from the nearest one. Offline, where time does not matter, whatever the
// checkpoints do not reach yet is replayed from the last of them.
#pragma once

#include "dsp/TolvinMotionBatch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <juce_core/juce_core.h>
#include <memory>
#include <vector>

namespace Tolvin
{
class MotionTimeline final : private juce::Thread
{
public:
    using Generators = MotionBatch::Generators;

    // Samples between two checkpoints: the most that a jump replays on the audio thread.
    static constexpr juce::int64 checkpointSpacing = 8192;
    // How far along the timeline checkpoints are laid.
    static constexpr double reachSeconds = 3600.0;

    MotionTimeline();
    ~MotionTimeline() override;

    // Preparation only: may allocate; stops the worker and starts it again. `seeded` is the state at
    // position 0; `streamB` says whether stream B's generators run (as in the pipeline).
    void prepare (double sampleRate, const Generators& seeded, const MotionBatch::Passes& passes,
                  bool streamB);

    // Audio thread. The state at `position` (at or before 0: the seeded state) for a rate held at
    // rateHz since the start. True when served: from a checkpoint at most checkpointSpacing before it,
    // or with anyCost from the last checkpoint there is (or the seeds), however far; false leaves `out`
    // as it was. Asks the worker for checkpoints at this rate. Never allocates, locks or waits.
    bool locate (juce::int64 position, float rateHz, bool anyCost, Generators& out) noexcept;

    // Audio thread, after every block: a table the worker retired is reused only once a block has
    // ended since, so no block is still reading it.
    void blockDone() noexcept { audioEpoch.fetch_add (1); }

    // The farthest position `locate` serves in real time at rateHz now, in samples (tests and the
    // benchmark).
    juce::int64 reach (float rateHz) const noexcept;

private:
    static constexpr int kChunkCheckpoints = 64;
    struct Chunk
    {
        std::array<Generators, kChunkCheckpoints> checkpoints;
    };

    // Checkpoints for one rate: checkpoint i is the state at i × checkpointSpacing. The worker writes
    // `course` only while the table is not published, and a checkpoint only before counting it.
    struct Table
    {
        std::atomic<std::uint64_t> course{ 0 }; // courseOf (rate); 0 for none
        std::atomic<juce::int64> count{ 0 };
        std::vector<std::unique_ptr<Chunk>> chunks; // slots for the whole reach, filled as laid
        bool everPublished = false;                 // worker only, as is retiredAt
        std::uint64_t retiredAt = 0;                // audioEpoch when it stopped being published
    };

    static std::uint64_t courseOf (float rateHz) noexcept;
    static float rateOf (std::uint64_t course) noexcept;
    const Generators& checkpoint (const Table& table, juce::int64 index) const noexcept;
    void replay (Generators& state, juce::int64 samples, float rateHz) const noexcept;

    void run() override;
    bool switchTo (std::uint64_t course);
    bool layNext (Table& table);
    void stop();

    double secondsPerSample = 1.0 / 44100.0;
    juce::int64 reachSamples = 0;
    Generators seededState;
    const MotionBatch::Passes* motionPasses = nullptr;
    bool runsStreamB = false;

    std::array<Table, 2> tables;
    std::atomic<int> published{ -1 }; // the table the audio thread reads, −1 for none
    int building = -1;                // worker only: the table it lays checkpoints in
    std::atomic<std::uint64_t> wantedCourse{ 0 };
    std::atomic<std::uint64_t> audioEpoch{ 0 };
};
}
