/*
 * Delivers one animation event to the script components on an animator's game object.
 * DispatchAnimationEvent looks up the method named by the event on each script component, and
 * CallOnBehaviour turns the event into at most one argument and invokes it. The parameter's class
 * decides which part of the event is passed; a parameter of the event class itself gets a new
 * managed object filled by field position. The state and clip pointers are lent to the event only
 * for the length of each call.
 */
#include "Runtime/Animation/Bindings/AnimationEventDispatch.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Bindings/AnimationScriptClasses.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MethodLookupCache.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
// Takes the method name, then the script class name.
const char kEventCallError[] =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter "
    "can only be: string, float, int, enum, Object and AnimationEvent.";

// Stored as a plain int32 in field 7 of the managed event, so the values must agree with what the
// managed class expects there.
enum EventSource : int32_t
{
    kEventSourceNone = 0,
    kEventSourceLegacy = 1,
    kEventSourceAnimator = 2,
};

// Writes a value of `size` bytes into the field at `offset`, clamped to the
// room the field has before the object's end.
void WriteField(ManagedObject* object, uint32_t instanceSize, const ManagedField* field, const void* value, size_t size)
{
    const uint32_t offset = ManagedFieldGetOffset(field);
    // Also keeps the unsigned subtraction below from wrapping. The clamp knows only the object's
    // end, not the field's: 8 bytes at offset 20 of a 24-byte object are cut to 4, but in a larger
    // object they would run into the next field.
    if (offset >= instanceSize)
        return;
    std::memcpy(reinterpret_cast<char*>(object) + offset, value, std::min<size_t>(size, instanceSize - offset));
}

void WriteReferenceField(ManagedObject* object, uint32_t instanceSize, const ManagedField* field, ManagedObject* value)
{
    // A reference is written whole or not at all, since part of a pointer would be useless.
    if (ManagedFieldGetOffset(field) + sizeof(value) <= instanceSize)
        ManagedStoreReference(reinterpret_cast<ManagedObject**>(reinterpret_cast<char*>(object) + ManagedFieldGetOffset(field)),
                              value);
}

// The size of a value-type field's value: the class's instance size less
// the boxed header.
size_t ValueSizeOf(const ManagedField* field)
{
    // Reference types and unresolved classes give 0, which makes the caller's std::min copy
    // nothing.
    ManagedClass* klass = ManagedClassFromType(ManagedFieldGetType(field));
    if (klass == nullptr || !ManagedClassIsValueType(klass))
        return 0;
    const uint32_t size = ManagedClassInstanceSize(klass);
    // With a 16-byte header, for example, an instance size of 40 leaves 24 bytes of value.
    return size > sizeof(ManagedObject) ? size - sizeof(ManagedObject) : 0;
}

// A new managed event object with the event's fields in the class's field
// order; null when the class has fewer fields than the event fills or the
// object cannot be made.
ManagedObject* MakeManagedEvent(ManagedClass* eventClass, const AnimationEvent& event)
{
    dynamic_array<ManagedField*> all(kMemTempAlloc);
    ManagedClassGetFields(eventClass, all);
    dynamic_array<ManagedField*> fields(kMemTempAlloc);
    // Statics are dropped so that the indexes below count instance fields only.
    for (ManagedField* field : all)
    {
        if ((ManagedFieldGetAttributes(field) & kFieldAttrStatic) == 0)
            fields.push_back(field);
    }
    // The highest index used below is 10, hence at least 11 fields.
    if (fields.size() < 11)
        return nullptr;
    ManagedObject* object = ManagedObjectNew(eventClass);
    if (object == nullptr)
        return nullptr;
    const uint32_t size = ManagedClassInstanceSize(eventClass);

    // Fields are matched by position, not by name. Reordering the managed class's instance fields,
    // or inserting one before the last used, sends values to the wrong place without an error.
    WriteField(object, size, fields[0], &event.time, sizeof(float));
    WriteReferenceField(object, size, fields[1], reinterpret_cast<ManagedObject*>(ManagedStringFromUtf8(event.functionName.c_str())));
    WriteReferenceField(object, size, fields[2], reinterpret_cast<ManagedObject*>(ManagedStringFromUtf8(event.data.c_str())));
    WriteReferenceField(object, size, fields[3], ManagedWrapperForObject(event.objectReferenceParameter));
    WriteField(object, size, fields[4], &event.floatParameter, sizeof(float));
    WriteField(object, size, fields[5], &event.intParameter, sizeof(int32_t));
    WriteField(object, size, fields[6], &event.messageOptions, sizeof(int32_t));
    // A legacy state takes precedence when both sources are set.
    const int32_t source = event.sourceState != nullptr     ? kEventSourceLegacy
                           : event.sourceClipInfo != nullptr ? kEventSourceAnimator
                                                             : kEventSourceNone;
    WriteField(object, size, fields[7], &source, sizeof(source));
    // No legacy animation states exist: the state sender stays null.
    if (event.sourceStateInfo != nullptr)
        WriteField(object, size, fields[9], event.sourceStateInfo,
                   std::min(sizeof(AnimatorStateInfo), ValueSizeOf(fields[9])));
    if (event.sourceClipInfo != nullptr)
    {
        // Works on a copy, so clearing the ID leaves the caller's clip info as it was.
        AnimatorClipInfo clipInfo = *event.sourceClipInfo;
        // An ID that no longer resolves to an object is passed to the script as none.
        if (Object::IDToPointer(clipInfo.m_ClipInstanceID) == nullptr)
            clipInfo.m_ClipInstanceID = kInstanceIDNone;
        // The smaller of the native and managed sizes is copied, so a difference between the two
        // structs cannot overrun either.
        WriteField(object, size, fields[10], &clipInfo, std::min(sizeof(AnimatorClipInfo), ValueSizeOf(fields[10])));
    }
    return object;
}

// The managed class an object's wrapper has: a script component's script
// class, else the class registered for its class ID.
ManagedClass* ManagedClassOfObject(Object& object)
{
    if (object.GetClassID() == CLASS_MonoBehaviour)
        return static_cast<MonoBehaviour&>(object).GetManagedClass();
    return GetManagedClassForClassID(object.GetClassID());
}

// Fills the argument of a one-parameter method; false when the parameter
// class cannot take the event.
bool AddEventArgument(ScriptingArgumentList& arguments, ManagedClass* parameter, const AnimationEvent& event)
{
    const ScriptingManager* manager = GetScriptingManagerPtr();
    if (parameter == nullptr || manager == nullptr)
        return false;
    const CommonManagedClasses& common = manager->GetCommonClasses();
    // The basic types are compared for identity, so a double parameter does not take the float
    // value and ends up refused.
    if (parameter == common.single)
    {
        arguments.AddFloat(event.floatParameter);
        return true;
    }
    if (parameter == common.int32)
    {
        arguments.AddInt(event.intParameter);
        return true;
    }
    if (parameter == common.string)
    {
        arguments.AddCString(event.data.c_str());
        return true;
    }
    ManagedClass* eventClass = AnimationScriptClassTable::Class(AnimationScriptClasses::kAnimationEvent);
    if (eventClass != nullptr && parameter == eventClass)
    {
        // Built anew for each call, so a handler that changes its event object does not affect the
        // next component's.
        ManagedObject* managedEvent = MakeManagedEvent(eventClass, event);
        if (managedEvent == nullptr)
            return false;
        arguments.AddObject(managedEvent);
        return true;
    }
    ManagedClass* engineObject = GetCoreManagedClasses().object;
    if (engineObject != nullptr && ManagedClassDerivesFrom(parameter, engineObject))
    {
        Object* referenced = event.objectReferenceParameter;
        // With no class to check, null is accepted for any parameter derived from the engine's
        // object class.
        if (referenced == nullptr)
        {
            arguments.AddObject(nullptr);
            return true;
        }
        ManagedClass* referencedClass = ManagedClassOfObject(*referenced);
        // The referenced object must fit the parameter: a texture offered to a sprite parameter
        // falls through and is refused.
        if (referencedClass != nullptr && ManagedClassDerivesFrom(referencedClass, parameter))
        {
            arguments.AddObject(ManagedWrapperForObject(referenced));
            return true;
        }
    }
    // Tested after the exact matches; any enum class takes the event's int parameter.
    if (ManagedClassIsEnum(parameter))
    {
        arguments.AddEnum(event.intParameter);
        return true;
    }
    return false;
}

void CallOnBehaviour(MonoBehaviour& behaviour, ManagedMethod* method, ManagedObject* instance, AnimationEvent& event)
{
    ScriptingInvocation invocation(instance, method);
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logException = true;
    const int parameterCount = ManagedMethodParameterCount(method);
    // A method without parameters is called with no argument, and one with two or more stays
    // refused.
    bool accepted = parameterCount == 0;
    if (parameterCount == 1)
        accepted = AddEventArgument(invocation.arguments, ManagedClassFromType(ManagedMethodGetParameterType(method, 0)),
                                    event);
    if (!accepted)
    {
        LogFormat(kLogModeError, behaviour.GetInstanceID(), kEventCallError, ManagedMethodGetName(method),
                  behaviour.GetScriptClassName().c_str());
        return;
    }
    // The earlier state is put back rather than cleared, so an event dispatched from inside a
    // handler does not lift the block while the outer handler is still running.
    const bool wasBlocked = IsImmediateDestroyBlocked();
    SetImmediateDestroyBlocked(true);
    ManagedObject* returned = invocation.Invoke(nullptr);
    SetImmediateDestroyBlocked(wasBlocked);
    // A handler that returns an object, as an iterator method does, has it handed on to be started
    // as a coroutine.
    if (returned != nullptr)
        behaviour.StartCoroutineFromEnumerator(method, returned);
}
}  // namespace

bool DispatchAnimationEvent(AnimationEvent& event, Object* animator, void* legacyState, AnimatorStateInfo* stateInfo,
                            AnimatorClipInfo* clipInfo)
{
    // The class check has to come before the cast to Component below.
    if (animator == nullptr || !ClassRegistry::IsDerivedFrom(animator->GetClassID(), CLASS_Component))
        return false;
    GameObject* gameObject = static_cast<Component*>(animator)->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    // A handler may add components: the list is read afresh at every step.
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != CLASS_MonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(i));
        ManagedMethod* method = FindInstanceMethodCached(behaviour.GetManagedClass(), event.functionName.c_str());
        ManagedObject* instance = behaviour.GetInstance();
        // A component without the method, or without a managed instance, is passed over silently.
        // The loop does not stop at the first receiver, so each component that has the method is
        // called.
        if (method == nullptr || instance == nullptr)
            continue;
        // Set again for each receiver and cleared after it, so the event keeps no pointer to the
        // caller's state or clip info once dispatch returns.
        event.sourceState = legacyState;
        event.sourceStateInfo = stateInfo;
        event.sourceClipInfo = clipInfo;
        CallOnBehaviour(behaviour, method, instance, event);
        event.sourceState = nullptr;
        event.sourceStateInfo = nullptr;
        event.sourceClipInfo = nullptr;
    }
    // True means the game object was active and its components were visited, even if none had the
    // method or the call was refused.
    return true;
}
