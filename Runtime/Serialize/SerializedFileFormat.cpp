/*
 * Converts the header of a serialized file between bytes and struct, applies the acceptance rules
 * to the parsed values, and holds the rules for external paths. Reading checks nothing itself, so
 * CheckSerializedFileHeader has to run on the result before its sizes and offsets are used.
 * Comparing and lowercasing paths share one folding function, so they agree on which bytes count
 * as equal.
 */
#include "Runtime/Serialize/SerializedFileFormat.h"

namespace
{
// Builds the value from single bytes, so neither the host's byte order nor alignment matters: 0,
// 0, 0x10, 0 gives 4096. The casts come before the shifts because a byte of 128 or more shifted by
// 24 would not fit a signed int.
uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

void WriteBigEndian32(uint32_t value, uint8_t* bytes)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

unsigned char FoldASCII(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
}  // namespace

void ReadSerializedFileHeader(const uint8_t (&bytes)[kSerializedFileHeaderSize], SerializedFileHeader& header)
{
    header.metadataSize = ReadBigEndian32(bytes + 0);
    header.fileSize = ReadBigEndian32(bytes + 4);
    header.version = ReadBigEndian32(bytes + 8);
    header.dataOffset = ReadBigEndian32(bytes + 12);
    header.endianness = bytes[16];
    header.reserved[0] = bytes[17];
    header.reserved[1] = bytes[18];
    header.reserved[2] = bytes[19];
}

void WriteSerializedFileHeader(const SerializedFileHeader& header, uint8_t (&bytes)[kSerializedFileHeaderSize])
{
    WriteBigEndian32(header.metadataSize, bytes + 0);
    WriteBigEndian32(header.fileSize, bytes + 4);
    WriteBigEndian32(header.version, bytes + 8);
    WriteBigEndian32(header.dataOffset, bytes + 12);
    bytes[16] = header.endianness;
    bytes[17] = header.reserved[0];
    bytes[18] = header.reserved[1];
    bytes[19] = header.reserved[2];
}

int32_t CheckSerializedFileHeader(const SerializedFileHeader& header, uint64_t availableBytes, const char** outReason)
{
    const char* ignored = nullptr;
    // Binds to the caller's pointer or to a local one, so the checks below can set a reason
    // without testing for null. It is cleared first and stays null for opened and newer files.
    const char*& reason = outReason != nullptr ? *outReason : ignored;
    reason = nullptr;
    if (availableBytes < kSerializedFileHeaderSize)
    {
        reason = "it is shorter than its 20-byte header";
        return kSerializedFileInvalid;
    }
    if (header.metadataSize == kInvalidMetadataSize)
    {
        reason = "the header's metadata size is invalid";
        return kSerializedFileInvalid;
    }
    if (header.version == static_cast<uint32_t>(kSerializedFileVersionInvalid))
    {
        reason = "format version 1 is invalid";
        return kSerializedFileInvalid;
    }
    if (header.version > static_cast<uint32_t>(kSerializedFileVersionCurrent))
        return kSerializedFileNewerVersion;

    if (header.version < static_cast<uint32_t>(kSerializedFileVersionMetadataAtStart))
    {
        // Below version 9 the metadata is the tail of the file and begins with the endianness
        // byte, so it can't be empty. Data offset and header endianness are not looked at on this
        // path.
        if (header.metadataSize == 0 || header.metadataSize > header.fileSize)
        {
            reason = "the metadata does not lie inside the file";
            return kSerializedFileInvalid;
        }
        if (header.fileSize > availableBytes)
        {
            reason = "the header's file size is larger than the file";
            return kSerializedFileInvalid;
        }
    }
    else
    {
        // availableBytes has 64 bits, so the marker 0xFFFFFFFF needs its own test: in a source
        // larger than that the comparison alone would let it through.
        if (header.fileSize == 0 || header.fileSize == 0xFFFFFFFFu || header.fileSize > availableBytes)
        {
            reason = "the header's file size is larger than the file";
            return kSerializedFileInvalid;
        }
        if (header.dataOffset > header.fileSize)
        {
            reason = "the data offset lies beyond the end of the file";
            return kSerializedFileInvalid;
        }
        // The metadata is read whole into memory: its size must be what the
        // file really holds before anything is allocated for it.
        if (static_cast<uint64_t>(kSerializedFileHeaderSize) + header.metadataSize > header.fileSize)
        {
            reason = "the metadata does not lie inside the file";
            return kSerializedFileInvalid;
        }
        if (header.endianness > 1)
        {
            reason = "the endianness byte is neither 0 nor 1";
            return kSerializedFileInvalid;
        }
    }
    return kSerializedFileOpened;
}

bool IsSafeExternalReferencePath(const char* path)
{
    if (path == nullptr)
        return false;
    // Rooted paths, home-relative paths and drive letters name places
    // outside the data folder.
    if (path[0] == '/' || path[0] == '\\' || path[0] == '~')
        return false;
    // Each test guards the next: a letter means path[1] exists, a colon there means path[2]
    // exists, so a short string is not read past its end.
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
        (path[2] == '\\' || path[2] == '/' || path[2] == '\0'))
        return false;
    const char* component = path;
    for (const char* p = path;; ++p)
    {
        // The terminator closes a component too, so the last one is tested as well: in "a/.." it
        // has length 2 and is refused, while "..data" has length 6 and passes.
        if (*p == '/' || *p == '\\' || *p == '\0')
        {
            const size_t length = static_cast<size_t>(p - component);
            if (length == 2 && component[0] == '.' && component[1] == '.')
                return false;
            if (*p == '\0')
                break;
            component = p + 1;
        }
    }
    return true;
}

int CompareCaseInsensitiveASCII(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char ca = FoldASCII(static_cast<unsigned char>(*a));
        const unsigned char cb = FoldASCII(static_cast<unsigned char>(*b));
        // If one string is a prefix of the other, its terminator meets a real character here and
        // sorts first, as 0 is the lowest value.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

std::string ToLowerCaseASCII(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(FoldASCII(static_cast<unsigned char>(c)));
    return lower;
}
