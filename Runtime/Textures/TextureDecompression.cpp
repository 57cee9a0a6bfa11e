/*
 * Decodes compressed texture images on the CPU for a device that lacks their format.
 * NeedsSoftwareDecompression decides from the capabilities record, PrintDecompressionWarning tells
 * the console, and the decompress functions check pointers and sizes before they hand the blocks
 * to the decoders in texturedecoders. DecoderFor is the one choice behind the size query, the
 * decoder query and the native decode, so these agree on the formats they cover. DXT stays outside
 * that choice and is decoded by DecompressTextureImage alone.
 */
#include "Runtime/Textures/TextureDecompression.h"

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/CompressedTextureDecoders.h"

namespace
{
enum DecoderKind
{
    kDecoderNone,
    kDecoderETC,
    kDecoderPVRTC,
    kDecoderASTC,
};

DecoderKind DecoderFor(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatETC_RGB4:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1:
        case kTexFormatETC2_RGBA8:
            return kDecoderETC;
        case kTexFormatPVRTC_RGB2:
        case kTexFormatPVRTC_RGBA2:
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4:
            return kDecoderPVRTC;
        // Whatever is not ETC or PVRTC is asked for its ASTC block size, which is 0 outside 48-59:
        // format 50 gives 6 and so kDecoderASTC, format 10 gives 0 and so kDecoderNone.
        default:
            return GetASTCBlockSize(format) != 0 ? kDecoderASTC : kDecoderNone;
    }
}
}  // namespace

bool NeedsSoftwareDecompression(TextureFormat format)
{
    // Three ranges with gaps between them, so this depends on the order of the enum values. A true
    // answer does not promise a decoder: Crunch, ATC and EAC pass here while HasSoftwareDecoder
    // refuses them.
    const bool decodable = (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
                           (format >= kTexFormatDXT1Crunched && format <= kTexFormatATC_RGBA8) ||
                           (format >= kTexFormatEAC_R && format <= kTexFormatASTC_RGBA_12x12);
    // Must come before the table lookup below, since format is used there as an index and may be
    // negative or as large as kTexFormatABGR32.
    if (!decodable)
        return false;
    return !GetGraphicsCapabilities().supportsTextureFormat[format];
}

void PrintDecompressionWarning(TextureFormat format)
{
    // Stays null for a format of no known family, such as 60, and then the number is printed
    // instead.
    const char* family = nullptr;
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        family = "DXT";
    else if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        family = "PVRTC";
    else if (format == kTexFormatETC_RGB4)
        family = "ETC";
    else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        family = "ATC";
    else if (format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED)
        family = "EAC";
    else if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        family = "ETC2";
    else if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        family = "ASTC";
    else if (format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched)
        family = "Crunch";

    if (family != nullptr)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

bool HasSoftwareDecoder(TextureFormat format)
{
    return DecoderFor(format) != kDecoderNone;
}

size_t GetSoftwareDecodeSourceSize(TextureFormat format, int width, int height)
{
    switch (DecoderFor(format))
    {
        case kDecoderETC: return texturedecoders::ETCImageBytes(format, width, height);
        case kDecoderPVRTC: return texturedecoders::PVRTCImageBytes(format, width, height);
        case kDecoderASTC: return texturedecoders::ASTCImageBytes(format, width, height);
        default: return 0;
    }
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* source,
                                   size_t sourceSize, int destinationWidth, int destinationHeight, void* destination)
{
    const DecoderKind kind = DecoderFor(format);
    if (kind == kDecoderNone || source == nullptr || destination == nullptr)
        return false;
    if (width <= 0 || height <= 0 || destinationWidth < width || destinationHeight < height)
        return false;
    // The size query needs a positive width and height, so it runs after the checks above. A 5 x 3
    // ETC_RGB4 image takes 2 x 1 blocks of 8 bytes, so 15 bytes are refused and 16 accepted.
    if (sourceSize < GetSoftwareDecodeSourceSize(format, width, height))
        return false;

    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    switch (kind)
    {
        case kDecoderETC:
            // ETC also takes the destination height, because an edge block can reach past the
            // image and has to be cut off at the destination's last row.
            texturedecoders::DecodeETCImage(format, width, height, in, destinationWidth, destinationHeight, out);
            return true;
        case kDecoderPVRTC:
            texturedecoders::DecodePVRTCImage(format, width, height, in, destinationWidth, out);
            return true;
        case kDecoderASTC:
            // Only this branch passes on the decoder's own answer; the other two report true once
            // the checks have passed.
            return texturedecoders::DecodeASTCImage(format, width, height, in, destinationWidth, destinationHeight, out);
        default:
            return false;
    }
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, size_t sourceSize,
                                   const void* source, int destinationWidth, int destinationHeight, void* destination)
{
    return DecompressNativeTextureFormat(format, width, height, source, sourceSize, destinationWidth,
                                         destinationHeight, destination);
}

bool DecompressTextureImage(TextureFormat format, int width, int height, const void* source, size_t sourceSize,
                            int destinationWidth, int destinationHeight, void* destination)
{
    // DXT has no DecoderKind, so it needs its own path with the same checks repeated below.
    if (format != kTexFormatDXT1 && format != kTexFormatDXT3 && format != kTexFormatDXT5)
        return DecompressNativeTextureFormat(format, width, height, source, sourceSize, destinationWidth,
                                             destinationHeight, destination);
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destinationWidth < width ||
        destinationHeight < height)
        return false;
    if (sourceSize < texturedecoders::DXTImageBytes(format, width, height))
        return false;
    texturedecoders::DecodeDXTImage(format, width, height, static_cast<const uint8_t*>(source), destinationWidth,
                                    static_cast<uint8_t*>(destination));
    return true;
}

void ReportAstcInternalError(const char* file, int line)
{
    PrintConsole("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}
