/*
 * Encodes an image as PNG bytes appended to a caller's array. The public functions check the
 * arguments and convert the pixels to RGB24 or RGBA32 if needed; WritePNG then drives libpng,
 * which hands its output to AppendPNGBytes piece by piece. A libpng error jumps back into
 * WritePNG, so objects with destructors stay in the calling function.
 */
#include "Runtime/Textures/ImagePNGEncoding.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "Runtime/Textures/Image.h"

namespace
{
// libpng reports errors by a long jump to the encoder's target; the encoder
// says what failed, so libpng's own texts are not printed.
void SilentPNGError(png_structp png, png_const_charp)
{
    // libpng requires that an error handler does not return; this lands at the setjmp in WritePNG.
    png_longjmp(png, 1);
}

void SilentPNGWarning(png_structp, png_const_charp)
{
}

void AppendPNGBytes(png_structp png, png_bytep bytes, png_size_t count)
{
    dynamic_array<uint8_t>& out = *static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png));
    const size_t oldSize = out.size();
    const size_t needed = oldSize + count;
    if (needed > out.capacity())
    {
        // Growing by half keeps many small appends cheap: from capacity 4096, a need of 5000
        // reserves 6144, while a need of 10000 reserves just that.
        const size_t grown = out.capacity() + out.capacity() / 2;
        out.reserve(needed > grown ? needed : grown);
    }
    out.resize_uninitialized(needed);
    std::memcpy(out.data() + oldSize, bytes, count);
}

void FlushPNGBytes(png_structp)
{
}

// The libpng part, kept free of objects with destructors: an error long-jumps
// out of it. The rows are read from `image`, whose format is RGB24 or RGBA32.
bool WritePNG(const ImageRef& image, dynamic_array<uint8_t>& out, int zlibLevel)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &SilentPNGError, &SilentPNGWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Set before the first writing call, since errors jump here. png and info are not assigned
    // between this point and a jump, so both still hold valid values for the cleanup. Bytes
    // appended before the error stay in out.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &AppendPNGBytes, &FlushPNGBytes);
    png_set_compression_level(png, zlibLevel);
    const int colorType = image.GetFormat() == kTexFormatRGBA32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()),
                 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = image.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, image.GetRowPtr(row));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool EncodeImageToPNG(const ImageRef& image, dynamic_array<uint8_t>& out)
{
    return EncodeImageToPNGAtLevel(image, out, 1);
}

bool EncodeImageToPNGAtLevel(const ImageRef& image, dynamic_array<uint8_t>& out, int zlibLevel)
{
    if (zlibLevel < 0 || zlibLevel > 9)
        return false;
    if (image.GetImageData() == nullptr)
        return false;
    const TextureFormat pngFormat = TextureFormatHasAlpha(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    // Declared outside the branch because rows may point to it until WritePNG returns.
    ImageBuffer converted;
    const ImageRef* rows = &image;
    if (image.GetFormat() != pngFormat)
    {
        converted.Reformat(image.GetWidth(), image.GetHeight(), pngFormat, true);
        if (converted.GetImageData() == nullptr)
            return false;
        converted.ConvertInto(image, kImageBlitCopy);
        rows = &converted;
    }
    out.reserve(4096);
    return WritePNG(*rows, out, zlibLevel) && !out.empty();
}
