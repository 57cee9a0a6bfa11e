// Filling the global part of the manager context at player start: the early
// managers before graphics start, the rest (and the preload file) after.
#include "Runtime/Serialize/Loading/GlobalManagersLoading.h"

#include <cstdio>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/PreloadData.h"

namespace
{
// Player settings, input, build settings, graphics settings, quality
// settings, the runtime-initialize manager: what the engine needs before
// graphics start, in the order it needs them.
const int kEarlyManagerIndices[] = {
    ManagerContext::kPlayerSettings,  ManagerContext::kInputManager,    ManagerContext::kBuildSettings,
    ManagerContext::kGraphicsSettings, ManagerContext::kQualitySettings, ManagerContext::kRuntimeInitializeOnLoadManager,
};

// The manager of context index i is the object with local identifier i + 1.
Object* LoadManagerObject(PersistentManager& persistent, const char* path, int index)
{
    const InstanceID id = persistent.GetInstanceIDFromPath(path, static_cast<int64_t>(index) + 1);
    return DereferenceInstanceID(id);
}

bool IsOfExpectedClass(const Object* object, int32_t expectedClassID)
{
    return object != nullptr && expectedClassID != -1 &&
           ClassRegistry::IsDerivedFrom(object->GetClassID(), expectedClassID);
}
}  // namespace

std::string LoadEarlyGlobalManagers(const char* path)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    ManagerContext& context = GetManagerContext();
    for (int index : kEarlyManagerIndices)
    {
        Object* object = persistent != nullptr ? LoadManagerObject(*persistent, path, index) : nullptr;
        const int32_t expected = context.GetManagerClassID(index);
        if (!IsOfExpectedClass(object, expected))
        {
            // An object of another class must not sit where callers cast it
            // to the index's class.
            context.SetManager(index, nullptr);
            char message[512];
            std::snprintf(message, sizeof(message),
                          "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built "
                          "with mismatching\r\neditor and platform support versions.",
                          ManagerContext::GetManagerClassName(index), index);
            return message;
        }
        context.SetManager(index, object);
    }
    return std::string();
}

std::string LoadRemainingGlobalManagers(const char* path, const char* preloadPath, uint32_t indexMask)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    ManagerContext& context = GetManagerContext();
    if (persistent != nullptr)
    {
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        {
            const int32_t expected = context.GetManagerClassID(index);
            if ((indexMask & (1u << index)) == 0 || expected == -1)
                continue;
            Object* object = LoadManagerObject(*persistent, path, index);
            context.SetManager(index, IsOfExpectedClass(object, expected) ? object : nullptr);
        }
    }

    Object* object = nullptr;
    if (persistent != nullptr)
        object = DereferenceInstanceIDOfClass(persistent->GetInstanceIDFromPath(preloadPath, 1), CLASS_PreloadData);
    if (object == nullptr)
        return "PreloadData is missing. It should always be there.";
    PreloadData* preload = static_cast<PreloadData*>(object);

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.reserve(preload->m_Assets.size());
    for (const PPtr<Object>& asset : preload->m_Assets)
        ids.push_back(asset.GetInstanceID());
    LoadProgress progress;
    persistent->LoadObjects(ids.data(), ids.size(), progress);

    if (persistent->LoadWholeFile(preloadPath) != 0)
        return "PlayerInitEngineGraphics: Loading game manager assets failed";
    return std::string();
}
