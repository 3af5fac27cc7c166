// The audio every benchmark processes: a 220 Hz sine with a little noise, the same in every run.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace TolvinBench
{
inline juce::AudioBuffer<float> testAudio (int channels, int samples, double sampleRate)
{
    constexpr double kToneHz = 220.0;
    constexpr float kToneLevel = 0.3f, kNoiseLevel = 0.1f;
    constexpr int kSeed = 99;

    juce::AudioBuffer<float> audio (channels, samples);
    juce::Random random (kSeed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            audio.setSample (c, i,
                             kToneLevel * std::sin ((float) (juce::MathConstants<double>::twoPi * kToneHz *
                                                             i / sampleRate)) +
                                 kNoiseLevel * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}
}
