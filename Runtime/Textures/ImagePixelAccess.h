#pragma once

// Reading and writing pixels of raw image data (pixel pointer, width, height,
// TextureFormat; rows RowBytesForFormat(width, format) apart; for compressed
// formats the block data of one mip level, CalculateImageSize bytes), one at
// a time, by rectangles or as bilinear samples, independent of any texture
// object: the texture classes check readability, pick the level and call in
// here.
//
// Every refusal logs one error (no object) and writes nothing: all checks run
// before the first pixel is touched. No shared state: callers serialise
// access to the same data.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/TextureFormat.h"

// --- One pixel at an address ---

// Alpha8, ARGB4444, RGB24, RGBA32, ARGB32, ARGBFloat, RGB565, BGR24,
// RGBA4444, BGRA32 and the half and float formats (missing colour channels
// and alpha read 1). Other formats: the reader's "Unsupported texture format"
// error, false, output untouched.
bool ReadPixelColor(const uint8_t* pixel, TextureFormat format, ColorRGBAf& outColor);
// The same formats; Alpha8 reads white with its alpha, 4-bit channels x 17,
// RGB565 by bit replication, float and half formats through ReadPixelColor and
// ColorToPackedColor.
bool ReadPixelColor32(const uint8_t* pixel, TextureFormat format, ColorRGBA32& outColor);
// The reader's formats and ABGR32. A channel of n bits gets 0 below 0 (and for
// NaN), 2^n - 1 above 1, else x x (2^n - 1) + 0.5 truncated; floats are
// stored as given, halves truncated (FloatToHalfTruncating). Other formats:
// the writer's "Unsupported texture format" error, false.
bool WritePixelColor(uint8_t* pixel, const ColorRGBAf& color, TextureFormat format);
// The writer's formats except ARGBFloat: bytes in the format's order, 4, 5
// and 6-bit channels the top bits of the byte, float and half channels
// byte x (1/255).
bool WritePixelColor32(uint8_t* pixel, const ColorRGBA32& color, TextureFormat format);

// --- Raw images ---

// One pixel. Coordinates out of range are clamped to 0 .. size - 1 or, with
// clamp false, repeated (taken modulo the size). ETC, ETC2 and ASTC data
// decode the block around the pixel; other compressed formats log the
// reader's error and give (1, 1, 1, 1), as does an image without pixels.
ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, int x, int y);

// A bilinear sample at normalised (u, v): x = u x width, y = v x height with
// no half-pixel offset; the four pixels around (floor(x), floor(y)) are read
// with GetImagePixel's addressing and mixed in single precision.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clamp,
                                 float u, float v);

// Reads the rectangle (x, y, rectWidth, rectHeight) into `outColors`, row by
// row from the bottom. Refused with "Width and height must be positive" or
// "Texture rectangle is out of bounds (...)" (the last failing bounds check
// gives the text). Formats read: ETC and ETC2 (34, 45-47); PVRTC when the
// rectangle is the whole image; Alpha8, RGB24, RGBA32, ARGB32, RGB565,
// BGRA32, RGBAHalf and RGBAFloat. Others log the reader's error. True when
// the rectangle was read.
bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                    int rectHeight, ColorRGBAf* outColors);
bool GetImagePixels32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                      int rectHeight, ColorRGBA32* outColors);

// Writes the rectangle from `colors` (row by row, colorCount of them).
// Checked in this order: compressed formats (the writer's error), a size of
// 0 or less ("Width and height must be positive"), fewer colours than the
// rectangle ("Array size must be at least width*height"), the bounds
// ("Texture rectangle is out of bounds"), then the format: Alpha8, RGB24,
// RGBA32, ARGB32, RGB565, RHalf, RGHalf and RGBAHalf through
// WritePixelColor, RFloat, RGFloat and RGBAFloat by copying the first 1, 2
// or 4 components; others get the writer's error. True when written.
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                    int rectHeight, int colorCount, const ColorRGBAf* colors);

// The RGBA32 pixels of a rectangle of compressed data, decoded by whole
// blocks. Pixel (px, py) of the rectangle is at
// pixels + ((px - originX) + (py - originY) x rowWidth) x 4.
struct DecompressedImageRegion
{
    uint8_t* pixels = nullptr;  // TempAlloc; the caller frees it with FreeLabeled(pixels, kMemTempAlloc)
    int originX = 0;            // image coordinates of the buffer's first pixel
    int originY = 0;
    int rowWidth = 0;           // pixels per buffer row
    int rows = 0;
    int blockSize = 1;          // the block the rectangle was widened to
};

// ETC (4 x 4) and ASTC (its block) data: the rectangle widened to whole
// blocks, decoded one block row at a time; PVRTC: the whole image. The
// rectangle must lie inside the image and the data hold dataSize bytes.
// False (nothing allocated) for other formats, rectangles outside the image,
// data too short for the blocks needed, or missing memory.
bool DecompressImageRegion(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x,
                           int y, int rectWidth, int rectHeight, DecompressedImageRegion& outRegion);
