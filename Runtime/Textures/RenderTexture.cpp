/*
 * Keeps the settings of a render target and turns them into device surfaces on demand, charging
 * their estimated size to a device-wide memory counter. Create checks the settings against the
 * device's capabilities, adjusts some of them, and makes a colour surface, a depth surface and,
 * for explicitly resolved multisampling, a resolve surface. Size, format and sample count are
 * locked while the surfaces exist, so changing them takes Release, the setter and then Create
 * again. AwakeFromLoad puts a texture on a global list that ReleaseAll and GetLiveCount walk, and
 * WillUnregister takes it off after freeing the surfaces. Camera hooks, when set, are told of a
 * surface before it is freed.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <climits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// One row per colour format number. The Metal names are null for rows that have no colour pixel
// format to name.
struct RenderTextureFormatInfo
{
    // Colour bytes per pixel for one sample; the depth buffer is counted separately by
    // GetDepthBufferFormatBytes.
    int bytes;
    const char* metalLinear;
    const char* metalSRGB;
};

// Indexed directly by format number, so the order of the rows must match the format constants, and
// callers check the range first.
const RenderTextureFormatInfo kFormatInfo[kRTFormatCount] = {
    {4, "BGRA8Unorm", "BGRA8Unorm_sRGB"},  // 0
    {4, nullptr, nullptr},                 // 1 depth
    {8, "RGBA16Float", "RGBA16Float"},     // 2
    {4, nullptr, nullptr},                 // 3 shadow map
    {2, "B5G6R5Unorm", "B5G6R5Unorm"},     // 4
    {2, "ABGR4Unorm", "ABGR4Unorm"},       // 5
    {2, "A1BGR5Unorm", "A1BGR5Unorm"},     // 6
    {4, "RGBA8Unorm", "RGBA8Unorm_sRGB"},  // 7
    {4, "RGB10A2Unorm", "RGB10A2Unorm"},   // 8
    {8, "RG11B10Float", "RG11B10Float"},   // 9
    {8, nullptr, nullptr},                 // 10
    {16, "RGBA32Float", "RGBA32Float"},    // 11
    {8, "RG32Float", "RG32Float"},         // 12
    {4, "RG16Float", "RG16Float"},         // 13
    {4, "R32Float", "R32Float"},           // 14
    {2, "R16Float", "R16Float"},           // 15
    {1, "R8Unorm", "R8Unorm_sRGB"},        // 16
    {16, "RGBA32Uint", "RGBA32Uint"},      // 17
    {8, "RG32Uint", "RG32Uint"},           // 18
    {4, "R32Uint", "R32Uint"},             // 19
    {4, "BGRA8Unorm", "BGRA8Unorm_sRGB"},  // 20
    {4, nullptr, nullptr},                 // 21
    {4, "RG11B10Float", "RG11B10Float"},   // 22
};

// The hint bits SetSurfaceUsageHint keeps: all but the two lowest.
const uint32_t kUsageHintValue = 2;
const uint32_t kUsageHintMask = ~3u;

// Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, but 96 & 95 is 64.
// Zero and negative sizes are excluded by the first test.
bool IsPowerOfTwoValue(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Decides whether Create checks the random-write format table; other renderers skip that check.
bool IsGLESRenderer(GfxRendererType renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// The global list of render textures: a self-linked head.
IntrusiveListNode<RenderTexture>& ListHead()
{
    static IntrusiveListNode<RenderTexture> head;
    // An empty list is a head linked to itself, so walks stop on reaching &head and never meet a
    // null link.
    if (head.prev == nullptr)
        head.prev = head.next = &head;
    return head;
}

void LinkAtFront(IntrusiveListNode<RenderTexture>& node)
{
    IntrusiveListNode<RenderTexture>& head = ListHead();
    // Unlinking first lets AwakeFromLoad run again on the same texture without putting its node on
    // the list twice.
    node.RemoveFromList();
    node.prev = &head;
    node.next = head.next;
    head.next->prev = &node;
    head.next = &node;
}

// Null means nobody is listening, so it is tested before each call.
RenderTextureCameraHooks* s_CameraHooks = nullptr;

// Render-texture memory and screen copies: the device's memory statistics.
int64_t& DeviceRenderTextureMemory(GfxDevice& device)
{
    // Handed out by reference so that Create and DestroySurfaces add to and subtract from the same
    // counter in place.
    return reinterpret_cast<int64_t&>(device.GetStats().GetMemoryCounters().total0);
}
}  // namespace

int GetRenderTextureFormatBytes(int format)
{
    // Unknown formats count as 0 bytes instead of reading past the table.
    return format >= 0 && format < kRTFormatCount ? kFormatInfo[format].bytes : 0;
}

int GetDepthBufferFormatBytes(int format)
{
    // 24-bit depth is charged as 4 bytes per pixel; no depth buffer, like any other value, costs
    // 0.
    return format == kDepthFormat16 ? 2 : (format == kDepthFormat24 ? 4 : 0);
}

// Null for an out-of-range format as well as for rows without a name. Formats with no separate
// sRGB variant return the same name either way, for example RGBA16Float.
const char* GetRenderTextureMetalFormatName(int format, bool sRGB)
{
    if (format < 0 || format >= kRTFormatCount)
        return nullptr;
    return sRGB ? kFormatInfo[format].metalSRGB : kFormatInfo[format].metalLinear;
}

// Returns the hooks that were set before, so a caller can put them back later. Only the pointer is
// kept and nothing here deletes it.
RenderTextureCameraHooks* SetRenderTextureCameraHooks(RenderTextureCameraHooks* hooks)
{
    RenderTextureCameraHooks* previous = s_CameraHooks;
    s_CameraHooks = hooks;
    return previous;
}

RenderTextureCameraHooks* GetRenderTextureCameraHooks()
{
    return s_CameraHooks;
}

void CopyScreenToRenderTexture(GfxRenderSurface* destination, GfxRenderSurface* depth, int x, int y, int width,
                               int height)
{
    // Without a device nothing is copied and the copy counter does not move.
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The device copies from the bound colour target into the destination.
    device.CopyScreenToRenderTexture(device.GetBoundColorSurface(0), destination, x, y, width, height);
    device.GetStats().GetMemoryCounters().counter += 1;
}

uint32_t GetScreenCopyCount()
{
    return HasGfxDevice() ? GetGfxDevice().GetStats().GetMemoryCounters().counter : 0;
}

int64_t GetRenderTextureMemory()
{
    return HasGfxDevice() ? DeviceRenderTextureMemory(GetGfxDevice()) : 0;
}

// ---------------------------------------------------------------------------
// Construction and class

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode),
      m_Width(256),
      m_Height(256),
      m_AntiAliasing(1),
      m_VolumeDepth(1),
      m_ColorFormat(kRTFormatARGB32),
      m_DepthFormat(kDepthFormat24),
      m_Dimension(kTexDim2D),
      m_ShadowSamplingMode(2),
      m_VRUsage(0),
      m_MipMap(false),
      m_GenerateMips(true),
      m_SRGB(false),
      m_RandomWrite(false),
      m_UsageHintPending(false),
      m_DepthSurfaceExtraFlag(false),
      m_Flipped(true),
      m_DepthTextureID(CreateTextureIdFromGlobalDevice()),
      m_ColorSurface(nullptr),
      m_ResolveSurface(nullptr),
      m_DepthSurface(nullptr),
      m_MemorySize(0),
      m_ListNode(this),
      m_DepthSampleable(false)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

// Frees nothing by itself: the surfaces, the depth texture id and the list node are given up in
// WillUnregister, which has to run first.
RenderTexture::~RenderTexture() = default;

void RenderTexture::RegisterClass()
{
    RegisterObjectClass<RenderTexture>(false);
}

void RenderTexture::InitializeClass()
{
    // Links the list head to itself up front.
    ListHead();
}

void RenderTexture::CleanupClass()
{
    ClearSurfaceOwners();
}

// Counts from AwakeFromLoad to WillUnregister, whether or not a texture has surfaces at the
// moment. The cost grows with the length of the list.
int RenderTexture::GetLiveCount()
{
    int count = 0;
    IntrusiveListNode<RenderTexture>& head = ListHead();
    for (IntrusiveListNode<RenderTexture>* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    // Dimension, volume depth, random write, VR usage and shadow sampling mode are not transferred
    // here, so loading leaves them at the values the object already has.
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // The three bools above need not end on an alignment boundary, so the stream is padded before
    // the settings. Moving this call changes the stored layout.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

// ---------------------------------------------------------------------------
// Lifecycle

void RenderTexture::WillUnregister()
{
    // The surfaces go first: their release is reported to the hooks buffer by buffer before the
    // texture itself is, and the depth surface may still be tied to m_DepthTextureID, which is
    // freed below.
    Release();
    if (s_CameraHooks != nullptr)
        s_CameraHooks->OnRenderTextureReleased(GetInstanceID());
    m_ListNode.RemoveFromList();
    if (m_DepthTextureID != 0 && HasGfxDevice())
        GetGfxDevice().FreeTextureId(m_DepthTextureID);
    // Cleared so that a second call cannot free the same id again.
    m_DepthTextureID = 0;
    Super::WillUnregister();
}

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The fields below are repaired in place after loading, so later code starts from sizes of at
    // least 1 and known formats.
    Super::AwakeFromLoad(mode);
    // Stored formats out of range are reset before any table looks them up.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Invalid RenderTextureFormat!");
        m_ColorFormat = kRTFormatARGB32;
    }
    if (m_DepthFormat < 0 || m_DepthFormat >= kDepthFormatCount)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Invalid DepthBufferFormat!");
        m_DepthFormat = kDepthFormat24;
    }
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    // Only the range is enforced here, so a stored 3 or 5 survives; Create lowers such counts to
    // one the device supports.
    if (m_AntiAliasing <= 0)
        m_AntiAliasing = 1;
    else if (m_AntiAliasing > 8)
        m_AntiAliasing = 8;
    const bool depthFormat = IsDepthRenderTextureFormat(m_ColorFormat);
    if (depthFormat)
        m_MipMap = false;
    // Cube faces are square, and the width wins: a stored 256 x 128 becomes 256 x 256.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    // Repeat wrapping is kept only when both sides are powers of two; 256 x 100 falls back to
    // clamp.
    if ((!IsPowerOfTwoValue(m_Width) || !IsPowerOfTwoValue(m_Height)) && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (depthFormat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    // From here on ReleaseAll and GetLiveCount can see the texture.
    LinkAtFront(m_ListNode);
    UpdateTexelSizeAndMipCount(m_MipMap);
}

size_t RenderTexture::GetMemorySize() const
{
    // The sample count multiplies colour and depth alike. It is the requested count, not the one
    // Create may have lowered.
    const int64_t size = static_cast<int64_t>(m_AntiAliasing) *
                         ComputeMemorySize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension,
                                           m_MipMap);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

int RenderTexture::GetSliceCount() const
{
    // Volumes and arrays have as many slices as their depth; a cube has its six faces.
    if (m_Dimension == kTexDim3D || m_Dimension == kTexDim2DArray)
        return m_VolumeDepth;
    return m_Dimension == kTexDimCube ? 6 : 1;
}

// Estimates the bytes for one sample per pixel. For 256 x 256 with 4-byte colour and 24-bit depth,
// colour takes 262144 bytes, or 349525 with mips, and depth adds another 262144.
int64_t RenderTexture::ComputeMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                         int dimension, bool mipMap)
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    int colorBytes = GetRenderTextureFormatBytes(colorFormat);
    // With native support the pixels live in the depth buffer alone, so charging colour too would
    // count them twice.
    if ((colorFormat == kRTFormatDepth && caps.hasNativeDepthRenderTexture) ||
        (colorFormat == kRTFormatShadowMap && caps.hasNativeShadowMaps))
        colorBytes = 0;
    // Widened before multiplying, because 65536 x 65536 no longer fits in 32 bits. Negative sizes
    // count as 0.
    const int64_t pixels = static_cast<int64_t>(std::max(width, 0)) * std::max(height, 0);
    int64_t size = colorBytes * pixels;
    if (dimension == kTexDim3D || dimension == kTexDim2DArray)
        size *= std::max(volumeDepth, 0);
    else if (dimension == kTexDimCube)
        size *= 6;
    // The smaller levels add 1/4 + 1/16 + ... of the base level, which approaches one third.
    if (mipMap && caps.hasMipMappedRenderTextures)
        size += size / 3;
    // Added after the slice and mip factors: depth is charged once, not per face, slice or level.
    size += pixels * GetDepthBufferFormatBytes(depthFormat);
    return size;
}

// Answers only for the device and the current dimension. Power-of-two sizes and the sample count
// are checked separately in Create.
bool RenderTexture::CanUseMipmaps(bool mipMap) const
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (!mipMap || !caps.hasMipMappedRenderTextures)
        return false;
    if (m_Dimension == kTexDimCube && caps.noCubeRenderTextureMips)
        return false;
    if (m_Dimension == kTexDim3D && caps.noVolumeRenderTextureMips)
        return false;
    return true;
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool useMips)
{
    // Set first so that a texture without mips, or with a zero side, ends up with one level.
    SetMipCount(1);
    // SetWidth and SetHeight accept 0, which would otherwise be divided by here; the previous
    // texel size then stays.
    if (m_Width != 0 && m_Height != 0)
    {
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
        if (useMips)
            SetMipCount(CalculateMipMapCount(m_Width, m_Height, 1));
    }
}

void RenderTexture::ApplySettings()
{
    // Anisotropic filtering is turned off when the texture or its attached depth may be read as
    // depth, and for VR targets.
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthSampleable || m_VRUsage != 0)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.ValidateFilterForRenderFormat(m_ColorFormat);
    // The stored colour space matters only while the active one is 1; otherwise 0 is passed.
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    const bool nonPowerOfTwo = !IsPowerOfTwoValue(m_Width) || !IsPowerOfTwoValue(m_Height);
    m_TextureSettings.Apply(GetTextureID(), m_Dimension, HasMipMap(), colorSpace, m_ShadowSamplingMode, nonPowerOfTwo);
    // The depth buffer has a texture id of its own, so it needs the same settings applied a second
    // time.
    if (m_DepthSampleable)
        m_TextureSettings.Apply(m_DepthTextureID, m_Dimension, HasMipMap(), colorSpace, m_ShadowSamplingMode,
                                nonPowerOfTwo);
}

// ---------------------------------------------------------------------------
// Create

void RenderTexture::LogCreateError(const char* message) const
{
    // The message goes through "%s" so that a percent sign in it is not taken as a format.
    LogFormat(kLogModeError, GetInstanceID(), "%s", message);
}

bool RenderTexture::Create()
{
    return CreateWithSurfaces(nullptr, nullptr);
}

// Either surface may be null, in which case a new one is made. The refusals up to the memory check
// come before any surface exists, but a refused call can still have reduced m_Width and m_Height
// or changed m_DepthFormat.
bool RenderTexture::CreateWithSurfaces(GfxRenderSurface* colorToShare, GfxRenderSurface* depthToShare)
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // 1.
    if (!HasGfxDevice() || !caps.hasRenderTextures)
        return false;
    // An existing texture counts as success, and the surfaces passed in are then ignored.
    if (IsCreated())
        return true;
    GfxDevice& device = GetGfxDevice();
    // 2.
    DestroySurfaces();
    // Formats from outside (a file, a script) are checked before any table
    // is indexed with them.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount || m_DepthFormat < 0 || m_DepthFormat >= kDepthFormatCount)
    {
        LogCreateError("RenderTexture.Create failed");
        return false;
    }
    // 3.
    if (m_Width < 1 || m_Height < 1)
    {
        LogCreateError("RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    // 4.
    if (m_Dimension == kTexDimCube &&
        (!IsPowerOfTwoValue(m_Width) || !IsPowerOfTwoValue(m_Height) || m_Width != m_Height))
    {
        LogCreateError("RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    // 5.
    while (!device.CanCreateRenderTargetOfSize(m_Width, m_Height))
    {
        // Only power-of-two sizes are shrunk to fit; any other size fails at once.
        if (!IsPowerOfTwoValue(m_Width) || !IsPowerOfTwoValue(m_Height))
        {
            LogCreateError("RenderTexture.Create failed: requested size is too large.");
            return false;
        }
        // Sides are never reduced below 4, so with a limit of 3 or less the loop could go on
        // forever.
        if (caps.maxRenderTextureSize <= 3)
        {
            LogFormat(kLogModeError, GetInstanceID(), "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                      caps.maxRenderTextureSize);
            return false;
        }
        // The reduced size stays in the fields. If the device takes at most 2048, 8192 x 1024
        // becomes 4096 x 512 and then 2048 x 256. The floor of 4 can change the proportions: 8192
        // x 8 ends as 2048 x 4.
        m_Width = std::max(m_Width / 2, 4);
        m_Height = std::max(m_Height / 2, 4);
    }
    // 6.
    if (!caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        LogFormat(kLogModeError, GetInstanceID(), "RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat);
        return false;
    }
    // 7.
    if (IsGLESRenderer(device.GetRenderer()) && m_RandomWrite && !caps.supportsRandomWriteFormat[m_ColorFormat])
    {
        LogFormat(kLogModeError, GetInstanceID(), "RenderTexture.Create failed: format unsupported for random writes - %d.",
                  m_ColorFormat);
        return false;
    }
    const bool isPOT = IsPowerOfTwoValue(m_Width) && IsPowerOfTwoValue(m_Height);
    // 8.
    if (!isPOT && caps.npotRenderTextureSupport == 0)
    {
        LogCreateError("RenderTexture.Create failed: non-power-of-two sizes not supported.");
        return false;
    }
    // 9.
    if (m_Dimension == kTexDimCube && (!caps.hasCubeRenderTextures || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        LogCreateError("RenderTexture.Create failed: cubemap not supported.");
        return false;
    }
    // 10.
    if (m_Dimension == kTexDim3D && (!caps.has3DTextures || !caps.has3DRenderTextures))
    {
        LogCreateError("RenderTexture.Create failed: volume texture not supported.");
        return false;
    }
    // 11.
    if (m_Dimension == kTexDim2DArray && !caps.has2DArrayTextures)
    {
        LogCreateError("RenderTexture.Create failed: 2DArray textures are not supported.");
        return false;
    }
    // 12.
    const bool depthOnly = (m_ColorFormat == kRTFormatDepth && caps.hasNativeDepthRenderTexture) ||
                           (m_ColorFormat == kRTFormatShadowMap && caps.hasNativeShadowMaps);
    // With no colour storage such a texture would have nowhere to put its pixels, so a depth
    // buffer is forced. The field itself changes, and the memory estimate below includes the 16
    // bits.
    if (depthOnly && m_DepthFormat == kDepthFormatNone)
    {
        LogFormat(kLogModeWarning, GetInstanceID(), "%s",
                  "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to "
                  "a 16 bit depth buffer.");
        m_DepthFormat = kDepthFormat16;
    }
    // 13.
    const bool mipsAllowed = CanUseMipmaps(m_MipMap);
    // 14.
    int deviceFormat = m_ColorFormat;
    // The default formats are placeholders that the device resolves. m_ColorFormat keeps the
    // placeholder, while the sample masks and the surfaces use the resolved format.
    if (m_ColorFormat == kRTFormatDefaultHDR)
        deviceFormat = device.PickSRGBFormat();
    else if (m_ColorFormat == kRTFormatDefault)
        deviceFormat = device.PickDefaultRenderTextureFormat();
    // 15.
    int samples = std::clamp(m_AntiAliasing, 1, 8);
    if (!caps.hasMultisampleRenderTargets)
        samples = 1;
    else
    {
        // The device's choice is not covered by the earlier range check. Outside the tables the
        // mask is 0, which brings the count down to 1.
        const bool formatInRange = deviceFormat >= 0 && deviceFormat < kRTFormatCount;
        const uint32_t colorMask =
            !formatInRange ? 0u
                           : (m_SRGB ? caps.renderTextureSampleMasksSRGB[deviceFormat]
                                     : caps.renderTextureSampleMasks[deviceFormat]);
        const uint32_t depthMask = caps.depthFormatSampleMasks[m_DepthFormat];
        // Bit n of a mask stands for n samples, and colour and depth must both allow the count. A
        // request for 8 where both allow only 2 and 4 tries 8 and settles on 4; a request for 5
        // goes on to 2.
        while (samples >= 2)
        {
            const uint32_t bit = 1u << samples;
            if ((colorMask & bit) != 0 && (depthMask & bit) != 0)
                break;
            // Below 2 lies only the single-sampled case, which needs no mask bit.
            if (samples <= 3)
            {
                samples = 1;
                break;
            }
            samples /= 2;
        }
    }
    // Only plain 2D targets are multisampled, whatever the masks allow.
    if (m_Dimension != kTexDim2D)
        samples = 1;
    // 16.
    const bool useMips = mipsAllowed && isPOT && samples < 2;
    // 17.
    const bool explicitResolve = !caps.hasMultisampledRenderToTexture;
    // At most one of the three surfaces receives the texture's own id, the one later sampled as
    // this texture. An id of 0 marks a surface that is not sampled directly.
    GfxTextureId colorID = 0;
    GfxTextureId resolveID = 0;
    GfxTextureId depthID = 0;
    bool depthSampleable = false;
    if (depthOnly)
    {
        depthID = samples == 1 ? GetTextureID() : 0;
    }
    else
    {
        // With an explicit resolve the multisampled colour surface stays anonymous and the
        // single-sampled resolve surface carries the id. If the device can render multisampled
        // into a texture, the colour surface carries it.
        if (samples >= 2 && explicitResolve)
            resolveID = GetTextureID();
        else
            colorID = GetTextureID();
        // Beside a colour target, depth gets the second id and becomes readable in shaders only
        // for a single-sampled 2D texture on a device that permits it.
        if (m_Dimension == kTexDim2D && samples == 1 && m_DepthFormat != kDepthFormatNone && caps.hasDepthTextures &&
            !caps.forbidsDepthSampling)
        {
            depthID = m_DepthTextureID;
            depthSampleable = true;
        }
    }
    // 18.
    uint32_t colorFlags = 0;
    if (useMips)
        colorFlags |= kGfxSurfaceMipmapped;
    if (m_GenerateMips)
        colorFlags |= kGfxSurfaceAutoGenerateMips;
    if (m_SRGB)
        colorFlags |= kGfxSurfaceSRGB;
    if (m_RandomWrite)
        colorFlags |= kGfxSurfaceRandomWrite;
    // A depth-only texture still gets a colour surface, but one without storage.
    if (depthOnly || (samples < 2 && colorID == 0))
        colorFlags |= kGfxSurfaceNoStorage;
    if (m_VRUsage != 0)
        colorFlags |= kGfxSurfaceVRUsage;
    // The memory charged must fit the accounting: a larger target is refused
    // before any surface is made.
    const int64_t memory = static_cast<int64_t>(m_AntiAliasing) *
                           ComputeMemorySize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat,
                                             m_Dimension, m_MipMap);
    // 16384 x 16384 with 4-byte colour and 24-bit depth comes to 2147483648 bytes, one more than
    // INT_MAX, and is refused.
    if (memory > INT_MAX)
    {
        LogCreateError("RenderTexture.Create failed");
        return false;
    }
    // 19.
    const uint32_t dimension = static_cast<uint32_t>(m_Dimension);
    // For a shared surface the existing record is copied under this texture's id; the size,
    // samples, format and flags worked out above are not passed on.
    if (colorToShare != nullptr)
        m_ColorSurface = device.CopySurfaceRecordAs(colorID, colorToShare);
    else
        m_ColorSurface = device.NewColorTargetSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth, deviceFormat,
                                                      dimension, colorFlags);
    // Made with one sample, since it receives the averaged result of the multisampled surface.
    if (samples >= 2 && explicitResolve)
        m_ResolveSurface = device.NewColorTargetSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth, deviceFormat,
                                                        dimension, colorFlags);
    // 20.
    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
    {
        depthFlags |= kGfxSurfaceShadowMap;
        // Creating a shadow map resets the comparison setting to 0, so a different mode has to be
        // set after Create.
        m_ShadowSamplingMode = 0;
    }
    if (m_DepthSurfaceExtraFlag)
        depthFlags |= kGfxSurfaceExtraDepthFlag;
    // A depth surface is requested even when there is no depth buffer, only without storage, so
    // the code below can expect both surfaces to be non-null.
    if (depthID == 0 && m_DepthFormat == kDepthFormatNone)
        depthFlags |= kGfxSurfaceNoStorage;
    if (depthToShare != nullptr)
        m_DepthSurface = device.CopySurfaceRecordAs(depthID, depthToShare);
    else
        m_DepthSurface = device.NewDepthTargetSurface(depthID, m_Width, m_Height, samples, m_DepthFormat, dimension,
                                                      depthFlags);
    // 21.
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        LogCreateError("RenderTexture.Create failed");
        DestroySurfaces();
        return false;
    }
    // 22.
    m_DepthSampleable = depthSampleable;
    // The amount is remembered so that DestroySurfaces takes back exactly what was added. It is
    // charged only after the surfaces succeeded, so a failed attempt leaves the counter as it was.
    m_MemorySize = memory;
    DeviceRenderTextureMemory(device) += m_MemorySize;
    // The hint needs existing surfaces, so it waits for them. The flag is not cleared here, and a
    // later Create applies the hint again.
    if (m_UsageHintPending)
    {
        device.ConfigureSurface(m_ColorSurface, kUsageHintValue, kUsageHintMask);
        device.ConfigureSurface(m_DepthSurface, kUsageHintValue, kUsageHintMask);
    }
    device.LabelSurface(m_ColorSurface, GetName());
    device.LabelSurface(m_DepthSurface, GetName());
    RegisterSurfaceOwner(m_ColorSurface, this);
    RegisterSurfaceOwner(m_DepthSurface, this);
    SetStoredColorSpace(m_SRGB ? 1 : 0);
    // Uses the final decision on mips, which can be narrower than m_MipMap, for example for a
    // multisampled target.
    UpdateTexelSizeAndMipCount(useMips);
    // Comes last because it reads the size and m_DepthSampleable as settled above.
    ApplySettings();
    return true;
}

// ---------------------------------------------------------------------------
// Release

void RenderTexture::Release()
{
    // Unbinds the texture first, or the active target would go on referring to surfaces that are
    // about to be freed. Only target 0 is examined.
    if (IsCreated() && HasGfxDevice() && GetActive(0) == this)
    {
        LogFormat(kLogModeError, GetInstanceID(), "%s", "Releasing render texture that is set to be RenderTexture.active!");
        SetActive(nullptr, 0, -1, 0, 0);
    }
    // The settings and the place on the global list remain, so Create can build the surfaces
    // again.
    DestroySurfaces();
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    // Owners are looked up by surface pointer, so the entries go while the pointers are still set.
    UnregisterSurfaceOwner(m_ColorSurface);
    UnregisterSurfaceOwner(m_DepthSurface);
    if (HasGfxDevice())
        DeviceRenderTextureMemory(GetGfxDevice()) -= m_MemorySize;
    // Zeroed so that the same amount cannot be subtracted twice.
    m_MemorySize = 0;
    // Holds the addresses of the members, so that the loop can clear the fields themselves.
    GfxRenderSurface** surfaces[] = {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface};
    for (GfxRenderSurface** surface : surfaces)
    {
        if (*surface == nullptr)
            continue;
        // The hooks run before the free, while the surface still exists and can be compared or
        // unbound.
        if (s_CameraHooks != nullptr)
            s_CameraHooks->OnRenderBufferReleased(*surface, GetInstanceID());
        if (HasGfxDevice())
            GetGfxDevice().FreeTargetSurface(*surface);
        *surface = nullptr;
    }
}

void RenderTexture::ReleaseAll()
{
    // Clearing the active target first keeps Release from logging an error for the texture that
    // was bound.
    SetActive(nullptr, 0, -1, 0, 0);
    IntrusiveListNode<RenderTexture>& head = ListHead();
    // Release leaves nodes linked, so the walk can continue from the node just handled, and
    // GetLiveCount stays the same.
    for (IntrusiveListNode<RenderTexture>* node = head.next; node != &head; node = node->next)
        node->owner->Release();
}

// ---------------------------------------------------------------------------
// Setters

bool RenderTexture::RefuseWhenCreated(bool changed, const char* what) const
{
    // True tells the setter to give up without storing anything. Setters that pass `changed` as
    // true are refused on a created texture even when the value is the same.
    if (!IsCreated() || !changed)
        return false;
    LogFormat(kLogModeError, GetInstanceID(), "Setting %s of already created render texture is not supported!", what);
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated(true, "width"))
        return;
    // Stored without a range check; Create refuses sizes below 1.
    m_Width = width;
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated(true, "height"))
        return;
    m_Height = height;
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetDimension(int dimension)
{
    // The range test relies on the supported dimensions having consecutive numbers from 2D to
    // 2DArray.
    if (dimension < kTexDim2D || dimension > kTexDim2DArray)
    {
        LogFormat(kLogModeError, GetInstanceID(),
                  "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray are supported)", dimension);
        return;
    }
    if (RefuseWhenCreated(dimension != m_Dimension, "dimension"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        return;
    }
    if (RefuseWhenCreated(samples != m_AntiAliasing, "anti-aliasing"))
        return;
    // This is the requested count; Create may use fewer samples without changing it.
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format >= kDepthFormatCount)
    {
        LogFormat(kLogModeError, 0, "Invalid DepthBufferFormat!");
        return;
    }
    if (RefuseWhenCreated(format != m_DepthFormat, "depth format"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    // The default is resolved now if a device exists; otherwise the placeholder is stored and
    // Create resolves it.
    if (format == kRTFormatDefault && HasGfxDevice())
        format = GetGfxDevice().PickDefaultRenderTextureFormat();
    if (format < 0 || format >= kRTFormatCount)
    {
        LogFormat(kLogModeError, 0, "Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated(true, "color format"))
        return;
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format) || m_VRUsage != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated(true, "mipmap mode"))
        return;
    // Stores what the device allows for the current dimension, not what was asked for. The
    // dimension can change afterwards, so Create checks again.
    m_MipMap = CanUseMipmaps(mipMap);
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetGenerateMips(bool generate)
{
    // Manual mips and a depth buffer exclude each other here, so the request is turned back to
    // automatic with a warning. Removing the depth buffer first makes manual mips possible.
    if (!generate && m_MipMap && m_DepthFormat != kDepthFormatNone)
    {
        LogFormat(kLogModeWarning, GetInstanceID(), "Mipmapped RenderTextures with manual mip generation can't have depth buffer");
        generate = true;
    }
    if (RefuseWhenCreated(generate != m_GenerateMips, "mipmap generation"))
        return;
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    // Without a device to ask, the half-float format is assumed to be the HDR one.
    const int hdrFormat = HasGfxDevice() ? GetGfxDevice().PickSRGBFormat() : kRTFormatARGBHalf;
    // A request for sRGB takes effect only while the active colour space is 1 and the format is
    // not the HDR one. It is judged against the present format, and SetColorFormat does not repeat
    // the test, so the format should be set first.
    const bool effective = sRGB && GetActiveColorSpace() == 1 && m_ColorFormat != hdrFormat;
    if (RefuseWhenCreated(effective != m_SRGB, "sRGB mode"))
        return;
    m_SRGB = effective;
}

void RenderTexture::SetVRUsage(int usage)
{
    if (RefuseWhenCreated(usage != m_VRUsage, "VR usage"))
        return;
    m_VRUsage = usage;
}

void RenderTexture::SetShadowSamplingMode(int mode)
{
    // Ignored without a message for formats other than the shadow map.
    if (m_ColorFormat != kRTFormatShadowMap || mode == m_ShadowSamplingMode)
        return;
    m_ShadowSamplingMode = mode;
    // Unlike the setters above, this one also works on a created texture, because it changes
    // sampling state and not the surfaces.
    ApplySettings();
}

// ---------------------------------------------------------------------------
// Screen grabs

void RenderTexture::ClipRectToSize(int& x, int& y, int& width, int& height) const
{
    // A negative origin is moved to 0 and the part cut off is taken from the size: x = -10 with
    // width 100 becomes x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
}

void RenderTexture::GrabScreen(int x, int y, int width, int height)
{
    // The first grab creates the surfaces if nobody has done so yet.
    if (!IsCreated())
        Create();
    GfxRenderSurface* destination = m_AntiAliasing > 1 ? m_ResolveSurface : m_ColorSurface;
    // Null after a failed Create, for example; then nothing is copied and the copy counter stays
    // the same.
    if (destination == nullptr)
        return;
    // Clipped only after Create, which may have reduced m_Width and m_Height.
    ClipRectToSize(x, y, width, height);
    CopyScreenToRenderTexture(destination, m_DepthSurface, x, y, width, height);
}
