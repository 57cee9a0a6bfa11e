/*
 * Keeps a map from identifiers to function tables, and a list of device-event callbacks, behind
 * two static tables of function pointers that plug-ins call. Creating the registry fills the map
 * with the graphics interface and, when one is set, the VR table. Load functions sit in an array
 * outside the map, so they can be registered before the registry exists and survive its
 * destruction; loading them needs the registry.
 */
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

#include "Runtime/Core/Callbacks/GlobalCallbackList.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"

#include <map>

namespace
{
typedef std::map<PluginInterfaceGUID, void*> InterfaceMap;

// Null means that no registry exists. The map stores bare pointers and does not own the tables
// behind them.
InterfaceMap* s_Registry = nullptr;
const IVRDevicePluginInterface* s_VRDeviceInterface = nullptr;
int s_Renderer = kPluginRendererBeforeDevice;
GlobalCallbackList<int> s_DeviceEventCallbacks;

PluginLoadFunction s_LinkedPlugins[64];
bool s_LinkedPluginLoaded[64];
int s_LinkedPluginCount = 0;

void* GetInterface(PluginInterfaceGUID guid)
{
    if (s_Registry == nullptr)
        return nullptr;
    InterfaceMap::const_iterator found = s_Registry->find(guid);
    return found != s_Registry->end() ? found->second : nullptr;
}

// Nothing is returned, so a caller whose identifier is taken is not told; GetInterface shows which
// pointer was kept.
void RegisterInterface(PluginInterfaceGUID guid, void* ptr)
{
    if (s_Registry != nullptr)
        s_Registry->emplace(guid, ptr);  // an identifier already there stays as it is
}

int GetRenderer()
{
    return s_Renderer;
}

void RegisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    if (callback != nullptr)
        s_DeviceEventCallbacks.Register(callback);
}

void UnregisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    if (callback != nullptr)
        s_DeviceEventCallbacks.Unregister(callback);
}

PluginInterfaces s_Interfaces = {&GetInterface, &RegisterInterface};
PluginGraphicsInterface s_GraphicsInterface = {&GetRenderer, &RegisterDeviceEventCallback,
                                               &UnregisterDeviceEventCallback};

void CreateRegistryEntry(void*)
{
    CreatePluginInterfaceRegistry();
}
void DestroyRegistryEntry(void*)
{
    DestroyPluginInterfaceRegistry();
}
// Before the ordinary start-up entries, which may already ask for
// interfaces.
constexpr int kPluginRegistryOrder = -1;
// The initialiser matters for its side effect: it enters both functions in the start-up table
// during static initialisation.
[[maybe_unused]] const int s_RegistryRegistered =
    RegisterRuntimeInitCleanupStatic(0, CreateRegistryEntry, DestroyRegistryEntry, kPluginRegistryOrder, nullptr);
}  // namespace

PluginInterfaces& GetPluginInterfaces()
{
    return s_Interfaces;
}

bool HasPluginInterfaceRegistry()
{
    return s_Registry != nullptr;
}

void CreatePluginInterfaceRegistry()
{
    // A second call keeps the existing map with the interfaces plug-ins have added.
    if (s_Registry != nullptr)
        return;
    s_Registry = QUARN_NEW(InterfaceMap, kMemDefault)();
    RegisterInterface(kPluginGraphicsInterfaceGUID, &s_GraphicsInterface);
    if (s_VRDeviceInterface != nullptr)
        RegisterInterface(kVRDevicePluginInterfaceGUID, const_cast<IVRDevicePluginInterface*>(s_VRDeviceInterface));
}

void SetVRDevicePluginInterface(const IVRDevicePluginInterface* table)
{
    s_VRDeviceInterface = table;
    if (table != nullptr && s_Registry != nullptr)
        RegisterInterface(kVRDevicePluginInterfaceGUID, const_cast<IVRDevicePluginInterface*>(table));
}

const IVRDevicePluginInterface* GetInstalledVRDevicePluginInterface()
{
    return s_VRDeviceInterface;
}

void DestroyPluginInterfaceRegistry()
{
    if (s_Registry == nullptr)
        return;
    QUARN_DELETE(s_Registry, kMemDefault);
    s_Registry = nullptr;
    // A later registry starts over.
    s_DeviceEventCallbacks = GlobalCallbackList<int>();
    s_Renderer = kPluginRendererBeforeDevice;
    // The load functions themselves stay, so after the next creation LoadLinkedPlugins calls them
    // again and they can register with the new map.
    for (int i = 0; i < s_LinkedPluginCount; ++i)
        s_LinkedPluginLoaded[i] = false;
}

void RaisePluginDeviceEvent(void* nativeDevice, GfxRendererType renderer, int event)
{
    (void)nativeDevice;
    // Recorded before the callbacks run, so a callback that asks GetRenderer already sees the new
    // device. A shutdown event leaves the last value in place.
    if (event == kPluginDeviceEventInitialize)
        s_Renderer = (int)renderer;
    s_DeviceEventCallbacks.Invoke(event);
}

void InstallPluginDeviceEvents()
{
    SetPluginDeviceEventNotifier(&RaisePluginDeviceEvent);
}

bool RegisterLinkedPlugin(PluginLoadFunction load)
{
    if (load == nullptr)
        return false;
    if (s_LinkedPluginCount >= 64)
    {
        ReportGlobalCallbackListFull();
        return false;
    }
    s_LinkedPlugins[s_LinkedPluginCount] = load;
    s_LinkedPluginLoaded[s_LinkedPluginCount] = false;
    ++s_LinkedPluginCount;
    return true;
}

int LoadLinkedPlugins()
{
    if (s_Registry == nullptr)
    {
        // With no plug-ins linked, a missing registry loses nothing, so it is not logged.
        if (s_LinkedPluginCount != 0)
            LogFormat(kLogModeError, 0, "Linked plug-ins not loaded: the plug-in interface registry does not exist");
        return 0;
    }
    int loaded = 0;
    for (int i = 0; i < s_LinkedPluginCount; ++i)
    {
        if (s_LinkedPluginLoaded[i])
            continue;
        // Marked before the call, so a load function that calls LoadLinkedPlugins itself is not
        // entered twice.
        s_LinkedPluginLoaded[i] = true;
        s_LinkedPlugins[i](&s_Interfaces);
        ++loaded;
    }
    return loaded;
}
