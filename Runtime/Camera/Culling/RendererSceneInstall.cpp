#include "Runtime/Camera/Culling/RendererSceneInstall.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Meshes/Renderer/IntermediateRenderer.h"
#include "Runtime/Meshes/Renderer/Renderer.h"

namespace
{
class SceneServices : public RendererSceneServices
{
public:
    void SavePreviousMatrices() override
    {
        if (RendererScene* scene = GetRendererScene())
            scene->SavePreviousMatrices();
    }
    void EndFrameVisibility() override
    {
        if (RendererScene* scene = GetRendererScene())
            scene->EndFrameVisibility();
    }
    void PerformPendingRebuild() override
    {
        if (RendererScene* scene = GetRendererScene())
            scene->RebuildStaticPartIfNeeded();
    }
    void ApplyPendingRemovals() override
    {
        if (RendererScene* scene = GetRendererScene())
            scene->ApplyPendingRemovals();
    }
    void UpdateDirtyBounds() override
    {
        if (RendererScene* scene = GetRendererScene())
            scene->UpdateDirtyBounds();
    }
    void ClearGlobalIntermediateRenderers() override
    {
        if (RendererScene* scene = GetRendererScene())
            scene->ClearIntermediateRenderers();
    }
    void ClearCameraIntermediateRenderers(Camera& camera) override
    {
        if (RendererScene* scene = GetRendererScene())
            scene->ClearCameraIntermediateRenderers(camera.GetInstanceID());
    }
    void UpdateLights() override {}
    // The render preparation: renderers waiting to join the scene join it.
    void ApplyRendererUpdates() override { Renderer::ProcessPendingSceneRefresh(true); }
    void UpdateReflectionProbes() override {}
};

SceneServices s_SceneServices;
}  // namespace

void InstallRendererSceneServices()
{
    CreateRendererScene();
    InitializeIntermediateRendererPools();
    SetRendererSceneServices(&s_SceneServices);
}

void UninstallRendererSceneServices()
{
    if (GetRendererSceneServices() == &s_SceneServices)
        SetRendererSceneServices(nullptr);
    DestroyRendererScene();
    CleanupIntermediateRendererPools();
}
