// A transport that stands where its owner puts it: playing at `position` while that holds one,
// stopped otherwise. The renderer plays a file as a passage of a song with it; the tests and the
// benchmark drive the processor's timeline with it.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace Tolvin
{
struct PositionPlayHead final : juce::AudioPlayHead
{
    std::optional<juce::int64> position; // where the next block starts on the timeline, in samples

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (position.has_value());
        if (position.has_value())
            info.setTimeInSamples (*position);
        return info;
    }
};
}
