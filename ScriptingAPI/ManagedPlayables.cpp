/*
 * Gives managed code value-type handles to the engine's playable graph, plus a class that scripts
 * can derive from. A Playable is a pointer and a version. Its methods copy that pair and pass the
 * copy's address to a native function looked up by a signature string, so the graph state stays on
 * the engine side. Playables repeats the operations as static functions, and AnimationPlayable
 * builds the input editing (add, set, replace, remove) on connect, disconnect and weight calls.
 * CustomAnimationPlayable forwards to both through its stored handle, which must be valid before
 * its constructor runs. The last part describes these types to the managed runtime, and
 * AddPlayableClasses puts them into an assembly.
 */
#include "ScriptingAPI/ManagedPlayables.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/InternalCall.h"

// The parameter type names of the signatures.
#define QUARN_DIRECTOR "QuarnEngine.Experimental.Director."
// Adjacent literals join at compile time, so this yields
// "QuarnEngine.Experimental.Director.Playable&". The ampersand is the .NET mark for a by-reference
// parameter, which matches the Playable* in the function types below.
#define QUARN_PLAYABLE_REF QUARN_DIRECTOR "Playable&"

namespace QuarnEngine::Experimental::Director
{
namespace
{
// Function types of the native side. Handles travel as pointers, never by value, so callers need
// an addressable Playable. Each type must agree with the parameter list in the signature string it
// is paired with, because nothing in this code compares the two.
typedef Bool PlayableBoolCall(Playable* self);
typedef PlayState PlayableStateCall(Playable* self);
typedef void PlayableSetStateCall(Playable* self, PlayState value);
typedef double PlayableDoubleCall(Playable* self);
typedef void PlayableSetDoubleCall(Playable* self, double value);
typedef int32_t PlayableCountCall(Playable* self);
// The neighbour comes back through result rather than as a return value; GetInput and GetOutput
// share this shape.
typedef void PlayableNodeAtCall(Playable* self, int32_t index, Playable* result);
typedef void PlayableSetWeightCall(Playable* self, int32_t index, float weight);
typedef float PlayableWeightCall(Playable* self, int32_t index);
typedef void MixerCreateCall(GenericMixerPlayable* playable);
// Unlike the other calls, this one takes the handle as its two separate parts, pointer and
// version.
typedef ManagedObject* PlayableCastCall(System::Type* type, void* handle, int32_t version);
typedef void PlayableDestroyCall(Playable* playable);
typedef Bool PlayableConnectCall(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort);
typedef void PlayableDisconnectCall(Playable* target, int32_t inputPort);

// The handle of an object that stands for one: a boxed Playable or typed
// wrapper (each holds one Playable first) or a custom playable.
bool HandleOfObject(ManagedObject* object, Playable& handle)
{
    // Null stands for no handle, so Equals(null) ends up false rather than raising. The output is
    // left untouched on this path and on the final false.
    if (object == nullptr)
        return false;
    // The handle values are registered as sealed, so comparing the class pointer exactly is enough
    // for them. A new typed wrapper has to join this list, or its boxed values will never equal
    // another handle.
    const ManagedClass* klass = object->klass;
    if (klass == mr::ClassOf<Playable>() || klass == mr::ClassOf<AnimationPlayable>() ||
        klass == mr::ClassOf<GenericMixerPlayable>() || klass == mr::ClassOf<AnimatorControllerPlayable>() ||
        klass == mr::ClassOf<AnimationClipPlayable>() || klass == mr::ClassOf<AnimationMixerPlayable>() ||
        klass == mr::ClassOf<AnimationLayerMixerPlayable>())
    {
        // Reading the payload as a Playable is valid for a wrapper because its handle sits at
        // offset zero. A wrapper with another field in front would be misread here and in the
        // boxed entries below.
        handle = *static_cast<const Playable*>(mr::ObjectUnbox(object));
        return true;
    }
    // Custom playables are open to derivation, so this is an instance test that also accepts
    // script subclasses, where an exact class comparison would turn them away.
    if (mr::IsInstance(object, mr::ClassOf<CustomAnimationPlayable>()) != nullptr)
    {
        handle = static_cast<CustomAnimationPlayable*>(object)->handle;
        return true;
    }
    return false;
}

// The System.Object entries of the boxed handle values.
Bool BoxedHandleEqualsEntry(ManagedObject* self, ManagedObject* other)
{
    // One entry serves Playable and its typed wrappers alike, since the unboxed data begins with a
    // Playable in each of them.
    return static_cast<const Playable*>(mr::ObjectUnbox(self))->Equals(other);
}
int32_t BoxedHandleGetHashCodeEntry(ManagedObject* self)
{
    return static_cast<const Playable*>(mr::ObjectUnbox(self))->GetHashCode();
}
// Shared by the handle value types registered below, so that a boxed handle compares by pointer
// and version instead of by object identity.
const mr::ObjectVTable kBoxedHandleTable = {&BoxedHandleEqualsEntry, &BoxedHandleGetHashCodeEntry, nullptr};

// These empty bodies fill the callback slots of the base class, so a call through the table has a
// target even when a script class overrides none of them.
void EmptyOnSetTime(ManagedObject*, float) {}
void EmptyOnSetPlayState(ManagedObject*, PlayState) {}
void EmptyOnDestroy(ManagedObject*) {}

void DisposeIfDisposable(ManagedObject* enumerator)
{
    // The non-generic IEnumerator does not extend IDisposable, so disposal is optional: the lookup
    // gives null for an enumerator without that interface, and then there is nothing to do.
    const void* table = mr::ClassGetInterfaceTable(enumerator->klass, mr::ClassOf<System::IDisposable>());
    if (table != nullptr)
        static_cast<const System::IDisposableVTable*>(table)->Dispose(enumerator);
}

// Leaves the range check to the caller; SetInputWeight and SetInputs both run CheckInputBounds on
// the same index first. The handle comes by value because the internal call wants a non-const
// reference.
void SetWeightUnchecked(Playable self, int32_t index, float weight)
{
    Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(self, index, weight);
}
}  // namespace

// Base table for custom playables. The leading braces value-initialise the first part, and the
// three callbacks start out as the no-ops above.
const CustomAnimationPlayableVTable kCustomAnimationPlayableTable = {
    {}, &EmptyOnSetTime, &EmptyOnSetPlayState, &EmptyOnDestroy};

// --- Playable ---

Bool Playable::IsValid() const
{
    // The method is const while the internal call takes a non-const reference, so a local copy is
    // passed. The same copy appears in the methods below, and it means the engine cannot alter the
    // caller's handle through them.
    Playable self = *this;
    return INTERNAL_CALL_IsValidInternal(self);
}

// Destroys the engine's node, not this value: the pointer and version held here and in other
// copies stay as they were. Code that keeps a handle afterwards should ask IsValid before using
// it.
void Playable::Destroy() const
{
    Playable self = *this;
    Playables::INTERNAL_CALL_InternalDestroy(self);
}

int32_t Playable::get_inputCount() const
{
    Playable self = *this;
    return INTERNAL_CALL_GetInputCountInternal(self);
}

int32_t Playable::get_outputCount() const
{
    Playable self = *this;
    return INTERNAL_CALL_GetOutputCountInternal(self);
}

PlayState Playable::get_state() const
{
    Playable self = *this;
    return INTERNAL_CALL_GetPlayStateInternal(self);
}

// Setters can be const because they change the engine's node and leave the two handle fields
// alone. Other copies of the same handle therefore see the new state too.
void Playable::set_state(PlayState value) const
{
    Playable self = *this;
    INTERNAL_CALL_SetPlayStateInternal(self, value);
}

double Playable::get_time() const
{
    Playable self = *this;
    return INTERNAL_CALL_GetTimeInternal(self);
}

void Playable::set_time(double value) const
{
    Playable self = *this;
    INTERNAL_CALL_SetTimeInternal(self, value);
}

double Playable::get_duration() const
{
    Playable self = *this;
    return INTERNAL_CALL_GetDurationInternal(self);
}

void Playable::set_duration(double value) const
{
    Playable self = *this;
    INTERNAL_CALL_SetDurationInternal(self, value);
}

ManagedArrayOf<Playable>* Playable::GetInputs() const
{
    // The count is read once and fixes both the array size and the loop bound, so the two cannot
    // disagree. A playable with no inputs gives an empty array, not null.
    const int32_t count = get_inputCount();
    ManagedArrayOf<Playable>* inputs = static_cast<ManagedArrayOf<Playable>*>(mr::ArrayNew(mr::ClassOf<Playable>(), count));
    for (int32_t i = 0; i < count; ++i)
        inputs->Data()[i] = GetInput(i);
    return inputs;
}

Playable Playable::GetInput(int32_t index) const
{
    Playable self = *this;
    // Starts as the null handle with version 0, so the returned value is defined even if the call
    // writes nothing into it.
    Playable result{nullptr, 0};
    INTERNAL_CALL_GetInputInternal(self, index, result);
    return result;
}

Playable Playable::GetOutput(int32_t index) const
{
    Playable self = *this;
    Playable result{nullptr, 0};
    INTERNAL_CALL_GetOutputInternal(self, index, result);
    return result;
}

Bool Playable::SetInputWeight(int32_t index, float weight) const
{
    // The check reports a bad index by raising, so its result needs no test, and reaching the next
    // statement means the index is in range. That is also why this method has no false result.
    CheckInputBounds(index);
    SetWeightUnchecked(*this, index, weight);
    return Bool::From(true);
}

float Playable::GetInputWeight(int32_t index) const
{
    Playable self = *this;
    return INTERNAL_CALL_GetInputWeightInternal(self, index);
}

Bool Playable::CheckInputBounds(int32_t index) const
{
    // The strict form: with acceptAny off, -1 is rejected like any other negative index.
    return CheckInputBounds(index, Bool::From(false));
}

// Returns true or raises, never false. With 3 inputs, 0 to 2 pass and 3 raises; -1 passes only
// when acceptAny is true, and -2 raises either way. With 0 inputs, every index from 0 up raises.
Bool Playable::CheckInputBounds(int32_t index, Bool acceptAny) const
{
    // This has to come before the negative test, which would otherwise raise for the -1 that
    // acceptAny allows.
    if (index == -1 && acceptAny.IsTrue())
        return Bool::From(true);
    if (index < 0)
        mr::RaiseNamedFormat("System", "IndexOutOfRangeException", "Index %d is negative: inputs are numbered from 0.", index);
    // The input count answers the check; the inputs themselves are not gathered.
    const int32_t count = get_inputCount();
    if (index < count)
        return Bool::From(true);
    // The raise does not come back, which is why no return follows it.
    mr::RaiseNamedFormat("System", "IndexOutOfRangeException", "Index %d is out of bounds: the playable has %d inputs.", index,
                         count);
}

Bool Playable::Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    // The ports go to the engine unchecked because callers use -1 for a port they do not choose.
    // The two handles are by-value parameters, so they can be passed by reference without touching
    // the caller's copies. A refused connection comes back as false, not as an exception.
    return Playables::INTERNAL_CALL_ConnectInternal(source, target, sourceOutputPort, targetInputPort);
}

void Playable::Disconnect(Playable target, int32_t inputPort)
{
    // The native disconnect returns nothing, so a bad port has to be caught here, before the call.
    target.CheckInputBounds(inputPort);
    Playables::INTERNAL_CALL_DisconnectInternal(target, inputPort);
}

// Compares by identity of the node across types: a boxed AnimationClipPlayable equals a Playable
// when both hold the same pointer and version. Null and unrelated objects give false.
Bool Playable::Equals(ManagedObject* other) const
{
    Playable handle;
    if (!HandleOfObject(other, handle))
        return Bool::From(false);
    // Both parts must match. The same pointer with version 3 on one side and 4 on the other counts
    // as two different playables.
    return Bool::From(handle.m_Handle == m_Handle && handle.m_Version == m_Version);
}

int32_t Playable::GetHashCode() const
{
    // Built from exactly the two fields that Equals compares, so equal handles hash alike. For
    // example, a pointer hash of 0x50 with version 3 gives 0x53, and with version 4 gives 0x54.
    return mr::HashPointer(m_Handle) ^ m_Version;
}

// Pattern of the internal calls: the template takes the full managed signature as a string and the
// native function type, and the result is called with the handle's address. Renaming a method or
// changing its parameters means updating the string as well, since the compiler does not tie them
// together.
Bool Playable::INTERNAL_CALL_IsValidInternal(Playable& self)
{
    return quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_IsValidInternal(" QUARN_PLAYABLE_REF ")", PlayableBoolCall>()(
        &self);
}

PlayState Playable::INTERNAL_CALL_GetPlayStateInternal(Playable& self)
{
    return quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_GetPlayStateInternal(" QUARN_PLAYABLE_REF ")",
                                  PlayableStateCall>()(&self);
}

void Playable::INTERNAL_CALL_SetPlayStateInternal(Playable& self, PlayState value)
{
    // The enum is spelled with its full managed name in the signature, not as its underlying
    // integer type.
    quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_SetPlayStateInternal(" QUARN_PLAYABLE_REF "," QUARN_DIRECTOR
                                          "PlayState)",
                           PlayableSetStateCall>()(&self, value);
}

double Playable::INTERNAL_CALL_GetTimeInternal(Playable& self)
{
    return quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_GetTimeInternal(" QUARN_PLAYABLE_REF ")",
                                  PlayableDoubleCall>()(&self);
}

void Playable::INTERNAL_CALL_SetTimeInternal(Playable& self, double value)
{
    quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_SetTimeInternal(" QUARN_PLAYABLE_REF ",System.Double)",
                           PlayableSetDoubleCall>()(&self, value);
}

double Playable::INTERNAL_CALL_GetDurationInternal(Playable& self)
{
    return quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_GetDurationInternal(" QUARN_PLAYABLE_REF ")",
                                  PlayableDoubleCall>()(&self);
}

void Playable::INTERNAL_CALL_SetDurationInternal(Playable& self, double value)
{
    quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_SetDurationInternal(" QUARN_PLAYABLE_REF ",System.Double)",
                           PlayableSetDoubleCall>()(&self, value);
}

int32_t Playable::INTERNAL_CALL_GetInputCountInternal(Playable& self)
{
    return quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_GetInputCountInternal(" QUARN_PLAYABLE_REF ")",
                                  PlayableCountCall>()(&self);
}

int32_t Playable::INTERNAL_CALL_GetOutputCountInternal(Playable& self)
{
    return quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_GetOutputCountInternal(" QUARN_PLAYABLE_REF ")",
                                  PlayableCountCall>()(&self);
}

void Playable::INTERNAL_CALL_GetInputInternal(Playable& self, int32_t index, Playable& result)
{
    // The signature names Playable& twice: first the node that is asked, last the slot that
    // receives the answer. Swapping them would still compile, as both are plain Playable pointers.
    quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_GetInputInternal(" QUARN_PLAYABLE_REF ",System.Int32," QUARN_PLAYABLE_REF
                                          ")",
                           PlayableNodeAtCall>()(&self, index, &result);
}

void Playable::INTERNAL_CALL_GetOutputInternal(Playable& self, int32_t index, Playable& result)
{
    quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_GetOutputInternal(" QUARN_PLAYABLE_REF ",System.Int32," QUARN_PLAYABLE_REF
                                          ")",
                           PlayableNodeAtCall>()(&self, index, &result);
}

void Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(Playable& self, int32_t index, float weight)
{
    // System.Single is the managed name for the float parameter. The string uses .NET type names,
    // not C++ ones, with System.Int32 for int32_t and System.Double for double.
    quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(" QUARN_PLAYABLE_REF
                                          ",System.Int32,System.Single)",
                           PlayableSetWeightCall>()(&self, index, weight);
}

float Playable::INTERNAL_CALL_GetInputWeightInternal(Playable& self, int32_t index)
{
    return quarnapi::InternalCall<QUARN_DIRECTOR "Playable::INTERNAL_CALL_GetInputWeightInternal(" QUARN_PLAYABLE_REF ",System.Int32)",
                                  PlayableWeightCall>()(&self, index);
}

// --- Playables ---

Bool Playables::IsValid(Playable playable) { return playable.IsValid(); }
int32_t Playables::GetInputCount(Playable playable) { return playable.get_inputCount(); }
int32_t Playables::GetOutputCount(Playable playable) { return playable.get_outputCount(); }
PlayState Playables::GetPlayState(Playable playable) { return playable.get_state(); }
void Playables::SetPlayState(Playable playable, PlayState value) { playable.set_state(value); }
double Playables::GetTime(Playable playable) { return playable.get_time(); }
void Playables::SetTime(Playable playable, double value) { playable.set_time(value); }
double Playables::GetDuration(Playable playable) { return playable.get_duration(); }
void Playables::SetDuration(Playable playable, double value) { playable.set_duration(value); }
Playable Playables::GetInput(Playable playable, int32_t index) { return playable.GetInput(index); }
Playable Playables::GetOutput(Playable playable, int32_t index) { return playable.GetOutput(index); }
float Playables::GetInputWeight(Playable playable, int32_t index) { return playable.GetInputWeight(index); }
Bool Playables::SetInputWeight(Playable playable, int32_t index, float weight) { return playable.SetInputWeight(index, weight); }
Bool Playables::CheckInputBounds(Playable playable, int32_t index) { return playable.CheckInputBounds(index); }
Bool Playables::CheckInputBounds(Playable playable, int32_t index, Bool acceptAny)
{
    return playable.CheckInputBounds(index, acceptAny);
}
Bool Playables::Equals(Playable playable, ManagedObject* other) { return playable.Equals(other); }

ManagedObject* Playables::CastToInternal(System::Type* type, void* handle, int32_t version)
{
    // The pointer is declared as System.IntPtr and the version as System.Int32, so this signature
    // has no Playable& in it.
    return quarnapi::InternalCall<QUARN_DIRECTOR "Playables::CastToInternal(System.Type,System.IntPtr,System.Int32)", PlayableCastCall>()(
        type, handle, version);
}

void Playables::INTERNAL_CALL_InternalDestroy(Playable& playable)
{
    quarnapi::InternalCall<QUARN_DIRECTOR "Playables::INTERNAL_CALL_InternalDestroy(" QUARN_PLAYABLE_REF ")", PlayableDestroyCall>()(
        &playable);
}

Bool Playables::INTERNAL_CALL_ConnectInternal(Playable& source, Playable& target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    // The order is source before target, and output port before input port. The handles share one
    // type and the ports another, so a swapped pair would compile and connect the wrong way round.
    return quarnapi::InternalCall<QUARN_DIRECTOR "Playables::INTERNAL_CALL_ConnectInternal(" QUARN_PLAYABLE_REF "," QUARN_PLAYABLE_REF
                                                 ",System.Int32,System.Int32)",
                                  PlayableConnectCall>()(&source, &target, sourceOutputPort, targetInputPort);
}

void Playables::INTERNAL_CALL_DisconnectInternal(Playable& target, int32_t inputPort)
{
    quarnapi::InternalCall<QUARN_DIRECTOR "Playables::INTERNAL_CALL_DisconnectInternal(" QUARN_PLAYABLE_REF ",System.Int32)",
                           PlayableDisconnectCall>()(&target, inputPort);
}

// --- AnimationPlayable ---

int32_t AnimationPlayable::AddInput(Playable input) const
{
    // Both ports are -1, leaving the choice to the engine. A refusal becomes an exception here
    // because the method returns an index and has no value set aside for failure.
    if (!Playable::Connect(input, handle, -1, -1).IsTrue())
        mr::RaiseNamed("System", "InvalidOperationException", "AddInput failed: the playable did not accept the new input.");
    // Relies on the new input being the last one: if the node had 3 inputs, the count is now 4 and
    // the returned index is 3.
    return handle.get_inputCount() - 1;
}

// Replaces what is on an existing port and does not add one: an index equal to the input count
// raises. Returns the engine's answer to the new connection.
Bool AnimationPlayable::SetInput(Playable source, int32_t index) const
{
    handle.CheckInputBounds(index);
    // A port whose input is not valid has nothing to release, so the disconnect is skipped. An
    // occupied port is freed first, and the connect below counts on the port still being there
    // afterwards.
    if (handle.GetInput(index).IsValid().IsTrue())
        Playable::Disconnect(handle, index);
    return Playable::Connect(source, handle, -1, index);
}

// Replaces the whole input list in three passes: disconnect the old inputs, connect the sources in
// order with weight 1, then set the leftover ports to weight 0. With 4 ports and 2 sources the
// weights end as 1, 1, 0, 0. The result is true if at least one source connected, so an empty
// sequence gives false.
Bool AnimationPlayable::SetInputs(System::Collections::IEnumerable* sources) const
{
    const Playable self = handle;
    for (int32_t index = 0; index < self.get_inputCount(); ++index)
    {
        self.CheckInputBounds(index);
        // The internal call needs a non-const reference and self is const, hence the copy made for
        // each call.
        Playable target = self;
        Playables::INTERNAL_CALL_DisconnectInternal(target, index);
    }

    // The runtime's interface tables stand in for C++ virtual calls here, so the sequence object
    // is passed again as the first argument of each entry.
    const auto* enumerable = mr::InterfaceTableOf<System::Collections::IEnumerableVTable>(
        sources, mr::ClassOf<System::Collections::IEnumerable>());
    ManagedObject* enumerator = mr::CheckNull(enumerable->GetEnumerator(sources));
    // Declared outside the try block, together with index, because both are still needed after the
    // enumeration ends.
    bool connected = false;
    int32_t index = 0;
    try
    {
        // This lookup is already inside the try block, so the enumerator is disposed even if it is
        // the lookup that raises.
        const auto* steps = mr::InterfaceTableOf<System::Collections::IEnumeratorVTable>(
            enumerator, mr::ClassOf<System::Collections::IEnumerator>());
        while (steps->MoveNext(enumerator).IsTrue())
        {
            // Elements come out as boxed objects and are unboxed against the class of Playable,
            // not through the wider list in HandleOfObject.
            const Playable source =
                *static_cast<const Playable*>(mr::ObjectUnboxChecked(steps->get_Current(enumerator), mr::ClassOf<Playable>()));
            // Existing ports are reused first, then -1 asks for a new one. With 2 ports and 3
            // sources the ports passed are 0, 1 and -1. The count is read again each time because
            // an appended input raises it.
            const int32_t port = index < self.get_inputCount() ? index : -1;
            // Connect stands on the left of the or, so it runs for every source. With the operands
            // swapped, the first success would short-circuit and the remaining sources would never
            // be connected.
            connected = Playable::Connect(source, self, -1, port).IsTrue() || connected;
            // Matters most after an append: if the count did not grow past index, this raises
            // before a weight is written to a port that does not exist.
            self.CheckInputBounds(index);
            SetWeightUnchecked(self, index, 1.0f);
            ++index;
        }
    }
    catch (...)
    {
        // C++ has no finally, so the disposal is written twice, here and after the block. The bare
        // throw passes on the original exception; inputs connected before it stay connected.
        DisposeIfDisposable(enumerator);
        throw;
    }
    DisposeIfDisposable(enumerator);

    // Continues from where the enumeration stopped, so index equals the number of sources
    // consumed. If they filled or exceeded the ports, the loop does not run.
    for (; index < self.get_inputCount(); ++index)
    {
        self.CheckInputBounds(index);
        SetWeightUnchecked(self, index, 0.0f);
    }
    return Bool::From(connected);
}

Bool AnimationPlayable::RemoveInput(int32_t index) const
{
    // Disconnect makes the same check again, so a bad index raises here before anything changes.
    // The return value is true whenever the method returns at all.
    handle.CheckInputBounds(index);
    Playable::Disconnect(handle, index);
    return Bool::From(true);
}

Bool AnimationPlayable::RemoveAllInputs() const
{
    // The count is taken once, and RemoveInput checks each index against the current count. This
    // depends on a disconnect emptying a port without deleting it: with 3 inputs, index 2 must
    // still be in range after 0 and 1 are cleared.
    const int32_t count = handle.get_inputCount();
    for (int32_t index = 0; index < count; ++index)
        RemoveInput(index);
    return Bool::From(true);
}

// --- GenericMixerPlayable ---

GenericMixerPlayable GenericMixerPlayable::Create()
{
    // Begins as a null handle that the engine fills in through the reference. The native call
    // returns nothing, so the handle itself is the only sign of the outcome.
    GenericMixerPlayable playable{{nullptr, 0}};
    InternalCreate(playable);
    return playable;
}

void GenericMixerPlayable::InternalCreate(GenericMixerPlayable& playable)
{
    quarnapi::InternalCall<QUARN_DIRECTOR "GenericMixerPlayable::InternalCreate(" QUARN_DIRECTOR "GenericMixerPlayable&)", MixerCreateCall>()(
        &playable);
}

// --- CustomAnimationPlayable ---

void CustomAnimationPlayable::Construct(ManagedObject* self)
{
    // The handle must be in place before the constructor runs, which is the order when the engine
    // creates the object. Plain construction from a script finds no valid handle and raises.
    const Playable handle = static_cast<CustomAnimationPlayable*>(self)->handle;
    if (handle.IsValid().IsTrue())
        return;
    // Taken from the object's own class, so for a derived script class the message names that
    // class and not the base.
    const char* name = self->klass->name;
    mr::RaiseNamedFormat("System", "InvalidOperationException",
                         "%s cannot be created with new: a %s gets its handle from the engine when the director creates it. "
                         "Create the %s through the director instead.",
                         name, name, name);
}

// The version comes first here, while the Playable fields and braces start with the pointer. Both
// parts are replaced together, since a pointer paired with an old version would identify a
// different playable.
void CustomAnimationPlayable::SetHandle(int32_t version, void* playableHandle)
{
    handle.m_Handle = playableHandle;
    handle.m_Version = version;
}

void CustomAnimationPlayable::Destroy() { ToPlayable(this).Destroy(); }

// Returns a copy of the handle, not a reference into the object, so the caller's value does not
// follow a later SetHandle. The null check sits here and in ToAnimationPlayable, the two routes
// that the forwarding methods use.
Playable CustomAnimationPlayable::ToPlayable(CustomAnimationPlayable* self)
{
    return mr::CheckNull(self)->handle;
}

AnimationPlayable CustomAnimationPlayable::ToAnimationPlayable(CustomAnimationPlayable* self)
{
    return AnimationPlayable{mr::CheckNull(self)->handle};
}

// The forwarders below read the handle afresh on each call and keep no state of their own. Graph
// queries and playback go through ToPlayable, input editing through ToAnimationPlayable.
Bool CustomAnimationPlayable::IsValid() { return ToPlayable(this).IsValid(); }
int32_t CustomAnimationPlayable::get_inputCount() { return ToPlayable(this).get_inputCount(); }
int32_t CustomAnimationPlayable::get_outputCount() { return ToPlayable(this).get_outputCount(); }
Playable CustomAnimationPlayable::GetInput(int32_t index) { return ToPlayable(this).GetInput(index); }
Playable CustomAnimationPlayable::GetOutput(int32_t index) { return ToPlayable(this).GetOutput(index); }
float CustomAnimationPlayable::GetInputWeight(int32_t index) { return ToPlayable(this).GetInputWeight(index); }
Bool CustomAnimationPlayable::SetInputWeight(int32_t index, float weight) { return ToPlayable(this).SetInputWeight(index, weight); }
PlayState CustomAnimationPlayable::get_state() { return ToPlayable(this).get_state(); }
void CustomAnimationPlayable::set_state(PlayState value) { ToPlayable(this).set_state(value); }
double CustomAnimationPlayable::get_time() { return ToPlayable(this).get_time(); }
void CustomAnimationPlayable::set_time(double value) { ToPlayable(this).set_time(value); }
double CustomAnimationPlayable::get_duration() { return ToPlayable(this).get_duration(); }
void CustomAnimationPlayable::set_duration(double value) { ToPlayable(this).set_duration(value); }
int32_t CustomAnimationPlayable::AddInput(Playable input) { return ToAnimationPlayable(this).AddInput(input); }
Bool CustomAnimationPlayable::SetInput(Playable source, int32_t index) { return ToAnimationPlayable(this).SetInput(source, index); }
Bool CustomAnimationPlayable::SetInputs(System::Collections::IEnumerable* sources) { return ToAnimationPlayable(this).SetInputs(sources); }
Bool CustomAnimationPlayable::RemoveInput(int32_t index) { return ToAnimationPlayable(this).RemoveInput(index); }
Bool CustomAnimationPlayable::RemoveAllInputs() { return ToAnimationPlayable(this).RemoveAllInputs(); }
}  // namespace QuarnEngine::Experimental::Director

namespace Director = QuarnEngine::Experimental::Director;

namespace
{
const uint32_t kPlayableValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
// Abstract together with sealed is how .NET metadata marks a static class: it can be neither
// instantiated nor derived from.
const uint32_t kPlayableStaticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed;
const uint32_t kPlayablePublic = kMethodAttrPublic;
// SpecialName marks the get_ and set_ methods as property accessors, not ordinary methods.
const uint32_t kPlayableAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kPlayablePrivate = kMethodAttrPrivate;

// The runtime description takes a constructor in two forms, one on ManagedObject* and one typed
// for the .ctor method entry. This class has nothing to set up, so both are empty.
void ConstructScriptPlayable(ManagedObject*) {}
void ConstructScriptPlayableMethod(Director::ScriptPlayable*) {}
// Leads the .ctor entry to the same Construct as the constructor callback, so the handle check
// holds whichever of the two is used.
void ConstructCustomPlayableMethod(Director::CustomAnimationPlayable* self) { Director::CustomAnimationPlayable::Construct(self); }
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::PlayState)
{
    builder.Name("QuarnEngine.Experimental.Director", "PlayState").Attributes(kPlayableValueType);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::FrameData)
{
    typedef Director::FrameData F;
    builder.Name("QuarnEngine.Experimental.Director", "FrameData").Attributes(kPlayableValueType);
    builder.Field("m_UpdateId", &F::m_UpdateId).Field("m_Time", &F::m_Time);
    builder.Field("m_LastTime", &F::m_LastTime).Field("m_TimeScale", &F::m_TimeScale);
}

// Names and signatures given here are what managed code sees, so a method added to the C++ struct
// stays invisible to it until it is listed. The private internal calls are listed as well, under
// the same names as in their signature strings.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::Playable)
{
    typedef Director::Playable P;
    builder.Name("QuarnEngine.Experimental.Director", "Playable").Attributes(kPlayableValueType).VTable(&Director::kBoxedHandleTable);
    builder.Field("m_Handle", &P::m_Handle).Field("m_Version", &P::m_Version);
    builder.Method("IsValid", &P::IsValid, kPlayablePublic).Method("Destroy", &P::Destroy, kPlayablePublic);
    builder.Method("get_inputCount", &P::get_inputCount, kPlayableAccessor).Method("get_outputCount", &P::get_outputCount, kPlayableAccessor);
    builder.Method("get_state", &P::get_state, kPlayableAccessor).Method("set_state", &P::set_state, kPlayableAccessor);
    builder.Method("get_time", &P::get_time, kPlayableAccessor).Method("set_time", &P::set_time, kPlayableAccessor);
    builder.Method("get_duration", &P::get_duration, kPlayableAccessor).Method("set_duration", &P::set_duration, kPlayableAccessor);
    builder.Method("GetInputs", &P::GetInputs, kPlayablePublic).Method("GetInput", &P::GetInput, kPlayablePublic);
    builder.Method("GetOutput", &P::GetOutput, kPlayablePublic);
    builder.Method("SetInputWeight", &P::SetInputWeight, kPlayablePublic).Method("GetInputWeight", &P::GetInputWeight, kPlayablePublic);
    // CheckInputBounds is overloaded, so its address alone is ambiguous; the cast picks the
    // overload. Both are registered under one name and told apart by their parameters.
    builder.Method("CheckInputBounds", static_cast<Bool (P::*)(int32_t) const>(&P::CheckInputBounds), kPlayablePublic);
    builder.Method("CheckInputBounds", static_cast<Bool (P::*)(int32_t, Bool) const>(&P::CheckInputBounds), kPlayablePublic);
    builder.Method("Connect", &P::Connect, kPlayablePublic).Method("Disconnect", &P::Disconnect, kPlayablePublic);
    builder.Method("Equals", &P::Equals, kPlayablePublic).Method("GetHashCode", &P::GetHashCode, kPlayablePublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_IsValidInternal", &P::INTERNAL_CALL_IsValidInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetPlayStateInternal", &P::INTERNAL_CALL_GetPlayStateInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_SetPlayStateInternal", &P::INTERNAL_CALL_SetPlayStateInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetTimeInternal", &P::INTERNAL_CALL_GetTimeInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_SetTimeInternal", &P::INTERNAL_CALL_SetTimeInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetDurationInternal", &P::INTERNAL_CALL_GetDurationInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_SetDurationInternal", &P::INTERNAL_CALL_SetDurationInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetInputCountInternal", &P::INTERNAL_CALL_GetInputCountInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetOutputCountInternal", &P::INTERNAL_CALL_GetOutputCountInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetInputInternal", &P::INTERNAL_CALL_GetInputInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetOutputInternal", &P::INTERNAL_CALL_GetOutputInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_SetInputWeightFromIndexInternal", &P::INTERNAL_CALL_SetInputWeightFromIndexInternal,
                               kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetInputWeightInternal", &P::INTERNAL_CALL_GetInputWeightInternal, kPlayablePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::Playables)
{
    typedef Director::Playables P;
    typedef Director::Playable H;
    builder.Name("QuarnEngine.Experimental.Director", "Playables").Attributes(kPlayableStaticClass);
    builder.Method("IsValid", &P::IsValid, kPlayablePublic).Method("GetInputCount", &P::GetInputCount, kPlayablePublic);
    builder.Method("GetOutputCount", &P::GetOutputCount, kPlayablePublic).Method("GetPlayState", &P::GetPlayState, kPlayablePublic);
    builder.Method("SetPlayState", &P::SetPlayState, kPlayablePublic).Method("GetTime", &P::GetTime, kPlayablePublic);
    builder.Method("SetTime", &P::SetTime, kPlayablePublic).Method("GetDuration", &P::GetDuration, kPlayablePublic);
    builder.Method("SetDuration", &P::SetDuration, kPlayablePublic).Method("GetInput", &P::GetInput, kPlayablePublic);
    builder.Method("GetOutput", &P::GetOutput, kPlayablePublic).Method("GetInputWeight", &P::GetInputWeight, kPlayablePublic);
    builder.Method("SetInputWeight", &P::SetInputWeight, kPlayablePublic);
    // These are static functions, so the casts use plain function pointers with the playable as
    // first parameter, unlike the const member pointers used for Playable.
    builder.Method("CheckInputBounds", static_cast<Bool (*)(H, int32_t)>(&P::CheckInputBounds), kPlayablePublic);
    builder.Method("CheckInputBounds", static_cast<Bool (*)(H, int32_t, Bool)>(&P::CheckInputBounds), kPlayablePublic);
    builder.Method("Equals", &P::Equals, kPlayablePublic);
    QUARN_INTERNAL_CALL_METHOD("CastToInternal", &P::CastToInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_InternalDestroy", &P::INTERNAL_CALL_InternalDestroy, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ConnectInternal", &P::INTERNAL_CALL_ConnectInternal, kPlayablePrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_DisconnectInternal", &P::INTERNAL_CALL_DisconnectInternal, kPlayablePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::AnimationPlayable)
{
    typedef Director::AnimationPlayable A;
    // Uses the boxed table of Playable, which works because the only registered field is the
    // handle at the start of the value.
    builder.Name("QuarnEngine.Experimental.Director", "AnimationPlayable").Attributes(kPlayableValueType).VTable(&Director::kBoxedHandleTable);
    builder.Field("handle", &A::handle);
    builder.Method("AddInput", &A::AddInput, kPlayablePublic).Method("SetInput", &A::SetInput, kPlayablePublic);
    builder.Method("SetInputs", &A::SetInputs, kPlayablePublic).Method("RemoveInput", &A::RemoveInput, kPlayablePublic);
    builder.Method("RemoveAllInputs", &A::RemoveAllInputs, kPlayablePublic).Method("IsValid", &A::IsValid, kPlayablePublic);
    builder.Method("get_inputCount", &A::get_inputCount, kPlayableAccessor).Method("GetInput", &A::GetInput, kPlayablePublic);
    builder.Method("Equals", &A::Equals, kPlayablePublic).Method("GetHashCode", &A::GetHashCode, kPlayablePublic);
    // op_Implicit is the .NET name for an implicit conversion, letting managed code pass this
    // wrapper where a Playable is expected. The unary plus turns the captureless lambda into a
    // plain function pointer.
    builder.Method("op_Implicit", +[](A playable) { return playable.handle; }, kPlayablePublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::AnimationPlayableOps)
{
    typedef Director::AnimationPlayableOps O;
    builder.Name("QuarnEngine.Experimental.Director", "AnimationPlayableOps").Attributes(kPlayableStaticClass);
    builder.Method("AddInput", &O::AddInput, kPlayablePublic).Method("SetInput", &O::SetInput, kPlayablePublic);
    builder.Method("SetInputs", &O::SetInputs, kPlayablePublic).Method("RemoveInput", &O::RemoveInput, kPlayablePublic);
    builder.Method("RemoveAllInputs", &O::RemoveAllInputs, kPlayablePublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::GenericMixerPlayable)
{
    typedef Director::GenericMixerPlayable G;
    builder.Name("QuarnEngine.Experimental.Director", "GenericMixerPlayable").Attributes(kPlayableValueType).VTable(&Director::kBoxedHandleTable);
    builder.Field("handle", &G::handle);
    builder.Method("Create", &G::Create, kPlayablePublic).Method("Destroy", &G::Destroy, kPlayablePublic);
    builder.Method("op_Implicit", +[](G playable) { return playable.handle; }, kPlayablePublic);
    QUARN_INTERNAL_CALL_METHOD("InternalCreate", &G::InternalCreate, kPlayablePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::AnimatorControllerPlayable)
{
    typedef Director::AnimatorControllerPlayable C;
    builder.Name("QuarnEngine.Experimental.Director", "AnimatorControllerPlayable")
        .Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable)
        .VTable(&Director::kBoxedHandleTable);
    builder.Field("handle", &C::handle);
    // Equality and hash go to the inner handle, so a direct call agrees with one made on the boxed
    // value through the shared table.
    builder.Method("Equals", +[](C playable, ManagedObject* other) { return playable.handle.Equals(other); }, kPlayablePublic);
    builder.Method("GetHashCode", +[](C playable) { return playable.handle.GetHashCode(); }, kPlayablePublic);
    builder.Method("op_Implicit", +[](C playable) { return playable.handle; }, kPlayablePublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::ScriptPlayable)
{
    // Not sealed, unlike the handle values, so script classes can derive from it.
    builder.Name("QuarnEngine.Experimental.Director", "ScriptPlayable").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Constructor(&ConstructScriptPlayable);
    builder.InstanceMethod(".ctor", &ConstructScriptPlayableMethod, kMethodAttrPublic | kMethodAttrSpecialName);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::CustomAnimationPlayable)
{
    typedef Director::CustomAnimationPlayable C;
    typedef Director::CustomAnimationPlayableVTable V;
    // A reference type left open for derivation, with its own virtual table in place of the boxed
    // handle one. HandleOfObject therefore finds it by an instance test.
    builder.Name("QuarnEngine.Experimental.Director", "CustomAnimationPlayable")
        .Attributes(kTypeAttrPublic | kTypeAttrSerializable)
        .VTable(&Director::kCustomAnimationPlayableTable);
    builder.Field("handle", &C::handle);
    builder.Constructor(&C::Construct);
    builder.InstanceMethod(".ctor", &ConstructCustomPlayableMethod, kMethodAttrPublic | kMethodAttrSpecialName);
    // Ties each callback name to its slot in the table, which is how an override in a script class
    // can take the place of the empty default.
    builder.Virtual("OnSetTime", &V::OnSetTime).Virtual("OnSetPlayState", &V::OnSetPlayState).Virtual("OnDestroy", &V::OnDestroy);
    builder.Method("SetHandle", &C::SetHandle, kPlayablePublic).Method("Destroy", &C::Destroy, kPlayablePublic);
    // Two conversions share one name and parameter and differ only in the return type, which .NET
    // allows for conversion operators. C++ does not, hence the two separate function names.
    builder.Method("op_Implicit", &C::ToPlayable, kPlayablePublic).Method("op_Implicit", &C::ToAnimationPlayable, kPlayablePublic);
    builder.Method("IsValid", &C::IsValid, kPlayablePublic);
    builder.Method("get_inputCount", &C::get_inputCount, kPlayableAccessor).Method("get_outputCount", &C::get_outputCount, kPlayableAccessor);
    builder.Method("GetInput", &C::GetInput, kPlayablePublic).Method("GetOutput", &C::GetOutput, kPlayablePublic);
    builder.Method("GetInputWeight", &C::GetInputWeight, kPlayablePublic).Method("SetInputWeight", &C::SetInputWeight, kPlayablePublic);
    builder.Method("get_state", &C::get_state, kPlayableAccessor).Method("set_state", &C::set_state, kPlayableAccessor);
    builder.Method("get_time", &C::get_time, kPlayableAccessor).Method("set_time", &C::set_time, kPlayableAccessor);
    builder.Method("get_duration", &C::get_duration, kPlayableAccessor).Method("set_duration", &C::set_duration, kPlayableAccessor);
    builder.Method("AddInput", &C::AddInput, kPlayablePublic).Method("SetInput", &C::SetInput, kPlayablePublic);
    builder.Method("SetInputs", &C::SetInputs, kPlayablePublic).Method("RemoveInput", &C::RemoveInput, kPlayablePublic);
    builder.Method("RemoveAllInputs", &C::RemoveAllInputs, kPlayablePublic);
}

// The animation nodes' handles, each sealed like AnimatorControllerPlayable.
#define QUARN_ANIMATION_NODE_HANDLE(NAME)                                                                           \
    QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Experimental::Director::NAME)                                            \
    {                                                                                                              \
        typedef Director::NAME C;                                                                                  \
        builder.Name("QuarnEngine.Experimental.Director", #NAME)                                                   \
            .Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable)                                 \
            .VTable(&Director::kBoxedHandleTable);                                                                 \
        builder.Field("handle", &C::handle);                                                                       \
        builder.Method("Equals", +[](C playable, ManagedObject* other) { return playable.handle.Equals(other); },  \
                       kPlayablePublic);                                                                           \
        builder.Method("GetHashCode", +[](C playable) { return playable.handle.GetHashCode(); }, kPlayablePublic); \
        builder.Method("op_Implicit", +[](C playable) { return playable.handle; }, kPlayablePublic);              \
    }
// These three have identical descriptions, so one macro produces them and the stringised name
// becomes the managed class name. Each expansion also needs its own Add line below and its place
// in the HandleOfObject list.
QUARN_ANIMATION_NODE_HANDLE(AnimationClipPlayable)
QUARN_ANIMATION_NODE_HANDLE(AnimationMixerPlayable)
QUARN_ANIMATION_NODE_HANDLE(AnimationLayerMixerPlayable)
#undef QUARN_ANIMATION_NODE_HANDLE

namespace quarnapi
{
// Defining a type above only describes it; this is where it joins the assembly. A type without a
// line here would not be added by this function, even though everything still compiles.
void AddPlayableClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Director::PlayState>();
    assembly.Add<Director::FrameData>();
    assembly.Add<Director::Playable>();
    assembly.Add<Director::Playables>();
    assembly.Add<Director::AnimationPlayable>();
    assembly.Add<Director::AnimationPlayableOps>();
    assembly.Add<Director::GenericMixerPlayable>();
    assembly.Add<Director::AnimatorControllerPlayable>();
    assembly.Add<Director::ScriptPlayable>();
    assembly.Add<Director::CustomAnimationPlayable>();
    assembly.Add<Director::AnimationClipPlayable>();
    assembly.Add<Director::AnimationMixerPlayable>();
    assembly.Add<Director::AnimationLayerMixerPlayable>();
}
}  // namespace quarnapi
