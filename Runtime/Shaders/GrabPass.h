#pragma once

// Grab passes. A grab pass draws nothing: it copies what has been rendered
// so far into a texture and publishes the texture under a shader property
// name, so that later passes can sample the screen behind them. An unnamed
// grab pass publishes "_GrabTexture" and grabs anew each time it is drawn; a
// named one grabs only the first time its name is drawn in a frame and
// shares that texture with every later pass of the same name.
//
// Grabs are served two ways: immediately (GrabImmediately), when a pass is
// made current outside the forward render loop, and through a per-loop
// GrabPassTextureCache that the forward loop fills while it sorts its
// objects (Prepare) and that pass activation consults (Apply).
//
// Grab textures are temporary render textures ("GrabPass Temp", the size of
// the grab rectangle, no depth, format 9 for an HDR camera else 7, bilinear).
// They live until ReleaseFrameGrabTextures at the end of a camera's
// rendering (the unnamed one until the next unnamed grab). The frame's grab
// textures are process-wide and unguarded: grabs run on the thread that
// records rendering, one camera at a time.
//
// Cameras, render textures and their temporary pool live in layers above
// this one, which install GrabPassServices at start-up; while none is
// installed there is no current camera and no texture, so grabs do nothing.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>

class Camera;
class RenderTexture;
class ShaderPropertySheet;
class TexturePropertySource;
struct ShaderPassContext;

enum
{
    kGrabTextureFormatDefault = 7,
    kGrabTextureFormatHDR = 9,
    kGrabTextureFilterBilinear = 1,
};

// What grabs need of cameras, render textures and the temporary pool.
class GrabPassServices
{
public:
    virtual ~GrabPassServices() {}

    // The camera rendering now, or null.
    virtual Camera* GetCurrentCamera() = 0;
    // The camera's pixel rectangle rounded to whole pixels.
    virtual RectInt GetCameraPixelRect(Camera* camera) = 0;
    // (0, 0, width, height) of the camera's target texture when it renders
    // into one, else its pixel rectangle; rounded.
    virtual RectInt GetCameraRenderRect(Camera* camera) = 0;
    virtual bool IsCameraHDR(Camera* camera) = 0;

    // The render texture owning the device's current colour surface, or
    // null when rendering to the screen.
    virtual RenderTexture* GetActiveRenderTexture() = 0;
    virtual RenderTexture* GetTempBuffer(int width, int height, int depthBits, int format, const char* name) = 0;
    virtual void ReleaseTempBuffer(RenderTexture* texture) = 0;
    // Creates the texture's GPU surfaces.
    virtual bool CreateRenderTexture(RenderTexture* texture) = 0;
    virtual void CorrectVerticalTexelSize(RenderTexture* texture, bool flipped) = 0;
    virtual void SetFilterMode(RenderTexture* texture, int mode) = 0;
    virtual int GetWidth(RenderTexture* texture) = 0;
    virtual int GetHeight(RenderTexture* texture) = 0;
    virtual GfxRenderSurface* GetColorSurface(RenderTexture* texture) = 0;
    virtual const TexturePropertySource* GetTextureSource(RenderTexture* texture) = 0;
};

// Installs the services (null uninstalls); returns the previous ones.
GrabPassServices* SetGrabPassServices(GrabPassServices* services);
GrabPassServices* GetGrabPassServices();

// The handle of "_GrabTexture", which a grab name of -1 stands for.
FastPropertyName GetDefaultGrabTextureName();

// A copy rectangle fitted to a texture: a negative x or y moves into the
// width or height and becomes 0; width and height are limited to the
// texture's size (and never negative).
RectInt ClipGrabRect(const RectInt& rect, int textureWidth, int textureHeight);

// The frame's texture for a grab. Unnamed: the previous unnamed texture goes
// back to the pool and a new one is taken. Named: the texture this name got
// earlier in the frame (outReused set, nothing else done), else a new one
// kept under the name. A new texture is created, its vertical texel size
// corrected for an unflipped target, filled from the current target when
// grabNow is set, and set to bilinear filtering. Null when the pool gives
// none.
RenderTexture* AcquireGrabTexture(Camera* camera, FastPropertyName name, bool unnamed, bool grabNow, bool& outReused);

// A grab outside the forward loop: needs a current camera; the texture is
// set as the context's global texture property of the grab name (-1: the
// default name) with scale (1, 1) and offset (0, 0).
void GrabImmediately(FastPropertyName passGrabName, ShaderPassContext& context);

// Returns every frame grab texture to the pool (the end of a camera's
// rendering).
void ReleaseFrameGrabTextures();
// Forgets them without releasing (engine clean-up).
void ResetFrameGrabTextures();

// The grabs one forward render loop prepared, by grab name.
class GrabPassTextureCache
{
public:
    explicit GrabPassTextureCache(MemoryLabel label);
    ~GrabPassTextureCache();

    GrabPassTextureCache(const GrabPassTextureCache&) = delete;
    GrabPassTextureCache& operator=(const GrabPassTextureCache&) = delete;

    // Prepares the grab of a pass (its grab name, -1 for the default one)
    // for the camera: takes the frame texture (without copying yet), keeps
    // the camera's render rectangle clipped to it and publishes the texture
    // in the global pass context. False when no texture could be had.
    bool Prepare(FastPropertyName passGrabName, Camera* camera);
    // At pass activation: copies the current target into the prepared
    // texture (a named grab only once per frame) and sets it in the
    // context's global sheet. Nothing for a grab that was not prepared.
    void Apply(FastPropertyName passGrabName, ShaderPassContext& context);
    void Clear();

    int GetResultCount() const { return (int)m_Results.size(); }

private:
    struct Result;
    struct Entry
    {
        int32_t name;
        Result* result;
    };

    Result* Find(FastPropertyName name) const;

    MemoryLabel m_Label;
    dynamic_array<Entry> m_Results;  // ordered by name handle
};
