#pragma once

// What a property sheet reads of a texture object when a texture property
// is set from it, and the default textures unset properties fall back to.
//
// The texture layer sits above this one: its Texture class implements
// TexturePropertySource, and at start-up it fills the default texture table
// with its built-in default textures. Until then every dimension's default
// is texture ID 0 (no texture).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct ShaderTextureEntry;

class TexturePropertySource
{
public:
    virtual ~TexturePropertySource() {}

    // The stored texture ID, and the ID to bind now (a 2D texture may answer
    // a second ID while it is flagged to).
    virtual GfxTextureId GetTextureID() const = 0;
    virtual GfxTextureId GetActiveTextureID() const = 0;
    // 1 / width and 1 / height as stored.
    virtual float GetTexelSizeX() const = 0;
    virtual float GetTexelSizeY() const = 0;
    // The usage kind (m_LightmapFormat) and the colour space of the stored
    // data (m_ColorSpace: 1 = sRGB-encoded).
    virtual int32_t GetUsageMode() const = 0;
    virtual int32_t GetStoredColorSpace() const = 0;
    // The size as allocated on the device, and the image data's size.
    virtual int GetDeviceWidth() const = 0;
    virtual int GetDeviceHeight() const = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    // 0 none, 1 1D, 2 2D, 3 3D, 4 cubemap, 5 any.
    virtual int GetDimension() const = 0;
};

// The "_HDR" decode vector of a texture of a usage kind: kinds 1 and 7 give
// (2, 0.01, 0) with colour-space argument 0, else (4.594794, 0.01, 0);
// kinds 2 and 5 (5, 1, 0), else (34.493244, 2.2, 0); kind 4 (2, 0.01, -1);
// every other kind (1, 0.01, 0). The fourth value is 0.
void GetShaderTextureHDRDecodeValues(int32_t usageMode, int32_t colorSpace, float outValues[4]);

// The default texture table, indexed by the requested dimension 0-6: the
// texture layer installs one texture ID per dimension at start-up (ID 0
// removes it). Dimensions outside 0-6 are ignored.
void SetDefaultTextureForDimension(int dimension, GfxTextureId textureId);
GfxTextureId GetDefaultTextureIdForDimension(int dimension);
// The default texture value of a dimension: {its texture ID, the dimension,
// 6, -1, -1, -1, -1}; a dimension outside 0-6 answers dimension 0's value.
const ShaderTextureEntry& GetDefaultTextureEntryForDimension(int dimension);
