// Screenshot capture: the rendered frame stored as a PNG file, at the screen's
// resolution or at a whole multiple of it (super-size). A capture is
// requested by path and factor (RequestScreenshot) and runs at the end of
// the frame in which it is pending: the player loop captures on Metal, the
// shell asks for it while it prepares the present on OpenGL ES. Reading the
// back buffer happens on the main thread; converting, encoding and writing
// the file happen on the screenshot writer thread, which owns the image
// until it is done. Nothing in this player requests a capture by itself.
//
// Super-size n renders the frame n x n times, each time with every on-screen
// camera's projection shifted by a fraction of a pixel, and interleaves the
// tiles: pixel (x, y) of tile (column c, row r) becomes pixel (x n + c,
// y n + r). Meanwhile textures sample sharper mip levels and the anisotropic
// limits are raised; everything is put back afterwards.
//
// Main thread, except the writer.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Transform/RectTransform.h"

// Stores a request (a copy of the path) for the end of this frame, replacing
// any pending one. A super-size below 2 captures at screen resolution. A
// null or empty path clears the request.
void RequestScreenshot(const char* path, int32_t superSize);
bool IsScreenshotPending();
// Performs the pending request, if any, then clears it. Without a graphics
// device, or when the back buffer cannot be read, logs "Failed to capture
// screen shot"; a file that cannot be encoded or written is logged by the
// writer as "Failed to store screen shot".
void CaptureScreenshot();
// Waits until the writer has stored the last capture.
void WaitForScreenshotWriter();
// Raises the writer's quit flag and waits for it to end (object clean-up).
void ShutdownScreenshotWriter();

// What super-size capture asks of the camera layer (ScreenshotSceneServices)
// and of the texture layer (ScreenshotTextureServices). The player installs
// each over its layer when that layer exists; without the camera services the
// tiles are rendered with the cameras as they are, without the texture
// services with the textures as they are.
struct ScreenshotCamera
{
    InstanceID camera;
    Rectf normalizedViewport;
};

struct ScreenshotTexture
{
    InstanceID texture;
    float mipMapBias;
    // 2 for two-dimensional textures.
    int32_t dimension;
    int32_t mipCount;
};

class ScreenshotSceneServices
{
public:
    virtual ~ScreenshotSceneServices() {}

    // Every camera that renders to the screen, in rendering order.
    virtual void GetOnScreenCameras(dynamic_array<ScreenshotCamera>& outCameras) = 0;
    virtual void SetNormalizedViewportRect(InstanceID camera, const Rectf& rect) = 0;
    // Back to the projection the camera computes itself.
    virtual void ResetProjectionMatrix(InstanceID camera) = 0;
    // The camera's pixel rectangle size, projection and kind; false when the
    // camera is gone.
    virtual bool GetProjection(InstanceID camera, float& outPixelWidth, float& outPixelHeight,
                               Matrix4x4f& outProjection, bool& outOrthographic) = 0;
    virtual void SetProjectionMatrix(InstanceID camera, const Matrix4x4f& projection) = 0;
};

class ScreenshotTextureServices
{
public:
    virtual ~ScreenshotTextureServices() {}

    // Every texture (class 27 and its subclasses).
    virtual void GetTextures(dynamic_array<ScreenshotTexture>& outTextures) = 0;
    // Sets the bias and re-applies the texture's sampler settings.
    virtual void SetMipMapBias(InstanceID texture, float bias) = 0;
    virtual void GetAnisotropicLimits(int32_t& outMinimum, int32_t& outMaximum) = 0;
    virtual void SetAnisotropicLimits(int32_t minimum, int32_t maximum) = 0;
};

// Install the services (null uninstalls); return the previous ones.
ScreenshotSceneServices* SetScreenshotSceneServices(ScreenshotSceneServices* services);
ScreenshotSceneServices* GetScreenshotSceneServices();
ScreenshotTextureServices* SetScreenshotTextureServices(ScreenshotTextureServices* services);
ScreenshotTextureServices* GetScreenshotTextureServices();
