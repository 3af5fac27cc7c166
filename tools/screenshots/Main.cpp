// tolvin-screenshots <dir>: writes PNG pictures of the editor as a user would see it, without a
// display: the whole editor at its smallest, design and largest sizes, bypassed, with an edited
// preset, with the preset menu open, with the about panel open and with the update badge shown, and
// the maker's logo on its own.
// tolvin-screenshots --preset-strips <dir>: only the preset strip after recalling each factory preset
// (preset-strip-1.png …), cut from the editor at its design size, and a line "strip X Y W H" giving
// where it sits in the editor, so a capture of the editor in a host can be compared with them.
// tolvin-screenshots --places <scale>: where the controls that scripts and host tests use sit in the
// editor at that scale (1 is its design size), one line each: "<place> X Y W H" in the editor's pixels.
#include "brand/TolvinHeader.h"
#include "common/HeadlessUi.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "style/PellithPalette.h"
#include "update/OrvaneUpdateService.h"

#include <chrono>
#include <iostream>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>
#include <thread>

namespace
{
constexpr int kSettleTicks = 40;      // more than the mode card's 25-tick animation
constexpr int kReadoutTicks = 3;      // a read-out still at full strength
constexpr float kEditedWidth = 80.0f; // percent
constexpr int kUpdateWaitMs = 10000;  // far past the check's own time-outs
constexpr int kUpdatePollMs = 10;
constexpr int kFocusShotMargin = 8; // faceplate pixels around the knob column

// Every timer of the editor's components fires, as they would while the editor is open.
void tick (juce::Component& component, int times)
{
    for (int i = 0; i < times; ++i)
    {
        std::function<void (juce::Component&)> visit = [&visit] (juce::Component& c)
        {
            if (auto* timer = dynamic_cast<juce::Timer*> (&c))
                timer->timerCallback();
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (component);
    }
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream (image, out))
    {
        std::cerr << "tolvin-screenshots: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}

bool writePng (juce::Component& component, const juce::File& file)
{
    return writePng (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), file);
}

// The sizes the editor itself allows: the smallest, the one it opens at, and the largest.
enum class EditorSize
{
    smallest,
    design,
    largest
};

bool shootAtSize (const juce::File& dir, EditorSize size)
{
    TheTolvinAudioProcessor processor;
    TheTolvinAudioProcessorEditor editor (processor);
    const auto designWidth = editor.getWidth();
    const auto* limits = editor.getConstrainer();
    if (size == EditorSize::smallest)
        editor.setSize (limits->getMinimumWidth(), limits->getMinimumHeight());
    else if (size == EditorSize::largest)
        editor.setSize (limits->getMaximumWidth(), limits->getMaximumHeight());
    tick (editor, kSettleTicks);
    // Named by scale against the design size ("editor-0.8x.png").
    const auto scale = juce::String ((double) editor.getWidth() / designWidth, 1);
    return writePng (editor, dir.getChildFile ("editor-" + scale + "x.png"));
}

bool shootBypassed (const juce::File& dir)
{
    TheTolvinAudioProcessor processor;
    TheTolvinAudioProcessorEditor editor (processor);
    tick (editor, kSettleTicks);
    editor.getFaceplate().getBypassButton().setToggleState (true, juce::sendNotificationSync);
    tick (editor, 1);
    return writePng (editor, dir.getChildFile ("editor-bypassed.png"));
}

// The left column of knobs with Flutter focused from the keyboard and Speed not, at 1x and 2x.
bool shootKnobFocus (const juce::File& dir)
{
    TheTolvinAudioProcessor processor;
    TheTolvinAudioProcessorEditor editor (processor);
    TolvinTest::ensureADisplay();
    TolvinTest::HeadlessWindow window (editor); // keyboard focus needs a window
    tick (editor, kSettleTicks);
    auto& faceplate = editor.getFaceplate();
    faceplate.getCompactCard (1).getKnob().grabKeyboardFocus();
    tick (editor, 1);

    const auto column =
        faceplate.getCompactCard (0).getBounds().getUnion (faceplate.getCompactCard (1).getBounds());
    const auto area = column.expanded (kFocusShotMargin);
    bool ok = true;
    for (const auto scale : { 1, 2 })
        ok = writePng (faceplate.createComponentSnapshot (area, true, static_cast<float> (scale)),
                       dir.getChildFile ("knob-focus-" + juce::String (scale) + "x.png")) &&
             ok;
    return ok;
}

bool shootModifiedPreset (const juce::File& dir)
{
    TheTolvinAudioProcessor processor;
    processor.recallPreset (2); // "Slow Deep"
    TheTolvinAudioProcessorEditor editor (processor);
    tick (editor, kSettleTicks);
    if (auto* width = processor.apvts.getParameter (Tolvin::ParamIDs::driftStereo))
        width->setValueNotifyingHost (width->convertTo0to1 (kEditedWidth));
    tick (editor, kReadoutTicks);
    return writePng (editor, dir.getChildFile ("editor-preset-modified.png"));
}

bool shootPresetMenu (const juce::File& dir)
{
    TolvinTest::ensureADisplay();
    TheTolvinAudioProcessor processor;
    TheTolvinAudioProcessorEditor editor (processor);
    TolvinTest::MenuInHostLookAndFeel menuLookAndFeel (editor);
    auto& strip = editor.getFaceplate().getPresetStrip();
    strip.setLookAndFeel (&menuLookAndFeel);
    tick (editor, kSettleTicks);

    // Opened the way a click on the name or the Return key opens it.
    strip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    const bool ok = writePng (editor, dir.getChildFile ("editor-preset-menu.png"));

    juce::PopupMenu::dismissAllActiveMenus();
    strip.setLookAndFeel (nullptr);
    return ok;
}

bool shootAboutOverlay (const juce::File& dir)
{
    TheTolvinAudioProcessor processor;
    TheTolvinAudioProcessorEditor editor (processor);
    tick (editor, kSettleTicks);

    // Opened the way a click on the logo opens it.
    auto& about = editor.getFaceplate().getAboutButton();
    if (about.onClick != nullptr)
        about.onClick();
    return writePng (editor, dir.getChildFile ("editor-about.png"));
}

// The badge as a user sees it once a newer version is published. The check reads a local copy of
// the update document instead of the maker's site, so the picture never depends on the network.
bool shootUpdateBadge (const juce::File& dir)
{
#if TOLVIN_UPDATE_CHECK
    auto config = TheTolvinAudioProcessorEditor::Faceplate::makeUpdateConfig();
    juce::TemporaryFile document (".json");
    if (!document.getFile().replaceWithText (R"({"product":")" + config.productId +
                                             R"(","latestStable":"1.2.0"})"))
    {
        std::cerr << "tolvin-screenshots: cannot write the update document\n";
        return false;
    }
    config.updateUrl = juce::URL (document.getFile()).toString (false);

    TheTolvinAudioProcessor processor;
    TheTolvinAudioProcessorEditor editor (processor);
    auto& faceplate = editor.getFaceplate();
    faceplate.updateConfigSource = [config] { return config; };
    tick (editor, TheTolvinAudioProcessorEditor::Faceplate::kUpdateStartTicks);

    // The check runs on its own thread; the next tick after it ends shows the badge.
    const auto& service = OrvaneUpdate::SharedServices()->serviceFor (config); // the processor holds them
    for (int waited = 0; service.getState() == OrvaneUpdate::CheckState::checking && waited < kUpdateWaitMs;
         waited += kUpdatePollMs)
        std::this_thread::sleep_for (std::chrono::milliseconds (kUpdatePollMs));
    tick (editor, 1);

    if (!faceplate.getUpdateBadge().isVisible())
    {
        std::cerr << "tolvin-screenshots: the update badge did not show\n";
        return false;
    }
    return writePng (editor, dir.getChildFile ("editor-update-badge.png"));
#else
    juce::ignoreUnused (dir);
    std::cout << "tolvin-screenshots: built without the update check; no badge to show\n";
    return true;
#endif
}

// The strip as the editor shows it after each recall, with its place in the editor.
bool shootPresetStrips (const juce::File& dir)
{
    bool ok = true;
    for (int index = 0; index < Tolvin::kNumFactoryPresets; ++index)
    {
        TheTolvinAudioProcessor processor;
        processor.recallPreset (index);
        TheTolvinAudioProcessorEditor editor (processor);
        tick (editor, kSettleTicks);

        const auto& strip = editor.getFaceplate().getPresetStrip();
        const auto bounds = editor.getLocalArea (&strip, strip.getLocalBounds());
        if (index == 0)
            std::cout << "strip " << bounds.getX() << " " << bounds.getY() << " " << bounds.getWidth() << " "
                      << bounds.getHeight() << "\n";
        const auto name = "preset-strip-" + juce::String (index + 1) + ".png";
        ok = writePng (editor.createComponentSnapshot (bounds, true, 1.0f), dir.getChildFile (name)) && ok;
    }
    return ok;
}

// One place in the editor's pixels: a component's bounds, or an area of one.
void printPlace (const char* name, juce::Rectangle<int> area)
{
    std::cout << name << " " << area.getX() << " " << area.getY() << " " << area.getWidth() << " "
              << area.getHeight() << "\n";
}

void printPlace (const char* name, const TheTolvinAudioProcessorEditor& editor, const juce::Component& c,
                 juce::Rectangle<int> area)
{
    printPlace (name, editor.getLocalArea (&c, area));
}

// A point of bare faceplate, over no control, near the bottom left corner but clear of the edge that a
// window's frame borders: where a pointer rests without hovering anything.
std::optional<juce::Point<int>> bareFaceplatePoint (TheTolvinAudioProcessorEditor& editor, double scale)
{
    constexpr int kCornerMargin = 16; // design pixels
    auto& faceplate = editor.getFaceplate();
    for (int inset = juce::roundToInt (kCornerMargin * scale);
         inset < std::min (editor.getWidth(), editor.getHeight()) / 2; ++inset)
    {
        const juce::Point<int> p{ inset, editor.getHeight() - 1 - inset };
        if (faceplate.getComponentAt (faceplate.getLocalPoint (&editor, p)) == &faceplate)
            return p;
    }
    return std::nullopt;
}

bool printPlaces (double scale)
{
    constexpr double kSmallestScale = 0.5, kLargestScale = 4.0; // beyond what the editor allows, for tools
    if (!(scale >= kSmallestScale && scale <= kLargestScale))
    {
        std::cerr << "tolvin-screenshots: --places takes a scale from " << kSmallestScale << " to "
                  << kLargestScale << "\n";
        return false;
    }
    TheTolvinAudioProcessor processor;
    TheTolvinAudioProcessorEditor editor (processor);
    editor.setSize (juce::roundToInt (editor.getWidth() * scale),
                    juce::roundToInt (editor.getHeight() * scale));
    tick (editor, kSettleTicks);

    auto& faceplate = editor.getFaceplate();
    printPlace ("editor", editor.getLocalBounds());
    auto& drift = faceplate.getDriftCard();
    printPlace ("driftKnob", editor, drift.getKnob(), drift.getKnob().getLocalBounds());
    printPlace ("driftCaption", editor, drift, drift.getCaptionBounds());
    printPlace ("driftReadout", editor, drift, drift.getReadoutBounds());
    auto& mode = faceplate.getModeCard();
    const char* const buttons[] = { "vinylButton", "tapeButton" };
    const char* const lamps[] = { "vinylLamp", "tapeLamp" };
    for (int i = 0; i < 2; ++i)
    {
        auto& button = mode.getButton (i);
        printPlace (buttons[i], editor, button, button.getLocalBounds());
        printPlace (lamps[i], editor, button, button.getLampBounds().getSmallestIntegerContainer());
    }
    using Zone = Tolvin::TolvinPresetStrip::Zone;
    auto& strip = faceplate.getPresetStrip();
    printPlace ("previousPreset", editor, strip, strip.getZoneBounds (Zone::left));
    printPlace ("presetName", editor, strip, strip.getZoneBounds (Zone::name));
    printPlace ("nextPreset", editor, strip, strip.getZoneBounds (Zone::right));
    const auto aside = bareFaceplatePoint (editor, scale);
    if (!aside)
    {
        std::cerr << "tolvin-screenshots: no bare faceplate near the bottom left corner\n";
        return false;
    }
    printPlace ("aside", juce::Rectangle<int> (1, 1) + *aside);
    return true;
}

// The logo at its own pixel size, on the faceplate's background: it is light artwork on a
// transparent ground and would vanish on a viewer's white page.
bool shootLogo (const juce::File& dir)
{
    const auto& logo = OrvaneBrandHeader::getCanonicalLogoImage();
    if (!logo.isValid())
    {
        std::cerr << "tolvin-screenshots: the embedded logo does not decode\n";
        return false;
    }

    constexpr int kMargin = 24;
    juce::Image image (juce::Image::ARGB, logo.getWidth() + 2 * kMargin, logo.getHeight() + 2 * kMargin,
                       true);
    {
        juce::Graphics g (image);
        g.fillAll (PellithPalette::backgroundOuter);
        g.drawImageAt (logo, kMargin, kMargin);
    }
    return writePng (image, dir.getChildFile ("logo.png"));
}
}

int main (int argc, char** argv)
{
    const bool stripsOnly = argc == 3 && juce::String (argv[1]) == "--preset-strips";
    const bool placesOnly = argc == 3 && juce::String (argv[1]) == "--places";
    if (argc != 2 && !stripsOnly && !placesOnly)
    {
        std::cerr << "usage: tolvin-screenshots [--preset-strips] <output directory>\n"
                     "       tolvin-screenshots --places <scale>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    if (placesOnly)
        return printPlaces (juce::String (argv[2]).getDoubleValue()) ? 0 : 1;

    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[argc - 1]));
    if (!dir.createDirectory())
    {
        std::cerr << "tolvin-screenshots: cannot create " << dir.getFullPathName() << "\n";
        return 1;
    }
    if (stripsOnly)
        return shootPresetStrips (dir) ? 0 : 1;

    bool ok = true;
    for (const auto size : { EditorSize::smallest, EditorSize::design, EditorSize::largest })
        ok = shootAtSize (dir, size) && ok;
    ok = shootBypassed (dir) && ok;
    ok = shootModifiedPreset (dir) && ok;
    ok = shootKnobFocus (dir) && ok;
    ok = shootPresetMenu (dir) && ok;
    ok = shootAboutOverlay (dir) && ok;
    ok = shootUpdateBadge (dir) && ok;
    ok = shootLogo (dir) && ok;
    return ok ? 0 : 1;
}
