// Block compression as the archive reader and writer see it: a kind number
// stored in the archive's flags, and the compressor / decompressor objects a
// kind maps to. The objects keep no data of their own, so one object may
// serve several threads at once; everything a streamed decode needs lives in
// the state object its caller keeps (one caller at a time per state).
//
// Every operation reports failure as false and logs nothing: the archive code
// turns a false into its own result codes and messages.
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

// Compression kind of an archive block or of the blocks info (6 bits of the
// archive flags). Values above kCompressionLz4HC may be read from a file and
// map to no implementation.
enum CompressionKind : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
};

class ICompressor
{
public:
    virtual ~ICompressor() {}

    virtual CompressionKind GetCompressionType() const = 0;
    // Worst-case output size for an input of inputSize bytes; 0 when the
    // input is too large for the codec.
    virtual uint32_t GetMaxCompressedSize(uint32_t inputSize) const = 0;
    // outputSize holds the output capacity on entry and the compressed length
    // on success.
    virtual bool Compress(const void* input, uint32_t inputSize, void* output, uint32_t& outputSize, int level) const = 0;

    // Streamed compression. input may be null (nothing more to add); the
    // sizes hold the available bytes / room on entry and the bytes consumed /
    // produced on return.
    virtual bool CreateStreamState(void*& state, int level) const = 0;
    virtual void FreeStreamState(void* state) const = 0;
    virtual bool CompressStream(void* state, const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize, bool isFinal) const = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() {}

    virtual CompressionKind GetCompressionType() const = 0;
    // inputSize holds the input length on entry (and, where the codec can
    // tell, the bytes consumed on return); outputSize the output capacity on
    // entry and the decoded length on success.
    virtual bool Decompress(const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize) const = 0;

    // Streamed decompression. CreateStreamState makes a state when state is
    // null and resets the one given otherwise, so a cache entry can reuse its
    // state for the next stream. DecompressStream reports the bytes consumed
    // and produced through the sizes; isFinal says the output room given
    // reaches the end of the stream.
    virtual bool CreateStreamState(void*& state) const = 0;
    virtual void FreeStreamState(void* state) const = 0;
    virtual bool DecompressStream(void* state, const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize, bool isFinal) const = 0;
};

// LZ4 block format (kind 2); no streamed compression.
class Lz4Compressor : public ICompressor
{
public:
    CompressionKind GetCompressionType() const override;
    uint32_t GetMaxCompressedSize(uint32_t inputSize) const override;
    bool Compress(const void* input, uint32_t inputSize, void* output, uint32_t& outputSize, int level) const override;
    bool CreateStreamState(void*& state, int level) const override;
    void FreeStreamState(void* state) const override;
    bool CompressStream(void* state, const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize, bool isFinal) const override;
};

// LZ4 blocks (kinds 2 and 3: the high-compression kind shares the block
// format); no streamed decompression.
class Lz4Decompressor : public IDecompressor
{
public:
    CompressionKind GetCompressionType() const override;
    bool Decompress(const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize) const override;
    bool CreateStreamState(void*& state) const override;
    void FreeStreamState(void* state) const override;
    bool DecompressStream(void* state, const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize, bool isFinal) const override;
};

// LZMA (kind 1): 5 property bytes (lc/lp/pb byte, 32-bit dictionary size),
// then the coded data, with no length field.
class LzmaDecompressor : public IDecompressor
{
public:
    CompressionKind GetCompressionType() const override;
    bool Decompress(const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize) const override;
    bool CreateStreamState(void*& state) const override;
    void FreeStreamState(void* state) const override;
    bool DecompressStream(void* state, const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize, bool isFinal) const override;
};

// The most bytes that compressedSize stored bytes of the kind can decode to;
// a block or blocks info that claims more is damaged, and its claim must not
// size a buffer. LZ4 gains at most 255 bytes per input byte. LZMA codes at
// most 273 bytes per match with no fewer than 14 range-coded bits, each of
// which narrows the range by at least 2017/2048, so one input byte carries
// at most about 7100 output bytes, plus what the 4 code bytes every stream
// starts with can carry. Kind 0 decodes to itself; unknown kinds are not
// bounded here (they have no decoder).
uint64_t GetMaxDecompressedSize(CompressionKind kind, uint64_t compressedSize);

// Lowers the dictionary size stored in 5 LZMA property bytes to limit when it
// is larger. A stream that yields at most limit bytes never refers further
// back than that, so it decodes the same with the smaller dictionary, and a
// damaged header cannot make the decoder allocate gigabytes.
void LimitLzmaDictionarySize(uint8_t* properties, uint32_t limit);

// Only kCompressionLz4 has a compressor; null for every other kind.
ICompressor* CreateCompressor(CompressionKind kind, MemoryLabel label);
// kCompressionLzma gives an LzmaDecompressor, kCompressionLz4 and
// kCompressionLz4HC an Lz4Decompressor; null for every other kind. Free the
// object with QUARN_DELETE under the label given here.
IDecompressor* CreateDecompressor(CompressionKind kind, MemoryLabel label);
