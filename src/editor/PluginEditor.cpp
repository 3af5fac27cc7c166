#include "editor/PluginEditor.h"

#include "brand/TolvinHeader.h"
#include "brand/TolvinProductInfo.h"
#include "style/Fonts.h"
#include "style/OrvaneGUIPalette.h"
#include "style/PellithPalette.h"

#include <cmath>

namespace
{
// The design size: the faceplate is laid out at this size and scaled as a whole.
constexpr int kDesignWidth = 520;
constexpr int kDesignHeight = 420;
constexpr double kMinScale = 0.8;
constexpr double kMaxScale = 1.4;
constexpr int kTooltipDelayMs = 500;
constexpr int kTimerIntervalMs = 33;

const juce::Rectangle<int> kPresetStripBounds{ 190, 70, 140, 20 };
const juce::Rectangle<int> kUpdateBadgeBounds{ 386, 70, 118, 20 };
const juce::Rectangle<int> kDriftCardBounds{ 189, 112, 142, 166 };
const juce::Rectangle<int> kModeCardBounds{ 177, 296, 166, 104 };

// The header runs across the top, inset by this margin; its height is what is left of the top 64.
constexpr int kHeaderMargin = 12;
constexpr int kHeaderBottom = 64;
// The bypass switch sits at the header's right, ending 4 pixels inside it, centred in its height.
constexpr int kBypassWidth = 70;
constexpr int kBypassHeight = 24;
constexpr int kBypassRightInset = 62;

// Compact cards: two columns either side of the drift card, two rows each.
constexpr int kCompactLeftX = 40;
constexpr int kCompactRightX = 380;
constexpr int kCompactTopY = 100;
constexpr int kCompactBottomY = 202;
constexpr int kCompactWidth = 100;
constexpr int kCompactHeight = 88;

constexpr juce::uint8 kVeilAlpha = 0x8C; // 55 % black over everything while bypassed

// Background texture. Counts scale with the area against a reference of 952 × 560.
constexpr juce::int64 kTextureSeed = 4271;
constexpr float kTextureReferenceArea = 533120.0f;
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

const juce::String kBypassTooltip{
    "Bypasses the drift while preserving the same delay, keeping timing aligned "
    "with other tracks. Uses a short crossfade to avoid clicks."
};
const juce::String kBypassTitle{ "Bypass" };

const juce::String kBrandTitle{ "THE TOLVIN." };
const juce::String kAboutText{ "About The Tolvin" }; // the about button's tooltip and title
// The about button covers the logo with this margin left and right, and above and below.
constexpr int kAboutMarginX = 6;
constexpr int kAboutMarginY = 4;

// Update check: started on the 45th tick, about 1.5 s after the editor opens, so an editor that is
// opened and closed again at once makes no request.
constexpr int kUpdateStartTicks = 45;
const juce::String kUpdatesFolder{ "updates/" };
const juce::String kUpdateDocumentSuffix{ ".json" };
const juce::String kReleaseNotesSuffix{ "-release-notes.html" };

const juce::String kUpdateBadgeText{ "UPDATE AVAILABLE" };
const juce::String kUpdateBadgeTooltip{
    "A newer version of The Tolvin is available. Click to open The Tolvin product page in your browser; "
    "nothing is downloaded or installed automatically."
};
const juce::String kUpdateBadgeTitle{ "Update available" };
const juce::String kUpdateDescriptionStart{ "The Tolvin " };
const juce::String kUpdateDescriptionEnd{ " is available" };

constexpr juce::uint8 kBadgeRestingAlpha = 0xD1; // full pink only under the pointer
constexpr float kBadgeFontHeight = 9.0f;
constexpr float kBadgeKerning = 0.14f;

TolvinParameterCard::Config driftConfig()
{
    return { "DRIFT", Tolvin::ParamIDs::driftAmount,
             "Sets how far pitch and timing drift. The control is weighted toward fine adjustment at low "
             "settings, with stronger movement toward the top. At 0%, nothing moves." };
}

std::array<TolvinCompactCard::Config, 4> compactConfigs()
{
    return { {
        { "SPEED", Tolvin::ParamIDs::driftRateHz,
          "Sets the main drift rate, from 0.05 to 3 Hz. Flutter follows Speed. Tape also includes a separate "
          "slow wander that Speed does not control." },
        { "FLUTTER", Tolvin::ParamIDs::driftFlutter,
          "Adds a faster, irregular wobble on top of the main drift. Its rate rises with Speed and its depth "
          "follows Drift, so it has no effect at 0% Drift. Tape uses more flutter than Vinyl." },
        { "WIDTH", Tolvin::ParamIDs::driftStereo,
          "Makes the left and right channels drift differently. At 0%, both move together; at 100%, each "
          "follows its own pattern. No effect on mono tracks, and wide settings can sound phasey when summed "
          "to mono." },
        { "MIX", Tolvin::ParamIDs::driftMix,
          "Blends delayed dry with drift. Intermediate settings create chorus or flanging as the paths move "
          "in and out of phase. 0% is delayed dry; 100% is pure drift." },
    } };
}

bool isOn (const std::atomic<float>* value) noexcept
{
    return value != nullptr && value->load() >= 0.5f;
}

// Texture counts: rounded to the nearest integer, halves away from zero.
int countForArea (float perReferenceArea, float w, float h) noexcept
{
    return static_cast<int> (std::lround (perReferenceArea * w * h / kTextureReferenceArea));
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
    , driftCard (processor.apvts, driftConfig())
    , modeCard (processor.apvts, Tolvin::ParamIDs::driftMode)
    , presetStrip (processor)
{
    brandHeader = std::make_unique<OrvaneBrandHeader> (kBrandTitle);
    addAndMakeVisible (*brandHeader);

    addAndMakeVisible (driftCard);

    for (const auto& config : compactConfigs())
        compactCards.add (new TolvinCompactCard (processor.apvts, config));
    for (auto* card : compactCards)
        addAndMakeVisible (card);

    addAndMakeVisible (modeCard);

    bypassButton.setTooltip (kBypassTooltip);
    bypassButton.getProperties().set (PellithLookAndFeel::bypassStyleProperty, true);
    bypassButton.setTitle (kBypassTitle);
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

    // A click target over the painted logo: never drawn, still clickable.
    aboutButton.setButtonText ({});
    aboutButton.setClickingTogglesState (false);
    aboutButton.setAlpha (0.0f);
    aboutButton.setTooltip (kAboutText);
    aboutButton.setTitle (kAboutText);
    aboutButton.onClick = [this]
    {
        aboutOverlay.setVisible (true);
        aboutOverlay.toFront (false);
    };
    addAndMakeVisible (aboutButton);

    aboutOverlay.onClose = [this] { aboutOverlay.setVisible (false); };
    addChildComponent (aboutOverlay);

    startTimer (kTimerIntervalMs);
}

TheTolvinAudioProcessorEditor::Faceplate::~Faceplate()
{
    stopTimer();
    updateBadge.setLookAndFeel (nullptr);
    bypassButton.removeMouseListener (&bypassFocusListener);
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
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setGradientFill (juce::ColourGradient (
        PellithPalette::backgroundOuter.brighter (kBackgroundBrighten), 0.5f * w, kGradientCentreY * h,
        PellithPalette::backgroundOuter.darker (kBackgroundDarken), 0.5f * w, h, true));
    g.fillAll();

    juce::Graphics::ScopedSaveState saved (g);
    paintTexture (g);
}

void TheTolvinAudioProcessorEditor::Faceplate::paintTexture (juce::Graphics& g) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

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
        g.fillEllipse (x * w - r, y * h - r, 2.0f * r, 2.0f * r);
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

void TheTolvinAudioProcessorEditor::Faceplate::paintOverChildren (juce::Graphics& g)
{
    if (bypassFocusRingVisible)
    {
        PellithLookAndFeel::drawFocusRing (g, bypassButton.getBounds().toFloat());
    }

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

    bool ring = false;
    if (juce::Component::getCurrentlyFocusedComponent() == &bypassButton)
        ring = !bypassFocusFromMouse;
    else
        bypassFocusFromMouse = false;

    if (ring != bypassFocusRingVisible)
    {
        bypassFocusRingVisible = ring;
        repaint();
    }

    presetStrip.refreshIfNeeded();
    updateUpdateCheck();
}

//==============================================================================
OrvaneUpdate::ProductConfig TheTolvinAudioProcessorEditor::Faceplate::makeUpdateConfig()
{
    using Company = OrvaneProductInfo::Company;
    const auto product = TolvinProductInfo::product();

    // Joined as they are: the base address already ends in "/".
    OrvaneUpdate::ProductConfig config;
    config.productId = product.slug;
    config.updateUrl = product.updateUrl.isNotEmpty()
                           ? product.updateUrl
                           : Company::websiteBaseUrl + kUpdatesFolder + product.slug + kUpdateDocumentSuffix;
    config.releaseNotesUrl = product.releaseNotesUrl.isNotEmpty()
                                 ? product.releaseNotesUrl
                                 : Company::websiteBaseUrl + product.slug + kReleaseNotesSuffix;
    config.currentVersion = JucePlugin_VersionString; // the project version, as the about panel shows it
    return config;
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
        if (updateTickCount++ < kUpdateStartTicks - 1)
            return;

        // Every editor of the product calls this; the service runs its one check only once.
        updateCheckStarted = true;
        OrvaneUpdate::serviceFor (currentUpdateConfig()).startCheck();
    }

    // Polled in the same call as the start, so an outcome found by an earlier editor shows at once.
    auto& service = OrvaneUpdate::serviceFor (currentUpdateConfig());
    if (service.getState() != OrvaneUpdate::CheckState::updateAvailable)
        return;

    updateBadgeShown = true;
    updateBadge.setDescription (kUpdateDescriptionStart + service.getLatestVersion() + kUpdateDescriptionEnd);
    updateBadge.setVisible (true);
}

//==============================================================================
void TheTolvinAudioProcessorEditor::Faceplate::UpdateBadgeLookAndFeel::drawButtonBackground (
    juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
    // Nothing: the faceplate shows through, with no hover or pressed fill.
}

void TheTolvinAudioProcessorEditor::Faceplate::UpdateBadgeLookAndFeel::drawButtonText (
    juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto pink = OrvaneGUIPalette::brandPink;
    g.setColour (shouldDrawButtonAsHighlighted ? pink : pink.withAlpha (kBadgeRestingAlpha));
    g.setFont (Fonts::get().medium (kBadgeFontHeight).withExtraKerningFactor (kBadgeKerning));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}
