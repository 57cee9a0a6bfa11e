/*
 * Connects the renderer scene, the LOD group manager and the renderers to the service interfaces
 * that the camera layer and the lightmap settings call. The two service classes hold no state: a
 * scene or LOD call looks up the global object, forwards to it, and does nothing when that is
 * null. Installing makes those objects before it publishes the services; uninstalling withdraws
 * the services first and then destroys the objects in the order their ownership needs.
 */
#include "Runtime/Camera/Culling/RendererSceneInstall.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Culling/LODGroupManager.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Lighting/LightmapSettingsServices.h"
#include "Runtime/Meshes/Renderer/IntermediateRenderer.h"
#include "Runtime/Meshes/Renderer/Renderer.h"

namespace
{
// Null means no probe update. Installing and uninstalling leave it as it is, so it has to be
// withdrawn through SetReflectionProbeUpdate.
ReflectionProbeUpdateFunction s_ReflectionProbeUpdate = nullptr;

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
    void UpdateReflectionProbes() override
    {
        if (s_ReflectionProbeUpdate != nullptr)
            s_ReflectionProbeUpdate();
    }
    // Drops only what the LOD manager keeps for this camera; the camera's intermediate renderers
    // go through ClearCameraIntermediateRenderers.
    void ForgetCamera(Camera& camera) override
    {
        if (LODGroupManager* lod = GetLODGroupManager())
            lod->ForgetCamera(camera.GetInstanceID());
    }
};

// The lightmap settings shift renderers' lightmap indices when scenes merge
// or unload.
class LightmapIndices : public RendererLightmapIndexServices
{
public:
    bool GetLightmapIndices(Object& object, uint16_t& lightmapIndex, uint16_t& dynamicIndex) override
    {
        Renderer* renderer = dynamic_cast<Renderer*>(&object);
        // For an object that is not a renderer both outputs keep the caller's values, so they mean
        // something only after true.
        if (renderer == nullptr)
            return false;
        lightmapIndex = renderer->GetLightmapIndex();
        dynamicIndex = renderer->GetLightmapIndexDynamic();
        return true;
    }
    void SetLightmapIndices(Object& object, uint16_t lightmapIndex, uint16_t dynamicIndex) override
    {
        if (Renderer* renderer = dynamic_cast<Renderer*>(&object))
            renderer->SetLightmapIndices(lightmapIndex, dynamicIndex);
    }
    void CollectRenderers(dynamic_array<Object*>& renderers) override
    {
        FindObjectsOfClass(CLASS_Renderer, renderers, false);
    }
};

SceneServices s_SceneServices;
LightmapIndices s_LightmapIndices;
}  // namespace

ReflectionProbeUpdateFunction SetReflectionProbeUpdate(ReflectionProbeUpdateFunction update)
{
    ReflectionProbeUpdateFunction previous = s_ReflectionProbeUpdate;
    s_ReflectionProbeUpdate = update;
    return previous;
}

void InstallRendererSceneServices()
{
    // The scene, the LOD manager and the pools must exist before the services are published,
    // because callers reach them through the services from then on.
    CreateRendererScene();
    CreateLODGroupManager();
    InitializeIntermediateRendererPools();
    SetRendererSceneServices(&s_SceneServices);
    SetRendererLightmapIndexServices(&s_LightmapIndices);
}

void UninstallRendererSceneServices()
{
    // Withdraws a service only while it is still the one installed here, so a replacement set
    // later by someone else stays in place.
    if (GetRendererSceneServices() == &s_SceneServices)
        SetRendererSceneServices(nullptr);
    if (GetRendererLightmapIndexServices() == &s_LightmapIndices)
        SetRendererLightmapIndexServices(nullptr);
    // The scene goes before the pools: its destructor deletes the remaining intermediate
    // renderers, which needs the pools still to be there.
    DestroyRendererScene();
    DestroyLODGroupManager();
    CleanupIntermediateRendererPools();
}
