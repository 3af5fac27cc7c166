// Where each block starts on the host's timeline while its transport plays, and when the motion must
// be put where the timeline says: at every start of playback and every jump (a block that does not
// start where the last one ended), and at or before the song's start. Audio thread; no allocation.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Tolvin
{
class TimelineFollower
{
public:
    struct Block
    {
        juce::int64 start; // on the timeline, in samples; negative in a count-in or pre-roll
        bool relock;       // the motion goes where the timeline says before this block
    };

    // `reported`: the play head's position in samples while the transport plays, nothing otherwise (no
    // play head, stopped, no position). Nothing comes back when nothing was reported.
    std::optional<Block> next (std::optional<juce::int64> reported, int numSamples) noexcept;

    // Back to knowing nothing: the next report is a start of playback.
    void forget() noexcept;

private:
    std::optional<juce::int64> expected;     // where the next block starts if the transport plays on
    std::optional<juce::int64> lastReported; // what the play head said for the last block
};
}
