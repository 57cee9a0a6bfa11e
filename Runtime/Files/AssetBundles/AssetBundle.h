// AssetBundle (class 142): the object that describes a loaded asset bundle,
// an archive whose nodes are serialized asset files. It lists the assets the
// bundle offers by path name with the objects each needs loaded with it (its
// preload range), the bundles it depends on, the class versions it was built
// with and whether it provides scenes. Lookups by name and by asset are
// rebuilt after every transfer. The load operations make bundles and hand
// them their archive and folder; Unload takes the bundle down with its
// files.
//
// The load operation makes the bundle: the object stored in the bundle's
// first file (read from there, which needs the class in the registry; the
// player registers it) or, when there is none, a fresh run-time object it
// constructs itself.
//
// Serialized as type "AssetBundle" version 3: m_Name, m_PreloadTable,
// m_Container (a "map" of "pair" string -> "AssetInfo"), m_MainAsset,
// m_ClassVersionMap (a "map" of "pair" int -> int), m_RuntimeCompatibility,
// m_AssetBundleName, m_Dependencies, m_IsStreamedSceneAssetBundle (then
// padding to 4). Older stored layouts (versions 1 and 2) read with their
// type tree and count as built for an older runtime.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/InternedString.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeMacros.h"

class ArchiveStorageReader;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class AssetBundle : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, CLASS_AssetBundle)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kHideFlags = 61, kTypeVersion = 3 };

    typedef std::multimap<std::string, AssetInfo> Container;
    typedef std::vector<std::pair<int32_t, int32_t>> ClassVersionMap;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;

    // A bundle destroyed without Unload (Object.Destroy, or every object
    // going at shut-down) still leaves the manager and gives back its
    // archive and folder; files still open on the archive keep it alive.
    void WillUnregister() override;

    // The unused-asset collection does not follow a bundle's references.
    bool ClassQueryFlag() const override { return true; }

    static void RegisterClass();

    // Rebuilds the name index (each key's last component without its
    // extension) and the asset lookup (the first entry in key order wins).
    void BuildLookupTables();
    // Appends the preload range of the asset with that instance ID (clamped
    // to the preload table); false when no container entry names it.
    bool AppendPreloadData(InstanceID id, dynamic_array<InstanceID>& list) const;
    // The entry naming the asset, or null.
    const AssetInfo* FindAsset(InstanceID id) const;
    // The version the bundle was built with for a class; 0 when it lists none.
    int32_t GetClassVersion(int32_t classID) const;

    // Takes the bundle down: out of the manager; every serialized file of
    // its archive forgets its objects (which are destroyed first when
    // unloadAllObjects); the bundle object itself is destroyed; the files
    // close, the archive is unmounted and freed, and its folder released to
    // the cache or deleted. Without an archive: "Resource file has already
    // been unloaded." and nothing else. The bundle is gone afterwards.
    void Unload(bool unloadAllObjects);

    // Hands over the opened archive (owned from now on) and the folder that
    // holds its file (cached: released to the bundle cache, else deleted).
    void SetArchive(ArchiveStorageReader* archive, const std::string& folder, bool folderIsCached);
    ArchiveStorageReader* GetArchive() const { return m_Archive; }
    const std::string& GetFolder() const { return m_Folder; }
    bool IsFolderCached() const { return m_FolderIsCached; }

    const Container& GetNameIndex() const { return m_NameIndex; }

    uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    InternedString m_AssetBundleName;
    std::vector<InternedString> m_Dependencies;
    // Sorted by class ID.
    ClassVersionMap m_ClassVersionMap;
    bool m_IsStreamedSceneAssetBundle;

private:
    Container m_NameIndex;
    std::unordered_map<InstanceID, const AssetInfo*> m_AssetLookup;
    ArchiveStorageReader* m_Archive;
    std::string m_Folder;
    bool m_FolderIsCached;
};

// The run-time class versions the bundle checks compare with: per class ID
// (oldest compatible << 16) | (current & 0xFFFF). At start-up Shader (48)
// registers version 1, oldest compatible 1.
void RegisterRuntimeClassVersion(int32_t classID, int32_t currentVersion, int32_t oldestCompatibleVersion);
const std::unordered_map<int32_t, uint32_t>& GetRuntimeClassVersionTable();
// The oldest compatible version of a table value (its high 16 bits, signed).
inline int32_t RuntimeClassOldestCompatibleVersion(uint32_t value) { return int16_t(value >> 16); }
