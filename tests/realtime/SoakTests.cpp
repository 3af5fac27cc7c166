// Ten minutes of audio per sample rate, as fast as the machine goes, with automation and bypass
// changes at random block boundaries and host blocks up to twice the prepared size.
#include "common/AllocationGuard.h"
#include "common/KernelBounds.h"
#include "common/UniformFloat.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <random>

using namespace TolvinTest;

namespace
{
// Under the sanitizers (about ten times slower) and under an emulator (some thirty times slower) one
// minute per rate: their checks need the code paths, which a minute of automation covers, and the
// emulated build computes the native build's bits (its renders are compared sample for sample). The
// ten minutes run in the plain native build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(TOLVIN_TESTS_EMULATED)
#define TOLVIN_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOLVIN_SOAK_SANITIZED 1
#endif
#endif
#if defined(TOLVIN_SOAK_SANITIZED)
constexpr double kSoakSeconds = 60.0;
#else
constexpr double kSoakSeconds = 600.0;
#endif
constexpr int kPreparedBlock = 512;
constexpr int kLargestHostBlock = 2 * kPreparedBlock;
constexpr double kChangeProbability = 0.05; // per block boundary

struct SoakResult
{
    long long frames = 0;
    HeapEvents heap;
    float peak = 0.0f;
    bool allFinite = true;
    bool latencyConstant = true;
};

SoakResult soak (double sampleRate, unsigned seed)
{
    TheTolvinAudioProcessor p;
    p.prepareToPlay (sampleRate, kPreparedBlock);
    const auto latency = p.getLatencySamples();

    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> blockSize (1, kLargestHostBlock);
    auto& parameters = p.getParameters();

    juce::AudioBuffer<float> buffer (2, kLargestHostBlock);
    juce::MidiBuffer midi;
    SoakResult result;
    bool hostBypass = false;
    const auto totalFrames = (long long) (kSoakSeconds * sampleRate);

    while (result.frames < totalFrames)
    {
        if (uniformFloat (rng, 0.0f, 1.0f) < kChangeProbability)
            parameters[(int) (rng() % (unsigned) parameters.size())]->setValueNotifyingHost (
                uniformFloat (rng, 0.0f, 1.0f));
        if (uniformFloat (rng, 0.0f, 1.0f) < kChangeProbability / 4)
            hostBypass = !hostBypass;

        const auto n = blockSize (rng);
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, uniformFloat (rng, -1.0f, 1.0f));

        {
            AllocationGuard guard;
            if (hostBypass)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);
            const auto events = guard.events();
            result.heap.allocations += events.allocations;
            result.heap.frees += events.frees;
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const auto s = buffer.getSample (c, i);
                result.allFinite = result.allFinite && std::isfinite (s);
                result.peak = std::max (result.peak, std::abs (s));
            }
        result.latencyConstant = result.latencyConstant && p.getLatencySamples() == latency;
        result.frames += n;
    }
    return result;
}
}

TEST (Soak, TenMinutesAtEveryRateStayFiniteBoundedAndOffTheHeap)
{
    const auto bound = largestKernelGain();
    unsigned seed = 11;
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto r = soak (rate, seed++);
        EXPECT_TRUE (r.allFinite);
        EXPECT_LE (r.peak, bound);
        EXPECT_EQ (r.heap.allocations, 0);
        EXPECT_EQ (r.heap.frees, 0);
        EXPECT_TRUE (r.latencyConstant);
    }
}
