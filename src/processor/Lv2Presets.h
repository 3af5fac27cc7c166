// The factory presets as LV2 presets, for hosts that recall presets only through LV2 (headless hosts,
// a DAW's own preset menu). Written into the bundle at build time by the framework's Turtle writer,
// which calls write() (cmake/FrameworkFixes.cmake), so they always match the preset table.
#pragma once

#include <juce_core/juce_core.h>

namespace Tolvin::Lv2Presets
{
inline constexpr const char* fileName = "presets.ttl";

// Factory preset `index` (from 0) as LV2 knows it; the framework names its own presets this way.
juce::String presetUri (const juce::String& pluginUri, int index);

// Writes presets.ttl into the bundle folder, and to `manifest` the entries that lead hosts there. Each
// preset carries the preset's saved state in the property through which the framework's LV2 wrapper
// restores a whole state; restoring it leaves Bypass alone, as a recall does.
juce::Result write (const juce::File& bundleFolder, const juce::String& pluginUri,
                    juce::OutputStream& manifest);
}
