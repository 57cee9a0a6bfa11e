// What the engine core asks of the scripting bridge for object lifetime:
// pinned handles that keep a native object's managed wrapper alive, and the
// cut of a wrapper's link to its native object when that object goes away.
//
// The bridge installs its implementation at start-up. Until one is installed
// (and in programs that run without managed code) the operations do nothing:
// no handle is made (kScriptingGCHandleNone), nothing is freed, no wrapper is
// touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Scripting/ScriptingTypes.h"

// Spelled exactly as the console header spells it, so either may come first.
#ifndef QUARN_PRINTF_FORMAT
#if defined(__GNUC__)
#define QUARN_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define QUARN_PRINTF_FORMAT(fmt, first)
#endif
#endif

class Object;
class GameObject;
typedef int32_t InstanceIDValue;

// The managed methods of the core class table that the engine calls
// statically.
enum CoreManagedMethod : int32_t
{
    // SceneManager (namespace "QuarnEngine.SceneManagement"):
    // "Internal_SceneLoaded" (scene, load mode).
    kCoreMethodSceneLoaded,
    // "Internal_SceneUnloaded" (scene).
    kCoreMethodSceneUnloaded,
    // "Internal_ActiveSceneChanged" (previous scene, new scene).
    kCoreMethodActiveSceneChanged,
    // SendMouseEvents (namespace "QuarnEngine"): "DoSendMouseEvents" (an
    // int; the player loop passes 1).
    kCoreMethodDoSendMouseEvents,
    // Camera (namespace "QuarnEngine"): "FireOnPreCull", "FireOnPreRender"
    // and "FireOnPostRender" (camera). The one argument is the camera's
    // instance ID; the bridge passes the camera's managed wrapper.
    kCoreMethodCameraFireOnPreCull,
    kCoreMethodCameraFireOnPreRender,
    kCoreMethodCameraFireOnPostRender,
    kCoreManagedMethodCount
};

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
    // A script component just created for loading from a file whose entry
    // names a script: its script reference becomes scriptID whatever was
    // found, and it takes the script cache of scriptAsset's class (or of
    // klass) when that class is usable, so that its managed instance can be
    // made when its fields are read. scriptAsset is null when the script is
    // not loaded yet or is no script asset, and klass then null too. The
    // component is not registered yet and may be on the loading thread, so
    // no script code runs.
    virtual void BindScriptComponentAtLoad(Object* scriptComponent, InstanceIDValue scriptID, ScriptingClassPtr klass,
                                           Object* scriptAsset, ScriptingObjectPtr managedInstance)
    {
    }

    // Every object a load reached has been read: script fields that refer
    // to a script component whose script was not read yet when the field
    // was (it had no managed instance then) now take that component's
    // instance. The persistent manager calls it at the end of each load,
    // before any object of the load wakes.
    virtual void ResolveReferencesAfterLoad() {}

    // Unused-asset collection with managed references: the instance IDs of
    // the native objects behind every managed engine object the managed heap
    // still reaches (statics, live instances, handles).
    virtual void CollectManagedHeapEngineObjects(void (*report)(InstanceIDValue id, void* userData), void* userData) {}
    // A script component is about to be unloaded: runs its script's OnDisable
    // and OnDestroy where the script defines them. Returns whether the script
    // instance still exists.
    virtual bool NotifyScriptUnload(Object* scriptComponent) { return false; }

    // Managed classes and script assets as the component rules need them.
    virtual bool ManagedClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) { return klass == base; }
    virtual const char* ManagedClassGetName(ScriptingClassPtr klass) { return ""; }
    virtual const char* ManagedClassGetNamespace(ScriptingClassPtr klass) { return ""; }
    // The managed class bound to an engine class; null when none.
    virtual ScriptingClassPtr GetManagedClassForClassID(int32_t classID) { return nullptr; }
    // The script asset of a managed class; null when none.
    virtual Object* GetScriptAssetForClass(ScriptingClassPtr klass) { return nullptr; }
    // 0 usable; -1 not compiled yet; -3 file name differs from the class
    // name; -4 abstract; -5 interface; -6 generic; else not a script class.
    virtual int32_t GetScriptClassCheckCode(Object* scriptAsset) { return 0; }
    virtual bool IsEditorScript(Object* scriptAsset) { return false; }
    virtual const char* GetScriptAssetName(Object* scriptAsset) { return ""; }
    // The class (the given one or a base) whose attribute allows one such
    // component per game object; null when none.
    virtual ScriptingClassPtr GetDisallowMultipleClass(ScriptingClassPtr klass) { return nullptr; }
    // The types the class's required-component attributes name, in
    // declaration order; returns how many there are (at most max written).
    virtual size_t GetRequiredComponentTypes(ScriptingClassPtr klass, ScriptingClassPtr* out, size_t max) { return 0; }

    // The runtime's application domain (created on first use), and the
    // attach/detach of a thread that runs managed code or touches managed
    // objects (the loading thread attaches at its start, detaches at its end).
    virtual ScriptingDomainPtr ManagedDomainGet() { return nullptr; }
    virtual void ManagedThreadAttach(ScriptingDomainPtr domain) {}
    virtual void ManagedThreadDetach() {}

    // A static call of one of the core managed methods the engine calls,
    // with integer (or handle) arguments. A managed exception is logged by
    // the bridge and the caller goes on.
    virtual void InvokeCoreStaticMethod(CoreManagedMethod method, const int32_t* args, size_t argCount) {}
    // A start-up method the build listed: the class by assembly, namespace
    // and name, then its first method of that name with any parameter count
    // (the class before its bases), called without arguments when it is
    // static and takes no parameters. A class or method not found, or a
    // method of another kind, is skipped without a message; a managed
    // exception is logged by the bridge and the caller goes on. True when
    // the method was called.
    virtual bool InvokeStartupMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                     const char* methodName)
    {
        return false;
    }

    // Managed exceptions raised by native code that scripts call, the
    // message already formatted. The bridge raises the exception and does
    // not return: the native frames up to the managed caller unwind, so they
    // hold locks and temporaries through RAII only. Callers still return
    // their null/0 result after the call, which is what happens while no
    // bridge is installed.
    virtual void RaiseNullReferenceException(const char* message) {}
    virtual void RaiseQuarnException(const char* message) {}

    // The managed wrapper bound to a native object, created from the managed
    // class of the object's engine class when there is none. For a script
    // component: the script's existing managed instance or null, never a new
    // one.
    virtual ScriptingObjectPtr GetOrCreateManagedWrapper(Object* object) { return nullptr; }
    // The managed class a managed type object (System.Type) stands for.
    virtual ScriptingClassPtr ManagedTypeObjectGetClass(ScriptingObjectPtr typeObject) { return nullptr; }
    // The class of a managed object.
    virtual ScriptingClassPtr ManagedObjectGetClass(ScriptingObjectPtr object) { return nullptr; }
    // The managed MonoBehaviour class every script class derives from.
    virtual ScriptingClassPtr GetCoreMonoBehaviourClass() { return nullptr; }
    // The script asset whose class has this name; null when none.
    virtual Object* FindScriptAssetByClassName(const char* className) { return nullptr; }
    // The managed class a script asset defines; null when it has none.
    virtual ScriptingClassPtr GetScriptAssetClass(Object* scriptAsset) { return nullptr; }
    // Makes a script asset for a script class that has none (a class added
    // from script code without a script file).
    virtual Object* CreateScriptAssetForClass(ScriptingClassPtr klass) { return nullptr; }
    // A managed string's text as UTF-8.
    virtual std::string ManagedStringToUTF8(ScriptingStringPtr string) { return std::string(); }

    // Script messages by method name (SendMessage): calls the named method
    // with the one argument (null for none) on every script of the game
    // object that defines it; false when no script has a receiver.
    virtual bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument) { return false; }
    // Managed values for such an argument: a boxed 32-bit integer or float,
    // a string from UTF-8 text and its byte length, an object array of a
    // length and the store of one of its elements. Null when the runtime
    // cannot make the value.
    virtual ScriptingObjectPtr ManagedBoxInt32(int32_t value) { return nullptr; }
    virtual ScriptingObjectPtr ManagedBoxFloat(float value) { return nullptr; }
    virtual ScriptingObjectPtr ManagedStringFromUtf8Length(const char* text, size_t length) { return nullptr; }
    virtual ScriptingObjectPtr ManagedObjectArrayNew(int32_t length) { return nullptr; }
    virtual void ManagedArraySetReference(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value) {}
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
// Null / nothing without a bridge.
ScriptingDomainPtr ManagedDomainGet();
void ManagedThreadAttach(ScriptingDomainPtr domain);
void ManagedThreadDetach();
void InvokeCoreStaticMethod(CoreManagedMethod method, const int32_t* args, size_t argCount);

// Format the message and hand the exception to the bridge (see the members
// above); nothing happens without a bridge.
void RaiseNullReferenceException(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void RaiseQuarnException(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
// Null / empty without a bridge or for a null argument.
ScriptingObjectPtr GetOrCreateManagedWrapper(Object* object);
ScriptingClassPtr ManagedTypeObjectGetClass(ScriptingObjectPtr typeObject);
ScriptingClassPtr GetCoreMonoBehaviourClass();
Object* FindScriptAssetByClassName(const char* className);
ScriptingClassPtr GetScriptAssetClass(Object* scriptAsset);
Object* GetScriptAssetForClass(ScriptingClassPtr klass);
Object* CreateScriptAssetForClass(ScriptingClassPtr klass);
std::string ManagedStringToUTF8(ScriptingStringPtr string);
// False / null / nothing without a bridge.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
ScriptingObjectPtr ManagedBoxInt32(int32_t value);
ScriptingObjectPtr ManagedBoxFloat(float value);
ScriptingObjectPtr ManagedStringFromUtf8Length(const char* text, size_t length);
ScriptingObjectPtr ManagedObjectArrayNew(int32_t length);
void ManagedArraySetReference(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value);
