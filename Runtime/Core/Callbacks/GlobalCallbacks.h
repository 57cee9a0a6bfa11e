// Where modules that do not know each other meet: the engine event table (one
// callback list per engine-wide event, constructed empty before any code
// runs and never destroyed) and GlobalCallbacks (the module lists through
// which engine modules take part in engine start and shut-down, created on
// first use).
#pragma once

#include "Runtime/Core/Callbacks/GlobalCallbackList.h"
#include "Runtime/Core/Logging/LogAssert.h"

class AwakeQueue;
class GenericSlowGarbageCollector;

// Scenes are passed by handle.
typedef int SceneHandle;

enum { kRendererTypeCallbackCount = 10 };

// The slots of EngineEventCallbackTable::subsystemEvents that a subsystem has
// given a meaning, each invoked by the subsystem named (no arguments).
enum SubsystemEventSlot
{
    // Graphics start-up, right before the graphics device is created.
    kSubsystemEventBeforeGfxDeviceCreated = 0,
    // The graphics capabilities record was finalised after device creation.
    kSubsystemEventGraphicsCapsReady = 1,
    // Light-probe data changed (a light-probe asset was read or written, or
    // its real-time coefficients were attached, detached or updated).
    kSubsystemEventLightProbesChanged = 2,
};

struct EngineEventCallbackTable
{
    typedef GlobalCallbackList<> EventList;

    // Events whose invoker the engine core fixes.
    EventList engineStartedNoGraphics;
    EventList engineGraphicsInitialized;
    EventList playerGraphicsStarted;
    GlobalCallbackList<SceneHandle, AwakeQueue&, int> sceneLoadedBeforeAwake;
    GlobalCallbackList<SceneHandle, AwakeQueue&, int> sceneLoadedAfterAwake;
    GlobalCallbackList<SceneHandle> sceneUnloaded;
    GlobalCallbackList<SceneHandle, SceneHandle> activeSceneChanged;
    GlobalCallbackList<GenericSlowGarbageCollector&> garbageCollectionRoots;
    EventList previousScenesUnloaded;
    EventList levelLoaded;
    GlobalCallbackList<const char*, const char*, LogType, bool> logEntry;
    EventList audioConfigurationChanged;
    EventList loadingThreadWoke;

    // The application's life cycle, as the player reports it: paused (true)
    // or resumed (false); quitting (before the preferences are flushed);
    // play ended; the runtime state reset.
    GlobalCallbackList<bool> pauseChanged;
    EventList applicationQuit;
    EventList playModeExit;
    EventList runtimeReset;
    // The player session's changes (session state 0 stopped, 1 started,
    // 2 paused, 3 resumed; the session id; milliseconds played in it).
    GlobalCallbackList<int32_t, uint64_t, uint64_t> playerSessionStateChanged;

    // Events owned by the subsystems that register in and invoke them
    // (rendering phases, light probes and global illumination, scene manager
    // notifications, analytics); each subsystem gives its slot a meaning.
    EventList subsystemEvents[21];

    // Culling callbacks per renderer type.
    EventList rendererTypeEvents[kRendererTypeCallbackCount];

    EventList lateSubsystemEvents[4];
};

EngineEventCallbackTable& GetEngineEventCallbackTable();

struct GlobalCallbacks
{
    // Each engine module registers the function that creates and publishes
    // its interface object.
    GlobalCallbackList<> initializedModule;
    // Each module registers one more function here; the engine never invokes it.
    GlobalCallbackList<> registeredModule;
    // Each module registers the function that frees and unpublishes its
    // interface object.
    GlobalCallbackList<> cleanupModule;
    GlobalCallbackList<GlobalCallbacks&> startup;
    bool started = false;

    // Registers the static modules, runs the start-up table and the start-up
    // list once; later calls do nothing.
    static void InitializeOnce(GlobalCallbacks& callbacks);
};

GlobalCallbacks& GetGlobalCallbacks();

// The engine installs the function that runs every module's registration
// (the generated module list); until then InitializeOnce registers none.
typedef void (*RegisterStaticModulesFunction)();
void SetRegisterStaticModulesFunction(RegisterStaticModulesFunction function);
