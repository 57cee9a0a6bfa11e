/*
 * Scales images in two ways: a fixed-point path for nearest and bilinear blits (ScaleImagePixels)
 * and a filtered path built on stb_image_resize (ResampleImage). On the fixed-point path an axis
 * helper turns two sizes into a 16.16 start and step, a driver walks the destination rows, and a
 * row function chosen by format fills each row from a ScaleRowContext. When the formats differ,
 * the work is done in one format and the result or the source is converted, row by row for integer
 * formats and through a temporary image otherwise. Unsupported combinations return early, mostly
 * without any report to the caller.
 */
#include "Runtime/Textures/ImageScaling.h"

#include <cstring>

#include <stb/stb_image_resize.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Half.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageConversion.h"

namespace
{
// 16.16 positions address at most 65,535 source pixels per axis.
constexpr int kMaxScaledSourceSize = 65535;

// What one row function needs: the destination row, the two source rows to
// blend (the same row on the last source row), the horizontal walk and the
// vertical fraction (low 16 bits of the vertical position).
struct ScaleRowContext
{
    uint8_t* destination;
    const uint8_t* row0;
    // Read only by the bilinear row functions. The nearest ones use row0 alone and ignore
    // yFraction and sourceWidth too.
    const uint8_t* row1;
    int count;
    // Start and step are 16.16 source columns: the high half is the column, the low half the blend
    // fraction. Row functions advance a local copy, so one context serves all rows of a blit.
    uint32_t xStart;
    uint32_t xStep;
    uint32_t yFraction;
    int sourceWidth;  // the right-hand neighbour of the last column is that column itself
};

// Writes context.count pixels to the destination and keeps no state between calls. Source and
// destination pixels have the same format here; conversion happens outside.
typedef void (*ScaleRowFunction)(const ScaleRowContext& context);

// Positions from GetBilinearScaleAxis never pass the last column, so the neighbour there has
// weight zero. It is still loaded, though, and without the clamp that load would run past the end
// of the row.
inline int NextColumn(int x, int sourceWidth) { return x + 1 < sourceWidth ? x + 1 : x; }

// --- Nearest sampling -----------------------------------------------------------

template<int Bytes>
void NearestRow(const ScaleRowContext& c)
{
    uint32_t x = c.xStart;
    uint8_t* d = c.destination;
    for (int i = 0; i < c.count; ++i)
    {
        std::memcpy(d, c.row0 + static_cast<size_t>(x >> 16) * Bytes, Bytes);
        d += Bytes;
        x += c.xStep;
    }
}

// --- Integer bilinear filtering ---------------------------------------------------

// Formats whose channels are whole bytes (Alpha8, RGB24, BGR24), 8-bit weights.
template<int Bytes>
void BilinearBytesRow(const ScaleRowContext& c)
{
    // Only the top 8 fraction bits are used, giving a weight of 0 to 255 out of 256. A fraction of
    // 0x8000 becomes 128, an even blend.
    const uint32_t fy = c.yFraction >> 8;
    uint32_t x = c.xStart;
    uint8_t* d = c.destination;
    for (int i = 0; i < c.count; ++i)
    {
        const int x0 = static_cast<int>(x >> 16);
        const int x1 = NextColumn(x0, c.sourceWidth);
        const uint32_t fx = (x & 0xFFFFu) >> 8;
        const uint8_t* p00 = c.row0 + static_cast<size_t>(x0) * Bytes;
        const uint8_t* p01 = c.row0 + static_cast<size_t>(x1) * Bytes;
        const uint8_t* p10 = c.row1 + static_cast<size_t>(x0) * Bytes;
        const uint8_t* p11 = c.row1 + static_cast<size_t>(x1) * Bytes;
        for (int k = 0; k < Bytes; ++k)
        {
            // The two weights add up to 256, so equal inputs come out unchanged: 255 * 256 >> 8 is
            // 255. With 100 and 200 at fx = 128 the result is (12800 + 25600) >> 8 = 150. Each of
            // the three blends drops its remainder, so results round down.
            const uint32_t h0 = (p00[k] * (256u - fx) + p01[k] * fx) >> 8;
            const uint32_t h1 = (p10[k] * (256u - fx) + p11[k] * fx) >> 8;
            d[k] = static_cast<uint8_t>((h0 * (256u - fy) + h1 * fy) >> 8);
        }
        d += Bytes;
        x += c.xStep;
    }
}

// Packed formats whose channels interpolate side by side in one 32-bit word:
// each channel sits in a lane wide enough for (2^n) x its largest value, so
// the per-lane results are exactly the per-channel ones.
struct Packed32Bits
{
    static constexpr int kBytes = 4;
    static constexpr int kWeightBits = 8;
    // Load and Store both copy in native byte order, and each byte gets the same weights, so
    // neither endianness nor channel order affects the result. memcpy also avoids any alignment
    // demand on the row pointer.
    static uint32_t Load(const uint8_t* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
    static uint32_t Spread(uint32_t v) { return v; }
    static uint32_t Compact(uint32_t v) { return v; }
    // Blends bytes 0 and 2 in one multiply and bytes 1 and 3 in another. Each product sum is at
    // most 255 * 256 = 0xFF00, which fits the 16 bits available to a lane, so nothing carries into
    // the neighbour. The odd bytes are shifted down before multiplying because the top one would
    // otherwise overflow the word.
    static uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
    {
        const uint32_t g = 256u - f;
        const uint32_t even = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
        const uint32_t odd = ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
        return even | odd << 8;
    }
};

struct Packed16Bits
{
    static constexpr int kBytes = 2;
    // Assembles the pixel low byte first whatever the host's byte order, so the channel masks of
    // the derived types hold everywhere. Store mirrors it.
    static uint32_t Load(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
    static void Store(uint8_t* p, uint32_t v)
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
};

// RGB565 with 5-bit weights: B in bits 0-4, R in 11-15, G moved to 21-26.
struct Packed565 : Packed16Bits
{
    static constexpr int kWeightBits = 5;
    static constexpr uint32_t kLanes = 0x07E0F81Fu;
    // Moving green up leaves at least five free bits above each channel, just enough for the 5-bit
    // weights. Green is the largest: 63 * 32 = 2016 needs 11 bits, exactly bits 21-31.
    static uint32_t Spread(uint32_t v) { return (v | v << 16) & kLanes; }
    static uint32_t Compact(uint32_t v) { return (v | v >> 16) & 0xFFFFu; }
    // The mask removes the fraction bits that the shift pushes into the gaps below each lane. The
    // result is therefore a valid spread value again and can go straight into the next Lerp.
    static uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) { return ((a * (32u - f) + b * f) >> 5) & kLanes; }
};

// ARGB4444 and RGBA4444 with 4-bit weights: the four nibbles in byte lanes.
struct Packed4444 : Packed16Bits
{
    static constexpr int kWeightBits = 4;
    // For example 0xABCD becomes 0x0A0C0B0D: B and D stay in place while A and C move up by 12
    // bits. Compact reverses this. A lane peaks at 15 * 16 = 240, so it stays within its byte.
    static uint32_t Spread(uint32_t v) { return (v & 0x0F0Fu) | (v & 0xF0F0u) << 12; }
    static uint32_t Compact(uint32_t v) { return (v & 0x0F0Fu) | ((v >> 12) & 0xF0F0u); }
    static uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) { return ((a * (16u - f) + b * f) >> 4) & 0x0F0F0F0Fu; }
};

// P supplies the pixel size, the weight precision and the Spread, Lerp and Compact steps. Pixels
// stay spread through both horizontal blends and the vertical one, and are packed only once at the
// end.
template<class P>
void BilinearPackedRow(const ScaleRowContext& c)
{
    // Keeps as many top fraction bits as the lanes have room for. With 5-bit weights the shift is
    // 11, so 0x8000 becomes 16 out of 32. More bits would make the lanes spill into each other.
    const uint32_t fy = c.yFraction >> (16 - P::kWeightBits);
    uint32_t x = c.xStart;
    uint8_t* d = c.destination;
    for (int i = 0; i < c.count; ++i)
    {
        const int x0 = static_cast<int>(x >> 16);
        const int x1 = NextColumn(x0, c.sourceWidth);
        const uint32_t fx = (x & 0xFFFFu) >> (16 - P::kWeightBits);
        const uint32_t h0 = P::Lerp(P::Spread(P::Load(c.row0 + static_cast<size_t>(x0) * P::kBytes)),
                                    P::Spread(P::Load(c.row0 + static_cast<size_t>(x1) * P::kBytes)), fx);
        const uint32_t h1 = P::Lerp(P::Spread(P::Load(c.row1 + static_cast<size_t>(x0) * P::kBytes)),
                                    P::Spread(P::Load(c.row1 + static_cast<size_t>(x1) * P::kBytes)), fx);
        P::Store(d, P::Compact(P::Lerp(h0, h1, fy)));
        d += P::kBytes;
        x += c.xStep;
    }
}

// Nearest sampling copies whole pixels, so only their size matters and not their channel layout.
// Sizes above 4 bytes yield null, which makes ScaleIntegerImage return without writing.
ScaleRowFunction NearestRowFunction(int bytesPerPixel)
{
    switch (bytesPerPixel)
    {
        case 1: return &NearestRow<1>;
        case 2: return &NearestRow<2>;
        case 3: return &NearestRow<3>;
        case 4: return &NearestRow<4>;
        default: return nullptr;
    }
}

// Formats that differ only in channel order share a function, because every channel is blended
// with the same weights.
ScaleRowFunction BilinearRowFunction(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return &BilinearBytesRow<1>;
        case kTexFormatRGB24:
        case kTexFormatBGR24: return &BilinearBytesRow<3>;
        case kTexFormatRGB565: return &BilinearPackedRow<Packed565>;
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444: return &BilinearPackedRow<Packed4444>;
        case kTexFormatARGB32:
        case kTexFormatABGR32:
        case kTexFormatBGRA32:
        case kTexFormatRGBA32: return &BilinearPackedRow<Packed32Bits>;
        default: return nullptr;
    }
}

// The format the integer scaling samples in.
TextureFormat ScaleWorkingFormat(const ImageRef& source, const ImageRef& destination, int mode)
{
    const TextureFormat s = source.GetFormat();
    const TextureFormat d = destination.GetFormat();
    if (s == d)
        return s;
    // Puts the conversion on the narrower side. Going from 1000 to 100 pixels wide samples in the
    // source format and converts 100 pixels per row; going from 100 to 1000 converts source rows
    // of 100 pixels first. Equal widths take the destination format.
    if (mode == kImageBlitNearest)
        return source.GetWidth() > destination.GetWidth() ? s : d;
    // Bilinear: the first of these that either image has.
    static const TextureFormat kBilinearWorkingFormats[] = {
        kTexFormatARGB32, kTexFormatABGR32, kTexFormatBGRA32,   kTexFormatRGBA32, kTexFormatRGB24,
        kTexFormatBGR24,  kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8,
    };
    // The order runs from 32-bit formats down to 16-bit ones and Alpha8, so the blend uses the
    // finer weights where it can. RGB565 to RGBA32, for example, blends in RGBA32 with 8-bit
    // weights rather than 5-bit ones.
    for (TextureFormat candidate : kBilinearWorkingFormats)
    {
        if (candidate == s || candidate == d)
            return candidate;
    }
    return kTexFormatNone;
}

// Integer formats, modes 1 and 2. Source rows are converted into the working
// format at most once each; sampled rows are converted into the destination.
void ScaleIntegerImage(const ImageRef& source, ImageRef& destination, int mode)
{
    const TextureFormat working = ScaleWorkingFormat(source, destination, mode);
    const int workingBytes = GetTextureFormatBytesPerPixel(working);
    const ScaleRowFunction rowFunction =
        mode == kImageBlitNearest ? NearestRowFunction(workingBytes) : BilinearRowFunction(working);
    if (rowFunction == nullptr)
        return;

    // The working format is that of the source or the destination, so at most one of these two
    // flags is true.
    const bool convertSource = working != source.GetFormat();
    const bool convertDestination = working != destination.GetFormat();
    ChainedRowConverter sourceConverter;
    ChainedRowConverter destinationConverter;
    if (convertSource && !sourceConverter.Init(source.GetFormat(), working))
        return;
    if (convertDestination && !destinationConverter.Init(working, destination.GetFormat()))
        return;

    const int sourceWidth = source.GetWidth();
    const int sourceHeight = source.GetHeight();
    const int destinationWidth = destination.GetWidth();
    const int destinationHeight = destination.GetHeight();

    // Temporary rows: one for the destination conversion, one (nearest) or
    // two (bilinear) for converted source rows.
    const int sourceSlots = convertSource ? (mode == kImageBlitNearest ? 1 : 2) : 0;
    const int rowCount = sourceSlots + (convertDestination ? 1 : 0);
    // Every temporary row has the same size, based on the wider image, since source slots hold
    // sourceWidth pixels and the destination row holds destinationWidth. The cast to size_t comes
    // first so that the product is not computed in int.
    const size_t rowBytes =
        (static_cast<size_t>(sourceWidth > destinationWidth ? sourceWidth : destinationWidth) + 1) * workingBytes;
    uint8_t* rows = nullptr;
    if (rowCount > 0)
    {
        rows = static_cast<uint8_t*>(
            MallocLabeled(rowBytes * rowCount, 16, kMemNewDelete, kAllocateOptionNone, __FILE__, __LINE__));
        if (rows == nullptr)
            return;
    }
    // No rows are needed when neither side converts (and no offset from null is taken).
    uint8_t* slots[2] = {rows, rows != nullptr ? rows + rowBytes : nullptr};
    // The source row each slot currently holds; -1 matches no row, so both slots start out empty.
    int slotRow[2] = {-1, -1};
    // Lies directly after the source slots; with no slots it is the start of the block.
    uint8_t* destinationRow = convertDestination ? rows + rowBytes * sourceSlots : nullptr;

    // Source row r in the working format, leaving the slot that holds `keep`.
    auto sourceRow = [&](int r, int keep) -> const uint8_t* {
        if (!convertSource)
            return source.GetRowPtr(r);
        for (int s = 0; s < sourceSlots; ++s)
        {
            if (slotRow[s] == r)
                return slots[s];
        }
        // Overwrites the slot that does not hold the other row of the pair. With rows 0 and 1 in
        // slots 0 and 1, the pair (1, 2) finds row 1 in slot 1 and loads row 2 over row 0.
        // Evicting row 1 instead would leave context.row0 pointing at the wrong pixels.
        const int s = (sourceSlots == 2 && slotRow[0] == keep) ? 1 : 0;
        if (!sourceConverter.Convert(slots[s], source.GetRowPtr(r), sourceWidth))
            return nullptr;
        // Recorded only after a successful conversion; a failed one returns null and ends the row
        // loop.
        slotRow[s] = r;
        return slots[s];
    };

    const ImageScaleAxis axisX = mode == kImageBlitNearest ? GetNearestScaleAxis(sourceWidth, destinationWidth)
                                                           : GetBilinearScaleAxis(sourceWidth, destinationWidth);
    const ImageScaleAxis axisY = mode == kImageBlitNearest ? GetNearestScaleAxis(sourceHeight, destinationHeight)
                                                           : GetBilinearScaleAxis(sourceHeight, destinationHeight);

    ScaleRowContext context;
    context.count = destinationWidth;
    context.xStart = axisX.start;
    context.xStep = axisX.step;
    context.sourceWidth = sourceWidth;

    uint32_t y = axisY.start;
    for (int row = 0; row < destinationHeight; ++row, y += axisY.step)
    {
        const int r = static_cast<int>(y >> 16);
        const int r1 = r + 1 < sourceHeight ? r + 1 : r;
        context.row0 = sourceRow(r, r1);
        // The second request names r as the row to keep, so the pointer just stored in row0 stays
        // valid. Nearest mode repeats row0, which avoids converting a second row and satisfies the
        // null check below.
        context.row1 = mode == kImageBlitNearest ? context.row0 : sourceRow(r1, r);
        // A failed conversion stops the blit but still reaches the free below. Destination rows
        // already written keep their new content.
        if (context.row0 == nullptr || context.row1 == nullptr)
            break;
        context.yFraction = y & 0xFFFFu;
        context.destination = convertDestination ? destinationRow : destination.GetRowPtr(row);
        rowFunction(context);
        if (convertDestination && !destinationConverter.Convert(destination.GetRowPtr(row), destinationRow, destinationWidth))
            break;
    }

    FreeLabeled(rows, kMemNewDelete);
}

// --- Float bilinear filtering -----------------------------------------------------

template<int Channels, bool Half>
void FloatBilinearRow(const ScaleRowContext& c)
{
    constexpr int kComponentBytes = Half ? 2 : 4;
    constexpr int kPixelBytes = Channels * kComponentBytes;
    const HalfConversionTables& truncating = GetHalfConversionTables();
    auto load = [](const uint8_t* p) -> float {
        if constexpr (Half)
        {
            uint16_t h;
            std::memcpy(&h, p, 2);
            return HalfToFloat(h);
        }
        else
        {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
    };

    const float fy = static_cast<float>(c.yFraction) * (1.0f / 65536.0f);
    uint32_t x = c.xStart;
    uint8_t* d = c.destination;
    for (int i = 0; i < c.count; ++i)
    {
        const int x0 = static_cast<int>(x >> 16);
        const int x1 = NextColumn(x0, c.sourceWidth);
        const float fx = static_cast<float>(x & 0xFFFFu) * (1.0f / 65536.0f);
        const uint8_t* p00 = c.row0 + static_cast<size_t>(x0) * kPixelBytes;
        const uint8_t* p01 = c.row0 + static_cast<size_t>(x1) * kPixelBytes;
        const uint8_t* p10 = c.row1 + static_cast<size_t>(x0) * kPixelBytes;
        const uint8_t* p11 = c.row1 + static_cast<size_t>(x1) * kPixelBytes;
        for (int k = 0; k < Channels; ++k)
        {
            const int o = k * kComponentBytes;
            const float out = (1.0f - fy) * ((1.0f - fx) * load(p00 + o) + fx * load(p01 + o)) +
                              fy * ((1.0f - fx) * load(p10 + o) + fx * load(p11 + o));
            if constexpr (Half)
            {
                const uint16_t h = FloatToHalf(truncating, out);
                std::memcpy(d + o, &h, 2);
            }
            else
                std::memcpy(d + o, &out, 4);
        }
        d += kPixelBytes;
        x += c.xStep;
    }
}

// Selects by channel count and component size only. RGBAFloat and ARGBFloat share a function
// because channel order does not influence the blend.
ScaleRowFunction FloatBilinearRowFunction(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatRFloat: return &FloatBilinearRow<1, false>;
        case kTexFormatRGFloat: return &FloatBilinearRow<2, false>;
        case kTexFormatRGBFloat: return &FloatBilinearRow<3, false>;
        case kTexFormatRGBAFloat:
        case kTexFormatARGBFloat: return &FloatBilinearRow<4, false>;
        case kTexFormatRHalf: return &FloatBilinearRow<1, true>;
        case kTexFormatRGHalf: return &FloatBilinearRow<2, true>;
        case kTexFormatRGBAHalf: return &FloatBilinearRow<4, true>;
        default: return nullptr;
    }
}

// Bilinear blit between two images of one float-family format.
void FloatBilinearBlit(const ImageRef& source, ImageRef& destination)
{
    // Checked here as well as in ScaleImagePixels because one of the images may be a temporary
    // created there.
    if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr)
        return;
    const ScaleRowFunction rowFunction = FloatBilinearRowFunction(source.GetFormat());
    if (rowFunction == nullptr || source.GetFormat() != destination.GetFormat())
        return;

    const ImageScaleAxis axisX = GetBilinearScaleAxis(source.GetWidth(), destination.GetWidth());
    const ImageScaleAxis axisY = GetBilinearScaleAxis(source.GetHeight(), destination.GetHeight());
    ScaleRowContext context;
    context.count = destination.GetWidth();
    context.xStart = axisX.start;
    context.xStep = axisX.step;
    context.sourceWidth = source.GetWidth();

    uint32_t y = axisY.start;
    for (int row = 0; row < destination.GetHeight(); ++row, y += axisY.step)
    {
        const int r = static_cast<int>(y >> 16);
        const int r1 = r + 1 < source.GetHeight() ? r + 1 : r;
        context.row0 = source.GetRowPtr(r);
        context.row1 = source.GetRowPtr(r1);
        context.yFraction = y & 0xFFFFu;
        context.destination = destination.GetRowPtr(row);
        rowFunction(context);
    }
}

// --- Resampling -----------------------------------------------------------------

int ResampleChannelCount(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return 1;
        case kTexFormatRGB24:
        case kTexFormatBGR24:
        case kTexFormatRGBFloat: return 3;
        default: return 4;
    }
}

// Zero-based position of alpha within a pixel: 0 when it is stored first, 3 when last. Formats
// without alpha report none.
int ResampleAlphaChannel(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatARGB32:
        case kTexFormatARGBFloat: return 0;
        case kTexFormatRGBA32:
        case kTexFormatBGRA32:
        case kTexFormatRGBAFloat: return 3;
        default: return STBIR_ALPHA_CHANNEL_NONE;
    }
}

// Both images are in the same format, one stb_image_resize knows.
void ResampleSameFormat(const ImageRef& source, ImageRef& destination)
{
    if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr)
        return;
    const TextureFormat format = source.GetFormat();
    // Lives on the stack for the duration of the resize; ImageResizeLabel reads the label back
    // from such a context.
    ImageResizeAllocContext allocContext = {kMemTempAlloc};
    // The premultiplied flag makes the library filter colour as stored, without weighting it by
    // alpha. Each axis picks its own filter, so an image that shrinks in width and grows in height
    // uses Mitchell across and the cubic B-spline down. An axis of unchanged size also takes the
    // B-spline.
    stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
                 destination.GetImageData(), destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(),
                 IsFloatFormat(format) ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, ResampleChannelCount(format),
                 ResampleAlphaChannel(format), STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                 destination.GetWidth() < source.GetWidth() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                 destination.GetHeight() < source.GetHeight() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                 STBIR_COLORSPACE_LINEAR, &allocContext);
}
}  // namespace

// Samples at the centre of each destination pixel, hence the start of half a step. From 4 to 2 the
// step is 0x20000 and the start 0x10000, which picks columns 1 and 3; from 2 to 4 the columns are
// 0, 0, 1, 1. The step is rounded down, so the last position stays below sourceSize.
ImageScaleAxis GetNearestScaleAxis(int sourceSize, int destinationSize)
{
    if (sourceSize <= 0 || destinationSize <= 0)
        return {0, 0};
    const uint32_t step = (static_cast<uint32_t>(sourceSize) << 16) / static_cast<uint32_t>(destinationSize);
    return {step >> 1, step};
}

ImageScaleAxis GetBilinearScaleAxis(int sourceSize, int destinationSize)
{
    if (sourceSize <= 0 || destinationSize <= 0)
        return {0, 0};
    if (destinationSize < sourceSize)
    {
        // When shrinking, pixel centres are aligned, and the 0x8000 moves the position back by
        // half a source pixel. From 4 to 2 the positions are 0.5 and 2.5, averaging columns 0-1
        // and 2-3. The step is above 0x10000 here, so the subtraction cannot go below zero.
        const uint32_t step = (static_cast<uint32_t>(sourceSize) << 16) / static_cast<uint32_t>(destinationSize);
        return {(step >> 1) - 0x8000u, step};
    }
    // When enlarging or keeping the size, the first pixels coincide and the last ones meet up to
    // rounding: 2 to 3 gives 0, 0.5 and 1. Equal sizes give a step of exactly 0x10000, a plain
    // copy. A source size of 1 gives a zero span, so all positions stay on its only pixel.
    const uint32_t span = (static_cast<uint32_t>(sourceSize) << 16) - 0x10000u;
    // A single destination pixel has no intervals between pixels; the divisor of 1 avoids dividing
    // by zero.
    const uint32_t divisor = destinationSize > 1 ? static_cast<uint32_t>(destinationSize - 1) : 1u;
    return {0, span / divisor};
}

void ScaleImagePixels(const ImageRef& source, ImageRef& destination, int mode)
{
    if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr)
        return;
    // The axis helpers shift the source size left by 16 in 32 bits. 65535 still fits as
    // 0xFFFF0000, while 65536 would wrap to zero. The destination size is only a divisor and needs
    // no such limit.
    if (source.GetWidth() > kMaxScaledSourceSize || source.GetHeight() > kMaxScaledSourceSize)
        return;

    const TextureFormat sourceFormat = source.GetFormat();
    const TextureFormat destinationFormat = destination.GetFormat();
    const bool sourceFloat = IsFloatFamilyFormat(sourceFormat);
    const bool destinationFloat = IsFloatFamilyFormat(destinationFormat);

    if (!sourceFloat && !destinationFloat)
    {
        // Formats outside both families (21) are only sampled, never blended or converted.
        const bool integerPair = IsIntegerFamilyFormat(sourceFormat) && IsIntegerFamilyFormat(destinationFormat);
        if (integerPair || (sourceFormat == destinationFormat && mode == kImageBlitNearest))
            ScaleIntegerImage(source, destination, mode);
        return;
    }

    // From here on mode is no longer consulted: once either side is a float format, the blit is
    // bilinear.
    if (sourceFloat && destinationFloat)
    {
        if (sourceFormat != destinationFormat)
        {
            DebugLog("Bilinear floating-point blitter is not supported for different pixel formats", 0, __FILE__,
                     __LINE__, kLogModeError);
            return;
        }
        FloatBilinearBlit(source, destination);
        return;
    }

    if (sourceFloat)
    {
        if (!IsIntegerFamilyFormat(destinationFormat))
            return;
        // Scales in the float format first and converts afterwards, so values are blended before
        // they lose precision and only destination-sized data is converted.
        ImageBuffer scaled(destination.GetWidth(), destination.GetHeight(), sourceFormat);
        FloatBilinearBlit(source, scaled);
        destination.ConvertInto(scaled, kImageBlitCopy);
        return;
    }

    if (!IsIntegerFamilyFormat(sourceFormat))
        return;
    // The reverse case converts first, so the blend again runs on float data and writes straight
    // into the destination.
    ImageBuffer converted(source.GetWidth(), source.GetHeight(), destinationFormat);
    converted.ConvertInto(source, kImageBlitCopy);
    FloatBilinearBlit(converted, destination);
}

TextureFormat GetResampleIntermediateFormat(TextureFormat source, TextureFormat destination)
{
    static const TextureFormat kResampleFormats[] = {
        kTexFormatAlpha8, kTexFormatRGB24,    kTexFormatBGR24,     kTexFormatRGBA32,    kTexFormatBGRA32,
        kTexFormatARGB32, kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat,
    };
    // False when the source has alpha and the destination does not. The destination's format is
    // then passed over: RGBA32 to RGB24 skips RGB24 and resamples in RGBA32, dropping alpha only
    // in the final conversion.
    const bool destinationKeepsAlpha = !TextureFormatHasAlpha(source) || TextureFormatHasAlpha(destination);
    for (TextureFormat candidate : kResampleFormats)
    {
        if (candidate == source || (candidate == destination && destinationKeepsAlpha))
            return candidate;
    }
    // Reached when no listed format qualified. The 16-bit formats are resampled in an
    // 8-bit-per-channel counterpart, and those with alpha are tested before RGB565 so that alpha
    // survives.
    if (source == kTexFormatARGB4444 || destination == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (source == kTexFormatRGBA4444 || destination == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (source == kTexFormatRGB565 || destination == kTexFormatRGB565)
        return kTexFormatRGB24;
    return kTexFormatNone;
}

void ResampleImage(const ImageRef& source, ImageRef& destination)
{
    if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr)
        return;
    const TextureFormat intermediate = GetResampleIntermediateFormat(source.GetFormat(), destination.GetFormat());
    // Both conversions are checked before any buffer is created or pixel written, so an
    // unsupported pair leaves the destination unchanged.
    if (intermediate == kTexFormatNone || !CanConvertImageFormat(source.GetFormat(), intermediate) ||
        !CanConvertImageFormat(intermediate, destination.GetFormat()))
        return;

    const bool sourceIn = source.GetFormat() == intermediate;
    const bool destinationIn = destination.GetFormat() == intermediate;
    if (sourceIn && destinationIn)
    {
        ResampleSameFormat(source, destination);
    }
    else if (sourceIn)
    {
        // Each branch creates temporaries only for the sides that are not yet in the intermediate
        // format. A source-side buffer has the source's size and a destination-side buffer the
        // destination's, because the size changes only in ResampleSameFormat.
        ImageBuffer resampled(destination.GetWidth(), destination.GetHeight(), intermediate);
        ResampleSameFormat(source, resampled);
        destination.ConvertInto(resampled, kImageBlitCopy);
    }
    else if (destinationIn)
    {
        ImageBuffer converted(source.GetWidth(), source.GetHeight(), intermediate);
        converted.ConvertInto(source, kImageBlitCopy);
        ResampleSameFormat(converted, destination);
    }
    else
    {
        ImageBuffer converted(source.GetWidth(), source.GetHeight(), intermediate);
        converted.ConvertInto(source, kImageBlitCopy);
        ImageBuffer resampled(destination.GetWidth(), destination.GetHeight(), intermediate);
        ResampleSameFormat(converted, resampled);
        destination.ConvertInto(resampled, kImageBlitCopy);
    }
}

namespace
{
// The library's simple entry points pass no context: their scratch is TempAlloc too.
MemoryLabel ImageResizeLabel(const void* context)
{
    return context != nullptr ? static_cast<const ImageResizeAllocContext*>(context)->label : kMemTempAlloc;
}
}  // namespace

void* ImageResizeAllocate(size_t size, void* context)
{
    return MallocLabeled(size, 16, ImageResizeLabel(context), kAllocateOptionNone, __FILE__, __LINE__);
}

// Needs the same context as the matching ImageResizeAllocate call, so that the block is released
// under the label it was allocated with.
void ImageResizeFree(void* block, void* context)
{
    FreeLabeled(block, ImageResizeLabel(context));
}
