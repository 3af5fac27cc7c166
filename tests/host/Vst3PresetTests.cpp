// The factory presets' VST3 preset files as a VST3 host's preset browser finds and recalls them:
// read from where the build wrote them (or an installation put them, TOLVIN_VST3_PRESETS) and handed
// to the built VST3 through the framework's hosting of preset files.
#include "FactoryPresetViews.h"
#include "HostSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
// The SDK's interfaces alone, with the framework's own warning settings for them.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <functional>

namespace
{
using HostSupport::documentInVst3State;
using HostSupport::documentValue;
using HostSupport::kFactoryPresets;
using HostSupport::showsPreset;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kNumPresets = static_cast<int> (std::size (kFactoryPresets));

// The file's layout, where the damage below is done: the class ID's text and where the chunk list
// starts, in the header; each list entry's offset, after its tag.
constexpr int kClassIdAt = 8;
constexpr int kClassIdDigits = 32;
constexpr int kListOffsetAt = kClassIdAt + kClassIdDigits;
constexpr int kFirstEntryOffsetAt = 4 + 4 + 4; // after the list's tag, its count and the entry's tag
constexpr juce::int64 kPastTheEnd = 100;

juce::File presetFile (int index)
{
    return juce::File (HostSupport::vst3Presets())
        .getChildFile (juce::String (kFactoryPresets[index].name) + ".vstpreset");
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

// What the VST3's own factory says of its processor component: its class ID as a preset file's
// header writes it, its maker's name and its own.
struct ComponentClass
{
    juce::String classId, vendor, name;
};

ComponentClass componentClassOf (const juce::File& binary)
{
    juce::DynamicLibrary module;
    if (!module.open (binary.getFullPathName()))
        return {};
    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    const auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    if (factory == nullptr)
        return {};

    ComponentClass found;
    Steinberg::PFactoryInfo factoryInfo;
    if (factory->getFactoryInfo (&factoryInfo) == Steinberg::kResultOk)
        found.vendor = factoryInfo.vendor;
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;
        if (factory->getClassInfo (i, &info) != Steinberg::kResultOk ||
            juce::String (info.category) != kVstAudioEffectClass)
            continue;
        char classId[kClassIdDigits + 1] = {};
        Steinberg::FUID::fromTUID (info.cid).toString (classId);
        found.classId = classId;
        found.name = info.name;
    }
    factory->release();
    return found;
}

// One host block of silence, then the host's messages: how a DAW keeps a loaded plug-in going.
void runBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> block (instance.getMainBusNumOutputChannels(), kBlockSize);
    block.clear();
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
    HostSupport::pumpMessages (1);
}

// What a host's preset browser does with a file: the hosted VST3's own preset-file call.
bool recallFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    struct PresetSetter final : juce::ExtensionsVisitor
    {
        explicit PresetSetter (const juce::MemoryBlock& b)
            : bytes (b)
        {
        }
        void visitVST3Client (const VST3Client& client) override { accepted = client.setPreset (bytes); }
        const juce::MemoryBlock& bytes;
        bool accepted = false;
    } setter (bytes);
    instance.getExtensions (setter);
    return setter.accepted;
}

class HostedVst3Presets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = HostSupport::load (*format, HostSupport::vst3Module(), kSampleRate, kBlockSize);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (kSampleRate, kBlockSize);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    // Runs the host until it shows the preset's values, or a few seconds have passed.
    void awaitPreset (int index)
    {
        HostSupport::waitUntil (
            [&]
            {
                runBlock (*instance);
                return showsPreset (*instance, index);
            });
    }

    std::unique_ptr<juce::XmlElement> savedDocument()
    {
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        return documentInVst3State (saved);
    }

    std::unique_ptr<juce::AudioPluginFormat> format = HostSupport::makeVst3();
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
}

// Hosts look in <presets folder>/<vendor>/<plug-in>/, by the names the plug-in's factory gives, and
// match each file's header with the component's class ID.
TEST_F (HostedVst3Presets, AreTheFactoryPresetsWhereHostsLookForThem)
{
    const auto binary = juce::File (HostSupport::vst3Binary());
    const auto component = componentClassOf (binary);
    ASSERT_EQ (component.classId.length(), kClassIdDigits) << binary.getFullPathName();

    const juce::File folder (HostSupport::vst3Presets());
    EXPECT_EQ (folder.getFileName(), component.name);
    EXPECT_EQ (folder.getParentDirectory().getFileName(), component.vendor);

    juce::StringArray found, expected;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        found.add (file.getFileName());
    for (int index = 0; index < kNumPresets; ++index)
    {
        expected.add (presetFile (index).getFileName());
        const auto bytes = bytesOf (presetFile (index));
        ASSERT_GT (bytes.getSize(), (size_t) kListOffsetAt);
        EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()) + kClassIdAt, kClassIdDigits),
                   component.classId)
            << presetFile (index).getFileName();
    }
    found.sort (false);
    expected.sort (false);
    EXPECT_EQ (found, expected);
}

// As the editor's own recall: the sound and the preset (its name shown unmarked), never Bypass.
TEST_F (HostedVst3Presets, RecallSetsTheSoundAndThePresetAndLeavesBypass)
{
    for (const auto bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "not bypassed");
        auto& bypass = *instance->getBypassParameter();
        HostSupport::setThroughHost (bypass, bypassed ? 1.0f : 0.0f);
        runBlock (*instance);

        // Each recall moves away from the one before, so a recall that did nothing shows.
        for (int step = 1; step <= kNumPresets; ++step)
        {
            const auto index = step % kNumPresets;
            SCOPED_TRACE (kFactoryPresets[index].name);
            ASSERT_TRUE (recallFile (*instance, bytesOf (presetFile (index))));
            awaitPreset (index);

            EXPECT_TRUE (showsPreset (*instance, index)) << "the preset's values never reached the host";
            EXPECT_EQ (bypass.getValue() >= 0.5f, bypassed);
            const auto document = savedDocument();
            HostSupport::expectDocumentOfPreset (document.get(), index);
            if (document != nullptr)
            {
                EXPECT_EQ (documentValue (*document, "bypass"), bypassed ? 1.0f : 0.0f);
            }
        }
    }
}

TEST_F (HostedVst3Presets, DamagedFilesAreRefusedAndChangeNothing)
{
    const auto writeInt64At = [] (juce::MemoryBlock& bytes, size_t at, juce::int64 value)
    {
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (value);
        bytes.copyFrom (&littleEndian, (int) at, sizeof (littleEndian));
    };
    const auto listOffset = [] (const juce::MemoryBlock& bytes)
    {
        return (size_t) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (bytes.getData()) +
                                                            kListOffsetAt);
    };

    const struct
    {
        const char* damage;
        std::function<void (juce::MemoryBlock&)> apply;
    } cases[] = {
        { "cut inside the header", [] (juce::MemoryBlock& b) { b.setSize (kListOffsetAt); } },
        { "cut inside the state", [&] (juce::MemoryBlock& b) { b.setSize (listOffset (b) / 2); } },
        { "cut inside the chunk list", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 1); } },
        { "another plug-in's class ID",
          [] (juce::MemoryBlock& b) { b[kClassIdAt + kClassIdDigits - 1] ^= 1; } },
        { "chunk list past the end", [&] (juce::MemoryBlock& b)
          { writeInt64At (b, kListOffsetAt, (juce::int64) b.getSize() + kPastTheEnd); } },
        { "state chunk past the end",
          [&] (juce::MemoryBlock& b) {
              writeInt64At (b, listOffset (b) + kFirstEntryOffsetAt, (juce::int64) b.getSize() + kPastTheEnd);
          } },
    };

    // An edited preset, so that both a recall and a restore of anything would show.
    constexpr int kStartingPreset = 2;
    constexpr int kDamagedPreset = 4;
    ASSERT_TRUE (recallFile (*instance, bytesOf (presetFile (kStartingPreset))));
    awaitPreset (kStartingPreset);
    HostSupport::setThroughHost (HostSupport::parameterNamed (*instance, "Drift"), 0.123f);
    runBlock (*instance);
    const auto before = savedDocument();
    ASSERT_NE (before, nullptr);
    ASSERT_EQ (before->getIntAttribute ("presetIndex"), kStartingPreset);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.damage);
        auto bytes = bytesOf (presetFile (kDamagedPreset));
        c.apply (bytes);
        EXPECT_FALSE (recallFile (*instance, bytes));
        HostSupport::pumpMessages (50, [&] { runBlock (*instance); });
        const auto after = savedDocument();
        ASSERT_NE (after, nullptr);
        EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << after->toString();
    }
}
