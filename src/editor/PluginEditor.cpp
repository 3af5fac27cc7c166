#include "editor/PluginEditor.h"

#include "brand/TolvinHeader.h"
#include "brand/TolvinProductInfo.h"
#include "controls/PollInterval.h"
#include "editor/DesktopScale.h"
#include "editor/FaceplateBackground.h"
#include "editor/FocusRing.h"
#include "editor/UpdateConfig.h"
#include "style/InvisibleTarget.h"
#include "style/PellithPalette.h"

namespace
{
// The design size: the faceplate is laid out at this size and scaled as a whole.
constexpr int kDesignWidth = 520;
constexpr int kDesignHeight = 420;
constexpr double kMinScale = 0.8;
constexpr double kMaxScale = 1.4;
constexpr int kTooltipDelayMs = 500;

const juce::Rectangle<int> kPresetStripBounds{ 190, 70, 140, 20 };
const juce::Rectangle<int> kUpdateBadgeBounds{ 386, 70, 118, 20 };
const juce::Rectangle<int> kDriftCardBounds{ 189, 112, 142, 166 };
const juce::Rectangle<int> kModeCardBounds{ 177, 296, 166, 104 };

// The header runs across the top, inset by this margin; its height is what is left above
// kHeaderBottom.
constexpr int kHeaderMargin = 12;
constexpr int kHeaderBottom = 64;
// The bypass switch sits at the header's right, ending kBypassHeaderInset pixels inside it, centred
// in its height. Its x is taken from the header's width, which starts kHeaderMargin in.
constexpr int kBypassWidth = 70;
constexpr int kBypassHeight = 24;
constexpr int kBypassHeaderInset = 4;
constexpr int kBypassRightInset = kBypassWidth + kBypassHeaderInset - kHeaderMargin;

// Compact cards: two columns either side of the drift card, two rows each.
constexpr int kCompactLeftX = 40;
constexpr int kCompactRightX = 380;
constexpr int kCompactTopY = 100;
constexpr int kCompactBottomY = 202;
constexpr int kCompactWidth = 100;
constexpr int kCompactHeight = 88;

constexpr juce::uint8 kVeilAlpha = 0x8C; // 55 % black over everything while bypassed

const juce::String kBrandTitle{ "THE TOLVIN." };
const juce::String kAboutText{ "About The Tolvin" }; // the about button's tooltip and title
const juce::String kAboutDescription{ "Shows the version, the maker and the support addresses." };
// The about button covers the logo with this margin left and right, and above and below.
constexpr int kAboutMarginX = 6;
constexpr int kAboutMarginY = 4;

const juce::String kUpdateBadgeText{ "UPDATE AVAILABLE" };
const juce::String kUpdateBadgeTooltip{
    "A newer version of The Tolvin is available. Click to open The Tolvin product page in your browser; "
    "nothing is downloaded or installed automatically."
};
const juce::String kUpdateBadgeTitle{ "Update available" };
const juce::String kUpdateDescriptionStart{ "The Tolvin " };
const juce::String kUpdateDescriptionEnd{ " is available" };

// A card's caption is its parameter's name in capitals; its tooltip is the parameter's.
TolvinKnobCard::Config cardConfig (Tolvin::ParamIndex index)
{
    return { Tolvin::nameOf (index).toUpperCase(), Tolvin::idOf (index), Tolvin::tooltipOf (index) };
}

// The compact cards, left column then right, top to bottom.
constexpr Tolvin::ParamIndex kCompactCardParameters[] = {
    Tolvin::ParamIndex::speed, Tolvin::ParamIndex::flutter, Tolvin::ParamIndex::width, Tolvin::ParamIndex::mix
};

bool isOn (const std::atomic<float>* value) noexcept
{
    return value != nullptr && Tolvin::isOn (value->load());
}
}

//==============================================================================
TheTolvinAudioProcessorEditor::TheTolvinAudioProcessorEditor (TheTolvinAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
    , faceplate (p)
    , tooltipWindow (this, kTooltipDelayMs)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (faceplate);
    tooltipWindow.shouldShowTips = [this] { return faceplate.tooltipsEnabled.load(); };

    setResizable (true, true);
    setResizeLimits (
        juce::roundToInt (kDesignWidth * kMinScale), juce::roundToInt (kDesignHeight * kMinScale),
        juce::roundToInt (kDesignWidth * kMaxScale), juce::roundToInt (kDesignHeight * kMaxScale));
    getConstrainer()->setFixedAspectRatio (static_cast<double> (kDesignWidth) / kDesignHeight);
    setSize (kDesignWidth, kDesignHeight);

    // The desktop's scale, over the user's own size; a host that gives its scale replaces it.
    if (const auto desktopScale = Tolvin::editorDesktopScale (p.wrapperType); desktopScale != 1.0f)
        setScaleFactor (desktopScale);
}

TheTolvinAudioProcessorEditor::~TheTolvinAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void TheTolvinAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (PellithPalette::backgroundOuter);
}

void TheTolvinAudioProcessorEditor::resized()
{
    // One factor from the width scales both axes; the fixed aspect ratio keeps the height in step.
    faceplate.setBounds (0, 0, kDesignWidth, kDesignHeight);
    faceplate.setTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / kDesignWidth));
}

//==============================================================================
TheTolvinAudioProcessorEditor::Faceplate::Faceplate (TheTolvinAudioProcessor& p)
    : processor (p)
    , driftCard (processor.apvts, cardConfig (Tolvin::ParamIndex::drift))
    , modeCard (processor.apvts, Tolvin::ParamIDs::driftMode)
    , presetStrip (processor)
{
    brandHeader = std::make_unique<OrvaneBrandHeader> (kBrandTitle);
    addAndMakeVisible (*brandHeader);

    addAndMakeVisible (driftCard);

    for (const auto index : kCompactCardParameters)
        compactCards.add (new TolvinCompactCard (processor.apvts, cardConfig (index)));
    for (auto* card : compactCards)
        addAndMakeVisible (card);

    addAndMakeVisible (modeCard);

    bypassButton.setTooltip (Tolvin::tooltipOf (Tolvin::ParamIndex::bypass));
    bypassButton.getProperties().set (PellithLookAndFeel::bypassStyleProperty, true);
    bypassButton.setTitle (Tolvin::nameOf (Tolvin::ParamIndex::bypass));
    bypassButton.setDescription (Tolvin::tooltipOf (Tolvin::ParamIndex::bypass));
    addAndMakeVisible (bypassButton);
    bypassButton.addMouseListener (&bypassFocusListener, false);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.apvts, Tolvin::ParamIDs::bypass, bypassButton);
    bypassValue = processor.apvts.getRawParameterValue (Tolvin::ParamIDs::bypass);
    bypassed = isOn (bypassValue);

    addAndMakeVisible (presetStrip);

    updateBadge.setLookAndFeel (&updateBadgeLookAndFeel);
    updateBadge.setButtonText (kUpdateBadgeText);
    updateBadge.setTooltip (kUpdateBadgeTooltip);
    updateBadge.setTitle (kUpdateBadgeTitle);
    updateBadge.onClick = [this]
    {
        if (openUrl)
            openUrl (juce::URL (currentUpdateConfig().releaseNotesUrl));
    };
    addChildComponent (updateBadge);

    // A click target over the painted logo.
    InvisibleTarget::makeInvisible (aboutButton);
    aboutButton.setTooltip (kAboutText);
    aboutButton.setTitle (kAboutText);
    aboutButton.setDescription (kAboutDescription);
    aboutButton.onClick = [this]
    {
        aboutOverlay.setVisible (true);
        aboutOverlay.toFront (false);
    };
    addAndMakeVisible (aboutButton);

    aboutButton.addMouseListener (&aboutFocusListener, false);
    aboutButton.onFocus = [this] (bool byMouseClick) { aboutFocusFromMouse = byMouseClick; };

    aboutOverlay.onClose = [this] { aboutOverlay.setVisible (false); };
    addChildComponent (aboutOverlay);

    setFocusOrder();

    startTimer (Tolvin::kPollIntervalMs);
}

TheTolvinAudioProcessorEditor::Faceplate::~Faceplate()
{
    stopTimer();
    updateBadge.setLookAndFeel (nullptr);
    bypassButton.removeMouseListener (&bypassFocusListener);
    aboutButton.removeMouseListener (&aboutFocusListener);
}

void TheTolvinAudioProcessorEditor::Faceplate::setFocusOrder()
{
    // The header, the strip (and the badge beside it when shown), the knobs column by column (left,
    // centre, right), then the mode card.
    const std::initializer_list<juce::Component*> order{
        &aboutButton,    &bypassButton, &presetStrip,    &updateBadge,    compactCards[0],
        compactCards[1], &driftCard,    compactCards[2], compactCards[3], &modeCard,
    };
    int position = 1; // 0 means no place of its own
    for (auto* component : order)
        component->setExplicitFocusOrder (position++);
}

void TheTolvinAudioProcessorEditor::Faceplate::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const juce::Rectangle<int> headerArea (kHeaderMargin, kHeaderMargin,
                                           juce::jmax (0, w - 2 * kHeaderMargin),
                                           juce::jmax (0, juce::jmin (h, kHeaderBottom) - kHeaderMargin));

    if (brandHeader != nullptr)
        brandHeader->setBounds (headerArea);

    bypassButton.setBounds (headerArea.getWidth() - kBypassRightInset,
                            (headerArea.getHeight() - kBypassHeight) / 2 + kHeaderMargin, kBypassWidth,
                            kBypassHeight);
    presetStrip.setBounds (kPresetStripBounds);
    updateBadge.setBounds (kUpdateBadgeBounds);
    driftCard.setBounds (kDriftCardBounds);

    for (int i = 0; i < compactCards.size(); ++i)
    {
        const auto x = i < 2 ? kCompactLeftX : kCompactRightX;
        const auto y = i % 2 == 0 ? kCompactTopY : kCompactBottomY;
        compactCards[i]->setBounds (x, y, kCompactWidth, kCompactHeight);
    }

    modeCard.setBounds (kModeCardBounds);
    aboutButton.setBounds (aboutButtonBounds (headerArea.getPosition()));
    aboutOverlay.setBounds (0, 0, w, h);
}

juce::Rectangle<int>
TheTolvinAudioProcessorEditor::Faceplate::aboutButtonBounds (juce::Point<int> headerOffset) const
{
    // Without a header or a logo the rectangle is empty and the button shrinks to its margins.
    juce::Rectangle<float> logo;
    if (auto* header = dynamic_cast<OrvaneBrandHeader*> (brandHeader.get()))
        logo = header->getLogoBounds();

    logo += headerOffset.toFloat();
    const juce::Rectangle<int> truncated (static_cast<int> (logo.getX()), static_cast<int> (logo.getY()),
                                          static_cast<int> (logo.getWidth()),
                                          static_cast<int> (logo.getHeight()));
    return truncated.expanded (kAboutMarginX, kAboutMarginY);
}

void TheTolvinAudioProcessorEditor::Faceplate::paint (juce::Graphics& g)
{
    Tolvin::paintFaceplateBackground (g, getWidth(), getHeight());
}

void TheTolvinAudioProcessorEditor::Faceplate::paintOverChildren (juce::Graphics& g)
{
    if (bypassFocusRingVisible)
    {
        PellithLookAndFeel::drawFocusRing (g, bypassButton.getBounds().toFloat());
    }
    if (aboutFocusRingVisible)
        PellithLookAndFeel::drawFocusRing (g, aboutButton.getBounds().toFloat());

    // The veil lies over every child, so the whole faceplate reads as inactive.
    if (bypassed)
    {
        g.setColour (juce::Colours::black.withAlpha (kVeilAlpha));
        g.fillRect (getLocalBounds());
    }
}

void TheTolvinAudioProcessorEditor::Faceplate::timerCallback()
{
    // Host, automation and the switch all end in the parameter, so polling it catches every source.
    const auto now = isOn (bypassValue);
    if (now != bypassed)
    {
        bypassed = now;
        repaint();
    }

    const auto bypassRingChanged =
        followFocusRing (bypassButton, bypassFocusFromMouse, bypassFocusRingVisible);
    const auto aboutRingChanged = followFocusRing (aboutButton, aboutFocusFromMouse, aboutFocusRingVisible);
    if (bypassRingChanged || aboutRingChanged)
        repaint();

    presetStrip.refreshIfNeeded();
    updateUpdateCheck();
}

//==============================================================================
OrvaneUpdate::ProductConfig TheTolvinAudioProcessorEditor::Faceplate::makeUpdateConfig()
{
    // The project version, as the about panel shows it.
    return Tolvin::updateConfigFor (TolvinProductInfo::product(), JucePlugin_VersionString);
}

OrvaneUpdate::ProductConfig TheTolvinAudioProcessorEditor::Faceplate::currentUpdateConfig() const
{
    return updateConfigSource ? updateConfigSource() : makeUpdateConfig();
}

void TheTolvinAudioProcessorEditor::Faceplate::updateUpdateCheck()
{
    if (updateBadgeShown)
        return;

    if (!updateCheckStarted)
    {
        if (updateTickCount++ < Faceplate::kUpdateStartTicks - 1)
            return;

        // Every editor of the product calls this; the service runs its one check only once.
        updateCheckStarted = true;
        updateServices->serviceFor (currentUpdateConfig()).startCheck();
    }

    // Polled in the same call as the start, so an outcome found by an earlier editor shows at once.
    auto& service = updateServices->serviceFor (currentUpdateConfig());
    if (service.getState() != OrvaneUpdate::CheckState::updateAvailable)
        return;

    updateBadgeShown = true;
    updateBadge.setDescription (kUpdateDescriptionStart + service.getLatestVersion() + kUpdateDescriptionEnd);
    updateBadge.setVisible (true);
}
