#include "processor/TimelineFollower.h"

namespace Tolvin
{
std::optional<TimelineFollower::Block> TimelineFollower::next (std::optional<juce::int64> reported,
                                                               int numSamples) noexcept
{
    if (!reported.has_value())
    {
        forget();
        return std::nullopt;
    }

    // A play head that keeps the last position it was sent (hosts that send one only when their
    // transport changes) reports the same one again while it plays on: the block then follows the last.
    // The framework's LV2 play head reports nothing between such events instead; the motion then runs on.
    const bool heldOver = expected.has_value() && lastReported == reported;
    const auto start = heldOver ? *expected : *reported;
    // At or before the song's start the motion is held at its seeds, whatever it did in a count-in.
    const bool relock = !expected.has_value() || start != *expected || start <= 0;
    lastReported = reported;
    expected = start + numSamples;
    return Block{ start, relock };
}

void TimelineFollower::forget() noexcept
{
    expected.reset();
    lastReported.reset();
}
}
