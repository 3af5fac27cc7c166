// One batch of the drifted read's motion, formed in passes over rows so that each pass runs down a
// row: the smoothed parameters, the generators advanced, their sines, then the delay times.
// Audio thread: no allocation (the batch lives on the caller's stack), no locks.
#pragma once

#include "dsp/kernels/SimdPath.h"
#include "dsp/TolvinEngine.h"

#include <array>
#include <juce_audio_basics/juce_audio_basics.h>

namespace Tolvin
{
struct MotionBatch
{
    // Samples whose motion is computed ahead of their reads.
    static constexpr int size = 64;
    static_assert (size % 4 == 0, "rows are filled four at a time");

    // The four generators, in the order of the lanes of every term row.
    enum Slot
    {
        tapeA,
        tapeB,
        vinylA,
        vinylB,
        numSlots
    };
    using Generators = std::array<DriftEngine::MotionChannelState, numSlots>;

    // Which motion character a chunk needs: a blend resting at one end needs only that one.
    enum class Blend
    {
        tape,
        vinyl,
        both
    };

    using Row = std::array<float, size>;
    using TermRow = std::array<std::array<float, numSlots>, size>;

    Row amount, rate, flutter, width, blend, excursion;
    std::array<DriftEngine::Increments, size> increments; // only while the rate ramps
    TermRow cycle, wander, flutterLane;
    Row delays[2]; // stream A, then stream B (the second channel)

    // A whole row of one value.
    static void fillWith (Row& row, float value) noexcept;

    // A smoother's next count values; one that rests gives its target throughout (what getNextValue
    // returns).
    static void fillRow (juce::SmoothedValue<float>& smoother, Row& row, int count) noexcept;

    // The two passes over a batch, in one kernel build (SimdPath): the pipeline looks them up once
    // when it is prepared. Every build gives the same bits.
    struct Passes
    {
        // Every generator that could be heard later advances count samples, filling the term rows.
        // With steady set, increments points to one value for the whole batch; otherwise to one per
        // sample. Without streamB (a mono pipeline, which never hears stream B until a reseed) stream
        // B's generators are left alone. Without terms (nothing will form motion from them) the rows
        // may be left as they were.
        void (*advance) (Generators& generators, MotionBatch& batch, size_t count,
                         const DriftEngine::Increments* increments, bool steady, bool streamB,
                         bool terms) noexcept;

        // The delay rows from the term rows: the sines (a character nothing hears is left out), the
        // two streams' motion blended as the chunk needs, and the second stream moved only with
        // secondMoves.
        void (*form) (MotionBatch& batch, int count, float baseDelaySamples, bool secondMoves,
                      Blend blendNeeded) noexcept;
    };

    static const Passes& passesFor (SimdPath::Path path) noexcept;
};
}
