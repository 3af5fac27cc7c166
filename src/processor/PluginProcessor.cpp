#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
constexpr double kUnpreparedTailSeconds = 0.05;

// A value counts as the preset's within half a step of its value text (0.05 %, 0.005 Hz; Mode by its
// choice), so a recalled value that went through the normalised range and the snapping still matches.
constexpr float toleranceOf (const Tolvin::ParamSpec& spec) noexcept
{
    // Ten to the power of the decimals, in integers so it can run at compile time: 1 decimal gives
    // 0.5 / 10 = 0.05, none gives 0.5.
    int scale = 1;
    for (int i = 0; i < spec.decimals; ++i)
        scale *= 10;
    return 0.5f / static_cast<float> (scale);
}

bool withinTolerance (float value, float target, float tolerance) noexcept
{
    // NaN fails the comparison and so counts as changed.
    return std::abs (value - target) <= tolerance;
}

std::array<std::atomic<float>*, Tolvin::kNumParameters>
rawValuesOf (juce::AudioProcessorValueTreeState& state)
{
    std::array<std::atomic<float>*, Tolvin::kNumParameters> values{};
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Looked up by ID but stored at the ParamIndex position, which is what lets valueOf index
        // the array directly on the audio thread without a string search.
        values[i] = state.getRawParameterValue (Tolvin::idOf (static_cast<Tolvin::ParamIndex> (i)));
        jassert (values[i] != nullptr);
    }
    return values;
}

// Calls the function for each table row that is not a toggle. Leaving toggles out is what keeps
// Bypass from being changed by a recall or counted as an edit.
template<typename Function>
void forEachSoundParameter (Function&& function)
{
    for (size_t i = 0; i < Tolvin::kNumParameters; ++i)
        if (Tolvin::kParameters[i].kind != Tolvin::ParamKind::toggle)
            function (static_cast<Tolvin::ParamIndex> (i), Tolvin::kParameters[i]);
}
}

// The initialisers depend on member order: apvts must exist before its raw values and bypass
// parameter are fetched, and the relay takes a reference to that parameter. Members are destroyed
// in reverse, so the relay goes before apvts and never outlives its target.
TheTolvinAudioProcessor::TheTolvinAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMETERS", Tolvin::createParameterLayout())
    , rawValues (rawValuesOf (apvts))
    , bypassParameter (apvts.getParameter (Tolvin::ParamIDs::bypass))
    , lv2HostBypass (std::make_unique<Tolvin::HostBypassRelay> (*bypassParameter))
{
}

TheTolvinAudioProcessor::~TheTolvinAudioProcessor() = default;

const juce::String TheTolvinAudioProcessor::getName() const
{
    return JucePlugin_Name; // the build's product name, as the bundles and hosts carry it
}

Tolvin::DriftPipeline::Params TheTolvinAudioProcessor::readParams() const noexcept
{
    // Each value is a separate atomic load, so a block processed during a preset recall may
    // combine old and new settings.
    return Tolvin::paramsFrom ([this] (Tolvin::ParamIndex index) { return valueOf (index); });
}

void TheTolvinAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto channels = juce::jlimit (1, 2, getTotalNumOutputChannels());
    driftPipeline.prepare (sampleRate, maximumExpectedSamplesPerBlock, channels, readParams());
    timelineFollower.forget();
    setLatencySamples (driftPipeline.getLatencySamples());
}

void TheTolvinAudioProcessor::releaseResources() {}

void TheTolvinAudioProcessor::processWithPipeline (juce::AudioBuffer<float>& buffer,
                                                   bool hostBypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    for (auto c = getTotalNumInputChannels(); c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    // While the host's transport plays, the motion follows its timeline: put where a run from the song's
    // start would have it at every start and jump (offline, however far that is; in real time where the
    // pipeline can in bounded time, else at a later start or jump), and held at its seeds before the
    // song's start.
    const auto params = readParams();
    const auto n = buffer.getNumSamples();
    const auto block = timelineFollower.next (playingPosition(), n);
    if (block.has_value() && block->relock)
        driftPipeline.locateMotion (block->start, params, isNonRealtime());

    // Before the song's start the motion waits at its seeds, where the song will start it: the delay
    // stands still through a count-in instead of starting over at every block.
    using Motion = Tolvin::DriftPipeline::Motion;
    if (block.has_value() && block->start < 0 && block->start + n > 0)
    {
        // The song's start falls inside the block: the motion leaves its seeds exactly there.
        const auto beforeStart = static_cast<int> (-block->start);
        auto* const* channels = buffer.getArrayOfWritePointers();
        juce::AudioBuffer<float> countIn (channels, buffer.getNumChannels(), 0, beforeStart);
        juce::AudioBuffer<float> song (channels, buffer.getNumChannels(), beforeStart, n - beforeStart);
        driftPipeline.process (countIn, params, hostBypassed, Motion::held);
        driftPipeline.locateMotion (0, params, true);
        driftPipeline.process (song, params, hostBypassed);
        return;
    }
    const bool countIn = block.has_value() && block->start + n <= 0;
    driftPipeline.process (buffer, params, hostBypassed, countIn ? Motion::held : Motion::runs);
}

std::optional<juce::int64> TheTolvinAudioProcessor::playingPosition() const noexcept
{
    auto* const head = getPlayHead();
    if (head == nullptr)
        return std::nullopt;
    const auto info = head->getPosition();
    if (!info.hasValue() || !info->getIsPlaying())
        return std::nullopt;
    if (const auto samples = info->getTimeInSamples(); samples.hasValue())
        return static_cast<juce::int64> (*samples);
    return std::nullopt;
}

void TheTolvinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithPipeline (buffer, false);
}

void TheTolvinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Overridden so that a host bypass still runs the pipeline, which is told of it, instead of
    // the framework's default handling.
    processWithPipeline (buffer, true);
}

double TheTolvinAudioProcessor::getTailLengthSeconds() const
{
    const auto rate = getSampleRate();
    // The tail is the latency in seconds: 480 samples at 48 kHz would give 0.01 s. Before the host
    // sets a rate it is 0, and the constant avoids the division.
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
    timelineFollower.forget();
}

void TheTolvinAudioProcessor::settleToParameters() noexcept
{
    driftPipeline.settle (readParams());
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
// Does nothing, so a host selecting its one program cannot overwrite the settings or the current
// preset.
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
    // Mono to mono or stereo to stereo only; a mono input with a stereo output is refused.
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void TheTolvinAudioProcessor::recallPreset (int index)
{
    if (!Tolvin::isPresetIndex (index))
        return;

    // Mode first, then the others in host order; one gesture per parameter, so hosts recording
    // automation see each change on its own.
    const auto& preset = Tolvin::tolvinPresets()[static_cast<size_t> (index)];
    // Converts the preset's plain value to the 0 to 1 scale that setValueNotifyingHost expects.
    const auto recall = [this, &preset] (Tolvin::ParamIndex which, const Tolvin::ParamSpec& spec)
    {
        if (auto* parameter = apvts.getParameter (Tolvin::idOf (which)))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (spec.read (preset.settings)));
            parameter->endChangeGesture();
        }
    };
    recall (Tolvin::ParamIndex::mode, Tolvin::specOf (Tolvin::ParamIndex::mode));
    forEachSoundParameter (
        [&recall] (Tolvin::ParamIndex which, const Tolvin::ParamSpec& spec)
        {
            // Mode has already been sent above, and a second pass would give the host a duplicate
            // gesture.
            if (which != Tolvin::ParamIndex::mode)
                recall (which, spec);
        });

    // Stored last: until every value is set, the name and the modified check still refer to the
    // previous preset.
    currentPresetIndex.store (index);
}

juce::String TheTolvinAudioProcessor::getCurrentPresetName() const
{
    const auto index = currentPresetIndex.load();
    return Tolvin::isPresetIndex (index)
               ? juce::String (Tolvin::tolvinPresets()[static_cast<size_t> (index)].name)
               : juce::String ("Custom");
}

bool TheTolvinAudioProcessor::isCurrentPresetModified() const
{
    const auto index = currentPresetIndex.load();
    // With "Custom" there is no preset to differ from, so it never reads as modified.
    if (!Tolvin::isPresetIndex (index))
        return false;

    const auto& preset = Tolvin::tolvinPresets()[static_cast<size_t> (index)];
    bool modified = false;
    forEachSoundParameter (
        [this, &preset, &modified] (Tolvin::ParamIndex which, const Tolvin::ParamSpec& spec)
        {
            // Read back through the snapshot's field, so Mode compares as the signal path rounds it.
            auto current = preset.settings;
            spec.feed (current, valueOf (which));
            // For a tolerance of 0.005 and a preset Speed of 0.55, a current 0.553 still matches
            // and 0.56 counts as modified. One difference is enough, and later parameters cannot
            // clear it.
            modified = modified || !withinTolerance (spec.read (current), spec.read (preset.settings),
                                                     toleranceOf (spec));
        });
    return modified;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TheTolvinAudioProcessor();
}
