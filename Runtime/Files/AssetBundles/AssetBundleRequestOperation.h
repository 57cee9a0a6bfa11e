// The native side of a script's asset request on a loaded bundle
// (AssetBundleRequest): the requested assets of one bundle and the managed
// type they must have. It is a load operation of the preload manager: its
// loading-thread step expands the assets with their preload lists (across
// the bundle's dependencies, scripts first, then file order) and reads them;
// the main thread integrates them. Its result queries load synchronously
// when asked before the operation is done.
//
// Every request is in the bundle manager's pending-request set from
// construction to destruction; once done, the objects of both its lists are
// roots of the unused-asset collection (AssetBundleManager::CollectRequestRoots).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Scripting/ScriptingTypes.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"

class AssetBundleRequestOperation : public LoadOperation
{
public:
    // typeObject: the managed System.Type the assets must derive from (kept
    // alive by the script request that holds this operation).
    AssetBundleRequestOperation(AssetBundle& bundle, ScriptingObjectPtr typeObject);
    ~AssetBundleRequestOperation() override;

    // A requested asset: into the requested-assets map (by name, equal names
    // in order) and its asset into list A.
    void AddRequestedAsset(const std::string& name, const AssetInfo& info);
    dynamic_array<InstanceID>& GetListA() { return m_ListA; }
    dynamic_array<InstanceID>& GetListB() { return m_ListB; }

    // Loading thread: the preload list, then the base load.
    void Perform() override;

    // Expands list A and then list B in place (the bundle's dependencies, not
    // scripts only) and copies list A to the out list.
    void CollectPreloadList(dynamic_array<InstanceID>& outList);
    // The preload list dereferenced (missing objects are loaded).
    void LoadSynchronously();
    // The requested assets in name order whose managed wrapper derives from
    // the requested type; the first only when asked.
    void GetLoadedAssets(std::vector<Object*>& outObjects, bool firstOnly);
    Object* GetAsset();
    void GetAllAssets(std::vector<Object*>& outObjects);

    // For the unused-asset collection: both lists (under the manager's lock).
    void AppendRootIDs(std::vector<InstanceID>& out) const;

private:
    PPtr<AssetBundle> m_Bundle;
    ScriptingObjectPtr m_TypeObject;
    std::multimap<std::string, AssetInfo> m_RequestedAssets;
    dynamic_array<InstanceID> m_ListA;
    dynamic_array<InstanceID> m_ListB;
};
