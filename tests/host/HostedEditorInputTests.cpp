// The built VST3's editor in the framework's host on Windows, used through the system's own input:
// mouse and key events synthesised with SendInput reach the plug-in's window as a user's would, and
// what they did is read back through the host's parameters and from the screen. At the display's
// DPI (LogPixels): the editor's window is its design size times the DPI's scale, and every place in
// it scales with it. Needs a display.
#include "HostSupport.h"
#include "ScreenCapture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_WINDOWS
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
using HostSupport::parameterNamed;
using HostSupport::pumpMessages;
using HostSupport::setThroughHost;
using HostSupport::waitUntil;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kOpenings = 3;
constexpr int kSettleMs = 500;    // for the window to show and the editor's first frame to be drawn
constexpr int kEventPauseMs = 20; // between two events, as a hand is never faster
constexpr int kDragPixels = 60;
constexpr int kShownMs = 300;          // for a change to be drawn and copied to the screen
constexpr float kDrawnContrast = 0.1f; // grey levels, 0 to 1: a drawn control spans more than this
constexpr double kDpiAt100 = 96.0;

// The display's scale, as its DPI gives it to a program that is aware of it (the framework's host is).
double displayScale()
{
    HDC screen = GetDC (nullptr);
    const auto dpi = GetDeviceCaps (screen, LOGPIXELSX);
    ReleaseDC (nullptr, screen);
    return dpi / kDpiAt100;
}

// The size of the innermost window inside a host's window, in the screen's pixels: the plug-in's own.
juce::Rectangle<int> innermostWindow (HWND window)
{
    for (HWND child; (child = GetWindow (window, GW_CHILD)) != nullptr;)
        window = child;
    RECT r{};
    GetWindowRect (window, &r);
    return { r.left, r.top, r.right - r.left, r.bottom - r.top };
}

// Places in the editor at its design size, in its own pixels, as the editor's layout gives them: the
// file TOLVIN_EDITOR_PLACES names, written by tolvin-screenshots --places 1 ("<place> X Y W H" lines).
struct EditorPlaces
{
    juce::Rectangle<int> driftKnob, vinylButton, tapeButton, tapeLamp, nextPreset, presetName, aside;

    static EditorPlaces read (const juce::String& text)
    {
        std::map<juce::String, juce::Rectangle<int>> found;
        for (const auto& line : juce::StringArray::fromLines (text))
        {
            const auto fields = juce::StringArray::fromTokens (line, " ", "");
            if (fields.size() == 5)
                found[fields[0]] = { fields[1].getIntValue(), fields[2].getIntValue(),
                                     fields[3].getIntValue(), fields[4].getIntValue() };
        }
        const auto at = [&found] (const char* name)
        { return found.count (name) != 0 ? found[name] : juce::Rectangle<int>(); };
        return { at ("driftKnob"),  at ("vinylButton"), at ("tapeButton"), at ("tapeLamp"),
                 at ("nextPreset"), at ("presetName"),  at ("aside") };
    }

    bool complete() const
    {
        const juce::Rectangle<int> all[] = { driftKnob,  vinylButton, tapeButton, tapeLamp,
                                             nextPreset, presetName,  aside };
        return std::none_of (std::begin (all), std::end (all), [] (auto r) { return r.isEmpty(); });
    }
};

// The system's pointer and keyboard, as a user drives them: positions in screen pixels.
class SystemInput
{
public:
    void moveTo (juce::Point<int> screen)
    {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = normalised (screen.x, GetSystemMetrics (SM_CXSCREEN));
        in.mi.dy = normalised (screen.y, GetSystemMetrics (SM_CYSCREEN));
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        send (in);
    }

    void leftButton (bool down)
    {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        send (in);
    }

    void click (juce::Point<int> screen)
    {
        moveTo (screen);
        leftButton (true);
        leftButton (false);
    }

    void drag (juce::Point<int> from, juce::Point<int> by)
    {
        moveTo (from);
        leftButton (true);

        const auto steps = std::max (std::abs (by.x), std::abs (by.y));
        for (int i = 1; i <= steps; ++i)
            moveTo (from + by * i / steps);

        leftButton (false);
    }

    void key (WORD virtualKey)
    {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = virtualKey;
        send (in);
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        send (in);
    }

private:
    // SendInput's absolute positions run from 0 to 65535 across the primary screen.
    static LONG normalised (int pixel, int screenPixels)
    {
        return static_cast<LONG> ((pixel * 65535 + (screenPixels - 1) / 2) / std::max (1, screenPixels - 1));
    }

    static void send (INPUT& in)
    {
        EXPECT_EQ (SendInput (1, &in, sizeof (INPUT)), 1u);
        pumpMessages (kEventPauseMs);
    }
};

// What the screen shows of an area, as grey levels from 0 to 1 (the plug-in draws into its own
// child window, so only the screen holds the host's and the plug-in's pixels together).
class ScreenArea
{
public:
    explicit ScreenArea (juce::Rectangle<int> screen)
        : levels (HostSupport::greyLevels (HostSupport::captureScreen (screen)))
    {
    }

    float mean() const
    {
        float sum = 0.0f;
        for (const auto level : levels)
            sum += level;
        return levels.empty() ? 0.0f : sum / static_cast<float> (levels.size());
    }

    bool differsFrom (const ScreenArea& other) const { return levels != other.levels; }

    // Holds more than one grey level: something is drawn there.
    bool isDrawn() const
    {
        const auto [darkest, brightest] = std::minmax_element (levels.begin(), levels.end());
        return darkest != levels.end() && *brightest - *darkest > kDrawnContrast;
    }

private:
    std::vector<float> levels;
};

constexpr float kLampBrighter = 0.02f; // mean grey level: a lit lamp is brighter by more than this

// Whether the area shows a drawn picture that has stopped changing.
bool isDrawnAndSteady (juce::Rectangle<int> screen)
{
    const ScreenArea first (screen);
    pumpMessages (kShownMs);
    const ScreenArea second (screen);
    return second.isDrawn() && !second.differsFrom (first);
}

// Every parameter's value as the host shows it: a preset step changes some of them.
juce::StringArray parameterTexts (juce::AudioPluginInstance& instance)
{
    juce::StringArray texts;
    for (auto* p : instance.getParameters())
        texts.add (p->getCurrentValueAsText());
    return texts;
}
}

TEST (HostedEditorInput, AKnobAModeButtonAndThePresetStripAnswerTheSystemsPointerAndKeys)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run on an X server";
    const auto* placesFile = std::getenv ("TOLVIN_EDITOR_PLACES");
    ASSERT_TRUE (placesFile != nullptr && *placesFile != 0)
        << "TOLVIN_EDITOR_PLACES must name a file written by tolvin-screenshots --places 1";
    const juce::File placesPath (HostSupport::hostPath (juce::String::fromUTF8 (placesFile)));
    const auto places = EditorPlaces::read (placesPath.loadFileAsString());
    ASSERT_TRUE (places.complete()) << "not every place is in " << placesPath.getFullPathName();
    // Every place in the screen's pixels, at the display's scale.
    const auto scale = displayScale();
    const auto scaled = [scale] (juce::Rectangle<int> r) { return (r.toDouble() * scale).toNearestInt(); };
    const auto driftKnob = scaled (places.driftKnob).getCentre(),
               vinylButton = scaled (places.vinylButton).getCentre();
    const auto tapeButton = scaled (places.tapeButton).getCentre(),
               nextPreset = scaled (places.nextPreset).getCentre();
    const auto aside = scaled (places.aside).getPosition(); // plain faceplate: over no control
    const auto driftKnobArea = scaled (places.driftKnob), tapeLampArea = scaled (places.tapeLamp);
    const auto presetNameArea = scaled (places.presetName);
    const auto expectedSize = scaled ({ HostSupport::kEditorDesignWidth, HostSupport::kEditorDesignHeight });
    const auto format = HostSupport::makeVst3();
    auto instance = HostSupport::load (*format, HostSupport::vst3Module(), kSampleRate, kBlockSize);
    ASSERT_NE (instance, nullptr);
    auto& drift = parameterNamed (*instance, "Drift");
    auto& mode = parameterNamed (*instance, "Mode");
    const auto isMode = [&mode] (const char* name) { return mode.getCurrentValueAsText() == name; };
    SystemInput input;

    for (int opening = 1; opening <= kOpenings; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        setThroughHost (drift, 0.0f);
        setThroughHost (mode, mode.getValueForText ("Vinyl"));

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (waitUntil ([&] { return editor->isShowing() && editor->getWidth() > 0; }));
        pumpMessages (kSettleMs);

        // The plug-in's window, at the display's scale, exactly fills the host's.
        auto* const hostWindow = static_cast<HWND> (editor->getWindowHandle());
        const auto plugin = innermostWindow (hostWindow);
        RECT hostArea{};
        GetClientRect (hostWindow, &hostArea);
        EXPECT_LE (std::abs (plugin.getWidth() - expectedSize.getWidth()), 1) << plugin.getWidth();
        EXPECT_LE (std::abs (plugin.getHeight() - expectedSize.getHeight()), 1) << plugin.getHeight();
        EXPECT_EQ (hostArea.right - hostArea.left, plugin.getWidth());
        EXPECT_EQ (hostArea.bottom - hostArea.top, plugin.getHeight());

        const auto origin = plugin.getPosition();
        const auto onScreen = [&] (juce::Rectangle<int> r) { return ScreenArea (r + origin); };
        input.moveTo (origin + aside);
        ASSERT_TRUE (waitUntil ([&] { return isDrawnAndSteady (driftKnobArea + origin); }))
            << "the editor's first frame never reached the screen";
        if (opening == 1)
            HostSupport::saveCapture (HostSupport::captureScreen (plugin),
                                      "hosted-VST3-windows-" +
                                          juce::String (juce::roundToInt (scale * 100.0)));
        const auto knobBefore = onScreen (driftKnobArea);
        const auto lampBefore = onScreen (tapeLampArea);
        const auto nameBefore = onScreen (presetNameArea);

        input.drag (origin + driftKnob, { 0, -juce::roundToInt (kDragPixels * scale) });
        input.moveTo (origin + aside);
        EXPECT_TRUE (waitUntil ([&] { return drift.getValue() > 0.0f; })) << "the drag did not move Drift";
        pumpMessages (kShownMs);
        EXPECT_TRUE (onScreen (driftKnobArea).differsFrom (knobBefore)) << "the knob looks the same";

        input.click (origin + tapeButton);
        input.moveTo (origin + aside);
        EXPECT_TRUE (waitUntil ([&] { return isMode ("Tape"); })) << "the click did not select Tape";
        pumpMessages (kShownMs);
        EXPECT_GT (onScreen (tapeLampArea).mean(), lampBefore.mean() + kLampBrighter) << "the lamp is dark";

        // The chevron steps to the next preset and leaves the strip focused; the Right key steps again.
        // (The VST3 lists no programs to the host, so a step shows in the values it sets.)
        const auto beforeStep = parameterTexts (*instance);
        input.click (origin + nextPreset);
        EXPECT_TRUE (waitUntil ([&] { return parameterTexts (*instance) != beforeStep; })) << "the chevron";
        const auto afterChevron = parameterTexts (*instance);
        input.key (VK_RIGHT);
        EXPECT_TRUE (waitUntil ([&] { return parameterTexts (*instance) != afterChevron; }))
            << "the Right key";
        input.moveTo (origin + aside);
        pumpMessages (kShownMs);
        EXPECT_TRUE (onScreen (presetNameArea).differsFrom (nameBefore)) << "the preset's name is the same";

        // Back to Vinyl by the other button, so each opening starts from a click that changes something.
        input.click (origin + vinylButton);
        EXPECT_TRUE (waitUntil ([&] { return isMode ("Vinyl"); })) << "the click did not select Vinyl";

        editor.reset();
        pumpMessages (kSettleMs);
    }

    instance.reset();
}

#endif
