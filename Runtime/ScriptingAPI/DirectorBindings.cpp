/*
 * Carries script calls on playable handles over to the director's native nodes. A handle's address
 * is resolved to its node first, and that node then answers the call or takes the change. The
 * bodies that edit inputs, set weights or destroy look at the node's lock flags between those two
 * steps. What ties copies of a handle together is the version in their shared record: destroying
 * raises it there, and later calls compare their own version with it. The cast alone gets a bare
 * address and version, so it does its own checking.
 */
#include "Runtime/ScriptingAPI/DirectorBindings.h"

#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlayableHandles.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// Shared by connect and disconnect. It logs the refusal itself, so a caller that gets true has
// just to return.
bool InputsLocked(const Playable* node)
{
    if ((node->GetLockFlags() & kPlayableInputsLocked) == 0)
        return false;
    LogFormat(kLogModeError, 0, "Cannot change inputs on playables where canChangeInputs is false.");
    return true;
}

// Turns a missing neighbour into the null handle, so the getters write a defined result for an
// empty port too.
PlayableHandle HandleOrNull(Playable* node)
{
    return node != nullptr ? node->GetHandle() : NullPlayableHandle();
}
}  // namespace

Bool PlayableIsValidInternal(PlayableHandle* self)
{
    // The null test must stay first: it short-circuits the dereference, which lets scripts probe a
    // handle that the other calls would raise on.
    return BoolResult(self != nullptr && IsValidHandle(*self));
}

int32_t PlayableGetPlayStateInternal(PlayableHandle* self)
{
    // The address is checked before it is dereferenced, and ValidateHandle then yields the node.
    // The other accessors open with the same chain.
    return ValidateHandle(*ThrowIfNullPointer(self))->GetPlayState();
}

void PlayableSetPlayStateInternal(PlayableHandle* self, int32_t state)
{
    ValidateHandle(*ThrowIfNullPointer(self))->SetPlayState(state);
}

double PlayableGetTimeInternal(PlayableHandle* self)
{
    return ValidateHandle(*ThrowIfNullPointer(self))->GetTime();
}

void PlayableSetTimeInternal(PlayableHandle* self, double time)
{
    ValidateHandle(*ThrowIfNullPointer(self))->SetTime(time);
}

double PlayableGetDurationInternal(PlayableHandle* self)
{
    return ValidateHandle(*ThrowIfNullPointer(self))->GetDuration();
}

void PlayableSetDurationInternal(PlayableHandle* self, double duration)
{
    ValidateHandle(*ThrowIfNullPointer(self))->SetDuration(duration);
}

int32_t PlayableGetInputCountInternal(PlayableHandle* self)
{
    return ValidateHandle(*ThrowIfNullPointer(self))->GetInputCount();
}

int32_t PlayableGetOutputCountInternal(PlayableHandle* self)
{
    return ValidateHandle(*ThrowIfNullPointer(self))->GetOutputCount();
}

void PlayableGetInputInternal(PlayableHandle* self, int32_t index, PlayableHandle* result)
{
    // Resolved in a statement of its own, so an invalid handle raises before the result is
    // written.
    Playable* node = ValidateHandle(*ThrowIfNullPointer(self));
    *ThrowIfNullPointer(result) = HandleOrNull(node->GetInput(index));
}

void PlayableGetOutputInternal(PlayableHandle* self, int32_t index, PlayableHandle* result)
{
    Playable* node = ValidateHandle(*ThrowIfNullPointer(self));
    *ThrowIfNullPointer(result) = HandleOrNull(node->GetOutput(index));
}

void PlayableSetInputWeightFromIndexInternal(PlayableHandle* self, int32_t index, float weight)
{
    Playable* node = ValidateHandle(*ThrowIfNullPointer(self));
    // Tested before the node is touched, so a refused call leaves the old weight in place.
    if ((node->GetLockFlags() & kPlayableWeightsLocked) != 0)
    {
        LogFormat(kLogModeError, 0, "Cannot change weights on playables where canSetWeights is false.");
        return;
    }
    node->SetInputWeight(index, weight);
}

float PlayableGetInputWeightInternal(PlayableHandle* self, int32_t index)
{
    // With 2 inputs, indices 0 and 1 reach the node, while 2 and -1 give 0.
    const Playable* node = ValidateHandle(*ThrowIfNullPointer(self));
    // (The director answers -1 there; scripts read no input as weight 0.)
    return index >= 0 && index < node->GetInputCount() ? node->GetInputWeight(index) : 0.0f;
}

void GenericMixerPlayableInternalCreate(PlayableHandle* playable)
{
    Playable* node = QUARN_NEW(Playable, kMemDirector)(3);
    *ThrowIfNullPointer(playable) = node->GetHandle();
}

ManagedObject* PlayablesCastToInternal(ManagedObject* type, void* handle, int32_t version)
{
    // GetPtr may answer null, and without a scheduler no address can be recognised. IsHandleNode
    // has to come before the cast result is used, because the fields behind an unknown address
    // must not be read.
    const DirectorScheduler* scheduler = DirectorScheduler::GetPtr();
    HandleNode* record = handle != nullptr && scheduler != nullptr && scheduler->IsHandleNode(handle)
                             ? static_cast<HandleNode*>(handle)
                             : nullptr;
    if (record == nullptr)
        RaiseNullPointerReference();
    // The acquire load pairs with the release increment in PlayablesInternalDestroy. Version goes
    // before node: a handle holding 12 against a record at 13 answers null, even if the record has
    // lost its node by then.
    if (__atomic_load_n(&record->version, __ATOMIC_ACQUIRE) != version)
        return nullptr;
    Playable* node = record->node;
    if (node == nullptr)
        RaiseNullPointerReference();
    ManagedClass* klass = RequireTypeClass(type);
    ManagedObject* own = node->GetManagedObject();
    // Returning the existing object keeps its identity for scripts. The exact class is compared
    // first, then the subclass relation.
    if (own != nullptr && klass != nullptr &&
        (ManagedObjectGetClass(own) == klass || ManagedClassIsSubclassOf(ManagedObjectGetClass(own), klass)))
        return own;
    ManagedObject* cast = node->CastTo(klass);
    if (cast == nullptr)
        RaiseInvalidCastException("Invalid cast between unrelated Playable types");
    return cast;
}

void PlayablesInternalDestroy(PlayableHandle* playable)
{
    Playable* node = ValidateHandle(*ThrowIfNullPointer(playable));
    if ((node->GetLockFlags() & kPlayableDestroyLocked) != 0)
    {
        LogFormat(kLogModeError, 0, "Cannot destroy playables where canDestroy is false.");
        return;
    }
    // Raised after the lock test, so a refused destroy leaves handles valid, and after validation,
    // which needs the old version. The node pointer is already in hand for the scheduler.
    __atomic_add_fetch(&playable->node->version, 1, __ATOMIC_RELEASE);
    DirectorScheduler::Get().DestroyPlayable(node);
}

Bool PlayablesConnectInternal(PlayableHandle* source, PlayableHandle* target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    // When both handles are bad, the script sees the exception for the target.
    Playable* targetNode = ValidateHandle(*ThrowIfNullPointer(target));
    Playable* sourceNode = ValidateArgumentHandle(*ThrowIfNullPointer(source), true);
    if (InputsLocked(targetNode))
        return BoolResult(false);
    return BoolResult(Playable::Connect(sourceNode, targetNode, sourceOutputPort, targetInputPort));
}

void PlayablesDisconnectInternal(PlayableHandle* target, int32_t inputPort)
{
    Playable* node = ValidateHandle(*ThrowIfNullPointer(target));
    if (InputsLocked(node))
        return;
    Playable::Disconnect(node, inputPort);
}
