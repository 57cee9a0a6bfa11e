#include "ScriptingAPI/CameraEvents.h"

using namespace QuarnEngine;

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CameraCallback)
{
    mr::DescribeDelegate(builder, "QuarnEngine", "CameraCallback");
}

namespace
{
CameraStatics& Statics()
{
    return mr::StaticsOf<Camera, CameraStatics>();
}

// The combination or removal, checked to be a camera callback.
CameraCallback* CheckedCallback(System::Delegate* result)
{
    if (result != nullptr && !mr::ClassDerivesFrom(result->klass, mr::ClassOf<CameraCallback>()))
        mr::RaiseNamed("System", "InvalidCastException", "Specified cast is not valid.");
    return static_cast<CameraCallback*>(result);
}

void AddTo(CameraCallback*& field, CameraCallback* handler)
{
    CameraCallback* combined = CheckedCallback(mr::DelegateCombine(field, handler));
    field = combined;
}

void RemoveFrom(CameraCallback*& field, CameraCallback* handler)
{
    CameraCallback* remaining = CheckedCallback(mr::DelegateRemove(field, handler));
    field = remaining;
}

void Fire(CameraCallback* handlers, Camera* camera)
{
    if (handlers != nullptr)
        handlers->Invoke(camera);
}
}  // namespace

namespace QuarnEngine
{
void CameraFireOnPreCull(Camera* camera) { Fire(Statics().preCullHandlers, camera); }
void CameraFireOnPreRender(Camera* camera) { Fire(Statics().preRenderHandlers, camera); }
void CameraFireOnPostRender(Camera* camera) { Fire(Statics().postRenderHandlers, camera); }

void CameraAddPreCullHandlers(CameraCallback* handler) { AddTo(Statics().preCullHandlers, handler); }
void CameraRemovePreCullHandlers(CameraCallback* handler) { RemoveFrom(Statics().preCullHandlers, handler); }
void CameraAddPreRenderHandlers(CameraCallback* handler) { AddTo(Statics().preRenderHandlers, handler); }
void CameraRemovePreRenderHandlers(CameraCallback* handler) { RemoveFrom(Statics().preRenderHandlers, handler); }
void CameraAddPostRenderHandlers(CameraCallback* handler) { AddTo(Statics().postRenderHandlers, handler); }
void CameraRemovePostRenderHandlers(CameraCallback* handler) { RemoveFrom(Statics().postRenderHandlers, handler); }
}
