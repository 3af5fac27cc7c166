// The about panel: dims the faceplate and shows, on a centred card, the product and maker, three
// links, the copyright and version, a "Show tooltips" switch and a close button. Message thread only.
#pragma once

#include "brand/OrvaneProductInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace Tolvin
{
class TolvinAboutOverlay final : public juce::Component
{
public:
    // The flag is the faceplate's; the switch shows it and every click on the switch writes it.
    explicit TolvinAboutOverlay (std::atomic<bool>& tooltipsEnabled);
    ~TolvinAboutOverlay() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Called to close the panel; the owner hides it. The panel never hides itself.
    std::function<void()> onClose;

    // Platform seams, replaced in tests: opening an address in the browser or mail program, and
    // where the mouse is on screen when the backdrop is clicked.
    std::function<void (const juce::URL&)> openUrl;
    std::function<juce::Point<float>()> getMouseScreenPosition;

    // The card, in this component's coordinates.
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }

    // This product's about content, made once per process on first use.
    static const OrvaneAbout::Content& content();

    // "Orvane Audio" -> "O r v a n e  A u d i o": letters one space apart, words two.
    static juce::String letterSpaced (const juce::String& text);

    // The painted lines, from any content.
    static juce::String productPageAddress (const OrvaneAbout::Content&);
    static juce::String productPageLine (const juce::String& address); // no scheme, no ".html"
    static juce::String copyrightLine (const OrvaneAbout::Content&);
    static juce::String versionLine (const OrvaneAbout::Content&);

private:
    void backdropClicked();
    void close();
    void open (const juce::URL&);

    std::atomic<bool>& tooltipsEnabled;
    juce::TextButton backdropButton;
    juce::TextButton closeButton{ "CLOSE" };
    juce::TextButton websiteLink;
    juce::TextButton productPageLink;
    juce::TextButton emailLink;
    juce::ToggleButton tooltipToggle{ "Show tooltips" };
    juce::Rectangle<int> panelBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvinAboutOverlay)
};
}
