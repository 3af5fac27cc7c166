/*
 * Turns the tool's arguments into an Options value, or into one error message for the first
 * problem met. parseArguments hands them to a Parser, which goes through them once from left to
 * right, storing each option as it is met and setting file names aside. Once the arguments are
 * used up without an error, the file names are checked against the options, because what is
 * allowed depends on the whole command line. The option handlers share the position in the list,
 * the options so far and the error text, and a non-empty error text stops the pass. No file is
 * opened here; paths are only resolved and compared.
 */
#include "RenderOptions.h"

#include <charconv>
#include <cmath>

namespace TolvinRender
{
namespace
{
    constexpr int kMinBlockSize = 1;
    constexpr int kMaxBlockSize = 65536; // far beyond any host's block; keeps buffers modest
    // A week of song either way: beyond any session, and a sample count a double holds exactly.
    constexpr double kLargestStartSeconds = 7.0 * 24.0 * 3600.0;
    // 604800 seconds times 768000 is 464,486,400,000, far below 2^53, so the cast to int64 in
    // setStartSample loses nothing.
    constexpr double kLargestStartSample = kLargestStartSeconds * 768000.0;
    constexpr int kBitDepths[] = { 16, 24, 32 };

    // std::from_chars ignores the locale, skips no leading spaces and refuses a plus sign, so one
    // leading plus is removed first: "+12" reads as 12. The text counts only if the reader stops
    // at its very end; "12x" stops at the x and gives nullopt, as does a number too large for the
    // type.
    template<typename Number>
    std::optional<Number> parseWhole (const juce::String& text)
    {
        auto s = text.toStdString();
        if (!s.empty() && s.front() == '+')
            s.erase (0, 1);

        Number value{};
        const auto* end = s.data() + s.size();
        const auto [stop, error] = std::from_chars (s.data(), end, value);
        if (s.empty() || error != std::errc() || stop != end)
            return std::nullopt;
        return value;
    }

    // Looks at the name only, not the contents. The semicolon separates alternatives and case is
    // ignored, so "A.WAV" passes.
    bool isWavName (const juce::File& file)
    {
        return file.hasFileExtension ("wav;wave");
    }

    bool isPngName (const juce::File& file)
    {
        return file.hasFileExtension ("png");
    }

    // Splits "--name=value" so that both "--name value" and "--name=value" work.
    struct Argument
    {
        juce::String name;
        // Empty when the argument had no equals sign, which differs from a present but empty value
        // as in "--preset=".
        std::optional<juce::String> inlineValue;
    };

    // Cuts at the first equals sign, so "--set=mix=40" becomes the name "--set" with the value
    // "mix=40". Short options are left whole: "-h=1" stays one name and ends as an unknown option.
    Argument splitArgument (const juce::String& arg)
    {
        if (arg.startsWith ("--") && arg.containsChar ('='))
            return { arg.upToFirstOccurrenceOf ("=", false, false),
                     arg.fromFirstOccurrenceOf ("=", false, false) };
        return { arg, std::nullopt };
    }

    // Meant for a single run: the options, the error and formatGiven are not reset at the start of
    // run().
    class Parser
    {
    public:
        explicit Parser (const juce::StringArray& argsToParse)
            : args (argsToParse)
        {
        }

        ParseResult run()
        {
            juce::StringArray positional;
            auto optionsEnded = false;

            // The position is a member because withValue moves it on when an option takes the next
            // argument as its value.
            for (index = 0; index < args.size() && error.isEmpty(); ++index)
            {
                const auto& arg = args[index];

                // A lone "-" counts as a file name, and after "--" so does everything else, which
                // lets a file name begin with a dash.
                if (optionsEnded || !arg.startsWith ("-") || arg == "-")
                    positional.add (arg);
                else if (arg == "--")
                    optionsEnded = true;
                else
                    parseOption (splitArgument (arg));
            }

            if (error.isEmpty())
                takePositional (positional);

            // With an error set, the options may be only partly filled in, so callers must look at
            // the error first.
            return { options, error };
        }

    private:
        void parseOption (const Argument& arg)
        {
            const auto& name = arg.name;

            if (name == "--help" || name == "-h")
                options.help = true;
            else if (name == "--list-presets")
                options.listPresets = true;
            else if (name == "--list-parameters")
                options.listParameters = true;
            else if (name == "--bypass")
                options.bypass = true;
            else if (name == "--compensate-latency")
                options.compensateLatency = true;
            else if (name == "--preset")
                withValue (arg, [this] (const juce::String& v) { options.preset = v; });
            else if (name == "--set")
                withValue (arg, [this] (const juce::String& v) { addSetting (v); });
            else if (name == "--state")
                withValue (arg, [this] (const juce::String& v) { options.stateIn = toFile (v); });
            else if (name == "--save-state")
                withValue (arg, [this] (const juce::String& v) { options.stateOut = toFile (v); });
            else if (name == "--plot")
                withValue (arg, [this] (const juce::String& v) { options.plot = toFile (v); });
            else if (name == "--bit-depth")
                withValue (arg, [this] (const juce::String& v) { setBitDepth (v); });
            else if (name == "--block-size")
                withValue (arg, [this] (const juce::String& v) { setBlockSize (v); });
            else if (name == "--format")
                withValue (arg, [this] (const juce::String& v) { setListFormat (v); });
            else if (name == "--start")
                withValue (arg, [this] (const juce::String& v) { setStartSeconds (v); });
            else if (name == "--start-sample")
                withValue (arg, [this] (const juce::String& v) { setStartSample (v); });
            else
                error = "unknown option " + name;

            // Catches "--bypass=1". The flag has already been set by then, but the error makes the
            // result unusable. An earlier error, such as an unknown option, is kept rather than
            // replaced.
            if (error.isEmpty() && arg.inlineValue.has_value() && !takesValue (name))
                error = "option " + name + " takes no value";
        }

        static bool takesValue (const juce::String& name)
        {
            // Must name the same options as the withValue branches in parseOption. One left out
            // here would still work as "--name value" but be refused as "--name=value".
            return juce::StringArray{ "--preset",     "--set",  "--state",  "--save-state", "--bit-depth",
                                      "--block-size", "--plot", "--format", "--start",      "--start-sample" }
                .contains (name);
        }

        // Takes the inline value if there is one, otherwise the next argument whatever it looks
        // like. That is what lets "--start -5" work: the -5 is consumed here and does not reach
        // the loop, which would treat it as an option.
        template<typename Apply>
        void withValue (const Argument& arg, Apply&& apply)
        {
            if (arg.inlineValue.has_value())
            {
                apply (*arg.inlineValue);
                return;
            }

            if (index + 1 >= args.size())
            {
                error = "option " + arg.name + " needs a value";
                return;
            }

            // Leaves the position on the value; the loop's own increment then steps past it.
            apply (args[++index]);
        }

        void addSetting (const juce::String& text)
        {
            // Only the first equals sign separates, so " mix = a=b" gives the ID "mix" and the
            // value "a=b". An empty value is accepted here, and a repeated ID adds another entry
            // instead of replacing the earlier one.
            const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
            if (!text.containsChar ('=') || id.isEmpty())
            {
                error = "--set needs ID=VALUE, got \"" + text + "\"";
                return;
            }

            options.settings.push_back ({ id, text.fromFirstOccurrenceOf ("=", false, false).trim() });
        }

        void setBitDepth (const juce::String& text)
        {
            const auto depth = parseInteger (text);
            if (!depth.has_value() ||
                std::find (std::begin (kBitDepths), std::end (kBitDepths), *depth) == std::end (kBitDepths))
                error = "--bit-depth must be 16, 24 or 32 (float), got \"" + text + "\"";
            else
                options.bitDepth = *depth;
        }

        void setListFormat (const juce::String& text)
        {
            if (text == "text")
                options.listFormat = ListFormat::text;
            else if (text == "tsv")
                options.listFormat = ListFormat::tsv;
            else
                error = "--format must be text or tsv, got \"" + text + "\"";
            // Remembered separately because listFormat already holds text by default, so its value
            // cannot show whether --format was given.
            formatGiven = error.isEmpty();
        }

        void setBlockSize (const juce::String& text)
        {
            // A number too large for an int comes back as nullopt and gets the same message as one
            // outside the range.
            const auto size = parseInteger (text);
            if (!size.has_value() || *size < kMinBlockSize || *size > kMaxBlockSize)
                error = "--block-size must be a whole number from " + juce::String (kMinBlockSize) + " to " +
                        juce::String (kMaxBlockSize) + ", got \"" + text + "\"";
            else
                options.blockSize = *size;
        }

        // Either form, once: two would contradict each other.
        bool startTaken()
        {
            if (options.startSeconds.has_value() || options.startSample.has_value())
                error = "give the start once, with --start or --start-sample";
            return error.isNotEmpty();
        }

        void setStartSeconds (const juce::String& text)
        {
            const auto seconds = parseNumber (text);
            // Checked before the value itself, so a second start is reported as a duplicate even
            // when its number is also bad.
            if (startTaken())
                return;
            if (!seconds.has_value() || std::abs (*seconds) > kLargestStartSeconds)
                error = "--start must be a number of seconds within " + juce::String (kLargestStartSeconds) +
                        " of the song's start, got \"" + text + "\"";
            else
                options.startSeconds = *seconds;
        }

        void setStartSample (const juce::String& text)
        {
            const auto sample = parseNumber (text);
            if (startTaken())
                return;
            // Read as a double, so "48000.0" and "1e6" count as whole numbers while "0.5" does
            // not. Negative samples are allowed down to the same limit.
            if (!sample.has_value() || *sample != std::floor (*sample) ||
                std::abs (*sample) > kLargestStartSample)
                error = "--start-sample must be a whole number of samples, got \"" + text + "\"";
            else
                options.startSample = static_cast<juce::int64> (*sample);
        }

        juce::File toFile (const juce::String& path)
        {
            // A default File stands for "not given" in Options, so an empty name has to be an
            // error rather than pass as an absent option.
            if (path.isEmpty())
            {
                error = "empty file name";
                return {};
            }
            return juce::File::getCurrentWorkingDirectory().getChildFile (path);
        }

        void takePositional (const juce::StringArray& positional)
        {
            const auto onlyListing = options.help || options.listPresets || options.listParameters;
            if (formatGiven && !options.listPresets && !options.listParameters)
            {
                error = "--format applies to --list-presets and --list-parameters";
                return;
            }

            if (positional.size() > 2)
            {
                error = "too many arguments: expected an input file and an output file";
                return;
            }

            if (positional.size() == 1)
            {
                error = "missing the output file after " + positional[0];
                return;
            }

            if (positional.isEmpty())
            {
                // Without file names, --save-state is enough work on its own, but --plot is not,
                // since it needs a render to draw. Requests for help or a list need neither.
                if (!onlyListing && options.plot != juce::File())
                    error = "--plot draws a render: give an input file and an output file";
                else if (!onlyListing && options.stateOut == juce::File())
                    error = "nothing to do: give an input file and an output file";
                return;
            }

            options.input = toFile (positional[0]);
            options.output = toFile (positional[1]);

            // The names are stored even when only help or a list is wanted, so wantsRender() is
            // true then as well; just the checks on them are skipped.
            if (error.isNotEmpty() || onlyListing)
                return;

            if (!isWavName (options.output))
                error = "the output is written as WAV, so its name must end in .wav: " + positional[1];
            else if (options.output == options.input)
                error = "the output would overwrite the input " + positional[0];
            else if (options.plot != juce::File() && !isPngName (options.plot))
                error =
                    "the plot is written as PNG, so its name must end in .png: " + options.plot.getFileName();
            else if (options.plot == options.input || options.plot == options.output)
                error = "the plot would overwrite " + options.plot.getFileName();
        }

        // A reference, so the caller's list must outlive the parser; parseArguments uses both
        // within one expression.
        const juce::StringArray& args;
        int index = 0;
        bool formatGiven = false;
        Options options;
        juce::String error;
    };
}

ParseResult parseArguments (const juce::StringArray& args)
{
    return Parser (args).run();
}

std::optional<int> parseInteger (const juce::String& text)
{
    return parseWhole<int> (text);
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto value = parseWhole<double> (text);
    // std::from_chars accepts "inf" and "nan" for a double. NaN would also slip through the range
    // test in setStartSeconds, because comparing it with the limit is false.
    if (value.has_value() && !std::isfinite (*value))
        return std::nullopt;
    return value;
}

// The limits and defaults are written out in the text, so a change to kMaxBlockSize, kBitDepths or
// the defaults in Options has to be repeated here.
juce::String usageText()
{
    return R"(Usage: tolvin-render [options] INPUT OUTPUT.wav
       tolvin-render [options] --save-state FILE
       tolvin-render --list-presets | --list-parameters [--format text|tsv]
       tolvin-render --help

Renders an audio file (WAV, AIFF, FLAC or Ogg Vorbis; mono or stereo) through
The Tolvin and writes a WAV file at the input's sample rate and channel count.
The output starts with the plug-in's latency and ends with its tail, so nothing
is cut; --compensate-latency removes the latency so the output lines up with
the input.

Settings are applied in this order: --state, --preset, each --set, --bypass.

Options:
  --preset NAME|INDEX   start from a factory preset (see --list-presets)
  --set ID=VALUE        set a parameter (repeatable; see --list-parameters);
                        values outside the range are clamped with a warning
  --state FILE          load a state document saved by the plug-in or this tool
  --save-state FILE     save the resulting state document
  --bit-depth N         16, 24 (default) or 32 (32-bit float)
  --block-size N        samples per processing block, 1 to 65536 (default 512)
  --bypass              engage the plug-in's bypass
  --plot FILE.png       also draw the render's drift: the delay offset (ms) and
                        pitch deviation (cents) of each channel over time
  --compensate-latency  drop the first latency samples so output lines up with
                        input
  --start SECONDS       play the input as the passage that starts SECONDS into
                        the song: its drift is that of the same passage in a
                        render of the whole song (negative: before its start)
  --start-sample N      the same, in samples at the input's rate
  --list-presets        list the factory presets and exit
  --list-parameters     list the parameters, their ranges and defaults, and exit
  --format text|tsv     how the lists are printed: aligned columns (default) or
                        tab-separated fields under a header line, for scripts
  -h, --help            show this text and exit

Exit status: 0 on success, 1 when a file or setting cannot be used, 2 when the
command line is wrong.
)";
}
}
