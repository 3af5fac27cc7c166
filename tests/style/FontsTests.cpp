// The typeface holders: one face object per holder for every caller, the fallback for unusable
// font data, and the monospaced font that needs no holder.
#include "common/JuceCompat.h"
#include "style/Fonts.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST (Fonts, EveryCallerSharesOneFaceOfEachWeight)
{
    auto& fonts = Fonts::get();
    ASSERT_EQ (&fonts, &Fonts::get());

    const auto regular = fonts.getRegularTypeface();
    const auto medium = fonts.getMediumTypeface();
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (medium, nullptr);
    EXPECT_NE (regular.get(), medium.get());
    EXPECT_TRUE (regular->getName().isNotEmpty());

    // Fonts made at different sizes by different callers all draw from those two objects.
    EXPECT_EQ (Fonts::get().regular (13.0f).getTypefacePtr().get(), regular.get());
    EXPECT_EQ (Fonts::get().regular (9.0f).getTypefacePtr().get(), regular.get());
    // withExtraKerningFactor() returns an altered copy of the font, and that copy must still refer
    // to the shared face.
    EXPECT_EQ (Fonts::get().medium (10.5f).withExtraKerningFactor (0.16f).getTypefacePtr().get(),
               medium.get());
    EXPECT_EQ (Fonts::get().medium (17.0f).getTypefacePtr().get(), medium.get());
}

TEST (Fonts, FontsHaveTheAskedHeightAndNoExtras)
{
    // The kerning test above works on a copy, so a font asked for afresh must come back with zero
    // kerning, unit scale and no style flags.
    const auto font = Fonts::get().medium (10.5f);
    EXPECT_FLOAT_EQ (font.getHeight(), 10.5f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
    EXPECT_FALSE (font.isBold() || font.isItalic() || font.isUnderlined());
}

TEST (Fonts, TheMakersHolderHasItsOwnFacesFromTheSameFiles)
{
    auto& maker = OrvaneTypography::Fonts::get();
    ASSERT_EQ (&maker, &OrvaneTypography::Fonts::get());
    // Within one holder the faces are compared by pointer. Across the two holders only name and
    // style are compared, since separate face objects made from the same font data agree in those.
    EXPECT_EQ (maker.medium (14.0f).getTypefacePtr().get(), maker.getMediumTypeface().get());
    EXPECT_EQ (maker.getMediumTypeface()->getName(), Fonts::get().getMediumTypeface()->getName());
    EXPECT_EQ (maker.getMediumTypeface()->getStyle(), Fonts::get().getMediumTypeface()->getStyle());
}

TEST (Fonts, UnusableFontDataFallsBackToTheDefaultSansSerif)
{
    const char garbage[] = "this is not a font file";
    // The default sans-serif name can be a placeholder that JUCE resolves to a platform font, so
    // the expected name is read from the resolved typeface and not from the constant.
    const auto expectedName =
        JuceCompat::fontWithName (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain)
            .getTypefacePtr()
            ->getName();

    // Two kinds of bad input: bytes that are present but are no font, where sizeof also counts the
    // closing zero, and a null pointer with size 0.
    for (const auto& [data, size] : { std::pair<const void*, int>{ garbage, (int) sizeof (garbage) },
                                      std::pair<const void*, int>{ nullptr, 0 } })
    {
        const auto typeface = OrvaneTypography::createTypefaceOrDefault (data, size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), expectedName);
    }
}

// Runs in a fresh process, where nothing has made the holder yet.
TEST (FontsDeathTest, MonospaceNeedsNoHolder)
{
    // The threadsafe style starts the test program again for the child. A plain fork would inherit
    // any holder that earlier tests had already made in this process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The child can report back only through its exit code, so the checks are folded into one
    // flag: 0 when they all hold, 1 otherwise.
    EXPECT_EXIT (
        {
            const auto font = Fonts::monospace (12.5f);
            const auto ok = font.getTypefaceName() == juce::Font::getDefaultMonospacedFontName() &&
                            font.getHeight() == 12.5f && !font.isBold() && !font.isItalic() &&
                            font.getTypefacePtr() != nullptr;
            std::_Exit (ok ? 0 : 1); // skips static teardown while the framework is still up
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (Fonts, MonospaceIsNeverAnEmbeddedFace)
{
    const auto typeface = Fonts::monospace (11.0f).getTypefacePtr();
    // Pointers are compared because the question is whether the embedded face objects are reused,
    // whatever name the monospaced font has on the platform.
    EXPECT_NE (typeface.get(), Fonts::get().getRegularTypeface().get());
    EXPECT_NE (typeface.get(), Fonts::get().getMediumTypeface().get());
}
