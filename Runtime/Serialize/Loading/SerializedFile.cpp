/*
 * Opens a serialized asset file from disk, memory or a given reader, and later fills live objects
 * from the bytes stored in it. Opening checks the header, parses the metadata tables in their
 * stored order, checks the indices between them and then adjusts class IDs; a step that fails ends
 * the opening with a status other than kSerializedFileOpened. The object table built there answers
 * lookups by path ID, and ReadObject uses the entry it finds to choose a byte range and a reader:
 * direct binary where the layouts agree or no type tree is stored, type-tree driven otherwise.
 * Reads share the held stream block and the last type looked up, and nothing here locks them.
 */
#include "Runtime/Serialize/Loading/SerializedFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/Loading/FileCacherRead.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The position in this array is the slot number used in ResourceImageGroup::images and
// ResourceImageRecord::words, so a change of order changes which side file a slot refers to.
const char* const kResourceImageExtensions[kResourceImageSlotCount] = {"resG", "res", "resS"};
const char kDefaultResourcesPath[] = "library/quarn default resources";
// Tested against a type tree node's m_MetaFlag in ExtractScriptReferences, where a set bit rounds
// the running offset up to a multiple of 4.
const int kScriptFieldAlignFlag = 0x4000;

// One resolver for the whole process. It may be null: ReportLayoutMismatch tests it before the
// call and then falls back to a general text, so a resolver affects the wording of an error and
// not the loading.
ScriptClassNameResolver s_ScriptClassNameResolver = nullptr;

// A block source over its own copy of a file's bytes.
class MemoryFileReader : public CacheReaderBase
{
public:
    // The block size is raised to at least 16 and then rounded down to a multiple of 4: a request
    // of 0 gives 16, a request of 30 gives 28.
    MemoryFileReader(const void* data, size_t size, const char* name, size_t blockSize)
        : m_Data(kMemFile), m_Name(name != nullptr ? name : ""), m_BlockSize(std::max<size_t>(blockSize, 16) & ~size_t(3))
    {
        m_Data.resize_uninitialized(size);
        // The size is compared because a resize that does not get its memory shows up as a
        // different size. A size of 0 skips the copy, so a null data pointer with no bytes does
        // not reach memcpy.
        if (m_Data.size() == size && size != 0)
            std::memcpy(m_Data.data(), data, size);
    }

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override
    {
        // The position is tested first so that the subtraction cannot wrap, and position + size is
        // not formed because that sum could overflow. With 100 bytes, position 90 and size 20, the
        // 10 bytes left are fewer than 20 and the read is refused before anything is copied.
        if (position > m_Data.size() || m_Data.size() - position < size)
            return false;
        if (size != 0)
            std::memcpy(destination, m_Data.data() + position, static_cast<size_t>(size));
        return true;
    }
    void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) override
    {
        const uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
        // Blocks lie end to end and the last may be shorter: 100 bytes in blocks of 64 make block
        // 1 the range 64 to 100. A negative block, or one that starts at or past the end, gives
        // two null pointers.
        if (block < 0 || start >= m_Data.size())
        {
            *outBegin = *outEnd = nullptr;
            return;
        }
        *outBegin = m_Data.data() + start;
        *outEnd = m_Data.data() + std::min<uint64_t>(start + m_BlockSize, m_Data.size());
    }
    // A locked block is a plain pointer into m_Data, so there is nothing to give back.
    void UnlockCacheBlock(int32_t block) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return m_Name.c_str(); }
    uint64_t GetSourceLength() const override { return m_Data.size(); }
    uint8_t* GetAddressOfMemory() override { return m_Data.data(); }

private:
    // Set once in the constructor and not resized afterwards; the pointers handed out by
    // LockCacheBlock and GetAddressOfMemory depend on that.
    dynamic_array<uint8_t> m_Data;
    std::string m_Name;
    size_t m_BlockSize;
};
}  // namespace

// ---------------------------------------------------------------------------
// Resource images

const char* GetResourceImageExtension(int slot)
{
    // A slot out of range gives an empty string and not null, so the result can be used as a
    // string without a test.
    return slot >= 0 && slot < kResourceImageSlotCount ? kResourceImageExtensions[slot] : "";
}

// Looks for side files next to diskPath, named by adding a dot and the slot's extension: "level0"
// leads to "level0.resG" and "level0.res". Every slot is written, with null where no image was
// loaded, so outImages need not be initialised. A file that cannot be read is logged and leaves
// its own slot null, while the other slots are still tried. The images belong to the caller until
// FreeResourceImages or an open file takes them.
void LoadResourceImages(const char* diskPath, ResourceImageGroup& outImages)
{
    for (int slot = 0; slot < kResourceImageSlotCount; ++slot)
    {
        outImages.images[slot] = nullptr;
        const std::string sidePath = std::string(diskPath) + "." + kResourceImageExtensions[slot];
        // Slot 2 is left null even when its file exists; its bytes are not brought into memory
        // here.
        if (slot == 2 || !IsExistingFile(sidePath.c_str()))
            continue;
        const uint64_t length = GetFileLength(sidePath.c_str());
        ResourceImage* image = QUARN_NEW(ResourceImage, kMemResource)(kMemResource);
        dynamic_array<uint8_t>& bytes = image->GetBytes();
        bytes.resize_uninitialized(static_cast<size_t>(length));
        // Comparing the size after the resize covers both a failed allocation and a length that
        // size_t cannot hold, since the narrowed value then differs from length.
        if (bytes.size() != length || (length != 0 && !ReadFromFile(sidePath.c_str(), bytes.data(), 0, length)))
        {
            LogFormat(kLogModeError, 0, "Could not read the resource file \"%s\".", sidePath.c_str());
            QUARN_DELETE(image, kMemResource);
            continue;
        }
        outImages.images[slot] = image;
    }
}

// Deletes the images and sets their slots to null, so a second call on the same group finds
// nothing to delete. The destructor and OpenWithReader both rely on this for the group a file
// owns.
void FreeResourceImages(ResourceImageGroup& images)
{
    for (ResourceImage*& image : images.images)
    {
        if (image != nullptr)
            QUARN_DELETE(image, kMemResource);
        image = nullptr;
    }
}

// The words hold image addresses as integers, the form in which ReadObject stores them for a
// transfer. The result is null for a slot out of range or a word of 0, and it is valid no longer
// than the image group it came from.
const ResourceImage* GetResourceImage(const ResourceImageRecord& record, int slot)
{
    if (slot < 0 || slot >= kResourceImageSlotCount)
        return nullptr;
    return reinterpret_cast<const ResourceImage*>(static_cast<uintptr_t>(record.words[slot]));
}

void SetScriptClassNameResolver(ScriptClassNameResolver resolver)
{
    s_ScriptClassNameResolver = resolver;
}

ScriptClassNameResolver GetScriptClassNameResolver()
{
    return s_ScriptClassNameResolver;
}

// ---------------------------------------------------------------------------
// Metadata parsing

// A bounded cursor over the metadata block in the file's byte order. A read
// past the end fails the reader and yields zeros; callers check Failed once
// per record.
class SerializedAssetFile::MetadataReader
{
public:
    // blockStart and begin differ where a leading endianness byte was already taken: begin is then
    // blockStart + 1. Align counts from blockStart, so padding follows the position in the block
    // and not the position of the first read.
    MetadataReader(const uint8_t* blockStart, const uint8_t* begin, const uint8_t* end, bool swap)
        : m_BlockStart(blockStart), m_Cursor(begin), m_End(end), m_Swap(swap), m_Failed(false)
    {
    }

    template<class T>
    T Read()
    {
        T value{};
        // Measured against the bytes left, so the cursor cannot pass the end. After a failure the
        // cursor sits at the end, which makes later reads fail and return zeros too; a loop can
        // therefore finish an entry and test Failed once.
        if (static_cast<size_t>(m_End - m_Cursor) < sizeof(T))
        {
            m_Failed = true;
            m_Cursor = m_End;
            return value;
        }
        // Copied bytewise because fields may stand at any address: strings and one-byte flags come
        // before wider values.
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return value;
    }

    // Up to the terminating zero; a string that runs to the end of the
    // block ends there.
    void ReadString(std::string& out)
    {
        // An empty block has no bytes to search (and may have no address).
        if (m_Cursor == m_End)
        {
            // This does not count as a failure: at the end of the block the string is empty and
            // Failed stays as it was.
            out.clear();
            return;
        }
        const void* terminator = std::memchr(m_Cursor, 0, static_cast<size_t>(m_End - m_Cursor));
        const uint8_t* stop = terminator != nullptr ? static_cast<const uint8_t*>(terminator) : m_End;
        out.assign(reinterpret_cast<const char*>(m_Cursor), static_cast<size_t>(stop - m_Cursor));
        m_Cursor = terminator != nullptr ? stop + 1 : m_End;
    }

    // To the next multiple of 4 from the start of the metadata block.
    void Align()
    {
        const size_t offset = static_cast<size_t>(m_Cursor - m_BlockStart);
        // The outer remainder turns a padding of 4 into 0: offset 6 needs 2 bytes, offset 8 needs
        // none.
        const size_t padding = (4 - offset % 4) % 4;
        if (static_cast<size_t>(m_End - m_Cursor) < padding)
        {
            m_Failed = true;
            m_Cursor = m_End;
            return;
        }
        m_Cursor += padding;
    }

    // A value the caller has made sure lies before the end (Remaining).
    template<class T>
    T ReadKnownToFit()
    {
        T value;
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return value;
    }

    // A count about to drive a loop: negative, or needing more than the bytes
    // left at minimumSize bytes per element, fails.
    bool ValidateCount(int32_t count, size_t minimumSize)
    {
        // The product is formed in 64 bits, so a large count cannot wrap to a small number:
        // 2,000,000 entries of 12 bytes ask for 24,000,000 bytes and fail in a shorter block.
        // Callers do this before they reserve, which ties the memory asked for to the bytes
        // present.
        if (m_Failed || count < 0 || static_cast<uint64_t>(count) * minimumSize > Remaining())
        {
            m_Failed = true;
            return false;
        }
        return true;
    }

    size_t Remaining() const { return static_cast<size_t>(m_End - m_Cursor); }
    // Returned by reference so that code which parses on its own, as ReadFittingIndexedEntries
    // does, can move the reader on when it is done.
    const uint8_t*& Cursor() { return m_Cursor; }
    const uint8_t* End() const { return m_End; }
    bool Swap() const { return m_Swap; }
    bool Failed() const { return m_Failed; }
    void Fail() { m_Failed = true; }

private:
    const uint8_t* m_BlockStart;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Swap;
    // Once set, it is not cleared, so a single test after several reads covers them all.
    bool m_Failed;
};

// ---------------------------------------------------------------------------
// Construction and lifetime

SerializedAssetFile::SerializedAssetFile()
    : m_BaseOffset(0),
      m_AvailableSize(0),
      m_Objects(kMemSerialization),
      m_ObjectIndex(kMemSerialization),
      m_BigEndian(0),
      m_OpenedAsExternalStream(0),
      m_Options(0),
      m_HasTypeTrees(0),
      m_TargetPlatform(-2),
      m_Unused(0),
      m_ObjectMemoryLabel(kMemBaseObject),
      m_ScriptTypes(kMemSerialization),
      m_Reader(nullptr),
      m_ReferenceCount(1),
      m_Version(0)
{
}

// The held block was taken through m_Reader, so it is released before the reader is deleted. The
// type trees are plain pointers owned by the entries of m_Types and have to be deleted here by
// hand.
SerializedAssetFile::~SerializedAssetFile()
{
    m_HeldBlock.Release();
    if (m_Reader != nullptr)
        QUARN_DELETE(m_Reader, kMemFile);
    FreeResourceImages(m_ResourceImages);
    for (auto& type : m_Types)
    {
        if (type.second.tree != nullptr)
            QUARN_DELETE(type.second.tree, kMemTypeTree);
    }
}

void SerializedAssetFile::Retain()
{
    // Relaxed order is enough to add a reference, because the caller already holds one and the
    // file cannot go away meanwhile.
    m_ReferenceCount.fetch_add(1, std::memory_order_relaxed);
}

void SerializedAssetFile::Release()
{
    // The count starts at 1 for the creator, and the call that takes it from 1 to 0 deletes the
    // file. Acquire-release order makes what other threads wrote before giving up their references
    // visible to the thread that deletes. The caller must not touch the file after this call.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        SerializedAssetFile* self = this;
        QUARN_DELETE(self, kMemSerialization);
    }
}

int32_t SerializedAssetFile::Open(const char* path, const ResourceImageGroup& images, size_t cacheSize,
                                  int32_t options, int64_t baseOffset, int64_t size)
{
    CacheReaderBase* reader = QUARN_NEW(FileCacherRead, kMemFile)(path, cacheSize);
    return OpenWithReader(reader, images, options, baseOffset, size);
}

// Takes over the reader and the images from the moment of the call, also when the file is then
// refused: they are stored before the first check and freed by the destructor or the next opening.
// The reader is deleted under kMemFile, so it must have been allocated with that label. Open and
// OpenFromMemory differ only in the reader they make.
int32_t SerializedAssetFile::OpenWithReader(CacheReaderBase* reader, const ResourceImageGroup& images,
                                            int32_t options, int64_t baseOffset, int64_t size)
{
    // A file is opened once; opening it again starts from an empty file.
    m_HeldBlock.Release();
    m_HeldBlock = HeldStreamBlock();
    if (m_Reader != nullptr)
        QUARN_DELETE(m_Reader, kMemFile);
    FreeResourceImages(m_ResourceImages);
    for (auto& type : m_Types)
    {
        if (type.second.tree != nullptr)
            QUARN_DELETE(type.second.tree, kMemTypeTree);
    }
    m_Types.clear();
    // It points into m_Types, which was just cleared; left as it was, the next ReadObject could
    // use an entry that no longer exists.
    m_LastReadType = nullptr;
    m_Objects.clear();
    m_ObjectIndex.clear();
    m_ScriptTypes.clear();
    m_ExternalReferences.clear();
    m_HasTypeTrees = 0;
    m_TargetPlatform = -2;
    m_EngineVersion.clear();
    m_Version = 0;
    m_Reader = reader;
    m_ResourceImages = images;
    m_Path = reader->GetPathName();
    m_Options = options | kSerializedFileOptionAlways;
    // This is a starting value. ReadHeader replaces it with the byte order that the file states,
    // before any field of the metadata is read.
    m_BigEndian = (options & kSerializedFileOptionBigEndian) != 0 ? 1 : 0;

    // Object positions are 32-bit throughout the readers.
    const uint64_t sourceLength = reader->GetSourceLength();
    if (baseOffset < 0 || baseOffset > std::numeric_limits<int32_t>::max() ||
        static_cast<uint64_t>(baseOffset) > sourceLength)
    {
        Refuse("it starts at offset %lld, outside its file", static_cast<long long>(baseOffset));
        return kSerializedFileInvalid;
    }
    m_BaseOffset = baseOffset;
    const uint64_t left = sourceLength - static_cast<uint64_t>(baseOffset);
    // A negative size means up to the end of the source. With a source of 1000 bytes and a base
    // offset of 200, both -1 and 900 give 800, while 300 stays 300.
    m_AvailableSize = static_cast<int64_t>(size < 0 ? left : std::min<uint64_t>(left, static_cast<uint64_t>(size)));
    // Stream positions of objects (base offset + byte start) stay 32-bit.
    m_AvailableSize = std::min<int64_t>(m_AvailableSize, std::numeric_limits<int32_t>::max() - m_BaseOffset);
    return ReadHeader();
}

int32_t SerializedAssetFile::OpenFromMemory(const void* data, size_t size, const char* name,
                                            const ResourceImageGroup& images, int32_t options, size_t blockSize)
{
    CacheReaderBase* reader = QUARN_NEW(MemoryFileReader, kMemFile)(data, size, name, blockSize);
    return OpenWithReader(reader, images, options, 0, -1);
}

// Logs the reason with the file's path and returns false, so a parser can write its refusal as a
// single return statement. A reason that does not fit in 512 bytes is cut off by vsnprintf. m_Path
// must be set first, which OpenWithReader does before its checks.
bool SerializedAssetFile::Refuse(const char* format, ...)
{
    char reason[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof(reason), format, arguments);
    va_end(arguments);
    LogFormat(kLogModeError, 0, "Invalid serialized file \"%s\": %s.", m_Path.c_str(), reason);
    return false;
}

// ---------------------------------------------------------------------------
// Header and metadata

int32_t SerializedAssetFile::ReadHeader()
{
    uint8_t bytes[kSerializedFileHeaderSize];
    // Tested before the read, so a small range inside a larger archive does not take bytes beyond
    // its own end as a header.
    if (m_AvailableSize < static_cast<int64_t>(kSerializedFileHeaderSize))
    {
        Refuse("it is shorter than its 20-byte header");
        return kSerializedFileInvalid;
    }
    if (!m_Reader->DirectRead(bytes, static_cast<uint64_t>(m_BaseOffset), kSerializedFileHeaderSize))
    {
        Refuse("its header could not be read");
        return kSerializedFileInvalid;
    }
    SerializedFileHeader header;
    ReadSerializedFileHeader(bytes, header);
    const char* reason = nullptr;
    const int32_t accepted = CheckSerializedFileHeader(header, static_cast<uint64_t>(m_AvailableSize), &reason);
    // Handed back as its own status and without an error logged here, so the caller can tell a
    // file that is too new from one that is invalid. m_Version is not set on this path.
    if (accepted == kSerializedFileNewerVersion)
        return accepted;
    if (accepted != kSerializedFileOpened)
    {
        Refuse("%s", reason);
        return kSerializedFileInvalid;
    }
    m_Version = static_cast<int32_t>(header.version);

    // Two layouts are reduced to three numbers. Newer files hold header, metadata and then data,
    // with object starts counted from dataOffset. Older files end with the metadata and count
    // object starts from the beginning of the file: a file of 1000 bytes with 200 of metadata has
    // its metadata at 800, and its objects must end by 800.
    uint64_t metadataStart;
    uint32_t dataOffset;
    uint64_t dataEnd;
    if (m_Version >= kSerializedFileVersionMetadataAtStart)
    {
        m_BigEndian = header.endianness;
        metadataStart = kSerializedFileHeaderSize;
        dataOffset = header.dataOffset;
        dataEnd = header.fileSize;
    }
    else
    {
        metadataStart = header.fileSize - header.metadataSize;
        dataOffset = 0;
        dataEnd = metadataStart;
    }

    // The size checks above bound the block by the bytes the file holds.
    dynamic_array<uint8_t> block(kMemSerialization);
    block.resize_uninitialized(header.metadataSize);
    if (block.size() != header.metadataSize)
    {
        Refuse("its metadata of %u bytes could not be allocated", header.metadataSize);
        return kSerializedFileInvalid;
    }
    if (header.metadataSize != 0 &&
        !m_Reader->DirectRead(block.data(), static_cast<uint64_t>(m_BaseOffset) + metadataStart, header.metadataSize))
    {
        Refuse("its metadata could not be read");
        return kSerializedFileInvalid;
    }

    const uint8_t* begin = block.data();
    const uint8_t* end = begin + block.size();
    if (m_Version < kSerializedFileVersionMetadataAtStart)
    {
        // Below version 9 the trailing block starts with the endianness byte.
        if (block[0] > 1)
        {
            Refuse("the endianness byte is neither 0 nor 1");
            return kSerializedFileInvalid;
        }
        m_BigEndian = block[0];
        ++begin;
    }

    MetadataReader reader(block.data(), begin, end, m_BigEndian != 0);
    if (!ParseMetadata(reader, dataOffset, dataEnd))
        return kSerializedFileInvalid;
    // This needs the complete object and type tables and the reader, so it follows the parsing. It
    // must come before ApplyClassReplacements, which looks at the script type indices set here and
    // may change the class ID by which script components are recognised.
    if (m_Version < kSerializedFileVersionScriptTypeIndex && !ExtractScriptReferences())
        return kSerializedFileInvalid;
    ApplyClassReplacements();
    return kSerializedFileOpened;
}

// The tables follow each other without offsets of their own, so each field has to be consumed even
// when its value is not kept; one field too few or too many shifts everything after it. Each table
// is stored in members as it is read, and checks that need several tables wait until the end.
bool SerializedAssetFile::ParseMetadata(MetadataReader& reader, uint32_t dataOffset, uint64_t dataEnd)
{
    if (m_Version >= kSerializedFileVersionEngineVersion)
        reader.ReadString(m_EngineVersion);
    if (m_Version >= kSerializedFileVersionTargetPlatform)
    {
        m_TargetPlatform = reader.Read<int32_t>();
        if (reader.Failed())
            return Refuse("its metadata ends before the target platform");
        // Made before any table is parsed, since a file for another platform is refused whatever
        // it holds. Files of versions that do not store a platform skip this and keep -2.
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            LogFormat(kLogModeError, 0,
                      "The file can not be loaded because it was created for another build target that is not "
                      "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                      "target platform that it is used by.\nFile's Build target is: %d\n",
                      m_TargetPlatform);
            return false;
        }
    }

    if (!ReadTypeTable(reader))
        return false;
    // Versions in this range have an extra 32-bit field here. It is read only to move the cursor
    // to the object table.
    if (m_Version >= kSerializedFileVersionEngineVersion && m_Version <= kSerializedFileVersionTypeTreeFlag)
        reader.Read<int32_t>();
    if (!ReadObjectTable(reader, dataOffset, dataEnd))
        return false;

    if (m_Version >= kSerializedFileVersionScriptTypeIndex)
    {
        const int32_t count = reader.Read<int32_t>();
        const bool longIDs = m_Version >= kSerializedFileVersionLongPathIDs;
        // An entry is at least a 4-byte file ID and a path ID of 8 or 4 bytes. Alignment padding
        // is not counted, so a count that passes may still run out of bytes; the test of Failed
        // after the loop catches that.
        if (!reader.ValidateCount(count, longIDs ? 12 : 8))
            return Refuse("its script type table of %d entries does not fit in its metadata", count);
        m_ScriptTypes.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptTypeEntry entry;
            entry.fileID = reader.Read<int32_t>();
            if (longIDs)
            {
                reader.Align();
                entry.pathID = reader.Read<int64_t>();
            }
            else
            {
                entry.pathID = reader.Read<int32_t>();
            }
            m_ScriptTypes.push_back(entry);
        }
        if (reader.Failed())
            return Refuse("its metadata ends inside the script type table");
    }

    {
        const int32_t count = reader.Read<int32_t>();
        // The least an entry can take: 1 byte for the terminator of an empty path, 1 more where a
        // second string is stored, and 20 for a GUID of four 32-bit words and a 32-bit type. With
        // all of them present that is 22 bytes.
        size_t minimumSize = 1;
        if (m_Version >= kSerializedFileVersionExternalTempPath)
            minimumSize += 1;
        if (m_Version >= kSerializedFileVersionExternalGUIDs)
            minimumSize += 20;
        if (!reader.ValidateCount(count, minimumSize))
            return Refuse("its external reference table of %d entries does not fit in its metadata", count);
        std::string ignored;
        for (int32_t i = 0; i < count; ++i)
        {
            ExternalFileReference reference;
            // This string comes before the GUID and is read past; its value is not used.
            if (m_Version >= kSerializedFileVersionExternalTempPath)
                reader.ReadString(ignored);
            if (m_Version >= kSerializedFileVersionExternalGUIDs)
            {
                for (uint32_t& word : reference.guid.data)
                    word = reader.Read<uint32_t>();
                reference.type = reader.Read<int32_t>();
            }
            reader.ReadString(reference.path);
            if (reader.Failed())
                return Refuse("its metadata ends inside the external references");
            // Checked before the reference is stored, and one refused path refuses the whole file.
            if (!IsSafeExternalReferencePath(reference.path.c_str()))
                return Refuse("external reference %d names \"%s\", a path outside the data folder", i,
                              reference.path.c_str());
            m_ExternalReferences.push_back(std::move(reference));
        }
    }

    if (m_Version >= kSerializedFileVersionExternalGUIDs)
    {
        std::string userString;
        reader.ReadString(userString);
    }
    if (reader.Failed())
        return Refuse("its metadata is truncated");

    // The indices are checked this late because the script type table stands after the types and
    // objects that point into it.
    return CheckIndices() && CheckEngineVersion();
}

// Fills m_Types, whose key depends on the version: the class ID in the oldest files, a stored key
// that can stand for a single script type in later ones, and the position in the table from
// version 17 on. Object entries carry the same kind of key, so both sides have to change together.
bool SerializedAssetFile::ReadTypeTable(MetadataReader& reader)
{
    const bool swap = reader.Swap();
    if (m_Version < kSerializedFileVersionTypeTreeFlag)
    {
        const int32_t count = reader.Read<int32_t>();
        if (!reader.ValidateCount(count, 4))
            return Refuse("its type table of %d entries does not fit in its metadata", count);
        // These versions have no flag for type trees: each entry carries one, so a table with
        // entries means that trees are present.
        m_HasTypeTrees = count > 0 ? 1 : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t classID = reader.Read<int32_t>();
            if (reader.Failed())
                return Refuse("its metadata ends inside the type table");
            if (m_Types.count(classID) != 0)
                return Refuse("its type table lists class %d twice", classID);
            TypeTree* tree = QUARN_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
            // The tree is not in m_Types yet, so a failed read has to delete it here; nothing else
            // would.
            if (!tree->Read(reader.Cursor(), reader.End(), m_Version, swap))
            {
                QUARN_DELETE(tree, kMemTypeTree);
                return Refuse("the type tree of class %d could not be read", classID);
            }
            SerializedTypeEntry& entry = m_Types[classID];
            entry.tree = tree;
            entry.classID = classID;
        }
        return true;
    }

    const uint8_t flag = reader.Read<uint8_t>();
    if (flag > 1)
        return Refuse("its type-tree flag is %d", flag);
    m_HasTypeTrees = flag;
    const int32_t count = reader.Read<int32_t>();
    const bool indexed = m_Version >= kSerializedFileVersionTypeIndices;
    // The fixed fields are 4 + 1 + 2 bytes for an indexed entry or a 4-byte key otherwise, and
    // both minimums leave 16 bytes for the type hash. Script IDs and type trees come on top, so
    // this is a lower limit.
    if (!reader.ValidateCount(count, indexed ? 23 : 20))
        return Refuse("its type table of %d entries does not fit in its metadata", count);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t key;
        int32_t classID;
        int16_t scriptTypeIndex = -1;
        uint8_t stripped = 0;
        bool isScript;
        if (indexed)
        {
            classID = reader.Read<int32_t>();
            stripped = reader.Read<uint8_t>();
            scriptTypeIndex = reader.Read<int16_t>();
            key = i;
            if (classID > kSerializedFileMaxClassID)
            {
                LogFormat(kLogModeError, 0,
                          "Invalid serialized file version. File: \"%s\" uses new 32-bit ClassIDs and cannot be "
                          "loaded with this version anymore.",
                          m_Path.c_str());
                return false;
            }
            if (classID < 0)
                return Refuse("type %d has the negative class ID %d", i, classID);
            isScript = classID == kClassIDMonoBehaviour;
        }
        else
        {
            key = reader.Read<int32_t>();
            // Several script types can be in one file under keys of their own. They share the
            // script class ID, while the key keeps them apart for the lookup from an object entry.
            isScript = IsScriptTypeKey(key);
            classID = isScript ? kClassIDMonoBehaviour : key;
        }
        if (reader.Failed())
            return Refuse("its metadata ends inside the type table");
        // m_Types[key] would hand back the existing entry, and a second tree would then overwrite
        // the pointer to the first. Keys taken from the position cannot repeat, so this concerns
        // the versions that store a key.
        if (m_Types.count(key) != 0)
            return Refuse("its type table lists type %d twice", key);

        SerializedTypeEntry& entry = m_Types[key];
        entry.classID = classID;
        entry.scriptTypeIndex = scriptTypeIndex;
        entry.stripped = stripped;
        // Script types have their script ID stored in front of the type hash. Whether it is there
        // follows from the class or key alone, so isScript has to be settled before the hash is
        // read.
        if (isScript)
        {
            for (uint32_t& word : entry.scriptID)
                word = reader.Read<uint32_t>();
        }
        for (uint32_t& word : entry.typeHash)
            word = reader.Read<uint32_t>();
        if (reader.Failed())
            return Refuse("its metadata ends inside the type table");
        if (m_HasTypeTrees != 0)
        {
            TypeTree* tree = QUARN_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
            // The entry owns the tree before it is read, so a tree that fails to parse is freed
            // with the others by the destructor or the next opening.
            entry.tree = tree;
            if (!tree->Read(reader.Cursor(), reader.End(), m_Version, swap))
                return Refuse("the type tree of type %d could not be read", key);
        }
    }
    return true;
}

bool SerializedAssetFile::ReadObjectTable(MetadataReader& reader, uint32_t dataOffset, uint64_t dataEnd)
{
    const int32_t count = reader.Read<int32_t>();
    const bool longIDs = m_Version >= kSerializedFileVersionLongPathIDs;
    const bool indexed = m_Version >= kSerializedFileVersionTypeIndices;
    // Counts a path ID of 8 or 4 bytes and three 32-bit fields, then 4 bytes for the class ID and
    // script type index that unindexed entries store, and the stripped byte of versions 15 and 16.
    // A version 16 entry with long IDs comes to 8 + 12 + 4 + 1 = 25 bytes.
    size_t minimumSize = (longIDs ? 8 : 4) + 12;
    if (!indexed)
        minimumSize += 4;
    if (m_Version == 15 || m_Version == 16)
        minimumSize += 1;
    if (!reader.ValidateCount(count, minimumSize))
        return Refuse("its object table of %d entries does not fit in its metadata", count);

    m_Objects.reserve(static_cast<size_t>(count));
    // Version 17 keys are positions in the type table: each entry finds its
    // type by position instead of searching the table for it.
    dynamic_array<const SerializedTypeEntry*> typesByKey(kMemTempAlloc);
    if (indexed)
    {
        // Positions without a type stay null, and AcceptObjectEntry refuses an object that names
        // one. The pointers lead into m_Types, which must not change while the object table is
        // read.
        typesByKey.resize_initialized(m_Types.size(), nullptr);
        for (const auto& type : m_Types)
        {
            if (type.first >= 0 && static_cast<size_t>(type.first) < typesByKey.size())
                typesByKey[static_cast<size_t>(type.first)] = &type.second;
        }
    }
    // The arguments are taken by value, so a value passed from the entry is copied before pop_back
    // removes that entry.
    auto RefuseObjectEntry = [this](const char* format, auto... arguments) {
        m_Objects.pop_back();
        return Refuse(format, arguments...);
    };
    // A version 17 entry is 20 bytes from a 4-byte boundary, so once one is
    // aligned the ones after it need no padding: when the rest of the table
    // is seen to fit in what is left, its fields are read without a bounds
    // check each.
    const size_t kIndexedEntrySize = 20;
    int64_t previousPathID = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (indexed && longIDs)
        {
            reader.Align();
            // Divides what is left instead of multiplying the count, so nothing can overflow. If 2
            // entries have 40 bytes before alignment and 2 of those are padding, 38 / 20 gives 1,
            // which is less than 2; the loop then goes on with checked reads and reports the entry
            // that is cut off.
            if (!reader.Failed() && reader.Remaining() / kIndexedEntrySize >= static_cast<size_t>(count - i))
                return ReadFittingIndexedEntries(reader, static_cast<size_t>(i), static_cast<size_t>(count), typesByKey,
                                                 dataOffset, dataEnd, previousPathID);
        }
        // Filled where it stays: a copy of an entry just written on the
        // stack would wait for those stores to land. A refused entry is
        // taken out again.
        SerializedObjectEntry& entry = m_Objects.emplace_back();
        if (longIDs)
        {
            reader.Align();
            entry.pathID = reader.Read<int64_t>();
        }
        else
        {
            // A 32-bit path ID is read as signed, so a negative one stays negative when widened to
            // 64 bits.
            entry.pathID = reader.Read<int32_t>();
        }
        const uint32_t byteStart = reader.Read<uint32_t>();
        entry.byteSize = reader.Read<uint32_t>();
        entry.typeKey = static_cast<int32_t>(reader.Read<uint32_t>());
        if (!indexed)
        {
            entry.classID = reader.Read<uint16_t>();
            const int16_t scriptTypeIndex = reader.Read<int16_t>();
            // The field is present in all of these versions and must be consumed, but it counts as
            // an index only from the version that has a script type table. Older entries get -1
            // here, and ExtractScriptReferences fills in the index later.
            entry.scriptTypeIndex = m_Version >= kSerializedFileVersionScriptTypeIndex ? scriptTypeIndex : -1;
            if (m_Version == 15 || m_Version == 16)
                entry.stripped = reader.Read<uint8_t>();
        }
        if (reader.Failed())
            return RefuseObjectEntry("its metadata ends inside the object table");
        if (!AcceptObjectEntry(entry, byteStart, indexed ? &typesByKey : nullptr, dataOffset, dataEnd, i == 0,
                               previousPathID))
        {
            m_Objects.pop_back();
            return false;
        }
    }
    IndexObjects();
    return true;
}

// Expects an aligned reader, m_Objects holding exactly the first entries, and at least 20 bytes
// left for each of the others; ReadObjectTable checks all that before the call. The bounds are not
// tested again here.
bool SerializedAssetFile::ReadFittingIndexedEntries(MetadataReader& reader, size_t first, size_t count,
                                                    const dynamic_array<const SerializedTypeEntry*>& typesByKey,
                                                    uint32_t dataOffset, uint64_t dataEnd, int64_t previousPathID)
{
    // The table's room was reserved; entries are written in place, and a
    // refused one is cut off with the ones after it.
    m_Objects.resize_uninitialized(count);
    if (m_Objects.size() != count)
    {
        m_Objects.resize_uninitialized(first);
        return Refuse("its object table of %d entries does not fit in memory", static_cast<int>(count));
    }
    SerializedObjectEntry* const entries = m_Objects.data();
    // The fields are read through a cursor of the loop's own, which the
    // entries' stores cannot be taken to change; the reader's moves on once.
    const bool swap = reader.Swap();
    const uint8_t* cursor = reader.Cursor();
    auto readField = [&](auto& out) {
        std::memcpy(&out, cursor, sizeof(out));
        cursor += sizeof(out);
        if (swap)
            SwapEndianBytes(out);
    };
    for (size_t i = first; i < count; ++i)
    {
        // The entry's memory is uninitialised. Path ID, size and type key are set here, and
        // AcceptObjectEntry sets class ID, script type index, stripped flag and byte start because
        // it is given typesByKey. A field added to the entry must be set in one of the two places.
        SerializedObjectEntry& entry = entries[i];
        int64_t pathID;
        uint32_t byteStart;
        uint32_t byteSize;
        uint32_t typeKey;
        readField(pathID);
        readField(byteStart);
        readField(byteSize);
        readField(typeKey);
        entry.pathID = pathID;
        entry.byteSize = byteSize;
        entry.typeKey = static_cast<int32_t>(typeKey);
        if (!AcceptObjectEntry(entry, byteStart, &typesByKey, dataOffset, dataEnd, i == 0, previousPathID))
        {
            m_Objects.resize_uninitialized(i);
            return false;
        }
    }
    reader.Cursor() = cursor;
    IndexObjects();
    return true;
}

// The checks shared by both ways of reading the table. It completes the entry from its type, turns
// the byte start into an offset from the start of the file and keeps the path IDs ascending. On
// false the entry is only partly filled, and the caller has to remove it.
inline bool SerializedAssetFile::AcceptObjectEntry(SerializedObjectEntry& entry, uint32_t byteStart,
                                                   const dynamic_array<const SerializedTypeEntry*>* typesByKey,
                                                   uint32_t dataOffset, uint64_t dataEnd, bool first,
                                                   int64_t& previousPathID)
{
    if (typesByKey != nullptr)
    {
        // As an unsigned number a negative key becomes very large, so one comparison refuses keys
        // on both sides of the table.
        const SerializedTypeEntry* type = static_cast<uint32_t>(entry.typeKey) < typesByKey->size()
                                              ? (*typesByKey)[static_cast<size_t>(entry.typeKey)]
                                              : nullptr;
        if (type == nullptr)
            return Refuse("object %lld names type %d of a table of %d types", static_cast<long long>(entry.pathID),
                          entry.typeKey, static_cast<int>(m_Types.size()));
        entry.classID = type->classID;
        entry.scriptTypeIndex = type->scriptTypeIndex;
        entry.stripped = type->stripped;
    }

    // Added in 64 bits so that the sums cannot wrap before they are compared. With dataOffset
    // 4096, a byte start of 100 and a size of 50, the object covers 4196 to 4246, and 4196 is what
    // gets stored. The limit on end makes the narrowing of start lossless.
    const uint64_t start = static_cast<uint64_t>(byteStart) + dataOffset;
    const uint64_t end = start + entry.byteSize;
    if (end > 0xFFFFFFFFull || end > dataEnd)
        return Refuse("object %lld (bytes %llu to %llu) lies outside the object data, which ends at %llu",
                      static_cast<long long>(entry.pathID), static_cast<unsigned long long>(start),
                      static_cast<unsigned long long>(end), static_cast<unsigned long long>(dataEnd));
    entry.byteStart = static_cast<uint32_t>(start);

    // Path IDs are unique and listed in ascending order.
    if (!first && entry.pathID <= previousPathID)
        return Refuse("its object table is not in ascending path-ID order (path ID %lld after %lld)",
                      static_cast<long long>(entry.pathID), static_cast<long long>(previousPathID));
    // The strict order established here is what FindObject, IndexObjects and GetHighestPathID
    // build on.
    previousPathID = entry.pathID;
    return true;
}

namespace
{
size_t ObjectIndexSlot(int64_t pathID, size_t mask)
{
    // Fibonacci hashing: consecutive path IDs spread over the table.
    const uint64_t mixed = static_cast<uint64_t>(pathID) * 0x9E3779B97F4A7C15ull;
    // The mask keeps only low bits, so the upper half of the product is folded into them first.
    // The mask must be a power of two minus one.
    return static_cast<size_t>(mixed ^ (mixed >> 32)) & mask;
}
}  // namespace

void SerializedAssetFile::IndexObjects()
{
    // An empty index tells FindObject that the path IDs have no gaps, so an old one must not
    // remain. IDs 1, 2, 3 span 2, which is the count minus 1, and need no index; 1, 2, 7 span 6
    // and get one.
    m_ObjectIndex.clear();
    // Ascending path IDs without gaps (a built file's usually are) are found
    // by their position alone: such a file needs no index.
    if (m_Objects.empty() ||
        static_cast<uint64_t>(m_Objects.back().pathID) - static_cast<uint64_t>(m_Objects[0].pathID) ==
            m_Objects.size() - 1)
        return;
    // The number of slots is a power of two, as the mask requires, and at least twice the number
    // of objects: 10 objects get 32 slots. At least half of the slots therefore stay -1, which is
    // what ends a probe for an ID that is not there.
    size_t slots = 16;
    while (slots < 2 * m_Objects.size())
        slots *= 2;
    m_ObjectIndex.resize_initialized(slots, -1);
    const size_t mask = slots - 1;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        size_t slot = ObjectIndexSlot(m_Objects[i].pathID, mask);
        // Takes the next free slot, going round at the end. Path IDs are unique, so no comparison
        // with the occupant is needed.
        while (m_ObjectIndex[slot] >= 0)
            slot = (slot + 1) & mask;
        m_ObjectIndex[slot] = static_cast<int32_t>(i);
    }
}

bool SerializedAssetFile::CheckIndices()
{
    const int32_t scriptTypeCount = static_cast<int32_t>(m_ScriptTypes.size());
    // A version 17 object takes its script type index from its type: when
    // every type's is in range, so is every object's.
    if (m_Version >= kSerializedFileVersionTypeIndices)
    {
        bool typesInRange = true;
        for (const auto& type : m_Types)
            typesInRange = typesInRange && type.second.scriptTypeIndex >= -1 && type.second.scriptTypeIndex < scriptTypeCount;
        // A type out of range does not refuse the file by itself. The loop below then decides by
        // the objects, so a type that no object uses does no harm. An index of -1 means no script
        // type and is in range.
        if (typesInRange)
            return true;
    }
    for (const SerializedObjectEntry& entry : m_Objects)
    {
        if (entry.scriptTypeIndex < -1 || entry.scriptTypeIndex >= scriptTypeCount)
            return Refuse("object %lld names script type %d of a table of %d", static_cast<long long>(entry.pathID),
                          entry.scriptTypeIndex, scriptTypeCount);
    }
    return true;
}

bool SerializedAssetFile::CheckEngineVersion()
{
    // Without type trees the stored layout can only be taken to be that of this engine version, so
    // the versions must agree. With trees the layouts can be compared, and a file without objects
    // has nothing to misread; both skip the check, as do builtin resources.
    if (m_HasTypeTrees != 0 || m_Objects.empty() || (m_Options & kSerializedFileOptionBuiltinResources) != 0)
        return true;
    const char* expected = GetCurrentEngineVersionString();
    const size_t lineFeed = m_EngineVersion.find('\n');
    // If the stored string has a line feed, the text after it decides alone and must be exactly
    // "2"; the part before it is not compared. Without a line feed the whole string must equal the
    // current version.
    const bool matches = lineFeed != std::string::npos ? m_EngineVersion.compare(lineFeed + 1, std::string::npos, "2") == 0
                                                       : m_EngineVersion == expected;
    if (matches)
        return true;
    LogFormat(kLogModeError, 0, "Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
              m_Path.c_str(), expected, m_EngineVersion.c_str());
    return false;
}

// For versions without usable script type indices: reads the script reference from the stored data
// of each script component and builds m_ScriptTypes from what it finds. The position of the
// reference comes from the type tree, so a script component without a tree, or whose reference
// cannot be located or read, fails the opening.
bool SerializedAssetFile::ExtractScriptReferences()
{
    for (SerializedObjectEntry& entry : m_Objects)
    {
        if (entry.classID != kClassIDMonoBehaviour)
            continue;
        bool extracted = false;
        const SerializedTypeEntry* type = FindTypeEntry(entry.typeKey);
        if (type != nullptr && type->tree != nullptr)
        {
            // The script reference's position: the fixed-size fields before
            // it, with their alignment.
            uint64_t offset = 0;
            bool found = false;
            bool fixedSize = true;
            for (TypeTreeIterator child = type->tree->Root().Children(); !child.IsNull(); child = child.Next())
            {
                if (std::strcmp(child.Name(), "m_Script") == 0)
                {
                    found = true;
                    break;
                }
                const TypeTreeNode* node = child.GetNode();
                // A negative size marks a field whose length depends on the data. What follows it
                // has no fixed offset, so the search ends.
                if (node->m_ByteSize < 0)
                {
                    fixedSize = false;
                    break;
                }
                // If the fields before m_Script take 12 bytes and then 1 byte with the align flag,
                // the offset goes from 12 to 13 and is rounded up to 16.
                offset += static_cast<uint64_t>(node->m_ByteSize);
                if ((node->m_MetaFlag & kScriptFieldAlignFlag) != 0)
                    offset = (offset + 3) & ~static_cast<uint64_t>(3);
            }
            // The reference is a 32-bit file ID followed by a 32-bit path ID. All 8 bytes must lie
            // within the object, or they would be taken from its neighbour.
            uint8_t bytes[8];
            if (found && fixedSize && offset + 8 <= entry.byteSize &&
                m_Reader->DirectRead(bytes, static_cast<uint64_t>(m_BaseOffset) + entry.byteStart + offset, 8))
            {
                int32_t fileID;
                int32_t pathID;
                std::memcpy(&fileID, bytes, 4);
                std::memcpy(&pathID, bytes + 4, 4);
                // These bytes come straight from the reader and not through a transfer, so they
                // have to be swapped by hand.
                if (m_BigEndian != 0)
                {
                    SwapEndianBytes(fileID);
                    SwapEndianBytes(pathID);
                }
                // Components with the same script share one entry. If none matches, index equals
                // the old size, which is the position the new entry gets: the third distinct
                // script is stored at 2.
                size_t index = 0;
                while (index < m_ScriptTypes.size() &&
                       !(m_ScriptTypes[index].fileID == fileID && m_ScriptTypes[index].pathID == pathID))
                    ++index;
                if (index == m_ScriptTypes.size())
                {
                    ScriptTypeEntry script;
                    script.fileID = fileID;
                    script.pathID = pathID;
                    m_ScriptTypes.push_back(script);
                }
                // Entries hold the index in 16 bits, so one above 32767 cannot be stored and
                // counts as a failed extraction.
                if (index <= static_cast<size_t>(std::numeric_limits<int16_t>::max()))
                {
                    entry.scriptTypeIndex = static_cast<int16_t>(index);
                    extracted = true;
                }
            }
        }
        if (!extracted)
        {
            LogFormat(kLogModeError, 0, "Script extraction failure");
            return false;
        }
    }
    return true;
}

// Changes class IDs in the loaded table only. The type key stays as it was, so ReadObject still
// finds the type, and the tree, under which the data was written.
void SerializedAssetFile::ApplyClassReplacements()
{
    static const GUID kDefaultResourcesGUID = {{0, 0, 14, 0}};
    for (SerializedObjectEntry& entry : m_Objects)
    {
        if (entry.classID == kClassIDMonoBehaviour && entry.scriptTypeIndex >= 0 &&
            static_cast<size_t>(entry.scriptTypeIndex) < m_ScriptTypes.size())
        {
            const ScriptTypeEntry& script = m_ScriptTypes[static_cast<size_t>(entry.scriptTypeIndex)];
            // File IDs of external references count from 1, so file ID 1 is element 0 of
            // m_ExternalReferences; 0 has no element there and is left out.
            if (script.fileID >= 1 && script.pathID == kDefaultResourcesScriptPathID &&
                static_cast<size_t>(script.fileID - 1) < m_ExternalReferences.size())
            {
                const ExternalFileReference& reference = m_ExternalReferences[static_cast<size_t>(script.fileID - 1)];
                // Either match is enough. Versions that store no GUIDs can be recognised by the
                // path alone, which is compared without regard to case.
                if (reference.guid == kDefaultResourcesGUID ||
                    CompareCaseInsensitiveASCII(reference.path.c_str(), kDefaultResourcesPath) == 0)
                {
                    entry.classID = kClassIDDefaultScriptBehaviour;
                    // With the index at -1, GetObjectInfo reports no script for the object, so it
                    // is no longer treated as a component with a script of its own.
                    entry.scriptTypeIndex = -1;
                }
            }
        }
        // Runs after the script case and for every entry. None of the new IDs is itself replaced
        // by another case, so one pass is enough.
        switch (entry.classID)
        {
            case 241: entry.classID = 240; break;
            case 243: entry.classID = 273; break;
            case 245: entry.classID = 272; break;
            case 1012: entry.classID = 1011; break;
            default: break;
        }
    }
}

// ---------------------------------------------------------------------------
// Queries

const SerializedObjectEntry* SerializedAssetFile::FindObject(int64_t pathID) const
{
    if (m_Objects.empty())
        return nullptr;
    // Path IDs are unique and ascending: where they run without gaps (a
    // built file's usually do), the position follows from the first one.
    const uint64_t position = static_cast<uint64_t>(pathID) - static_cast<uint64_t>(m_Objects[0].pathID);
    // The difference is unsigned, so an ID below the first one wraps to a huge position and fails
    // the range test. With a first ID of 5, ID 7 gives position 2. The ID found there is still
    // compared, because with gaps another object may stand at that position.
    if (position < m_Objects.size() && m_Objects[static_cast<size_t>(position)].pathID == pathID)
        return &m_Objects[static_cast<size_t>(position)];
    // A file without gaps has no index: the position was the only place.
    if (m_ObjectIndex.empty())
        return nullptr;
    const size_t mask = m_ObjectIndex.size() - 1;
    // Probes in the same order in which IndexObjects filled the table. The first empty slot proves
    // that the ID is absent, and there is always one because at most half of the slots are used.
    for (size_t slot = ObjectIndexSlot(pathID, mask);; slot = (slot + 1) & mask)
    {
        const int32_t position = m_ObjectIndex[slot];
        if (position < 0)
            return nullptr;
        if (m_Objects[static_cast<size_t>(position)].pathID == pathID)
            return &m_Objects[static_cast<size_t>(position)];
    }
}

bool SerializedAssetFile::HasObject(int64_t pathID) const
{
    return FindObject(pathID) != nullptr;
}

int32_t SerializedAssetFile::GetClassID(int64_t pathID) const
{
    const SerializedObjectEntry* entry = FindObject(pathID);
    // Gives the class ID after ApplyClassReplacements, or -1 if the file has no such object.
    return entry != nullptr ? entry->classID : -1;
}

int64_t SerializedAssetFile::GetHighestPathID() const
{
    // The table is ascending, so the last entry has the highest ID. A file without objects gives
    // 0.
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

// The outputs are written only if the object exists; on false they keep what the caller had in
// them.
bool SerializedAssetFile::GetObjectInfo(int64_t pathID, int32_t& outClassID, ScriptTypeEntry& outScript,
                                        MemoryLabel& outLabel) const
{
    const SerializedObjectEntry* entry = FindObject(pathID);
    if (entry == nullptr)
        return false;
    GetObjectInfo(*entry, outClassID, outScript, outLabel);
    return true;
}

void SerializedAssetFile::GetObjectInfo(const SerializedObjectEntry& entry, int32_t& outClassID,
                                        ScriptTypeEntry& outScript, MemoryLabel& outLabel) const
{
    outClassID = entry.classID;
    outScript = ScriptTypeEntry();
    // A file ID of -1 marks an object without a script; 0 would not do, because a reference into
    // the same file uses it.
    outScript.fileID = -1;
    outScript.pathID = 0;
    if (entry.scriptTypeIndex >= 0 && static_cast<size_t>(entry.scriptTypeIndex) < m_ScriptTypes.size())
        outScript = m_ScriptTypes[static_cast<size_t>(entry.scriptTypeIndex)];
    outLabel = m_ObjectMemoryLabel;
}

namespace
{
// Calls visit for each entry whose class can be made. Objects of a class
// usually follow each other: the registry is asked once per run of them.
template <typename Entries, typename Visit>
void ForEachLoadableEntry(const Entries& entries, Visit visit)
{
    int32_t lastClassID = -1;
    bool lastLoadable = false;
    for (const SerializedObjectEntry& entry : entries)
    {
        // The initial -1 is not an answer from the registry, so an entry whose class ID is -1 is
        // looked up each time instead of inheriting a result that was never asked for.
        if (entry.classID != lastClassID || lastClassID == -1)
        {
            const ClassRecord* record = ClassRegistry::FindClass(entry.classID);
            lastClassID = entry.classID;
            // A class can be known to the registry and still have no factory; both are needed to
            // make an object.
            lastLoadable = record != nullptr && record->factory != nullptr;
        }
        if (lastLoadable)
            visit(entry);
    }
}
}  // namespace

// Appends to what the array already holds, and leaves out objects whose class cannot be made. The
// result can therefore be shorter than the object table, although HasObject finds the entries left
// out.
void SerializedAssetFile::GetAllPathIDs(dynamic_array<int64_t>& outPathIDs) const
{
    outPathIDs.reserve(outPathIDs.size() + m_Objects.size());
    ForEachLoadableEntry(m_Objects, [&](const SerializedObjectEntry& entry) { outPathIDs.push_back(entry.pathID); });
}

// Appends to two parallel arrays: the nth ID added to one belongs to the nth class added to the
// other. Both must be extended and cut by the same amount.
void SerializedAssetFile::GetAllPathIDsAndClassIDs(dynamic_array<int64_t>& outPathIDs,
                                                   dynamic_array<int32_t>& outClassIDs) const
{
    // Room for every entry, written in place and cut to those listed.
    const size_t pathIDsBefore = outPathIDs.size();
    const size_t classIDsBefore = outClassIDs.size();
    outPathIDs.resize_uninitialized(pathIDsBefore + m_Objects.size());
    outClassIDs.resize_uninitialized(classIDsBefore + m_Objects.size());
    if (outPathIDs.size() != pathIDsBefore + m_Objects.size() ||
        outClassIDs.size() != classIDsBefore + m_Objects.size())
    {
        // Without the memory for all of them at once: one by one.
        outPathIDs.resize_uninitialized(std::min(outPathIDs.size(), pathIDsBefore));
        // One resize may have worked while the other did not. Both arrays are taken back to their
        // earlier lengths, so that the pairs added below start level; the minimum keeps this from
        // making an array longer.
        outClassIDs.resize_uninitialized(std::min(outClassIDs.size(), classIDsBefore));
        ForEachLoadableEntry(m_Objects, [&](const SerializedObjectEntry& entry) {
            outPathIDs.push_back(entry.pathID);
            outClassIDs.push_back(entry.classID);
        });
        return;
    }
    int64_t* pathIDs = outPathIDs.data() + pathIDsBefore;
    int32_t* classIDs = outClassIDs.data() + classIDsBefore;
    // Counts the pairs written so far and may stay below the number of objects; the rest of the
    // room is uninitialised and is cut off at the end.
    size_t listed = 0;
    ForEachLoadableEntry(m_Objects, [&](const SerializedObjectEntry& entry) {
        pathIDs[listed] = entry.pathID;
        classIDs[listed] = entry.classID;
        ++listed;
    });
    outPathIDs.resize_uninitialized(pathIDsBefore + listed);
    outClassIDs.resize_uninitialized(classIDsBefore + listed);
}

// Counts every object in the table, including classes that cannot be made, which GetAllPathIDs
// leaves out. IDs outside the bitset are skipped because set throws for them.
std::bitset<kClassIDSpace> SerializedAssetFile::GetUsedClassIDs() const
{
    std::bitset<kClassIDSpace> used;
    for (const SerializedObjectEntry& entry : m_Objects)
    {
        if (entry.classID >= 0 && entry.classID < kClassIDSpace)
            used.set(static_cast<size_t>(entry.classID));
    }
    return used;
}

SerializedTypeEntry& SerializedAssetFile::GetTypeEntry(int32_t typeKey)
{
    // Adds a default entry if the key is not in the table, whereas FindTypeEntry returns null and
    // leaves the table alone. ReadObject uses this form, so it gets an entry even for an object
    // whose type the file does not list.
    return m_Types[typeKey];
}

const SerializedTypeEntry* SerializedAssetFile::FindTypeEntry(int32_t typeKey) const
{
    auto found = m_Types.find(typeKey);
    return found != m_Types.end() ? &found->second : nullptr;
}

void SerializedAssetFile::AddExternalReference(const ExternalFileReference& reference)
{
    m_ExternalReferences.push_back(reference);
}

// ---------------------------------------------------------------------------
// Reading objects

void SerializedAssetFile::ReadObject(int64_t pathID, int32_t readMode, bool persistent, const TypeTree** outStoredTree,
                                     bool* outUsedTypeTreeReader, Object& object)
{
    const SerializedObjectEntry* entry = FindObject(pathID);
    // An unknown path ID is not logged and leaves the object untouched; the two optional outputs
    // are still set, so the caller does not read old values.
    if (entry == nullptr)
    {
        if (outUsedTypeTreeReader != nullptr)
            *outUsedTypeTreeReader = false;
        if (outStoredTree != nullptr)
            *outStoredTree = nullptr;
        return;
    }
    ReadObject(*entry, readMode, persistent, outStoredTree, outUsedTypeTreeReader, object);
}

void SerializedAssetFile::ReadObject(const SerializedObjectEntry& objectEntry, int32_t readMode, bool persistent,
                                     const TypeTree** outStoredTree, bool* outUsedTypeTreeReader, Object& object)
{
    if (outUsedTypeTreeReader != nullptr)
        *outUsedTypeTreeReader = false;
    if (outStoredTree != nullptr)
        *outStoredTree = nullptr;
    if (m_Reader == nullptr)
        return;
    const SerializedObjectEntry* entry = &objectEntry;
    // A file's objects of one type usually follow each other; the table's
    // entries stay where they are until the file is opened again.
    if (m_LastReadType == nullptr || m_LastReadTypeKey != entry->typeKey)
    {
        m_LastReadType = &GetTypeEntry(entry->typeKey);
        m_LastReadTypeKey = entry->typeKey;
    }
    SerializedTypeEntry& type = *m_LastReadType;

    // The comparison is made once per type. Version 17 keys are positions in
    // the type table, so there the type's class stands for the key.
    const int32_t keyClassID = m_Version >= kSerializedFileVersionTypeIndices ? type.classID : entry->typeKey;
    // Builds the layout of the running class from this object and compares it with the stored
    // tree. Where ApplyClassReplacements has changed the class, the classes differ and the result
    // stays unknown; a type with a tree is then read by that tree.
    if (m_HasTypeTrees != 0 && object.GetClassID() == keyClassID && type.comparison == kTypeComparisonUnknown)
    {
        TypeTree current(kMemTypeTree);
        BuildObjectTypeTree(object, current, static_cast<TransferOptions>(m_Options) | kBuildTypeTreeForComparison);
        const bool equal = type.tree != nullptr && TypeTree::EqualLayout(type.tree->Root(), current.Root());
        type.comparison = equal ? kTypeComparisonEqual : kTypeComparisonDifferent;
    }

    TransferOptions options = static_cast<TransferOptions>(m_Options) | kReadWriteFromSerializedFile;
    if (m_BigEndian != 0)
        options |= kSwapEndianess;
    if (readMode == 1)
        options |= kSerializedFileLoadMode;
    object.SetIsPersistent(persistent);

    const uint64_t start = static_cast<uint64_t>(m_BaseOffset) + entry->byteStart;
    const uint64_t size = entry->byteSize;
    const MemoryLabel label = object.GetMemoryLabel();
    // The direct readers take the bytes in the order of the running class, so they need equal
    // layouts. Without a tree there is nothing to compare; CheckEngineVersion stands in for that
    // by demanding the same engine version.
    if (type.tree == nullptr || type.comparison == kTypeComparisonEqual)
    {
        uint64_t end;
        if (m_BigEndian == 0)
        {
            BinaryReadTransfer transfer(options, label);
            CachedStreamReader& reader = transfer.GetCachedReader();
            // The held block is passed to Init here and to End below, which carries it from one
            // object to the next. It belongs to m_Reader, so code that changes the reader has to
            // release it first.
            reader.Init(m_Reader, start, size, m_HeldBlock);
            for (int slot = 0; slot < kResourceImageSlotCount; ++slot)
                reader.GetResourceImage().words[slot] = reinterpret_cast<uintptr_t>(m_ResourceImages.images[slot]);
            object.Transfer_BinaryRead(transfer);
            end = reader.End(m_HeldBlock);
        }
        else
        {
            SwappedBinaryReadTransfer transfer(options, label);
            transfer.GetCachedReader().Init(m_Reader, start, size, m_HeldBlock);
            object.Transfer_SwappedBinaryRead(transfer);
            end = transfer.GetCachedReader().End(m_HeldBlock);
        }
        const uint64_t bytesRead = end > start ? end - start : 0;
        // With equal layouts the class must use up exactly the stored size, so reading fewer bytes
        // is reported as well as reading more.
        if (bytesRead != size)
            ReportLayoutMismatch(*entry, object, bytesRead);
    }
    else
    {
        // The stored tree may lack fields that the class has. Resetting first gives those fields
        // defined values instead of whatever the object held before.
        object.Reset();
        // The narrowing to 32 bits relies on the limit that OpenWithReader puts on
        // m_AvailableSize, which keeps base offset plus object position in that range.
        TypeTreeReadTransfer transfer(type.tree->Root(), static_cast<int32_t>(start), static_cast<int32_t>(size), options,
                                      label);
        CachedStreamReader& reader = transfer.GetCachedReader();
        reader.Init(m_Reader, start, size, m_HeldBlock);
        object.Transfer_TypeTreeRead(transfer);
        const bool failed = reader.HasFailed();
        const uint64_t end = reader.End(m_HeldBlock);
        const uint64_t bytesRead = end > start ? end - start : 0;
        // Reading fewer bytes than stored is no error here, since the tree may describe fields
        // that the class no longer has. Only a failed reader or a read past the object's size is
        // reported.
        if (failed || bytesRead > size)
            ReportLayoutMismatch(*entry, object, bytesRead);
        if (outUsedTypeTreeReader != nullptr)
            *outUsedTypeTreeReader = true;
    }

    // The tree still belongs to the file; the pointer holds until the file is opened again or
    // destroyed. It is null for a type stored without a tree.
    if (outStoredTree != nullptr)
        *outStoredTree = type.tree;
    if ((m_Options & kSerializedFileOptionBuiltinResources) != 0)
        object.SetHideFlags(Object::kHideFlagsMask);
}

// Only logs: the object keeps what was read and loading goes on. Script components get a message
// of their own, because their layout comes from user scripts and the class name alone would not
// tell which one.
void SerializedAssetFile::ReportLayoutMismatch(const SerializedObjectEntry& entry, Object& object, uint64_t bytesRead)
{
    // The message prints ints, so a larger count is capped at the largest int instead of turning
    // negative.
    const int read = static_cast<int>(std::min<uint64_t>(bytesRead, static_cast<uint64_t>(std::numeric_limits<int>::max())));
    const int expected = static_cast<int>(entry.byteSize);
    if (object.GetClassID() == kClassIDMonoBehaviour)
    {
        std::string text = "script unknown or not yet loaded";
        std::string className;
        // The name is used only if the resolver returns true; otherwise the text says that the
        // script is unknown or not loaded yet.
        if (s_ScriptClassNameResolver != nullptr && s_ScriptClassNameResolver(object, className))
            text = "probably " + className + "?";
        LogFormat(kLogModeError, 0,
                  "A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but "
                  "expected %d bytes)\nDid you #ifdef QUARN_EDITOR a section of your serialized properties in any of "
                  "your scripts?",
                  text.c_str(), read, expected);
        return;
    }
    LogFormat(kLogModeError, 0, "Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
              ClassRegistry::ClassIDToName(object.GetClassID()), read, expected);
}
