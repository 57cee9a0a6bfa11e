// RenderTexture (class ID 84): a texture the GPU draws into. It owns up to
// three device surfaces: a colour surface, a resolve surface (the
// single-sample copy of an anti-aliased colour surface on devices that
// resolve explicitly) and a depth surface. Its plain settings (size, colour
// and depth format, anti-aliasing, dimension, mip flags, sRGB) describe the
// surfaces, which exist only between a successful Create and Release; while
// they exist the target counts as created and every setter that would change
// the surface layout is refused with an error.
//
// The second half (RenderTextureActive.cpp) makes render textures, several
// colour surfaces or the back buffer the device's current target, resolves
// anti-aliased targets when they stop being bound and answers which render
// texture is current through the surface-owner map.
//
// Cameras sit above this layer: what a render texture tells them (a surface
// or the whole target goes away) and asks of them (the pixel rectangle of the
// camera that is rendering) goes through RenderTextureCameraHooks, which the
// player installs. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Textures/Texture.h"

class GfxDevice;
struct RectInt;

enum RenderTextureFormat : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatA2R10G10B10 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormatARGB64 = 10,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatARGBInt = 17,
    kRTFormatRGInt = 18,
    kRTFormatRInt = 19,
    kRTFormatBGRA32 = 20,
    kRTFormat21 = 21,
    kRTFormatRGB111110Float = 22,
    kRTFormatCount = 23,
};

enum DepthBufferFormat : int32_t
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2,
    kDepthFormatCount = 3,
};

// Bytes per pixel of a colour format for memory accounting (0 out of range).
int GetRenderTextureFormatBytes(int format);
// Bytes per pixel of a depth format: 0, 2, 4 (0 out of range).
int GetDepthBufferFormatBytes(int format);
// The Metal pixel format name of a colour format (linear or sRGB); null for
// the formats without one (1, 3, 10, 21) and out of range.
const char* GetRenderTextureMetalFormatName(int format, bool sRGB);

class RenderTexture;

// What render textures ask of the camera layer (installed by the player;
// while none is installed no camera renders and no camera is told).
class RenderTextureCameraHooks
{
public:
    virtual ~RenderTextureCameraHooks() {}
    // The pixel rectangle of the current camera, rounded to whole pixels
    // (RoundRectToRectInt), when that camera is in the middle of rendering;
    // false otherwise.
    virtual bool GetRenderingCameraViewport(RectInt& outRect) = 0;
    // A surface of the render texture is about to be freed.
    virtual void OnRenderBufferReleased(GfxRenderSurface* surface, InstanceID renderTexture) = 0;
    // The render texture goes away: cameras forget it as their target.
    virtual void OnRenderTextureReleased(InstanceID renderTexture) = 0;
};
// Installs the hooks (null removes); returns the previous ones.
RenderTextureCameraHooks* SetRenderTextureCameraHooks(RenderTextureCameraHooks* hooks);
RenderTextureCameraHooks* GetRenderTextureCameraHooks();

class RenderTexture : public Texture
{
    QUARN_DECLARE_OBJECT_CLASS(RenderTexture, Texture, CLASS_RenderTexture)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    // Activation flags of SetActive and SetActiveTargets.
    enum ActivationFlags : uint32_t
    {
        kKeepViewport = 1,
        kResolveBoundTargets = 2,
        kDontCareColor = 4,
        kDontCareDepth = 8,
        kPassToDeviceMask = 0x30,
        kSkipResolve = 0x20,
    };

    // 256 x 256, one sample, full depth, 2D, clamped, two texture IDs.
    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    // --- Object operations ---
    // Release, cameras forget the target, the target leaves the global list,
    // then the texture clean-up.
    void WillUnregister() override;
    // Clamps the stored settings (see the source) and puts the target at the
    // front of the global list; creates no surfaces.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // antiAliasing x ComputeMemorySize of its own fields.
    size_t GetMemorySize() const override;

    // --- Texture operations ---
    void ApplySettings() override;
    int GetShadowSamplingMode() const override { return m_ShadowSamplingMode; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    int GetSliceCount() const override;
    int GetDimension() const override { return m_Dimension; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageRef& destination, int blitMode, int imageIndex) const override { return false; }
    bool HasReloadSource() const override { return false; }

    // --- Surfaces ---
    // Creates the device surfaces; true when the target is (or already was)
    // created.
    bool Create();
    // The same, sharing a non-null surface instead of allocating one.
    bool CreateWithSurfaces(GfxRenderSurface* colorToShare, GfxRenderSurface* depthToShare);
    // Releases the surfaces; releasing the current target makes the back
    // buffer current (with an error).
    void Release();
    // Frees the surfaces without the active-target check.
    void DestroySurfaces();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    GfxRenderSurface* GetColorSurface() const { return m_ColorSurface; }
    GfxRenderSurface* GetResolveSurface() const { return m_ResolveSurface; }
    GfxRenderSurface* GetDepthSurface() const { return m_DepthSurface; }

    // --- Setters (refused with an error while created, see the source) ---
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDimension(int dimension);
    void SetAntiAliasing(int samples);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetVRUsage(int usage);
    void SetShadowSamplingMode(int mode);
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    void SetRandomWrite(bool randomWrite) { m_RandomWrite = randomWrite; }
    void SetUsageHintPending(bool pending) { m_UsageHintPending = pending; }
    void SetDepthSurfaceExtraFlag(bool flag) { m_DepthSurfaceExtraFlag = flag; }
    void SetFlipped(bool flipped) { m_Flipped = flipped; }

    // --- Getters ---
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetVRUsage() const { return m_VRUsage; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetRandomWrite() const { return m_RandomWrite; }
    bool GetUsageHintPending() const { return m_UsageHintPending; }
    bool GetDepthSurfaceExtraFlag() const { return m_DepthSurfaceExtraFlag; }
    bool GetFlipped() const { return m_Flipped; }
    bool IsDepthSampleable() const { return m_DepthSampleable; }
    GfxTextureId GetDepthTextureID() const { return m_DepthTextureID; }
    // Bytes charged to the device at creation (0 while not created).
    int64_t GetChargedMemorySize() const { return m_MemorySize; }

    // Colour bytes (0 for a native depth-only format) x width x height, x
    // slices for 3D and arrays, x 6 for a cube, + 1/3 with usable mips, +
    // depth bytes x width x height. 64-bit: large targets do not wrap.
    static int64_t ComputeMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                     int dimension, bool mipMap);
    // Whether mipmaps are allowed for this target's dimension on the device.
    bool CanUseMipmaps(bool mipMap) const;

    // Copies the rectangle of the current target into this texture (creating
    // it first); the rectangle is clipped to the texture.
    void GrabScreen(int x, int y, int width, int height);
    void ClipRectToSize(int& x, int& y, int& width, int& height) const;

    // --- Active target (RenderTextureActive.cpp) ---
    static bool SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    static bool SetActiveTargets(int colorCount, GfxRenderSurface* const* colorSurfaces, GfxRenderSurface* depthSurface,
                                 RenderTexture* const* renderTextures, int mipLevel, int cubeFace, int depthSlice,
                                 uint32_t flags);
    // Owner of the colour surface bound at index, else of the bound depth
    // surface; null for the back buffer.
    static RenderTexture* GetActive(int index);
    static void ResolveAntiAliasedSurface(RenderTexture* texture);
    static void DiscardContents(RenderTexture* texture, bool discardColor, bool discardDepth);
    static void DiscardContentsIfCreated(RenderTexture* texture);
    static void DiscardContentsIfCreated(RenderTexture* texture, bool discardColor, bool discardDepth);
    // Makes the texel size's y positive when flipped, negative otherwise
    // (0 stays 0); nothing on devices whose render textures need no flip.
    static void CorrectVerticalTexelSize(RenderTexture* texture, bool flipped);
    static RenderTexture* FindOwner(const GfxRenderSurface* surface);
    static void RegisterSurfaceOwner(const GfxRenderSurface* surface, RenderTexture* texture);
    static void UnregisterSurfaceOwner(const GfxRenderSurface* surface);
    // Forgets every surface owner (the device goes away).
    static void ClearSurfaceOwners();

    // Makes the back buffer current and releases every render texture.
    static void ReleaseAll();
    // Render textures in the global list (front first).
    static int GetLiveCount();

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

private:
    void UpdateTexelSizeAndMipCount(bool useMips);
    void LogCreateError(const char* message) const;
    // Refuses a change while created: logs and answers true.
    bool RefuseWhenCreated(bool changed, const char* what) const;

    int32_t m_Width;
    int32_t m_Height;
    int32_t m_AntiAliasing;
    int32_t m_VolumeDepth;
    int32_t m_ColorFormat;
    int32_t m_DepthFormat;
    int32_t m_Dimension;
    int32_t m_ShadowSamplingMode;
    int32_t m_VRUsage;
    bool m_MipMap;
    bool m_GenerateMips;
    bool m_SRGB;
    bool m_RandomWrite;
    bool m_UsageHintPending;
    bool m_DepthSurfaceExtraFlag;
    bool m_Flipped;
    GfxTextureId m_DepthTextureID;
    GfxRenderSurface* m_ColorSurface;
    GfxRenderSurface* m_ResolveSurface;
    GfxRenderSurface* m_DepthSurface;
    int64_t m_MemorySize;
    IntrusiveListNode<RenderTexture> m_ListNode;
    bool m_DepthSampleable;
};

// Binds explicit surfaces (the depth surface may be null) straight through
// GfxDevice::BindRenderTargets with the setup flags: pending actions are
// copied and reset, nothing is resolved and neither viewport nor flip is
// touched.
void BindRenderSurfaces(GfxDevice& device, int colorCount, GfxRenderSurface* const* colorSurfaces,
                        GfxRenderSurface* depthSurface, int mipLevel, int cubeFace, int depthSlice, uint32_t setupFlags);

// Forwards to GfxDevice::CopyScreenToRenderTexture and counts one screen
// copy in the device statistics.
void CopyScreenToRenderTexture(GfxRenderSurface* destination, GfxRenderSurface* depth, int x, int y, int width,
                               int height);
// Screen copies counted by CopyScreenToRenderTexture (a device statistic);
// the render-texture memory is the device's other memory statistic.
uint32_t GetScreenCopyCount();
int64_t GetRenderTextureMemory();
