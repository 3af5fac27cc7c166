// The delay line and its band-limited fractional read.
#include "common/Golden.h"
#include "dsp/kernels/SimdPath.h"
#include "dsp/TolvinCore.h"
#include "KernelResponse.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
using Tolvin::DriftCore;

// Table values are quoted to six significant digits.
constexpr float kSixDigits = 5.0e-7f;

// Row 128 (half a sample) of the windowed sinc (Kaiser, beta 9) normalised to unit DC gain: the
// quoted values of that closed form, which evaluating it in double precision gives to all six
// digits. Not printed from this code; its symmetry and unit gain are checked beside them.
const TolvinTest::GoldenValue kRow128[] = {
    { "tap 7", 0.624699f },
    { "tap 6", -0.178793f },
};

// The AVX2 build where asked for and the CPU has it, else the baseline.
Tolvin::SimdPath::Path pathFor (bool wide)
{
    return wide && Tolvin::SimdPath::avx2Offered() ? Tolvin::SimdPath::Path::avx2
                                                   : Tolvin::SimdPath::Path::baseline;
}

DriftCore preparedCore (float maxDelay, int channels = 1)
{
    DriftCore core;
    core.prepare (48000.0, maxDelay, channels);
    return core;
}

// Writes `count` values of a fixed pseudo-random unit-level sequence and returns them, oldest first.
std::vector<float> writeNoise (DriftCore& core, int channel, int count, unsigned seed = 1)
{
    juce::Random random ((juce::int64) seed);
    std::vector<float> written;
    for (int i = 0; i < count; ++i)
    {
        written.push_back (2.0f * random.nextFloat() - 1.0f);
        core.write (channel, written.back());
    }
    return written;
}

// The read as the algorithm states it: blended kernel, in-order sum, explicit modulo; double
// accumulation, so it stands for the exact result.
double referenceRead (const DriftCore& core, const std::vector<float>& written, float delay)
{
    const int length = core.getBufferLength();
    const float d = std::isfinite (delay) ? juce::jlimit (10.0f, (float) (length - 10), delay) : 10.0f;
    const int whole = (int) std::floor (d);
    const float x = (d - (float) whole) * 256.0f;
    const int p = juce::jlimit (0, 256, (int) x);
    const float w = x - (float) p;

    double sum = 0.0;
    for (int m = 0; m < 16; ++m)
    {
        const float k = core.getTableCoefficient (p, m) * (1.0f - w) +
                        core.getTableCoefficient (std::min (p, 255) + 1, m) * w;
        const int age = whole - 7 + m; // delay of the sample under tap m
        sum += (double) k * written[written.size() - (size_t) age];
    }
    return sum;
}
}

TEST (DriftCore, BufferLengthCoversTheDelayPlusGuard)
{
    struct Case
    {
        float maxDelay;
        int expected;
    };
    // max (ceil (maxDelay), 22) + 10; 3715.5, 4040 and 8040 are the pipeline's needs at 44.1, 48 and 96 kHz.
    const Case cases[] = { { 0.0f, 32 },
                           { 22.0f, 32 },
                           { 3715.5f, 3726 },
                           { 4040.0f, 4050 },
                           { 8040.0f, 8050 },
                           { -5.0f, 32 },
                           { std::numeric_limits<float>::quiet_NaN(), 32 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.maxDelay);
        EXPECT_EQ (preparedCore (c.maxDelay).getBufferLength(), c.expected);
    }
}

TEST (DriftCore, ZeroChannelsGiveOne)
{
    EXPECT_EQ (preparedCore (100.0f, 0).getNumChannels(), 1);
    EXPECT_EQ (preparedCore (100.0f, 2).getNumChannels(), 2);
}

TEST (DriftCore, InterpolationTableHasItsTellingRows)
{
    const auto core = preparedCore (100.0f);
    auto coefficient = [&] (int row, int tap) { return core.getTableCoefficient (row, tap); };

    // Row 0: a pure unit tap at 7; the sinc's zeros elsewhere, whose rounding residue stays below
    // 1e-16, are stored as exact zeros. Row 256: the same moved one tap later.
    for (int tap = 0; tap < 16; ++tap)
    {
        SCOPED_TRACE (tap);
        EXPECT_EQ (coefficient (0, tap), tap == 7 ? 1.0f : 0.0f);
        EXPECT_EQ (coefficient (256, tap), tap == 8 ? 1.0f : 0.0f);
    }

    // Row 128, half a sample: its telling taps, and it is symmetric.
    const float row128[] = { coefficient (128, 7), coefficient (128, 6) };
    TolvinTest::expectGolden ("kRow128", kRow128, row128, kSixDigits);
    for (int tap = 0; tap < 8; ++tap)
        EXPECT_FLOAT_EQ (coefficient (128, tap), coefficient (128, 15 - tap)) << tap;

    // Every row has unit DC gain.
    for (int row = 0; row <= 256; ++row)
    {
        double sum = 0.0;
        for (int tap = 0; tap < 16; ++tap)
            sum += coefficient (row, tap);
        EXPECT_NEAR (sum, 1.0, 1.0e-6) << row;
    }
}

// The read as a fractional-delay filter: every phase's row keeps the passband flat. The figures are
// what tools/kernel (tolvin-kernel-response) measures: a 16-tap kernel under a Kaiser window of beta 9
// buys its deep image rejection with a transition band that starts near 0.35 fs, so the half-sample
// row (the worst) is 0.09 dB down there and 0.99 dB down at 0.4 fs; above the passband nothing of a
// drifting read is meant to be exact. Phase 0 is a single unit tap, flat to the last bit.
TEST (DriftCore, EveryPhaseKeepsThePassbandFlat)
{
    Tolvin::DriftCore core;
    core.prepare (48000.0, 100.0f, 1);

    struct Case
    {
        double edge;        // multiples of the sample rate
        double toleranceDb; // largest deviation from 0 dB at any phase, either sign
    };
    constexpr Case cases[] = { { 0.25, 0.001 }, { 0.35, 0.1 }, { 0.4, 1.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edge);
        const auto worst = KernelResponse::passbandDeviation (core, c.edge);
        EXPECT_LE (std::abs (worst.worstDb), c.toleranceDb)
            << "phase " << worst.phase << " at " << worst.frequency << " fs";
    }
    EXPECT_NEAR (KernelResponse::rowMagnitude (core, 0, 0.45), 1.0, 1.0e-12);
}

TEST (DriftCore, IntegerDelayReturnsTheSampleWrittenThatLongAgo)
{
    auto core = preparedCore (200.0f);
    const int length = core.getBufferLength();
    const auto written = writeNoise (core, 0, 3 * length + 5); // wrapped several times

    // Exactly: the row of phase 0 is a single unit tap.
    for (int k = 10; k <= length - 10; ++k)
    {
        ASSERT_EQ (core.readInterpolated (0, (float) k), written[written.size() - (size_t) k]) << k;
        ASSERT_EQ (core.readWhole (0, k), written[written.size() - (size_t) k]) << k; // the dry path's read
    }
}

TEST (DriftCore, BlockDelayIsReadWholeThenWrite)
{
    // Blocks shorter and longer than the delay, starting anywhere in the ring, across its wrap.
    constexpr int kDelay = 40;
    for (int blockSize : { 1, 7, kDelay, 3 * kDelay + 1 })
    {
        SCOPED_TRACE (blockSize);
        auto block = preparedCore (100.0f, 2), single = preparedCore (100.0f, 2);
        juce::Random random (blockSize);
        for (int start = 0; start < 3 * block.getBufferLength(); start += blockSize)
        {
            std::vector<float> in ((size_t) blockSize), out ((size_t) blockSize);
            for (auto& x : in)
                x = 2.0f * random.nextFloat() - 1.0f;
            block.delayBlock (1, kDelay, in.data(), out.data(), blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_EQ (out[(size_t) i], single.readWhole (1, kDelay)) << start + i;
                single.write (1, in[(size_t) i]);
            }
        }
        // The state moved on alike: fractional reads agree too (the mirror included).
        for (float d = 10.0f; d <= (float) (block.getBufferLength() - 10); d += 0.73f)
            ASSERT_EQ (block.readInterpolated (1, d), single.readInterpolated (1, d)) << d;
    }
}

TEST (DriftCore, BlockReadIsReadThenWriteSampleBySample)
{
    // Bit for bit, whichever way the block goes: four reads at a time, or one at a time where a read
    // could reach a sample of its own four (whole delays below 11) or a delay is not finite.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<float> delays; // cycled over the block
    };
    const Case cases[] = {
        { "fractional", { 37.25f, 120.7f, 55.01f, 290.9f, 12.5f, 199.99f } },
        { "whole", { 40.0f, 41.0f, 300.0f, 11.0f } },
        { "near the lower bound", { 10.0f, 10.5f, 11.0f, 10.999f, 12.0f, 11.5f, 10.25f } },
        { "out of range", { 5.0f, -3.0f, 1.0e6f, 99.5f } },
        { "not finite", { 50.5f, nan, 60.25f, inf, -inf, 70.0f } },
    };

    for (const auto& c : cases)
        for (const bool wide : { false, true }) // the AVX2 build where the CPU has it
            for (int blockSize : { 1, 3, 4, 61, 64 })
            {
                SCOPED_TRACE (testing::Message()
                              << c.what << ", block " << blockSize << (wide ? ", wide" : ""));
                auto block = preparedCore (300.0f), single = preparedCore (300.0f);
                block.setPath (pathFor (wide));
                writeNoise (block, 0, 250);
                writeNoise (single, 0, 250);
                juce::Random random (blockSize);
                size_t next = 0;
                for (int start = 0; start < 2 * block.getBufferLength();
                     start += blockSize) // across the wrap
                {
                    std::vector<float> delays ((size_t) blockSize), io ((size_t) blockSize);
                    for (int i = 0; i < blockSize; ++i)
                    {
                        delays[(size_t) i] = c.delays[next++ % c.delays.size()];
                        io[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
                    }
                    auto expected = io;
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float x = expected[(size_t) i];
                        expected[(size_t) i] = single.readInterpolated (0, delays[(size_t) i]);
                        single.write (0, x);
                    }
                    block.readWriteBlock (0, delays.data(), io.data(), blockSize);
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (io[(size_t) i], expected[(size_t) i]) << start + i;
                }
            }
}

TEST (DriftCore, ReadsOfNegativeZerosGiveTheSameSignOfZeroOnEveryBuild)
{
    // A history of −0 read at a whole delay: every product is −0, and a sum of them stays −0 on the
    // vector builds; the plain build must not start its sums from +0.
    for (const bool wide : { false, true })
    {
        auto core = preparedCore (100.0f);
        core.setPath (pathFor (wide));
        for (int i = 0; i < 100; ++i)
            core.write (0, -0.0f);
        std::vector<float> delays (8, 40.0f), io (8, -0.0f);
        core.readWriteBlock (0, delays.data(), io.data(), (int) io.size());
        for (const float x : io)
            EXPECT_EQ (std::bit_cast<std::uint32_t> (x), std::bit_cast<std::uint32_t> (-0.0f)) << wide;
        EXPECT_EQ (std::bit_cast<std::uint32_t> (core.readInterpolated (0, 40.0f)),
                   std::bit_cast<std::uint32_t> (-0.0f));
    }
}

TEST (DriftCore, HalfSampleDelayWeighsNeighboursWithRow128)
{
    // An impulse placed at each delay the kernel spans: the read at 10.5 returns that tap's weight.
    // Tap m of a read at 10.5 covers delay 3 + m.
    for (int impulseDelay = 3; impulseDelay <= 18; ++impulseDelay)
    {
        SCOPED_TRACE (impulseDelay);
        auto core = preparedCore (100.0f);
        for (int age = 40; age >= 1; --age)
            core.write (0, age == impulseDelay ? 1.0f : 0.0f);

        EXPECT_FLOAT_EQ (core.readInterpolated (0, 10.5f), core.getTableCoefficient (128, impulseDelay - 3));
    }

    auto core = preparedCore (100.0f);
    for (int age = 40; age >= 1; --age)
        core.write (0, age == 10 || age == 11 ? 1.0f : 0.0f);
    if (!TolvinTest::printingGolden()) // a new row 128 is printed by the test above
    {
        EXPECT_NEAR (core.readInterpolated (0, 10.5f), 2.0f * kRow128[0].value, 2.0f * kSixDigits);
    }
}

TEST (DriftCore, OutOfRangeDelaysReadAtTheNearestBound)
{
    auto core = preparedCore (100.0f, 2);
    const int upper = core.getBufferLength() - 10;
    writeNoise (core, 0, 500, 3);
    writeNoise (core, 1, 500, 4);

    struct Case
    {
        float delay;
        float readsAt;
    };
    const Case cases[] = {
        { 5.0f, 10.0f },
        { -3.0f, 10.0f },
        { 1.0e6f, (float) upper },
        { std::numeric_limits<float>::quiet_NaN(), 10.0f },
        { std::numeric_limits<float>::infinity(), 10.0f },
        { -std::numeric_limits<float>::infinity(), 10.0f },
    };

    for (int channel = 0; channel < 2; ++channel)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.delay);
            EXPECT_EQ (core.readInterpolated (channel, c.delay), core.readInterpolated (channel, c.readsAt));
        }
}

TEST (DriftCore, FastReadMatchesTheInOrderSum)
{
    // The read sums its sixteen taps in four interleaved partial sums; on unit-level signals that
    // stays within 1e-6 of the plain in-order sum, at every phase and across the buffer's wrap.
    auto core = preparedCore (300.0f);
    const int length = core.getBufferLength();
    auto written = writeNoise (core, 0, length - 7);
    juce::Random random (42);

    for (int step = 0; step < 4 * length; ++step)
    {
        const float delay = 10.0f + random.nextFloat() * (float) (length - 20);
        ASSERT_NEAR (core.readInterpolated (0, delay), referenceRead (core, written, delay), 1.0e-6) << delay;

        const float next = 2.0f * random.nextFloat() - 1.0f;
        written.push_back (next);
        core.write (0, next);
    }
}

TEST (DriftCore, ClearReturnsToSilence)
{
    auto core = preparedCore (100.0f, 2);
    const int length = core.getBufferLength();
    writeNoise (core, 0, 77);
    writeNoise (core, 1, 77);

    core.clear();
    EXPECT_EQ (core.getBufferLength(), length);
    EXPECT_EQ (core.getNumChannels(), 2);
    for (int channel = 0; channel < 2; ++channel)
        for (float d = 10.0f; d <= (float) (length - 10); d += 0.37f)
            ASSERT_EQ (core.readInterpolated (channel, d), 0.0f) << d;

    // The table survives a clear: an impulse still comes back at its integer delay.
    core.write (0, 1.0f);
    for (int i = 0; i < 11; ++i)
        core.write (0, 0.0f);
    EXPECT_NEAR (core.readInterpolated (0, 12.0f), 1.0f, 1.0e-6f);
}
