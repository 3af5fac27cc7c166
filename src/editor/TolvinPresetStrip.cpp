/*
 * Turns clicks, keys and menu choices into preset recalls on the processor and draws the outcome.
 * Mouse releases are sorted by zoneAt and keys by keyPressed; both end in stepBy, which recalls at
 * once, or in showMenu, whose answer comes back later through the handler from
 * makeMenuResultHandler. The choice itself is not stored here: paint asks the processor for the
 * name, while refreshIfNeeded compares it with shownName and shownModified to notice changes made
 * elsewhere.
 */
#include "editor/TolvinPresetStrip.h"

#include "editor/FocusRing.h"
#include "editor/PressableAccessibility.h"
#include "processor/PluginProcessor.h"
#include "style/Fonts.h"
#include "style/PellithLookAndFeel.h"
#include "style/PellithPalette.h"

namespace Tolvin
{
namespace
{
    constexpr int kChevronZoneWidth = 16;
    // Menu ids are this base plus the preset index, which keeps preset 0 apart from the result 0
    // of a dismissed menu: index 2 has id 1002.
    constexpr int kPresetMenuItemBase = 1000;

    constexpr float kNameFontHeight = 10.5f;
    constexpr float kNameKerning = 0.1f;

    constexpr float kChevronHalfWidth = 1.5f;
    constexpr float kChevronHalfHeight = 5.0f;
    constexpr float kChevronThickness = 1.3f;
    // Typed as uint8 so that withAlpha reads it on the 0 to 255 scale: 0xB2 is 178, about 70%
    // opaque.
    constexpr juce::uint8 kChevronIdleAlpha = 0xB2;

    const juce::String kTooltip{
        "Factory presets are starting points. Click the name for the list, or use the "
        "arrows to step through it. Bypass stays as it is; * means the preset has "
        "been edited."
    };
    const juce::String kTitle{ "Preset" };
    const juce::String kMenuHeader{ "Presets" };

    // From "Custom" (a negative index) the left arrow goes to the last preset and the right arrow to
    // the first; otherwise both wrap around the list.
    int previousPresetIndex (int index) noexcept
    {
        // The count is added before the modulo because % keeps a negative sign in C++. With five
        // presets, index 0 gives (0 + 5 - 1) % 5 = 4, the last one.
        return index < 0 ? kNumFactoryPresets - 1 : (index + kNumFactoryPresets - 1) % kNumFactoryPresets;
    }

    int nextPresetIndex (int index) noexcept
    {
        return index < 0 ? 0 : (index + 1) % kNumFactoryPresets;
    }
}

TolvinPresetStrip::TolvinPresetStrip (TheTolvinAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    setTooltip (kTooltip);
    setTitle (kTitle);
    setWantsKeyboardFocus (true);
    // shownName stays empty so that the first refresh always publishes and repaints.
    setDescription (
        accessibleDescriptionFor (processor.getCurrentPresetName(), processor.isCurrentPresetModified()));
}

TolvinPresetStrip::~TolvinPresetStrip() = default;

juce::Rectangle<int> TolvinPresetStrip::getZoneBounds (Zone zone) const noexcept
{
    // As zoneAt divides the strip.
    const auto rightStart = getWidth() - kChevronZoneWidth + 1;
    // Must stay in step with zoneAt, whose right zone begins one pixel after getWidth() -
    // kChevronZoneWidth. At width 100 the left zone covers x 0 to 15, the name 16 to 84 and the
    // right zone 85 to 99.
    switch (zone)
    {
        case Zone::left:
            return getLocalBounds().withRight (kChevronZoneWidth);
        case Zone::right:
            return getLocalBounds().withLeft (rightStart);
        case Zone::name:
            break;
    }
    return getLocalBounds().withLeft (kChevronZoneWidth).withRight (rightStart);
}

TolvinPresetStrip::Zone TolvinPresetStrip::zoneAt (int x) const noexcept
{
    // The left test comes first, so on a strip too narrow for both chevrons the left one wins the
    // shared pixels.
    if (x < kChevronZoneWidth)
        return Zone::left;
    if (x > getWidth() - kChevronZoneWidth)
        return Zone::right;
    return Zone::name;
}

void TolvinPresetStrip::updateHover (int x)
{
    const auto zone = zoneAt (x);
    const bool left = zone == Zone::left;
    const bool right = zone == Zone::right;
    const bool name = zone == Zone::name;

    // Mouse moves arrive for every pixel, so the strip repaints only when the pointer crosses into
    // another zone.
    if (left == hoverLeft && right == hoverRight && name == hoverName)
        return;

    hoverLeft = left;
    hoverRight = right;
    hoverName = name;
    repaint();
}

void TolvinPresetStrip::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.x);
}

void TolvinPresetStrip::mouseEnter (const juce::MouseEvent& e)
{
    updateHover (e.x);
}

void TolvinPresetStrip::mouseExit (const juce::MouseEvent&)
{
    hoverLeft = hoverRight = hoverName = false;
    repaint();
}

void TolvinPresetStrip::mouseDown (const juce::MouseEvent&)
{
    // The press only marks the focus as the mouse's, so no ring is drawn; the release acts.
    focusFromMouse = true;
}

void TolvinPresetStrip::mouseUp (const juce::MouseEvent& e)
{
    // Dragging off the strip before releasing cancels.
    if (!getLocalBounds().contains (e.getPosition()))
        return;

    // The zone under the release decides, not the one that was pressed.
    switch (zoneAt (e.x))
    {
        case Zone::left:
            stepBy (-1);
            break;
        case Zone::right:
            stepBy (1);
            break;
        case Zone::name:
            showMenu();
            break;
    }
}

bool TolvinPresetStrip::keyPressed (const juce::KeyPress& key)
{
    // The key code carries no modifiers, so Shift+Left steps just as Left does. Returning true
    // consumes the key.
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
    {
        showMenu();
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        stepBy (-1);
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        stepBy (1);
        return true;
    }
    // Up, Down and everything else go on to the parent.
    return false;
}

void TolvinPresetStrip::stepBy (int direction)
{
    // Read once, so the test for "Custom" and the arithmetic work on the same value even if the
    // index changes meanwhile.
    const auto index = processor.currentPresetIndex.load();
    processor.recallPreset (direction < 0 ? previousPresetIndex (index) : nextPresetIndex (index));
    repaint();
}

bool TolvinPresetStrip::currentPresetIsModified() const
{
    // The index is tested first, so "Custom" never counts as modified and gets no star.
    return isPresetIndex (processor.currentPresetIndex.load()) && processor.isCurrentPresetModified();
}

std::unique_ptr<juce::AccessibilityHandler> TolvinPresetStrip::createAccessibilityHandler()
{
    // A screen reader's press opens the list, the same action as Return or a click on the name.
    return std::make_unique<OrvaneGUI::PressableAccessibility> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                [this] { showMenu(); }));
}

juce::String TolvinPresetStrip::accessibleDescriptionFor (const juce::String& name, bool modified)
{
    // "Slow Deep" edited reads "Slow Deep, modified. Arrows step through the preset list; Return
    // opens it."
    return name + (modified ? ", modified. " : ". ") +
           "Arrows step through the preset list; Return opens it.";
}

juce::PopupMenu TolvinPresetStrip::createMenu() const
{
    juce::PopupMenu menu;
    // The popup is not a child of the strip, so it is given the strip's look explicitly.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader (kMenuHeader);

    // A modified preset keeps its tick: it is still the one the settings came from.
    const auto current = processor.currentPresetIndex.load();
    const auto& presets = tolvinPresets();

    // With "Custom" current the index is negative, no i matches it and no item is ticked.
    for (int i = 0; i < kNumFactoryPresets; ++i)
        menu.addItem (kPresetMenuItemBase + i, presets[static_cast<size_t> (i)].name, true, i == current);

    return menu;
}

void TolvinPresetStrip::showMenu()
{
    // Returns before the user has chosen; the recall happens in the handler.
    createMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (this),
        makeMenuResultHandler (juce::Component::SafePointer<TolvinPresetStrip> (this)));
}

std::function<void (int)>
TolvinPresetStrip::makeMenuResultHandler (const juce::Component::SafePointer<TolvinPresetStrip>& strip)
{
    return [strip] (int result)
    {
        // 0 means dismissed; the processor ignores indices past the list.
        if (strip == nullptr || result < kPresetMenuItemBase)
            return;

        // Undoes the offset from createMenu: result 1003 recalls preset 3.
        strip->processor.recallPreset (result - kPresetMenuItemBase);
        strip->repaint();
    };
}

void TolvinPresetStrip::refreshIfNeeded()
{
    // Called before the comparison rather than inside a condition, so the ring follows the focus
    // on every tick, also on one where the name changes.
    const bool ringChanged = followFocusRing (*this, focusFromMouse, showFocusRing);

    const auto name = processor.getCurrentPresetName();
    const bool modified = currentPresetIsModified();

    // Both copies are updated together with the description, so a screen reader's text and the
    // drawn text change on the same tick. The one repaint also covers a changed ring.
    if (name != shownName || modified != shownModified)
    {
        shownName = name;
        shownModified = modified;
        setDescription (accessibleDescriptionFor (name, modified));
        repaint();
    }
    else if (ringChanged)
    {
        repaint();
    }
}

void TolvinPresetStrip::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto zone = static_cast<float> (kChevronZoneWidth);
    // The left chevron takes its width first, the right one what remains, so the areas never
    // overlap or go negative. At width 100 they are 16 and 16 with 68 for the name; at width 20
    // they are 16 and 4 with none.
    const auto leftWidth = juce::jmin (w, zone);
    const auto rest = w - leftWidth;
    const auto rightWidth = juce::jmin (rest, zone);

    drawChevron (g, { 0.0f, 0.0f, leftWidth, h }, false, hoverLeft);
    drawChevron (g, { w - rightWidth, 0.0f, rightWidth, h }, true, hoverRight);

    auto text = processor.getCurrentPresetName();
    if (currentPresetIsModified())
        text << " *";

    g.setFont (Fonts::get().medium (kNameFontHeight).withExtraKerningFactor (kNameKerning));
    g.setColour (hoverName ? PellithPalette::textPrimary : PellithPalette::faceplateLabel);
    g.drawText (text, juce::Rectangle<float> (leftWidth, 0.0f, rest - rightWidth, h).toNearestInt(),
                juce::Justification::centred, true);

    if (showFocusRing)
    {
        PellithLookAndFeel::drawFocusRing (g, { 0.0f, 0.0f, w, h });
    }
}

void TolvinPresetStrip::drawChevron (juce::Graphics& g, juce::Rectangle<float> area, bool pointsRight,
                                     bool hovered)
{
    const auto centre = area.getCentre();
    // The sign of d flips the shape. Around a centre of (8, 10) the right chevron runs (6.5, 5),
    // (9.5, 10), (6.5, 15); the left one has its tip at 6.5 and its ends at 9.5.
    const auto d = pointsRight ? kChevronHalfWidth : -kChevronHalfWidth;

    juce::Path chevron;
    chevron.startNewSubPath (centre.x - d, centre.y - kChevronHalfHeight);
    chevron.lineTo (centre.x + d, centre.y);
    chevron.lineTo (centre.x - d, centre.y + kChevronHalfHeight);

    g.setColour (hovered ? PellithPalette::textPrimary
                         : PellithPalette::faceplateLabel.withAlpha (kChevronIdleAlpha));
    g.strokePath (chevron, juce::PathStrokeType (kChevronThickness, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::butt));
}
}
