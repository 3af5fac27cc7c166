/*
 * Checks and opens input audio, and writes each result to a temporary file that is moved over the
 * target once its contents are complete. A writer makes the juce::TemporaryFile first and then a
 * PendingFile that puts its path in process-wide storage, where the signal handler can find it; on
 * an early return the temporary's destructor deletes the file. OutputWav spreads these steps over
 * its lifetime: construct, check status(), write() block by block, then commit(). Levels build up
 * inside write(), so peak and RMS cover the blocks written so far.
 */
#include "RenderAudioFiles.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace TolvinRender
{
namespace
{
    constexpr int kFloatBitDepth = 32; // the one depth that keeps samples past full scale

    //==============================================================================
    // Interrupt clean-up: the path of the unfinished output, readable from a signal handler.
    constexpr size_t kMaxPendingPath = 4096;
    // A fixed array because a signal handler must not allocate or touch a juce::String. There is
    // one slot, so a later PendingFile replaces the path held here.
    char pendingPath[kMaxPendingPath]{};
    // volatile sig_atomic_t is the type the language lets a handler read while normal code may be
    // changing it.
    volatile std::sig_atomic_t hasPendingPath = 0;

    // Keeps to calls that are allowed inside a signal handler: unlink, signal and raise.
    void removePendingFileAndExit (int signalNumber)
    {
        if (hasPendingPath != 0)
            ::unlink (pendingPath);

        // With the default action restored, raising the signal again ends the process by that
        // signal, so a parent shell sees an interruption and not an ordinary exit code.
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    // Marks a file as unfinished for as long as it is being written.
    class PendingFile
    {
    public:
        explicit PendingFile (const juce::File& file)
        {
            // A path needs room for its terminating zero, so at most 4095 bytes fit; a longer one
            // is not recorded and the handler leaves that file alone.
            const auto path = file.getFullPathName().toStdString();
            if (path.size() < kMaxPendingPath)
            {
                // The path is copied whole, zero included, before the flag is raised: a signal
                // between the two steps finds nothing pending instead of half a path.
                std::memcpy (pendingPath, path.c_str(), path.size() + 1);
                hasPendingPath = 1;
            }
        }

        ~PendingFile() { hasPendingPath = 0; }

        PendingFile (const PendingFile&) = delete;
        PendingFile& operator= (const PendingFile&) = delete;
    };

    juce::Result fail (const juce::String& message)
    {
        return juce::Result::fail (message);
    }
}

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

void installInterruptCleanup()
{
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        std::signal (signalNumber, removePendingFileAndExit);
}

juce::Result checkWritable (const juce::File& target, const juce::String& what)
{
    if (target.isDirectory())
        return fail (what + " " + quoted (target) + " is a folder");
    if (!target.getParentDirectory().isDirectory())
        return fail ("cannot write " + what + " " + quoted (target) + ": its folder does not exist");
    return juce::Result::ok();
}

// The result decides whether the reader may be used: it is assigned before the channel and rate
// checks, so a six-channel file fails yet leaves reader non-null.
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

juce::Result writeFileAtomically (const juce::File& file, const juce::MemoryBlock& data,
                                  const juce::String& what)
{
    // Checked before the temporary is made, so that a folder as target or a missing parent gets
    // its own message instead of the general one below.
    if (auto result = checkWritable (file, what); result.failed())
        return result;

    const juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    const PendingFile pending (temp.getFile());
    if (!temp.getFile().replaceWithData (data.getData(), data.getSize()) ||
        !temp.overwriteTargetFileWithTemporary())
        return fail ("cannot write " + what + " " + quoted (file));
    return juce::Result::ok();
}

juce::Result writePngAtomically (const juce::File& file, const juce::Image& image, const juce::String& what)
{
    // Declared before pending and so destroyed after it: the flag is cleared first, then the
    // temporary deletes whatever is left on disk.
    const juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    const PendingFile pending (temp.getFile());
    {
        // The inner block closes the stream before the file is moved over the target.
        juce::FileOutputStream stream (temp.getFile());
        juce::PNGImageFormat png;
        if (!stream.openedOk() || !png.writeImageToStream (image, stream))
            return fail ("cannot write " + what + " " + quoted (file));
        // Buffered bytes may reach the disk only here, so a write error can appear after the
        // encoder has reported success; the status is read after the flush for that reason.
        stream.flush();
        if (stream.getStatus().failed())
            return fail ("cannot write " + what + " " + quoted (file) + ": " +
                         stream.getStatus().getErrorMessage());
    }
    if (!temp.overwriteTargetFileWithTemporary())
        return fail ("cannot replace " + what + " " + quoted (file));
    return juce::Result::ok();
}

//==============================================================================
class OutputWav::Pending : public PendingFile
{
public:
    using PendingFile::PendingFile;
};

OutputWav::OutputWav (const juce::File& targetFile, double sampleRate, int channels, int bitDepth)
    : target (targetFile)
    , clipsAtFullScale (bitDepth != kFloatBitDepth)
    , temp (std::make_unique<juce::TemporaryFile> (targetFile, juce::TemporaryFile::useHiddenFile))
    , pending (std::make_unique<Pending> (temp->getFile()))
{
    // Held by a unique_ptr until the writer exists: createWriterFor takes the stream over only
    // when it succeeds, so on failure it is still deleted here.
    auto stream = std::make_unique<juce::FileOutputStream> (temp->getFile());
    if (!stream->openedOk())
    {
        openResult =
            fail ("cannot write output " + quoted (target) + ": " + stream->getStatus().getErrorMessage());
        return;
    }

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels),
                                       bitDepth, {}, 0));
    if (writer == nullptr)
    {
        openResult = fail ("cannot write a " + juce::String (bitDepth) + "-bit WAV at " +
                           juce::String (sampleRate) + " Hz");
        return;
    }
    juce::ignoreUnused (stream.release()); // the writer owns it now
}

// Defined here because unique_ptr needs the complete Pending type to delete it. Members go in
// reverse order: the writer closes the file, pending clears the flag, then temp removes an
// uncommitted file.
OutputWav::~OutputWav() = default;

juce::Result OutputWav::write (const juce::AudioBuffer<float>& buffer, int start, int num)
{
    // The null check covers a failed constructor and calls after commit(), which drops the writer.
    // Samples are measured only once they have been written.
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer (buffer, start, num))
        return fail ("writing the output failed (disk full?)");
    measure (buffer, start, num);
    return juce::Result::ok();
}

void OutputWav::measure (const juce::AudioBuffer<float>& buffer, int start, int num)
{
    for (auto c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c, start);
        for (auto i = 0; i < num; ++i)
        {
            auto s = std::abs (static_cast<double> (samples[i]));
            // In an integer format a sample of 1.5 counts as clipped and enters peak and RMS as
            // 1.0; in 32-bit float it stays 1.5. Exactly 1.0 is not clipped.
            if (clipsAtFullScale && s > 1.0)
            {
                ++clipped;
                s = 1.0; // what the integer format holds
            }
            peakLevel = std::max (peakLevel, s);
            sumOfSquares += s * s;
        }
    }
    // Counts samples over all channels, matching sumOfSquares: 512 stereo frames add 1024.
    measured += static_cast<juce::int64> (num) * buffer.getNumChannels();
}

double OutputWav::rms() const
{
    // One figure for all channels together; with nothing measured it is 0, which avoids dividing
    // by zero.
    return measured > 0 ? std::sqrt (sumOfSquares / static_cast<double> (measured)) : 0.0;
}

juce::Result OutputWav::commit()
{
    writer.reset(); // completes the header and closes the stream
    if (!temp->overwriteTargetFileWithTemporary())
        return fail ("cannot replace output " + quoted (target));
    return juce::Result::ok();
}
}
