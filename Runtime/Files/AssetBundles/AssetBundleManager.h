// The registry of loaded asset bundles: bundles by name, which bundle
// provides which scene, preload expansion across bundle dependencies, and
// the compatibility checks a new bundle goes through. A bundle's serialized
// files are read under "archive:/" + its mount name + the node path.
//
// The one instance comes up with the engine's start-up pass and installs
// itself as the scene loading's AssetBundleManagerInterface; the shut-down
// pass removes it (bundles still registered are not unloaded by it).
#pragma once

#include <bitset>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/Core/BaseClasses/InternedString.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/ReadWriteLock.h"
#include "Runtime/Serialize/Loading/AssetBundleManagerInterface.h"

class AssetBundle;
class AssetBundleRequestOperation;

// A node path that may name a folder or a mount point: letters, digits and
// "-_./" only, at most 200 characters, no "..", not starting with "/";
// anything else gives "QuarnAssetBundle".
std::string GetSafeBundleNodeName(const std::string& nodePath);
// "CustomAssetBundle..." or "CAB..." -> the path + "/"; "BuildPlayer..." ->
// the last component without extension + "/"; anything else "" (as is a
// path GetSafeBundleNodeName refuses).
std::string GetArchiveMountName(const std::string& firstNodePath);
// "archive:/" + GetArchiveMountName.
std::string GetArchiveMountPath(const std::string& firstNodePath);
// Closes each path's serialized file in the persistent manager.
void CloseSerializedFiles(const std::vector<std::string>& paths);

class AssetBundleManager : public AssetBundleManagerInterface
{
public:
    AssetBundleManager();
    ~AssetBundleManager() override;

    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    // A named bundle takes its name (a newer bundle of the same name
    // replaces the entry); each scene it provides is entered unless another
    // bundle has it ("Level '%s' is already registered with another
    // AssetBundle").
    void Register(AssetBundle* bundle);
    // Removes the name entry and the scenes that point to this bundle.
    void Unregister(AssetBundle* bundle);

    AssetBundle* FindBundleByName(const std::string& name);
    size_t GetBundleCount();

    // The scenes of a scene bundle: each container key's last component
    // without extension; none for other bundles.
    static std::vector<std::string> GetSceneNames(const AssetBundle& bundle);

    // Expands the list with the preload lists of the bundles that hold its
    // objects (the given bundle first, then the named dependencies, each
    // found bundle's own dependencies followed in turn; every ID expanded
    // once, live objects not expanded) and sorts it: scripts first, then
    // file order. With scriptsOnly only scripts stay.
    void CollectPreloadData(const AssetBundle* bundle, const std::vector<InternedString>& dependencies, bool scriptsOnly,
                            dynamic_array<InstanceID>& list);

    // Asset requests, from their construction to their destruction.
    void AddPendingRequest(AssetBundleRequestOperation* request);
    void RemovePendingRequest(AssetBundleRequestOperation* request);
    // The instance IDs that finished requests hold (both lists of each), each
    // once, ascending, appended to the list: roots of the unused-asset
    // collection.
    void CollectRequestRoots(dynamic_array<InstanceID>& outIDs);

    // "archive:/<mount>/BuildPlayer-<scene>" of the bundle that provides the
    // scene; "" when none does (or its archive is gone or empty).
    std::string GetScenePath(const std::string& sceneName);

    // Each empties the message first; false (with the message) refuses the
    // bundle.
    static bool CheckRuntimeCompatibility(const AssetBundle& bundle, const std::string& name, std::string& outMessage);
    static bool CheckClassVersions(const AssetBundle& bundle, const std::bitset<kClassIDSpace>& usedClasses,
                                   const std::string& name, std::string& outMessage);
    static bool CheckScriptCompatibility(const std::string& path, const std::string& name, std::string& outMessage);

    // AssetBundleManagerInterface.
    std::string GetScenePathFromBundles(const std::string& sceneName) override { return GetScenePath(sceneName); }
    void CompletePreloadList(dynamic_array<InstanceID>& preloadList,
                             const std::vector<InternedString>& dependencies) override;

private:
    struct NamedBundle
    {
        std::string name;
        AssetBundle* bundle;
    };

    // Lock held by the caller.
    std::vector<NamedBundle>::iterator FindNameLocked(const std::string& name);
    const AssetBundle* FindPreloadData(const AssetBundle* bundle, InstanceID id,
                                       const std::vector<InternedString>& dependencies,
                                       dynamic_array<InstanceID>& outList);

    ReadWriteLock m_Lock;
    std::vector<NamedBundle> m_Bundles;
    std::unordered_set<AssetBundleRequestOperation*> m_PendingRequests;
    std::map<std::string, AssetBundle*> m_Scenes;
};

// The instance (created on first use when the start-up pass has not run). It
// installs itself behind the scene loading's interface and gives the
// unused-asset collection its request roots.
AssetBundleManager& GetAssetBundleManager();
AssetBundleManager* GetAssetBundleManagerPtr();
