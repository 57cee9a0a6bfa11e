// Cubemap (class ID 89): a Texture2D whose pixel store holds six square,
// power-of-two faces in the device's face order, each with the same mip
// chain, uploaded whole as one cube texture (no mip skipping, no scaled or
// padded copies, always clamped). It keeps references to the textures its
// faces came from (m_SourceTextures), stored but never used for rendering.
// Pixel access is Texture2D's, the image index choosing the face.
#pragma once

#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class Cubemap : public Texture2D
{
    QUARN_DECLARE_OBJECT_CLASS(Cubemap, Texture2D, CLASS_Cubemap)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    Cubemap(MemoryLabel label, ObjectCreationMode mode);
    ~Cubemap() override;

    int GetSliceCount() const override { return 6; }
    int GetDimension() const override { return kTexDimCube; }

    // Refuses sizes that are not powers of two ("Texture has non-power of two
    // size") and faces that are not square ("Cubemap faces must be square");
    // otherwise a Texture2D of six images (the image count given is
    // ignored).
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                     void* nativeTexture) override;
    // Uploads the six faces through GfxDevice::LoadTextureCube. A cubemap
    // without a store, without six images or whose device width and height
    // differ logs "GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"
    // and is not uploaded.
    void UploadTexture(bool force) override;
    // The whole cube is read as one image (six faces one after the other);
    // the request's size is the device size, wrap is clamp and neither
    // converted nor unscaled images are asked for.
    void FillAsyncUploadRequest(AsyncUploadRequest& request) override;
    // Rebuilds the chain of each of the six faces from level 0.
    void RebuildMipMap() override;

    std::vector<PPtr<Texture2D>> m_SourceTextures;

    // The upload manager's cubemap upload: the six faces through
    // GfxDevice::LoadTextureCube, then the sampling settings. A request
    // whose faces are not square logs "GetGPUWidth() != GetGPUHeight() ||
    // GetImageCount() != 6" and uploads nothing (false).
    static bool UploadCubemapRequest(GfxDevice& device, AsyncUploadRequest& request);

    static void RegisterClass();
};
