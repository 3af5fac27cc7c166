#include "processor/Lv2Presets.h"

#include "common/ParameterTable.h"
#include "processor/Lv2Turtle.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

namespace Tolvin::Lv2Presets
{
namespace
{
    // The framework's LV2 wrapper joins its own URIs to the plug-in's this way.
    constexpr const char* kUriSeparator = ":";
    constexpr const char* kPresetStem = "preset";

    // Factory preset `index` (from 0) as LV2 knows it. The framework gave its one program preset the
    // first of these: a host that kept it now finds the first factory preset there.
    juce::String presetUri (const juce::String& pluginUri, int index)
    {
        return pluginUri + kUriSeparator + kPresetStem + juce::String (index + 1);
    }

    juce::String iri (const juce::String& uri)
    {
        return "<" + uri + ">";
    }

    struct PresetContent
    {
        juce::String state; // the preset's document, encoded as the wrapper's state store encodes a state
        juce::String
            ports; // its values on the parameters' control ports, for hosts that apply presets by ports
    };

    // Bypass is no part of a preset: its port keeps its value.
    juce::String portValues (const TheTolvinAudioProcessor& processor)
    {
        juce::String ports;
        for (std::size_t i = 0; i < kNumParameters; ++i)
        {
            if (static_cast<ParamIndex> (i) == ParamIndex::bypass)
                continue;
            const auto& parameter = *processor.getParameters()[static_cast<int> (i)];
            const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (parameter);
            ports << (ports.isEmpty() ? "\tlv2:port [\n" : "\t] , [\n") << "\t\tlv2:symbol "
                  << Lv2Turtle::literal (idOf (static_cast<ParamIndex> (i))) << " ;\n"
                  << "\t\tpset:value " << Lv2Turtle::decimal (ranged.convertFrom0to1 (ranged.getValue()))
                  << " ;\n";
        }
        return ports + "\t] ;\n";
    }

    PresetContent presetContent (int index)
    {
        TheTolvinAudioProcessor processor;
        processor.recallPreset (index);
        juce::MemoryBlock document;
        processor.getPresetStateInformation (document);
        return { document.toBase64Encoding(), portValues (processor) };
    }

    void writePrefixes (juce::OutputStream& out)
    {
        out << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
               "\n";
    }

    // The wrapper's property is not in any schema, so the file defines it for validators.
    void writeStateProperty (juce::OutputStream& out, const juce::String& stateProperty)
    {
        out << iri (stateProperty) << "\n"
            << "\ta rdf:Property ;\n"
               "\trdfs:label \"plug-in state\" ;\n"
               "\trdfs:comment \"The plug-in's state document, encoded as its state store writes it.\" ;\n"
               "\trdfs:range xsd:string .\n"
               "\n";
    }
}

juce::Result write (const juce::File& bundleFolder, const juce::String& pluginUri,
                    const juce::String& stateProperty, juce::OutputStream& manifest)
{
    const auto file = bundleFolder.getChildFile (fileName);
    juce::MemoryOutputStream presets;
    writePrefixes (presets);
    writeStateProperty (presets, stateProperty);

    const auto& table = tolvinPresets();
    for (int i = 0; i < static_cast<int> (table.size()); ++i)
    {
        const auto uri = iri (presetUri (pluginUri, i));
        const auto label = Lv2Turtle::literal (table[static_cast<size_t> (i)].name);
        // The name in the manifest too, for hosts that list presets before reading their files.
        manifest << uri << "\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo " << iri (pluginUri) << " ;\n"
                 << "\trdfs:label " << label << " ;\n"
                 << "\trdfs:seeAlso <" << fileName << "> .\n"
                 << "\n";

        const auto content = presetContent (i);
        presets << uri << "\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo " << iri (pluginUri) << " ;\n"
                << "\trdfs:label " << label << " ;\n"
                << content.ports << "\tstate:state [\n"
                << "\t\t" << iri (stateProperty) << " " << Lv2Turtle::literal (content.state) << " ;\n"
                << "\t] .\n"
                << "\n";
    }

    if (!file.replaceWithData (presets.getData(), presets.getDataSize()))
        return juce::Result::fail ("Cannot write " + file.getFullPathName());
    return juce::Result::ok();
}
}
