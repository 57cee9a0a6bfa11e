#include "Runtime/Network/CloudServices/CloudWebServicesManager.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Network/CloudServices/CloudServiceHandler.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"

namespace
{
void CloudWebServicesFrameHook()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->Update();
}

void CloudWebServicesModuleInitialized() {}
void CloudWebServicesModuleRegistered() {}
void CloudWebServicesModuleCleanup() {}
}  // namespace

CloudWebServicesManager::CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    GetPlayerLoopHookTable().SetHook(kHookCloudWebServicesCleanup, &CloudWebServicesFrameHook);
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    const std::map<int32_t, CloudServiceHandler*> handlers = m_Handlers;
    for (const auto& entry : handlers)
    {
        entry.second->Shutdown();
        entry.second->DetachManager();
        entry.second->Release();
    }
    m_Handlers.clear();
    m_UpdateList.clear();
    // Another manager object (one made for its layout only) leaves the
    // installed one's hook alone.
    CloudWebServicesManager* installed = GetCloudWebServicesManagerPtr();
    if (installed == nullptr || installed == this)
        GetPlayerLoopHookTable().SetHook(kHookCloudWebServicesCleanup, nullptr);
}

void CloudWebServicesManager::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<CloudWebServicesManager>(false);
}

CloudServiceHandler* CloudWebServicesManager::GetOrCreateHandler(int32_t type)
{
    auto found = m_Handlers.find(type);
    if (found != m_Handlers.end())
        return found->second;
    if (type != kCloudServiceAnalytics && type != kCloudServiceEditorAnalytics)
        return nullptr;
    CloudServiceHandler* handler = new (MallocLabeled(sizeof(CloudServiceHandler), 16, kMemCloudService,
                                                      kAllocateOptionNone, __FILE__, __LINE__))
        CloudServiceHandler(this);
    m_Handlers[type] = handler;
    handler->SetServiceType(type);
    return handler;
}

void CloudWebServicesManager::Update()
{
    for (auto it = m_UpdateList.begin(); it != m_UpdateList.end();)
    {
        if ((*it)->Update())
            it = m_UpdateList.erase(it);
        else
            ++it;
    }
}

void CloudWebServicesManager::Unregister(int32_t type, CloudServiceHandler* handler)
{
    auto found = m_Handlers.find(type);
    if (found != m_Handlers.end() && found->second == handler)
        m_Handlers.erase(found);
    m_UpdateList.remove(handler);
}

QUARN_IMPLEMENT_MANAGER_GETTERS(CloudWebServicesManager, ManagerContext::kCloudWebServicesManager)

void RegisterCloudWebServicesModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.initializedModule.Contains(&CloudWebServicesModuleInitialized))
        callbacks.initializedModule.Register(&CloudWebServicesModuleInitialized);
    if (!callbacks.registeredModule.Contains(&CloudWebServicesModuleRegistered))
        callbacks.registeredModule.Register(&CloudWebServicesModuleRegistered);
    if (!callbacks.cleanupModule.Contains(&CloudWebServicesModuleCleanup))
        callbacks.cleanupModule.Register(&CloudWebServicesModuleCleanup);
}
