#pragma once

// Pixel format conversion: the row converters behind ImageRef::ConvertInto
// and the dispatch of its copy and conversion without scaling. Scaling
// (ImageScaling.h) reuses the converters.
//
// Two families of formats convert into each other:
// - integer: Alpha8, ARGB4444, RGB24, RGBA32, ARGB32, RGB565, BGR24,
//   RGBA4444, BGRA32, ABGR32;
// - float: RFloat, RGFloat, RGBFloat, RGBAFloat, ARGBFloat, RHalf, RGHalf,
//   RGBAHalf.
// Channels are matched by name. Widening an integer channel repeats its top
// bits, narrowing keeps them; a missing alpha is opaque and missing colour
// channels of Alpha8 are 0. Bytes become floats as v x (1/255); floats
// become bytes rounded and clamped (NaN 0); a channel a float source lacks is
// 255 in bytes and 1.0 in floats. Halves convert to float exactly and back
// with FloatToHalfRounded. Pairs without a direct converter go through
// ARGB32, with the same results. Any other format (21 among them) converts
// only to itself, by plain copy.
//
// Converters keep no shared state; conversions may run on any thread.

#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

class ImageRef;

// Converts `count` packed pixels of one fixed format into another.
typedef void (*RowConverter)(uint8_t* destination, const uint8_t* source, int count);

bool IsIntegerFamilyFormat(TextureFormat format);
bool IsFloatFamilyFormat(TextureFormat format);
// Equal formats (plain copy), or both in the two families.
bool CanConvertImageFormat(TextureFormat source, TextureFormat destination);

// One converter, or two through an intermediate row of ARGB32 pixels that
// grows when a longer row arrives and is freed with the converter.
class ChainedRowConverter
{
public:
    ChainedRowConverter() = default;
    ~ChainedRowConverter();

    ChainedRowConverter(const ChainedRowConverter&) = delete;
    ChainedRowConverter& operator=(const ChainedRowConverter&) = delete;

    // Chooses the converters for two different formats; false when no
    // conversion exists.
    bool Init(TextureFormat source, TextureFormat destination);
    // Converts one row; false (nothing written) when the intermediate row
    // cannot be allocated.
    bool Convert(uint8_t* destination, const uint8_t* source, int count);

private:
    bool m_Chained = false;
    RowConverter m_First = nullptr;
    RowConverter m_Second = nullptr;
    uint8_t* m_IntermediateRow = nullptr;
    int m_Capacity = 0;
    int m_IntermediateBytesPerPixel = 0;
};

// The dispatcher of modes 0, 1 and 2 (ImageRef::ConvertInto): scaling when
// the mode is 1 or 2 and the sizes differ, else a plain copy (equal formats)
// or a conversion of the common top-left rectangle.
void ConvertImagePixels(const ImageRef& source, ImageRef& destination, int mode);
