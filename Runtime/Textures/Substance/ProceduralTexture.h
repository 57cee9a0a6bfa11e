// ProceduralTexture (class 186): one texture output of a ProceduralMaterial.
// The processing system hands it each generated output on the main thread
// and it uploads it to the device; baked pixels stored in its file
// (m_BakedData) are uploaded when the material is not generated, and until
// it has anything else it shows the one-pixel placeholder FF 00 00 FF. It
// keeps the description of its output (SubstanceOutputInfo) that the
// material mirrors.
//
// Stored form, after m_Name: "m_SubstanceMaterial"
// ("PPtr<ProceduralMaterial>"), "m_SubstanceTextureUID" ("UInt64"), "Type",
// "AlphaSource" ("int"), "m_AlphaSourceUID" ("UInt64"),
// "AlphaSourceIsGrayscale", "m_AlphaSourceIsInverted" ("bool"), alignment,
// "m_Mipmaps", "Format" ("int"; a value above 3 becomes 0),
// "m_TextureSettings" ("GLTextureSettings"), "m_BakedData" ("vector" of
// "UInt8", then alignment), "m_BakedParameters" ("TextureParameters":
// "width", "height", "mipLevels", "textureFormat"), "m_LightmapFormat",
// "m_ColorSpace" ("int"). Baked data whose size does not match its
// parameters is dropped on reading (the texture keeps its placeholder).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Textures/Substance/ProceduralMaterialData.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;

struct TextureParameters
{
    QUARN_DECLARE_SERIALIZE(TextureParameters)
public:
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 62;  // 62: none
};

// One output as the engine (or the output cache) gives it.
struct SubstanceOutputRecord
{
    uint8_t* pixels = nullptr;  // label Substance
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;       // the engine's format byte
    uint8_t formatExtra = 0;  // the second format byte, stored unchanged
    uint8_t mipCount = 0;     // 0: the full chain
};

enum ProceduralTextureFlags : uint32_t
{
    kProceduralTextureUploaded = 0x2,
    kProceduralTextureRefreshMaterial = 0x4,
    kProceduralTextureShared = 0x8,
};

enum ProceduralTextureDataState : int32_t
{
    kProceduralDataNone = 0,
    kProceduralDataPlaceholder = 1,
    kProceduralDataBaked = 3,
    kProceduralDataGenerated = 4,
};

class ProceduralTexture : public Texture
{
    QUARN_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, kClassIDProceduralTexture)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void WillUnregister() override;
    void Reset() override;
    bool ClassQueryFlag() const override { return false; }

    bool HasMipMap() const override { return m_Uploaded.mipLevels != 1; }
    int GetMipmapCount() const override { return m_Uploaded.mipLevels; }
    int GetWidth() const override { return m_Uploaded.width; }
    int GetHeight() const override { return m_Uploaded.height; }
    int GetDimension() const override { return 2; }
    bool HasReloadSource() const override { return false; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override { UnloadFromDevice(); }
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageRef& destination, int blitMode, int imageIndex) const override;

    // A new texture for the material made from the source.
    static ProceduralTexture* CreateForMaterial(const ProceduralTexture& source, ProceduralMaterial* material);
    // Records the pointer only when none is recorded.
    void SetMaterial(ProceduralMaterial* material);
    ProceduralMaterial* GetMaterial() const { return m_Material; }
    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterial(ProceduralMaterial* material);
    void AssignOutputInfo(const SubstanceOutputInfo& info);
    const SubstanceOutputInfo& GetOutputInfo() const { return m_OutputInfo; }
    SubstanceOutputInfo& GetOutputInfo() { return m_OutputInfo; }
    void ResetUploadedParameters();
    void UpdateOutputFormat();

    void UploadGeneratedOutput(SubstanceOutputRecord& record);
    // The texture format of an engine format byte: 0 -> 4 (RGBA32), 1 -> 10
    // (DXT1), 7 -> 33, 11 -> 34 (ETC RGB), 17 -> 12 (DXT5); any other is
    // unknown and gives 4.
    static TextureFormat FormatOfEngineOutput(uint8_t engineFormat, bool* outKnown = nullptr);
    void UploadBakedData();
    void UploadPlaceholder();
    void UnloadFromDevice();
    void RefreshMaterialProperties();
    // The readable RGBA32 copy into the target (of the baked size).
    bool ReadPixels32(ImageRef& target) const;

    bool HasPixelData() const { return m_Uploaded.width != 0; }
    const TextureParameters& GetUploadedParameters() const { return m_Uploaded; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    // Baked pixels and their parameters (tools and tests).
    void SetBakedData(const uint8_t* pixels, size_t size, const TextureParameters& parameters);
    GfxTextureId GetSourceIdentity() const { return m_SourceIdentity; }

    static void RegisterClass();

private:
    // Sizes checked after reading: a mismatch drops the baked data.
    void CheckBakedData();

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Material;
    TextureParameters m_Uploaded;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    GfxTextureId m_SourceIdentity;
    SubstanceOutputInfo m_OutputInfo;
};
