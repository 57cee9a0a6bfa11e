/*
 * Implements events that call listeners, some stored with the event and some added at run time,
 * and describes these classes to the managed runtime. An event turns its stored listeners into
 * calls on the first invocation after it is built or deserialized; its call list then copies
 * stored and runtime calls into one prepared list and invokes each in turn. One dirty flag on the
 * event and one on the call list delay this work until it is needed, so code that edits a list
 * directly must set the list's flag. Arguments travel boxed in an array the event keeps and
 * refills.
 */
#include "ScriptingAPI/SerializedEvents.h"

#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "Kits/BaseLib/Reflection.h"
#include "Kits/BaseLib/TypeNames.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace QuarnEngine
{
namespace Events
{
namespace
{
const char* const kEventNamespace = "QuarnEngine.Events";

// The cast is unchecked, so T has to agree with elementClass: a wrong pair gives an array whose
// Data() is read with the wrong element type.
template<class T>
ManagedArrayOf<T>* NewArray(ManagedClass* elementClass, int32_t length)
{
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(elementClass, length));
}
// {0} is filled with the type that arrived and {1} with the type the parameter has; CheckArgument
// passes them in that order.
const char* const kWrongArgumentFormat = "The argument is of the wrong type: {0} where {1} was expected.";

// The type argument at index of the first generic instance of count
// arguments in the class chain (a closed form or a script's class derived
// from one); null when there is none.
ManagedClass* GenericArgumentOf(const ManagedClass* klass, int32_t index, uint32_t count)
{
    for (const ManagedClass* current = klass; current != nullptr; current = current->parent)
    {
        // Comparing the argument count steps over generic classes of another arity. For a script
        // class derived from SerializedEvent`1 over String, index 0 and count 1 fail on the script
        // class itself, match on its parent and give String.
        if (current->genericDefinition != nullptr && current->genericArgumentCount == count)
            return current->genericArguments[index];
    }
    return nullptr;
}

// The class a type parameter stands for in the object's closed form:
// value types are their own class; reference types come from the runtime
// class, since instances over reference classes share one implementation.
template<class T>
ManagedClass* ArgumentClass(const ManagedObject* self, int32_t index, uint32_t count)
{
    // An event over String and one over a script class both run the ManagedObject* code, so T
    // alone can't tell them apart. Value types have an implementation of their own, and T already
    // names their class.
    if constexpr (mr::detail::kIsManagedReference<T>)
    {
        if (ManagedClass* klass = GenericArgumentOf(self->klass, index, count))
            return klass;
        // Reached when no class in the chain is a generic instance with this many arguments. The
        // parameter then counts as the class T itself points to, which for the shared form is the
        // root object class.
        return mr::ClassOf<std::remove_cv_t<std::remove_pointer_t<T>>>();
    }
    else
        return mr::ClassOf<T>();
}

// The comma fold fills out from left to right, and out must have room for sizeof...(A) entries.
// The full count goes along with each index because GenericArgumentOf uses it to recognise the
// right ancestor.
template<class... A, size_t... I>
void ArgumentClasses(const ManagedObject* self, ManagedClass** out, std::index_sequence<I...>)
{
    ((out[I] = ArgumentClass<A>(self, static_cast<int32_t>(I), sizeof...(A))), ...);
}

// The closed class of a generic definition over the classes: the
// registered instance when it matches, else the one made on request.
ManagedClass* ClosedClass(ManagedClass* registered, ManagedClass* const* arguments, uint32_t count)
{
    // Every argument has to be the identical class. For int32_t the registered form matches and is
    // returned; for a String event the registered form is over the root object class, so the loop
    // stops at index 0 and an instance over String is requested.
    bool same = registered != nullptr && registered->genericArgumentCount == count;
    for (uint32_t i = 0; same && i < count; ++i)
        same = registered->genericArguments[i] == arguments[i];
    if (same)
        return registered;
    // The registered instance serves here only as the way to its open definition, which is then
    // closed over the wanted classes.
    ManagedClass* definition = registered != nullptr ? registered->genericDefinition : nullptr;
    ManagedClass* made = mr::ClassInflateGeneric(definition, arguments, static_cast<int>(count));
    // Null means the runtime has no such instance to offer. Raising here names the cause, where
    // otherwise the caller would go on to create an object of a null class.
    if (made == nullptr)
        mr::RaiseNamed("System", "NotSupportedException", "The generic instance over these type arguments was not compiled ahead of time.");
    return made;
}

template<class... A>
ManagedClass* ClosedActionClass(const ManagedObject* self)
{
    // An array of length zero is not valid C++, so this helper needs at least one type argument.
    // The parameterless event and call use their own classes and never come here.
    ManagedClass* arguments[sizeof...(A)];
    ArgumentClasses<A...>(self, arguments, std::index_sequence_for<A...>{});
    return ClosedClass(mr::ClassOf<EventActionOf<A...>>(), arguments, sizeof...(A));
}

// Self may be an event or a call, because only the type arguments in its class chain are read. An
// event uses this to create calls that carry its own argument classes, which the calls later read
// back to check what they receive.
template<class... A>
ManagedClass* ClosedCallClass(const ManagedObject* self)
{
    ManagedClass* arguments[sizeof...(A)];
    ArgumentClasses<A...>(self, arguments, std::index_sequence_for<A...>{});
    return ClosedClass(mr::ClassOf<ListenerCallOf<A...>>(), arguments, sizeof...(A));
}

// A checked element converted to its parameter type: value types unboxed
// (null raises NullReferenceException), references as they are.
template<class T>
T ConvertArgument(ManagedObject* element)
{
    if constexpr (mr::detail::kIsManagedReference<T>)
        return static_cast<T>(element);
    else
    {
        // A null reference passes CheckArgument, so this is where a missing value for a value type
        // is caught. The raise does not return, which keeps ObjectUnbox from seeing null.
        if (element == nullptr)
            mr::RaiseNullReference();
        T value;
        // Copies sizeof(T) bytes out of the box without looking at its class. That relies on
        // CheckArgument having matched the element against the parameter's class beforehand.
        memcpy(&value, mr::ObjectUnbox(element), sizeof(T));
        return value;
    }
}

// A delegate of the action class for the method bound to the target.
System::Delegate* ActionFor(ManagedClass* actionClass, ManagedObject* target, MethodInfo* method)
{
    System::Delegate* made = baselib::DelegateCreateDelegate(baselib::TypeOf(actionClass), target, method);
    // Creation goes by the reflected type object and returns a plain Delegate, so the class is
    // verified before callers cast the result statically to their action type.
    if (mr::IsInstance(made, actionClass) == nullptr)
        mr::RaiseInvalidCast();
    System::Delegate* combined = mr::DelegateCombine(nullptr, made);
    if (combined != nullptr && mr::IsInstance(combined, actionClass) == nullptr)
        mr::RaiseInvalidCast();
    return combined;
}

// Wraps an action the caller already has, where ActionFor first makes one from a target and a
// method. A null result skips the class check and is returned as it is.
System::Delegate* ActionFrom(ManagedClass* actionClass, System::Delegate* action)
{
    System::Delegate* combined = mr::DelegateCombine(nullptr, action);
    if (combined != nullptr && mr::IsInstance(combined, actionClass) == nullptr)
        mr::RaiseInvalidCast();
    return combined;
}

// Matching of every call form: the delegate sits first in each.
System::Delegate* DelegateOfCall(ManagedObject* call)
{
    // Reads the reference right behind the object header without knowing the call's type
    // arguments. Every call class must therefore keep m_Delegate as its first field; a field
    // placed before it would be taken for the delegate.
    return *reinterpret_cast<System::Delegate**>(reinterpret_cast<char*>(call) + kManagedObjectHeaderSize);
}

// Serves as the Matches entry for the parameterless, typed and cached calls alike, since it needs
// only the delegate. Targets are compared by identity, so two equal but distinct objects do not
// match, while methods are compared with ObjectEquals because reflection may hand out different
// records for one method.
Bool CallMatches(ManagedObject* self, ManagedObject* target, MethodInfo* method)
{
    System::Delegate* callable = DelegateOfCall(self);
    if (callable == nullptr || method == nullptr)
        return Bool::From(false);
    if (baselib::DelegateGetTarget(callable) != target)
        return Bool::From(false);
    MethodInfo* own = baselib::DelegateGetMethod(callable);
    return Bool::From(own != nullptr && mr::ObjectEquals(own, method));
}

// A runtime call made from the same action as this one: the same target and
// the same method (a delegate over a C++ function has no method record, so
// such calls compare by the delegate's parts).
bool CallMadeFrom(ManagedObject* call, System::Delegate* action)
{
    System::Delegate* callable = DelegateOfCall(call);
    return callable != nullptr && action != nullptr && mr::DelegateEquals(callable, action);
}

// --- Parameterless call ---

void ListenerCallInvoke(ManagedObject* self, ArgumentArray*)
{
    // The argument array is ignored, so a parameterless call can stand in the list of an event
    // that has arguments. If the target is no longer alive the call does nothing and raises
    // nothing.
    ListenerCall* call = static_cast<ListenerCall*>(self);
    if (ListenerCallBase::TargetIsAlive(call->m_Delegate).IsTrue())
        call->m_Delegate->Invoke();
}

// --- Typed calls ---

template<class... A, size_t... I>
void InvokeTyped(ListenerCallOf<A...>* call, ArgumentArray* arguments, std::index_sequence<I...>)
{
    mr::CheckNull(arguments);
    constexpr int32_t count = static_cast<int32_t>(sizeof...(A));
    // Checked before any element is read, because the loops below index the array by the number of
    // parameters and not by its own length.
    if (arguments->length != count)
        mr::RaiseNamedFormat("System", "ArgumentException", "The argument array has %d elements where %d were expected.",
                             arguments->length, count);
    ManagedClass* expected[sizeof...(A)];
    // The expected classes come from the call's runtime class. For a call over String this yields
    // String and not the root object class, so an Int32 in the array is refused although the C++
    // parameter type is only ManagedObject*.
    ArgumentClasses<A...>(call, expected, std::index_sequence_for<A...>{});
    for (int32_t i = 0; i < count; ++i)
        ListenerCallBase::CheckArgument(arguments->Data()[i], expected[i]);
    // The order decides which errors show. A wrong count or type raises even when the target is
    // dead, but a null for a value type is found only during conversion, so with a dead target it
    // goes unnoticed.
    if (!ListenerCallBase::TargetIsAlive(call->m_Delegate).IsTrue())
        return;
    // Converted in order before the call.
    std::tuple<A...> values{ConvertArgument<A>(arguments->Data()[I])...};
    // The values are held in the tuple by now, so a listener that refills the same argument array
    // during the call cannot alter what this delegate was given.
    call->m_Delegate->Invoke(std::get<I>(values)...);
}

// Gives the typed call the plain signature of the table entry. The static cast holds because this
// function is installed only in the table of the call form with the same arguments.
template<class... A>
void TypedCallInvoke(ManagedObject* self, ArgumentArray* arguments)
{
    InvokeTyped(static_cast<ListenerCallOf<A...>*>(self), arguments, std::index_sequence_for<A...>{});
}

template<class T>
void CachedCallInvoke(ManagedObject* self, ArgumentArray*)
{
    // Whatever the event was invoked with is dropped, and the one-element array stored at
    // construction is passed on. An event without arguments can in this way drive a method that
    // takes one.
    CachedArgumentCall<T>* call = static_cast<CachedArgumentCall<T>*>(self);
    InvokeTyped<T>(call, call->m_Arg1, std::index_sequence<0>{});
}

// The base class is abstract, so its Invoke and Matches entries stay null and every concrete call
// form supplies both in its own table.
const ListenerCallBaseVTable kListenerCallBaseTable = {{}, nullptr, nullptr};
const ListenerCallBaseVTable kListenerCallTable = {{}, &ListenerCallInvoke, &CallMatches};
template<class... A>
const ListenerCallBaseVTable kTypedCallTable = {{}, &TypedCallInvoke<A...>, &CallMatches};
// Differs from the typed table only in Invoke, which puts the stored argument in place of the one
// passed. Matching needs no variant, as the delegate sits at the same place.
template<class T>
const ListenerCallBaseVTable kCachedCallTable = {{}, &CachedCallInvoke<T>, &CallMatches};

// --- Events ---

ManagedString* EventTypeName(const ManagedObject* self)
{
    // Uses the object's runtime class, so for a script class derived from an event the derived
    // name is written and not that of the engine's event form.
    return mr::StringFromUtf8(baselib::TypeNameOf(self->klass, baselib::TypeNameForm::kAssemblyQualified).c_str());
}

ManagedString* EventToString(ManagedObject* self)
{
    const std::string text = baselib::TypeNameOf(self->klass, baselib::TypeNameForm::kText) + " " +
                             baselib::TypeNameOf(self->klass, baselib::TypeNameForm::kFullName);
    return mr::StringFromUtf8(text.c_str());
}

// Adapters from the interface table's plain function signature to the member functions. The table
// lists them in the order before serializing, after deserializing.
void EventBeforeSerialize(ManagedObject* self) { static_cast<SerializedEventBase*>(self)->OnBeforeSerialize(); }
void EventAfterDeserialize(ManagedObject* self) { static_cast<SerializedEventBase*>(self)->OnAfterDeserialize(); }
const ISerializationCallbackReceiverVTable kEventCallbackTable = {&EventBeforeSerialize, &EventAfterDeserialize};

MethodInfo* ParameterlessFindEventMethod(ManagedObject*, ManagedString* name, ManagedObject* target)
{
    // An empty type array asks for a method without parameters. It is an array of length 0 and not
    // null.
    return SerializedEventBase::FindCompatibleMethod(target, name, NewArray<System::Type*>(mr::ClassOf<System::Type>(), 0));
}

// The result is an unattached call: it joins no list here, and whoever asked for it has to add it.
ListenerCallBase* ParameterlessCreateEventCall(ManagedObject*, Object* target, MethodInfo* method)
{
    ListenerCall* call = mr::New<ListenerCall>();
    call->ConstructFromMethod(target, method);
    return call;
}

template<class... A>
MethodInfo* TypedFindEventMethod(ManagedObject* self, ManagedString* name, ManagedObject* target)
{
    ManagedClass* classes[sizeof...(A)];
    ArgumentClasses<A...>(self, classes, std::index_sequence_for<A...>{});
    auto* types = NewArray<System::Type*>(mr::ClassOf<System::Type>(), static_cast<int32_t>(sizeof...(A)));
    // The parameter types come from the event's closed class. An event over String looks for a
    // method that takes a String, though it shares its code with all other events over one
    // reference.
    for (size_t i = 0; i < sizeof...(A); ++i)
        types->Data()[i] = baselib::TypeOf(classes[i]);
    return SerializedEventBase::FindCompatibleMethod(target, name, types);
}

template<class... A>
ListenerCallBase* TypedCreateEventCall(ManagedObject* self, Object* target, MethodInfo* method)
{
    // The object is created with the closed class and only then viewed as the C++ form. Its class
    // must be in place before ConstructFromMethod, which reads the type arguments from it to pick
    // the delegate class.
    ManagedObject* made = mr::ObjectNew(ClosedCallClass<A...>(self));
    ListenerCallOf<A...>* call = static_cast<ListenerCallOf<A...>*>(made);
    call->ConstructFromMethod(target, method);
    return call;
}

const SerializedEventBaseVTable kSerializedEventBaseTable = {{nullptr, nullptr, &EventToString}, nullptr, nullptr};
const SerializedEventBaseVTable kSerializedEventTable = {{}, &ParameterlessFindEventMethod, &ParameterlessCreateEventCall};
template<class... A>
const SerializedEventBaseVTable kTypedEventTable = {{}, &TypedFindEventMethod<A...>, &TypedCreateEventCall<A...>};

// These adapters give the runtime a constructor of one fixed signature, taking just the object.
// They run the same Construct functions that are also described as .ctor methods.
void ListenerCallListConstructor(ManagedObject* self) { static_cast<ListenerCallList*>(self)->Construct(); }
void SerializedEventConstructor(ManagedObject* self) { static_cast<SerializedEvent*>(self)->Construct(); }
template<class... A>
void TypedEventConstructor(ManagedObject* self)
{
    static_cast<SerializedEventOf<A...>*>(self)->Construct();
}

CallList* NewCallList()
{
    CallList* list = mr::New<CallList>();
    return list;
}

// The three name tables are indexed by the number of type arguments, 0 to 4. A form with five
// arguments would read past their end, so a new arity needs an entry in each table first.
const char* const kActionNames[] = {"EventAction", "EventAction`1", "EventAction`2", "EventAction`3", "EventAction`4"};
const char* const kCallNames[] = {"ListenerCall", "ListenerCall`1", "ListenerCall`2", "ListenerCall`3", "ListenerCall`4"};
const char* const kEventNames[] = {"SerializedEvent", "SerializedEvent`1", "SerializedEvent`2", "SerializedEvent`3",
                                   "SerializedEvent`4"};
}  // namespace

// ====================== Listener calls ======================

void ListenerCallBase::ConstructChecked(ManagedObject* target, MethodInfo* method)
{
    // The target is tested first, so when both are null the exception names target. A call built
    // from a method therefore needs an object, while one built from an action may have a delegate
    // without a target.
    if (target == nullptr)
        mr::RaiseArgumentNull("target");
    if (method == nullptr)
        mr::RaiseArgumentNull("method");
}

void ListenerCallBase::Invoke(ArgumentArray* arguments)
{
    // Dispatches through the table of the object's runtime class, so the call list can run
    // parameterless, typed and cached calls without telling them apart.
    mr::VTableOf<ListenerCallBaseVTable>(mr::CheckNull(this))->Invoke(this, arguments);
}

Bool ListenerCallBase::Matches(ManagedObject* target, MethodInfo* method)
{
    return mr::VTableOf<ListenerCallBaseVTable>(mr::CheckNull(this))->Matches(this, target, method);
}

Bool ListenerCallBase::TargetIsAlive(System::Delegate* callable)
{
    mr::CheckNull(callable);
    ManagedObject* target = baselib::DelegateGetTarget(callable);
    // A delegate without a target has nothing that could be destroyed and counts as alive.
    if (target == nullptr)
        return Bool::From(true);
    // Only engine objects can be destroyed while a managed reference to them remains. Any other
    // target lives as long as the delegate holds it.
    if (mr::IsInstance(target, mr::ClassOf<Object>()) == nullptr)
        return Bool::From(true);
    // The managed half of an engine object outlives its native half. A null m_CachedPtr marks that
    // state, and the listener is then skipped although the reference itself is not null.
    return Bool::From(static_cast<Object*>(target)->m_CachedPtr != nullptr);
}

void ListenerCallBase::CheckArgument(ManagedObject* argument, ManagedClass* expected)
{
    // Null is accepted for every type here. It is a valid value for a reference parameter, and for
    // a value type the later conversion raises instead.
    if (argument == nullptr || mr::IsInstance(argument, expected) != nullptr)
        return;
    // Type objects are passed as format arguments, so the text shows the types and not the value
    // that was handed over.
    ArgumentArray* parts = NewArray<ManagedObject*>(mr::ClassOf<ManagedObject>(), 2);
    parts->Data()[0] = baselib::TypeOf(argument->klass);
    parts->Data()[1] = baselib::TypeOf(expected);
    ManagedString* message = ScriptText::Format(mr::StringFromUtf8(kWrongArgumentFormat), parts);
    mr::Raise(mr::ExceptionNewByName("System", "ArgumentException", mr::StringToUtf8(message).c_str()));
}

void ListenerCall::ConstructFromMethod(Object* target, MethodInfo* method)
{
    ConstructChecked(target, method);
    m_Delegate = static_cast<EventAction*>(ActionFor(mr::ClassOf<EventAction>(), target, method));
}

void ListenerCall::ConstructFromAction(EventAction* action)
{
    m_Delegate = static_cast<EventAction*>(ActionFrom(mr::ClassOf<EventAction>(), action));
}

template<class... A>
void ListenerCallOf<A...>::ConstructFromMethod(Object* target, MethodInfo* method)
{
    ConstructChecked(target, method);
    // The delegate class is closed over the type arguments of this object's class. For a call over
    // String it is the action over String, so a method taking a String can be bound with its exact
    // parameter type.
    m_Delegate = static_cast<EventActionOf<A...>*>(ActionFor(ClosedActionClass<A...>(this), target, method));
}

template<class... A>
void ListenerCallOf<A...>::ConstructFromAction(EventActionOf<A...>* action)
{
    m_Delegate = static_cast<EventActionOf<A...>*>(ActionFrom(ClosedActionClass<A...>(this), action));
}

template<class T>
void CachedArgumentCall<T>::Construct(Object* target, MethodInfo* method, T argument)
{
    m_Arg1 = NewArray<ManagedObject*>(mr::ClassOf<ManagedObject>(), 1);
    // Named explicitly to bind the delegate the way a typed call does. The lookup of type
    // arguments also works for this class, since the cached call is itself a generic instance with
    // one argument.
    ListenerCallOf<T>::ConstructFromMethod(target, method);
    ManagedObject* boxed;
    // A reference goes into the array as it is. A value type is boxed once here, and each
    // invocation unboxes its own copy from that box.
    if constexpr (mr::detail::kIsManagedReference<T>)
        boxed = argument;
    else
        boxed = mr::ValueBox(mr::ClassOf<T>(), &argument);
    mr::ArrayStoreReferenceChecked(m_Arg1, 0, boxed);
}

// ====================== Call list ======================

void ListenerCallList::Construct()
{
    m_StoredCalls = NewCallList();
    m_RuntimeCalls = NewCallList();
    m_PreparedCalls = NewCallList();
    // Starts out true so that the first invocation fills the prepared list.
    m_NeedsUpdate = Bool::From(true);
}

void ListenerCallList::AddStoredCall(ListenerCallBase* call)
{
    // Adding touches only the source list. The prepared list, which may be in the middle of a
    // dispatch, stays as it is until the next invocation sees the flag.
    m_StoredCalls->Add(call);
    m_NeedsUpdate = Bool::From(true);
}

void ListenerCallList::AddRuntimeCall(ListenerCallBase* call)
{
    m_RuntimeCalls->Add(call);
    m_NeedsUpdate = Bool::From(true);
}

void ListenerCallList::RemoveRuntimeCalls(ManagedObject* target, MethodInfo* method)
{
    // Matching and removing are separate passes: first the matching calls are gathered while the
    // list stands still, then they are taken out. One target and method added three times is
    // removed three times, not once.
    CallList* matched = NewCallList();
    for (int32_t i = 0; i < m_RuntimeCalls->size; ++i)
    {
        ListenerCallBase* call = static_cast<ListenerCallBase*>(m_RuntimeCalls->get_Item(i));
        if (call != nullptr && call->Matches(target, method).IsTrue())
            matched->Add(call);
    }
    // Runs from the end because RemoveAt moves later entries down. With matches at 1 and 2, going
    // upwards would remove 1, shift the other match into its place and step past it.
    for (int32_t i = m_RuntimeCalls->size - 1; i >= 0; --i)
    {
        if (matched->Contains(m_RuntimeCalls->get_Item(i)).IsTrue())
            m_RuntimeCalls->RemoveAt(i);
    }
    m_NeedsUpdate = Bool::From(true);
}

void ListenerCallList::ClearRuntimeCalls()
{
    m_RuntimeCalls->Clear();
    m_NeedsUpdate = Bool::From(true);
}

void ListenerCallList::ClearStoredCalls()
{
    m_StoredCalls->Clear();
    m_NeedsUpdate = Bool::From(true);
}

// Stored calls go before runtime calls, each group in the order added: stored S1 and S2 with
// runtime R1 run as S1, S2, R1. If S1 removes R1, R1 still runs in this round unless a nested
// invocation rebuilds the list, because only the source list has changed.
void ListenerCallList::Invoke(ArgumentArray* arguments)
{
    if (m_NeedsUpdate.IsTrue())
    {
        m_PreparedCalls->Clear();
        for (int32_t i = 0; i < m_StoredCalls->size; ++i)
            m_PreparedCalls->Add(m_StoredCalls->get_Item(i));
        for (int32_t i = 0; i < m_RuntimeCalls->size; ++i)
            m_PreparedCalls->Add(m_RuntimeCalls->get_Item(i));
        // Cleared before the listeners run. A listener that adds or removes calls sets it again,
        // and that change is picked up next time; clearing it after the loop would lose the
        // change.
        m_NeedsUpdate = Bool::From(false);
    }
    // By index, the count read again at every step: a nested invocation may
    // rebuild the list in place.
    for (int32_t i = 0; i < m_PreparedCalls->size; ++i)
        static_cast<ListenerCallBase*>(m_PreparedCalls->get_Item(i))->Invoke(arguments);
}

// ====================== Events ======================

void SerializedEventBase::ConstructBase()
{
    m_Calls = mr::New<ListenerCallList>();
    m_Calls->Construct();
    m_StoredListeners = mr::New<StoredListenerGroup>();
    m_StoredListeners->Construct();
    m_TypeName = EventTypeName(this);
    // Makes the first invocation build the stored calls. They can't be built here, since the
    // listener group has only just been created and deserialized data has yet to fill it.
    m_CallsDirty = ::Bool::From(true);
}

void SerializedEventBase::AddRuntimeCall(ListenerCallBase* call) { mr::CheckNull(m_Calls)->AddRuntimeCall(call); }

// Takes out runtime calls only. Listeners stored with the event are not affected, and the same
// holds for RemoveAllListeners.
void SerializedEventBase::RemoveListener(ManagedObject* target, MethodInfo* method)
{
    mr::CheckNull(m_Calls)->RemoveRuntimeCalls(target, method);
}

void SerializedEventBase::RemoveAllListeners() { mr::CheckNull(m_Calls)->ClearRuntimeCalls(); }

void SerializedEventBase::Invoke(ArgumentArray* arguments)
{
    // Has to come first: it may add stored calls, which marks the call list for an update, and the
    // call list then includes them in the same invocation.
    BuildStoredCallsIfNeeded();
    mr::CheckNull(m_Calls)->Invoke(arguments);
}

void SerializedEventBase::OnAfterDeserialize()
{
    MarkStoredCallsDirty();
    // Overwrites the name that was just loaded with that of the actual class, so an old name in
    // the data does not last.
    m_TypeName = EventTypeName(this);
}

void SerializedEventBase::MarkStoredCallsDirty()
{
    // Drops the calls made from the previous listener data, because building only adds and would
    // otherwise leave the old calls beside the new ones. Runtime listeners are kept.
    mr::CheckNull(m_Calls)->ClearStoredCalls();
    m_CallsDirty = ::Bool::From(true);
}

void SerializedEventBase::BuildStoredCallsIfNeeded()
{
    if (!m_CallsDirty.IsTrue())
        return;
    // The event hands over itself along with the call list, as the event is what can find methods
    // and create calls of its own argument types. The work is done once and then skipped until the
    // calls are marked dirty again.
    mr::CheckNull(m_StoredListeners)->AddCallsTo(m_Calls, this);
    m_CallsDirty = ::Bool::From(false);
}

MethodInfo* SerializedEventBase::FindEventMethod(ManagedString* name, ManagedObject* target)
{
    // The answer depends on the event form: the parameterless one searches with no parameter
    // types, the typed ones with the types of their closed class.
    return mr::VTableOf<SerializedEventBaseVTable>(mr::CheckNull(this))->FindEventMethod(this, name, target);
}

ListenerCallBase* SerializedEventBase::CreateEventCall(Object* target, MethodInfo* method)
{
    return mr::VTableOf<SerializedEventBaseVTable>(mr::CheckNull(this))->CreateEventCall(this, target, method);
}

ManagedString* SerializedEventBase::ToString() { return EventToString(this); }

void SerializedEvent::Construct()
{
    ConstructBase();
    // The array has no elements and is never refilled, so one instance serves every invocation.
    m_InvokeArray = NewArray<ManagedObject*>(mr::ClassOf<ManagedObject>(), 0);
}

void SerializedEvent::AddListener(EventAction* action)
{
    ListenerCall* call = mr::New<ListenerCall>();
    call->ConstructFromAction(action);
    AddRuntimeCall(call);
}

void SerializedEvent::RemoveListener(EventAction* action)
{
    mr::CheckNull(action);
    CallList* runtime = mr::CheckNull(m_Calls)->m_RuntimeCalls;
    MethodInfo* method = baselib::DelegateGetMethod(action);
    // With a method record the action is matched by target and method, so a new delegate over the
    // same method also removes the listener. Otherwise the calls are compared by their delegates
    // below.
    if (method != nullptr)
    {
        SerializedEventBase::RemoveListener(baselib::DelegateGetTarget(action), method);
        return;
    }
    for (int32_t i = runtime->size - 1; i >= 0; --i)
    {
        if (CallMadeFrom(runtime->get_Item(i), action))
            runtime->RemoveAt(i);
    }
    // The loop edits the runtime list directly and bypasses ListenerCallList, so the flag must be
    // set by hand. Without it a removed call would stay in the prepared list and still be invoked.
    m_Calls->m_NeedsUpdate = ::Bool::From(true);
}

void SerializedEvent::Invoke() { SerializedEventBase::Invoke(m_InvokeArray); }

template<class... A>
void SerializedEventOf<A...>::Construct()
{
    ConstructBase();
    // One slot for each argument. The typed calls compare the array's length with their own
    // parameter count, so the two must stay equal.
    m_InvokeArray = NewArray<ManagedObject*>(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(sizeof...(A)));
}

template<class... A>
void SerializedEventOf<A...>::AddListener(EventActionOf<A...>* action)
{
    // Closed over this event's argument classes, so the call can check what it gets. A call of the
    // shared reference form would expect the root object class and let any reference through.
    ListenerCallOf<A...>* call = static_cast<ListenerCallOf<A...>*>(mr::ObjectNew(ClosedCallClass<A...>(this)));
    call->ConstructFromAction(action);
    AddRuntimeCall(call);
}

template<class... A>
void SerializedEventOf<A...>::RemoveListener(EventActionOf<A...>* action)
{
    mr::CheckNull(action);
    MethodInfo* method = baselib::DelegateGetMethod(action);
    if (method != nullptr)
    {
        SerializedEventBase::RemoveListener(baselib::DelegateGetTarget(action), method);
        return;
    }
    // An action over a C++ function: every call made from the same target
    // and function.
    CallList* runtime = mr::CheckNull(m_Calls)->m_RuntimeCalls;
    for (int32_t i = runtime->size - 1; i >= 0; --i)
    {
        if (CallMadeFrom(runtime->get_Item(i), action))
            runtime->RemoveAt(i);
    }
    m_Calls->m_NeedsUpdate = ::Bool::From(true);
}

template<class... A>
void SerializedEventOf<A...>::Invoke(A... arguments)
{
    int32_t index = 0;
    // Runs once for each argument from left to right, with index counting the slots. For an event
    // over int32_t and float, the boxed integer would go to slot 0 and the boxed float to slot 1.
    auto store = [&](auto value) {
        typedef decltype(value) V;
        ManagedObject* boxed;
        if constexpr (mr::detail::kIsManagedReference<V>)
            boxed = value;
        else
            boxed = mr::ValueBox(mr::ClassOf<V>(), &value);
        // The old contents are overwritten in place, so an invocation allocates boxes for value
        // types but no new array.
        mr::ArrayStoreReferenceChecked(m_InvokeArray, index++, boxed);
    };
    (store(arguments), ...);
    SerializedEventBase::Invoke(m_InvokeArray);
}

// The closed forms the engine carries.
template struct ListenerCallOf<::Bool>;
// The member templates are defined in this source file, so each form used elsewhere has to be
// instantiated here. All reference types share the ManagedObject* forms, which is why one line for
// each arity covers them.
template struct ListenerCallOf<int32_t>;
template struct ListenerCallOf<float>;
template struct ListenerCallOf<ManagedObject*>;
template struct ListenerCallOf<Color>;
template struct ListenerCallOf<Vector2>;
template struct ListenerCallOf<ManagedObject*, ManagedObject*>;
template struct ListenerCallOf<ManagedObject*, ManagedObject*, ManagedObject*>;
template struct ListenerCallOf<ManagedObject*, ManagedObject*, ManagedObject*, ManagedObject*>;
// Cached calls exist for fewer types than events do: Bool, int32_t, float and references, but not
// Color or Vector2.
template struct CachedArgumentCall<::Bool>;
template struct CachedArgumentCall<int32_t>;
template struct CachedArgumentCall<float>;
template struct CachedArgumentCall<ManagedObject*>;
template struct SerializedEventOf<::Bool>;
template struct SerializedEventOf<int32_t>;
template struct SerializedEventOf<float>;
template struct SerializedEventOf<ManagedObject*>;
template struct SerializedEventOf<Color>;
template struct SerializedEventOf<Vector2>;
template struct SerializedEventOf<ManagedObject*, ManagedObject*>;
template struct SerializedEventOf<ManagedObject*, ManagedObject*, ManagedObject*>;
template struct SerializedEventOf<ManagedObject*, ManagedObject*, ManagedObject*, ManagedObject*>;
}  // namespace Events
}  // namespace QuarnEngine

// ====================== Registration ======================

using namespace QuarnEngine;
using namespace QuarnEngine::Events;

namespace
{
// Members whose signatures name reflection's classes are described only
// when the base class library is part of the core library (a program that
// runs managed code without it still loads the assembly; its events then
// cannot resolve stored listeners).
bool ReflectionClassesRegistered()
{
    return mr::ClassOf<System::Reflection::MethodInfo>() != nullptr && mr::ClassOf<System::Type>() != nullptr;
}

// The open definition of a form of N arguments: Form<T, U, ...>.
template<template<class...> class Form, class Sequence>
struct OpenFormOf;
template<template<class...> class Form, size_t... I>
struct OpenFormOf<Form, std::index_sequence<I...>>
{
    // Replaces each type argument by the placeholder of its position. Index sequence 0, 1 gives
    // Form over GenericParameter 0 and GenericParameter 1, whatever the closed form's arguments
    // were.
    typedef Form<mr::GenericParameter<static_cast<int>(I)>...> Type;
};
// Only the number of arguments in A matters, so the forms over int32_t and over float lead to the
// same open definition. The Describe functions use this to link a closed form to its definition.
template<template<class...> class Form, class... A>
using OpenForm = typename OpenFormOf<Form, std::index_sequence_for<A...>>::Type;
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::EventAction)
{
    mr::DescribeDelegate(builder, kEventNamespace, kActionNames[0]);
}

template<class... A>
void mr::ManagedTypeInfo<EventActionOf<A...>>::Describe(ClassBuilderOf<EventActionOf<A...>>& builder)
{
    mr::DescribeDelegate(builder, kEventNamespace, kActionNames[sizeof...(A)]);
    // The fold is true only when every argument is a placeholder. Such a form is described as the
    // definition, and any other as an instance of the definition with the same arity.
    if constexpr ((detail::IsGenericParameter<A>::value && ...))
        builder.template GenericDefinition<A...>();
    else
        builder.template GenericInstanceOf<OpenForm<EventActionOf, A...>, A...>();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::ListenerCallBase)
{
    builder.Name(kEventNamespace, "ListenerCallBase").Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(&kListenerCallBaseTable);
    builder.Virtual("Invoke", &ListenerCallBaseVTable::Invoke, kMethodAttrPublic | kMethodAttrAbstract);
    // The signature of Matches names MethodInfo, so the entry can be described only when
    // reflection's classes exist. Invoke needs none of them and is always described.
    if (ReflectionClassesRegistered())
        builder.Virtual("Matches", &ListenerCallBaseVTable::Matches, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Method("TargetIsAlive", &ListenerCallBase::TargetIsAlive, kMethodAttrFamily);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::ListenerCall)
{
    builder.Name(kEventNamespace, kCallNames[0]).Base<ListenerCallBase>().Attributes(kTypeAttrPublic);
    builder.VTable(&kListenerCallTable);
    builder.Field("Delegate", &ListenerCall::m_Delegate);
    // Two constructors share the name .ctor and differ in their parameters. The one from an action
    // is always there, while the one from a method needs reflection's classes.
    builder.Method(".ctor", &ListenerCall::ConstructFromAction, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Virtual("Invoke", &ListenerCallBaseVTable::Invoke);
    if (ReflectionClassesRegistered())
    {
        builder.Method(".ctor", &ListenerCall::ConstructFromMethod, kMethodAttrPublic | kMethodAttrSpecialName);
        builder.Virtual("Matches", &ListenerCallBaseVTable::Matches);
    }
}

template<class... A>
void mr::ManagedTypeInfo<ListenerCallOf<A...>>::Describe(ClassBuilderOf<ListenerCallOf<A...>>& builder)
{
    typedef ListenerCallOf<A...> C;
    builder.Name(kEventNamespace, kCallNames[sizeof...(A)]).template Base<ListenerCallBase>().Attributes(kTypeAttrPublic);
    builder.VTable(&kTypedCallTable<A...>);
    builder.Field("Delegate", &C::m_Delegate);
    builder.Method(".ctor", &C::ConstructFromAction, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Virtual("Invoke", &ListenerCallBaseVTable::Invoke);
    if (ReflectionClassesRegistered())
    {
        builder.Method(".ctor", &C::ConstructFromMethod, kMethodAttrPublic | kMethodAttrSpecialName);
        builder.Virtual("Matches", &ListenerCallBaseVTable::Matches);
    }
    if constexpr ((detail::IsGenericParameter<A>::value && ...))
        builder.template GenericDefinition<A...>();
    else
        builder.template GenericInstanceOf<OpenForm<ListenerCallOf, A...>, A...>();
}

template<class T>
void mr::ManagedTypeInfo<CachedArgumentCall<T>>::Describe(ClassBuilderOf<CachedArgumentCall<T>>& builder)
{
    typedef CachedArgumentCall<T> C;
    builder.Name(kEventNamespace, "CachedArgumentCall`1").Attributes(kTypeAttrPublic);
    // The open form names the plain call base as its parent, whereas a closed form derives from
    // the typed call with the same argument and inherits its Delegate field.
    if constexpr (detail::IsGenericParameter<T>::value)
        builder.template Base<ListenerCallBase>();
    else
        builder.template Base<ListenerCallOf<T>>();
    builder.VTable(&kCachedCallTable<T>);
    builder.Field("m_Arg1", &C::m_Arg1);
    if (ReflectionClassesRegistered())
        builder.Method(".ctor", &C::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Virtual("Invoke", &ListenerCallBaseVTable::Invoke);
    if constexpr (detail::IsGenericParameter<T>::value)
        builder.template GenericDefinition<T>();
    else
        builder.template GenericInstanceOf<CachedArgumentCall<GenericParameter<0>>, T>();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::ListenerCallList)
{
    builder.Name(kEventNamespace, "ListenerCallList").Attributes(kTypeAttrPublic);
    builder.Constructor(&ListenerCallListConstructor);
    builder.Field("m_StoredCalls", &ListenerCallList::m_StoredCalls);
    builder.Field("m_RuntimeCalls", &ListenerCallList::m_RuntimeCalls);
    builder.Field("m_PreparedCalls", &ListenerCallList::m_PreparedCalls);
    builder.Field("m_NeedsUpdate", &ListenerCallList::m_NeedsUpdate);
    builder.Method(".ctor", &ListenerCallList::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("AddStoredCall", &ListenerCallList::AddStoredCall);
    builder.Method("AddRuntimeCall", &ListenerCallList::AddRuntimeCall);
    if (ReflectionClassesRegistered())
        builder.Method("RemoveRuntimeCalls", &ListenerCallList::RemoveRuntimeCalls);
    builder.Method("ClearRuntimeCalls", &ListenerCallList::ClearRuntimeCalls);
    builder.Method("ClearStoredCalls", &ListenerCallList::ClearStoredCalls);
    builder.Method("Invoke", &ListenerCallList::Invoke);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::SerializedEventBase)
{
    typedef SerializedEventBase E;
    builder.Name(kEventNamespace, "SerializedEventBase").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
    builder.VTable(&kSerializedEventBaseTable);
    builder.Implements<ISerializationCallbackReceiver>(&kEventCallbackTable);
    builder.Field("m_Calls", &E::m_Calls);
    // Of the four fields only this one and m_TypeName are marked for serialization. The calls and
    // the dirty flag are rebuilt from them, and the second attribute gives m_PersistentListeners
    // as an earlier name for the same data.
    builder.Field("m_StoredListeners", &E::m_StoredListeners)
        .Attribute<SerializeField>()
        .Attribute<Serialization::FormerlySerializedAsAttribute>("m_PersistentListeners");
    builder.Field("m_TypeName", &E::m_TypeName).Attribute<SerializeField>();
    builder.Field("m_CallsDirty", &E::m_CallsDirty);
    builder.Virtual("ToString", &mr::ObjectVTable::ToString);
    builder.Method("AddCall", &E::AddRuntimeCall, kMethodAttrFamily);
    builder.Method("RemoveAllListeners", &E::RemoveAllListeners);
    builder.Method("Invoke", static_cast<void (E::*)(ArgumentArray*)>(&E::Invoke), kMethodAttrFamily);
    builder.Method("OnBeforeSerialize", &E::OnBeforeSerialize, kMethodAttrPrivate);
    builder.Method("OnAfterDeserialize", &E::OnAfterDeserialize, kMethodAttrPrivate);
    if (ReflectionClassesRegistered())
    {
        // Abstract on the base, whose table holds null for both entries. The concrete event forms
        // describe the same two entries again without the abstract flag.
        builder.Virtual("FindEventMethod", &SerializedEventBaseVTable::FindEventMethod, kMethodAttrFamily | kMethodAttrAbstract);
        builder.Virtual("CreateEventCall", &SerializedEventBaseVTable::CreateEventCall, kMethodAttrFamily | kMethodAttrAbstract);
        builder.Method("RemoveListener", static_cast<void (E::*)(ManagedObject*, MethodInfo*)>(&E::RemoveListener), kMethodAttrFamily);
        builder.Method("FindCompatibleMethod", &E::FindCompatibleMethod, kMethodAttrPublic);
        builder.Method("CreateObjectArgumentCall", &E::CreateObjectArgumentCall, kMethodAttrPublic);
    }
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::SerializedEvent)
{
    builder.Name(kEventNamespace, kEventNames[0]).Base<SerializedEventBase>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.VTable(&kSerializedEventTable);
    builder.Constructor(&SerializedEventConstructor);
    builder.Field("m_InvokeArray", &SerializedEvent::m_InvokeArray);
    builder.Method(".ctor", &SerializedEvent::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("AddListener", &SerializedEvent::AddListener);
    builder.Method("RemoveListener", &SerializedEvent::RemoveListener);
    builder.Method("Invoke", &SerializedEvent::Invoke);
    if (ReflectionClassesRegistered())
    {
        builder.Virtual("FindEventMethod", &SerializedEventBaseVTable::FindEventMethod, kMethodAttrFamily);
        builder.Virtual("CreateEventCall", &SerializedEventBaseVTable::CreateEventCall, kMethodAttrFamily);
    }
}

template<class... A>
void mr::ManagedTypeInfo<SerializedEventOf<A...>>::Describe(ClassBuilderOf<SerializedEventOf<A...>>& builder)
{
    typedef SerializedEventOf<A...> E;
    builder.Name(kEventNamespace, kEventNames[sizeof...(A)])
        .template Base<SerializedEventBase>()
        .Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.VTable(&kTypedEventTable<A...>);
    // The wrapper is instantiated for the same arguments as the class, so the array it creates has
    // the length this form's calls expect.
    builder.Constructor(&TypedEventConstructor<A...>);
    builder.Field("m_InvokeArray", &E::m_InvokeArray);
    builder.Method(".ctor", &E::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("AddListener", &E::AddListener);
    builder.Method("RemoveListener", &E::RemoveListener);
    builder.Method("Invoke", &E::Invoke);
    if (ReflectionClassesRegistered())
    {
        builder.Virtual("FindEventMethod", &SerializedEventBaseVTable::FindEventMethod, kMethodAttrFamily);
        builder.Virtual("CreateEventCall", &SerializedEventBaseVTable::CreateEventCall, kMethodAttrFamily);
    }
    if constexpr ((detail::IsGenericParameter<A>::value && ...))
        builder.template GenericDefinition<A...>();
    else
        builder.template GenericInstanceOf<OpenForm<SerializedEventOf, A...>, A...>();
}

namespace quarnapi
{
namespace
{
typedef mr::GenericParameter<0> P0;
typedef ManagedObject* Ref;

// Registers the action, the call and the event of one argument list together. An event needs the
// other two to resolve its closed action and call classes, so they belong to one step.
template<class... A>
void AddForm(mr::AssemblyBuilder& assembly)
{
    assembly.Add<EventActionOf<A...>>();
    assembly.Add<ListenerCallOf<A...>>();
    assembly.Add<SerializedEventOf<A...>>();
}
}  // namespace

void AddSerializedEventClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<EventAction>();
    assembly.Add<ListenerCallBase>();
    assembly.Add<ListenerCall>();
    assembly.Add<ListenerCallList>();
    assembly.Add<SerializedEventBase>();
    assembly.Add<SerializedEvent>();
    // Within each arity the form over placeholders is added ahead of the closed forms that refer
    // to it as their definition. Keep that order when adding a type.
    AddForm<P0>(assembly);
    AddForm<::Bool>(assembly);
    AddForm<int32_t>(assembly);
    AddForm<float>(assembly);
    AddForm<Ref>(assembly);
    AddForm<Color>(assembly);
    AddForm<Vector2>(assembly);
    AddForm<P0, mr::GenericParameter<1>>(assembly);
    AddForm<P0, mr::GenericParameter<1>, mr::GenericParameter<2>>(assembly);
    AddForm<P0, mr::GenericParameter<1>, mr::GenericParameter<2>, mr::GenericParameter<3>>(assembly);
    // With two to four arguments the only closed forms are those over references. An event with a
    // value type among several arguments would need its own line here and its own instantiations
    // above.
    AddForm<Ref, Ref>(assembly);
    AddForm<Ref, Ref, Ref>(assembly);
    AddForm<Ref, Ref, Ref, Ref>(assembly);
    assembly.Add<System::Collections::Generic::List<StoredListener*>>();
    // Cached calls are added one by one because AddForm does not cover them. The types match the
    // explicit instantiations above, plus the open definition.
    assembly.Add<CachedArgumentCall<P0>>();
    assembly.Add<CachedArgumentCall<::Bool>>();
    assembly.Add<CachedArgumentCall<int32_t>>();
    assembly.Add<CachedArgumentCall<float>>();
    assembly.Add<CachedArgumentCall<Ref>>();
    AddStoredListenerClasses(assembly);
}
}
