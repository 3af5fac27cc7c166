// The motion locked to the host's timeline: the same passage drifts the same way on every play, loop
// and export, and nothing changes where the host gives no playing position.
#include "common/PositionPlayHead.h"
#include "common/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace
{
using namespace TolvinTest;

constexpr double kRate = 48000.0;
constexpr int kBlock = 480; // not a divisor of the latency, nor of a batch of motion

// Where the host's transport stands for the block starting at sample `i` of the input.
using Transport = std::function<std::optional<juce::int64> (int i)>;

struct Session
{
    explicit Session (const Settings& settings = {}, bool offline = true, int channels = 2)
        : processor (makeProcessor (channels, kRate, kBlock, settings))
    {
        processor->setNonRealtime (offline);
        processor->setPlayHead (&playHead);
    }

    Signal play (Signal io, const Transport& transport, int blockSize = kBlock)
    {
        const int total = (int) io[0].size();
        for (int start = 0; start < total; start += blockSize)
        {
            playHead.position = transport (start);
            processRange (*processor, io, start, std::min (blockSize, total - start));
        }
        return io;
    }

    Tolvin::PositionPlayHead playHead;
    std::unique_ptr<TheTolvinAudioProcessor> processor;
};

Transport from (juce::int64 start)
{
    return [start] (int i) { return start + i; };
}

const Transport stopped = [] (int) { return std::optional<juce::int64>(); };

Signal span (const Signal& s, size_t from, size_t length)
{
    Signal out;
    for (const auto& channel : s)
        out.emplace_back (channel.begin() + (long) from, channel.begin() + (long) (from + length));
    return out;
}

int latency()
{
    return makeProcessor (2, kRate, kBlock)->getLatencySamples();
}

const Settings kDrifting{ .amount = 60.0f,
                          .mode = Tolvin::DriftMode::tape,
                          .rateHz = 1.3f,
                          .flutter = 40.0f,
                          .stereo = 50.0f,
                          .mix = 100.0f,
                          .bypass = false };
}

TEST (Timeline, TwoExportsOfTheSamePassageGiveTheSameBits)
{
    const auto input = noise (2, 4 * 48000, 11);
    const juce::int64 passage = 7 * 48000 + 123;
    const auto first = Session (kDrifting).play (input, from (passage));
    const auto second = Session (kDrifting).play (input, from (passage));
    EXPECT_EQ (firstDifferentBits (first, second), -1);

    // And from one open session, the second export after the first: the same from two latencies on,
    // once the delay lines hold the same input again.
    Session open (kDrifting);
    const auto once = open.play (input, from (passage));
    const auto again = open.play (input, from (passage));
    const auto settled = (size_t) (2 * latency());
    const auto rest = input[0].size() - settled;
    EXPECT_EQ (firstDifferentBits (span (once, settled, rest), span (again, settled, rest)), -1);
    // And they drift: the passage is not where the seeds are.
    EXPECT_NE (firstDifferentBits (first, Session (kDrifting).play (input, from (0))), -1);
}

TEST (Timeline, APassagePlayedAloneMatchesTheSongPlayedFromItsStart)
{
    // From two latencies on, the delay lines hold the same input in both.
    const int start = 3 * 48000 + 7; // not on a block boundary of the whole song
    const int length = 2 * 48000;
    const auto song = noise (2, start + length, 5);
    const auto whole = Session (kDrifting).play (song, from (0));
    const auto alone = Session (kDrifting).play (span (song, (size_t) start, (size_t) length), from (start));

    const auto settled = (size_t) (2 * latency());
    EXPECT_EQ (firstDifferentBits (span (whole, (size_t) start + settled, (size_t) length - settled),
                                   span (alone, settled, (size_t) length - settled)),
               -1);
}

TEST (Timeline, EveryPassOfALoopIsTheSameOnceTheHistoryIs)
{
    // A loop of 1.5 s played three times over the same input: the second and third passes begin with
    // the same history, so they are the same to the bit.
    const int loop = 72000;
    const juce::int64 loopStart = 10 * 48000;
    const auto pass = noise (2, loop, 3);
    Signal looped (2);
    for (int i = 0; i < 3; ++i)
        for (size_t c = 0; c < 2; ++c)
            looped[c].insert (looped[c].end(), pass[c].begin(), pass[c].end());

    // The host splits its blocks at the loop's end, as hosts do.
    Session s (kDrifting);
    Signal out = looped;
    for (int p = 0; p < 3; ++p)
    {
        auto one = s.play (span (looped, (size_t) (p * loop), (size_t) loop), from (loopStart));
        for (size_t c = 0; c < 2; ++c)
            std::copy (one[c].begin(), one[c].end(), out[c].begin() + p * loop);
    }
    EXPECT_EQ (firstDifferentBits (span (out, loop, loop), span (out, 2 * (size_t) loop, loop)), -1);
}

TEST (Timeline, WithoutAPlayingPositionNothingChanges)
{
    const auto input = noise (2, 48000, 9);
    const auto plain = render (*makeProcessor (2, kRate, kBlock, kDrifting), input, kBlock);
    EXPECT_EQ (firstDifferentBits (Session (kDrifting).play (input, stopped), plain), -1);
}

TEST (Timeline, ACountInHoldsTheMotionAtItsSeedsUntilTheSongStarts)
{
    // A count-in of silence, its length not a whole number of blocks, then the song: from the song's
    // start on, exactly what a play from the start gives.
    const int countIn = 5 * kBlock + 77;
    const auto song = noise (2, 48000, 4);
    Signal withCountIn (2);
    for (size_t c = 0; c < 2; ++c)
    {
        withCountIn[c].assign ((size_t) countIn, 0.0f);
        withCountIn[c].insert (withCountIn[c].end(), song[c].begin(), song[c].end());
    }
    const auto fromStart = Session (kDrifting).play (song, from (0));
    const auto counted = Session (kDrifting).play (withCountIn, from (-countIn));
    EXPECT_EQ (firstDifferentBits (span (counted, (size_t) countIn, song[0].size()), fromStart), -1);
}

TEST (Timeline, ACountInNeverMovesTheDelay)
{
    // A tone through a count-in of many blocks and on into the song, which starts inside a block:
    // held at its seeds, the motion keeps the delay where the song will start it, so the output is
    // the tone delayed by a constant amount, as smooth as the tone itself, and the song's drift sets
    // off from there. A motion put back to its seeds at every block would jump the delay each time.
    constexpr double kToneHz = 200.0;
    constexpr double kLevel = 0.5; // sine's
    const int countIn = 40 * kBlock + 77;
    const int intoTheSong = 4 * kBlock;
    const auto out =
        Session (kDrifting).play (sine (2, countIn + intoTheSong, kToneHz, kRate), from (-countIn));

    // The largest second difference a tone of this level has: level · (2 − 2 cos ω); float rounding
    // of the read, the interpolator's passband ripple and the song's slow drift (well under a sample
    // per millisecond) stay within the margin.
    const double omega = juce::MathConstants<double>::twoPi * kToneHz / kRate;
    const double toneBound = kLevel * (2.0 - 2.0 * std::cos (omega));
    constexpr double kMargin = 1.05;
    const auto settled = (size_t) (2 * latency());
    for (size_t c = 0; c < 2; ++c)
    {
        double largest = 0.0;
        for (size_t i = settled; i + 1 < out[c].size(); ++i)
            largest = std::max (largest, std::abs ((double) out[c][i + 1] - 2.0 * out[c][i] + out[c][i - 1]));
        EXPECT_LE (largest, kMargin * toneBound) << "channel " << c;
    }
}

TEST (Timeline, AHostThatReportsOnlyChangesPlaysOnFromItsLastPosition)
{
    // LV2 hosts send a position when their transport changes; between, the same one comes again.
    const auto input = noise (2, 3 * 48000, 2);
    constexpr juce::int64 start = 48000 * 20;
    const auto everyBlock = Session (kDrifting).play (input, from (start));
    const auto onChange = Session (kDrifting).play (input, [] (int) { return start; });
    EXPECT_EQ (firstDifferentBits (onChange, everyBlock), -1);
}

TEST (Timeline, TwoExportsWithTheSameSpeedAutomationGiveTheSameBits)
{
    // Speed moves mid-passage, and the host puts it back where it starts for the next export of the
    // same session: a jump assumes the current settings held since the song's start, and the
    // automation changes the rate from where it arrives, the same way both times, whatever Speed the
    // last export ended on.
    const auto input = noise (2, 2 * 48000, 8);
    const int length = (int) input[0].size();
    const int half = length / 2;
    const juce::int64 passage = 48000 * 30;
    constexpr float kLaterSpeed = 0.8f; // normalised

    Session s (kDrifting);
    auto* speed = s.processor->apvts.getParameter (Tolvin::ParamIDs::driftRateHz);
    const auto startSpeed = speed->getValue();
    auto exportOnce = [&]
    {
        speed->setValueNotifyingHost (startSpeed);
        auto out = s.play (span (input, 0, (size_t) half), from (passage));
        speed->setValueNotifyingHost (kLaterSpeed);
        const auto rest =
            s.play (span (input, (size_t) half, (size_t) (length - half)), from (passage + half));
        for (size_t c = 0; c < 2; ++c)
            out[c].insert (out[c].end(), rest[c].begin(), rest[c].end());
        return out;
    };
    const auto first = exportOnce();
    const auto second = exportOnce();

    // From two latencies on, the delay lines hold the same input in both.
    const auto settled = (size_t) (2 * latency());
    EXPECT_EQ (firstDifferentBits (span (first, settled, (size_t) length - settled),
                                   span (second, settled, (size_t) length - settled)),
               -1);
}

TEST (Timeline, InRealTimeAJumpNoCheckpointReachesRunsOnUnlocked)
{
    // Two hours in, beyond where checkpoints are laid: the motion carries on from where it was, as
    // without a transport, and nothing else changes.
    const auto input = noise (2, 48000, 6);
    const auto plain = render (*makeProcessor (2, kRate, kBlock, kDrifting), input, kBlock);
    Session live (kDrifting, false);
    EXPECT_EQ (firstDifferentBits (live.play (input, from (2 * 3600 * 48000LL)), plain), -1);
}
