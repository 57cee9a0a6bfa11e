#pragma once

// The engine's GI kit update manager: the kit's multithreaded CPU manager
// whose systems are AtlasedSystems. Made and released through the kit's
// allocator.

#include "Kits/GI/EnlightenUpdateManager.h"

class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    // Null when out of memory.
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);

    void Release() override;
    void Update() override;
    Enlighten::BaseSystem* CreateSystem() override;

private:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties)
        : Enlighten::MultithreadCpuUpdateManager(properties)
    {
    }
    ~HLRTManager() override {}
};
