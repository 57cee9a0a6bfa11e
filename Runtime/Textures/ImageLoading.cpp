/*
 * Turns encoded JPEG or PNG bytes into texture pixels, and image views into PNG files. Every
 * loading path goes through LoadImageIntoTexture, which picks a decoder for the DecodeIntoTexture
 * template and falls back to MakePlaceholder. The synchronous creator starts from a registered
 * object. The asynchronous one passes a heap-allocated ImageBytesJob from a worker step to a
 * main-thread step, ordered by a fence, and the second step frees it.
 */
#include "Runtime/Textures/ImageLoading.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecoder.h"
#include "Runtime/Textures/ImagePNGEncoding.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Each macro expands to three bytes, so eight of them make one 24-byte row, the stride
// MakePlaceholder copies by.
#define W 255, 255, 255
#define R 255, 0, 0
}  // namespace

// The first line is the bottom of the picture, so the mark reads upside down here: the dot is rows
// 0 and 1, row 2 is the gap, and the hook fills rows 3 to 7.
const uint8_t BadImagePlaceholder[8 * 8 * 3] = {
    W, W, W, R, R, W, W, W,  //
    W, W, W, R, R, W, W, W,  //
    W, W, W, W, W, W, W, W,  //
    W, W, W, R, R, W, W, W,  //
    W, W, W, W, R, R, W, W,  //
    W, R, R, W, W, R, R, W,  //
    W, R, R, W, W, R, R, W,  //
    W, W, R, R, R, R, W, W,  //
};
#undef W
#undef R

namespace
{
// A range test on enum values: any format numbered between the two ends counts as DXT as well.
bool IsDXTFormat(TextureFormat format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

// Support for DXT5 alone stands for the whole family.
bool DeviceHasDXT()
{
    return GetGraphicsCapabilities().supportsTextureFormat[kTexFormatDXT5];
}

// Re-creates the texture for the image when needed and decodes into its
// level 0. False (with `why` set) when anything failed.
template<class Decoder>
bool DecodeIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, TextureFormat target,
                       const char*& why, char* whyBuffer, size_t whyBufferSize)
{
    Decoder decoder;
    decoder.SetSourceMemory(bytes, length);
    if (decoder.IsFailed())
    {
        // The decoder is a local that ends with this call, so its message is copied into the
        // caller's buffer, cut to fit, and `why` points there.
        std::snprintf(whyBuffer, whyBufferSize, "%s", decoder.GetErrorMessage());
        why = whyBuffer;
        return false;
    }
    const int width = decoder.GetWidth();
    const int height = decoder.GetHeight();
    // Must be read before InitTexture replaces the texture's setup. A chain of four levels without
    // the creation flag still counts as mipmapped.
    const bool mipmapped = (texture.GetCreationFlags() & Texture2D::kCreateMipmaps) != 0 || texture.GetMipmapCount() > 1;
    ImageRef level0;
    // GetWritableImageRef comes last so that it runs only when size and format already match; when
    // it succeeds, level0 is filled and the block below is skipped.
    const bool keepStore = texture.GetWidth() == width && texture.GetHeight() == height &&
                           texture.GetTextureFormat() == target && texture.GetWritableImageRef(0, 0, level0);
    if (!keepStore)
    {
        // Clearing is skipped because the decode is about to fill level 0. Only that level is
        // written here, not the rest of a mip chain.
        const int flags = (mipmapped ? Texture2D::kCreateMipmaps : 0) | Texture2D::kCreateDontClear;
        if (!texture.InitTexture(width, height, target, flags, 1, -1, nullptr))
        {
            why = "the texture could not be made at the image's size";
            return false;
        }
        if (!texture.GetWritableImageRef(0, 0, level0))
        {
            why = "the texture has no pixel store";
            return false;
        }
    }
    // Decode gets a bare pointer and a row stride, so this is the last point where a store smaller
    // than the image can be stopped before it is overrun.
    if (level0.GetWidth() != width || level0.GetHeight() != height || level0.GetFormat() != target)
    {
        why = "the texture's store does not match the image";
        return false;
    }
    decoder.Decode(level0.GetImageData(), level0.GetRowBytes(), ImageDecoder::kDecodeBottomUp, target);
    // A good header can be followed by broken pixel data, hence the second check. Level 0 may be
    // partly overwritten by now, and the caller replaces it with the placeholder.
    if (decoder.IsFailed())
    {
        std::snprintf(whyBuffer, whyBufferSize, "%s", decoder.GetErrorMessage());
        why = whyBuffer;
        return false;
    }
    return true;
}

bool MakePlaceholder(Texture2D& texture)
{
    if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, nullptr))
        return false;
    ImageRef level0;
    if (!texture.GetWritableImageRef(0, 0, level0))
        return false;
    // Copying row by row through GetRowPtr lets the store's stride differ from 24. Row 7 reads
    // bytes 168 to 191, the end of the table.
    for (int y = 0; y < 8; ++y)
        std::memcpy(level0.GetRowPtr(y), BadImagePlaceholder + y * 24, 24);
    return true;
}
}  // namespace

// The compression refusal comes before anything is changed, so that false leaves the old pixels in
// place. A later false can follow a texture that was already re-created.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                          bool makeNonReadable)
{
    // No compressor exists: rather than leave a DXT texture without pixels,
    // the texture stays as it was.
    if (compress && DeviceHasDXT())
        return false;
    // A matching texture is decoded into in place, so sharing has to end first or other holders of
    // the same data would see the new pixels.
    texture.UnshareTextureData();

    // `why` may point into this buffer, so it has to live until the warning is logged.
    char whyBuffer[256];
    const char* why = "no image bytes";
    bool decoded = false;
    if (bytes != nullptr && length != 0)
    {
        // The length test above makes this read valid. The first byte decides alone: when the
        // chosen decoder fails, the other one is not tried.
        if (bytes[0] == 0xFF)
            decoded = DecodeIntoTexture<JpegDecoder>(texture, bytes, length, kTexFormatRGB24, why, whyBuffer,
                                                     sizeof(whyBuffer));
        else if (bytes[0] == 0x89)
            decoded = DecodeIntoTexture<PngDecoder>(texture, bytes, length, kTexFormatARGB32, why, whyBuffer,
                                                    sizeof(whyBuffer));
        else
            why = "the bytes are neither a PNG nor a JPEG image";
    }
    if (!decoded)
    {
        LogFormat(kLogModeWarning, texture.GetInstanceID(),
                  "Image could not be loaded into the texture (%s); it shows a placeholder instead", why);
        if (!MakePlaceholder(texture))
            return false;
    }
    if (IsDXTFormat(texture.GetTextureFormat()))
        return false;
    // Reached by the placeholder too, so a failed decode ends up pinned and non-readable in the
    // same way.
    if (makeNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetPinned(true);
    }
    return true;
}

bool LoadImageIntoTextureAndUpload(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                                   bool makeNonReadable)
{
    if (!LoadImageIntoTexture(texture, bytes, length, compress, makeNonReadable))
        return false;
    if (IsDXTFormat(texture.GetTextureFormat()))
        texture.UpdateImageDataKeepMips();
    else
        texture.UpdateImageData();
    return true;
}

Texture2D* CreateTextureFromImageBytes(const uint8_t* bytes, size_t length, bool makeNonReadable)
{
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemTexture, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    if (!LoadImageIntoTexture(*texture, bytes, length, IsDXTFormat(texture->GetTextureFormat()), makeNonReadable))
    {
        DeleteObject(texture);
        return nullptr;
    }
    return texture;
}

namespace
{
// Hand-over record between the two steps. `bytes` and `outTexture` are borrowed from the caller;
// `texture` is written by the worker step and stays null when the load failed.
struct ImageBytesJob
{
    const uint8_t* bytes;
    size_t length;
    bool makeNonReadable;
    Texture2D* texture;
    Texture2D** outTexture;
};

// A worker: the texture is made unregistered (registration belongs to the
// main thread) and the image decoded into it.
void DecodeImageBytesJob(void* userData)
{
    ImageBytesJob& job = *static_cast<ImageBytesJob*>(userData);
    Texture2D* texture = static_cast<Texture2D*>(
        ProduceObject<Texture2D>(kMemTexture, ObjectCreationMode::CreateFromLoadingThread));
    texture->StampClassID();
    texture->Reset();
    // With compress false the capability check is short-circuited, so the worker never reads the
    // device capabilities through it.
    if (!LoadImageIntoTexture(*texture, job.bytes, job.length, false, job.makeNonReadable))
    {
        // The object was never registered, so it goes through DestroyUnregisteredObject, not the
        // DeleteObject used by the synchronous path.
        DestroyUnregisteredObject(texture);
        texture = nullptr;
    }
    job.texture = texture;
}

// The main thread: registration, upload (the device lives here) and the
// awake step; then the caller's pointer is written and the record freed.
void IntegrateImageBytesJob(void* userData)
{
    ImageBytesJob* job = static_cast<ImageBytesJob*>(userData);
    if (Texture2D* texture = job->texture)
    {
        Object::RegisterNewInstance(texture);
        if (IsDXTFormat(texture->GetTextureFormat()))
            texture->UpdateImageDataKeepMips();
        else
            texture->UpdateImageData();
        texture->AwakeFromLoad(2);
    }
    *job->outTexture = job->texture;
    QUARN_DELETE(job, kMemTexture);
}
}  // namespace

JobFence CreateTextureFromImageBytesAsync(const uint8_t* bytes, size_t length, bool makeNonReadable,
                                          Texture2D** outTexture)
{
    *outTexture = nullptr;
    // On the heap because this function returns before the queued steps have finished with it.
    ImageBytesJob* job = QUARN_NEW(ImageBytesJob, kMemTexture)();
    job->bytes = bytes;
    job->length = length;
    job->makeNonReadable = makeNonReadable;
    job->texture = nullptr;
    job->outTexture = outTexture;
    JobQueue* queuePointer = GetJobQueue();
    if (queuePointer == nullptr)
    {
        // No job system: both steps run here, and the fence is already done.
        DecodeImageBytesJob(job);
        IntegrateImageBytesJob(job);
        return JobFence();
    }
    JobQueue& queue = *queuePointer;
    JobFence decode;
    // The `decode` fence is the second job's dependency, which is why job->texture needs no lock.
    // The returned fence covers the main-thread step, not just the decoding.
    queue.ScheduleJob(decode, &DecodeImageBytesJob, job);
    return queue.ScheduleMainThreadJob(&IntegrateImageBytesJob, job, decode);
}

bool WriteImageAsPNGFile(const ImageRef& image, const char* path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Encoding finishes in memory first, so a failure here leaves any existing file at `path`
    // untouched.
    if (!EncodeImageToPNG(image, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}

bool WriteImageAsPNGFileInPersistentData(const ImageRef& image, const std::string& fileName)
{
    // The path is later passed on as a C string, so an embedded zero would cut the name short of
    // what was checked.
    bool safe = !fileName.empty() && !IsAbsolutePath(fileName.c_str()) && fileName.find('\\') == std::string::npos &&
                fileName.find('\0') == std::string::npos;
    size_t start = 0;
    // The `<=` lets an empty last part be seen: for "a/" the second pass starts at 2, equal to the
    // size, finds an empty part and refuses the name. For "shot.png" start becomes 9 after one
    // pass and the loop ends.
    while (safe && start <= fileName.size())
    {
        size_t end = fileName.find('/', start);
        if (end == std::string::npos)
            end = fileName.size();
        const std::string part = fileName.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            safe = false;
        start = end + 1;
    }
    if (!safe)
    {
        LogFormat(kLogModeError, 0, "Refusing to write the image outside the persistent data folder: \"%s\"",
                  fileName.c_str());
        return false;
    }
    const std::string folder = GetPersistentDataPath();
    if (folder.empty())
    {
        LogFormat(kLogModeError, 0, "There is no persistent data folder to write \"%s\" to", fileName.c_str());
        return false;
    }
    // Names with subfolders such as "sub/x.png" pass the check, but the subfolder is not created
    // here.
    const std::string path = folder + "/" + fileName;
    return WriteImageAsPNGFile(image, path.c_str());
}
