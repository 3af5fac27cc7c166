// The preset strip: its zones, stepping and wrapping, keys, the popup menu and its result, the
// modified mark, the accessibility texts and the keyboard focus ring.
#include "common/HeadlessUi.h"
#include "common/ParameterTestSupport.h"
#include "common/PixelCompare.h"
#include "editor/TolvinPresetStrip.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Tolvin::TolvinPresetStrip;

// The factory list, in index order.
const char* const kPresetNames[] = { "Default Vinyl", "Gentle Tape", "Slow Deep", "Fast Vinyl",
                                     "Broken Transmission" };

// A juce::String rather than a char pointer, so that a literal such as "Slow Deep. " can be joined
// to it with +; adding two char pointers would not compile.
const juce::String kFixedSentence{ "Arrows step through the preset list; Return opens it." };

// GoogleTest builds a fresh fixture for each test, so every test starts with its own processor at
// preset index 0. Members are destroyed in reverse order of declaration: the strip goes before the
// processor it refers to, but after the look-and-feel it uses.
struct StripFixture : ::testing::Test
{
    StripFixture()
    {
        // The faceplate's size for the strip.
        strip.setBounds (0, 0, 140, 20);
        // Taller than the strip on purpose: rows 20 to 29 belong to neither child, which gives the
        // mouse tests a place to release over bare host.
        host.setSize (140, 60);
        host.addAndMakeVisible (strip);
        neighbour.setBounds (0, 30, 140, 20); // somewhere for the keyboard focus to go
        host.addAndMakeVisible (neighbour);
        window.setSize (host.getWidth(), host.getHeight());
        strip.setLookAndFeel (&menus);
    }

    ~StripFixture() override
    {
        // Menus are closed while the look-and-feel that hosts them still exists. The strip must
        // then let go of it, because menus is destroyed before strip.
        juce::PopupMenu::dismissAllActiveMenus();
        strip.setLookAndFeel (nullptr);
    }

    // Reads the processor's atomic index, not anything the strip has cached, so it is current
    // without a refresh. The value −1 stands for "Custom".
    int index() const { return processor.currentPresetIndex.load(); }

    // The tests' way of editing a preset: it moves one parameter and leaves the index alone, so
    // only the modified state can change.
    void setWidth (float percent)
    {
        TolvinTest::setParameter (processor, Tolvin::ParamIDs::driftStereo, percent);
    }

    TheTolvinAudioProcessor processor;
    TolvinPresetStrip strip{ processor };
    juce::Component host;
    juce::TextButton neighbour{ "Neighbour" };
    TolvinTest::MenuInHostLookAndFeel menus{ host };
    TolvinTest::HeadlessWindow window{ host };
};

// ---------------------------------------------------------------------------------------------
TEST_F (StripFixture, ClickZonesAtTheFaceplateSize)
{
    enum class Outcome
    {
        previous,
        menu,
        next
    };
    struct Case
    {
        float x;
        Outcome outcome;
    };
    // A chevron zone kChevronZoneWidth wide (TolvinPresetStrip.cpp) at each end: the cases sit on both
    // sides of their inner edges.
    const Case cases[] = { { 0.0f, Outcome::previous }, { 15.0f, Outcome::previous },
                           { 16.0f, Outcome::menu },    { 70.0f, Outcome::menu },
                           { 124.0f, Outcome::menu },   { 125.0f, Outcome::next },
                           { 139.0f, Outcome::next } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // Starting from the middle of the list keeps a step either way clear of wrapping: previous
        // gives 1, next gives 3, and opening the menu leaves 2.
        processor.recallPreset (2);
        juce::PopupMenu::dismissAllActiveMenus();
        // The count is taken just before the click and subtracted afterwards, so a menu from an
        // earlier case cannot be mistaken for one this click opened.
        const auto menusBefore = menus.countOpenMenus();

        window.click ({ c.x, 10.0f });

        const auto expectedIndex = c.outcome == Outcome::previous ? 1 : c.outcome == Outcome::next ? 3 : 2;
        EXPECT_EQ (index(), expectedIndex);
        EXPECT_EQ (menus.countOpenMenus() - menusBefore, c.outcome == Outcome::menu ? 1 : 0);
    }
}

TEST_F (StripFixture, PressInsideReleaseOutsideDoesNothing)
{
    // One release for each zone's x position: over the neighbour, in the gap below the strip, and
    // above the host.
    const juce::Point<float> releases[] = { { 5.0f, 40.0f }, { 70.0f, 25.0f }, { 135.0f, -3.0f } };
    for (const auto& release : releases)
    {
        SCOPED_TRACE (release.toString());
        // From index 0 any zone that fired would show: previous would wrap to 4, next would give
        // 1, and the middle would open a menu.
        window.click ({ release.x, 10.0f }, release);
        EXPECT_EQ (index(), 0);
        EXPECT_EQ (menus.countOpenMenus(), 0);
    }

    // Inside the strip, the zone under the release decides.
    window.click ({ 5.0f, 10.0f }, { 135.0f, 12.0f });
    // The press was on the left chevron and the release on the right one. Had the press decided,
    // the index would have wrapped from 0 to 4.
    EXPECT_EQ (index(), 1);
}

TEST_F (StripFixture, ArrowKeysStepAndWrapFromEveryIndex)
{
    struct Case
    {
        // The −1 row needs its own care going left: plain wrapping arithmetic over five presets,
        // (−1 − 1 + 5) % 5, gives 3, whereas 4 is expected.
        int from, left, right;
    };
    // From "Custom" (−1) left goes to the last preset and right to the first; otherwise both wrap.
    const Case cases[] = { { -1, 4, 0 }, { 0, 4, 1 }, { 1, 0, 2 }, { 2, 1, 3 }, { 3, 2, 4 }, { 4, 3, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        const std::pair<int, int> keys[] = { { juce::KeyPress::leftKey, c.left },
                                             { juce::KeyPress::rightKey, c.right } };
        for (const auto& [key, expected] : keys)
        {
            // Set again for each key, since the previous key moved it. Storing the index directly
            // leaves the parameters of another preset in place, so the modified check below passes
            // only if the step loads values as well as changing the number.
            processor.currentPresetIndex.store (c.from);
            EXPECT_TRUE (strip.keyPressed (juce::KeyPress (key)));
            EXPECT_EQ (index(), expected);
            EXPECT_EQ (processor.getCurrentPresetName(), kPresetNames[expected]);
            EXPECT_FALSE (processor.isCurrentPresetModified()) << "a step recalls the whole preset";
        }
    }
}

TEST_F (StripFixture, KeysIgnoreModifiers)
{
    processor.recallPreset (0);
    // KeyPress equality compares modifiers too, so the strip has to match on the key code alone
    // for Shift+Right to count as Right.
    EXPECT_TRUE (
        strip.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (index(), 1);
    EXPECT_TRUE (strip.keyPressed (
        juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (menus.countOpenMenus(), 1);
}

TEST_F (StripFixture, ReturnAndSpaceOpenTheMenu)
{
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::spaceKey })
    {
        SCOPED_TRACE (key);
        // Closes the menu that Return opened, so that the count of 1 in the second round belongs
        // to Space.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (strip.keyPressed (juce::KeyPress (key)));
        EXPECT_EQ (menus.countOpenMenus(), 1);
        EXPECT_EQ (index(), 0);
    }
}

TEST_F (StripFixture, UpDownAndOtherKeysGoToTheParent)
{
    strip.grabKeyboardFocus();
    // pressKey below is meant to reach the strip through the keyboard focus; without focus the key
    // could go unused for the wrong reason.
    ASSERT_TRUE (strip.hasKeyboardFocus (false));

    for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE (key);
        window.unusedKeys.clear();
        // The direct call checks the return value alone. The same key is then sent through the
        // window, where it must travel up unconsumed and be recorded exactly once; clearing the
        // list first keeps the rounds apart.
        EXPECT_FALSE (strip.keyPressed (juce::KeyPress (key)));
        window.pressKey (juce::KeyPress (key));
        EXPECT_EQ (window.unusedKeys.size(), 1);
    }
    EXPECT_EQ (index(), 0);
    EXPECT_EQ (menus.countOpenMenus(), 0);
}

TEST_F (StripFixture, AccessibilityPressOpensTheMenu)
{
    auto* handler = strip.getAccessibilityHandler();
    // An assertion rather than an expectation, because the lines below dereference the handler.
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (handler->getTitle(), "Preset");
    EXPECT_EQ (handler->getHelp(), juce::String());
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (menus.countOpenMenus(), 1);
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::toggle));
}

// ---------------------------------------------------------------------------------------------
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled, ticked, header;
};

// Copies the top-level items out by value, so the result outlives the temporary menu that callers
// pass in.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    // The iterator starts before the first item, so next() has to succeed before getItem() may be
    // called.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader });
    }
    return items;
}

TEST_F (StripFixture, MenuListsThePresetsUnderAHeaderWithTheCurrentTicked)
{
    struct Case
    {
        int index;
        bool modify;
    };
    // A modified preset keeps its tick; "Custom" ticks nothing.
    const Case cases[] = { { 0, false }, { 3, false }, { 2, true }, { -1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // "Custom" has no preset to recall, so −1 is reached only through the store below; for the
        // other cases that store repeats the index just recalled.
        if (c.index >= 0)
            processor.recallPreset (c.index);
        if (c.modify)
            setWidth (90.0f);
        processor.currentPresetIndex.store (c.index);

        const auto items = itemsOf (strip.createMenu());
        // One header and five presets. The test stops here on a wrong size, since the indexing
        // below would run past the end.
        ASSERT_EQ (items.size(), 6u);
        EXPECT_TRUE (items[0].header);
        EXPECT_EQ (items[0].text, "Presets");
        for (int i = 0; i < 5; ++i)
        {
            const auto& item = items[static_cast<size_t> (i) + 1];
            // Ids start at 1000, which keeps them apart from 0, the result JUCE gives for a
            // dismissed menu. Preset 3, for example, has id 1003.
            EXPECT_EQ (item.id, 1000 + i);
            EXPECT_EQ (item.text, kPresetNames[i]) << "no modified mark in the list";
            EXPECT_TRUE (item.enabled);
            EXPECT_EQ (item.ticked, i == c.index);
        }
    }
}

TEST_F (StripFixture, MenuResultRecallsWhatWasChosenAndIgnoresTheRest)
{
    struct Case
    {
        const char* what;
        int result;
        int expectedIndex;
    };
    // Valid results map to an index by taking off 1000, so 1004 gives 4. The values 999 and 1005
    // sit just outside either end and must leave preset 1 selected.
    const Case cases[] = {
        { "dismissed", 0, 1 }, { "below the items", 999, 1 }, { "first", 1000, 0 },
        { "last", 1004, 4 },   { "past the list", 1005, 1 },  { "the ticked one again", 1001, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.recallPreset (1);
        setWidth (90.0f); // edited, so that choosing the same preset again shows as a recall
        ASSERT_TRUE (processor.isCurrentPresetModified());

        TolvinPresetStrip::makeMenuResultHandler (&strip) (c.result);

        EXPECT_EQ (index(), c.expectedIndex);
        // This is what tells 1001 from an ignored result: both leave the index at 1, but only a
        // recall clears the edit.
        EXPECT_EQ (processor.isCurrentPresetModified(), c.result < 1000 || c.result > 1004);
    }
}

TEST (PresetStrip, MenuResultAfterTheStripIsGoneDoesNothing)
{
    TheTolvinAudioProcessor processor;
    auto strip = std::make_unique<TolvinPresetStrip> (processor);
    // The handler is made while the strip is alive and called after it is destroyed, as can happen
    // when an asynchronous menu closes late. It must notice that the strip has gone; acting on
    // 1003 would have set index 3.
    const auto handler = TolvinPresetStrip::makeMenuResultHandler (strip.get());
    strip.reset();

    handler (1003);
    EXPECT_EQ (processor.currentPresetIndex.load(), 0);
}

// ---------------------------------------------------------------------------------------------
TEST (PresetStrip, AccessibleDescriptionNamesThePresetAndWhetherItIsEdited)
{
    EXPECT_EQ (TolvinPresetStrip::accessibleDescriptionFor ("Slow Deep", false),
               "Slow Deep. " + kFixedSentence);
    EXPECT_EQ (TolvinPresetStrip::accessibleDescriptionFor ("Slow Deep", true),
               "Slow Deep, modified. " + kFixedSentence);
    EXPECT_EQ (TolvinPresetStrip::accessibleDescriptionFor ("Custom", false), "Custom. " + kFixedSentence);
}

TEST (PresetStrip, StartsWithItsTextsInPlace)
{
    TheTolvinAudioProcessor processor;
    TolvinPresetStrip strip (processor);
    EXPECT_EQ (strip.getTitle(), "Preset");
    // Checked without calling refreshIfNeeded, so the constructor itself has to fill in the
    // description.
    EXPECT_EQ (strip.getDescription(), "Default Vinyl. " + kFixedSentence);
    EXPECT_EQ (strip.getTooltip(),
               "Factory presets are starting points. Click the name for the list, or use the "
               "arrows to step through it. Bypass stays as it is; * means the preset has been "
               "edited.");
    EXPECT_TRUE (strip.getWantsKeyboardFocus());
}

TEST_F (StripFixture, EditsShowAsModifiedWithinOneRefresh)
{
    processor.recallPreset (2);
    strip.refreshIfNeeded();
    EXPECT_EQ (strip.getDescription(), "Slow Deep. " + kFixedSentence);
    // Taken after a refresh, so it shows the unedited name. It serves twice: the edited strip must
    // differ from it, and the strip after the second recall must match it exactly.
    const auto clean = TolvinTest::snapshot (strip);

    setWidth (90.0f);
    EXPECT_EQ (strip.getDescription(), "Slow Deep. " + kFixedSentence) << "polled, not pushed";
    strip.refreshIfNeeded();
    EXPECT_EQ (strip.getDescription(), "Slow Deep, modified. " + kFixedSentence);
    EXPECT_FALSE (TolvinTest::samePixels (clean, TolvinTest::snapshot (strip))) << "the name gains \" *\"";

    // Recalling it again clears the mark.
    processor.recallPreset (2);
    strip.refreshIfNeeded();
    EXPECT_EQ (strip.getDescription(), "Slow Deep. " + kFixedSentence);
    EXPECT_TRUE (TolvinTest::samePixels (clean, TolvinTest::snapshot (strip)));
}

TEST_F (StripFixture, FollowsHostChangesOfTheIndex)
{
    processor.currentPresetIndex.store (-1); // as a restored state with no preset sets it
    strip.refreshIfNeeded();
    EXPECT_EQ (strip.getDescription(), "Custom. " + kFixedSentence);

    // The recall goes to the processor, bypassing the strip, which learns of it only at the next
    // refresh.
    processor.recallPreset (4);
    strip.refreshIfNeeded();
    EXPECT_EQ (strip.getDescription(), "Broken Transmission. " + kFixedSentence);
}

TEST_F (StripFixture, RefreshRepaintsOnlyOnChange)
{
    strip.refreshIfNeeded(); // the first refresh always publishes
    auto& peer = window.peer();
    // Zeroed after the first refresh so that its repaint is not counted against the idle one that
    // follows.
    peer.repaintRequests = 0;

    strip.refreshIfNeeded();
    EXPECT_EQ (peer.repaintRequests, 0);

    // The index stays the same here, so the change of the modified state alone has to be enough to
    // cause a repaint.
    setWidth (90.0f);
    strip.refreshIfNeeded();
    EXPECT_GT (peer.repaintRequests, 0);
}

// ---------------------------------------------------------------------------------------------
// The ring is the only thing the strip draws in its top-left corner (it has no background).
bool ringDrawn (TolvinPresetStrip& strip)
{
    // Samples one pixel in from the left edge, halfway down the 20-pixel strip. Any alpha above
    // zero counts, so a faint, antialiased line is enough.
    return TolvinTest::snapshot (strip).getPixelAt (1, 10).getAlpha() > 0;
}

TEST_F (StripFixture, FocusRingFromKeyboardButNotFromAClick)
{
    strip.refreshIfNeeded();
    EXPECT_FALSE (ringDrawn (strip));

    strip.grabKeyboardFocus();
    // Focus is asserted separately from the ring, so a failure shows whether the focus or the
    // drawing went wrong.
    ASSERT_TRUE (strip.hasKeyboardFocus (false));
    strip.refreshIfNeeded();
    EXPECT_TRUE (ringDrawn (strip));

    // Focus moves away, then a click brings it back: no ring.
    neighbour.grabKeyboardFocus();
    strip.refreshIfNeeded();
    EXPECT_FALSE (ringDrawn (strip));

    window.click ({ 70.0f, 10.0f });
    // The click at x = 70 lands in the middle zone and opens the menu, which is closed before
    // focus is checked. The strip must hold the focus here, or the missing ring would prove
    // nothing.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (strip.hasKeyboardFocus (false));
    strip.refreshIfNeeded();
    EXPECT_FALSE (ringDrawn (strip));

    // Away and back by keyboard: the ring shows again.
    neighbour.grabKeyboardFocus();
    strip.refreshIfNeeded();
    // Shows that the click's suppression of the ring does not outlast the focus it brought.
    strip.grabKeyboardFocus();
    strip.refreshIfNeeded();
    EXPECT_TRUE (ringDrawn (strip));
}
}
