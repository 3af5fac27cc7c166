// The plug-in's editor window. Every control sits on one faceplate, laid out once at the design size
// and scaled as a whole to the window's width, so resizing never changes the layout.
#pragma once

#include "brand/TolvinAboutOverlay.h"
#include "controls/TolvinCompactCard.h"
#include "controls/TolvinModeCard.h"
#include "controls/TolvinParameterCard.h"
#include "editor/OrvaneTooltipWindow.h"
#include "editor/TolvinPresetStrip.h"
#include "editor/UpdateBadgeLookAndFeel.h"
#include "processor/PluginProcessor.h"
#include "style/PellithLookAndFeel.h"
#include "update/OrvaneUpdateService.h"

#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

class TheTolvinAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    // The faceplate: builds and places every control, paints the textured background, the bypass
    // veil and the bypass switch's keyboard focus ring, polls the processor every
    // Tolvin::kPollIntervalMs and shows the update badge once the shared update check has found a
    // newer version.
    // Its own bounds are always the design size; the editor scales it with a transform.
    class Faceplate final : public juce::Component, public juce::Timer
    {
    public:
        // The update badge's look (editor/UpdateBadgeLookAndFeel.h).
        using UpdateBadgeLookAndFeel = Tolvin::UpdateBadgeLookAndFeel;

        explicit Faceplate (TheTolvinAudioProcessor& processor);
        ~Faceplate() override;

        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void resized() override;

        // One poll of the processor, the focus, the preset and the update check; the faceplate's
        // timer calls it every Tolvin::kPollIntervalMs.
        void timerCallback() override;

        // This product's update check (Tolvin::updateConfigFor this product's record and the running
        // version). A fresh value on every call.
        static OrvaneUpdate::ProductConfig makeUpdateConfig();

        // The update check starts on this tick, kUpdateStartTicks × kPollIntervalMs after the editor
        // opens, so an editor that is opened and closed again at once makes no request.
        static constexpr int kUpdateStartTicks = 45;

        // Once per tick: starts the shared check on tick kUpdateStartTicks, then shows the badge as
        // soon as the check reports a newer version. Never hides it again.
        void updateUpdateCheck();

        // Tab order, from the header down (README).
        void setFocusOrder();

        juce::ToggleButton& getBypassButton() noexcept { return bypassButton; }
        Tolvin::TolvinPresetStrip& getPresetStrip() noexcept { return presetStrip; }
        juce::Component* getBrandHeader() noexcept { return brandHeader.get(); }
        juce::TextButton& getAboutButton() noexcept { return aboutButton; }
        Tolvin::TolvinAboutOverlay& getAboutOverlay() noexcept { return aboutOverlay; }
        juce::TextButton& getUpdateBadge() noexcept { return updateBadge; }
        bool isShowingBypassVeil() const noexcept { return bypassed; }
        bool isShowingBypassFocusRing() const noexcept { return bypassFocusRingVisible; }
        bool isShowingAboutFocusRing() const noexcept { return aboutFocusRingVisible; }
        TolvinKnobCard& getDriftCard() noexcept { return driftCard; }
        TolvinKnobCard& getCompactCard (int index) noexcept { return *compactCards[index]; }
        TolvinModeCard& getModeCard() noexcept { return modeCard; }

    private:
        // Notes mouse presses on the bypass switch, so focus taken by a click draws no ring.
        class BypassFocusMouseListener final : public juce::MouseListener
        {
        public:
            explicit BypassFocusMouseListener (bool& focusFromMouseFlag)
                : focusFromMouse (focusFromMouseFlag)
            {
            }
            void mouseDown (const juce::MouseEvent&) override { focusFromMouse = true; }

        private:
            bool& focusFromMouse;
        };

        juce::Rectangle<int> aboutButtonBounds (juce::Point<int> headerOffset) const;
        OrvaneUpdate::ProductConfig currentUpdateConfig() const;

        UpdateBadgeLookAndFeel updateBadgeLookAndFeel;
        juce::TextButton updateBadge; // hidden until a newer version is known
        bool updateCheckStarted = false;
        bool updateBadgeShown = false;
        int updateTickCount = 0;                     // ticks before the check starts
        OrvaneUpdate::SharedServices updateServices; // the processor holds them too

        TheTolvinAudioProcessor& processor;

    public:
        // Tooltip help on or off: read by the editor's tooltip window for every tip. Not saved.
        std::atomic<bool> tooltipsEnabled{ true };

    private:
        std::unique_ptr<juce::Component> brandHeader; // an OrvaneBrandHeader, made in the constructor
        TolvinParameterCard driftCard;
        juce::OwnedArray<TolvinCompactCard> compactCards; // Speed, Flutter, Width, Mix
        TolvinModeCard modeCard;
        juce::ToggleButton bypassButton{ Tolvin::nameOf (Tolvin::ParamIndex::bypass) };
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
        std::atomic<float>* bypassValue =
            nullptr; // the parameter's raw value; written by host and audio side
        bool bypassed = false;
        bool bypassFocusRingVisible = false;
        bool bypassFocusFromMouse = false;
        BypassFocusMouseListener bypassFocusListener{ bypassFocusFromMouse };
        // The about button is drawn invisible, so keyboard focus on it would show nothing: it gets the
        // switch's ring around the logo, by the switch's rule.
        bool aboutFocusRingVisible = false;
        bool aboutFocusFromMouse = false;
        BypassFocusMouseListener aboutFocusListener{ aboutFocusFromMouse };
        Tolvin::TolvinPresetStrip presetStrip;
        // Invisible, over the logo. A click beside every control gives it focus, so it reports focus a
        // click gave it, which draws no ring.
        class AboutButton final : public juce::TextButton
        {
        public:
            std::function<void (bool byMouseClick)> onFocus;

            void focusGained (FocusChangeType cause) override
            {
                if (onFocus)
                    onFocus (cause == focusChangedByMouseClick);
                juce::TextButton::focusGained (cause);
            }
        };
        AboutButton aboutButton;
        Tolvin::TolvinAboutOverlay aboutOverlay{ tooltipsEnabled }; // hidden until the logo is clicked

    public:
        // Seams, replaced in tests: the configuration the update check and the badge use (this
        // product's own unless replaced), and opening an address in the browser.
        std::function<OrvaneUpdate::ProductConfig()> updateConfigSource{ &Faceplate::makeUpdateConfig };
        std::function<void (const juce::URL&)> openUrl{ [] (const juce::URL& url)
                                                        { url.launchInDefaultBrowser(); } };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Faceplate)
    };

    explicit TheTolvinAudioProcessorEditor (TheTolvinAudioProcessor&);
    ~TheTolvinAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    Faceplate& getFaceplate() noexcept { return faceplate; }
    OrvaneTooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }

private:
    PellithLookAndFeel lookAndFeel;
    Faceplate faceplate;
    OrvaneTooltipWindow tooltipWindow; // last member, so it goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TheTolvinAudioProcessorEditor)
};
