#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
constexpr double kUnpreparedTailSeconds = 0.05;
constexpr float kBypassThreshold = 0.5f;

// Presets count as unchanged within these distances, so a recalled value that went through the
// parameter's normalised range and its 0.1 snapping still matches.
constexpr float kPercentTolerance = 0.05f;
constexpr float kRateToleranceHz = 0.005f;

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

bool withinTolerance (float value, float target, float tolerance) noexcept
{
    // NaN fails the comparison and so counts as changed.
    return std::abs (value - target) <= tolerance;
}

bool isPresetIndex (int index) noexcept
{
    return static_cast<unsigned int> (index) < static_cast<unsigned int> (Tolvin::kNumFactoryPresets);
}
}

TheTolvinAudioProcessor::TheTolvinAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMETERS", Tolvin::createParameterLayout())
    , amountValue (rawValue (apvts, Tolvin::ParamIDs::driftAmount))
    , modeValue (rawValue (apvts, Tolvin::ParamIDs::driftMode))
    , rateValue (rawValue (apvts, Tolvin::ParamIDs::driftRateHz))
    , flutterValue (rawValue (apvts, Tolvin::ParamIDs::driftFlutter))
    , stereoValue (rawValue (apvts, Tolvin::ParamIDs::driftStereo))
    , mixValue (rawValue (apvts, Tolvin::ParamIDs::driftMix))
    , bypassValue (rawValue (apvts, Tolvin::ParamIDs::bypass))
    , bypassParameter (apvts.getParameter (Tolvin::ParamIDs::bypass))
    , lv2HostBypass (std::make_unique<Tolvin::HostBypassRelay> (*bypassParameter))
{
}

TheTolvinAudioProcessor::~TheTolvinAudioProcessor() = default;

const juce::String TheTolvinAudioProcessor::getName() const
{
    return "The Tolvin";
}

Tolvin::DriftPipeline::Params TheTolvinAudioProcessor::readParams() const noexcept
{
    Tolvin::DriftPipeline::Params p;
    p.amount = amountValue->load();
    p.mode = std::lround (modeValue->load()) > 0 ? Tolvin::DriftMode::vinyl : Tolvin::DriftMode::tape;
    p.rateHz = rateValue->load();
    p.flutter = flutterValue->load();
    p.stereo = stereoValue->load();
    p.mix = mixValue->load();
    p.bypass = bypassValue->load() >= kBypassThreshold;
    return p;
}

void TheTolvinAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto channels = juce::jlimit (1, 2, getTotalNumOutputChannels());
    driftPipeline.prepare (sampleRate, maximumExpectedSamplesPerBlock, channels, readParams());
    setLatencySamples (driftPipeline.getLatencySamples());
}

void TheTolvinAudioProcessor::releaseResources() {}

void TheTolvinAudioProcessor::processWithPipeline (juce::AudioBuffer<float>& buffer,
                                                   bool hostBypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    for (auto c = getTotalNumInputChannels(); c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    driftPipeline.process (buffer, readParams(), hostBypassed);
}

void TheTolvinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithPipeline (buffer, false);
}

void TheTolvinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithPipeline (buffer, true);
}

double TheTolvinAudioProcessor::getTailLengthSeconds() const
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? getLatencySamples() / rate : kUnpreparedTailSeconds;
}

bool TheTolvinAudioProcessor::acceptsMidi() const
{
    return false;
}
bool TheTolvinAudioProcessor::producesMidi() const
{
    return false;
}
bool TheTolvinAudioProcessor::isMidiEffect() const
{
    return false;
}

void TheTolvinAudioProcessor::reset()
{
    driftPipeline.reset();
}

juce::AudioProcessorParameter* TheTolvinAudioProcessor::getBypassParameter() const
{
    // The LV2 wrapper sets its bypass parameter on every run; the relay keeps that from reaching
    // the real one unless the host's bypass changed. Other wrappers write only changes themselves.
    if (wrapperType == wrapperType_LV2)
        return lv2HostBypass.get();

    return bypassParameter;
}

juce::AudioProcessorEditor* TheTolvinAudioProcessor::createEditor()
{
    return new TheTolvinAudioProcessorEditor (*this);
}

bool TheTolvinAudioProcessor::hasEditor() const
{
    return true;
}

int TheTolvinAudioProcessor::getNumPrograms()
{
    return 1;
}
int TheTolvinAudioProcessor::getCurrentProgram()
{
    return 0;
}
void TheTolvinAudioProcessor::setCurrentProgram (int) {}
const juce::String TheTolvinAudioProcessor::getProgramName (int)
{
    return {};
}
void TheTolvinAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TheTolvinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void TheTolvinAudioProcessor::recallPreset (int index)
{
    if (!isPresetIndex (index))
        return;

    const auto& preset = Tolvin::tolvinPresets()[static_cast<size_t> (index)];
    const std::pair<const juce::String&, float> values[] = {
        { Tolvin::ParamIDs::driftMode, static_cast<float> (preset.mode) },
        { Tolvin::ParamIDs::driftAmount, preset.amount },
        { Tolvin::ParamIDs::driftRateHz, preset.rateHz },
        { Tolvin::ParamIDs::driftFlutter, preset.flutter },
        { Tolvin::ParamIDs::driftStereo, preset.stereo },
        { Tolvin::ParamIDs::driftMix, preset.mix },
    };

    // One gesture per parameter, so hosts recording automation see each change on its own.
    for (const auto& [id, value] : values)
    {
        if (auto* parameter = apvts.getParameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
        }
    }

    currentPresetIndex.store (index);
}

juce::String TheTolvinAudioProcessor::getCurrentPresetName() const
{
    const auto index = currentPresetIndex.load();
    return isPresetIndex (index) ? juce::String (Tolvin::tolvinPresets()[static_cast<size_t> (index)].name)
                                 : juce::String ("Custom");
}

bool TheTolvinAudioProcessor::isCurrentPresetModified() const
{
    const auto index = currentPresetIndex.load();
    if (!isPresetIndex (index))
        return false;

    const auto& preset = Tolvin::tolvinPresets()[static_cast<size_t> (index)];
    const bool modeMatches =
        (std::lround (modeValue->load()) > 0) == (preset.mode == Tolvin::DriftMode::vinyl);

    return !(modeMatches && withinTolerance (amountValue->load(), preset.amount, kPercentTolerance) &&
             withinTolerance (rateValue->load(), preset.rateHz, kRateToleranceHz) &&
             withinTolerance (flutterValue->load(), preset.flutter, kPercentTolerance) &&
             withinTolerance (stereoValue->load(), preset.stereo, kPercentTolerance) &&
             withinTolerance (mixValue->load(), preset.mix, kPercentTolerance));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TheTolvinAudioProcessor();
}
