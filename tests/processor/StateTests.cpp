// The saved state: exact document, round trip, and hostile documents that must change nothing.
#include "common/Golden.h"
#include "common/ParameterTestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
using namespace Tolvin;
using TolvinTest::setParameter;
using TolvinTest::valueOf;

std::vector<float> allValues (TheTolvinAudioProcessor& p)
{
    std::vector<float> values;
    for (const auto& id : allParameterIDs())
        values.push_back (valueOf (p, id));
    return values;
}

void restore (TheTolvinAudioProcessor& p, const juce::String& text)
{
    const auto utf8 = text.toStdString();
    p.setStateInformation (utf8.data(), (int) utf8.size());
}

juce::String document (const juce::String& rootAttributes, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TheTolvinState " + rootAttributes + ">" + children +
           "</TheTolvinState>";
}

juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// An instance moved away from every default, so a restore that changes nothing is visible.
void moveAwayFromDefaults (TheTolvinAudioProcessor& p)
{
    p.recallPreset (4);
    setParameter (p, ParamIDs::bypass, 1.0f);
    setParameter (p, ParamIDs::driftAmount, 12.3f);
}
}

TEST (State, SavedDocumentIsExactlyTheExpectedText)
{
    TheTolvinAudioProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);

    // The layout hosts store in projects: UTF-8 declaration, CR LF line breaks, values as doubles
    // (0.55 Hz is the float nearest 0.55, written in full), no terminating zero. It follows from
    // the state format (root, attributes, one PARAM per parameter in host order) and the defaults,
    // with the rest fixed by the framework's XML writer. Projects keep this text, so a printed
    // replacement is a format change to decide on, not a value to refresh.
    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  "\r\n"
                                  "<TheTolvinState stateVersion=\"1\" presetIndex=\"0\">\r\n"
                                  "  <PARAM id=\"driftAmount\" value=\"30.0\"/>\r\n"
                                  "  <PARAM id=\"driftMode\" value=\"1.0\"/>\r\n"
                                  "  <PARAM id=\"driftRateHz\" value=\"0.550000011920929\"/>\r\n"
                                  "  <PARAM id=\"driftFlutter\" value=\"15.0\"/>\r\n"
                                  "  <PARAM id=\"driftStereo\" value=\"15.0\"/>\r\n"
                                  "  <PARAM id=\"driftMix\" value=\"100.0\"/>\r\n"
                                  "  <PARAM id=\"bypass\" value=\"0.0\"/>\r\n"
                                  "</TheTolvinState>\r\n";
    TolvinTest::expectGoldenText ("expected", block.toString().toStdString(), expected.toStdString());
    if (!TolvinTest::printingGolden())
    {
        EXPECT_EQ (block.getSize(), (size_t) expected.getNumBytesAsUTF8());
    }
}

TEST (State, RoundTripRestoresEveryParameterAndThePresetIndex)
{
    TheTolvinAudioProcessor source;
    moveAwayFromDefaults (source);
    source.currentPresetIndex = -1;
    juce::MemoryBlock block;
    source.getStateInformation (block);

    TheTolvinAudioProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (target), allValues (source));
    EXPECT_EQ (target.currentPresetIndex.load(), -1);

    TheTolvinAudioProcessor defaults, restoredDefaults;
    defaults.getStateInformation (block);
    moveAwayFromDefaults (restoredDefaults);
    restoredDefaults.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (restoredDefaults), allValues (defaults));
    EXPECT_EQ (restoredDefaults.currentPresetIndex.load(), 0);
}

TEST (State, RejectedBlocksChangeNothing)
{
    using namespace std::string_literals; // the literal's every byte, its leading zero included
    const auto zeroFirst = "\0<TheTolvinState presetIndex=\"2\"/>"s;
    std::mt19937 rng (7);
    std::string noise (512, '\0');
    for (auto& ch : noise)
        ch = (char) (rng() & 0xff);

    struct Case
    {
        const char* what;
        const void* data;
        int size;
    };
    const std::string notXml = "this is not xml <<<";
    const std::string otherRoot =
        "<OtherState presetIndex=\"2\"><PARAM id=\"driftAmount\" value=\"1\"/></OtherState>";
    const std::string valid =
        document ("presetIndex=\"2\"", param (ParamIDs::driftAmount, "1")).toStdString();
    // Found by fuzzing: stray bytes made the framework's XML reader run past the end of the text.
    const std::string malformed =
        "<TheTolvinState presetIndex=\"7\"><PARAM i\xa0=\"driftRate\xff\xff\xff\xff<?xml "
        "version=\"1.0\"?><TheTolvinState presetIndex=\"2\"/>";
    const std::string cutCharacter = valid + "\xc9";
    // Found by fuzzing: a declaration after the start sent the framework's XML reader into an endless
    // loop. Nothing this processor writes holds one, nor a comment.
    const std::string lateDeclaration =
        "<thetolvinstate presetIndex=\"-5\"><PARAM id=\"driftMix\" value=\"<?xml "
        "version=\"1.0\x1e\x1e\"/><PARAM id=\"driftAmount\" value=\"2\"/>";
    const std::string comment = "<TheTolvinState presetIndex=\"2\"><!-- note --></TheTolvinState>";
    // Refused though the reader would never meet them: markup before the root, and bad bytes after
    // the zero byte that ends the text. Our documents hold neither, so such a block is damaged.
    const std::string commentFirst = "<!-- note --><TheTolvinState presetIndex=\"2\"/>";
    const std::string cdata = "<TheTolvinState presetIndex=\"2\"><![CDATA[x]]></TheTolvinState>";
    const std::string badAfterZero = valid + std::string (1, '\0') + "\xff";
    // Found by fuzzing: text that ends inside a hexadecimal character reference sent the framework's
    // XML reader past its end, in an element's text and in an attribute's value alike.
    const std::string referenceCutInText = "<TheTolvinState presetIndex=\"2\"><ins>&#x4";
    const std::string referenceCutInValue = "<TheTolvinState presetIndex=\"&#x";
    // Found by fuzzing: an '&' starting no reference made the reader parse the text up to the next
    // ';' as markup, and read past that text's end.
    const std::string entityIntoMarkup = "<TheTolvinState presetIndex=\"2\">&<T>&#x;</TheTolvinState>";
    const Case cases[] = {
        { "null", nullptr, 100 },
        { "size 0", valid.data(), 0 },
        { "negative size", valid.data(), -1 },
        { "first byte zero", zeroFirst.data(), (int) zeroFirst.size() },
        { "random bytes", noise.data(), (int) noise.size() },
        { "not XML", notXml.data(), (int) notXml.size() },
        { "another root", otherRoot.data(), (int) otherRoot.size() },
        { "truncated", valid.data(), (int) valid.size() / 2 },
        { "malformed UTF-8", malformed.data(), (int) malformed.size() },
        { "cut character at the end", cutCharacter.data(), (int) cutCharacter.size() },
        { "declaration inside the document", lateDeclaration.data(), (int) lateDeclaration.size() },
        { "comment", comment.data(), (int) comment.size() },
        { "comment before the root", commentFirst.data(), (int) commentFirst.size() },
        { "CDATA section", cdata.data(), (int) cdata.size() },
        { "invalid byte after a zero byte", badAfterZero.data(), (int) badAfterZero.size() },
        { "character reference cut by the end", referenceCutInText.data(), (int) referenceCutInText.size() },
        { "character reference cut in a value", referenceCutInValue.data(),
          (int) referenceCutInValue.size() },
        { "an entity the reader takes for markup", entityIntoMarkup.data(), (int) entityIntoMarkup.size() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TheTolvinAudioProcessor p;
        moveAwayFromDefaults (p);
        const auto before = allValues (p);
        p.setStateInformation (c.data, c.size);
        EXPECT_EQ (allValues (p), before);
        EXPECT_EQ (p.currentPresetIndex.load(), 4);
    }
}

// A host may hand back the block with a terminating zero and whatever follows it in its buffer: the
// text ends at the zero, and valid bytes after it do not stand in the way.
TEST (State, ReadsTheDocumentUpToAZeroByte)
{
    const auto valid = document ("presetIndex=\"2\"", param (ParamIDs::driftAmount, "1")).toStdString();
    const auto block = valid + std::string (1, '\0') + "<!-- not read -->";
    TheTolvinAudioProcessor p;
    p.setStateInformation (block.data(), (int) block.size());
    EXPECT_EQ (p.currentPresetIndex.load(), 2);
    EXPECT_EQ (TolvinTest::valueOf (p, ParamIDs::driftAmount), 1.0f);
}

TEST (State, DocumentsAreReadLeniently)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const juce::String& id;
        float expected;
    };
    const Case cases[] = {
        { "rate above range clamps", document ("", param (ParamIDs::driftRateHz, "10")),
          ParamIDs::driftRateHz, 3.0f },
        { "a word reads as 0, then clamps", document ("", param (ParamIDs::driftRateHz, "fast")),
          ParamIDs::driftRateHz, 0.05f },
        { "NaN means the default", document ("", param (ParamIDs::driftAmount, "nan")), ParamIDs::driftAmount,
          30.0f },
        { "infinity means the default", document ("", param (ParamIDs::driftAmount, "inf")),
          ParamIDs::driftAmount, 30.0f },
        { "negative clamps", document ("", param (ParamIDs::driftMix, "-20")), ParamIDs::driftMix, 0.0f },
        { "later duplicate wins",
          document ("", param (ParamIDs::driftFlutter, "20") + param (ParamIDs::driftFlutter, "40")),
          ParamIDs::driftFlutter, 40.0f },
        { "other order", document ("", param (ParamIDs::bypass, "1") + param (ParamIDs::driftStereo, "77")),
          ParamIDs::driftStereo, 77.0f },
        { "id compares with case", document ("", param ("DRIFTAMOUNT", "80")), ParamIDs::driftAmount, 30.0f },
        { "missing value means the default", document ("", "<PARAM id=\"driftMix\"/>"), ParamIDs::driftMix,
          100.0f },
        { "unknown ids are ignored", document ("", param ("volume", "3") + param (ParamIDs::driftMix, "50")),
          ParamIDs::driftMix, 50.0f },
        { "root tag in other case",
          "<thetolvinstate>" + param (ParamIDs::driftAmount, "55") + "</thetolvinstate>",
          ParamIDs::driftAmount, 55.0f },
        { "no PARAM resets to defaults", document ("presetIndex=\"1\"", ""), ParamIDs::bypass, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TheTolvinAudioProcessor p;
        moveAwayFromDefaults (p);
        restore (p, c.text);
        EXPECT_NEAR (valueOf (p, c.id), c.expected, 1.0e-4f);
    }
}

TEST (State, EmptyDocumentRestoresEveryDefault)
{
    TheTolvinAudioProcessor defaults, p;
    moveAwayFromDefaults (p);
    restore (p, document ("presetIndex=\"3\"", ""));
    EXPECT_EQ (allValues (p), allValues (defaults));
    EXPECT_EQ (p.currentPresetIndex.load(), 3);
}

TEST (State, PresetIndexIsClampedIntoRange)
{
    struct Case
    {
        const char* attributes;
        int expected;
    };
    const Case cases[] = {
        { "presetIndex=\"7\"", 4 },   { "presetIndex=\"-5\"", -1 }, { "", 0 },
        { "presetIndex=\"two\"", 0 }, { "presetIndex=\"3x\"", 3 },  { "presetIndex=\"-1\"", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        TheTolvinAudioProcessor p;
        p.currentPresetIndex = 2;
        restore (p, document (c.attributes, ""));
        EXPECT_EQ (p.currentPresetIndex.load(), c.expected);
    }
}

TEST (State, PresetDocumentsSetTheSoundAndThePresetButNeverBypass)
{
    // What the LV2 bundle's presets carry; a host restores them as whole states.
    for (int index = 0; index < kNumFactoryPresets; ++index)
    {
        TheTolvinAudioProcessor source, recalled;
        source.recallPreset (index);
        recalled.recallPreset (index);
        juce::MemoryBlock presetDocument;
        source.getPresetStateInformation (presetDocument);

        for (const auto bypass : { 0.0f, 1.0f })
        {
            SCOPED_TRACE ("preset " + std::to_string (index) + ", bypass " + std::to_string (bypass));
            TheTolvinAudioProcessor p;
            moveAwayFromDefaults (p);
            setParameter (p, ParamIDs::bypass, bypass);
            setParameter (recalled, ParamIDs::bypass, bypass);

            p.setStateInformation (presetDocument.getData(), (int) presetDocument.getSize());
            EXPECT_EQ (allValues (p), allValues (recalled));
            EXPECT_EQ (p.currentPresetIndex.load(), index);
            EXPECT_EQ (p.getCurrentPresetName(), tolvinPresets()[(size_t) index].name);
            EXPECT_FALSE (p.isCurrentPresetModified());
        }
    }
}

TEST (State, OnlyADocumentMarkedAsAPresetLeavesBypass)
{
    // A saved project's document without a Bypass entry still means Bypass at its default.
    struct Case
    {
        const char* attributes;
        float expectedBypass;
    };
    const Case cases[] = {
        { "presetIndex=\"1\" kind=\"preset\"", 1.0f },
        { "presetIndex=\"1\"", 0.0f },
        { "presetIndex=\"1\" kind=\"project\"", 0.0f },
        { "presetIndex=\"1\" kind=\"Preset\"", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        TheTolvinAudioProcessor p;
        setParameter (p, ParamIDs::bypass, 1.0f);
        restore (p, document (c.attributes, param (ParamIDs::driftAmount, "44")));
        EXPECT_EQ (valueOf (p, ParamIDs::bypass), c.expectedBypass);
        EXPECT_NEAR (valueOf (p, ParamIDs::driftAmount), 44.0f, 1.0e-4f);
        EXPECT_EQ (p.currentPresetIndex.load(), 1);
    }
}
