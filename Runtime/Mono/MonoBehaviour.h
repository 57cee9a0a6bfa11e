// MonoBehaviour (class 114): the script component. A Behaviour whose
// behaviour is a managed object of a script class: the managed instance is
// the component's own cached managed wrapper, made from the class of the
// script asset (m_Script) or of a class given directly.
//
// The component enters the update lists its class needs (Update,
// FixedUpdate, LateUpdate in the order of the script's execution order; the
// render-object and GUI lists), and calls its script's methods at the right
// moments through the class's script cache (MonoScriptCache.h):
//
//   entering the managers    __internalAwake, Awake (once), OnEnable
//   next delayed-call pass   Main, Start (once; earlier when an update,
//                            render or GUI call reaches the component first)
//   each phase               FixedUpdate, Update, LateUpdate
//   leaving the managers     OnDisable, OnDisableINTERNAL
//   destruction              OnDestroy, only after Awake ran
//
// An exception a script method raises is logged with the component's
// instance ID and the call returns; only an exception in Awake changes
// state (the component is disabled). Built-in messages reach scripts through
// the message handler's generic handler (HandleNotifyMessage), with their
// one argument converted to the method's parameter.
//
// A script class that cannot be used (missing, abstract, generic, not a
// script base) leaves the component without instance: warnings are logged
// and every call is a no-op. An asset state-machine behaviour (a persistent
// one whose class derives from StateMachineBehaviour without
// SharedBetweenAnimatorsAttribute) is gated: it gets no calls of its own.
//
// Stored after the Behaviour part: m_Script, m_Name, then the script class's
// own serialized fields (ScriptFieldSerialization.h) when the component has
// a managed instance: binary write and read, byte-swapped read, reference
// remapping and the type-tree build handle them (the type-tree read with
// conversion does not yet).
//
// Main thread, except that a component produced for loading reads its data
// (and makes its managed instance) on the loading thread.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Serialize/SerializeMacros.h"

class MonoScript;
struct MonoScriptCache;
struct MonoBehaviourGUIState;
struct ManagedClass;
struct ManagedMethod;
struct ManagedObject;
struct MessageData;
struct Coroutine;

class MonoBehaviour : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, CLASS_MonoBehaviour)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    // Object.
    // Leaves every list, drops the audio filter and the GUI state, releases
    // the script cache.
    void WillUnregister() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Calls the script's "Reset" only while the world is not playing.
    void Reset() override;
    // The game object's name, else m_Name.
    const char* GetName() const override;
    void SetName(const char* name) override;
    // The stored layout depends on the script class.
    bool HasVariableLayout() const override { return true; }

    // Component.
    uint32_t GetMessageInterest() const override;
    // Will destroy: OnDisable for script objects, then OnDestroy.
    void WillDestroyGameObject() override;
    // Stops the coroutines, then the Behaviour part.
    void Deactivate(int32_t mode) override;

    // Behaviour.
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The GUI module's callback.
    virtual void DoGUI(void* moduleArguments);

    // The managed instance (the cached wrapper); null without one.
    ManagedObject* GetInstance() const { return GetCachedScriptingObject(); }
    // The script cache's class; null without one.
    ManagedClass* GetManagedClass() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The script cache's script type; -1 without one.
    int32_t GetScriptTypeOf() const;
    bool IsScriptObjectType() const;
    // The method of a slot or built-in message entry; null when none.
    ManagedMethod* GetMethod(int index) const;

    InstanceID GetScriptID() const { return m_Script.GetInstanceID(); }
    // The script m_Script resolves to (loaded when needed); null when none.
    MonoScript* GetScript() const;
    // The script's full class name, else the cache class's namespace + "." +
    // name (the name alone without a namespace), else "".
    std::string GetScriptFullClassName() const;
    // The script's class name, else the cache class's name, else "".
    std::string GetScriptClassName() const;

    // A script set by instance ID: the same script again only checks for a
    // missing script; another one rebuilds the instance within the managers.
    // An existing managed instance may be given to be bound instead of a new
    // one.
    void SetScript(InstanceID scriptID, ManagedObject* instance = nullptr);
    // A component or script object made from a managed type: the registered
    // script of the class when there is a usable one, else the class itself.
    void SetScriptClass(ManagedClass* klass, ManagedObject* instance = nullptr);
    // Clones: the source's script when it resolves, else its class.
    void SetScriptFromSource(const MonoBehaviour& source);
    // Loading: the script reference and, when usable, the cache, taken
    // before the data is read, with the managed instance (the given one, or
    // a new one whose constructor runs): script fields of objects read
    // before this one can refer to it. No other script code runs.
    void BindScriptAtLoad(InstanceID scriptID, MonoScriptCache* cache, ManagedObject* instance);
    // Behaviours made at run time: reset, then (when asked) woken with mode 4.
    void ResetAndAwake(bool awake);
    // Logs the missing-script warning when the cache has no class.
    void CheckMissingScript();

    // Calls a parameterless method of that name (instance or static) of the
    // script class or its bases, whatever m_Enabled and activity say;
    // whether one was found.
    bool CallMethodInactive(const char* name);
    // The instance method of that name in the script class or its bases.
    ManagedMethod* FindInstanceMethod(const char* name) const;
    // Calls the method without arguments when its parameter count allows;
    // true unless it raised (the exception is logged).
    bool CallMethodNoArgs(ManagedMethod* method);
    // Calls the method with the one argument fitted to its parameter (or
    // through the managed InvokeMember when it does not fit), logging off;
    // the exception goes to the out-slot. Null on a refused call.
    ManagedObject* CallMethodWithArgument(ManagedMethod* method, ManagedObject* argument, ManagedObject** exceptionOut);
    // CallMethodWithArgument with the exception logged; a returned
    // enumerator becomes a coroutine, whose record is returned.
    Coroutine* CallMethodAndStartCoroutine(ManagedMethod* method, ManagedObject* argument = nullptr);
    // A coroutine from the object a method returned when the method is
    // declared to return an enumerator; null otherwise (or without a
    // coroutine scheduler).
    Coroutine* StartCoroutineFromEnumerator(ManagedMethod* method, ManagedObject* returned);
    void StopAllCoroutines();
    // The running coroutines, in start order (the coroutine scheduler's list).
    Coroutine*& GetFirstCoroutine() { return m_FirstCoroutine; }
    Coroutine*& GetLastCoroutine() { return m_LastCoroutine; }
    Coroutine* GetFirstCoroutine() const { return m_FirstCoroutine; }

    // Main and Start, once.
    void CallStart();
    // An update phase's slot: Start first when it has not run yet.
    void CallUpdateMethod(int slot);
    // Camera call-backs: OnRenderObject, and OnRenderImage with the two
    // render textures.
    void RenderObject();
    void RenderImageFilter(Object* source, Object* destination);
    // Before an unreferenced script object is unloaded: OnDisable for script
    // objects; whether the instance still exists.
    bool WillUnloadScriptableObject();

    // The audio module's filter, created when there is none yet, the script
    // has OnAudioFilterRead and the game object is active; null otherwise.
    void* GetAudioFilter();
    void* GetExistingAudioFilter() const { return m_AudioFilter; }

    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    int32_t GetGUITargetMask() const { return m_GUITargetMask; }

    // The message handler's generic handler and its check.
    static void HandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data);
    static bool CanHandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data);

    // Registration: the class and the two allowed field renamings.
    static void RegisterClass();
    // Class start-up: the message handler's generic handler and the animation
    // binding of m_Enabled; clean-up frees the binding.
    static void InitializeClass();
    static void CleanupClass();

private:
    // A persistent behaviour of a StateMachineBehaviour class not shared
    // between animators gets no calls of its own.
    bool IsGated() const;
    void SetScriptWithOptions(InstanceID scriptID, ManagedObject* instance, uint32_t transferOptions);
    void RebuildWithManagers(ManagedClass* klass, ManagedObject* instance, MonoScript* script);
    void RebuildMonoInstance(ManagedClass* klass, ManagedObject* instance, MonoScript* script);
    void ReleaseMonoInstance();
    void CallAwake();
    void AddToUpdateLists();
    void RegisterImageEffect();
    void LeaveAllLists();
    // The GUI host lets go of the behaviour's GUI state (none is kept).
    void DestroyGUIState();

    PPtr<MonoScript> m_Script;
    SmallString m_Name;
    MonoScriptCache* m_ScriptCache;
    // The cache's method array while the class is usable, else null.
    ManagedMethod* const* m_Methods;
    size_t m_MethodCount;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    MonoBehaviourGUIState* m_GUIState;
    int32_t m_GUITargetMask;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
    void* m_AudioFilter;
    Coroutine* m_FirstCoroutine;
    Coroutine* m_LastCoroutine;
};

// The required component types of a script class: the managed
// GetRequiredComponents of AttributeHelperEngine called with the class's
// type object (an array of type objects). Null for a null class, without
// the method, or when it raised (the exception is logged).
ManagedObject* GetRequiredComponentsOfClass(ManagedClass* klass);
// The class, the given one or a base, that allows one such component per
// game object: the managed GetParentTypeDisallowingMultipleInclusion of
// AttributeHelperEngine. Null for a null class, without the method, when
// none is marked, or when it raised (the exception is logged).
ManagedClass* GetDisallowMultipleClassOf(ManagedClass* klass);

// The managed wrapper of the object with that ID, for the script-field
// readers. With kSerializedFileLoadMode (the loading path) the object is
// looked up under the global object mutex and, when absent, loaded through
// the persistent manager, and ID 0 gives null; otherwise the ordinary
// GetManagedWrapperForInstanceID.
ManagedObject* InstanceIDToManagedObject(InstanceID instanceID, uint32_t transferFlags);
