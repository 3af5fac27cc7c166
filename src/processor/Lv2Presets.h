// The factory presets as LV2 presets, for hosts that recall presets only through LV2 (headless hosts,
// a DAW's own preset menu). Written into the bundle at build time by the framework's Turtle writer,
// which calls write() (cmake/FrameworkFixes.cmake), so they always match the preset table.
#pragma once

#include <juce_core/juce_core.h>

namespace Tolvin::Lv2Presets
{
inline constexpr const char* fileName = "presets.ttl";

// Writes presets.ttl into the bundle folder, and to `manifest` the entries that lead hosts there.
// Each preset carries the processor's preset document (its state after the recall, without Bypass,
// marked as a preset so that restoring it leaves Bypass alone) in `stateProperty`, the property
// through which the framework's LV2 wrapper restores a state, and its six sound values as values of
// the parameters' control ports (Bypass left out), for hosts that apply presets by their ports.
juce::Result write (const juce::File& bundleFolder, const juce::String& pluginUri,
                    const juce::String& stateProperty, juce::OutputStream& manifest);
}
