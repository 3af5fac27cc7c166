// The maker's colours, shared by all of its products. Fixed for the life of the plug-in.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace OrvaneGUIPalette
{
inline const juce::Colour background{ 0xFF0A0A0A };
inline const juce::Colour panel{ 0xFF101010 };
inline const juce::Colour border{ 0xFF262626 };
inline const juce::Colour accent{ 0xFF3D7CE0 };
inline const juce::Colour clipWarning{ 0xFFD84A4A };
inline const juce::Colour brandPink{ 0xFFFFE0FF };
inline const juce::Colour brandCyan{ 0xFFB8F8FF };
inline const juce::Colour textPrimary{ 0xFFE8E8E5 };
inline const juce::Colour textMuted{ 0xFF6E6E6C };
inline const juce::Colour raisedSurface{ 0xFF1A1B1C };
inline const juce::Colour textDim{ 0xFF707070 };
}
