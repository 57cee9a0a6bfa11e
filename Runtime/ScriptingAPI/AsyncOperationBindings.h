// Native bodies of the internal calls of QuarnEngine.AsyncOperation and its
// bundle subclasses. The target is the managed handle, whose first field
// points to the native operation (Runtime/Player/Services/AsyncOperation.h);
// a null handle or a zero pointer raises NullReferenceException "GetRef".
// (InternalDestroy, the release from the finalizer, is
// Runtime/Mono/ScriptingHandleCalls.h's.)
//
//   AsyncOperation:
//     get_isDone, get_progress, get_priority, get_allowSceneActivation,
//     set_allowSceneActivation     the operation's own answers (activation is
//                                  always allowed but for scene loads)
//     set_priority (value)         a negative value logs "Priority can't be
//                                  set to negative value" and 0 is set
//
//   AssetBundleCreateRequest:
//     get_assetBundle              runs the loading queue's main-thread
//                                  update while the load is pending, so it
//                                  waits for the bundle; then the bundle's
//                                  wrapper, or null
//     get_compatibilityChecks, set_compatibilityChecks
//
//   AssetBundleRequest:
//     get_asset                    the first requested asset of the type
//                                  (the request completes at once when it
//                                  was not done); null when none
//     get_allAssets                every one, as a QuarnEngine.Object array
//                                  (empty, never null, when none)
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

class AsyncOperation;

Bool AsyncOperationGetIsDone(ManagedObject* self);
float AsyncOperationGetProgress(ManagedObject* self);
int32_t AsyncOperationGetPriority(ManagedObject* self);
void AsyncOperationSetPriority(ManagedObject* self, int32_t priority);
Bool AsyncOperationGetAllowSceneActivation(ManagedObject* self);
void AsyncOperationSetAllowSceneActivation(ManagedObject* self, Bool allow);

ManagedObject* AssetBundleCreateRequestGetAssetBundle(ManagedObject* self);
int32_t AssetBundleCreateRequestGetCompatibilityChecks(ManagedObject* self);
void AssetBundleCreateRequestSetCompatibilityChecks(ManagedObject* self, int32_t checks);

ManagedObject* AssetBundleRequestGetAsset(ManagedObject* self);
ManagedArray* AssetBundleRequestGetAllAssets(ManagedObject* self);

// The managed AsyncOperation of the scripting API for a native operation,
// holding the caller's reference to it (given up by its finalizer, or at
// once when no managed object can be made); null for null.
ManagedObject* WrapAsyncOperation(AsyncOperation* operation);
