// Test support of the tween engine: the managed runtime started once per
// test binary as the player starts it (every internal call of the scripting
// API registered, the engine's API assembly and a test assembly holding the
// tween classes and a receiver script), and a fixture that runs real frames
// of the player loop over game objects with transforms, script components,
// coroutines, delayed calls and a scripting manager, on a time manager whose
// clock only moves when a test runs a frame (30 frames per second by
// default). Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "Game/Tween/TweenEngine.h"
#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/ScriptWorldTeardown.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace tweentest
{
// What the receiver script and the fakes saw, one line each.
std::vector<std::string>& Journal();
// Gizmo calls: "gizmoColor(<colour>)", "gizmoLine(<from>,<to>)".
std::vector<std::string>& GizmoCalls();
// Error and warning lines of the script log.
std::vector<std::string>& LoggedErrors();
std::vector<std::string>& LoggedWarnings();

// A script that journals the callbacks it receives: "<name>(<argument>)"
// with the argument's text ("-" for none: a message without an argument
// reaches a method without parameters); OnCompleteStartAgain also runs the
// action the test set (CompleteAction()).
struct TweenReceiver : QuarnEngine::MonoBehaviour
{
    void OnTweenStart();
    void OnTweenUpdate(ManagedObject* argument);
    void OnTweenComplete();
    void OnCompleteStartAgain();
};
void (*&CompleteAction())();

// Stand-ins for the GUI texture and light classes of the engine's API: script
// components whose colour the tween engine reads and writes through the
// colour internal calls of those classes, which the test runtime answers
// from the stand-ins' field. Installed as the colour holders' classes by
// UseColorHolderStandIns.
struct TweenTestGuiTexture : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Color color;
};
struct TweenTestLight : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Color color;
};
// Installs (true) or removes (false) the stand-ins as colour holders.
void UseColorHolderStandIns(bool use);

// The test runtime answers an audio source's volume and pitch calls from
// this record of the source (the engine's natives are not built): values
// start at volume 1, pitch 1; every set is journalled as "volume(<v>)" or
// "pitch(<p>)" in AudioCalls().
struct StandInAudio
{
    float volume = 1.0f;
    float pitch = 1.0f;
};
StandInAudio& AudioOf(ManagedObject* source);
std::vector<std::string>& AudioCalls();

extern const char* const kTweenTestAssemblyName; // "GameTweenTests.dll"

// Starts the runtime once; false when it cannot start.
bool EnsureTweenTestRuntime();

using mrtest::RaisedBy;
using mrtest::ClassNameOf;

inline ManagedString* Text(const char* utf8)
{
    return mr::StringFromUtf8(utf8);
}

template<class T>
inline ManagedObject* Boxed(const T& value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

template<class T>
inline T Unboxed(ManagedObject* value)
{
    return *static_cast<T*>(mr::ObjectUnbox(value));
}

// A managed array of the values.
ManagedArrayOf<ManagedObject*>* Pairs(std::initializer_list<ManagedObject*> values);

// The frame clock of the fixture's time manager.
double& FrameClock();

class TweenFramesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames of the player loop, the clock moving by the step first.
    void Frames(int count, double step = 1.0 / 30.0);
    // A named active game object with a transform, under the parent when
    // given, and its managed face.
    QuarnEngine::GameObject* MakeObject(const char* name, QuarnEngine::GameObject* parent = nullptr);
    // A receiver script on the object.
    void AddReceiver(QuarnEngine::GameObject* object);
    // Further engine classes of a fixture: registered with the others,
    // initialised after them, cleaned up before them.
    virtual void RegisterExtraClasses() {}
    virtual void InitializeExtraClasses() {}
    virtual void CleanupExtraClasses() {}

    TimeManager* m_TimeManager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    MonoManager* m_Manager = nullptr;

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
}  // namespace tweentest

QUARN_DECLARE_MANAGED_TYPE(tweentest::TweenReceiver);
QUARN_DECLARE_MANAGED_TYPE(tweentest::TweenTestGuiTexture);
QUARN_DECLARE_MANAGED_TYPE(tweentest::TweenTestLight);
