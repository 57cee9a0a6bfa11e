/*
 * Packs a byte stream into an archive file, cutting it into blocks that are compressed or stored
 * raw, and puts the index and header around it. BeginBlock picks the block mode and compressor,
 * AddData gathers bytes in the pending fields, and FlushChunk (chunked) or CompressStreamed
 * (streamed) writes them out and records block sizes. Finish closes the last block, writes the
 * index from the recorded blocks and nodes, and rewrites the header last, once the sizes are
 * known. With the index in front, the blocks wait in a temporary file, since the index size
 * depends on them. m_StoredTotal ties the steps together: it feeds the header size, the copy check
 * and the final size check.
 */
#include "Runtime/Files/Archive/ArchiveWriter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

namespace
{
// Output room offered to the compressor per CompressStream call. A larger result takes more rounds
// of the loop in CompressStreamed.
const uint32_t kStreamOutputBufferSize = 131072;
const uint64_t kCopyPieceSize = 32768;
const uint64_t kMaxBlockSize = 0xFFFFFFFFu;

// The CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320); the caller
// starts at 0xFFFFFFFF and complements the end result.
struct Crc32Table
{
    // Entry i is the CRC step for the single byte i, so a whole byte is handled by one lookup
    // instead of eight shifts. For i = 128, seven shifts bring the value to 1, and the eighth
    // finds the low bit set and yields 0xEDB88320.
    uint32_t entries[256];
    Crc32Table()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};

// Returns the running value without complementing it, so a stream can be fed in pieces of whatever
// size and gives the same result as one call. Started and complemented as described above, the
// nine ASCII bytes "123456789" give 0xCBF43926. A count of 0 returns crc unchanged and does not
// touch bytes.
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, uint64_t count)
{
    static const Crc32Table table;
    for (uint64_t i = 0; i < count; ++i)
        crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// A short write counts as a failure, so callers can add the full count to their totals after
// success.
bool WriteAll(FileAccessor& file, const void* bytes, uint64_t count)
{
    uint64_t written = 0;
    return file.Write(count, bytes, &written) && written == count;
}

// Sets the file's length to the header's size and positions at its end, so
// the header can be written last over the reserved bytes.
bool ReserveHeader(FileAccessor& file, uint64_t headerSize)
{
    return file.SetLength(headerSize) && file.Seek(static_cast<int64_t>(headerSize), kBeginning);
}

// The sizes stay 0 until WriteBlocksInfoAndDirectory fills them in. Open adds the layout flag
// after this call, because flags is cleared here.
void SetHeaderDefaults(ArchiveHeader& header)
{
    header.signature = kArchiveSignatureFS;
    header.version = kArchiveMaxFormatVersion;
    header.bundleVersion = kArchiveBundleVersion;
    header.engineVersion = kArchiveEngineVersion;
    header.size = 0;
    header.compressedBlocksInfoSize = 0;
    header.uncompressedBlocksInfoSize = 0;
    header.flags = 0;
}

std::string TemporaryPath(const std::string& path)
{
    return path + ".tmp";
}
}

ArchiveWriter::ArchiveWriter()
    : m_UncompressedTotal(0)
    , m_StoredTotal(0)
    , m_DataStart(0)
    , m_Crc(0)
    , m_ComputeCrc(false)
    , m_Level(5)
    , m_ChunkSize(0)
    , m_Compressor(nullptr)
    , m_StreamState(nullptr)
    , m_PendingData(nullptr)
    , m_PendingSize(0)
    , m_PendingStorage(kMemFile)
    , m_CompressionBuffer(kMemFile)
    , m_BlockBegun(false)
{
    SetHeaderDefaults(m_Header);
    std::memset(m_Hash, 0, sizeof(m_Hash));
}

// The result of Close is dropped here; a failed close is reported only by Finish.
ArchiveWriter::~ArchiveWriter()
{
    FreeCompressor();
    m_File.Close();
}

// The stream state must be freed through the compressor that created it, so it goes before the
// compressor. Calling this without a compressor does nothing.
void ArchiveWriter::FreeCompressor()
{
    if (m_Compressor == nullptr)
        return;
    if (m_StreamState != nullptr)
        m_Compressor->FreeStreamState(m_StreamState);
    m_StreamState = nullptr;
    QUARN_DELETE(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

// Pointer and storage are reset together, because m_PendingData may point into m_PendingStorage.
void ArchiveWriter::SetPendingEmpty()
{
    m_PendingData = nullptr;
    m_PendingSize = 0;
    m_PendingStorage.clear();
}

// Clears what an earlier archive left in the lists, totals and pending bytes. A kept compressor
// survives, since BeginBlock compares its kind before using it.
bool ArchiveWriter::Open(const char* path, bool blocksInfoAfterHeader)
{
    m_Path = path;
    m_NodeNames.clear();
    m_Blocks.clear();
    m_Nodes.clear();
    std::memset(m_Hash, 0, sizeof(m_Hash));
    m_UncompressedTotal = 0;
    m_StoredTotal = 0;
    m_DataStart = 0;
    m_BlockBegun = false;
    SetPendingEmpty();
    SetHeaderDefaults(m_Header);
    // This flag is also how Finish later learns which layout was chosen.
    if (!blocksInfoAfterHeader)
        m_Header.flags |= kArchiveBlocksInfoAtTheEnd;

    // Only the copy behind the blocks info passes every byte through once
    // more in order, so only that layout gets a checksum.
    m_ComputeCrc = blocksInfoAfterHeader;
    m_Crc = m_ComputeCrc ? 0xFFFFFFFFu : 0;

    const std::string filePath = blocksInfoAfterHeader ? TemporaryPath(m_Path) : m_Path;
    if (!m_File.Open(filePath.c_str(), kWritePermission))
    {
        LogFormat(kLogModeError, 0, "Unable to open archive file for writing: '%s'", filePath.c_str());
        return false;
    }
    // With the index at the end, the data goes straight behind the header, so its room has to
    // exist before the first block is written. The temporary file holds block data alone and gets
    // no header room.
    if (!blocksInfoAfterHeader && !ReserveHeader(m_File, m_Header.GetHeaderSize()))
    {
        LogFormat(kLogModeError, 0, "Unable to reserve header in the archive file: '%s'", m_Path.c_str());
        return false;
    }
    return true;
}

bool ArchiveWriter::BeginBlock(bool streamed, CompressionKind kind, int level, uint32_t chunkSize)
{
    // The block in progress must be ended before the level, chunk size or compressor change,
    // because its leftover bytes are still to be compressed with the old settings.
    if (m_BlockBegun && !EndBlock(true))
        return false;

    // A stream state belongs to one block; the compressor itself is kept
    // across blocks of its kind.
    if (m_Compressor != nullptr && m_Compressor->GetCompressionType() != kind)
        FreeCompressor();
    if (m_Compressor != nullptr && m_StreamState != nullptr)
    {
        m_Compressor->FreeStreamState(m_StreamState);
        m_StreamState = nullptr;
    }

    m_Level = level;
    m_ChunkSize = streamed ? static_cast<uint32_t>(kStreamedChunkSize) : chunkSize;
    // A chunk size of 0 would keep AddData looping forever: each piece would be 0 bytes,
    // FlushChunk would return true for an empty chunk, and the count left would never fall.
    if (!streamed && chunkSize == 0)
    {
        LogFormat(kLogModeError, 0, "Chunk size must not be 0 when creating archive '%s'!", m_Path.c_str());
        return false;
    }
    // For kCompressionNone, m_Compressor stays null, which FlushChunk and CompressStreamed take as
    // the sign to store bytes raw.
    if (kind != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(kind, kMemFile);
        if (m_Compressor == nullptr)
        {
            LogFormat(kLogModeError, 0, "No compressor for compression kind %u when creating archive '%s'!", static_cast<unsigned>(kind), m_Path.c_str());
            return false;
        }
    }
    if (streamed && m_Compressor != nullptr && !m_Compressor->CreateStreamState(m_StreamState, level))
    {
        // Cleared so that a later FreeCompressor does not try to free a state that was not
        // created.
        m_StreamState = nullptr;
        LogFormat(kLogModeError, 0, "Compression kind %u cannot stream when creating archive '%s'!", static_cast<unsigned>(kind), m_Path.c_str());
        return false;
    }

    // m_CurrentBlock serves as a template: its flags hold the requested kind and mode for the
    // blocks to come, and its sizes start at 0.
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.compressedSize = 0;
    m_CurrentBlock.flags = static_cast<uint16_t>((static_cast<uint32_t>(kind) & kArchiveBlockCompressionTypeMask) | (streamed ? kArchiveBlockStreamed : 0));
    m_BlockBegun = true;
    return true;
}

bool ArchiveWriter::CheckBlockBegun()
{
    if (!m_BlockBegun)
    {
        LogFormat(kLogModeError, 0, "BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
        return false;
    }
    return true;
}

// Chunked data is split at chunk limits and the remainder waits for the next call. With a chunk
// size of 100, adding 250 bytes flushes two chunks straight from the caller's memory and copies
// 50. Adding 80 more then copies 50 to fill and flush the third chunk, and keeps 30.
bool ArchiveWriter::AddData(const void* bytes, uint64_t count)
{
    if (!CheckBlockBegun())
        return false;

    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    if (IsStreamedBlock())
    {
        if (m_PendingSize != 0)
        {
            LogFormat(kLogModeError, 0, "Compression buffer must not be used for the streamed block!");
            return false;
        }
        // Streamed data is only borrowed: it is written within this call and the pointer is
        // dropped afterwards, even on failure.
        m_PendingData = source;
        m_PendingSize = count;
        const bool written = WriteStreamedPending(false);
        SetPendingEmpty();
        return written;
    }

    uint64_t left = count;
    while (left > 0)
    {
        // The difference is at least 1, because a chunk that becomes full is flushed at once and
        // BeginBlock refuses a size of 0.
        const uint64_t piece = std::min<uint64_t>(left, m_ChunkSize - m_PendingSize);
        if (m_PendingSize == 0 && piece == m_ChunkSize)
        {
            m_PendingData = source;
        }
        else
        {
            const size_t oldSize = m_PendingStorage.size();
            m_PendingStorage.resize_uninitialized(oldSize + piece);
            std::memcpy(m_PendingStorage.data() + oldSize, source, piece);
            // Growing the storage can move it, so the pointer is taken anew after each resize.
            m_PendingData = m_PendingStorage.data();
        }
        m_PendingSize += piece;
        source += piece;
        left -= piece;
        if (m_PendingSize == m_ChunkSize && !FlushChunk())
            return false;
    }
    return true;
}

// Turns the pending bytes into exactly one stored block. It is called by AddData for a full chunk
// and by EndBlock for a shorter last one. With nothing pending it succeeds and records no block,
// so ending an empty chunked block is harmless.
bool ArchiveWriter::FlushChunk()
{
    if (m_PendingSize == 0)
        return true;
    // The checksum covers the bytes before compression, so it does not depend on the compression
    // kind or chunk size.
    if (m_ComputeCrc)
        m_Crc = UpdateCrc32(m_Crc, m_PendingData, m_PendingSize);

    const uint32_t inputSize = static_cast<uint32_t>(m_PendingSize);
    const void* output = m_PendingData;
    uint32_t outputSize = inputSize;
    uint16_t kind = m_CurrentBlock.flags & kArchiveBlockCompressionTypeMask;
    if (m_Compressor != nullptr)
    {
        // An output no larger than the input: a chunk that does not shrink
        // is stored raw, so more room would never be used.
        m_CompressionBuffer.resize_uninitialized(inputSize);
        uint32_t compressedSize = inputSize;
        // Only a strictly smaller result is kept. For a chunk of 1000 bytes, 999 compressed bytes
        // are stored as such, while 1000 or a failed Compress leaves output on the raw bytes and
        // marks the block as kCompressionNone.
        if (m_Compressor->Compress(m_PendingData, inputSize, m_CompressionBuffer.data(), compressedSize, m_Level) && compressedSize < inputSize)
        {
            output = m_CompressionBuffer.data();
            outputSize = compressedSize;
        }
        else
        {
            kind = kCompressionNone;
        }
    }

    if (!WriteAll(m_File, output, outputSize))
    {
        LogFormat(kLogModeError, 0, "Failed to write compressed chunk to the archive '%s'!", m_Path.c_str());
        return false;
    }

    m_UncompressedTotal += inputSize;
    m_StoredTotal += outputSize;
    // The kind is changed in a copy, so one raw chunk does not stop the next chunk from being
    // compressed.
    ArchiveBlockInfo block = m_CurrentBlock;
    block.uncompressedSize += inputSize;
    block.compressedSize += outputSize;
    block.flags = static_cast<uint16_t>((block.flags & ~kArchiveBlockCompressionTypeMask) | kind);
    m_Blocks.push_back(block);
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.compressedSize = 0;
    SetPendingEmpty();
    return true;
}

// Take a block already holding 0xFFFFFFF0 bytes and 0x20 pending: room is 0xF, so 15 bytes close
// the block and the other 17 start a new one. Data that fits exactly leaves the full block open;
// the next byte then finds a room of 0 and closes it first.
bool ArchiveWriter::WriteStreamedPending(bool final)
{
    // A block counts its sizes in 32 bits: data that would carry a streamed
    // block past that closes it at exactly 0xFFFFFFFF bytes and goes on in a
    // new block of the same kind.
    while (m_PendingSize > kMaxBlockSize - m_CurrentBlock.uncompressedSize)
    {
        const uint64_t room = kMaxBlockSize - m_CurrentBlock.uncompressedSize;
        // The rest is remembered before CompressStreamed runs, because that call empties the
        // pending fields.
        const uint8_t* rest = m_PendingData + room;
        const uint64_t restSize = m_PendingSize - room;
        m_PendingSize = room;
        if (!CompressStreamed(true))
            return false;
        m_PendingData = rest;
        m_PendingSize = restSize;
    }
    return CompressStreamed(final);
}

// Feeds the pending bytes to the compressor, or writes them raw without one, and adds the sizes to
// the current block. Without final, the loop stops as soon as the input is used up. With final, it
// goes on with empty input to drain the compressor, and then the block is recorded.
bool ArchiveWriter::CompressStreamed(bool final)
{
    const uint8_t* input = m_PendingData;
    uint64_t left = m_PendingSize;
    uint64_t consumedTotal = 0;
    uint64_t producedTotal = 0;
    while (left > 0 || final)
    {
        const void* output;
        uint32_t consumed;
        uint32_t produced;
        if (m_Compressor != nullptr)
        {
            m_CompressionBuffer.resize_uninitialized(kStreamOutputBufferSize);
            // inputSize and outputSize go in as the available amounts and are read back as the
            // amounts used, so one call may take only part of the input.
            uint32_t inputSize = static_cast<uint32_t>(std::min<uint64_t>(left, kMaxBlockSize));
            uint32_t outputSize = kStreamOutputBufferSize;
            if (!m_Compressor->CompressStream(m_StreamState, left > 0 ? input : nullptr, inputSize,
                                              m_CompressionBuffer.data(), outputSize, left == 0))
            {
                LogFormat(kLogModeError, 0, "Failed to compress stream when creating archive '%s'!", m_Path.c_str());
                return false;
            }
            // Nothing taken and nothing produced means the stream is drained. This is the way out
            // of the loop for a final call with a compressor.
            if (outputSize == 0 && inputSize == 0)
                break;
            output = m_CompressionBuffer.data();
            consumed = inputSize;
            produced = outputSize;
        }
        else
        {
            if (left == 0)
                break;
            consumed = static_cast<uint32_t>(std::min<uint64_t>(left, kMaxBlockSize));
            output = input;
            produced = consumed;
        }

        if (m_ComputeCrc)
            m_Crc = UpdateCrc32(m_Crc, input, consumed);
        // A compressor may take input without giving output yet, so producing 0 bytes is no error.
        if (produced != 0 && !WriteAll(m_File, output, produced))
        {
            LogFormat(kLogModeError, 0, "Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
            return false;
        }
        input += consumed;
        left -= consumed;
        consumedTotal += consumed;
        producedTotal += produced;
    }

    SetPendingEmpty();
    m_UncompressedTotal += consumedTotal;
    m_StoredTotal += producedTotal;
    m_CurrentBlock.uncompressedSize += static_cast<uint32_t>(consumedTotal);
    m_CurrentBlock.compressedSize += static_cast<uint32_t>(producedTotal);
    // A block that received no data leaves no entry. The sizes are then set to 0, so that the next
    // block made from this template counts from the start.
    if (final && m_CurrentBlock.uncompressedSize != 0)
    {
        m_Blocks.push_back(m_CurrentBlock);
        m_CurrentBlock.uncompressedSize = 0;
        m_CurrentBlock.compressedSize = 0;
    }
    return true;
}

// final matters only for streamed blocks. The mode is tested after CheckBlockBegun, because
// m_CurrentBlock gets its flags in BeginBlock.
bool ArchiveWriter::EndBlock(bool final)
{
    if (!CheckBlockBegun())
        return false;
    if (!IsStreamedBlock())
        return FlushChunk();
    return WriteStreamedPending(final);
}

// Compares the new range with every node accepted so far, so the cost of adding n nodes grows with
// n squared. After a node [0, 100), a node [100, 150) is accepted because 100 < 100 is false,
// while [50, 110) is refused. An empty node is refused inside another range, such as at 50, but
// accepted at its edges, 0 or 100.
bool ArchiveWriter::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    // A path already present makes emplace leave the old entry alone and report false, so lookup
    // and insertion are one step. The stored value is the index the node gets in m_Nodes.
    auto inserted = m_NodeNames.emplace(path, m_Nodes.size());
    if (!inserted.second)
    {
        LogFormat(kLogModeError, 0, "Node '%s' already exists in the archive", path);
        return false;
    }
    // Each range starts before the other ends; the ends are formed wide, so
    // that a huge size cannot wrap around and slip past the check.
    const unsigned __int128 end = (unsigned __int128)offset + size;
    for (const ArchiveNode& node : m_Nodes)
    {
        const unsigned __int128 nodeEnd = (unsigned __int128)node.offset + node.size;
        if (offset < nodeEnd && node.offset < end)
        {
            LogFormat(kLogModeError, 0, "Node '%s' overlaps with existing node '%s' in the archive", path, node.path.c_str());
            // A refused node leaves no trace, so a corrected retry of the
            // same path is accepted.
            m_NodeNames.erase(inserted.first);
            return false;
        }
    }
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path;
    m_Nodes.push_back(node);
    return true;
}

// Builds the index in memory first, because its packed size must be known for the header and the
// raw form is needed as a fallback. It writes at the current position of m_File, so the caller
// decides whether that is behind the header or behind the data.
bool ArchiveWriter::WriteBlocksInfoAndDirectory()
{
    const uint64_t builtSize = GetBlocksInfoSize(m_Blocks.size()) + GetDirectorySize(m_Nodes);
    SingleBlockMemoryFileData* built = QUARN_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, builtSize, false);
    bool ok;
    {
        // The inner scope ends the accessor and entry before the finished bytes are locked and
        // read through built.
        FileEntry entry = MakeFileEntryForFile(kMemFile, QUARN_NEW(MemoryFile, kMemFile)(kMemFile, built, kWritePermission), true);
        FileAccessor memory;
        ok = memory.Open(entry, kWritePermission)
            && WriteArchiveBlocksInfo(memory, m_Hash, m_Blocks)
            && WriteArchiveDirectory(memory, m_Nodes)
            && memory.Close();
    }
    void* builtBytes = nullptr;
    // The size comparison catches a disagreement between the size functions above and what the two
    // write functions really produced.
    ok = ok && built->GetSize() == builtSize && built->LockData(&builtBytes);
    if (!ok)
    {
        built->ReleaseData();
        return false;
    }

    // The blocks info asks for the high-compression kind; without such a
    // compressor it is stored as built.
    const void* output = builtBytes;
    uint64_t outputSize = builtSize;
    uint32_t kind = kCompressionNone;
    // Declared outside the branch because output may point into it until WriteAll has run.
    dynamic_array<uint8_t> packed(kMemFile);
    if (ICompressor* compressor = CreateCompressor(kCompressionLz4HC, kMemFile))
    {
        packed.resize_uninitialized(builtSize);
        uint32_t packedSize = static_cast<uint32_t>(builtSize);
        if (compressor->Compress(builtBytes, static_cast<uint32_t>(builtSize), packed.data(), packedSize, m_Level) && packedSize < builtSize)
        {
            output = packed.data();
            outputSize = packedSize;
            kind = compressor->GetCompressionType();
        }
        QUARN_DELETE(compressor, kMemFile);
    }
    ok = WriteAll(m_File, output, outputSize);
    // The bytes must stay locked until the write above is done, since output may still point at
    // them when packing did not help.
    built->UnlockData(builtBytes);
    built->ReleaseData();
    if (!ok)
        return false;

    // The low seven bits are replaced by the combined mark and the kind actually used; the higher
    // flag bits are kept.
    m_Header.flags = (m_Header.flags & ~0x7Fu) | kArchiveBlocksAndDirectoryInfoCombined | kind;
    m_Header.compressedBlocksInfoSize = static_cast<uint32_t>(outputSize);
    m_Header.uncompressedBlocksInfoSize = static_cast<uint32_t>(builtSize);
    m_Header.size = outputSize + m_Header.GetHeaderSize() + m_StoredTotal;
    return true;
}

// Without a BeginBlock this fails in EndBlock, so even an archive with no data needs one. outCrc
// is written only on success.
bool ArchiveWriter::Finish(uint32_t& outCrc)
{
    if (!EndBlock(true))
    {
        LogFormat(kLogModeError, 0, "Unable to process final block of to archive file: '%s'", m_Path.c_str());
        return false;
    }

    // Read from the flags before WriteBlocksInfoAndDirectory rewrites them.
    const bool blocksInfoAfterHeader = (m_Header.flags & kArchiveBlocksInfoAtTheEnd) == 0;
    const std::string temporaryPath = TemporaryPath(m_Path);
    if (blocksInfoAfterHeader)
    {
        // m_File is used for both files in turn: it must let go of the temporary file before it
        // opens the final path, and the temporary file is read back through an accessor of its
        // own.
        if (!m_File.Close())
        {
            LogFormat(kLogModeError, 0, "Failed to close temporary archive file: '%s'", m_Path.c_str());
            return false;
        }
        if (!m_File.Open(m_Path.c_str(), kWritePermission))
        {
            LogFormat(kLogModeError, 0, "Unable to open final archive file for writing: %s", m_Path.c_str());
            return false;
        }
        if (!ReserveHeader(m_File, m_Header.GetHeaderSize()))
        {
            LogFormat(kLogModeError, 0, "Unable to reserve header in the archive file: '%s'", m_Path.c_str());
            return false;
        }
        // Complemented only now, after EndBlock has fed in the last bytes. This layout is the one
        // for which Open started the checksum at 0xFFFFFFFF.
        m_Crc = ~m_Crc;
    }

    if (!WriteBlocksInfoAndDirectory())
    {
        LogFormat(kLogModeError, 0, "Unable to write directory to archive file: '%s'", m_Path.c_str());
        return false;
    }

    // The index now lies behind the header, so appending the stored blocks completes the order
    // header, index, data.
    if (blocksInfoAfterHeader)
    {
        FileAccessor temporary;
        if (!temporary.Open(temporaryPath.c_str(), kReadPermission))
        {
            LogFormat(kLogModeError, 0, "Unable to open temporary archive file for reading: '%s'", temporaryPath.c_str());
            return false;
        }
        dynamic_array<uint8_t> piece(kMemFile);
        piece.resize_uninitialized(kCopyPieceSize);
        uint64_t copied = 0;
        for (;;)
        {
            uint64_t got = 0;
            // End of file and a read error both leave the loop here, as does a failed write below.
            // The comparison with m_StoredTotal afterwards tells a complete copy from a broken
            // one, since copied grows only after a successful write.
            if (!temporary.Read(kCopyPieceSize, piece.data(), &got) || got == 0)
                break;
            if (!WriteAll(m_File, piece.data(), got))
                break;
            copied += got;
        }
        if (copied != m_StoredTotal)
        {
            LogFormat(kLogModeError, 0, "Copying data failed when creating archive file: '%s'", m_Path.c_str());
            return false;
        }
        // Closed before the file is deleted, and reached only when every stored byte has been
        // copied.
        temporary.Close();
        FileEntry(temporaryPath.c_str()).Delete(false);
    }

    // The header overwrites the room reserved for it, so what WriteArchiveHeader writes has to fit
    // the length given by GetHeaderSize.
    if (!m_File.Seek(0, kBeginning))
    {
        LogFormat(kLogModeError, 0, "Unable to seek archive file: '%s'", m_Path.c_str());
        return false;
    }
    if (!WriteArchiveHeader(m_File, m_Header))
    {
        LogFormat(kLogModeError, 0, "Unable to write header to archive file: '%s'", m_Path.c_str());
        return false;
    }

    // The three parts must add up to the whole file in both layouts, so a gap, leftover bytes or a
    // lost write shows up here.
    const uint64_t expectedSize = m_StoredTotal + m_Header.GetHeaderSize() + m_Header.compressedBlocksInfoSize;
    const uint64_t actualSize = m_File.Size();
    if (actualSize != expectedSize)
    {
        LogFormat(kLogModeError, 0, "Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                  static_cast<unsigned long long>(expectedSize), static_cast<unsigned long long>(actualSize));
        return false;
    }
    if (!m_File.Close())
    {
        LogFormat(kLogModeError, 0, "Failed to close archive file: '%s'", m_Path.c_str());
        return false;
    }

    // Set last, so GetDataStart stays 0 for an archive that was not finished.
    m_DataStart = m_Header.GetDataOffset();
    outCrc = m_ComputeCrc ? m_Crc : 0;
    return true;
}
