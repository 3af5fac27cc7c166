/*
 * Paints a logo and a centred title on one strip. paint() and getLogoBounds() both ask
 * chosenLogo() for the image, so the reported area and the drawn picture follow the same choice.
 */
#include "brand/TolvinHeader.h"

#include "OrvaneCoreLogoData.h"
#include "style/OrvaneGUIPalette.h"
#include "style/OrvaneTypography.h"

namespace
{
constexpr float kLogoLeft = 18.0f;
constexpr float kLogoHeightShare = 0.55f; // of the header's height
constexpr float kTitleHeight = 24.0f;
constexpr float kTitleKerning = 0.08f;
}

OrvaneBrandHeader::OrvaneBrandHeader (const juce::String& titleText)
    : title (titleText)
{
    setInterceptsMouseClicks (false, false);
}

OrvaneBrandHeader::~OrvaneBrandHeader() = default;

const juce::Image& OrvaneBrandHeader::getCanonicalLogoImage()
{
    // Decoded once; a failed decode is kept as well and not tried again.
    static const juce::Image image = juce::ImageFileFormat::loadFrom (
        OrvaneCoreLogoData::pngData, static_cast<size_t> (OrvaneCoreLogoData::pngDataSize));
    return image;
}

const juce::Image& OrvaneBrandHeader::chosenLogo() const
{
    return logo.isValid() ? logo : getCanonicalLogoImage();
}

juce::Rectangle<float> OrvaneBrandHeader::getLogoBounds() const
{
    const auto& image = chosenLogo();

    // Also protects the aspect ratio below from dividing by a zero image height.
    if (!image.isValid())
        return {};

    const auto h = static_cast<float> (getHeight());
    const auto logoHeight = kLogoHeightShare * h;
    const auto aspect = static_cast<float> (image.getWidth()) / static_cast<float> (image.getHeight());
    // In a header 100 high, a 2:1 image is 55 high and 110 wide, with its top at 22.5.
    return { kLogoLeft, 0.5f * h - 0.5f * logoHeight, aspect * logoHeight, logoHeight };
}

void OrvaneBrandHeader::paint (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved (g);
    const auto& image = chosenLogo();

    if (image.isValid())
    {
        // The casts drop fractions, so a top of 22.5 is drawn at 22.
        const auto b = getLogoBounds();
        g.setColour (juce::Colours::white); // opaque, so the image keeps its own alpha
        g.drawImage (image, static_cast<int> (b.getX()), static_cast<int> (b.getY()),
                     static_cast<int> (b.getWidth()), static_cast<int> (b.getHeight()), 0, 0,
                     image.getWidth(), image.getHeight());
    }

    g.setColour (OrvaneGUIPalette::textPrimary);
    // Kerning is a share of the font height: 0.08 * 24 adds about 1.9 pixels per letter.
    g.setFont (OrvaneTypography::Fonts::get().medium (kTitleHeight).withExtraKerningFactor (kTitleKerning));
    g.drawText (title, getLocalBounds().toFloat(), juce::Justification::centred, true);
}
