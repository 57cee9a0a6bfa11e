#pragma once

// Sizes of texture images and mip chains, padding of images to larger
// block grids or sizes, and building a mip chain in place. A chain stores its
// levels one after another, level 0 first; level k of a W x H (x D) image is
// max(1, W >> k) x max(1, H >> k) (x max(1, D >> k)). Inside an uncompressed
// level rows are width x bytes per pixel, volume slices one after another.
//
// Sizes are computed in 64 bits; a size above INT_MAX is answered as 0, which
// callers refuse like any other empty size. Free functions without shared
// state: any thread may call them.

#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

class ImageRef;

// 1 + floor(log2(max(width, height, depth))), each taken as an unsigned
// 32-bit number; 0 when all three are 0.
int CalculateMipMapCount(int width, int height, int depth);

// Bytes of one level; 0 when width or height is 0 or less, for formats
// without a per-pixel size (Crunch) and for sizes above INT_MAX.
int CalculateImageSize(int width, int height, TextureFormat format);

// Bytes of levels 0 ... levelCount - 1; 0 when width or height is 0 or less,
// levelCount is 0 or less, or the sum is above INT_MAX.
int CalculateMipMapsSize(int width, int height, TextureFormat format, int levelCount);

// Bytes of the full chain (CalculateMipMapCount(width, height, 1) levels).
int CalculateImageMipMapSize(int width, int height, TextureFormat format);

// Copies the block rows of a compressed image into the start of the rows of
// a larger block grid (4 x 4 blocks, ASTC its own; 8 bytes per block for DXT1,
// ETC, ATC RGB, EAC R and ETC2 RGB and RGBA1, else 16). With clearPadding the
// rest of each destination row and the remaining block rows are zeroed.
void CopyCompressedImagePadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                               uint8_t* destination, int destinationWidth, int destinationHeight, bool clearPadding);

// Fills the columns right of usedWidth and the rows above usedHeight by
// repeating the edge: each used row's last pixel runs to the right, and every
// row above repeats the last used row. Nothing for a used size of 0 or less.
void PadImageByEdgeReplication(ImageRef& image, int usedWidth, int usedHeight);

// Rebuilds levels 1 ... n - 1 in place from level 0: 2D levels by bilinear
// scaling (ImageRef::ConvertInto mode 2); volume levels scale slices 2s and
// 2s + 1 and average them per channel (halves and floats as floats, other
// formats as bytes). A depth of 1 is 2D. Compressed formats are left alone.
void CreateMipMaps(uint8_t* pixels, int width, int height, int depth, TextureFormat format);
