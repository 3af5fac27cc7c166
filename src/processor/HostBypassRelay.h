// The host bypass as the LV2 wrapper sees it. That wrapper writes the host's "enabled" port into the
// plug-in's bypass parameter before every run and announces the write each time, changed or not:
// an output event per run, and the editor's switch or a restored state undone at the next run.
// Given to that wrapper as the bypass parameter, the relay passes on only the host's own changes; the
// latest change wins, so un-bypassing in the host also clears a Bypass switched on in between.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tolvin
{
class HostBypassRelay final : public juce::AudioParameterBool
{
public:
    // `target` is the plug-in's bypass parameter and must outlive the relay.
    explicit HostBypassRelay (juce::AudioProcessorParameter& target);

private:
    // Audio thread (the wrapper's run), so no allocation here: one write to the target per change.
    void valueChanged (bool hostBypassed) override;

    juce::AudioProcessorParameter& target;
    bool lastHostBypassed = false; // hosts start enabled
};
}
