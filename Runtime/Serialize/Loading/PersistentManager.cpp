#include "Runtime/Serialize/Loading/PersistentManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/ObjectBatchAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/LoadedObjectIntegrationQueue.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"

namespace
{
const char kDefaultResourcesPath[] = "library/quarn default resources";
const char kEditorResourcesPath[] = "library/quarn editor resources";

PersistentManager* s_PersistentManager = nullptr;

// The largest path ID a reserved range of fresh IDs is stretched to.
const int64_t kMaxFreshRangePathID = int64_t(1) << 24;

// A file's objects are read with the loaded-objects mutex held across runs
// of this many, so that the takes inside each object's read are the owner's
// cheap recursive ones; between runs the main thread's integration gets its
// turn.
const int32_t kObjectsPerLoadedLockRun = 64;

// The manager whose loaded-objects mutex this thread holds across a run of
// a file's objects, and the manager one of whose objects this thread is
// reading (every read holds the manager mutex throughout): a take of those
// mutexes inside them would only count the recursive mutex up and down
// again, so it is left out. Per thread, so no other thread ever sees them.
thread_local const PersistentManager* t_LoadedObjectsRunOf = nullptr;
thread_local const PersistentManager* t_ReadingFor = nullptr;

// While a thread loads a file's objects, the objects it makes for that file
// come from one batch (ObjectBatchAllocator.h): a block per class instead of
// an allocation per object. Objects of other files, and those other threads
// make, are made alone.
struct ObjectBatchRun
{
    const PersistentManager* manager;
    int32_t fileIndex;
    ObjectBatchAllocator allocator;
};
thread_local ObjectBatchRun* t_ObjectBatchRun = nullptr;

class ObjectBatchRunScope
{
public:
    ObjectBatchRunScope(const PersistentManager* manager, int32_t fileIndex)
        : m_Previous(t_ObjectBatchRun), m_Run{manager, fileIndex, {}}
    {
        t_ObjectBatchRun = &m_Run;
    }
    // The run's unused slots are given up with its allocator.
    ~ObjectBatchRunScope() { t_ObjectBatchRun = m_Previous; }

    ObjectBatchRunScope(const ObjectBatchRunScope&) = delete;
    ObjectBatchRunScope& operator=(const ObjectBatchRunScope&) = delete;

    // Sizes the run's blocks by the classes of the objects it will make.
    void ExpectObjects(const SerializedAssetFile& file, const int64_t* pathIDs, const InstanceID* instanceIDs,
                       int32_t count)
    {
        int32_t runClassID = -1;
        uint32_t runLength = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            const SerializedObjectEntry* entry =
                instanceIDs[k] != kInstanceIDNone ? file.FindObject(pathIDs[k]) : nullptr;
            if (entry == nullptr)
                continue;
            const int32_t classID = entry->classID;
            if (classID != runClassID)
            {
                m_Run.allocator.Expect(runClassID, runLength);
                runClassID = classID;
                runLength = 0;
            }
            ++runLength;
        }
        m_Run.allocator.Expect(runClassID, runLength);
    }

private:
    ObjectBatchRun* m_Previous;
    ObjectBatchRun m_Run;
};

ObjectBatchAllocator* BatchOfRun(const PersistentManager* manager, int32_t fileIndex)
{
    ObjectBatchRun* run = t_ObjectBatchRun;
    return run != nullptr && run->manager == manager && run->fileIndex == fileIndex ? &run->allocator : nullptr;
}

// A scoped take of a mutex the caller may hold already.
class LockUnlessHeld
{
public:
    LockUnlessHeld(Mutex& mutex, bool held) : m_Mutex(held ? nullptr : &mutex)
    {
        if (m_Mutex != nullptr)
            m_Mutex->Lock();
    }
    ~LockUnlessHeld()
    {
        if (m_Mutex != nullptr)
            m_Mutex->Unlock();
    }

    LockUnlessHeld(const LockUnlessHeld&) = delete;
    LockUnlessHeld& operator=(const LockUnlessHeld&) = delete;

private:
    Mutex* m_Mutex;
};

bool IsBuiltinResourcePath(const std::string& path)
{
    return CompareCaseInsensitiveASCII(path.c_str(), kDefaultResourcesPath) == 0 ||
           CompareCaseInsensitiveASCII(path.c_str(), kEditorResourcesPath) == 0;
}

// Sorted (key, value) tables searched by binary search; a later value for a
// key overwrites the earlier one.
void SetTableEntry(std::vector<std::pair<int32_t, int32_t>>& table, int32_t key, int32_t value)
{
    auto found = std::lower_bound(table.begin(), table.end(), key,
                                  [](const std::pair<int32_t, int32_t>& entry, int32_t k) { return entry.first < k; });
    if (found != table.end() && found->first == key)
        found->second = value;
    else
        table.insert(found, std::make_pair(key, value));
}

bool FindTableEntry(const std::vector<std::pair<int32_t, int32_t>>& table, int32_t key, int32_t& outValue)
{
    auto found = std::lower_bound(table.begin(), table.end(), key,
                                  [](const std::pair<int32_t, int32_t>& entry, int32_t k) { return entry.first < k; });
    if (found == table.end() || found->first != key)
        return false;
    outValue = found->second;
    return true;
}

// The registered object of an ID, looked up under the global object mutex.
Object* FindLiveObject(InstanceID id)
{
    GlobalObjectMutexLock lock;
    InstanceIDMap* map = Object::GetInstanceIDMap();
    if (map == nullptr)
        return nullptr;
    return map->FindObject(id);
}

bool IsDetached(const FileSlot& slot, int64_t pathID)
{
    if (slot.detachedPathIDs == nullptr)
        return false;
    const dynamic_array<int64_t>& detached = *slot.detachedPathIDs;
    return std::find(detached.begin(), detached.end(), pathID) != detached.end();
}
}  // namespace

void LoadProgress::Step()
{
    loadedCount = std::min(loadedCount + 1.0f, totalCount);
    if (published != nullptr)
    {
        published->Publish(loadedCount, totalCount, span);
        return;
    }
    if (progress == nullptr)
        return;
    // The loading thread steps while the main thread reads the operation's
    // progress.
    float value = PublishedLoadProgress::Value(loadedCount, totalCount, span);
    __atomic_store(progress, &value, __ATOMIC_RELAXED);
}

// ---------------------------------------------------------------------------
// Construction

PersistentManager::PersistentManager()
    : m_Remapper(QUARN_NEW(InstanceIDRemapper, kMemSerialization)()), m_ActiveReadFile(-1), m_ActiveWriteFile(-1)
{
    RegisterBuiltinTypeTreeConverters();
}

PersistentManager::~PersistentManager()
{
    {
        MutexLock lock(m_LoadedObjectsMutex);
        // Objects that were never integrated are nobody else's.
        ForEachLoadedEntry([](LoadedObjectEntry& entry) { DestroyUnregisteredObject(entry.object); });
        m_FreshIDPass.reading = false;
        ClearLoadedEntries();
    }
    for (FileSlot& slot : m_FileSlots)
    {
        if (slot.file != nullptr)
            slot.file->Release();
        slot.file = nullptr;
        if (slot.detachedPathIDs != nullptr)
            QUARN_DELETE(slot.detachedPathIDs, kMemSerialization);
        slot.detachedPathIDs = nullptr;
    }
    QUARN_DELETE(m_Remapper, kMemSerialization);
    ClearTypeTreeConverters();
}

void PersistentManager::AddFileIndex()
{
    MutexLock lock(m_ManagerMutex);
    m_FileSlots.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

FileSlot* PersistentManager::GetSlot(int32_t fileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_FileSlots.size())
        return nullptr;
    return &m_FileSlots[static_cast<size_t>(fileIndex)];
}

// ---------------------------------------------------------------------------
// Identities

InstanceID PersistentManager::GetInstanceIDFromPath(const char* path, int64_t pathID)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, true);
    if (fileIndex < 0)
        return kInstanceIDNone;
    return m_Remapper->GetOrCreate(SerializedObjectKey(fileIndex, pathID));
}

int32_t PersistentManager::GetClassIDFromPath(const char* path, int64_t pathID)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, true);
    SerializedAssetFile* file = GetFileIfObjectAvailable(fileIndex, pathID);
    return file != nullptr ? file->GetClassID(pathID) : -1;
}

int32_t PersistentManager::GetSerializedClassID(InstanceID id)
{
    MutexLock lock(m_ManagerMutex);
    SerializedObjectKey key;
    if (!m_Remapper->Find(id, key))
        return -1;
    SerializedAssetFile* file = GetFileIfObjectAvailable(key.serializedFileIndex, key.pathID);
    return file != nullptr ? file->GetClassID(key.pathID) : -1;
}

bool PersistentManager::InstanceIDToSerializedObject(InstanceID id, SerializedObjectKey& outKey)
{
    MutexLock lock(m_ManagerMutex);
    return m_Remapper->Find(id, outKey);
}

bool PersistentManager::HasLoadableObject(InstanceID id)
{
    const ClassRecord* record = ClassRegistry::FindClass(GetSerializedClassID(id));
    return record != nullptr && !record->isAbstract;
}

void PersistentManager::FileIDToInstanceID(const FileAndPathID& pair, InstanceID& outID)
{
    outID = kInstanceIDNone;
    if (pair.pathID == 0)
        return;
    // Reads hold the mutex already; taking it again keeps a thread that is
    // not reading from resolving against another thread's active file.
    MutexLock lock(m_ManagerMutex);
    if (m_ActiveReadFile < 0)
        return;
    int32_t fileIndex = m_ActiveReadFile;
    if (pair.fileID != 0 &&
        !FindTableEntry(m_LocalToGlobal[static_cast<size_t>(m_ActiveReadFile)], pair.fileID, fileIndex))
        return;
    outID = m_Remapper->GetOrCreate(SerializedObjectKey(fileIndex, pair.pathID));
}

void PersistentManager::InstanceIDToFileID(InstanceID id, FileAndPathID& outPair)
{
    outPair = FileAndPathID();
    if (id == kInstanceIDNone)
        return;
    MutexLock lock(m_ManagerMutex);
    SerializedObjectKey key;
    if (!m_Remapper->Find(id, key))
        return;
    FileSlot* target = GetSlot(m_ActiveWriteFile);
    if (target == nullptr || target->file == nullptr)
        return;
    const size_t writeIndex = static_cast<size_t>(m_ActiveWriteFile);
    int32_t localID;
    if (!FindTableEntry(m_GlobalToLocal[writeIndex], key.serializedFileIndex, localID))
    {
        target->file->AddExternalReference(GetFileReference(key.serializedFileIndex));
        localID = static_cast<int32_t>(target->file->GetExternalReferenceCount());
        SetTableEntry(m_GlobalToLocal[writeIndex], key.serializedFileIndex, localID);
        SetTableEntry(m_LocalToGlobal[writeIndex], localID, key.serializedFileIndex);
    }
    outPair.fileID = localID;
    outPair.pathID = key.pathID;
}

void PersistentManager::SetActiveWriteFile(int32_t fileIndex)
{
    MutexLock lock(m_ManagerMutex);
    m_ActiveWriteFile = fileIndex;
}

// ---------------------------------------------------------------------------
// Files

SerializedAssetFile* PersistentManager::OpenFileIndex(int32_t fileIndex)
{
    MutexLock lock(m_ManagerMutex);
    return OpenFileIndexLocked(fileIndex);
}

SerializedAssetFile* PersistentManager::OpenFileIndexLocked(int32_t fileIndex)
{
    FileSlot* slot = GetSlot(fileIndex);
    if (slot == nullptr)
        return nullptr;
    if (slot->file != nullptr)
        return slot->file;
    const std::string path = GetPathName(fileIndex);
    if (path.empty())
        return nullptr;
    const std::string diskPath = GetRemappedPath(path.c_str());
    if (!IsExistingFile(diskPath.c_str()))
        return nullptr;
    // A file that could not be opened is one cause of one error: every
    // later object of it would otherwise open and report it again.
    const uint64_t length = GetFileLength(diskPath.c_str());
    if (slot->loadResult != kSerializedFileOpened && slot->failedLength == length)
        return nullptr;

    const int32_t options = IsBuiltinResourcePath(path) ? kSerializedFileOptionBuiltinResources : 0;
    SerializedAssetFile* file = QUARN_NEW(SerializedAssetFile, kMemSerialization)();
    ResourceImageGroup images;
    LoadResourceImages(diskPath.c_str(), images);
    const int32_t result = file->Open(diskPath.c_str(), images, kSerializedFileReadBlockSize, options, 0, -1);
    slot->loadResult = result;
    if (result != kSerializedFileOpened)
    {
        slot->failedLength = length;
        file->Release();
        return nullptr;
    }
    slot->file = file;
    RecordFileTables(fileIndex, *file);
    return file;
}

void PersistentManager::RecordFileTables(int32_t fileIndex, SerializedAssetFile& file)
{
    FileSlot* slot = GetSlot(fileIndex);
    slot->highestPathID = std::max(slot->highestPathID, file.GetHighestPathID());
    const size_t count = file.GetExternalReferenceCount();
    for (size_t k = 1; k <= count; ++k)
    {
        // May register new paths (and slots, which do not move).
        const int32_t globalIndex = InsertFileReference(file.GetExternalReference(k - 1), true);
        if (globalIndex < 0)
            continue;
        SetTableEntry(m_GlobalToLocal[static_cast<size_t>(fileIndex)], globalIndex, static_cast<int32_t>(k));
        SetTableEntry(m_LocalToGlobal[static_cast<size_t>(fileIndex)], static_cast<int32_t>(k), globalIndex);
    }
    SetTableEntry(m_GlobalToLocal[static_cast<size_t>(fileIndex)], fileIndex, 0);
    SetTableEntry(m_LocalToGlobal[static_cast<size_t>(fileIndex)], 0, fileIndex);
}

FileSlot* PersistentManager::GetStream(int32_t fileIndex)
{
    MutexLock lock(m_ManagerMutex);
    OpenFileIndex(fileIndex);
    return GetSlot(fileIndex);
}

SerializedAssetFile* PersistentManager::GetSerializedFile(const char* path)
{
    MutexLock lock(m_ManagerMutex);
    return OpenFileIndex(InsertPathName(path, true));
}

bool PersistentManager::IsFileOpen(const char* path)
{
    MutexLock lock(m_ManagerMutex);
    const FileSlot* slot = GetSlot(InsertPathName(path, false));
    return slot != nullptr && slot->file != nullptr;
}

bool PersistentManager::LoadExternalStream(const char* path, const char* diskPath, int32_t options, int64_t baseOffset,
                                           int64_t size)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, true);
    FileSlot* slot = GetSlot(fileIndex);
    if (slot == nullptr)
        return false;
    if (slot->file != nullptr)
    {
        LogFormat(kLogModeError, 0, "Tryng to load a stream which is already loaded.");
        return false;
    }
    if (diskPath == nullptr || !IsExistingFile(diskPath))
        return false;

    SerializedAssetFile* file = QUARN_NEW(SerializedAssetFile, kMemSerialization)();
    const int32_t result = file->Open(diskPath, ResourceImageGroup(), kSerializedFileReadBlockSize, options, baseOffset, size);
    slot->loadResult = result;
    if (result != kSerializedFileOpened)
    {
        file->Release();
        return false;
    }
    file->SetOpenedAsExternalStream(true);
    slot->file = file;
    RecordFileTables(fileIndex, *file);
    MutexLock streamLock(m_ExternalStreamMutex);
    m_ExternalStreams.insert(ToLowerCaseASCII(path));
    return true;
}

bool PersistentManager::IsExternalStream(const char* path)
{
    if (path == nullptr)
        return false;
    MutexLock lock(m_ExternalStreamMutex);
    return m_ExternalStreams.count(ToLowerCaseASCII(path)) != 0;
}

void PersistentManager::CloseSlot(int32_t fileIndex, bool freeDetachedList)
{
    FileSlot* slot = GetSlot(fileIndex);
    if (slot->file != nullptr)
        slot->file->Release();
    slot->file = nullptr;
    if (freeDetachedList && slot->detachedPathIDs != nullptr)
    {
        QUARN_DELETE(slot->detachedPathIDs, kMemSerialization);
        slot->detachedPathIDs = nullptr;
    }
    m_GlobalToLocal[static_cast<size_t>(fileIndex)].clear();
    m_LocalToGlobal[static_cast<size_t>(fileIndex)].clear();
}

bool PersistentManager::CloseFile(const char* path, bool freeDetachedList)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, false);
    const FileSlot* slot = GetSlot(fileIndex);
    if (slot == nullptr || slot->file == nullptr)
        return false;
    CloseSlot(fileIndex, freeDetachedList);
    MutexLock streamLock(m_ExternalStreamMutex);
    m_ExternalStreams.erase(ToLowerCaseASCII(path));
    return true;
}

void PersistentManager::CloseIdleSerializedFiles()
{
    MutexLock lock(m_ManagerMutex);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_FileSlots.size(); ++i)
    {
        const FileSlot& slot = m_FileSlots[i];
        if (slot.file == nullptr)
            continue;
        if (slot.file->IsOpenedAsExternalStream() || (slot.detachedPathIDs != nullptr && !slot.detachedPathIDs->empty()))
        {
            ++kept;
            continue;
        }
        CloseSlot(static_cast<int32_t>(i), true);
        ++closed;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, kept);
}

std::string PersistentManager::GetLoadError(const char* path)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, true);
    const char* format = "Unknown error occurred while loading '%s'.";
    if (fileIndex >= 0)
    {
        OpenFileIndex(fileIndex);
        const int32_t result = GetSlot(fileIndex)->loadResult;
        if (result == kSerializedFileOpened)
            return std::string();
        if (result == kSerializedFileNewerVersion)
            format = "Failed to load '%s' because its serialized file version is higher than what this version of "
                     "Quarn supports.";
    }
    const char* name = path != nullptr ? path : "";
    std::string message(std::strlen(format) + std::strlen(name), '\0');
    const int length = std::snprintf(&message[0], message.size() + 1, format, name);
    message.resize(static_cast<size_t>(std::max(length, 0)));
    return message;
}

void PersistentManager::GetSortedDetachedPathIDs(int32_t fileIndex, dynamic_array<int64_t>& outDetached)
{
    const FileSlot& slot = *GetSlot(fileIndex);
    if (slot.detachedPathIDs == nullptr)
        return;
    outDetached.assign(slot.detachedPathIDs->begin(), slot.detachedPathIDs->end());
    std::sort(outDetached.begin(), outDetached.end());
}

void PersistentManager::GetAllPathIDsInFile(const char* path, dynamic_array<int64_t>& outPathIDs)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, true);
    SerializedAssetFile* file = OpenFileIndex(fileIndex);
    if (file == nullptr)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    file->GetAllPathIDs(all);
    dynamic_array<int64_t> detached(kMemTempAlloc);
    GetSortedDetachedPathIDs(fileIndex, detached);
    for (int64_t pathID : all)
    {
        if (!std::binary_search(detached.begin(), detached.end(), pathID))
            outPathIDs.push_back(pathID);
    }
}

void PersistentManager::GetAllPathIDsAndClassIDs(const char* path, dynamic_array<int64_t>& outPathIDs,
                                                 dynamic_array<int32_t>& outClassIDs)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, true);
    SerializedAssetFile* file = OpenFileIndex(fileIndex);
    if (file == nullptr)
        return;
    dynamic_array<int64_t> detached(kMemTempAlloc);
    GetSortedDetachedPathIDs(fileIndex, detached);
    // Usually nothing of the file was detached: its listing is the answer.
    if (detached.empty())
    {
        file->GetAllPathIDsAndClassIDs(outPathIDs, outClassIDs);
        return;
    }
    dynamic_array<int64_t> allPathIDs(kMemTempAlloc);
    dynamic_array<int32_t> allClassIDs(kMemTempAlloc);
    file->GetAllPathIDsAndClassIDs(allPathIDs, allClassIDs);
    outPathIDs.reserve(outPathIDs.size() + allPathIDs.size());
    outClassIDs.reserve(outClassIDs.size() + allPathIDs.size());
    for (size_t i = 0; i < allPathIDs.size(); ++i)
    {
        if (std::binary_search(detached.begin(), detached.end(), allPathIDs[i]))
            continue;
        outPathIDs.push_back(allPathIDs[i]);
        outClassIDs.push_back(allClassIDs[i]);
    }
}

bool PersistentManager::ForgetFileInstanceIDs(const char* path)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, false);
    if (fileIndex < 0)
        return false;
    m_Remapper->RemoveFile(fileIndex, nullptr);
    return true;
}

void PersistentManager::GetLoadedInstanceIDsOfFile(const char* path, std::set<InstanceID>& outIDs)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, false);
    if (fileIndex < 0)
        return;
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    m_Remapper->GetAllIDsOfFile(fileIndex, ids);
    GlobalObjectMutexLock objectLock;
    InstanceIDMap* map = Object::GetInstanceIDMap();
    if (map == nullptr)
        return;
    for (InstanceID id : ids)
    {
        if (map->FindObject(id) != nullptr)
            outIDs.insert(id);
    }
}

void PersistentManager::SetPathRemap(const char* path, const char* diskPath)
{
    MutexLock lock(m_ManagerMutex);
    m_PathRemap.Set(path, diskPath);
}

std::string PersistentManager::GetRemappedPath(const char* path)
{
    MutexLock lock(m_ManagerMutex);
    std::string diskPath;
    if (m_PathRemap.Find(path, diskPath))
        return diskPath;
    return ToAbsolutePath(path);
}

SerializedAssetFile* PersistentManager::GetFileIfObjectAvailable(int32_t fileIndex, int64_t pathID)
{
    if (fileIndex < 0)
        return nullptr;
    MutexLock lock(m_ManagerMutex);
    return GetFileIfObjectAvailableLocked(fileIndex, pathID);
}

SerializedAssetFile* PersistentManager::GetFileIfObjectAvailableLocked(int32_t fileIndex, int64_t pathID,
                                                                     const SerializedObjectEntry** outEntry)
{
    const FileSlot* slot = GetSlot(fileIndex);
    if (slot == nullptr)
        return nullptr;
    SerializedAssetFile* file = slot->file != nullptr ? slot->file : OpenFileIndexLocked(fileIndex);
    const SerializedObjectEntry* entry = file != nullptr ? file->FindObject(pathID) : nullptr;
    if (entry == nullptr || IsDetached(*slot, pathID))
        return nullptr;
    if (outEntry != nullptr)
        *outEntry = entry;
    return file;
}

void PersistentManager::DetachObjectFromFile(InstanceID id, bool keepDestroyed)
{
    Object* live = FindLiveObject(id);
    if (live != nullptr && !live->IsPersistent())
        return;
    MutexLock lock(m_ManagerMutex);
    SerializedObjectKey key;
    if (m_Remapper->Find(id, key))
    {
        FileSlot* slot = GetSlot(key.serializedFileIndex);
        if (keepDestroyed && slot != nullptr)
        {
            if (slot->detachedPathIDs == nullptr)
                slot->detachedPathIDs = QUARN_NEW(dynamic_array<int64_t>, kMemSerialization)(kMemSerialization);
            slot->detachedPathIDs->push_back(key.pathID);
        }
        m_Remapper->Remove(id);
    }
    if (live != nullptr)
        live->SetIsPersistent(false);
}

// ---------------------------------------------------------------------------
// Objects

Object* PersistentManager::ProduceObject(SerializedAssetFile& file, int32_t fileIndex, int64_t pathID, InstanceID id,
                                         const SerializedObjectEntry* objectEntry)
{
    int32_t classID;
    ScriptTypeEntry script;
    MemoryLabel label;
    if (objectEntry != nullptr)
        file.GetObjectInfo(*objectEntry, classID, script, label);
    else if (!file.GetObjectInfo(pathID, classID, script, label))
        return nullptr;
    Object* object = ClassRegistry::CreateObject(classID, id, label, ObjectCreationMode::CreateFromLoadingThread,
                                                 BatchOfRun(this, fileIndex));
    if (object == nullptr)
    {
        LogFormat(kLogModeError, 0,
                  "Could not produce class with ID %d.\nThis could be caused by a class being stripped from the "
                  "build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                  classID);
        return nullptr;
    }
    if (script.pathID != 0 && ClassRegistry::IsDerivedFrom(classID, CLASS_MonoBehaviour))
        BindProducedScriptComponent(*object, fileIndex, script);
    return object;
}

// The script type table names files as the component's own file does,
// whichever file is being read when the component is created for a
// reference.
InstanceID PersistentManager::ScriptInstanceIDOf(int32_t fileIndex, const ScriptTypeEntry& script)
{
    int32_t scriptFileIndex = fileIndex;
    if (script.fileID == 0 ||
        FindTableEntry(m_LocalToGlobal[static_cast<size_t>(fileIndex)], script.fileID, scriptFileIndex))
        return m_Remapper->GetOrCreate(SerializedObjectKey(scriptFileIndex, script.pathID));
    return kInstanceIDNone;
}

// The component learns its script before its fields are read, so that the
// script's own fields can be read into its managed instance.
void PersistentManager::BindProducedScriptComponent(Object& component, int32_t fileIndex,
                                                    const ScriptTypeEntry& script)
{
    const InstanceID scriptID = ScriptInstanceIDOf(fileIndex, script);
    Object* found = nullptr;
    {
        LockUnlessHeld loadedLock(m_LoadedObjectsMutex, t_LoadedObjectsRunOf == this);
        if (LoadedObjectEntry* entry = FindLoadedEntry(scriptID))
            found = entry->object;
    }
    if (found == nullptr)
        found = FindLiveObject(scriptID);
    if (found != nullptr && found->GetClassID() != CLASS_MonoScript)
        found = nullptr;

    if (ScriptingBridgeInterface* bridge = GetScriptingBridge())
    {
        ScriptingClassPtr klass = found != nullptr ? bridge->GetScriptAssetClass(found) : nullptr;
        bridge->BindScriptComponentAtLoad(&component, scriptID, klass, found, nullptr);
    }
}

LoadedObjectEntry* PersistentManager::GetOrProduceEntry(SerializedAssetFile& file, int32_t fileIndex, int64_t pathID,
                                                        InstanceID id, bool requested,
                                                        const SerializedObjectEntry* objectEntry)
{
    LockUnlessHeld lock(m_LoadedObjectsMutex, t_LoadedObjectsRunOf == this);
    if (LoadedObjectEntry* found = FindLoadedEntry(id))
    {
        if (requested && !found->readRequested)
        {
            found->readRequested = true;
            --m_UnrequestedCount;
        }
        return found;
    }
    Object* object = ProduceObject(file, fileIndex, pathID, id, objectEntry);
    if (object == nullptr)
        return nullptr;
    // The pointer is good until the table next changes (a pass's entry
    // stays where it is).
    LoadedObjectEntry* entry = InsertLoadedEntry(id, object, requested);
    if (entry == nullptr)
    {
        DestroyUnregisteredObject(object);
        return nullptr;
    }
    if (!requested)
        ++m_UnrequestedCount;
    return entry;
}

// A component met before its script (it comes first in the file, or the
// script is reached only through the component's own reference) would
// otherwise be read without its class, and its stored fields lost. Scripts
// are plain assets without references, read here before the component's
// read begins, never from inside it. With the component's own script, every
// other script its file's components use that is not read yet is read too,
// and the components made for this load before their scripts were read are
// bound again: a script field read next may refer to any of them.
void PersistentManager::ReadScriptBeforeComponent(SerializedAssetFile& file, int32_t fileIndex, int64_t pathID,
                                                  bool persistent)
{
    // Only an object of a file with script types can name a script.
    if (file.GetScriptTypes().empty())
        return;
    int32_t classID;
    ScriptTypeEntry script;
    MemoryLabel label;
    if (!file.GetObjectInfo(pathID, classID, script, label) || script.pathID == 0 ||
        !ClassRegistry::IsDerivedFrom(classID, CLASS_MonoBehaviour))
        return;
    const InstanceID scriptID = ScriptInstanceIDOf(fileIndex, script);
    if (!ReadScriptIfUnread(scriptID, fileIndex, persistent))
        return;
    std::vector<InstanceID> read{scriptID};
    for (const ScriptTypeEntry& other : file.GetScriptTypes())
    {
        const InstanceID otherID = other.pathID != 0 ? ScriptInstanceIDOf(fileIndex, other) : kInstanceIDNone;
        if (otherID != kInstanceIDNone && ReadScriptIfUnread(otherID, fileIndex, persistent))
            read.push_back(otherID);
    }
    std::sort(read.begin(), read.end());

    // The components waiting for one of these scripts: made, not read yet.
    struct Waiting
    {
        Object* component;
        int32_t fileIndex;
        ScriptTypeEntry script;
    };
    std::vector<Waiting> waiting;
    {
        MutexLock loadedLock(m_LoadedObjectsMutex);
        ForEachLoadedEntry([&](LoadedObjectEntry& entry) {
            SerializedObjectKey key;
            if (entry.readComplete || entry.object == nullptr ||
                !ClassRegistry::IsDerivedFrom(entry.object->GetClassID(), CLASS_MonoBehaviour) ||
                !m_Remapper->Find(entry.instanceID, key))
                return;
            FileSlot* slot = GetSlot(key.serializedFileIndex);
            int32_t waitingClassID;
            ScriptTypeEntry waitingScript;
            MemoryLabel waitingLabel;
            if (slot == nullptr || slot->file == nullptr ||
                !slot->file->GetObjectInfo(key.pathID, waitingClassID, waitingScript, waitingLabel) ||
                waitingScript.pathID == 0)
                return;
            const InstanceID waitingFor = ScriptInstanceIDOf(key.serializedFileIndex, waitingScript);
            if (std::binary_search(read.begin(), read.end(), waitingFor))
                waiting.push_back(Waiting{entry.object, key.serializedFileIndex, waitingScript});
        });
    }
    for (const Waiting& entry : waiting)
        BindProducedScriptComponent(*entry.component, entry.fileIndex, entry.script);
}

// A script asset not read yet (nor being read) is read now; true when it
// was. A script in a scene's own file is read as the scene's objects are.
bool PersistentManager::ReadScriptIfUnread(InstanceID scriptID, int32_t componentFileIndex, bool persistent)
{
    if (scriptID == kInstanceIDNone || FindLiveObject(scriptID) != nullptr)
        return false;
    SerializedObjectKey key;
    if (!m_Remapper->Find(scriptID, key))
        return false;
    SerializedAssetFile* file = GetFileIfObjectAvailable(key.serializedFileIndex, key.pathID);
    if (file == nullptr || file->GetClassID(key.pathID) != CLASS_MonoScript)
        return false;
    Object* script = nullptr;
    {
        // The main thread integrates a loaded script (takes it out of the
        // table and registers it) under this lock while this thread may be
        // loading another file whose components use it. So the table and
        // the registered objects are looked at again under the lock, the
        // table first: otherwise the script could be in neither between the
        // two looks and be made a second time with its ID, a copy the
        // instance-ID map refuses and nothing ever destroys.
        MutexLock loadedLock(m_LoadedObjectsMutex);
        const LoadedObjectEntry* loaded = FindLoadedEntry(scriptID);
        if (loaded != nullptr && (loaded->readComplete || loaded->readRequested))
            return false;
        if (loaded == nullptr && FindLiveObject(scriptID) != nullptr)
            return false;
        LoadedObjectEntry* entry = GetOrProduceEntry(*file, key.serializedFileIndex, key.pathID, scriptID, true);
        if (entry == nullptr)
            return false;
        script = entry->object;
    }
    ReadEntry(*file, key.serializedFileIndex, key.pathID, scriptID, *script,
              persistent || key.serializedFileIndex != componentFileIndex);
    return true;
}

void PersistentManager::ReadEntry(SerializedAssetFile& file, int32_t fileIndex, int64_t pathID, InstanceID id,
                                  Object& object, bool persistent, const SerializedObjectEntry* objectEntry)
{
    ReadScriptBeforeComponent(file, fileIndex, pathID, persistent);
    const int32_t previous = m_ActiveReadFile;
    m_ActiveReadFile = fileIndex;
    bool usedTypeTreeReader = false;
    const TypeTree* storedTree = nullptr;
    const PersistentManager* previousReading = t_ReadingFor;
    t_ReadingFor = this;
    if (objectEntry != nullptr)
        file.ReadObject(*objectEntry, 1, persistent, &storedTree, &usedTypeTreeReader, object);
    else
        file.ReadObject(pathID, 1, persistent, &storedTree, &usedTypeTreeReader, object);
    t_ReadingFor = previousReading;
    m_ActiveReadFile = previous;

    LockUnlessHeld loadedLock(m_LoadedObjectsMutex, t_LoadedObjectsRunOf == this);
    object.PostReadData();
    if (LoadedObjectEntry* found = FindLoadedEntry(id))
    {
        found->storedTree = storedTree;
        found->readWithTypeTree = usedTypeTreeReader;
        found->readComplete = true;
    }
}

Object* PersistentManager::LoadOneObject(InstanceID id)
{
    MutexLock lock(m_ManagerMutex);
    {
        MutexLock loadedLock(m_LoadedObjectsMutex);
        LoadedObjectEntry* found = FindLoadedEntry(id);
        if (found != nullptr && found->readRequested)
            return found->object;
    }
    SerializedObjectKey key;
    if (!m_Remapper->Find(id, key))
        return nullptr;
    SerializedAssetFile* file = GetFileIfObjectAvailableLocked(key.serializedFileIndex, key.pathID);
    if (file == nullptr)
        return nullptr;
    LoadedObjectEntry* entry = GetOrProduceEntry(*file, key.serializedFileIndex, key.pathID, id, true);
    if (entry == nullptr)
        return nullptr;
    Object* object = entry->object;
    ReadEntry(*file, key.serializedFileIndex, key.pathID, id, *object, true);
    return object;
}

void PersistentManager::LoadPendingObjects()
{
    MutexLock lock(m_ManagerMutex);
    dynamic_array<InstanceID> pending(kMemTempAlloc);
    for (;;)
    {
        pending.clear();
        {
            MutexLock loadedLock(m_LoadedObjectsMutex);
            // Most loads reach nothing beyond what they asked for: the
            // count spares them a walk over the whole table.
            if (m_UnrequestedCount != 0)
            {
                ForEachLoadedEntry([&](LoadedObjectEntry& entry) {
                    if (!entry.readRequested)
                        pending.push_back(entry.instanceID);
                });
            }
        }
        if (pending.empty())
        {
            // Everything the load reached is read: script references made
            // before their targets' scripts were read find them now.
            if (ScriptingBridgeInterface* bridge = GetScriptingBridge())
                bridge->ResolveReferencesAfterLoad();
            return;
        }
        for (InstanceID id : pending)
        {
            LoadOneObject(id);
            // An entry that could not be read must not keep the loop going.
            MutexLock loadedLock(m_LoadedObjectsMutex);
            LoadedObjectEntry* found = FindLoadedEntry(id);
            if (found != nullptr && !found->readRequested)
            {
                found->readRequested = true;
                found->readComplete = true;
                --m_UnrequestedCount;
            }
        }
    }
}

Object* PersistentManager::FindReferencedObject(InstanceID id)
{
    // An object of a fresh-ID pass is held by the pass (and then not live),
    // or was never made, or was made and integrated since.
    const ptrdiff_t position = m_FreshIDPass.Find(id);
    if (position >= 0 && m_FreshIDPass.IsHeld(position))
        return m_FreshIDPass.entries[static_cast<size_t>(position)].object;
    if (position < 0 || m_FreshIDPass.IsMade(position))
    {
        if (Object* live = FindLiveObject(id))
            return live;
        if (position < 0)
        {
            if (LoadedObjectEntry* found = m_LoadedObjects.Find(id))
                return found->object;
        }
    }
    return nullptr;
}

Object* PersistentManager::ProduceReferencedObject(const SerializedObjectKey& key, InstanceID id)
{
    const SerializedObjectEntry* objectEntry = nullptr;
    SerializedAssetFile* file = GetFileIfObjectAvailableLocked(key.serializedFileIndex, key.pathID, &objectEntry);
    if (file == nullptr)
        return nullptr;
    LoadedObjectEntry* entry = GetOrProduceEntry(*file, key.serializedFileIndex, key.pathID, id, false, objectEntry);
    return entry != nullptr ? entry->object : nullptr;
}

Object* PersistentManager::LoadObject(InstanceID id)
{
    LockUnlessHeld loadedLock(m_LoadedObjectsMutex, t_LoadedObjectsRunOf == this);
    if (Object* found = FindReferencedObject(id))
        return found;
    LockUnlessHeld lock(m_ManagerMutex, t_ReadingFor == this);
    SerializedObjectKey key;
    if (!m_Remapper->Find(id, key))
        return nullptr;
    return ProduceReferencedObject(key, id);
}

Object* PersistentManager::LoadReferencedObject(const FileAndPathID& pair, InstanceID& outID)
{
    outID = kInstanceIDNone;
    if (pair.pathID == 0)
        return nullptr;
    // Most references a scene file's objects hold name objects of the same
    // file that its pass holds already (a hierarchy's links): inside the
    // read, with both mutexes held, their IDs and objects come from the
    // pass, as the remapper's reserved range and the pass's look-up would
    // give them.
    // One the pass has not made yet (a link forward, to a child further on
    // in the file) is made here at once: its ID is the range's, and neither
    // the live objects nor the table can hold it.
    if (pair.fileID == 0 && t_ReadingFor == this && t_LoadedObjectsRunOf == this && m_FreshIDPass.reading &&
        m_ActiveReadFile == m_FreshIDPass.fileIndex && pair.pathID > 0 &&
        static_cast<uint64_t>(pair.pathID) < m_FreshIDPass.states.size())
    {
        const ptrdiff_t position = static_cast<ptrdiff_t>(pair.pathID);
        if (m_FreshIDPass.IsHeld(position))
        {
            outID = static_cast<InstanceID>(m_FreshIDPass.first + 2 * pair.pathID);
            return m_FreshIDPass.entries[static_cast<size_t>(position)].object;
        }
        if (!m_FreshIDPass.IsMade(position))
        {
            outID = static_cast<InstanceID>(m_FreshIDPass.first + 2 * pair.pathID);
            return ProduceReferencedObject(SerializedObjectKey(m_ActiveReadFile, pair.pathID), outID);
        }
    }
    // The order of FileIDToInstanceID, then of LoadObject (whose callers
    // hold the manager mutex before the loaded-objects mutex).
    LockUnlessHeld lock(m_ManagerMutex, t_ReadingFor == this);
    if (m_ActiveReadFile < 0)
        return nullptr;
    int32_t fileIndex = m_ActiveReadFile;
    if (pair.fileID != 0 &&
        !FindTableEntry(m_LocalToGlobal[static_cast<size_t>(m_ActiveReadFile)], pair.fileID, fileIndex))
        return nullptr;
    const SerializedObjectKey key(fileIndex, pair.pathID);
    outID = m_Remapper->GetOrCreate(key);
    if (outID == kInstanceIDNone)
        return nullptr;
    LockUnlessHeld loadedLock(m_LoadedObjectsMutex, t_LoadedObjectsRunOf == this);
    if (Object* found = FindReferencedObject(outID))
        return found;
    return ProduceReferencedObject(key, outID);
}

Object* PersistentManager::LoadObjectAndIntegrate(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    // A registered object is never read a second time: the instance-ID map
    // would refuse the copy.
    if (Object* live = FindLiveObject(id))
        return live;
    m_LoadedObjectsMutex.Lock();
    if (Object* integrated = IntegrateLoadedObject(id))
        return integrated;

    MutexLock lock(m_ManagerMutex);
    if (m_ActiveReadFile != -1)
    {
        LogFormat(kLogModeError, 0,
                  "Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                  "(Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadOneObject(id);
    if (object != nullptr)
        LoadAndIntegrateAll();
    return object;
}

Object* PersistentManager::FindLoadedObject(InstanceID id)
{
    MutexLock lock(m_LoadedObjectsMutex);
    const LoadedObjectEntry* found = FindLoadedEntry(id);
    return found != nullptr ? found->object : nullptr;
}

Object* PersistentManager::FindReadLoadedObject(InstanceID id)
{
    MutexLock lock(m_LoadedObjectsMutex);
    const LoadedObjectEntry* found = FindLoadedEntry(id);
    return found != nullptr && found->readComplete ? found->object : nullptr;
}

size_t PersistentManager::GetLoadedObjectCount()
{
    MutexLock lock(m_LoadedObjectsMutex);
    return LoadedEntryCount();
}

Object* PersistentManager::IntegrateLoadedObject(InstanceID id)
{
    const LoadedObjectEntry* found = FindLoadedEntry(id);
    if (found == nullptr || !found->readComplete || found->object == nullptr)
    {
        m_LoadedObjectsMutex.Unlock();
        return nullptr;
    }
    Object* object = found->object;
    EraseLoadedEntry(id);
    Object::RegisterWithIDLocked(object);
    m_LoadedObjectsMutex.Unlock();
    // As when whole queues are woken: links broken in the file are repaired
    // before the object wakes.
    object->CheckConsistency();
    object->AwakeFromLoad(kAwakeFromLoadFromFile);
    return object;
}

void PersistentManager::IntegrateAllLoadedObjects()
{
    AwakeQueue queue(kMemTempAlloc);
    {
        MutexLock lock(m_LoadedObjectsMutex);
        queue.Reserve(LoadedEntryCount());
        ForEachLoadedEntry([&](LoadedObjectEntry& entry) {
            if (entry.object != nullptr)
                queue.Add(*entry.object);
        });
        ClearLoadedEntries();
    }
    queue.RegisterAll();
    queue.AwakeAllLoaded();
}

void PersistentManager::LoadAndIntegrateAll()
{
    MutexLock lock(m_LoadedObjectsMutex);
    while (LoadedEntryCount() != 0)
    {
        LoadPendingObjects();
        IntegrateAllLoadedObjects();
    }
}

void PersistentManager::ExtractLoadedObjects(const InstanceID* ids, size_t count, AwakeQueue& queue)
{
    // Each entry knows its object's ID and class: the objects themselves
    // (a whole file's worth, mostly out of the cache by now) are not read.
    MutexLock lock(m_LoadedObjectsMutex);
    for (size_t i = 0; i < count; ++i)
    {
        // An ID of the fresh-ID pass is found, handed over and let go at its
        // position, looked up once; the pass is released (when idle) after
        // the loop, nothing being entered into it meanwhile.
        const ptrdiff_t position = m_FreshIDPass.Find(ids[i]);
        if (position >= 0)
        {
            if (!m_FreshIDPass.IsHeld(position))
                continue;
            const size_t index = static_cast<size_t>(position);
            const LoadedObjectEntry& entry = m_FreshIDPass.entries[index];
            if (entry.object != nullptr)
                queue.Add(*entry.object, entry.instanceID, entry.classID);
            if (!entry.readRequested)
                --m_UnrequestedCount;
            m_FreshIDPass.states[index] &= static_cast<uint8_t>(~kFreshIDHeld);
            --m_FreshIDPass.heldCount;
            continue;
        }
        const LoadedObjectEntry* found = m_LoadedObjects.Find(ids[i]);
        if (found == nullptr)
            continue;
        if (found->object != nullptr)
            queue.Add(*found->object, found->instanceID, found->classID);
        EraseLoadedEntry(ids[i]);
    }
    ReleaseFreshIDPassIfIdle();
}

void PersistentManager::QueueLoadedObjectsForIntegration(LoadedObjectIntegrationQueue& queue)
{
    AwakeQueue ordered(kMemTempAlloc);
    {
        MutexLock lock(m_LoadedObjectsMutex);
        ordered.Reserve(LoadedEntryCount());
        ForEachLoadedEntry([&](LoadedObjectEntry& entry) {
            // A record queued as the object was read comes first in the
            // queue: a second one would find the object integrated.
            if (entry.object != nullptr && !entry.queuedForIntegration)
                ordered.Add(*entry.object);
        });
    }
    // Only the IDs are used: the main thread may integrate these objects as
    // soon as they are pushed.
    for (int bucket = 0; bucket < AwakeQueue::kBucketCount; ++bucket)
    {
        for (const AwakeQueueItem& item : ordered.GetBucket(bucket))
            queue.PushPlain(item.instanceID);
    }
}

void PersistentManager::NoteQueuedForIntegration(InstanceID id)
{
    LockUnlessHeld lock(m_LoadedObjectsMutex, t_LoadedObjectsRunOf == this);
    if (LoadedObjectEntry* entry = FindLoadedEntry(id))
        entry->queuedForIntegration = true;
}

void PersistentManager::EraseLoadedEntry(InstanceID id)
{
    const ptrdiff_t position = m_FreshIDPass.Find(id);
    if (position < 0)
    {
        const LoadedObjectEntry* found = m_LoadedObjects.Find(id);
        if (found == nullptr)
            return;
        if (!found->readRequested)
            --m_UnrequestedCount;
        m_LoadedObjects.Erase(id);
        return;
    }
    if (!m_FreshIDPass.IsHeld(position))
        return;
    const size_t index = static_cast<size_t>(position);
    if (!m_FreshIDPass.entries[index].readRequested)
        --m_UnrequestedCount;
    m_FreshIDPass.states[index] &= static_cast<uint8_t>(~kFreshIDHeld);
    --m_FreshIDPass.heldCount;
    ReleaseFreshIDPassIfIdle();
}

LoadedObjectEntry* PersistentManager::FindLoadedEntry(InstanceID id)
{
    const ptrdiff_t position = m_FreshIDPass.Find(id);
    if (position < 0)
        return m_LoadedObjects.Find(id);
    return m_FreshIDPass.IsHeld(position) ? &m_FreshIDPass.entries[static_cast<size_t>(position)] : nullptr;
}

LoadedObjectEntry* PersistentManager::InsertLoadedEntry(InstanceID id, Object* object, bool requested)
{
    const ptrdiff_t position = m_FreshIDPass.Find(id);
    if (position < 0)
    {
        LoadedObjectEntry entry;
        entry.instanceID = id;
        entry.classID = object != nullptr ? object->GetClassID() : 0;
        entry.object = object;
        entry.readRequested = requested;
        return m_LoadedObjects.Insert(entry);
    }
    const size_t index = static_cast<size_t>(position);
    LoadedObjectEntry& entry = m_FreshIDPass.entries[index];
    if (!m_FreshIDPass.IsHeld(position))
    {
        // Field by field: a copy of a record just written on the stack
        // would wait for every store before it (the new object's) to land.
        entry.instanceID = id;
        entry.classID = object != nullptr ? object->GetClassID() : 0;
        entry.storedTree = nullptr;
        entry.object = object;
        entry.readWithTypeTree = false;
        entry.readComplete = false;
        entry.readRequested = requested;
        entry.queuedForIntegration = false;
        m_FreshIDPass.states[index] = kFreshIDHeld | kFreshIDMade;
        ++m_FreshIDPass.heldCount;
    }
    return &entry;
}

void PersistentManager::ClearLoadedEntries()
{
    m_LoadedObjects.Clear();
    m_UnrequestedCount = 0;
    if (m_FreshIDPass.heldCount != 0)
    {
        for (uint8_t& state : m_FreshIDPass.states)
            state &= static_cast<uint8_t>(~kFreshIDHeld);
        m_FreshIDPass.heldCount = 0;
    }
    ReleaseFreshIDPassIfIdle();
}

void PersistentManager::BeginFreshIDPass(InstanceID first, int64_t highest, int32_t fileIndex)
{
    // What an earlier pass still holds goes to the table, in path-ID order.
    if (m_FreshIDPass.heldCount != 0)
    {
        for (size_t i = 0; i < m_FreshIDPass.states.size(); ++i)
        {
            if ((m_FreshIDPass.states[i] & kFreshIDHeld) != 0)
                m_LoadedObjects.Insert(m_FreshIDPass.entries[i]);
        }
    }
    const size_t count = static_cast<size_t>(highest) + 1;
    m_FreshIDPass.first = first;
    m_FreshIDPass.last = static_cast<InstanceID>(first + 2 * highest);
    m_FreshIDPass.states.clear();
    m_FreshIDPass.states.resize_initialized(count, 0);
    m_FreshIDPass.entries.clear();
    m_FreshIDPass.entries.resize_uninitialized(count);
    m_FreshIDPass.heldCount = 0;
    m_FreshIDPass.reading = true;
    m_FreshIDPass.fileIndex = fileIndex;
}

void PersistentManager::EndFreshIDPassRead()
{
    m_FreshIDPass.reading = false;
    ReleaseFreshIDPassIfIdle();
}

void PersistentManager::ReleaseFreshIDPassIfIdle()
{
    if (m_FreshIDPass.reading || m_FreshIDPass.heldCount != 0 || m_FreshIDPass.last < m_FreshIDPass.first)
        return;
    m_FreshIDPass.first = 0;
    m_FreshIDPass.last = -1;
    m_FreshIDPass.states.clear_dealloc();
    m_FreshIDPass.entries.clear_dealloc();
}

void PersistentManager::DropLoadedInstanceIDs(dynamic_array<InstanceID>& ids)
{
    {
        MutexLock lock(m_LoadedObjectsMutex);
        dynamic_array<InstanceID> keys(kMemTempAlloc);
        m_LoadedObjects.GetSortedKeys(keys);
        if (m_FreshIDPass.heldCount != 0)
        {
            // The pass's IDs ascend with their path IDs.
            const size_t tableKeys = keys.size();
            for (size_t i = 0; i < m_FreshIDPass.states.size(); ++i)
            {
                if ((m_FreshIDPass.states[i] & kFreshIDHeld) != 0)
                    keys.push_back(m_FreshIDPass.entries[i].instanceID);
            }
            std::inplace_merge(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(tableKeys), keys.end());
        }
        for (InstanceID& id : ids)
        {
            if (std::binary_search(keys.begin(), keys.end(), id))
                id = kInstanceIDNone;
        }
    }
    DropInstanceIDsAlreadyLoaded(ids.data(), ids.size());
}

void PersistentManager::LoadObjects(const InstanceID* ids, size_t count, LoadProgress& progress)
{
    MutexLock lock(m_ManagerMutex);
    dynamic_array<InstanceID> pending(kMemTempAlloc);
    pending.assign(ids, ids + count);
    DropLoadedInstanceIDs(pending);
    for (InstanceID id : pending)
    {
        progress.Step();
        if (id == kInstanceIDNone)
            continue;
        SerializedObjectKey key;
        if (!m_Remapper->Find(id, key))
            continue;
        SerializedAssetFile* file = GetFileIfObjectAvailableLocked(key.serializedFileIndex, key.pathID);
        if (file == nullptr)
            continue;
        LoadedObjectEntry* entry = GetOrProduceEntry(*file, key.serializedFileIndex, key.pathID, id, true);
        if (entry == nullptr)
            continue;
        Object* object = entry->object;
        // A script read before its component in this pass is not read again.
        if (!entry->readComplete)
            ReadEntry(*file, key.serializedFileIndex, key.pathID, id, *object, true);
        for (const auto& callback : progress.callbacks)
            callback.first(*object, callback.second);
    }
    LoadPendingObjects();
}

int32_t PersistentManager::LoadFileObjects(const char* path, dynamic_array<int64_t>& pathIDs,
                                           dynamic_array<InstanceID>& instanceIDs, int32_t count, int32_t options,
                                           LoadProgress& progress)
{
    MutexLock lock(m_ManagerMutex);
    const int32_t fileIndex = InsertPathName(path, true);
    if (fileIndex < 0 || OpenFileIndex(fileIndex) == nullptr)
        return 1;

    if (count < 0)
    {
        pathIDs.clear();
        GetAllPathIDsInFile(path, pathIDs);
        count = static_cast<int32_t>(pathIDs.size());
        progress.totalCount += static_cast<float>(count);
    }
    count = std::min<int32_t>(count, static_cast<int32_t>(pathIDs.size()));
    instanceIDs.resize_initialized(static_cast<size_t>(count), kInstanceIDNone);

    const bool freshIDs = (options & kLoadFileObjectsWithFreshIDs) != 0;
    bool ownsFreshIDPass = false;
    if (freshIDs)
    {
        // The range covers path IDs 0 up to the largest one listed, so a
        // path ID far beyond the others (or a negative one) would waste or
        // exceed the ID space: such objects take IDs from the remapper.
        int64_t highest = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            if (pathIDs[k] <= kMaxFreshRangePathID)
                highest = std::max(highest, pathIDs[k]);
        }
        InstanceID first = kInstanceIDNone;
        const bool reserved = m_Remapper->ReserveRange(fileIndex, highest, first);
        if (reserved)
        {
            MutexLock loadedLock(m_LoadedObjectsMutex);
            BeginFreshIDPass(first, highest, fileIndex);
            ownsFreshIDPass = true;
        }
        for (int32_t k = 0; k < count; ++k)
        {
            const int64_t pathID = pathIDs[k];
            if (reserved && pathID >= 0 && pathID <= highest)
                instanceIDs[k] = static_cast<InstanceID>(first + 2 * pathID);
            else
                instanceIDs[k] = m_Remapper->GetOrCreate(SerializedObjectKey(fileIndex, pathID));
        }
    }
    else
    {
        for (int32_t k = 0; k < count; ++k)
            instanceIDs[k] = m_Remapper->GetOrCreate(SerializedObjectKey(fileIndex, pathIDs[k]));
        DropLoadedInstanceIDs(instanceIDs);
    }

    if (!freshIDs || count > 0)
    {
        if (!ownsFreshIDPass)
        {
            // Sized once for the whole file instead of doubling on the way
            // (a fresh-ID pass holds its file's entries itself).
            MutexLock loadedLock(m_LoadedObjectsMutex);
            m_LoadedObjects.Reserve(m_LoadedObjects.Size() + static_cast<size_t>(count));
        }
        // Slots never move: the file's is looked up once for the loop (as
        // GetFileIfObjectAvailableLocked would for each object).
        const FileSlot& slot = *GetSlot(fileIndex);
        ObjectBatchRunScope batchRun(this, fileIndex);
        if (SerializedAssetFile* file = slot.file != nullptr ? slot.file : OpenFileIndexLocked(fileIndex))
            batchRun.ExpectObjects(*file, pathIDs.data(), instanceIDs.data(), count);
        const PersistentManager* previousRun = t_LoadedObjectsRunOf;
        bool loadedLockHeld = false;
        for (int32_t k = 0; k < count; ++k)
        {
            if (k % kObjectsPerLoadedLockRun == 0)
            {
                if (loadedLockHeld)
                {
                    t_LoadedObjectsRunOf = previousRun;
                    m_LoadedObjectsMutex.Unlock();
                }
                m_LoadedObjectsMutex.Lock();
                t_LoadedObjectsRunOf = this;
                loadedLockHeld = true;
            }
            progress.Step();
            if (instanceIDs[k] == kInstanceIDNone)
                continue;
            SerializedAssetFile* file = slot.file != nullptr ? slot.file : OpenFileIndexLocked(fileIndex);
            // The object's table entry, found once for its making and its
            // read (the table stays as it is while the file is open).
            const SerializedObjectEntry* objectEntry = file != nullptr ? file->FindObject(pathIDs[k]) : nullptr;
            if (objectEntry == nullptr || IsDetached(slot, pathIDs[k]))
                continue;
            LoadedObjectEntry* entry = GetOrProduceEntry(*file, fileIndex, pathIDs[k], instanceIDs[k], true, objectEntry);
            if (entry == nullptr)
                continue;
            Object* object = entry->object;
            // A script read before its component in this pass is not read
            // again.
            if (!entry->readComplete)
                ReadEntry(*file, fileIndex, pathIDs[k], instanceIDs[k], *object, !freshIDs, objectEntry);
            for (const auto& callback : progress.callbacks)
                callback.first(*object, callback.second);
        }
        if (loadedLockHeld)
        {
            t_LoadedObjectsRunOf = previousRun;
            m_LoadedObjectsMutex.Unlock();
        }
    }
    LoadPendingObjects();
    {
        MutexLock loadedLock(m_LoadedObjectsMutex);
        m_LoadedObjects.Reserve(0);
        if (ownsFreshIDPass)
            EndFreshIDPassRead();
    }
    if (options != 0)
        m_Remapper->ClearReservedRange();
    return 0;
}

int32_t PersistentManager::LoadWholeFile(const char* path)
{
    MutexLock lock(m_ManagerMutex);
    LoadProgress progress;
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<InstanceID> instanceIDs(kMemTempAlloc);
    const int32_t result = LoadFileObjects(path, pathIDs, instanceIDs, -1, 0, progress);
    IntegrateAllLoadedObjects();
    return result;
}

bool PersistentManager::ReloadObjectFromFile(Object& object)
{
    MutexLock lock(m_ManagerMutex);
    const InstanceID id = object.GetInstanceID();
    SerializedObjectKey key;
    if (!m_Remapper->Find(id, key))
    {
        LogFormat(kLogModeError, id, "Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedAssetFile* file = GetFileIfObjectAvailable(key.serializedFileIndex, key.pathID);
    if (file == nullptr)
    {
        LogFormat(kLogModeError, id, "Trying to reload asset but can't find object on disk");
        return false;
    }
    m_ActiveReadFile = key.serializedFileIndex;
    file->ReadObject(key.pathID, 1, true, nullptr, nullptr, object);
    object.PostReadData();
    m_ActiveReadFile = -1;
    // A reloaded object is repaired before it wakes, like a newly read one.
    object.CheckConsistency();
    object.AwakeFromLoad(kAwakeFromLoadFromFile);
    LoadAndIntegrateAll();
    return true;
}

// ---------------------------------------------------------------------------
// Path names

PathNamePersistentManager::PathNamePersistentManager() = default;

PathNamePersistentManager::~PathNamePersistentManager() = default;

int32_t PathNamePersistentManager::InsertFileReference(const ExternalFileReference& reference, bool create)
{
    return InsertPathName(reference.path.c_str(), create);
}

int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    if (path == nullptr)
        return -1;
    MutexLock lock(GetManagerMutex());
    std::string key = ToLowerCaseASCII(path);
    auto found = m_PathIndex.find(key);
    if (found != m_PathIndex.end())
        return found->second;
    if (!create)
        return -1;
    const int32_t fileIndex = static_cast<int32_t>(m_Paths.size());
    m_PathIndex.emplace(std::move(key), fileIndex);
    m_Paths.emplace_back(path);
    AddFileIndex();
    return fileIndex;
}

std::string PathNamePersistentManager::GetPathName(int32_t fileIndex)
{
    MutexLock lock(GetManagerMutex());
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Paths.size())
        return std::string();
    return m_Paths[static_cast<size_t>(fileIndex)];
}

ExternalFileReference PathNamePersistentManager::GetFileReference(int32_t fileIndex)
{
    ExternalFileReference reference;
    reference.path = GetPathName(fileIndex);
    return reference;
}

// ---------------------------------------------------------------------------
// The instance

void CreatePersistentManager()
{
    if (s_PersistentManager != nullptr)
        return;
    s_PersistentManager = QUARN_NEW(PathNamePersistentManager, kMemManager)();
    SetPersistentManagerInterface(s_PersistentManager);
}

void DestroyPersistentManager()
{
    if (s_PersistentManager == nullptr)
        return;
    if (GetPersistentManagerInterface() == s_PersistentManager)
        SetPersistentManagerInterface(nullptr);
    PersistentManager* manager = s_PersistentManager;
    s_PersistentManager = nullptr;
    QUARN_DELETE(manager, kMemManager);
    DestroyAsyncReadManager();
}

PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}
