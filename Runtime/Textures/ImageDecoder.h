// Decoders of encoded images: PNG through libpng and JPEG through
// libjpeg-turbo, behind one interface. A decoder reads its input through a
// read function; giving it the source reads the header, after which the
// width and height are known, and one call to Decode writes the pixels
// straight into memory the caller owns, in one of a few 8-bit formats, top
// row first or (kDecodeBottomUp) last.
//
// The input is untrusted: every failure, a library error included, ends in
// the failed flag with width and height 0, and the library state is freed.
// Headers wider or taller than kMaxDecodedImageSide or with more than
// kMaxDecodedImagePixels pixels are refused before any pixel memory is
// taken. The decoders log nothing; GetErrorMessage says what went wrong.
//
// A decoder belongs to one thread at a time; different decoders may run on
// different threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

// Copies from a byte range: min(requested, left) bytes each read.
struct MemoryImageSource
{
    const uint8_t* next = nullptr;
    size_t left = 0;

    static size_t Read(void* userData, void* destination, size_t byteCount);
};

class ImageDecoder
{
public:
    // Bytes delivered into `destination`, at most `byteCount`; 0 at the end.
    typedef size_t (*ReadFunction)(void* userData, void* destination, size_t byteCount);

    enum : int
    {
        // Decode flag: the image's top row lands in the last row of memory.
        kDecodeBottomUp = 1 << 0,
    };
    enum : int32_t
    {
        kMaxDecodedImageSide = 16384,
        kMaxDecodedImagePixels = 1 << 26,
    };

    ImageDecoder();
    virtual ~ImageDecoder();
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the source and reads the header.
    virtual void SetSource(void* userData, ReadFunction read);
    // Creates the library state and reads the header (width and height).
    virtual void ReadHeader() = 0;
    // Decodes the whole image into `pixels` (first row), rows `rowBytes`
    // apart, in `format`. Nothing once failed; a format the decoder does not
    // write, or rows too short for the image, fail without writing.
    virtual void Decode(void* pixels, int rowBytes, int flags, TextureFormat format) = 0;

    // Decodes from memory: a null pointer fails before any library call;
    // otherwise the header is read from the bytes (which must outlive the
    // decoder's use).
    void SetSourceMemory(const void* bytes, size_t length);

    bool IsFailed() const { return m_Failed; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // Why the decoder failed ("" when it did not, or said nothing).
    const char* GetErrorMessage() const { return m_ErrorMessage; }

    // The decoder's read function, for library callbacks that hold only a
    // pointer to the decoder.
    static size_t ReadFromSource(void* decoder, void* destination, size_t byteCount)
    {
        ImageDecoder& self = *static_cast<ImageDecoder*>(decoder);
        return self.m_Read(self.m_ReadUserData, destination, byteCount);
    }

protected:
    // failed = true, size 0, and the message kept (the first one wins).
    void Fail(const char* message);
    void SetErrorMessage(const char* message);
    // The header's size checked against the budget; false fails.
    bool AcceptHeaderSize(uint32_t width, uint32_t height);

    bool m_Failed;
    int32_t m_Width;
    int32_t m_Height;
    void* m_ReadUserData;
    ReadFunction m_Read;
    MemoryImageSource m_MemorySource;
    void* m_LibraryState[2];
    char m_ErrorMessage[200];
};

// PNG into RGBA32, ARGB32 or BGRA32: 16-bit channels stripped, palettes,
// low-bit grey and transparency chunks expanded, grey turned into RGB, alpha
// 0xFF added where the image has none, gamma corrected (screen gamma 2.0)
// only when the file has a gamma chunk, interlacing handled.
class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() : m_StrictCRC(true), m_RowPointers(nullptr) {}
    ~PngDecoder() override;

    void ReadHeader() override;
    void Decode(void* pixels, int rowBytes, int flags, TextureFormat format) override;

    // Set (the default): a chunk with a wrong CRC is an error. Clear: CRC
    // errors are ignored and the data used.
    void SetStrictCRC(bool strict) { m_StrictCRC = strict; }
    bool GetStrictCRC() const { return m_StrictCRC; }

private:
    void DestroyLibraryState();
    bool ConfigureTransforms(TextureFormat format);

    bool m_StrictCRC;
    uint8_t** m_RowPointers;
};

// JPEG into RGB24, RGBA32, ARGB32, BGR24 or BGRA32 (alpha 0xFF). Input is
// read in 65,536-byte chunks; input that runs out ends in an end-of-image
// marker, so a truncated file decodes what it holds.
class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder() = default;
    ~JpegDecoder() override;

    void ReadHeader() override;
    void Decode(void* pixels, int rowBytes, int flags, TextureFormat format) override;

    enum : size_t
    {
        kInputChunkSize = 65536,
    };

private:
    void DestroyLibraryState();
};
