// The processor's contract with the host: buses, latency, tail, programs, bypass.
#include "common/ParameterTestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Puts exactly one bus on each side, because checkBusesLayoutSupported refuses a layout whose bus
// counts differ from the processor's before it looks at channel sets.
Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

using TolvinTest::setParameter;

// Counts only change notices that carry the latency flag, so notices about programs or parameter
// info leave the total alone.
struct LatencyCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        latencyChanges += details.latencyChanged ? 1 : 0;
    }
    int latencyChanges = 0;
};

// Sets sample 0 of every channel to 1 and the rest to 0. The clear is needed because a new
// AudioBuffer holds uninitialised samples, and length must be at least 1.
juce::AudioBuffer<float> impulse (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, 0, 1.0f);
    return buffer;
}
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    // The last two rows have equal sides and are still refused, so a check for matching sides
    // alone would fail here.
    const Case cases[] = {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { disabled, disabled, false },
        { juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
    };

    TheTolvinAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        EXPECT_EQ (p.checkBusesLayoutSupported (makeLayout (c.in, c.out)), c.accepted);
    }
}

TEST (Processor, ReportsLatencyAndTailForEveryRate)
{
    // round (40 + 2000 * rate / 48000), halves away from zero; the tail is as long.
    struct Case
    {
        double sampleRate;
        int expected;
    };
    // At 44100 Hz the sum is 40 + 1837.5 = 1877.5, the one row that lands on a half, and it must
    // give 1878. Truncating would give 1877.
    constexpr Case cases[] = {
        { 22050.0, 959 },  { 32000.0, 1373 }, { 44100.0, 1878 },  { 48000.0, 2040 },
        { 88200.0, 3715 }, { 96000.0, 4040 }, { 192000.0, 8040 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        TheTolvinAudioProcessor p;
        // Calling prepareToPlay directly does not update getSampleRate(), so the rate is stored
        // first, as a host wrapper does.
        p.setRateAndBufferSizeDetails (c.sampleRate, 512);
        p.prepareToPlay (c.sampleRate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.expected);
        EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), c.expected / c.sampleRate);
    }
}

TEST (Processor, TailIsTheLatencyOnceARateIsKnown)
{
    TheTolvinAudioProcessor p;
    // Before any rate is known the tail is a fixed 0.05 s, longer than each prepared tail in the
    // table above. At 48000 Hz it then drops to 2040 / 48000 = 0.0425 s.
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.05);
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 2040.0 / 48000.0);
}

TEST (Processor, UnchangedLatencyIsNotAnnouncedAgain)
{
    TheTolvinAudioProcessor p;
    LatencyCounter counter;
    p.addListener (&counter);
    // The first call moves the latency from 0 to 2040 and is announced. The second changes only
    // the block size, so the latency stays at 2040 and the count at 1. At 96000 Hz it becomes
    // 4040, the second announcement.
    p.prepareToPlay (48000.0, 512);
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (counter.latencyChanges, 1);
    p.prepareToPlay (96000.0, 256);
    EXPECT_EQ (counter.latencyChanges, 2);
    // The counter is destroyed before the processor, which would otherwise keep a dangling pointer
    // to it.
    p.removeListener (&counter);
}

TEST (Processor, OffersOneUnnamedProgramAndNoMidi)
{
    TheTolvinAudioProcessor p;
    // Preset 3 is recalled first so that a host program call that moved the preset index would
    // show up in the check below.
    p.recallPreset (3);
    p.setCurrentProgram (2);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_EQ (p.currentPresetIndex.load(), 3);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getName(), "The Tolvin");
}

TEST (Processor, BypassParameterIsTheHostBypass)
{
    // Every wrapper but LV2's, which gets a relay (below).
    for (const auto type :
         { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_VST3,
           juce::AudioProcessor::wrapperType_AudioUnit, juce::AudioProcessor::wrapperType_Standalone })
    {
        SCOPED_TRACE (static_cast<int> (type));
        // The AudioProcessor constructor reads this type, so it must be set before the object
        // exists. It is reset right afterwards so that processors built later do not inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        TheTolvinAudioProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_EQ (p.getBypassParameter(), p.apvts.getParameter (Tolvin::ParamIDs::bypass));
    }
}

TEST (Processor, UnpreparedProcessorLeavesAudioAlone)
{
    TheTolvinAudioProcessor p;
    auto buffer = impulse (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // The block is processed in place. A delay of 2040 samples, as at 48000 Hz, would leave 0 here
    // instead of the impulse.
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 0), 1.0f);
}

TEST (Processor, AtZeroDriftAnImpulseArrivesAfterExactlyTheLatency)
{
    constexpr int kBlock = 256;
    TheTolvinAudioProcessor p;
    setParameter (p, Tolvin::ParamIDs::driftAmount, 0.0f);
    p.prepareToPlay (48000.0, kBlock);
    const auto latency = p.getLatencySamples();

    juce::MidiBuffer midi;
    std::vector<float> out;
    auto input = impulse (2, kBlock);
    // Runs at least one full block past the latency. With 2040 samples, blocks 0 to 8 give 2304
    // outputs and the impulse falls in block 7.
    for (int block = 0; block * kBlock < latency + kBlock; ++block)
    {
        p.processBlock (input, midi);
        // The right channel's output is copied before the clear, which then keeps processed audio
        // from being fed back in as input.
        out.insert (out.end(), input.getReadPointer (1), input.getReadPointer (1) + kBlock);
        input.clear();
    }

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], i == (size_t) latency ? 1.0f : 0.0f, 1.0e-6f) << "sample " << i;
}

TEST (Processor, PassesOnlyTheLv2HostsOwnBypassChanges)
{
    // The LV2 wrapper writes the host's bypass into getBypassParameter() before every run. The
    // plug-in's Bypass must follow the host's changes, keep the editor's between them, and no
    // unchanged value may be announced to the host.
    enum class Source
    {
        hostRun,
        editor
    };
    // announcedSoFar is a running total. Counting from 0, step 4 switches Bypass off in the
    // editor, and step 5 repeats the host's old 1, which must not switch it back on. Step 6 is a
    // real host change to 0, but Bypass is already off, so the total stays at 2. Steps 7 to 9
    // mirror this with Bypass on, and step 10 is a host change that does take effect, bringing the
    // total to 4.
    const struct
    {
        Source source;
        float value;
        bool bypassed;
        int announcedSoFar;
    } steps[] = {
        { Source::hostRun, 0.0f, false, 0 }, { Source::hostRun, 0.0f, false, 0 },
        { Source::hostRun, 1.0f, true, 1 },  { Source::hostRun, 1.0f, true, 1 },
        { Source::editor, 0.0f, false, 2 },  { Source::hostRun, 1.0f, false, 2 },
        { Source::hostRun, 0.0f, false, 2 }, { Source::editor, 1.0f, true, 3 },
        { Source::hostRun, 0.0f, true, 3 },  { Source::hostRun, 1.0f, true, 3 },
        { Source::hostRun, 0.0f, false, 4 },
    };

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    TheTolvinAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    auto* plugInBypass = p.apvts.getParameter (Tolvin::ParamIDs::bypass);
    auto* wrapperBypass = p.getBypassParameter();
    ASSERT_NE (wrapperBypass, nullptr);
    // The relay must be a separate object, or host and editor writes would reach the same
    // parameter and could not be told apart.
    ASSERT_NE (wrapperBypass, plugInBypass);

    struct Announcements final : juce::AudioProcessorListener
    {
        // The parameter index is ignored, so an announcement for another of the processor's
        // parameters would also upset the totals.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int count = 0;
    } announced;
    p.addListener (&announced);

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        const auto& step = steps[i];
        SCOPED_TRACE ("step " + std::to_string (i));
        auto* written = step.source == Source::hostRun ? wrapperBypass : plugInBypass;
        written->setValueNotifyingHost (step.value);

        EXPECT_EQ (plugInBypass->getValue() >= 0.5f, step.bypassed);
        EXPECT_EQ (announced.count, step.announcedSoFar);
    }

    p.removeListener (&announced);
}

TEST (Processor, ExportsItsAudioUnitFactoryUnderItsOwnPrefix)
{
    // The Audio Unit bundle's factory entry is the prefix followed by "Factory"; hosts find the
    // plug-in by that name, so it must not change with the product name's spelling.
    EXPECT_STREQ (JucePlugin_AUExportPrefixQuoted, "TheTolvinAU");
    // The macro is a string literal, so one side must be a std::string for the join and for
    // comparing text instead of pointers.
    EXPECT_EQ (std::string (JucePlugin_AUExportPrefixQuoted) + "Factory", "TheTolvinAUFactory");
}
