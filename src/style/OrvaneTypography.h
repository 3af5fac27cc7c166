// The maker's typeface holders: each face is built once per process from the embedded font files
// and shared by every editor; fonts are cheap values made per call from those faces.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace OrvaneTypography
{
// A typeface from font-file bytes. Bytes that make no usable face give the framework's default
// sans-serif instead, so text still draws.
juce::Typeface::Ptr createTypefaceOrDefault (const void* data, int size);

// A regular and a medium face. Message thread; after construction the faces are only read.
class TypefacePair
{
public:
    juce::Font regular (float height) const;
    juce::Font medium (float height) const;

    const juce::Typeface::Ptr& getRegularTypeface() const noexcept { return regularFace; }
    const juce::Typeface::Ptr& getMediumTypeface() const noexcept { return mediumFace; }

protected:
    TypefacePair (const void* regularData, int regularSize, const void* mediumData, int mediumSize);
    ~TypefacePair() = default;

private:
    juce::Typeface::Ptr regularFace;
    juce::Typeface::Ptr mediumFace;

    JUCE_DECLARE_NON_COPYABLE (TypefacePair)
};

// The faces of the maker's shared layer (the brand header).
class Fonts final : public TypefacePair
{
public:
    // The one instance, made on first call and kept until the plug-in is unloaded.
    static Fonts& get();

private:
    Fonts();
};
}
