// PersistentManager: the one owner of every serialized asset file the player
// opens and the authority that ties objects to files.
//
// Every file path gets a small, stable file index (PathNamePersistentManager
// below); files are opened on demand as SerializedAssetFiles; every
// (file index, path ID) pair gets a positive even instance ID
// (InstanceIDRemapper) and maps back; PPtrs stored in files are converted
// through the per-file tables of file IDs; objects are created through the
// class registry, read from their files and kept in the loaded-objects table
// until they are integrated (entered in the instance-ID map and awoken).
//
// Locks, always taken in this order: the manager mutex (all file access,
// reading, the remapper, the active read and write files), the
// loaded-objects mutex (the loaded-objects table), the global object mutex.
// The external-stream mutex is taken only under the manager mutex. All three
// are recursive. LoadObject takes the loaded-objects mutex first; it is only
// called from reads that already hold the manager mutex. Inside an object's
// read, and inside a run of a file's objects read with the loaded-objects
// mutex held, the manager leaves out its own takes of the mutex that the
// thread is known to hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Serialize/Loading/PublishedLoadProgress.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialize/Loading/LoadedObjects.h"
#include "Runtime/Serialize/Loading/PathNameRemap.h"
#include "Runtime/Serialize/Loading/Remapper.h"
#include "Runtime/Serialize/SerializedFileFormat.h"

class AwakeQueue;
class LoadedObjectIntegrationQueue;
class Object;
class SerializedAssetFile;

// What the manager keeps per file index.
struct FileSlot
{
    // Absent until opened.
    SerializedAssetFile* file = nullptr;
    // The highest path ID the file has shown; kept when the file closes.
    int64_t highestPathID = 0;
    // Path IDs of destroyed objects that must never be read again; absent
    // until the first detach.
    dynamic_array<int64_t>* detachedPathIDs = nullptr;
    // Result of the last open: 0 opened (or never tried), 1 newer version,
    // -1 failed.
    int32_t loadResult = 0;
    // The length the file had when its open failed: the same file is not
    // opened (and its error not logged) again until it changes.
    uint64_t failedLength = 0;
};

// The caller's record of a multi-object load.
struct LoadProgress
{
    typedef void (*Callback)(Object& object, void* userData);

    // Where each step stores the progress value (when published is null).
    float* progress = nullptr;
    // Where each step leaves its counts for a reader to divide instead.
    PublishedLoadProgress* published = nullptr;
    float span = 1.0f;
    float totalCount = 0.0f;
    float loadedCount = 0.0f;
    // Called for every object read.
    std::vector<std::pair<Callback, void*>> callbacks;

    void Step();
};

enum : int32_t
{
    // LoadFileObjects option: read the file's objects with fresh IDs from a
    // reserved range (scene files).
    kLoadFileObjectsWithFreshIDs = 1,
    // Serialized files are read in blocks of this size.
    kSerializedFileReadBlockSize = 7168,
};

class PersistentManager : public PersistentManagerInterface
{
public:
    PersistentManager();
    ~PersistentManager() override;

    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // File naming, left to the subclass.
    virtual int32_t InsertFileReference(const ExternalFileReference& reference, bool create) = 0;
    // The file index of path; -1 when it is unknown and create is false.
    virtual int32_t InsertPathName(const char* path, bool create) = 0;
    virtual std::string GetPathName(int32_t fileIndex) = 0;
    virtual ExternalFileReference GetFileReference(int32_t fileIndex) = 0;

    // --- Identities

    // Registers the path when new and assigns an ID when the pair has none.
    InstanceID GetInstanceIDFromPath(const char* path, int64_t pathID);
    // The class ID of that object in its file (opening it on demand); -1
    // when the file or object is missing or the object was detached.
    int32_t GetClassIDFromPath(const char* path, int64_t pathID);
    int32_t GetSerializedClassID(InstanceID id) override;
    bool InstanceIDToSerializedObject(InstanceID id, SerializedObjectKey& outKey);
    // The ID maps to an available object whose class is registered and not
    // abstract.
    bool HasLoadableObject(InstanceID id);
    // PPtr reads in file form: file ID 0 is the file being read, n its
    // external reference n - 1; path ID 0, or a file ID the file does not
    // know, gives 0.
    void FileIDToInstanceID(const FileAndPathID& pair, InstanceID& outID) override;
    // PPtr writes in file form, into the active write file (whose external
    // references grow as needed). Without an active write file there is no
    // file the reference could be local to: the result is (0, 0).
    void InstanceIDToFileID(InstanceID id, FileAndPathID& outPair) override;
    // For writers of file-form references; -1 for none.
    void SetActiveWriteFile(int32_t fileIndex);

    // --- Files

    // The slot of a file index with the file opened on demand; null for an
    // index that was never registered.
    FileSlot* GetStream(int32_t fileIndex);
    // The open file of path, opened on demand; null when it cannot be.
    SerializedAssetFile* GetSerializedFile(const char* path);
    // Known and open; does not open.
    bool IsFileOpen(const char* path);
    // Opens a file whose bytes lie elsewhere (an archive member) under a
    // path name. False when the path is already open (logged), the disk
    // path does not exist or the file is refused.
    bool LoadExternalStream(const char* path, const char* diskPath, int32_t options, int64_t baseOffset = 0,
                            int64_t size = -1);
    bool IsExternalStream(const char* path);
    // Closes the file of a known, open path; its instance IDs stay.
    bool CloseFile(const char* path, bool freeDetachedList);
    // Closes every open file that was not opened as an external stream and
    // has no detached objects.
    void CloseIdleSerializedFiles();
    // Why path cannot be loaded ("" when it can, or when it does not exist).
    std::string GetLoadError(const char* path);
    // The loadable objects of the file, without detached ones.
    void GetAllPathIDsInFile(const char* path, dynamic_array<int64_t>& outPathIDs);
    void GetAllPathIDsAndClassIDs(const char* path, dynamic_array<int64_t>& outPathIDs,
                                  dynamic_array<int32_t>& outClassIDs);
    // Drops every instance ID of a known file: later loads assign new ones.
    bool ForgetFileInstanceIDs(const char* path);
    // The IDs of the file whose objects are live in the instance-ID map.
    void GetLoadedInstanceIDsOfFile(const char* path, std::set<InstanceID>& outIDs);
    // Which disk path holds the bytes of a named file (an empty disk path
    // removes the entry; an existing entry stays in force).
    void SetPathRemap(const char* path, const char* diskPath);
    // The remapped disk path, else the file system's absolute form.
    std::string GetRemappedPath(const char* path);
    // Unties the ID from its file. With keepDestroyed the object can never
    // be read from the file again. Nothing happens for a live object that
    // is not persistent.
    void DetachObjectFromFile(InstanceID id, bool keepDestroyed) override;

    // --- Objects

    // The PPtr dereference path: integrates a loaded object, or reads the
    // object and everything it references and integrates them.
    Object* LoadObjectAndIntegrate(InstanceID id) override;
    // A live object, else a loaded one, else one created (not read) for the
    // ID; reads use it for the references they meet.
    Object* LoadObject(InstanceID id) override;
    // Both at once under one take of each mutex: the read that meets the
    // reference holds the manager mutex already, and the object's file and
    // path ID are known without asking the remapper back.
    Object* LoadReferencedObject(const FileAndPathID& pair, InstanceID& outID) override;
    // The object of a loaded-objects entry, read or not.
    Object* FindLoadedObject(InstanceID id) override;
    // The object of a loaded-objects entry whose read is complete.
    Object* FindReadLoadedObject(InstanceID id);
    // Reads a list of objects; they stay in the loaded-objects table.
    void LoadObjects(const InstanceID* ids, size_t count, LoadProgress& progress);
    // Reads objects of one file (count -1: all of them, listed into
    // pathIDs). instanceIDs receives their IDs. Returns 0, or 1 when the
    // file cannot be opened.
    int32_t LoadFileObjects(const char* path, dynamic_array<int64_t>& pathIDs, dynamic_array<InstanceID>& instanceIDs,
                            int32_t count, int32_t options, LoadProgress& progress);
    // Every object of the file, integrated at once.
    int32_t LoadWholeFile(const char* path);
    bool ReloadObjectFromFile(Object& object);
    // Main-thread integration of one loaded object. The caller holds the
    // loaded-objects mutex; it is released on every path.
    Object* IntegrateLoadedObject(InstanceID id);
    void IntegrateAllLoadedObjects();
    // Moves the listed loaded objects into the queue and out of the table.
    void ExtractLoadedObjects(const InstanceID* ids, size_t count, AwakeQueue& queue);
    // Loading thread: pushes the ID of every object in the loaded-objects
    // table (in awake order; they stay in the table) as a plain record, for
    // the main thread to integrate; objects noted as queued already (below)
    // are left out.
    void QueueLoadedObjectsForIntegration(LoadedObjectIntegrationQueue& queue);
    // Loading thread: a plain record for the loaded object of the ID was
    // just pushed to an integration queue (nothing happens for an ID without
    // a loaded-objects entry).
    void NoteQueuedForIntegration(InstanceID id);
    size_t GetLoadedObjectCount();

    Mutex& GetManagerMutex() { return m_ManagerMutex; }
    Mutex& GetLoadedObjectsMutex() { return m_LoadedObjectsMutex; }
    int32_t GetActiveReadFile() const { return m_ActiveReadFile; }
    InstanceIDRemapper& GetRemapper() { return *m_Remapper; }

protected:
    // A new file index: the subclass calls this for every path it registers.
    void AddFileIndex();

private:
    typedef std::vector<std::pair<int32_t, int32_t>> FileIDTable;

    FileSlot* GetSlot(int32_t fileIndex);
    // The path IDs detached from the file, sorted (none: left empty).
    void GetSortedDetachedPathIDs(int32_t fileIndex, dynamic_array<int64_t>& outDetached);
    SerializedAssetFile* OpenFileIndex(int32_t fileIndex);
    // The same, for a caller that holds the manager mutex.
    SerializedAssetFile* OpenFileIndexLocked(int32_t fileIndex);
    void RecordFileTables(int32_t fileIndex, SerializedAssetFile& file);
    void CloseSlot(int32_t fileIndex, bool freeDetachedList);
    SerializedAssetFile* GetFileIfObjectAvailable(int32_t fileIndex, int64_t pathID);
    // outEntry, when given, receives the object's entry in the file's table.
    SerializedAssetFile* GetFileIfObjectAvailableLocked(int32_t fileIndex, int64_t pathID,
                                                        const SerializedObjectEntry** outEntry = nullptr);

    // objectEntry, when given, is the object's entry in the file's table
    // (as FindObject gives it), which need not be looked up again.
    Object* ProduceObject(SerializedAssetFile& file, int32_t fileIndex, int64_t pathID, InstanceID id,
                          const SerializedObjectEntry* objectEntry = nullptr);
    void BindProducedScriptComponent(Object& component, int32_t fileIndex, const ScriptTypeEntry& script);
    InstanceID ScriptInstanceIDOf(int32_t fileIndex, const ScriptTypeEntry& script);
    // Before a script component's data is read: its script asset, when it is
    // one and not read yet, is read first (with the other unread scripts of
    // the file's script types) and the components waiting for them are bound
    // to them, so that the script's class is known when the component's
    // fields are read.
    void ReadScriptBeforeComponent(SerializedAssetFile& file, int32_t fileIndex, int64_t pathID, bool persistent);
    bool ReadScriptIfUnread(InstanceID scriptID, int32_t componentFileIndex, bool persistent);
    LoadedObjectEntry* GetOrProduceEntry(SerializedAssetFile& file, int32_t fileIndex, int64_t pathID, InstanceID id,
                                         bool requested, const SerializedObjectEntry* objectEntry = nullptr);
    // LoadObject's steps, the caller holding the loaded-objects mutex: the
    // object of an ID that a fresh-ID pass holds, or that is live or loaded
    // already (null when none is), and the object made (not read) for an ID
    // that has none, with the manager mutex held too.
    Object* FindReferencedObject(InstanceID id);
    Object* ProduceReferencedObject(const SerializedObjectKey& key, InstanceID id);
    // Reads an entry's object and marks the entry complete. The caller holds
    // the manager mutex (every read does).
    void ReadEntry(SerializedAssetFile& file, int32_t fileIndex, int64_t pathID, InstanceID id, Object& object,
                   bool persistent, const SerializedObjectEntry* objectEntry = nullptr);
    Object* LoadOneObject(InstanceID id);
    void LoadPendingObjects();
    void LoadAndIntegrateAll();
    void DropLoadedInstanceIDs(dynamic_array<InstanceID>& ids);
    // The loaded objects are the table's entries and those the fresh-ID
    // pass holds (below). Every helper here expects the loaded-objects mutex
    // held by the caller.
    //
    // The entry of an ID, or null.
    LoadedObjectEntry* FindLoadedEntry(InstanceID id);
    // Enters a fresh entry (not read yet) for the object unless its ID has
    // one; returns the entry kept (null for a reserved ID or want of memory).
    LoadedObjectEntry* InsertLoadedEntry(InstanceID id, Object* object, bool requested);
    // Takes an entry out (of the table or the pass).
    void EraseLoadedEntry(InstanceID id);
    size_t LoadedEntryCount() const { return m_LoadedObjects.Size() + m_FreshIDPass.heldCount; }
    // The table's entries in bucket order, then the pass's in path-ID order;
    // nothing may be entered or erased meanwhile.
    template<class Visitor>
    void ForEachLoadedEntry(Visitor&& visit)
    {
        m_LoadedObjects.ForEach(visit);
        if (m_FreshIDPass.heldCount == 0)
            return;
        for (size_t i = 0; i < m_FreshIDPass.states.size(); ++i)
        {
            if ((m_FreshIDPass.states[i] & kFreshIDHeld) != 0)
                visit(m_FreshIDPass.entries[i]);
        }
    }
    // Every entry gone, the pass's too; the pass itself stays while its
    // file is read, remembering what it made.
    void ClearLoadedEntries();
    // Starts a pass over fresh IDs first .. first + 2 x highest for the
    // objects of a file; the entries an earlier pass still holds move into
    // the table first.
    void BeginFreshIDPass(InstanceID first, int64_t highest, int32_t fileIndex);
    // The file's read is over: the pass goes once it holds nothing more.
    void EndFreshIDPassRead();
    void ReleaseFreshIDPassIfIdle();

    // The objects made for one file read with fresh IDs (first + 2 x path
    // ID), by path ID, with their loaded-objects entries: a scene's objects
    // are entered, found, handed to the awake queue and taken out by index
    // instead of through the table's hash. An ID never made in the pass is
    // neither live nor loaded. The pass outlives its file's read while it
    // still holds entries (assets that the main thread integrates later), so
    // their IDs keep resolving here; its range's IDs are never handed out
    // again. Guarded by the loaded-objects mutex.
    enum : uint8_t
    {
        // The entry is among the loaded objects.
        kFreshIDHeld = 1,
        // An object was made for the ID in this pass (it may have been
        // integrated since).
        kFreshIDMade = 2,
    };
    struct FreshIDPass
    {
        InstanceID first = 0;
        InstanceID last = -1;
        // One byte per path ID, apart from the entries (written only when
        // held), so that the look-ups of a file's read stay in the cache.
        dynamic_array<uint8_t> states = dynamic_array<uint8_t>(kMemSerialization);
        dynamic_array<LoadedObjectEntry> entries = dynamic_array<LoadedObjectEntry>(kMemSerialization);
        size_t heldCount = 0;
        // LoadFileObjects is reading the pass's file (with the remapper's
        // range reserved for it: a path ID p of the file has ID first + 2p).
        bool reading = false;
        int32_t fileIndex = -1;

        // The position of an ID of the pass; -1 for any other ID.
        ptrdiff_t Find(InstanceID id) const
        {
            if (id < first || id > last || ((id - first) & 1) != 0)
                return -1;
            return static_cast<ptrdiff_t>(id - first) / 2;
        }
        bool IsHeld(ptrdiff_t position) const { return (states[static_cast<size_t>(position)] & kFreshIDHeld) != 0; }
        bool IsMade(ptrdiff_t position) const { return (states[static_cast<size_t>(position)] & kFreshIDMade) != 0; }
    };

    // Stable addresses: callers keep slot pointers while paths are added.
    std::deque<FileSlot> m_FileSlots;
    std::deque<FileIDTable> m_GlobalToLocal;
    std::deque<FileIDTable> m_LocalToGlobal;
    InstanceIDRemapper* m_Remapper;
    PathRemapTable m_PathRemap;
    // Lower-cased paths of the files opened as external streams.
    std::set<std::string> m_ExternalStreams;
    int32_t m_ActiveReadFile;
    int32_t m_ActiveWriteFile;
    Mutex m_ManagerMutex;
    Mutex m_LoadedObjectsMutex;
    Mutex m_ExternalStreamMutex;
    LoadedObjectTable m_LoadedObjects;
    FreshIDPass m_FreshIDPass;
    // Entries of the table not asked for yet (made because something read
    // referred to them); guarded by the loaded-objects mutex.
    size_t m_UnrequestedCount = 0;
};

// The persistent manager of the player: files are named by path strings.
// Paths compare ASCII case-insensitively; the spelling registered first is
// kept.
class PathNamePersistentManager final : public PersistentManager
{
public:
    PathNamePersistentManager();
    ~PathNamePersistentManager() override;

    int32_t InsertFileReference(const ExternalFileReference& reference, bool create) override;
    int32_t InsertPathName(const char* path, bool create) override;
    std::string GetPathName(int32_t fileIndex) override;
    // The path, with type 0 and the zero GUID.
    ExternalFileReference GetFileReference(int32_t fileIndex) override;

private:
    // Lower-cased path to file index.
    std::map<std::string, int32_t> m_PathIndex;
    // Paths as first registered, by file index.
    std::vector<std::string> m_Paths;
};

// Player start-up and shut-down. Create installs the manager as the object
// core's persistent manager; Destroy releases every file, uninstalls it and
// then destroys the asynchronous read manager.
void CreatePersistentManager();
void DestroyPersistentManager();
PersistentManager& GetPersistentManager();
// Null outside Create/Destroy.
PersistentManager* GetPersistentManagerPtr();
