/*
 * Places the manager and its systems in memory from the kit's allocator, and forwards updates to
 * the kit's base class.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include <new>

#include "Runtime/GI/Enlighten/AtlasedSystem.h"

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    void* block = Geo::AlignedMalloc(sizeof(HLRTManager), alignof(HLRTManager), "HLRTManager this");
    if (block == nullptr)
        return nullptr;
    return new (block) HLRTManager(properties);
}

// Memory from AlignedMalloc cannot go through delete, so the destructor is called by hand before
// the block is freed.
void HLRTManager::Release()
{
    this->~HLRTManager();
    Geo::AlignedFree(this, "HLRTManager this");
}

void HLRTManager::Update()
{
    Enlighten::MultithreadCpuUpdateManager::Update();
}

Enlighten::BaseSystem* HLRTManager::CreateSystem()
{
    void* block = Geo::AlignedMalloc(sizeof(AtlasedSystem), alignof(AtlasedSystem), "AtlasedSystem");
    if (block == nullptr)
        return nullptr;
    return new (block) AtlasedSystem();
}
