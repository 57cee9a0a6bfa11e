// Serializable events: fields of scripts and UI controls that hold stored
// listeners (from scene data, StoredListeners.cpp) and runtime listeners
// (added by scripts as EventAction callable objects).
//
// Invoking an event calls its usable stored listeners, then its runtime
// listeners, each group in the order added. The stored listeners are turned
// into listener calls through reflection at the first invocation after the
// event was made or read, and kept until the next read. The list an
// invocation walks (stored calls, then runtime calls) is rebuilt only at the
// start of an invocation that follows a change; the walk goes by index and
// reads the count again at every step, so a listener added during an
// invocation runs from the next one on, one removed still runs in this one,
// and a nested invocation that rebuilds the list lets the outer walk go on
// over the rebuilt list. The argument array of an event is made once and
// shared by all its invocations.
//
// A listener whose target is an engine object that has been destroyed is
// skipped without a message. An exception of a listener, of an argument
// check or of a conversion ends the invocation and reaches its caller.
//
// Managed names (namespace QuarnEngine.Events): EventAction, EventAction`1
// to `4; ListenerCallBase, ListenerCall, ListenerCall`1 to `4,
// CachedArgumentCall`1; ListenerCallList; SerializedEventBase,
// SerializedEvent, SerializedEvent`1 to `4; StoredArgument, StoredListener,
// StoredListenerGroup, StoredListenerMode, StoredListenerState. The C++
// templates of the generic forms are the ...Of<A...> structs below; closed
// instances over value types are registered one by one (bool, int, float,
// Color, Vector2), and instances over other reference classes are made on
// request and share the instance over System.Object.
#pragma once

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedGenericParameters.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
namespace Events
{
typedef System::Reflection::MethodInfo MethodInfo;
typedef System::Collections::Generic::List<ManagedObject*> CallList;
typedef ManagedArrayOf<ManagedObject*> ArgumentArray;

// --- Callable forms ---

struct EventAction : mr::DelegateOf<void> {};
template<class... A>
struct EventActionOf : mr::DelegateOf<void, A...>
{
    static constexpr bool kManagedGenericInstance = true;
};

// --- Listener calls ---

struct ListenerCallBase : ManagedObject
{
    // From a target and a method: ArgumentNullException "target", then
    // "method", for a null one.
    void ConstructChecked(ManagedObject* target, MethodInfo* method);
    // Through the class's function table.
    void Invoke(ArgumentArray* arguments);
    Bool Matches(ManagedObject* target, MethodInfo* method);

    // A null delegate raises NullReferenceException. Alive: no target, a
    // target that is not an engine object, or an engine object that is not
    // null under the engine's rule.
    static Bool TargetIsAlive(System::Delegate* callable);
    // A null argument or one of the expected class passes; any other raises
    // ArgumentException naming both classes.
    static void CheckArgument(ManagedObject* argument, ManagedClass* expected);
    template<class T>
    static void CheckArgumentType(ManagedObject* argument)
    {
        CheckArgument(argument, mr::ClassOf<T>());
    }
};
struct ListenerCallBaseVTable : mr::ObjectVTable
{
    void (*Invoke)(ManagedObject* self, ArgumentArray* arguments);
    Bool (*Matches)(ManagedObject* self, ManagedObject* target, MethodInfo* method);
};

// The parameterless call.
struct ListenerCall : ListenerCallBase
{
    EventAction* m_Delegate;

    void ConstructFromMethod(Object* target, MethodInfo* method);
    void ConstructFromAction(EventAction* action);
};

// The calls of one to four arguments.
template<class... A>
struct ListenerCallOf : ListenerCallBase
{
    static constexpr bool kManagedGenericInstance = true;
    EventActionOf<A...>* m_Delegate;

    void ConstructFromMethod(Object* target, MethodInfo* method);
    void ConstructFromAction(EventActionOf<A...>* action);
};

// A call of one argument that holds its stored argument (boxed for value
// types) and ignores the event's arguments.
template<class T>
struct CachedArgumentCall : ListenerCallOf<T>
{
    ArgumentArray* m_Arg1;

    void Construct(Object* target, MethodInfo* method, T argument);
};

// --- The call list ---

struct ListenerCallList : ManagedObject
{
    CallList* m_StoredCalls;
    CallList* m_RuntimeCalls;
    CallList* m_PreparedCalls;
    Bool m_NeedsUpdate;

    void Construct();
    void AddStoredCall(ListenerCallBase* call);
    void AddRuntimeCall(ListenerCallBase* call);
    // Every runtime call that matches the target and the method.
    void RemoveRuntimeCalls(ManagedObject* target, MethodInfo* method);
    void ClearRuntimeCalls();
    void ClearStoredCalls();
    void Invoke(ArgumentArray* arguments);
};

// --- Stored listeners (StoredListeners.cpp) ---

enum class StoredListenerMode : int32_t
{
    EventDefined = 0,
    Void = 1,
    Object = 2,
    Int = 3,
    Float = 4,
    String = 5,
    Bool = 6,
};

enum class StoredListenerState : int32_t
{
    Off = 0,
    EditorAndRuntime = 1,
    RuntimeOnly = 2,
};

struct StoredArgument : ManagedObject
{
    QuarnEngine::Object* m_ObjectArgument;
    ManagedString* m_ObjectArgumentTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    ManagedString* m_StringArgument;
    ::Bool m_BoolArgument;

    // Cuts the version, culture and public-key-token parts off the type
    // name, keeping the class name and the assembly's simple name.
    void TrimTypeName();
    static ManagedString* TrimmedTypeName(ManagedString* name);
};

struct SerializedEventBase;
struct StoredListener : ManagedObject
{
    QuarnEngine::Object* m_Target;
    ManagedString* m_MethodName;
    StoredListenerMode m_Mode;
    StoredArgument* m_Arguments;
    StoredListenerState m_CallState;

    void Construct();
    Bool IsUsable();
    // The call of this listener for the event, or null.
    ListenerCallBase* CreateRuntimeCall(SerializedEventBase* event);
};

struct StoredListenerGroup : ManagedObject
{
    System::Collections::Generic::List<StoredListener*>* m_Calls;

    void Construct();
    void AddCallsTo(ListenerCallList* calls, SerializedEventBase* event);
};

// --- Events ---

struct SerializedEventBase : ManagedObject
{
    ListenerCallList* m_Calls;
    StoredListenerGroup* m_StoredListeners;
    ManagedString* m_TypeName;
    ::Bool m_CallsDirty;

    void ConstructBase();
    void AddRuntimeCall(ListenerCallBase* call);
    void RemoveListener(ManagedObject* target, MethodInfo* method);
    void RemoveAllListeners();
    void Invoke(ArgumentArray* arguments);
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
    void MarkStoredCallsDirty();
    void BuildStoredCallsIfNeeded();
    // Through the class's function table.
    MethodInfo* FindEventMethod(ManagedString* name, ManagedObject* target);
    ListenerCallBase* CreateEventCall(Object* target, MethodInfo* method);

    MethodInfo* ResolveMethod(StoredListener* listener);
    MethodInfo* ResolveMethod(ManagedString* name, Object* target, StoredListenerMode mode, System::Type* argumentType);
    // An instance method of the target's class or a base below
    // System.Object whose parameters are exactly these types, public or
    // not; never a static method or a constructor. A found method whose
    // parameters differ from the types in being primitive is rejected and
    // the walk goes on.
    static MethodInfo* FindCompatibleMethod(ManagedObject* target, ManagedString* name, ManagedArrayOf<System::Type*>* types);
    static ListenerCallBase* CreateObjectArgumentCall(Object* target, MethodInfo* method, StoredArgument* arguments);
    // The class a stored type name stands for: looked up in the engine's
    // assembly, then as stored, else QuarnEngine.Object.
    static System::Type* ResolveArgumentType(ManagedString* typeName);

    ManagedString* ToString();
};
struct SerializedEventBaseVTable : mr::ObjectVTable
{
    MethodInfo* (*FindEventMethod)(ManagedObject* self, ManagedString* name, ManagedObject* target);
    ListenerCallBase* (*CreateEventCall)(ManagedObject* self, Object* target, MethodInfo* method);
};

// The parameterless event.
struct SerializedEvent : SerializedEventBase
{
    ArgumentArray* m_InvokeArray;

    void Construct();
    void AddListener(EventAction* action);
    void RemoveListener(EventAction* action);
    void Invoke();
};

// The events of one to four arguments. A script's event field is of a
// serializable class derived from a closed form; its constructor runs the
// form's Construct.
template<class... A>
struct SerializedEventOf : SerializedEventBase
{
    static constexpr bool kManagedGenericInstance = true;
    ArgumentArray* m_InvokeArray;

    void Construct();
    void AddListener(EventActionOf<A...>* action);
    void RemoveListener(EventActionOf<A...>* action);
    void Invoke(A... arguments);
};
}  // namespace Events
}  // namespace QuarnEngine

namespace quarnapi
{
// Adds the serializable event classes (after AddCoreClasses and
// AddMathClasses).
void AddSerializedEventClasses(mr::AssemblyBuilder& assembly);
// The stored listener records (StoredListeners.cpp).
void AddStoredListenerClasses(mr::AssemblyBuilder& assembly);
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::EventAction);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::ListenerCallBase);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::ListenerCall);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::ListenerCallList);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::StoredListenerMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::StoredListenerState);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::StoredArgument);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::StoredListener);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::StoredListenerGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::SerializedEventBase);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::SerializedEvent);

namespace mr
{
template<class... A>
struct ManagedTypeInfo<QuarnEngine::Events::EventActionOf<A...>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::Events::EventActionOf<A...>>& builder);
};
template<class... A>
struct ManagedTypeInfo<QuarnEngine::Events::ListenerCallOf<A...>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::Events::ListenerCallOf<A...>>& builder);
};
template<class T>
struct ManagedTypeInfo<QuarnEngine::Events::CachedArgumentCall<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::Events::CachedArgumentCall<T>>& builder);
};
template<class... A>
struct ManagedTypeInfo<QuarnEngine::Events::SerializedEventOf<A...>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::Events::SerializedEventOf<A...>>& builder);
};
}
