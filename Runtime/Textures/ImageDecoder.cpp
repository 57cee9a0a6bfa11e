/*
 * Decodes PNG and JPEG streams into caller-supplied pixel rows through libpng and libjpeg.
 * SetSource or SetSourceMemory stores the reader and runs ReadHeader at once, which checks the
 * size and leaves the library objects open in m_LibraryState; Decode then finishes the same stream
 * and releases them. Library errors arrive by long jump, so whatever must be freed afterwards is
 * reached through members. A failure keeps the first message, sets m_Failed and zeroes the size,
 * after which Decode returns without touching the pixels.
 */
#include "Runtime/Textures/ImageDecoder.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"

// Hands out at most what is left and returns that count. A short count, or 0 once the bytes are
// used up, is how the decoders learn that the input has ended.
size_t MemoryImageSource::Read(void* userData, void* destination, size_t byteCount)
{
    MemoryImageSource& source = *static_cast<MemoryImageSource*>(userData);
    const size_t count = byteCount < source.left ? byteCount : source.left;
    if (count != 0)
    {
        std::memcpy(destination, source.next, count);
        source.next += count;
        source.left -= count;
    }
    return count;
}

// The two m_LibraryState slots are untyped because their use depends on the derived class: the
// read and info structs for PNG, the decompressor and its error manager for JPEG.
ImageDecoder::ImageDecoder()
    : m_Failed(false), m_Width(0), m_Height(0), m_ReadUserData(nullptr), m_Read(nullptr), m_LibraryState{nullptr, nullptr}
{
    m_ErrorMessage[0] = '\0';
}

// Frees none of the library state, since the base does not know its types. Each derived destructor
// has to do it.
ImageDecoder::~ImageDecoder() = default;

void ImageDecoder::SetSource(void* userData, ReadFunction read)
{
    // Both fields must be set before ReadHeader, which already pulls bytes through them.
    m_ReadUserData = userData;
    m_Read = read;
    if (read == nullptr)
    {
        Fail("no read function");
        return;
    }
    ReadHeader();
}

void ImageDecoder::SetSourceMemory(const void* bytes, size_t length)
{
    if (bytes == nullptr)
    {
        Fail("no image bytes");
        return;
    }
    // The bytes are not copied, so they must stay valid until decoding ends. The reader's user
    // data points at a member of this object, so the decoder must also stay at its address in the
    // meantime.
    m_MemorySource.next = static_cast<const uint8_t*>(bytes);
    m_MemorySource.left = length;
    SetSource(&m_MemorySource, &MemoryImageSource::Read);
}

void ImageDecoder::SetErrorMessage(const char* message)
{
    // The first message wins. A library's precise text is therefore not replaced by the general
    // one that a later Fail passes.
    if (message == nullptr || m_ErrorMessage[0] != '\0')
        return;
    std::strncpy(m_ErrorMessage, message, sizeof(m_ErrorMessage) - 1);
    // strncpy writes no terminator when the message fills the buffer.
    m_ErrorMessage[sizeof(m_ErrorMessage) - 1] = '\0';
}

void ImageDecoder::Fail(const char* message)
{
    // A null message means that the library may already have left its own text; the general
    // sentence is used only if nothing was stored.
    SetErrorMessage(message);
    if (m_ErrorMessage[0] == '\0')
        SetErrorMessage("the image could not be decoded");
    m_Failed = true;
    m_Width = 0;
    m_Height = 0;
}

// Stores the size only if it is accepted. By the limits in the callers' error texts, 8192 x 8192
// is exactly 2^26 pixels and passes, while 16384 x 16384 passes the side check but fails on the
// pixel count. Zero sides are refused too.
bool ImageDecoder::AcceptHeaderSize(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(kMaxDecodedImageSide) ||
        height > static_cast<uint32_t>(kMaxDecodedImageSide) ||
        static_cast<uint64_t>(width) * height > static_cast<uint64_t>(kMaxDecodedImagePixels))
    {
        return false;
    }
    m_Width = static_cast<int32_t>(width);
    m_Height = static_cast<int32_t>(height);
    return true;
}

// ---------------------------------------------------------------------------
// PNG
//
// libpng reports errors by a long jump back into the function that set the
// target, so the functions that call into libpng hold no objects with
// destructors, and what they must free after a jump lives in members.

namespace
{
// libpng requires that an error handler does not return, hence the jump. The error pointer is the
// decoder's own m_ErrorMessage, so the text outlives the png struct.
void PngErrorToDecoder(png_structp png, png_const_charp message)
{
    char* text = static_cast<char*>(png_get_error_ptr(png));
    if (text != nullptr && text[0] == '\0' && message != nullptr)
    {
        std::strncpy(text, message, 199);
        text[199] = '\0';
    }
    png_longjmp(png, 1);
}

void PngWarningIgnored(png_structp, png_const_charp)
{
}

bool IsPngDestinationFormat(TextureFormat format)
{
    return format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatBGRA32;
}
}  // namespace

namespace
{
void PngReadFromDecoder(png_structp png, png_bytep destination, png_size_t count)
{
    // libpng expects the full count or an error, so a short read becomes a jump to the setjmp of
    // the running ReadHeader or Decode.
    if (ImageDecoder::ReadFromSource(png_get_io_ptr(png), destination, count) < count)
        png_error(png, "Read Error");
}
}  // namespace

PngDecoder::~PngDecoder()
{
    DestroyLibraryState();
}

// Can be called repeatedly and at any stage, because each pointer is cleared once released. The
// row table is non-null here only if an error jumped out of Decode while rows were being read.
void PngDecoder::DestroyLibraryState()
{
    if (m_RowPointers != nullptr)
    {
        QUARN_FREE(kMemTexture, m_RowPointers);
        m_RowPointers = nullptr;
    }
    png_structp png = static_cast<png_structp>(m_LibraryState[0]);
    png_infop info = static_cast<png_infop>(m_LibraryState[1]);
    if (png != nullptr)
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    m_LibraryState[0] = nullptr;
    m_LibraryState[1] = nullptr;
}

void PngDecoder::ReadHeader()
{
    DestroyLibraryState();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, m_ErrorMessage, &PngErrorToDecoder,
                                             &PngWarningIgnored);
    if (png == nullptr)
    {
        Fail("libpng could not be started");
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        Fail("libpng could not be started");
        return;
    }
    // Stored before setjmp, so that the error branch can release both structs through the members.
    m_LibraryState[0] = png;
    m_LibraryState[1] = info;
    if (setjmp(png_jmpbuf(png)))
    {
        DestroyLibraryState();
        Fail(nullptr);
        return;
    }
    png_set_user_limits(png, kMaxDecodedImageSide, kMaxDecodedImageSide);
    if (!m_StrictCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // The user pointer travels as void*, so it is converted to the base class first:
    // ReadFromSource belongs to ImageDecoder, whose address need not equal that of the derived
    // object.
    png_set_read_fn(png, static_cast<ImageDecoder*>(this), &PngReadFromDecoder);
    png_read_info(png, info);
    if (!AcceptHeaderSize(png_get_image_width(png, info), png_get_image_height(png, info)))
    {
        DestroyLibraryState();
        Fail("the image is larger than 16384 pixels a side or 2^26 pixels");
    }
}

// Asks libpng for 8-bit, four-channel output in the wanted order. An RGB file without transparency
// gets a 0xFF filler byte as alpha, while a palette file with a tRNS chunk is expanded to RGBA and
// keeps its own. Must run after the header is read and before png_read_update_info.
bool PngDecoder::ConfigureTransforms(TextureFormat format)
{
    png_structp png = static_cast<png_structp>(m_LibraryState[0]);
    png_infop info = static_cast<png_infop>(m_LibraryState[1]);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;

    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) || hasTransparency)
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    // Applied only to files that carry a gAMA chunk; samples of other files are not gamma
    // adjusted.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);

    switch (format)
    {
        case kTexFormatBGRA32:
            png_set_bgr(png);
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            return true;
        case kTexFormatARGB32:
            // The filler can be put in front directly, but existing alpha comes last in PNG data
            // and has to be moved there.
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
            else
                png_set_swap_alpha(png);
            return true;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            return true;
        default:
            return false;
    }
}

void PngDecoder::Decode(void* pixels, int rowBytes, int flags, TextureFormat format)
{
    if (m_Failed)
        return;
    png_structp png = static_cast<png_structp>(m_LibraryState[0]);
    png_infop info = static_cast<png_infop>(m_LibraryState[1]);
    // Null before any source was set and after a finished Decode, because decoding consumes the
    // stream. A second Decode therefore fails and needs the source to be set again.
    if (png == nullptr)
    {
        Fail("the image header was not read");
        return;
    }
    if (!IsPngDestinationFormat(format))
    {
        DestroyLibraryState();
        Fail("PNG images decode only into RGBA32, ARGB32 or BGRA32");
        return;
    }
    // The sign is tested first, since a negative rowBytes would turn into a huge size_t and pass
    // the comparison.
    if (pixels == nullptr || rowBytes < 0 || static_cast<size_t>(rowBytes) < static_cast<size_t>(m_Width) * 4)
    {
        DestroyLibraryState();
        Fail("the destination rows are too short for the image");
        return;
    }
    // The target set in ReadHeader died when that function returned, so Decode must set its own
    // before calling libpng again.
    if (setjmp(png_jmpbuf(png)))
    {
        DestroyLibraryState();
        Fail(nullptr);
        return;
    }
    ConfigureTransforms(format);
    // Returns 7 for an interlaced file and 1 otherwise. It must precede png_read_update_info,
    // which fixes the row layout that the check below relies on.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The transforms must give four bytes per pixel, or the rows would not
    // fit the destination.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(m_Width) * 4 || png_get_bit_depth(png, info) != 8)
        png_error(png, "unexpected pixel layout after the transforms");

    const int height = m_Height;
    m_RowPointers = static_cast<uint8_t**>(QUARN_MALLOC(kMemTexture, sizeof(uint8_t*) * static_cast<size_t>(height)));
    uint8_t* const base = static_cast<uint8_t*>(pixels);
    const bool bottomUp = (flags & kDecodeBottomUp) != 0;
    for (int i = 0; i < height; ++i)
    {
        // With height 4 and kDecodeBottomUp, file row 0 goes to memory row 3 and file row 3 to
        // memory row 0.
        const int row = bottomUp ? height - 1 - i : i;
        m_RowPointers[i] = base + static_cast<size_t>(row) * static_cast<size_t>(rowBytes);
    }
    // Each pass revisits all rows and adds the pixels the earlier passes left out, so the same
    // destination rows must be handed over every time.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, m_RowPointers, nullptr, static_cast<png_uint_32>(height));
    QUARN_FREE(kMemTexture, m_RowPointers);
    // Cleared before png_read_end, which can still jump; DestroyLibraryState would otherwise free
    // the table twice.
    m_RowPointers = nullptr;
    png_read_end(png, nullptr);
    DestroyLibraryState();
}

// ---------------------------------------------------------------------------
// JPEG

namespace
{
// manager must remain the first member, because JpegErrorExit casts the library's jpeg_error_mgr
// pointer back to this struct. JpegSource depends on the same layout.
struct JpegErrorManager
{
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The library's message is kept for the decoder, then control jumps back.
void JpegErrorExit(j_common_ptr info)
{
    JpegErrorManager& errors = *reinterpret_cast<JpegErrorManager*>(info->err);
    if (errors.message[0] == '\0')
        (*info->err->format_message)(info, errors.message);
    longjmp(errors.jump, 1);
}

// Warnings (a truncated stream among them) are not printed.
void JpegOutputMessage(j_common_ptr)
{
}

struct JpegSource
{
    jpeg_source_mgr manager;
    ImageDecoder::ReadFunction read;
    void* userData;
    JOCTET* buffer;
};

void JpegInitSource(j_decompress_ptr)
{
}

void JpegTermSource(j_decompress_ptr)
{
}

// Up to 65,536 bytes; when fewer arrive an end-of-image marker follows
// them, so input that runs out always ends the stream.
boolean JpegFillInputBuffer(j_decompress_ptr info)
{
    // The reader must deliver full chunks until its input ends, since any shorter count is taken
    // as the end. If 100 bytes arrive, the marker goes to positions 100 and 101 and the count
    // becomes 102. A count above the request is treated as no data.
    JpegSource& source = *reinterpret_cast<JpegSource*>(info->src);
    size_t count = source.read(source.userData, source.buffer, JpegDecoder::kInputChunkSize);
    if (count > JpegDecoder::kInputChunkSize)
        count = 0;
    if (count < JpegDecoder::kInputChunkSize)
    {
        source.buffer[count] = 0xFF;
        source.buffer[count + 1] = JPEG_EOI;
        count += 2;
    }
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = count;
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr info, long byteCount)
{
    if (byteCount <= 0)
        return;
    jpeg_source_mgr& manager = *info->src;
    size_t left = static_cast<size_t>(byteCount);
    // Skipping 100 bytes with 30 buffered leaves 70, refills, and moves 70 into the new chunk.
    // Even past the end of input a refill yields the two marker bytes, so the loop ends.
    while (left > manager.bytes_in_buffer)
    {
        left -= manager.bytes_in_buffer;
        JpegFillInputBuffer(info);
    }
    manager.next_input_byte += left;
    manager.bytes_in_buffer -= left;
}

// outComponents is the number of bytes per pixel, which Decode uses to check the row length. The
// JCS_EXT_ spaces come from libjpeg-turbo; those with an A write opaque alpha.
bool JpegOutputFor(TextureFormat format, J_COLOR_SPACE& outSpace, int& outComponents)
{
    switch (format)
    {
        case kTexFormatRGB24: outSpace = JCS_RGB; outComponents = 3; return true;
        case kTexFormatRGBA32: outSpace = JCS_EXT_RGBA; outComponents = 4; return true;
        case kTexFormatARGB32: outSpace = JCS_EXT_ARGB; outComponents = 4; return true;
        case kTexFormatBGR24: outSpace = JCS_EXT_BGR; outComponents = 3; return true;
        case kTexFormatBGRA32: outSpace = JCS_EXT_BGRA; outComponents = 4; return true;
        default: return false;
    }
}
}  // namespace

JpegDecoder::~JpegDecoder()
{
    DestroyLibraryState();
}

void JpegDecoder::DestroyLibraryState()
{
    jpeg_decompress_struct* info = static_cast<jpeg_decompress_struct*>(m_LibraryState[0]);
    JpegErrorManager* errors = static_cast<JpegErrorManager*>(m_LibraryState[1]);
    if (info != nullptr)
    {
        // Also frees the JpegSource and its buffer, which live in the decompressor's permanent
        // pool. It comes before the error manager is deleted because info->err points into that.
        jpeg_destroy_decompress(info);
        QUARN_DELETE(info, kMemTexture);
    }
    if (errors != nullptr)
    {
        // Rescues the library's text before its owner is deleted, so the Fail that follows cannot
        // replace it.
        SetErrorMessage(errors->message[0] != '\0' ? errors->message : nullptr);
        QUARN_DELETE(errors, kMemTexture);
    }
    m_LibraryState[0] = nullptr;
    m_LibraryState[1] = nullptr;
}

void JpegDecoder::ReadHeader()
{
    DestroyLibraryState();
    jpeg_decompress_struct* info = QUARN_NEW(jpeg_decompress_struct, kMemTexture)();
    JpegErrorManager* errors = QUARN_NEW(JpegErrorManager, kMemTexture)();
    m_LibraryState[0] = info;
    m_LibraryState[1] = errors;
    info->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = &JpegErrorExit;
    errors->manager.output_message = &JpegOutputMessage;
    // Set before jpeg_CreateDecompress, which can already report an error through JpegErrorExit.
    if (setjmp(errors->jump))
    {
        DestroyLibraryState();
        Fail(nullptr);
        return;
    }
    jpeg_CreateDecompress(info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    JpegSource* source = static_cast<JpegSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegSource)));
    // Two bytes beyond the chunk size leave room for the end marker that JpegFillInputBuffer
    // appends after a nearly full chunk.
    source->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info),
                                                                    JPOOL_PERMANENT, kInputChunkSize + 2));
    source->read = m_Read;
    source->userData = m_ReadUserData;
    source->manager.init_source = &JpegInitSource;
    source->manager.fill_input_buffer = &JpegFillInputBuffer;
    source->manager.skip_input_data = &JpegSkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &JpegTermSource;
    // An empty buffer makes the library call fill_input_buffer for its first byte, which is why
    // JpegInitSource has nothing to do.
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    info->src = &source->manager;

    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK || info->image_height == 0)
    {
        DestroyLibraryState();
        Fail("no JPEG image header");
        return;
    }
    if (!AcceptHeaderSize(info->image_width, info->image_height))
    {
        DestroyLibraryState();
        Fail("the image is larger than 16384 pixels a side or 2^26 pixels");
    }
}

void JpegDecoder::Decode(void* pixels, int rowBytes, int flags, TextureFormat format)
{
    if (m_Failed)
        return;
    jpeg_decompress_struct* info = static_cast<jpeg_decompress_struct*>(m_LibraryState[0]);
    JpegErrorManager* errors = static_cast<JpegErrorManager*>(m_LibraryState[1]);
    if (info == nullptr)
    {
        Fail("the image header was not read");
        return;
    }
    J_COLOR_SPACE space = JCS_RGB;
    int components = 0;
    if (!JpegOutputFor(format, space, components))
    {
        DestroyLibraryState();
        Fail("JPEG images decode only into RGB24, RGBA32, ARGB32, BGR24 or BGRA32");
        return;
    }
    if (pixels == nullptr || rowBytes < 0 ||
        static_cast<size_t>(rowBytes) < static_cast<size_t>(m_Width) * static_cast<size_t>(components))
    {
        DestroyLibraryState();
        Fail("the destination rows are too short for the image");
        return;
    }
    // jpeg_read_header has chosen a default output space, so ours must be set after it and before
    // jpeg_start_decompress.
    info->out_color_space = space;
    if (setjmp(errors->jump))
    {
        DestroyLibraryState();
        Fail(nullptr);
        return;
    }
    jpeg_start_decompress(info);
    // The row length was checked against the header's width and the format's component count;
    // different output dimensions could write beyond the caller's rows.
    if (info->output_width != static_cast<JDIMENSION>(m_Width) ||
        info->output_height != static_cast<JDIMENSION>(m_Height) ||
        info->output_components != ((info->out_color_space == JCS_RGB || info->out_color_space == JCS_EXT_BGR) ? 3 : 4))
    {
        DestroyLibraryState();
        Fail("unexpected JPEG output layout");
        return;
    }
    uint8_t* const base = static_cast<uint8_t*>(pixels);
    const bool bottomUp = (flags & kDecodeBottomUp) != 0;
    while (info->output_scanline < info->output_height)
    {
        const size_t i = info->output_scanline;
        const size_t row = bottomUp ? static_cast<size_t>(m_Height) - 1 - i : i;
        JSAMPROW rowPointer = base + row * static_cast<size_t>(rowBytes);
        // The library advances output_scanline itself. A call that delivers no row would leave the
        // loop condition unchanged for ever, so it ends the decode.
        if (jpeg_read_scanlines(info, &rowPointer, 1) != 1)
        {
            DestroyLibraryState();
            Fail("the JPEG stream stopped delivering scanlines");
            return;
        }
    }
    jpeg_finish_decompress(info);
    DestroyLibraryState();
}
