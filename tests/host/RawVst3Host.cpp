/*
 * Loads a VST3 binary with the platform's loader and builds one component, its controller and the
 * editor's view straight from the module's factory. The module has to be loaded before its factory
 * is asked for, and an instance closed before the module is unloaded, since the code behind its
 * interfaces lives in the mapped binary. When open() fails it leaves what it had already created
 * in the members, and close() tests each pointer before using it.
 */
#include "RawVst3Host.h"

#if !JUCE_WINDOWS
#include <dlfcn.h>
#endif

namespace HostSupport
{
using namespace Steinberg;

namespace
{
    template<typename Interface>
    Interface* queried (FUnknown* object)
    {
        // A successful queryInterface adds a reference, which the caller has to release.
        Interface* found = nullptr;
        if (object == nullptr ||
            object->queryInterface (Interface::iid, reinterpret_cast<void**> (&found)) != kResultOk)
            return nullptr;
        return found;
    }
}

RawVst3Module::RawVst3Module (const juce::String& binaryPath)
    : path (binaryPath)
{
}

bool RawVst3Module::load()
{
#if JUCE_WINDOWS
    handle = ::LoadLibraryW (path.toWideCharPointer());
    if (handle == nullptr)
        return false;
    // InitDll is optional here, so a binary without it counts as loaded; the other branch insists
    // on ModuleEntry.
    if (const auto initDll = reinterpret_cast<bool (*)()> (symbol ("InitDll")))
        return initDll();
    return true;
#else
    // RTLD_NOW makes an unresolved symbol fail here, not at some later call, and RTLD_LOCAL keeps
    // the module's symbols out of other libraries' lookups.
    handle = ::dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    const auto entry = reinterpret_cast<bool (*) (void*)> (symbol ("ModuleEntry"));
    return entry != nullptr && entry (handle);
#endif
}

IPluginFactory* RawVst3Module::factory() const
{
    const auto get = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (symbol ("GetPluginFactory"));
    return get != nullptr ? get() : nullptr;
}

void RawVst3Module::unload()
{
#if JUCE_WINDOWS
    if (const auto exitDll = reinterpret_cast<bool (*)()> (symbol ("ExitDll")))
        exitDll();
    ::FreeLibrary (handle);
#else
    if (const auto exit = reinterpret_cast<bool (*)()> (symbol ("ModuleExit")))
        exit();
    ::dlclose (handle);
#endif
    handle = nullptr;
}

bool RawVst3Module::stillMapped() const
{
#if JUCE_WINDOWS
    return ::GetModuleHandleW (path.toWideCharPointer()) != nullptr;
#else
    // RTLD_NOLOAD yields a handle only if the module is already resident. That handle counts as a
    // reference, so it is closed again, or the probe itself would keep the module mapped.
    auto* again = ::dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (again != nullptr)
        ::dlclose (again);
    return again != nullptr;
#endif
}

void* RawVst3Module::symbol (const char* name) const
{
#if JUCE_WINDOWS
    return reinterpret_cast<void*> (::GetProcAddress (handle, name));
#else
    return ::dlsym (handle, name);
#endif
}

bool RawVst3Instance::open (IPluginFactory& factory)
{
    // Ends at the first audio effect class that yields a component; other categories are passed
    // over.
    for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
    {
        PClassInfo info;
        if (factory.getClassInfo (i, &info) == kResultOk &&
            juce::String (info.category) == kVstAudioEffectClass)
            factory.createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    }
    // The chain stops at the first failure, and its order matters: the component is initialised
    // before it names its controller's class, and that class ID is what the factory needs next.
    TUID controllerClass{};
    if (component == nullptr || component->initialize (nullptr) != kResultOk ||
        component->getControllerClassId (controllerClass) != kResultOk ||
        factory.createInstance (controllerClass, Vst::IEditController::iid,
                                reinterpret_cast<void**> (&controller)) != kResultOk ||
        controller->initialize (nullptr) != kResultOk)
        return false;

    componentPoint = queried<Vst::IConnectionPoint> (component);
    controllerPoint = queried<Vst::IConnectionPoint> (controller);
    if (componentPoint == nullptr || controllerPoint == nullptr)
        return false;
    // Each call tells only one side about its peer, so messages in both directions need both.
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    view = controller->createView (Vst::ViewType::kEditor);
    return view != nullptr;
}

juce::Rectangle<int> RawVst3Instance::viewSize() const
{
    ViewRect size{};
    if (view == nullptr || view->getSize (&size) != kResultOk)
        return {};
    return { size.getWidth(), size.getHeight() };
}

// Ends by resetting every pointer, so a second close() finds nothing to release.
void RawVst3Instance::close()
{
    if (view != nullptr)
        view->release();
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }
    // These references came from queried() and are separate from the ones released below.
    for (auto* point : { componentPoint, controllerPoint })
        if (point != nullptr)
            point->release();
    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
    }
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
    *this = {};
}
}
