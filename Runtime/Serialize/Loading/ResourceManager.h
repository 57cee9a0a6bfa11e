// ResourceManager: the global game manager that lists the assets scripts may
// load by path at run time. m_Container maps lower-cased, '/'-separated
// resource paths to objects (one key may name several objects, kept in file
// order); m_DependentAssets records, per object, what must be loaded before
// the object is handed out. Reached through manager-context index 12.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct ResourceManager_Dependency
{
    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;
};

class ResourceManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, CLASS_ResourceManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode);
    ~ResourceManager() override;

    // Resource lists are not kept alive by the unused-asset collection.
    bool ClassQueryFlag() const override { return true; }

    // The entries whose key equals path with ASCII capitals lower-cased.
    Range GetPathRange(const char* path) const;
    // Loads what the object depends on: scripts in a first pass, everything
    // in a second; each pass visits an object once, so cycles end.
    void PreloadDependencies(InstanceID id);

    // Adds an entry at the end of its key's run (the key is lower-cased).
    void AddResource(const char* path, PPtr<Object> object);
    // Replaces the dependency lists; they are kept sorted by object.
    void SetDependentAssets(std::vector<ResourceManager_Dependency> dependencies);

    const Container& GetContainer() const { return m_Container; }
    const std::vector<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }

    static void RegisterClass();

private:
    void SortDependentAssets();
    void PreloadDependenciesPass(InstanceID id, bool scriptsOnly, std::vector<InstanceID>& visited);

    std::vector<ResourceManager_Dependency> m_DependentAssets;
    Container m_Container;
};

QUARN_DECLARE_MANAGER_GETTERS(ResourceManager)

// The resource manager's load by path: '\\' read as '/', entries tried in
// order, each resolved (loaded when needed) and its dependencies preloaded;
// the first object of classID (or derived) is the result, and a GameObject
// entry may give its component of that class. Null when nothing matches or
// there is no resource manager.
Object* LoadResourceByPath(const char* path, int32_t classID);
