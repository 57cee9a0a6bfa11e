// What the engine core asks of the scripting bridge for object lifetime:
// pinned handles that keep a native object's managed wrapper alive, and the
// cut of a wrapper's link to its native object when that object goes away.
//
// The bridge installs its implementation at start-up. Until one is installed
// (and in programs that run without managed code) the operations do nothing:
// no handle is made (kScriptingGCHandleNone), nothing is freed, no wrapper is
// touched.
#pragma once

#include <cstdint>

#include "Runtime/Core/Scripting/ScriptingTypes.h"

class Object;
typedef int32_t InstanceIDValue;

class ScriptingBridgeInterface
{
public:
    virtual ~ScriptingBridgeInterface() {}

    // A pinned strong handle to the managed object.
    virtual ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr object) = 0;
    virtual void ManagedGCHandleFree(ScriptingGCHandle handle) = 0;

    // Stores null in the wrapper's native-object field, the field scripts read
    // when they compare an engine object with null.
    virtual void ClearManagedWrapperNativeObject(ScriptingObjectPtr wrapper) = 0;

    // The execution order of a script component's script: the order in which
    // script components wake and update relative to each other. 0 for an
    // object that is no script component or whose script is missing.
    virtual int32_t GetScriptExecutionOrder(Object* scriptComponent) { return 0; }

    // The class of a script component's managed object (its script's class);
    // null when it has none.
    virtual ScriptingClassPtr GetScriptComponentClass(Object* scriptComponent) { return nullptr; }
    // The class name of a script component's script, and its full name
    // (namespace, ".", class name); null when it has no script class.
    virtual const char* GetScriptClassName(Object* scriptComponent) { return nullptr; }
    virtual const char* GetScriptFullClassName(Object* scriptComponent) { return nullptr; }
    // True while the script component's own destruction is under way.
    virtual bool IsScriptComponentDestroying(Object* scriptComponent) { return false; }
    // Gives a new script component its script asset, or the managed class
    // when there is no asset. May run the script's awake code, which may
    // destroy the component.
    virtual void BindScriptComponent(Object* scriptComponent, Object* scriptAsset, ScriptingClassPtr klass) {}

    // Unused-asset collection with managed references: the instance IDs of
    // the native objects behind every managed engine object the managed heap
    // still reaches (statics, live instances, handles).
    virtual void CollectManagedHeapEngineObjects(void (*report)(InstanceIDValue id, void* userData), void* userData) {}
    // A script component is about to be unloaded: runs its script's OnDisable
    // and OnDestroy where the script defines them. Returns whether the script
    // instance still exists.
    virtual bool NotifyScriptUnload(Object* scriptComponent) { return false; }
};

// Installs the bridge (null uninstalls); returns the previous one.
ScriptingBridgeInterface* SetScriptingBridge(ScriptingBridgeInterface* bridge);
ScriptingBridgeInterface* GetScriptingBridge();

ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr object);
void ManagedGCHandleFree(ScriptingGCHandle handle);
void ClearManagedWrapperNativeObject(ScriptingObjectPtr wrapper);
// 0 without a bridge.
int32_t GetScriptExecutionOrder(Object* scriptComponent);
// Null / false without a bridge.
ScriptingClassPtr GetScriptComponentClass(Object* scriptComponent);
const char* GetScriptClassName(Object* scriptComponent);
const char* GetScriptFullClassName(Object* scriptComponent);
bool IsScriptComponentDestroying(Object* scriptComponent);
void BindScriptComponent(Object* scriptComponent, Object* scriptAsset, ScriptingClassPtr klass);
void CollectManagedHeapEngineObjects(void (*report)(InstanceIDValue id, void* userData), void* userData);
bool NotifyScriptUnload(Object* scriptComponent);
