/*
 * Turns render results, presets and parameters into text on the two streams of a Console: results
 * and listings go to out, errors, warnings and the progress bar to err, so piped output holds data
 * alone. The listings come in two forms, padded columns for reading and tab-separated fields for
 * scripts. Parameter values pass through valueText, which lets the parameter format itself, and
 * levels through formatDb. ProgressBar keeps its own state between update() calls and needs
 * finish() to end its line.
 */
#include "RenderConsole.h"

#include "processor/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <ostream>

namespace TolvinRender
{
namespace
{
    constexpr const char* kProgramName = "tolvin-render";
    constexpr int kProgressBarWidth = 40;
    constexpr int kPercent = 100;
    constexpr int kDbDecimals = 1;
    // Must stay ten to the power of kDbDecimals, or the rounding in formatDb and the printed
    // digits disagree.
    constexpr double kDbScale = 10.0; // one decimal place
    constexpr int kFloatBitDepth = 32;

    juce::String modeName (Tolvin::DriftMode mode)
    {
        return Tolvin::textOf (Tolvin::choiceOf (mode).name);
    }

    // The preset's value of each float parameter, in host order.
    template<typename Function>
    void forEachFloatValue (const Tolvin::FactoryPreset& preset, Function&& function)
    {
        // Walks the parameter table, not the preset, so the order is the table's; parameters of
        // other kinds, such as the mode, are skipped and printed separately by the callers.
        for (const auto& spec : Tolvin::kParameters)
            if (spec.kind == Tolvin::ParamKind::continuous)
                function (spec, spec.read (preset.settings));
    }

    void listPresetsAsText (Console& console)
    {
        // Both widths are minimums: paddedRight adds spaces but does not cut, so a longer name
        // pushes the rest of its row to the right.
        constexpr int kPresetNameColumn = 22;
        constexpr int kModeColumn = 5;

        const auto& presets = Tolvin::tolvinPresets();
        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto& p = presets[i];
            console.out << i << "  " << juce::String (p.name).paddedRight (' ', kPresetNameColumn)
                        << modeName (p.settings.mode).paddedRight (' ', kModeColumn);
            juce::StringArray values;
            forEachFloatValue (p,
                               [&values] (const Tolvin::ParamSpec& spec, float value)
                               {
                                   values.add (Tolvin::textOf (spec.name) + " " +
                                               juce::String (value, spec.decimals) + " " +
                                               Tolvin::textOf (spec.label));
                               });
            console.out << "  " << values.joinIntoString (", ") << "\n";
        }
    }

    // One header line, then one line per preset; fields separated by tabs, values in the parameters'
    // own units, so that scripts need no column positions.
    void listPresetsAsTsv (Console& console)
    {
        console.out << "index\tname\tmode";
        // Uses the same table and the same filter as forEachFloatValue, which fills the rows; a
        // change to one needs the same change to the other, or headings and values no longer line
        // up.
        for (const auto& spec : Tolvin::kParameters)
            if (spec.kind == Tolvin::ParamKind::continuous)
                console.out << '\t' << Tolvin::textOf (spec.id);
        console.out << '\n';

        const auto& presets = Tolvin::tolvinPresets();
        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto& p = presets[i];
            console.out << i << '\t' << p.name << '\t' << modeName (p.settings.mode);
            // No decimal count is passed here, unlike in the text listing, so values are not
            // rounded to spec.decimals.
            forEachFloatValue (p, [&console] (const Tolvin::ParamSpec&, float value)
                               { console.out << '\t' << juce::String (value); });
            console.out << '\n';
        }
    }
}

void printError (Console& console, const juce::String& message)
{
    console.err << kProgramName << ": error: " << message << '\n';
}

void printWarning (Console& console, const juce::String& message)
{
    console.err << kProgramName << ": warning: " << message << '\n';
}

// A gain of 0.5 gives -6.0206 dB, which is scaled to -60.206, rounded to -60 and shown as -6.0. A
// gain of 0.999 rounds to negative zero, and adding 0.0 turns that into plain zero. Zero gain is
// answered first because its logarithm is minus infinity.
juce::String formatDb (double gain)
{
    if (gain <= 0.0)
        return "-inf dBFS";
    // Rounded first so that a peak just under full scale reads 0.0, not -0.0.
    const auto db = std::round (20.0 * std::log10 (gain) * kDbScale) / kDbScale + 0.0;
    return juce::String (db, kDbDecimals) + " dBFS";
}

juce::String valueText (const juce::RangedAudioParameter& parameter, float plainValue)
{
    // getText expects the normalised 0 to 1 value, so the plain value is converted first. The unit
    // is a separate label and is left off, with its space, when empty.
    auto text = parameter.getText (parameter.convertTo0to1 (plainValue), kMaxTextLength);
    const auto label = parameter.getLabel();
    return label.isEmpty() ? text : text + " " + label;
}

juce::String rangeText (const juce::RangedAudioParameter& parameter)
{
    // The concrete type picks the form. Choices are listed by index, a switch by the texts of its
    // two ends, and what remains by the start and end of its range.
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

void printRenderSummary (Console& console, const RenderSummary& s)
{
    // The warning goes out before the summary line and names the bit depth that would have kept
    // the samples.
    if (s.clippedSamples > 0)
        printWarning (console, juce::String (s.clippedSamples) +
                                   " samples were past full scale and were clipped in the " +
                                   juce::String (s.bitDepth) + "-bit output; --bit-depth 32 keeps them");

    console.out << s.output.getFullPathName() << ": " << juce::String (s.sampleRate, 0) << " Hz, "
                << (s.channels == 1 ? "mono" : "stereo") << ", "
                << (s.bitDepth == kFloatBitDepth ? juce::String ("32-bit float")
                                                 : juce::String (s.bitDepth) + "-bit")
                << ", " << juce::String (s.seconds, kSecondsDecimals) << " s, latency " << s.latency
                << (s.compensated ? " (compensated)" : "") << "; peak " << formatDb (s.peak) << ", RMS "
                << formatDb (s.rms) << '\n';
}

void printPlotSummary (Console& console, const juce::File& plot, int width, int height)
{
    console.out << plot.getFullPathName() << ": drift plot, " << width << " x " << height << '\n';
}

void listPresets (Console& console, ListFormat format)
{
    if (format == ListFormat::tsv)
        listPresetsAsTsv (console);
    else
        listPresetsAsText (console);
}

void listParameters (TheTolvinAudioProcessor& processor, Console& console, ListFormat format)
{
    constexpr int kIdColumn = 14;
    constexpr int kNameColumn = 9;
    constexpr int kRangeColumn = 22;
    const bool tsv = format == ListFormat::tsv;

    if (tsv)
        console.out << "id\tname\trange\tdefault\n";
    else
        console.out << juce::String ("ID").paddedRight (' ', kIdColumn)
                    << juce::String ("Name").paddedRight (' ', kNameColumn)
                    << juce::String ("Range").paddedRight (' ', kRangeColumn) << "Default\n";

    for (const auto& id : Tolvin::allParameterIDs())
    {
        // An ID the processor does not know yields null and is left out of the listing.
        const auto* parameter = processor.apvts.getParameter (id);
        if (parameter == nullptr)
            continue;

        const auto name = parameter->getName (kMaxTextLength);
        const auto range = rangeText (*parameter);
        // getDefaultValue is normalised while valueText takes a plain value, hence the conversion;
        // without it the default would be read on the wrong scale.
        const auto defaultText =
            valueText (*parameter, parameter->convertFrom0to1 (parameter->getDefaultValue()));
        if (tsv)
            console.out << id << '\t' << name << '\t' << range << '\t' << defaultText << '\n';
        else
            console.out << id.paddedRight (' ', kIdColumn) << name.paddedRight (' ', kNameColumn)
                        << range.paddedRight (' ', kRangeColumn) << defaultText << '\n';
    }
}

ProgressBar::ProgressBar (Console& c)
    : console (c)
    , startMs (juce::Time::getMillisecondCounterHiRes())
{
}

// Cheap enough to call for every block: most calls end at one of the tests below without writing.
void ProgressBar::update (double fraction)
{
    if (!console.showProgress)
        return;

    // The delay counts from construction and holds back just the first drawing; once the bar is
    // shown, the percentage alone decides.
    if (!shown && juce::Time::getMillisecondCounterHiRes() - startMs < console.progressDelayMs)
        return;

    // Truncated, not rounded, so 0.427 shows 42 and 100 does not appear before the fraction
    // reaches 1. The limits keep an overshooting fraction from making draw ask for a negative
    // number of dots.
    const auto percent = juce::jlimit (0, kPercent, static_cast<int> (fraction * kPercent));
    if (shown && percent == lastPercent)
        return;

    draw (percent);
}

void ProgressBar::finish()
{
    // A bar that was never drawn leaves no trace, not even an empty line.
    if (!shown)
        return;

    // The last update may have stopped short of 100, so the full bar is drawn before the newline,
    // which keeps later messages off the bar's line.
    if (lastPercent != kPercent)
        draw (kPercent);
    console.err << '\n';
}

void ProgressBar::draw (int percent)
{
    // Integer division rounds down: 42 percent fills 42 * 40 / 100 = 16 cells and leaves 24 dots.
    const auto filled = percent * kProgressBarWidth / kPercent;
    // The carriage return goes back to the start of the line so that each drawing covers the last;
    // with no newline written, the flush makes it visible at once.
    console.err << "\r[" << juce::String::repeatedString ("#", filled)
                << juce::String::repeatedString (".", kProgressBarWidth - filled) << "] " << percent << "%"
                << std::flush;
    shown = true;
    lastPercent = percent;
}
}
