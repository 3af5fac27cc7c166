/*
 * Carries one tool invocation from its argument list to an exit code: a help text or listing, or a
 * configured processor that renders a file, draws its drift and saves its state. A single
 * processor is created per run and passed by reference through the steps, so what configure() sets
 * is what the render hears, the plot labels describe and the saved state holds. Rendering has a
 * fixed order: prepare the processor, plan lengths from the latency it then reports, stream
 * blocks, commit the WAV, then draw. Steps return a juce::Result, and the first failure ends the
 * work and becomes one error line.
 */
#include "RenderJob.h"

#include "RenderAudioFiles.h"

#include "common/PositionPlayHead.h"
#include "DriftPlot.h"
#include "DriftTrace.h"
#include "processor/PluginProcessor.h"
#include "processor/StatePersistence.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

namespace TolvinRender
{
namespace
{
    constexpr juce::int64 kMaxStateBytes = 1 << 20; // a real state is well under a kilobyte

    //==============================================================================
    juce::Result fail (const juce::String& message)
    {
        return juce::Result::fail (message);
    }

    // A number, or a choice name for Mode, or on/off for Bypass.
    std::optional<double> plainValueFromText (const juce::RangedAudioParameter& parameter,
                                              const juce::String& text)
    {
        // Numbers are tried first, so a choice can also be given by its index. The range is not
        // checked here; applySetting clamps the result.
        if (const auto number = parseNumber (text))
            return number;

        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        {
            // The second argument ignores case. With choices Tape and Vinyl, "vinyl" yields 1.0,
            // the index being the parameter's plain value; an unknown name gives -1 and falls
            // through.
            const auto index = choice->choices.indexOf (text, true);
            if (index >= 0)
                return static_cast<double> (index);
        }

        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        {
            if (juce::StringArray{ "on", "true", "yes" }.contains (text, true))
                return 1.0;
            if (juce::StringArray{ "off", "false", "no" }.contains (text, true))
                return 0.0;
        }

        // Also reached by a non-numeric text for a continuous parameter; applySetting turns it
        // into an error that lists what is accepted.
        return std::nullopt;
    }

    //==============================================================================
    juce::Result loadState (TheTolvinAudioProcessor& processor, const juce::File& file)
    {
        if (!file.existsAsFile())
            return fail ("cannot find state file " + quoted (file));
        // Checked before loading, so a large file named by mistake is not pulled into memory, and
        // the byte count fits the int that the calls below take.
        if (file.getSize() > kMaxStateBytes)
            return fail (quoted (file) + " is too large to be a saved state");

        juce::MemoryBlock data;
        if (!file.loadFileAsData (data))
            return fail ("cannot read state file " + quoted (file));

        // The processor ignores foreign documents silently; here the user must hear about it.
        const auto size = static_cast<int> (data.getSize());
        // Only the null test matters: the parsed result is not kept, and the processor is handed
        // the raw bytes.
        if (Tolvin::StateDocument::read (data.getData(), size) == nullptr)
            return fail (quoted (file) + " is not a saved state of The Tolvin");

        processor.setStateInformation (data.getData(), size);
        return juce::Result::ok();
    }

    // Takes an index or a name. Text that parses as an integer is treated as an index only, so it
    // is not looked up among the names.
    juce::Result recallPreset (TheTolvinAudioProcessor& processor, const juce::String& text)
    {
        const auto& presets = Tolvin::tolvinPresets();
        auto index = -1;

        if (const auto number = parseInteger (text))
        {
            // The message shows the highest valid index, hence the count minus one.
            if (*number < 0 || *number >= Tolvin::kNumFactoryPresets)
                return fail ("preset index " + text + " is out of range 0 to " +
                             juce::String (Tolvin::kNumFactoryPresets - 1));
            index = *number;
        }
        else
        {
            // Case and surrounding blanks in the text are ignored. The loop runs on after a match,
            // so of two equal names the later would win.
            for (size_t i = 0; i < presets.size(); ++i)
                if (text.trim().equalsIgnoreCase (presets[i].name))
                    index = static_cast<int> (i);
        }

        if (index < 0)
            return fail ("unknown preset \"" + text + "\" (see --list-presets)");

        processor.recallPreset (index);
        return juce::Result::ok();
    }

    // An unknown id or unreadable value is an error that stops the run, while a readable value out
    // of range is only clamped, with a warning.
    juce::Result applySetting (TheTolvinAudioProcessor& processor, const ParameterSetting& setting,
                               Console& console)
    {
        auto* parameter = processor.apvts.getParameter (setting.id);
        if (parameter == nullptr)
            return fail ("unknown parameter \"" + setting.id + "\" (see --list-parameters)");

        const auto value = plainValueFromText (*parameter, setting.value);
        if (!value.has_value())
            return fail ("bad value \"" + setting.value + "\" for " + setting.id + ": expected " +
                         rangeText (*parameter));

        const auto& range = parameter->getNormalisableRange();
        // Narrowed to float before comparing, since the range holds floats. For a range starting
        // at 0.05f, the double 0.05 is slightly smaller than that bound and would bring a warning
        // for a value that is exactly the limit.
        const auto requested = static_cast<float> (*value);
        const auto clamped = juce::jlimit (range.start, range.end, requested);
        if (clamped != requested)
            printWarning (console, setting.id + "=" + setting.value + " is outside " +
                                       rangeText (*parameter) + "; using " + valueText (*parameter, clamped));

        // The parameter takes its normalised 0 to 1 value, not the plain one, so the clamped value
        // is converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (clamped));
        return juce::Result::ok();
    }

    // Order sets precedence: state file, then preset, then single settings in the order given, so
    // a later source overrides what an earlier one set for the same parameter. A failure leaves
    // the processor partly configured, and run() then neither renders nor saves it.
    juce::Result configure (TheTolvinAudioProcessor& processor, const Options& options, Console& console)
    {
        if (options.stateIn != juce::File())
            if (auto result = loadState (processor, options.stateIn); result.failed())
                return result;

        if (options.preset.isNotEmpty())
            if (auto result = recallPreset (processor, options.preset); result.failed())
                return result;

        for (const auto& setting : options.settings)
            if (auto result = applySetting (processor, setting, console); result.failed())
                return result;

        // Last, so it wins over a bypass value from the state or the settings. 1.0 is the
        // normalised "on".
        if (options.bypass)
            if (auto* bypass = processor.apvts.getParameter (Tolvin::ParamIDs::bypass))
                bypass->setValueNotifyingHost (1.0f);

        return juce::Result::ok();
    }

    juce::Result prepareProcessor (TheTolvinAudioProcessor& processor, int channels, double sampleRate,
                                   int blockSize)
    {
        // The layout must be settled before prepareToPlay, which sizes the pipeline for it.
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        if (!processor.setBusesLayout (layout))
            return fail ("the processor refused a " + set.getDescription() + " layout");

        // Set before prepareToPlay so that the processor already reports offline rendering while
        // it prepares.
        processor.setNonRealtime (true);
        // prepareToPlay does not store these itself; without this call getSampleRate() and
        // getBlockSize() would not report the values of this render.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        return juce::Result::ok();
    }

    // Lengths in samples per channel at the input's rate. What reaches the output is totalLength
    // minus skipped.
    struct RenderPlan
    {
        juce::int64 inputLength = 0;
        juce::int64 totalLength = 0; // input, latency and tail
        juce::int64 skipped = 0;     // leading samples dropped to compensate the latency
        // Filled in even without compensation: the drift trace subtracts it from the delays and
        // the summary reports it.
        int latency = 0;
    };

    // Call after prepareProcessor, so that latency and tail are those of the prepared rate.
    RenderPlan planRender (const TheTolvinAudioProcessor& processor, const Options& options,
                           const juce::AudioFormatReader& reader)
    {
        RenderPlan plan;
        plan.inputLength = reader.lengthInSamples;
        plan.latency = processor.getLatencySamples();

        // The drifted read can lag the input by up to about twice the latency, hence latency plus tail.
        const auto tail = juce::roundToInt (processor.getTailLengthSeconds() * reader.sampleRate);
        // For example, 48000 input samples, a latency of 2000 and a tail of 4000 make 54000 to
        // process; with compensation 2000 are skipped and 52000 written. A negative tail counts as
        // none.
        plan.totalLength = plan.inputLength + plan.latency + std::max (0, tail);
        plan.skipped = options.compensateLatency ? plan.latency : 0;
        return plan;
    }

    // A start in samples takes precedence over one in seconds; 1.5 s at 44100 Hz becomes sample
    // 66150. An empty result means the processor gets no play head at all, which differs from a
    // start at 0.
    std::optional<juce::int64> timelineStart (const Options& options, double sampleRate)
    {
        if (options.startSample.has_value())
            return options.startSample;
        if (options.startSeconds.has_value())
            return static_cast<juce::int64> (std::llround (*options.startSeconds * sampleRate));
        return std::nullopt;
    }

    juce::Result processAll (TheTolvinAudioProcessor& processor, juce::AudioFormatReader& reader,
                             OutputWav& output, const RenderPlan& plan, int blockSize,
                             std::optional<juce::int64> start, Console& console)
    {
        Tolvin::PositionPlayHead playHead; // playing from the start given, as a host's while it exports
        processor.setPlayHead (start.has_value() ? &playHead : nullptr);
        // Declared after playHead and so run before it is destroyed: on every return, failures
        // included, the processor lets go of the pointer to this local.
        const juce::ScopeGuard noPlayHeadAfter{ [&processor] { processor.setPlayHead (nullptr); } };

        const auto channels = static_cast<int> (reader.numChannels);
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        ProgressBar progress (console);

        for (juce::int64 position = 0; position < plan.totalLength; position += blockSize)
        {
            // The last block may be short: 54000 samples in blocks of 512 end with one of 240.
            const auto num =
                static_cast<int> (std::min<juce::int64> (blockSize, plan.totalLength - position));
            // The final true keeps the existing allocation, so a shorter last block only narrows
            // the view of it.
            buffer.setSize (channels, num, false, false, true);
            // processBlock works in place, so the buffer still holds the previous output. Clearing
            // it also supplies the silence that pushes latency and tail out once the input has
            // ended.
            buffer.clear();

            // With 48000 input samples and blocks of 512, the block at 47616 takes 384 from the
            // file and leaves 128 silent; at 48128 the difference is negative and the limit makes
            // it 0.
            const auto fromFile =
                static_cast<int> (juce::jlimit<juce::int64> (0, num, plan.inputLength - position));
            if (fromFile > 0 && !reader.read (&buffer, 0, fromFile, position, true, true))
                return fail ("reading the input failed at sample " + juce::String (position));

            // Moved before processBlock, which may ask for the position of the block's first
            // sample.
            if (start.has_value())
                playHead.position = *start + position;
            processor.processBlock (buffer, midi);

            // With 2000 to skip and blocks of 512, the first three blocks are dropped whole, the
            // one at 1536 is kept from index 464, and later ones are kept from 0. Dropped blocks
            // are still processed, as they advance the processor.
            const auto firstKept =
                static_cast<int> (juce::jlimit<juce::int64> (0, num, plan.skipped - position));
            if (firstKept < num)
                if (auto result = output.write (buffer, firstKept, num - firstKept); result.failed())
                    return result;

            progress.update (static_cast<double> (position + num) / static_cast<double> (plan.totalLength));
        }

        progress.finish();
        return juce::Result::ok();
    }

    //==============================================================================
    // The plot's words: what was rendered, with every setting, so a picture explains itself.
    DriftPlot::Labels plotLabels (TheTolvinAudioProcessor& processor, const Options& options, int channels,
                                  double sampleRate, double seconds)
    {
        // juce::String expects plain char literals to be ASCII, so these bytes must be marked as
        // UTF-8.
        const juce::String separator (juce::CharPointer_UTF8 ("  \xc2\xb7  ")); // a middle dot

        DriftPlot::Labels labels;
        labels.title =
            processor.getCurrentPresetName() + (processor.isCurrentPresetModified() ? " (modified)" : "");

        juce::StringArray settings;
        for (const auto& id : Tolvin::allParameterIDs())
        {
            const auto* parameter = processor.apvts.getParameter (id);
            if (parameter == nullptr)
                continue;
            // getValue() is normalised, while valueText expects the plain value.
            const auto value = parameter->convertFrom0to1 (parameter->getValue());
            // The mode's value is shown without its name, and bypass is mentioned only when on;
            // the rest read as name and value.
            if (id == Tolvin::ParamIDs::driftMode)
                settings.add (valueText (*parameter, value));
            else if (id == Tolvin::ParamIDs::bypass)
            {
                if (Tolvin::isOn (value))
                    settings.add ("Bypassed");
            }
            else
                settings.add (parameter->getName (kMaxTextLength) + " " + valueText (*parameter, value));
        }
        labels.subtitle = settings.joinIntoString (separator);

        // The seconds are those written, after any compensation. The 1 ms in the text is not
        // derived from DriftTrace's pitch window, so the two must be changed together.
        labels.footnote =
            options.input.getFileName() + separator + juce::String (sampleRate, 0) + " Hz " +
            (channels == 1 ? "mono" : "stereo") + separator + juce::String (seconds, kSecondsDecimals) +
            " s" + (options.compensateLatency ? " (latency compensated)" : "") + separator +
            "offset: delay of the drifted read minus the latency; pitch: from its rate of change over 1 ms";
        return labels;
    }

    // Watches the processor's drifted read for as long as it lives.
    class TraceAttachment
    {
    public:
        TraceAttachment (TheTolvinAudioProcessor& p, DriftTrace* trace)
            : processor (p)
        {
            // A null trace leaves the processor without an observer. The trace is not owned and
            // must outlive this object.
            processor.setDelayObserver (trace);
        }
        ~TraceAttachment() { processor.setDelayObserver (nullptr); }

        // A copy's destructor would detach the observer while the original still needs it.
        TraceAttachment (const TraceAttachment&) = delete;
        TraceAttachment& operator= (const TraceAttachment&) = delete;

    private:
        TheTolvinAudioProcessor& processor;
    };

    juce::Result renderFile (TheTolvinAudioProcessor& processor, const Options& options, Console& console)
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        if (auto result = openInput (options.input, reader); result.failed())
            return result;
        // Both targets are checked before any processing, so a bad path fails at once and not
        // after a long render.
        if (auto result = checkWritable (options.output, "output"); result.failed())
            return result;
        const bool plotting = options.plot != juce::File();
        if (plotting)
            if (auto result = checkWritable (options.plot, "plot"); result.failed())
                return result;

        const auto channels = static_cast<int> (reader->numChannels);
        const auto sampleRate = reader->sampleRate;
        if (auto result = prepareProcessor (processor, channels, sampleRate, options.blockSize);
            result.failed())
            return result;

        const auto plan = planRender (processor, options, *reader);
        std::optional<DriftTrace> trace;
        // The trace covers the same samples that are written: it starts at the first one kept and
        // spans the kept length.
        if (plotting)
            trace.emplace (DriftTrace::Setup{ sampleRate, plan.latency, channels, plan.skipped,
                                              plan.totalLength - plan.skipped, DriftPlot::dataColumns() });
        // Declared after trace, so it is destroyed first and the processor stops observing before
        // the trace goes away.
        const TraceAttachment attachment (processor, trace.has_value() ? &*trace : nullptr);

        OutputWav output (options.output, sampleRate, channels, options.bitDepth);
        if (auto result = output.status(); result.failed())
            return result;
        if (auto result = processAll (processor, *reader, output, plan, options.blockSize,
                                      timelineStart (options, sampleRate), console);
            result.failed())
            return result;
        // The audio takes its final name before the plot is drawn, so a plot that fails leaves the
        // finished WAV in place, though no summary is printed.
        if (auto result = output.commit(); result.failed())
            return result;

        const auto written = plan.totalLength - plan.skipped;
        const auto seconds = static_cast<double> (written) / sampleRate;
        if (plotting)
            if (auto result = writePngAtomically (
                    options.plot,
                    DriftPlot::draw (*trace, plotLabels (processor, options, channels, sampleRate, seconds)),
                    "plot");
                result.failed())
                return result;

        printRenderSummary (console, { options.output, sampleRate, channels, options.bitDepth, seconds,
                                       plan.latency, options.compensateLatency, output.peak(), output.rms(),
                                       output.clippedSamples() });
        if (plotting)
            printPlotSummary (console, options.plot, DriftPlot::kImageWidth, DriftPlot::kImageHeight);
        return juce::Result::ok();
    }
}

//==============================================================================
int run (const juce::StringArray& args, Console& console)
{
    const auto parsed = parseArguments (args);
    if (parsed.error.isNotEmpty())
    {
        printError (console, parsed.error + " (try --help)");
        return ExitCode::usage;
    }

    const auto& options = parsed.options;
    // Answered before the processor is constructed, which help does not need.
    if (options.help)
    {
        console.out << usageText();
        return ExitCode::ok;
    }

    TheTolvinAudioProcessor processor;

    // A listing ends the run: settings, render and state output given alongside it are not acted
    // on.
    if (options.listPresets || options.listParameters)
    {
        if (options.listPresets)
            listPresets (console, options.listFormat);
        if (options.listParameters)
            listParameters (processor, console, options.listFormat);
        return ExitCode::ok;
    }

    auto result = configure (processor, options, console);
    if (result.wasOk() && options.wantsRender())
        result = renderFile (processor, options, console);
    // Needs no render, so a state file can be made from a preset and settings alone; after a
    // failed step nothing is saved.
    if (result.wasOk() && options.stateOut != juce::File())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        result = writeFileAtomically (options.stateOut, state, "state file");
    }

    if (result.failed())
    {
        printError (console, result.getErrorMessage());
        return ExitCode::failed;
    }
    return ExitCode::ok;
}
}
