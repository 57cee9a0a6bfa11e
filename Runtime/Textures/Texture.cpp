/*
 * Gives textures their common base: a device texture id, sampling settings, a reference to shared
 * pixel data, and controls that act on textures engine-wide. The id is taken at construction and
 * given back in WillUnregister, while the pixel data is released by the destructor. A setter
 * stores its value and calls ApplySettings, which hands the whole set to the device id. The global
 * controls keep their value in file-level variables and then walk the texture objects. Those that
 * reload call the virtual unload and upload methods on each texture and finish in
 * AfterGlobalReload.
 */
#include "Runtime/Textures/Texture.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/TextureLayerInterfaces.h"

namespace
{
// The anisotropic filtering mode last applied; 1 (per texture) at start.
int32_t gAnisotropicMode = 1;
// Top mip levels skipped on upload.
int32_t gGlobalMipReduction = 0;
// Both hooks may be null, in which case AfterGlobalReload skips them.
SpriteRenderDataInvalidator gSpriteInvalidator = nullptr;
ProceduralMaterialReloadFunction gProceduralReload = nullptr;

bool IsPowerOfTwoSize(int value)
{
    // Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 48 & 47
    // is 32. The first test rejects 0, which would otherwise pass.
    return value > 0 && (value & (value - 1)) == 0;
}

void AfterGlobalReload(bool unload, bool load)
{
    if (gProceduralReload != nullptr)
        gProceduralReload(unload, load);
    if (gSpriteInvalidator != nullptr)
        gSpriteInvalidator();
    // Every texture went to the device again from what it holds: pixels
    // that lived only on the device are gone (the glyphs a dynamic font
    // renders straight into its texture). The device's two rebuild lists
    // run, as after a new context: the text module drops its generators and
    // every dynamic font texture starts over, so glyphs are rendered again
    // when next asked for.
    if (load)
    {
        GetGfxDeviceCallbackList1().Invoke();
        GetGfxDeviceCallbackList2().Invoke();
    }
}
}  // namespace

// Returns 0 when there is no device; WillUnregister takes 0 to mean there is no id to free.
GfxTextureId CreateTextureIdFromGlobalDevice()
{
    return HasGfxDevice() ? GetGfxDevice().CreateTextureId() : 0;
}

// Returns the function it replaces, so a caller can put it back later; null turns the callback
// off.
ProceduralMaterialReloadFunction SetProceduralMaterialReloadFunction(ProceduralMaterialReloadFunction function)
{
    ProceduralMaterialReloadFunction previous = gProceduralReload;
    gProceduralReload = function;
    return previous;
}

ProceduralMaterialReloadFunction GetProceduralMaterialReloadFunction()
{
    return gProceduralReload;
}

SpriteRenderDataInvalidator SetSpriteRenderDataInvalidator(SpriteRenderDataInvalidator invalidator)
{
    SpriteRenderDataInvalidator previous = gSpriteInvalidator;
    gSpriteInvalidator = invalidator;
    return previous;
}

SpriteRenderDataInvalidator GetSpriteRenderDataInvalidator()
{
    return gSpriteInvalidator;
}

Texture::Texture(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_TexID(CreateTextureIdFromGlobalDevice()),
      m_TexData(nullptr),
      m_LightmapFormat(0),
      m_ColorSpace(0),
      m_TexelSizeX(1.0f),
      m_TexelSizeY(1.0f),
      m_MipCount(1)
{
}

Texture::~Texture()
{
    ReleaseTextureData();
}

void Texture::WillUnregister()
{
    // The id can only go back to a device that still exists. Zeroing it afterwards keeps a second
    // call from freeing it twice.
    if (m_TexID != 0 && HasGfxDevice())
        GetGfxDevice().FreeTextureId(m_TexID);
    m_TexID = 0;
}

// Pulls filter and wrap modes into their enum ranges, so a filter below nearest becomes nearest
// and one above trilinear becomes trilinear.
void Texture::CheckConsistency()
{
    int32_t& filter = m_TextureSettings.m_FilterMode;
    filter = filter < kTexFilterNearest ? kTexFilterNearest : (filter > kTexFilterTrilinear ? kTexFilterTrilinear : filter);
    int32_t& wrap = m_TextureSettings.m_WrapMode;
    wrap = wrap < kTexWrapRepeat ? kTexWrapRepeat : (wrap > kTexWrapClamp ? kTexWrapClamp : wrap);
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    // The base has no fields of its own; each concrete class names its own
    // after m_Name.
    Super::Transfer(transfer);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Texture)

int Texture::GetActiveTextureColorSpace() const
{
    // The texture's own colour space counts only while the active one is 1; otherwise 0 is
    // reported whatever m_ColorSpace holds.
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    // Tests the GPU size, which is queried separately from GetWidth and GetHeight. One odd side is
    // enough: 64 by 48 counts as non power of two.
    const bool nonPowerOfTwo = !IsPowerOfTwoSize(GetGPUWidth()) || !IsPowerOfTwoSize(GetGPUHeight());
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                            nonPowerOfTwo);
}

void Texture::GetScriptTexelSize(float& outX, float& outY) const
{
    // The size checks guard the divisions below. A 256 by 128 texture gives 0.00390625 and
    // 0.0078125; without an unscaled texture the stored texel size is used.
    if (HasUnscaledTexture() && GetWidth() > 0 && GetHeight() > 0)
    {
        outX = 1.0f / static_cast<float>(GetWidth());
        outY = 1.0f / static_cast<float>(GetHeight());
        return;
    }
    outX = m_TexelSizeX;
    outY = m_TexelSizeY;
}

void Texture::SetFilterMode(int mode)
{
    // An unchanged value returns early and saves a round of device settings; the other setters do
    // the same.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int usage)
{
    if (m_LightmapFormat == usage)
        return;
    m_LightmapFormat = usage;
    ApplySettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::ReleaseTextureData()
{
    if (m_TexData == nullptr)
        return;
    SharedTextureData* data = m_TexData;
    // The member is cleared before the reference is dropped, so this texture no longer points at
    // data that Release may destroy, and calling again does nothing.
    m_TexData = nullptr;
    data->Release(data->GetMemoryLabel());
}

bool Texture::CanLoadFromDisk() const
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return IsPersistent() && manager != nullptr && manager->HasLoadableObject(GetInstanceID());
}

bool Texture::ReloadFromDisk(const SharedTextureData* pixels, bool readable)
{
    // Pixels at hand or a readable texture make a reload needless, and false tells the caller that
    // nothing was done.
    if (pixels != nullptr || readable)
        return false;
    // Reading the object back can overwrite its settings, so those in use are saved first, then
    // restored and applied. Changes made at run time therefore survive the reload.
    const GLTextureSettings settings = m_TextureSettings;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (IsPersistent() && manager != nullptr)
        manager->ReloadObjectFromFile(*this);
    m_TextureSettings = settings;
    ApplySettings();
    return true;
}

// --- Engine-wide controls ---

int Texture::GetGlobalMipReduction()
{
    return gGlobalMipReduction;
}

void Texture::SetGlobalMipReduction(int count, bool reloadAll)
{
    if (count == gGlobalMipReduction)
        return;
    // Stored before the loop, so the uploads below run with the new count. Without reloadAll, no
    // texture is uploaded again here.
    gGlobalMipReduction = count;
    if (!reloadAll)
        return;

    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfClass(CLASS_Texture, textures, false);
    for (Object* object : textures)
    {
        if (object->GetClassID() == kClassIDProceduralTexture)
            continue;
        Texture* texture = static_cast<Texture*>(object);
        // A texture with nothing to upload from would lose its device pixels if unloaded, so it is
        // left alone.
        if (!texture->HasReloadSource())
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    AfterGlobalReload(true, true);
}

int Texture::GetAnisotropicMode()
{
    return gAnisotropicMode;
}

void Texture::SetAnisotropicMode(int mode, bool force)
{
    // The mode starts at 1, so setting 1 at startup would return here; force makes the limits and
    // settings go out anyway.
    if (mode == gAnisotropicMode && !force)
        return;
    gAnisotropicMode = mode;
    // Mode 0 pins the limits to 1 and 1, mode 2 gives 9 to 16, and other values keep 1 to 16.
    int minimum = 1;
    int maximum = 16;
    if (mode == 0)
        maximum = 1;
    else if (mode == 2)
        minimum = 9;
    SetAnisoLimits(minimum, maximum);

    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfClass(CLASS_Texture, textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

void Texture::ReloadAll(bool unload, bool load, bool forceUnloadAll)
{
    // Works from ids rather than pointers: each is resolved just before use, and an object not in
    // memory is loaded. Ids that still give no object are skipped.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindInstanceIDsOfClass(CLASS_Texture, ids, true);
    for (InstanceID id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            object = LoadObjectByInstanceID(id);
        if (object == nullptr || object->GetClassID() == kClassIDProceduralTexture)
            continue;
        Texture* texture = static_cast<Texture*>(object);
        // Unload comes before upload, so a call with both flags rebuilds each texture in turn.
        if (unload)
            texture->UnloadFromGfxDevice(forceUnloadAll);
        if (load)
            texture->UploadToGfxDevice();
    }
    AfterGlobalReload(unload, load);
}

// --- Registration ---

void Texture::RegisterClass()
{
    // Registered as abstract, since only the concrete texture classes are instantiated.
    RegisterAbstractObjectClass<Texture>(false);
}

void Texture::InitializeClass()
{
    InstallTextureLayerInterfaces();
}

// Undoes InitializeClass.
void Texture::CleanupClass()
{
    RemoveTextureLayerInterfaces();
}
