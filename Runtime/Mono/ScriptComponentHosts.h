// What script components need of the engine modules that sit beside the
// scripting bridge: camera rendering (the render-object list and image
// effects), the immediate-mode GUI, audio filters, the physics modules'
// collision records for collision messages, and the coroutine scheduler.
//
// Each module installs its host when it starts and removes it when it stops.
// While a host is missing a script component behaves as the system does
// without that module: OnRenderObject and OnRenderImage are never called,
// OnGUI is reported as not called ("... because IMGUI module is stripped."),
// OnAudioFilterRead gets no filter, a collision message passes null, and a
// method that returns an enumerator is called but its enumerator is not
// stepped further.
//
// Main thread: hosts are installed at start-up and shut-down.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/GameObjects/Behaviour.h"

class MonoBehaviour;
struct ManagedClass;
struct ManagedMethod;
struct ManagedObject;
// The immediate-mode GUI's per-behaviour state; only the GUI module looks
// inside.
struct MonoBehaviourGUIState;
// A running coroutine; the coroutine scheduler's record.
struct Coroutine;

// Called by a camera for each of its script image effects.
typedef void (*ScriptImageFilterCallback)(MonoBehaviour& behaviour, Object* source, Object* destination);

class ScriptRenderHost
{
public:
    virtual ~ScriptRenderHost() {}
    // Appends the node to the camera manager's render-object list, whose
    // owners get MonoBehaviour::RenderObject during camera rendering.
    virtual void AddRenderObject(BehaviourListNode& node) = 0;
    // The camera's list of script image effects.
    virtual void AddImageFilter(Component& camera, MonoBehaviour& behaviour, ScriptImageFilterCallback callback, bool opaque,
                                bool transformsToLDR) = 0;
    virtual void RemoveImageFilter(Component& camera, MonoBehaviour& behaviour, ScriptImageFilterCallback callback) = 0;
};

class ScriptGUIHost
{
public:
    virtual ~ScriptGUIHost() {}
    // The display mask of the class's "OnGUI" (1 when the class says none).
    virtual int32_t GetGUITargetMask(ManagedClass* scriptClass) = 0;
    // Enters the node in the module's list of GUI behaviours.
    virtual void RegisterGUINode(BehaviourListNode& node) = 0;
    // Runs the GUI pass of one behaviour; the state slot is the behaviour's
    // (null until the module creates it).
    virtual void RunGUIPass(MonoBehaviour& behaviour, MonoBehaviourGUIState*& state, ManagedMethod* onGUI,
                            InstanceID instanceID, void* moduleArguments) = 0;
    virtual void DestroyGUIState(MonoBehaviourGUIState* state) = 0;
    // The managed style class, whose objects point to a GUIStyle record
    // (Runtime/Player/Services/GUIStyleRecords.h); script fields of that
    // class are serialized as styles. Null when the module has none.
    virtual ManagedClass* GetGUIStyleClass() { return nullptr; }
};

class ScriptAudioHost
{
public:
    virtual ~ScriptAudioHost() {}
    // The behaviour's script filter (calls its OnAudioFilterRead); a handle.
    virtual void* CreateScriptFilter(MonoBehaviour& behaviour) = 0;
    virtual void SetFilterBypass(void* filter, bool bypass) = 0;
    // Drops the behaviour's filter; the handle may be null.
    virtual void DropScriptFilter(void* filter) = 0;
};

// The managed record a script receives for a collision message datum
// (100004 from the 3D physics module, 100007 from the 2D one).
typedef ManagedObject* (*ScriptCollisionRecordFunction)(void* collision);

// Runs an enumerator a script method returned as a coroutine of the
// behaviour (its first step at once); the record while it keeps running,
// else null. And stops every coroutine of a behaviour.
typedef Coroutine* (*CoroutineStartFunction)(MonoBehaviour& behaviour, ManagedMethod* method, ManagedObject* enumerator);
typedef void (*CoroutineStopAllFunction)(MonoBehaviour& behaviour);

// Each setter installs (null removes) and returns the previous one.
ScriptRenderHost* SetScriptRenderHost(ScriptRenderHost* host);
ScriptRenderHost* GetScriptRenderHost();
ScriptGUIHost* SetScriptGUIHost(ScriptGUIHost* host);
ScriptGUIHost* GetScriptGUIHost();
ScriptAudioHost* SetScriptAudioHost(ScriptAudioHost* host);
ScriptAudioHost* GetScriptAudioHost();
// parameterType is 100004 or 100007; others are ignored (null returned).
ScriptCollisionRecordFunction SetScriptCollisionRecordFunction(int32_t parameterType, ScriptCollisionRecordFunction function);
ScriptCollisionRecordFunction GetScriptCollisionRecordFunction(int32_t parameterType);
void SetCoroutineFunctions(CoroutineStartFunction start, CoroutineStopAllFunction stopAll);
CoroutineStartFunction GetCoroutineStartFunction();
CoroutineStopAllFunction GetCoroutineStopAllFunction();
