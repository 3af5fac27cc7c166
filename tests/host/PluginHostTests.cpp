// Loads the built VST3 and LV2 plug-ins through the framework's own hosting, as a DAW does, and checks
// what a user of each format sees and hears. Nothing of the plug-in's code is linked in here.
#include "FactoryPresetViews.h"
#include "HostSupport.h"
#include "ScreenCapture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <span>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kLatencyAt48k = 2040; // kExtraLatency + kExcursionAtReference (TolvinPipeline.cpp)
constexpr int kMessageSliceMs = 10;
#if JUCE_WINDOWS
constexpr const char* kPluginBinarySuffix = ".vst3";
#else
constexpr const char* kPluginBinarySuffix = ".so";
#endif
constexpr int kQuietPeriodMs = 100;     // how long a notification that should not come is awaited
constexpr int kEditorSettleMs = 300;    // time for an embedded editor window to finish configuring
constexpr double kSettleSeconds = 0.25; // well past every smoothing ramp (the longest: kModeRampSeconds)
constexpr double kMeasureSeconds = 0.25;
constexpr float kExactTolerance = 1.0e-5f; // a pure delay, up to float rounding
constexpr float kDriftAudible = 0.05f;     // a 440 Hz sine moved by one sample changes by ~0.058
constexpr float kToneHz = 440.0f;
constexpr float kToneLevel = 0.5f;
constexpr float kImpulseHeights[] = { 1.0f, -0.5f }; // per channel, so a swap of channels shows

//==============================================================================
// What the host shows for one parameter of a freshly loaded instance.
struct ParameterView
{
    const char* name;
    const char* text;
    const char* label;
};

// VST3 hands the plug-in's own texts and units to the host, in the plug-in's order.
constexpr ParameterView kVst3Parameters[] = {
    { "Drift", "30.0", "%" }, { "Mode", "Vinyl", "" }, { "Speed", "0.55", "Hz" }, { "Flutter", "15.0", "%" },
    { "Width", "15.0", "%" }, { "Mix", "100.0", "%" }, { "Bypass", "Off", "" },
};

// LV2 control ports carry a range, a default and named values but no text function, and the
// framework's host shows no unit: it prints the number itself (switches as On and Off, the mode by its
// named values), the "enabled" port (the host's bypass) first, then the ports in the plug-in's order.
[[maybe_unused]] constexpr ParameterView kLv2Parameters[] = {
    { "Bypass", "Off", "" }, { "Drift", "30", "" }, { "Mode", "Vinyl", "" }, { "Speed", "0.55", "" },
    { "Flutter", "15", "" }, { "Width", "15", "" }, { "Mix", "100", "" },    { "Bypass", "Off", "" },
};

struct LayoutCase
{
    int inputChannels;
    int outputChannels;
};

constexpr LayoutCase kMonoToMono{ 1, 1 };
constexpr LayoutCase kStereoToStereo{ 2, 2 };
constexpr LayoutCase kMonoToStereo{ 1, 2 };

struct FormatCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    juce::String identifier; // what the format is asked to load: a bundle path or a URI
    juce::String bundle;     // the folder whose binary must be the one loaded
    std::span<const ParameterView> parameters;
    bool acceptsMono; // LV2 audio ports are fixed at two in and two out
};

const FormatCase kFormats[] = {
    { "VST3", HostSupport::makeVst3, HostSupport::vst3Module(), HostSupport::vst3Bundle(), kVst3Parameters,
      true },
#if JUCE_PLUGINHOST_LV2
    { "LV2", HostSupport::makeLv2, TOLVIN_LV2_URI, HostSupport::lv2Bundle(), kLv2Parameters, false },
#endif
};

std::string formatName (const ::testing::TestParamInfo<FormatCase>& info)
{
    return info.param.name;
}

[[maybe_unused]] void PrintTo (const FormatCase& format, std::ostream* os)
{
    *os << format.name;
}

//==============================================================================
using HostSupport::documentInLv2State;
using HostSupport::documentValue;
using HostSupport::parameterNamed;
using HostSupport::setThroughHost;
using HostSupport::waitUntil;

std::map<juce::String, juce::String> parameterTexts (juce::AudioPluginInstance& instance)
{
    std::map<juce::String, juce::String> texts;
    for (auto* p : instance.getParameters())
        texts[p->getName (1024) + "#" + juce::String (p->getParameterIndex())] = p->getCurrentValueAsText();
    return texts;
}

bool setLayout (juce::AudioPluginInstance& instance, LayoutCase layout)
{
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.inputChannels));
    buses.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.outputChannels));
    return instance.setBusesLayout (buses);
}

//==============================================================================
// Feeds a stream of audio through a hosted instance block by block and keeps its output.
class Session
{
public:
    Session (juce::AudioPluginInstance& instanceIn, double sampleRateIn)
        : instance (instanceIn)
        , sampleRate (sampleRateIn)
    {
        instance.prepareToPlay (sampleRate, kBlockSize);
    }

    ~Session() { instance.releaseResources(); }

    int numChannels() const { return instance.getMainBusNumOutputChannels(); }
    int samples (double seconds) const { return juce::roundToInt (seconds * sampleRate); }

    // input (channel, absolute sample index) gives the signal; returns what the plug-in played.
    juce::AudioBuffer<float> run (int numSamples, const std::function<float (int, juce::int64)>& input)
    {
        juce::AudioBuffer<float> output (numChannels(), numSamples);
        juce::AudioBuffer<float> block (numChannels(), kBlockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += kBlockSize)
        {
            const auto length = std::min (kBlockSize, numSamples - start);
            block.setSize (numChannels(), length, false, false, true);

            for (int c = 0; c < numChannels(); ++c)
                for (int i = 0; i < length; ++i)
                    block.setSample (c, i, input (c, position + i));

            instance.processBlock (block, midi);
            position += length;

            for (int c = 0; c < numChannels(); ++c)
                output.copyFrom (c, start, block, c, 0, length);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (kMessageSliceMs);
        return output;
    }

    juce::AudioBuffer<float> runSilence (int numSamples)
    {
        return run (numSamples, [] (int, juce::int64) { return 0.0f; });
    }

    juce::int64 position = 0; // absolute sample index of the next input sample

private:
    juce::AudioProcessor& instance;
    double sampleRate;
};

float tone (double sampleRate, juce::int64 index)
{
    if (index < 0)
        return 0.0f;

    const auto phase =
        juce::MathConstants<double>::twoPi * kToneHz * static_cast<double> (index) / sampleRate;
    return kToneLevel * static_cast<float> (std::sin (phase));
}

// Largest distance between the output and the input held back by the latency.
float distanceFromDelayedTone (const juce::AudioBuffer<float>& output, juce::int64 firstIndex, int latency,
                               double sampleRate)
{
    float distance = 0.0f;
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
            distance = std::max (
                distance, std::abs (output.getSample (c, i) - tone (sampleRate, firstIndex + i - latency)));
    return distance;
}

// Sends one impulse per channel (at a different place and height in each, so a swap would show)
// and checks that each comes out exactly `latency` samples later with nothing else around it.
void expectDelayedImpulses (Session& session, int latency)
{
    constexpr int kFirstImpulseAt = 100;
    constexpr int kImpulseSpacing = 200;

    const auto start = session.position;
    const auto impulseAt = [start] (int channel)
    { return start + kFirstImpulseAt + static_cast<juce::int64> (channel) * kImpulseSpacing; };
    const auto height = [] (int channel) { return kImpulseHeights[static_cast<size_t> (channel % 2)]; };

    const auto length = kFirstImpulseAt + kImpulseSpacing * session.numChannels() + latency + kBlockSize;
    const auto output =
        session.run (length, [&] (int c, juce::int64 i) { return i == impulseAt (c) ? height (c) : 0.0f; });

    for (int c = 0; c < output.getNumChannels(); ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        const auto expectedAt = static_cast<int> (impulseAt (c) - start) + latency;
        const auto* samples = output.getReadPointer (c);
        const auto loudest = static_cast<int> (std::distance (
            samples, std::max_element (samples, samples + length,
                                       [] (float a, float b) { return std::abs (a) < std::abs (b); })));

        EXPECT_EQ (loudest - static_cast<int> (impulseAt (c) - start), latency);
        EXPECT_NEAR (samples[expectedAt], height (c), kExactTolerance);

        float elsewhere = 0.0f;
        for (int i = 0; i < length; ++i)
            if (i != expectedAt)
                elsewhere = std::max (elsewhere, std::abs (samples[i]));
        EXPECT_LE (elsewhere, kExactTolerance);
    }
}

//==============================================================================
class HostedPlugin : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override { format = GetParam().makeFormat(); }

    juce::PluginDescription describe()
    {
        const auto found = HostSupport::describe (*format, GetParam().identifier);
        if (found == nullptr)
        {
            ADD_FAILURE() << "expected exactly one plug-in in " << GetParam().identifier;
            return {};
        }
        return *found;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = kSampleRate)
    {
        return HostSupport::load (*format, GetParam().identifier, sampleRate, kBlockSize);
    }

    // Waits for the latency the host learns asynchronously (VST3 through a restart request, LV2
    // through its latency port after a run), as a DAW would before compensating.
    static int settledLatency (juce::AudioPluginInstance& instance, int expected)
    {
        waitUntil ([&] { return instance.getLatencySamples() == expected; });
        return instance.getLatencySamples();
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
};

//==============================================================================
TEST_P (HostedPlugin, IsListedWithItsIdentity)
{
    const auto description = describe();

    EXPECT_EQ (description.name, "The Tolvin");
    EXPECT_EQ (description.manufacturerName, juce::String::fromUTF8 (TOLVIN_COMPANY_NAME));
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_P (HostedPlugin, RunsTheBinaryOfTheBundleUnderTest)
{
    // Hosts also scan their default folders, where an installed copy has the same identity as the
    // bundle meant here; were the host to pick that copy, every other test would quietly judge it.
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto bundle = juce::File (GetParam().bundle);
    const auto mapped = HostSupport::mappedFiles();
    const auto fromBundle =
        std::count_if (mapped.begin(), mapped.end(),
                       [&] (const juce::String& path) { return juce::File (path).isAChildOf (bundle); });

    juce::StringArray tolvinBinaries;
    for (const auto& path : mapped)
        if (path.containsIgnoreCase ("tolvin") && path.endsWithIgnoreCase (kPluginBinarySuffix))
            tolvinBinaries.add (path);

    EXPECT_GT (fromBundle, 0) << "nothing mapped from " << bundle.getFullPathName()
                              << "; plug-in binaries mapped: " << tolvinBinaries.joinIntoString (", ");
}

TEST_P (HostedPlugin, ShowsItsParametersWithDefaultTexts)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto& shown = instance->getParameters();
    const auto& expected = GetParam().parameters;
    ASSERT_EQ (static_cast<size_t> (shown.size()), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        const auto& p = *shown[static_cast<int> (i)];
        EXPECT_EQ (p.getName (1024), expected[i].name);
        EXPECT_EQ (p.getCurrentValueAsText(), expected[i].text);
        EXPECT_EQ (p.getLabel(), expected[i].label);
        EXPECT_TRUE (p.isAutomatable());
    }

    ASSERT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (instance->getBypassParameter()->getName (1024), "Bypass");
}

struct LatencyCase
{
    double sampleRate;
    // kExtraLatency + kExcursionAtReference × rate / kReferenceRate (TolvinPipeline.cpp), rounded half
    // away from zero.
    int latency;
};

constexpr LatencyCase kLatencyCases[] = { { 48000.0, kLatencyAt48k }, { 44100.0, 1878 } };

// Counts the latency changes the plug-in announces to its host.
class LatencyWatcher final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++changes;
    }

    int changes = 0;
};

TEST_P (HostedPlugin, ReportsItsLatencyAtEachRateAndAnnouncesOnlyChanges)
{
    // One instance through the rate changes of a DAW session; preparing again at the same rate
    // must not make the host recompensate.
    const struct
    {
        double sampleRate;
        int latency;
        int announcedSoFar;
    } steps[] = {
        { 48000.0, kLatencyAt48k, 1 }, { 48000.0, kLatencyAt48k, 1 }, { 44100.0, 1878, 2 },
        { 44100.0, 1878, 2 },          { 48000.0, kLatencyAt48k, 3 },
    };

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    LatencyWatcher watcher;
    instance->addListener (&watcher);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.sampleRate);
        Session session (*instance, step.sampleRate);
        session.runSilence (kBlockSize);
        EXPECT_EQ (settledLatency (*instance, step.latency), step.latency);

        // Give a wrongly repeated announcement the chance to arrive before counting.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kQuietPeriodMs);
        EXPECT_EQ (watcher.changes, step.announcedSoFar);
    }

    instance->removeListener (&watcher);
}

TEST_P (HostedPlugin, DelaysAnImpulseByExactlyItsLatencyWithDriftAtZero)
{
    for (const auto& c : kLatencyCases)
    {
        SCOPED_TRACE (c.sampleRate);
        auto instance = load (c.sampleRate);
        ASSERT_NE (instance, nullptr);

        // After preparing: the framework's LV2 host makes a new instance there and gives it the
        // port values it last passed to the plug-in, which a change made before any block is not yet.
        Session session (*instance, c.sampleRate);
        setThroughHost (parameterNamed (*instance, "Drift"), 0.0f);
        session.runSilence (session.samples (kSettleSeconds));
        ASSERT_EQ (settledLatency (*instance, c.latency), c.latency);

        expectDelayedImpulses (session, c.latency);
    }
}

TEST_P (HostedPlugin, AcceptsMatchingMonoAndStereoButNotMonoToStereo)
{
    const struct
    {
        LayoutCase layout;
        bool accepted;
    } cases[] = {
        { kMonoToMono, GetParam().acceptsMono },
        { kStereoToStereo, true },
        { kMonoToStereo, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.layout.inputChannels) + " in, " +
                      std::to_string (c.layout.outputChannels) + " out");
        auto instance = load();
        ASSERT_NE (instance, nullptr);

        EXPECT_EQ (setLayout (*instance, c.layout), c.accepted);

        if (!c.accepted)
            continue;

        // An accepted layout must also play: Drift at 0 makes the output a plain delay.
        EXPECT_EQ (instance->getMainBusNumInputChannels(), c.layout.inputChannels);
        EXPECT_EQ (instance->getMainBusNumOutputChannels(), c.layout.outputChannels);
        Session session (*instance, kSampleRate); // then the change, as above
        setThroughHost (parameterNamed (*instance, "Drift"), 0.0f);
        session.runSilence (session.samples (kSettleSeconds));
        ASSERT_EQ (settledLatency (*instance, kLatencyAt48k), kLatencyAt48k);
        expectDelayedImpulses (session, kLatencyAt48k);
    }
}

TEST_P (HostedPlugin, RestoresStateSavedByAnotherInstance)
{
    // Normalised values away from every default; Mode 0 is Tape.
    const std::pair<const char*, float> changes[] = {
        { "Drift", 0.42f },   { "Mode", 0.0f },  { "Speed", 0.25f },
        { "Flutter", 0.07f }, { "Width", 0.9f }, { "Mix", 0.8f },
    };

    auto saver = load();
    ASSERT_NE (saver, nullptr);
    const auto defaults = parameterTexts (*saver);

    juce::MemoryBlock saved;
    {
        Session session (*saver, kSampleRate);
        for (const auto& [name, value] : changes)
            setThroughHost (parameterNamed (*saver, name), value);
        setThroughHost (*saver->getBypassParameter(), 1.0f);
        session.runSilence (kBlockSize);
        saver->getStateInformation (saved);
    }
    const auto savedTexts = parameterTexts (*saver);
    ASSERT_NE (savedTexts, defaults) << "the changes never reached the plug-in";

    auto restorer = load();
    ASSERT_NE (restorer, nullptr);
    Session session (*restorer, kSampleRate);
    restorer->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    session.runSilence (kBlockSize);
    waitUntil ([&] { return parameterTexts (*restorer) == savedTexts; });

    EXPECT_EQ (parameterTexts (*restorer), savedTexts);
    EXPECT_EQ (restorer->getBypassParameter()->getCurrentValueAsText(), "On");
}

TEST_P (HostedPlugin, ParametersSetThroughTheHostReachTheOutput)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    auto& drift = parameterNamed (*instance, "Drift");
    auto& bypass = *instance->getBypassParameter();

    // Deepest, fastest drift first, so the delay moves by many samples within the window.
    setThroughHost (parameterNamed (*instance, "Speed"), 1.0f);
    setThroughHost (parameterNamed (*instance, "Flutter"), 1.0f);

    const struct
    {
        const char* step;
        float drift;
        float bypass;
        bool pureDelay;
    } steps[] = {
        { "Drift 100", 1.0f, 0.0f, false },
        { "Drift 0", 0.0f, 0.0f, true },
        { "Drift 100 again", 1.0f, 0.0f, false },
        { "host bypass", 1.0f, 1.0f, true },
    };

    Session session (*instance, kSampleRate);
    const auto input = [] (int, juce::int64 i) { return tone (kSampleRate, i); };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.step);
        setThroughHost (drift, s.drift);
        setThroughHost (bypass, s.bypass);
        session.run (session.samples (kSettleSeconds), input);
        ASSERT_EQ (settledLatency (*instance, kLatencyAt48k), kLatencyAt48k);

        const auto first = session.position;
        const auto output = session.run (session.samples (kMeasureSeconds), input);
        const auto distance = distanceFromDelayedTone (output, first, kLatencyAt48k, kSampleRate);

        if (s.pureDelay)
            EXPECT_LE (distance, kExactTolerance);
        else
            EXPECT_GT (distance, kDriftAudible);
    }
}

namespace
{
    // The passage of `length` samples from `from` on the timeline, its input the song's there, in host
    // blocks with the transport at each block's place.
    juce::AudioBuffer<float> playPassage (juce::AudioPluginInstance& instance,
                                          HostSupport::TransportHead& head, juce::int64 from, int length)
    {
        const int channels = instance.getMainBusNumOutputChannels();
        juce::AudioBuffer<float> out (channels, length), block (channels, kBlockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += kBlockSize)
        {
            const int n = std::min (kBlockSize, length - start);
            block.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, tone (kSampleRate, from + start + i) / (float) (c + 1));
            head.position = from + start;
            instance.processBlock (block, midi);
            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }
        return out;
    }
}

// The motion on the host's timeline through the format's own transport (the VST3 process context,
// LV2's time:Position): the song from its start, then a jump back into it and the same passage again
// as a loop's next pass. Once the delay lines hold the same input (two latencies), the jump plays
// what the song played there, and the loop's passes are the same to the bit. The passage starts within
// a checkpoint's spacing of the song's start, so the jump is served in real time from the first play.
// The framework's LV2 play head gives a position only in a run that carries a time:Position event,
// which its host sends with every run.
TEST_P (HostedPlugin, FollowsTheHostsTimeline)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    setThroughHost (parameterNamed (*instance, "Drift"), 0.6f);
    setThroughHost (parameterNamed (*instance, "Speed"), 0.8f);
    HostSupport::TransportHead head;
    instance->setPlayHead (&head);
    instance->prepareToPlay (kSampleRate, kBlockSize);

    // Transport stopped first, while the settings reach the plug-in (LV2 hosts send them with the next
    // run) and their ramps settle: the song is then played with them held throughout.
    {
        juce::AudioBuffer<float> silence (instance->getMainBusNumOutputChannels(), kBlockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < (int) (kSettleSeconds * kSampleRate) / kBlockSize; ++i)
        {
            silence.clear();
            instance->processBlock (silence, midi);
        }
    }

    constexpr juce::int64 kPassage = 6000;
    constexpr int kLength = 4 * kLatencyAt48k + 700;
    const auto song = playPassage (*instance, head, 0, (int) kPassage + kLength);
    const auto jumpedBack = playPassage (*instance, head, kPassage, kLength);
    const auto looped = playPassage (*instance, head, kPassage, kLength);
    instance->setPlayHead (nullptr);

    const int settled = 2 * kLatencyAt48k;
    for (int c = 0; c < song.getNumChannels(); ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        for (int i = settled; i < kLength; ++i)
            ASSERT_EQ (jumpedBack.getSample (c, i), song.getSample (c, (int) kPassage + i)) << "sample " << i;
        for (int i = 0; i < kLength; ++i)
            ASSERT_EQ (looped.getSample (c, i), jumpedBack.getSample (c, i)) << "sample " << i;
    }
}

// An export of a section on its own, as a host renders it (offline): a new instance whose transport
// starts far into the song, past several of the motion's checkpoints and off their spacing, plays from
// two latencies on what a new instance playing the song from its start plays there.
TEST_P (HostedPlugin, ExportsASectionAsTheSongPlaysIt)
{
    constexpr juce::int64 kSection = 5 * 8192 + 1234;
    constexpr int kLength = 4 * kLatencyAt48k + 300;
    const auto render = [] (auto& instance, HostSupport::TransportHead& head, juce::int64 from, int length)
    {
        instance->setPlayHead (&head);
        instance->setNonRealtime (true);
        Session session (*instance, kSampleRate);
        // After preparing, as above (a new LV2 instance there): the settings arrive with the first
        // block and their ramps settle while the transport stands.
        setThroughHost (parameterNamed (*instance, "Drift"), 0.6f);
        setThroughHost (parameterNamed (*instance, "Speed"), 0.8f);
        session.runSilence (session.samples (kSettleSeconds));
        auto out = playPassage (*instance, head, from, length);
        instance->setPlayHead (nullptr);
        return out;
    };

    auto whole = load();
    auto section = load();
    ASSERT_NE (whole, nullptr);
    ASSERT_NE (section, nullptr);
    HostSupport::TransportHead wholeHead, sectionHead;
    const auto song = render (whole, wholeHead, 0, (int) kSection + kLength);
    const auto alone = render (section, sectionHead, kSection, kLength);

    const int settled = 2 * kLatencyAt48k;
    for (int c = 0; c < song.getNumChannels(); ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        for (int i = settled; i < kLength; ++i)
            ASSERT_EQ (alone.getSample (c, i), song.getSample (c, (int) kSection + i)) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::ValuesIn (kFormats), formatName);

//==============================================================================
// Needs an X display: the framework's LV2 host puts its editor in a native window from the
// start. CTest runs this suite on a private X server.
using HostedEditor = HostedPlugin;

TEST_P (HostedEditor, OpensAndClosesRepeatedly)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run through with-xvfb.sh";
    constexpr int kOpenings = 3;

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    Session session (*instance, kSampleRate); // then the change: preparing makes a new LV2 instance
    setThroughHost (parameterNamed (*instance, "Drift"), 0.0f);

    for (int i = 0; i < kOpenings; ++i)
    {
        SCOPED_TRACE ("opening " + std::to_string (i + 1));
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (waitUntil ([&] { return editor->isShowing() && !editor->getBounds().isEmpty(); }));

        // Audio keeps running while the editor is up.
        session.runSilence (kBlockSize);

        // The framework's X11 embedding (host side) answers each configure event of the embedded
        // window with a queued call that holds a raw pointer to itself; closing before that call
        // has run crashes the host. Let the plug-in's window settle first, as any user would.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kEditorSettleMs);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kMessageSliceMs);
    }

    session.runSilence (session.samples (kSettleSeconds));
    ASSERT_EQ (settledLatency (*instance, kLatencyAt48k), kLatencyAt48k);
    expectDelayedImpulses (session, kLatencyAt48k);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::ValuesIn (kFormats), formatName);

// The host's scale (VST3's content scale, LV2's ui:scaleFactor), set as a DAW sets it: the editor asks
// for its design size times the scale, the host's window holds exactly that, and the screen there
// shows the editor drawn at that size, its edges at 200 % steeper than the 100 % drawing stretched.
TEST_P (HostedEditor, TakesTheHostsScaleAndIsDrawnAtIt)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run through with-xvfb.sh";
    constexpr int kDesignWidth = HostSupport::kEditorDesignWidth,
                  kDesignHeight = HostSupport::kEditorDesignHeight;
    constexpr float kScales[] = { 1.0f, 1.25f, 1.5f, 2.0f };
    constexpr double kSharperBy = 1.4; // a whole editor: text, ticks and rings among its flat areas
    constexpr double kLeastRedrawn =
        0.005; // of its pixels (1.5 % measured): what a drawing at 200 % draws anew, its pixels repeated none
    constexpr int kDrawnMs = 1000; // for the scaled editor to be drawn and reach the screen

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    std::map<float, juce::Image> drawn;
    for (const auto scale : kScales)
    {
        const auto percent = juce::roundToInt (scale * 100.0f);
        SCOPED_TRACE (std::to_string (percent) + " %");
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->setScaleFactor (scale);
        const auto expected = juce::Rectangle<int> (juce::roundToInt ((float) kDesignWidth * scale),
                                                    juce::roundToInt ((float) kDesignHeight * scale));
        const auto fits = [&]
        {
            const auto size = editor->getLocalBounds();
            return std::abs (size.getWidth() - expected.getWidth()) <= 1 &&
                   std::abs (size.getHeight() - expected.getHeight()) <= 1;
        };
        EXPECT_TRUE (waitUntil ([&] { return editor->isShowing() && fits(); }))
            << "the host's window is " << editor->getWidth() << " x " << editor->getHeight() << ", not "
            << expected.getWidth() << " x " << expected.getHeight();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kDrawnMs);

        const auto image = HostSupport::captureScreen (editor->getScreenBounds());
        ASSERT_TRUE (image.isValid()) << "the screen could not be read";
        drawn[scale] = image;
        HostSupport::saveCapture (image,
                                  juce::String ("hosted-") + GetParam().name + "-" + juce::String (percent));

        juce::MessageManager::getInstance()->runDispatchLoopUntil (kEditorSettleMs);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kMessageSliceMs);
    }

    const auto& atDouble = drawn[2.0f];
    const auto stretched = drawn[1.0f].rescaled (atDouble.getWidth(), atDouble.getHeight(),
                                                 juce::Graphics::highResamplingQuality);
    const auto sharp = HostSupport::edgeSteepness (atDouble),
               blurred = HostSupport::edgeSteepness (stretched);
    EXPECT_GE (sharp, kSharperBy * blurred)
        << "the 200 % editor is drawn no sharper than the 100 % one stretched";
    // Nor is it the 100 % drawing with every pixel repeated, whose edges are as steep.
    const auto repeated = drawn[1.0f].rescaled (atDouble.getWidth(), atDouble.getHeight(),
                                                juce::Graphics::lowResamplingQuality);
    EXPECT_GT (HostSupport::shareDiffering (atDouble, repeated), kLeastRedrawn)
        << "the 200 % editor is the 100 % drawing with its pixels repeated";
    std::cout << "[ scale ] " << GetParam().name << ": edges at 200 % " << sharp
              << ", the 100 % drawing stretched " << blurred << std::endl;
}

//==============================================================================
#if JUCE_PLUGINHOST_LV2
using HostSupport::expectDocumentOfPreset;
using HostSupport::kFactoryPresets;
using HostSupport::kPercentTolerance;
using HostSupport::showsPreset;

// The plug-in's own Bypass parameter: LV2 hosts also list their "enabled" port under that name.
juce::AudioProcessorParameter& pluginBypass (juce::AudioPluginInstance& instance)
{
    for (auto* p : instance.getParameters())
        if (p->getName (1024) == "Bypass" && p != instance.getBypassParameter())
            return *p;
    ADD_FAILURE() << "no Bypass parameter of the plug-in's own";
    return *instance.getBypassParameter();
}

class HostedLv2Presets : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        return HostSupport::load (*format, TOLVIN_LV2_URI, kSampleRate, kBlockSize);
    }

    std::unique_ptr<juce::AudioPluginFormat> format = HostSupport::makeLv2();
};

// LV2 gives presets no order (hosts sort them as they like), so they are found by name.
int programNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName (i) == name)
            return i;
    ADD_FAILURE() << "no preset named " << name;
    return -1;
}

// A session saved with the bundle before the parameters were control ports holds the plug-in's
// document and no values for those ports: the host restores it into ports at their defaults, and the
// sound is the saved one, not the ports' defaults. Made here from a state saved now, with the seven
// ports' values taken out.
TEST_F (HostedLv2Presets, ASessionSavedWithoutThePortsRestoresItsSound)
{
    auto saver = load();
    ASSERT_NE (saver, nullptr);
    juce::String turtle;
    {
        Session session (*saver, kSampleRate);
        setThroughHost (parameterNamed (*saver, "Drift"), 0.9f);
        setThroughHost (parameterNamed (*saver, "Mix"), 0.4f);
        session.runSilence (kBlockSize);
        juce::MemoryBlock saved;
        saver->getStateInformation (saved);
        turtle = saved.toString();
    }
    const auto savedDocument = documentInLv2State (turtle);
    ASSERT_NE (savedDocument, nullptr);
    const auto savedDrift = documentValue (*savedDocument, "driftAmount");
    ASSERT_NEAR (savedDrift, 90.0f, kPercentTolerance) << "the change never reached the plug-in";

    // The ports' entries, `lv2:port [ lv2:symbol "…" ; pset:value … ] , …`, down to the host's own two,
    // all an earlier session has.
    const auto list = turtle.indexOf ("lv2:port");
    const auto afterList = turtle.indexOf ("state:state");
    ASSERT_TRUE (list >= 0 && afterList > list) << turtle;
    juce::StringArray kept;
    for (auto entry = turtle.indexOf (list, "["); entry >= 0 && entry < afterList;
         entry = turtle.indexOf (entry + 1, "["))
    {
        const auto text = turtle.substring (entry, turtle.indexOf (entry, "]") + 1);
        if (text.contains ("\"enabled\"") || text.contains ("\"freeWheeling\""))
            kept.add (text);
    }
    ASSERT_EQ (kept.size(), 2) << turtle;
    const auto older = turtle.substring (0, list) + "lv2:port " + kept.joinIntoString (" , ") + " ;\n\t" +
                       turtle.substring (afterList);

    auto restorer = load();
    ASSERT_NE (restorer, nullptr);
    Session session (*restorer, kSampleRate);
    const auto bytes = older.toRawUTF8();
    restorer->setStateInformation (bytes, (int) std::strlen (bytes));
    session.runSilence (4 * kBlockSize);
    juce::MemoryBlock again;
    restorer->getStateInformation (again);
    const auto restored = documentInLv2State (again.toString());
    ASSERT_NE (restored, nullptr);
    EXPECT_NEAR (documentValue (*restored, "driftAmount"), savedDrift, kPercentTolerance);
    EXPECT_NEAR (documentValue (*restored, "driftMix"), documentValue (*savedDocument, "driftMix"),
                 kPercentTolerance);
}

TEST_F (HostedLv2Presets, AreExactlyTheFactoryPresetsByName)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    juce::StringArray listed, expected;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        listed.add (instance->getProgramName (i));
    for (const auto& preset : kFactoryPresets)
        expected.add (preset.name);
    listed.sort (false);
    expected.sort (false);
    EXPECT_EQ (listed, expected);
}

TEST_F (HostedLv2Presets, RecallSetsTheSoundAndThePresetAndLeavesBypass)
{
    // A preset never touches Bypass, however the user switched it.
    const struct
    {
        const char* bypassedBy;
        std::function<juce::AudioProcessorParameter*(juce::AudioPluginInstance&)> bypass;
    } cases[] = {
        { "nothing", [] (juce::AudioPluginInstance&) { return nullptr; } },
        { "the plug-in's switch", [] (juce::AudioPluginInstance& i) { return &pluginBypass (i); } },
        { "the host", [] (juce::AudioPluginInstance& i) { return i.getBypassParameter(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("bypassed by ") + c.bypassedBy);
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        Session session (*instance, kSampleRate);

        auto* bypass = c.bypass (*instance);
        if (bypass != nullptr)
            setThroughHost (*bypass, 1.0f);
        session.runSilence (kBlockSize);
        // The host shows its own values of the ports: the plug-in's Bypass port is on only where it
        // was set, though the host's bypass switches the plug-in's Bypass too (the saved document).
        const auto bypassPortText = bypass == &pluginBypass (*instance) ? "On" : "Off";

        // Each recall moves away from the one before, so a recall that did nothing shows.
        for (int step = 1; step <= static_cast<int> (std::size (kFactoryPresets)); ++step)
        {
            const auto index = step % static_cast<int> (std::size (kFactoryPresets));
            const auto& preset = kFactoryPresets[index];
            SCOPED_TRACE (preset.name);

            const auto program = programNamed (*instance, preset.name);
            ASSERT_GE (program, 0);
            instance->setCurrentProgram (program);
            const auto arrived = [&] { return showsPreset (*instance, index); };
            waitUntil (
                [&]
                {
                    session.runSilence (kBlockSize);
                    return arrived();
                });

            EXPECT_TRUE (arrived()) << "the preset's values never reached the host";
            EXPECT_EQ (instance->getCurrentProgram(), program);
            EXPECT_EQ (pluginBypass (*instance).getCurrentValueAsText(), bypassPortText);
            EXPECT_EQ (instance->getBypassParameter()->getCurrentValueAsText(),
                       bypass == instance->getBypassParameter() ? "On" : "Off");

            juce::MemoryBlock saved;
            instance->getStateInformation (saved);
            const auto document = documentInLv2State (saved.toString());
            expectDocumentOfPreset (document.get(), index);
            if (document != nullptr)
            {
                EXPECT_EQ (documentValue (*document, "bypass"), bypass != nullptr ? 1.0f : 0.0f);
            }
        }
    }
}

// The state jalv.gtk3 saved through its own menu after starting with a factory preset: jalv-gtk3.sh
// leaves it in the folder TOLVIN_JALV_SAVED (state.ttl, and preset-index, the preset it asked for),
// and CTest runs this after that script.
TEST (JalvSavedState, HoldsTheRecalledPreset)
{
    const auto* folder = std::getenv ("TOLVIN_JALV_SAVED");
    ASSERT_NE (folder, nullptr) << "run through CTest, after host.lv2.jalv-gtk3 (TOLVIN_JALV_SAVED)";

    const juce::File saved (folder);
    const auto indexText = saved.getChildFile ("preset-index").loadFileAsString().trim();
    ASSERT_TRUE (indexText.isNotEmpty() && indexText.containsOnly ("0123456789")) << "no preset index";
    const auto index = indexText.getIntValue();
    ASSERT_TRUE (juce::isPositiveAndBelow (index, static_cast<int> (std::size (kFactoryPresets))));
    const auto turtle = saved.getChildFile ("state.ttl").loadFileAsString();
    ASSERT_TRUE (turtle.isNotEmpty()) << "nothing saved in " << folder;
    const auto document = documentInLv2State (turtle);
    expectDocumentOfPreset (document.get(), index);
}

// An LV2 state's value of a control port, as the host saved it (jalv's state.ttl: `lv2:port [
// lv2:symbol "…" ; pset:value … ]`); NaN when it has none.
float portValueInLv2State (const juce::String& turtle, const juce::String& symbol)
{
    const auto afterSymbol = turtle.fromFirstOccurrenceOf ("lv2:symbol \"" + symbol + "\"", false, false);
    const auto value = afterSymbol.fromFirstOccurrenceOf ("pset:value", false, false).trimStart();
    if (afterSymbol.isEmpty() || value.isEmpty())
        return std::numeric_limits<float>::quiet_NaN();
    return value.getFloatValue();
}

// The state jalv.gtk3 saved after the Drift knob was dragged up in the editor, restored from the
// preset state above (jalv-gtk3.sh, TOLVIN_JALV_SAVED/turned): jalv's own Drift port holds the value
// the knob was turned to, which only the editor can have told it.
TEST (JalvSavedState, HoldsTheKnobTurnedInTheEditorOnTheHostsPort)
{
    const auto* folder = std::getenv ("TOLVIN_JALV_SAVED");
    ASSERT_NE (folder, nullptr) << "run through CTest, after host.lv2.jalv-gtk3 (TOLVIN_JALV_SAVED)";

    const auto turtle = juce::File (folder).getChildFile ("turned/state.ttl").loadFileAsString();
    ASSERT_TRUE (turtle.isNotEmpty()) << "nothing saved in " << folder << "/turned";
    const auto document = documentInLv2State (turtle);
    ASSERT_NE (document, nullptr);

    const auto turned = documentValue (*document, "driftAmount");
    const auto index =
        juce::File (folder).getChildFile ("preset-index").loadFileAsString().trim().getIntValue();
    ASSERT_TRUE (juce::isPositiveAndBelow (index, static_cast<int> (std::size (kFactoryPresets))));
    EXPECT_GT (turned, kFactoryPresets[index].drift + 1.0f) << "the drag up did not turn Drift";
    EXPECT_NEAR (portValueInLv2State (turtle, "driftAmount"), turned, kPercentTolerance);
    // The rest of the preset stays on the host's ports too.
    EXPECT_NEAR (portValueInLv2State (turtle, "driftStereo"), kFactoryPresets[index].width,
                 kPercentTolerance);
}

//==============================================================================
// libX11 and its extensions (libXext, libXrandr, …), which the framework opens when a window is made.
bool mapsAnXLibrary()
{
    const auto mapped = HostSupport::mappedFiles();
    return std::any_of (mapped.begin(), mapped.end(),
                        [] (const juce::String& path)
                        { return juce::File (path).getFileName().startsWith ("libX"); });
}

// The LV2 as a board without a screen runs it: CTest runs this suite with DISPLAY removed from the
// environment, so no display can be reached.
TEST (Headless, TheLv2LoadsAndProcessesWithoutADisplay)
{
    constexpr float kAudibleRms = 0.1f; // the tone at 0.5 has an RMS of about 0.35

    ASSERT_EQ (std::getenv ("DISPLAY"), nullptr) << "run with DISPLAY removed from the environment";
    auto format = HostSupport::makeLv2();
    auto instance = HostSupport::load (*format, TOLVIN_LV2_URI, kSampleRate, kBlockSize);
    ASSERT_NE (instance, nullptr);

    {
        Session session (*instance, kSampleRate);
        const auto input = [] (int, juce::int64 i) { return tone (kSampleRate, i); };
        session.run (session.samples (kSettleSeconds), input); // past the latency and every ramp
        const auto output = session.run (session.samples (kMeasureSeconds), input);

        for (int c = 0; c < output.getNumChannels(); ++c)
        {
            const auto* samples = output.getReadPointer (c);
            EXPECT_TRUE (std::all_of (samples, samples + output.getNumSamples(),
                                      [] (float sample) { return std::isfinite (sample); }));
            EXPECT_GT (output.getRMSLevel (c, 0, output.getNumSamples()), kAudibleRms);
        }
    }

    EXPECT_TRUE (instance->hasEditor()); // offered; only making it would need a display
    EXPECT_FALSE (mapsAnXLibrary()) << "an X client library was loaded with no display to use";
}
#endif
}
