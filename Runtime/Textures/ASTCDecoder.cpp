// ASTC decoding through the ASTC codec library (astcenc, Debian's
// libastcenc). The library decodes whole images with a context made for one
// block size; building a context builds its tables and takes tens of
// milliseconds, so each block size gets one decompress-only context, built on
// the first decode that needs it: a done flag is tested, the build mutex
// taken and the flag tested again. A context decodes one image at a time (its
// work scheduler is reset after each image), so uses of one context take that
// context's own lock.

#include <astcenc.h>

#include <atomic>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Textures/CompressedTextureDecoders.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
const int kASTCBlockSizes[] = {4, 5, 6, 8, 10, 12};
constexpr int kASTCBlockSizeCount = 6;

struct ASTCCodecContext
{
    std::atomic<bool> built{false};
    astcenc_context* context = nullptr;
    Mutex useMutex;
};

// Made at static initialisation, before any thread can decode.
Mutex s_BuildMutex;
ASTCCodecContext s_Contexts[kASTCBlockSizeCount];
std::atomic<int> s_BuildCount{0};

int ContextIndex(int blockSize)
{
    for (int i = 0; i < kASTCBlockSizeCount; ++i)
    {
        if (kASTCBlockSizes[i] == blockSize)
            return i;
    }
    return -1;
}

// The context for the block size, built on first use; null when the codec
// refuses (reported).
astcenc_context* GetContext(int index)
{
    ASTCCodecContext& slot = s_Contexts[index];
    if (slot.built.load(std::memory_order_acquire))
        return slot.context;

    MutexLock lock(s_BuildMutex);
    if (slot.built.load(std::memory_order_relaxed))
        return slot.context;

    const unsigned int size = static_cast<unsigned int>(kASTCBlockSizes[index]);
    astcenc_config config;
    astcenc_error status =
        astcenc_config_init(ASTCENC_PRF_LDR, size, size, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    astcenc_context* context = nullptr;
    if (status == ASTCENC_SUCCESS)
        status = astcenc_context_alloc(&config, 1, &context);
    if (status != ASTCENC_SUCCESS)
    {
        ReportAstcInternalError(__FILE__, __LINE__);
        // A refused build is not retried: the decoders answer false.
        context = nullptr;
    }
    else
    {
        s_BuildCount.fetch_add(1, std::memory_order_relaxed);
    }
    slot.context = context;
    slot.built.store(true, std::memory_order_release);
    return context;
}
}  // namespace

void ReleaseAstcDecoderContexts()
{
    MutexLock lock(s_BuildMutex);
    for (ASTCCodecContext& slot : s_Contexts)
    {
        if (slot.context != nullptr)
            astcenc_context_free(slot.context);
        slot.context = nullptr;
        slot.built.store(false, std::memory_order_release);
    }
}

int GetAstcDecoderContextBuildCount()
{
    return s_BuildCount.load(std::memory_order_relaxed);
}

namespace texturedecoders
{
size_t ASTCImageBytes(TextureFormat format, int width, int height)
{
    const int n = GetASTCBlockSize(format);
    if (n == 0 || width <= 0 || height <= 0)
        return 0;
    return static_cast<size_t>((width + n - 1) / n) * static_cast<size_t>((height + n - 1) / n) * 16;
}

bool DecodeASTCImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                     int destinationHeight, uint8_t* destination)
{
    const int index = ContextIndex(GetASTCBlockSize(format));
    if (index < 0)
        return false;
    astcenc_context* context = GetContext(index);
    if (context == nullptr)
        return false;

    // The codec writes the image's pixels row after row, width x 4 bytes each.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t imageBytes = rowBytes * static_cast<size_t>(height);
    uint8_t* pixels = static_cast<uint8_t*>(
        MallocLabeled(imageBytes, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (pixels == nullptr)
        return false;
    std::memset(pixels, 0, imageBytes);

    void* slices[1] = {pixels};
    astcenc_image image;
    image.dim_x = static_cast<unsigned int>(width);
    image.dim_y = static_cast<unsigned int>(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

    astcenc_error status;
    {
        MutexLock lock(s_Contexts[index].useMutex);
        status = astcenc_decompress_image(context, source, ASTCImageBytes(format, width, height), &image, &identity, 0);
        astcenc_decompress_reset(context);
    }
    if (status != ASTCENC_SUCCESS)
    {
        ReportAstcInternalError(__FILE__, __LINE__);
        FreeLabeled(pixels, kMemTempAlloc);
        return false;
    }

    const int rows = height < destinationHeight ? height : destinationHeight;
    const size_t pitch = static_cast<size_t>(destinationWidth) * 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + static_cast<size_t>(y) * pitch, pixels + static_cast<size_t>(y) * rowBytes, rowBytes);
    FreeLabeled(pixels, kMemTempAlloc);
    return true;
}
}  // namespace texturedecoders
