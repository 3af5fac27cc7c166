// The saved state document that hosts store with projects: its names never change.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Tolvin::StateDocument
{
inline constexpr const char* rootTag = "TheTolvinState";

// A factory preset's document (the LV2 bundle's presets) carries the root attribute kindAttribute
// set to presetKind: it holds the six sound parameters and the preset index, and restoring it leaves
// Bypass as it is, as recalling the preset does. Saved projects never carry it.
inline constexpr const char* kindAttribute = "kind";
inline constexpr const char* presetKind = "preset";

// The document held in a block of saved bytes, or nothing when the block is refused. The text ends at
// the first zero byte or at the size. What is refused, and why, is set out in read() in
// StatePersistence.cpp and checked in tests/processor/StateTests.cpp.
std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);
}
