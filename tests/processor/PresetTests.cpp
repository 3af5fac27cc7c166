// Factory presets: recall, naming and the modified mark.
#include "common/ParameterTestSupport.h"
#include "processor/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace Tolvin;
using TolvinTest::setParameter;
using TolvinTest::valueOf;

// Stands in for a host listening to the processor: it keeps the order in which parameter gestures
// open and a total of those that close.
struct GestureRecorder final : juce::AudioProcessorListener
{
    // JUCE declares this callback and the next one pure virtual, so both need a body even though
    // only gestures matter here.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        begun.push_back (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    std::vector<int> begun;
    int ended = 0;
};
}

// The five presets as the product documents them, checked field by field against the table the code
// holds: a field inserted in the settings, or one preset's numbers typed into another's, shows here.
TEST (Presets, EachHoldsItsDocumentedSettings)
{
    struct Documented
    {
        const char* name;
        DriftMode mode;
        float amount, rateHz, flutter, stereo, mix;
    };
    // Rows pair with the code's table by position, so their order is the preset index. Mode comes
    // second here, while DriftParams starts with the amount.
    const Documented documented[] = {
        { "Default Vinyl", DriftMode::vinyl, 30.0f, 0.55f, 15.0f, 15.0f, 100.0f },
        { "Gentle Tape", DriftMode::tape, 16.0f, 0.28f, 4.0f, 10.0f, 100.0f },
        { "Slow Deep", DriftMode::tape, 70.0f, 0.12f, 15.0f, 60.0f, 100.0f },
        { "Fast Vinyl", DriftMode::vinyl, 25.0f, 2.0f, 30.0f, 30.0f, 100.0f },
        { "Broken Transmission", DriftMode::vinyl, 85.0f, 1.2f, 70.0f, 65.0f, 100.0f },
    };
    // A fatal check, because the loop indexes the code's table with this table's length and would
    // read past the end of a shorter one.
    ASSERT_EQ (std::size (documented), tolvinPresets().size());
    for (size_t i = 0; i < std::size (documented); ++i)
    {
        const auto& d = documented[i];
        const auto& p = tolvinPresets()[i];
        SCOPED_TRACE (d.name);
        EXPECT_STREQ (p.name, d.name);
        // Fields are named, so swapped numbers can't slip in by position. Each preset's settings
        // hold bypass as false, although a recall leaves that parameter alone.
        const DriftParams expected{ .amount = d.amount,
                                    .mode = d.mode,
                                    .rateHz = d.rateHz,
                                    .flutter = d.flutter,
                                    .stereo = d.stereo,
                                    .mix = d.mix,
                                    .bypass = false };
        EXPECT_EQ (p.settings, expected);
    }
}

TEST (Presets, NewInstanceStartsOnDefaultVinylUnedited)
{
    TheTolvinAudioProcessor p;
    EXPECT_EQ (p.currentPresetIndex.load(), 0);
    EXPECT_EQ (p.getCurrentPresetName(), "Default Vinyl");
    EXPECT_FALSE (p.isCurrentPresetModified());
}

TEST (Presets, RecallSetsEveryParameterButBypass)
{
    TheTolvinAudioProcessor p;
    // Switched on once, before the loop. The presets' settings hold bypass off, so a recall that
    // copied it would turn this 1 into 0 and fail the last check of that pass.
    setParameter (p, ParamIDs::bypass, 1.0f);

    for (int index = 0; index < kNumFactoryPresets; ++index)
    {
        const auto& preset = tolvinPresets()[(size_t) index];
        SCOPED_TRACE (preset.name);
        p.recallPreset (index);

        EXPECT_EQ (p.currentPresetIndex.load(), index);
        EXPECT_EQ (p.getCurrentPresetName(), preset.name);
        EXPECT_FALSE (p.isCurrentPresetModified());
        EXPECT_EQ (valueOf (p, ParamIDs::driftMode), (float) preset.settings.mode);
        // The tolerance leaves room for float rounding, yet stays far below the gap between
        // differing presets: the closest two speeds, 0.12 and 0.28 Hz, are 0.16 apart.
        EXPECT_NEAR (valueOf (p, ParamIDs::driftAmount), preset.settings.amount, 1.0e-4f);
        EXPECT_NEAR (valueOf (p, ParamIDs::driftRateHz), preset.settings.rateHz, 1.0e-4f);
        EXPECT_NEAR (valueOf (p, ParamIDs::driftFlutter), preset.settings.flutter, 1.0e-4f);
        EXPECT_NEAR (valueOf (p, ParamIDs::driftStereo), preset.settings.stereo, 1.0e-4f);
        EXPECT_NEAR (valueOf (p, ParamIDs::driftMix), preset.settings.mix, 1.0e-4f);
        EXPECT_EQ (valueOf (p, ParamIDs::bypass), 1.0f);
    }
}

TEST (Presets, RecallIsSixSeparateGesturesInModeFirstOrder)
{
    TheTolvinAudioProcessor p;
    GestureRecorder recorder;
    // The processor keeps only a pointer. The recorder is declared after it and so destroyed
    // first, which is why it must be removed before the test ends.
    p.addListener (&recorder);
    // Going from preset 0 to preset 1 leaves Mix at 100, yet index 5 is still expected below: a
    // recall opens a gesture even for a value that stays the same.
    p.recallPreset (1);
    p.removeListener (&recorder);

    // Host indices: Mode 1, Drift 0, Speed 2, Flutter 3, Width 4, Mix 5.
    EXPECT_EQ (recorder.begun, (std::vector<int>{ 1, 0, 2, 3, 4, 5 }));
    EXPECT_EQ (recorder.ended, 6);
}

TEST (Presets, InvalidIndicesChangeNothing)
{
    // Valid indices are 0 to 4, so 5 is the first past the end. -1 is what currentPresetIndex
    // holds when no preset is current, but recalling it must not select that state.
    for (const int index : { -1, 5, 100, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (index);
        TheTolvinAudioProcessor p;
        p.recallPreset (2);
        // Set after the recall, which would overwrite it. Since preset 2 holds 70, a bad index
        // that recalled preset 2 again would show in the amount, though not in the index.
        setParameter (p, ParamIDs::driftAmount, 42.0f);
        p.recallPreset (index);
        EXPECT_EQ (p.currentPresetIndex.load(), 2);
        EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::driftAmount), 42.0f);
    }
}

TEST (Presets, ModifiedMarkFollowsTheTolerances)
{
    // Preset 2 ("Slow Deep"): Tape, 70 %, 0.12 Hz, 15 %, 60 %, 100 %.
    struct Case
    {
        const char* what;
        const juce::String& id;
        float value;
        bool modified;
    };
    // Speed has a dead band: 0.004 Hz either way still counts as the preset, 0.01 Hz does not. For
    // drift, flutter, width and mix a change of 0.1 is already an edit. Bypass takes no part in
    // the comparison.
    const Case cases[] = {
        { "drift up a step", ParamIDs::driftAmount, 70.1f, true },
        { "drift back", ParamIDs::driftAmount, 70.0f, false },
        { "speed +0.01 Hz", ParamIDs::driftRateHz, 0.13f, true },
        { "speed +0.004 Hz", ParamIDs::driftRateHz, 0.124f, false },
        { "speed -0.004 Hz", ParamIDs::driftRateHz, 0.116f, false },
        { "flutter", ParamIDs::driftFlutter, 15.1f, true },
        { "width", ParamIDs::driftStereo, 59.9f, true },
        { "mix", ParamIDs::driftMix, 99.9f, true },
        { "mode to vinyl", ParamIDs::driftMode, 1.0f, true },
        { "bypass on", ParamIDs::bypass, 1.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, since a recall would not undo a bypass left on by an
        // earlier one.
        TheTolvinAudioProcessor p;
        p.recallPreset (2);
        setParameter (p, c.id, c.value);
        EXPECT_EQ (p.isCurrentPresetModified(), c.modified);
    }
}

TEST (Presets, WithNoCurrentPresetTheNameIsCustomAndNeverModified)
{
    TheTolvinAudioProcessor p;
    // Written directly because recallPreset ignores -1.
    p.currentPresetIndex = -1;
    // No factory preset has an amount of 99, so comparing with whichever one would report an edit.
    // The false below shows that -1 is answered without a comparison.
    setParameter (p, ParamIDs::driftAmount, 99.0f);
    EXPECT_EQ (p.getCurrentPresetName(), "Custom");
    EXPECT_FALSE (p.isCurrentPresetModified());
}
