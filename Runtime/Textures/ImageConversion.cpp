/*
 * Converts rows of pixels between two families of formats, packed integers and floats, and applies
 * that to whole images. Templates generate one row function per pair of layouts, and tables built
 * at compile time hold pointers to them. ChainedRowConverter looks up a pair and, where there is
 * no direct function, goes through a temporary ARGB32 row. ConvertInto picks between resampling,
 * scaling and the row conversion, so Init has to succeed before Convert is called.
 */
#include "Runtime/Textures/ImageConversion.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "Runtime/Core/Math/Half.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageScaling.h"
#include "Runtime/Textures/TextureFormatLayouts.h"

// Four-byte pixels are copied as whole words while narrower ones are assembled low byte first; the
// two number their bits alike only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "pixel words are read as little-endian integers");

namespace
{
using textureformat::PixelLayoutOf;

// --- Packed pixel access ----------------------------------------------------

template<int Bytes>
inline uint32_t LoadPixel(const uint8_t* p)
{
    // Reads exactly the pixel's own bytes, so a 3-byte pixel at the end of a row does not touch a
    // fourth.
    if constexpr (Bytes == 1)
        return p[0];
    else if constexpr (Bytes == 2)
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
    else if constexpr (Bytes == 3)
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    else
    {
        uint32_t v;
        // Copied instead of read through a cast pointer, because a row pointer need not be aligned
        // for a 32-bit load.
        std::memcpy(&v, p, 4);
        return v;
    }
}

template<int Bytes>
inline void StorePixel(uint8_t* p, uint32_t v)
{
    // Writes no more than the pixel's bytes; storing a whole word for a 3-byte pixel would
    // overwrite the start of the next one.
    if constexpr (Bytes == 4)
        std::memcpy(p, &v, 4);
    else
    {
        p[0] = static_cast<uint8_t>(v);
        if constexpr (Bytes >= 2)
            p[1] = static_cast<uint8_t>(v >> 8);
        if constexpr (Bytes >= 3)
            p[2] = static_cast<uint8_t>(v >> 16);
    }
}

inline float LoadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void StoreFloat(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

inline uint16_t LoadHalf(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void StoreHalf(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// --- Integer family -----------------------------------------------------------

// Channel C of a packed pixel, widened to 8 bits by repeating its top bits. An
// absent alpha is opaque, an absent colour channel 0.
template<const PixelLayout& L, int C>
inline uint32_t Channel8(uint32_t pixel)
{
    // The layout is a template argument, so the choice of widening is settled at compile time and
    // the pixel loop has no branches for it.
    constexpr PixelLayout::Channel ch = L.channels[C];
    if constexpr (ch.size == 0)
        return C == PixelLayout::kChannelA ? 255u : 0u;
    else
    {
        // Shifts the channel down to bit 0 and masks off its neighbours. Repeating the top bits
        // maps the largest value to 255: 5-bit 20 gives 160 + 5 = 165 and 31 gives 248 + 7 = 255.
        const uint32_t v = (pixel >> ch.offset) & ((1u << ch.size) - 1u);
        if constexpr (ch.size == 8)
            return v;
        else if constexpr (ch.size == 6)
            return (v << 2) | (v >> 4);
        else if constexpr (ch.size == 5)
            return (v << 3) | (v >> 2);
        else
        {
            static_assert(ch.size == 4, "integer channels have 4, 5, 6 or 8 bits");
            // Multiplying by 17 repeats the four bits: 0xA becomes 0xAA.
            return v * 17u;
        }
    }
}

// An 8-bit channel narrowed to channel C of L (top bits kept) in its place.
template<const PixelLayout& L, int C>
inline uint32_t PackChannel8(uint32_t v8)
{
    // Narrowing drops the low bits without rounding, so 165 >> 3 gives back the 20 it was widened
    // from, and 167 gives 20 too. A channel the target lacks contributes 0 and leaves the other
    // bits alone.
    constexpr PixelLayout::Channel ch = L.channels[C];
    if constexpr (ch.size == 0)
        return 0;
    else
        return (v8 >> (8 - ch.size)) << ch.offset;
}

// Each channel goes from source width to 8 bits to target width, so one template covers all the
// integer pairs. Matching is by channel number, not by position, which is how reordered formats
// such as ARGB32 and BGRA32 convert.
template<const PixelLayout& S, const PixelLayout& D>
void ConvertIntegerRow(uint8_t* dst, const uint8_t* src, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const uint32_t p = LoadPixel<S.bytesPerPixel>(src);
        const uint32_t q = PackChannel8<D, 0>(Channel8<S, 0>(p)) | PackChannel8<D, 1>(Channel8<S, 1>(p)) |
                           PackChannel8<D, 2>(Channel8<S, 2>(p)) | PackChannel8<D, 3>(Channel8<S, 3>(p));
        StorePixel<D.bytesPerPixel>(dst, q);
        src += S.bytesPerPixel;
        dst += D.bytesPerPixel;
    }
}

constexpr TextureFormat kIntegerFamily[] = {
    kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24,    kTexFormatRGBA32, kTexFormatARGB32,
    kTexFormatRGB565, kTexFormatBGR24,    kTexFormatRGBA4444, kTexFormatBGRA32, kTexFormatABGR32,
};
// Must equal the length of the list above, since it bounds the search and sizes the table. The
// order of the list is free, because each table access goes through IntegerIndex.
constexpr int kIntegerFamilyCount = 10;

// Serves at compile time to fill the table and at run time in Init, where -1 tells that the format
// is not in this family.
constexpr int IntegerIndex(TextureFormat format)
{
    for (int i = 0; i < kIntegerFamilyCount; ++i)
    {
        if (kIntegerFamily[i] == format)
            return i;
    }
    return -1;
}

// The layout is dereferenced in a constant expression, so a format without one fails to compile.
template<TextureFormat S, TextureFormat D>
constexpr RowConverter kIntegerConverter = &ConvertIntegerRow<*PixelLayoutOf(S), *PixelLayoutOf(D)>;

struct IntegerConverterTable
{
    RowConverter entries[kIntegerFamilyCount][kIntegerFamilyCount];
};

// The pairs with a direct converter; the others chain through ARGB32.
constexpr IntegerConverterTable MakeIntegerConverterTable()
{
    // Starts with null entries; Init takes a null as the sign that the pair has to be chained.
    IntegerConverterTable t{};
#define QUARN_DIRECT_CONVERTER(S, D) t.entries[IntegerIndex(S)][IntegerIndex(D)] = kIntegerConverter<S, D>
    // Each of the other nine formats needs one entry to ARGB32 and one from it, as both halves of
    // a chain are taken from these. The remaining entries only save the second pass.
    QUARN_DIRECT_CONVERTER(kTexFormatAlpha8, kTexFormatARGB32);

    QUARN_DIRECT_CONVERTER(kTexFormatRGB565, kTexFormatRGB24);
    QUARN_DIRECT_CONVERTER(kTexFormatRGB565, kTexFormatARGB4444);
    QUARN_DIRECT_CONVERTER(kTexFormatRGB565, kTexFormatARGB32);
    QUARN_DIRECT_CONVERTER(kTexFormatRGB565, kTexFormatBGR24);

    QUARN_DIRECT_CONVERTER(kTexFormatRGB24, kTexFormatRGB565);
    QUARN_DIRECT_CONVERTER(kTexFormatRGB24, kTexFormatARGB4444);
    QUARN_DIRECT_CONVERTER(kTexFormatRGB24, kTexFormatARGB32);

    QUARN_DIRECT_CONVERTER(kTexFormatARGB4444, kTexFormatRGB565);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB4444, kTexFormatRGB24);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB4444, kTexFormatARGB32);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB4444, kTexFormatABGR32);

    QUARN_DIRECT_CONVERTER(kTexFormatARGB32, kTexFormatAlpha8);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB32, kTexFormatRGB565);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB32, kTexFormatRGB24);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB32, kTexFormatARGB4444);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB32, kTexFormatBGR24);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB32, kTexFormatABGR32);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB32, kTexFormatRGBA4444);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB32, kTexFormatBGRA32);
    QUARN_DIRECT_CONVERTER(kTexFormatARGB32, kTexFormatRGBA32);

    // BGR24 has no other direct target, so BGR24 to RGB24 runs as BGR24 to ARGB32 and then ARGB32
    // to RGB24.
    QUARN_DIRECT_CONVERTER(kTexFormatBGR24, kTexFormatARGB32);
    QUARN_DIRECT_CONVERTER(kTexFormatABGR32, kTexFormatARGB32);

    QUARN_DIRECT_CONVERTER(kTexFormatRGBA4444, kTexFormatARGB32);
    QUARN_DIRECT_CONVERTER(kTexFormatRGBA4444, kTexFormatABGR32);
    QUARN_DIRECT_CONVERTER(kTexFormatBGRA32, kTexFormatARGB32);
    QUARN_DIRECT_CONVERTER(kTexFormatBGRA32, kTexFormatABGR32);
    QUARN_DIRECT_CONVERTER(kTexFormatRGBA32, kTexFormatARGB32);
    QUARN_DIRECT_CONVERTER(kTexFormatRGBA32, kTexFormatABGR32);
#undef QUARN_DIRECT_CONVERTER
    return t;
}

constexpr IntegerConverterTable kIntegerConverters = MakeIntegerConverterTable();
constexpr int kARGB32Index = IntegerIndex(kTexFormatARGB32);

// --- Float family -------------------------------------------------------------

constexpr TextureFormat kFloatFamily[] = {
    kTexFormatRFloat, kTexFormatRGFloat, kTexFormatRGBFloat, kTexFormatRGBAFloat,
    kTexFormatARGBFloat, kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf,
};
// Must match the list above. A format's position there is also its row and column in the float
// tables.
constexpr int kFloatFamilyCount = 8;

constexpr int FloatIndex(TextureFormat format)
{
    for (int i = 0; i < kFloatFamilyCount; ++i)
    {
        if (kFloatFamily[i] == format)
            return i;
    }
    return -1;
}

// 1/255 rounded to a float: 255 gives exactly 1.0.
constexpr float kByteToFloat = 1.0f / 255.0f;

inline uint8_t FloatToByte(float x)
{
    // Written as a negated comparison because a comparison with NaN is false. Both range checks
    // come before the cast, which is undefined for values a byte cannot hold.
    if (!(x >= 0.0f))
        return 0;  // negative or NaN
    if (x > 1.0f)
        return 255;
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
    return static_cast<uint8_t>(x * 255.0f + 0.5f);
}

template<const PixelLayout& L, int C>
inline float ReadFloatChannel(const uint8_t* pixel)
{
    // In float layouts the offset counts whole channels, not bits, hence the factor of 4 or 2. The
    // channel must exist; callers test its size first.
    constexpr PixelLayout::Channel ch = L.channels[C];
    if constexpr (L.kind == PixelLayout::kFloat32)
        return LoadFloat(pixel + 4 * ch.offset);
    else
        return HalfToFloat(LoadHalf(pixel + 2 * ch.offset));
}

template<const PixelLayout& L, int C>
inline void WriteFloatChannel(uint8_t* pixel, float value)
{
    // Values bound for a half channel are rounded to the precision it has.
    constexpr PixelLayout::Channel ch = L.channels[C];
    if constexpr (L.kind == PixelLayout::kFloat32)
        StoreFloat(pixel + 4 * ch.offset, value);
    else
        StoreHalf(pixel + 2 * ch.offset, FloatToHalfRounded(value));
}

// ARGB32 bytes are A, R, G, B: byte C is channel C.
template<const PixelLayout& D, int C>
inline void WriteByteChannel(uint8_t* dst, const uint8_t* argb)
{
    // A channel the target does not store is dropped, so an RFloat pixel keeps only red.
    if constexpr (D.channels[C].size != 0)
        WriteFloatChannel<D, C>(dst, static_cast<float>(argb[C]) * kByteToFloat);
}

template<const PixelLayout& D>
void ConvertARGB32ToFloatRow(uint8_t* dst, const uint8_t* src, int count)
{
    for (int i = 0; i < count; ++i)
    {
        WriteByteChannel<D, 0>(dst, src);
        WriteByteChannel<D, 1>(dst, src);
        WriteByteChannel<D, 2>(dst, src);
        WriteByteChannel<D, 3>(dst, src);
        src += 4;
        dst += D.bytesPerPixel;
    }
}

// A missing channel reads as 255, colour channels included, so an RHalf pixel turns into ARGB32
// with alpha, green and blue at 255. The integer family differs here: Channel8 gives 0 for a
// missing colour.
template<const PixelLayout& S, int C>
inline uint8_t ReadByteChannel(const uint8_t* src)
{
    if constexpr (S.channels[C].size == 0)
        return 255;
    else
        return FloatToByte(ReadFloatChannel<S, C>(src));
}

// Results are clamped to 0..1 and reduced to 8 bits, so 2.0 and 1.0 both become 255.
template<const PixelLayout& S>
void ConvertFloatToARGB32Row(uint8_t* dst, const uint8_t* src, int count)
{
    for (int i = 0; i < count; ++i)
    {
        dst[0] = ReadByteChannel<S, 0>(src);
        dst[1] = ReadByteChannel<S, 1>(src);
        dst[2] = ReadByteChannel<S, 2>(src);
        dst[3] = ReadByteChannel<S, 3>(src);
        src += S.bytesPerPixel;
        dst += 4;
    }
}

// Channel C from one float-family pixel to another: copied when both store it
// alike (bits kept, NaN payloads too), converted between half and float
// otherwise, 1.0 when the source lacks it.
template<const PixelLayout& S, const PixelLayout& D, int C>
inline void CopyFloatChannel(uint8_t* dst, const uint8_t* src)
{
    constexpr PixelLayout::Channel d = D.channels[C];
    constexpr PixelLayout::Channel s = S.channels[C];
    if constexpr (d.size == 0)
        return;
    else if constexpr (s.size == 0)
    {
        // 0x3C00 is 1.0 as a half float.
        if constexpr (D.kind == PixelLayout::kFloat32)
            StoreFloat(dst + 4 * d.offset, 1.0f);
        else
            StoreHalf(dst + 2 * d.offset, 0x3C00);
    }
    else if constexpr (S.kind == D.kind)
    {
        // Both sides have the same channel type here, so its byte size serves both offsets.
        constexpr int size = S.kind == PixelLayout::kFloat32 ? 4 : 2;
        std::memcpy(dst + size * d.offset, src + size * s.offset, size);
    }
    else
        WriteFloatChannel<D, C>(dst, ReadFloatChannel<S, C>(src));
}

// Works by channel number, so ARGBFloat to RGBAFloat moves the four values to new places without
// changing their bits.
template<const PixelLayout& S, const PixelLayout& D>
void ConvertFloatFamilyRow(uint8_t* dst, const uint8_t* src, int count)
{
    for (int i = 0; i < count; ++i)
    {
        CopyFloatChannel<S, D, 0>(dst, src);
        CopyFloatChannel<S, D, 1>(dst, src);
        CopyFloatChannel<S, D, 2>(dst, src);
        CopyFloatChannel<S, D, 3>(dst, src);
        src += S.bytesPerPixel;
        dst += D.bytesPerPixel;
    }
}

template<size_t... I>
constexpr std::array<RowConverter, kFloatFamilyCount> MakeToFloatTable(std::index_sequence<I...>)
{
    return {&ConvertARGB32ToFloatRow<*PixelLayoutOf(kFloatFamily[I])>...};
}

template<size_t... I>
constexpr std::array<RowConverter, kFloatFamilyCount> MakeFromFloatTable(std::index_sequence<I...>)
{
    return {&ConvertFloatToARGB32Row<*PixelLayoutOf(kFloatFamily[I])>...};
}

template<size_t K>
constexpr RowConverter FloatPairConverter()
{
    // K counts the pairs row by row, source first: K = 10 gives 10 / 8 = 1 and 10 % 8 = 2, which
    // is RGFloat to RGBFloat. Init computes the same index the other way round.
    constexpr size_t from = K / kFloatFamilyCount;
    constexpr size_t to = K % kFloatFamilyCount;
    if constexpr (from == to)
        return nullptr;  // equal formats are copied plainly
    else
        return &ConvertFloatFamilyRow<*PixelLayoutOf(kFloatFamily[from]), *PixelLayoutOf(kFloatFamily[to])>;
}

template<size_t... K>
constexpr std::array<RowConverter, kFloatFamilyCount * kFloatFamilyCount> MakeFloatMatrix(std::index_sequence<K...>)
{
    return {FloatPairConverter<K>()...};
}

constexpr std::array<RowConverter, kFloatFamilyCount> kARGB32ToFloat =
    MakeToFloatTable(std::make_index_sequence<kFloatFamilyCount>());
constexpr std::array<RowConverter, kFloatFamilyCount> kFloatToARGB32 =
    MakeFromFloatTable(std::make_index_sequence<kFloatFamilyCount>());
// Holds 8 x 8 = 64 entries, of which the 8 on the diagonal are null.
constexpr std::array<RowConverter, kFloatFamilyCount * kFloatFamilyCount> kFloatConverters =
    MakeFloatMatrix(std::make_index_sequence<kFloatFamilyCount * kFloatFamilyCount>());
}  // namespace

bool IsIntegerFamilyFormat(TextureFormat format) { return IntegerIndex(format) >= 0; }
bool IsFloatFamilyFormat(TextureFormat format) { return FloatIndex(format) >= 0; }

// Equal formats pass whatever they are, as they need only a plain copy. Otherwise both must belong
// to a family, and the two families may be mixed because each one converts to and from ARGB32.
bool CanConvertImageFormat(TextureFormat source, TextureFormat destination)
{
    if (source == destination)
        return true;
    return (IsIntegerFamilyFormat(source) || IsFloatFamilyFormat(source)) &&
           (IsIntegerFamilyFormat(destination) || IsFloatFamilyFormat(destination));
}

ChainedRowConverter::~ChainedRowConverter()
{
    FreeLabeled(m_IntermediateRow, kMemNewDelete);
}

// Chooses the one or two row functions for a pair of formats. Equal formats return false, since
// there is nothing to convert; ConvertImagePixels copies those before it gets here.
bool ChainedRowConverter::Init(TextureFormat source, TextureFormat destination)
{
    // Resets the choice so that a converter can be used for another pair. The temporary row and
    // its capacity stay: a chained row has 4 bytes per pixel whatever the pair, so the old size
    // still holds.
    m_Chained = false;
    m_First = nullptr;
    m_Second = nullptr;
    m_IntermediateBytesPerPixel = 0;
    if (source == destination)
        return false;

    const int si = IntegerIndex(source);
    const int di = IntegerIndex(destination);
    const int sf = FloatIndex(source);
    const int df = FloatIndex(destination);

    if (si >= 0 && di >= 0)
    {
        m_First = kIntegerConverters.entries[si][di];
        if (m_First == nullptr)
        {
            // RGB565 to BGRA32, for example, has no direct entry and becomes RGB565 to ARGB32,
            // then ARGB32 to BGRA32.
            m_Chained = true;
            m_First = kIntegerConverters.entries[si][kARGB32Index];
            m_Second = kIntegerConverters.entries[kARGB32Index][di];
        }
    }
    else if (si >= 0 && df >= 0)
    {
        // The float functions read only ARGB32, so other integer formats are unpacked to it first.
        if (si == kARGB32Index)
            m_First = kARGB32ToFloat[df];
        else
        {
            m_Chained = true;
            m_First = kIntegerConverters.entries[si][kARGB32Index];
            m_Second = kARGB32ToFloat[df];
        }
    }
    else if (sf >= 0 && di >= 0)
    {
        // Even a floating-point source passes through 8 bits on its way to an integer format, so
        // ARGB32 is complete after this single step.
        m_First = kFloatToARGB32[sf];
        if (di != kARGB32Index)
        {
            m_Chained = true;
            m_Second = kIntegerConverters.entries[kARGB32Index][di];
        }
    }
    else if (sf >= 0 && df >= 0)
        m_First = kFloatConverters[sf * kFloatFamilyCount + df];
    else
        return false;

    if (m_Chained)
        m_IntermediateBytesPerPixel = 4;  // ARGB32
    return m_First != nullptr && (!m_Chained || m_Second != nullptr);
}

// Needs a successful Init. Returns false only when the temporary row cannot be allocated, and the
// destination is then unwritten.
bool ChainedRowConverter::Convert(uint8_t* destination, const uint8_t* source, int count)
{
    if (!m_Chained)
    {
        m_First(destination, source, count);
        return true;
    }
    // The row is allocated on first use and grows only for a longer count, so the rows of one
    // image share a single allocation.
    if (count > m_Capacity)
    {
        FreeLabeled(m_IntermediateRow, kMemNewDelete);
        // Cleared before the allocation, so that after a failure the next call tries again instead
        // of using a null row.
        m_Capacity = 0;
        m_IntermediateRow = static_cast<uint8_t*>(
            MallocLabeled((static_cast<size_t>(count) + 1) * m_IntermediateBytesPerPixel, 16, kMemNewDelete,
                          kAllocateOptionNone, __FILE__, __LINE__));
        if (m_IntermediateRow == nullptr)
            return false;
        m_Capacity = count;
    }
    // The first pass finishes the whole row before the second one reads it.
    m_First(m_IntermediateRow, source, count);
    m_Second(destination, m_IntermediateRow, count);
    return true;
}

// Scales for the nearest and bilinear modes when the sizes differ; otherwise copies or converts
// the area common to both images. Formats with no conversion leave the destination as it was.
void ConvertImagePixels(const ImageRef& source, ImageRef& destination, int mode)
{
    if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr)
        return;

    const bool sameSize = source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight();
    if ((mode == kImageBlitNearest || mode == kImageBlitBilinear) && !sameSize)
    {
        ScaleImagePixels(source, destination, mode);
        return;
    }

    // Both images start at row 0, column 0: an 8 x 4 source and a 6 x 6 destination share 6 x 4
    // pixels, and the other two destination rows keep their contents.
    const int width = source.GetWidth() < destination.GetWidth() ? source.GetWidth() : destination.GetWidth();
    const int height = source.GetHeight() < destination.GetHeight() ? source.GetHeight() : destination.GetHeight();

    if (source.GetFormat() == destination.GetFormat())
    {
        // Counts only the shared pixels, not the row distance, so images with different row bytes
        // work and bytes beyond the shared width are untouched.
        const size_t rowBytes = static_cast<size_t>(width) * GetTextureFormatBytesPerPixel(source.GetFormat());
        for (int y = 0; y < height; ++y)
            std::memcpy(destination.GetRowPtr(y), source.GetRowPtr(y), rowBytes);
        return;
    }

    ChainedRowConverter converter;
    if (!converter.Init(source.GetFormat(), destination.GetFormat()))
        return;
    for (int y = 0; y < height; ++y)
    {
        // Each row has the same width, so the temporary row is allocated at the first one if at
        // all, and a failure leaves no half-converted image.
        if (!converter.Convert(destination.GetRowPtr(y), source.GetRowPtr(y), width))
            return;
    }
}

void ImageRef::ConvertInto(const ImageRef& source, int mode)
{
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    if (mode < kImageBlitCopy || mode > kImageBlitResample)
        return;
    if (mode == kImageBlitResample)
    {
        // Resampling is for size changes only. At equal sizes the call becomes a plain copy, which
        // keeps the pixels exact.
        if (source.m_Width != m_Width || source.m_Height != m_Height)
        {
            ResampleImage(source, *this);
            return;
        }
        mode = kImageBlitCopy;
    }
    ConvertImagePixels(source, *this, mode);
}
