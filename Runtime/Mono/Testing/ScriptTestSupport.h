// Test support of script assets and script components: the test assembly
// "MonoTestScripts.dll" of script classes written the way game code is
// written (C++ managed classes on the engine's API assembly), one class per
// rule of the script cache, and a fixture that runs each test against a
// class registry, message handler, behaviour managers, delayed-call manager,
// time manager and scripting manager of its own, with the frame's passes in
// the player loop's order.
//
// The test assembly also stands in for the engine API classes whose bodies
// belong to the scripting API (the stack-trace utility, the unhandled-
// exception catcher, SetupCoroutine's InvokeMember and AttributeHelperEngine's
// GetRequiredComponents); it is listed before
// "QuarnEngine.dll", so the core class table takes its stand-ins. The classes
// are registered in MonoBehaviourTests.cpp.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "ScriptingAPI/CoreClasses.h"

namespace scripttest
{
// --- What scripts write and what tests make them do ---

// Lines "<name>:<event>", the name being the component's name (its game
// object's).
std::vector<std::string>& ScriptJournal();
// Actions run inside a script method, by "<name>:<method>".
std::map<std::string, std::function<void()>>& ScriptHooks();
// The journal lines that start with the name and a colon, without it.
std::vector<std::string> JournalOf(const std::string& name);

// --- Engine stand-ins ---

struct StandInStackTraceUtility : ManagedObject
{
    static ManagedString* ExtractStackTrace();
    static ManagedString* PostprocessStacktrace(ManagedString* trace, Bool strip);
    static void ExtractStringFromExceptionInternal(ManagedObject* exception, ManagedString** message, ManagedString** stackTrace);
    static void SetProjectFolder(ManagedString* folder);
};
struct StandInExceptionHandler : ManagedObject
{
    static void RegisterUECatcher();
};
// InvokeMember journals "InvokeMember:<method>(<argument's class>)";
// InvokeMoveNext steps an iterator and stores whether it moved in the bool.
struct StandInSetupCoroutine : ManagedObject
{
    static ManagedObject* InvokeMember(ManagedObject* behaviour, ManagedString* name, ManagedObject* argument);
    static void InvokeMoveNext(ManagedObject* enumerator, void* result);
};
// GetRequiredComponents answers Transform, an empty slot and Behaviour for OrderScript,
// raises for NotAScript and answers an empty array otherwise.
struct StandInAttributeHelper : ManagedObject
{
    static ManagedArrayOf<System::Type*>* GetRequiredComponents(System::Type* type);
};
// QuarnEngine.GameObject: the managed class of native game objects.
struct ScriptGameObject : QuarnEngine::Object {};
// A managed record passed through a message.
struct HitRecord : ManagedObject {};
struct OtherRecord : ManagedObject {};

// --- Script classes ---

typedef QuarnEngine::MonoBehaviour ScriptBase;
typedef System::Collections::IEnumerator ScriptEnumerator;

// Every call of the component's life, journaled, each running its hook.
struct OrderScript : ScriptBase
{
    int32_t constructed;
    void InternalAwake();
    void Awake();
    void OnEnable();
    void Main();
    void Start();
    void FixedUpdate();
    void Update();
    void LateUpdate();
    void OnDisable();
    void OnDisableInternal();
    void OnDestroy();
    static void Construct(ManagedObject* self);
};
// The same calls under scripts of their own execution orders.
struct EarlyOrderScript : OrderScript {};
struct LateOrderScript : OrderScript {};

// A script object: Awake, OnEnable, OnDisable, OnDestroy.
struct SettingsObject : QuarnEngine::ScriptableObject
{
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
};

// Slot rules.
struct CoroutineStartScript : ScriptBase
{
    ScriptEnumerator* Start();
    ScriptEnumerator* Main();
};
struct PlainStartScript : ScriptBase
{
    void Start() {}
    void Main() {}
};
struct CoroutineUpdateScript : ScriptBase
{
    ScriptEnumerator* Update() { return nullptr; }
};
struct ParameterEnableScript : ScriptBase
{
    void OnEnable(int32_t) {}
};
struct TextureImageScript : ScriptBase
{
    void OnRenderImage(QuarnEngine::Texture*, QuarnEngine::Texture*) {}
};
struct ThreeImageScript : ScriptBase
{
    void OnRenderImage(QuarnEngine::RenderTexture*, QuarnEngine::RenderTexture*, QuarnEngine::RenderTexture*) {}
};
struct Texture2DImageScript : ScriptBase
{
    void OnRenderImage(QuarnEngine::Texture2D*, QuarnEngine::Texture2D*) {}
};
struct AudioFilterScript : ScriptBase
{
    void OnAudioFilterRead(ManagedArrayOf<float>*, int32_t) {}
};
struct ObjectCollisionScript : ScriptBase
{
    void OnCollisionEnter(ManagedObject*) {}
};
struct StringCollisionScript : ScriptBase
{
    void OnCollisionEnter(ManagedString*) {}
};
struct TwoParameterTriggerScript : ScriptBase
{
    void OnTriggerEnter(ManagedObject*, ManagedObject*) {}
};
struct ParameterVisibleScript : ScriptBase
{
    void OnBecameVisible(int32_t) {}
};
struct LevelLoadedScript : ScriptBase
{
    void OnLevelWasLoaded(int32_t) {}
};
struct ParticleGameObjectScript : ScriptBase
{
    void OnParticleCollision(ScriptGameObject*) {}
};
struct ParticleComponentScript : ScriptBase
{
    void OnParticleCollision(QuarnEngine::Component*) {}
};
struct ServerScript : ScriptBase
{
    void OnServerInitialized(const QuarnEngine::NetworkPlayer&) {}
};
struct PauseIntScript : ScriptBase
{
    void OnApplicationPause(int32_t) {}
};
// Two methods named "Update"; the first listed takes a parameter.
struct FirstListedScript : ScriptBase
{
    void UpdateWith(int32_t) {}
    void Update() {}
};
// The derived Update wins; the derived static Awake is no message method.
struct BaseMoverScript : ScriptBase
{
    void Update();
    void Awake();
};
struct DerivedMoverScript : BaseMoverScript
{
    void Update();
    static void StaticAwake() {}
};
struct AbstractScript : ScriptBase {};
template<class T>
struct GenericScriptOf : ScriptBase
{
    static constexpr bool kManagedGenericInstance = true;
};
typedef GenericScriptOf<mr::GenericParameter<0>> GenericScript;
struct NotAScript : QuarnEngine::Object
{
    void Update() {}
};
struct StateScript : QuarnEngine::StateMachineBehaviour
{
    void Awake();
    void OnEnable();
};
struct SharedStateScript : StateScript {};
struct RpcScript : ScriptBase
{
    void Ping() {}
    void Pong() {}
};
struct StateEnterScript : ScriptBase
{
    void OnStateEnter(int32_t) {}
};
// A constructor that raises.
struct GrumpyScript : ScriptBase
{
    int32_t mood;
    void Awake();
    static void Construct(ManagedObject* self);
};
// The interest bits: every message that sets one.
struct InterestScript : ScriptBase
{
    void OnCollisionStay() {}
    void OnCollisionEnter() {}
    void OnWillRenderObject() {}
    void OnAnimatorMove() {}
    void OnAnimatorIK(int32_t) {}
    void OnCollisionExit2D() {}
    void OnTriggerStay() {}
};

// What the engine modules beside the bridge call: render-object, GUI and
// audio-filter methods, and a Start that must come first.
struct HostedScript : ScriptBase
{
    void Start();
    void OnRenderObject();
    void OnGUI();
    void OnAudioFilterRead(ManagedArrayOf<float>* data, int32_t channels);
};

// Messages with arguments, journaled as "<message>=<value>".
struct MessageScript : ScriptBase
{
    void OnApplicationPause(Bool paused);
    void OnJointBreak(float force);
    void OnLevelWasLoaded(int32_t level);
    void OnControllerColliderHit(HitRecord* hit);
    void OnCollisionEnter(ManagedObject* collision);
    void OnParticleCollision(ScriptGameObject* other);
    void OnBecameVisible();
    void OnWillRenderObject();
    ScriptEnumerator* OnTransformParentChanged();
};

// Calls by name, journaled as "<method>=<value>".
struct ByNameScript : ScriptBase
{
    void TakeFloat(float value);
    void TakeInt(int32_t value);
    void TakeDouble(double value);
    void TakeText(ManagedString* value);
    void TakeAny(ManagedObject* value);
    void TakeComponent(QuarnEngine::Component* value);
    void TakeTwo(int32_t a, int32_t b);
    void Nothing();
    int32_t Answer() { return 42; }
};

// An enumerator of `steps` steps that counts the steps taken.
struct StepIterator : mr::Iterator
{
    int32_t steps;
    int32_t taken;
    static Bool Step(mr::Iterator* self);
};

// Coroutines: a plan is a list of what each step yields (made when the
// step runs); the iterator journals "<plan name> step <n>" per step that
// yields and "<plan name> done" when it finishes. CoroutineScript's methods
// Walk and Other return an iterator of the plan NextCoroutinePlan() names.
struct CoroutinePlan
{
    std::string name;
    std::vector<std::function<ManagedObject*()>> yields;
};
std::vector<CoroutinePlan>& CoroutinePlans();
int32_t& NextCoroutinePlan();
struct PlanIterator : mr::Iterator
{
    int32_t plan;
    int32_t taken;
    static Bool Step(mr::Iterator* self);
};
struct CoroutineScript : ScriptBase
{
    void FixedUpdate();
    void Update();
    void LateUpdate();
    ScriptEnumerator* Walk();
    ScriptEnumerator* Other();
};

// Component search: an interface and a script implementing it (and the
// assembly lists List<Component> for results filled into a list).
struct ISearchMarker : ManagedObject {};
struct MarkedScript : ScriptBase {};

// --- Set-up ---

// Adds the script classes of the script field serialization tests to the
// test assembly (ScriptFieldSerializationTests.cpp).
void RegisterScriptFieldTestClasses(mr::AssemblyBuilder& assembly);

// The test runtime with "MonoTestScripts.dll" loaded; false on failure.
bool EnsureScriptTestRuntime();

class ScriptFrameTime : public TimeManagerInterface
{
public:
    double GetFixedTime() const override { return time; }
    double GetFrameTime() const override { return time; }
    double GetCurTime() const override { return time; }
    int32_t GetFrameCount() const override { return frame; }

    double time = 0.0;
    int32_t frame = 0;
};

// A coroutine scheduler stand-in: runs the enumerator's first step and
// journals "<name>:coroutine <method> step" (or "... done" when it had
// none); returns null. And a stop-all that journals "<name>:stop coroutines".
Coroutine* StartCoroutineStandIn(MonoBehaviour& behaviour, ManagedMethod* method, ManagedObject* enumerator);
void StopCoroutinesStandIn(MonoBehaviour& behaviour);

// A log entry's whole text: the message and, after a line break, what the
// recorder split off as the trace.
std::string FullText(const monotest::ScriptingLogRecorder::Entry& entry);

// A class registry with the game-object classes, the script classes and the
// managers; the message handler with the script handler; the behaviour
// managers; a delayed-call manager and a scripting manager over
// "MonoTestScripts.dll" and "QuarnEngine.dll", all of the test's own.
class ScriptComponentTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame in the player loop's order: early delayed calls, a fixed
    // step with its delayed calls, Update and its delayed calls, LateUpdate
    // and its delayed calls, then the end-of-frame calls.
    void RunFrame();

    // A game object with a Transform double, active unless asked otherwise.
    GameObject* MakeGameObject(const std::string& name, bool active = true);
    // A script asset for the class, registered with the scripting manager.
    MonoScript* MakeScript(ManagedClass* klass, int32_t executionOrder = 0);
    // A script component of the class added through the add-component rules.
    MonoBehaviour* AddScript(GameObject& gameObject, ManagedClass* klass);
    // A script component or script object not attached to any game object,
    // bound to the class, not yet woken.
    MonoBehaviour* MakeDetached(ManagedClass* klass, const char* name);
    // Destroys an object made here the way the engine does.
    void Destroy(Object* object);
    void Track(Object* object);

    ScriptFrameTime m_Time;
    MonoManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    gotest::TestHierarchy m_Hierarchy;

private:
    std::unique_ptr<basetest::ScopedRegistry> m_Registry;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    TimeManagerInterface* m_PreviousTime = nullptr;
    DelayedCallManager* m_PreviousDelayed = nullptr;
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
    std::vector<InstanceID> m_Created;
};
}  // namespace scripttest

QUARN_DECLARE_MANAGED_TYPE(scripttest::StandInStackTraceUtility);
QUARN_DECLARE_MANAGED_TYPE(scripttest::StandInExceptionHandler);
QUARN_DECLARE_MANAGED_TYPE(scripttest::StandInSetupCoroutine);
QUARN_DECLARE_MANAGED_TYPE(scripttest::StandInAttributeHelper);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ScriptGameObject);
QUARN_DECLARE_MANAGED_TYPE(scripttest::HitRecord);
QUARN_DECLARE_MANAGED_TYPE(scripttest::OtherRecord);
QUARN_DECLARE_MANAGED_TYPE(scripttest::OrderScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::EarlyOrderScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::LateOrderScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::SettingsObject);
QUARN_DECLARE_MANAGED_TYPE(scripttest::CoroutineStartScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::PlainStartScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::CoroutineUpdateScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ParameterEnableScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::TextureImageScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ThreeImageScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::Texture2DImageScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::AudioFilterScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ObjectCollisionScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::StringCollisionScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::TwoParameterTriggerScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ParameterVisibleScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::LevelLoadedScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ParticleGameObjectScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ParticleComponentScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ServerScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::PauseIntScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::FirstListedScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::BaseMoverScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::DerivedMoverScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::AbstractScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::GenericScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::NotAScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::StateScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::SharedStateScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::RpcScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::StateEnterScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::GrumpyScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::InterestScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::HostedScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::MessageScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ByNameScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::StepIterator);
QUARN_DECLARE_MANAGED_TYPE(scripttest::PlanIterator);
QUARN_DECLARE_MANAGED_TYPE(scripttest::CoroutineScript);
QUARN_DECLARE_MANAGED_TYPE(scripttest::ISearchMarker);
QUARN_DECLARE_MANAGED_TYPE(scripttest::MarkedScript);
