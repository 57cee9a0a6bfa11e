// Native bodies of the playable internal calls of
// "QuarnEngine.Experimental.Director" over the director's graphs. A handle
// arrives by address as the scripting API lays it out (the record's address,
// then its version). Every body checks its handles first (ValidateHandle,
// ValidateArgumentHandle: the exceptions scripts see), then honours the
// node's lock flags with a logged error:
//   inputs   "Cannot change inputs on playables where canChangeInputs is false."
//   weights  "Cannot change weights on playables where canSetWeights is false."
//   destroy  "Cannot destroy playables where canDestroy is false."
// An input or output without a node reads as a null record of version 10.
// Destroying raises the record's version at once (every copy of the handle
// turns invalid) and frees the node and its input subtree at the next phase
// run. Main thread.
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
// -1 for an index without an input.
float PlayableGetInputWeightInternal(PlayableHandle* self, int32_t index);
// A new engine node of kind 3 (a generic mixer) and its handle.
void GenericMixerPlayableInternalCreate(PlayableHandle* playable);
// The node's own managed object when it is of the type, else a new wrapper
// of the type holding the handle; InvalidCastException "Invalid cast between
// unrelated Playable types" when the node is not of that type.
ManagedObject* PlayablesCastToInternal(ManagedObject* type, void* handle, int32_t version);
void PlayablesInternalDestroy(PlayableHandle* playable);
Bool PlayablesConnectInternal(PlayableHandle* source, PlayableHandle* target, int32_t sourceOutputPort, int32_t targetInputPort);
void PlayablesDisconnectInternal(PlayableHandle* target, int32_t inputPort);
