// The about overlay: layout, closing, links, the tooltip switch, and the texts it paints.
#include "brand/TolvinAboutOverlay.h"
#include "brand/TolvinProductInfo.h"
#include "common/HeadlessUi.h"
#include "style/PellithPalette.h"

#include <gtest/gtest.h>

namespace
{
using OrvaneProductInfo::Company;
using Tolvin::TolvinAboutOverlay;

// Drives one overlay on a 520 x 420 faceplate by coordinates, so layout, z-order and click
// handling are checked together. A test names a point, clickAt stores its global position in mouse
// and then clicks, and the overlay's callbacks leave their trace in closes and opened. The overlay
// reads mouse while it handles the click, so the position has to be stored first. The text tests
// need no fixture: they call the overlay's static functions with plain values. The paint test
// draws into an image and compares single pixels.
const juce::Rectangle<int> kFaceplate{ 0, 0, 520, 420 };

// An overlay as the faceplate holds it, with the platform replaced: addresses are recorded instead
// of opened, and the mouse is wherever the test last clicked.
class AboutOverlayTest : public ::testing::Test
{
protected:
    AboutOverlayTest()
    {
        overlay.setBounds (kFaceplate);
        overlay.onClose = [this] { ++closes; };
        // Passing true keeps any query parameters in the recorded text, so an address that gained
        // one would no longer match.
        overlay.openUrl = [this] (const juce::URL& url) { opened.add (url.toString (true)); };
        overlay.getMouseScreenPosition = [this] { return mouse; };
        // A JUCE component starts hidden, and hit testing skips hidden components, so no click
        // could land before this.
        overlay.setVisible (true);
    }

    // root: the overlay or a component holding it; p in root's coordinates.
    juce::Component* clickAt (juce::Component& root, juce::Point<int> p)
    {
        // The conversion runs through root's parents and transforms, so the stored position is
        // right for a scaled overlay too.
        mouse = root.localPointToGlobal (p).toFloat();
        return TolvinTest::clickButtonAt (root, p);
    }

    juce::Component* clickAt (juce::Point<int> p) { return clickAt (overlay, p); }

    juce::Component* child (const juce::String& title) { return TolvinTest::childTitled (overlay, title); }

    // Index 0 is the rearmost child. The backdrop has to stay there, or it would take the clicks
    // meant for the buttons.
    juce::Component* backdrop() { return overlay.getChildComponent (0); }

    juce::Component* closeButton()
    {
        // Looked up by name because the backdrop has the same title, "Close About", and a search
        // by title could not tell the two apart.
        return TolvinTest::findChild<juce::Component> (overlay, [] (juce::Component& c)
                                                       { return c.getName() == "CLOSE"; });
    }

    juce::ToggleButton* tooltipSwitch()
    {
        // Null when the child is missing or is no toggle button, so callers check the result
        // before using it.
        return dynamic_cast<juce::ToggleButton*> (child ("Show tooltips"));
    }

    // Hides first because setVisible does nothing when the state is unchanged; only a real change
    // from hidden to visible counts as opening.
    void reopen()
    {
        overlay.setVisible (false);
        overlay.setVisible (true);
    }

    // Declared before the overlay, which goes on reading and writing it after construction:
    // members are destroyed in reverse order, so the flag outlives its user.
    std::atomic<bool> tooltipsEnabled{ true };
    TolvinAboutOverlay overlay{ tooltipsEnabled };
    int closes = 0;
    juce::StringArray opened;
    juce::Point<float> mouse;
};

// The layout test compares the whole of bounds; the hit test uses only its position, as the point
// to probe, with a size of 1 x 1 as filler.
struct Placed
{
    const char* what;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

TEST_F (AboutOverlayTest, LaysOutTheCardAndItsButtonsOnTheFaceplate)
{
    // Card: ((520 - 340) / 2, (420 - 268) / 2), 340 x 268. Buttons: rows 28 18 12 1 12 20 18 below
    // the card's inner top (76 + 18) put the first link at 203; then 18 each, rows 14 14 8 1, and
    // the switch's 24. Close button: card + (130, 238).
    EXPECT_EQ (overlay.getPanelBounds(), juce::Rectangle<int> (90, 76, 340, 268));

    // The column is the card inset by 22 on both sides: 90 + 22 = 112 and 340 - 44 = 296. The
    // switch ends at 294 + 24 = 318 while the close button starts at 76 + 238 = 314, so the two
    // overlap by four rows.
    const Placed cases[] = {
        { "web site", child ("Open " + Company::websiteDisplay), { 112, 203, 296, 18 } },
        { "product page", child ("Open The Tolvin product page"), { 112, 221, 296, 18 } },
        { "e-mail", child ("Email " + Company::supportEmail), { 112, 239, 296, 18 } },
        { "switch", tooltipSwitch(), { 112, 294, 296, 24 } },
        { "close", closeButton(), { 220, 314, 80, 24 } },
        { "backdrop", backdrop(), kFaceplate },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // ASSERT leaves the test on a null component, where EXPECT would carry on into the
        // dereference below.
        ASSERT_NE (c.component, nullptr);
        EXPECT_EQ (c.component->getBounds(), c.bounds);
    }
}

TEST_F (AboutOverlayTest, CardStaysCentredRoundingTowardZero)
{
    // Odd leftovers: 521 - 340 = 181 and 421 - 268 = 153 halve to 90 and 76, the same origin as at
    // 520 x 420.
    overlay.setBounds (0, 0, 521, 421);
    EXPECT_EQ (overlay.getPanelBounds(), juce::Rectangle<int> (90, 76, 340, 268));
    overlay.setBounds (0, 0, 300, 200); // smaller than the card: (-40 / 2, -68 / 2)
    EXPECT_EQ (overlay.getPanelBounds(), juce::Rectangle<int> (-20, -34, 340, 268));
}

TEST_F (AboutOverlayTest, EachPointLandsOnTheRightButton)
{
    // Some points sit near an edge: y 256 is the last row of the e-mail link (239 + 18 - 1). At y
    // 316 both the switch and the close button contain the point, so the switch must be in front.
    // An empty spot of the card yields the backdrop, as the card is no component of its own.
    const Placed cases[] = {
        { "web site line", child ("Open " + Company::websiteDisplay), { 260, 210, 1, 1 } },
        { "product page line", child ("Open The Tolvin product page"), { 120, 230, 1, 1 } },
        { "e-mail line", child ("Email " + Company::supportEmail), { 400, 256, 1, 1 } },
        { "close", closeButton(), { 230, 330, 1, 1 } },
        { "switch over the close button's top", tooltipSwitch(), { 260, 316, 1, 1 } },
        { "empty spot of the card", backdrop(), { 260, 100, 1, 1 } },
        { "dimmed area", backdrop(), { 10, 10, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (overlay.getComponentAt (c.bounds.getPosition()), c.component);
    }
}

TEST_F (AboutOverlayTest, ClickOutsideTheCardClosesInsideDoesNot)
{
    struct Case
    {
        juce::Point<int> point;
        bool closes;
    };
    // Right and bottom edges are exclusive: the card covers x 90 to 429 and y 76 to 343, so 89,
    // 430, 75 and 344 are the first positions outside. The inside points hit the backdrop as well;
    // only the mouse position decides whether it closes.
    const Case cases[] = {
        { { 10, 10 }, true },    { { 89, 200 }, true }, { { 430, 200 }, true },  { { 260, 75 }, true },
        { { 260, 344 }, true },  { { 90, 76 }, false }, { { 429, 343 }, false }, { { 260, 100 }, false },
        { { 100, 300 }, false }, // inside the card, left of the switch
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.point.toString());
        // One overlay serves all the cases, so the count starts afresh for each.
        closes = 0;
        clickAt (c.point);
        EXPECT_EQ (closes, c.closes ? 1 : 0);
    }
}

TEST_F (AboutOverlayTest, BackdropJudgesTheMouseInTheOverlaysOwnScaledCoordinates)
{
    // The faceplate is scaled as a whole: at 1.4 the card spans 126..602 across.
    juce::Component editor;
    // 520 x 420 times 1.4.
    editor.setBounds (0, 0, 728, 588);
    editor.setVisible (true);
    editor.addAndMakeVisible (overlay);
    overlay.setTransform (juce::AffineTransform::scale (1.4f));

    clickAt (editor, { 140, 120 }); // (100, 86) on the faceplate: inside the card
    EXPECT_EQ (closes, 0);
    // Taken unscaled, x 110 would lie inside the card (90 to 429), so a check that ignored the
    // transform would leave closes at 0.
    clickAt (editor, { 110, 120 }); // (78.6, 86): left of the card
    EXPECT_EQ (closes, 1);
}

TEST_F (AboutOverlayTest, CloseButtonClosesAndNothingElseOnTheCardDoes)
{
    // The three links and the switch, in that order. closes is not reset between clicks, so a
    // single stray close among them would show.
    for (auto p : { juce::Point<int> (260, 210), juce::Point<int> (260, 230), juce::Point<int> (260, 248),
                    juce::Point<int> (260, 300) })
        clickAt (p);

    EXPECT_EQ (closes, 0);
    clickAt ({ 230, 330 });
    EXPECT_EQ (closes, 1);
}

TEST_F (AboutOverlayTest, WithoutOnCloseNothingHappensAndTheOverlayStaysVisible)
{
    // Calling an empty std::function throws, so both ways of closing must test it first. Hiding is
    // left to whoever sets onClose; the overlay does not hide itself.
    overlay.onClose = nullptr;
    clickAt ({ 10, 10 });
    clickAt ({ 230, 330 });
    EXPECT_TRUE (overlay.isVisible());
}

TEST_F (AboutOverlayTest, LinksOpenTheSiteTheProductPageAndAMailAddress)
{
    clickAt ({ 260, 210 });
    clickAt ({ 260, 230 });
    clickAt ({ 260, 248 });

    // StringArray compares in order, so this also ties each address to the link clicked for it.
    const juce::StringArray expected{ Company::websiteBaseUrl, Company::websiteBaseUrl + "the-tolvin.html",
                                      "mailto:" + Company::supportEmail };
    EXPECT_EQ (opened, expected);
    EXPECT_EQ (closes, 0);
}

TEST_F (AboutOverlayTest, ButtonsCarryTheirTitlesAndTooltips)
{
    struct Case
    {
        juce::Component* component;
        juce::String title;
        juce::String tooltip;
    };
    const Case cases[] = {
        { backdrop(), "Close About", "" },
        { closeButton(), "Close About", "Close" },
        { child ("Open " + Company::websiteDisplay), "Open " + Company::websiteDisplay,
          "Open " + Company::websiteDisplay + " in your browser" },
        { child ("Open The Tolvin product page"), "Open The Tolvin product page",
          "Open The Tolvin product page in your browser" },
        { child ("Email " + Company::supportEmail), "Email " + Company::supportEmail,
          "Email " + Company::supportEmail },
        { tooltipSwitch(), "Show tooltips", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        ASSERT_NE (c.component, nullptr);
        EXPECT_EQ (c.component->getTitle(), c.title);
        EXPECT_EQ (dynamic_cast<juce::Button*> (c.component)->getTooltip(), c.tooltip);
    }

    // The loop has already stopped the test if the switch or the close button was null, so these
    // lines use them directly.
    EXPECT_EQ (tooltipSwitch()->getDescription(), "Enable or disable tooltip help.");
    EXPECT_EQ (tooltipSwitch()->getButtonText(), "Show tooltips");
    EXPECT_EQ (dynamic_cast<juce::Button*> (closeButton())->getButtonText(), "CLOSE");
}

TEST_F (AboutOverlayTest, SwitchShowsTheCurrentSettingEachTimeTheOverlayOpens)
{
    auto* toggle = tooltipSwitch();
    ASSERT_NE (toggle, nullptr);
    EXPECT_TRUE (toggle->getToggleState());

    clickAt ({ 260, 300 }); // the switch
    EXPECT_FALSE (tooltipsEnabled.load());
    EXPECT_FALSE (toggle->getToggleState());

    reopen();
    EXPECT_FALSE (toggle->getToggleState());

    tooltipsEnabled = true; // changed elsewhere while closed
    overlay.setVisible (false);
    // Hiding leaves the toggle as it was; the setting is read again when the overlay is shown.
    EXPECT_FALSE (toggle->getToggleState());
    overlay.setVisible (true);
    EXPECT_TRUE (toggle->getToggleState());

    // Two clicks go from true to false and back, which shows that the toggle and the flag still
    // move together after the outside change.
    clickAt ({ 260, 300 });
    clickAt ({ 260, 300 });
    EXPECT_TRUE (tooltipsEnabled.load());
    EXPECT_EQ (closes, 0);
}

TEST (AboutOverlayTexts, LetterSpacedSeparatesLettersByOneSpaceAndWordsByTwo)
{
    // Words are split at single spaces and joined by two. "AB " is the word AB and an empty one,
    // so its two trailing spaces stay.
    const std::pair<juce::String, juce::String> cases[] = {
        { "", "" },
        { "A", "A" },
        { "AB CD", "A B  C D" },
        { "A  B", "A    B" }, // the empty word between two spaces keeps its own gap
        { "AB ", "A B  " },
        { "ORVANE AUDIO", "O R V A N E  A U D I O" },
        { juce::String (juce::CharPointer_UTF8 ("\xc3\x89T\xc3\x89")), // whole code points, not bytes
          juce::String (juce::CharPointer_UTF8 ("\xc3\x89 T \xc3\x89")) },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (TolvinAboutOverlay::letterSpaced (text), expected);
    }
}

TEST (AboutOverlayTexts, ProductPageLineDropsTheSchemeAndAFinalHtml)
{
    // The cut is made at the first "://", so a later one survives, and ".html" goes only from the
    // very end.
    const std::pair<juce::String, juce::String> cases[] = {
        { "https://orvane-audio.example/the-tolvin.html", "orvane-audio.example/the-tolvin" },
        { "https://x.example/page", "x.example/page" },
        { "https://x.example/a.html/b", "x.example/a.html/b" },
        { "a://b://c.html", "b://c" },
        { "orvane-audio.example/the-tolvin.html", "" }, // no scheme: empty line
        { "", "" },
    };

    for (const auto& [address, expected] : cases)
    {
        SCOPED_TRACE (address);
        EXPECT_EQ (TolvinAboutOverlay::productPageLine (address), expected);
    }
}

TEST (AboutOverlayTexts, ProductPageAddressPrefersTheContentsOwn)
{
    auto c = TolvinProductInfo::aboutContent();
    EXPECT_EQ (TolvinAboutOverlay::productPageAddress (c), Company::websiteBaseUrl + "the-tolvin.html");

    // A filled productPageUrl replaces the address built from the base and slug, without being
    // checked.
    c.productPageUrl = "orvane-audio.example/elsewhere"; // no scheme: still the link's address
    EXPECT_EQ (TolvinAboutOverlay::productPageAddress (c), "orvane-audio.example/elsewhere");
    EXPECT_EQ (TolvinAboutOverlay::productPageLine (TolvinAboutOverlay::productPageAddress (c)), "");
}

TEST (AboutOverlayTexts, CopyrightAndVersionLinesReadExactly)
{
    const auto& content = TolvinAboutOverlay::content();
    EXPECT_EQ (TolvinAboutOverlay::copyrightLine (content),
               juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + juce::String (TOLVIN_COPYRIGHT_YEAR) +
                   " " + juce::String::fromUTF8 (ORVANE_LEGAL_NAME));
    EXPECT_EQ (TolvinAboutOverlay::versionLine (content), juce::String ("v") + JucePlugin_VersionString);

    struct Case
    {
        bool hasUpdate;
        const char* latest;
        juce::String expected;
    };
    // The notice needs both the flag and a version; with either missing, the plain version line
    // remains.
    const Case cases[] = {
        { true, "1.2.0",
          juce::String (
              juce::CharPointer_UTF8 ("v" JucePlugin_VersionString "  \xe2\x80\x94  v1.2.0 available")) },
        { true, "", "v" JucePlugin_VersionString },
        { false, "1.2.0", "v" JucePlugin_VersionString },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // A copy, because content() returns a reference to the object the whole process shares.
        auto withUpdate = content;
        withUpdate.hasUpdate = c.hasUpdate;
        withUpdate.latestVersion = c.latest;
        EXPECT_EQ (TolvinAboutOverlay::versionLine (withUpdate), c.expected);
    }
}

TEST (AboutOverlayTexts, ContentIsMadeOncePerProcessFromTheAboutContent)
{
    const auto& first = TolvinAboutOverlay::content();
    // Compares addresses: an equal but newly made object would fail.
    EXPECT_EQ (&TolvinAboutOverlay::content(), &first);
    EXPECT_EQ (first.product, TolvinProductInfo::product());
    EXPECT_EQ (first.version, TolvinProductInfo::aboutContent().version);
}

TEST_F (AboutOverlayTest, PaintsBackdropCardAndTheTwoDividingLines)
{
    // Cleared to transparent, so the dimmed area keeps exactly the alpha it was painted with.
    juce::Image image (juce::Image::ARGB, kFaceplate.getWidth(), kFaceplate.getHeight(), true);
    {
        juce::Graphics g (image);
        // paint draws the overlay alone, without its child buttons. The enclosing block ends the
        // drawing context before pixels are read.
        overlay.paint (g);
    }

    // x 407 is the line's last pixel (112 + 296 - 1); the probes beside, above and below catch a
    // shifted or thicker line.
    struct Probe
    {
        const char* what;
        juce::Point<int> at;
        juce::Colour colour;
    };
    // Lines at the foot of the first 12-pixel gap (94 + 28 + 18 + 12) and of the 8-pixel gap
    // (164 + 20 + 18 + 3 x 18 + 14 + 14 + 8), from x 112 across 296 pixels.
    const Probe probes[] = {
        { "dimmed area", { 10, 10 }, juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xB8)) },
        { "card", { 100, 100 }, PellithPalette::raisedSurface },
        { "first line", { 112, 152 }, PellithPalette::borderIdle },
        { "first line end", { 407, 152 }, PellithPalette::borderIdle },
        { "above the first line", { 112, 151 }, PellithPalette::raisedSurface },
        { "beside the first line", { 111, 152 }, PellithPalette::raisedSurface },
        { "second line", { 112, 292 }, PellithPalette::borderIdle },
        { "below the second line", { 112, 293 }, PellithPalette::raisedSurface },
    };

    for (const auto& p : probes)
    {
        SCOPED_TRACE (p.what);
        EXPECT_EQ (image.getPixelAt (p.at.x, p.at.y).getARGB(), p.colour.getARGB());
    }
}
}
