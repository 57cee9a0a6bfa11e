/*
 * Writes the header, blocks info and directory of an archive and works out where those parts lie.
 * Numbers go out big-endian and strings with their closing NUL. The size functions repeat the
 * writers' field widths as plain constants, so a changed field must be changed in both. A writer
 * stops at its first failed write and returns false, leaving the bytes already written in the
 * file.
 */
#include "Runtime/Files/Archive/ArchiveFormat.h"

#include "Runtime/Files/FileAccessor.h"

#include <cstring>

const char* const kArchiveSignatureFS = "QuarnFS";
const char* const kArchiveSignatureWeb = "QuarnWeb";
const char* const kArchiveSignatureRaw = "QuarnRaw";
const char* const kArchiveSignatureArchive = "QuarnArchive";
const char* const kArchiveBundleVersion = "5.x.x";
const char* const kArchiveEngineVersion = "6.2.7x4";

bool ArchiveHeader::IsLegacySignature() const
{
    return signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw || signature == kArchiveSignatureArchive;
}

uint64_t ArchiveHeader::GetHeaderSize() const
{
    // A current-layout header that began as "QuarnWeb" keeps that longer
    // signature in the file even though it now reads "QuarnFS".
    uint64_t signatureLength = (flags & kArchiveOldWebPluginCompatibility) ? std::strlen(kArchiveSignatureWeb) : signature.size();
    // 27 is the fixed part: three closing NULs, the 4-byte version, the 8-byte size and three
    // 4-byte fields. "QuarnFS" with "5.x.x" and "6.2.7x4" gives 7 + 5 + 7 + 27 = 46.
    return signatureLength + bundleVersion.size() + engineVersion.size() + 27;
}

bool ArchiveHeader::GetBlocksInfoOffset(uint64_t& outOffset) const
{
    if (flags & kArchiveBlocksInfoAtTheEnd)
    {
        // Without this check the unsigned subtraction would wrap to a huge offset. A size of 1000
        // with 60 packed bytes gives 940.
        if (size == 0 || size < compressedBlocksInfoSize)
            return false;
        outOffset = size - compressedBlocksInfoSize;
        return true;
    }
    outOffset = GetHeaderSize();
    return true;
}

uint64_t ArchiveHeader::GetDataOffset() const
{
    // The legacy layouts keep the data start itself in the packed-size field.
    if (IsLegacySignature())
        return compressedBlocksInfoSize;
    uint64_t offset = GetHeaderSize();
    // Info behind the header pushes the data back: 46 + 60 = 106. With the info at the end the
    // data starts at 46.
    if ((flags & kArchiveBlocksInfoAtTheEnd) == 0)
        offset += compressedBlocksInfoSize;
    return offset;
}

uint64_t ArchiveHeader::GetInfoEnd() const
{
    if (IsLegacySignature())
        return compressedBlocksInfoSize;
    uint64_t offset = 0;
    // 0 stands for failure here. With the info at the end, a good result equals the archive size.
    if (!GetBlocksInfoOffset(offset))
        return 0;
    return offset + compressedBlocksInfoSize;
}

uint64_t GetBlocksInfoSize(uint64_t blockCount)
{
    // After the hash come a 4-byte count and 10 bytes for each block: two 4-byte sizes and 2 bytes
    // of flags.
    return kArchiveHashSize + 4 + 10 * blockCount;
}

uint64_t GetDirectorySize(const std::vector<ArchiveNode>& nodes)
{
    uint64_t size = 4;
    // 21 is offset (8), size (8), flags (4) and the path's closing NUL, so "level0" takes 27.
    for (const ArchiveNode& node : nodes)
        size += 21 + node.path.size();
    return size;
}

namespace
{
    bool WriteBytes(FileAccessor& file, const void* bytes, uint64_t size)
    {
        uint64_t written = 0;
        // A short write counts as a failure too.
        return file.Write(size, bytes, &written) && written == size;
    }

    template<class T>
    bool WriteBigEndian(FileAccessor& file, T value)
    {
        uint8_t bytes[sizeof(T)];
        // Highest byte first whatever the host's order: a 16-bit 0x0102 is shifted by 8, then 0,
        // giving 01 02.
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * (sizeof(T) - 1 - i)));
        return WriteBytes(file, bytes, sizeof(T));
    }
}

bool WriteArchiveString(FileAccessor& file, const char* text)
{
    return WriteBytes(file, text, std::strlen(text) + 1);
}

bool WriteArchiveHeader(FileAccessor& file, const ArchiveHeader& header)
{
    // The order of these calls is the layout of the file.
    return WriteArchiveString(file, header.signature.c_str())
        && WriteBigEndian<uint32_t>(file, header.version)
        && WriteArchiveString(file, header.bundleVersion.c_str())
        && WriteArchiveString(file, header.engineVersion.c_str())
        && WriteBigEndian<uint64_t>(file, header.size)
        && WriteBigEndian<uint32_t>(file, header.compressedBlocksInfoSize)
        && WriteBigEndian<uint32_t>(file, header.uncompressedBlocksInfoSize)
        && WriteBigEndian<uint32_t>(file, header.flags);
}

bool WriteArchiveBlocksInfo(FileAccessor& file, const uint8_t (&hash)[kArchiveHashSize], const std::vector<ArchiveBlockInfo>& blocks)
{
    if (!WriteBytes(file, hash, kArchiveHashSize) || !WriteBigEndian<uint32_t>(file, static_cast<uint32_t>(blocks.size())))
        return false;
    for (const ArchiveBlockInfo& block : blocks)
    {
        if (!WriteBigEndian<uint32_t>(file, block.uncompressedSize) || !WriteBigEndian<uint32_t>(file, block.compressedSize)
            || !WriteBigEndian<uint16_t>(file, block.flags))
            return false;
    }
    return true;
}

bool WriteArchiveDirectory(FileAccessor& file, const std::vector<ArchiveNode>& nodes)
{
    if (!WriteBigEndian<uint32_t>(file, static_cast<uint32_t>(nodes.size())))
        return false;
    for (const ArchiveNode& node : nodes)
    {
        if (!WriteBigEndian<uint64_t>(file, node.offset) || !WriteBigEndian<uint64_t>(file, node.size)
            || !WriteBigEndian<uint32_t>(file, node.flags) || !WriteArchiveString(file, node.path.c_str()))
            return false;
    }
    return true;
}
