#include "Runtime/Textures/TextureLayerInterfaces.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
class TextureSettingsForQuality final : public TextureSettingsInterface
{
public:
    void SetGlobalAnisotropicMode(int32_t mode) override { Texture::SetAnisotropicMode(mode, false); }
    void SetGlobalMipReduction(int32_t levels, bool reupload) override
    {
        Texture::SetGlobalMipReduction(levels, reupload);
    }
};

class ScreenBlitTextureFactory final : public ScreenBlitTextureFactoryInterface
{
public:
    Object* CreateScreenBlitTexture(MemoryLabel label) override
    {
        return QUARN_NEW(LowerResBlitTexture, label)(label, ObjectCreationMode::CreateDefault);
    }
};

// A lost graphics context was re-created: every texture goes to the device
// again.
void ReloadAllTexturesAfterContextLoss()
{
    Texture::ReloadAll(true, true, false);
}

TextureSettingsForQuality gTextureSettings;
ScreenBlitTextureFactory gScreenBlitFactory;
const GfxResourceReloadHooks gReloadHooks = {&ReloadAllTexturesAfterContextLoss, nullptr};
}  // namespace

void InstallTextureLayerInterfaces()
{
    SetTextureSettingsInterface(&gTextureSettings);
    SetScreenBlitTextureFactoryInterface(&gScreenBlitFactory);
    SetGfxResourceReloadHooks(&gReloadHooks);
}

void RemoveTextureLayerInterfaces()
{
    if (GetTextureSettingsInterface() == &gTextureSettings)
        SetTextureSettingsInterface(nullptr);
    if (GetScreenBlitTextureFactoryInterface() == &gScreenBlitFactory)
        SetScreenBlitTextureFactoryInterface(nullptr);
    const GfxResourceReloadHooks* current = SetGfxResourceReloadHooks(nullptr);
    if (current != &gReloadHooks)
        SetGfxResourceReloadHooks(current);
}
