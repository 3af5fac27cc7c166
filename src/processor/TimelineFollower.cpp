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

    // Some hosts (LV2's time:Position events) send a position only when their transport changes, and
    // the same one is reported again while it plays on: the block then follows the last.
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
