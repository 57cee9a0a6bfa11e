// GLTextureSettings: the sampler settings every texture keeps (filter,
// anisotropy, mip bias, wrap), how they reach the graphics device, and the
// process-wide anisotropy limits the quality level chooses.
//
// The record is 16 bytes, serialized as its four fields in order, each a
// 4-byte value with no version and no alignment of its own. Apply reads the
// global limits and the device's capabilities and calls
// GfxDevice::ApplyTextureSampling; everything here runs on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Textures/TextureFormat.h"

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

struct GLTextureSettings
{
    QUARN_DECLARE_SERIALIZE(GLTextureSettings)
    static constexpr bool kMightContainPPtr = false;

    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;  // 0 means off
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = kTexWrapRepeat;

    void Reset() { *this = GLTextureSettings(); }

    // Sends the settings to the global device for the texture: a
    // non-power-of-two 2D texture on a device without full non-power-of-two
    // support is clamped; the anisotropy is 1 for point filtering or m_Aniso
    // 0, else m_Aniso clamped to the user limits. Nothing without a device.
    void Apply(GfxTextureId texture, int dimension, bool hasMipMap, int colorSpace, int shadowSamplingMode,
               bool nonPowerOfTwo) const;
    // The anisotropy Apply hands the device.
    int EffectiveAnisotropy() const;

    // Drop the filter to point where the device cannot filter the format
    // (half-float and float formats), in this record.
    void ValidateFilterForFormat(TextureFormat format);
    // The same for render-texture formats: 1, 2, 3, 13 and 15 need half-float
    // filtering, 11, 12 and 14 float filtering, and 1 also depth filtering.
    void ValidateFilterForRenderFormat(int renderTextureFormat);
};

// The anisotropy limits (process-wide, main thread). Both values are stored
// as given; a minimum below 1 logs "gUserMinAniso < 1" and a maximum above 16
// logs "gUserMaxAniso > 16", as errors.
void SetAnisoLimits(int minimum, int maximum);
void GetAnisoLimits(int& outMinimum, int& outMaximum);
