// Reader of one archive: opens the file, reads header, blocks table and
// directory (current or older layout), and serves reads of any byte range of
// the uncompressed data stream. Compressed blocks are decoded on demand into
// a block cache shared by every thread reading through this reader:
// non-streamed blocks are decoded whole once and shared read-only, streamed
// blocks are decoded in windows of at most 64 KiB by one thread at a time.
//
// Everything read from the file is untrusted: counts, sizes and offsets are
// checked against the bytes that can hold them, and a malformed archive is
// refused rather than read.
#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/FileAccessor.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class IDecompressor;
class IFile;
struct ArchiveBlockCacheEntry;
class ArchiveInput;

enum
{
    // Streamed blocks decode into windows of this many bytes from input
    // chunks of the same size.
    kArchiveStreamWindowSize = 65536,
    // At most this many stored bytes are read at once for blocks decoded
    // whole in front-to-back order (several blocks per read of the file).
    kArchiveReadAheadSize = 262144,
};

// Created with count 1; release with Release(kMemFile).
class ArchiveStorageReader : public ThreadSharedObject
{
public:
    ArchiveStorageReader();
    ~ArchiveStorageReader() override;

    // 0 success, 1 short read or malformed data, -1 unsupported layout (the
    // only result that is logged). On success the file stays acquired once;
    // release it with ReleaseFile when done with the header and directory.
    int Open(const char* path, uint64_t startOffset);

    // Opens over a file the caller keeps open and alive as long as the
    // reader: the bytes of a download that may still be arriving. Reads past
    // the bytes that have arrived give what the file gives (short, or after
    // waiting); the stored blocks are held to the header's total size.
    int OpenStream(IFile* file, const char* name);
    // Reads the signature and header (and, for the current layout, the
    // blocks info) of the archive at the start of file; outInfoEnd becomes
    // the position where header and blocks info end. 0, 1 when more bytes
    // are needed, -1 for an unknown signature or unsupported layout.
    static int ReadInfoEnd(IFile* file, uint64_t& outInfoEnd);

    // Positioned read of the archive file (or stream) itself.
    bool ReadSourceAt(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead);

    // Counted opening of the archive file.
    bool AcquireFile();
    void ReleaseFile();

    // Copies size bytes of the uncompressed stream from position. A position
    // at or past the stream's end fails; a range running past it is cut.
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const std::vector<ArchiveBlockInfo>& GetBlocks() const { return m_Blocks; }
    // Valid once IsDirectoryLoaded is true.
    const std::vector<ArchiveNode>& GetNodes() const { return m_Nodes; }
    bool IsDirectoryLoaded() const { return m_DirectoryLoaded.load(std::memory_order_acquire); }
    uint32_t GetDecodeSizeEstimate() const { return m_DecodeSizeEstimate; }
    uint64_t GetStreamSize() const { return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back(); }
    const std::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const char* prefix) { m_MountPrefix = prefix; }
    const char* GetPath() const { return m_Path.c_str(); }
    bool HasStreamedCompressedBlocks() const;
    // Absolute file position of the first stored block.
    uint64_t GetDataStart() const { return m_DataStart; }

    // For a source still arriving: the data-stream position below which
    // reads need no stored bytes past the first fileBytes bytes of the file.
    // A compressed block counts only once it has arrived whole; a streamed
    // or stored block that has partly arrived counts whole, as reading it
    // gives what has arrived.
    uint64_t GetReadableStreamEnd(uint64_t fileBytes) const;

    // Entries of the block cache (grows only while every entry is in use).
    size_t GetCacheEntryCount();

private:
    int OpenSource(uint64_t startOffset);
    int Initialize(uint64_t startOffset);
    int ReadSignature(ArchiveInput& input);
    int ReadHeader(ArchiveInput& input, uint64_t startOffset);
    int ReadLegacyHeader(ArchiveInput& input);
    int ReadOldLayout(ArchiveInput& input, uint64_t startOffset);
    int ReadOldArchiveLayout(ArchiveInput& input, uint64_t startOffset);
    void ParseDirectoryFromData(uint64_t position, const uint8_t* bytes, uint64_t count);
    // 0 read, 1 more bytes needed, -1 malformed.
    int ReadDirectoryFrom(ArchiveInput& input);

    bool ReadFromBlock(uint32_t block, uint32_t offset, uint32_t count, uint8_t* buffer, uint32_t& outCopied);
    ArchiveBlockCacheEntry* FindCachedBlock(uint32_t block, uint32_t offset);
    ArchiveBlockCacheEntry* LoadBlock(uint32_t block);
    // An idle entry (or a new one) assigned to the block, busy, counted
    // once: the least recently used, or with heldFree one holding no block,
    // so that the decoded blocks stay.
    ArchiveBlockCacheEntry* TakeEntry(uint32_t block, bool heldFree);
    // Decodes a whole block that is not streamed straight into destination
    // (its uncompressed size), through an idle entry's input buffer; the
    // entry is left free, holding no decoded block.
    bool DecodeBlockInto(uint32_t block, uint8_t* destination);
    void AssignCacheEntry(ArchiveBlockCacheEntry& entry, uint32_t block);
    // Into the entry's output, or into the given bytes (the block's
    // uncompressed size).
    int DecodeWholeBlock(ArchiveBlockCacheEntry& entry, uint8_t* into = nullptr);
    int DecodeStreamedWindow(ArchiveBlockCacheEntry& entry);
    // Reads the entry's block's stored bytes into its input (with those of
    // the blocks after it, when read in order); 0, 1 short, -1 or -2 failed.
    int ReadStoredBytesAhead(ArchiveBlockCacheEntry& entry);
    void ReleaseCachedBlock(ArchiveBlockCacheEntry& entry);
    void FreeCacheEntries();
    bool ReadStored(uint64_t position, uint64_t count, void* buffer, uint64_t& outRead);
    IDecompressor* GetDecompressor(uint32_t kind);
    int NewUseStamp();

    ArchiveHeader m_Header;
    uint8_t m_Hash[kArchiveHashSize];
    std::vector<ArchiveBlockInfo> m_Blocks;
    std::vector<ArchiveNode> m_Nodes;
    std::vector<uint64_t> m_UncompressedStarts;  // block count + 1, first 0
    std::vector<uint64_t> m_CompressedStarts;
    uint32_t m_DecodeSizeEstimate;
    std::vector<uint8_t> m_DirectoryAccumulator;
    bool m_HasAccumulator;
    bool m_DirectoryMalformed;
    std::atomic<bool> m_DirectoryLoaded;
    Mutex m_DirectoryMutex;

    std::string m_Path;
    FileAccessor m_File;
    IFile* m_Stream;  // not owned; used instead of m_File when set
    uint64_t m_FileSize;
    uint64_t m_DataStart;  // absolute file position of the first stored block
    int32_t m_OpenCount;
    Mutex m_FileMutex;
    bool m_Opened;

    std::string m_MountPrefix;
    bool m_LegacyLzma;

    std::vector<ArchiveBlockCacheEntry*> m_Cache;
    Mutex m_CacheMutex;
    // A reader waiting for a block another thread decodes sleeps on this
    // condition; every clearing of an entry's busy flag goes through
    // ClearBusy, which wakes it.
    std::mutex m_BusyMutex;
    std::condition_variable m_BusyCleared;
    int32_t m_UseStamp;
    // The last block decoded whole (kNoBlock before the first), to tell a
    // front-to-back read that reads ahead.
    static const uint32_t kNoBlock = 0xFFFFFFFF;
    std::atomic<uint32_t> m_LastWholeBlock;
    IDecompressor* m_Decompressors[5];

    void ClearBusy(ArchiveBlockCacheEntry& entry);
    void WaitWhileBusy(ArchiveBlockCacheEntry& entry);
};

// Reads bytes up to a NUL from the accessor's position and tells whether they
// spell one of the four archive signatures.
bool IsArchiveSignature(FileAccessor& file);
