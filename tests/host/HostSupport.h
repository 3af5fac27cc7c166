// What every host test needs: where the plug-in bundles are, the framework's format hosts, and a
// message loop run the way a DAW runs it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace HostSupport
{
// A path of the build machine as this process sees it: under Wine, its root is drive Z:.
juce::String hostPath (const juce::String& path);

// The bundles built in this tree, unless TOLVIN_VST3_BUNDLE or TOLVIN_LV2_BUNDLE name others (an
// installed copy, for instance).
juce::String vst3Bundle();

// What the VST3 host is asked to load: the bundle, or on Windows the binary inside it.
juce::String vst3Module();

// The VST3's binary inside its bundle: what a host that loads the module itself opens.
juce::String vst3Binary();

std::unique_ptr<juce::AudioPluginFormat> makeVst3();

// The folder of the factory presets' VST3 preset files that the build wrote, unless
// TOLVIN_VST3_PRESETS names another (an installed one, for instance).
juce::String vst3Presets();

#if JUCE_PLUGINHOST_LV2
juce::String lv2Bundle();

// Knows the plug-ins in the LV2 bundle's folder, besides the framework's default folders.
std::unique_ptr<juce::AudioPluginFormat> makeLv2();
#endif

// The single plug-in the format finds under the identifier (a bundle path or a URI), or nothing.
std::unique_ptr<juce::PluginDescription> describe (juce::AudioPluginFormat& format,
                                                   const juce::String& identifier);

// A new instance of the single plug-in found under the identifier; a test failure if none loads.
std::unique_ptr<juce::AudioPluginInstance>
load (juce::AudioPluginFormat& format, const juce::String& identifier, double sampleRate, int blockSize);

// The hosted instance's parameter with this name; a test failure (and a stand-in) if there is none.
juce::AudioProcessorParameter& parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name);

// The plug-in's own saved document inside an LV2 state written as Turtle (what the framework's host
// saves, or jalv writes to state.ttl): the plug-in's LV2 wrapper stores it, encoded, as the text of
// its StateString property. Null when there is none.
std::unique_ptr<juce::XmlElement> documentInLv2State (const juce::String& turtle);

// The plug-in's own saved document inside a VST3 state as the framework's host saves it: the
// component's state, encoded, in the host's own document. Null when there is none.
std::unique_ptr<juce::XmlElement> documentInVst3State (const juce::MemoryBlock& saved);

// A parameter's value in the plug-in's saved document; a test failure (and NaN) if it has none.
float documentValue (const juce::XmlElement& document, const juce::String& id);

// A transport the test drives: playing at `position` while that holds one, stopped otherwise. (The host
// tests see nothing of the product's sources, so they keep this twin of the product's own play head.)
struct TransportHead final : juce::AudioPlayHead
{
    std::optional<juce::int64> position; // where the next block starts on the timeline, in samples

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (position.has_value());
        if (position.has_value())
            info.setTimeInSamples (*position);
        return info;
    }
};

// A change as a DAW makes it: one gesture, the normalised value, listeners told.
void setThroughHost (juce::AudioProcessorParameter& parameter, float normalised);

// Runs the host's message loop until the condition holds or a few seconds have passed.
bool waitUntil (const std::function<bool()>& condition);

// Runs the host's message loop for the given time, calling `eachSlice` between its short slices.
void pumpMessages (int milliseconds, const std::function<void()>& eachSlice = {});

// The editor's size at 100 %, as its layout gives it (tolvin-screenshots --places 1: "editor").
constexpr int kEditorDesignWidth = 520;
constexpr int kEditorDesignHeight = 420;

// Milliseconds on juce::Time::getMillisecondCounterHiRes's clock.
double nowMs();

// How this program starts itself again (its argv[0]), for the tests that run a host in a child copy.
void setSelfCommand (const char* argv0);
juce::String selfCommand();

// What a child process did: whether it ended within the limit (it is killed if not), what it wrote
// to its output and error, its exit status, and when it ended (or was killed).
struct ChildRun
{
    bool finished = false;
    juce::String output;
    int exitCode = -1;
    double endMs = 0.0;
};

// Runs the command, reading its output on a thread of its own as it comes, so that a child that never
// ends is seen from here; `onOutput` is called with all of the output so far after each read.
ChildRun runChild (const juce::StringArray& command, int limitMs,
                   const std::function<void (const juce::String& outputSoFar)>& onOutput = {});

// Every file this process has mapped (its libraries among them), each path once; on Windows, every
// module it has loaded.
juce::StringArray mappedFiles();
}
