/*
 * Start-up turns the selected API code into a renderer, combines it with the requested threading
 * mode into factory flags, and lets those flags pick either a back end's createDevice or the
 * installed client creation. InitializeGfxDevice drives that path and publishes the result, and
 * DestroyGfxDevice undoes the publishing. The state is a set of file-level variables, and the
 * install functions return the previous value so that a caller can put it back. The threading
 * options, the back ends, the client creation and the texture hooks must be set before
 * InitializeGfxDevice, which reads them as it runs.
 */
#include "Runtime/GfxDevice/GfxDeviceFactory.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"

namespace
{
// Written on the main thread before any other thread reads them (the
// render thread registers its device before it starts).
GfxDevice* s_GlobalDevice = nullptr;
GfxDevice* s_BackendDevice = nullptr;
// Has meaning only while s_BackendDevice is set; IsBackendDeviceThread tests the pointer before it
// compares this ID.
Thread::ThreadID s_BackendDeviceThread{};

// What the command line asked for. It outlives the device, unlike s_ThreadingMode, which records
// what the latest creation led to and returns to direct on teardown.
int32_t s_RequestedThreadingMode = kGfxThreadingNotRequested;
uint32_t s_RenderersBehindClient = kGfxThreadableRendererMask;
int32_t s_ThreadingMode = kGfxThreadingDirect;

SelectedRenderingAPIQuery s_SelectedRenderingAPIQuery = nullptr;
// Holds borrowed pointers, not copies, so an installed GfxBackend must live until it is replaced.
// A null entry means that kind has no back end.
const GfxBackend* s_Backends[kGfxBackendKindCount] = {};
GfxDeviceClientCreateFunction s_ClientCreate = nullptr;
const GfxDeviceTextureHooks* s_TextureHooks = nullptr;

// What the settings managers ask of the graphics device layer, installed
// with the global device.
class GfxDeviceQueries : public GraphicsDeviceQueryInterface
{
public:
    // The leading :: is needed: without it the name would find this member and the call would
    // recurse without end.
    bool HasGfxDevice() override { return ::HasGfxDevice(); }
    bool HasSRGBSupport() override { return GetGraphicsCapabilities().hasSRGBReadWrite; }
};
// The address doubles as an identity: DestroyGfxDevice compares against it to see whether this
// object is still the installed one.
GfxDeviceQueries s_DeviceQueries;

bool IsOpenGLESRenderer(GfxRendererType renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

bool MayRunBehindClient(GfxRendererType renderer)
{
    // The range test must come first, because shifting a 32-bit value by a negative amount or by
    // 32 or more is undefined. Metal is 16, and 1 << 16 = 0x10000 is set in 0x117047; OpenGL ES 3
    // is 11, and 0x800 is not.
    return renderer >= 0 && renderer < 32 && (s_RenderersBehindClient & (1u << renderer)) != 0;
}

GfxDevice* CreateBackendDevice(GfxBackendKind kind, GfxRendererType renderer, uint32_t passFlags)
{
    // The kind is used as an index without a check, so callers must pass a real kind and not
    // kGfxBackendKindCount.
    const GfxBackend* backend = s_Backends[kind];
    if (backend == nullptr || backend->createDevice == nullptr)
        return nullptr;
    return backend->createDevice(renderer, passFlags);
}
}  // namespace

// ---------------------------------------------------------------------------
// The global device

GfxDevice& GetGfxDevice()
{
    // Needs an installed device, since the pointer is dereferenced unchecked; ask HasGfxDevice
    // first where there may be none.
    return *s_GlobalDevice;
}

bool HasGfxDevice()
{
    return s_GlobalDevice != nullptr;
}

GfxDevice* SetGfxDevice(GfxDevice* device)
{
    GfxDevice* previous = s_GlobalDevice;
    // The previous device is not destroyed. Ownership goes back to the caller with the returned
    // pointer.
    s_GlobalDevice = device;
    return previous;
}

GfxDevice& GetBackendGfxDevice()
{
    // Without a registered device the global one does the back end's work itself, so it is the
    // answer.
    return s_BackendDevice != nullptr ? *s_BackendDevice : *s_GlobalDevice;
}

void RegisterBackendGfxDevice(GfxDevice* device)
{
    s_BackendDevice = device;
    s_BackendDeviceThread = Thread::GetCurrentThreadID();
}

void SetBackendGfxDeviceThread()
{
    s_BackendDeviceThread = Thread::GetCurrentThreadID();
}

void DestroyBackendGfxDevice()
{
    QUARN_DELETE(s_BackendDevice, kMemGfxDevice);
    // Clearing the pointer switches GetBackendGfxDevice back to the global device and makes
    // IsBackendDeviceThread true on every thread. The old thread ID stays but is no longer looked
    // at.
    s_BackendDevice = nullptr;
}

bool IsBackendDeviceThread()
{
    return s_BackendDevice == nullptr || Thread::EqualsCurrentThreadID(s_BackendDeviceThread);
}

// ---------------------------------------------------------------------------
// Options and the choice

void ReadGfxThreadingOptions()
{
    // Every call writes the mode anew, so reading a command line without these options brings it
    // back to not requested instead of keeping an earlier choice.
    if (HasCommandLineArgument("force-gfx-direct"))
        s_RequestedThreadingMode = kGfxThreadingDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        s_RequestedThreadingMode = kGfxThreadingClientOnly;
    else if (HasCommandLineArgument("force-gfx-mt"))
        s_RequestedThreadingMode = kGfxThreadingThreaded;
    else
        s_RequestedThreadingMode = kGfxThreadingNotRequested;
}

uint32_t SetGfxRenderersBehindClientForTesting(uint32_t mask)
{
    const uint32_t previous = s_RenderersBehindClient;
    s_RenderersBehindClient = mask;
    return previous;
}

uint32_t GetGfxRenderersBehindClient()
{
    return s_RenderersBehindClient;
}

int32_t GetGfxRequestedThreadingMode()
{
    return s_RequestedThreadingMode;
}

int32_t GetGfxThreadingMode()
{
    return s_ThreadingMode;
}

GfxRendererType GetRendererForRenderingAPI(int api)
{
    switch (api)
    {
        case 2: return kGfxRendererOpenGLES20;
        case 3: return kGfxRendererOpenGLES3x;
        case 4: return kGfxRendererMetal;
        default: return kGfxRendererNull;
    }
}

// Works out both candidate flag sets and then picks one by renderer. Metal with nothing requested,
// 4 processors and an interactive run has threaded = 1 and direct = 5, and gets 1. With a direct
// request it gets 5, and the threaded bit has no effect because CreateGfxDevice tests the direct
// bit first.
uint32_t ChooseGfxDeviceFactoryFlags(uint32_t flags, GfxRendererType renderer, int32_t requestedMode,
                                     int processorCount, bool interactiveSession)
{
    bool threadedClient;
    // An explicit request for threading overrides both the processor count and a non-interactive
    // run.
    if (requestedMode == kGfxThreadingThreaded)
        threadedClient = true;
    else
        threadedClient = processorCount > 1 && interactiveSession && requestedMode != kGfxThreadingClientOnly;
    const uint32_t threaded = threadedClient ? (uint32_t)kGfxFactoryThreaded : 0u;
    const uint32_t direct = threaded | kGfxFactoryDirect;
    const uint32_t behindClient = requestedMode == kGfxThreadingDirect ? direct : threaded;
    return flags | (MayRunBehindClient(renderer) ? behindClient : direct);
}

// ---------------------------------------------------------------------------
// What creation is given

SelectedRenderingAPIQuery SetSelectedRenderingAPIQuery(SelectedRenderingAPIQuery query)
{
    SelectedRenderingAPIQuery previous = s_SelectedRenderingAPIQuery;
    s_SelectedRenderingAPIQuery = query;
    return previous;
}

SelectedRenderingAPIQuery GetSelectedRenderingAPIQuery()
{
    return s_SelectedRenderingAPIQuery;
}

int GetSelectedRenderingAPI()
{
    return s_SelectedRenderingAPIQuery != nullptr ? s_SelectedRenderingAPIQuery() : 0;
}

const GfxBackend* SetGfxBackend(GfxBackendKind kind, const GfxBackend* backend)
{
    // A null result can mean a kind out of range or a slot that was empty; the caller cannot tell
    // them apart.
    if (kind < 0 || kind >= kGfxBackendKindCount)
        return nullptr;
    const GfxBackend* previous = s_Backends[kind];
    s_Backends[kind] = backend;
    return previous;
}

const GfxBackend* GetGfxBackend(GfxBackendKind kind)
{
    return kind >= 0 && kind < kGfxBackendKindCount ? s_Backends[kind] : nullptr;
}

GfxDeviceClientCreateFunction SetGfxDeviceClientCreateFunction(GfxDeviceClientCreateFunction create)
{
    GfxDeviceClientCreateFunction previous = s_ClientCreate;
    s_ClientCreate = create;
    return previous;
}

GfxDeviceClientCreateFunction GetGfxDeviceClientCreateFunction()
{
    return s_ClientCreate;
}

const GfxDeviceTextureHooks* SetGfxDeviceTextureHooks(const GfxDeviceTextureHooks* hooks)
{
    const GfxDeviceTextureHooks* previous = s_TextureHooks;
    s_TextureHooks = hooks;
    return previous;
}

const GfxDeviceTextureHooks* GetGfxDeviceTextureHooks()
{
    return s_TextureHooks;
}

// ---------------------------------------------------------------------------
// Creation and shutdown

GfxDevice* CreateRealGfxDevice(GfxRendererType renderer, uint32_t passFlags)
{
    if (IsOpenGLESRenderer(renderer))
        return CreateBackendDevice(kGfxBackendOpenGLES, renderer, passFlags);
    if (renderer == kGfxRendererMetal)
        return CreateBackendDevice(kGfxBackendMetal, renderer, passFlags);
    // No graphics API: a headless batch run draws nothing and needs no more.
    if (renderer == kGfxRendererNull && IsBatchMode())
        return QUARN_NEW(NullGfxDevice, kMemGfxDevice)();
    return nullptr;
}

GfxDevice* CreateGfxDevice(GfxRendererType renderer, uint32_t flags)
{
    if ((flags & kGfxFactoryDirect) != 0)
    {
        s_ThreadingMode = kGfxThreadingDirect;
        // The caller's flags stop here: the back end receives kGfxFactoryPassOn alone.
        return CreateRealGfxDevice(renderer, kGfxFactoryPassOn);
    }

    const bool threaded = (flags & kGfxFactoryThreaded) != 0;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // Set before the client is created, so code that runs during the creation already reads the
    // new mode. A null client puts it back to direct below.
    s_ThreadingMode = threaded ? kGfxThreadingThreaded : kGfxThreadingClientOnly;
    GfxDevice* client = s_ClientCreate != nullptr ? s_ClientCreate(renderer, flags) : nullptr;
    if (client == nullptr)
        s_ThreadingMode = kGfxThreadingDirect;
    return client;
}

GfxDevice* InitializeGfxDevice(uint32_t flags)
{
    if (PlayerSettings* settings = TryGetPlayerSettings())
    {
        // The option can only switch the setting on; without it the loaded value stays as it is.
        if (HasCommandLineArgument("force-gfx-jobs"))
            settings->graphicsJobs = true;
    }

    const bool installGlobal = (flags & kGfxFactoryNotGlobal) == 0;
    // Runs ahead of the creation, so the callbacks have fired even when no device results.
    if (installGlobal)
        GetEngineEventCallbackTable().subsystemEvents[kSubsystemEventBeforeGfxDeviceCreated].Invoke();

    const GfxRendererType renderer = GetRendererForRenderingAPI(GetSelectedRenderingAPI());
    const uint32_t factoryFlags = ChooseGfxDeviceFactoryFlags(flags, renderer, s_RequestedThreadingMode,
                                                              GetProcessorCount(), IsInteractiveSession());
    GfxDevice* device = CreateGfxDevice(renderer, factoryFlags);
    // Leaving here, before any publishing, keeps the global device, the queries, the capabilities
    // and the texture-ID maps as they were.
    if (device == nullptr)
        return nullptr;

    if (!installGlobal)
    {
        // The result is dropped; the call is made for its refresh of the active colour space.
        GetActiveColorSpace();
        GetGraphicsCapabilities().Finalize();
        return device;
    }

    // Installed before the remaining steps, so that whatever they run can already reach the device
    // through GetGfxDevice.
    SetGfxDevice(device);
    SetGraphicsDeviceQueryInterface(&s_DeviceQueries);
    GetActiveColorSpace();
    GetGraphicsCapabilities().Finalize();
    CreateTextureIdMap();
    // Both the hook table and its single entries may be null, so each step checks both.
    if (s_TextureHooks != nullptr && s_TextureHooks->createTextureIdMap != nullptr)
        s_TextureHooks->createTextureIdMap();
    if (s_TextureHooks != nullptr && s_TextureHooks->setBackBufferActive != nullptr)
        s_TextureHooks->setBackBufferActive();
    return device;
}

void DestroyGfxDevice()
{
    if (s_GlobalDevice == nullptr)
        return;
    // The device stays global while it is destroyed: its teardown may still
    // reach itself through GetGfxDevice.
    QUARN_DELETE(s_GlobalDevice, kMemGfxDevice);
    s_GlobalDevice = nullptr;
    s_ThreadingMode = kGfxThreadingDirect;
    // A query object that someone else installed in the meantime is left in place.
    if (GetGraphicsDeviceQueryInterface() == &s_DeviceQueries)
        SetGraphicsDeviceQueryInterface(nullptr);

    GetGraphicsCapabilities().Reset();
    DestroyTextureIdMap();
    if (s_TextureHooks != nullptr && s_TextureHooks->destroyTextureIdMap != nullptr)
        s_TextureHooks->destroyTextureIdMap();
}
