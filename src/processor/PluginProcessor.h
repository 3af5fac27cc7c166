// The processor the host talks to: buses, parameters, latency, presets and saved state.
// Audio thread: processBlock / processBlockBypassed only; everything else runs on the message thread.
#pragma once

#include "dsp/TolvinPipeline.h"
#include "processor/FactoryPresets.h"
#include "processor/HostBypassRelay.h"
#include "processor/Parameters.h"
#include "processor/TimelineFollower.h"
#include "update/OrvaneUpdateService.h"

#include <array>
#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

class TheTolvinAudioProcessor final : public juce::AudioProcessor
{
public:
    TheTolvinAudioProcessor();
    ~TheTolvinAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    // Audio thread, between two blocks: the processing goes on from the parameters as they stand
    // now, not ramped to them (a host that sets everything only as it starts running).
    void settleToParameters() noexcept;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // One unnamed host program: the factory presets live in the editor, not in the host's list.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    // The saved state; defined in StatePersistence.cpp, beside the document's format and its checks.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The current state as a preset's document: the saved state without Bypass, marked so that a
    // restore leaves Bypass alone (Tolvin::StateDocument::presetKind). For hosts that keep presets
    // as saved states.
    void getPresetStateInformation (juce::MemoryBlock& destData);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Preset interface of the editor; message thread.
    void recallPreset (int index);
    juce::String getCurrentPresetName() const;
    bool isCurrentPresetModified() const;

    juce::AudioProcessorValueTreeState apvts;

    // How far along the timeline a jump is served in real time at the current Speed, in samples: the
    // motion's checkpoints laid so far (the benchmark, tests). Any thread.
    juce::int64 getLocatableReach() const noexcept { return driftPipeline.locatableReach (readParams()); }

    // Lets a tool watch the drifted read's delays (tolvin-render --plot). Never while a block is processed.
    void setDelayObserver (Tolvin::DriftPipeline::DelayObserver* observer) noexcept
    {
        driftPipeline.setDelayObserver (observer);
    }

private:
    Tolvin::DriftPipeline::Params readParams() const noexcept;
    void processWithPipeline (juce::AudioBuffer<float>& buffer, bool hostBypassed) noexcept;
    std::optional<juce::int64> playingPosition() const noexcept;
    void writeState (juce::MemoryBlock& destData, bool asPreset);

    Tolvin::DriftPipeline driftPipeline;
    Tolvin::TimelineFollower timelineFollower; // audio thread

    float valueOf (Tolvin::ParamIndex index) const noexcept
    {
        return rawValues[static_cast<size_t> (index)]->load();
    }

    std::array<std::atomic<float>*, Tolvin::kNumParameters> rawValues{}; // in host order
    juce::RangedAudioParameter* bypassParameter = nullptr;
    const std::unique_ptr<Tolvin::HostBypassRelay> lv2HostBypass; // what the LV2 wrapper gets as bypass

    // The update check lives while any instance does: its one outcome serves every editor to come,
    // and the check ends with the last instance, not in the process's static teardown.
    OrvaneUpdate::SharedServices updateServices;

public:
    // -1 for none, 0 … 4 for a factory preset; written by recall and restore, read by the editor.
    std::atomic<int> currentPresetIndex{ 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TheTolvinAudioProcessor)
};
