/*
 * Connects lower layers, which know only abstract interfaces and hook tables, to the concrete
 * texture classes. The adapters hold no data and forward to static functions of the texture
 * classes or create an object. One file-scope instance of each is registered on install, and its
 * address later serves as the proof of ownership on removal.
 */
#include "Runtime/Textures/TextureLayerInterfaces.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/AsyncUploadRequest.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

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
        // The caller's label is used twice: for the allocation and as the constructor's own
        // argument.
        return QUARN_NEW(LowerResBlitTexture, label)(label, ObjectCreationMode::CreateDefault);
    }
};

// A lost graphics context was re-created: every texture goes to the device
// again.
void ReloadAllTexturesAfterContextLoss()
{
    Texture::ReloadAll(true, true, false);
}

// The asynchronous upload manager's view of the texture classes.
class TextureAsyncUploads final : public AsyncUploadTextureLayer
{
public:
    void QueueUploadForObject(Object& object, AsyncUploadRequest*& outRequest, uint32_t& outGeneration) override
    {
        // Both outputs are cleared first, so each path that fetches no handle leaves null and 0
        // instead of the caller's old values.
        outRequest = nullptr;
        outGeneration = 0;
        // The cast below is unchecked, so the class test has to come first. Classes derived from
        // Texture2D pass it too; other objects get no request.
        if (!ClassRegistry::IsDerivedFrom(object.GetClassID(), CLASS_Texture2D))
            return;
        Texture2D& texture = static_cast<Texture2D&>(object);
        // The handle is fetched only after the threaded awake has run and returned true.
        if (texture.ThreadedAwakeFromLoad())
            texture.GetAsyncUploadHandle(outRequest, outGeneration);
    }
    void ConvertRequest(AsyncUploadRequest& request) override { Texture2D::ConvertAsyncUploadRequest(request); }
    bool UploadTexture2DRequest(GfxDevice& device, AsyncUploadRequest& request) override
    {
        return Texture2D::UploadTexture2DRequest(device, request);
    }
    bool UploadCubemapRequest(GfxDevice& device, AsyncUploadRequest& request) override
    {
        return Cubemap::UploadCubemapRequest(device, request);
    }
};

// A new global device starts rendering to its back buffer. The device's
// factory makes the texture-ID map itself.
void SetBackBufferActive()
{
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}

// The setters receive plain addresses of these objects, so they need static storage: a local
// object would leave the lower layers with a dangling pointer.
TextureSettingsForQuality gTextureSettings;
TextureAsyncUploads gAsyncUploads;
ScreenBlitTextureFactory gScreenBlitFactory;
const GfxResourceReloadHooks gReloadHooks = {&ReloadAllTexturesAfterContextLoss, &RenderTexture::ReleaseAll};
// The entries are matched by position. The first two are null and only the last, the back buffer
// hook, is supplied.
const GfxDeviceTextureHooks gDeviceTextureHooks = {nullptr, nullptr, &SetBackBufferActive};
}  // namespace

void InstallTextureLayerInterfaces()
{
    SetTextureSettingsInterface(&gTextureSettings);
    SetScreenBlitTextureFactoryInterface(&gScreenBlitFactory);
    SetGfxResourceReloadHooks(&gReloadHooks);
    SetAsyncUploadTextureLayer(&gAsyncUploads);
    SetGfxDeviceTextureHooks(&gDeviceTextureHooks);
}

// Each slot is cleared only while it still holds this layer's own address. If another party has
// replaced the settings interface, for example, the comparison fails and its pointer stays.
void RemoveTextureLayerInterfaces()
{
    if (GetTextureSettingsInterface() == &gTextureSettings)
        SetTextureSettingsInterface(nullptr);
    if (GetScreenBlitTextureFactoryInterface() == &gScreenBlitFactory)
        SetScreenBlitTextureFactoryInterface(nullptr);
    // Here ownership is tested after the fact: the setter hands back the previous table, which is
    // put back if it belongs to someone else. Between the two calls no reload hooks are installed,
    // so a reload must not run at the same time.
    const GfxResourceReloadHooks* current = SetGfxResourceReloadHooks(nullptr);
    if (current != &gReloadHooks)
        SetGfxResourceReloadHooks(current);
    if (GetAsyncUploadTextureLayer() == &gAsyncUploads)
        SetAsyncUploadTextureLayer(nullptr);
    if (GetGfxDeviceTextureHooks() == &gDeviceTextureHooks)
        SetGfxDeviceTextureHooks(nullptr);
}
