/*
 * Gives grab passes their access to the current camera, the active render target and pooled
 * temporary textures. The methods are thin forwards that mostly turn a null camera, texture or
 * pool into an empty result, so the caller can test the result instead of each input. A grabbed
 * texture reaches the property sheet through one shared adapter object, which is pointed at a
 * texture on request.
 */
#include "Runtime/Player/PlayerGrabPassServices.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Shaders/TexturePropertySource.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
PlayerGrabPassServices s_GrabPassServices;

// A grab texture as the property sheet reads it.
class GrabTextureSource : public TexturePropertySource
{
public:
    // Borrowed, not owned. Every getter dereferences it unchecked, so it must be set before the
    // adapter is handed out.
    const RenderTexture* texture = nullptr;

    GfxTextureId GetTextureID() const override { return texture->GetTextureID(); }
    GfxTextureId GetActiveTextureID() const override { return texture->GetUnscaledTextureID(); }
    float GetTexelSizeX() const override { return texture->GetTexelSizeX(); }
    float GetTexelSizeY() const override { return texture->GetTexelSizeY(); }
    int32_t GetUsageMode() const override { return texture->GetUsageMode(); }
    int32_t GetStoredColorSpace() const override { return texture->GetStoredColorSpace(); }
    // Device sizes come from the texture's GPU size and data sizes from its nominal size; keep the
    // two pairs apart, since they can differ.
    int GetDeviceWidth() const override { return texture->GetGPUWidth(); }
    int GetDeviceHeight() const override { return texture->GetGPUHeight(); }
    int GetDataWidth() const override { return texture->GetWidth(); }
    int GetDataHeight() const override { return texture->GetHeight(); }
    int GetDimension() const override { return texture->GetDimension(); }
};
GrabTextureSource s_GrabTextureSource;

// Rounds a bit count to one of the pool's depth formats: 0 or less gives none, 1 to 16 gives the
// 16-bit format, and anything above, such as 24 or 32, gives the 24-bit one.
int DepthFormatForBits(int depthBits)
{
    if (depthBits <= 0)
        return kDepthFormatNone;
    return depthBits <= 16 ? kDepthFormat16 : kDepthFormat24;
}
}  // namespace

Camera* PlayerGrabPassServices::GetCurrentCamera()
{
    // The leading :: picks the global function; without it this method would call itself without
    // end.
    return ::GetCurrentCamera();
}

RectInt PlayerGrabPassServices::GetCameraPixelRect(Camera* camera)
{
    return camera != nullptr ? camera->GetPixelRectInt() : RectInt();
}

RectInt PlayerGrabPassServices::GetCameraRenderRect(Camera* camera)
{
    if (camera == nullptr)
        return RectInt();
    // A camera with a target texture reports the whole target, whatever its own pixel rect: a 512
    // by 256 target gives (0, 0, 512, 256). An ID that does not resolve falls through to the pixel
    // rect.
    if (RenderTexture* target = PPtr<RenderTexture>::FromInstanceID(camera->GetTargetTexture()).Dereference())
        return RectInt(0, 0, target->GetWidth(), target->GetHeight());
    return camera->GetPixelRectInt();
}

bool PlayerGrabPassServices::IsCameraHDR(Camera* camera)
{
    return camera != nullptr && camera->GetHDR();
}

RenderTexture* PlayerGrabPassServices::GetActiveRenderTexture()
{
    return RenderTexture::GetActive(0);
}

RenderTexture* PlayerGrabPassServices::GetTempBuffer(int width, int height, int depthBits, int format,
                                                     const char* name)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // The result can be null, with or without a pool, so callers have to check it. A texture
    // obtained here goes back through ReleaseTempBuffer.
    RenderTexture* texture = pool->GetTempBuffer(width, height, DepthFormatForBits(depthBits), format);
    if (texture != nullptr && name != nullptr)
        texture->SetName(name);
    return texture;
}

void PlayerGrabPassServices::ReleaseTempBuffer(RenderTexture* texture)
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

bool PlayerGrabPassServices::CreateRenderTexture(RenderTexture* texture)
{
    return texture != nullptr && texture->Create();
}

void PlayerGrabPassServices::CorrectVerticalTexelSize(RenderTexture* texture, bool flipped)
{
    RenderTexture::CorrectVerticalTexelSize(texture, flipped);
}

void PlayerGrabPassServices::SetFilterMode(RenderTexture* texture, int mode)
{
    if (texture != nullptr)
        texture->SetFilterMode(mode);
}

int PlayerGrabPassServices::GetWidth(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetWidth() : 0;
}

int PlayerGrabPassServices::GetHeight(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetHeight() : 0;
}

GfxRenderSurface* PlayerGrabPassServices::GetColorSurface(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetColorSurface() : nullptr;
}

const TexturePropertySource* PlayerGrabPassServices::GetTextureSource(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    // The one shared adapter is repointed on each call, so a returned pointer describes this
    // texture only until the next call. Read what is needed from it before asking for another
    // texture's source.
    s_GrabTextureSource.texture = texture;
    return &s_GrabTextureSource;
}

void InstallPlayerGrabPassServices()
{
    SetGrabPassServices(&s_GrabPassServices);
}

void UninstallPlayerGrabPassServices()
{
    // Clears the slot only while it still holds this object, so services installed later by
    // someone else are kept.
    if (GetGrabPassServices() == &s_GrabPassServices)
        SetGrabPassServices(nullptr);
}
