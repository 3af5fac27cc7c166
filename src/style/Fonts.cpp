#include "style/Fonts.h"

#include "common/JuceCompat.h"
#include "OrvaneFontData.h"

// The maker's layer has its own name for the font data; the files are the same, so one copy serves both.
namespace OrvaneCoreFontData = OrvaneFontData;

namespace OrvaneTypography
{
namespace
{
    constexpr float kFallbackLookupHeight = 12.0f; // any height: only the face is kept

    // The framework's FreeType loader dereferences a face it failed to open, so bytes go to it only
    // when they start like a TrueType/OpenType font or collection.
    bool looksLikeFontFile (const void* data, int size)
    {
        constexpr int kSfntHeaderSize = 12;

        if (data == nullptr || size < kSfntHeaderSize)
            return false;

        const auto tag = juce::ByteOrder::bigEndianInt (data);
        return tag == 0x00010000u || tag == juce::ByteOrder::bigEndianInt ("OTTO") ||
               tag == juce::ByteOrder::bigEndianInt ("true") || tag == juce::ByteOrder::bigEndianInt ("ttcf");
    }

    bool isUsable (const juce::Typeface::Ptr& typeface)
    {
        return typeface != nullptr && typeface->getName().isNotEmpty();
    }

    juce::Typeface::Ptr defaultSansSerif()
    {
        return JuceCompat::fontWithName (juce::Font::getDefaultSansSerifFontName(), kFallbackLookupHeight,
                                         juce::Font::plain)
            .getTypefacePtr();
    }
}

juce::Typeface::Ptr createTypefaceOrDefault (const void* data, int size)
{
    if (looksLikeFontFile (data, size))
    {
        // Some platforms hand back an empty face rather than nothing for bytes they cannot read.
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));

        if (isUsable (typeface))
            return typeface;
    }

    return defaultSansSerif();
}

TypefacePair::TypefacePair (const void* regularData, int regularSize, const void* mediumData, int mediumSize)
    : regularFace (createTypefaceOrDefault (regularData, regularSize))
    , mediumFace (createTypefaceOrDefault (mediumData, mediumSize))
{
}

juce::Font TypefacePair::regular (float height) const
{
    return JuceCompat::fontWithTypeface (regularFace, height);
}

juce::Font TypefacePair::medium (float height) const
{
    return JuceCompat::fontWithTypeface (mediumFace, height);
}

Fonts& Fonts::get()
{
    static Fonts instance;
    return instance;
}

Fonts::Fonts()
    : TypefacePair (OrvaneCoreFontData::satoshiRegularData, OrvaneCoreFontData::satoshiRegularDataSize,
                    OrvaneCoreFontData::satoshiMediumData, OrvaneCoreFontData::satoshiMediumDataSize)
{
}
}

Fonts& Fonts::get()
{
    static Fonts instance;
    return instance;
}

juce::Font Fonts::monospace (float height)
{
    return JuceCompat::fontWithName (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
}

Fonts::Fonts()
    : TypefacePair (OrvaneFontData::satoshiRegularData, OrvaneFontData::satoshiRegularDataSize,
                    OrvaneFontData::satoshiMediumData, OrvaneFontData::satoshiMediumDataSize)
{
}
