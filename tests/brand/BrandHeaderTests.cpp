// The brand header: where the logo goes, what is drawn, and that clicks pass through it.
#include "brand/TolvinHeader.h"
#include "common/PixelCompare.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kLogoWidth = 391; // the embedded artwork
constexpr int kLogoHeight = 99;
const juce::Rectangle<int> kHeaderSize{ 0, 0, 496, 52 }; // the faceplate's header

// Bounding box of the pixels with any opacity inside an area of an ARGB image.
juce::Rectangle<int> opaqueBounds (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (image.getBounds());
    juce::Rectangle<int> box;
    bool any = false;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (data.getPixelColour (x, y).getAlpha() > 0)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }

    return box;
}

struct LogoBoundsCase
{
    int height;
    juce::Rectangle<float> expected;
};

TEST (BrandHeader, LogoBoundsFollowTheHeightAndTheArtworksAspect)
{
    // lh = 0.55 h, lw = 391 / 99 * lh, y = h / 2 - lh / 2, x = 18:
    // 52 px: lh = 28.6, lw = 112.9556, y = 11.7.  100 px: lh = 55, lw = 217.2222, y = 22.5.
    const LogoBoundsCase cases[] = {
        { 52, { 18.0f, 11.7f, 112.9556f, 28.6f } },
        { 100, { 18.0f, 22.5f, 217.2222f, 55.0f } },
        { 0, { 18.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        OrvaneBrandHeader header ("THE TOLVIN.");
        header.setSize (496, c.height);
        const auto b = header.getLogoBounds();
        EXPECT_NEAR (b.getX(), c.expected.getX(), 1e-4);
        EXPECT_NEAR (b.getY(), c.expected.getY(), 1e-4);
        EXPECT_NEAR (b.getWidth(), c.expected.getWidth(), 1e-3);
        EXPECT_NEAR (b.getHeight(), c.expected.getHeight(), 1e-4);
    }
}

TEST (BrandHeader, CanonicalLogoIsDecodedOnceAndSharedByEveryHeader)
{
    OrvaneBrandHeader first ("A"), second ("B");
    first.setBounds (kHeaderSize);
    second.setBounds (kHeaderSize);

    const auto& image = OrvaneBrandHeader::getCanonicalLogoImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), kLogoWidth);
    EXPECT_EQ (image.getHeight(), kLogoHeight);
    EXPECT_TRUE (image.hasAlphaChannel());
    auto* const pixels = image.getPixelData();

    // Both headers paint and lay out; neither may decode a copy of its own.
    TolvinTest::snapshot (first);
    TolvinTest::snapshot (second);
    EXPECT_EQ (first.getLogoBounds(), second.getLogoBounds());
    EXPECT_EQ (&OrvaneBrandHeader::getCanonicalLogoImage(), &image);
    EXPECT_EQ (OrvaneBrandHeader::getCanonicalLogoImage().getPixelData(), pixels);
}

TEST (BrandHeader, DrawsTheLogo28PixelsHighAt18And11AndTheTitleCentred)
{
    OrvaneBrandHeader header ("THE TOLVIN.");
    header.setBounds (kHeaderSize);
    const auto image = TolvinTest::snapshot (header);

    // Left of x 140 only the logo is drawn, into (18, 11, 112, 28); the artwork's own transparent
    // margin (5 of 99 rows) leaves a pixel or two free at each edge.
    const auto logo = opaqueBounds (image, { 0, 0, 140, 52 });
    EXPECT_TRUE (juce::Rectangle<int> (18, 11, 112, 28).contains (logo)) << logo.toString();
    EXPECT_GE (logo.getHeight(), 25) << logo.toString();
    EXPECT_GE (logo.getWidth(), 100) << logo.toString();

    // The title is centred on the whole header, not on the space beside the logo.
    const auto title = opaqueBounds (image, { 140, 0, 356, 52 });
    ASSERT_FALSE (title.isEmpty());
    EXPECT_NEAR (title.getCentreX(), 248, 2);
    EXPECT_NEAR (title.getCentreY(), 26, 3);
}

TEST (BrandHeader, ZeroHeightDrawsNothingVisible)
{
    juce::Component parent;
    parent.setBounds (kHeaderSize);
    OrvaneBrandHeader header ("THE TOLVIN.");
    parent.addAndMakeVisible (header);
    header.setBounds (0, 0, 496, 0);

    const auto image = TolvinTest::snapshot (parent);
    EXPECT_TRUE (opaqueBounds (image, kHeaderSize).isEmpty());
}

TEST (BrandHeader, ClicksReachWhatLiesBelowNeverTheHeader)
{
    juce::Component parent, below;
    parent.setBounds (kHeaderSize);
    parent.setVisible (true);
    parent.addAndMakeVisible (below);
    below.setBounds (kHeaderSize);
    OrvaneBrandHeader header ("THE TOLVIN.");
    parent.addAndMakeVisible (header); // on top of below
    header.setBounds (kHeaderSize);

    for (const auto p : { juce::Point<int> (60, 26) /* logo */, juce::Point<int> (248, 26) /* title */,
                          juce::Point<int> (480, 5) })
    {
        SCOPED_TRACE (p.toString());
        EXPECT_EQ (parent.getComponentAt (p), &below);
    }
}
}
