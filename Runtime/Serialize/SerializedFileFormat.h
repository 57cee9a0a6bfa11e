// The byte layout of serialized asset files: the 20-byte big-endian header,
// the version thresholds at which fields appear, the in-memory records the
// reader keeps of the metadata, and the rules shared by the reader
// (SerializedFile.h) and the data builder (Tools/DataBuilder).
//
// A file is: header, metadata (engine version, target platform, type table,
// object table, script types, external references), object data. From
// version 9 the metadata follows the header and the objects start at the
// header's data offset; below version 9 the metadata is the tail of the file
// and its first byte is the endianness byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Process/GUID.h"

class TypeTree;

enum : uint32_t
{
    kSerializedFileHeaderSize = 20,
    // A metadata size that marks the header as invalid.
    kInvalidMetadataSize = 0xFFFFFFFFu,
};

// Format versions at which the layout changes.
enum : int32_t
{
    kSerializedFileVersionInvalid = 1,
    // External references carry a GUID and a type; a user string ends the
    // metadata.
    kSerializedFileVersionExternalGUIDs = 5,
    // External references start with a string that is read and dropped.
    kSerializedFileVersionExternalTempPath = 6,
    kSerializedFileVersionEngineVersion = 7,
    kSerializedFileVersionTargetPlatform = 8,
    // Metadata after the header, data offset and endianness in the header.
    kSerializedFileVersionMetadataAtStart = 9,
    // Type trees as a node array (10 and from 12; 11 and up to 9 recursive).
    kSerializedFileVersionNodeArrayTrees = 10,
    // Per-object script type index and the script type table.
    kSerializedFileVersionScriptTypeIndex = 11,
    kSerializedFileVersionTypeTreeFlag = 13,
    // 64-bit path IDs, aligned to 4 from the start of the metadata.
    kSerializedFileVersionLongPathIDs = 14,
    kSerializedFileVersionStrippedFlag = 15,
    // Objects name their type by index into the type table.
    kSerializedFileVersionTypeIndices = 17,
    kSerializedFileVersionCurrent = 17,
};

enum : int32_t
{
    // The only build target this player reads.
    kSerializedFileTargetPlatform = 9,
    // Version 17 type tables may not name class IDs beyond 16 bits.
    kSerializedFileMaxClassID = 65535,
    // The script object of the built-in script-behaviour class, replaced by
    // class 218 when it comes from the default resources.
    kDefaultResourcesScriptPathID = 12000,
    // How the same behaviour class is stored in older files.
    kClassIDMonoBehaviour = 114,
    kClassIDDefaultScriptBehaviour = 218,
};

// Options of SerializedAssetFile::Open.
enum : int32_t
{
    kSerializedFileOptionAlways = 0x100,
    kSerializedFileOptionBigEndian = 0x200,
    // Built-in resource files: no engine version check, every object read
    // gets all hide flags.
    kSerializedFileOptionBuiltinResources = 0x1000000,
};

// Results of opening a file.
enum : int32_t
{
    kSerializedFileOpened = 0,
    kSerializedFileNewerVersion = 1,
    kSerializedFileInvalid = -1,
};

// The header, always big-endian in the file.
struct SerializedFileHeader
{
    uint32_t metadataSize = 0;
    uint32_t fileSize = 0;
    uint32_t version = 0;
    uint32_t dataOffset = 0;
    uint8_t endianness = 0;
    uint8_t reserved[3] = {0, 0, 0};
};

void ReadSerializedFileHeader(const uint8_t (&bytes)[kSerializedFileHeaderSize], SerializedFileHeader& header);
void WriteSerializedFileHeader(const SerializedFileHeader& header, uint8_t (&bytes)[kSerializedFileHeaderSize]);

// One object of the object table. byteStart already includes the data
// offset (and is relative to the start of the serialized file).
struct SerializedObjectEntry
{
    int64_t pathID = 0;
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    int32_t typeKey = 0;
    // Up to 65535 in version 17 files, so wider than the 16 bits older
    // files store.
    int32_t classID = 0;
    int16_t scriptTypeIndex = -1;
    uint8_t stripped = 0;
};

// How a stored type tree compares with the running code's layout.
enum SerializedTypeComparison : uint8_t
{
    kTypeComparisonUnknown = 0,
    kTypeComparisonEqual = 1,
    kTypeComparisonDifferent = 2,
};

// One type of the type table, keyed by type key.
struct SerializedTypeEntry
{
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t typeHash[4] = {0, 0, 0, 0};
    // Owned; null when the file stores no trees.
    TypeTree* tree = nullptr;
    SerializedTypeComparison comparison = kTypeComparisonUnknown;
    // Version 17 keeps these per type rather than per object.
    int32_t classID = -1;
    int16_t scriptTypeIndex = -1;
    uint8_t stripped = 0;
};

// A script object an object's script type index designates: file ID as in a
// PPtr (0 this file, n the external reference n - 1).
struct ScriptTypeEntry
{
    int32_t fileID = -1;
    int64_t pathID = 0;
};

struct ExternalFileReference
{
    std::string path;
    int32_t type = 0;
    GUID guid;
};

// The header's acceptance rules, applied before anything else is read:
// kSerializedFileOpened when the header may be read further,
// kSerializedFileNewerVersion, or kSerializedFileInvalid with a reason.
int32_t CheckSerializedFileHeader(const SerializedFileHeader& header, uint64_t availableBytes, const char** outReason);

// Whether a path stored in a file may name another file: relative, and
// without ".." components, so that it resolves under the data folder or a
// mounted archive and never elsewhere on the device.
bool IsSafeExternalReferencePath(const char* path);

// The two comparisons file paths use: bytes folded to ASCII lower case and
// compared unsigned; a prefix sorts first.
int CompareCaseInsensitiveASCII(const char* a, const char* b);
std::string ToLowerCaseASCII(const std::string& text);
