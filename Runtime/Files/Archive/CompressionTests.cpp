/*
 * Checks the LZ4 and LZMA codecs against liblz4 and liblzma. LZ4 blocks come from Lz4Compress or
 * the library's high-compression call, and LZMA streams from LzmaEncode, since the factory offers
 * no LZMA compressor. One-call decodes get exact, spare or short buffers; whole streams go through
 * LzmaDecodeInPieces with a state that the test makes, resets and frees. The calls take their
 * sizes by reference and may change them, so a size is normally stored afresh before it is used
 * again. Damaged input may fail or decode to something else, but must stay within the room given.
 */
#include "Runtime/Files/Archive/Compression.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Testing/ArchiveTestData.h"

#include <gtest/gtest.h>

#include <lz4hc.h>
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
    using archivetest::Bytes;

    using archivetest::RandomBytes;

    // The seed each test of this file was written against.
    Bytes CompressionTextBytes(size_t size)
    {
        return archivetest::TextLikeBytes(size, 7);
    }

    Bytes Lz4Compress(const Bytes& input)
    {
        Lz4Compressor compressor;
        Bytes output(compressor.GetMaxCompressedSize(static_cast<uint32_t>(input.size())));
        // Goes in as the capacity, here the worst case so that Compress cannot run out of room,
        // and comes back as the compressed length.
        uint32_t outputSize = static_cast<uint32_t>(output.size());
        EXPECT_TRUE(compressor.Compress(input.data(), static_cast<uint32_t>(input.size()), output.data(), outputSize, 0));
        output.resize(outputSize);
        return output;
    }

    // An LZMA stream as archives store it: liblzma's "lzma alone" form is the
    // 5 property bytes, an 8-byte length (unknown: the stream has an end
    // mark) and the coded data; the length field is dropped.
    Bytes LzmaEncode(const Bytes& input, uint32_t dictionarySize = 1u << 20)
    {
        lzma_options_lzma options;
        // The library returns true when it cannot set up the preset, hence the inverted check.
        EXPECT_FALSE(lzma_lzma_preset(&options, 6));
        options.dict_size = dictionarySize;
        lzma_stream stream = LZMA_STREAM_INIT;
        EXPECT_EQ(LZMA_OK, lzma_alone_encoder(&stream, &options));
        // Half as much again plus 1024 bytes leaves room for noise, which LZMA cannot shrink, so a
        // single lzma_code call can finish the stream.
        Bytes output(input.size() + input.size() / 2 + 1024);
        stream.next_in = input.data();
        stream.avail_in = input.size();
        stream.next_out = output.data();
        stream.avail_out = output.size();
        EXPECT_EQ(LZMA_STREAM_END, lzma_code(&stream, LZMA_FINISH));
        output.resize(stream.total_out);
        lzma_end(&stream);
        // The header is 5 + 8 = 13 bytes. The erase below removes bytes 5 to 12 and needs them to
        // exist.
        EXPECT_GE(output.size(), 13u);
        output.erase(output.begin() + 5, output.begin() + 13);
        return output;
    }

    // Carries the label along with the pointer, because the object must be deleted under the label
    // it was created with.
    struct DecompressorDeleter
    {
        MemoryLabel label;
        void operator()(IDecompressor* d) const { QUARN_DELETE(d, label); }
    };

    // Streams a whole LZMA stream through one state in pieces of the given
    // input and output sizes, as the archive reader's block cache does.
    bool LzmaDecodeInPieces(const IDecompressor& decompressor, void* state, const Bytes& input, size_t inputPiece, size_t outputPiece, Bytes& output)
    {
        size_t inputPos = 0;
        output.clear();
        // The cap turns a decoder that makes no progress into a plain failure instead of an
        // endless loop. One output byte per call over a 100000-byte stream stays well below it.
        for (int calls = 0; calls < 1000000; ++calls)
        {
            // The first call must carry the whole properties header.
            const size_t piece = inputPos == 0 ? std::max<size_t>(inputPiece, 5) : inputPiece;
            uint32_t inputSize = static_cast<uint32_t>(std::min(piece, input.size() - inputPos));
            Bytes room(outputPiece);
            uint32_t outputSize = static_cast<uint32_t>(room.size());
            if (!decompressor.DecompressStream(state, input.data() + inputPos, inputSize, room.data(), outputSize, false))
                return false;
            // Advances by what was consumed, not by what was offered; bytes left over are offered
            // again in the next call.
            inputPos += inputSize;
            output.insert(output.end(), room.begin(), room.begin() + outputSize);
            // Used-up input is not enough to stop, because a full room may mean that more output
            // is waiting in the state. A room left partly empty shows that nothing more is to
            // come.
            if (inputPos == input.size() && outputSize < outputPiece)
                return true;
        }
        return false;
    }
}

TEST(Files_Compression, FactoriesGiveImplementationsOnlyForKindsTheyCover)
{
    struct Case { uint32_t kind; bool hasCompressor; int decompressorKind; };
    // A decompressorKind of -1 means none. Kind 3 expects 2, because LZ4HC blocks are decoded by
    // the LZ4 object, which reports its own kind. 63 is the largest value that 6 bits can hold.
    const Case cases[] = {
        { 0, false, -1 }, { 1, false, 1 }, { 2, true, 2 }, { 3, false, 2 }, { 4, false, -1 }, { 63, false, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ICompressor* compressor = CreateCompressor(static_cast<CompressionKind>(c.kind), kMemFile);
        EXPECT_EQ(c.hasCompressor, compressor != nullptr);
        if (compressor)
        {
            EXPECT_EQ(kCompressionLz4, compressor->GetCompressionType());
        }
        QUARN_DELETE(compressor, kMemFile);

        IDecompressor* decompressor = CreateDecompressor(static_cast<CompressionKind>(c.kind), kMemFile);
        EXPECT_EQ(c.decompressorKind >= 0, decompressor != nullptr);
        if (decompressor)
        {
            EXPECT_EQ(c.decompressorKind, static_cast<int>(decompressor->GetCompressionType()));
        }
        QUARN_DELETE(decompressor, kMemFile);
    }
}

TEST(Files_Compression, Lz4MaxCompressedSizeCoversLibraryBoundAndRefusesHugeInputs)
{
    Lz4Compressor compressor;
    // The bound is n + n / 255 + 16, so an empty input still gets 16 bytes and 255 gives 272.
    EXPECT_EQ(16u, compressor.GetMaxCompressedSize(0));
    EXPECT_EQ(255u + 1u + 16u, compressor.GetMaxCompressedSize(255));
    // 0x7E000000 is the largest input LZ4 takes. One byte more gives 0, which a caller must treat
    // as a refusal and not as a buffer size.
    EXPECT_EQ(0x7E000000u + 0x7E000000u / 255 + 16, compressor.GetMaxCompressedSize(0x7E000000u));
    EXPECT_EQ(0u, compressor.GetMaxCompressedSize(0x7E000001u));
    EXPECT_EQ(0u, compressor.GetMaxCompressedSize(0xFFFFFFFFu));
    // The bound must not fall below the library's own, or a buffer sized by it could be too small
    // for noise.
    for (uint32_t n : { 1u, 1000u, 65536u, 1u << 24 })
        EXPECT_GE(compressor.GetMaxCompressedSize(n), static_cast<uint32_t>(LZ4_compressBound(static_cast<int>(n)))) << n;
}

TEST(Files_Compression, Lz4RoundTripsBlocksOfEveryShape)
{
    struct Case { const char* name; Bytes data; };
    const Case cases[] = {
        { "one byte", Bytes(1, 0x5A) },
        { "incompressible", RandomBytes(100000, 1) },
        { "zeros", Bytes(1 << 20, 0) },
        { "text", CompressionTextBytes(128 * 1024) },
    };
    Lz4Decompressor decompressor;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes compressed = Lz4Compress(c.data);
        ASSERT_FALSE(compressed.empty());
        Bytes decoded(c.data.size());
        uint32_t inputSize = static_cast<uint32_t>(compressed.size());
        uint32_t outputSize = static_cast<uint32_t>(decoded.size());
        ASSERT_TRUE(decompressor.Decompress(compressed.data(), inputSize, decoded.data(), outputSize));
        EXPECT_EQ(compressed.size(), inputSize);
        EXPECT_EQ(c.data.size(), outputSize);
        EXPECT_EQ(c.data, decoded);
    }
    // A long match costs one byte for each 255 bytes it covers, so 1 MiB of zeros packs into about
    // 4100 bytes.
    EXPECT_LT(Lz4Compress(Bytes(1 << 20, 0)).size(), 8192u);
}

TEST(Files_Compression, Lz4EmptyInputMakesABlockThatDecodesToNothingAndIsRefused)
{
    // An archive never stores an empty block; a decode of one yields no
    // bytes, which the decompressor counts as failure.
    const Bytes compressed = Lz4Compress(Bytes());
    // An empty LZ4 block is a single token byte with no literals and no match.
    ASSERT_EQ(1u, compressed.size());
    Lz4Decompressor decompressor;
    Bytes decoded(16);
    uint32_t inputSize = 1, outputSize = 16;
    EXPECT_FALSE(decompressor.Decompress(compressed.data(), inputSize, decoded.data(), outputSize));
}

TEST(Files_Compression, Lz4RefusesTooSmallOutputAndOversizedArguments)
{
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;
    const Bytes data = RandomBytes(4096, 2);
    const Bytes compressed = Lz4Compress(data);

    Bytes small(100);
    // Noise does not shrink, so 4096 bytes of it cannot fit into 100.
    uint32_t outputSize = 100;
    EXPECT_FALSE(compressor.Compress(data.data(), 4096, small.data(), outputSize, 0));

    // One byte short of the decoded length: the block must be refused, not cut off.
    Bytes decoded(4095);
    uint32_t inputSize = static_cast<uint32_t>(compressed.size());
    outputSize = 4095;
    EXPECT_FALSE(decompressor.Decompress(compressed.data(), inputSize, decoded.data(), outputSize));

    // Sizes the library cannot count are refused before it sees them.
    outputSize = 2147483647u;
    // The buffers are far smaller than the sizes claimed, so the refusal has to come before a byte
    // is read or written. 0x7FFFFFFF still fits an int but already counts as too large.
    EXPECT_FALSE(compressor.Compress(data.data(), 4096, decoded.data(), outputSize, 0));
    outputSize = 4096;
    EXPECT_FALSE(compressor.Compress(data.data(), 2147483647u, decoded.data(), outputSize, 0));
    inputSize = 0x7FFFFFFFu;
    outputSize = 4095;
    EXPECT_FALSE(decompressor.Decompress(compressed.data(), inputSize, decoded.data(), outputSize));
    inputSize = static_cast<uint32_t>(compressed.size());
    outputSize = 0x7FFFFFFFu;
    EXPECT_FALSE(decompressor.Decompress(compressed.data(), inputSize, decoded.data(), outputSize));
}

TEST(Files_Compression, Lz4HasNoStreaming)
{
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;
    void* state = nullptr;
    EXPECT_FALSE(compressor.CreateStreamState(state, 0));
    EXPECT_FALSE(decompressor.CreateStreamState(state));
    // A refused call leaves the caller's pointer null, and FreeStreamState accepts null, so
    // cleanup needs no special case.
    EXPECT_EQ(nullptr, state);
    uint8_t buffer[16] = {};
    uint32_t inputSize = 16, outputSize = 16;
    EXPECT_FALSE(compressor.CompressStream(nullptr, buffer, inputSize, buffer, outputSize, true));
    EXPECT_FALSE(decompressor.DecompressStream(nullptr, buffer, inputSize, buffer, outputSize, true));
    compressor.FreeStreamState(nullptr);
    decompressor.FreeStreamState(nullptr);
}

TEST(Files_Compression, Lz4HighCompressionBlocksDecodeWithTheLz4Decompressor)
{
    const Bytes data = CompressionTextBytes(200000);
    // The library is called directly, because CreateCompressor has nothing for the
    // high-compression kind.
    Bytes compressed(LZ4_compressBound(static_cast<int>(data.size())));
    const int length = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(compressed.data()),
                                       static_cast<int>(data.size()), static_cast<int>(compressed.size()), LZ4HC_CLEVEL_MAX);
    ASSERT_GT(length, 0);

    std::unique_ptr<IDecompressor, DecompressorDeleter> decompressor(CreateDecompressor(kCompressionLz4HC, kMemFile), { kMemFile });
    ASSERT_NE(nullptr, decompressor);
    Bytes decoded(data.size());
    uint32_t inputSize = static_cast<uint32_t>(length);
    uint32_t outputSize = static_cast<uint32_t>(decoded.size());
    ASSERT_TRUE(decompressor->Decompress(compressed.data(), inputSize, decoded.data(), outputSize));
    EXPECT_EQ(data, decoded);
}

TEST(Files_Compression, Lz4TruncatedOrCorruptBlocksAreRefusedWithoutOverrun)
{
    const Bytes data = CompressionTextBytes(20000);
    const Bytes compressed = Lz4Compress(data);
    Lz4Decompressor decompressor;
    // The capacity is exact, so a decoder writing past it would show up
    // under the address sanitizer.
    for (size_t length : { size_t(0), size_t(1), compressed.size() / 2, compressed.size() - 1 })
    {
        SCOPED_TRACE(length);
        // The cut input gets a vector of its own, so that a read past the cut leaves its elements
        // too. Even one missing byte must be noticed: an LZ4 block ends in literals, and the last
        // run then comes up short.
        Bytes truncated(compressed.begin(), compressed.begin() + length);
        Bytes decoded(data.size());
        uint32_t inputSize = static_cast<uint32_t>(length);
        uint32_t outputSize = static_cast<uint32_t>(decoded.size());
        EXPECT_FALSE(decompressor.Decompress(truncated.data(), inputSize, decoded.data(), outputSize));
    }
    for (uint32_t seed = 0; seed < 64; ++seed)
    {
        const Bytes garbage = RandomBytes(256 + seed * 7, 100 + seed);
        Bytes decoded(1024);
        uint32_t inputSize = static_cast<uint32_t>(garbage.size());
        uint32_t outputSize = static_cast<uint32_t>(decoded.size());
        // Noise can happen to be a valid block, so success is allowed; what must hold is that the
        // length stays within the room.
        if (decompressor.Decompress(garbage.data(), inputSize, decoded.data(), outputSize))
        {
            EXPECT_LE(outputSize, 1024u);
        }
    }
}

TEST(Files_Compression, LzmaOneCallDecodeReportsConsumedAndProduced)
{
    const Bytes data = CompressionTextBytes(300000);
    Bytes encoded = LzmaEncode(data);
    // Bytes after the stream's end mark are not consumed.
    const size_t streamLength = encoded.size();
    encoded.insert(encoded.end(), 10, 0xEE);

    LzmaDecompressor decompressor;
    // The 100 spare bytes let the end mark, and not the capacity, stop the decode.
    Bytes decoded(data.size() + 100);
    uint32_t inputSize = static_cast<uint32_t>(encoded.size());
    uint32_t outputSize = static_cast<uint32_t>(decoded.size());
    ASSERT_TRUE(decompressor.Decompress(encoded.data(), inputSize, decoded.data(), outputSize));
    EXPECT_EQ(streamLength, inputSize);
    ASSERT_EQ(data.size(), outputSize);
    decoded.resize(outputSize);
    EXPECT_EQ(data, decoded);

    // A capacity short of the stream gives its first bytes.
    Bytes prefix(1000);
    inputSize = static_cast<uint32_t>(encoded.size());
    outputSize = 1000;
    // Succeeds even though the stream goes on: a true result with a full buffer does not show that
    // the stream ended there.
    ASSERT_TRUE(decompressor.Decompress(encoded.data(), inputSize, prefix.data(), outputSize));
    EXPECT_EQ(1000u, outputSize);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), data.begin()));
}

TEST(Files_Compression, LzmaOneCallDecodeRefusesBadInput)
{
    const Bytes data = CompressionTextBytes(50000);
    const Bytes encoded = LzmaEncode(data);
    LzmaDecompressor decompressor;
    Bytes decoded(data.size());

    // The capacity is the full decoded length for every input, so a refusal comes from the input
    // and not from a lack of room.
    auto decode = [&](const Bytes& input) {
        uint32_t inputSize = static_cast<uint32_t>(input.size());
        uint32_t outputSize = static_cast<uint32_t>(decoded.size());
        return decompressor.Decompress(input.data(), inputSize, decoded.data(), outputSize);
    };
    EXPECT_FALSE(decode(Bytes(encoded.begin(), encoded.begin() + 4))) << "shorter than the properties";
    EXPECT_FALSE(decode(Bytes(encoded.begin(), encoded.begin() + encoded.size() / 2))) << "truncated";
    Bytes badProperties = encoded;
    // The byte encodes (pb * 5 + lp) * 9 + lc, which is at most (4 * 5 + 4) * 9 + 8 = 224, so 225
    // is the first invalid value.
    badProperties[0] = 225; // lc/lp/pb beyond 9 * 5 * 5
    EXPECT_FALSE(decode(badProperties));
    for (uint32_t seed = 0; seed < 32; ++seed)
    {
        Bytes garbage = RandomBytes(2000, 300 + seed);
        // Valid properties in front get the noise past the header check and into the decoder
        // proper.
        std::copy(encoded.begin(), encoded.begin() + 5, garbage.begin());
        decode(garbage); // any answer, but no crash or overrun
    }
}

TEST(Files_Compression, LzmaStreamDecodesInPiecesAndStateCanBeReused)
{
    const Bytes data = CompressionTextBytes(100000);
    const Bytes encoded = LzmaEncode(data);
    LzmaDecompressor decompressor;
    void* state = nullptr;
    ASSERT_TRUE(decompressor.CreateStreamState(state));
    ASSERT_NE(nullptr, state);

    // The pairs cover small uneven pieces, single input bytes, everything in one call, and a
    // single byte of room per call.
    struct Pieces { size_t input; size_t output; };
    for (const Pieces& p : { Pieces{ 7, 333 }, Pieces{ 1, 4096 }, Pieces{ encoded.size(), 1 << 20 }, Pieces{ 4096, 1 } })
    {
        SCOPED_TRACE(testing::Message() << p.input << "/" << p.output);
        // Resetting a used state starts a new stream.
        ASSERT_TRUE(decompressor.CreateStreamState(state));
        Bytes decoded;
        ASSERT_TRUE(LzmaDecodeInPieces(decompressor, state, encoded, p.input, p.output, decoded));
        EXPECT_EQ(data, decoded);
    }
    decompressor.FreeStreamState(state);
    decompressor.FreeStreamState(nullptr);
}

TEST(Files_Compression, LzmaStreamFirstCallNeedsTheFivePropertyBytes)
{
    const Bytes encoded = LzmaEncode(CompressionTextBytes(1000));
    LzmaDecompressor decompressor;
    Bytes room(64);

    uint32_t inputSize = 3, outputSize = 64;
    EXPECT_FALSE(decompressor.DecompressStream(nullptr, encoded.data(), inputSize, room.data(), outputSize, false));

    void* state = nullptr;
    ASSERT_TRUE(decompressor.CreateStreamState(state));
    EXPECT_FALSE(decompressor.DecompressStream(state, encoded.data(), inputSize, room.data(), outputSize, false));

    // The short call above did not spoil the state: given all 5 bytes it accepts them, consumes
    // exactly those and has nothing to produce yet.
    inputSize = 5;
    outputSize = 64;
    ASSERT_TRUE(decompressor.DecompressStream(state, encoded.data(), inputSize, room.data(), outputSize, false));
    EXPECT_EQ(5u, inputSize);
    EXPECT_EQ(0u, outputSize);
    decompressor.FreeStreamState(state);

    // Properties the decoder cannot use fail the first call.
    Bytes badProperties = encoded;
    badProperties[0] = 255;
    state = nullptr;
    ASSERT_TRUE(decompressor.CreateStreamState(state));
    inputSize = static_cast<uint32_t>(badProperties.size());
    outputSize = 64;
    EXPECT_FALSE(decompressor.DecompressStream(state, badProperties.data(), inputSize, room.data(), outputSize, false));
    // The state still belongs to the caller after a failed call and has to be freed.
    decompressor.FreeStreamState(state);
}

TEST(Files_Compression, LzmaStreamFinalFlagRequiresTheStreamEndWithinTheRoom)
{
    const Bytes data = CompressionTextBytes(20000);
    const Bytes encoded = LzmaEncode(data);
    LzmaDecompressor decompressor;
    void* state = nullptr;

    // Room for the whole stream: the end mark is reached.
    ASSERT_TRUE(decompressor.CreateStreamState(state));
    // Exactly the decoded length: the decoder must still read the end mark once the room is full,
    // or the final flag would fail the call.
    Bytes decoded(data.size());
    uint32_t inputSize = static_cast<uint32_t>(encoded.size());
    uint32_t outputSize = static_cast<uint32_t>(decoded.size());
    ASSERT_TRUE(decompressor.DecompressStream(state, encoded.data(), inputSize, decoded.data(), outputSize, true));
    EXPECT_EQ(encoded.size(), inputSize);
    EXPECT_EQ(data, decoded);

    // Room short of the end with the final flag is a data error; without the
    // flag it is a partial decode.
    ASSERT_TRUE(decompressor.CreateStreamState(state));
    inputSize = static_cast<uint32_t>(encoded.size());
    outputSize = 1000;
    EXPECT_FALSE(decompressor.DecompressStream(state, encoded.data(), inputSize, decoded.data(), outputSize, true));
    // The failed call leaves the state partway through a stream, so it has to be reset before the
    // next one.
    ASSERT_TRUE(decompressor.CreateStreamState(state));
    inputSize = static_cast<uint32_t>(encoded.size());
    outputSize = 1000;
    EXPECT_TRUE(decompressor.DecompressStream(state, encoded.data(), inputSize, decoded.data(), outputSize, false));
    EXPECT_EQ(1000u, outputSize);
    EXPECT_LT(inputSize, encoded.size());

    // A corrupt stream fed piecewise fails at some call, never crashes.
    Bytes corrupt = encoded;
    // Starting at byte 40 spares the properties, so the damage is met in the coded data and not in
    // the header check.
    for (size_t i = 40; i < corrupt.size(); i += 97)
        corrupt[i] ^= 0x5A;
    ASSERT_TRUE(decompressor.CreateStreamState(state));
    Bytes out;
    if (LzmaDecodeInPieces(decompressor, state, corrupt, 64, 512, out))
    {
        // The stream carries no checksum, so the decoder may get through the damage unnoticed, but
        // the output cannot then be right.
        EXPECT_NE(data, out);
    }
    decompressor.FreeStreamState(state);
}

TEST(Files_Compression, ClaimedSizesAreBoundedByWhatTheCodecsCanExpandTo)
{
    // The most compressible input there is, at the strongest settings: the
    // decoded size stays within the bound of its stored size.
    const Bytes zeros(8u << 20, 0);
    {
        lzma_options_lzma options;
        ASSERT_FALSE(lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME));
        lzma_stream stream = LZMA_STREAM_INIT;
        ASSERT_EQ(LZMA_OK, lzma_alone_encoder(&stream, &options));
        Bytes output(1u << 20);
        stream.next_in = zeros.data();
        stream.avail_in = zeros.size();
        stream.next_out = output.data();
        stream.avail_out = output.size();
        ASSERT_EQ(LZMA_STREAM_END, lzma_code(&stream, LZMA_FINISH));
        const uint64_t stored = stream.total_out - 8;  // without the length field
        lzma_end(&stream);
        // The bound is (stored + 8) * 8192, and the two checks together pin it from 8 MiB to just
        // under 16 MiB.
        EXPECT_LE(zeros.size(), GetMaxDecompressedSize(kCompressionLzma, stored));
        EXPECT_GT(zeros.size() * 2, GetMaxDecompressedSize(kCompressionLzma, stored)) << "the bound is not loose";
    }
    {
        // Zeros gain just under 255 to 1 in LZ4, so a bound of 256 to 1 plus 1024 holds with
        // little to spare.
        const Bytes packed = Lz4Compress(zeros);
        EXPECT_LE(zeros.size(), GetMaxDecompressedSize(kCompressionLz4, packed.size()));
        EXPECT_LE(zeros.size(), GetMaxDecompressedSize(kCompressionLz4HC, packed.size()));
    }
    // A few dozen bytes cannot claim gigabytes.
    EXPECT_LT(GetMaxDecompressedSize(kCompressionLzma, 123), 2u << 20);
    // 123 * 256 + 1024 = 32512, below 65536. The LZMA line above works out as (123 + 8) * 8192 =
    // 1073152, below 2097152.
    EXPECT_LT(GetMaxDecompressedSize(kCompressionLz4, 123), 64u << 10);
    EXPECT_EQ(123u, GetMaxDecompressedSize(kCompressionNone, 123));
}

TEST(Files_Compression, LzmaStreamDecodesWithItsDictionaryLimitedToTheOutput)
{
    const Bytes input = CompressionTextBytes(40000);
    Bytes encoded = LzmaEncode(input);
    // A damaged header asks for 4 GiB.
    for (int i = 1; i < 5; ++i)
        encoded[i] = 0xFF;
    // 40000 is 0x9C40, so the four bytes become 40 9C 00 00 in hex. No match can reach back
    // further than the 40000 bytes of output, so the stream still decodes in full.
    LimitLzmaDictionarySize(encoded.data(), static_cast<uint32_t>(input.size()));
    EXPECT_EQ(static_cast<uint32_t>(input.size()),
              uint32_t(encoded[1]) | uint32_t(encoded[2]) << 8 | uint32_t(encoded[3]) << 16 | uint32_t(encoded[4]) << 24);

    LzmaDecompressor decompressor;
    void* state = nullptr;
    ASSERT_TRUE(decompressor.CreateStreamState(state));
    Bytes output;
    EXPECT_TRUE(LzmaDecodeInPieces(decompressor, state, encoded, 1000, 3000, output));
    EXPECT_TRUE(output == input);
    decompressor.FreeStreamState(state);

    // A smaller dictionary than the limit is kept.
    Bytes small = LzmaEncode(input);
    const Bytes before = small;
    // The limit is an upper bound and not a value to set: the 1 MiB in the header stays.
    LimitLzmaDictionarySize(small.data(), 0xFFFFFFFFu);
    EXPECT_TRUE(small == before);
}

TEST(Files_Compression, LzmaStreamDictionaryGrowsWithTheOutputNotWithTheHeadersClaim)
{
    // A 40,000-byte block seen eight times with a few bytes changed each
    // time: matches reach back across every point where the dictionary grows
    // and, for the 100,000-byte dictionary, across the ring's wrap.
    const Bytes block = RandomBytes(40000, 3);
    Bytes input;
    // The copies differ in 16 scattered bytes, so matches reach about 40000 bytes back. The
    // changes step 2311 bytes from the end, 15 * 2311 = 34665 at most, and so stay in the newest
    // copy; copy + 1 is never 0, so each one does change its byte.
    for (int copy = 0; copy < 8; ++copy)
    {
        input.insert(input.end(), block.begin(), block.end());
        for (int i = 0; i < 16; ++i)
            input[input.size() - 1 - static_cast<size_t>(i) * 2311] ^= static_cast<uint8_t>(copy + 1);
    }
    struct Case
    {
        const char* what;
        uint32_t dictionary;
        bool claimFourGiB;
        size_t outputPiece;
    };
    // The input is 320000 bytes, so a 1 MiB dictionary is never filled, the 100000-byte one wraps
    // after it has grown, and the 4 KiB one cannot reach the previous copy at all.
    const Case cases[] = {
        {"header claiming 4 GiB", 1u << 20, true, 3000},
        {"header claiming 4 GiB, large pieces", 1u << 20, true, 70000},
        {"1 MiB dictionary", 1u << 20, false, 3000},
        {"100,000-byte dictionary, grown then a ring", 100000, false, 3000},
        {"4 KiB dictionary, a ring from the start", 4096, false, 70000},
    };
    BaseAllocator* fileAllocator = GetMemoryManager().AllocatorForLabel(kMemFile);
    for (const Case& c : cases)
    {
        Bytes encoded = LzmaEncode(input, c.dictionary);
        if (c.claimFourGiB)
            for (int i = 1; i < 5; ++i)
                encoded[i] = 0xFF;
        LzmaDecompressor decompressor;
        void* state = nullptr;
        ASSERT_TRUE(decompressor.CreateStreamState(state));
        // Taken after the state is made, so that what the decoding adds is counted and not the
        // state object itself.
        const size_t before = fileAllocator->UsedBytes();
        Bytes output;
        EXPECT_TRUE(LzmaDecodeInPieces(decompressor, state, encoded, 1000, c.outputPiece, output)) << c.what;
        EXPECT_TRUE(output == input) << c.what;
        // Probability tables and a dictionary of at most twice the output.
        EXPECT_LT(fileAllocator->UsedBytes() - before, 2 * input.size() + (256u << 10)) << c.what;
        // Freed after the check, since the memory has to be held while it is counted. The limit is
        // 2 * 320000 + 262144 = 902144 bytes, less than 1 MiB, so allocating the header's whole
        // dictionary would fail the 1 MiB case.
        decompressor.FreeStreamState(state);
    }
}

TEST(Files_Compression, LzmaStreamWithoutInputLeftProducesNothing)
{
    const Bytes encoded = LzmaEncode(CompressionTextBytes(1000));
    LzmaDecompressor decompressor;
    void* state = nullptr;
    ASSERT_TRUE(decompressor.CreateStreamState(state));
    Bytes room(64);
    // Just the properties go in first, so the state is past its header when the input runs dry.
    uint32_t inputSize = 5, outputSize = 64;
    ASSERT_TRUE(decompressor.DecompressStream(state, encoded.data(), inputSize, room.data(), outputSize, false));

    // The archive reader hands no input once a truncated block's stored
    // bytes are used up.
    for (bool isFinal : {false, true})
    {
        inputSize = 0;
        outputSize = 64;
        // The result is not looked at, so either answer passes. What counts is that nothing is
        // reported as consumed or produced, or the caller would take stale bytes from room as
        // output.
        decompressor.DecompressStream(state, nullptr, inputSize, room.data(), outputSize, isFinal);
        EXPECT_EQ(0u, inputSize);
        EXPECT_EQ(0u, outputSize);
    }
    decompressor.FreeStreamState(state);
}
