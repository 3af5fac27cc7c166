#include "processor/HostBypassRelay.h"

namespace Tolvin
{
namespace
{
    constexpr float kOnThreshold = 0.5f; // a boolean parameter's normalised value reads as on from here
}

HostBypassRelay::HostBypassRelay (juce::AudioProcessorParameter& targetIn)
    : juce::AudioParameterBool ({ "hostBypassRelay", 1 }, "Host Bypass", false)
    , target (targetIn)
{
}

void HostBypassRelay::valueChanged (bool hostBypassed)
{
    if (hostBypassed == lastHostBypassed)
        return;

    lastHostBypassed = hostBypassed;

    if ((target.getValue() >= kOnThreshold) != hostBypassed)
        target.setValueNotifyingHost (hostBypassed ? 1.0f : 0.0f);
}
}
