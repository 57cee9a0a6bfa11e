/*
 * Lets the screenshot capture read and change texture sampling without holding texture pointers.
 * It lists textures by instance ID, and a later bias change looks the ID up again, so a texture
 * deleted in between is skipped. One static object serves every installation, and uninstalling
 * leaves another installed service alone.
 */
#include "Runtime/Player/PlayerTextureServices.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Textures/Texture.h"

namespace
{
PlayerTextureScreenshots s_TextureScreenshots;
}  // namespace

void PlayerTextureScreenshots::GetTextures(dynamic_array<ScreenshotTexture>& outTextures)
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfClass(CLASS_Texture, textures, false);
    for (Object* object : textures)
    {
        const Texture* texture = static_cast<const Texture*>(object);
        // Appends to the caller's list, which is not cleared first.
        outTextures.push_back(ScreenshotTexture{texture->GetInstanceID(), texture->GetSettings().m_MipBias,
                                                texture->GetDimension(), texture->GetMipmapCount()});
    }
}

void PlayerTextureScreenshots::SetMipMapBias(InstanceID id, float bias)
{
    Texture* texture = PPtr<Texture>::FromInstanceID(id).Dereference();
    if (texture == nullptr)
        return;
    texture->GetSettings().m_MipBias = bias;
    // Storing the bias changes the settings alone; this call applies them.
    texture->ApplySettings();
}

void PlayerTextureScreenshots::GetAnisotropicLimits(int32_t& outMinimum, int32_t& outMaximum)
{
    // GetAnisoLimits fills int references, so locals of that type take the values before they go
    // to the int32_t outputs.
    int minimum = 0;
    int maximum = 0;
    GetAnisoLimits(minimum, maximum);
    outMinimum = minimum;
    outMaximum = maximum;
}

void PlayerTextureScreenshots::SetAnisotropicLimits(int32_t minimum, int32_t maximum)
{
    SetAnisoLimits(minimum, maximum);
}

void InstallPlayerTextureServices()
{
    SetScreenshotTextureServices(&s_TextureScreenshots);
}

void UninstallPlayerTextureServices()
{
    if (GetScreenshotTextureServices() == &s_TextureScreenshots)
        SetScreenshotTextureServices(nullptr);
}
