/*
 * Answers the camera layer's questions about render textures by instance ID, and passes the
 * textures' own questions and release notices to the camera manager. One static object serves both
 * interfaces. Lookups that find nothing give null or false, and the camera manager is fetched on
 * each call because it may not exist.
 */
#include "Runtime/Player/PlayerRenderTextureServices.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"

namespace
{
PlayerRenderTextures s_RenderTextures;

RenderTexture* FindRenderTexture(InstanceID id)
{
    // The none ID is answered here, without going through the object lookup.
    if (id == kInstanceIDNone)
        return nullptr;
    return PPtr<RenderTexture>::FromInstanceID(id).Dereference();
}

RenderTexture* FindCreated(InstanceID id)
{
    RenderTexture* texture = FindRenderTexture(id);
    // The texture is returned whether or not Create succeeded; its surface getters then decide
    // what the caller gets.
    if (texture != nullptr && !texture->IsCreated())
        texture->Create();
    return texture;
}
}  // namespace

bool PlayerRenderTextures::IsRenderTexture(InstanceID texture)
{
    return FindRenderTexture(texture) != nullptr;
}

bool PlayerRenderTextures::GetSize(InstanceID id, int32_t& outWidth, int32_t& outHeight)
{
    // Uses the plain lookup, so asking for a size does not create the surfaces. Release does the
    // same, as creating a target just to free it would be wasted work.
    RenderTexture* texture = FindRenderTexture(id);
    if (texture == nullptr)
        return false;
    outWidth = texture->GetWidth();
    outHeight = texture->GetHeight();
    return true;
}

GfxRenderSurface* PlayerRenderTextures::GetColorSurface(InstanceID id)
{
    RenderTexture* texture = FindCreated(id);
    return texture != nullptr ? texture->GetColorSurface() : nullptr;
}

GfxRenderSurface* PlayerRenderTextures::GetDepthSurface(InstanceID id)
{
    RenderTexture* texture = FindCreated(id);
    return texture != nullptr ? texture->GetDepthSurface() : nullptr;
}

void PlayerRenderTextures::Release(InstanceID id)
{
    if (RenderTexture* texture = FindRenderTexture(id))
        texture->Release();
}

void PlayerRenderTextures::SetBackBufferActive()
{
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}

bool PlayerRenderTextures::GetRenderingCameraViewport(RectInt& outRect)
{
    CameraManager* cameras = GetCameraManagerPtr();
    Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    // A current camera is not enough, it must also be in the middle of rendering. Otherwise the
    // rectangle is left untouched.
    if (camera == nullptr || !camera->IsRendering())
        return false;
    outRect = camera->GetPixelRectInt();
    return true;
}

void PlayerRenderTextures::OnRenderBufferReleased(GfxRenderSurface* surface, InstanceID renderTexture)
{
    // Without a camera manager there is no camera to tell, so the notice is dropped.
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->OnRenderBufferReleased(surface, renderTexture);
}

void PlayerRenderTextures::OnRenderTextureReleased(InstanceID renderTexture)
{
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->OnRenderTextureReleased(renderTexture);
}

void InstallPlayerRenderTextureServices()
{
    SetRenderTextureServices(&s_RenderTextures);
    SetRenderTextureCameraHooks(&s_RenderTextures);
}

void UninstallPlayerRenderTextureServices()
{
    // The two slots are checked separately, since one may have been replaced while the other still
    // holds this object.
    if (GetRenderTextureServices() == &s_RenderTextures)
        SetRenderTextureServices(nullptr);
    if (GetRenderTextureCameraHooks() == &s_RenderTextures)
        SetRenderTextureCameraHooks(nullptr);
}
