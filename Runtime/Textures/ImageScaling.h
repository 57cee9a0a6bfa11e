#pragma once

// Image scaling behind ImageRef::ConvertInto, combined with format
// conversion when the formats differ:
// - mode 1, nearest-pixel sampling, and mode 2, bilinear filtering in fixed
//   point (8-bit weights; 5 for RGB565, 4 for the 4444 formats), for integer
//   formats; float formats are always filtered bilinearly in single
//   precision, halves written back with FloatToHalfTruncating;
// - mode 3, resampling with stb_image_resize through an intermediate format
//   it knows (Mitchell filter on a shrinking axis, cubic B-spline otherwise,
//   clamped edges, alpha taken as premultiplied, linear colour space, scratch
//   under TempAlloc).
// Source positions are 16.16 fixed point, so modes 1 and 2 scale sources of
// at most 65,535 pixels per axis and leave larger ones alone. Every call is
// self-contained; scalings of different images may run on any threads.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Textures/TextureFormat.h"

class ImageRef;

// Start position and step per destination pixel along one axis of source
// size S and destination size D, in 16.16 fixed point.
struct ImageScaleAxis
{
    uint32_t start;
    uint32_t step;
};
// Mode 1: start = step / 2, step = S * 65536 / D.
ImageScaleAxis GetNearestScaleAxis(int sourceSize, int destinationSize);
// Mode 2 and float blits: shrinking centres the samples (start = step / 2 -
// 0x8000, step = S * 65536 / D); enlarging maps the first destination pixel
// onto the first source pixel (start 0, step = (S - 1) * 65536 / max(D - 1, 1)).
ImageScaleAxis GetBilinearScaleAxis(int sourceSize, int destinationSize);

// Modes 1 and 2 with different sizes.
void ScaleImagePixels(const ImageRef& source, ImageRef& destination, int mode);

// Mode 3 with different sizes. Does nothing when no intermediate format
// qualifies (between two half formats, for example).
void ResampleImage(const ImageRef& source, ImageRef& destination);

// The format mode 3 resamples in for this pair, or kTexFormatNone.
TextureFormat GetResampleIntermediateFormat(TextureFormat source, TextureFormat destination);

// Allocation context of stb_image_resize: its scratch block comes from
// MallocLabeled under `label`, 16-byte aligned, and goes back with
// FreeLabeled under the same label (TempAlloc when no context is given).
struct ImageResizeAllocContext
{
    MemoryLabel label;
};
void* ImageResizeAllocate(size_t size, void* context);
void ImageResizeFree(void* block, void* context);
