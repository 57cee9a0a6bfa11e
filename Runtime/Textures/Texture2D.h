// Texture2D (class ID 28): the texture asset behind every sprite, UI image,
// font atlas and material texture. It keeps its pixels in a SharedTextureData
// store (shared with the device while an upload is pending, so every write
// makes it private first), reads and writes its stored form (version 2) in
// every transfer kind, is created from code through InitTexture, and turns
// the size the user sees into the size the device gets (GetGPUSize).
//
// Uploading goes straight from the store when the device takes the size and
// format as they are; otherwise a copy scaled to the device size becomes the
// main device texture and a copy padded to it (the image in its top-left
// corner, edges repeated) the unscaled one. A texture whose pixels live in a
// resource file queues an asynchronous upload request right after it was
// read (the upload manager reads, converts and uploads the bytes; the
// texture keeps no CPU pixels) and waits for it when it is integrated;
// without an upload manager, or when readable, it reads the pixels itself.
// Loading, including construction and reading, may run on the loading
// thread; everything else runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

class GfxDevice;
struct AsyncUploadRequest;
struct ColorRGBAf;
struct ColorRGBA32;

class Texture2D : public Texture
{
    QUARN_DECLARE_OBJECT_CLASS(Texture2D, Texture, CLASS_Texture2D)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    // Creation flags (InitTexture).
    enum : int32_t
    {
        kCreateMipmaps = 1 << 0,
        // Upload option 4 (what the device does with it is its business).
        kCreateUploadOption = 1 << 1,
        // New pixel storage is not zero-filled.
        kCreateDontClear = 1 << 2,
        // On re-creation keep the device texture and drop only the pixels.
        kCreateKeepDeviceTexture = 1 << 3,
        // The device texture is an external native texture.
        kCreateExternalNative = 1 << 4,
    };
    enum : int32_t
    {
        kMaxTextureDimension = 16384,
        kStoredVersion = 2,
    };

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    // --- Object operations ---
    // Frees both device textures and gives the unscaled identity back, then
    // the base clean-up.
    void WillUnregister() override;
    void Reset() override;
    // Uploads from the pixel store (mode bit 0x20: nothing). A texture whose
    // pixels live in a resource file finishes its asynchronous upload
    // (queued now when the loader did not) and drops its store, which held
    // only sizes; without an upload manager, or when it is readable, it
    // reads the pixels itself (ReadStreamedPixels) and uploads them.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Right after the read (possibly on the loading thread): a texture whose
    // pixels live in a resource file, without pixels of its own, queues an
    // asynchronous upload request and keeps its handle. False when nothing
    // was queued (no stream data, no upload manager, a readable texture, or
    // a stream the texture may not read, which is logged and leaves it
    // without pixels).
    bool ThreadedAwakeFromLoad();
    // The fixed object size only, not the pixels.
    size_t GetMemorySize() const override { return sizeof(Texture2D); }

    // --- Texture operations ---
    // Drops the filter where the device cannot filter the format, then
    // applies for the identity once it is uploaded or adopts a native
    // texture (and for the unscaled identity when it exists).
    void ApplySettings() override;
    GfxTextureId GetUnscaledTextureID() const override { return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID; }
    int GetGPUWidth() const override { return m_GPUWidth; }
    int GetGPUHeight() const override { return m_GPUHeight; }
    bool HasUnscaledTexture() const override { return m_UnscaledUploaded; }
    bool CanUseNonPowerOfTwo() const override;
    // False when pinned; else true with a pixel store or when readable; else
    // whether the file can produce it again.
    bool HasReloadSource() const override;
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    int GetDimension() const override { return m_TextureDimension; }
    // A pinned texture stays unless forced; otherwise an adopted native
    // texture is forgotten and both device textures are freed.
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    // A pinned texture does nothing; otherwise reload from disk, else a
    // forced upload from the store.
    void UploadToGfxDevice() override;
    // Copies the store's level that best matches the destination's size
    // (decoded first when compressed) into it: blit mode 0 into the
    // top-left corner with the last column and row repeated into the
    // rest, other modes through ImageRef::ConvertInto. Without a store:
    // "Texture is not accessible.", false; an image the store does not hold:
    // false.
    bool ExtractImage(ImageRef& destination, int blitMode, int imageIndex) const override;

    // --- Texture2D operations, in slot order ---
    // Sends the store to the device: refused with "No texture data available
    // to upload" without a store; straight from the store when the device
    // takes its size and format, else through scaled and padded copies.
    // Upload kind 3 on a first or forced upload, else 1; + 4 for
    // kCreateUploadOption; + 16 for a readable texture's main upload.
    virtual void UploadTexture(bool force);
    // The sizes of an asynchronous upload request: straight from the read
    // bytes when the device takes the size, else converted and padded
    // images at the device size (size records), with the unscaled texture
    // asked for when the sizes differ (not for usage kind 6).
    virtual void FillAsyncUploadRequest(AsyncUploadRequest& request);
    // The pending asynchronous upload: (request, generation), or (null, 0).
    virtual void GetAsyncUploadHandle(AsyncUploadRequest*& outRequest, uint32_t& outGeneration) const;
    virtual TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    // Width and height at most 16384 (compared unsigned), a valid format,
    // sizes that fit in 32 bits; mipCount -1 asks for the full chain when
    // kCreateMipmaps is set. A native handle is adopted by the device. False
    // leaves the texture unchanged.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                             void* nativeTexture);
    // RebuildMipMap, then an upload without force.
    virtual void UpdateImageData();
    // An upload without force.
    virtual void UpdateImageDataKeepMips();
    // Rebuilds mip levels 1 and up of every image from level 0.
    virtual void RebuildMipMap();

    // The device size of one dimension: rounded up to the format's block
    // size, then to a power of two where the device's non-power-of-two
    // support does not cover the case.
    static int GetGPUSize(int size, bool mipmapped, TextureFormat format);
    // The non-power-of-two rule of one format and mip state.
    static bool DeviceTakesNonPowerOfTwo(TextureFormat format, bool mipmapped);

    // Makes the pixel store private: a store another holder references is
    // replaced by a copy. False when the copy cannot be had (the store then
    // stays shared and must not be written).
    bool UnshareTextureData();
    // A writable view of one mip level of one image (the store made private
    // first); false without a store or where the store's view answers false.
    bool GetWritableImageRef(int imageIndex, int mipLevel, ImageRef& outImage);
    SharedTextureData* GetTextureDataForWriting();

    int GetImageCount() const;
    int GetCreationFlags() const { return m_CreationFlags; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsReadAllowed() const { return m_ReadAllowed; }
    bool IsPinned() const { return m_IsPinned; }
    // A script made the texture no longer readable.
    void SetPinned(bool pinned) { m_IsPinned = pinned; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsPowerOfTwo() const { return m_IsPowerOfTwo; }
    GfxTextureId GetUnscaledIdentity() const { return m_UnscaledTexID; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(const StreamingInfo& info) { m_StreamData = info; }

    // --- Pixel access (main thread) ---
    // Passes with a store of non-zero size; otherwise logs, once per
    // texture, why the pixels cannot be had, and answers false.
    bool CheckPixelAccess() const;
    // A bilinear sample of level 0 of an image (clamped for wrap mode 1,
    // repeated for 0); white on any failure.
    ColorRGBAf GetPixelBilinear(int imageIndex, float u, float v) const;
    // A rectangle of one level of one image; a width or height of 0 answers
    // true without reading.
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* outColors, int imageIndex) const;
    bool GetPixels32Rect(int x, int y, int width, int height, int mipLevel, ColorRGBA32* outColors,
                         int imageIndex) const;
    // Writes a rectangle into a private store; the device sees it on Apply.
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mipLevel,
                   int imageIndex);
    // A whole level of image 0 as RGBA32 into a buffer of `capacity` pixels.
    bool GetPixels32(int mipLevel, ColorRGBA32* buffer, int capacity) const;
    // The same, only when the count is exactly the level's pixel count.
    void GetPixels32Exact(int mipLevel, ColorRGBA32* buffer, int pixelCount);
    // Reads a rectangle of the current render target into level 0 of an
    // image at (destinationX, destinationY). Options: low byte flips the
    // written rows, second byte rebuilds the mip levels.
    void ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destinationX,
                    int destinationY, int options);
    // Uploads the changes (rebuilding the mip levels when asked, never for
    // compressed formats); makeNoLongerReadable pins the texture and drops
    // its pixels with the upload.
    void Apply(bool rebuildMipMaps, bool makeNoLongerReadable);

    // The pixels a texture keeps in a resource file (m_StreamData), read
    // into a new store. The path must stay inside the folder (or archive) of
    // the file the texture was read from: absolute paths, "..", and ranges
    // past the file's end are refused with an error. False leaves the
    // texture without pixels.
    bool ReadStreamedPixels();

    // The upload manager's side (Texture2DAsyncUpload.cpp): fills the size
    // records of a request from the bytes read (a job), and uploads a
    // two-dimensional request with its sampling settings (and the unscaled
    // texture when asked) on the device's thread.
    static void ConvertAsyncUploadRequest(AsyncUploadRequest& request);
    static bool UploadTexture2DRequest(GfxDevice& device, AsyncUploadRequest& request);
    // One image chain to the device, skipping top levels by skipLevels
    // (never below 8 pixels) and by the device's size limit; a texture too
    // large at every level becomes the 1 x 1 texel FF 80 80 FF.
    static void LoadTexture2DWithMipSkip(GfxDevice& device, GfxTextureId texture, const uint8_t* pixels,
                                         int imageSize, int width, int height, int mipCount, TextureFormat format,
                                         uint32_t uploadKind, int usageMode, int colorSpace, int skipLevels);

    static void RegisterClass();

protected:
    void SetUnscaledUploaded(bool uploaded) { m_UnscaledUploaded = uploaded; }
    void SetUploaded(bool uploaded) { m_Uploaded = uploaded; }
    void SetTextureDimension(int dimension) { m_TextureDimension = dimension; }
    // The view of one level of one image of the store (range-checked).
    bool GetLevelData(int imageIndex, int mipLevel, const uint8_t*& outData, int& outWidth, int& outHeight) const;

private:
    // Frees the main and unscaled device textures that exist.
    void FreeDeviceTextures();
    // The device size and texel size from the user size, the power-of-two flag.
    void UpdateSizesFromUserSize(bool mipmapped);
    // Sends one image chain with this texture's usage kind and colour space.
    void LoadTexture2DWithMipSkip(GfxTextureId texture, const uint8_t* pixels, int imageSize, int width, int height,
                                  int mipCount, TextureFormat format, uint32_t uploadKind, int skipLevels);
    // The resource file the stream data names, checked (inside the owner's
    // folder or archive, the byte count that of the images, the range
    // inside the file). On failure logs, drops the store and answers false.
    bool ResolveStreamSource(std::string& outPath);
    // Waits for the pending asynchronous upload (if any) and forgets it.
    void FinishAsyncUpload();
    // The main and unscaled upload buffers, each holding one extra
    // reference: the store itself when the device takes it, else new
    // buffers at the device size. False when a buffer cannot be had.
    bool PrepareUploadBuffers(SharedTextureData*& outMain, SharedTextureData*& outUnscaled);

    int32_t m_TextureDimension;
    int32_t m_Width;
    int32_t m_Height;
    TextureFormat m_TextureFormat;
    int32_t m_GPUWidth;
    int32_t m_GPUHeight;
    int32_t m_CreationFlags;
    bool m_IsPowerOfTwo;
    bool m_Uploaded;
    bool m_UnscaledUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsPinned;
    GfxTextureId m_UnscaledTexID;
    StreamingInfo m_StreamData;
    uintptr_t m_AsyncUploadHandle[2];
};
