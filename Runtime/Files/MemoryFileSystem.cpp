/*
 * Keeps a tree of files in memory as one sorted map from normalized path to node, where a node
 * without data is a folder. Opening a path gives the entry a MemoryFile, which holds its own
 * reference to the node's store and a position of its own, so reads and writes go straight to the
 * store without the map's mutex. The mutex guards the map and the nodes, including the state that
 * keeps out a second writer. Closing drops the file's reference first and then looks the node up
 * again by path, to mark it closed once the map holds the last reference. Deleting or moving a
 * name leaves files already open on it working.
 */
#include "Runtime/Files/MemoryFileSystem.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Files/MemoryFileData.h"

#include <cstring>
#include <map>
#include <string_view>

namespace
{
    // The node map and its keys live under the File label.
    template<class T>
    struct FileLabelAllocator
    {
        using value_type = T;

        FileLabelAllocator() = default;
        // The map converts the allocator to its own node type, which needs this constructor; there
        // is no state to carry over.
        template<class U>
        FileLabelAllocator(const FileLabelAllocator<U>&) {}

        T* allocate(size_t count)
        {
            // Alignment is 16 at least and higher only for types that ask for more.
            return static_cast<T*>(MallocLabeled(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        }
        void deallocate(T* p, size_t) { FreeLabeled(p, kMemFile); }

        // All instances are equal, so memory taken through one may be freed through another.
        template<class U>
        bool operator==(const FileLabelAllocator<U>&) const { return true; }
        template<class U>
        bool operator!=(const FileLabelAllocator<U>&) const { return false; }
    };

    typedef std::basic_string<char, std::char_traits<char>, FileLabelAllocator<char>> NodeKey;

    // Byte-wise order (char_traits compares as unsigned char), so every key
    // inside folder "a" ("a/...") sorts right after the keys that merely
    // begin with "a" and before "a0".
    struct KeyLess
    {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    };

    bool KeyBeginsWith(std::string_view text, std::string_view prefix)
    {
        return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
    }

    // Whether key lies inside folder (the root holds every other key).
    bool KeyIsInsideFolder(std::string_view key, std::string_view folder)
    {
        // The root's own key is empty and must not count as lying inside itself.
        if (folder.empty())
            return !key.empty();
        // The size test has to come first, as it keeps the index in range. For folder "a", "a/b"
        // passes, while "ab" fails on its second character and "a" on its size.
        return key.size() > folder.size() && key[folder.size()] == '/' && KeyBeginsWith(key, folder);
    }
}

struct MemoryFileNodeMap
{
    // The map owns its nodes and, for files, one reference to each node's store. The root has the
    // empty key and therefore sorts first.
    std::map<NodeKey, MemoryFileNode*, KeyLess, FileLabelAllocator<std::pair<const NodeKey, MemoryFileNode*>>> nodes;
};

// ---------------------------------------------------------------------------
// MemoryFile

MemoryFile::MemoryFile(MemoryLabel label, MemoryFileData* data, FilePermission mode)
    : m_Data(data)
    , m_Mode(mode)
    , m_Label(label)
    , m_Position(0)
{
    // A store passed in is shared, and the caller keeps its own reference. A store created here
    // starts with one reference, which the file takes over, so it needs no AddRef.
    if (m_Data != nullptr)
        m_Data->AddRef();
    else
        m_Data = QUARN_NEW(MultiBlocksMemoryFileData, label)(label, kMemoryFileBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    // May be called repeatedly: the pointer is cleared after the release, so the destructor
    // doesn't release a second time. After closing, reads, writes and seeks fail and the size is
    // 0.
    if (m_Data != nullptr)
    {
        m_Data->ReleaseData();
        m_Data = nullptr;
    }
    return true;
}

bool MemoryFile::ReadAt(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead)
{
    // Files opened for write or append cannot be read. On this failure bytesRead is left
    // untouched.
    if (m_Data == nullptr || (m_Mode != kReadPermission && m_Mode != kReadWritePermission))
        return false;
    *bytesRead = 0;
    // Reading at or past the end succeeds with 0 bytes and leaves the position where it was.
    if (offset >= m_Data->GetSize())
        return true;
    const uint64_t count = m_Data->Read(offset, size, destination);
    *bytesRead = count;
    // Reading at an offset also moves the position: after ReadAt(100, 50) returns 50 bytes, Read
    // goes on at 150. Read relies on this to advance.
    m_Position = offset + count;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* destination, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, destination, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    if (m_Data == nullptr || m_Mode == kReadPermission)
        return false;
    // The store may take less than was asked, as a full borrowed buffer does. That still counts as
    // success, so callers have to compare bytesWritten with the size.
    const uint64_t count = m_Data->Write(offset, size, source);
    *bytesWritten = count;
    m_Position = offset + count;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* source, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, source, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    const uint64_t size = m_Data->GetSize();
    // Wide enough that neither end of the range wraps.
    __int128 target;
    switch (origin)
    {
        case kEnd:
            // Counted backwards from the end: with size 100, an offset of 10 leads to 90, and a
            // negative offset points past the end and is refused below.
            target = __int128(size) - offset;
            break;
        case kCurrent:
            target = __int128(m_Position) + offset;
            break;
        default:
            target = offset;
            break;
    }
    // The end itself is a valid position, which appending needs. A refused seek leaves the
    // position unchanged.
    if (target < 0 || target > __int128(size))
        return false;
    m_Position = uint64_t(target);
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kReadPermission)
        return false;
    // The position is not adjusted. If it was 50 and the length is cut to 10, the next Read
    // returns 0 bytes, while the next Write still goes to 50.
    m_Data->SetSize(length);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}

// ---------------------------------------------------------------------------
// MemoryFileSystem

MemoryFileSystem::MemoryFileSystem(const char* prefix)
    : m_Nodes(QUARN_NEW(MemoryFileNodeMap, kMemFile)())
    , m_Prefix(prefix != nullptr ? prefix : "")
{
    // The slash is dropped because it is put back when absolute paths are built: "mem:/" is kept
    // as "mem:".
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
    // The root has to exist from the start: listing the top level looks it up, and GetNodeCount
    // subtracts it. No mutex is needed while the object is being constructed.
    GetOrCreateNode(std::string(), true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    // This gives up the map's references; a store that a file still has open lives on until that
    // file is closed.
    for (auto& node : m_Nodes->nodes)
        FreeNode(node.second);
    QUARN_DELETE(m_Nodes, kMemFile);
}

// Turns a path into its map key. With the prefix "mem:", "mem:/Data/A.TXT" becomes "data/a.txt",
// so names that differ only in ASCII case are the same file. A null path and the bare prefix both
// lead to the empty key, the root.
std::string MemoryFileSystem::NormalizePath(const char* path) const
{
    if (path == nullptr)
        return std::string();
    // Only a prefix that opens the path counts: "cache/mem:/x" names the
    // key "cache/mem:/x", not "x".
    std::string key = SkipPathPrefix(path, m_Prefix.c_str(), m_Prefix.size(), true);
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    for (char& c : key)
        c = ToLowerASCII(c);
    return key;
}

// Callers hold m_Mutex, and must not use the node after letting go of it, because Delete and Move
// free nodes.
MemoryFileNode* MemoryFileSystem::FindNode(const std::string& key)
{
    auto found = m_Nodes->nodes.find(std::string_view(key));
    return found != m_Nodes->nodes.end() ? found->second : nullptr;
}

MemoryFileNode* MemoryFileSystem::GetOrCreateNode(const std::string& key, bool folder)
{
    // An existing node is returned whatever its kind; the folder argument matters for new nodes
    // only. Callers that need a file must check data themselves.
    if (MemoryFileNode* node = FindNode(key))
        return node;
    MemoryFileNode* node = QUARN_NEW(MemoryFileNode, kMemFile)();
    node->data = folder ? nullptr : QUARN_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, kMemoryFileBlockSize);
    node->modificationTime = DateTime();
    node->state = kMemoryFileClosed;
    // Parent folders are not created along the way: adding "a/b.txt" leaves no node for "a", so
    // listing "a" fails until that folder is created.
    m_Nodes->nodes.emplace(NodeKey(key.data(), key.size()), node);
    return node;
}

void MemoryFileSystem::FreeNode(MemoryFileNode* node)
{
    // Gives up the map's reference only. The entry in the map still points to the node, so callers
    // erase it or drop the whole map.
    if (node->data != nullptr)
        node->data->ReleaseData();
    QUARN_DELETE(node, kMemFile);
}

void MemoryFileSystem::CloseNodeWhenUnreferenced(const std::string& key)
{
    MutexLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(key);
    // A count of 1 is the map's own reference. With two readers open, the first close finds 2 and
    // the state stays as it is; the second finds 1 and resets it. The node can be gone if the name
    // was deleted or moved meanwhile.
    if (node != nullptr && (node->data == nullptr || node->data->GetRefCount() == 1))
        node->state = kMemoryFileClosed;
}

size_t MemoryFileSystem::GetNodeCount()
{
    MutexLock lock(m_Mutex);
    // Leaves out the root, which is present throughout because Delete and Move refuse the empty
    // key.
    return m_Nodes->nodes.size() - 1;
}

bool MemoryFileSystem::Open(FileEntry& entry, FilePermission mode, uint32_t)
{
    const std::string key = NormalizePath(entry.GetPath());
    MemoryFile* file = nullptr;
    {
        MutexLock lock(m_Mutex);
        if (mode == kReadPermission)
        {
            MemoryFileNode* node = FindNode(key);
            // A file being written cannot be opened for reading. The reverse is allowed: opening
            // for writing looks only for another writer, so earlier readers share the store and
            // see its changes.
            if (node == nullptr || (node->data != nullptr && node->state == kMemoryFileWriting))
                return false;
            node->state = kMemoryFileReading;
            // A folder has no data: the file then reads from an empty store.
            file = QUARN_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kReadPermission);
        }
        else if (mode == kWritePermission || mode == kReadWritePermission || mode == kAppendPermission)
        {
            MemoryFileNode* node = GetOrCreateNode(key, false);
            // The node can turn out to be an existing folder, which cannot be written. A node just
            // created passes both tests, so a refusal leaves no new name behind.
            if (node->data == nullptr || node->state == kMemoryFileWriting)
                return false;
            // Set under the same lock as the test above, so of two threads opening the same file
            // for writing only one gets through.
            node->state = kMemoryFileWriting;
            file = QUARN_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
            // The modes differ in how they start: write empties the file, append moves to its end,
            // and read-write keeps the content and starts at 0. Append sets just the starting
            // position; a later WriteAt still goes to the offset it is given.
            if (mode == kWritePermission)
                file->SetLength(0);
            else if (mode == kAppendPermission && !file->Seek(0, kEnd))
                file->Close();
        }
        else
        {
            return false;
        }
    }

    if (file->IsValid())
    {
        entry.Bind(this, this);
        entry.SetFile(file);
        return true;
    }
    // The file goes first, so that its reference no longer counts when the node is checked. The
    // locked block has ended by now, as CloseNodeWhenUnreferenced takes the mutex itself.
    QUARN_DELETE(file, kMemFile);
    CloseNodeWhenUnreferenced(key);
    entry.SetError(kFileSystemErrorFailed);
    return false;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead)
{
    // The calls that work on an open file take no lock on the map, since the file keeps its store
    // alive by itself. Without an open file they fail and leave the output count unset.
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->ReadAt(offset, size, destination, bytesRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->Read(size, destination, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->WriteAt(offset, size, source, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->Write(size, source, bytesWritten);
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryFile* file = GetOpenFile(entry);
    // Closing what is not open has no effect, as for every handler (a
    // failed open is closed again by its accessor without complaint).
    if (file == nullptr)
        return true;
    // Deleting the file drops its reference to the store. It must happen before the node is
    // checked below, or the count would still include this file and the node would stay marked as
    // open.
    QUARN_DELETE(file, kMemFile);
    entry.SetError(kFileSystemErrorNone);
    entry.SetFile(nullptr);
    CloseNodeWhenUnreferenced(NormalizePath(entry.GetPath()));
    return true;
}

bool MemoryFileSystem::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileEntry& entry)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntry& entry, uint64_t length)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    // An open file answers for itself, even if its name has since been deleted or moved. Otherwise
    // the name is looked up, and folders and unknown names give 0.
    if (MemoryFile* file = GetOpenFile(entry))
        return file->Size();
    const std::string key = NormalizePath(entry.GetPath());
    MutexLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(key);
    return node != nullptr && node->data != nullptr ? node->data->GetSize() : 0;
}

bool MemoryFileSystem::IsHandled(const char* path)
{
    return IsAbsolute(path);
}

std::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return JoinPath(m_Prefix, path != nullptr ? path : "");
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    // The empty prefix is ruled out first because comparing zero characters would match every
    // path. Unlike the keys, the prefix is compared with case.
    return path != nullptr && !m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void MemoryFileSystem::BindEntry(FileEntry& entry)
{
    entry.Bind(this, this);
}

bool MemoryFileSystem::GetParentPath(const char* path, std::string& outParent)
{
    // The parent path is filled in even when the result is false, which says that no node exists
    // for it.
    outParent = DeleteLastPathComponent(path != nullptr ? path : "");
    const std::string key = NormalizePath(outParent.c_str());
    MutexLock lock(m_Mutex);
    return FindNode(key) != nullptr;
}

const char* MemoryFileSystem::GetFileName(const char* path)
{
    // A backslash is looked at only if there is no slash: "a\b/c" gives "c", but "a/b\c" gives
    // "b\c". The result points into path and lives as long as it does; path must not be null.
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    const std::string key = NormalizePath(entry.GetPath());
    MutexLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(key);
    return node != nullptr && node->data == nullptr;
}

DateTime MemoryFileSystem::GetModificationTime(FileEntry& entry)
{
    const std::string key = NormalizePath(entry.GetPath());
    MutexLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(key);
    return node != nullptr ? node->modificationTime : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    const std::string key = NormalizePath(entry.GetPath());
    MutexLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(key);
    // Files open for reading don't count as locked.
    return node != nullptr && node->data != nullptr && node->state == kMemoryFileWriting;
}

bool MemoryFileSystem::CreateFile(FileEntry& entry)
{
    const std::string key = NormalizePath(entry.GetPath());
    MutexLock lock(m_Mutex);
    // The test is needed because GetOrCreateNode would return an existing node as if it were new.
    // Files and folders share one set of names, so either kind blocks the new one.
    if (FindNode(key) != nullptr)
        return false;
    GetOrCreateNode(key, false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntry& entry)
{
    const std::string key = NormalizePath(entry.GetPath());
    MutexLock lock(m_Mutex);
    if (FindNode(key) != nullptr)
        return false;
    GetOrCreateNode(key, true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    const std::string key = NormalizePath(entry.GetPath());
    // The root must stay, since other methods count on finding it.
    if (key.empty())
        return false;
    MutexLock lock(m_Mutex);
    auto& nodes = m_Nodes->nodes;
    auto found = nodes.find(std::string_view(key));
    if (found == nodes.end())
        return false;

    if (found->second->data == nullptr)
    {
        // The keys that begin with the folder's key follow it; only those
        // that go on with "/" are inside it ("ab" is a sibling of "a").
        auto next = std::next(found);
        // Looks for content before anything is freed, so refusing a folder that isn't empty leaves
        // the tree unchanged. Keys outside the folder are skipped and don't end the loop: "a.txt"
        // sorts between "a" and "a/b".
        for (auto it = next; it != nodes.end() && KeyBeginsWith(it->first, key); ++it)
        {
            if (KeyIsInsideFolder(it->first, key) && !recursive)
                return false;
        }
        for (auto it = next; it != nodes.end() && KeyBeginsWith(it->first, key);)
        {
            if (KeyIsInsideFolder(it->first, key))
            {
                FreeNode(it->second);
                // erase returns the following element, and removing other elements leaves found
                // valid for the lines after the loop.
                it = nodes.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    // Open files don't prevent this: they keep the store through their own references and only the
    // name disappears.
    FreeNode(found->second);
    nodes.erase(found);
    return true;
}

bool MemoryFileSystem::Move(FileEntry& source, FileEntry& target)
{
    const std::string sourceKey = NormalizePath(source.GetPath());
    const std::string targetKey = NormalizePath(target.GetPath());
    if (sourceKey.empty())
        return false;
    MutexLock lock(m_Mutex);
    auto& nodes = m_Nodes->nodes;
    auto sourceFound = nodes.find(std::string_view(sourceKey));
    // Only files can be moved; a folder is refused.
    if (sourceFound == nodes.end() || sourceFound->second->data == nullptr)
        return false;
    MemoryFileNode* sourceNode = sourceFound->second;

    MemoryFileNode* targetNode = FindNode(targetKey);
    if (targetNode != nullptr)
    {
        // Moving a file onto itself has to be refused, as the release below would give up the very
        // store to be moved. Folders, including the root, and files being written cannot be
        // replaced.
        if (targetNode == sourceNode || targetNode->data == nullptr || targetNode->state == kMemoryFileWriting)
            return false;
        targetNode->data->ReleaseData();
        targetNode->data = nullptr;
    }
    else
    {
        // Created as a folder so that no store is allocated just to be replaced. The new node gets
        // its data below, under the same lock, so no other thread sees it as a folder.
        targetNode = GetOrCreateNode(targetKey, true);
    }
    // Files open on the moved bytes keep working on them; the state stays
    // with the name (a closing file finds its node by the name it opened).
    targetNode->data = sourceNode->data;
    // The reference moves along with the pointer, so it is neither added nor released. Clearing it
    // here keeps FreeNode from releasing the store that the target now holds.
    sourceNode->data = nullptr;
    FreeNode(sourceNode);
    // The iterator is still valid, because inserting the target into the map doesn't disturb
    // existing elements.
    nodes.erase(sourceFound);
    return true;
}

bool MemoryFileSystem::Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t*, uint32_t flags)
{
    const bool absolute = IsAbsolute(entry.GetPath());
    const std::string key = NormalizePath(entry.GetPath());

    MutexLock lock(m_Mutex);
    auto& nodes = m_Nodes->nodes;
    auto folder = nodes.find(std::string_view(key));
    // An unknown folder is a failure, while an empty one succeeds and adds nothing to out.
    if (folder == nodes.end())
        return false;
    for (auto it = std::next(folder); it != nodes.end() && KeyBeginsWith(it->first, key); ++it)
    {
        const std::string_view childKey(it->first);
        if (!KeyIsInsideFolder(childKey, key))
            continue;
        // The part below the folder: for "a" and the child "a/b/c" it is "b/c". The slash left in
        // it shows that the child lies deeper than one level, so it is skipped unless the listing
        // is recursive. The root's children have no leading slash to cut off.
        const std::string_view rest = key.empty() ? childKey : childKey.substr(key.size() + 1);
        if (!recursive && rest.find('/') != std::string_view::npos)
            continue;

        const MemoryFileNode* node = it->second;
        FileEntryInfo info;
        // Results take the form of the request: with the prefix if the folder was given with it,
        // otherwise without. Either way they are built from the keys, so their names are in lower
        // case.
        if (absolute)
            CopyFileSystemPath(info.path, (m_Prefix + "/" + std::string(childKey)).c_str());
        else
            CopyFileSystemPath(info.path, std::string(childKey).c_str());
        info.modificationTime = node->modificationTime;
        info.isDirectory = node->data == nullptr;
        info.isSymLink = false;
        info.isHidden = false;
        const size_t slash = childKey.rfind('/');
        // Copied into a string because a string_view has no terminating zero, which c_str has to
        // supply.
        const std::string name(slash == std::string_view::npos ? childKey : childKey.substr(slash + 1));
        if (IsSkippedByEnumerateFlags(name.c_str(), info.isDirectory, flags))
            continue;
        out.push_back(info);
    }
    return true;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    const std::string key = NormalizePath(entry.GetPath());
    MutexLock lock(m_Mutex);
    return FindNode(key) != nullptr;
}

bool MemoryFileSystem::Lock(FileEntry&, int)
{
    // Locking isn't supported: the answer is false whatever is asked, and no node changes.
    MutexLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::ReservedEntryQuery(FileEntry&)
{
    MutexLock lock(m_Mutex);
    return false;
}

FileEntry CreateMemoryFileEntry(MemoryLabel label, FilePermission mode, void* bytes, uint64_t size, bool takeOwnership)
{
    // If ownership isn't taken, the store works directly in the caller's bytes, which must then
    // outlive the entry. With null bytes the store allocates room for size bytes and the file
    // starts empty.
    SingleBlockMemoryFileData* data = QUARN_NEW(SingleBlockMemoryFileData, label)(label, bytes, size, takeOwnership);
    MemoryFile* file = QUARN_NEW(MemoryFile, label)(label, data, mode);
    // The file has added its own reference, making two. Giving up the first leaves the file as
    // sole owner, so the store goes away with it; doing this before the file exists would free the
    // store too early.
    data->ReleaseData();
    return MakeFileEntryForFile(label, file, true);
}
