/*
 * Packs and unpacks whole memory blocks with the LZ4 library. The caller passes the output
 * capacity in outputSize and gets back the number of bytes written, or 0 when the library call
 * fails. Streaming is declined: creating a stream state and both stream calls return false.
 */
#include "Runtime/Files/Archive/Compression.h"

#include <lz4.h>

namespace
{
// The LZ4 library counts sizes in int.
const uint32_t kLz4MaxInputSize = 0x7E000000u;
const uint32_t kLz4CompressSizeLimit = 2147483647u;
const uint32_t kLz4DecompressSizeLimit = 0x7FFFFFFEu;
}

CompressionKind Lz4Compressor::GetCompressionType() const
{
    return kCompressionLz4;
}

uint32_t Lz4Compressor::GetMaxCompressedSize(uint32_t inputSize) const
{
    if (inputSize > kLz4MaxInputSize)
        return 0;
    // Worst case for data that does not shrink: 1000 bytes need 1000 + 3 + 16 = 1019. The check
    // above keeps the sum within 32 bits.
    return inputSize + inputSize / 255 + 16;
}

bool Lz4Compressor::Compress(const void* input, uint32_t inputSize, void* output, uint32_t& outputSize, int level) const
{
    // Both sizes are cast to int below, where a larger value would turn negative. A refusal here
    // leaves outputSize as the caller set it.
    if (inputSize >= kLz4CompressSizeLimit || outputSize >= kLz4CompressSizeLimit)
        return false;
    // The level does not apply: archives use the fast block coder only.
    const int written = LZ4_compress_default(static_cast<const char*>(input), static_cast<char*>(output),
                                             static_cast<int>(inputSize), static_cast<int>(outputSize));
    outputSize = written > 0 ? static_cast<uint32_t>(written) : 0;
    return written > 0;
}

bool Lz4Compressor::CreateStreamState(void*& state, int level) const
{
    return false;
}

void Lz4Compressor::FreeStreamState(void* state) const
{
}

bool Lz4Compressor::CompressStream(void* state, const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize, bool isFinal) const
{
    return false;
}

CompressionKind Lz4Decompressor::GetCompressionType() const
{
    return kCompressionLz4;
}

bool Lz4Decompressor::Decompress(const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize) const
{
    if (inputSize > kLz4DecompressSizeLimit || outputSize > kLz4DecompressSizeLimit)
        return false;
    // The safe decoder never reads past the input nor writes past the
    // capacity, so corrupt or truncated blocks come back as an error.
    const int decoded = LZ4_decompress_safe(static_cast<const char*>(input), static_cast<char*>(output),
                                            static_cast<int>(inputSize), static_cast<int>(outputSize));
    // Errors come back negative and must not be cast to an unsigned size. A block that yields zero
    // bytes also counts as failure, and inputSize stays unchanged.
    outputSize = decoded > 0 ? static_cast<uint32_t>(decoded) : 0;
    return decoded > 0;
}

bool Lz4Decompressor::CreateStreamState(void*& state) const
{
    return false;
}

void Lz4Decompressor::FreeStreamState(void* state) const
{
}

bool Lz4Decompressor::DecompressStream(void* state, const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize, bool isFinal) const
{
    return false;
}
