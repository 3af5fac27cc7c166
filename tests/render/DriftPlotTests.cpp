// tolvin-render --plot: the picture is written, and the trace behind it is what the render did (no
// movement without drift; the pitch it shows is the pitch a listener measures in the audio).
#include "common/ProcessorRig.h"
#include "DriftPlot.h"
#include "DriftTrace.h"
#include "dsp/PitchMeter.h"
#include "RenderJob.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <sstream>

using namespace TolvinTest;
using Tolvin::DriftMode;
using TolvinRender::DriftTrace;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

void writeWav (const juce::File& file, const Signal& signal, double sampleRate)
{
    std::vector<const float*> channels;
    for (const auto& c : signal)
        channels.push_back (c.data());
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) signal.size(), 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    juce::ignoreUnused (stream.release()); // the writer owns it now
    ASSERT_TRUE (
        writer->writeFromFloatArrays (channels.data(), (int) channels.size(), (int) signal[0].size()));
}

// Renders `input` through a processor with `settings` while a trace watches, as the tool does; the
// trace keeps the samples from `from` on.
struct TracedRender
{
    Signal output;
    std::unique_ptr<DriftTrace> trace;
};

TracedRender tracedRender (const Settings& settings, const Signal& input, juce::int64 from, int columns)
{
    const auto channels = (int) input.size();
    auto p = makeProcessor (channels, kRate, kBlock, settings);
    TracedRender r;
    r.trace = std::make_unique<DriftTrace> (DriftTrace::Setup{
        kRate, p->getLatencySamples(), channels, from, (juce::int64) input[0].size() - from, columns });
    p->setDelayObserver (r.trace.get());
    r.output = render (*p, input, kBlock);
    p->setDelayObserver (nullptr);
    return r;
}

DriftTrace::Span overall (const std::vector<DriftTrace::Span>& spans)
{
    DriftTrace::Span all;
    for (const auto& s : spans)
        all.include (s);
    return all;
}
}

//==============================================================================
TEST (DriftPlot, ToolWritesThePlotBesideTheAudio)
{
    struct Case
    {
        const char* what;
        int channels;
        double sampleRate;
        std::vector<const char*> args;
    };
    const Case cases[] = {
        { "default settings, stereo", 2, 48000.0, {} },
        { "a preset, mono, latency compensated",
          1,
          44100.0,
          { "--preset", "Gentle Tape", "--compensate-latency" } },
        { "no drift", 2, 48000.0, { "--set", "driftAmount=0" } },
        { "bypassed, odd block size", 2, 96000.0, { "--preset", "4", "--bypass", "--block-size", "7" } },
    };

    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("tolvin-plot-test-" +
                                        juce::Uuid().toString()); // unique across parallel test processes
    ASSERT_TRUE (dir.createDirectory().wasOk());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto in = dir.getChildFile ("in.wav"), out = dir.getChildFile ("out.wav"),
                   plot = dir.getChildFile ("drift.png");
        plot.deleteFile();
        writeWav (in, sine (c.channels, (int) (0.5 * c.sampleRate), 440.0, c.sampleRate), c.sampleRate);

        juce::StringArray args (c.args.data(), (int) c.args.size());
        args.addArray ({ "--plot", plot.getFullPathName(), in.getFullPathName(), out.getFullPathName() });
        std::ostringstream stdOut, stdErr;
        TolvinRender::Console console{ stdOut, stdErr, false, 0.0 };
        ASSERT_EQ (TolvinRender::run (args, console), TolvinRender::ExitCode::ok) << stdErr.str();
        EXPECT_TRUE (stdErr.str().empty()) << stdErr.str();
        EXPECT_NE (stdOut.str().find ((plot.getFullPathName() + ": drift plot, 1440 x 900").toStdString()),
                   std::string::npos)
            << stdOut.str();

        EXPECT_TRUE (out.existsAsFile());
        const auto image = juce::ImageFileFormat::loadFrom (plot);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), TolvinRender::DriftPlot::kImageWidth);
        EXPECT_EQ (image.getHeight(), TolvinRender::DriftPlot::kImageHeight);
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles, "*"), 3) << "no temporary file left";
    }

    dir.deleteRecursively();
}

TEST (DriftPlot, TraceIsFlatZeroWithoutDrift)
{
    // Every other setting at the extreme that moves the most.
    for (auto mode : { DriftMode::tape, DriftMode::vinyl })
    {
        SCOPED_TRACE (static_cast<int> (mode));
        const Settings driftless{
            .amount = 0.0f, .mode = mode, .rateHz = 3.0f, .flutter = 100.0f, .stereo = 100.0f, .mix = 100.0f
        };
        const auto r = tracedRender (driftless, noise (2, 24000), 0, 300);
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE (channel);
            const auto offset = overall (r.trace->offsetMs (channel));
            const auto cents = overall (r.trace->cents (channel));
            EXPECT_EQ (offset.low, 0.0f);
            EXPECT_EQ (offset.high, 0.0f);
            EXPECT_EQ (cents.low, 0.0f);
            EXPECT_EQ (cents.high, 0.0f);
            for (const auto& column : r.trace->offsetMs (channel))
                EXPECT_FALSE (column.isEmpty()); // 24000 samples reach every one of 300 columns
        }
        EXPECT_TRUE (r.trace->channelsMatch());
    }
}

TEST (DriftPlot, TracedPitchIsThePitchHeardInTheAudio)
{
    // The pitch measurement of the signal path's pitch tests, on the same signal and settings: a 997 Hz
    // sine through Vinyl at 1 Hz without flutter, half the peak-to-peak deviation after the settling
    // time. The trace sees the same samples.
    constexpr double kToneHz = 997.0;
    constexpr int kSettle = 4096;
    constexpr double kSeconds = 1.5;

    // Tolerance 0.2 % (and 0.02 cents near zero): both take the speed over about a millisecond (the
    // trace over 48 samples, the audio over one 1.003 ms period), so what separates them is the
    // crossing estimate (about 0.01 cents) and the interpolation kernel's small phase ripple between
    // table rows; measured, they differ by 0.007 to 0.012 cents. A window off by a sample moves the
    // figure by 2 %, a wrong sign or scale by far more.
    for (float amount : { 20.0f, 60.0f, 100.0f })
    {
        SCOPED_TRACE (amount);
        const auto input = sine (1, kSettle + (int) (kSeconds * kRate), kToneHz, kRate);
        const Settings vinylWithoutFlutter{ .amount = amount,
                                            .mode = DriftMode::vinyl,
                                            .rateHz = 1.0f,
                                            .flutter = 0.0f,
                                            .stereo = 15.0f,
                                            .mix = 100.0f };
        const auto r =
            tracedRender (vinylWithoutFlutter, input, kSettle, TolvinRender::DriftPlot::dataColumns());

        const auto heard = centsTrack (r.output[0], kRate, kToneHz, (size_t) kSettle);
        const auto [low, high] = std::minmax_element (heard.begin(), heard.end());
        const double heardPeak = (*high - *low) / 2.0;

        const auto traced = r.trace->overallCents (0);
        const double tracedPeak = ((double) traced.high - traced.low) / 2.0;
        EXPECT_NEAR (tracedPeak, heardPeak, std::max (0.002 * heardPeak, 0.02));
        // The columns hold everything the overall span holds.
        EXPECT_EQ (overall (r.trace->cents (0)).high, traced.high);
    }
}
