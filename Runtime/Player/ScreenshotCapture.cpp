#include "Runtime/Player/ScreenshotCapture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeStatic.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImagePNGEncoding.h"

namespace
{
const char* const kCaptureFailedMessage = "Failed to capture screen shot";
const char* const kStoreFailedMessage = "Failed to store screen shot";

// The one request: a copy of the path (null when none) and the factor.
struct ScreenshotRequest
{
    char* path = nullptr;
    int32_t superSize = 0;
};
ScreenshotRequest s_Request;

ScreenshotSceneServices* s_SceneServices = nullptr;
ScreenshotTextureServices* s_TextureServices = nullptr;

void ClearRequest()
{
    if (s_Request.path != nullptr)
        FreeLabeled(s_Request.path, kMemString);
    s_Request.path = nullptr;
    s_Request.superSize = 0;
}

// What the writer thread owns until it is done.
struct ScreenshotJob
{
    std::string path;
    ImageBuffer* image = nullptr;
};

void* WriteScreenshot(void* userData)
{
    ScreenshotJob* job = static_cast<ScreenshotJob*>(userData);
    ImageBuffer& image = *job->image;
    image.ReformatAndConvert(image.GetWidth(), image.GetHeight(), kTexFormatRGB24, kImageBlitCopy);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    const bool stored = image.GetFormat() == kTexFormatRGB24 && EncodeImageToPNG(image, bytes) &&
                        WriteBytesToFile(bytes.data(), bytes.size(), job->path.c_str());
    if (!stored)
        LogFormat(kLogModeError, 0, "%s", kStoreFailedMessage);
    QUARN_DELETE(job->image, kMemTexture);
    QUARN_DELETE(job, kMemTexture);
    return nullptr;
}

// The worker that encodes and writes captures, one at a time.
class ScreenshotWriter
{
public:
    // Takes the image; waits for the previous capture's write first.
    void Write(const char* path, ImageBuffer* image)
    {
        m_Thread.WaitForExit(false);
        ScreenshotJob* job = QUARN_NEW(ScreenshotJob, kMemTexture)();
        job->path = path;
        job->image = image;
        m_Thread.Run(&WriteScreenshot, job);
    }
    void Wait() { m_Thread.WaitForExit(false); }
    void Shutdown() { m_Thread.WaitForExit(true); }

private:
    Thread m_Thread;
};

RuntimeStatic<ScreenshotWriter> s_ScreenshotWriter(kMemTexture, 16, "Player", "ScreenshotWriter",
                                                   kRuntimeStaticCreateOnFirstUse);

// Pixel (x, y) of a tile goes to (x n + column, y n + row) of the result.
void InterleaveTile(const ImageRef& tile, ImageRef& result, int32_t n, int32_t column, int32_t row)
{
    const int bytesPerPixel = GetTextureFormatBytesPerPixel(tile.GetFormat());
    for (int y = 0; y < tile.GetHeight(); ++y)
    {
        const uint8_t* source = tile.GetRowPtr(y);
        uint8_t* target = result.GetRowPtr(y * n + row);
        for (int x = 0; x < tile.GetWidth(); ++x)
            std::memcpy(target + static_cast<size_t>(x * n + column) * bytesPerPixel, source + x * bytesPerPixel,
                        bytesPerPixel);
    }
}

// The projection shifted by a fraction of a pixel for tile (column, row).
void ShiftCameraProjection(ScreenshotSceneServices& scene, InstanceID camera, int32_t n, int32_t column,
                           int32_t row)
{
    scene.ResetProjectionMatrix(camera);
    float width = 0.0f;
    float height = 0.0f;
    Matrix4x4f projection;
    bool orthographic = false;
    if (!scene.GetProjection(camera, width, height, projection, orthographic) || !(width > 0.0f) ||
        !(height > 0.0f))
        return;
    const float dx = (static_cast<float>(column) / static_cast<float>(n) - 0.5f) / (width * 0.5f);
    const float dy = (static_cast<float>(row) / static_cast<float>(n) - 0.5f) / (height * 0.5f);
    if (orthographic)
    {
        projection.Get(0, 3) -= dx;
        projection.Get(1, 3) -= dy;
    }
    else
    {
        projection.Get(0, 2) += dx;
        projection.Get(1, 2) += dy;
    }
    scene.SetProjectionMatrix(camera, projection);
}

// Renders the frame n x n times into one image of n times the size; null
// when an image cannot be made or a tile cannot be read back.
ImageBuffer* CaptureSuperSized(GfxDevice& device, int32_t width, int32_t height, int32_t n)
{
    if (static_cast<int64_t>(width) * n > INT32_MAX || static_cast<int64_t>(height) * n > INT32_MAX)
        return nullptr;
    ImageBuffer* result = QUARN_NEW(ImageBuffer, kMemTexture)(width * n, height * n, kTexFormatRGBA32);
    ImageBuffer tile(width, height, kTexFormatRGBA32);
    if (result->GetImageData() == nullptr || tile.GetImageData() == nullptr)
    {
        QUARN_DELETE(result, kMemTexture);
        return nullptr;
    }
    const bool sRGBOutput = device.IsSRGBOutputEnabled();

    ScreenshotSceneServices* scene = s_SceneServices;
    ScreenshotTextureServices* texturing = s_TextureServices;
    dynamic_array<ScreenshotCamera> cameras(kMemTempAlloc);
    dynamic_array<ScreenshotTexture> textures(kMemTempAlloc);
    int32_t anisoMinimum = 0;
    int32_t anisoMaximum = 0;
    if (scene != nullptr)
        scene->GetOnScreenCameras(cameras);
    if (texturing != nullptr)
    {
        // Sharper mip levels for the finer sampling.
        texturing->GetTextures(textures);
        const float biasChange = 1.0f + std::log2(static_cast<float>(n));
        for (const ScreenshotTexture& texture : textures)
        {
            if (texture.dimension == 2 && texture.mipCount > 1)
                texturing->SetMipMapBias(texture.texture, texture.mipMapBias - biasChange);
        }
        texturing->GetAnisotropicLimits(anisoMinimum, anisoMaximum);
        texturing->SetAnisotropicLimits(16, 16);
    }

    bool readAll = true;
    for (int32_t row = 0; row < n; ++row)
    {
        for (int32_t column = 0; column < n; ++column)
        {
            if (scene != nullptr)
            {
                for (const ScreenshotCamera& camera : cameras)
                    ShiftCameraProjection(*scene, camera.camera, n, column, row);
            }
            PlayerCallHooks39And40();
            PlayerCallHooks41And42();
            if (PlayerLoopRendering* rendering = GetPlayerLoopRendering())
                rendering->RenderDisplayCameras(0);
            device.EnableSRGBOutput(false);
            PlayerCallHook44(0);
            PlayerCallHook43(0);
            if (device.ReadPixelsToImage(0, 0, width, height, tile))
                InterleaveTile(tile, *result, n, column, row);
            else
                readAll = false;
        }
    }

    if (texturing != nullptr)
    {
        for (const ScreenshotTexture& texture : textures)
            texturing->SetMipMapBias(texture.texture, texture.mipMapBias);
        texturing->SetAnisotropicLimits(anisoMinimum, anisoMaximum);
    }
    if (scene != nullptr)
    {
        for (const ScreenshotCamera& camera : cameras)
        {
            scene->SetNormalizedViewportRect(camera.camera, camera.normalizedViewport);
            scene->ResetProjectionMatrix(camera.camera);
        }
    }
    device.EnableSRGBOutput(sRGBOutput);

    // A tile that could not be read would leave holes: no image.
    if (!readAll)
    {
        QUARN_DELETE(result, kMemTexture);
        return nullptr;
    }
    return result;
}

ImageBuffer* CaptureAtScreenResolution(GfxDevice& device, int32_t width, int32_t height)
{
    ImageBuffer* image = QUARN_NEW(ImageBuffer, kMemTexture)(width, height, kTexFormatRGBA32);
    if (image->GetImageData() == nullptr || !device.ReadPixelsToImage(0, 0, width, height, *image))
    {
        QUARN_DELETE(image, kMemTexture);
        return nullptr;
    }
    return image;
}
}  // namespace

void RequestScreenshot(const char* path, int32_t superSize)
{
    ClearRequest();
    if (path == nullptr || path[0] == '\0')
        return;
    const size_t length = std::strlen(path);
    s_Request.path = static_cast<char*>(MallocLabeled(length + 1, 1, kMemString, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(s_Request.path, path, length + 1);
    s_Request.superSize = superSize;
}

bool IsScreenshotPending()
{
    return s_Request.path != nullptr;
}

void CaptureScreenshot()
{
    if (s_Request.path == nullptr)
        return;
    const int32_t n = s_Request.superSize;
    const ScreenManager* screen = GetScreenManagerPtr();
    // The screen rectangle is whole pixels already.
    const int32_t width = screen != nullptr ? screen->GetWidth() : 0;
    const int32_t height = screen != nullptr ? screen->GetHeight() : 0;

    ImageBuffer* image = nullptr;
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        image = n < 2 ? CaptureAtScreenResolution(device, width, height)
                      : CaptureSuperSized(device, width, height, n);
    }
    if (image != nullptr)
        s_ScreenshotWriter->Write(s_Request.path, image);
    else
        LogFormat(kLogModeError, 0, "%s", kCaptureFailedMessage);
    ClearRequest();
}

void WaitForScreenshotWriter()
{
    if (ScreenshotWriter* writer = s_ScreenshotWriter.GetIfCreated())
        writer->Wait();
}

void ShutdownScreenshotWriter()
{
    if (ScreenshotWriter* writer = s_ScreenshotWriter.GetIfCreated())
        writer->Shutdown();
}

ScreenshotSceneServices* SetScreenshotSceneServices(ScreenshotSceneServices* services)
{
    ScreenshotSceneServices* previous = s_SceneServices;
    s_SceneServices = services;
    return previous;
}

ScreenshotSceneServices* GetScreenshotSceneServices()
{
    return s_SceneServices;
}

ScreenshotTextureServices* SetScreenshotTextureServices(ScreenshotTextureServices* services)
{
    ScreenshotTextureServices* previous = s_TextureServices;
    s_TextureServices = services;
    return previous;
}

ScreenshotTextureServices* GetScreenshotTextureServices()
{
    return s_TextureServices;
}
