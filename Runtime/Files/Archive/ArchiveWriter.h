// Writes an archive in the current "QuarnFS" layout: header, data stream cut
// into blocks (each compressed on its own or stored raw), blocks info and
// directory. Used to recompress a downloaded archive into a local file.
//
// Calling order: Open, BeginBlock (or one of its two forms), AddData any
// number of times (a further BeginBlock ends the block in progress), AddNode
// for every node, Finish. Every failure is logged with the target path and
// reported as false; a writer that failed once is discarded by its owner.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Files/FileAccessor.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ArchiveWriter
{
public:
    ArchiveWriter();
    ~ArchiveWriter();

    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // With blocksInfoAfterHeader the data goes first into path + ".tmp" and
    // is copied behind the blocks info by Finish (and its CRC-32 computed);
    // otherwise everything is written straight into path with the blocks
    // info at the end.
    bool Open(const char* path, bool blocksInfoAfterHeader);

    // A chunked block is cut into blocks of chunkSize uncompressed bytes,
    // each compressed on its own (or stored raw when it does not shrink). A
    // streamed block is one block holding everything added until the next
    // BeginBlock or Finish; only kind 0 can be streamed, as no compressor
    // streams. A kind without a compressor fails.
    bool BeginBlock(bool streamed, CompressionKind kind, int level, uint32_t chunkSize);
    bool BeginChunkedBlock(CompressionKind kind, int level, uint32_t chunkSize) { return BeginBlock(false, kind, level, chunkSize); }
    bool BeginStreamedBlock(CompressionKind kind, int level) { return BeginBlock(true, kind, level, kStreamedChunkSize); }

    // Appends to the data stream. Whole chunks are compressed straight from
    // bytes; the bytes need not outlive the call.
    bool AddData(const void* bytes, uint64_t count);

    // A node's path must be new and its range [offset, offset + size) must
    // not intersect any node added before.
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);

    // Ends the last block, writes blocks info, directory and header. outCrc
    // is the CRC-32 of the uncompressed data stream when the blocks info
    // follows the header, else 0.
    bool Finish(uint32_t& outCrc);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const std::vector<ArchiveBlockInfo>& GetBlocks() const { return m_Blocks; }
    const std::vector<ArchiveNode>& GetNodes() const { return m_Nodes; }
    // File position of the first stored block, once finished.
    uint64_t GetDataStart() const { return m_DataStart; }

    enum : uint32_t { kStreamedChunkSize = 0xFFFFFFFFu };

private:
    bool CheckBlockBegun();
    bool EndBlock(bool final);
    bool FlushChunk();
    bool WriteStreamedPending(bool final);
    bool CompressStreamed(bool final);
    bool WriteBlocksInfoAndDirectory();
    bool IsStreamedBlock() const { return (m_CurrentBlock.flags & kArchiveBlockStreamed) != 0; }
    void SetPendingEmpty();
    void FreeCompressor();

    std::string m_Path;
    FileAccessor m_File;
    std::map<std::string, size_t> m_NodeNames;
    ArchiveHeader m_Header;
    uint8_t m_Hash[kArchiveHashSize];
    std::vector<ArchiveBlockInfo> m_Blocks;
    std::vector<ArchiveNode> m_Nodes;
    uint64_t m_UncompressedTotal;
    uint64_t m_StoredTotal;
    uint64_t m_DataStart;
    uint32_t m_Crc;
    bool m_ComputeCrc;
    int32_t m_Level;
    uint32_t m_ChunkSize;
    ICompressor* m_Compressor;
    void* m_StreamState;
    // Bytes not yet written: either gathered in m_PendingStorage or, for a
    // whole chunk or streamed data, the caller's own bytes.
    const uint8_t* m_PendingData;
    uint64_t m_PendingSize;
    dynamic_array<uint8_t> m_PendingStorage;
    dynamic_array<uint8_t> m_CompressionBuffer;
    ArchiveBlockInfo m_CurrentBlock;
    bool m_BlockBegun;
};
