/*
 * Lays out and paints a card from one table of rows: resized() walks the table to place invisible
 * buttons, and paint() walks it again to draw the texts they cover. rowTexts() pairs texts with
 * rows by index, so the table and the text list must change together. The texts come from the
 * record kept by content() and from the company strings. Clicks leave through std::function
 * members, so the owner decides what closing does and the browser call can be replaced. The
 * tooltip switch writes straight to the atomic flag given to the constructor.
 */
#include "brand/TolvinAboutOverlay.h"

#include "brand/TolvinProductInfo.h"
#include "style/Fonts.h"
#include "style/InvisibleTarget.h"
#include "style/PellithPalette.h"

#include <array>

namespace
{
constexpr int kPanelWidth = 340;
constexpr int kPanelHeight = 268;
constexpr int kPanelInsetX = 22;
constexpr int kPanelInsetY = 18;
constexpr float kPanelCorner = 6.0f;
constexpr int kCloseWidth = 80;
constexpr int kCloseHeight = 24;
constexpr int kCloseBottomGap = 6;
// Relative to the card's top left corner: x = (340 - 80) / 2 = 130, y = 268 - 24 - 6 = 238.
// resized() shifts it to where the card sits.
const juce::Rectangle<int> kCloseButtonInPanel{ (kPanelWidth - kCloseWidth) / 2,
                                                kPanelHeight - kCloseHeight - kCloseBottomGap, kCloseWidth,
                                                kCloseHeight };

// Alpha 0xB8 is 184 of 255, about 72 % opaque, so what lies behind stays faintly visible.
const juce::Colour kBackdropColour = juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xB8));

constexpr int kToggleRowHeight = 24; // below the painted rows
constexpr int kLineThickness = 1;

enum class Face
{
    regular,
    medium
};

// A dividing line is painted just under its row, on the first pixel row of whatever follows.
enum class Line
{
    none,
    belowRow
};

// The invisible button over a row's text, if any.
enum class Link
{
    none,
    website,
    productPage,
    email
};

// The colour is held by address and read only when painting, so the table does not depend on the
// palette being initialised before it.
struct PaintRow
{
    int height;
    const juce::Colour* colour; // null: a gap
    Face face;
    float fontHeight;
    Line line;
    Link link;
};

// What paint() draws, top to bottom; the texts follow in the same order (see rowTexts). resized()
// walks the same rows to place the links and the switch below them, but gives each dividing line
// a pixel row of its own, so a target below a line sits that much lower than its text.
const PaintRow kPaintRows[] = {
    { 28, &PellithPalette::textPrimary, Face::medium, 20.0f, Line::none, Link::none },    // title
    { 18, &PellithPalette::textMuted, Face::regular, 10.0f, Line::none, Link::none },     // tag line
    { 12, nullptr, Face::regular, 0.0f, Line::belowRow, Link::none },                     // gap, first line
    { 12, nullptr, Face::regular, 0.0f, Line::none, Link::none },                         // gap
    { 20, &PellithPalette::textPrimary, Face::medium, 12.0f, Line::none, Link::none },    // developer
    { 18, &PellithPalette::textMuted, Face::regular, 10.0f, Line::none, Link::none },     // maker
    { 18, &PellithPalette::accent, Face::regular, 10.0f, Line::none, Link::website },     // web site
    { 18, &PellithPalette::accent, Face::regular, 10.0f, Line::none, Link::productPage }, // product page
    { 18, &PellithPalette::accent, Face::regular, 10.0f, Line::none, Link::email },       // e-mail
    { 14, &PellithPalette::textMuted, Face::regular, 8.0f, Line::none, Link::none },      // copyright
    { 14, &PellithPalette::textMuted, Face::regular, 8.0f, Line::none, Link::none },      // version
    { 8, nullptr, Face::regular, 0.0f, Line::belowRow, Link::none },                      // gap, second line
};

// Also the size of the text array: a text too many fails to compile, but one too few just leaves
// the last entry empty, and a wrong order goes unnoticed.
constexpr size_t kPaintRowCount = std::size (kPaintRows);

// One text per painted row, empty for the gaps.
std::array<juce::String, kPaintRowCount> rowTexts (const OrvaneAbout::Content& c)
{
    using Company = OrvaneProductInfo::Company;
    using Overlay = Tolvin::TolvinAboutOverlay;

    const auto title = c.title.isNotEmpty() ? c.title : c.product.displayName.toUpperCase();
    // The empty entries at indexes 2, 3 and 11 stand for the gap rows and keep the later texts at
    // their rows' indexes.
    return { title,
             c.product.tagline,
             {},
             {},
             Overlay::letterSpaced (Company::developerName.toUpperCase()),
             Overlay::letterSpaced (Company::name.toUpperCase()),
             Company::websiteDisplay,
             Overlay::productPageLine (Overlay::productPageAddress (c)),
             Company::supportEmail,
             Overlay::copyrightLine (c),
             Overlay::versionLine (c),
             {} };
}

juce::Rectangle<int> innerArea (juce::Rectangle<int> panel)
{
    return panel.reduced (kPanelInsetX, kPanelInsetY);
}
}

namespace Tolvin
{
// Keeps a reference to the flag, not a copy, so the flag must outlive the overlay.
TolvinAboutOverlay::TolvinAboutOverlay (std::atomic<bool>& tooltipsFlag)
    : openUrl ([] (const juce::URL& url) { url.launchInDefaultBrowser(); })
    , getMouseScreenPosition (
          [] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition(); })
    , tooltipsEnabled (tooltipsFlag)
{
    using Company = OrvaneProductInfo::Company;

    // The backdrop is added first because later children lie in front of it: the links, switch and
    // close button get their clicks before it does.
    InvisibleTarget::makeInvisible (backdropButton);
    backdropButton.onClick = [this] { backdropClicked(); };
    backdropButton.setTitle ("Close About");
    addAndMakeVisible (backdropButton);

    closeButton.setColour (juce::TextButton::buttonColourId, PellithPalette::raisedSurface);
    closeButton.setColour (juce::TextButton::textColourOffId, PellithPalette::textMuted);
    closeButton.onClick = [this] { close(); };
    closeButton.setTooltip ("Close");
    closeButton.setTitle ("Close About");
    addAndMakeVisible (closeButton);

    InvisibleTarget::makeInvisible (websiteLink);
    websiteLink.onClick = [this] { open (juce::URL (Company::websiteBaseUrl)); };
    websiteLink.setTooltip ("Open " + Company::websiteDisplay + " in your browser");
    websiteLink.setTitle ("Open " + Company::websiteDisplay);
    addAndMakeVisible (websiteLink);

    InvisibleTarget::makeInvisible (productPageLink);
    // The address is worked out at the click by the same function that feeds the painted line, so
    // the text and the page opened agree.
    productPageLink.onClick = [this] { open (juce::URL (productPageAddress (content()))); };
    productPageLink.setTooltip ("Open The Tolvin product page in your browser");
    productPageLink.setTitle ("Open The Tolvin product page");
    addAndMakeVisible (productPageLink);

    InvisibleTarget::makeInvisible (emailLink);
    emailLink.onClick = [this] { open (juce::URL ("mailto:" + Company::supportEmail)); };
    emailLink.setTooltip ("Email " + Company::supportEmail);
    emailLink.setTitle ("Email " + Company::supportEmail);
    addAndMakeVisible (emailLink);

    tooltipToggle.setColour (juce::ToggleButton::textColourId, PellithPalette::textMuted);
    tooltipToggle.setColour (juce::ToggleButton::tickColourId, PellithPalette::accent);
    tooltipToggle.setColour (juce::ToggleButton::tickDisabledColourId, PellithPalette::borderIdle);
    // A toggle button flips its state before onClick runs, so this stores the new value.
    tooltipToggle.onClick = [this] { tooltipsEnabled.store (tooltipToggle.getToggleState()); };
    tooltipToggle.setTitle ("Show tooltips");
    tooltipToggle.setDescription ("Enable or disable tooltip help.");
    addAndMakeVisible (tooltipToggle);
}

TolvinAboutOverlay::~TolvinAboutOverlay() = default;

const OrvaneAbout::Content& TolvinAboutOverlay::content()
{
    static const OrvaneAbout::Content c = TolvinProductInfo::aboutContent();
    return c;
}

juce::String TolvinAboutOverlay::letterSpaced (const juce::String& text)
{
    juce::StringArray words;
    words.addTokens (text, " ", ""); // runs of spaces give empty words, kept as wider gaps

    juce::String result;

    for (int i = 0; i < words.size(); ++i)
    {
        if (i > 0)
            result << "  ";

        bool first = true;

        // Steps by whole characters rather than bytes, so a multi-byte UTF-8 letter is never split
        // by a space.
        for (auto p = words[i].getCharPointer(); !p.isEmpty();)
        {
            if (!first)
                result << ' ';

            result += juce::String::charToString (p.getAndAdvance());
            first = false;
        }
    }

    return result;
}

juce::String TolvinAboutOverlay::productPageAddress (const OrvaneAbout::Content& c)
{
    // Three levels: the content's own address, then the product's page address, then the one built
    // from the slug.
    return c.productPageUrl.isNotEmpty() ? c.productPageUrl : c.product.productPageUrl();
}

juce::String TolvinAboutOverlay::productPageLine (const juce::String& address)
{
    auto line = address.fromFirstOccurrenceOf ("://", false, false);
    return line.endsWith (".html") ? line.dropLastCharacters (5) : line;
}

juce::String TolvinAboutOverlay::copyrightLine (const OrvaneAbout::Content& c)
{
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + juce::String (c.copyrightYear) + " " +
           OrvaneProductInfo::Company::legalName;
}

juce::String TolvinAboutOverlay::versionLine (const OrvaneAbout::Content& c)
{
    auto line = "v" + c.version;

    // Both conditions must hold, so a missing number never leaves a bare "v". Version 1.2.0 with
    // 1.3.0 available reads "v1.2.0  —  v1.3.0 available".
    if (c.hasUpdate && c.latestVersion.isNotEmpty())
        line << juce::String (juce::CharPointer_UTF8 ("  \xe2\x80\x94  v")) << c.latestVersion
             << " available";

    return line;
}

void TolvinAboutOverlay::visibilityChanged()
{
    // The flag is read again at each showing, since it may have changed while the panel was
    // hidden. Sending no notification keeps this refresh from acting like a user's click. A change
    // made elsewhere while the panel is open is not picked up until the next showing.
    if (isVisible())
        tooltipToggle.setToggleState (tooltipsEnabled.load(), juce::dontSendNotification);
}

void TolvinAboutOverlay::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    backdropButton.setBounds (0, 0, w, h);
    // In an 800 x 500 component the card starts at (230, 116), which puts the close button at
    // (360, 354).
    panelBounds = { (w - kPanelWidth) / 2, (h - kPanelHeight) / 2, kPanelWidth, kPanelHeight };
    closeButton.setBounds (kCloseButtonInPanel + panelBounds.getPosition());

    const auto buttonFor = [this] (Link link) -> juce::Button*
    {
        switch (link)
        {
            case Link::website:
                return &websiteLink;
            case Link::productPage:
                return &productPageLink;
            case Link::email:
                return &emailLink;
            // No default label, so a compiler that checks enum switches can point out a new link
            // without a button.
            case Link::none:
                break;
        }
        return nullptr;
    };

    // The walk must use the same starting area and row heights as paint(), or the targets drift
    // away from their texts.
    auto area = innerArea (panelBounds);
    for (const auto& row : kPaintRows)
    {
        const auto r = area.removeFromTop (row.height); // never more than is left

        if (row.line == Line::belowRow)
            area.removeFromTop (kLineThickness);

        if (auto* link = buttonFor (row.link))
            link->setBounds (r);
    }

    // Takes what follows the last row and its line, so adding a row moves the switch down by that
    // row's height.
    tooltipToggle.setBounds (area.removeFromTop (kToggleRowHeight));
}

void TolvinAboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (kBackdropColour);

    const auto panel = panelBounds.toFloat();
    g.setColour (PellithPalette::raisedSurface);
    g.fillRoundedRectangle (panel, kPanelCorner);
    g.setColour (PellithPalette::borderIdle);
    // The one-pixel stroke is centred on its path; moving the path in by half a pixel keeps the
    // stroke inside the card and on whole pixels.
    g.drawRoundedRectangle (panel.reduced (0.5f), kPanelCorner, 1.0f);

    const auto texts = rowTexts (content());
    auto area = innerArea (panelBounds);
    for (size_t index = 0; index < kPaintRowCount; ++index)
    {
        const auto& row = kPaintRows[index];
        const auto r = area.removeFromTop (row.height);

        // A gap has no colour and draws no text, but the line check below still runs for it: both
        // dividing lines belong to gap rows.
        if (row.colour != nullptr)
        {
            const auto& fonts = Fonts::get();
            g.setColour (*row.colour);
            g.setFont (row.face == Face::medium ? fonts.medium (row.fontHeight)
                                                : fonts.regular (row.fontHeight));
            g.drawText (texts[index], r, juce::Justification::centred, true);
        }

        if (row.line == Line::belowRow)
        {
            g.setColour (PellithPalette::borderIdle);
            g.fillRect (r.getX(), r.getBottom(), r.getWidth(), kLineThickness);
        }
    }
}

void TolvinAboutOverlay::backdropClicked()
{
    // The click carries no position: ask where the mouse is. A click on an empty spot of the card
    // lands here too (the backdrop lies under everything) and must not close the panel.
    const auto where = getLocalPoint (nullptr, getMouseScreenPosition()).roundToInt();

    if (!panelBounds.contains (where))
        close();
}

void TolvinAboutOverlay::close()
{
    // Calling an empty std::function throws, so without an owner's callback the request is
    // ignored.
    if (onClose)
        onClose();
}

void TolvinAboutOverlay::open (const juce::URL& url)
{
    // openUrl is public and may have been cleared; the click then does nothing.
    if (openUrl)
        openUrl (url);
}
}
