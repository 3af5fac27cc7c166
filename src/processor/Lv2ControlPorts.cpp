/*
 * Moves parameter values between LV2 control ports and the processor's parameters, in both
 * directions. A port's value goes to its parameter when it differs from `lastApplied`; changes
 * made elsewhere reach the listener callbacks, which leave bits in `changes` for
 * sendChangesToHost() to collect. `applying` separates the two paths by naming the parameter being
 * set from its port. The ports, the table and the processor's parameter list share one index
 * order, on which the Turtle writer relies too.
 */
#include "processor/Lv2ControlPorts.h"

#include "processor/Lv2Turtle.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace Tolvin
{
namespace
{
    // LV2's units for the table's labels; a label without one is left unitless.
    const char* unitOf (std::string_view label)
    {
        if (label == "%")
            return "units:pc";
        if (label == "Hz")
            return "units:hz";
        return nullptr;
    }

    void writeKind (juce::OutputStream& out, const ParamSpec& spec)
    {
        switch (spec.kind)
        {
            case ParamKind::continuous:
                // Speed's travel is a power law that puts its default at the middle; hosts draw it
                // logarithmically, the nearest scale LV2 has.
                if (spec.skew != 1.0f)
                    out << "\t\tlv2:portProperty pprop:logarithmic ;\n";
                break;
            case ParamKind::choice:
                out << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n";
                // The first entry opens the property, later ones join with a comma, and the " ;"
                // after the loop ends the list. The names come from kModeChoices whatever `spec`
                // is, so this case fits only a parameter that chooses among the modes.
                for (std::size_t i = 0; i < kModeChoices.size(); ++i)
                    out << (i == 0 ? "\t\tlv2:scalePoint [ " : " , [ ") << "rdfs:label "
                        << Lv2Turtle::literal (textOf (kModeChoices[i].name)) << " ; rdf:value "
                        << static_cast<int> (i) << " ]";
                out << " ;\n";
                break;
            case ParamKind::toggle:
                out << "\t\tlv2:portProperty lv2:integer , lv2:toggled ;\n";
                break;
        }
    }
}

Lv2ControlPorts::Lv2ControlPorts (juce::AudioProcessor& processorIn, std::uint32_t firstPortIndex)
    : processor (dynamic_cast<TheTolvinAudioProcessor&> (processorIn))
    , firstPort (firstPortIndex)
{
    // The processor lists its parameters in host order, the ports' order.
    const auto& all = processor.getParameters();
    jassert (all.size() == static_cast<int> (kNumParameters));
    for (std::size_t i = 0; i < kNumParameters; ++i)
    {
        parameters[i] = dynamic_cast<juce::RangedAudioParameter*> (all[static_cast<int> (i)]);
        jassert (parameters[i] != nullptr &&
                 parameters[i]->getParameterID() == idOf (static_cast<ParamIndex> (i)));
        // Starting from the parameter's present value, a port that first shows that same value
        // counts as unchanged.
        lastApplied[i] = plainValue (i);
    }
    processor.addListener (this);
}

Lv2ControlPorts::~Lv2ControlPorts()
{
    processor.removeListener (this);
}

void Lv2ControlPorts::writeTurtle (juce::OutputStream& out, int firstPortIndex)
{
    for (std::size_t i = 0; i < kNumParameters; ++i)
    {
        const auto& spec = kParameters[i];
        out << "\t] , [\n"
            << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << firstPortIndex + static_cast<int> (i) << " ;\n"
            << "\t\tlv2:symbol " << Lv2Turtle::literal (textOf (spec.id)) << " ;\n"
            << "\t\tlv2:name " << Lv2Turtle::literal (textOf (spec.name)) << " ;\n"
            << "\t\tlv2:default " << Lv2Turtle::decimal (spec.defaultValue) << " ;\n"
            << "\t\tlv2:minimum " << Lv2Turtle::decimal (spec.min) << " ;\n"
            << "\t\tlv2:maximum " << Lv2Turtle::decimal (spec.max) << " ;\n";
        if (const auto* unit = unitOf (spec.label))
            out << "\t\tunits:unit " << unit << " ;\n";
        writeKind (out, spec);
    }
}

bool Lv2ControlPorts::connect (std::uint32_t port, void* data) noexcept
{
    // With firstPort 10 and seven parameters, ports 10 to 16 become entries 0 to 6; 9 and 17 are
    // refused.
    if (port < firstPort || port - firstPort >= kNumParameters)
        return false;
    // Only the address is kept and the value is read later, so the memory must stay valid until
    // the port is connected elsewhere. Null disconnects the port, and apply() then skips it.
    ports[port - firstPort] = static_cast<const float*> (data);
    return true;
}

void Lv2ControlPorts::apply() noexcept
{
    for (std::size_t i = 0; i < kNumParameters; ++i)
    {
        if (ports[i] == nullptr)
            continue;
        const auto value = *ports[i];
        // Only a change counts: what a port held already was applied, or came with a restored state.
        if (std::isnan (value) || value == lastApplied[i])
            continue;
        // The raw value is remembered, before clamping: if the range ends at 100, a port left at
        // 150 sets 100 once and is not applied again. A move to 120 then clamps to 100 as well and
        // stops at the comparison below.
        lastApplied[i] = value;

        auto& parameter = *parameters[i];
        const auto normalised = normalisedOf (i, value);
        if (normalised == parameter.getValue())
            continue;
        // Listeners are called inside setValueNotifyingHost(), so the mark must be set before it
        // and cleared after it; otherwise the host's own value would be flagged and sent back.
        applying.store (static_cast<int> (i), std::memory_order_release);
        parameter.setValueNotifyingHost (normalised);
        applying.store (kNone, std::memory_order_release);
    }
}

void Lv2ControlPorts::beforeBlock() noexcept
{
    // Ports first, so that settling starts from the values they bring; the exchange makes each
    // request settle once.
    apply();
    if (settle.exchange (false, std::memory_order_acq_rel))
        processor.settleToParameters();
}

void Lv2ControlPorts::settleAtNextBlock() noexcept
{
    settle.store (true, std::memory_order_release);
}

void Lv2ControlPorts::stateRestored() noexcept
{
    for (std::size_t i = 0; i < kNumParameters; ++i)
    {
        const auto held = ports[i] != nullptr ? *ports[i] : kParameters[i].defaultValue;
        // If a port holds 30 and the state restored 50, the 30 counts as applied and the parameter
        // stays at 50 until the host writes another value.
        lastApplied[i] = held;
        // A port that shows the restored value already needs no word from the editor, which could
        // otherwise overwrite a change the host makes before the next block.
        if (std::abs (normalisedOf (i, held) - parameters[i]->getValue()) <= kSameNormalised)
            changes[i].fetch_and (~kValueChanged, std::memory_order_acq_rel);
    }
}

float Lv2ControlPorts::normalisedOf (std::size_t index, float value) const
{
    const auto& parameter = *parameters[index];
    const auto& range = parameter.getNormalisableRange();
    return parameter.convertTo0to1 (juce::jlimit (range.start, range.end, value));
}

// Bits gather until the editor takes them, so several changes in between become one write of the
// latest value.
void Lv2ControlPorts::flag (int index, std::uint32_t bits) noexcept
{
    if (juce::isPositiveAndBelow (index, static_cast<int> (kNumParameters)))
        changes[static_cast<std::size_t> (index)].fetch_or (bits, std::memory_order_acq_rel);
}

void Lv2ControlPorts::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    // The host's own change, from its port, goes nowhere back.
    if (index != applying.load (std::memory_order_acquire))
        flag (index, kValueChanged);
}

void Lv2ControlPorts::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // No check of `applying` is needed here, because apply() sets values without a gesture.
    flag (index, kGestureBegan);
}

void Lv2ControlPorts::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    flag (index, kGestureEnded);
}

float Lv2ControlPorts::plainValue (std::size_t index) const
{
    const auto& parameter = *parameters[index];
    return parameter.convertFrom0to1 (parameter.getValue());
}
}
