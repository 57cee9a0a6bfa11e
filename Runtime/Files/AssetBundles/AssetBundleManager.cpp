/*
 * Keeps a process-wide registry of loaded asset bundles, reachable by bundle name or by the scenes
 * they contain, and expands lists of object IDs into the full preload set across bundle
 * dependencies. The single manager is created on first use, installs itself as the bundle manager
 * interface, and puts the previous interface back at cleanup. One reader/writer lock guards the
 * name list, the scene map and the pending requests, and it is taken and released by hand, so
 * every exit path has to unlock. The compatibility checks stand apart from the registry: they
 * inspect one bundle or serialized file and return a message when they refuse it.
 */
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleRequestOperation.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Serialize/Loading/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"

namespace
{
const char kArchiveRoot[] = "archive:/";

std::string FormatBundleMessage(const char* format, const std::string& name)
{
    // The first snprintf call only measures. The second writes the text plus its terminator, which
    // lands on the null that std::string already keeps after its last character, hence size() + 1.
    // A negative or zero length yields an empty string.
    const int length = std::snprintf(nullptr, 0, format, name.c_str());
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        std::snprintf(&text[0], text.size() + 1, format, name.c_str());
    return text;
}

// Sort key for one preload entry, compared as scriptKey, fileIndex, localID. The ID itself is only
// carried along.
struct PreloadRecord
{
    int32_t scriptKey;
    int32_t fileIndex;
    int64_t localID;
    InstanceID id;
};

// Appends a record for the ID, or returns false without appending when scriptsOnly is set and the
// object is not a script.
bool MakePreloadRecord(PersistentManager* persistent, InstanceID id, bool scriptsOnly, std::vector<PreloadRecord>& out)
{
    const int32_t classID = persistent != nullptr ? persistent->GetSerializedClassID(id) : -1;
    const bool isScript = classID == CLASS_MonoScript;
    if (scriptsOnly && !isScript)
        return false;
    SerializedObjectKey key;
    if (persistent != nullptr)
        persistent->InstanceIDToSerializedObject(id, key);
    // Scripts get -1 and everything else 0, so an ascending sort puts scripts ahead of the other
    // objects whatever file they live in.
    out.push_back(PreloadRecord{isScript ? -1 : 0, key.serializedFileIndex, key.pathID, id});
    return true;
}

// Set by GetAssetBundleManager and cleared by the cleanup entry; the interface that was active
// before is remembered so that it can be reinstated.
AssetBundleManager* s_AssetBundleManager = nullptr;
AssetBundleManagerInterface* s_PreviousInterface = nullptr;

void CreateAssetBundleManagerEntry(void*) { GetAssetBundleManager(); }

void DestroyAssetBundleManagerEntry(void*)
{
    if (s_AssetBundleManager == nullptr)
        return;
    // The earlier interface is restored only if this manager is still the installed one, so a
    // replacement set in the meantime stays in place.
    if (GetAssetBundleManagerInterface() == s_AssetBundleManager)
        SetAssetBundleManagerInterface(s_PreviousInterface);
    // The callback is withdrawn before the manager is deleted, because it reaches the manager
    // through the static pointer.
    SetAssetBundleKeptObjectsFunction(nullptr);
    QUARN_DELETE(s_AssetBundleManager, kMemManager);
    s_AssetBundleManager = nullptr;
}

// The variable's value is not used; its initializer runs the registration during static
// initialization.
[[maybe_unused]] const int s_AssetBundleManagerRegistered =
    RegisterRuntimeInitCleanupStatic(0, &CreateAssetBundleManagerEntry, &DestroyAssetBundleManagerEntry, 0, nullptr);
void CollectRequestRootsOfManager(dynamic_array<InstanceID>& outIDs)
{
    if (s_AssetBundleManager != nullptr)
        s_AssetBundleManager->CollectRequestRoots(outIDs);
}

const size_t kMaxBundleNodeNameLength = 200;

bool IsSafeBundleNodeCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '/';
}
}  // namespace

// Returns the path unchanged if it has 1 to 200 accepted characters, no leading slash and no "..",
// and a fixed name otherwise. For example "CAB-1/data" passes, while "../data" and "a b" are
// replaced.
std::string GetSafeBundleNodeName(const std::string& nodePath)
{
    bool safe = !nodePath.empty() && nodePath.size() <= kMaxBundleNodeNameLength && nodePath[0] != '/' &&
                nodePath.find("..") == std::string::npos;
    for (size_t i = 0; safe && i < nodePath.size(); ++i)
        safe = IsSafeBundleNodeCharacter(nodePath[i]);
    return safe ? nodePath : std::string("QuarnAssetBundle");
}

// Derives the mount folder from an archive's first node, with a trailing slash. "CAB-12ab" gives
// "CAB-12ab/", and "BuildPlayer-Intro.extra" gives "BuildPlayer-Intro/". Other names, including
// the fallback name, give an empty string, so the mount path is then just the archive root.
std::string GetArchiveMountName(const std::string& firstNodePath)
{
    const std::string path = GetSafeBundleNodeName(firstNodePath);
    if (StartsWith(path, "CustomAssetBundle") || StartsWith(path, "CAB"))
        return path + "/";
    if (StartsWith(path, "BuildPlayer"))
        return RemoveExtension(GetLastPathComponent(path)) + "/";
    return std::string();
}

std::string GetArchiveMountPath(const std::string& firstNodePath)
{
    return kArchiveRoot + GetArchiveMountName(firstNodePath);
}

void CloseSerializedFiles(const std::vector<std::string>& paths)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
        return;
    for (const std::string& path : paths)
        persistent->CloseFile(path.c_str(), false);
}

AssetBundleManager::AssetBundleManager() = default;
AssetBundleManager::~AssetBundleManager() = default;

// Binary search that needs m_Bundles sorted by name and m_Lock held by the caller. It returns the
// first entry not less than the name, so callers must still compare names: searching for "b" in
// "a", "c" yields "c", which is also where "b" would be inserted.
std::vector<AssetBundleManager::NamedBundle>::iterator AssetBundleManager::FindNameLocked(const std::string& name)
{
    return std::lower_bound(m_Bundles.begin(), m_Bundles.end(), name,
                            [](const NamedBundle& entry, const std::string& key) { return entry.name < key; });
}

// Scene names are the container paths without folder and extension, so "Levels/Intro.scene"
// becomes "Intro". Bundles that are not streamed scene bundles yield none.
std::vector<std::string> AssetBundleManager::GetSceneNames(const AssetBundle& bundle)
{
    std::vector<std::string> names;
    if (!bundle.m_IsStreamedSceneAssetBundle)
        return names;
    for (const auto& entry : bundle.m_Container)
        names.push_back(RemoveExtension(GetLastPathComponent(entry.first)));
    return names;
}

// For a bundle name that is already present the newest bundle wins, whereas for a scene name the
// first one stays and a warning is logged. A bundle with an empty name is entered only through its
// scenes.
void AssetBundleManager::Register(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    const std::vector<std::string> scenes = GetSceneNames(*bundle);
    const std::string name = bundle->m_AssetBundleName.c_str();
    m_Lock.WriteLock();
    if (!name.empty())
    {
        auto found = FindNameLocked(name);
        // Inserting at the position found keeps the vector sorted, which FindNameLocked depends
        // on.
        if (found != m_Bundles.end() && found->name == name)
            found->bundle = bundle;
        else
            m_Bundles.insert(found, NamedBundle{name, bundle});
    }
    for (const std::string& scene : scenes)
    {
        if (!m_Scenes.emplace(scene, bundle).second)
            LogFormat(kLogModeWarning, 0, "Level '%s' is already registered with another AssetBundle", scene.c_str());
    }
    m_Lock.WriteUnlock();
}

// Name and scenes are worked out again from the bundle, so they must be the same as when it was
// registered for its entries to be found.
void AssetBundleManager::Unregister(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    const std::vector<std::string> scenes = GetSceneNames(*bundle);
    const std::string name = bundle->m_AssetBundleName.c_str();
    m_Lock.WriteLock();
    if (!name.empty())
    {
        auto found = FindNameLocked(name);
        if (found != m_Bundles.end() && found->name == name)
            m_Bundles.erase(found);
    }
    for (const std::string& scene : scenes)
    {
        auto found = m_Scenes.find(scene);
        // A scene name may belong to another bundle that registered it first; that entry must
        // survive.
        if (found != m_Scenes.end() && found->second == bundle)
            m_Scenes.erase(found);
    }
    m_Lock.WriteUnlock();
}

AssetBundle* AssetBundleManager::FindBundleByName(const std::string& name)
{
    m_Lock.ReadLock();
    auto found = FindNameLocked(name);
    AssetBundle* bundle = (found != m_Bundles.end() && found->name == name) ? found->bundle : nullptr;
    m_Lock.ReadUnlock();
    return bundle;
}

// Counts named bundles only, since those without a name never enter m_Bundles.
size_t AssetBundleManager::GetBundleCount()
{
    m_Lock.ReadLock();
    const size_t count = m_Bundles.size();
    m_Lock.ReadUnlock();
    return count;
}

// Asks the given bundle first, then the dependencies in order, and returns the first one that has
// preload data for the ID. A null bundle means only the dependencies are searched, and dependency
// names that are not registered are skipped.
const AssetBundle* AssetBundleManager::FindPreloadData(const AssetBundle* bundle, InstanceID id,
                                                       const std::vector<InternedString>& dependencies,
                                                       dynamic_array<InstanceID>& outList)
{
    // The read lock is held across AppendPreloadData, so no entry can be unregistered while its
    // bundle is being queried.
    m_Lock.ReadLock();
    const AssetBundle* answer = nullptr;
    if (bundle != nullptr && bundle->AppendPreloadData(id, outList))
        answer = bundle;
    for (size_t i = 0; answer == nullptr && i < dependencies.size(); ++i)
    {
        auto found = FindNameLocked(dependencies[i].c_str());
        if (found != m_Bundles.end() && found->name == dependencies[i].c_str() &&
            found->bundle->AppendPreloadData(id, outList))
            answer = found->bundle;
    }
    m_Lock.ReadUnlock();
    return answer;
}

// Replaces the list with its expanded, optionally script-only and sorted form. Without
// dependencies nothing is expanded: the given IDs are just filtered and sorted, and repeated IDs
// remain. With dependencies each ID appears once.
void AssetBundleManager::CollectPreloadData(const AssetBundle* bundle, const std::vector<InternedString>& dependencies,
                                            bool scriptsOnly, dynamic_array<InstanceID>& list)
{
    if (list.empty())
        return;
    PersistentManager* persistent = GetPersistentManagerPtr();
    std::vector<PreloadRecord> records;
    if (dependencies.empty())
    {
        for (InstanceID id : list)
            MakePreloadRecord(persistent, id, scriptsOnly, records);
    }
    else
    {
        // Depth first over (bundle, its dependencies, IDs) without recursion,
        // so that long chains of preload lists cannot exhaust the stack; each
        // ID is expanded once, which also ends dependency cycles.
        struct Work
        {
            const AssetBundle* bundle;
            std::vector<InternedString> dependencies;
            dynamic_array<InstanceID> ids;
        };
        std::vector<Work> stack;
        stack.push_back(Work{bundle, dependencies, dynamic_array<InstanceID>(list)});
        std::unordered_set<InstanceID> visited;
        std::vector<InstanceID> visitedOrder;
        while (!stack.empty())
        {
            // The item is moved out before the pop because the loop below pushes onto the same
            // stack, which may reallocate it.
            Work work = std::move(stack.back());
            stack.pop_back();
            for (InstanceID id : work.ids)
            {
                // With a start list of 1 whose preload data is 1 and 2, the second round skips 1
                // and adds only 2, giving 1, 2.
                if (!visited.insert(id).second)
                    continue;
                visitedOrder.push_back(id);
                bool live;
                {
                    // The object mutex covers just this lookup and is released before
                    // FindPreloadData takes the manager's lock, so the two are not nested here.
                    GlobalObjectMutexLock lock;
                    live = Object::IDToPointer(id) != nullptr;
                }
                // An object already in memory stays in the result, but its own preload data is not
                // followed.
                if (live)
                    continue;
                dynamic_array<InstanceID> preload(kMemDynamicArray);
                const AssetBundle* owner = FindPreloadData(work.bundle, id, work.dependencies, preload);
                // The next level is resolved against the owner's dependencies rather than those of
                // the starting bundle, because the new IDs come from the owner's data.
                if (owner != nullptr && !preload.empty())
                    stack.push_back(Work{owner, owner->m_Dependencies, std::move(preload)});
            }
        }
        // Filtering happens after the walk, so scripts reached only through non-script objects are
        // still found.
        for (InstanceID id : visitedOrder)
            MakePreloadRecord(persistent, id, scriptsOnly, records);
    }
    // Orders by script first, then file, then position key within the file: (0,2,5), (-1,3,9),
    // (0,2,1) becomes (-1,3,9), (0,2,1), (0,2,5). Being stable, the sort leaves equal keys in
    // visiting order.
    std::stable_sort(records.begin(), records.end(), [](const PreloadRecord& a, const PreloadRecord& b) {
        return std::tie(a.scriptKey, a.fileIndex, a.localID) < std::tie(b.scriptKey, b.fileIndex, b.localID);
    });
    list.clear();
    for (const PreloadRecord& record : records)
        list.push_back(record.id);
}

// Expands a list that has no bundle of its own, so lookups start directly with the named
// dependencies.
void AssetBundleManager::CompletePreloadList(dynamic_array<InstanceID>& preloadList,
                                             const std::vector<InternedString>& dependencies)
{
    CollectPreloadData(nullptr, dependencies, false, preloadList);
}

// The manager stores the pointer without owning it and later calls through it, so a request must
// be removed before it is destroyed.
void AssetBundleManager::AddPendingRequest(AssetBundleRequestOperation* request)
{
    if (request == nullptr)
        return;
    m_Lock.WriteLock();
    m_PendingRequests.insert(request);
    m_Lock.WriteUnlock();
}

void AssetBundleManager::RemovePendingRequest(AssetBundleRequestOperation* request)
{
    m_Lock.WriteLock();
    m_PendingRequests.erase(request);
    m_Lock.WriteUnlock();
}

// Appends the root IDs of finished requests that are still pending here; unfinished ones
// contribute nothing. IDs are made unique among themselves, so 7, 3, 7 adds 3, 7, but they are not
// compared with what outIDs already holds.
void AssetBundleManager::CollectRequestRoots(dynamic_array<InstanceID>& outIDs)
{
    m_Lock.ReadLock();
    if (m_PendingRequests.empty())
    {
        m_Lock.ReadUnlock();
        return;
    }
    std::vector<InstanceID> ids;
    for (AssetBundleRequestOperation* request : m_PendingRequests)
    {
        if (request->IsDone())
            request->AppendRootIDs(ids);
    }
    m_Lock.ReadUnlock();
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (InstanceID id : ids)
        outIDs.push_back(id);
}

// Builds the path of a scene inside its bundle's mounted archive. For scene "Intro" and first node
// "BuildPlayer-Intro", it joins "archive:/BuildPlayer-Intro/" with "BuildPlayer-Intro". The result
// is empty if the scene is unknown or the archive has no loaded directory or no nodes.
std::string AssetBundleManager::GetScenePath(const std::string& sceneName)
{
    m_Lock.ReadLock();
    std::string path;
    auto found = m_Scenes.find(sceneName);
    if (found != m_Scenes.end())
    {
        const ArchiveStorageReader* archive = found->second->GetArchive();
        if (archive != nullptr && archive->IsDirectoryLoaded() && !archive->GetNodes().empty())
            path = JoinPath(GetArchiveMountPath(archive->GetNodes()[0].path), "BuildPlayer-" + sceneName);
    }
    m_Lock.ReadUnlock();
    return path;
}

// Zero is the one value refused. The message is cleared first, so it is empty on success.
bool AssetBundleManager::CheckRuntimeCompatibility(const AssetBundle& bundle, const std::string& name,
                                                   std::string& outMessage)
{
    outMessage.clear();
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    outMessage = FormatBundleMessage("The AssetBundle '%s' could not be loaded because it is not compatible with this "
                                     "newer version of the Quarn runtime. Rebuild the AssetBundle to fix this error.",
                                     name);
    return false;
}

// Compares versions only for classes the caller marks as used, and stops at the first one that is
// too old.
bool AssetBundleManager::CheckClassVersions(const AssetBundle& bundle, const std::bitset<kClassIDSpace>& usedClasses,
                                            const std::string& name, std::string& outMessage)
{
    outMessage.clear();
    for (const auto& entry : GetRuntimeClassVersionTable())
    {
        const int32_t classID = entry.first;
        // The range tests come before test(), which throws for an index beyond the bitset;
        // negative IDs must be ruled out before the cast to size_t.
        if (classID < 0 || size_t(classID) >= usedClasses.size() || !usedClasses.test(size_t(classID)))
            continue;
        // A version equal to the oldest compatible one is accepted.
        if (bundle.GetClassVersion(classID) < RuntimeClassOldestCompatibleVersion(entry.second))
        {
            const char* className = ClassRegistry::ClassIDToName(classID);
            // A null class name is replaced by an empty string because a std::string cannot be
            // built from a null pointer.
            outMessage = FormatBundleMessage("The AssetBundle '%s' could not be loaded because it contains run-time "
                                             "classes of incompatible version. Rebuild the AssetBundle to fix this error.",
                                             name) +
                         " " + FormatBundleMessage("Incompatible class: %s", className != nullptr ? className : "");
            return false;
        }
    }
    return true;
}

// Compares the type hashes stored in a serialized file with those in the build settings, and fails
// on the first difference. The file must already be known to the persistent manager under this
// path, as an unknown file passes.
bool AssetBundleManager::CheckScriptCompatibility(const std::string& path, const std::string& name,
                                                  std::string& outMessage)
{
    outMessage.clear();
    PersistentManager* persistent = GetPersistentManagerPtr();
    SerializedAssetFile* file = persistent != nullptr ? persistent->GetSerializedFile(path.c_str()) : nullptr;
    // Files that carry type trees are accepted without comparing hashes.
    if (file == nullptr || file->HasTypeTrees())
        return true;
    const BuildSettings* build = GetBuildSettingsPtr();
    for (const auto& item : file->GetTypeTable())
    {
        const bool isScript = SerializedAssetFile::IsScriptTypeKey(item.first);
        Hash128 expected;
        if (build != nullptr)
        {
            // Script types are looked up by the script ID stored with the type, other types by
            // their class key.
            if (isScript)
            {
                Hash128 key;
                std::memcpy(key.bytes, item.second.scriptID, sizeof(key.bytes));
                expected = build->GetScriptHash(key);
            }
            else
                expected = build->GetRuntimeClassHash(item.first);
        }
        Hash128 stored;
        std::memcpy(stored.bytes, item.second.typeHash, sizeof(stored.bytes));
        if (!(expected == stored))
        {
            outMessage = FormatBundleMessage(
                isScript ? "The AssetBundle '%s' could not be loaded because it references scripts that are not "
                           "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error."
                         : "The AssetBundle '%s' could not be loaded because it contains run-time classes of "
                           "incompatible version. Rebuild the AssetBundle to fix this error.",
                name);
            return false;
        }
    }
    return true;
}

// Creates the manager on the first call and hooks it up; later calls return the same object.
AssetBundleManager& GetAssetBundleManager()
{
    if (s_AssetBundleManager == nullptr)
    {
        s_AssetBundleManager = QUARN_NEW(AssetBundleManager, kMemManager)();
        s_PreviousInterface = SetAssetBundleManagerInterface(s_AssetBundleManager);
        SetAssetBundleKeptObjectsFunction(&CollectRequestRootsOfManager);
    }
    return *s_AssetBundleManager;
}

// Unlike GetAssetBundleManager this never creates the manager, so it returns null before the first
// creation and after cleanup.
AssetBundleManager* GetAssetBundleManagerPtr() { return s_AssetBundleManager; }
