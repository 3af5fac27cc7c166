// The audio thread's rules, checked on the real processor: no heap traffic while a block is processed,
// and no subnormal numbers coming out when the input fades away.
#include "common/AllocationGuard.h"
#include "common/PositionPlayHead.h"
#include "common/ProcessorRig.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

using namespace TolvinTest;

namespace
{
// Keeps the compiler from pairing up and removing the deliberate allocations below.
void* volatile escape = nullptr;

struct RealtimeCase
{
    int channels;
    double sampleRate;
    int preparedBlock;
    std::vector<int> blocks; // host block sizes, in order; some exceed the prepared size
};

HeapEvents processArmed (TheTolvinAudioProcessor& p, juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    juce::MidiBuffer midi;
    AllocationGuard guard;
    if (hostBypassed)
        p.processBlockBypassed (buffer, midi);
    else
        p.processBlock (buffer, midi);
    return guard.events();
}
}

TEST (Realtime, GuardCatchesAnAllocationOnTheArmedThread)
{
    {
        AllocationGuard guard;
        escape = new int (3);
        delete static_cast<int*> (escape);
        EXPECT_GE (guard.events().allocations, 1);
        EXPECT_GE (guard.events().frees, 1);
    }
    {
        AllocationGuard guard;
        std::vector<float> grown;
        grown.resize (1000);
        escape = grown.data();
        EXPECT_GE (guard.events().allocations, 1);
    }
    if (countsMalloc())
    {
        AllocationGuard guard;
        escape = std::malloc (64);
        std::free (escape);
        EXPECT_EQ (guard.events().allocations, 1);
        EXPECT_EQ (guard.events().frees, 1);
    }

    // Disarmed, nothing is counted.
    AllocationGuard outer;
    const auto before = outer.events();
    {
        AllocationGuard inner;
    } // disarms the thread
    escape = new int (4);
    delete static_cast<int*> (escape);
    EXPECT_EQ (outer.events().allocations, before.allocations);
}

TEST (Realtime, ProcessingNeverTouchesTheHeap)
{
    const RealtimeCase cases[] = {
        { 2, 48000.0, 512, { 512, 1, 17, 512, 4096, 300, 512 } },
        { 1, 48000.0, 512, { 512, 1, 17, 4096, 512, 2000 } },
        { 2, 44100.0, 4096, { 4096, 1, 17, 512, 4096, 10000 } },
        { 1, 96000.0, 17, { 17, 1, 512, 17, 4096 } },
        { 2, 22050.0, 64, { 64, 1, 17, 512, 64 } },
        { 2, 192000.0, 1024, { 1024, 17, 8192, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.channels) + " channels at " + std::to_string (c.sampleRate) +
                      ", prepared " + std::to_string (c.preparedBlock));
        auto p = makeProcessor (c.channels, c.sampleRate, c.preparedBlock);
        const int largest = *std::max_element (c.blocks.begin(), c.blocks.end());
        auto source = sine (c.channels, largest, 330.0, c.sampleRate);

        int step = 0;
        for (int round = 0; round < 3; ++round)
            for (int blockSize : c.blocks)
            {
                SCOPED_TRACE ("block " + std::to_string (blockSize) + ", step " + std::to_string (step));
                // Message-thread side, unarmed: move every parameter, flip mode and bypass now and then.
                Settings s;
                s.amount = (float) ((step * 37) % 101);
                s.mode = step % 3 == 0 ? Tolvin::DriftMode::tape : Tolvin::DriftMode::vinyl;
                s.rateHz = 0.05f + 0.35f * (float) (step % 9);
                s.flutter = (float) ((step * 13) % 101);
                s.stereo = (float) ((step * 29) % 101);
                s.mix = step % 5 == 0 ? 40.0f : 100.0f;
                s.bypass = step % 4 == 1;
                apply (*p, s);

                auto io = source;
                std::vector<float*> pointers;
                for (auto& channel : io)
                    pointers.push_back (channel.data());
                juce::AudioBuffer<float> buffer (pointers.data(), c.channels, blockSize);

                const auto events = processArmed (*p, buffer, step % 6 == 2);
                EXPECT_EQ (events.allocations, 0);
                EXPECT_EQ (events.frees, 0);
                ++step;
            }
    }
}

TEST (Realtime, FollowingTheHostsTimelineNeverTouchesTheHeap)
{
    // Starts, jumps (served from checkpoints, offline however far, refused beyond the reach), a count-in
    // whose end falls inside a block, a host that repeats its last position, and a stopped transport.
    // The last, far beyond the checkpoints' reach, only in real time: offline it would be replayed.
    const std::optional<juce::int64> positions[] = { 0,   512,    1024, -700,         -188,  324,
                                                     324, 700000, 9000, std::nullopt, 96000, 1LL << 40 };
    for (const bool offline : { false, true })
    {
        SCOPED_TRACE (offline ? "offline" : "in real time");
        auto p = makeProcessor (2, 48000.0, 512);
        p->setNonRealtime (offline);
        Tolvin::PositionPlayHead playHead;
        p->setPlayHead (&playHead);
        const auto source = sine (2, 512, 330.0, 48000.0);
        for (size_t step = 0; step < std::size (positions) - (offline ? 1 : 0); ++step)
        {
            SCOPED_TRACE ("step " + std::to_string (step));
            playHead.position = positions[step];
            auto io = source;
            float* pointers[] = { io[0].data(), io[1].data() };
            juce::AudioBuffer<float> buffer (pointers, 2, 512);
            const auto events = processArmed (*p, buffer, false);
            EXPECT_EQ (events.allocations, 0);
            EXPECT_EQ (events.frees, 0);
        }
        p->setPlayHead (nullptr);
    }
}

TEST (Realtime, NoSubnormalsComeOutWhenTheInputFadesAway)
{
    // A tone decaying through the subnormal range into silence, processed for longer than the delay
    // lines hold; the processor runs with denormals flushed, so nothing it computes may be subnormal.
    for (const auto& s : { Settings{}, Settings{ .amount = 100.0f,
                                                 .mode = Tolvin::DriftMode::tape,
                                                 .rateHz = 3.0f,
                                                 .flutter = 100.0f,
                                                 .stereo = 100.0f,
                                                 .mix = 50.0f } })
    {
        auto p = makeProcessor (2, 48000.0, 512, s);
        auto io = sine (2, 48000, 440.0, 48000.0);
        float gain = 1.0f;
        for (size_t i = 0; i < io[0].size(); ++i)
        {
            gain *= 0.998f; // past the smallest normal after about 44000 samples
            for (auto& channel : io)
                channel[i] *= i < 8000 ? 1.0f : gain;
        }
        io[0].resize (io[0].size() + 12000, 0.0f);
        io[1].resize (io[1].size() + 12000, 0.0f);

        const auto out = render (*p, io, 512);
        for (const auto& channel : out)
            for (size_t i = 0; i < channel.size(); ++i)
                ASSERT_NE (std::fpclassify (channel[i]), FP_SUBNORMAL) << i;

        // And after silence has filled every delay line, the output is exact silence.
        for (const auto& channel : out)
            for (size_t i = channel.size() - 2000; i < channel.size(); ++i)
                ASSERT_EQ (channel[i], 0.0f) << i;
    }
}
