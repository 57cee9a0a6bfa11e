// ManagerContext: the fixed table through which the engine reaches its game
// managers by a well-known index. Indices 0-22 hold global managers (the
// manager at index i is the object with local identifier i + 1 in the global
// managers file), 23-26 the level managers of the active scene.
//
// Each entry also records the class ID the index expects, looked up by name
// at start-up (-1 when the player registers no such class). Main thread only.
#pragma once

#include <cstdint>

class Object;

class ManagerContext
{
public:
    enum : int
    {
        kPlayerSettings = 0,
        kInputManager = 1,
        kTagManager = 2,
        kAudioManager = 3,
        kScriptMapper = 4,
        kMonoManager = 5,
        kGraphicsSettings = 6,
        kTimeManager = 7,
        kDelayedCallManager = 8,
        kPhysicsManager = 9,
        kBuildSettings = 10,
        kQualitySettings = 11,
        kResourceManager = 12,
        kNetworkManager = 13,
        kMasterServerInterface = 14,
        kNavMeshAreas = 15,
        kPhysics2DSettings = 16,
        kQuarnAdsSettings = 17,
        kClusterInputManager = 18,
        kRuntimeInitializeOnLoadManager = 19,
        kCloudWebServicesManager = 20,
        kQuarnAnalyticsManager = 21,
        kQuarnConnectSettings = 22,
        kGlobalManagerCount = 23,
        kSceneSettings = 23,
        kRenderSettings = 24,
        kLightmapSettings = 25,
        kNavMeshSettings = 26,
        kManagerCount = 27,
    };

    // Every class ID -1, then each index's class looked up by name. Run once
    // at engine start, after class registration.
    void Initialize();

    // The pointer at the index; null when absent or out of range.
    Object* GetManager(int index) const;
    Object* GetManagerRaw(int index) const { return GetManager(index); }
    bool HasManager(int index) const { return GetManager(index) != nullptr; }
    // Null clears. An index out of range is refused with an error.
    void SetManager(int index, Object* manager);

    // -1 when unknown or out of range.
    int32_t GetManagerClassID(int index) const;
    // The class name the index looks up.
    static const char* GetManagerClassName(int index);

private:
    Object* m_Managers[kManagerCount] = {};
    int32_t m_ManagerClassIDs[kManagerCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The engine's context. Starts with every entry null.
ManagerContext& GetManagerContext();

// The getters of one manager class, defined next to the class:
//
//   // TagManager.h
//   QUARN_DECLARE_MANAGER_GETTERS(TagManager)
//   // TagManager.cpp
//   QUARN_IMPLEMENT_MANAGER_GETTERS(TagManager, ManagerContext::kTagManager)
//
// give TagManager* GetTagManagerPtr() (null while none is stored) and
// TagManager& GetTagManager() (for callers that run after loading).
#define QUARN_DECLARE_MANAGER_GETTERS(TYPE) \
    TYPE* Get##TYPE##Ptr();                 \
    TYPE& Get##TYPE();

#define QUARN_IMPLEMENT_MANAGER_GETTERS(TYPE, INDEX)                                   \
    TYPE* Get##TYPE##Ptr() { return static_cast<TYPE*>(GetManagerContext().GetManager(INDEX)); } \
    TYPE& Get##TYPE() { return *Get##TYPE##Ptr(); }
