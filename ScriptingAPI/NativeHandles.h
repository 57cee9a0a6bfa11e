// The managed classes that hold an engine record in their first field
// (coroutines, asynchronous operations, animation curves, gradients): their
// constructors make the record through the engine's internal calls and their
// finalizers give it back, so that a dropped object does not leak its record.
//
// Each finalizer runs the class's own release first, then always the base
// class's finalizer; an exception the release raised is raised again after
// the base finalizer ran (the runtime's finalizer loop then reports it).
#pragma once

struct ManagedObject;

namespace quarnapi
{
// "QuarnEngine.AnimationCurve::Init(QuarnEngine.Keyframe[])" with null (the
// constructor with keys is QuarnEngine::AnimationCurve::Construct).
void AnimationCurveConstruct(ManagedObject* self);
// "QuarnEngine.AnimationCurve::Cleanup()".
void AnimationCurveFinalize(ManagedObject* self);

// "QuarnEngine.Gradient::Init()".
void GradientConstruct(ManagedObject* self);
// "QuarnEngine.Gradient::Cleanup()".
void GradientFinalize(ManagedObject* self);

// "QuarnEngine.AsyncOperation::InternalDestroy()"; the operation classes
// derived from AsyncOperation inherit it.
void AsyncOperationFinalize(ManagedObject* self);

// "QuarnEngine.Coroutine::ReleaseCoroutine()".
void CoroutineFinalize(ManagedObject* self);
}
