/*
 * Carries out a script's asset request in two stages: the requested assets are expanded to
 * everything they need and loaded, then the results are filtered by managed type. List A drives
 * the load, while the name map keeps the requested assets apart from their preloads, so only
 * requested ones are returned. A result query made before the operation is done runs the same
 * expansion and loads on the spot.
 */
#include "Runtime/Files/AssetBundles/AssetBundleRequestOperation.h"

#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"

AssetBundleRequestOperation::AssetBundleRequestOperation(AssetBundle& bundle, ScriptingObjectPtr typeObject)
    : m_Bundle(&bundle), m_TypeObject(typeObject), m_ListA(kMemDynamicArray), m_ListB(kMemDynamicArray)
{
    GetAssetBundleManager().AddPendingRequest(this);
}

AssetBundleRequestOperation::~AssetBundleRequestOperation()
{
    // The pointer form is used because the other accessor would create a manager; with none left
    // there is no set to leave.
    if (AssetBundleManager* manager = GetAssetBundleManagerPtr())
        manager->RemovePendingRequest(this);
}

void AssetBundleRequestOperation::AddRequestedAsset(const std::string& name, const AssetInfo& info)
{
    // The upper bound as hint places an equal name behind the earlier ones, so duplicates keep the
    // order in which they were added.
    m_RequestedAssets.emplace_hint(m_RequestedAssets.upper_bound(name), name, info);
    m_ListA.push_back(info.asset.GetInstanceID());
}

void AssetBundleRequestOperation::Perform()
{
    // The base step loads what is in this list, so it has to be filled first.
    CollectPreloadList(GetObjectsToLoad());
    LoadOperation::Perform();
}

void AssetBundleRequestOperation::CollectPreloadList(dynamic_array<InstanceID>& outList)
{
    // The bundle is looked up, not dereferenced: it is never read for this.
    const AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(m_Bundle.GetInstanceID()));
    static const std::vector<InternedString> kNoDependencies;
    const std::vector<InternedString>& dependencies = bundle != nullptr ? bundle->m_Dependencies : kNoDependencies;
    AssetBundleManager& manager = GetAssetBundleManager();
    manager.CollectPreloadData(bundle, dependencies, false, m_ListA);
    manager.CollectPreloadData(bundle, dependencies, false, m_ListB);
    outList.assign(m_ListA.begin(), m_ListA.end());
}

void AssetBundleRequestOperation::LoadSynchronously()
{
    dynamic_array<InstanceID> list(kMemTempAlloc);
    CollectPreloadList(list);
    // The results are dropped on purpose: dereferencing is what loads a missing object.
    for (InstanceID id : list)
        PPtr<Object>::FromInstanceID(id).Dereference();
}

void AssetBundleRequestOperation::GetLoadedAssets(std::vector<Object*>& outObjects, bool firstOnly)
{
    outObjects.clear();
    if (!IsDone())
        LoadSynchronously();
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    ScriptingClassPtr requested = ManagedTypeObjectGetClass(m_TypeObject);
    for (const auto& entry : m_RequestedAssets)
    {
        Object* object = entry.second.asset.Dereference();
        // An asset that could not be loaded is left out, as is one without a wrapper below, so the
        // result can be shorter than the request.
        if (object == nullptr)
            continue;
        ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(object);
        if (wrapper == nullptr || bridge == nullptr)
            continue;
        if (!bridge->ManagedClassIsSubclassOf(bridge->ManagedObjectGetClass(wrapper), requested))
            continue;
        outObjects.push_back(object);
        if (firstOnly)
            break;
    }
}

Object* AssetBundleRequestOperation::GetAsset()
{
    std::vector<Object*> objects;
    GetLoadedAssets(objects, true);
    return objects.empty() ? nullptr : objects[0];
}

void AssetBundleRequestOperation::GetAllAssets(std::vector<Object*>& outObjects)
{
    GetLoadedAssets(outObjects, false);
}

void AssetBundleRequestOperation::AppendRootIDs(std::vector<InstanceID>& out) const
{
    for (const dynamic_array<InstanceID>* list : {&m_ListA, &m_ListB})
    {
        for (InstanceID id : *list)
        {
            // Empty IDs are skipped here, but an ID in both lists is added twice; the manager
            // reduces them to one.
            if (id != kInstanceIDNone)
                out.push_back(id);
        }
    }
}
