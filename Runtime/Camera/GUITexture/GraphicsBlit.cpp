/*
 * Draws a source texture over a whole render target as one quad, and copies the screen into a
 * render texture. Both copy entry points fetch a shared material from a lazily filled cache, stop
 * with an error when it cannot be made, and otherwise hand over to the general material blit. That
 * blit checks the pass number, optionally switches the target, sets a pixel projection and draws.
 * The screen copy uses neither the material nor the quad.
 */
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
const char* const kBlitCopyShaderName = "Hidden/BlitCopy";
const uint32_t kBlitCopyHideFlags = 61;

PPtr<Material> s_BlitCopyMaterial;

Material* GetBlitCopyMaterial()
{
    // The reference is resolved again on each call, so a material that no longer resolves is
    // rebuilt below instead of being used.
    if (Material* material = s_BlitCopyMaterial.Dereference())
        return material;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->LookupShaderByName(kBlitCopyShaderName);
    // A failed lookup leaves the cache untouched, so the next call tries again and succeeds once
    // the shader can be found.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::NewFromShader(shader, kBlitCopyHideFlags);
    s_BlitCopyMaterial = PPtr<Material>(material);
    return material;
}
}  // namespace

namespace Graphics
{
void BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int pass, bool setTarget)
{
    const int passCount = material.GetActivePassCount();
    // With two passes, -1, 0 and 1 are accepted, while 2 and -2 are rejected. This runs before the
    // device check, so a bad number is logged even without a device.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        LogFormat(kLogModeError, material.GetInstanceID(),
                  "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                  material.GetName(), passCount);
        return;
    }
    if (!HasGfxDevice())
        return;
    // When setTarget is false the destination is not read at all, which is why
    // BlitCopyToActiveTarget can pass null without selecting the back buffer.
    if (setTarget)
        RenderTexture::SetActive(destination, 0, -1, 0, 0);
    GfxDevice& device = GetGfxDevice();
    // Must be constructed before the projection changes, because it holds the matrices that come
    // back when it goes out of scope.
    SavedDeviceMatrices saved(device);
    SetPixelProjection(device, -1.0f, 100.0f);
    // A null source is allowed and counts as not flipped.
    const bool flipped = source != nullptr && source->GetTexelSizeY() < 0.0f;
    const float vLow = flipped ? 1.0f : 0.0f;
    const float vHigh = flipped ? 0.0f : 1.0f;
    const int first = pass == -1 ? 0 : pass;
    // Pass -1 on a three-pass material gives first 0 and count 3; pass 2 gives first 2 and count
    // 1.
    const int count = pass == -1 ? passCount : 1;
    DrawQuadWithMaterialPasses(0.0f, 0.0f, 1.0f, 1.0f, 0.1f, 0.0f, vLow, 1.0f, vHigh, source, material, first, count);
}

void BlitCopy(Texture* source, RenderTexture* destination)
{
    Material* material = GetBlitCopyMaterial();
    if (material == nullptr)
    {
        LogFormat(kLogModeError, 0, "Unable to use Blit. Shader is not yet initialized!");
        return;
    }
    BlitWithMaterial(source, destination, *material, -1, true);
}

void BlitCopyToActiveTarget(Texture* source)
{
    Material* material = GetBlitCopyMaterial();
    if (material == nullptr)
    {
        LogFormat(kLogModeError, 0, "Unable to use Blit. Shader is not yet initialized!");
        return;
    }
    BlitWithMaterial(source, nullptr, *material, -1, false);
}

void CopyScreenToTexture(RenderTexture& destination)
{
    // These defaults stand unless hooks exist and report a rendering camera's viewport, which then
    // replaces all four values.
    int x = 0;
    int y = 0;
    int width = destination.GetWidth();
    int height = destination.GetHeight();
    RectInt viewport;
    if (RenderTextureCameraHooks* hooks = GetRenderTextureCameraHooks();
        hooks != nullptr && hooks->GetRenderingCameraViewport(viewport))
    {
        x = viewport.x;
        y = viewport.y;
        width = viewport.width;
        height = viewport.height;
    }
    // GrabScreen makes the surfaces when missing, moves a negative origin to
    // 0 and clamps the area to the texture.
    destination.GrabScreen(x, y, width, height);
}

void ForgetBlitCopyMaterial()
{
    s_BlitCopyMaterial = PPtr<Material>();
}
}  // namespace Graphics
