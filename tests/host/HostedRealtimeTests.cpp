// The audio thread's rules, checked on the built binaries as a host runs them. This executable
// exports its allocation functions (on Windows, points the plug-in's imports of the runtime's heap
// functions at its own), so every allocation or free made while a block is processed counts, the
// format wrapper's and the hosting code's included.
#include "common/AllocationGuard.h"
#include "HostSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>

using TolvinTest::AllocationGuard;
using TolvinTest::HeapEvents;

namespace
{
constexpr double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int kPreparedBlocks[] = { 64, 512, 1024 };
constexpr int kQuietBlocks = 100;
constexpr int kBlocksPerMessageSlice = 16; // how often the message thread gets a short turn
constexpr int kBlocksPerRestore = 40;
constexpr int kSettleMs = 100;
// After a restore the message thread gets one tick of the hosting's 60 Hz timer, as it would in a
// DAW: the framework's LV2 hosting queues the plug-in's (real) parameter reports for its editor and
// empties that queue on the tick; a host that never let it run would grow the queue itself.
constexpr int kHostTimerTickMs = 40; // two ticks, so a late one on a busy machine still comes

// What the host does on its message thread between two blocks, in turn; every kBlocksPerRestore-th
// block it restores the saved state instead.
enum class HostAction
{
    moveParameter,
    toggleBypass,
    restoreState,
    locate,
    nothing,
};
constexpr std::array kActionCycle{ HostAction::moveParameter, HostAction::toggleBypass, HostAction::nothing,
                                   HostAction::locate, HostAction::moveParameter };

// Where the transport, playing all the while, is put in turn: past a few of the motion's checkpoints
// (served from one once the plug-in has laid them, else run on from where the motion was), back to
// the song's start, into a count-in whose end falls inside the next blocks, and on again.
constexpr juce::int64 kLocations[] = { 3 * 8192 + 17, 0, -700, 40000 };

// Named alike in both formats; each move takes the next normalised value.
const char* const kMovedParameters[] = { "Drift", "Speed", "Flutter", "Width", "Mix", "Mode" };
constexpr float kMoveValues[] = { 0.0f, 0.8f, 0.25f, 1.0f, 0.55f };

struct RealtimeFormat
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    juce::String identifier;
    // The framework's VST3 hosting (this test's side, not the plug-in) sizes its channel-pointer
    // lists on its first process call, so that format gets one unarmed block first.
    bool hostAllocatesOnFirstBlock;
};

const RealtimeFormat kRealtimeFormats[] = {
    { "VST3", HostSupport::makeVst3, HostSupport::vst3Module(), true },
#if JUCE_PLUGINHOST_LV2
    { "LV2", HostSupport::makeLv2, TOLVIN_LV2_URI, false },
#endif
};

std::string formatName (const ::testing::TestParamInfo<RealtimeFormat>& info)
{
    return info.param.name;
}

[[maybe_unused]] void PrintTo (const RealtimeFormat& format, std::ostream* os)
{
    *os << format.name;
}

// The first block that touched the heap, for the failure message.
struct Offence
{
    HeapEvents events;
    int blockSize = 0;
    HostAction before = HostAction::nothing;
};

const char* actionName (HostAction action)
{
    switch (action)
    {
        case HostAction::moveParameter:
            return "a parameter change";
        case HostAction::toggleBypass:
            return "a host bypass change";
        case HostAction::restoreState:
            return "a state restore";
        case HostAction::locate:
            return "a locate of the transport";
        case HostAction::nothing:
            break;
    }
    return "nothing";
}

// Drives one prepared instance through blocks of every size up to the prepared one, doing the
// host's work between blocks and counting the heap traffic of each block alone.
class ArmedSession
{
public:
    ArmedSession (juce::AudioPluginInstance& instanceIn, double sampleRateIn, int preparedBlockIn)
        : instance (instanceIn)
        , sampleRate (sampleRateIn)
        , preparedBlock (preparedBlockIn)
        , buffer (std::max (instanceIn.getTotalNumInputChannels(), instanceIn.getTotalNumOutputChannels()),
                  preparedBlockIn)
    {
        transport.position = 0;
        instance.setPlayHead (&transport);
        instance.prepareToPlay (sampleRate, preparedBlock);
        instance.getStateInformation (savedState);
    }

    ~ArmedSession()
    {
        instance.releaseResources();
        instance.setPlayHead (nullptr);
    }

    // Blocks of 0, 1, 2, … samples up to the prepared size (a host may send an empty block just to
    // deliver parameter changes).
    std::optional<Offence> run (bool warmUpUnarmed)
    {
        if (warmUpUnarmed)
        {
            fillInput (preparedBlock);
            instance.processBlock (buffer, midi);
        }

        std::optional<Offence> first;
        auto action = HostAction::nothing;

        for (int size = 0; size <= preparedBlock; ++size)
        {
            fillInput (size);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), size);

            HeapEvents events;
            {
                const AllocationGuard guard;
                instance.processBlock (block, midi);
                events = guard.events();
            }
            *transport.position += size;

            if ((events.allocations != 0 || events.frees != 0) && !first)
                first = Offence{ events, size, action };

            action = size % kBlocksPerRestore == 0
                         ? HostAction::restoreState
                         : kActionCycle[static_cast<size_t> (size) % kActionCycle.size()];
            perform (action);

            if (action == HostAction::restoreState)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (kHostTimerTickMs);
            else if (size % kBlocksPerMessageSlice == kBlocksPerMessageSlice - 1)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        return first;
    }

private:
    void fillInput (int size)
    {
        constexpr double kToneHz = 330.0;
        constexpr float kLevel = 0.5f;
        const auto step = juce::MathConstants<double>::twoPi * kToneHz / sampleRate;

        for (int i = 0; i < size; ++i, phase += step)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, kLevel * static_cast<float> (std::sin (phase)));
    }

    void perform (HostAction action)
    {
        switch (action)
        {
            case HostAction::moveParameter:
            {
                const auto* name = kMovedParameters[moves % std::size (kMovedParameters)];
                const auto value = kMoveValues[moves % std::size (kMoveValues)];
                HostSupport::setThroughHost (HostSupport::parameterNamed (instance, name), value);
                ++moves;
                break;
            }
            case HostAction::toggleBypass:
                if (auto* bypass = instance.getBypassParameter())
                    HostSupport::setThroughHost (*bypass, bypass->getValue() >= 0.5f ? 0.0f : 1.0f);
                break;
            case HostAction::restoreState:
                instance.setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize()));
                break;
            case HostAction::locate:
                transport.position = kLocations[locates++ % std::size (kLocations)];
                break;
            case HostAction::nothing:
                break;
        }
    }

    juce::AudioPluginInstance& instance;
    HostSupport::TransportHead transport; // plays on from wherever it was put
    double sampleRate;
    int preparedBlock;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::MemoryBlock savedState;
    double phase = 0.0;
    size_t moves = 0;
    size_t locates = 0;
};

// Counts the parameter changes the plug-in reports to its host.
class ChangeCounter final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++changes;
        lastIndex = index;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int changes = 0;
    int lastIndex = -1;
};

class HostedRealtime : public ::testing::TestWithParam<RealtimeFormat>
{
protected:
    void SetUp() override { format = GetParam().makeFormat(); }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize)
    {
        return HostSupport::load (*format, GetParam().identifier, sampleRate, blockSize);
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
};

//==============================================================================
TEST (HostedAllocationGuard, SeesAllocationsMadeInsideALoadedSharedObject)
{
    // Without the exported allocation functions a loaded binary binds to the C and C++ runtimes'
    // own, and a guard in this executable would see nothing of what the plug-in does.
    ASSERT_TRUE (TolvinTest::countsMalloc());

    juce::DynamicLibrary probe;
    ASSERT_TRUE (probe.open (HostSupport::hostPath (TOLVIN_ALLOCATING_PROBE))) << TOLVIN_ALLOCATING_PROBE;

    for (const auto* entry : { "tolvinProbeProcessWithNew", "tolvinProbeProcessWithMalloc" })
    {
        SCOPED_TRACE (entry);
        using Process = void (*) (float*, int);
        const auto process = reinterpret_cast<Process> (probe.getFunction (entry));
        ASSERT_NE (process, nullptr);

        std::array<float, 64> samples{};
        HeapEvents events;
        {
            const AllocationGuard guard;
            process (samples.data(), static_cast<int> (samples.size()));
            events = guard.events();
        }
        EXPECT_GE (events.allocations, 1);
        EXPECT_GE (events.frees, 1);
    }
}

TEST_P (HostedRealtime, NeverTouchesTheHeapWhileProcessing)
{
    for (const auto rate : kSampleRates)
        for (const auto prepared : kPreparedBlocks)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, prepared for " + std::to_string (prepared));
            auto instance = load (rate, prepared);
            ASSERT_NE (instance, nullptr);
            ASSERT_NE (instance->getBypassParameter(), nullptr);

            ArmedSession session (*instance, rate, prepared);
            const auto offence = session.run (GetParam().hostAllocatesOnFirstBlock);

            if (offence)
                ADD_FAILURE() << offence->events.allocations << " allocation(s) and " << offence->events.frees
                              << " free(s) in a block of " << offence->blockSize << " samples after "
                              << actionName (offence->before) << " (the first such block)";
        }
}

TEST_P (HostedRealtime, ReportsNoParameterChangeThatDidNotHappen)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;

    auto instance = load (kRate, kBlock);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (kRate, kBlock);

    juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), kBlock);
    juce::MidiBuffer midi;
    const auto play = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kSettleMs);
    };

    // A state to restore later, saved with values away from the defaults.
    HostSupport::setThroughHost (HostSupport::parameterNamed (*instance, "Drift"), 0.9f);
    HostSupport::setThroughHost (HostSupport::parameterNamed (*instance, "Mix"), 0.4f);
    play (1);
    juce::MemoryBlock changedState;
    instance->getStateInformation (changedState);
    const auto changedDrift = HostSupport::parameterNamed (*instance, "Drift").getCurrentValueAsText();
    HostSupport::setThroughHost (HostSupport::parameterNamed (*instance, "Drift"), 0.3f);
    HostSupport::setThroughHost (HostSupport::parameterNamed (*instance, "Mix"), 1.0f);
    play (1); // whatever the plug-in announces once after the changes

    ChangeCounter counter;
    instance->addListener (&counter);
    play (kQuietBlocks);
    EXPECT_EQ (counter.changes, 0) << "last reported: parameter " << counter.lastIndex;

    // A real change made on the plug-in's side still reaches the host: restoring the state moves
    // two parameters, and the host hears of it.
    instance->setStateInformation (changedState.getData(), static_cast<int> (changedState.getSize()));
    play (1);
    EXPECT_GE (counter.changes, 1) << "the listener hears the plug-in's reports";
    EXPECT_EQ (HostSupport::parameterNamed (*instance, "Drift").getCurrentValueAsText(), changedDrift);

    // The host's bypass reaches the plug-in's own Bypass. An LV2 host shows its own value of the
    // plug-in's Bypass port, which a plug-in cannot write (its editor does, through the host), so
    // there the plug-in's saved document tells.
    HostSupport::setThroughHost (*instance->getBypassParameter(), 1.0f);
    play (1);
    if (GetParam().name == juce::String ("LV2"))
    {
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        const auto document = HostSupport::documentInLv2State (saved.toString());
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (HostSupport::documentValue (*document, "bypass"), 1.0f);
    }
    else
    {
        juce::StringArray bypassTexts;
        for (auto* p : instance->getParameters())
            if (p->getName (1024) == "Bypass")
                bypassTexts.add (p->getCurrentValueAsText());
        EXPECT_FALSE (bypassTexts.isEmpty());
        EXPECT_FALSE (bypassTexts.contains ("Off")) << bypassTexts.joinIntoString (", ");
    }

    instance->removeListener (&counter);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedRealtime, ::testing::ValuesIn (kRealtimeFormats), formatName);
}
