/*
 * Moves the pixels of a procedural texture between stored data, the graphics device and callers
 * that read them. Baked data is checked when it is read or set and uploaded on waking; without
 * any, a one-texel placeholder stands in until UploadGeneratedOutput supplies real output. The
 * upload paths share the uploaded flag and m_OutputInfo.dataState: UnloadFromDevice resets both,
 * so each path sets them after calling it. Pixel reads use the copy in m_BakedData and not the
 * device, so they fail once UploadBakedData has emptied that store.
 */
#include "Runtime/Textures/Substance/ProceduralTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/QuarnPropertySheet.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The upload mode handed to the device layer: kUploadNew follows an unload, while kUploadInPlace
// is used when size, mip count and format have not changed.
enum : uint32_t
{
    kUploadInPlace = 0,
    kUploadNew = 2,
};

bool IsKnownTextureFormat(int32_t format)
{
    // The range is tested before the cast, so an arbitrary stored number never reaches the size
    // calculation. A 4 by 4 image is one whole block in the DXT formats, 8 bytes for DXT1, so they
    // give a size above zero as well.
    return format > 0 && format < 64 && CalculateImageSize(4, 4, static_cast<TextureFormat>(format)) > 0;
}
}  // namespace

template<class TransferFunction>
void TextureParameters::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
    transfer.Transfer(mipLevels, "mipLevels");
    transfer.Transfer(textureFormat, "textureFormat");
}
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(TextureParameters)

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_Material(nullptr), m_SourceIdentity(0)
{
}

ProceduralTexture::~ProceduralTexture()
{
}

void ProceduralTexture::RegisterClass()
{
    RegisterObjectClass<ProceduralTexture>(false);
}

void ProceduralTexture::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

void ProceduralTexture::WillUnregister()
{
    // The device copy is released first, while the object is still registered and its texture ID
    // is in use.
    UnloadFromDevice();
    Texture::WillUnregister();
}

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The cast to unsigned lets one comparison cover both ends: -1 becomes 0xFFFFFFFF, which
        // is above 3, and so turns into 0. The remap returns early, so it needs this step
        // separately from the full transfer.
        if (static_cast<uint32_t>(m_OutputInfo.format) > 3)
            m_OutputInfo.format = 0;
        return;
    }
    transfer.Transfer(m_OutputInfo.substanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_OutputInfo.outputType, "Type");
    transfer.Transfer(m_OutputInfo.alphaSource, "AlphaSource");
    transfer.Transfer(m_OutputInfo.alphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_OutputInfo.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Transfer(m_OutputInfo.alphaSourceIsInverted, "m_AlphaSourceIsInverted");
    transfer.Align();
    transfer.Transfer(m_OutputInfo.mipmaps, "m_Mipmaps");
    transfer.Transfer(m_OutputInfo.format, "Format");
    if (static_cast<uint32_t>(m_OutputInfo.format) > 3)
        m_OutputInfo.format = 0;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    // The baked bytes can have any length, so padding is needed before the four-byte fields that
    // follow.
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if constexpr (TransferFunction::IsReading())
    {
        // After a failed read the pixels and their parameters may not belong together, so both are
        // dropped before CheckBakedData looks at them.
        if (transfer.HasFailed())
        {
            m_BakedData.clear();
            m_BakedParameters = TextureParameters();
        }
        CheckBakedData();
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)

void ProceduralTexture::CheckBakedData()
{
    // No pixels and no width means that the texture has no baked data, which is valid. Pixels
    // without a width, or a width without pixels, go on to the checks.
    if (m_BakedData.empty() && m_BakedParameters.width == 0)
        return;
    const TextureParameters& p = m_BakedParameters;
    // The order counts: sizes are known to be positive and bounded before the mip count is
    // calculated from them, and the format is checked before a size is calculated with it. A 256
    // by 128 texture may have from 1 to 9 levels.
    bool valid = p.width > 0 && p.height > 0 && p.width <= 16384 && p.height <= 16384 && p.mipLevels >= 1 &&
                 p.mipLevels <= CalculateMipMapCount(p.width, p.height, 1) && IsKnownTextureFormat(p.textureFormat);
    if (valid && !m_BakedData.empty())
    {
        // The store must hold exactly the whole chain: 4 by 4 in RGBA32 with 3 levels needs 64 +
        // 16 + 4 = 84 bytes. The result is tested for being positive before the cast, since a
        // negative int would turn into a huge size_t.
        const int expected = CalculateMipMapsSize(p.width, p.height, static_cast<TextureFormat>(p.textureFormat), p.mipLevels);
        valid = expected > 0 && static_cast<size_t>(expected) == m_BakedData.size();
    }
    if (!valid)
    {
        LogFormat(kLogModeError, GetInstanceID(),
                  "ProceduralTexture %s: its baked data does not match its size, format and mip levels; it is dropped",
                  GetName());
        m_BakedData.clear();
        // clear() keeps the capacity, so this asks for the memory to be given back.
        m_BakedData.shrink_to_fit();
        m_BakedParameters = TextureParameters();
    }
}

void ProceduralTexture::SetBakedData(const uint8_t* pixels, size_t size, const TextureParameters& parameters)
{
    // The pixels are copied, so the caller keeps its own buffer. A mismatch is not returned to the
    // caller: CheckBakedData logs it and leaves the texture without baked data.
    m_BakedData.assign(pixels, pixels + size);
    m_BakedParameters = parameters;
    CheckBakedData();
}

// ---------------------------------------------------------------------------
// Life cycle

void ProceduralTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    m_OutputInfo.textureID = GetInstanceID();
    // With this mode bit set the stored reference is not resolved, and m_Material stays as it was.
    if ((static_cast<int>(mode) & 2) == 0)
    {
        ProceduralMaterial* material = m_SubstanceMaterial.Dereference();
        if (material != nullptr)
            SetMaterial(material);
    }
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // Baked pixels replace nothing or a placeholder. Generated output that is already on the
        // device is left in place when the object wakes again.
        if (m_OutputInfo.dataState == kProceduralDataNone || m_OutputInfo.dataState == kProceduralDataPlaceholder)
            UploadBakedData();
    }
    else if (m_OutputInfo.dataState == kProceduralDataNone)
        UploadPlaceholder();
    UpdateOutputFormat();
}

void ProceduralTexture::UpdateOutputFormat()
{
    m_OutputInfo.textureFormat = ProceduralOutputTextureFormat(m_OutputInfo.format);
    // The member itself changes, so usageKind receives 4 and a second call finds nothing to
    // convert.
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
    if ((m_OutputInfo.usageKind == 3 || m_OutputInfo.usageKind == 4) && m_OutputInfo.textureFormat == kTexFormatDXT1)
        m_OutputInfo.textureFormat = kTexFormatDXT5;
    m_OutputInfo.usageKind = m_LightmapFormat;
}

void ProceduralTexture::SetMaterial(ProceduralMaterial* material)
{
    // The first material wins: a later call, such as one from a second AwakeFromLoad, does not
    // replace it. SetSubstanceMaterial does replace it, together with the stored reference.
    if (m_Material == nullptr)
        m_Material = material;
}

void ProceduralTexture::SetSubstanceMaterial(ProceduralMaterial* material)
{
    m_SubstanceMaterial = PPtr<ProceduralMaterial>(material);
    m_Material = material;
}

void ProceduralTexture::AssignOutputInfo(const SubstanceOutputInfo& info)
{
    m_OutputInfo.AssignDescription(info);
    // Whether a texture is present is judged by this object's own last upload and not by the
    // description passed in.
    m_OutputInfo.texturePresent = m_Uploaded.width != 0;
}

void ProceduralTexture::ResetUploadedParameters()
{
    // With zeroed parameters the next generated output of any real size fails the comparison in
    // UploadGeneratedOutput and is uploaded as new.
    m_Uploaded = TextureParameters();
}

ProceduralTexture* ProceduralTexture::CreateForMaterial(const ProceduralTexture& source, ProceduralMaterial* material)
{
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(
        ClassRegistry::CreateObject(kClassIDProceduralTexture, kInstanceIDNone, kMemBaseObject,
                                    ObjectCreationMode::CreateDefault));
    // If the registry gives no object, one is constructed directly. It must then be registered by
    // hand, because GetInstanceID is used further down.
    if (texture == nullptr)
    {
        texture = QUARN_NEW_ALIGNED(ProceduralTexture, kMemBaseObject, 16)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(texture);
    }
    texture->Reset();
    texture->AwakeFromLoad(kAwakeFromLoadClone);
    texture->m_SubstanceMaterial = PPtr<ProceduralMaterial>(material);
    texture->m_Material = material;
    // AwakeFromLoad may already have uploaded a placeholder for this texture. Its flags and data
    // state are saved across the copy from the source, or UnloadFromDevice would go by the
    // source's uploaded flag and not by this texture's.
    const uint32_t keptFlags = texture->m_OutputInfo.flags;
    const int32_t keptState = texture->m_OutputInfo.dataState;
    texture->m_OutputInfo = source.m_OutputInfo;
    texture->m_OutputInfo.flags = keptFlags;
    texture->m_OutputInfo.dataState = keptState;
    // The copy brought the source's ID along, so this texture's own is put back.
    texture->m_OutputInfo.textureID = texture->GetInstanceID();
    // Remembers which texture the material's properties still point to. RefreshMaterialProperties
    // looks for this ID when the first generated output arrives, which the refresh flag set below
    // requests.
    texture->m_SourceIdentity = source.GetTextureID();
    texture->SetName(source.GetName());
    texture->m_OutputInfo.flags = (texture->m_OutputInfo.flags & ~kProceduralTextureShared) | kProceduralTextureRefreshMaterial;
    texture->SetUsageMode(source.GetUsageMode());
    texture->m_ColorSpace = source.GetStoredColorSpace();
    return texture;
}

// ---------------------------------------------------------------------------
// Uploads

TextureFormat ProceduralTexture::FormatOfEngineOutput(uint8_t engineFormat, bool* outKnown)
{
    // An engine format outside the list yields RGBA32 with `known` false, so a caller that must
    // tell the two apart has to pass outKnown; it may be null otherwise.
    bool known = true;
    TextureFormat format = kTexFormatRGBA32;
    switch (engineFormat)
    {
        case 0: format = kTexFormatRGBA32; break;
        case 1: format = kTexFormatDXT1; break;
        case 7: format = static_cast<TextureFormat>(33); break;
        case 11: format = static_cast<TextureFormat>(34); break;
        case 17: format = kTexFormatDXT5; break;
        default: known = false; break;
    }
    if (outKnown != nullptr)
        *outKnown = known;
    return format;
}

void ProceduralTexture::UploadGeneratedOutput(SubstanceOutputRecord& record)
{
    // A count of zero stands for the full chain and is filled in within the caller's record: 256
    // by 128 becomes 9.
    if (record.mipCount == 0)
        record.mipCount = static_cast<uint8_t>(CalculateMipMapCount(record.width, record.height, 1));
    bool known = false;
    const TextureFormat format = FormatOfEngineOutput(record.format, &known);
    if (!known)
        LogFormat(kLogModeError, 0, "Substance output format %d is not supposed to be generated by the Substance engine",
                  static_cast<int>(record.format));
    const int width = record.width;
    const int height = record.height;
    const int mips = record.mipCount;
    uint32_t uploadMode = kUploadInPlace;
    // The device texture can be reused only if all four values match the last upload. Otherwise it
    // is freed and created again.
    if (!(width == m_Uploaded.width && height == m_Uploaded.height && mips == m_Uploaded.mipLevels &&
          format == m_Uploaded.textureFormat))
    {
        UnloadFromDevice();
        uploadMode = kUploadNew;
    }
    // A zero size gives a texel size of zero and avoids the division.
    SetTexelSize(width > 0 ? 1.0f / width : 0.0f, height > 0 ? 1.0f / height : 0.0f);
    const int size = CalculateMipMapsSize(width, height, format, mips);
    // Without a device or pixels just the upload call is skipped. The bookkeeping below still
    // runs, so the texture counts as generated.
    if (HasGfxDevice() && record.pixels != nullptr && size > 0)
        Texture2D::LoadTexture2DWithMipSkip(GetGfxDevice(), GetTextureID(), record.pixels, size, width, height, mips,
                                            format, uploadMode, m_LightmapFormat, GetActiveTextureColorSpace(),
                                            Texture::GetGlobalMipReduction());
    m_OutputInfo.flags |= kProceduralTextureUploaded;
    m_Uploaded = TextureParameters{width, height, mips, format};
    SetMipCount(mips);
    if (m_Material != nullptr && format == kTexFormatRGBA32 &&
        (m_Material->GetFlags() & kProceduralReadable) != 0 && record.pixels != nullptr)
    {
        // Copies the first level alone, which is all that ReadPixels32 needs: 4 by 4 texels make
        // 64 bytes. The cast comes before the multiplication, so the product is formed in size_t.
        const size_t bytes = static_cast<size_t>(width) * height * 4;
        m_BakedData.assign(record.pixels, record.pixels + bytes);
        m_BakedParameters = TextureParameters{width, height, mips, kTexFormatRGBA32};
    }
    if ((m_OutputInfo.flags & kProceduralTextureRefreshMaterial) != 0)
        RefreshMaterialProperties();
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), record.mipCount != 1, GetActiveTextureColorSpace(),
                            GetShadowSamplingMode(), false);
    // Set after any unload above, which resets the state to none. AwakeFromLoad reads this value
    // and then keeps the generated output.
    m_OutputInfo.dataState = kProceduralDataGenerated;
}

void ProceduralTexture::RefreshMaterialProperties()
{
    if (m_Material != nullptr)
    {
        const SharedMaterialData* shared = m_Material->GetSharedData();
        // The shared data must exist and be built before MakeDataUnique is called on the material.
        if (shared == nullptr || (shared->flags & SharedMaterialData::kFlagBuilt) == 0)
            m_Material->RebuildSharedData();
        m_Material->MakeDataUnique();
        // Matching names are gathered first and assigned in a second loop, so SetTexture cannot
        // alter the property map while it is being iterated.
        std::vector<FastPropertyName> names;
        for (const auto& entry : m_Material->GetSavedProperties().m_TexEnvs)
        {
            Texture* texture = entry.second.m_Texture.Dereference();
            // A source ID of 0 means that there is no source, and must not match a texture whose
            // own ID is 0.
            if (texture != nullptr && texture->GetTextureID() == m_SourceIdentity && m_SourceIdentity != 0)
                names.push_back(entry.first);
        }
        for (FastPropertyName name : names)
            m_Material->SetTexture(name, this);
    }
    // The request is cleared even if there was no material or no match, so the search is not
    // repeated at each upload.
    m_OutputInfo.flags &= ~kProceduralTextureRefreshMaterial;
}

void ProceduralTexture::UploadBakedData()
{
    UnloadFromDevice();
    // A reference to the parameters, not to the pixels, so it stays valid when the store is
    // cleared at the end.
    const TextureParameters& p = m_BakedParameters;
    SetTexelSize(p.width > 0 ? 1.0f / p.width : 0.0f, p.height > 0 ? 1.0f / p.height : 0.0f);
    if (HasGfxDevice() && !m_BakedData.empty())
        Texture2D::LoadTexture2DWithMipSkip(GetGfxDevice(), GetTextureID(), m_BakedData.data(),
                                            static_cast<int>(m_BakedData.size()), p.width, p.height, p.mipLevels,
                                            static_cast<TextureFormat>(p.textureFormat), kUploadNew, m_LightmapFormat,
                                            GetActiveTextureColorSpace(), Texture::GetGlobalMipReduction());
    m_OutputInfo.flags |= kProceduralTextureUploaded;
    m_OutputInfo.dataState = kProceduralDataBaked;
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), p.mipLevels != 1, GetActiveTextureColorSpace(),
                            GetShadowSamplingMode(), false);
    m_Uploaded = p;
    SetMipCount(p.mipLevels);
    // Frees the store for reuse but keeps m_BakedParameters. A width without pixels is how
    // UploadToGfxDevice later knows that the pixels have to come from the file again.
    m_BakedData.clear();
}

void ProceduralTexture::UploadPlaceholder()
{
    UnloadFromDevice();
    static const uint8_t kPlaceholder[4] = {0xFF, 0x00, 0x00, 0xFF};
    if (HasGfxDevice())
        GetGfxDevice().LoadTexture2D(GetTextureID(), kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1,
                                     kTexFormatARGB32, 1, kUploadNew, m_LightmapFormat, 0);
    // m_Uploaded is left alone, so a placeholder on its own does not make AssignOutputInfo report
    // a texture as present.
    m_OutputInfo.flags |= kProceduralTextureUploaded;
    m_OutputInfo.dataState = kProceduralDataPlaceholder;
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), false, 0, GetShadowSamplingMode(), false);
}

void ProceduralTexture::UnloadFromDevice()
{
    // The flag makes repeated calls harmless: after the first one there is nothing marked as
    // uploaded, and the device is not asked to free the ID again.
    if ((m_OutputInfo.flags & kProceduralTextureUploaded) == 0)
        return;
    if (HasGfxDevice())
        GetGfxDevice().FreeTexture(GetTextureID());
    m_OutputInfo.flags &= ~kProceduralTextureUploaded;
    m_OutputInfo.dataState = kProceduralDataNone;
}

void ProceduralTexture::UploadToGfxDevice()
{
    // Without baked parameters there is nothing stored to restore, so the texture is left as it
    // is.
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
    {
        // The pixels were given up after an earlier upload, so the object is read from its file
        // again. Without a manager nothing happens.
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadObjectFromFile(*this);
    }
    else
        UploadBakedData();
}

// ---------------------------------------------------------------------------
// Pixel reads

bool ProceduralTexture::ReadPixels32(ImageRef& target) const
{
    // A missing material does not refuse the read. It leaves the name in the warnings empty and
    // skips the readable check below.
    const char* materialName = m_Material != nullptr ? m_Material->GetName() : "";
    if (m_OutputInfo.format != 1)
    {
        LogFormat(kLogModeWarning, 0, "Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.",
                  materialName);
        return false;
    }
    if (m_Material != nullptr && (m_Material->GetFlags() & kProceduralReadable) == 0)
    {
        LogFormat(kLogModeWarning, 0,
                  "The isReadable property of Substance %s should be set to true in order to use GetPixels32 on its "
                  "texture outputs.",
                  materialName);
        return false;
    }
    const TextureParameters& p = m_BakedParameters;
    if (m_BakedData.empty() || (p.textureFormat != kTexFormatRGBA32 && p.textureFormat != kTexFormatARGB32))
        return false;
    // Level 0 only, and only when the store holds it whole.
    const size_t level0 = static_cast<size_t>(p.width) * p.height * 4;
    // The signs are tested before the sizes are compared, because a negative side would make
    // level0 meaningless.
    if (p.width <= 0 || p.height <= 0 || m_BakedData.size() < level0)
        return false;
    // Wraps the stored pixels without copying them, with rows of width times 4 bytes. The
    // const_cast is needed because ImageRef takes a writable pointer, but the image serves here
    // only as the source of the conversion.
    ImageRef source(p.width, p.height, p.width * 4, static_cast<TextureFormat>(p.textureFormat),
                    const_cast<uint8_t*>(m_BakedData.data()));
    target.ConvertInto(source, 0);
    return true;
}

bool ProceduralTexture::ExtractImage(ImageRef& destination, int blitMode, int imageIndex) const
{
    const TextureParameters& p = m_BakedParameters;
    bool ok;
    // A destination of the same size and format is filled directly. Any other goes through a
    // temporary at the stored size, so that blitMode can govern the conversion.
    if (destination.GetFormat() == kTexFormatRGBA32 && destination.GetWidth() == p.width &&
        destination.GetHeight() == p.height)
        ok = ReadPixels32(destination);
    else if (p.width > 0 && p.height > 0 &&
             m_BakedData.size() >= static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.height) * 4)
    {
        // The temporary is made only once the store is known to hold the
        // whole first level: the sizes come from the stored texture.
        ImageBuffer temporary(p.width, p.height, kTexFormatRGBA32);
        ok = ReadPixels32(temporary);
        if (ok)
            destination.ConvertInto(temporary, blitMode);
    }
    else
    {
        // Nothing to convert; the read still says why it cannot be done.
        ImageBuffer probe(1, 1, kTexFormatRGBA32);
        ok = false;
        ReadPixels32(probe);
    }
    // Logged for each kind of failure, in addition to any warning ReadPixels32 has given about the
    // cause.
    if (!ok)
        LogFormat(kLogModeError, GetInstanceID(), "Texture data not accessible.");
    return ok;
}
