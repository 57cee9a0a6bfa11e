/*
 * Raises and edits the three camera events kept in the static storage of the managed Camera class.
 * A raiser reads its own field and hands it to Fire, while an add or remove passes the field
 * itself to the shared event helpers, so that the new delegate is stored back in place.
 */
#include "ScriptingAPI/CameraEvents.h"

#include "ScriptingAPI/StaticEvent.h"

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

// An event without subscribers is a null delegate, so there is no object to invoke and the test is
// required. The camera is not checked: a null one reaches the subscribers.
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

void CameraAddPreCullHandlers(CameraCallback* handler) { quarnapi::AddToEvent(Statics().preCullHandlers, handler); }
void CameraRemovePreCullHandlers(CameraCallback* handler) { quarnapi::RemoveFromEvent(Statics().preCullHandlers, handler); }
void CameraAddPreRenderHandlers(CameraCallback* handler) { quarnapi::AddToEvent(Statics().preRenderHandlers, handler); }
void CameraRemovePreRenderHandlers(CameraCallback* handler) { quarnapi::RemoveFromEvent(Statics().preRenderHandlers, handler); }
void CameraAddPostRenderHandlers(CameraCallback* handler) { quarnapi::AddToEvent(Statics().postRenderHandlers, handler); }
void CameraRemovePostRenderHandlers(CameraCallback* handler) { quarnapi::RemoveFromEvent(Statics().postRenderHandlers, handler); }
}
