/*
 * Keeps the installed interfaces and the display size query in file-local pointers that start as
 * null. Each setter swaps in a new pointer and hands back the old one, so a caller can restore it
 * later. Getters return the current pointer, null included. Nothing here locks or deletes, so an
 * installed object must stay alive until it is replaced.
 */
#include "Runtime/Camera/CameraServices.h"

namespace
{
RenderTextureServices* s_RenderTextures = nullptr;
CameraRenderSequence* s_RenderSequence = nullptr;
RendererSceneServices* s_RendererScene = nullptr;
RenderObjectMessageServices* s_RenderObject = nullptr;
DisplayRenderingSizeQuery s_DisplaySize = nullptr;

template<class T>
T* Exchange(T*& slot, T* value)
{
    // Read before the slot is overwritten; the slot is a reference to the static pointer itself.
    T* previous = slot;
    slot = value;
    return previous;
}
}  // namespace

RenderTextureServices* SetRenderTextureServices(RenderTextureServices* services) { return Exchange(s_RenderTextures, services); }
RenderTextureServices* GetRenderTextureServices() { return s_RenderTextures; }
CameraRenderSequence* SetCameraRenderSequence(CameraRenderSequence* sequence) { return Exchange(s_RenderSequence, sequence); }
CameraRenderSequence* GetCameraRenderSequence() { return s_RenderSequence; }
RendererSceneServices* SetRendererSceneServices(RendererSceneServices* services) { return Exchange(s_RendererScene, services); }
RendererSceneServices* GetRendererSceneServices() { return s_RendererScene; }
RenderObjectMessageServices* SetRenderObjectMessageServices(RenderObjectMessageServices* services)
{
    return Exchange(s_RenderObject, services);
}
RenderObjectMessageServices* GetRenderObjectMessageServices() { return s_RenderObject; }

DisplayRenderingSizeQuery SetDisplayRenderingSizeQuery(DisplayRenderingSizeQuery query)
{
    const DisplayRenderingSizeQuery previous = s_DisplaySize;
    s_DisplaySize = query;
    return previous;
}

DisplayRenderingSizeQuery GetDisplayRenderingSizeQuery()
{
    return s_DisplaySize;
}

bool GetDisplayRenderingSize(int32_t displayIndex, int32_t& outWidth, int32_t& outHeight)
{
    // Refuses display 0 as well as numbers above 7. On this path the out parameters are left
    // unwritten, so callers must test the result first.
    if (displayIndex < 1 || displayIndex > 7 || s_DisplaySize == nullptr)
        return false;
    return s_DisplaySize(displayIndex, outWidth, outHeight);
}

bool IsDisplayActive(int32_t displayIndex)
{
    return displayIndex == 0;
}
