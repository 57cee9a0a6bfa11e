// Native bodies of the internal calls behind the managed classes that hold
// an engine record (QuarnEngine.Coroutine, QuarnEngine.AsyncOperation and its
// subclasses, QuarnEngine.AnimationCurve, QuarnEngine.Gradient):
//
//   "QuarnEngine.Coroutine::ReleaseCoroutine"     lets go of the coroutine
//                                                 record (also for none)
//   "QuarnEngine.AsyncOperation::InternalDestroy" drops the managed object's
//                                                 reference to the operation;
//                                                 none raises
//                                                 NullReferenceException "GetRef"
//   "QuarnEngine.AnimationCurve::Init"            a new engine curve (caches
//                                                 empty, both ends clamped,
//                                                 rotation order 4) in the
//                                                 object's first field: empty
//                                                 for null keys, else the keys
//                                                 copied and sorted by time
//                                                 (NaN times last; keys of
//                                                 equal times in any order);
//                                                 keys for a missing object
//                                                 raise NullReferenceException
//                                                 "GetRef"
//   "QuarnEngine.AnimationCurve::Cleanup"         frees the curve (its keys,
//                                                 then the record), when set;
//                                                 nothing for a null object
//   "QuarnEngine.Gradient::Init"                  a new engine gradient
//   "QuarnEngine.Gradient::Cleanup"               frees the gradient, when set
//
// The releases are called by the finalizers of those classes. The object's
// field is cleared at once; off the main thread the record itself is given
// back on the main thread (through the main-thread call queue), where the
// engine uses it.
#pragma once

struct ManagedArray;
struct ManagedObject;

void CoroutineReleaseCoroutine(ManagedObject* self);
void AsyncOperationInternalDestroy(ManagedObject* self);
void AnimationCurveInit(ManagedObject* self, ManagedArray* keys);
void AnimationCurveCleanup(ManagedObject* self);
void GradientInit(ManagedObject* self);
void GradientCleanup(ManagedObject* self);
// The engine gradients made by GradientInit and not yet freed.
int GetLiveScriptGradientCount();

// Adds the calls above to the internal-call registry, for programs and tests
// of the bridge alone; the player registers them through the scripting API's
// table of internal calls.
void RegisterScriptingHandleCalls();
