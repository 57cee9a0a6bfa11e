/*
 * Ties the lifetime of managed handle objects to their engine records through internal calls.
 * Constructors call the class's Init; finalizers pass their release call to
 * ReleaseThenBaseFinalizer, which holds back an exception until the base class's finalizer has
 * run.
 */
#include "ScriptingAPI/NativeHandles.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/InternalCall.h"

namespace quarnapi
{
namespace
{
typedef void ReleaseCall(ManagedObject* self);

// The release step, then the finalizer of Base (when it has one), then the
// release's exception again.
template<class Base>
void ReleaseThenBaseFinalizer(ManagedObject* self, ReleaseCall* (*release)())
{
    // Stays null when the release succeeds, which is what decides the raise at the end.
    ManagedObject* raised = nullptr;
    try
    {
        // The call is looked up inside the try, so an exception raised by the lookup is held back
        // as well.
        release()(self);
    }
    catch (const mr::RaisedException& exception)
    {
        raised = exception.Exception();
    }
    // A base class may have no finalizer, in which case the chain ends here.
    if (ManagedClass* base = mr::ClassOf<Base>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    if (raised != nullptr)
        mr::Raise(raised);
}
}  // namespace

namespace
{
typedef void CurveInitCall(ManagedObject* self, ManagedArrayOf<QuarnEngine::Keyframe>* keys);
}

void AnimationCurveConstruct(ManagedObject* self)
{
    InternalCall<"QuarnEngine.AnimationCurve::Init(QuarnEngine.Keyframe[])", CurveInitCall>()(self, nullptr);
}

void AnimationCurveFinalize(ManagedObject* self)
{
    ReleaseThenBaseFinalizer<ManagedObject>(self, &InternalCall<"QuarnEngine.AnimationCurve::Cleanup()", ReleaseCall>);
}

void GradientConstruct(ManagedObject* self)
{
    InternalCall<"QuarnEngine.Gradient::Init()", ReleaseCall>()(self);
}

void GradientFinalize(ManagedObject* self)
{
    ReleaseThenBaseFinalizer<ManagedObject>(self, &InternalCall<"QuarnEngine.Gradient::Cleanup()", ReleaseCall>);
}

void AsyncOperationFinalize(ManagedObject* self)
{
    ReleaseThenBaseFinalizer<QuarnEngine::YieldInstruction>(self,
                                                            &InternalCall<"QuarnEngine.AsyncOperation::InternalDestroy()", ReleaseCall>);
}

void CoroutineFinalize(ManagedObject* self)
{
    ReleaseThenBaseFinalizer<QuarnEngine::YieldInstruction>(self, &InternalCall<"QuarnEngine.Coroutine::ReleaseCoroutine()", ReleaseCall>);
}
}

void QuarnEngine::AnimationCurve::Construct(ManagedArrayOf<Keyframe>* keys)
{
    // The same Init entry as in AnimationCurveConstruct, which passes null for the keys.
    quarnapi::InternalCall<"QuarnEngine.AnimationCurve::Init(QuarnEngine.Keyframe[])", quarnapi::CurveInitCall>()(this, keys);
}
