// tolvin-render: its command line, its refusals and the audio it writes. Most cases run the tool
// in-process through TolvinRender::run; a few run the built executable to cover main().
#include "RenderJob.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace
{
// The inputs in the tests below are written at one of these two rates, because the expected
// latencies are spelled out for these two alone. A test at a third rate needs its own latency
// constant.
constexpr double kRate48k = 48000.0;
constexpr double kRate44k = 44100.0;
constexpr int kLatency48k = 2040; // 40 + 2000 samples at 48 kHz
constexpr int kLatency44k = 1878; // 40 + 2000 × 44100 / 48000 = 1877.5, rounded half away from zero

// What one run of the tool left behind. The two streams are kept apart so that a test can demand
// silence on one while it reads the other.
struct ToolRun
{
    // The expected statuses are 0, 1 and 2, so a result that was never filled in cannot pass for
    // any of them.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// An audio file as read back from disk. The defaults, an empty buffer and a rate of 0, are also
// what an unreadable file gives, so checks on rate or length fail for it.
struct Audio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool floatingPoint = false;
};

// A chord-like test signal below full scale, different on each channel.
juce::AudioBuffer<float> makeSignal (int channels, int length, double sampleRate)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (auto c = 0; c < channels; ++c)
        for (auto i = 0; i < length; ++i)
        {
            const auto t = i / sampleRate;
            // Channel 0 carries 220 Hz, channel 1 330 Hz and channel 2 440 Hz, each with a shared
            // 330 Hz tone on top, so swapped or duplicated channels are noticed. The amplitudes
            // add up to at most 0.5, which leaves integer formats nothing to clip.
            const auto v = 0.3 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * c) * t) +
                           0.2 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t);
            buffer.setSample (c, i, static_cast<float> (v));
        }
    return buffer;
}

// Silence with one sample of 0.5 at the same position on every channel. The position must be below
// the length. 0.5 is exact in binary, so storing it as float costs no precision.
juce::AudioBuffer<float> makeImpulse (int channels, int length, int position)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // A new AudioBuffer's samples are undefined until written, and just one per channel is set
    // below.
    buffer.clear();
    for (auto c = 0; c < channels; ++c)
        buffer.setSample (c, position, 0.5f);
    return buffer;
}

// Picks the format for writing by the file's extension; anything but aiff and flac becomes WAV,
// including names with no extension. Reading does not depend on this, since readAudio asks JUCE's
// registered formats.
std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    if (file.hasFileExtension ("aiff"))
        return std::make_unique<juce::AiffAudioFormat>();
    if (file.hasFileExtension ("flac"))
        return std::make_unique<juce::FlacAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

// Writes a test input in the format its name asks for. The ASSERT macros leave this helper only: a
// failure is recorded, but the calling test carries on with its next line.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    // FileOutputStream opens an existing file for appending, so a second write to the same name,
    // as in tests that loop over cases, would otherwise land behind the old audio.
    file.deleteFile();
    auto format = formatFor (file);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (buffer.getNumChannels()), bits, {}, 0));
    // This check has to come before the release below: when no writer is made, nobody has taken
    // over the stream, and the unique_ptr must still delete it.
    ASSERT_NE (writer, nullptr);
    juce::ignoreUnused (stream.release()); // the writer owns it now
    // The file is complete only once the writer is destroyed at the end of this function, which is
    // when it flushes and finishes the header. Callers may therefore read the file as soon as this
    // returns.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

// Loads a whole file as float samples, whatever its stored format, and notes how it was stored. It
// reports no failure itself: without a reader the result stays empty, and the caller's checks must
// catch that.
Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Audio audio;
    if (reader == nullptr)
        return audio;

    // The reader's 64-bit length is narrowed to int, which is ample for the test files of at most
    // a few seconds.
    audio.buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio.buffer, 0, audio.buffer.getNumSamples(), 0, true, true);
    audio.sampleRate = reader->sampleRate;
    audio.bitsPerSample = reader->bitsPerSample;
    audio.floatingPoint = reader->usesFloatingPointData;
    return audio;
}

// The largest absolute difference between samples at the same place, over all channels of `a`. The
// length is a parameter because a render is longer than its input. Both buffers must hold at least
// that many samples, and `b` at least as many channels as `a`.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int length)
{
    auto worst = 0.0f;
    for (auto c = 0; c < a.getNumChannels(); ++c)
        for (auto i = 0; i < length; ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

// Index of the sample with the largest magnitude, whatever its sign. The first one wins a tie, and
// the pointer difference turns the element found into an index.
int loudestSample (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer (channel);
    return static_cast<int> (std::max_element (data, data + buffer.getNumSamples(),
                                               [] (float x, float y)
                                               { return std::abs (x) < std::abs (y); }) -
                             data);
}

// The value a saved state document holds for one parameter; NaN when absent.
double savedValue (const juce::XmlElement& state, const juce::String& id)
{
    for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getDoubleAttribute ("value");
    // NaN equals nothing and lies within no tolerance, so a missing parameter fails both EXPECT_EQ
    // and EXPECT_NEAR. A default of 0 would pass wherever 0 is the expected value.
    return std::numeric_limits<double>::quiet_NaN();
}

// Counts newline characters, so a last line without one is not counted, and a progress bar redrawn
// with carriage returns counts as a single line once it is finished.
int lineCount (const std::string& text)
{
    return static_cast<int> (std::count (text.begin(), text.end(), '\n'));
}

// Gives each test a temporary folder of its own and the means to run the tool in it. gtest builds
// a new fixture object for every test, so no file or state passes from one test to the next.
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("tolvin-render-test-" +
                                 juce::Uuid().toString()); // unique across parallel test processes
        // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
        ASSERT_TRUE (dir.createDirectory().wasOk());
    }

    void TearDown() override { dir.deleteRecursively(); }

    // Builds a path and creates nothing, so tests can also use it to name files and folders that
    // must not exist.
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }

    // Runs the tool in-process with fresh streams, so one run's messages never show up in the next
    // one's result. The progress bar is off unless a test asks for it, which lets tests demand an
    // empty error stream.
    ToolRun run (const juce::StringArray& args, bool showProgress = false)
    {
        std::ostringstream out, err;
        TolvinRender::Console console{ out, err, showProgress, 0.0 };
        ToolRun result;
        result.exitCode = TolvinRender::run (args, console);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // Shows which parameter values the given arguments lead to: it names no audio files, so the
    // tool only saves its state, which is parsed and returned. The result is null when the
    // document cannot be parsed, so callers check it before use. Each call writes the same
    // state.xml.
    std::unique_ptr<juce::XmlElement> saveState (const juce::StringArray& settings, ToolRun* runOut = nullptr)
    {
        auto args = settings;
        args.addArray ({ "--save-state", file ("state.xml").getFullPathName() });
        const auto result = run (args);
        // Handed over before the check below, so the caller has the messages of a failed run too.
        if (runOut != nullptr)
            *runOut = result;
        // gtest's ASSERT macros work only in functions returning void, so this one records the
        // failure and goes on; callers stop at a null document instead.
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return juce::parseXML (file ("state.xml"));
    }

    // The relative paths of everything in the test's folder, subfolders included. Comparing two
    // listings reveals files that were added or removed, but not changed contents; those need a
    // check of their own.
    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& entry :
             juce::RangedDirectoryIterator (dir, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (dir));
        // The order in which a directory is iterated is not specified, so two listings are
        // comparable only after sorting.
        names.sort (false);
        return names;
    }

    juce::File dir;
};

//==============================================================================
TEST_F (RenderTool, ParsesEveryOption)
{
    // Covers both spellings of an option's value, `--start-like value` and `--start-like=value`,
    // and a repeated --set. The bare `--` ends the options, which is what lets `-in.aiff` through
    // as a file name instead of an unknown option.
    const auto parsed = TolvinRender::parseArguments (
        { "--bit-depth", "16", "--block-size=64", "--preset", "Slow Deep", "--set", "driftMix=50",
          "--set=driftMode = Tape", "--state", "in.xml", "--save-state", "out.xml", "--bypass",
          "--compensate-latency", "--start=2.5", "--", "-in.aiff", "out.WAV" });
    // Comparing with an empty string rather than testing for emptiness makes gtest print the
    // parser's complaint when this fails.
    ASSERT_EQ (parsed.error, juce::String());
    const auto& o = parsed.options;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (o.bitDepth, 16);
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_EQ (o.preset, "Slow Deep");
    // Settings are kept in the order given, as text. Whether the ID exists and the value fits is
    // decided later, with status 1 instead of 2, as the table of refusals shows.
    ASSERT_EQ (o.settings.size(), 2u);
    EXPECT_EQ (o.settings[0].id, "driftMix");
    EXPECT_EQ (o.settings[0].value, "50");
    // The spaces around the equals sign in `driftMode = Tape` belong to neither the ID nor the
    // value.
    EXPECT_EQ (o.settings[1].id, "driftMode");
    EXPECT_EQ (o.settings[1].value, "Tape");
    // Relative names are resolved against the current directory. None of these files need exist,
    // since parsing does not look for them.
    EXPECT_EQ (o.stateIn, cwd.getChildFile ("in.xml"));
    EXPECT_EQ (o.stateOut, cwd.getChildFile ("out.xml"));
    EXPECT_TRUE (o.bypass);
    EXPECT_TRUE (o.compensateLatency);
    EXPECT_EQ (o.startSeconds, 2.5);
    // The two ways to give a start are separate optionals, so an explicit start of 0 can be told
    // from none at all.
    EXPECT_FALSE (o.startSample.has_value());
    EXPECT_EQ (o.input, cwd.getChildFile ("-in.aiff"));
    EXPECT_EQ (o.output, cwd.getChildFile ("out.WAV"));
}

TEST_F (RenderTool, DefaultsAndCommandsThatNeedNoFiles)
{
    const auto plain = TolvinRender::parseArguments ({ "a.wav", "b.wav" });
    ASSERT_EQ (plain.error, juce::String());
    EXPECT_EQ (plain.options.bitDepth, 24);
    EXPECT_EQ (plain.options.blockSize, 512);
    EXPECT_FALSE (plain.options.bypass || plain.options.compensateLatency || plain.options.help);
    EXPECT_TRUE (plain.options.settings.empty());
    EXPECT_FALSE (plain.options.startSeconds.has_value() || plain.options.startSample.has_value());

    // Each of these is complete without an input and an output, although a lone input file is
    // refused. They must parse without error and yet not ask for a render.
    for (const auto& args :
         { juce::StringArray{ "--help" }, juce::StringArray{ "--list-presets" },
           juce::StringArray{ "--list-parameters" }, juce::StringArray{ "--save-state", "s.xml" } })
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto parsed = TolvinRender::parseArguments (args);
        EXPECT_EQ (parsed.error, juce::String());
        EXPECT_FALSE (parsed.options.wantsRender());
    }
}

//==============================================================================
// Every refusal: one line on stderr, a non-zero status, and the files on disk exactly as before
// (the earlier output untouched, no temporary file left beside it).
struct ErrorCase
{
    const char* what;
    std::vector<const char*> args; // IN, OUT, TEXT, SURROUND, MISSING, NOFOLDER, FOLDER, XML are replaced
    // 2 when the command line itself is malformed or contradictory; 1 when it reads well but fails
    // against the files, presets or parameters it names.
    int exitCode;
    // A fragment to be found anywhere in the error line, so a case quotes only the part that
    // identifies its refusal.
    const char* message;
};

const ErrorCase kErrorCases[] = {
    { "no arguments", {}, 2, "nothing to do" },
    { "input only", { "IN" }, 2, "missing the output file" },
    { "three files", { "IN", "OUT", "OUT" }, 2, "too many arguments" },
    { "unknown option", { "--frobnicate", "IN", "OUT" }, 2, "unknown option --frobnicate" },
    { "bit depth not offered", { "--bit-depth", "20", "IN", "OUT" }, 2, "--bit-depth must be 16, 24 or 32" },
    { "bit depth not a number", { "--bit-depth", "high", "IN", "OUT" }, 2, "--bit-depth must be" },
    { "block size zero", { "--block-size", "0", "IN", "OUT" }, 2, "--block-size must be a whole number" },
    { "block size fractional", { "--block-size", "1.5", "IN", "OUT" }, 2, "--block-size must be" },
    { "block size too large", { "--block-size", "65537", "IN", "OUT" }, 2, "--block-size must be" },
    { "option value missing", { "IN", "OUT", "--preset" }, 2, "option --preset needs a value" },
    { "start not a number", { "--start", "soon", "IN", "OUT" }, 2, "--start must be a number of seconds" },
    { "start past a week", { "--start", "1e9", "IN", "OUT" }, 2, "--start must be a number of seconds" },
    { "start sample fractional",
      { "--start-sample", "1.5", "IN", "OUT" },
      2,
      "--start-sample must be a whole" },
    { "start given twice", { "--start", "1", "--start-sample", "5", "IN", "OUT" }, 2, "give the start once" },
    { "flag given a value", { "--bypass=1", "IN", "OUT" }, 2, "option --bypass takes no value" },
    { "set without =", { "--set", "driftAmount", "IN", "OUT" }, 2, "--set needs ID=VALUE" },
    { "set without ID", { "--set", "=3", "IN", "OUT" }, 2, "--set needs ID=VALUE" },
    { "output not WAV", { "IN", "OUT.flac" }, 2, "must end in .wav" },
    { "output is the input", { "IN", "IN" }, 2, "would overwrite the input" },
    { "plot not PNG", { "--plot", "OUT.jpg", "IN", "OUT" }, 2, "must end in .png" },
    { "plot without a render", { "--plot", "OUT.png" }, 2, "--plot draws a render" },
    { "list format not offered", { "--list-presets", "--format", "csv" }, 2, "--format must be text or tsv" },
    { "list format without a list",
      { "--format", "tsv", "IN", "OUT" },
      2,
      "--format applies to --list-presets" },
    { "plot folder missing", { "--plot", "NOFOLDER.png", "IN", "OUT" }, 1, "cannot write plot" },
    { "missing input", { "MISSING", "OUT" }, 1, "cannot find input file" },
    { "input not audio", { "TEXT", "OUT" }, 1, "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
    { "input with three channels", { "SURROUND", "OUT" }, 1, "has 3 channels; only mono and stereo" },
    { "unknown preset name", { "--preset", "Warm Tube", "IN", "OUT" }, 1, "unknown preset \"Warm Tube\"" },
    { "preset index too high", { "--preset", "5", "IN", "OUT" }, 1, "preset index 5 is out of range 0 to 4" },
    { "preset index negative", { "--preset", "-1", "IN", "OUT" }, 1, "preset index -1 is out of range" },
    { "unknown parameter", { "--set", "driftDepth=3", "IN", "OUT" }, 1, "unknown parameter \"driftDepth\"" },
    { "parameter ID case", { "--set", "DriftAmount=3", "IN", "OUT" }, 1, "unknown parameter" },
    { "value not a number",
      { "--set", "driftAmount=lots", "IN", "OUT" },
      1,
      "bad value \"lots\" for driftAmount" },
    { "value with junk", { "--set", "driftAmount=12abc", "IN", "OUT" }, 1, "bad value" },
    { "value NaN", { "--set", "driftRateHz=nan", "IN", "OUT" }, 1, "bad value" },
    { "value infinite", { "--set", "driftMix=inf", "IN", "OUT" }, 1, "bad value" },
    { "value empty", { "--set", "driftMix=", "IN", "OUT" }, 1, "bad value" },
    { "mode name unknown",
      { "--set", "driftMode=Cassette", "IN", "OUT" },
      1,
      "expected 0 = Tape, 1 = Vinyl" },
    { "missing state file", { "--state", "MISSING", "IN", "OUT" }, 1, "cannot find state file" },
    { "state not XML", { "--state", "TEXT", "IN", "OUT" }, 1, "is not a saved state of The Tolvin" },
    { "state with another root", { "--state", "XML", "IN", "OUT" }, 1, "is not a saved state" },
    { "output folder missing", { "IN", "NOFOLDER" }, 1, "its folder does not exist" },
    { "output is a folder", { "IN", "FOLDER" }, 1, "is a folder" },
    { "output not writable", { "IN", "/proc/tolvin-render-test.wav" }, 1, "cannot write output" },
    { "state not writable",
      { "--save-state", "/proc/tolvin-render-test.xml" },
      1,
      "cannot write state file" },
};

TEST_F (RenderTool, RefusesBadInputWithOneLineAndLeavesFilesAlone)
{
    const auto in = file ("in.wav");
    writeAudio (in, makeSignal (2, 4800, kRate48k), kRate48k, 24);
    writeAudio (file ("surround.wav"), makeSignal (3, 480, kRate48k), kRate48k, 24);
    file ("notes.txt").replaceWithText ("not audio, not a state\n");
    // Well-formed XML with a foreign root element, to reach a different refusal from the text
    // file, which is not XML at all.
    file ("other.xml").replaceWithText ("<?xml version=\"1.0\"?>\n<PARAMETERS/>\n");
    // A folder whose name ends in .wav passes the check on the extension and so gets as far as the
    // refusal of folders.
    file ("folder.wav").createDirectory();
    const auto out = file ("out.wav");
    // Recognisable text instead of audio, so that even a partly written or emptied output shows in
    // the comparison after each case.
    const juce::String earlierOutput = "an earlier render";
    out.replaceWithText (earlierOutput);
    // Taken once every prepared file exists, the earlier output included; anything created later
    // would look like something the tool left behind.
    const auto before = listing();

    const std::pair<const char*, juce::String> tokens[] = {
        { "IN", in.getFullPathName() },
        { "OUT", out.getFullPathName() },
        { "TEXT", file ("notes.txt").getFullPathName() },
        { "SURROUND", file ("surround.wav").getFullPathName() },
        { "MISSING", file ("missing.wav").getFullPathName() },
        { "NOFOLDER", file ("nowhere/out.wav").getFullPathName() },
        { "FOLDER", file ("folder.wav").getFullPathName() },
        { "XML", file ("other.xml").getFullPathName() },
    };

    // A token alone, or followed by an extension ("OUT.flac").
    const auto expand = [&tokens] (const juce::String& arg)
    {
        for (const auto& [token, path] : tokens)
        {
            // An argument shorter than the token also gives an empty rest, so the test with
            // startsWith below is what decides. `OUT.flac` leaves `.flac` and becomes the path of
            // out.wav with .flac behind it, while `--preset` matches no token and is passed on
            // unchanged.
            const auto rest = arg.substring (static_cast<int> (std::strlen (token)));
            if (arg.startsWith (token) && (rest.isEmpty() || rest.startsWith (".")))
                return path + rest;
        }
        return arg;
    };

    for (const auto& c : kErrorCases)
    {
        SCOPED_TRACE (c.what);
        juce::StringArray args;
        for (const juce::String arg : c.args)
            args.add (expand (arg));

        const auto result = run (args);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_EQ (lineCount (result.err), 1) << result.err;
        // Searching backwards from position 0 can match only there, so this asks whether the text
        // starts with the prefix.
        EXPECT_EQ (result.err.rfind ("tolvin-render: error: ", 0), 0u) << result.err;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
        EXPECT_TRUE (result.out.empty()) << result.out;
        // The listing holds names only, so the earlier output's contents are compared separately.
        // Both checks run after every case, and the trace then names the case that did the damage.
        EXPECT_EQ (out.loadFileAsString(), earlierOutput);
        EXPECT_EQ (listing(), before);
    }

    // This path lies outside the test's folder, where listing() cannot see it. Linux's /proc lets
    // nobody create files, not even root, so the refusal does not depend on who runs the tests.
    EXPECT_FALSE (juce::File ("/proc/tolvin-render-test.wav").exists());
}

//==============================================================================
// Drift 0 makes the processor a pure delay of its latency, so a compensated render must give
// back the input, within the output format's quantisation.
struct RoundTripCase
{
    int channels;
    int bitDepth;
    float tolerance; // one step of the output format, or float rounding
    const char* inputName;
    // Arguments placed ahead of the ones the test adds itself, which are the compensation, the bit
    // depth and the two files.
    std::vector<const char*> settings;
};

// One step is about 3.1e-5 at 16 bits and 1.2e-7 at 24 bits. The rows vary channels, output depth,
// input format and block size around the same expectation.
const RoundTripCase kRoundTrips[] = {
    { 1, 16, 1.0f / 32767.0f, "in.wav", { "--set", "driftAmount=0" } },
    { 2, 16, 1.0f / 32767.0f, "in.wav", { "--set", "driftAmount=0" } },
    { 1, 24, 1.0f / 8388607.0f, "in.wav", { "--set", "driftAmount=0" } },
    { 2, 24, 1.0f / 8388607.0f, "in.wav", { "--set", "driftAmount=0" } },
    { 1, 32, 1.0e-6f, "in.wav", { "--set", "driftAmount=0" } },
    { 2, 32, 1.0e-6f, "in.wav", { "--set", "driftAmount=0", "--block-size", "7" } },
    { 2, 32, 1.0e-6f, "in.aiff", { "--set", "driftAmount=0" } },
    { 1, 32, 1.0e-6f, "in.flac", { "--set", "driftAmount=0" } },
    // Bypass gives the latency-aligned input whatever the preset.
    { 2, 32, 1.0e-6f, "in.wav", { "--preset", "Broken Transmission", "--bypass" } },
};

TEST_F (RenderTool, CompensatedRenderGivesBackTheInputInEveryFormat)
{
    constexpr int kLength = 11025; // a quarter second at 44.1 kHz

    for (const auto& c : kRoundTrips)
    {
        SCOPED_TRACE (
            juce::String (c.channels) + " channels, " + juce::String (c.bitDepth) + " bits, " + c.inputName +
            " " +
            juce::StringArray (c.settings.data(), static_cast<int> (c.settings.size())).joinIntoString (" "));
        const auto in = file (c.inputName);
        const auto out = file ("out.wav");
        const auto signal = makeSignal (c.channels, kLength, kRate44k);
        writeAudio (in, signal, kRate44k, 24);
        const auto input = readAudio (in); // as stored, so only the output's quantisation counts

        juce::StringArray args (c.settings.data(), static_cast<int> (c.settings.size()));
        args.addArray ({ "--compensate-latency", "--bit-depth", juce::String (c.bitDepth),
                         in.getFullPathName(), out.getFullPathName() });
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (result.err.empty()) << result.err;
        EXPECT_NE (result.out.find ("latency 1878 (compensated)"), std::string::npos) << result.out;

        const auto output = readAudio (out);
        EXPECT_EQ (output.sampleRate, kRate44k);
        EXPECT_EQ (output.buffer.getNumChannels(), c.channels);
        EXPECT_EQ (output.bitsPerSample, static_cast<unsigned int> (c.bitDepth));
        // For this tool 32 bits means float samples; 16 and 24 are integers.
        EXPECT_EQ (output.floatingPoint, c.bitDepth == 32);
        // The tail (as long as the latency here) follows the input, so nothing is cut.
        ASSERT_EQ (output.buffer.getNumSamples(), kLength + kLatency44k);
        // The output has 11025 + 1878 = 12903 samples and the input 11025, so only the first 11025
        // have a partner to compare with. The extra 1 % keeps a difference of exactly one step
        // from failing through float rounding.
        EXPECT_LE (maxDifference (output.buffer, input.buffer, kLength), c.tolerance * 1.01f);
    }
}

// Integer WAV cannot hold samples past full scale: they are clipped, counted in a warning, and the
// reported peak is that of what was written. 32-bit float keeps them. Bypassed, the compensated
// output is the input itself, so the count is known: three samples past ±1 (1.0 itself is not).
TEST_F (RenderTool, ClipsPastFullScaleOnlyWithAWarning)
{
    constexpr int kLength = 4800;
    juce::AudioBuffer<float> hot (2, kLength);
    hot.clear();
    hot.setSample (0, 100, 1.5f);
    hot.setSample (0, 200, -1.25f);
    hot.setSample (0, 300, 1.0f);
    hot.setSample (1, 150, 2.0f);
    const auto in = file ("hot.wav");
    // JUCE writes 32-bit WAV as float, so 1.5, -1.25 and 2.0 survive in the input file. An integer
    // input would already have lost them, and there would be nothing to warn about.
    writeAudio (in, hot, kRate48k, 32);

    struct Case
    {
        int bitDepth;
        const char* warning; // empty: none
        // The loudest sample is 2.0, and 20 × log10(2) = 6.02, shown as 6.0. Clipped to 1.0, the
        // peak is 0.0 dBFS.
        const char* peak;
    };
    const Case cases[] = {
        { 16,
          "tolvin-render: warning: 3 samples were past full scale and were clipped in the 16-bit output; "
          "--bit-depth 32 keeps them\n",
          "peak 0.0 dBFS" },
        { 24, "3 samples were past full scale and were clipped in the 24-bit output", "peak 0.0 dBFS" },
        { 32, "", "peak 6.0 dBFS" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bitDepth);
        const auto out = file ("out.wav");
        const auto result = run ({ "--bypass", "--compensate-latency", "--bit-depth",
                                   juce::String (c.bitDepth), in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        // A first character of zero is the empty string, which marks the case without a warning.
        if (*c.warning == 0)
            EXPECT_TRUE (result.err.empty()) << result.err;
        else
        {
            EXPECT_NE (result.err.find (c.warning), std::string::npos) << result.err;
            EXPECT_EQ (lineCount (result.err), 1) << result.err;
        }
        EXPECT_NE (result.out.find (c.peak), std::string::npos) << result.out;
        // The magnitude is taken over both channels: the float output still holds the 2.0 of
        // channel 1, while the integer outputs stop at full scale.
        EXPECT_EQ (readAudio (out).buffer.getMagnitude (0, kLength), c.bitDepth == 32 ? 2.0f : 1.0f);
    }
}

TEST_F (RenderTool, LatencyCompensationAlignsAnImpulseWithTheInput)
{
    constexpr int kLength = 4800;
    constexpr int kImpulseAt = 1000;
    const auto in = file ("impulse.wav");
    writeAudio (in, makeImpulse (2, kLength, kImpulseAt), kRate48k, 32);

    struct Case
    {
        bool compensate;
        int impulseAt;
        int length;
    };
    // Uncompensated, the impulse moves from 1000 to 3040 and 4800 samples become 8880.
    // Compensated, it stays at 1000, and only the tail is added, for 6840 samples.
    const Case cases[] = {
        { false, kImpulseAt + kLatency48k, kLength + 2 * kLatency48k }, // latency, then a tail of one latency
        { true, kImpulseAt, kLength + kLatency48k },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.compensate ? "compensated" : "as the processor gives it");
        juce::StringArray args{ "--set", "driftAmount=0",      "--bit-depth",
                                "32",    in.getFullPathName(), file ("out.wav").getFullPathName() };
        if (c.compensate)
            args.add ("--compensate-latency");

        ASSERT_EQ (run (args).exitCode, 0);
        const auto output = readAudio (file ("out.wav"));
        ASSERT_EQ (output.buffer.getNumSamples(), c.length);
        for (auto channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (loudestSample (output.buffer, channel), c.impulseAt);
            // A delay by a whole number of samples needs no interpolation between them, so the
            // impulse must keep its height as well as its place.
            EXPECT_NEAR (output.buffer.getSample (channel, c.impulseAt), 0.5f, 1.0e-6f);
            EXPECT_NEAR (output.buffer.getMagnitude (channel, 0, output.buffer.getNumSamples()), 0.5f,
                         1.0e-6f);
        }
    }
}

TEST_F (RenderTool, BlockSizeDoesNotChangeTheSound)
{
    const auto in = file ("in.wav");
    writeAudio (in, makeSignal (2, 24000, kRate48k), kRate48k, 24);

    std::vector<Audio> renders;
    // A single sample, an odd size and one above the default. Neither 333 nor 4096 divides the
    // 28080 output samples (24000 and twice the latency), so uneven ends are covered too. The
    // preset drifts, so drift that followed block boundaries would show.
    for (const auto* blockSize : { "1", "333", "4096" })
    {
        const auto out = file (juce::String ("out-") + blockSize + ".wav");
        ASSERT_EQ (run ({ "--preset", "Fast Vinyl", "--bit-depth", "32", "--block-size", blockSize,
                          in.getFullPathName(), out.getFullPathName() })
                       .exitCode,
                   0);
        renders.push_back (readAudio (out));
    }

    for (size_t i = 1; i < renders.size(); ++i)
    {
        // The lengths must agree before the comparison, which reads both buffers up to the length
        // of the first. That first render, made one sample at a time, is the reference for the
        // others.
        ASSERT_EQ (renders[i].buffer.getNumSamples(), renders[0].buffer.getNumSamples());
        EXPECT_LE (maxDifference (renders[i].buffer, renders[0].buffer, renders[0].buffer.getNumSamples()),
                   1.0e-5f);
    }
}

// A section of a song rendered on its own, told where it starts, drifts as the same section of the
// whole song does: from two latencies in, when the delay lines hold the same input, the same bits.
// A start at 0 is the render without one.
TEST_F (RenderTool, ASectionRenderedAloneMatchesTheWholeSong)
{
    // The section starts at sample 48333, neither a whole second nor a multiple of the default
    // block of 512, so the tool cannot get the match by rounding the start to either.
    constexpr int kSongLength = 3 * 48000, kSectionStart = 48000 + 333;
    const auto song = makeSignal (2, kSongLength, kRate48k);
    juce::AudioBuffer<float> section (2, kSongLength - kSectionStart);
    for (int c = 0; c < 2; ++c)
        section.copyFrom (c, 0, song, c, kSectionStart, section.getNumSamples());
    // Song and section are stored as float, so the samples they share are identical in both files
    // and exact comparison makes sense.
    writeAudio (file ("song.wav"), song, kRate48k, 32);
    writeAudio (file ("section.wav"), section, kRate48k, 32);

    auto render = [this] (const char* in, const char* out, const juce::StringArray& extra)
    {
        auto args = extra;
        args.addArray ({ "--preset", "Slow Deep", "--bit-depth", "32", file (in).getFullPathName(),
                         file (out).getFullPathName() });
        EXPECT_EQ (run (args).exitCode, 0);
        return readAudio (file (out)).buffer;
    };
    const auto whole = render ("song.wav", "whole.wav", {});
    const auto fromZero = render ("song.wav", "from-zero.wav", { "--start", "0" });
    const auto alone =
        render ("section.wav", "alone.wav", { "--start-sample", juce::String (kSectionStart) });
    // 48333 / 48000 is 1.0069375 s, which twelve decimals write out in full, so the tool has to
    // arrive at sample 48333 again.
    const auto bySeconds =
        render ("section.wav", "by-seconds.wav", { "--start", juce::String (kSectionStart / kRate48k, 12) });

    EXPECT_EQ (maxDifference (fromZero, whole, whole.getNumSamples()), 0.0f);
    EXPECT_EQ (maxDifference (bySeconds, alone, alone.getNumSamples()), 0.0f);
    const int settled = 2 * kLatency48k;
    // The section has 95667 samples and its render 99747, of which 95667 remain after the first
    // 4080. The last one compared with the whole song is 48333 + 4080 + 95667 - 1 = 148079,
    // exactly the final sample of that render.
    const int compared = alone.getNumSamples() - settled;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < compared; ++i)
            ASSERT_EQ (alone.getSample (c, settled + i), whole.getSample (c, kSectionStart + settled + i))
                << "channel " << c << ", sample " << settled + i;
    // Without the start, the section drifts as a song of its own.
    const auto unplaced = render ("section.wav", "unplaced.wav", {});
    // Shows that the start matters: if drift ignored the position, the section would match without
    // being told where it begins, and the comparison above would prove nothing.
    EXPECT_GT (maxDifference (unplaced, alone, alone.getNumSamples()), 0.0f);
}

//==============================================================================
TEST_F (RenderTool, SetClampsToTheRangeWithAWarning)
{
    struct Case
    {
        const char* setting;
        const char* id;
        double saved;
        const char* warning; // empty when the value is in range
    };
    // A number outside the range is pulled to the nearest end and reported, unlike text that is no
    // number or an unknown mode name, which is refused. The rows without a warning show accepted
    // spellings: a plus sign, a mode in lower case, and on or 0 for a switch.
    const Case cases[] = {
        { "driftRateHz=10", "driftRateHz", 3.0,
          "driftRateHz=10 is outside 0.05 Hz to 3.00 Hz; using 3.00 Hz" },
        { "driftRateHz=0", "driftRateHz", 0.05, "using 0.05 Hz" },
        { "driftAmount=-5", "driftAmount", 0.0, "driftAmount=-5 is outside 0.0 % to 100.0 %; using 0.0 %" },
        { "driftMix=1e9", "driftMix", 100.0, "using 100.0 %" },
        { "driftMode=7", "driftMode", 1.0, "using Vinyl" },
        { "driftAmount=42.5", "driftAmount", 42.5, "" },
        { "driftRateHz=+1.2", "driftRateHz", 1.2, "" },
        { "driftMode=tape", "driftMode", 0.0, "" },
        { "driftMode=1", "driftMode", 1.0, "" },
        { "bypass=on", "bypass", 1.0, "" },
        { "bypass=0", "bypass", 0.0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        ToolRun result;
        const auto state = saveState ({ "--set", c.setting }, &result);
        ASSERT_NE (state, nullptr);
        // 0.05 and 1.2 have no exact binary form, so the saved value is compared with a small
        // tolerance.
        EXPECT_NEAR (savedValue (*state, c.id), c.saved, 1.0e-6);

        if (std::strlen (c.warning) == 0)
        {
            EXPECT_TRUE (result.err.empty()) << result.err;
            continue;
        }
        EXPECT_EQ (lineCount (result.err), 1) << result.err;
        EXPECT_EQ (result.err.rfind ("tolvin-render: warning: ", 0), 0u) << result.err;
        EXPECT_NE (result.err.find (c.warning), std::string::npos) << result.err;
    }
}

TEST_F (RenderTool, PresetsByNameOrIndex)
{
    struct Case
    {
        const char* preset;
        int index;
        double amount;
    };
    // An index and a name in any case select the same preset, as `2` and `slow deep` show.
    const Case cases[] = {
        { "0", 0, 30.0 },           { "2", 2, 70.0 },
        { "slow deep", 2, 70.0 },   { "Broken Transmission", 4, 85.0 },
        { "Gentle Tape", 1, 16.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        const auto state = saveState ({ "--preset", c.preset });
        ASSERT_NE (state, nullptr);
        // The fallback of -99 matches no case, so a missing attribute fails. A fallback of 0 would
        // pass for the first preset.
        EXPECT_EQ (state->getIntAttribute ("presetIndex", -99), c.index);
        EXPECT_NEAR (savedValue (*state, "driftAmount"), c.amount, 1.0e-6);
        EXPECT_EQ (savedValue (*state, "bypass"), 0.0);
    }
}

TEST_F (RenderTool, StateRoundTripsThroughFiles)
{
    const auto first = file ("first.xml");
    const auto second = file ("second.xml");
    ASSERT_EQ (run ({ "--preset", "Fast Vinyl", "--set", "driftMix=50", "--bypass", "--save-state",
                      first.getFullPathName() })
                   .exitCode,
               0);

    const auto saved = juce::parseXML (first);
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->hasTagName ("TheTolvinState"));
    // The index stays that of Fast Vinyl although driftMix was changed after the preset was
    // chosen.
    EXPECT_EQ (saved->getIntAttribute ("presetIndex"), 3);
    EXPECT_EQ (savedValue (*saved, "driftMix"), 50.0);
    EXPECT_NEAR (savedValue (*saved, "driftRateHz"), 2.0, 1.0e-5); // through the skewed normalised range
    EXPECT_EQ (savedValue (*saved, "bypass"), 1.0);

    // Loading and saving again with nothing else changes not a byte; settings after --state win.
    ASSERT_EQ (
        run ({ "--state", first.getFullPathName(), "--save-state", second.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (second.loadFileAsString(), first.loadFileAsString());

    // Three layers, each over the one before: the state, then preset 1, then the single setting.
    // The amount ends at 5, not at the preset's 16, and the bypass of the state remains.
    ASSERT_EQ (run ({ "--state", first.getFullPathName(), "--preset", "1", "--set", "driftAmount=5",
                      "--save-state", second.getFullPathName() })
                   .exitCode,
               0);
    const auto changed = juce::parseXML (second);
    ASSERT_NE (changed, nullptr);
    EXPECT_EQ (changed->getIntAttribute ("presetIndex"), 1);
    EXPECT_EQ (savedValue (*changed, "driftAmount"), 5.0);
    EXPECT_EQ (savedValue (*changed, "bypass"), 1.0); // presets never touch Bypass

    // A state also drives a render, and is saved beside it.
    const auto in = file ("in.wav");
    writeAudio (in, makeSignal (1, 4800, kRate48k), kRate48k, 16);
    // second.xml holds the changed state from the step before, so the equality below shows both
    // that it was written again and that rendering alters no parameter.
    ASSERT_EQ (run ({ "--state", first.getFullPathName(), "--save-state", second.getFullPathName(),
                      in.getFullPathName(), file ("out.wav").getFullPathName() })
                   .exitCode,
               0);
    EXPECT_TRUE (file ("out.wav").existsAsFile());
    EXPECT_EQ (second.loadFileAsString(), first.loadFileAsString());
}

//==============================================================================
TEST_F (RenderTool, ProgressBarOnlyWhenAskedFor)
{
    const auto in = file ("in.wav");
    writeAudio (in, makeSignal (2, 9600, kRate48k), kRate48k, 24);

    for (const auto showProgress : { false, true })
    {
        SCOPED_TRACE (showProgress);
        // Small blocks give the bar fine steps: 256 samples are about 1.9 % of the 13680 in this
        // output, where the default 512 would be about 3.7 %.
        const auto result =
            run ({ "--block-size", "256", in.getFullPathName(), file ("out.wav").getFullPathName() },
                 showProgress);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        if (!showProgress)
        {
            EXPECT_TRUE (result.err.empty()) << result.err;
            continue;
        }
        ASSERT_FALSE (result.err.empty());
        EXPECT_EQ (result.err.front(), '\r');
        EXPECT_NE (result.err.find ("] 50%"), std::string::npos);
        EXPECT_NE (result.err.find ("[########################################] 100%\n"), std::string::npos);
        // Each redraw returns to the start of the line, and the only newline follows 100 %, so
        // later messages begin on a line of their own.
        EXPECT_EQ (lineCount (result.err), 1);
    }
}

TEST_F (RenderTool, ListsAndHelp)
{
    struct Case
    {
        const char* option;
        std::vector<const char*> expected;
    };
    // The texts are fragments, but the runs of spaces inside them are part of the expectation:
    // changing a column's width in the listing breaks these cases.
    const Case cases[] = {
        { "--help", { "Usage: tolvin-render", "--compensate-latency", "--list-parameters" } },
        { "--list-presets",
          { "0  Default Vinyl", "1  Gentle Tape", "2  Slow Deep", "3  Fast Vinyl", "4  Broken Transmission",
            "Speed 2.00 Hz" } },
        { "--list-parameters",
          { "driftAmount", "driftMode     Mode     0 = Tape, 1 = Vinyl   Vinyl", "driftRateHz",
            "0.05 Hz to 3.00 Hz", "0.55 Hz", "driftFlutter", "driftStereo", "driftMix",
            "bypass        Bypass" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.option);
        const auto result = run ({ c.option });
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_TRUE (result.err.empty()) << result.err;
        for (const auto* text : c.expected)
            EXPECT_NE (result.out.find (text), std::string::npos) << text << "\n" << result.out;
    }
}

// The listings for scripts: a header line naming the fields, then one line per entry, tab-separated.
TEST_F (RenderTool, ListsForScriptsAsTabSeparatedFields)
{
    struct Case
    {
        const char* option;
        std::vector<const char*> lines; // whole lines that must be there
    };
    const Case cases[] = {
        { "--list-presets",
          { "index\tname\tmode\tdriftAmount\tdriftRateHz\tdriftFlutter\tdriftStereo\tdriftMix",
            "0\tDefault Vinyl\tVinyl\t30\t0.55\t15\t15\t100", "2\tSlow Deep\tTape\t70\t0.12\t15\t60\t100",
            "4\tBroken Transmission\tVinyl\t85\t1.2\t70\t65\t100" } },
        { "--list-parameters",
          { "id\tname\trange\tdefault", "driftMode\tMode\t0 = Tape, 1 = Vinyl\tVinyl",
            "driftRateHz\tSpeed\t0.05 Hz to 3.00 Hz\t0.55 Hz" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.option);
        const auto result = run ({ c.option, "--format", "tsv" });
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_TRUE (result.err.empty()) << result.err;
        // With a newline in front, the header can be found like any other line, between two
        // newlines. That makes each match a whole line, not a piece of a longer one.
        const auto out = "\n" + result.out;
        for (const auto* line : c.lines)
            EXPECT_NE (out.find ("\n" + std::string (line) + "\n"), std::string::npos) << line << "\n"
                                                                                       << result.out;
    }
}

//==============================================================================
// The built executable: main() wires the tool to the process's streams and exit status.
TEST_F (RenderTool, ExecutableReportsThroughItsExitStatus)
{
    const auto in = file ("in.wav");
    writeAudio (in, makeSignal (2, 2400, kRate48k), kRate48k, 24);
    // In a cross tree, a script that runs the tool under the emulator.
    const juce::File tool (TOLVIN_RENDER_COMMAND);

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* output; // stdout and stderr together
    };
    // One case for each exit status. The successful render lasts 0.135 s: 2400 samples, 2040 of
    // latency and a tail of 2040 make 6480, divided by 48000.
    const Case cases[] = {
        { { "--frobnicate" }, 2, "tolvin-render: error: unknown option --frobnicate (try --help)\n" },
        { { "--preset", "9", in.getFullPathName(), file ("out.wav").getFullPathName() },
          1,
          "tolvin-render: error: preset index 9 is out of range 0 to 4\n" },
        { { in.getFullPathName(), file ("out.wav").getFullPathName() },
          0,
          ", stereo, 24-bit, 0.135 s, latency 2040; peak " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::ChildProcess process;
        // Passed as separate arguments, so paths containing spaces need no quoting.
        juce::StringArray command (tool.getFullPathName());
        command.addArray (c.args);
        ASSERT_TRUE (process.start (command));
        // Reads until the child closes its output, and must come before the wait: a child blocked
        // on a full pipe would never finish.
        const auto output = process.readAllProcessOutput();
        ASSERT_TRUE (process.waitForProcessToFinish (60000));
        EXPECT_EQ (process.getExitCode(), static_cast<juce::uint32> (c.exitCode));
        EXPECT_TRUE (output.contains (c.output)) << output;
        EXPECT_FALSE (output.containsChar ('\r')) << "no progress bar without a terminal";
    }
}
}
