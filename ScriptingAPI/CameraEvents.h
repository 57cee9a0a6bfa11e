// The camera's script events: three static event fields of
// QuarnEngine.Camera, in order pre-cull, pre-render and post-render handlers
// (each a CameraCallback taking the camera; null while empty), and their
// raisers FireOnPreCull, FireOnPreRender and FireOnPostRender, which the
// engine calls by name with the camera's wrapper when a camera is culled,
// rendered and done rendering. A raiser whose event has no subscriber does
// nothing; an exception escaping a subscriber reaches the engine's
// invocation, which logs it. Subscribers are added and removed with the
// runtime's combine and remove. Main thread.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct CameraCallback : mr::DelegateOf<void, Camera*> {};

struct CameraStatics
{
    CameraCallback* preCullHandlers;
    CameraCallback* preRenderHandlers;
    CameraCallback* postRenderHandlers;
};

// The raisers.
void CameraFireOnPreCull(Camera* camera);
void CameraFireOnPreRender(Camera* camera);
void CameraFireOnPostRender(Camera* camera);

// Adding and removing subscribers.
void CameraAddPreCullHandlers(CameraCallback* handler);
void CameraRemovePreCullHandlers(CameraCallback* handler);
void CameraAddPreRenderHandlers(CameraCallback* handler);
void CameraRemovePreRenderHandlers(CameraCallback* handler);
void CameraAddPostRenderHandlers(CameraCallback* handler);
void CameraRemovePostRenderHandlers(CameraCallback* handler);
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CameraCallback);
