// The saved state: a small UTF-8 XML document holding every parameter and the current preset index.
#include "processor/StatePersistence.h"
#include "common/OrvaneText.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
const juce::String kRootTag{ Tolvin::StateDocument::rootTag };
const juce::String kParamTag{ "PARAM" };
const juce::String kStateVersionAttribute{ "stateVersion" };
const juce::String kPresetIndexAttribute{ "presetIndex" };
const juce::String kIdAttribute{ "id" };
const juce::String kValueAttribute{ "value" };
const juce::String kKindAttribute{ Tolvin::StateDocument::kindAttribute };
const juce::String kPresetKind{ Tolvin::StateDocument::presetKind };
constexpr int kStateVersion = 1;
constexpr int kNoPreset = -1;

// A preset's document never holds Bypass, and restoring one never touches it.
bool presetDocumentLeaves (const juce::String& id)
{
    return id == Tolvin::ParamIDs::bypass;
}

// A hexadecimal character reference ("&#x41;") whose digits are not closed by ';': when the text ends
// there, the framework's XML reader steps past its end. The documents this plug-in writes hold none.
bool hasUnclosedHexReference (const juce::String& text)
{
    // One pass over the bytes: every character looked at is ASCII.
    const std::string_view s (text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (auto at = s.find ("&#"); at != std::string_view::npos; at = s.find ("&#", at + 1))
    {
        auto next = at + 2;
        if (next >= s.size() || (s[next] != 'x' && s[next] != 'X'))
            continue;
        ++next;
        while (next < s.size() &&
               juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) s[next]) >= 0)
            ++next;
        if (next >= s.size() || s[next] != ';')
            return true;
    }
    return false;
}

// An '&' that starts no reference the framework's writer makes (the five named ones, or a character
// reference): the reader takes the text up to the next ';' as an entity and, when that text begins
// with '<', parses it as markup of its own, past whose end it then reads (found by fuzzing:
// "&<T>&#x;").
bool hasUnwrittenEntity (const juce::String& text)
{
    static constexpr std::string_view kWritten[] = { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#" };
    const std::string_view s (text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (auto at = s.find ('&'); at != std::string_view::npos; at = s.find ('&', at + 1))
    {
        const auto rest = s.substr (at);
        if (std::none_of (std::begin (kWritten), std::end (kWritten),
                          [rest] (std::string_view w) { return rest.substr (0, w.size()) == w; }))
            return true;
    }
    return false;
}

// The framework's XML reader can loop for good on a stray processing instruction or declaration
// after the start of the text, and on comments there (both found by fuzzing). The documents this
// processor writes hold none of these, nor any other "<!" markup, so a text holding one is refused
// before it is parsed, wherever it stands.
bool hasMarkupTheReaderMishandles (const juce::String& text)
{
    const auto body = text.trimStart();
    const auto afterDeclaration = body.startsWith ("<?xml") ? body.indexOf ("?>") : 0;
    return afterDeclaration < 0 || body.indexOf (afterDeclaration, "<?") >= 0 || body.contains ("<!") ||
           hasUnclosedHexReference (body) || hasUnwrittenEntity (body);
}

// The last usable "PARAM" entry for the ID wins; the default stands in when there is none.
float restoredValue (const juce::XmlElement& root, const juce::RangedAudioParameter& parameter,
                     const juce::String& id)
{
    auto value = parameter.convertFrom0to1 (parameter.getDefaultValue());
    for (auto* child : root.getChildIterator())
    {
        if (!child->hasTagName (kParamTag) || child->getStringAttribute (kIdAttribute) != id ||
            !child->hasAttribute (kValueAttribute))
            continue;

        const auto candidate = static_cast<float> (child->getDoubleAttribute (kValueAttribute));
        if (std::isfinite (candidate))
            value = candidate;
    }

    const auto& range = parameter.getNormalisableRange();
    return juce::jlimit (range.start, range.end, value);
}
}

void TheTolvinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeState (destData, false);
}

void TheTolvinAudioProcessor::getPresetStateInformation (juce::MemoryBlock& destData)
{
    writeState (destData, true);
}

void TheTolvinAudioProcessor::writeState (juce::MemoryBlock& destData, bool asPreset)
{
    juce::XmlElement root (kRootTag);
    root.setAttribute (kStateVersionAttribute, kStateVersion);
    root.setAttribute (kPresetIndexAttribute, currentPresetIndex.load());
    if (asPreset)
        root.setAttribute (kKindAttribute, kPresetKind);

    for (const auto& id : Tolvin::allParameterIDs())
    {
        if (asPreset && presetDocumentLeaves (id))
            continue;

        if (auto* parameter = apvts.getParameter (id))
        {
            auto* entry = root.createNewChildElement (kParamTag);
            entry->setAttribute (kIdAttribute, id);
            entry->setAttribute (kValueAttribute,
                                 static_cast<double> (parameter->convertFrom0to1 (parameter->getValue())));
        }
    }

    juce::MemoryOutputStream stream (destData, false);
    root.writeTo (stream);
}

void TheTolvinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = Tolvin::StateDocument::read (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const bool isPreset = xml->getStringAttribute (kKindAttribute) == kPresetKind;

    for (const auto& id : Tolvin::allParameterIDs())
    {
        if (isPreset && presetDocumentLeaves (id))
            continue;

        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (
                parameter->convertTo0to1 (restoredValue (*xml, *parameter, id)));
    }

    const auto index = xml->getIntAttribute (kPresetIndexAttribute, 0);
    currentPresetIndex.store (juce::jlimit (kNoPreset, Tolvin::kNumFactoryPresets - 1, index));
}

std::unique_ptr<juce::XmlElement> Tolvin::StateDocument::read (const void* data, int sizeInBytes)
{
    // A negative size would make the framework read until a zero byte, past the caller's buffer;
    // malformed UTF-8 would make its string and XML classes read past the end of the text. The whole
    // block is checked, even past a zero byte where the text ends: a saved state is one UTF-8 text,
    // so such a block is damaged.
    if (data == nullptr || sizeInBytes <= 0 ||
        !OrvaneText::isValidUtf8 (static_cast<const char*> (data), static_cast<size_t> (sizeInBytes)))
        return {};

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes);
    if (hasMarkupTheReaderMishandles (text))
        return {};

    auto xml = juce::parseXML (text);
    if (xml == nullptr || !xml->hasTagName (kRootTag))
        return {};
    return xml;
}
