// On-disk layout of archives: one file holding a directory of named nodes
// whose bytes lie, concatenated, in one uncompressed data stream cut into
// blocks, each stored raw or compressed. Every integer is big-endian and
// every text is its bytes followed by one NUL.
//
// The current layout starts with "QuarnFS"; "QuarnWeb", "QuarnRaw" and
// "QuarnArchive" files from older tools are still read (never written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FileAccessor;

// Signatures.
extern const char* const kArchiveSignatureFS;       // "QuarnFS"
extern const char* const kArchiveSignatureWeb;      // "QuarnWeb"
extern const char* const kArchiveSignatureRaw;      // "QuarnRaw"
extern const char* const kArchiveSignatureArchive;  // "QuarnArchive"

// Versions this system writes into the header.
extern const char* const kArchiveBundleVersion;  // "5.x.x"
extern const char* const kArchiveEngineVersion;  // "6.2.7x4"

enum
{
    // Highest format version of the current layout.
    kArchiveMaxFormatVersion = 6,
    // The only format version of the old "QuarnArchive" layout.
    kArchiveOldArchiveFormatVersion = 5,
    // Size of the hash that leads the blocks info.
    kArchiveHashSize = 16,
};

// Header flags.
enum ArchiveFlags : uint32_t
{
    // Compression kind of the blocks info (a CompressionKind).
    kArchiveCompressionTypeMask = 0x3f,
    // The directory follows the blocks info in the same (packed) buffer.
    kArchiveBlocksAndDirectoryInfoCombined = 0x40,
    // The blocks info sits at the end of the archive, not after the header.
    kArchiveBlocksInfoAtTheEnd = 0x80,
    // In memory only: the file began with "QuarnWeb" at format version 6 and
    // is read as the current layout, so its signature occupies 9 bytes.
    kArchiveOldWebPluginCompatibility = 0x100,
};

// Flags of one block.
enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockCompressionTypeMask = 0x3f,
    // Decoded incrementally in windows rather than whole.
    kArchiveBlockStreamed = 0x40,
};

// Flags of one node.
enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 1,
    kArchiveNodeSerializedFile = 4,
};

struct ArchiveHeader
{
    std::string signature;
    uint32_t version = 0;
    std::string bundleVersion;
    std::string engineVersion;
    uint64_t size = 0;                    // whole archive
    uint32_t compressedBlocksInfoSize = 0;  // packed; the data start for legacy layouts
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;

    bool IsLegacySignature() const;  // "QuarnWeb", "QuarnRaw" or "QuarnArchive"

    // Bytes the current-layout header occupies in the file.
    uint64_t GetHeaderSize() const;
    // Position of the blocks info relative to the archive start; false when
    // there is none (blocks info at the end with a total size too small).
    bool GetBlocksInfoOffset(uint64_t& outOffset) const;
    // Position of the first stored block relative to the archive start.
    uint64_t GetDataOffset() const;
    // End of header and blocks info (0 when the blocks info has no valid
    // position); for legacy layouts the stored header size.
    uint64_t GetInfoEnd() const;
};

struct ArchiveBlockInfo
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;
};

struct ArchiveNode
{
    uint64_t offset = 0;  // in the uncompressed data stream
    uint64_t size = 0;
    uint32_t flags = 0;
    std::string path;
};

// Stored sizes of the blocks info (hash, count, entries) and the directory.
uint64_t GetBlocksInfoSize(uint64_t blockCount);
uint64_t GetDirectorySize(const std::vector<ArchiveNode>& nodes);

// Writers of the current layout; each fails on a short write.
bool WriteArchiveString(FileAccessor& file, const char* text);
bool WriteArchiveHeader(FileAccessor& file, const ArchiveHeader& header);
bool WriteArchiveBlocksInfo(FileAccessor& file, const uint8_t (&hash)[kArchiveHashSize], const std::vector<ArchiveBlockInfo>& blocks);
bool WriteArchiveDirectory(FileAccessor& file, const std::vector<ArchiveNode>& nodes);
