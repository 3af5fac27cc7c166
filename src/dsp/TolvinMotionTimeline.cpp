#include "dsp/TolvinMotionTimeline.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Tolvin
{
namespace
{
    constexpr int kIdleMs = 20;                // how often an idle worker looks for work
    constexpr int kStopMs = 2000;              // a checkpoint takes well under a millisecond
    constexpr std::uint64_t kSet = 1ull << 32; // marks a course as set, so that none is 0
}

MotionTimeline::MotionTimeline()
    : juce::Thread ("Tolvin motion timeline")
{
}

MotionTimeline::~MotionTimeline()
{
    stop();
}

std::uint64_t MotionTimeline::courseOf (float rateHz) noexcept
{
    return kSet | std::bit_cast<std::uint32_t> (rateHz);
}

float MotionTimeline::rateOf (std::uint64_t course) noexcept
{
    return std::bit_cast<float> (static_cast<std::uint32_t> (course));
}

void MotionTimeline::stop()
{
    stopThread (kStopMs);
}

void MotionTimeline::prepare (double sampleRate, const Generators& seeded, const MotionBatch::Passes& passes,
                              bool streamB)
{
    stop();
    secondsPerSample = 1.0 / sampleRate;
    reachSamples = (juce::int64) std::ceil (reachSeconds * sampleRate);
    seededState = seeded;
    motionPasses = &passes;
    runsStreamB = streamB;

    const auto checkpoints = reachSamples / checkpointSpacing + 1;
    for (auto& table : tables)
    {
        table.course.store (0);
        table.count.store (0);
        table.chunks.clear();
        table.chunks.resize ((size_t) ((checkpoints + kChunkCheckpoints - 1) / kChunkCheckpoints));
        table.everPublished = false;
        table.retiredAt = 0;
    }
    published.store (-1);
    building = -1;
    wantedCourse.store (0);
    startThread (juce::Thread::Priority::low);
}

const MotionTimeline::Generators& MotionTimeline::checkpoint (const Table& table,
                                                              juce::int64 index) const noexcept
{
    return table.chunks[(size_t) (index / kChunkCheckpoints)]
        ->checkpoints[(size_t) (index % kChunkCheckpoints)];
}

// As the pipeline advances the generators with nothing formed from them: the same passes, so the
// same bits.
void MotionTimeline::replay (Generators& state, juce::int64 samples, float rateHz) const noexcept
{
    const auto increments = DriftEngine::incrementsFor (rateHz, secondsPerSample);
    MotionBatch batch;
    for (juce::int64 done = 0; done < samples;)
    {
        const auto count = std::min<juce::int64> (MotionBatch::size, samples - done);
        motionPasses->advance (state, batch, (size_t) count, &increments, true, runsStreamB, false);
        done += count;
    }
}

bool MotionTimeline::locate (juce::int64 position, float rateHz, bool anyCost, Generators& out) noexcept
{
    const auto course = courseOf (rateHz);
    wantedCourse.store (course, std::memory_order_relaxed);
    if (position <= 0 || motionPasses == nullptr)
    {
        out = seededState;
        return true;
    }

    // The checkpoint at or before the position, if the published table is for this rate; the table
    // cannot be reused before this block ends (blockDone).
    const Generators* from = &seededState;
    juce::int64 fromPosition = 0;
    if (const auto p = published.load(); p >= 0)
    {
        const auto& table = tables[(size_t) p];
        const auto count = table.count.load (std::memory_order_acquire);
        if (table.course.load() == course && count > 0)
        {
            const auto index = std::min (position / checkpointSpacing, count - 1);
            from = &checkpoint (table, index);
            fromPosition = index * checkpointSpacing;
        }
    }

    if (position - fromPosition > checkpointSpacing && !anyCost)
        return false;
    Generators state = *from;
    replay (state, position - fromPosition, rateHz);
    out = state;
    return true;
}

juce::int64 MotionTimeline::reach (float rateHz) const noexcept
{
    // A jump replays up to checkpointSpacing samples from the last checkpoint laid (or the seeds).
    const auto p = published.load();
    const auto laid = p >= 0 && tables[(size_t) p].course.load() == courseOf (rateHz)
                          ? tables[(size_t) p].count.load()
                          : juce::int64 (0);
    return std::max<juce::int64> (1, laid) * checkpointSpacing;
}

//==============================================================================
void MotionTimeline::run()
{
    while (!threadShouldExit())
    {
        const auto course = wantedCourse.load (std::memory_order_relaxed);
        const bool current = building >= 0 && tables[(size_t) building].course.load() == course;
        if (course == 0 || (!current && !switchTo (course)) || !layNext (tables[(size_t) building]))
            wait (kIdleMs);
    }
}

// Publishes the table not in use for the new course: as it is where it already holds that course (a
// Speed changed and changed back), else emptied, once a block has ended since it was last published,
// so that nothing still reads what is overwritten.
bool MotionTimeline::switchTo (std::uint64_t course)
{
    const auto old = published.load();
    const int target = old < 0 ? 0 : 1 - old;
    auto& table = tables[(size_t) target];
    if (table.course.load() != course)
    {
        while (table.everPublished && audioEpoch.load() <= table.retiredAt)
        {
            if (threadShouldExit())
                return false;
            wait (kIdleMs);
        }
        table.count.store (0);
        table.course.store (course);
    }
    table.everPublished = true;
    published.store (target);
    if (old >= 0)
        tables[(size_t) old].retiredAt = audioEpoch.load();
    building = target;
    return true;
}

// The next checkpoint of the table, from the one before it; false when the table reaches far enough.
bool MotionTimeline::layNext (Table& table)
{
    const auto count = table.count.load();
    if (count * checkpointSpacing > reachSamples)
        return false;

    auto& chunk = table.chunks[(size_t) (count / kChunkCheckpoints)];
    if (chunk == nullptr)
        chunk = std::make_unique<Chunk>();

    Generators state = count == 0 ? seededState : checkpoint (table, count - 1);
    if (count > 0)
        replay (state, checkpointSpacing, rateOf (table.course.load()));
    chunk->checkpoints[(size_t) (count % kChunkCheckpoints)] = state;
    table.count.store (count + 1, std::memory_order_release);
    return true;
}
}
