#include "processor/Vst3Presets.h"

#include "processor/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include <array>

// The class ID below is the component's only while the wrapper does not stand in for a VST2 plug-in.
// (The wrapper takes an undefined setting as on.)
#if !defined(JUCE_VST3_CAN_REPLACE_VST2) || JUCE_VST3_CAN_REPLACE_VST2
#error "A VST3 that replaces a VST2 plug-in has another component class ID: derive it here"
#endif

namespace Tolvin::Vst3Presets
{
namespace
{
    // The file's layout: a header (its tag, format version, the class ID as text and where the chunk
    // list starts), the chunks, then the list with one entry (tag, offset, size) per chunk; all
    // numbers little-endian.
    constexpr const char* kHeaderTag = "VST3";
    constexpr const char* kListTag = "List";
    constexpr const char* kComponentStateTag = "Comp";
    constexpr int kFormatVersion = 1;

    // The framework's VST3 wrapper builds its processor component's class ID from these two words and
    // the plug-in's maker and plug-in codes.
    constexpr std::array<juce::uint32, 2> kWrapperComponentWords{ 0xABCDEF01u, 0x9182FAEBu };

    // After the plug-in's own state the wrapper stores a block of private data, empty when the plug-in
    // has its own bypass parameter (this one has), framed by two sizes and ended by this marker.
    constexpr const char* kWrapperPrivateDataMarker = "JUCEPrivateData";

    void writeTag (juce::MemoryOutputStream& out, const char* tag)
    {
        out.write (tag, 4);
    }

    juce::MemoryBlock componentState (int index)
    {
        TheTolvinAudioProcessor processor;
        processor.recallPreset (index);
        juce::MemoryBlock document;
        processor.getPresetStateInformation (document);

        juce::MemoryOutputStream state;
        state << document;
        state.writeInt64 (0);
        state.writeInt64 (0); // the private data's size: none
        state << kWrapperPrivateDataMarker;
        return state.getMemoryBlock();
    }
}

juce::String componentClassId()
{
    return juce::String::formatted ("%08X%08X%08X%08X", kWrapperComponentWords[0], kWrapperComponentWords[1],
                                    static_cast<juce::uint32> (JucePlugin_ManufacturerCode),
                                    static_cast<juce::uint32> (JucePlugin_PluginCode));
}

juce::MemoryBlock presetFile (int index)
{
    if (!isPresetIndex (index))
        return {};

    const auto state = componentState (index);
    const auto classId = componentClassId();

    juce::MemoryOutputStream out;
    writeTag (out, kHeaderTag);
    out.writeInt (kFormatVersion);
    out.write (classId.toRawUTF8(), classId.getNumBytesAsUTF8());
    const auto stateOffset =
        static_cast<juce::int64> (out.getPosition()) + static_cast<juce::int64> (sizeof (juce::int64));
    const auto listOffset = stateOffset + static_cast<juce::int64> (state.getSize());
    out.writeInt64 (listOffset);

    out.write (state.getData(), state.getSize());

    writeTag (out, kListTag);
    out.writeInt (1);
    writeTag (out, kComponentStateTag);
    out.writeInt64 (stateOffset);
    out.writeInt64 (static_cast<juce::int64> (state.getSize()));
    return out.getMemoryBlock();
}

juce::String fileNameOf (int index)
{
    if (!isPresetIndex (index))
        return {};
    return juce::File::createLegalFileName (tolvinPresets()[static_cast<size_t> (index)].name) +
           fileExtension;
}

juce::Result writeAll (const juce::File& folder)
{
    if (const auto made = folder.createDirectory(); made.failed())
        return made;

    for (int i = 0; i < kNumFactoryPresets; ++i)
    {
        const auto bytes = presetFile (i);
        const auto file = folder.getChildFile (fileNameOf (i));
        if (!file.replaceWithData (bytes.getData(), bytes.getSize()))
            return juce::Result::fail ("Cannot write " + file.getFullPathName());
    }
    return juce::Result::ok();
}
}
