/*
 * Binds an engine component to an instance of a managed script class and forwards engine events to
 * that class's methods. Setting the script stores a retained script cache, whose method table is
 * indexed by slot, and creates or adopts the managed instance; everything else reads that shared
 * state. AddToManager joins the lists for the methods the class has, then runs Awake and OnEnable,
 * and the first update, render or GUI call runs Start when the deferred call has not.
 * RemoveFromManager undoes this. Script code can destroy the component, so instance IDs are taken
 * before calls and tested after them.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The deferred Start: flags fixed | dynamic | start of frame, due at once.
constexpr uint32_t kStartCallModes = kDelayedCallFixedStep | kDelayedCallDynamicFrame | kDelayedCallStartOfFrame;
constexpr float kStartCallDelay = -10.0f;

// Whether the component with that ID is still alive with a managed
// instance. A script method may destroy the component it runs on, so every
// call is followed by this test before the component is touched again.
bool InstanceExists(InstanceID id)
{
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->GetCachedScriptingObject() != nullptr;
}

int DelayedCallStart(Object* object, void*)
{
    // Does nothing when an update or render call got to Start first, because CallStart tests
    // m_DidStart.
    static_cast<MonoBehaviour*>(object)->CallStart();
    return 0;
}

// Image filters are registered and removed by the address of this function together with the
// camera and the component, so RegisterImageEffect and RemoveFromManager have to pass the same
// one.
void ImageFilterThunk(MonoBehaviour& behaviour, Object* source, Object* destination)
{
    behaviour.RenderImageFilter(source, destination);
}

void LogWarningWithLine(const std::string& message, int line, InstanceID context)
{
    DebugLog(message.c_str(), 0, "", line, kLogModeWarning, context);
}
}  // namespace

MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_Name(label),
      m_ScriptCache(nullptr),
      m_Methods(nullptr),
      m_MethodCount(0),
      m_UpdateNode(this),
      m_FixedUpdateNode(this),
      m_LateUpdateNode(this),
      m_GUINode(this),
      m_RenderObjectNode(this),
      m_GUIState(nullptr),
      m_GUITargetMask(1),
      m_DidAwake(false),
      m_DidStart(false),
      m_UseGUILayout(true),
      m_IsDestroying(false),
      m_AudioFilter(nullptr),
      m_FirstCoroutine(nullptr),
      m_LastCoroutine(nullptr)
{
}

MonoBehaviour::~MonoBehaviour()
{
    // Normally released when the component was unregistered (on the main
    // thread: the destructor may run on the batch-delete thread).
    DestroyGUIState();
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
}

void MonoBehaviour::DestroyGUIState()
{
    if (m_GUIState == nullptr)
        return;
    if (ScriptGUIHost* gui = GetScriptGUIHost())
        gui->DestroyGUIState(m_GUIState);
    m_GUIState = nullptr;
}

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    // Reading and writing share this order: base fields, m_Script, m_Name, then the script's own
    // fields. The plain binary formats store no names, so changing the order changes the layout of
    // the data.
    Super::Transfer(transfer);
    // Works on a copy, so that m_Script still holds the old ID when SetScriptWithOptions compares
    // it with the one just read. Transferring straight into m_Script would make every script look
    // unchanged.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
    // Has to come before the script fields below: this call creates the managed instance they are
    // read into and the cache that describes them.
    if constexpr (TransferFunction::IsReading())
        SetScriptWithOptions(script.GetInstanceID(), nullptr, transfer.GetFlags());
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsReadingPPtr())
            SetScript(script.GetInstanceID());
    }
    // The script class's own serialized fields follow, for the transfer
    // functions that move them, when there is a managed instance.
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer> ||
                  std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                  std::is_same_v<TransferFunction, SwappedBinaryReadTransfer> ||
                  std::is_same_v<TransferFunction, ReferenceRemapTransfer> ||
                  std::is_same_v<TransferFunction, TypeTreeBuildTransfer> ||
                  std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        ManagedObject* instance = GetInstance();
        if (instance != nullptr && m_ScriptCache != nullptr && m_ScriptCache->klass != nullptr)
            TransferScriptFields(transfer, instance, m_ScriptCache->klass, m_ScriptCache);
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

// --- Object and component operations ---

void MonoBehaviour::WillUnregister()
{
    // Coroutines still running (the component goes without deactivation)
    // must not keep pointing at it.
    if (m_FirstCoroutine != nullptr)
        StopAllCoroutines();
    // The list nodes are members of this component, so one left in a list would point into freed
    // memory once the component is deleted.
    LeaveAllLists();
    if (ScriptAudioHost* audio = GetScriptAudioHost())
        audio->DropScriptFilter(m_AudioFilter);
    m_AudioFilter = nullptr;
    DestroyGUIState();
    m_Methods = nullptr;
    m_MethodCount = 0;
    // The members are cleared before the reference is given up. m_Methods points into the cache's
    // own method array, which may go with the last reference.
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    ReleaseScriptCache(cache);
    Super::WillUnregister();
}

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->UpdateMessageInterest();

    // A component read before its script asset was: the script is known now.
    if (GetInstance() == nullptr)
    {
        MonoScript* script = GetScript();
        ManagedClass* klass = script != nullptr ? script->GetManagedClass() : nullptr;
        // Tries again only when the cache is missing or belongs to another class. If it already
        // holds this class and there is still no instance, an attempt has been made and is not
        // repeated at each awake.
        if (klass != nullptr && (m_ScriptCache == nullptr || m_ScriptCache->klass != klass))
            RebuildWithManagers(klass, nullptr, script);
    }

    const InstanceID id = GetInstanceID();
    if (GetInstance() == nullptr)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    // A gated component (see IsGated) passes through this function without running any script
    // method; only the base class's part is done.
    const bool gated = IsGated();
    if ((mode & kAwakeFromLoadDrivenPropertyReapplied) != 0 && !gated && IsActive())
    {
        if (ManagedMethod* method = GetMethod(kSlotOnDidApplyAnimationProperties))
        {
            CallMethodNoArgs(method);
            if (!InstanceExists(id))
                return;
        }
    }
    // An enabled, active component does not get Awake from here: AddToManager calls it when
    // m_DidAwake is still false, followed by OnEnable.
    if (!gated && GetEnabled() && IsActive())
    {
        Super::AwakeFromLoad(mode);
        return;
    }

    // The enabled case has returned above, so this is true for a disabled component on an active
    // GameObject. Example: enabled = false, active = true, not gated gives awakeNeeded = true and,
    // for an ordinary component, enableNeeded = false, so Awake runs now and OnEnable waits for
    // AddToManager.
    const bool awakeNeeded = !gated && !m_DidAwake && IsActive();
    bool enableNeeded = false;
    // Scriptable objects and state machine behaviours get OnEnable here, right after Awake and
    // once, since m_DidAwake is set from then on. For a state machine behaviour the condition is
    // the opposite of IsGated: not shared and persistent gives false, while shared or not
    // persistent gives true.
    if (!m_DidAwake && m_ScriptCache != nullptr)
    {
        if (m_ScriptCache->isStateMachineBehaviour)
            enableNeeded = m_ScriptCache->sharedBetweenAnimators || !IsPersistent();
        else
            enableNeeded = IsScriptObjectType();
    }
    if (!awakeNeeded && !enableNeeded)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    // Also reached for a scriptable object whose class has no Awake method: the call still sets
    // m_DidAwake, which keeps OnEnable from running again at the next awake.
    CallAwake();
    if (!InstanceExists(id))
        return;
    if (enableNeeded)
    {
        if (ManagedMethod* onEnable = GetMethod(kSlotOnEnable))
        {
            CallMethodNoArgs(onEnable);
            if (!InstanceExists(id))
                return;
        }
    }
    Super::AwakeFromLoad(mode);
}

void MonoBehaviour::Reset()
{
    Super::Reset();
    // Reset has no slot in the method table, so it is looked up by name. It is skipped while the
    // world is playing.
    if (!IsWorldPlaying() && GetInstance() != nullptr)
        CallMethodInactive("Reset");
}

const char* MonoBehaviour::GetName() const
{
    // A component goes by the name of its GameObject; m_Name counts only for objects without one,
    // such as scriptable objects. SetName makes the same choice, and there a null name becomes the
    // empty string.
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

void MonoBehaviour::WillDestroyGameObject()
{
    const InstanceID id = GetInstanceID();
    // The flag is set on the first pass and stays set, so a script that destroys the same object
    // again from OnDisable or OnDestroy gets this error instead of a second round of callbacks.
    if (m_IsDestroying)
    {
        DebugLog("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", 0, "", 247,
                 kLogModeError, id);
        return;
    }
    m_IsDestroying = true;
    // An instance that never had Awake gets neither OnDisable nor OnDestroy, which keeps the
    // callbacks paired.
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    // Only scriptable objects get OnDisable here. Components added to a manager get theirs in
    // RemoveFromManager.
    if (IsScriptObjectType())
    {
        for (int slot : {int(kSlotOnDisable), int(kSlotOnDisableInternal)})
        {
            if (ManagedMethod* method = GetMethod(slot))
            {
                CallMethodNoArgs(method);
                if (!InstanceExists(id))
                    return;
            }
        }
    }
    if (ManagedMethod* onDestroy = GetMethod(kSlotOnDestroy))
        CallMethodNoArgs(onDestroy);
}

void MonoBehaviour::Deactivate(int32_t mode)
{
    const InstanceID id = GetInstanceID();
    StopAllCoroutines();
    // Stopping coroutines can destroy this component. The test compares the pointer registered for
    // the saved ID with this and reads no member, so it holds even when the object is gone.
    if (Object::IDToPointer(id) == this)
        Super::Deactivate(mode);
}

// --- The managers ---

void MonoBehaviour::Update()
{
    CallUpdateMethod(kSlotUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kSlotFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kSlotLateUpdate);
}

void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || IsGated())
        return;
    const InstanceID id = GetInstanceID();

    // Start is queued before Awake and OnEnable run, and for a class without any update method the
    // queue may be the only thing that calls it. RemoveFromManager cancels the entry by the same
    // ID and function.
    if (GetMethod(kSlotStart) != nullptr || GetMethod(kSlotMain) != nullptr)
    {
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CallDelayed(&DelayedCallStart, id, nullptr, nullptr, kStartCallModes, kStartCallDelay, 0.0f);
    }
    // The lists are joined before Awake and OnEnable run, so a script method that disables the
    // component finds it listed and its removal takes effect.
    AddToUpdateLists();

    if (!m_DidAwake)
    {
        CallAwake();
        // Awake may have destroyed the component or switched it off; CallAwake itself disables it
        // when Awake raises an exception. In both cases OnEnable, the image filter and the audio
        // filter must not follow.
        if (!InstanceExists(id) || !GetEnabled())
            return;
    }
    if (ManagedMethod* onEnable = GetMethod(kSlotOnEnable))
    {
        if (IsActive())
        {
            CallMethodNoArgs(onEnable);
            if (!InstanceExists(id) || !GetEnabled())
                return;
        }
    }

    RegisterImageEffect();

    ScriptAudioHost* audio = GetScriptAudioHost();
    // A filter left from an earlier activation is taken up again even without the method test.
    // RemoveFromManager only bypasses the filter, and WillUnregister drops it, so disabling and
    // enabling keeps the same filter object.
    if (audio != nullptr && (m_AudioFilter != nullptr || (GetMethod(kSlotOnAudioFilterRead) != nullptr && IsActive())))
    {
        if (m_AudioFilter == nullptr)
            m_AudioFilter = audio->CreateScriptFilter(*this);
        if (m_AudioFilter != nullptr)
            audio->SetFilterBypass(m_AudioFilter, false);
    }
}

void MonoBehaviour::AddToUpdateLists()
{
    MonoScript* script = GetScript();
    // The script's execution order is passed to all three update managers; a component without a
    // script asset uses 0.
    const int32_t order = script != nullptr ? script->GetExecutionOrder() : 0;
    // Only methods the class really has put a node in a list, so a script without Update costs
    // nothing per frame.
    if (GetMethod(kSlotUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kSlotFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kSlotLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kSlotOnRenderObject) != nullptr)
    {
        if (ScriptRenderHost* render = GetScriptRenderHost())
            render->AddRenderObject(m_RenderObjectNode);
    }
    if (GetMethod(kSlotOnGUI) != nullptr)
    {
        if (ScriptGUIHost* gui = GetScriptGUIHost())
        {
            m_GUITargetMask = gui->GetGUITargetMask(GetManagedClass());
            gui->RegisterGUINode(m_GUINode);
        }
        else
            PrintConsole("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
    }
}

void MonoBehaviour::RegisterImageEffect()
{
    ManagedMethod* onRenderImage = GetMethod(kSlotOnRenderImage);
    ScriptRenderHost* render = GetScriptRenderHost();
    GameObject* gameObject = GetGameObjectPtr();
    if (onRenderImage == nullptr || render == nullptr || gameObject == nullptr)
        return;
    // The effect needs a camera on the same GameObject. Without one OnRenderImage is not
    // registered, and nothing is logged.
    Component* camera = gameObject->GetComponentExactClass(CLASS_Camera);
    if (camera == nullptr)
        return;
    const CoreManagedClasses& core = GetCoreManagedClasses();
    // Both attributes are read from the method itself, not from the class. An attribute class that
    // was not found counts as not set.
    const bool opaque = core.imageEffectOpaque != nullptr && ManagedMethodHasAttribute(onRenderImage, core.imageEffectOpaque);
    const bool toLDR =
        core.imageEffectTransformsToLDR != nullptr && ManagedMethodHasAttribute(onRenderImage, core.imageEffectTransformsToLDR);
    render->AddImageFilter(*camera, *this, &ImageFilterThunk, opaque, toLDR);
}

void MonoBehaviour::LeaveAllLists()
{
    // Called without knowing which nodes were added, since AddToUpdateLists adds just those whose
    // method exists. Removing a node that is in no list must therefore stay harmless.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

void MonoBehaviour::RemoveFromManager()
{
    // Done before every early return, so that a gated component or one without an instance leaves
    // the lists too.
    LeaveAllLists();
    const InstanceID id = GetInstanceID();
    // The counterpart of RegisterImageEffect: camera, component and thunk have to be the ones
    // given when the filter was added.
    if (GetInstance() != nullptr && GetMethod(kSlotOnRenderImage) != nullptr)
    {
        ScriptRenderHost* render = GetScriptRenderHost();
        GameObject* gameObject = GetGameObjectPtr();
        Component* camera = gameObject != nullptr ? gameObject->GetComponentExactClass(CLASS_Camera) : nullptr;
        if (render != nullptr && camera != nullptr)
            render->RemoveImageFilter(*camera, *this, &ImageFilterThunk);
    }
    if (IsGated() || GetInstance() == nullptr)
        return;
    for (int slot : {int(kSlotOnDisable), int(kSlotOnDisableInternal)})
    {
        ManagedMethod* method = GetMethod(slot);
        if (method != nullptr && m_DidAwake && InstanceExists(id))
            CallMethodNoArgs(method);
    }
    if (!InstanceExists(id))
        return;
    // Start that has not run yet is cancelled and queued again by the next AddToManager. If it has
    // run, m_DidStart stays true and the newly queued call does nothing.
    if (GetMethod(kSlotStart) != nullptr || GetMethod(kSlotMain) != nullptr)
    {
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CancelCallDelayed(id, &DelayedCallStart, nullptr, nullptr);
    }
    if (m_AudioFilter != nullptr)
    {
        if (ScriptAudioHost* audio = GetScriptAudioHost())
            audio->SetFilterBypass(m_AudioFilter, true);
    }
}

// --- Calls ---

void MonoBehaviour::CallAwake()
{
    const InstanceID id = GetInstanceID();
    // Set before any script code runs, so that an awake or activation caused by Awake itself does
    // not call it a second time.
    m_DidAwake = true;
    if (ManagedMethod* internalAwake = GetMethod(kSlotInternalAwake))
    {
        CallMethodNoArgs(internalAwake);
        if (!InstanceExists(id))
            return;
    }
    ManagedMethod* awake = GetMethod(kSlotAwake);
    if (awake == nullptr)
        return;
    const bool raised = !CallMethodNoArgs(awake);
    // A component whose Awake raised is switched off and so gets no OnEnable. The existence test
    // comes first because the method may have destroyed the component before raising.
    if (raised && InstanceExists(id))
        SetEnabled(false);
}

void MonoBehaviour::CallStart()
{
    if (m_DidStart)
        return;
    // Set before the calls, so that Start is not entered again when Main or Start leads back here,
    // and is not repeated if it raises.
    m_DidStart = true;
    const InstanceID id = GetInstanceID();
    if (ManagedMethod* main = GetMethod(kSlotMain))
    {
        // Main comes before Start, and either may return an enumerator, which then runs as a
        // coroutine.
        CallMethodAndStartCoroutine(main);
        if (!InstanceExists(id))
            return;
    }
    if (ManagedMethod* start = GetMethod(kSlotStart))
        CallMethodAndStartCoroutine(start);
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    ManagedObject* instance = GetInstance();
    if (instance == nullptr || IsGated())
        return;
    const InstanceID id = GetInstanceID();
    // Start comes before the first update even if the deferred call is still waiting, whichever of
    // Update, FixedUpdate and LateUpdate arrives first.
    if (!m_DidStart)
    {
        CallStart();
        if (!InstanceExists(id))
            return;
        // Start may have given the component another script, so the instance is read again, and
        // the method is looked up only after this point.
        instance = GetInstance();
    }
    ManagedMethod* method = m_Methods != nullptr ? m_Methods[slot] : nullptr;
    // The active state is tested after Start, which may have deactivated the GameObject; the
    // update is then skipped for this frame.
    if (method == nullptr || !IsActive())
        return;
    ScriptingInvocationNoArgs invocation(instance, method);
    invocation.contextInstanceID = id;
    invocation.Invoke(nullptr);
}

void MonoBehaviour::RenderObject()
{
    if (GetInstance() == nullptr)
        return;
    const InstanceID id = GetInstanceID();
    if (!m_DidStart)
    {
        CallStart();
        if (!InstanceExists(id))
            return;
    }
    ManagedMethod* method = GetMethod(kSlotOnRenderObject);
    if (method != nullptr && IsActive())
        CallMethodNoArgs(method);
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    if (IsGated() || GetInstance() == nullptr)
        return;
    const InstanceID id = GetInstanceID();
    if (!m_DidStart)
    {
        CallStart();
        if (!InstanceExists(id))
            return;
    }
    ManagedMethod* method = GetMethod(kSlotOnRenderImage);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(GetInstance(), method);
    invocation.contextInstanceID = id;
    invocation.arguments.AddObject(GetOrCreateManagedWrapper(source));
    invocation.arguments.AddObject(GetOrCreateManagedWrapper(destination));
    invocation.Invoke(nullptr);
}

void MonoBehaviour::DoGUI(void* moduleArguments)
{
    ManagedMethod* onGUI = GetMethod(kSlotOnGUI);
    if (GetInstance() == nullptr || onGUI == nullptr)
        return;
    const InstanceID id = GetInstanceID();
    if (!m_DidStart)
    {
        CallStart();
        if (!InstanceExists(id))
            return;
    }
    if (ScriptGUIHost* gui = GetScriptGUIHost())
        gui->RunGUIPass(*this, m_GUIState, onGUI, id, moduleArguments);
}

bool MonoBehaviour::CallMethodNoArgs(ManagedMethod* method)
{
    // A static method is invoked without an instance. Once the method has run, only the local
    // invocation is read and no member of this component, because the script may have destroyed
    // it. False means that the method raised an exception.
    ScriptingInvocation invocation(ManagedMethodIsInstance(method) ? GetInstance() : nullptr, method);
    invocation.contextInstanceID = GetInstanceID();
    invocation.AdjustArgumentCount();
    invocation.InvokeIfArgumentsMatch();
    return invocation.exception == nullptr;
}

// Looks the method up by name with no parameters, outside the slot table. The result tells whether
// the method was found, not whether it ran without an exception.
bool MonoBehaviour::CallMethodInactive(const char* name)
{
    ManagedClass* klass = GetManagedClass();
    ManagedMethod* method = klass != nullptr && name != nullptr ? ManagedClassFindMethod(klass, name, 0) : nullptr;
    if (method == nullptr)
        return false;
    CallMethodNoArgs(method);
    return true;
}

ManagedMethod* MonoBehaviour::FindInstanceMethod(const char* name) const
{
    ManagedClass* klass = GetManagedClass();
    if (klass == nullptr || name == nullptr)
        return nullptr;
    return ManagedClassFindMethodFiltered(klass, name, -1, kManagedMethodRejectStatic);
}

Coroutine* MonoBehaviour::CallMethodAndStartCoroutine(ManagedMethod* method, ManagedObject* argument)
{
    ManagedObject* exception = nullptr;
    ManagedObject* result = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, GetInstanceID());
        return nullptr;
    }
    if (result == nullptr)
        return nullptr;
    return StartCoroutineFromEnumerator(method, result);
}

Coroutine* MonoBehaviour::StartCoroutineFromEnumerator(ManagedMethod* method, ManagedObject* returned)
{
    // This is what separates the two forms of Start: one returning void gives no object and ends
    // here, while one returning an enumerator goes on to become a coroutine.
    if (returned == nullptr || !ManagedMethodReturnsEnumerator(method))
        return nullptr;
    CoroutineStartFunction start = GetCoroutineStartFunction();
    // Without a registered start function the enumerator is dropped: the method has been called,
    // but its body does not advance.
    return start != nullptr ? start(*this, method, returned) : nullptr;
}

void MonoBehaviour::StopAllCoroutines()
{
    if (CoroutineStopAllFunction stopAll = GetCoroutineStopAllFunction())
        stopAll(*this);
}

// Gives the scripts their OnDisable before an unload and tells whether the object is still there.
// False means that OnDisable destroyed it and the caller must not touch it; an object without
// script or instance has nothing to call and returns true.
bool MonoBehaviour::WillUnloadScriptableObject()
{
    if (GetScript() == nullptr || GetInstance() == nullptr)
        return true;
    const InstanceID id = GetInstanceID();
    // The same kinds of object that get OnEnable from AwakeFromLoad, so each OnEnable given there
    // has its OnDisable here.
    const bool scriptObject = IsScriptObjectType() ||
                              (m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour &&
                               (m_ScriptCache->sharedBetweenAnimators || !IsPersistent()));
    if (scriptObject)
    {
        for (int slot : {int(kSlotOnDisable), int(kSlotOnDisableInternal)})
        {
            if (ManagedMethod* method = GetMethod(slot))
            {
                CallMethodNoArgs(method);
                if (!InstanceExists(id))
                    return false;
            }
        }
    }
    return InstanceExists(id);
}

void* MonoBehaviour::GetAudioFilter()
{
    ScriptAudioHost* audio = GetScriptAudioHost();
    if (audio == nullptr)
        return nullptr;
    // Creates the filter on first request, perhaps before AddToManager has run, which then reuses
    // it. A filter that exists is returned even while the component is inactive.
    if (m_AudioFilter == nullptr && GetMethod(kSlotOnAudioFilterRead) != nullptr && IsActive())
        m_AudioFilter = audio->CreateScriptFilter(*this);
    return m_AudioFilter;
}

// --- The script and its instance ---

bool MonoBehaviour::IsGated() const
{
    // True for the stored form of a state machine behaviour that is not shared between animators.
    // Such an object may hold an instance and serialized fields, but AddToManager turns it away
    // and it gets neither Awake nor OnEnable.
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour && !m_ScriptCache->sharedBetweenAnimators &&
           IsPersistent();
}

ManagedClass* MonoBehaviour::GetManagedClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoBehaviour::GetScriptTypeOf() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

bool MonoBehaviour::IsScriptObjectType() const
{
    return m_ScriptCache != nullptr && (m_ScriptCache->scriptType == kScriptTypeScriptableObject ||
                                        m_ScriptCache->scriptType == kScriptTypeEditorScriptableObject);
}

ManagedMethod* MonoBehaviour::GetMethod(int index) const
{
    // The cast lets one comparison catch negative indices too: -1 becomes the largest size_t and
    // fails the test. Without a usable script m_Methods is null, so each slot reads as missing and
    // callers need no check of their own.
    return m_Methods != nullptr && static_cast<size_t>(index) < m_MethodCount ? m_Methods[index] : nullptr;
}

MonoScript* MonoBehaviour::GetScript() const
{
    return m_Script.Dereference();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    if (MonoScript* script = GetScript())
        return script->GetScriptFullClassName();
    ManagedClass* klass = GetManagedClass();
    if (klass == nullptr)
        return std::string();
    const char* nameSpace = ManagedClassGetNamespace(klass);
    // The dot is added only for a class in a namespace: "Game" and "Player" give "Game.Player", an
    // empty namespace gives "Player".
    std::string name = nameSpace != nullptr && nameSpace[0] != 0 ? std::string(nameSpace) + "." : std::string();
    return name + ManagedClassGetName(klass);
}

std::string MonoBehaviour::GetScriptClassName() const
{
    if (MonoScript* script = GetScript())
        return std::string(script->GetClassNameText().view());
    ManagedClass* klass = GetManagedClass();
    return klass != nullptr ? std::string(ManagedClassGetName(klass)) : std::string();
}

void MonoBehaviour::SetScript(InstanceID scriptID, ManagedObject* instance)
{
    SetScriptWithOptions(scriptID, instance, kNoTransferOptions);
}

void MonoBehaviour::SetScriptWithOptions(InstanceID scriptID, ManagedObject* instance, uint32_t transferOptions)
{
    Object* found = ResolveTransferredReference(scriptID, transferOptions);
    // An ID that leads to some other kind of object is treated like a missing script instead of
    // being cast.
    MonoScript* script =
        found != nullptr && ClassRegistry::IsDerivedFrom(found->GetClassID(), CLASS_MonoScript) ? static_cast<MonoScript*>(found) : nullptr;
    // A script read before the assemblies were loaded looks for its class again.
    ManagedClass* klass = script != nullptr && script->FindClassIfMissing() ? script->GetManagedClass() : nullptr;
    if (scriptID == m_Script.GetInstanceID())
    {
        // The same script. Only a component bound at load without its
        // instance yet (the script's class was known then, or is now) still
        // needs one.
        if (klass == nullptr && m_ScriptCache != nullptr && IsValidScriptType(m_ScriptCache->scriptType))
            klass = m_ScriptCache->klass;
        // With an instance present, setting the same script again is harmless: the instance and
        // its field values stay. With no class known there is nothing to build, and the missing
        // script is reported.
        if (GetInstance() != nullptr || klass == nullptr)
        {
            CheckMissingScript();
            return;
        }
    }
    // The ID is stored even when no script was found for it. AwakeFromLoad depends on this to find
    // the script once it has been loaded.
    m_Script = PPtr<MonoScript>::FromInstanceID(scriptID);
    RebuildWithManagers(klass, instance, script);
}

void MonoBehaviour::SetScriptClass(ManagedClass* klass, ManagedObject* instance)
{
    if (klass == nullptr)
    {
        CheckMissingScript();
        return;
    }
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
    if (script != nullptr)
    {
        // A script asset with a usable class takes the normal route, which also records it in
        // m_Script.
        if (script->GetManagedClass() != nullptr && IsValidScriptType(script->GetScriptType()))
        {
            SetScript(script->GetInstanceID(), instance);
            return;
        }
        const char* format = script->GetManagedClass() != nullptr
                                 ? "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject."
                                 : "Instance of %s couldn't be created. All script needs to successfully compile first!";
        std::string message(format);
        message.replace(message.find("%s"), 2, ManagedClassGetName(klass));
        DebugLog(message.c_str(), 0, "", script->GetManagedClass() != nullptr ? 1594 : 1600, kLogModeError, GetInstanceID());
    }
    // Reached when no script asset belongs to the class, and also after the error above. m_Script
    // keeps its value, and passing no script makes RebuildMonoInstance use klass.
    RebuildWithManagers(klass, instance, nullptr);
}

void MonoBehaviour::SetScriptFromSource(const MonoBehaviour& source)
{
    // The class is the fallback for a source that was set up by SetScriptClass and has no script
    // asset to refer to.
    if (MonoScript* script = source.GetScript())
        SetScript(script->GetInstanceID());
    else
        SetScriptClass(source.GetManagedClass());
}

// The variant for loading: the caller supplies the cache, and the component is neither taken out
// of the managers nor added to them, so no OnDisable or OnEnable runs from here.
void MonoBehaviour::BindScriptAtLoad(InstanceID scriptID, MonoScriptCache* cache, ManagedObject* instance)
{
    m_Script = PPtr<MonoScript>::FromInstanceID(scriptID);
    ReleaseMonoInstance();
    RetainScriptCache(cache);
    m_ScriptCache = cache;
    // The cache is kept although its type is unusable, so GetManagedClass still answers, but the
    // method table stays empty and no instance is made.
    if (cache == nullptr || !IsValidScriptType(cache->scriptType))
        return;
    m_Methods = cache->methods.data();
    m_MethodCount = cache->methods.size();
    if (instance != nullptr)
    {
        // A given instance is only bound to this component; its constructor is not run here.
        BindManagedWrapper(instance, this);
        return;
    }
    ManagedObject* exception = nullptr;
    ManagedObject* created = ManagedObjectNewBoundConstructed(cache->klass, this, &exception);
    // An exception from the constructor is logged, but the instance is kept and the component goes
    // on using it.
    if (created != nullptr && exception != nullptr)
        LogManagedException(exception, GetInstanceID());
}

void MonoBehaviour::ResetAndAwake(bool awake)
{
    Reset();
    if (awake)
        AwakeFromLoad(kAwakeFromLoadClone);
}

void MonoBehaviour::CheckMissingScript()
{
    // Silent outside play, and also when a class is known, even if its instance could not be made.
    if (GetManagedClass() != nullptr || !IsWorldPlaying())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const std::string message = std::string("The referenced script on this Behaviour (Game Object '") +
                                (gameObject != nullptr ? gameObject->GetName() : "<null>") + "') is missing!";
    LogWarningWithLine(message, 1656, GetInstanceID());
}

void MonoBehaviour::RebuildWithManagers(ManagedClass* klass, ManagedObject* instance, MonoScript* script)
{
    const InstanceID id = GetInstanceID();
    const bool added = IsAddedToManager();
    if (added)
    {
        // OnDisable may destroy the component.
        RemoveFromManager();
        // Compares pointers without reading a member, since this object may already be deleted.
        if (Object::IDToPointer(id) != this)
            return;
    }
    RebuildMonoInstance(klass, instance, script);
    // The new instance gets OnEnable through this call. m_DidAwake and m_DidStart are not reset by
    // the rebuild, so a component that has already had Awake and Start does not get them again for
    // the new script.
    if (added)
        AddToManager();
}

void MonoBehaviour::ReleaseMonoInstance()
{
    // The wrapper is let go first, then the method table, and the cache last, because m_Methods
    // points into it. Afterwards the component behaves as one without a script: GetMethod returns
    // null and IsGated returns false.
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    m_Methods = nullptr;
    m_MethodCount = 0;
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    ReleaseScriptCache(cache);
}

void MonoBehaviour::RebuildMonoInstance(ManagedClass* klass, ManagedObject* instance, MonoScript* script)
{
    ReleaseMonoInstance();
    // The script's class wins over klass, which counts only when there is no script. A script
    // without a class gives null here even if klass is set.
    ManagedClass* scriptClass = script != nullptr ? script->GetManagedClass() : klass;
    MonoScriptCache* cache = GetOrBuildScriptCache(scriptClass, this);
    RetainScriptCache(cache);
    m_ScriptCache = cache;
    // A null cache is mapped to the "not initialized" type, so that it ends in the same warning
    // and return as a class of an unusable kind.
    const int32_t scriptType = cache != nullptr ? cache->scriptType : kScriptTypeNotInitialized;
    if (!IsValidScriptType(scriptType))
    {
        if (IsWorldPlaying())
            LogWarningWithLine(GetScriptTypeErrorMessage(scriptType, GetScriptFullClassName().c_str()), 1510, GetInstanceID());
        return;
    }
    m_Methods = cache->methods.data();
    m_MethodCount = cache->methods.size();
    if (instance != nullptr)
    {
        BindManagedWrapper(instance, this);
        return;
    }
    ManagedObject* exception = nullptr;
    ManagedObject* created = ManagedObjectNewBoundConstructed(scriptClass, this, &exception);
    // Two separate outcomes: an instance whose constructor raised is kept and the exception
    // logged, while no instance at all gives the warning, and that only while the world is
    // playing.
    if (created != nullptr && exception != nullptr)
        LogManagedException(exception, GetInstanceID());
    else if (created == nullptr && IsWorldPlaying())
        LogWarningWithLine("The script behaviour '" + GetScriptFullClassName() + "' could not be instantiated!", 1539, GetInstanceID());
}

// --- Helpers of the script-field readers and the add-component rules ---

ManagedObject* GetRequiredComponentsOfClass(ManagedClass* klass)
{
    ManagedMethod* method = GetCoreManagedClasses().getRequiredComponents;
    // The method is looked up with the core classes and may be missing; null then reads the same
    // as "no required components".
    if (klass == nullptr || method == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ManagedClassGetTypeObject(klass));
    return invocation.Invoke(nullptr);
}

ManagedClass* GetDisallowMultipleClassOf(ManagedClass* klass)
{
    ManagedMethod* method = GetCoreManagedClasses().getParentTypeDisallowingMultipleInclusion;
    if (klass == nullptr || method == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ManagedClassGetTypeObject(klass));
    ManagedObject* type = invocation.Invoke(nullptr);
    // The managed side answers with a type object, which is turned back into its class. Null means
    // that no type in question forbids multiple components.
    return type != nullptr ? mr::TypeObjectGetClass(type) : nullptr;
}

ManagedObject* InstanceIDToManagedObject(InstanceID instanceID, uint32_t transferFlags)
{
    // The flag selects the route for references met while a serialized file is being loaded; all
    // other callers take the ordinary wrapper look-up.
    if ((transferFlags & kSerializedFileLoadMode) == 0)
        return GetManagedWrapperForInstanceID(instanceID);
    if (instanceID == kInstanceIDNone)
        return nullptr;
    Object* object = nullptr;
    {
        // The lock covers only the look-up of the pointer and is released at the end of the block,
        // before the load below, so loading does not run with it held.
        GlobalObjectMutexLock lock;
        object = Object::IDToPointer(instanceID);
    }
    if (object == nullptr)
        object = LoadObjectByInstanceIDThreaded(instanceID);
    return object != nullptr ? ManagedWrapperForObject(object) : nullptr;
}

// --- Registration ---

void MonoBehaviour::RegisterClass()
{
    // The base class has to be registered first, since MonoBehaviour is registered as derived from
    // it.
    ClassRegistry::EnsureClassRegistered(CLASS_Behaviour);
    RegisterObjectClass<MonoBehaviour>(true);
    RegisterAllowedNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowedNameConversion("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
}
