/*
 * Connects script coroutines to the engine in both directions. Start and stop requests on
 * MonoBehaviour pass through free functions that look up a native function by its full managed
 * signature and call it. Coming back, the engine steps an iterator or calls a method by name
 * through the two SetupCoroutine helpers. Wait instructions are iterators whose MoveNext asks a
 * virtual KeepWaiting, so the same stepping path drives them. The type definitions at the end fill
 * in the tables this dispatch reads, and AddCoroutineClasses registers the members and classes.
 */
#include "ScriptingAPI/Coroutines.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;
typedef System::Collections::IEnumerator IEnumerator;

namespace
{
// The native functions' shapes, as the engine declares them.
typedef Coroutine* StartAutoCall(MonoBehaviour* self, IEnumerator* routine);
// Serves both by-name starts; the one without a value passes null for it.
typedef Coroutine* StartByNameCall(MonoBehaviour* self, ManagedString* methodName, ManagedObject* value);
typedef void StopByNameCall(MonoBehaviour* self, ManagedString* methodName);
typedef void StopEnumeratorCall(MonoBehaviour* self, IEnumerator* routine);
typedef void StopCoroutineCall(MonoBehaviour* self, Coroutine* routine);
typedef void StopAllCall(MonoBehaviour* self);
typedef float RealtimeCall();

// Asks the engine on each call and caches nothing, so two calls in one wait can give different
// times.
float RealtimeSinceStartup()
{
    return quarnapi::InternalCall<"QuarnEngine.Time::get_realtimeSinceStartup()", RealtimeCall>()();
}

// --- CustomWaitInstruction as an IEnumerator ---

Bool YieldMoveNext(ManagedObject* self)
{
    // The interface table holds plain functions taking a ManagedObject, so these adapters cast to
    // the concrete type. static_cast checks nothing at run time: the table may only be attached to
    // CustomWaitInstruction and classes derived from it.
    return static_cast<CustomWaitInstruction*>(self)->MoveNext();
}
ManagedObject* YieldCurrent(ManagedObject* self)
{
    return static_cast<CustomWaitInstruction*>(self)->get_Current();
}
void YieldReset(ManagedObject* self)
{
    static_cast<CustomWaitInstruction*>(self)->Reset();
}
// Entries are positional and must keep the order of IEnumeratorVTable's members. Derived classes
// need no table of their own, because MoveNext reaches their behaviour through the KeepWaiting
// slot.
const System::Collections::IEnumeratorVTable kYieldEnumeratorTable = {&YieldMoveNext, &YieldCurrent, &YieldReset};
// The empty braces stand for the inherited ObjectVTable part. The null slot marks KeepWaiting as
// abstract, and get_KeepWaiting tests for it before calling.
const CustomWaitInstructionVTable kCustomWaitInstructionTable = {{}, nullptr};

Bool RealtimeWaitKeepWaiting(ManagedObject* self)
{
    return static_cast<RealtimeWait*>(self)->IsWaiting();
}
// Filling the slot is all a concrete wait has to do to take part in MoveNext.
const CustomWaitInstructionVTable kRealtimeWaitTable = {{}, &RealtimeWaitKeepWaiting};

// The members MonoBehaviour gains here, as free functions taking the object
// first (the struct is CoreClasses.h's).
Coroutine* StartCoroutineEnumerator(MonoBehaviour* self, IEnumerator* routine)
{
    // The template argument is the lookup key and the second argument the function's C++ shape.
    // The two must agree, since the compiler cannot check the text against the typedef.
    return quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)", StartAutoCall>()(
        self, routine);
}
Coroutine* StartCoroutineName(MonoBehaviour* self, ManagedString* methodName)
{
    // Uses the same native entry as the overload with a value, so a missing value and an explicit
    // null look alike to the engine.
    return quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)", StartByNameCall>()(
        self, methodName, nullptr);
}
Coroutine* StartCoroutineNameValue(MonoBehaviour* self, ManagedString* methodName, ManagedObject* value)
{
    return quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)", StartByNameCall>()(
        self, methodName, value);
}
void StopCoroutineName(MonoBehaviour* self, ManagedString* methodName)
{
    quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::StopCoroutine(System.String)", StopByNameCall>()(self, methodName);
}
void StopCoroutineEnumerator(MonoBehaviour* self, IEnumerator* routine)
{
    // An iterator and a Coroutine handle stop through different native entries, so the static type
    // of the argument decides which one is called.
    quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)",
                           StopEnumeratorCall>()(self, routine);
}
void StopCoroutineHandle(MonoBehaviour* self, Coroutine* routine)
{
    quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::StopCoroutine_Auto(QuarnEngine.Coroutine)", StopCoroutineCall>()(self, routine);
}
void StopAllCoroutinesOf(MonoBehaviour* self)
{
    quarnapi::InternalCall<"QuarnEngine.MonoBehaviour::StopAllCoroutines()", StopAllCall>()(self);
}
}  // namespace

// --- MonoBehaviour ---

Coroutine* MonoBehaviour::StartCoroutine(IEnumerator* routine)
{
    return StartCoroutineEnumerator(this, routine);
}
Coroutine* MonoBehaviour::StartCoroutine(ManagedString* methodName)
{
    return StartCoroutineName(this, methodName);
}
Coroutine* MonoBehaviour::StartCoroutine(ManagedString* methodName, ManagedObject* value)
{
    return StartCoroutineNameValue(this, methodName, value);
}
void MonoBehaviour::StopCoroutine(ManagedString* methodName)
{
    StopCoroutineName(this, methodName);
}
void MonoBehaviour::StopCoroutine(IEnumerator* routine)
{
    StopCoroutineEnumerator(this, routine);
}
void MonoBehaviour::StopCoroutine(Coroutine* routine)
{
    StopCoroutineHandle(this, routine);
}
void MonoBehaviour::StopAllCoroutines()
{
    StopAllCoroutinesOf(this);
}

// --- CustomWaitInstruction and RealtimeWait ---

Bool CustomWaitInstruction::get_KeepWaiting()
{
    // The table comes from the object's runtime class, so a call through a CustomWaitInstruction
    // pointer still reaches the derived wait. For a RealtimeWait the path is
    // RealtimeWaitKeepWaiting, then IsWaiting.
    const CustomWaitInstructionVTable* table = mr::VTableOf<CustomWaitInstructionVTable>(this);
    if (table == nullptr || table->get_KeepWaiting == nullptr)
        mr::RaiseNamed("System", "NotImplementedException", "The yield instruction has no KeepWaiting.");
    return table->get_KeepWaiting(this);
}

Bool CustomWaitInstruction::MoveNext()
{
    // True means the iterator has another step, which here means keep waiting; the first false
    // ends it.
    return get_KeepWaiting();
}

void RealtimeWait::Construct(float time)
{
    // Stores a deadline rather than a duration, so later checks need only the clock. Constructed
    // at 10.5 with time 2, endTime is 12.5.
    endTime = RealtimeSinceStartup() + time;
}

Bool RealtimeWait::IsWaiting()
{
    // The comparison is strict: with endTime 12.5, a clock of 12.0 still waits and 12.5 does not.
    // A zero or negative time therefore does not wait at all.
    return Bool::From(RealtimeSinceStartup() < endTime);
}

// --- SetupCoroutine ---

namespace quarnapi
{
void SetupCoroutineInvokeMoveNext(IEnumerator* enumerator, void* resultAddress)
{
    // Tested before the iterator is touched, so a call that cannot report its result does not
    // advance it either.
    if (resultAddress == nullptr)
    {
        ManagedObject* exception = mr::ExceptionNewByName("System", "ArgumentException", "Must be a valid pointer to a bool.");
        // The parameter name is set separately because the creation call takes only the message.
        static_cast<System::ArgumentException*>(exception)->paramName = mr::StringFromUtf8("returnValueAddress");
        mr::Raise(exception);
    }
    // The byte is written after MoveNext returns, so an iterator that raises leaves the caller's
    // byte as it was. The store normalises the result to exactly 0 or 1.
    const Bool moved = mr::InterfaceTableOf<System::Collections::IEnumeratorVTable>(enumerator, mr::ClassOf<IEnumerator>())
                           ->MoveNext(enumerator);
    *static_cast<uint8_t*>(resultAddress) = moved.IsTrue() ? 1 : 0;
}

ManagedObject* SetupCoroutineInvokeMember(ManagedObject* behaviour, ManagedString* name, ManagedObject* variable)
{
    // Must precede the lookup, which reads behaviour->klass.
    if (behaviour == nullptr)
        mr::RaiseNullReference();
    // Binding flags 308: instance, public, non-public, invoke method.
    const std::string methodName = mr::StringToUtf8(name);
    // The argument count is part of the lookup. With a null variable, Fade() can be found but
    // Fade(x) cannot; with a value it is the other way round.
    const int argumentCount = variable != nullptr ? 1 : 0;
    // kMethodFilterThisClassOnly is left out so that inherited methods are found as well.
    ManagedMethod* method =
        mr::ClassFindMethodFiltered(behaviour->klass, methodName.c_str(), argumentCount, kMethodFilterRejectStatic);
    if (method == nullptr)
        mr::RaiseNamedFormat("System", "MissingMethodException", "Method '%s.%s' not found.", behaviour->klass->name, methodName.c_str());
    // The array has one entry even for a call without arguments; argumentCount tells the invoke
    // whether to read it.
    void* arguments[1] = {variable};
    // The method found may be a base declaration, so it is resolved against the object first and
    // an override runs in its place.
    return mr::RuntimeInvokeRaising(mr::ObjectGetVirtualMethod(behaviour, method), behaviour, arguments, argumentCount,
                                    mr::kInvokeConvertArguments);
}

void AddCoroutineClasses(mr::AssemblyBuilder& assembly)
{
    const uint32_t kPublic = kMethodAttrPublic;
    auto monoBehaviour = assembly.Extend<MonoBehaviour>();
    // Overloads share a managed name and are told apart by the parameter types of the function
    // given.
    monoBehaviour.InstanceMethod("StartCoroutine", &StartCoroutineEnumerator, kPublic)
        .InstanceMethod("StartCoroutine", &StartCoroutineName, kPublic)
        .InstanceMethod("StopCoroutine", &StopCoroutineEnumerator, kPublic)
        .InstanceMethod("StopCoroutine", &StopCoroutineHandle, kPublic);
    // Registers the same C++ function a second time under the engine's own name, private and
    // marked as an internal call. Scripts and the marked entry thus run identical code.
    monoBehaviour.InstanceMethod("StartCoroutine_Auto", &StartCoroutineEnumerator, kMethodAttrPrivate).Attribute<InternalCallMarkerAttribute>();
    monoBehaviour.InstanceMethod("StartCoroutine", &StartCoroutineNameValue, kPublic).Attribute<InternalCallMarkerAttribute>();
    monoBehaviour.InstanceMethod("StopCoroutine", &StopCoroutineName, kPublic).Attribute<InternalCallMarkerAttribute>();
    monoBehaviour.InstanceMethod("StopCoroutineViaEnumerator_Auto", &StopCoroutineEnumerator, kMethodAttrPrivate).Attribute<InternalCallMarkerAttribute>();
    monoBehaviour.InstanceMethod("StopCoroutine_Auto", &StopCoroutineHandle, kMethodAttrPrivate).Attribute<InternalCallMarkerAttribute>();
    monoBehaviour.InstanceMethod("StopAllCoroutines", &StopAllCoroutinesOf, kPublic).Attribute<InternalCallMarkerAttribute>();

    assembly.Add<CustomWaitInstruction>();
    assembly.Add<RealtimeWait>();
}
}  // namespace quarnapi

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CustomWaitInstruction)
{
    builder.Name("QuarnEngine", "CustomWaitInstruction").Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(&kCustomWaitInstructionTable);
    // The member pointer ties the managed method to its table slot; no body is given because the
    // method is abstract here.
    builder.Virtual("get_KeepWaiting", &CustomWaitInstructionVTable::get_KeepWaiting,
                    kMethodAttrPublic | kMethodAttrSpecialName | kMethodAttrAbstract);
    builder.Method("MoveNext", &CustomWaitInstruction::MoveNext);
    builder.Method("get_Current", &CustomWaitInstruction::get_Current, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("Reset", &CustomWaitInstruction::Reset);
    builder.Implements<System::Collections::IEnumerator>(&kYieldEnumeratorTable);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RealtimeWait)
{
    builder.Name("QuarnEngine", "RealtimeWait").Base<CustomWaitInstruction>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.VTable(&kRealtimeWaitTable);
    builder.Field("endTime", &RealtimeWait::endTime);
    builder.Method(".ctor", &RealtimeWait::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    // Names the same slot as the base but without the abstract flag, which makes this the override
    // that kRealtimeWaitTable supplies.
    builder.Virtual("get_KeepWaiting", &CustomWaitInstructionVTable::get_KeepWaiting, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("IsWaiting", &RealtimeWait::IsWaiting);
}
