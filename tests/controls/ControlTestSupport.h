// Helpers for driving controls headless: finding children, right-clicks, running posted messages.
#pragma once

#include "common/ParameterTestSupport.h"
#include "common/PixelCompare.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The framework's own step of its message loop (juce_events); modal loops are off in this build,
// so runDispatchLoopUntil is not available to tests.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace ControlTest
{
using TolvinTest::setParameter;
using TolvinTest::snapshot;
using TolvinTest::valueOf;

// Runs the messages posted so far (and any they post) for about the given time.
inline void runPendingMessages (int milliseconds = 30)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

template<typename ComponentType>
ComponentType* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* match = dynamic_cast<ComponentType*> (child))
            return match;

    return nullptr;
}

template<typename ComponentType>
juce::Array<ComponentType*> findChildren (juce::Component& parent)
{
    juce::Array<ComponentType*> matches;

    for (auto* child : parent.getChildren())
        if (auto* match = dynamic_cast<ComponentType*> (child))
            matches.add (match);

    return matches;
}

// A right-button press delivered to `listener` as if it happened on `target`.
inline void rightClick (juce::Component& listener, juce::Component& target)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position{ 5.0f, 5.0f };
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position,
                                  juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &target, &target, now, position, now, 1, false);
    listener.mouseDown (event);
}
}
