// The update document as received: decoding the bytes and judging the text, including the inputs
// that fuzzing found unsafe for the framework's string and JSON classes.
#include "update/OrvaneUpdateDocument.h"

#include <gtest/gtest.h>

namespace
{
using OrvaneUpdate::CheckState;

// Both stages of handling a received document are tested directly, with no server:
// decodeUpdateDocument turns raw bytes into text or refuses them, and judgeUpdateDocument turns
// text into a CheckState. Only the judging uses this configuration. A document must name the
// product "the-tolvin", and its latestStable is compared with the running version 1.0.1, so the
// 1.2.0 used in the rows below counts as newer.
const OrvaneUpdate::ProductConfig kConfig{ "the-tolvin", "https://updates.example/the-tolvin.json",
                                           "https://updates.example/notes", "1.0.1" };
}

TEST (UpdateDocument, DecodingRefusesMalformedBytesAndDropsACutCharacter)
{
    struct Case
    {
        const char* what;
        // A std::string carries its own length, so a row can contain a zero byte with more bytes
        // after it.
        std::string bytes;
        // Refused and empty are different results: the lone lead byte decodes to an empty text,
        // while an overlong slash gives no text at all.
        bool decodes;
        // Compared only when the bytes decode; in refused rows it is just a filler.
        const char* text;
    };
    // What matters is where a sequence breaks. In "{}\xe2\x82" the lead byte announces three bytes
    // and the input ends after two, so the tail is dropped and "{}" remains. In "\xe2(x" another
    // character interrupts the sequence, so everything is refused. The zero-byte literal is split
    // because \0 followed directly by 4444 would be read as the octal escape \044; its length of
    // 10 keeps six characters, the zero and three digits.
    const Case cases[] = {
        { "plain", R"({"a":1})", true, R"({"a":1})" },
        { "two-byte character", "\"\xc3\xa9\"", true, "\"\xc3\xa9\"" },
        { "character cut at the end", "{}\xe2\x82", true, "{}" },
        { "lone lead byte (fuzz)", "\xc9", true, "" },
        { "stray continuation byte", "{\x80}", false, "" },
        { "overlong slash", "\xc0\xaf", false, "" },
        { "surrogate", "\xed\xa0\x80", false, "" },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false, "" },
        { "lead byte followed by ASCII", "\xe2(x", false, "" },
        { "text ends at a zero byte (fuzz)",
          std::string ("{\"t\":-\0"
                       "4444",
                       10),
          true, "{\"t\":-" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto text = OrvaneUpdate::decodeUpdateDocument (c.bytes.data(), c.bytes.size());
        // ASSERT ends the whole test on a mismatch, so the rows after it do not run.
        ASSERT_EQ (text.has_value(), c.decodes);
        if (text)
        {
            // The expected bytes go through fromUTF8 because the two-byte character is not ASCII
            // and must be compared as one character.
            EXPECT_EQ (*text, juce::String::fromUTF8 (c.text));
        }
    }
}

// One oversized number makes the whole document unavailable, even when product and latestStable
// are valid and the number sits in a member that is otherwise ignored.
TEST (UpdateDocument, NumbersTheJsonReaderWouldOverflowAreRefused)
{
    struct Case
    {
        const char* what;
        const char* document;
        CheckState expected;
    };
    // The limit counts digits of the integer part, not the value: 18 pass and 19 are refused,
    // although 1234567890123456789 would fit in 64 bits. Fraction digits do not count, so
    // 0.00012345678901234567 passes, and neither do digits inside a string, where an escaped quote
    // must not end the string. Exponents have their own limit: 300 passes and 10000 is refused. A
    // minus needs a digit after it, though a space may come between.
    const Case cases[] = {
        { "newer", R"({"product":"the-tolvin","latestStable":"1.2.0"})", CheckState::updateAvailable },
        { "18-digit member", R"({"product":"the-tolvin","latestStable":"1.2.0","n":123456789012345678})",
          CheckState::updateAvailable },
        { "19-digit member", R"({"product":"the-tolvin","latestStable":"1.2.0","n":1234567890123456789})",
          CheckState::unavailable },
        { "long digits inside a string",
          R"({"product":"the-tolvin","latestStable":"1.2.0","h":"12345678901234567890"})",
          CheckState::updateAvailable },
        { "escaped quote keeps the string open",
          R"({"product":"the-tolvin","latestStable":"1.2.0","h":"\"12345678901234567890"})",
          CheckState::updateAvailable },
        { "long fraction in an extra member",
          R"({"product":"the-tolvin","latestStable":"1.2.0","size":0.00012345678901234567})",
          CheckState::updateAvailable },
        { "long negative fraction with an exponent",
          R"({"product":"the-tolvin","latestStable":"1.2.0","x":-1.123456789012345678901234e-5})",
          CheckState::updateAvailable },
        { "19-digit integer part before a fraction",
          R"({"product":"the-tolvin","latestStable":"1.2.0","n":1234567890123456789.5})",
          CheckState::unavailable },
        { "long array number (fuzz)", "[972222222222222222222222]", CheckState::unavailable },
        { "negative number", R"({"product":"the-tolvin","latestStable":"1.2.0","n":-12})",
          CheckState::updateAvailable },
        { "minus before a space and a digit", R"({"product":"the-tolvin","latestStable":"1.2.0","n":- 1})",
          CheckState::updateAvailable },
        { "minus last (fuzz)", R"({"t":-)", CheckState::unavailable },
        { "ordinary exponents", R"({"product":"the-tolvin","latestStable":"1.2.0","x":[1e10,2.5E-300,3e+2]})",
          CheckState::updateAvailable },
        { "five-digit exponent", R"({"product":"the-tolvin","latestStable":"1.2.0","x":1e10000})",
          CheckState::unavailable },
        { "huge exponent (fuzz)", "[[99999e900000000000.0]]", CheckState::unavailable },
        { "huge exponent after a point (fuzz)", "[[5555000.e5011387052]]", CheckState::unavailable },
        { "minus before a brace", R"({"product":"the-tolvin","latestStable":"1.2.0","n":-})",
          CheckState::unavailable },
        { "minus inside a string", R"({"product":"the-tolvin","latestStable":"1.2.0","h":"-"})",
          CheckState::updateAvailable },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The text skips decodeUpdateDocument, so a failure here points to the judging alone.
        EXPECT_EQ (OrvaneUpdate::judgeUpdateDocument (juce::String::fromUTF8 (c.document), kConfig).state,
                   c.expected);
    }
}
