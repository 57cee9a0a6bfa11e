#pragma once

// Textures of the Metal device: the engine's texture formats as Metal pixel
// formats (linear and sRGB) with the format an upload is made in, the
// texture records the texture-ID map holds (an MTLTexture and its sampling
// settings), the pool they come from, and the sampler states shared by
// sampling settings.

#include <cstddef>
#include <cstdint>

namespace mtl
{
class SamplerState;
class Texture;
}  // namespace mtl

struct MetalSamplerDesc
{
    uint8_t zero[4];
    uint8_t filter;      // 0 point, 1 bilinear, 2 trilinear
    uint8_t wrap;        // 0 repeat, 1 clamp
    uint8_t anisotropy;
    uint8_t flags;       // bit 0 has mipmaps; 2 an adopted external texture
};
static_assert(sizeof(MetalSamplerDesc) == 8, "sampler descriptions are 8 bytes");

struct TextureRecordMetal
{
    mtl::Texture* texture;
    MetalSamplerDesc sampler;
};
static_assert(sizeof(TextureRecordMetal) == 16, "texture records are 16 bytes");

struct MetalTextureFormat
{
    uint32_t pixelFormat;  // 0 Invalid
    int32_t uploadFormat;
};
MetalTextureFormat TextureFormatToMetal(int format, bool sRGB);

// True for the compressed texture formats an upload may decode on the CPU:
// DXT 10-12, Crunch 28-29, PVRTC 30-33, ETC and ATC 34-36, EAC/ETC2 41-47,
// ASTC 48-59.
bool IsCompressedFormatMetal(int format);
bool IsPVRTCFormatMetal(int format);

// The record pool: blocks of 4096 bytes of 255 records each.
class TextureRecordPoolMetal
{
public:
    enum { kBlockBytes = 4096, kRecordsPerBlock = 255 };

    TextureRecordPoolMetal();
    ~TextureRecordPoolMetal();
    TextureRecordPoolMetal(const TextureRecordPoolMetal&) = delete;
    TextureRecordPoolMetal& operator=(const TextureRecordPoolMetal&) = delete;

    TextureRecordMetal* Allocate();
    void Release(TextureRecordMetal* record);
    int GetBlockCount() const;
    int GetFreeCount() const;

private:
    struct Block;
    Block* NewBlock();
    Block* m_First = nullptr;
    Block* m_Allocation = nullptr;
    Block* m_Release = nullptr;
};

// The process's pool, made and destroyed by the start-up table (made on
// first use when it has not run).
TextureRecordPoolMetal& GetTextureRecordPoolMetal();
void CreateTextureRecordPoolMetal();
void DestroyTextureRecordPoolMetal();

// The record of a texture ID in the texture-ID map (null: none).
TextureRecordMetal* FindTextureRecordMetal(uint32_t textureId);
