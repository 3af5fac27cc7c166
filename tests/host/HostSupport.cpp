/*
 * Finds the plug-in bundles, loads them through the framework's format hosts, digs the plug-in's
 * own XML out of saved host states and runs the message loop or a child process for the tests. A
 * path comes from the environment or the build's default and passes through hostPath; load then
 * goes through describe, so an identifier must match exactly one plug-in. Lookups that fail record
 * a test failure and still return something, so callers go on after them. The only state kept
 * between calls is the self command, which has to be set before it is read.
 */
#include "HostSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#if JUCE_WINDOWS
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>
#endif

namespace HostSupport
{
namespace
{
    constexpr int kMessageWaitMs = 5000; // upper bound for the host's asynchronous updates
    // Also how often waitUntil tests its condition again and pumpMessages calls back.
    constexpr int kMessageSliceMs = 10;

    juce::String fromEnvironmentOr (const char* variable, const char* fallback)
    {
        // A variable that is set but empty counts as unset, so the built-in path applies.
        const auto* value = std::getenv (variable);
        return hostPath (value != nullptr && *value != 0 ? juce::String (value) : juce::String (fallback));
    }
}

juce::String hostPath (const juce::String& path)
{
#if JUCE_WINDOWS
    // Only rooted Unix paths change: "/opt/a.vst3" becomes "Z:\opt\a.vst3", while a path that
    // already has a drive letter passes through.
    if (path.startsWithChar ('/'))
        return "Z:" + path.replaceCharacter ('/', '\\');
#endif
    return path;
}

juce::String vst3Bundle()
{
    return fromEnvironmentOr ("TOLVIN_VST3_BUNDLE", TOLVIN_VST3_BUNDLE);
}

juce::String vst3Module()
{
#if JUCE_WINDOWS
    // The framework's VST3 host maps a bundle folder to the binary inside it on Linux only; on
    // Windows it hands the path to LoadLibrary as it is, which cannot load a folder.
    const auto bundle = juce::File (vst3Bundle());
    // The inner binary has the bundle's full name, extension included:
    // X.vst3/Contents/x86_64-win/X.vst3.
    return bundle.getChildFile ("Contents")
        .getChildFile ("x86_64-win")
        .getChildFile (bundle.getFileName())
        .getFullPathName();
#else
    return vst3Bundle();
#endif
}

juce::String vst3Binary()
{
#if JUCE_WINDOWS
    return vst3Module();
#else
    const auto bundle = juce::File (vst3Bundle());
    // The first folder ending in "-linux" decides, whatever the machine name before it; with none,
    // the result is an empty string.
    for (const auto& machine :
         bundle.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false, "*-linux"))
        return machine.getChildFile (bundle.getFileNameWithoutExtension() + ".so").getFullPathName();
    return {};
#endif
}

std::unique_ptr<juce::AudioPluginFormat> makeVst3()
{
    return std::make_unique<juce::VST3PluginFormat>();
}

juce::String vst3Presets()
{
    return fromEnvironmentOr ("TOLVIN_VST3_PRESETS", TOLVIN_VST3_PRESETS);
}

#if JUCE_PLUGINHOST_LV2
juce::String lv2Bundle()
{
    return fromEnvironmentOr ("TOLVIN_LV2_BUNDLE", TOLVIN_LV2_BUNDLE);
}

std::unique_ptr<juce::AudioPluginFormat> makeLv2()
{
    auto format = std::make_unique<juce::LV2PluginFormat>();
    // A search path names the folder that holds bundles, not a bundle, hence the parent.
    const auto bundleFolder = juce::File (lv2Bundle()).getParentDirectory();
    // Called for its effect on the format, which can then resolve the plug-in's URI; the returned
    // list is not needed.
    format->searchPathsForPlugins (juce::FileSearchPath (bundleFolder.getFullPathName()), false, false);
    return format;
}
#endif

std::unique_ptr<juce::PluginDescription> describe (juce::AudioPluginFormat& format,
                                                   const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);

    if (found.size() != 1)
        return {};

    // The array deletes what it still owns when it goes out of scope, so the description has to be
    // taken out of it before returning.
    return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance>
load (juce::AudioPluginFormat& format, const juce::String& identifier, double sampleRate, int blockSize)
{
    const auto description = describe (format, identifier);
    if (description == nullptr)
    {
        // This failure does not stop the test, so the caller still has to check for null.
        ADD_FAILURE() << "no single plug-in at " << identifier;
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << identifier << ": " << error;
    return instance;
}

std::unique_ptr<juce::XmlElement> documentInLv2State (const juce::String& turtle)
{
    // With no such property the text is empty, and the quote test below turns that into null.
    const auto afterProperty = turtle.fromFirstOccurrenceOf (":StateString>", false, false).trimStart();
    if (!afterProperty.startsWithChar ('"'))
        return {};

    juce::MemoryBlock document;
    if (!document.fromBase64Encoding (afterProperty.substring (1).upToFirstOccurrenceOf ("\"", false, false)))
        return {};
    return juce::parseXML (document.toString());
}

std::unique_ptr<juce::XmlElement> documentInVst3State (const juce::MemoryBlock& saved)
{
    const auto host = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock state;
    if (component == nullptr || !state.fromBase64Encoding (component->getAllSubText()))
        return {};
    // The document ends where the wrapper's own data after it begins, at a zero byte.
    const auto* text = static_cast<const char*> (state.getData());
    // If there is no zero byte, the search stops at the end of the block and the whole state is
    // parsed.
    const auto length = std::find (text, text + state.getSize(), '\0') - text;
    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (length)));
}

float documentValue (const juce::XmlElement& document, const juce::String& id)
{
    for (auto* entry : document.getChildWithTagNameIterator ("PARAM"))
        if (entry->getStringAttribute ("id") == id)
            return static_cast<float> (entry->getDoubleAttribute ("value"));
    ADD_FAILURE() << "no value for " << id;
    // NaN is within no tolerance, so a comparison made with the result fails as well.
    return std::numeric_limits<float>::quiet_NaN();
}

juce::AudioProcessorParameter& parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (1024) == name)
            return *p;

    ADD_FAILURE() << "no parameter named " << name;
    // Static, so the returned reference outlives the call; every failed lookup shares this one
    // parameter.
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

    // The condition is tested before any message runs, so one that already holds returns at once,
    // and it is tested once more after the last slice before the deadline gives up.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        // The awaited updates arrive as messages on this thread, so merely sleeping here would
        // never let them through.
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

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

namespace
{
    juce::String& selfCommandStore()
    {
        static juce::String command;
        return command;
    }
}

void setSelfCommand (const char* argv0)
{
    selfCommandStore() = juce::String::fromUTF8 (argv0);
}

juce::String selfCommand()
{
    return selfCommandStore();
}

ChildRun runChild (const juce::StringArray& command, int limitMs,
                   const std::function<void (const juce::String& outputSoFar)>& onOutput)
{
    ChildRun run;
    juce::ChildProcess child;
    // A command that cannot start returns the defaults: not finished, exit code -1, end time 0. A
    // killed child differs from that by its end time.
    if (!child.start (command))
        return run;

    std::mutex outputLock;
    // Reading has to go on while this thread waits, or a child that fills the pipe would block and
    // never end. The callback runs on this reader thread, not on the caller's.
    std::thread reader (
        [&]
        {
            char buffer[4096];
            for (int got; (got = child.readProcessOutput (buffer, (int) sizeof (buffer))) > 0;)
            {
                const std::scoped_lock sl (outputLock);
                run.output += juce::String::fromUTF8 (buffer, got);
                if (onOutput)
                    onOutput (run.output);
            }
        });
    run.finished = child.waitForProcessToFinish (limitMs);
    // Taken before the kill and the join, so that draining the remaining output does not count
    // towards the child's time.
    run.endMs = nowMs();
    // The kill comes before the join because the reader's blocking read ends only when the child's
    // output closes.
    if (!run.finished)
        child.kill();
    reader.join();
    run.exitCode = run.finished ? (int) child.getExitCode() : -1;
    return run;
}

#if JUCE_WINDOWS
juce::StringArray mappedFiles()
{
    constexpr DWORD kMaxModules = 1024;
    HMODULE modules[kMaxModules];
    DWORD bytesNeeded = 0;
    juce::StringArray paths;

    if (!EnumProcessModules (GetCurrentProcess(), modules, sizeof (modules), &bytesNeeded))
        return paths;

    // The system reports the bytes needed for all modules, even beyond the array. With 8-byte
    // handles, 1600 bytes mean 200 modules, and 16000 would mean 2000 but are cut to 1024.
    const auto count = std::min<DWORD> (kMaxModules, bytesNeeded / sizeof (HMODULE));
    for (DWORD i = 0; i < count; ++i)
    {
        WCHAR path[MAX_PATH];
        if (GetModuleFileNameW (modules[i], path, MAX_PATH) > 0)
            paths.addIfNotAlreadyThere (juce::String (path));
    }

    return paths;
}
#else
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
        // The map pads the path with blanks, which yield empty tokens; dropping them keeps the
        // path's start at index 5.
        fields.removeEmptyStrings();

        // Skips anonymous memory, which has only five fields, and entries such as [heap] or
        // [stack].
        if (fields.size() <= kPathField || !fields[kPathField].startsWith ("/"))
            continue;

        // A path may hold blanks ("The Tolvin.so"): it is the whole rest of the line.
        fields.removeRange (0, kPathField);
        // A library is usually mapped in several segments, each with a line of its own. For
        // "/opt/The Tolvin.so" the tokens "/opt/The" and "Tolvin.so" remain and are joined again.
        paths.addIfNotAlreadyThere (fields.joinIntoString (" "));
    }

    return paths;
}
#endif
}
