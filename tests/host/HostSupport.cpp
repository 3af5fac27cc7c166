#include "HostSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace HostSupport
{
namespace
{
    constexpr int kMessageWaitMs = 5000; // upper bound for the host's asynchronous updates
    constexpr int kMessageSliceMs = 10;

    juce::String fromEnvironmentOr (const char* variable, const char* fallback)
    {
        const auto* value = std::getenv (variable);
        return value != nullptr && *value != 0 ? juce::String (value) : juce::String (fallback);
    }
}

juce::String vst3Bundle()
{
    return fromEnvironmentOr ("TOLVIN_VST3_BUNDLE", TOLVIN_VST3_BUNDLE);
}

juce::String lv2Bundle()
{
    return fromEnvironmentOr ("TOLVIN_LV2_BUNDLE", TOLVIN_LV2_BUNDLE);
}

std::unique_ptr<juce::AudioPluginFormat> makeVst3()
{
    return std::make_unique<juce::VST3PluginFormat>();
}

std::unique_ptr<juce::AudioPluginFormat> makeLv2()
{
    auto format = std::make_unique<juce::LV2PluginFormat>();
    const auto bundleFolder = juce::File (lv2Bundle()).getParentDirectory();
    format->searchPathsForPlugins (juce::FileSearchPath (bundleFolder.getFullPathName()), false, false);
    return format;
}

std::unique_ptr<juce::PluginDescription> describe (juce::AudioPluginFormat& format,
                                                   const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);

    if (found.size() != 1)
        return {};

    return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance>
load (juce::AudioPluginFormat& format, const juce::String& identifier, double sampleRate, int blockSize)
{
    const auto description = describe (format, identifier);
    if (description == nullptr)
    {
        ADD_FAILURE() << "no single plug-in at " << identifier;
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << identifier << ": " << error;
    return instance;
}

juce::AudioProcessorParameter& parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (1024) == name)
            return *p;

    ADD_FAILURE() << "no parameter named " << name;
    static juce::AudioParameterFloat missing ({ "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f);
    return missing;
}

void setThroughHost (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

bool waitUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (kMessageWaitMs);

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (kMessageSliceMs);
    }

    return true;
}

void pumpMessages (int milliseconds, const std::function<void()>& eachSlice)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kMessageSliceMs);

        if (eachSlice)
            eachSlice();
    }
}

juce::StringArray mappedFiles()
{
    // Each line of the map: address range, permissions, offset, device, inode, then the path.
    constexpr int kPathField = 5;

    juce::StringArray paths;
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/maps").loadFileAsString());

    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, " ", "");
        fields.removeEmptyStrings();

        if (fields.size() <= kPathField || !fields[kPathField].startsWith ("/"))
            continue;

        // A path may hold blanks ("The Tolvin.so"): it is the whole rest of the line.
        fields.removeRange (0, kPathField);
        paths.addIfNotAlreadyThere (fields.joinIntoString (" "));
    }

    return paths;
}
}
