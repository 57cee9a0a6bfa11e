/*
 * Holds the manager behind one pointer that is null except between Initialize and Shutdown. The
 * scene callbacks and the player-loop hook reach the manager through it and do nothing while it is
 * null. The choice of frame-following solves is stored separately, so it carries over from one
 * manager to the next.
 */
#include "Runtime/GI/Enlighten/GIModule.h"

#include <new>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Runtime/Lighting/LightmapSettingsServices.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"

namespace
{
EnlightenRuntimeManager* s_Manager = nullptr;
bool s_SolvesFollowFrames = false;

// What the lightmap settings' scene hooks tell the runtime.
class GIRuntimeServices : public LightmapGIRuntimeServices
{
public:
    void SceneGIChanged(SceneHandle scene) override
    {
        if (s_Manager != nullptr)
            s_Manager->SceneGIChanged(scene);
    }
    void LoadSystems(const char* folder) override
    {
        // A null folder is passed on as an empty string.
        if (s_Manager != nullptr)
            s_Manager->LoadSystems(folder != nullptr ? folder : "");
    }
};

GIRuntimeServices s_Services;
}  // namespace

namespace GIModule
{
void Initialize()
{
    if (s_Manager != nullptr)
        return;
    if (!IsGIKitHostInstalled())
        InstallGIKitHost();
    // The manager is constructed in a labelled block, so Shutdown has to run the destructor by
    // hand and free the block under the same label.
    void* block = MallocLabeled(sizeof(EnlightenRuntimeManager), 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__);
    s_Manager = new (block) EnlightenRuntimeManager();
    s_Manager->SetSolvesFollowFrames(s_SolvesFollowFrames);
    SetIEnlighten(s_Manager);
    SetLightmapGIRuntimeServices(&s_Services);
    GetPlayerLoopHookTable().SetHook(kHookGlobalIlluminationUpdate, &UpdateHook);
}

void Shutdown()
{
    if (s_Manager == nullptr)
        return;
    GetPlayerLoopHookTable().SetHook(kHookGlobalIlluminationUpdate, nullptr);
    // Withdrawn only if still ours, so services installed by someone else stay in place.
    if (GetLightmapGIRuntimeServices() == &s_Services)
        SetLightmapGIRuntimeServices(nullptr);
    SetIEnlighten(nullptr);
    EnlightenRuntimeManager* manager = s_Manager;
    // Cleared before the destructor runs, so a callback arriving during destruction finds no
    // manager.
    s_Manager = nullptr;
    manager->~EnlightenRuntimeManager();
    FreeLabeled(manager, kMemGI);
}

void UpdateHook()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

bool IsAvailable() { return s_Manager != nullptr; }

EnlightenRuntimeManager* GetManager() { return s_Manager; }

void SetSolvesFollowFrames(bool on)
{
    s_SolvesFollowFrames = on;
    if (s_Manager != nullptr)
        s_Manager->SetSolvesFollowFrames(on);
}
}  // namespace GIModule
