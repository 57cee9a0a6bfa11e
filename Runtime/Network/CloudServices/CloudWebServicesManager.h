// The global manager of the cloud services: the handlers by service type
// and the list of initialised handlers that are updated once a frame (from
// player-loop slot 3). It stores nothing but its base.
#pragma once

#include <list>
#include <map>

#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"

class CloudServiceHandler;

class CloudWebServicesManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager, CLASS_CloudWebServicesManager)
public:
    CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode);
    // Shuts down and releases every handler.
    ~CloudWebServicesManager() override;

    static void RegisterClass();

    // The handler of the type, created on first use; null for a type other
    // than "Analytics" and "EditorAnalytics".
    CloudServiceHandler* GetOrCreateHandler(int32_t type);
    // Once a frame: updates the listed handlers; a handler that answers
    // true leaves the list.
    void Update();

    void AddToUpdateList(CloudServiceHandler* handler) { m_UpdateList.push_back(handler); }
    void RemoveFromUpdateList(CloudServiceHandler* handler) { m_UpdateList.remove(handler); }
    // Forgets the handler of the type (the handler frees itself).
    void Unregister(int32_t type, CloudServiceHandler* handler);
    size_t GetUpdateListSize() const { return m_UpdateList.size(); }
    size_t GetHandlerCount() const { return m_Handlers.size(); }

private:
    std::map<int32_t, CloudServiceHandler*> m_Handlers;
    std::list<CloudServiceHandler*> m_UpdateList;
};

QUARN_DECLARE_MANAGER_GETTERS(CloudWebServicesManager)

// The module's entries in the engine's module lists (initialised,
// registered, clean-up). The module has nothing to publish: the manager is
// a global manager and its frame step a player-loop hook, so the three
// entries have nothing to do. A second call adds nothing.
void RegisterCloudWebServicesModule();
