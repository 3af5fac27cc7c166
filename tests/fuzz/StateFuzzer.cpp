// Any bytes handed to the state restore: no crash, every parameter inside its range afterwards,
// and a document that is not ours changes nothing.
#include "processor/PluginProcessor.h"
#include "processor/StatePersistence.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
std::vector<float> snapshot (TheTolvinAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    values.push_back ((float) p.currentPresetIndex.load());
    return values;
}

// Whether the processor accepts the bytes as a state document at all.
bool isOurDocument (const uint8_t* data, size_t size)
{
    return Tolvin::StateDocument::read (data, (int) size) != nullptr;
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept for the life of the process: destroying it from the exit handlers, after the framework's
    // own statics, frees its shutdown list twice.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    TheTolvinAudioProcessor p;
    p.recallPreset (4); // away from the defaults, so an unwanted reset would show
    const auto before = snapshot (p);

    p.setStateInformation (data, (int) size);

    for (auto* parameter : p.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto value = ranged->convertFrom0to1 (ranged->getValue());
        const auto& range = ranged->getNormalisableRange();
        if (!(value >= range.start && value <= range.end))
            __builtin_trap();
    }

    const auto index = p.currentPresetIndex.load();
    if (index < -1 || index >= Tolvin::kNumFactoryPresets)
        __builtin_trap();

    if (!isOurDocument (data, size) && snapshot (p) != before)
        __builtin_trap();

    return 0;
}
