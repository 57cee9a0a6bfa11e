// SerializedAssetFile: one opened serialized asset file. Opening reads and
// checks the header and the metadata (SerializedFileFormat.h) and keeps the
// type table, object table, script types and external references in memory;
// afterwards single objects are read on request by running the object's
// transfer routine over its byte range, with the fast binary reader when the
// stored layout equals the running code's and the type-tree reader
// otherwise.
//
// Files are not trusted: every size, offset and count is checked against the
// bytes that really exist before anything is allocated or read for it, every
// index into the file's own tables is range-checked, and references to other
// files must stay inside the data folder. A file that breaks a rule is
// refused as a whole with an error naming the file and the rule.
//
// The file knows nothing of instance IDs or other files; the persistent
// manager owns every file, decides what to read and translates file IDs. The
// file takes no lock: the persistent manager's mutex serialises its use.
#pragma once

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CachedStreamReader.h"
#include "Runtime/Serialize/SerializedFileFormat.h"

class CacheReaderBase;
class Object;
class TypeTree;
struct ResourceImageRecord;

// An in-memory copy of one side file of a serialized file, from which class
// routines read bulk data.
class ResourceImage
{
public:
    explicit ResourceImage(MemoryLabel label = kMemResource) : m_Data(label) {}

    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetSize() const { return m_Data.size(); }
    dynamic_array<uint8_t>& GetBytes() { return m_Data; }

private:
    dynamic_array<uint8_t> m_Data;
};

enum
{
    // ".resG", ".res" and ".resS", in slot order.
    kResourceImageSlotCount = 3,
};

// The side-file slots of one file. Once given to SerializedAssetFile::Open
// the images belong to the file.
struct ResourceImageGroup
{
    ResourceImage* images[kResourceImageSlotCount] = {nullptr, nullptr, nullptr};
};

// The extension of each slot ("resG", "res", "resS").
const char* GetResourceImageExtension(int slot);
// Reads the side files of a file at diskPath whole into memory: the path
// with ".resG" (slot 0) and ".res" (slot 1) appended. ".resS" files are
// streamed by their users and never loaded here.
void LoadResourceImages(const char* diskPath, ResourceImageGroup& outImages);
void FreeResourceImages(ResourceImageGroup& images);
// The image a class routine reads from, through its reader's record; null
// when the file has none in that slot (or the stream is not a file's
// little-endian object read).
const ResourceImage* GetResourceImage(const ResourceImageRecord& record, int slot);

// The scripting layer installs this: the full class name ("Namespace.Class")
// of a script component's script when that script is loaded, for the layout
// mismatch report. Without it the report says the script is unknown.
typedef bool (*ScriptClassNameResolver)(Object& behaviour, std::string& outName);
void SetScriptClassNameResolver(ScriptClassNameResolver resolver);
ScriptClassNameResolver GetScriptClassNameResolver();

class SerializedAssetFile
{
public:
    // Create with QUARN_NEW(SerializedAssetFile, kMemSerialization); the last
    // Release frees it with that label.
    SerializedAssetFile();
    ~SerializedAssetFile();

    SerializedAssetFile(const SerializedAssetFile&) = delete;
    SerializedAssetFile& operator=(const SerializedAssetFile&) = delete;

    // Opens the file at path, read in blocks of cacheSize bytes. The
    // serialized file starts at baseOffset; size is the number of bytes
    // available from there (-1: up to the end of the file). Returns
    // kSerializedFileOpened, kSerializedFileNewerVersion or
    // kSerializedFileInvalid. The images belong to the file afterwards.
    int32_t Open(const char* path, const ResourceImageGroup& images, size_t cacheSize, int32_t options,
                 int64_t baseOffset = 0, int64_t size = -1);
    // The same over a block source that the file takes over; it must have
    // been made with QUARN_NEW under kMemFile.
    int32_t OpenWithReader(CacheReaderBase* reader, const ResourceImageGroup& images, int32_t options,
                           int64_t baseOffset = 0, int64_t size = -1);
    // The same over a copy of bytes in memory (tools, tests, the fuzzer),
    // served in blocks of blockSize bytes; name stands for the path in
    // messages.
    int32_t OpenFromMemory(const void* data, size_t size, const char* name, const ResourceImageGroup& images,
                           int32_t options, size_t blockSize = 256);

    void Retain();
    // Drops one reference; the last one destroys the file.
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }

    bool HasObject(int64_t pathID) const;
    // Callers first make sure the object exists; -1 otherwise.
    int32_t GetClassID(int64_t pathID) const;
    // Path ID of the last object, 0 for an empty table.
    int64_t GetHighestPathID() const;
    // The object's class ID, its script type (file ID -1 and path ID 0 when
    // it has none) and the memory label objects of this file get.
    bool GetObjectInfo(int64_t pathID, int32_t& outClassID, ScriptTypeEntry& outScript, MemoryLabel& outLabel) const;
    // The same for an entry of this file's object table (from FindObject).
    void GetObjectInfo(const SerializedObjectEntry& entry, int32_t& outClassID, ScriptTypeEntry& outScript,
                       MemoryLabel& outLabel) const;
    // Appends, in table order, the path ID of every object whose class is
    // registered and has a factory.
    void GetAllPathIDs(dynamic_array<int64_t>& outPathIDs) const;
    // The same, with each object's class ID beside its path ID.
    void GetAllPathIDsAndClassIDs(dynamic_array<int64_t>& outPathIDs, dynamic_array<int32_t>& outClassIDs) const;
    // Bit c set when some object has class ID c (IDs from 327 up are not
    // recorded).
    std::bitset<kClassIDSpace> GetUsedClassIDs() const;
    static bool IsScriptTypeKey(int32_t typeKey) { return typeKey < 0; }
    // Created empty when absent.
    SerializedTypeEntry& GetTypeEntry(int32_t typeKey);
    const SerializedTypeEntry* FindTypeEntry(int32_t typeKey) const;
    void AddExternalReference(const ExternalFileReference& reference);

    // Reads the fields of the object at pathID into object (nothing happens
    // for an absent path ID). readMode 1 adds the load-mode transfer option.
    // outStoredTree receives the type's stored tree (null when none; owned by
    // the file) and outUsedTypeTreeReader whether the tolerant reader ran;
    // either may be null.
    void ReadObject(int64_t pathID, int32_t readMode, bool persistent, const TypeTree** outStoredTree,
                    bool* outUsedTypeTreeReader, Object& object);
    // The same for an entry of this file's object table (from FindObject),
    // which a caller that has just looked it up need not have found again.
    void ReadObject(const SerializedObjectEntry& entry, int32_t readMode, bool persistent,
                    const TypeTree** outStoredTree, bool* outUsedTypeTreeReader, Object& object);

    const std::string& GetPath() const { return m_Path; }
    int32_t GetVersion() const { return m_Version; }
    bool IsBigEndian() const { return m_BigEndian != 0; }
    bool HasTypeTrees() const { return m_HasTypeTrees != 0; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    int32_t GetOptions() const { return m_Options; }
    int64_t GetBaseOffset() const { return m_BaseOffset; }
    int64_t GetAvailableSize() const { return m_AvailableSize; }

    bool IsOpenedAsExternalStream() const { return m_OpenedAsExternalStream != 0; }
    void SetOpenedAsExternalStream(bool value) { m_OpenedAsExternalStream = value ? 1 : 0; }
    MemoryLabel GetObjectMemoryLabel() const { return m_ObjectMemoryLabel; }
    void SetObjectMemoryLabel(MemoryLabel label) { m_ObjectMemoryLabel = label; }

    const dynamic_array<SerializedObjectEntry>& GetObjects() const { return m_Objects; }
    const SerializedObjectEntry* FindObject(int64_t pathID) const;
    const dynamic_array<ScriptTypeEntry>& GetScriptTypes() const { return m_ScriptTypes; }
    size_t GetExternalReferenceCount() const { return m_ExternalReferences.size(); }
    const ExternalFileReference& GetExternalReference(size_t index) const { return m_ExternalReferences[index]; }
    const std::map<int32_t, SerializedTypeEntry>& GetTypeTable() const { return m_Types; }
    const ResourceImage* GetResourceImage(int slot) const { return m_ResourceImages.images[slot]; }

private:
    class MetadataReader;

    int32_t ReadHeader();
    bool ParseMetadata(MetadataReader& reader, uint32_t dataOffset, uint64_t dataEnd);
    bool ReadTypeTable(MetadataReader& reader);
    bool ReadObjectTable(MetadataReader& reader, uint32_t dataOffset, uint64_t dataEnd);
    // The rest of a version 17 table from entry `first` on, the reader
    // aligned and the entries known to fit in what it has left: written in
    // place without a bounds check per field. previousPathID is the path ID
    // of the entry before `first`.
    bool ReadFittingIndexedEntries(MetadataReader& reader, size_t first, size_t count,
                                   const dynamic_array<const SerializedTypeEntry*>& typesByKey, uint32_t dataOffset,
                                   uint64_t dataEnd, int64_t previousPathID);
    // What every object entry passes once its fields are read: a version 17
    // entry's type (typesByKey non-null; the entry takes its class from it),
    // its bytes within the object data (byteStart relative to dataOffset),
    // and its path ID after the one before (none before when first). False,
    // the file refused, when one fails.
    bool AcceptObjectEntry(SerializedObjectEntry& entry, uint32_t byteStart,
                           const dynamic_array<const SerializedTypeEntry*>* typesByKey, uint32_t dataOffset,
                           uint64_t dataEnd, bool first, int64_t& previousPathID);
    bool CheckEngineVersion();
    bool ExtractScriptReferences();
    void ApplyClassReplacements();
    bool CheckIndices();
    // Builds the path-ID index of m_Objects (after the object table is read).
    void IndexObjects();
    // Logs why the file is refused; always false.
    bool Refuse(const char* format, ...);
    void ReportLayoutMismatch(const SerializedObjectEntry& entry, Object& object, uint64_t bytesRead);

    std::map<int32_t, SerializedTypeEntry> m_Types;
    // The type of the object read last (null before the first read).
    SerializedTypeEntry* m_LastReadType = nullptr;
    int32_t m_LastReadTypeKey = 0;
    int64_t m_BaseOffset;
    int64_t m_AvailableSize;
    dynamic_array<SerializedObjectEntry> m_Objects;
    // An open-addressing table of positions in m_Objects (-1 for an empty
    // slot) keyed by path ID, a power of two at least twice the object count:
    // a load asks for every object several times, so a look-up is a hash and
    // a probe or two instead of a binary search. Empty when the path IDs run
    // without gaps (each is then found by its position).
    dynamic_array<int32_t> m_ObjectIndex;
    uint8_t m_BigEndian;
    uint8_t m_OpenedAsExternalStream;
    int32_t m_Options;
    uint8_t m_HasTypeTrees;
    int32_t m_TargetPlatform;
    int32_t m_Unused;
    MemoryLabel m_ObjectMemoryLabel;
    dynamic_array<ScriptTypeEntry> m_ScriptTypes;
    // Entries never move once added: callers keep references to them.
    std::deque<ExternalFileReference> m_ExternalReferences;
    CacheReaderBase* m_Reader;
    // The block the last object's read ended in, kept locked for the next
    // read (objects usually follow each other in the file's blocks).
    HeldStreamBlock m_HeldBlock;
    ResourceImageGroup m_ResourceImages;
    std::atomic<int32_t> m_ReferenceCount;

    std::string m_Path;
    std::string m_EngineVersion;
    int32_t m_Version;
};
