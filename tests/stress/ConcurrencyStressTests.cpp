// The audio thread keeps processing while the message thread recalls presets and saves and restores
// state, and a third thread automates parameters as a host does. Run under ThreadSanitizer too.
#include "common/KernelBounds.h"
#include "common/UniformFloat.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;
constexpr auto kRunTime = std::chrono::milliseconds (1500);

// Plain members are enough here: the audio thread alone writes them, and the test reads them after
// join(), which makes those writes visible to it.
struct AudioResult
{
    long long blocks = 0;
    float peak = 0.0f;
    bool allFinite = true;
};

// Feeds seeded noise and keeps a running verdict on the output instead of asserting inside the
// thread, so the test can judge it once the thread has ended.
void runAudio (TheTolvinAudioProcessor& p, std::atomic<bool>& stop, AudioResult& result)
{
    std::minstd_rand rng (1);
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;
    while (!stop.load())
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                buffer.setSample (c, i, TolvinTest::uniformFloat (rng, -1.0f, 1.0f));

        // Blocks 3, 10, 17 and so on are bypassed, so bypass is entered and left again every seven
        // blocks while the other threads are at work.
        if (result.blocks % 7 == 3)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
            {
                const auto s = buffer.getSample (c, i);
                // The finite check has to stand apart from the peak: std::max (peak, NaN) compares
                // false and returns the old peak, so a NaN would leave no trace there. Once false,
                // the flag stays false.
                result.allFinite = result.allFinite && std::isfinite (s);
                result.peak = std::max (result.peak, std::abs (s));
            }
        ++result.blocks;
    }
}

void runAutomation (TheTolvinAudioProcessor& p, std::atomic<bool>& stop)
{
    std::minstd_rand rng (2);
    auto& parameters = p.getParameters();
    while (!stop.load())
    {
        // The remainder is below the parameter count, so the index is in range as long as the list
        // is not empty.
        auto* parameter = parameters[(int) (rng() % (unsigned) parameters.size())];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (TolvinTest::uniformFloat (rng, 0.0f, 1.0f));
        parameter->endChangeGesture();
        std::this_thread::yield();
    }
}
}

TEST (Concurrency, AudioStaysBoundedWhileStateAndAutomationChange)
{
    TheTolvinAudioProcessor p;
    p.prepareToPlay (kSampleRate, kBlockSize);
    const auto latency = p.getLatencySamples();

    std::atomic<bool> stop{ false };
    AudioResult audio;
    std::thread audioThread ([&] { runAudio (p, stop, audio); });
    std::thread automationThread ([&] { runAutomation (p, stop); });

    // This thread plays the message thread: presets, saves and restores, as an editor and host would.
    const auto deadline = std::chrono::steady_clock::now() + kRunTime;
    int round = 0;
    juce::MemoryBlock saved;
    while (std::chrono::steady_clock::now() < deadline)
    {
        p.recallPreset (round % Tolvin::kNumFactoryPresets);
        p.getStateInformation (saved);
        // Automation can move a value between the save and this restore, so the loop asserts
        // nothing about the values that come back.
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        juce::ignoreUnused (p.getCurrentPresetName(), p.isCurrentPresetModified());
        ++round;
    }

    // Both loops run until they see this flag, so it must be set before the joins. The joins in
    // turn must precede the reads of the results and the end of p's lifetime.
    stop = true;
    audioThread.join();
    automationThread.join();

    EXPECT_GT (audio.blocks, 0);
    EXPECT_GT (round, 0);
    EXPECT_TRUE (audio.allFinite);
    EXPECT_LE (audio.peak, TolvinTest::largestKernelGain());
    EXPECT_EQ (p.getLatencySamples(), latency);
}
