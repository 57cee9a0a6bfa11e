// The record of one asynchronous texture upload: the texture layer fills it
// on the loading thread (or on the main thread) for a texture whose pixels
// live in a resource file, the asynchronous upload manager reads the bytes
// into its staging ring, converts them when asked and hands the record back
// to the texture layer's upload helpers on the device's thread.
//
// Records are pooled by the manager and never freed while it exists: a
// texture keeps (record, generation) as its handle, and the upload is done
// once the record's generation has moved on, whether the record was reused
// since or not.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class Object;

// The packed word of a request (32 bits).
namespace AsyncUploadWord
{
enum : uint32_t
{
    kMipCountShift = 0,
    kMipCountMask = 0xFF,
    kAnisoShift = 8,
    kAnisoMask = 0x3F,
    kDimensionShift = 14,
    kDimensionMask = 0xF,
    kUsageShift = 18,
    kUsageMask = 0xF,
    kFilterShift = 22,
    kFilterMask = 0x7,
    kWrapShift = 25,
    kWrapMask = 0x3,
    kColorSpaceShift = 27,
    kColorSpaceMask = 0x3,
    // The upload needs the converted images (size records).
    kConversionBit = 1u << 29,
    // The unscaled texture is wanted as well (under the unscaled identity).
    kUnscaledBit = 1u << 30,
    // The source has more than one mip level.
    kSourceMipsBit = 1u << 31,
};

inline uint32_t Get(uint32_t word, uint32_t shift, uint32_t mask)
{
    return (word >> shift) & mask;
}

// The field replaced by value (cut to the field's width).
inline uint32_t Set(uint32_t word, uint32_t shift, uint32_t mask, uint32_t value)
{
    return (word & ~(mask << shift)) | ((value & mask) << shift);
}
}  // namespace AsyncUploadWord

// One image chain a request uploads from: the converted images (scaled to
// the device size, in the converted format) or the images at the device size
// in the stored format (padded). The pixel address is set by the upload
// manager inside its staging allocation; the rest by the texture layer.
struct UploadSizeRecord
{
    uint8_t* pixels = nullptr;
    int32_t imageSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 0;
    int32_t format = 0;
    int32_t mipCount = 0;

    // Bytes of all images (0 for negative fields).
    uint64_t GetTotalSize() const
    {
        return imageSize > 0 && imageCount > 0 ? static_cast<uint64_t>(imageSize) * imageCount : 0;
    }
};

struct AsyncUploadRequest
{
    enum : uint8_t
    {
        // The bytes read need converting on the CPU before the upload.
        kFlagNeedsConversion = 1 << 5,
    };
    // Dimension kinds the upload manager uploads.
    enum : uint32_t
    {
        kDimensionTexture2D = 2,
        kDimensionCube = 4,
    };

    // Free-list link of the manager (first word).
    AsyncUploadRequest* next = nullptr;

    GfxTextureId textureID = 0;
    GfxTextureId unscaledTextureID = 0;
    // Bytes read from the file per image, and the images read.
    uint32_t imageDataSize = 0;
    int32_t imageCount = 0;
    // Bytes of one face of a cubemap request (the whole read is one image).
    uint32_t faceSize = 0;
    // The read images as the store lays them out.
    int32_t storeWidth = 0;
    int32_t storeHeight = 0;
    int32_t storeMipCount = 0;
    // The texture's size (a cubemap's: its device size).
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t convertedFormat = 0;
    // GfxDevice::LoadTexture2D upload kind.
    uint32_t uploadKind = 0;
    float mipBias = 0.0f;
    uint32_t packed = 0;
    uint8_t flags = 0;
    UploadSizeRecord converted;
    UploadSizeRecord stored;

    // The bytes read (inside the manager's ring), and a block allocated
    // apart from the ring (freed by the manager after the upload).
    uint8_t* data = nullptr;
    uint8_t* allocatedData = nullptr;
    uint64_t fileOffset = 0;
    std::string path;
    std::string name;
    // The texture the request uploads (not dereferenced by the manager).
    Object* texture = nullptr;

    // Moves on when the request completes or fails; never 0.
    std::atomic<uint32_t> generation{1};
    // Manager bookkeeping.
    uint32_t ringBytes = 0;
    JobFence conversionFence;
    bool conversionStarted = false;
    // The read failed; the request waits behind earlier ones only to give
    // its ring bytes back in order.
    bool readFailed = false;
    // The manager's list of every record it made.
    AsyncUploadRequest* allocatedNext = nullptr;

    uint32_t GetDimension() const
    {
        return AsyncUploadWord::Get(packed, AsyncUploadWord::kDimensionShift, AsyncUploadWord::kDimensionMask);
    }
    int GetMipCount() const
    {
        return static_cast<int>(AsyncUploadWord::Get(packed, AsyncUploadWord::kMipCountShift,
                                                     AsyncUploadWord::kMipCountMask));
    }
    // Bytes the manager reads and stages: the images, plus the converted
    // and padded images when the request needs conversion.
    uint64_t GetStagingSize() const;
    // Everything but the generation and the free-list link back to a new
    // request's state.
    void ResetContents();
};

// What the upload manager needs of the texture layer, which installs it.
// While none is installed, loaded objects queue nothing and a request that
// reaches the upload stage fails ("AsyncResourceUpload failed.").
class AsyncUploadTextureLayer
{
public:
    virtual ~AsyncUploadTextureLayer() {}
    // Loading thread, right after the object was read: a texture whose
    // pixels live in a resource file queues its upload and answers its
    // handle; anything else answers (null, 0).
    virtual void QueueUploadForObject(Object& object, AsyncUploadRequest*& outRequest, uint32_t& outGeneration) = 0;
    // A job (or the device's thread): fills the size records' pixels from
    // the bytes read.
    virtual void ConvertRequest(AsyncUploadRequest& request) = 0;
    // The device's thread: uploads a two-dimensional request (dimension
    // kind 2) or a cubemap request (kind 4). False when nothing was
    // uploaded.
    virtual bool UploadTexture2DRequest(GfxDevice& device, AsyncUploadRequest& request) = 0;
    virtual bool UploadCubemapRequest(GfxDevice& device, AsyncUploadRequest& request) = 0;
};

AsyncUploadTextureLayer* SetAsyncUploadTextureLayer(AsyncUploadTextureLayer* layer);  // returns the previous one
AsyncUploadTextureLayer* GetAsyncUploadTextureLayer();
