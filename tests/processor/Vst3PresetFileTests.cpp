// The factory presets as VST3 preset files, read as a host reads them: the header, the chunk list,
// the component state inside, and the files the build wrote.
#include "processor/FactoryPresets.h"
#include "processor/PluginProcessor.h"
#include "processor/Vst3Presets.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace
{
using namespace Tolvin;

constexpr int kClassIdDigits = 32;

// A preset file's container as its reader sees it (all numbers little-endian).
struct Container
{
    struct Entry
    {
        juce::String tag;
        juce::int64 offset, size;
    };
    juce::String tag;
    int version;
    juce::String classId;
    juce::int64 listOffset;
    juce::String listTag;
    std::vector<Entry> entries;
    juce::int64 listEnd; // where the reader stops
};

juce::String tagAt (juce::MemoryInputStream& in)
{
    char tag[4] = {};
    return in.read (tag, 4) == 4 ? juce::String (tag, 4) : juce::String();
}

Container readContainer (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    Container c{};
    c.tag = tagAt (in);
    c.version = in.readInt();
    char classId[kClassIdDigits] = {};
    in.read (classId, kClassIdDigits);
    c.classId = juce::String (classId, kClassIdDigits);
    c.listOffset = in.readInt64();

    in.setPosition (c.listOffset);
    c.listTag = tagAt (in);
    const auto count = in.readInt();
    for (int i = 0; i < count && !in.isExhausted(); ++i)
    {
        Container::Entry e;
        e.tag = tagAt (in);
        e.offset = in.readInt64();
        e.size = in.readInt64();
        c.entries.push_back (e);
    }
    c.listEnd = in.getPosition();
    return c;
}

juce::MemoryBlock chunk (const juce::MemoryBlock& bytes, const Container::Entry& entry)
{
    if (entry.offset < 0 || entry.size < 0 || entry.offset + entry.size > (juce::int64) bytes.getSize())
    {
        ADD_FAILURE() << "the chunk lies outside the file";
        return {};
    }
    return { static_cast<const char*> (bytes.getData()) + entry.offset, static_cast<size_t> (entry.size) };
}
}

TEST (Vst3PresetFile, IsOneComponentStateChunkBetweenHeaderAndList)
{
    for (int index = 0; index < kNumFactoryPresets; ++index)
    {
        SCOPED_TRACE (tolvinPresets()[(size_t) index].name);
        const auto bytes = Vst3Presets::presetFile (index);
        const auto c = readContainer (bytes);
        const auto fileSize = static_cast<juce::int64> (bytes.getSize());

        EXPECT_EQ (c.tag, "VST3");
        EXPECT_EQ (c.version, 1);
        EXPECT_EQ (c.classId, Vst3Presets::componentClassId());
        EXPECT_EQ (c.listTag, "List");
        ASSERT_EQ (c.entries.size(), 1u);
        const auto& state = c.entries.front();
        EXPECT_EQ (state.tag, "Comp");
        // The chunk fills what lies between the header and the list, and the list ends the file.
        constexpr juce::int64 kHeaderSize = 4 + 4 + kClassIdDigits + 8;
        EXPECT_EQ (state.offset, kHeaderSize);
        EXPECT_EQ (state.offset + state.size, c.listOffset);
        EXPECT_EQ (c.listEnd, fileSize);
    }
}

// Hosts match the header against the component's class ID as text: 32 upper-case hexadecimal digits,
// ending in the maker's and the plug-in's codes.
TEST (Vst3PresetFile, NamesTheComponentClassAsHostsCompareIt)
{
    const auto classId = Vst3Presets::componentClassId();
    EXPECT_EQ (classId.length(), kClassIdDigits);
    EXPECT_TRUE (classId.containsOnly ("0123456789ABCDEF")) << classId;
    EXPECT_TRUE (classId.endsWith (juce::String::formatted (
        "%08X%08X", (juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode)))
        << classId;
}

// The chunk begins with the preset's own document, and the processor reads the whole chunk, the
// wrapper's trailer after the document included, as that preset.
TEST (Vst3PresetFile, ComponentStateIsThePresetsDocument)
{
    for (int index = 0; index < kNumFactoryPresets; ++index)
    {
        SCOPED_TRACE (tolvinPresets()[(size_t) index].name);
        const auto bytes = Vst3Presets::presetFile (index);
        const auto state = chunk (bytes, readContainer (bytes).entries.at (0));

        TheTolvinAudioProcessor recalled;
        recalled.recallPreset (index);
        juce::MemoryBlock document;
        recalled.getPresetStateInformation (document);
        ASSERT_GT (state.getSize(), document.getSize());
        EXPECT_EQ (juce::MemoryBlock (state.getData(), document.getSize()), document);

        TheTolvinAudioProcessor restored;
        restored.recallPreset ((index + 1) % kNumFactoryPresets);
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.currentPresetIndex.load(), index);
        EXPECT_FALSE (restored.isCurrentPresetModified());
    }
}

TEST (Vst3PresetFile, OnlyFactoryPresetsHaveFiles)
{
    for (const auto index : { -1, kNumFactoryPresets })
    {
        EXPECT_EQ (Vst3Presets::presetFile (index).getSize(), 0u) << index;
        EXPECT_TRUE (Vst3Presets::fileNameOf (index).isEmpty()) << index;
    }
}

// The files the build wrote are exactly what the code writes now, named after the presets, and
// nothing else is in their folder: another process (the build's tool) wrote the same bytes.
TEST (Vst3PresetFile, TheBuildWroteEachPresetsBytes)
{
    const juce::File folder (TOLVIN_VST3_PRESETS_DIR);
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    juce::StringArray expectedNames;
    for (int index = 0; index < kNumFactoryPresets; ++index)
    {
        const auto name = Vst3Presets::fileNameOf (index);
        SCOPED_TRACE (name);
        EXPECT_EQ (name, juce::String (tolvinPresets()[(size_t) index].name) + ".vstpreset");
        expectedNames.add (name);

        juce::MemoryBlock built;
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (built));
        EXPECT_EQ (built, Vst3Presets::presetFile (index));
    }

    juce::StringArray found;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        found.add (file.getFileName());
    found.sort (false);
    expectedNames.sort (false);
    EXPECT_EQ (found, expectedNames);
}
