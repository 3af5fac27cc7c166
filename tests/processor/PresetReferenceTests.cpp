// The factory presets through the shipping signal path against its plain version
// (tests/dsp/PlainPipeline.h) with the platform's sine: the presets are the settings most heard.
#include "common/Signals.h"
#include "dsp/PlainPipeline.h"
#include "processor/FactoryPresets.h"

#include <gtest/gtest.h>
#include <string>

using namespace TolvinTest;

// The generators' own sine in place of the platform's moves the output by no more than rounding: its
// error and that of sinf in radians are both below 3e-7, which moves the delay by at most about 3e-7 of
// the excursion (under 2400 samples here). A 1 kHz sine at -6 dBFS changes by at most 0.066 per sample
// of delay, white noise at ±0.5 by a few tenths: so 2e-5 and 1e-3.
TEST (ReferencePipeline, OwnSineStaysWithinRoundingOfThePlatformSine)
{
    constexpr double kSeconds = 1.0;
    struct Input
    {
        const char* what;
        float tolerance;
    };
    const Input inputs[] = { { "1 kHz sine at -6 dBFS", 2.0e-5f }, { "white noise at 0.5", 1.0e-3f } };

    for (const auto& preset : Tolvin::tolvinPresets())
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (const auto& input : inputs)
            {
                SCOPED_TRACE (std::string (preset.name) + " at " + std::to_string ((int) rate) + ", " +
                              input.what);
                auto p = preset.settings;
                p.bypass = false;
                const int length = (int) (kSeconds * rate);
                auto a = input.tolerance < 1.0e-4f ? sine (2, length, 1000.0, rate) : noise (2, length, 5);
                auto b = a;

                Tolvin::DriftPipeline shipping;
                PlainPipeline platform (Sine::platform);
                shipping.prepare (rate, 512, 2, p);
                platform.prepare (rate, 512, 2, p);
                float* pa[] = { a[0].data(), a[1].data() };
                float* pb[] = { b[0].data(), b[1].data() };
                for (int start = 0; start < length; start += 512)
                {
                    const int n = std::min (512, length - start);
                    juce::AudioBuffer<float> ba (pa, 2, start, n), bb (pb, 2, start, n);
                    shipping.process (ba, p, false);
                    platform.process (bb, p, false);
                }
                EXPECT_LE (largestDifference (a, b), input.tolerance);
            }
}
