/*
 * Connects the GI debug display and the GI environment capture to the camera render and the skybox
 * drawing. Install creates the display before hooking it up; uninstall removes both connections
 * before destroying it.
 */
#include "Runtime/Player/PlayerGIServices.h"

#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/Skybox.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GIDebugDraw.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderPassContext.h"

const char* const kGIDebugOption = "gi-debug";

namespace
{
bool SkyDrawsFaces(const Material& material) { return SkyboxDrawsFaces(material); }

// The sky's neutral lighting with the scene's sun; its colour black, as
// while a reflection probe renders (the capture is the scene's light too).
void SetupSkyLighting()
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (!HasGfxDevice() || context == nullptr)
        return;
    SkyboxLighting lighting;
    RenderSettings* settings = GetRenderSettings();
    lighting.sun = settings != nullptr ? settings->GetSun() : nullptr;
    lighting.renderingReflectionProbe = true;
    SetupSkyboxLighting(lighting, GetGfxDevice(), *context);
}

// Uninstall recognises this table by its address, so it has to be one static object.
const GISkyDrawing kSkyDrawing = {&SkyDrawsFaces, &SetupSkyLighting, &DrawSkyboxFace, &DrawSkyboxSphere};
}  // namespace

void FinishCameraForGIDebugDisplay(Camera& camera)
{
    GIDebugDisplay* display = GetGIDebugDisplay();
    if (display == nullptr)
        return;
    // Runs after each camera until a renderer is selected, so an existing selection is never
    // overridden.
    if (display->GetSelectedRenderer() == kInstanceIDNone && HasCommandLineArgument(kGIDebugOption))
        display->Advance(0);
    display->OnCameraFinished();
}

void InstallPlayerGIServices()
{
    CreateGIDebugDisplay();
    GetCameraRenderHooks().cameraFinished = &FinishCameraForGIDebugDisplay;
    SetGISkyDrawing(&kSkyDrawing);
}

void UninstallPlayerGIServices()
{
    // Sky drawing set by someone else in the meantime is left alone, as is a foreign camera hook
    // below.
    if (GetGISkyDrawing() == &kSkyDrawing)
        SetGISkyDrawing(nullptr);
    if (GetCameraRenderHooks().cameraFinished == &FinishCameraForGIDebugDisplay)
        GetCameraRenderHooks().cameraFinished = nullptr;
    // Comes last, when our hook can no longer be called for a finished camera.
    DestroyGIDebugDisplay();
}
