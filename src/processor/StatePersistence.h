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

// The document held in a block of saved bytes, or nothing. The text ends at the first zero byte or
// at the size, whichever comes first. Refused, each for a reason of its own:
// - no bytes: null data, or a size of 0 or less (a negative size would have the framework read
//   past the caller's buffer until it met a zero byte);
// - any byte sequence that is not UTF-8 anywhere in the block, even after a zero byte where the text
//   has already ended: a saved state is one UTF-8 text, so such a block is damaged, and malformed
//   UTF-8 inside the text makes the framework's string and XML classes read past its end;
// - anywhere in the text (up to its end), "<!" (a comment, CDATA section or document type) and "<?"
//   but for an XML declaration at the start after any leading white space: the framework's XML
//   reader can loop for good on such markup after the start, and the documents this plug-in writes
//   never hold any;
// - text that is not XML, or whose root element is not rootTag.
std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);
}
