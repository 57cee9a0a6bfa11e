#include "Runtime/Serialize/Loading/ResourceManager.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// m_Container as the stream sees it: a "map" of "pair"s in key order.
struct ResourceContainerPair
{
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }

    std::string first;
    PPtr<Object> second;
};

struct ResourceContainerArray : std::vector<ResourceContainerPair>
{
};

std::string ToLowerASCII(const char* text)
{
    std::string result(text != nullptr ? text : "");
    for (char& c : result)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

int32_t ClassIDOfInstance(InstanceID id)
{
    if (Object* live = Object::IDToPointer(id))
        return live->GetClassID();
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    return manager != nullptr ? manager->GetSerializedClassID(id) : -1;
}
}  // namespace

template<>
struct SerializeTraits<ResourceContainerArray> : SerializeTraitsContainer<ResourceContainerArray>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

template<class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

ResourceManager::~ResourceManager() = default;

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    // The multimap goes through a flat copy so that equal keys keep their
    // order both ways and a remap pass can write references back.
    ResourceContainerArray pairs;
    if (!transfer.IsReading())
    {
        pairs.reserve(m_Container.size());
        for (const auto& entry : m_Container)
            pairs.push_back(ResourceContainerPair{entry.first, entry.second});
    }
    transfer.Transfer(pairs, "m_Container");
    if (!transfer.IsWriting())
    {
        m_Container.clear();
        for (ResourceContainerPair& pair : pairs)
            m_Container.emplace_hint(m_Container.upper_bound(pair.first), std::move(pair.first), pair.second);
    }

    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
        SortDependentAssets();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

void ResourceManager::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<ResourceManager>(false);
}

ResourceManager::Range ResourceManager::GetPathRange(const char* path) const
{
    return m_Container.equal_range(ToLowerASCII(path));
}

void ResourceManager::AddResource(const char* path, PPtr<Object> object)
{
    std::string key = ToLowerASCII(path);
    m_Container.emplace_hint(m_Container.upper_bound(key), std::move(key), object);
}

void ResourceManager::SetDependentAssets(std::vector<ResourceManager_Dependency> dependencies)
{
    m_DependentAssets = std::move(dependencies);
    SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyLess);
}

void ResourceManager::PreloadDependencies(InstanceID id)
{
    // Scripts first, so that the script components loaded in the second
    // pass find their scripts in place.
    std::vector<InstanceID> visited;
    PreloadDependenciesPass(id, true, visited);
    visited.clear();
    PreloadDependenciesPass(id, false, visited);
}

void ResourceManager::PreloadDependenciesPass(InstanceID id, bool scriptsOnly, std::vector<InstanceID>& visited)
{
    if (std::find(visited.begin(), visited.end(), id) != visited.end())
        return;
    ResourceManager_Dependency key;
    key.m_Object.SetInstanceID(id);
    auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, DependencyLess);
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != id)
        return;
    visited.push_back(id);
    // Copied: loading may run code that changes this manager.
    const std::vector<PPtr<Object>> dependencies = found->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        const InstanceID dependencyID = dependency.GetInstanceID();
        if (!scriptsOnly || ClassIDOfInstance(dependencyID) == CLASS_MonoScript)
            DereferenceInstanceID(dependencyID);
        PreloadDependenciesPass(dependencyID, scriptsOnly, visited);
    }
}

QUARN_IMPLEMENT_MANAGER_GETTERS(ResourceManager, ManagerContext::kResourceManager)

Object* LoadResourceByPath(const char* path, int32_t classID)
{
    ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr || path == nullptr)
        return nullptr;
    std::string normalized(path);
    std::replace(normalized.begin(), normalized.end(), '\\', '/');

    const ResourceManager::Range range = manager->GetPathRange(normalized.c_str());
    // Copied: loading may change the container.
    std::vector<InstanceID> candidates;
    for (auto it = range.first; it != range.second; ++it)
        candidates.push_back(it->second.GetInstanceID());
    for (InstanceID id : candidates)
    {
        Object* object = DereferenceInstanceID(id);
        if (object == nullptr)
            continue;
        manager->PreloadDependencies(id);
        if (ClassRegistry::IsDerivedFrom(object->GetClassID(), classID))
            return object;
        if (object->GetClassID() == CLASS_GameObject)
        {
            if (Component* component = static_cast<GameObject*>(object)->QueryComponentByClass(classID))
                return component;
        }
    }
    return nullptr;
}
