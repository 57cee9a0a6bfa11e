#include "Runtime/Files/Archive/Compression.h"

#include "Runtime/Core/Memory/MemoryManager.h"

ICompressor* CreateCompressor(CompressionKind kind, MemoryLabel label)
{
    // The high-compression LZ4 kind and LZMA are only ever read by the
    // engine; archives are written with plain LZ4 or not compressed at all.
    if (kind == kCompressionLz4)
        return QUARN_NEW(Lz4Compressor, label)();
    return nullptr;
}

IDecompressor* CreateDecompressor(CompressionKind kind, MemoryLabel label)
{
    switch (kind)
    {
        case kCompressionLzma:
            return QUARN_NEW(LzmaDecompressor, label)();
        case kCompressionLz4:
        case kCompressionLz4HC:
            return QUARN_NEW(Lz4Decompressor, label)();
        default:
            return nullptr;
    }
}
