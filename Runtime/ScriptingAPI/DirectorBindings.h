// Native bodies of the playable internal calls of
// "QuarnEngine.Experimental.Director" over the director's graphs. A handle
// arrives by address as the scripting API lays it out (the record's address,
// then its version). Every body checks its handles first, before any work
// (ValidateHandle, ValidateArgumentHandle: the exceptions scripts see), then
// honours the node's lock flags with a logged error that changes nothing:
//   inputs   "Cannot change inputs on playables where canChangeInputs is false."
//   weights  "Cannot change weights on playables where canSetWeights is false."
//   destroy  "Cannot destroy playables where canDestroy is false."
// An input or output index without a node reads as the null handle (null
// record, version 10) and an index without an input as weight 0; a negative
// or NaN weight is not stored. Destroying raises the record's version at once
// (every copy of the handle turns invalid) and frees the node and its input
// subtree at the next phase run, each through the allocator that made it.
// IsValidInternal never raises. Main thread.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Animation/Director/Playable.h"

Bool PlayableIsValidInternal(PlayableHandle* self);
int32_t PlayableGetPlayStateInternal(PlayableHandle* self);
void PlayableSetPlayStateInternal(PlayableHandle* self, int32_t state);
double PlayableGetTimeInternal(PlayableHandle* self);
void PlayableSetTimeInternal(PlayableHandle* self, double time);
double PlayableGetDurationInternal(PlayableHandle* self);
void PlayableSetDurationInternal(PlayableHandle* self, double duration);
int32_t PlayableGetInputCountInternal(PlayableHandle* self);
int32_t PlayableGetOutputCountInternal(PlayableHandle* self);
void PlayableGetInputInternal(PlayableHandle* self, int32_t index, PlayableHandle* result);
void PlayableGetOutputInternal(PlayableHandle* self, int32_t index, PlayableHandle* result);
void PlayableSetInputWeightFromIndexInternal(PlayableHandle* self, int32_t index, float weight);
// 0 for an index without an input.
float PlayableGetInputWeightInternal(PlayableHandle* self, int32_t index);
// A new engine node of kind 3 (a generic mixer) and its handle.
void GenericMixerPlayableInternalCreate(PlayableHandle* playable);
// The record comes from a script as a bare address: only the director's own
// handle records are followed (any other address counts as none). None, or
// a record without a node, raises NullReferenceException "(null)"; a version
// that does not match answers null. Then the node's own managed object when
// it is of the type, else a new object of the type holding the handle;
// InvalidCastException "Invalid cast between unrelated Playable types" when
// the node is not of that type.
ManagedObject* PlayablesCastToInternal(ManagedObject* type, void* handle, int32_t version);
void PlayablesInternalDestroy(PlayableHandle* playable);
// The target is checked, then the source as an argument that may be null (a
// null source connects an empty input); the director binds the source's
// output first and clears it again when the target's input refuses.
Bool PlayablesConnectInternal(PlayableHandle* source, PlayableHandle* target, int32_t sourceOutputPort, int32_t targetInputPort);
void PlayablesDisconnectInternal(PlayableHandle* target, int32_t inputPort);
