/*
 * Maps a compression kind to a newly allocated codec object, or to null, and bounds the sizes that
 * stored data may claim so that they cannot drive huge allocations.
 */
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

uint64_t GetMaxDecompressedSize(CompressionKind kind, uint64_t compressedSize)
{
    const uint64_t kUnbounded = ~uint64_t(0);
    // Beyond 2^40 stored bytes no bound is worked out; up to there the largest product, about 2^40
    // * 8192 = 2^53, cannot overflow.
    if (compressedSize > (uint64_t(1) << 40))
        return kUnbounded;
    switch (kind)
    {
        case kCompressionNone:
            return compressedSize;
        case kCompressionLzma:
            return (compressedSize + 8) * 8192;
        case kCompressionLz4:
        case kCompressionLz4HC:
            return compressedSize * 256 + 1024;
        default:
            return kUnbounded;
    }
}

void LimitLzmaDictionarySize(uint8_t* properties, uint32_t limit)
{
    uint32_t dictionary = 0;
    // The size is little-endian in bytes 1 to 4, after the lc/lp/pb byte, which stays untouched. A
    // limit of 40000 is written as 40 9C 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        dictionary |= uint32_t(properties[1 + i]) << (8 * i);
    if (dictionary <= limit)
        return;
    for (int i = 0; i < 4; ++i)
        properties[1 + i] = uint8_t(limit >> (8 * i));
}
