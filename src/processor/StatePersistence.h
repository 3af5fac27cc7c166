// The saved state document that hosts store with projects: its names never change.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Tolvin::StateDocument
{
inline constexpr const char* rootTag = "TheTolvinState";

// The document held in a block of saved bytes, or nothing when the bytes are not one: unreadable
// (null, empty, negative size, malformed UTF-8), not XML, or another root element.
std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);
}
