#pragma once

// SharedRendererScene: what one camera render hands to render jobs: the
// node queue of the camera's visible renderers (camera extraction flags), a
// copy of the active lights, a fence that destruction waits on first, and
// the per-object light lists the light culling services compute over the
// queue. Counted (ThreadSharedObject); made in job-temporary memory
// (alignment 16) by CameraCullingResults::GetSharedRendererScene and freed
// (label TempJobAlloc) by its last Release.

#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

struct ActiveLights;
struct PerObjectLightLists;

class SharedRendererScene : public ThreadSharedObject
{
public:
    SharedRendererScene();
    // Waits on the fence, releases the per-object light lists and the
    // active-light copy through the light culling services, then the queue.
    ~SharedRendererScene() override;

    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    RenderNodeQueue queue;
    // Null when no light culling services are installed.
    ActiveLights* activeLights;
    PerObjectLightLists* perObjectLights;
    JobFence fence;
};
