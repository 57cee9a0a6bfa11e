/*
 * Presents the files inside mounted archives as a file system for reading. MountArchive and
 * AddReader enter a reader's nodes into one ordered map, keyed by mount prefix plus node path;
 * lookups, Open and Enumerate reduce their paths to such keys. Open attaches an ArchiveReadFile to
 * the FileEntry, and reads and seeks go through it until Close deletes it. m_Mutex guards the node
 * map, the reader list and the mounted archives, while an open file works without it because it
 * holds its own reference on the reader.
 */
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/FileEntry.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace
{
    // The maps and their keys live under the File label.
    template<class T>
    struct ArchiveMapAllocator
    {
        using value_type = T;

        ArchiveMapAllocator() = default;
        template<class U>
        ArchiveMapAllocator(const ArchiveMapAllocator<U>&) {}

        T* allocate(size_t count)
        {
            // Alignment is at least 16 and rises for types that need more.
            return static_cast<T*>(MallocLabeled(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        }
        void deallocate(T* p, size_t) { FreeLabeled(p, kMemFile); }

        // The allocator has no state, so memory taken through one instance may be freed through
        // another; containers rely on this when they move or swap.
        template<class U>
        bool operator==(const ArchiveMapAllocator<U>&) const { return true; }
        template<class U>
        bool operator!=(const ArchiveMapAllocator<U>&) const { return false; }
    };

    typedef std::basic_string<char, std::char_traits<char>, ArchiveMapAllocator<char>> ArchiveKey;

    // Byte-wise order: the keys inside folder "a" ("a/...") follow the keys
    // that merely begin with "a." and come before "a0".
    struct ArchiveKeyLess
    {
        using is_transparent = void;
        // Together with is_transparent this lets the map be searched with a string_view, without
        // building an ArchiveKey first.
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    };

    // Both pointers are borrowed. The node lies in the reader's own node list, so an entry must
    // leave the map before its reader goes away.
    struct ArchiveNodeRef
    {
        ArchiveStorageReader* reader;
        const ArchiveNode* node;
    };

    // Archive entries are never hidden: the hidden-skip bits never apply,
    // the visible-skip bits always do.
    bool IsSkippedArchiveEntry(std::string_view name, bool isDirectory, uint32_t flags)
    {
        if (flags == 0)
            return false;
        if (flags & (isDirectory ? kSkipVisibleDirectories : kSkipVisibleFiles))
            return true;
        // Names starting with "." or ending in "~" count as ignored, as does "cvs" in upper or
        // lower case; the length check keeps longer names that merely end in "cvs".
        if ((flags & kSkipIgnoredNames)
            && ((!name.empty() && name.front() == '.') || (name.size() == 3 && EndsWithCaseInsensitive(name, "cvs"))
                || (!name.empty() && name.back() == '~')))
            return true;
        if ((flags & kSkipTemporaryFiles) && !isDirectory && EndsWithCaseInsensitive(name, ".tmp"))
            return true;
        return false;
    }

    inline ArchiveReadFile* OpenFileOf(FileEntry& entry)
    {
        // The cast is unchecked, so the entry's file must be one that Open below attached. An
        // entry without a file gives null, which the callers test for.
        return static_cast<ArchiveReadFile*>(entry.GetFile());
    }
}

// Has to be an ordered map: Enumerate finds a folder and then walks forward over its contents.
struct ArchiveNodeMap
{
    std::map<ArchiveKey, ArchiveNodeRef, ArchiveKeyLess, ArchiveMapAllocator<std::pair<const ArchiveKey, ArchiveNodeRef>>> nodes;
};

// Holds one reference per mounted reader, given back in the file system's destructor. Readers
// passed to AddReader are not entered here.
struct MountedArchiveMap
{
    struct KeyHash
    {
        // The standard library has no hash for strings with a custom allocator, so the characters
        // are hashed through a view.
        size_t operator()(const ArchiveKey& key) const { return std::hash<std::string_view>()(std::string_view(key.data(), key.size())); }
    };
    std::unordered_map<ArchiveKey, ArchiveStorageReader*, KeyHash, std::equal_to<ArchiveKey>,
                       ArchiveMapAllocator<std::pair<const ArchiveKey, ArchiveStorageReader*>>> readers;
};

// ---------------------------------------------------------------------------
// ArchiveReadFile

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node)
    : m_Reader(nullptr)
    , m_Node(node)
    , m_Position(0)
{
    if (reader == nullptr || node == nullptr)
        return;
    // The reference comes before AcquireFile so the reader stays alive for as long as its file is
    // in use. If acquiring fails the reference is given back and m_Reader stays null, which makes
    // later reads and seeks return false.
    reader->AddRef();
    if (!reader->AcquireFile())
    {
        reader->Release(kMemFile);
        return;
    }
    m_Reader = reader;
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        // The file hold goes first, because Release may destroy the reader. Clearing the pointer
        // makes a second Close, or the destructor after Close, do nothing.
        m_Reader->ReleaseFile();
        m_Reader->Release(kMemFile);
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (m_Reader == nullptr || offset > m_Node->size)
        return false;
    // The offset check above keeps this subtraction from wrapping. With a 100-byte node, a request
    // for 64 bytes at offset 90 is cut to 10.
    const uint64_t count = std::min(size, m_Node->size - offset);
    uint64_t read = 0;
    // Node offsets are relative to the reader's data, so the node's start is added to the caller's
    // offset.
    if (!m_Reader->Read(m_Node->offset + offset, count, destination, &read))
    {
        m_Position = offset;
        return false;
    }
    // A positioned read moves the shared position too, so a following Read continues behind it. A
    // failed one leaves the position at the requested offset.
    m_Position = offset + read;
    if (bytesRead != nullptr)
        *bytesRead = read;
    return true;
}

bool ArchiveReadFile::Read(uint64_t size, void* destination, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, destination, bytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Reader == nullptr)
        return false;
    // Wide enough that no origin and offset can wrap around.
    __int128 target;
    switch (origin)
    {
        case kEnd:
            // From the end, a positive offset counts backwards: 10 in a 100-byte node lands on 90.
            target = __int128(m_Node->size) - offset;
            break;
        case kCurrent:
            target = __int128(m_Position) + offset;
            break;
        default:
            target = offset;
            break;
    }
    // The target must be an existing byte, so seeking to exactly the size is refused, and so is
    // any seek in an empty node. The position is then unchanged.
    if (target < 0 || target >= __int128(m_Node->size))
        return false;
    m_Position = uint64_t(target);
    return true;
}

uint64_t ArchiveReadFile::Size()
{
    return m_Node != nullptr ? m_Node->size : 0;
}

// ---------------------------------------------------------------------------
// ArchiveFileSystem

namespace
{
    // Reads the stream from its start in 64 KB pieces until the reader reports its directory as
    // loaded. The bytes themselves are thrown away; what counts is the reader's progress. A failed
    // or empty read ends the loop, so a stream without a usable directory cannot keep it running.
    bool LoadDirectoryFromStream(ArchiveStorageReader& reader)
    {
        const uint64_t kPiece = 65536;
        uint8_t* piece = nullptr;
        uint64_t position = 0;
        while (!reader.IsDirectoryLoaded() && position < reader.GetStreamSize())
        {
            // Allocated on the first pass, so a reader whose directory is already loaded costs no
            // buffer.
            if (piece == nullptr)
                piece = static_cast<uint8_t*>(MallocLabeled(kPiece, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
            uint64_t read = 0;
            if (!reader.Read(position, kPiece, piece, &read) || read == 0)
                break;
            position += read;
        }
        if (piece != nullptr)
            FreeLabeled(piece, kMemTempAlloc);
        return reader.IsDirectoryLoaded();
    }
}

ArchiveFileSystem::ArchiveFileSystem(const char* mountPoint)
    : m_MountPoint(mountPoint != nullptr ? mountPoint : "")
    , m_Readers(kMemDynamicArray)
    , m_Mounted(QUARN_NEW(MountedArchiveMap, kMemFile)())
    , m_Nodes(QUARN_NEW(ArchiveNodeMap, kMemFile)())
{
    // Stored without its trailing slash, because Enumerate adds one when it builds absolute paths.
    if (!m_MountPoint.empty() && m_MountPoint.back() == '/')
        m_MountPoint.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Gives back the references MountArchive kept. Readers added through AddReader remain their
    // owner's concern, as no reference was taken for them.
    for (auto& mounted : m_Mounted->readers)
        mounted.second->Release(kMemFile);
    QUARN_DELETE(m_Mounted, kMemFile);
    QUARN_DELETE(m_Nodes, kMemFile);
}

// Opens an archive, loads its directory and publishes its nodes. After a successful Open, every
// way out calls ReleaseFile; the failing ones also drop the creation reference, which on success
// passes to the table of mounted archives. The slow reading is done before the lock is taken, so
// lookups are not held up by it.
bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* mountPrefix)
{
    if (archivePath == nullptr)
        return false;
    ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->Open(archivePath, 0) != 0)
    {
        reader->Release(kMemFile);
        return false;
    }
    reader->SetMountPrefix(mountPrefix != nullptr ? mountPrefix : "");
    // Legacy web archives keep their directory inside the compressed stream:
    // its first bytes are read now, or the mount would show no nodes at all.
    if (!LoadDirectoryFromStream(*reader))
    {
        reader->ReleaseFile();
        reader->Release(kMemFile);
        return false;
    }

    MutexLock lock(m_Mutex);
    // A path already mounted is refused and the new reader dropped. The entry has to be made
    // before AddReaderNodes, whose check for mounted archives must see this one as well.
    if (!m_Mounted->readers.emplace(ArchiveKey(archivePath), reader).second)
    {
        reader->ReleaseFile();
        reader->Release(kMemFile);
        return false;
    }
    AddReaderNodes(reader);
    reader->ReleaseFile();
    return true;
}

// Takes no reference, so the caller must keep the reader alive until RemoveReader. Null is
// ignored.
void ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    if (reader == nullptr)
        return;
    MutexLock lock(m_Mutex);
    AddReaderNodes(reader);
}

void ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    MutexLock lock(m_Mutex);
    RemoveReaderNodes(reader);
}

bool ArchiveFileSystem::HasReaders()
{
    MutexLock lock(m_Mutex);
    return !m_Readers.empty();
}

void ArchiveFileSystem::AddReaderNodes(ArchiveStorageReader* reader)
{
    m_Readers.push_back(reader);
    const std::string& prefix = reader->GetMountPrefix();
    for (const ArchiveNode& node : reader->GetNodes())
    {
        // Prefix and path are joined without a separator: "data/" and "level0" give "data/level0",
        // so the prefix has to bring its own slash.
        ArchiveKey key(prefix.c_str(), prefix.size());
        key.append(node.path.c_str(), node.path.size());
        // A node standing where a mounted archive file lies would be asked
        // for that archive's own bytes: opening the archive would open the
        // node, which opens the archive, without end.
        if (IsMountedArchiveKey(std::string_view(key.data(), key.size())))
            continue;
        // Assignment replaces an existing entry, so the reader added last wins a shared key. The
        // stored address requires that the reader's node list does not change while it is mapped.
        m_Nodes->nodes[key] = ArchiveNodeRef{reader, &node};
    }
}

// Mounted paths are stored as given, so they are reduced to node keys before comparing. The caller
// must hold m_Mutex.
bool ArchiveFileSystem::IsMountedArchiveKey(std::string_view key) const
{
    for (const auto& mounted : m_Mounted->readers)
    {
        if (ToNodeKey(mounted.first.c_str()) == key)
            return true;
    }
    return false;
}

void ArchiveFileSystem::RemoveReaderNodes(ArchiveStorageReader* reader)
{
    ArchiveStorageReader** found = std::find(m_Readers.begin(), m_Readers.end(), reader);
    // Unknown readers, and null, end here without touching the map.
    if (found == m_Readers.end())
        return;
    // The keys are rebuilt just as AddReaderNodes made them, so the prefix must not change between
    // adding and removing.
    const std::string& prefix = reader->GetMountPrefix();
    for (const ArchiveNode& node : reader->GetNodes())
    {
        ArchiveKey key(prefix.c_str(), prefix.size());
        key.append(node.path.c_str(), node.path.size());
        // A key a newer reader took over stays with that reader.
        auto it = m_Nodes->nodes.find(std::string_view(key.data(), key.size()));
        if (it != m_Nodes->nodes.end() && it->second.reader == reader)
            m_Nodes->nodes.erase(it);
    }
    m_Readers.erase(found);
}

// Strips the mount point and one leading slash: with mount point "archive:", "archive:/a/b"
// becomes "a/b". A path without the mount point passes through, so relative and absolute forms
// meet at the same key. Null gives the empty key.
std::string ArchiveFileSystem::ToNodeKey(const char* path) const
{
    std::string_view key(path != nullptr ? path : "");
    if (!m_MountPoint.empty() && StartsWith(key, m_MountPoint))
        key.remove_prefix(m_MountPoint.size());
    if (!key.empty() && key.front() == '/')
        key.remove_prefix(1);
    return std::string(key);
}

// The caller must hold m_Mutex, and may use the node after unlocking only if something else keeps
// the reader alive. outReader is written only on success.
const ArchiveNode* ArchiveFileSystem::FindNode(const std::string& key, ArchiveStorageReader** outReader)
{
    auto it = m_Nodes->nodes.find(std::string_view(key));
    if (it == m_Nodes->nodes.end())
        return nullptr;
    if (outReader != nullptr)
        *outReader = it->second.reader;
    return it->second.node;
}

bool ArchiveFileSystem::Open(FileEntry& entry, FilePermission mode, uint32_t)
{
    if (mode != kReadPermission)
        return false;
    const std::string key = ToNodeKey(entry.GetPath());
    MutexLock lock(m_Mutex);
    ArchiveStorageReader* reader = nullptr;
    const ArchiveNode* node = FindNode(key, &reader);
    if (node == nullptr)
        return false;
    // Made under the lock, so the reader cannot be removed between the lookup and the moment the
    // file takes its own reference.
    ArchiveReadFile* file = QUARN_NEW(ArchiveReadFile, kMemFile)(reader, node);
    if (!file->IsValid())
    {
        QUARN_DELETE(file, kMemFile);
        entry.SetError(kFileSystemErrorFailed);
        return false;
    }
    // The entry is bound to this file system only once a usable file exists; a failed open leaves
    // its binding alone.
    entry.Bind(this, this);
    entry.SetFile(file);
    return true;
}

bool ArchiveFileSystem::ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->ReadAt(offset, size, destination, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(size, destination, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->WriteAt(offset, size, source, bytesWritten);
}

bool ArchiveFileSystem::Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(size, source, bytesWritten);
}

bool ArchiveFileSystem::Close(FileEntry& entry)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // Deleting the file releases its hold on the reader. The entry's pointer must then be cleared,
    // so that a second Close finds nothing and returns false.
    QUARN_DELETE(file, kMemFile);
    entry.SetFile(nullptr);
    entry.SetError(kFileSystemErrorNone);
    return true;
}

bool ArchiveFileSystem::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(FileEntry& entry)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

uint64_t ArchiveFileSystem::Size(FileEntry& entry)
{
    // An open file answers without the lock; otherwise the path is looked up. An unknown path
    // gives 0, the same as an empty node.
    if (ArchiveReadFile* file = OpenFileOf(entry))
        return file->Size();
    const std::string key = ToNodeKey(entry.GetPath());
    MutexLock lock(m_Mutex);
    const ArchiveNode* node = FindNode(key, nullptr);
    return node != nullptr ? node->size : 0;
}

bool ArchiveFileSystem::IsHandled(const char* path)
{
    // The mount point may stand anywhere in the path, unlike in IsAbsolute. An empty mount point
    // is found in every string, so any path but null is then handled.
    return path != nullptr && std::string_view(path).find(m_MountPoint) != std::string_view::npos;
}

std::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return JoinPath(m_MountPoint, path != nullptr ? path : "");
}

bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    return path != nullptr && StartsWith(path, m_MountPoint);
}

bool ArchiveFileSystem::GetParentPath(const char* path, std::string& outParent)
{
    // The parent is written in either case; the return value tells whether a node exists for it.
    outParent = DeleteLastPathComponent(path != nullptr ? path : "");
    const std::string key = ToNodeKey(outParent.c_str());
    MutexLock lock(m_Mutex);
    return FindNode(key, nullptr) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    const std::string key = ToNodeKey(entry.GetPath());
    MutexLock lock(m_Mutex);
    const ArchiveNode* node = FindNode(key, nullptr);
    return node != nullptr && (node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::Move(FileEntry& source, FileEntry&)
{
    source.SetError(kFileSystemErrorNotSupported);
    return false;
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    const std::string key = ToNodeKey(entry.GetPath());
    MutexLock lock(m_Mutex);
    return FindNode(key, nullptr) != nullptr;
}

// Appends the entries below a folder to out, without clearing it first. Returns false if the
// folder has no node, or for the root when nothing is mapped. The lock is held throughout, since
// the loop walks the shared map.
bool ArchiveFileSystem::Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t*, uint32_t flags)
{
    std::string folder = ToNodeKey(entry.GetPath());
    // ToNodeKey may leave "x/" for "x/": one trailing "/" names the folder.
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // Results follow the form of the request: an absolute folder yields absolute paths, a relative
    // one yields bare keys.
    const bool absolute = IsAbsolute(entry.GetPath());

    MutexLock lock(m_Mutex);
    auto& nodes = m_Nodes->nodes;
    auto it = nodes.begin();
    if (!folder.empty())
    {
        it = nodes.find(std::string_view(folder));
        if (it == nodes.end())
            return false;
        // Steps over the folder's own node, which sorts directly before the keys that extend it.
        ++it;
    }
    else if (nodes.empty())
    {
        return false;
    }

    for (; it != nodes.end(); ++it)
    {
        const std::string_view key(it->first.data(), it->first.size());
        std::string_view child = key;
        if (!folder.empty())
        {
            // Keys sharing the prefix are contiguous, so the first one without it ends the walk.
            // For folder "a", the key "a.txt" is passed over below, "a/b" is listed, "a0" is
            // passed over and "b" stops the loop.
            if (!StartsWith(key, folder))
                break;
            if (key.size() <= folder.size() || key[folder.size()] != '/')
                continue;
            child = key.substr(folder.size() + 1);
        }
        // A slash left in the remainder means a deeper level: below "a", the key "a/b/c" leaves
        // "b/c" and is listed only when recursive.
        if (!recursive && child.find('/') != std::string_view::npos)
            continue;

        const ArchiveNode* node = it->second.node;
        FileEntryInfo info;
        if (absolute)
            CopyFileSystemPath(info.path, (m_MountPoint + "/" + std::string(key)).c_str());
        else
            CopyFileSystemPath(info.path, std::string(key).c_str());
        info.modificationTime = DateTime();
        info.isDirectory = (node->flags & kArchiveNodeDirectory) != 0;
        info.isSymLink = false;
        info.isHidden = false;
        const size_t slash = key.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
        // The filter sees just the last component of this key, so skipping a directory does not
        // skip what lies inside it.
        if (IsSkippedArchiveEntry(name, info.isDirectory, flags))
            continue;
        out.push_back(info);
    }
    return true;
}
