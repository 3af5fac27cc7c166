#include "editor/FaceplateBackground.h"

#include "style/PellithPalette.h"
#include "style/Shapes.h"

#include <cmath>

namespace
{
// Texture counts scale with the area against kTextureReferenceArea.
constexpr juce::int64 kTextureSeed = 4271;
constexpr float kTextureReferenceArea = 952.0f * 560.0f;
constexpr float kSpecksPerReferenceArea = 130.0f;
constexpr float kScratchesPerReferenceArea = 4.0f;
constexpr float kBackgroundBrighten = 0.06f;
constexpr float kBackgroundDarken = 0.15f;
constexpr float kGradientCentreY = -0.1f; // as a fraction of the height: above the top edge
const juce::Colour kSpeckColour{ 0xffe6ffff };
const juce::Colour kScratchColour{ 0x08e6ffff };
constexpr float kScratchEdgeBand = 0.22f; // scratches start in the outer 22 % of the width
constexpr float kScratchMinLength = 34.0f;
constexpr float kScratchLengthRange = 66.0f;
constexpr float kScratchThickness = 0.6f;

// Texture counts: rounded to the nearest integer, halves away from zero.
int countForArea (float perReferenceArea, float w, float h) noexcept
{
    return static_cast<int> (std::lround (perReferenceArea * w * h / kTextureReferenceArea));
}

void paintTexture (juce::Graphics& g, float w, float h)
{
    // Seeded anew on every paint, so the texture never changes. The draw order below is part of it.
    juce::Random random (kTextureSeed);

    const auto specks = countForArea (kSpecksPerReferenceArea, w, h);
    for (int i = 0; i < specks; ++i)
    {
        const auto x = random.nextFloat();
        const auto y = random.nextFloat();
        const auto s = random.nextFloat();
        const auto a = random.nextFloat();

        // Specks are fainter towards the centre: 0 there, 1 at the edges.
        const auto edge = 2.0f * juce::jmax (std::abs (x - 0.5f), std::abs (y - 0.5f));
        const auto opacity = (0.05f + 0.07f * a) * (0.45f + 0.55f * edge);
        const auto r = 0.9f + 1.5f * s;

        g.setColour (kSpeckColour.withAlpha (opacity));
        g.fillEllipse (Shapes::circle ({ x * w, y * h }, r));
    }

    const auto scratches = juce::jmax (1, countForArea (kScratchesPerReferenceArea, w, h));
    for (int i = 0; i < scratches; ++i)
    {
        g.setColour (kScratchColour);

        const auto fromLeft = random.nextBool();
        const auto f1 = random.nextFloat();
        const auto f2 = random.nextFloat();
        const auto f3 = random.nextFloat();
        const auto f4 = random.nextFloat();

        const auto x0 =
            w * (fromLeft ? kScratchEdgeBand * f1 : 1.0f - kScratchEdgeBand + kScratchEdgeBand * f1);
        const auto y0 = h * f2;
        const auto angle = f3 * juce::MathConstants<float>::twoPi;
        const auto length = kScratchMinLength + kScratchLengthRange * f4;

        g.drawLine (x0, y0, x0 + length * std::cos (angle), y0 + length * std::sin (angle),
                    kScratchThickness);
    }
}
}

namespace Tolvin
{
void paintFaceplateBackground (juce::Graphics& g, int width, int height)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setGradientFill (juce::ColourGradient (
        PellithPalette::backgroundOuter.brighter (kBackgroundBrighten), 0.5f * w, kGradientCentreY * h,
        PellithPalette::backgroundOuter.darker (kBackgroundDarken), 0.5f * w, h, true));
    g.fillAll();

    juce::Graphics::ScopedSaveState saved (g);
    paintTexture (g, w, h);
}
}
