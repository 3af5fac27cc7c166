// The preset selector: the current factory preset's name between two chevrons that step through the
// list, a popup menu of the presets on the name, and " *" while the recalled preset has been edited.
// Message thread only; the processor's preset index is the truth, the strip keeps copies to detect
// changes.
#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

class TheTolvinAudioProcessor;

namespace Tolvin
{
class TolvinPresetStrip final : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit TolvinPresetStrip (TheTolvinAudioProcessor& processor);
    ~TolvinPresetStrip() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Follows the processor's preset and the keyboard focus; the owner calls it every timer tick.
    void refreshIfNeeded();

    // Opens the preset list asynchronously below the strip.
    void showMenu();

    // The list showMenu() opens: a "Presets" header and one item per factory preset, the current
    // one ticked.
    juce::PopupMenu createMenu() const;

    // What the menu does with its result once it closes; holds only a safe pointer to the strip, so
    // a strip deleted while its menu was open is left alone.
    static std::function<void (int)>
    makeMenuResultHandler (const juce::Component::SafePointer<TolvinPresetStrip>&);

    // The three places a click means something: the left chevron, the name and the right chevron.
    enum class Zone
    {
        left,
        name,
        right
    };
    juce::Rectangle<int> getZoneBounds (Zone zone) const noexcept;

    static void drawChevron (juce::Graphics&, juce::Rectangle<float> area, bool pointsRight, bool hovered);
    static juce::String accessibleDescriptionFor (const juce::String& name, bool modified);

private:
    Zone zoneAt (int x) const noexcept;
    void updateHover (int x);
    void stepBy (int direction);
    bool currentPresetIsModified() const;

    TheTolvinAudioProcessor& processor;
    bool showFocusRing = false;
    bool focusFromMouse = false;
    bool hoverLeft = false;
    bool hoverRight = false;
    bool hoverName = false;
    juce::String shownName;
    bool shownModified = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvinPresetStrip)
};
}
