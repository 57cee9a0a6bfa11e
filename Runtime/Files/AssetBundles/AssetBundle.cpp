/*
 * Serializes a bundle's description, answers lookups against it and takes the bundle down with its
 * archive, folder and files. Transfer ends by calling BuildLookupTables, which derives the name
 * index and the asset map from m_Container; FindAsset and AppendPreloadData depend on that map.
 * SetArchive hands the bundle its archive and folder, and they are given back by Unload or, for an
 * object destroyed without it, by WillUnregister. Unload empties the members first, so the two
 * don't give the same things back twice. The process-wide table of run-time class versions is kept
 * here too.
 */
#include "Runtime/Files/AssetBundles/AssetBundle.h"

#include <algorithm>
#include <set>
#include <type_traits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// m_Container as the stream sees it: a "map" of "pair"s in key order.
struct AssetBundleContainerPair
{
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }

    std::string first;
    AssetInfo second;
};

// A type of its own, so that the SerializeTraits specialization further down can name it "map"
// without touching other vectors.
struct AssetBundleContainerArray : std::vector<AssetBundleContainerPair>
{
};

// The version 1 container: path -> reference.
struct AssetBundleOldContainerPair
{
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }

    std::string first;
    PPtr<Object> second;
};

struct AssetBundleOldContainerArray : std::vector<AssetBundleOldContainerPair>
{
};

struct AssetBundleClassVersionPair
{
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    // Two plain integers, unlike the container pairs, which carry a PPtr.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }

    int32_t first = 0;
    int32_t second = 0;
};

struct AssetBundleClassVersionArray : std::vector<AssetBundleClassVersionPair>
{
};

// Never produced by a read: tells whether a stored tree held the field.
const InstanceID kAssetBundleUnreadReference = INT32_MIN;

// The table is built on the first call, so a registration made during another source file's static
// initialisation finds it ready.
std::unordered_map<int32_t, uint32_t>& RuntimeClassVersions()
{
    static std::unordered_map<int32_t, uint32_t> table;
    return table;
}

void RegisterBuiltinClassVersions(void*) { RegisterRuntimeClassVersion(CLASS_Shader, 1, 1); }

// The initializer is wanted for its side effect, which is to hand RegisterBuiltinClassVersions to
// the start-up callbacks. The variable itself isn't read.
[[maybe_unused]] const int s_RuntimeClassVersionsRegistered =
    RegisterRuntimeInitCleanupStatic(0, &RegisterBuiltinClassVersions, nullptr, 0, nullptr);
}  // namespace

template<>
struct SerializeTraits<AssetBundleContainerArray> : SerializeTraitsContainer<AssetBundleContainerArray>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

template<>
struct SerializeTraits<AssetBundleOldContainerArray> : SerializeTraitsContainer<AssetBundleOldContainerArray>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

template<>
struct SerializeTraits<AssetBundleClassVersionArray> : SerializeTraitsContainer<AssetBundleClassVersionArray>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

template<class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(preloadIndex, "preloadIndex");
    transfer.Transfer(preloadSize, "preloadSize");
    transfer.Transfer(asset, "asset");
}
// The template's body is in this source file, so other translation units can link only to
// instantiations made here.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(AssetInfo)

void RegisterRuntimeClassVersion(int32_t classID, int32_t currentVersion, int32_t oldestCompatibleVersion)
{
    // Version 1 with oldest compatible 1 is stored as 0x00010001. The mask keeps a current version
    // that is negative or above 0xFFFF from spilling into the high half. Registering a class again
    // replaces its value.
    RuntimeClassVersions()[classID] = (uint32_t(oldestCompatibleVersion) << 16) | (uint32_t(currentVersion) & 0xFFFFu);
}

const std::unordered_map<int32_t, uint32_t>& GetRuntimeClassVersionTable() { return RuntimeClassVersions(); }

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_RuntimeCompatibility(1)
    , m_PreloadTable(kMemDynamicArray)
    , m_IsStreamedSceneAssetBundle(false)
    , m_Archive(nullptr)
    , m_FolderIsCached(false)
{
    SetHideFlags(kHideFlags);
}

AssetBundle::~AssetBundle() = default;

// After Unload, m_Archive is null and m_Folder is empty, so both blocks below are skipped.
// Otherwise the order matters: the archive is unmounted before its reference is dropped, and the
// folder that holds its file goes last.
void AssetBundle::WillUnregister()
{
    if (AssetBundleManager* manager = GetAssetBundleManagerPtr())
        manager->Unregister(this);
    if (m_Archive != nullptr)
    {
        if (AssetBundleFileSystem* bundles = GetAssetBundleFileSystem())
            bundles->RemoveArchive(m_Archive);
        m_Archive->Release(kMemFile);
        m_Archive = nullptr;
    }
    if (!m_Folder.empty())
    {
        if (m_FolderIsCached)
            GetCachingManager().ReleaseFolder(m_Folder);
        else
            DeleteFileOrDirectoryAtPath(m_Folder.c_str());
        m_Folder.clear();
    }
    Super::WillUnregister();
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTypeVersion);

    constexpr bool kTypeTreeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;
    if constexpr (kTypeTreeRead)
    {
        // Neither old layout supplies this field: version 1 returns early and version 2 skips it
        // below. Without the reset, such a bundle would keep the constructor's 1 and look current.
        m_RuntimeCompatibility = 0;
        if (transfer.IsOldVersion(1))
        {
            AssetBundleOldContainerArray oldPairs;
            transfer.Transfer(oldPairs, "m_Container");
            PPtr<Object> mainAsset = PPtr<Object>::FromInstanceID(kAssetBundleUnreadReference);
            transfer.Transfer(mainAsset, "m_MainAsset");
            m_PreloadTable.clear();
            m_Container.clear();
            for (AssetBundleOldContainerPair& pair : oldPairs)
            {
                AssetInfo info;
                // Version 1 stores no preload range, so index and size stay 0. AppendPreloadData
                // then returns true for the asset but appends nothing.
                info.asset = pair.second;
                // The upper_bound hint puts an entry behind those with an equal key, so two
                // entries for "a" stay in stored order. std::move is only a cast here: the key is
                // still intact while upper_bound looks at it, and is moved from inside
                // emplace_hint.
                m_Container.emplace_hint(m_Container.upper_bound(pair.first), std::move(pair.first), info);
            }
            if (mainAsset.GetInstanceID() != kAssetBundleUnreadReference)
            {
                m_MainAsset = AssetInfo();
                m_MainAsset.asset = mainAsset;
            }
            BuildLookupTables();
            return;
        }
    }

    transfer.Transfer(m_PreloadTable, "m_PreloadTable");

    // The multimap goes through a flat copy so that equal keys keep their
    // order both ways and a remap pass can write references back.
    // (Filled for reads too: a stored tree without the field keeps it.)
    AssetBundleContainerArray pairs;
    pairs.reserve(m_Container.size());
    for (const auto& entry : m_Container)
        pairs.push_back(AssetBundleContainerPair{entry.first, entry.second});
    transfer.Transfer(pairs, "m_Container");
    if (!transfer.IsWriting())
    {
        // Clearing destroys the nodes that m_AssetLookup points into. No lookup may run until
        // BuildLookupTables has been called at the end.
        m_Container.clear();
        for (AssetBundleContainerPair& pair : pairs)
            m_Container.emplace_hint(m_Container.upper_bound(pair.first), std::move(pair.first), pair.second);
    }

    transfer.Transfer(m_MainAsset, "m_MainAsset");

    AssetBundleClassVersionArray versions;
    for (const auto& entry : m_ClassVersionMap)
        versions.push_back(AssetBundleClassVersionPair{entry.first, entry.second});
    transfer.Transfer(versions, "m_ClassVersionMap");
    // Limited to reads, where the container's test also lets a remap pass in: these pairs hold no
    // references, so a remap has nothing to bring back.
    if (transfer.IsReading())
    {
        m_ClassVersionMap.clear();
        for (const AssetBundleClassVersionPair& pair : versions)
            m_ClassVersionMap.emplace_back(pair.first, pair.second);
        // GetClassVersion searches by halves and needs this order. The sort is stable, so of two
        // entries for one class the first stored is the one found.
        std::stable_sort(m_ClassVersionMap.begin(), m_ClassVersionMap.end(),
                         [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) {
                             return a.first < b.first;
                         });
    }

    if (!kTypeTreeRead || !transfer.IsOldVersion(2))
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();

    // Needed after a remap as well as a read, because m_AssetLookup is keyed by instance IDs that
    // a remap may change.
    BuildLookupTables();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

void AssetBundle::RegisterClass() { RegisterObjectClass<AssetBundle>(false); }

void AssetBundle::BuildLookupTables()
{
    m_NameIndex.clear();
    m_AssetLookup.clear();
    // clear() may keep the old bucket array; with no elements left, rehash(0) lets the table
    // shrink it.
    m_AssetLookup.rehash(0);
    for (const auto& entry : m_Container)
    {
        // "assets/ui/Icon.png" is indexed as "Icon". Different paths can give the same name, which
        // is why the index is a multimap.
        std::string name = RemoveExtension(GetLastPathComponent(entry.first));
        m_NameIndex.emplace_hint(m_NameIndex.upper_bound(name), std::move(name), entry.second);
        // The name index holds copies, but this map points into m_Container. Multimap nodes stay
        // in place when others are added, so a pointer is good until its entry is erased. A direct
        // change to m_Container therefore calls for another rebuild.
        m_AssetLookup.emplace(entry.second.asset.GetInstanceID(), &entry.second);
    }
}

const AssetInfo* AssetBundle::FindAsset(InstanceID id) const
{
    const auto found = m_AssetLookup.find(id);
    return found != m_AssetLookup.end() ? found->second : nullptr;
}

// Adds to the list without clearing it. True means that the asset is listed, even when its range
// is empty.
bool AssetBundle::AppendPreloadData(InstanceID id, dynamic_array<InstanceID>& list) const
{
    const AssetInfo* info = FindAsset(id);
    if (info == nullptr)
        return false;
    // A damaged range never reads outside the table.
    const int64_t tableSize = int64_t(m_PreloadTable.size());
    // With 10 table entries, index 8 and size 5 give 8 to 10, so two IDs. Index -3 and size 5 give
    // 0 to 2. The sum is made in 64 bits, where two int32 values can't overflow, and a negative
    // size counts as 0.
    const int64_t begin = std::clamp<int64_t>(info->preloadIndex, 0, tableSize);
    const int64_t end = std::clamp<int64_t>(int64_t(info->preloadIndex) + std::max<int64_t>(info->preloadSize, 0), begin,
                                            tableSize);
    for (int64_t i = begin; i < end; ++i)
        list.push_back(m_PreloadTable[size_t(i)].GetInstanceID());
    return true;
}

int32_t AssetBundle::GetClassVersion(int32_t classID) const
{
    // lower_bound stops at the first entry not below classID, which may belong to a higher class,
    // hence the equality test before its version is used.
    const auto found = std::lower_bound(m_ClassVersionMap.begin(), m_ClassVersionMap.end(), classID,
                                        [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    return (found != m_ClassVersionMap.end() && found->first == classID) ? found->second : 0;
}

// Takes over the caller's reference without adding one. CreateAssetBundle clears its own copies
// straight afterwards, which leaves a single owner.
void AssetBundle::SetArchive(ArchiveStorageReader* archive, const std::string& folder, bool folderIsCached)
{
    m_Archive = archive;
    m_Folder = folder;
    m_FolderIsCached = folderIsCached;
}

void AssetBundle::Unload(bool unloadAllObjects)
{
    GetAssetBundleManager().Unregister(this);
    if (m_Archive == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Resource file has already been unloaded.");
        return;
    }

    // Everything needed after the bundle object is gone is taken now: the
    // bundle may itself be one of the objects destroyed below.
    ArchiveStorageReader* archive = m_Archive;
    const std::string folder = m_Folder;
    const bool folderIsCached = m_FolderIsCached;
    const InstanceID self = GetInstanceID();
    // With the members emptied, WillUnregister finds nothing to give back when the object is
    // destroyed below. The archive has to outlive that moment, because its files are closed only
    // afterwards.
    m_Archive = nullptr;
    m_Folder.clear();

    // The first node's path names the mount, as in LoadSerializedFiles, so these paths match the
    // ones the persistent manager loaded the files under.
    const std::string mountPath = archive->GetNodes().empty() ? std::string("archive:/")
                                                              : GetArchiveMountPath(archive->GetNodes()[0].path);
    std::vector<std::string> paths;
    for (const ArchiveNode& node : archive->GetNodes())
    {
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            paths.push_back(JoinPath(mountPath, node.path));
    }

    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent != nullptr)
    {
        for (const std::string& path : paths)
        {
            if (unloadAllObjects)
            {
                // The IDs are collected before ForgetFileInstanceIDs, which drops the link between
                // file and objects. Each is looked up again just before its destruction, so one
                // that has gone in the meantime is skipped.
                std::set<InstanceID> ids;
                persistent->GetLoadedInstanceIDsOfFile(path.c_str(), ids);
                GlobalObjectMutexLock lock;
                for (InstanceID id : ids)
                {
                    // The bundle may be stored in its own file. It is left for
                    // DestroyObjectByInstanceID below, which runs whether or not the other objects
                    // are unloaded.
                    if (id == self)
                        continue;
                    if (Object* object = Object::IDToPointer(id))
                        Object::DestroyAndFree(object);
                }
            }
            persistent->ForgetFileInstanceIDs(path.c_str());
        }
    }

    // From here on only the locals are used.
    DestroyObjectByInstanceID(self);

    // The rest goes from the outside in: the files read through the mount, the mount reads through
    // the archive, and the archive's file lies in the folder. Another order would take away
    // something still in use.
    if (persistent != nullptr)
    {
        for (const std::string& path : paths)
            persistent->CloseFile(path.c_str(), false);
    }
    if (AssetBundleFileSystem* bundles = GetAssetBundleFileSystem())
        bundles->RemoveArchive(archive);
    archive->Release(kMemFile);

    if (!folder.empty())
    {
        if (folderIsCached)
            GetCachingManager().ReleaseFolder(folder);
        else
            DeleteFileOrDirectoryAtPath(folder.c_str());
    }
}
