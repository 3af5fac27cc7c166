#include "OrvaneUpdateDocument.h"
#include "common/OrvaneText.h"

#include <cstring>

namespace OrvaneUpdate
{
namespace
{
    constexpr int kVersionPieces = 3;
    constexpr int kMaxVersionPieceDigits = 9; // keeps every piece inside an int

    bool isAsciiDigits (const juce::String& piece)
    {
        // Not isDigit(): other scripts' digits must not pass.
        return piece.containsOnly ("0123456789");
    }

    juce::String toText (const Version& v)
    {
        return juce::String (v.major) + "." + juce::String (v.minor) + "." + juce::String (v.patch);
    }

    // Numbers the framework's JSON reader mishandles: it accumulates an integer part and an exponent
    // in fixed-size integers without a check, so an integer part of more than 18 digits, or an
    // exponent of more than 4 digits, overflows (undefined behaviour); and after a minus sign it
    // takes the next character as a digit whatever it is, reading past the end of the text when the
    // sign is last. Fraction digits are safe: the reader keeps the significant ones and skips the
    // rest. No update document needs any of these; such a document is refused before it is parsed.
    // Characters inside strings are not numbers and do not count.
    constexpr int kLongestJsonInteger = 18; // 10^18 - 1 still fits a signed 64-bit integer
    constexpr int kLongestJsonExponent = 4;

    bool hasNumberTheReaderMishandles (const juce::String& text)
    {
        bool inString = false, escaped = false, afterMinus = false, inExponent = false, inFraction = false;
        int run = 0;
        juce::juce_wchar previous = 0;
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (inString)
            {
                inString = escaped || c != '"';
                escaped = !escaped && c == '\\';
                previous = c;
                continue;
            }

            const bool digit = juce::CharacterFunctions::isDigit (c);
            if (afterMinus && !digit && !juce::CharacterFunctions::isWhitespace (c))
                return true;

            afterMinus = c == '-' || (afterMinus && !digit);
            inString = c == '"';

            // An exponent starts at an e after a digit or a point and runs on through its sign and digits.
            const bool exponentMark =
                (c == 'e' || c == 'E') && (juce::CharacterFunctions::isDigit (previous) || previous == '.');
            inExponent =
                exponentMark ||
                (inExponent && (digit || ((c == '+' || c == '-') && (previous == 'e' || previous == 'E'))));
            if (exponentMark)
                afterMinus = false;
            // A fraction runs from a point after a digit through the digits that follow it.
            inFraction = (c == '.' && juce::CharacterFunctions::isDigit (previous)) || (inFraction && digit);
            run = digit && !inFraction ? run + 1 : 0;
            if (run > (inExponent ? kLongestJsonExponent : kLongestJsonInteger))
                return true;
            previous = c;
        }
        return afterMinus;
    }
}

std::optional<Version> parseVersion (const juce::String& text)
{
    auto t = text.trim();

    if (t.startsWithIgnoreCase ("v"))
        t = t.substring (1);

    if (t.isEmpty())
        return std::nullopt;

    juce::StringArray pieces;
    pieces.addTokens (t, ".", "");

    if (pieces.size() != kVersionPieces)
        return std::nullopt;

    for (const auto& piece : pieces)
        if (piece.isEmpty() || piece.length() > kMaxVersionPieceDigits || !isAsciiDigits (piece))
            return std::nullopt;

    return Version{ pieces[0].getIntValue(), pieces[1].getIntValue(), pieces[2].getIntValue() };
}

std::optional<juce::String> decodeUpdateDocument (const char* bytes, size_t size)
{
    // The text ends at a zero byte, as it would for the framework; a document cut at the byte limit
    // may end inside a character, which is dropped.
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size));
    const auto length =
        OrvaneText::withoutCutCharacter (bytes, zero != nullptr ? (size_t) (zero - bytes) : size);
    if (!OrvaneText::isValidUtf8 (bytes, length))
        return std::nullopt;
    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + length));
}

DocumentVerdict judgeUpdateDocument (const juce::String& document, const ProductConfig& config)
{
    if (document.isEmpty() || config.productId.isEmpty() || hasNumberTheReaderMishandles (document))
        return {};

    const auto parsed = juce::JSON::parse (document);
    const auto* object = parsed.getDynamicObject();

    if (object == nullptr || !object->hasProperty ("product") || !object->hasProperty ("latestStable"))
        return {};

    if (object->getProperty ("product").toString() != config.productId)
        return {};

    const auto& stable = object->getProperty ("latestStable");
    if (!stable.isString())
        return {};

    const auto latest = parseVersion (stable.toString());
    const auto current = parseVersion (config.currentVersion);

    if (!latest.has_value() || !current.has_value())
        return {};

    if (latest.value() > current.value())
        return { CheckState::updateAvailable, toText (latest.value()) };

    return { CheckState::upToDate, {} };
}
}
