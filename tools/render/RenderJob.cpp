#include "RenderJob.h"

#include "DriftPlot.h"
#include "DriftTrace.h"
#include "processor/PluginProcessor.h"
#include "processor/StatePersistence.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace TolvinRender
{
namespace
{
    constexpr const char* kProgramName = "tolvin-render";
    constexpr juce::int64 kMaxStateBytes = 1 << 20; // a real state is well under a kilobyte
    constexpr int kMaxTextLength = 1024;            // for the parameters' value texts: no truncation
    constexpr int kProgressBarWidth = 40;
    constexpr int kPercent = 100;
    constexpr int kDbDecimals = 1;
    constexpr double kDbScale = 10.0; // one decimal place
    constexpr int kSecondsDecimals = 3;

    //==============================================================================
    // Interrupt clean-up: the path of the unfinished output, readable from a signal handler.
    constexpr size_t kMaxPendingPath = 4096;
    char pendingPath[kMaxPendingPath]{};
    volatile std::sig_atomic_t hasPendingPath = 0;

    void removePendingFileAndExit (int signalNumber)
    {
        if (hasPendingPath != 0)
            ::unlink (pendingPath);

        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    // Marks a file as unfinished for as long as it is being written.
    class PendingFile
    {
    public:
        explicit PendingFile (const juce::File& file)
        {
            const auto path = file.getFullPathName().toStdString();
            if (path.size() < kMaxPendingPath)
            {
                std::memcpy (pendingPath, path.c_str(), path.size() + 1);
                hasPendingPath = 1;
            }
        }

        ~PendingFile() { hasPendingPath = 0; }

        PendingFile (const PendingFile&) = delete;
        PendingFile& operator= (const PendingFile&) = delete;
    };

    //==============================================================================
    juce::Result fail (const juce::String& message)
    {
        return juce::Result::fail (message);
    }

    juce::String quoted (const juce::File& file)
    {
        return "\"" + file.getFullPathName() + "\"";
    }

    void printError (Console& console, const juce::String& message)
    {
        console.err << kProgramName << ": error: " << message << '\n';
    }

    void printWarning (Console& console, const juce::String& message)
    {
        console.err << kProgramName << ": warning: " << message << '\n';
    }

    juce::String formatDb (double gain)
    {
        if (gain <= 0.0)
            return "-inf dBFS";
        // Rounded first so that a peak just under full scale reads 0.0, not -0.0.
        const auto db = std::round (20.0 * std::log10 (gain) * kDbScale) / kDbScale + 0.0;
        return juce::String (db, kDbDecimals) + " dBFS";
    }

    // Redraws only when the whole percentage changes, and only once the render has run for a while.
    class ProgressBar
    {
    public:
        explicit ProgressBar (Console& c)
            : console (c)
            , startMs (juce::Time::getMillisecondCounterHiRes())
        {
        }

        void update (double fraction)
        {
            if (!console.showProgress)
                return;

            if (!shown && juce::Time::getMillisecondCounterHiRes() - startMs < console.progressDelayMs)
                return;

            const auto percent = juce::jlimit (0, kPercent, static_cast<int> (fraction * kPercent));
            if (shown && percent == lastPercent)
                return;

            draw (percent);
        }

        void finish()
        {
            if (!shown)
                return;

            if (lastPercent != kPercent)
                draw (kPercent);
            console.err << '\n';
        }

    private:
        void draw (int percent)
        {
            const auto filled = percent * kProgressBarWidth / kPercent;
            console.err << "\r[" << juce::String::repeatedString ("#", filled)
                        << juce::String::repeatedString (".", kProgressBarWidth - filled) << "] " << percent
                        << "%" << std::flush;
            shown = true;
            lastPercent = percent;
        }

        Console& console;
        const double startMs;
        bool shown = false;
        int lastPercent = -1;
    };

    struct Levels
    {
        double peak = 0.0;
        double sumOfSquares = 0.0;
        juce::int64 count = 0;

        void add (const juce::AudioBuffer<float>& buffer, int start, int num)
        {
            for (auto c = 0; c < buffer.getNumChannels(); ++c)
            {
                const auto* samples = buffer.getReadPointer (c, start);
                for (auto i = 0; i < num; ++i)
                {
                    const auto s = static_cast<double> (samples[i]);
                    peak = std::max (peak, std::abs (s));
                    sumOfSquares += s * s;
                }
            }
            count += static_cast<juce::int64> (num) * buffer.getNumChannels();
        }

        double rms() const
        {
            return count > 0 ? std::sqrt (sumOfSquares / static_cast<double> (count)) : 0.0;
        }
    };

    //==============================================================================
    juce::String valueText (const juce::RangedAudioParameter& parameter, float plainValue)
    {
        auto text = parameter.getText (parameter.convertTo0to1 (plainValue), kMaxTextLength);
        const auto label = parameter.getLabel();
        return label.isEmpty() ? text : text + " " + label;
    }

    juce::String rangeText (const juce::RangedAudioParameter& parameter)
    {
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        {
            juce::StringArray entries;
            for (auto i = 0; i < choice->choices.size(); ++i)
                entries.add (juce::String (i) + " = " + choice->choices[i]);
            return entries.joinIntoString (", ");
        }

        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
            return "0 = " + parameter.getText (0.0f, kMaxTextLength) +
                   ", 1 = " + parameter.getText (1.0f, kMaxTextLength);

        const auto& range = parameter.getNormalisableRange();
        return valueText (parameter, range.start) + " to " + valueText (parameter, range.end);
    }

    // A number, or a choice name for Mode, or on/off for Bypass.
    std::optional<double> plainValueFromText (const juce::RangedAudioParameter& parameter,
                                              const juce::String& text)
    {
        if (const auto number = parseNumber (text))
            return number;

        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        {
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

        return std::nullopt;
    }

    //==============================================================================
    void listPresets (Console& console)
    {
        constexpr int kPresetNameColumn = 22; // scripts/demo.sh reads the name from these columns

        const auto& presets = Tolvin::tolvinPresets();
        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto& p = presets[i];
            console.out << i << "  " << juce::String (p.name).paddedRight (' ', kPresetNameColumn)
                        << (p.mode == Tolvin::ModeIndex::vinyl ? "Vinyl" : "Tape ") << "  Drift "
                        << juce::String (p.amount, 1) << " %, Speed " << juce::String (p.rateHz, 2)
                        << " Hz, Flutter " << juce::String (p.flutter, 1) << " %, Width "
                        << juce::String (p.stereo, 1) << " %, Mix " << juce::String (p.mix, 1) << " %\n";
        }
    }

    void listParameters (TheTolvinAudioProcessor& processor, Console& console)
    {
        constexpr int kIdColumn = 14;
        constexpr int kNameColumn = 9;
        constexpr int kRangeColumn = 22;

        console.out << juce::String ("ID").paddedRight (' ', kIdColumn)
                    << juce::String ("Name").paddedRight (' ', kNameColumn)
                    << juce::String ("Range").paddedRight (' ', kRangeColumn) << "Default\n";

        for (const auto& id : Tolvin::allParameterIDs())
        {
            const auto* parameter = processor.apvts.getParameter (id);
            if (parameter == nullptr)
                continue;

            console.out << id.paddedRight (' ', kIdColumn)
                        << parameter->getName (kMaxTextLength).paddedRight (' ', kNameColumn)
                        << rangeText (*parameter).paddedRight (' ', kRangeColumn)
                        << valueText (*parameter, parameter->convertFrom0to1 (parameter->getDefaultValue()))
                        << '\n';
        }
    }

    //==============================================================================
    juce::Result loadState (TheTolvinAudioProcessor& processor, const juce::File& file)
    {
        if (!file.existsAsFile())
            return fail ("cannot find state file " + quoted (file));
        if (file.getSize() > kMaxStateBytes)
            return fail (quoted (file) + " is too large to be a saved state");

        juce::MemoryBlock data;
        if (!file.loadFileAsData (data))
            return fail ("cannot read state file " + quoted (file));

        // The processor ignores foreign documents silently; here the user must hear about it.
        const auto size = static_cast<int> (data.getSize());
        if (Tolvin::StateDocument::read (data.getData(), size) == nullptr)
            return fail (quoted (file) + " is not a saved state of The Tolvin");

        processor.setStateInformation (data.getData(), size);
        return juce::Result::ok();
    }

    juce::Result recallPreset (TheTolvinAudioProcessor& processor, const juce::String& text)
    {
        const auto& presets = Tolvin::tolvinPresets();
        auto index = -1;

        if (const auto number = parseInteger (text))
        {
            if (*number < 0 || *number >= Tolvin::kNumFactoryPresets)
                return fail ("preset index " + text + " is out of range 0 to " +
                             juce::String (Tolvin::kNumFactoryPresets - 1));
            index = *number;
        }
        else
        {
            for (size_t i = 0; i < presets.size(); ++i)
                if (text.trim().equalsIgnoreCase (presets[i].name))
                    index = static_cast<int> (i);
        }

        if (index < 0)
            return fail ("unknown preset \"" + text + "\" (see --list-presets)");

        processor.recallPreset (index);
        return juce::Result::ok();
    }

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
        const auto requested = static_cast<float> (*value);
        const auto clamped = juce::jlimit (range.start, range.end, requested);
        if (clamped != requested)
            printWarning (console, setting.id + "=" + setting.value + " is outside " +
                                       rangeText (*parameter) + "; using " + valueText (*parameter, clamped));

        parameter->setValueNotifyingHost (parameter->convertTo0to1 (clamped));
        return juce::Result::ok();
    }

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

        if (options.bypass)
            if (auto* bypass = processor.apvts.getParameter (Tolvin::ParamIDs::bypass))
                bypass->setValueNotifyingHost (1.0f);

        return juce::Result::ok();
    }

    //==============================================================================
    juce::Result checkWritable (const juce::File& target, const juce::String& what)
    {
        if (target.isDirectory())
            return fail (what + " " + quoted (target) + " is a folder");
        if (!target.getParentDirectory().isDirectory())
            return fail ("cannot write " + what + " " + quoted (target) + ": its folder does not exist");
        return juce::Result::ok();
    }

    juce::Result saveState (TheTolvinAudioProcessor& processor, const juce::File& file)
    {
        if (auto result = checkWritable (file, "state file"); result.failed())
            return result;

        juce::MemoryBlock data;
        processor.getStateInformation (data);

        const juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
        const PendingFile pending (temp.getFile());
        if (!temp.getFile().replaceWithData (data.getData(), data.getSize()) ||
            !temp.overwriteTargetFileWithTemporary())
            return fail ("cannot write state file " + quoted (file));
        return juce::Result::ok();
    }

    juce::Result openInput (const juce::File& file, std::unique_ptr<juce::AudioFormatReader>& reader)
    {
        if (!file.existsAsFile())
            return fail ("cannot find input file " + quoted (file));

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        reader.reset (formats.createReaderFor (file));

        if (reader == nullptr)
            return fail ("cannot read " + quoted (file) + ": not a WAV, AIFF, FLAC or Ogg Vorbis file");
        if (reader->numChannels != 1 && reader->numChannels != 2)
            return fail (quoted (file) + " has " + juce::String (reader->numChannels) +
                         " channels; only mono and stereo files can be rendered");
        if (reader->sampleRate <= 0.0)
            return fail (quoted (file) + " has no valid sample rate");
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

        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        return juce::Result::ok();
    }

    struct RenderPlan
    {
        juce::int64 inputLength = 0;
        juce::int64 totalLength = 0; // input, latency and tail
        juce::int64 skipped = 0;     // leading samples dropped to compensate the latency
        int latency = 0;
    };

    RenderPlan planRender (const TheTolvinAudioProcessor& processor, const Options& options,
                           const juce::AudioFormatReader& reader)
    {
        RenderPlan plan;
        plan.inputLength = reader.lengthInSamples;
        plan.latency = processor.getLatencySamples();

        // The drifted read can lag the input by up to about twice the latency, hence latency plus tail.
        const auto tail = juce::roundToInt (processor.getTailLengthSeconds() * reader.sampleRate);
        plan.totalLength = plan.inputLength + plan.latency + std::max (0, tail);
        plan.skipped = options.compensateLatency ? plan.latency : 0;
        return plan;
    }

    juce::Result processAll (TheTolvinAudioProcessor& processor, juce::AudioFormatReader& reader,
                             juce::AudioFormatWriter& writer, const RenderPlan& plan, int blockSize,
                             Levels& levels, Console& console)
    {
        const auto channels = static_cast<int> (reader.numChannels);
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        ProgressBar progress (console);

        for (juce::int64 position = 0; position < plan.totalLength; position += blockSize)
        {
            const auto num =
                static_cast<int> (std::min<juce::int64> (blockSize, plan.totalLength - position));
            buffer.setSize (channels, num, false, false, true);
            buffer.clear();

            const auto fromFile =
                static_cast<int> (juce::jlimit<juce::int64> (0, num, plan.inputLength - position));
            if (fromFile > 0 && !reader.read (&buffer, 0, fromFile, position, true, true))
                return fail ("reading the input failed at sample " + juce::String (position));

            processor.processBlock (buffer, midi);

            const auto firstKept =
                static_cast<int> (juce::jlimit<juce::int64> (0, num, plan.skipped - position));
            if (firstKept < num)
            {
                if (!writer.writeFromAudioSampleBuffer (buffer, firstKept, num - firstKept))
                    return fail ("writing the output failed (disk full?)");
                levels.add (buffer, firstKept, num - firstKept);
            }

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
            const auto value = parameter->convertFrom0to1 (parameter->getValue());
            if (id == Tolvin::ParamIDs::driftMode)
                settings.add (valueText (*parameter, value));
            else if (id == Tolvin::ParamIDs::bypass)
            {
                if (value >= 0.5f)
                    settings.add ("Bypassed");
            }
            else
                settings.add (parameter->getName (kMaxTextLength) + " " + valueText (*parameter, value));
        }
        labels.subtitle = settings.joinIntoString (separator);

        labels.footnote =
            options.input.getFileName() + separator + juce::String (sampleRate, 0) + " Hz " +
            (channels == 1 ? "mono" : "stereo") + separator + juce::String (seconds, kSecondsDecimals) +
            " s" + (options.compensateLatency ? " (latency compensated)" : "") + separator +
            "offset: delay of the drifted read minus the latency; pitch: from its rate of change over 1 ms";
        return labels;
    }

    juce::Result writePlot (const juce::Image& image, const juce::File& file)
    {
        const juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
        const PendingFile pending (temp.getFile());
        {
            juce::FileOutputStream stream (temp.getFile());
            juce::PNGImageFormat png;
            if (!stream.openedOk() || !png.writeImageToStream (image, stream))
                return fail ("cannot write plot " + quoted (file));
            stream.flush();
            if (stream.getStatus().failed())
                return fail ("cannot write plot " + quoted (file) + ": " +
                             stream.getStatus().getErrorMessage());
        }
        if (!temp.overwriteTargetFileWithTemporary())
            return fail ("cannot replace plot " + quoted (file));
        return juce::Result::ok();
    }

    // Watches the processor's drifted read for as long as it lives.
    class TraceAttachment
    {
    public:
        TraceAttachment (TheTolvinAudioProcessor& p, DriftTrace* trace)
            : processor (p)
        {
            processor.setDelayObserver (trace);
        }
        ~TraceAttachment() { processor.setDelayObserver (nullptr); }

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

        // Everything goes to a hidden file beside the output, which replaces the output only when complete.
        const juce::TemporaryFile temp (options.output, juce::TemporaryFile::useHiddenFile);
        const PendingFile pending (temp.getFile());
        Levels levels;
        const auto plan = planRender (processor, options, *reader);
        std::optional<DriftTrace> trace;
        if (plotting)
            trace.emplace (DriftTrace::Setup{ sampleRate, plan.latency, channels, plan.skipped,
                                              plan.totalLength - plan.skipped, DriftPlot::dataColumns() });
        const TraceAttachment attachment (processor, trace.has_value() ? &*trace : nullptr);
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
            if (!stream->openedOk())
                return fail ("cannot write output " + quoted (options.output) + ": " +
                             stream->getStatus().getErrorMessage());

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
                stream.get(), sampleRate, static_cast<unsigned int> (channels), options.bitDepth, {}, 0));
            if (writer == nullptr)
                return fail ("cannot write a " + juce::String (options.bitDepth) + "-bit WAV at " +
                             juce::String (sampleRate) + " Hz");
            stream.release(); // the writer owns it now

            if (auto result =
                    processAll (processor, *reader, *writer, plan, options.blockSize, levels, console);
                result.failed())
                return result;
        }

        if (!temp.overwriteTargetFileWithTemporary())
            return fail ("cannot replace output " + quoted (options.output));

        const auto written = plan.totalLength - plan.skipped;
        const auto seconds = static_cast<double> (written) / sampleRate;
        if (plotting)
            if (auto result = writePlot (
                    DriftPlot::draw (*trace, plotLabels (processor, options, channels, sampleRate, seconds)),
                    options.plot);
                result.failed())
                return result;

        console.out << options.output.getFullPathName() << ": " << juce::String (sampleRate, 0) << " Hz, "
                    << (channels == 1 ? "mono" : "stereo") << ", "
                    << (options.bitDepth == 32 ? juce::String ("32-bit float")
                                               : juce::String (options.bitDepth) + "-bit")
                    << ", " << juce::String (seconds, kSecondsDecimals) << " s, latency " << plan.latency
                    << (options.compensateLatency ? " (compensated)" : "") << "; peak "
                    << formatDb (levels.peak) << ", RMS " << formatDb (levels.rms()) << '\n';
        if (plotting)
            console.out << options.plot.getFullPathName() << ": drift plot, " << DriftPlot::kImageWidth
                        << " x " << DriftPlot::kImageHeight << '\n';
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
    if (options.help)
    {
        console.out << usageText();
        return ExitCode::ok;
    }

    TheTolvinAudioProcessor processor;

    if (options.listPresets || options.listParameters)
    {
        if (options.listPresets)
            listPresets (console);
        if (options.listParameters)
            listParameters (processor, console);
        return ExitCode::ok;
    }

    auto result = configure (processor, options, console);
    if (result.wasOk() && options.wantsRender())
        result = renderFile (processor, options, console);
    if (result.wasOk() && options.stateOut != juce::File())
        result = saveState (processor, options.stateOut);

    if (result.failed())
    {
        printError (console, result.getErrorMessage());
        return ExitCode::failed;
    }
    return ExitCode::ok;
}

void installInterruptCleanup()
{
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        std::signal (signalNumber, removePendingFileAndExit);
}
}
