// Test support of the game's behaviours: the managed runtime started once
// per test binary with every internal call of the scripting API, "Game.dll"
// (the core and this folder's classes) and a test assembly of probe
// scripts; a few internal calls answered by the test (the persistent data
// folder, the system cursor, the main camera's size and aspect, the
// preference store, the script log); and a fixture that runs real frames of the player loop on a virtual
// clock over game objects, script components, coroutines, delayed calls and
// the input manager's key state. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameServices.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "ScriptingAPI/CoreClasses.h"

namespace behaviourtest
{
struct Journal
{
    std::vector<std::string> lines;     // what probes and doubles saw
    std::vector<std::string> errors;    // script log errors
    std::vector<std::string> warnings;  // script log warnings ("text @ context name")
    std::vector<std::string> infos;     // script log information lines
    std::vector<bool> cursorVisible;    // Cursor.visible writes
    std::string dataFolder;             // the persistent data folder
    bool hasCamera = false;
    float orthographicSize = 5.0f;
    float aspect = 1.5f;
};
Journal& Seen();

extern const char* const kBehaviourTestAssemblyName;  // "GameBehavioursTests.dll"
bool EnsureBehaviourTestRuntime();

inline ManagedString* Text(const char* utf8) { return mr::StringFromUtf8(utf8); }
inline std::string Utf8(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : std::string(); }

// A script that journals the messages it receives: "<object>.<message>".
struct MessageProbe : QuarnEngine::MonoBehaviour
{
    void OnDelayedMessage(ManagedObject* argument);
    void OnOther(ManagedObject* argument);
};
// A script counting its fixed steps and frames.
struct StepCounter : QuarnEngine::MonoBehaviour
{
    int32_t fixedSteps;
    int32_t frames;
    void FixedUpdate();
    void Update();
};

// A hub listener journaling "<type>(<data>)" or "<type>(<data>, <argument>)".
struct HubProbe : ManagedObject
{
    System::Collections::Generic::List<ManagedString*>* types;
};
// A probe listening to the types, added to the process's hub; remove it
// with RemoveHubProbe.
HubProbe* AddHubProbe(std::initializer_list<const char*> types);
void RemoveHubProbe(HubProbe* probe);

double& FrameClock();

class BehaviourFramesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames of the player loop, the clock moving by the step first;
    // the input manager's frame input is cleared after each.
    void Frames(int count, double step = 1.0 / 30.0);
    // Key transitions before the next frame.
    void Key(int32_t code, bool down);
    void MouseButton(int32_t button, bool down);
    QuarnEngine::GameObject* MakeObject(const char* name, QuarnEngine::GameObject* parent = nullptr);
    // The scripting clock (Time.time) now.
    float Now();
    // Registers a derived fixture's own engine classes (before the class
    // tables are built).
    virtual void RegisterExtraClasses() {}
    // Sets up a derived fixture's own classes (after the class tables are
    // built, before message handlers are resolved).
    virtual void InitializeExtraClasses() {}
    // Releases a derived fixture's own objects and services once the
    // fixture's script world is gone, while the class tables still stand.
    virtual void CleanupExtraObjects() {}

    TimeManager* m_TimeManager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    MonoManager* m_Manager = nullptr;
    InputManager* m_Input = nullptr;

private:
    template<class T>
    T* Make();

    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    DelayedCallManager* m_PreviousDelayed = nullptr;
    TimeManagerInterface* m_PreviousTime = nullptr;
    PlayerLoopHookTable m_SavedHooks;
    PlayerLoopState m_SavedState{};
    std::vector<std::pair<int, Object*>> m_SavedManagers;
    std::vector<InstanceID> m_Created;
};
}  // namespace behaviourtest

QUARN_DECLARE_MANAGED_TYPE(behaviourtest::MessageProbe);
QUARN_DECLARE_MANAGED_TYPE(behaviourtest::StepCounter);
QUARN_DECLARE_MANAGED_TYPE(behaviourtest::HubProbe);
