#pragma once

// The block decoders behind DecompressNativeTextureFormat
// (TextureDecompression.h), which checks every size before it calls them:
// the source holds all blocks of the image, the destination is at least
// width x height pixels and its rows are destinationWidth x 4 bytes apart.
// Output pixels are bytes R, G, B, A.

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

namespace texturedecoders
{
// --- ETC1, ETC2 and EAC (formats 34, 45, 46, 47) ---

// Decodes one ETC2 colour block (8 bytes, read as a big-endian 64-bit word)
// into 16 RGBA pixels, row-major (pixel (x, y) at (y x 4 + x) x 4). With
// punchThrough the block is the colour part of format 46: bit 33 is the
// opaque flag and the block is always differential.
void DecodeETC2ColorBlock(const uint8_t* block, bool punchThrough, uint8_t* rgba);
// Decodes one EAC alpha block (8 bytes) into the alpha bytes of 16 RGBA
// pixels laid out as above.
void DecodeEACAlphaBlock(const uint8_t* block, uint8_t* rgba);

size_t ETCImageBytes(TextureFormat format, int width, int height);
void DecodeETCImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                    int destinationHeight, uint8_t* destination);

// --- PVRTC (formats 30-33) ---

// Blocks per row and per column: at least 2 each.
void PVRTCBlockGrid(TextureFormat format, int width, int height, uint32_t& outBlocksX, uint32_t& outBlocksY);
// Index of block (x, y) in a grid stored in twiddled (Morton) order: bits of
// y and x interleaved, y in the lower bit of each pair, as many pairs as the
// shorter side needs; the rest of the longer side's coordinate above them.
uint64_t PVRTCTwiddledIndex(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y);
size_t PVRTCImageBytes(TextureFormat format, int width, int height);
void DecodePVRTCImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                      uint8_t* destination);

// --- ASTC (formats 48-59) ---

size_t ASTCImageBytes(TextureFormat format, int width, int height);
// False when the codec reports an error (already reported through
// ReportAstcInternalError) or scratch memory is missing; nothing is written then.
bool DecodeASTCImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                     int destinationHeight, uint8_t* destination);

// --- S3TC: DXT1, DXT3, DXT5 (formats 10-12) ---

// One colour block (8 bytes) into 16 RGBA pixels, row-major (pixel (x, y) at
// (y x 4 + x) x 4). Without fourColorsAlways (DXT1) a block whose first end
// point is not above the second has three colours and transparent black.
void DecodeDXTColorBlock(const uint8_t* block, bool fourColorsAlways, uint8_t* rgba);
// The alpha block of DXT3 (explicit 4-bit) and DXT5 (interpolated) into the
// alpha bytes of 16 RGBA pixels laid out as above.
void DecodeDXT3AlphaBlock(const uint8_t* block, uint8_t* rgba);
void DecodeDXT5AlphaBlock(const uint8_t* block, uint8_t* rgba);

// ceil(w/4) x ceil(h/4) blocks of 8 bytes (DXT1) or 16 bytes (DXT3, DXT5).
size_t DXTImageBytes(TextureFormat format, int width, int height);
// Writes exactly width x height pixels.
void DecodeDXTImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                    uint8_t* destination);
}  // namespace texturedecoders
