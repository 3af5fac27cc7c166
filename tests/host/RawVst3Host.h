// A VST3 host's own few lines, without the framework's hosting (which never unloads a module): the
// module loaded with the system's loader and the entry and exit calls hosts make, and one instance
// with its editor's view, the processor component and its controller connected directly. No host
// context, run loop or frame is given, as the plainest hosts give none.
#pragma once

#include <juce_graphics/juce_graphics.h>
// The SDK's interfaces alone, with the framework's own warning settings for them.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace HostSupport
{
class RawVst3Module
{
public:
    explicit RawVst3Module (const juce::String& binaryPath);

    // LoadLibrary and InitDll, or dlopen and ModuleEntry.
    bool load();

    // The module's factory, with a reference the caller releases.
    Steinberg::IPluginFactory* factory() const;

    // ExitDll and FreeLibrary, or ModuleExit and dlclose.
    void unload();

    // Whether the system still has the module mapped, after unload.
    bool stillMapped() const;

private:
    void* symbol (const char* name) const;

    juce::String path;
#if JUCE_WINDOWS
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
};

class RawVst3Instance
{
public:
    // The factory's audio effect, initialised and connected to its controller, and the editor's view.
    bool open (Steinberg::IPluginFactory& factory);

    // The size the view asks its host for, in the host's pixels; empty without a view.
    juce::Rectangle<int> viewSize() const;

    // In the order hosts take it apart: the view, the connection, the controller, the component.
    void close();

private:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    Steinberg::IPlugView* view = nullptr;
};
}
