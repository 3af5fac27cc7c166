// The factory presets as VST3 preset files, which VST3 hosts list in their preset browsers and recall
// through the plug-in's component state (they are not host programs). Written at build time by
// tools/vst3-presets from the preset table and the state writer, so they always match the presets.
#pragma once

#include <juce_core/juce_core.h>

namespace Tolvin::Vst3Presets
{
inline constexpr const char* fileExtension = ".vstpreset";

// The class ID of the VST3 wrapper's processor component as a preset file's header holds it: 32
// upper-case hexadecimal digits, the same on every platform.
juce::String componentClassId();

// Factory preset `index` (from 0) as a whole file: the header, one component state chunk holding what
// the framework's VST3 wrapper stores as component state (the processor's preset document, which
// leaves Bypass alone, and the wrapper's own trailer), and the chunk list. Empty for any other index.
juce::MemoryBlock presetFile (int index);

// The name a host shows for the file of factory preset `index`: the preset's name.
juce::String fileNameOf (int index);

// Writes the five files into `folder`, making it when needed.
juce::Result writeAll (const juce::File& folder);
}
