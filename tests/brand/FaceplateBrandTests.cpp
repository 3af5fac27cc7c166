// The brand header, the about button over its logo and the about overlay as they sit on the
// faceplate, driven with real mouse events through a headless window.
#include "brand/TolvinHeader.h"
#include "common/HeadlessUi.h"
#include "common/PixelCompare.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Editor = TheTolvinAudioProcessorEditor;

// Faceplate points. The logo's centre: header offset 12 + logo (18, 11.7, 112.96, 28.6) centre.
const juce::Point<int> kLogoCentre{ 86, 38 };
const juce::Point<int> kHeaderTitle{ 300, 38 };
const juce::Point<int> kDimmedArea{ 10, 200 };
const juce::Point<int> kEmptySpotOfCard{ 260, 100 };
const juce::Point<int> kCloseButton{ 260, 330 };
const juce::Point<int> kTooltipSwitch{ 260, 300 };
const juce::Point<int> kCardProbe{ 100, 100 };

// An editor at a given width in a headless window. The overlay is asked where the mouse is, and
// without a display only the test knows: it answers with the last click.
struct OpenEditor
{
    explicit OpenEditor (int width = 520)
    {
        editor.setSize (width, juce::roundToInt (width * 420.0 / 520.0));
        window = std::make_unique<TolvinTest::HeadlessWindow> (editor);
        overlay.getMouseScreenPosition = [this] { return mouse; };
    }

    void click (juce::Point<int> onFaceplate)
    {
        const auto inWindow = window->getLocalPoint (&faceplate, onFaceplate.toFloat());
        mouse = window->localPointToGlobal (inWindow);
        window->click (inWindow);
    }

    TheTolvinAudioProcessor processor;
    Editor editor{ processor };
    Editor::Faceplate& faceplate = editor.getFaceplate();
    Tolvin::TolvinAboutOverlay& overlay = faceplate.getAboutOverlay();
    std::unique_ptr<TolvinTest::HeadlessWindow> window;
    juce::Point<float> mouse;
};

bool isWithin (juce::Component* hit, juce::Component& c)
{
    return hit == &c || c.isParentOf (hit);
}

TEST (FaceplateBrand, AboutButtonCoversTheLogoWithAMargin)
{
    OpenEditor e;
    auto* header = dynamic_cast<OrvaneBrandHeader*> (e.faceplate.getBrandHeader());
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->getBounds(), juce::Rectangle<int> (12, 12, 496, 52));

    // Logo (18, 11.7, 112.96, 28.6) moved by the header's (12, 12) and truncated: (30, 23, 112, 28);
    // widened by 6 left and right and 4 above and below.
    auto& about = e.faceplate.getAboutButton();
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (24, 19, 124, 36));
    EXPECT_TRUE (
        about.getBounds().toFloat().contains (header->getLogoBounds() + header->getPosition().toFloat()));

    EXPECT_TRUE (about.getButtonText().isEmpty());
    EXPECT_EQ (about.getAlpha(), 0.0f);
    EXPECT_FALSE (about.getClickingTogglesState());
    EXPECT_EQ (about.getTooltip(), "About The Tolvin");
    EXPECT_EQ (about.getTitle(), "About The Tolvin");
}

TEST (FaceplateBrand, HeaderTakesNoClicksOutsideTheAboutButton)
{
    OpenEditor e;
    EXPECT_EQ (e.faceplate.getComponentAt (kHeaderTitle), &e.faceplate);
    EXPECT_EQ (e.faceplate.getComponentAt (kLogoCentre), &e.faceplate.getAboutButton());

    e.click (kHeaderTitle);
    EXPECT_FALSE (e.overlay.isVisible());
}

TEST (FaceplateBrand, ClickOnTheLogoOpensTheOverlayAboveEveryControlAtEveryScale)
{
    for (const int width : { 416, 520, 728 })
    {
        SCOPED_TRACE (width);
        OpenEditor e (width);
        EXPECT_FALSE (e.overlay.isVisible()); // every editor opens with it closed

        e.click (kLogoCentre);

        ASSERT_TRUE (e.overlay.isVisible());
        EXPECT_EQ (e.faceplate.getChildComponent (e.faceplate.getNumChildComponents() - 1), &e.overlay);
        EXPECT_EQ (e.overlay.getBounds(), e.faceplate.getLocalBounds());
        // Where the drift card, the bypass switch and the logo were, the overlay now takes the click.
        for (const auto p : { juce::Point<int> (260, 200), juce::Point<int> (460, 38), kLogoCentre })
            EXPECT_TRUE (isWithin (e.faceplate.getComponentAt (p), e.overlay)) << p.toString();
    }
}

TEST (FaceplateBrand, OverlayClosesFromOutsideTheCardAndFromCloseButNotFromInside)
{
    OpenEditor e (728); // scaled by 1.4: the overlay judges clicks in its own coordinates

    e.click (kLogoCentre);
    ASSERT_TRUE (e.overlay.isVisible());
    e.click (kEmptySpotOfCard);
    EXPECT_TRUE (e.overlay.isVisible());
    e.click (kDimmedArea);
    EXPECT_FALSE (e.overlay.isVisible());

    e.click (kLogoCentre);
    ASSERT_TRUE (e.overlay.isVisible());
    e.click (kCloseButton);
    EXPECT_FALSE (e.overlay.isVisible());
}

TEST (FaceplateBrand, TooltipsOffInTheOverlaySilenceEveryTooltipOfTheEditor)
{
    OpenEditor e;
    auto& tips = e.editor.getTooltipWindow();

    // Every tip of the editor, the overlay's own included, is shown by the editor's one tooltip
    // window, so its gate decides for all of them. (Headless, the framework itself never shows a
    // tip: there is no foreground application. The gate is what can be observed.)
    int tooltipWindows = 0;
    TolvinTest::forEachDescendant (
        e.editor, [&] (juce::Component& c)
        { tooltipWindows += dynamic_cast<juce::TooltipWindow*> (&c) != nullptr ? 1 : 0; });
    EXPECT_EQ (tooltipWindows, 1);
    EXPECT_TRUE (e.editor.isParentOf (&e.overlay));
    ASSERT_TRUE (static_cast<bool> (tips.shouldShowTips));
    EXPECT_TRUE (tips.shouldShowTips());

    e.click (kLogoCentre);
    ASSERT_TRUE (e.overlay.isVisible());
    e.click (kTooltipSwitch);
    EXPECT_FALSE (e.faceplate.tooltipsEnabled.load());
    EXPECT_FALSE (tips.shouldShowTips());
    EXPECT_TRUE (tips.getTipFor (e.faceplate.getAboutButton()).isEmpty());

    // Closed and opened again, the switch shows the setting; turned back on, the gate opens.
    e.click (kCloseButton);
    e.click (kLogoCentre);
    auto* toggle = TolvinTest::findDescendant<juce::ToggleButton> (
        e.overlay, [] (juce::ToggleButton& b) { return b.getTitle() == "Show tooltips"; });
    ASSERT_NE (toggle, nullptr);
    EXPECT_FALSE (toggle->getToggleState());
    e.click (kTooltipSwitch);
    EXPECT_TRUE (e.faceplate.tooltipsEnabled.load());
    EXPECT_TRUE (tips.shouldShowTips());
}

TEST (FaceplateBrand, BypassVeilDarkensTheOpenOverlay)
{
    OpenEditor e;
    e.click (kLogoCentre);
    const auto open = TolvinTest::snapshot (e.faceplate).getPixelAt (kCardProbe.x, kCardProbe.y);

    e.processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    e.faceplate.timerCallback();
    const auto veiled = TolvinTest::snapshot (e.faceplate).getPixelAt (kCardProbe.x, kCardProbe.y);

    EXPECT_TRUE (e.overlay.isVisible());
    EXPECT_LT (veiled.getBrightness(), open.getBrightness());
}
}
