// The framework's image codecs on the libraries this build links: the system's on Linux; on Windows
// those cross-built from Debian's sources, where the JPEG library and the framework must agree on
// the layout of the library's structures or decoding goes wrong.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kJpegTolerance = 8; // lossy even at its best quality, but only by rounding on a smooth picture

struct CodecCase
{
    const char* name;
    std::function<std::unique_ptr<juce::ImageFileFormat>()> makeFormat;
    std::vector<juce::uint8> signature; // the file's first bytes
    int tolerance;                      // largest change of a channel value, 0 to 255
};

const CodecCase kCodecs[] = {
    { "PNG", [] { return std::make_unique<juce::PNGImageFormat>(); }, { 0x89, 'P', 'N', 'G' }, 0 },
    { "JPEG",
      []
      {
          auto jpeg = std::make_unique<juce::JPEGImageFormat>();
          jpeg->setQuality (1.0f);
          return jpeg;
      },
      { 0xff, 0xd8, 0xff },
      kJpegTolerance },
};

// Smooth ramps in each channel, so a lossy codec stays close and any swap or shift of rows shows.
juce::Image picture()
{
    juce::Image image (juce::Image::RGB, kWidth, kHeight, false);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> (x * 255 / (kWidth - 1)),
                                            static_cast<juce::uint8> (y * 255 / (kHeight - 1)),
                                            static_cast<juce::uint8> (128 + (x - y) / 2)));
    return image;
}

int largestChange (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            largest =
                std::max ({ largest, std::abs (p.getRed() - q.getRed()),
                            std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

class ImageCodec : public ::testing::TestWithParam<CodecCase>
{
};

std::string codecName (const ::testing::TestParamInfo<CodecCase>& info)
{
    return info.param.name;
}

[[maybe_unused]] void PrintTo (const CodecCase& codec, std::ostream* os)
{
    *os << codec.name;
}
}

TEST_P (ImageCodec, WritesAndReadsBackThePicture)
{
    const auto original = picture();
    auto format = GetParam().makeFormat();

    juce::MemoryOutputStream written;
    ASSERT_TRUE (format->writeImageToStream (original, written));
    ASSERT_GT (written.getDataSize(), GetParam().signature.size());
    const auto* bytes = static_cast<const juce::uint8*> (written.getData());
    EXPECT_TRUE (std::equal (GetParam().signature.begin(), GetParam().signature.end(), bytes));

    juce::MemoryInputStream reading (written.getData(), written.getDataSize(), false);
    EXPECT_TRUE (format->canUnderstand (reading));
    reading.setPosition (0);
    const auto decoded = format->decodeImage (reading);

    ASSERT_TRUE (decoded.isValid());
    ASSERT_EQ (decoded.getWidth(), kWidth);
    ASSERT_EQ (decoded.getHeight(), kHeight);
    EXPECT_LE (largestChange (original, decoded), GetParam().tolerance);
}

TEST_P (ImageCodec, ClaimsOnlyItsOwnData)
{
    auto format = GetParam().makeFormat();

    for (const auto& other : kCodecs)
    {
        SCOPED_TRACE (std::string ("data written as ") + other.name);
        juce::MemoryOutputStream written;
        ASSERT_TRUE (other.makeFormat()->writeImageToStream (picture(), written));

        juce::MemoryInputStream whole (written.getData(), written.getDataSize(), false);
        EXPECT_EQ (format->canUnderstand (whole), std::string (other.name) == GetParam().name);

        // Cut inside the signature: not enough to be sure of anything.
        juce::MemoryInputStream cut (written.getData(), other.signature.size() - 1, false);
        EXPECT_FALSE (format->canUnderstand (cut));
    }
}

INSTANTIATE_TEST_SUITE_P (Codecs, ImageCodec, ::testing::ValuesIn (kCodecs), codecName);

// JPEG only: Debian's framework package ends a PNG error by jumping back into its error callback
// after that has returned, so corrupt PNG data hangs (Linux) or crashes (Windows). The plug-in decodes
// only its own embedded PNG, and that fault is left as it is (docs/framework-fixes.md).
TEST (JpegReader, GivesUpOnDataCutShort)
{
    juce::JPEGImageFormat jpeg;
    juce::MemoryOutputStream written;
    ASSERT_TRUE (jpeg.writeImageToStream (picture(), written));

    // The header alone: the decoder must give up without reading past the end.
    constexpr size_t kKept = 32;
    juce::MemoryInputStream truncated (written.getData(), kKept, false);
    const auto decoded = jpeg.decodeImage (truncated);
    EXPECT_FALSE (decoded.isValid() && largestChange (picture(), decoded) <= kJpegTolerance);
}
