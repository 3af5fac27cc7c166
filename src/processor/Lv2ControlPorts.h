// The seven parameters as LV2 control input ports, which every LV2 host shows, sets, automates and
// saves. Used by the framework's LV2 wrapper through checked fixes (cmake/FrameworkFixes.cmake): the
// Turtle writer lists the ports, run() hands the host's values to the parameters, and the editor's
// idle callback sends the plug-in's own changes (editor, preset strip, restored state) back to the
// host through the UI's port writes, since a plug-in cannot write its own input ports.
#pragma once

#include "common/ParameterTable.h"

class TheTolvinAudioProcessor;

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Tolvin
{
// Block lengths for hosts that bound none or give none: the plug-in is prepared for
// kUnboundedBlockLength, and a longer run goes through in pieces; a stated maximum is taken up to
// kLongestPreparedBlock.
inline constexpr int kUnboundedBlockLength = 4096;
inline constexpr int kLongestPreparedBlock = 65536;

class Lv2ControlPorts final : private juce::AudioProcessorListener
{
public:
    // The ports follow the wrapper's own, from `firstPortIndex` on, in host order. `processor` is the
    // wrapper's, which is this plug-in's.
    Lv2ControlPorts (juce::AudioProcessor& processor, std::uint32_t firstPortIndex);
    ~Lv2ControlPorts() override;

    // The ports' Turtle, appended to the wrapper's list of ports: each entry opens with "\t] , [\n",
    // closing the one before; the wrapper closes the last.
    static void writeTurtle (juce::OutputStream& out, int firstPortIndex);

    // Host, before running: takes the port when it is one of these.
    bool connect (std::uint32_t port, void* data) noexcept;

    // A value the host changed on a port since the last call reaches its parameter: before a state
    // is saved, so that it holds what the host set.
    void apply() noexcept;

    // Audio thread, before each block: apply(), and after activation the start from the values.
    // No allocation, no lock but the parameters' own listener lock.
    void beforeBlock() noexcept;

    // After activation: the next block applies the ports and starts from them, not ramped to them
    // from the defaults (hosts that set their controls only when they start running).
    void settleAtNextBlock() noexcept;

    // After a state was restored (never while a block runs): what the ports hold now, or their
    // defaults where none is connected yet, counts as applied, so a session saved before the ports
    // existed keeps its restored sound; whatever the host sets from here on applies.
    void stateRestored() noexcept;

    // UI thread: every parameter the plug-in changed itself since the last call, with its gesture,
    // in the host's terms. `touch (port, grabbed)` and `write (port, value)` are the UI's calls.
    template<typename Touch, typename Write>
    void sendChangesToHost (Touch&& touch, Write&& write)
    {
        for (std::size_t i = 0; i < kNumParameters; ++i)
        {
            const auto bits = changes[i].exchange (0, std::memory_order_acq_rel);
            const auto port = firstPort + static_cast<std::uint32_t> (i);
            if ((bits & kGestureBegan) != 0)
                touch (port, true);
            if ((bits & kValueChanged) != 0)
                write (port, plainValue (i));
            if ((bits & kGestureEnded) != 0)
                touch (port, false);
        }
    }

private:
    static constexpr std::uint32_t kValueChanged = 1u << 0, kGestureBegan = 1u << 1, kGestureEnded = 1u << 2;
    static constexpr int kNone = -1;
    static constexpr float kSameNormalised = 1.0e-6f; // a value's round trip through a port and back

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void flag (int index, std::uint32_t bits) noexcept;
    float plainValue (std::size_t index) const;
    float normalisedOf (std::size_t index, float plain) const; // clamped to the range

    TheTolvinAudioProcessor& processor;
    const std::uint32_t firstPort;
    std::array<juce::RangedAudioParameter*, kNumParameters> parameters{};
    std::array<const float*, kNumParameters> ports{};
    std::array<float, kNumParameters> lastApplied{}; // plain values, as the ports carry them
    std::array<std::atomic<std::uint32_t>, kNumParameters> changes{};
    std::atomic<bool> settle{ false };
    std::atomic<int> applying{ kNone }; // the parameter run() is setting now, whose change is the host's
};
}
