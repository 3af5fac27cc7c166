/*
 * Forwards a bypass value to the target parameter only when it differs from the last one received.
 */
#include "processor/HostBypassRelay.h"

#include "common/ParameterTable.h"

namespace Tolvin
{
HostBypassRelay::HostBypassRelay (juce::AudioProcessorParameter& targetIn)
    : juce::AudioParameterBool ({ "hostBypassRelay", 1 }, "Host Bypass", false)
    , target (targetIn)
{
}

void HostBypassRelay::valueChanged (bool hostBypassed)
{
    if (hostBypassed == lastHostBypassed)
        return;

    // Stored even if the target already agrees, so repeats stay ignored.
    lastHostBypassed = hostBypassed;

    if (isOn (target.getValue()) != hostBypassed)
        target.setValueNotifyingHost (hostBypassed ? 1.0f : 0.0f);
}
}
