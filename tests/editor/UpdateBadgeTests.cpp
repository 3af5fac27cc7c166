// The update badge as the faceplate builds and draws it, and the update configuration it uses.
// How the badge follows the update check is tested against a loopback server in
// tests/update/UpdateBadgeCheckTests.cpp.
#include "brand/OrvaneProductInfo.h"
#include "brand/TolvinProductInfo.h"
#include "common/PixelCompare.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "style/Fonts.h"
#include "style/OrvaneGUIPalette.h"

#include <gtest/gtest.h>

namespace
{
using Editor = TheTolvinAudioProcessorEditor;
using Faceplate = Editor::Faceplate;

constexpr float kSnapshotScale = 4.0f; // large enough that glyph stems cover whole pixels

struct BadgeFixture : ::testing::Test
{
    TheTolvinAudioProcessor processor;
    Editor editor{ processor };
    Faceplate& faceplate = editor.getFaceplate();
    juce::TextButton& badge = faceplate.getUpdateBadge();
};

TEST (UpdateConfig, NamesThisProductAndBuildsItsAddressesFromTheCompanyBase)
{
    const auto base = OrvaneProductInfo::Company::websiteBaseUrl;
    ASSERT_TRUE (base.endsWith ("/"));

    const auto config = Faceplate::makeUpdateConfig();

    EXPECT_EQ (config.productId, "the-tolvin");
    // Joined as they are: no slash added or removed.
    EXPECT_EQ (config.updateUrl, base + "updates/the-tolvin.json");
    EXPECT_EQ (config.releaseNotesUrl, base + "the-tolvin-release-notes.html");
    // The running version is the one the about panel shows, and a version the check can read.
    EXPECT_EQ (config.currentVersion, JucePlugin_VersionString);
    EXPECT_EQ (config.currentVersion, TolvinProductInfo::aboutContent().version);
    EXPECT_TRUE (OrvaneUpdate::parseVersion (config.currentVersion).has_value());
}

TEST_F (BadgeFixture, StartsHiddenWithItsTexts)
{
    EXPECT_FALSE (badge.isVisible());
    EXPECT_EQ (badge.getButtonText(), "UPDATE AVAILABLE");
    EXPECT_EQ (badge.getTooltip(),
               "A newer version of The Tolvin is available. Click to open The Tolvin product page in your "
               "browser; nothing is downloaded or installed automatically.");
    EXPECT_EQ (badge.getTitle(), "Update available");
    EXPECT_TRUE (badge.getDescription().isEmpty()); // named only once a version is known
    EXPECT_NE (dynamic_cast<Faceplate::UpdateBadgeLookAndFeel*> (&badge.getLookAndFeel()), nullptr);
}

// ---------------------------------------------------------------------------------------------
// What a snapshot of the badge holds: the box around every pixel drawn, and the strongest alpha.
struct Ink
{
    juce::Rectangle<int> box;
    juce::uint8 maxAlpha = 0;
    juce::Colour strongest;
};

Ink inkOf (const juce::Image& image)
{
    Ink ink;
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() == 0)
                continue;
            left = juce::jmin (left, x);
            right = juce::jmax (right, x);
            top = juce::jmin (top, y);
            bottom = juce::jmax (bottom, y);
            if (pixel.getAlpha() > ink.maxAlpha)
            {
                ink.maxAlpha = pixel.getAlpha();
                ink.strongest = pixel;
            }
        }
    if (right >= 0)
        ink.box = { left, top, right - left + 1, bottom - top + 1 };
    return ink;
}

juce::Image badgeSnapshot (juce::TextButton& badge)
{
    return TolvinTest::snapshot (badge, kSnapshotScale);
}

TEST_F (BadgeFixture, DrawsOnlyItsTextInPinkBrighterUnderThePointer)
{
    struct Case
    {
        juce::Button::ButtonState state;
        juce::uint8 alpha; // of the text colour
    };
    const Case cases[] = {
        { juce::Button::buttonNormal, 0xD1 },
        { juce::Button::buttonOver, 0xFF },
        { juce::Button::buttonDown, 0xFF }, // a press is drawn as the hover
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.state));
        badge.setState (c.state);
        const auto ink = inkOf (badgeSnapshot (badge));

        ASSERT_FALSE (ink.box.isEmpty());
        // Fully covered pixels show the text colour itself; everything else is uncovered or edge.
        EXPECT_NEAR (ink.maxAlpha, c.alpha, 1);
        const auto pink = OrvaneGUIPalette::brandPink;
        EXPECT_NEAR (ink.strongest.getRed(), pink.getRed(), 2);
        EXPECT_NEAR (ink.strongest.getGreen(), pink.getGreen(), 2);
        EXPECT_NEAR (ink.strongest.getBlue(), pink.getBlue(), 2);
        // No fill: a pixel off the text stays clear (the corners lie outside any glyph).
        const auto image = badgeSnapshot (badge);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1).getAlpha(), 0);
    }
    badge.setState (juce::Button::buttonNormal);
}

TEST_F (BadgeFixture, CentresTheWholeTextInItsFontWithItsKerning)
{
    const auto ink = inkOf (badgeSnapshot (badge));
    ASSERT_FALSE (ink.box.isEmpty());
    const auto box = ink.box.toFloat() / kSnapshotScale;

    // The medium face at kBadgeFontHeight, letters spread by kBadgeKerning of the height (both in
    // UpdateBadgeLookAndFeel.cpp): without the spreading the text would be about 16 letters ×
    // kBadgeKerning × kBadgeFontHeight = 20 px narrower. The ink misses only the side bearings.
    const auto font = Fonts::get().medium (9.0f).withExtraKerningFactor (0.14f);
    const auto advance = font.getStringWidthFloat ("UPDATE AVAILABLE");
    EXPECT_NEAR (box.getWidth(), advance, 3.0f);
    EXPECT_LT (box.getWidth(), static_cast<float> (badge.getWidth())); // no ellipsis needed or drawn

    // Centred in both directions; the trailing letter spacing shifts the ink by half a spacing.
    EXPECT_NEAR (box.getCentreX(), static_cast<float> (badge.getWidth()) / 2.0f, 1.5f);
    EXPECT_NEAR (box.getCentreY(), static_cast<float> (badge.getHeight()) / 2.0f, 1.5f);
}
}
