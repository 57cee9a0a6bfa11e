/*
 * Holds one object pointer and one class ID for each manager index. Initialize fills the class IDs
 * by looking each name up in the class registry, while SetManager stores the objects independently
 * of that. Getters answer an index out of range with a fallback value, but SetManager logs an
 * error and changes nothing.
 */
#include "Runtime/Core/Managers/ManagerContext.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The position in this table is the manager index, so the order must agree with the index
// constants in ManagerContext.
const char* const kManagerClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshAreas",
    "Physics2DSettings",
    "QuarnAdsSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "QuarnAnalyticsManager",
    "QuarnConnectSettings",
    "SceneSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

// Plain data with constant initialisers: usable before and after the
// start-up table runs, and never destroyed while objects may still release
// their entries.
ManagerContext s_ManagerContext;

bool IsValidIndex(int index)
{
    return index >= 0 && index < ManagerContext::kManagerCount;
}
}  // namespace

ManagerContext& GetManagerContext()
{
    return s_ManagerContext;
}

// Needs the classes registered first, because a name the registry doesn't know ends up as -1.
// Stored manager pointers are left as they are.
void ManagerContext::Initialize()
{
    for (int32_t& classID : m_ManagerClassIDs)
        classID = -1;
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerClassIDs[i] = ClassRegistry::NameToClassID(kManagerClassNames[i]);
}

Object* ManagerContext::GetManager(int index) const
{
    return IsValidIndex(index) ? m_Managers[index] : nullptr;
}

void ManagerContext::SetManager(int index, Object* manager)
{
    if (!IsValidIndex(index))
    {
        LogFormat(kLogModeError, 0, "Manager context index %d is out of range (0-%d).", index, kManagerCount - 1);
        return;
    }
    // The object's class isn't checked against the index. Storing null empties the entry, and a
    // replaced object is not destroyed.
    m_Managers[index] = manager;
}

int32_t ManagerContext::GetManagerClassID(int index) const
{
    return IsValidIndex(index) ? m_ManagerClassIDs[index] : -1;
}

const char* ManagerContext::GetManagerClassName(int index)
{
    return IsValidIndex(index) ? kManagerClassNames[index] : "";
}
