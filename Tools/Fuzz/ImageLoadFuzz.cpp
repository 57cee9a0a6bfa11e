// libFuzzer target for images loaded into textures on the null device: the
// first input byte picks what the rest is put behind (bit 0-1: a PNG
// signature, a JPEG start-of-image marker, or nothing), the second whether
// the load asks to make the texture non-readable. Every load must answer
// true and leave either a decoded image (ARGB32 or RGB24, within the size
// budget) or the 8 x 8 placeholder, with a store that holds level 0.
//
// Built and run by run-fuzz.sh.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecoder.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
int QuietImageLoad(int, const char*, va_list)
{
    return 0;
}

void FailImageLoad(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Thread::SetMainThreadID();
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();
    static NullGfxDevice* device = new NullGfxDevice();
    SetGfxDevice(device);
    CreateTextureIdMap();
    // Undecodable images log a warning each.
    SetConsolePrintHook(&QuietImageLoad);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const uint8_t kJpegStart[] = {0xFF, 0xD8};
    std::vector<uint8_t> bytes;
    switch (data[0] & 3)
    {
        case 0: bytes.assign(kPngSignature, kPngSignature + sizeof(kPngSignature)); break;
        case 1: bytes.assign(kJpegStart, kJpegStart + sizeof(kJpegStart)); break;
        default: break;
    }
    const bool makeNonReadable = (data[1] & 1) != 0;
    bytes.insert(bytes.end(), data + 2, data + size);

    Texture2D* texture = QUARN_NEW(Texture2D, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    texture->Reset();
    if (!LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false, makeNonReadable))
        FailImageLoad("a load answered false");
    const TextureFormat format = texture->GetTextureFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
        FailImageLoad("a load left another format");
    if (texture->GetWidth() < 1 || texture->GetHeight() < 1 || texture->GetWidth() > ImageDecoder::kMaxDecodedImageSide ||
        texture->GetHeight() > ImageDecoder::kMaxDecodedImageSide)
        FailImageLoad("a load left a size out of range");
    ImageRef level0;
    if (!texture->GetWritableImageRef(0, 0, level0) || level0.GetWidth() != texture->GetWidth() ||
        level0.GetHeight() != texture->GetHeight())
        FailImageLoad("the store does not hold level 0");
    if (texture->IsReadable() == makeNonReadable)
        FailImageLoad("the readable flag does not follow the request");
    DestroyUnregisteredObject(texture);
    return 0;
}
