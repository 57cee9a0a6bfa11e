// State machine behaviours of a test assembly ("StateMachineTests.dll")
// over the engine's API assembly, run by the controller playable: each
// animator gets clones of the controller's behaviours (hide flags 61) except
// the shared ones, destroyed on release; messages reach the enabled
// behaviours of one state and layer, found in the controller's sorted
// ranges, through the script method slots and their signature checks
// ("OnStateEnter" with three parameters, "OnStateExit" with the controller
// playable as a fourth, a mistyped handler left out); a raising behaviour
// does not stop the others; an unknown message is refused with its
// warning; a behaviour that unbinds the controller from a sub-state machine
// message stops the frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/StateMachine/StateMachineBehaviourSlots.h"
#include "Runtime/Animation/StateMachine/Testing/ControllerPlayableTestSupport.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Testing/ScriptWorldTeardown.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedPlayables.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "ScriptingAPI/ScriptingAttributes.h"

namespace behaviourtest
{
namespace qe = QuarnEngine;
namespace director = QuarnEngine::Experimental::Director;

// The same name registers the assembly, opens it and stands in the manager's assembly list, so all
// three have to use this constant.
const char* const kAssembly = "StateMachineTests.dll";

// "<class>#<tag>.<message> <hash>/<layer>[ controller]" per call.
std::vector<std::string>& Journal()
{
    // One list for the whole process, written by every journaling handler in call order. SetUp and
    // TearDown clear it; a test that checks several messages clears it between them.
    static std::vector<std::string> journal;
    return journal;
}
// Runs inside HookBehaviour's handler.
std::function<void()>& Hook()
{
    // Empty unless a test sets it. It may capture a playable of the running test, so the fixture
    // drops it before and after each test.
    static std::function<void()> hook;
    return hook;
}
// The handle the controller playable is expected to pass.
void*& ExpectedHandle()
{
    // Only compared with the handle a handler receives, not dereferenced. A test sets it once its
    // playable exists and before it sends a message in the four-parameter form.
    static void* handle = nullptr;
    return handle;
}

// The native struct is the layout of the managed instance, so its handlers can read the tag and
// the object's class directly. It leaves out OnStateUpdate and OnStateMachineExit, which lets the
// tests check that those of the base class are not picked up.
struct JournalBehaviour : qe::StateMachineBehaviour
{
    int32_t tag;

    void Note(const char* message, int32_t hash, int32_t layer, const char* extra = "")
    {
        // The name comes from the object's own class, not from this struct, so a SharedBehaviour
        // running these inherited handlers is journaled as "SharedBehaviour". With tag 1, hash
        // 0x102 and layer 0 the entry reads "JournalBehaviour#1.OnStateEnter 258/0".
        Journal().push_back(std::string(reinterpret_cast<ManagedObject*>(this)->klass->name) + "#" +
                            std::to_string(tag) + "." + message + " " + std::to_string(hash) + "/" +
                            std::to_string(layer) + extra);
    }
    void OnStateEnter(qe::Animator*, qe::AnimatorStateInfo info, int32_t layer) { Note("OnStateEnter", info.m_FullPath, layer); }
    void OnStateExit(qe::Animator*, qe::AnimatorStateInfo info, int32_t layer, director::AnimatorControllerPlayable controller)
    {
        // Uses the four-parameter form, so it also proves what was passed last: a handle other
        // than the expected one gives " other" and fails the comparison of the journal.
        Note("OnStateExit", info.m_FullPath, layer, controller.handle.m_Handle == ExpectedHandle() ? " controller" : " other");
    }
    void OnStateMove(qe::Animator*, qe::AnimatorStateInfo info, int32_t layer) { Note("OnStateMove", info.m_FullPath, layer); }
    void OnStateIK(qe::Animator*, qe::AnimatorStateInfo info, int32_t layer, director::AnimatorControllerPlayable controller)
    {
        Note("OnStateIK", info.m_FullPath, layer, controller.handle.m_Handle == ExpectedHandle() ? " controller" : " other");
    }
    // This message carries no layer, so -1 fills the layer's place in the entry.
    void OnStateMachineEnter(qe::Animator*, int32_t path) { Note("OnStateMachineEnter", path, -1); }
};
// The same handlers, one instance for every animator.
struct SharedBehaviour : JournalBehaviour {};
// Writes nothing to the journal. Its call shows only through the logged exception and through the
// handlers after it still running.
struct RaisingBehaviour : qe::StateMachineBehaviour
{
    void OnStateEnter(qe::Animator*, qe::AnimatorStateInfo, int32_t)
    {
        // Raises a managed exception, which the message sender has to catch and log for each
        // behaviour on its own.
        mr::RaiseNamed("System", "InvalidOperationException", "OnStateEnter failed on purpose");
    }
};
// Three parameters of other classes: no handler at all.
struct MistypedBehaviour : qe::StateMachineBehaviour
{
    int32_t tag;
    // It has three parameters like the valid state form, so the count check passes and only the
    // class comparison can refuse it: Int32 is found where Animator is expected. An entry from
    // here would mean that check had failed.
    void OnStateEnter(int32_t, int32_t, int32_t) { Journal().push_back("Mistyped.OnStateEnter"); }
};
// Lets a test run code of its own in the middle of a state machine evaluation, at the point where
// the sub-state machine is entered.
struct HookBehaviour : qe::StateMachineBehaviour
{
    void OnStateMachineEnter(qe::Animator*, int32_t)
    {
        // Journaled before the hook runs, so the entry is there even if the hook unbinds the
        // controller.
        Journal().push_back("Hook.OnStateMachineEnter");
        // Calling an empty std::function would throw std::bad_function_call.
        if (Hook())
            Hook()();
    }
};
}  // namespace behaviourtest

QUARN_DECLARE_MANAGED_TYPE(behaviourtest::JournalBehaviour);
QUARN_DECLARE_MANAGED_TYPE(behaviourtest::SharedBehaviour);
QUARN_DECLARE_MANAGED_TYPE(behaviourtest::RaisingBehaviour);
QUARN_DECLARE_MANAGED_TYPE(behaviourtest::MistypedBehaviour);
QUARN_DECLARE_MANAGED_TYPE(behaviourtest::HookBehaviour);

QUARN_DEFINE_MANAGED_TYPE(behaviourtest::JournalBehaviour)
{
    typedef behaviourtest::JournalBehaviour B;
    builder.Name("StateMachineTests", "JournalBehaviour").Base<QuarnEngine::StateMachineBehaviour>().Attributes(kTypeAttrPublic);
    // The clone test reads this field from the copy and expects the original's value, so it has to
    // be part of what cloning carries over.
    builder.Field("tag", &B::tag, kFieldAttrPublic);
    // The slots find handlers by these names in the managed class. A member function of the struct
    // that is not entered here stays invisible to them.
    builder.Method("OnStateEnter", &B::OnStateEnter).Method("OnStateExit", &B::OnStateExit);
    builder.Method("OnStateMove", &B::OnStateMove).Method("OnStateIK", &B::OnStateIK);
    builder.Method("OnStateMachineEnter", &B::OnStateMachineEnter);
}
QUARN_DEFINE_MANAGED_TYPE(behaviourtest::SharedBehaviour)
{
    // No methods are entered: the handler lookup climbs the bases as far as StateMachineBehaviour
    // and finds those of JournalBehaviour on the way.
    builder.Name("StateMachineTests", "SharedBehaviour").Base<behaviourtest::JournalBehaviour>().Attributes(kTypeAttrPublic);
    // This attribute is the only difference from JournalBehaviour that matters to the playable: it
    // keeps the original in each animator's list instead of a clone.
    builder.ClassAttribute<QuarnEngine::SharedBetweenAnimatorsAttribute>();
}
QUARN_DEFINE_MANAGED_TYPE(behaviourtest::RaisingBehaviour)
{
    builder.Name("StateMachineTests", "RaisingBehaviour").Base<QuarnEngine::StateMachineBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnStateEnter", &behaviourtest::RaisingBehaviour::OnStateEnter);
}
QUARN_DEFINE_MANAGED_TYPE(behaviourtest::MistypedBehaviour)
{
    builder.Name("StateMachineTests", "MistypedBehaviour").Base<QuarnEngine::StateMachineBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("tag", &behaviourtest::MistypedBehaviour::tag, kFieldAttrPublic);
    // Entered under a valid message name, so the method is found by name and reaches the checker,
    // which then has to turn it down.
    builder.Method("OnStateEnter", &behaviourtest::MistypedBehaviour::OnStateEnter);
}
QUARN_DEFINE_MANAGED_TYPE(behaviourtest::HookBehaviour)
{
    builder.Name("StateMachineTests", "HookBehaviour").Base<QuarnEngine::StateMachineBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnStateMachineEnter", &behaviourtest::HookBehaviour::OnStateMachineEnter);
}

using namespace behaviourtest;
using namespace controllerplayabletest;
using namespace motari::animation;

namespace
{
// Swallows a console message. SetUp installs it only while the scripting manager awakes.
int QuietBehaviourConsole(int, const char*, va_list)
{
    return 0;
}

// Starts the managed runtime on the first call and remembers the outcome. The static is
// initialised once per process, so a failed start fails every later SetUp too instead of being
// tried again.
bool EnsureBehaviourRuntime()
{
    static const bool ready = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"AnimationStateMachinesTests"};
        baselib::RegisterBaseLibrary();
        quarnapi::RegisterQuarnEngineAssembly();
        // The base library, the engine assembly and this one are all registered before the runtime
        // starts, and the last two are opened by name after it.
        mr::RegisterAssembly(kAssembly, [](mr::AssemblyBuilder& assembly) {
            assembly.Add<JournalBehaviour>();
            assembly.Add<SharedBehaviour>();
            assembly.Add<RaisingBehaviour>();
            assembly.Add<MistypedBehaviour>();
            assembly.Add<HookBehaviour>();
        });
        const bool started = ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
        // The && chain opens the assemblies only if the start succeeded. A missing one makes the
        // whole result false.
        return started && ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr &&
               ManagedDomainAssemblyOpen(kAssembly) != nullptr;
    }();
    return ready;
}

// Tells the engine which memory a script component's managed instance takes up. The outputs are
// written only when the result is true.
bool BehaviourInstanceRange(Object& object, const void*& outBase, int32_t& outSize)
{
    if (object.GetClassID() != CLASS_MonoBehaviour)
        return false;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    ManagedObject* instance = behaviour.GetInstance();
    // The class is asked for only when there is an instance, so the one null check below covers
    // both a missing instance and a missing class.
    ManagedClass* klass = instance != nullptr ? behaviour.GetManagedClass() : nullptr;
    if (klass == nullptr)
        return false;
    outBase = instance;
    outSize = static_cast<int32_t>(ManagedClassInstanceSize(klass));
    return true;
}

// The two states' full path hashes and the sub-state machine's.
enum : uint32_t
{
    // A state's full path hash here is its own hash plus 2: 0x100 gives 0x102 and 0x200 gives
    // 0x202. Behaviour ranges and messages use the full path, while GotoState is given kIdle
    // itself.
    kIdle = 0x100,
    kIdleFull = 0x102,
    kWalkFull = 0x202,
    // Serves both as the sub-state machine's hash in the controller and as the key under which its
    // behaviours are stored, so the two have to stay equal.
    kSubMachine = 0x900,
    kEnterSub = 0x61,
};
}  // namespace

// A class registry with script components and scripts, clips and
// controllers; a scripting manager over the test assembly and the engine's;
// the behaviour slots entered before any script class is cached.
class Animation_StateMachineBehaviours : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureBehaviourRuntime());
        // Process-wide initialisation, done only if nothing before this fixture has set up the
        // instance ID map.
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        m_Tables = ClassRegistry::CreateTables();
        // The test's registrations go into tables of their own. The previous ones are kept and put
        // back in TearDown, so other tests in the process don't see these classes.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        MonoBehaviour::RegisterClass();
        NamedObject::RegisterClass();
        TextAsset::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        RuntimeAnimatorController::RegisterClass();
        AnimatorController::RegisterClass();
        // Comes after the last registration, as the ranges are worked out from the classes known
        // at this point. A class added to the fixture belongs above this line.
        ClassRegistry::BuildDerivedRanges();
        // Read before the classes are initialised, so that TearDown can restore what was installed
        // before the test.
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        GameObject::InitializeClass();
        MessageHandler::Create();
        Behaviour::InitializeClass();
        MonoBehaviour::InitializeClass();
        AnimatorController::InitializeClass();
        GetMessageHandler().ResolveAll();
        // Has to come before the manager awakes and before any MakeBehaviour call, as a class's
        // methods are looked up through the slots entered by then.
        RegisterStateMachineBehaviourSlots();
        m_PreviousBuilder = SetControllerClipBindingsBuilder(&BuildTestClipBindings);
        m_PreviousRange = SetScriptInstanceRangeQuery(&BehaviourInstanceRange);
        // Destroy followed by Create gives every test a fresh scheduler. TearDown does the same,
        // so nothing scheduled here carries over.
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();

        m_Delayed = Make<DelayedCallManager>();
        m_PreviousDelayed = SetDelayedCallManager(m_Delayed);
        m_Manager = Make<MonoManager>();
        // The names must be set before AwakeFromLoad below, which works with the assemblies listed
        // here.
        m_Manager->GetAssemblyNames() = {kAssembly, "QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        {
            // The engine assembly lacks bodies the core class table names.
            ConsolePrintHook previous = GetConsolePrintHook();
            // The hook is replaced for this one call only and restored right after it, so messages
            // from the tests themselves still get through.
            SetConsolePrintHook(&QuietBehaviourConsole);
            m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
            SetConsolePrintHook(previous);
        }
        Journal().clear();
        Hook() = nullptr;
    }

    void TearDown() override
    {
        // Playables go first, while the controllers and behaviours they refer to still exist, and
        // in the reverse of the order they were made. Their clones go with them.
        for (auto it = m_Playables.rbegin(); it != m_Playables.rend(); ++it)
            (*it)->Destroy(m_Allocator);
        m_Playables.clear();
        Hook() = nullptr;
        // Takes the objects made through Make by their instance IDs, along with the delayed call
        // manager that was in place before the test.
        scripttest::DestroyScriptWorldObjects(m_Created, m_Manager, m_Delayed, m_PreviousDelayed);
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        SetScriptInstanceRangeQuery(m_PreviousRange);
        SetControllerClipBindingsBuilder(m_PreviousBuilder);
        // From here on the set-up is undone roughly backwards. The slots are emptied and the
        // classes cleaned up while the test's class tables are still the current ones.
        UnregisterStateMachineBehaviourSlots();
        MonoBehaviour::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        // The previous tables become current again before the test's are destroyed, so the
        // registry doesn't point at freed tables.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        Journal().clear();
    }

    template<class T>
    T* Make()
    {
        // The object is created through the registry by class ID, so T must be among the classes
        // SetUp registers.
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(object, nullptr);
        // A null result fails the test through EXPECT_NE but doesn't end it, hence the second
        // check before the pointer is used.
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // A behaviour asset of the class with its tag.
    template<class T>
    MonoBehaviour* MakeBehaviour(int32_t tag = 0)
    {
        MonoBehaviour* behaviour = Make<MonoBehaviour>();
        behaviour->Reset();
        // The managed instance that receives the tag below belongs to this class, so the class has
        // to be set first.
        behaviour->SetScriptClass(mr::ClassOf<T>());
        // RaisingBehaviour and HookBehaviour have no tag member, and the assignment would not
        // compile for them. For those two the tag argument is ignored.
        if constexpr (std::is_base_of_v<JournalBehaviour, T> || std::is_same_v<T, MistypedBehaviour>)
            static_cast<T*>(behaviour->GetInstance())->tag = tag;
        return behaviour;
    }

    // Idle (0x100) moves to its sub-state machine on kEnterSub, whose entry
    // leads to Walk (0x200). The behaviours: per (state, layer) a range of
    // the behaviour indices given, stored in the order given.
    AnimatorController* MakeController(const std::vector<Object*>& behaviours,
                                       const std::vector<std::pair<StateKey, std::vector<uint32_t>>>& ranges)
    {
        ControllerDesc desc;
        desc.parameters = {{kEnterSub, kTriggerType}};
        MachineDesc machine = Machine({kIdle, 0x200});
        TransitionDesc toSub;
        // Selector 0 is the sub-state machine entry described below, so Idle's transition aims at
        // the sub-state machine and not at a state.
        toSub.destination = Selector(0);
        toSub.conditions = {ConditionDesc{1, kEnterSub}};
        machine.states[0].transitions = {toSub};
        // The selector's one transition has no conditions and leads to state index 1, which is
        // Walk.
        machine.selectors = {SelectorDesc{kSubMachine, true, {{1, {}}}}};
        desc.machines = {machine};
        desc.layers = {LayerDesc{}};
        AnimatorController* controller = Make<AnimatorController>();
        controller->SetName("Hero");
        controller->SetControllerConstant(BuildController(desc, controller->GetBlobAllocator()), 0);
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>());
        // Null and non-script entries are added as well, because the ranges refer to behaviours by
        // their position in this list.
        for (Object* behaviour : behaviours)
            controller->m_StateMachineBehaviours.push_back(StateMachineBehaviourReference{PPtr<Object>(behaviour)});
        StateMachineBehaviourVectorDescription& description = controller->m_StateMachineBehaviourVectorDescription;
        for (const auto& range : ranges)
        {
            // All ranges share one flat index list, and each starts where the list ends so far.
            // The groups {5}, {5} and {2, 0, 3, 4, 1, 9} get starts 0, 1 and 2 with counts 1, 1
            // and 6.
            const uint32_t start = static_cast<uint32_t>(description.m_StateMachineBehaviourIndices.size());
            for (uint32_t index : range.second)
                description.m_StateMachineBehaviourIndices.push_back(index);
            description.m_StateMachineBehaviourRanges.push_back(
                {range.first, StateRange{start, static_cast<uint32_t>(range.second.size())}});
        }
        // Comes last, so the controller awakes with its constant, behaviours and ranges already in
        // place.
        controller->AwakeFromLoad(kAwakeFromLoadFromFile);
        return controller;
    }

    AnimatorControllerPlayable* MakePlayable(RuntimeAnimatorController* controller)
    {
        AnimatorControllerPlayable* playable = NewAnimationPlayable<AnimatorControllerPlayable>(m_Allocator);
        // The fixture now owns the playable and destroys it in TearDown. A test that destroys one
        // itself has to take it out of this list first.
        m_Playables.push_back(playable);
        playable->SetController(controller);
        return playable;
    }

    static AnimatorStateInfo InfoOf(uint32_t fullPath)
    {
        AnimatorStateInfo info = {};
        // Every other member stays zero. The messages are matched by this hash and the layer
        // passed beside it.
        info.m_FullPath = static_cast<int32_t>(fullPath);
        return info;
    }

    // Playables are both made and destroyed with this allocator, so it has to outlive all of them.
    motari::memory::MotariAllocator m_Allocator{kMemAnimation};
    std::vector<AnimationPlayable*> m_Playables;
    MonoManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;

private:
    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans
    // both.
    jobstest::GlobalQueueScope m_Jobs;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    DelayedCallManager* m_PreviousDelayed = nullptr;
    ScriptInstanceRangeQuery m_PreviousRange = nullptr;
    ControllerClipBindingsBuilder m_PreviousBuilder = nullptr;
    std::vector<InstanceID> m_Created;
};

TEST_F(Animation_StateMachineBehaviours, TheSlotsTakeOnlyHandlersOfTheirSignatureForms)
{
    MonoBehaviour* journal = MakeBehaviour<JournalBehaviour>();
    MonoBehaviour* mistyped = MakeBehaviour<MistypedBehaviour>();
    MonoBehaviour* raising = MakeBehaviour<RaisingBehaviour>();
    // The literal numbers pin the slot layout: a name added, dropped or moved in the registration
    // tables fails here.
    EXPECT_STREQ("OnStateEnter", GetScriptMethodSlotName(22));
    EXPECT_STREQ("OnStateMachineExit", GetScriptMethodSlotName(28));
    // The offsets follow the order of registration: five state messages take offsets 0 to 4, so
    // the first state machine message is at 5.
    const int enter = kSlotFirstAnimatorSlot, exit = enter + 1, update = enter + 2, machineEnter = enter + 5;
    EXPECT_NE(nullptr, journal->GetMethod(enter));
    // OnStateExit takes the controller playable as a fourth parameter, so this covers the longer
    // form while OnStateEnter covers the shorter one.
    EXPECT_NE(nullptr, journal->GetMethod(exit));
    EXPECT_NE(nullptr, journal->GetMethod(machineEnter));
    // The base class's empty handlers are not the script's.
    EXPECT_EQ(nullptr, journal->GetMethod(update));
    EXPECT_EQ(nullptr, mistyped->GetMethod(enter));
    EXPECT_NE(nullptr, raising->GetMethod(enter));
}

TEST_F(Animation_StateMachineBehaviours, EachAnimatorGetsClonesExceptOfSharedBehavioursAndReleasesThem)
{
    MonoBehaviour* own = MakeBehaviour<JournalBehaviour>(1);
    MonoBehaviour* shared = MakeBehaviour<SharedBehaviour>(2);
    TextAsset* notAScript = Make<TextAsset>();
    // The four entries cover the four cases: a script to clone, a shared one, an object that is no
    // script, and null.
    AnimatorController* controller = MakeController({own, shared, notAScript, nullptr}, {});
    AnimatorControllerPlayable* first = MakePlayable(controller);
    AnimatorControllerPlayable* second = MakePlayable(controller);
    // Binding a controller alone makes no behaviours; they come with CreateStateMachineBehaviours.
    EXPECT_FALSE(first->HasStateMachineBehaviours());
    first->CreateStateMachineBehaviours(nullptr);
    second->CreateStateMachineBehaviours(nullptr);

    // An ASSERT, since the indexing below needs all four entries. None is dropped, so an index
    // into the controller's list is valid here too.
    ASSERT_EQ(4u, first->GetStateMachineBehaviours().size());
    const InstanceID clone = first->GetStateMachineBehaviours()[0];
    EXPECT_NE(own->GetInstanceID(), clone);
    EXPECT_NE(clone, second->GetStateMachineBehaviours()[0]);
    MonoBehaviour* copy = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(clone));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(61u, copy->GetHideFlags());
    // The tag was set on the original's managed instance, so finding 1 here shows that the clone
    // took over script fields and not just native data.
    EXPECT_EQ(1, static_cast<JournalBehaviour*>(copy->GetInstance())->tag);
    // Both animators hold the ID of the original itself, so no copy was made for either.
    EXPECT_EQ(shared->GetInstanceID(), first->GetStateMachineBehaviours()[1]);
    EXPECT_EQ(shared->GetInstanceID(), second->GetStateMachineBehaviours()[1]);
    EXPECT_EQ(notAScript->GetInstanceID(), first->GetStateMachineBehaviours()[2]);
    EXPECT_EQ(kInstanceIDNone, first->GetStateMachineBehaviours()[3]);
    // Made once: a second call keeps the list.
    first->CreateStateMachineBehaviours(nullptr);
    EXPECT_EQ(clone, first->GetStateMachineBehaviours()[0]);

    first->DestroyStateMachineBehaviours();
    EXPECT_FALSE(first->HasStateMachineBehaviours());
    EXPECT_EQ(nullptr, Object::IDToPointer(clone));
    // Only the clone went. The shared behaviour, the cloned original and the text asset belong to
    // the controller's side and must survive the release.
    EXPECT_NE(nullptr, Object::IDToPointer(shared->GetInstanceID()));
    EXPECT_NE(nullptr, Object::IDToPointer(own->GetInstanceID()));
    EXPECT_NE(nullptr, Object::IDToPointer(notAScript->GetInstanceID()));
    // A playable that goes takes its clones along.
    const InstanceID secondClone = second->GetStateMachineBehaviours()[0];
    // The second playable was made last, so pop_back removes exactly that one and TearDown won't
    // destroy it again.
    m_Playables.pop_back();
    second->Destroy(m_Allocator);
    EXPECT_EQ(nullptr, Object::IDToPointer(secondClone));
    EXPECT_NE(nullptr, Object::IDToPointer(shared->GetInstanceID()));
}

TEST_F(Animation_StateMachineBehaviours, MessagesReachTheEnabledBehavioursOfOneStateInIndexOrder)
{
    MonoBehaviour* a = MakeBehaviour<JournalBehaviour>(1);
    MonoBehaviour* b = MakeBehaviour<SharedBehaviour>(2);
    MonoBehaviour* raising = MakeBehaviour<RaisingBehaviour>();
    MonoBehaviour* off = MakeBehaviour<JournalBehaviour>(4);
    MonoBehaviour* mistyped = MakeBehaviour<MistypedBehaviour>(5);
    MonoBehaviour* other = MakeBehaviour<JournalBehaviour>(6);
    // Done before the playable makes its clones, as the disabled state is meant to be copied with
    // the rest.
    off->SetEnabled(false);
    // Stored unsorted: Walk's range first, Idle on layer 1 before layer 0.
    AnimatorController* controller =
        MakeController({a, b, raising, off, mistyped, other},
                       {{StateKey{kWalkFull, 0}, {5}}, {StateKey{kIdleFull, 1}, {5}}, {StateKey{kIdleFull, 0}, {2, 0, 3, 4, 1, 9}}});
    AnimatorControllerPlayable* playable = MakePlayable(controller);
    playable->CreateStateMachineBehaviours(nullptr);
    // Only known once the playable exists. The handlers in the four-parameter form compare what
    // they get with this node.
    ExpectedHandle() = playable->GetHandle().node;
    // The clone of a disabled behaviour is disabled too.
    EXPECT_FALSE(dynamic_cast<MonoBehaviour*>(Object::IDToPointer(playable->GetStateMachineBehaviours()[3]))->GetEnabled());

    // The journal writes hashes in decimal, so 0x102 appears as "258".
    const std::string idle = std::to_string(kIdleFull);
    {
        LogCapture log;
        // The raising one is logged and the rest still run; index 9 is
        // outside the list.
        EXPECT_TRUE(playable->SendStateMessage(nullptr, InfoOf(kIdleFull), 0, kStateMessageEnter));
        // The range lists 2, 0, 3, 4, 1, 9: 2 raises, 0 is journaled, 3 is disabled, 4 has no
        // valid handler, 1 is journaled and 9 lies beyond the six entries. That leaves tags 1 and
        // 2, in the order of the range.
        EXPECT_EQ((std::vector<std::string>{"JournalBehaviour#1.OnStateEnter " + idle + "/0",
                                            "SharedBehaviour#2.OnStateEnter " + idle + "/0"}),
                  Journal());
        EXPECT_TRUE(log.Contains("OnStateEnter failed on purpose"));
    }
    Journal().clear();
    // The four-parameter form receives this playable's handle.
    EXPECT_TRUE(playable->SendStateMessage(nullptr, InfoOf(kIdleFull), 0, kStateMessageExit));
    // The raising behaviour is in the same range but handles only OnStateEnter, so it is passed
    // over here.
    EXPECT_EQ((std::vector<std::string>{"JournalBehaviour#1.OnStateExit " + idle + "/0 controller",
                                        "SharedBehaviour#2.OnStateExit " + idle + "/0 controller"}),
              Journal());
    Journal().clear();
    // Move and IK, one bit each.
    EXPECT_TRUE(playable->SendStateMessage(nullptr, InfoOf(kIdleFull), 0, kStateMessageMove));
    EXPECT_TRUE(playable->SendStateMessage(nullptr, InfoOf(kIdleFull), 0, kStateMessageIK));
    EXPECT_EQ((std::vector<std::string>{"JournalBehaviour#1.OnStateMove " + idle + "/0",
                                        "SharedBehaviour#2.OnStateMove " + idle + "/0",
                                        "JournalBehaviour#1.OnStateIK " + idle + "/0 controller",
                                        "SharedBehaviour#2.OnStateIK " + idle + "/0 controller"}),
              Journal());
    Journal().clear();
    // Another layer, another state, a state without behaviours, a message
    // no behaviour handles.
    EXPECT_TRUE(playable->SendStateMessage(nullptr, InfoOf(kIdleFull), 1, kStateMessageEnter));
    // The same behaviour, tag 6, serves Idle on layer 1 and Walk on layer 0. The hash and layer in
    // its entries tell the two calls apart.
    EXPECT_TRUE(playable->SendStateMessage(nullptr, InfoOf(kWalkFull), 0, kStateMessageEnter));
    EXPECT_FALSE(playable->SendStateMessage(nullptr, InfoOf(0x302), 0, kStateMessageEnter));
    // Idle does have a range on this layer, but none of its behaviours has an update handler of
    // its own, so no call is made and the result is false.
    EXPECT_FALSE(playable->SendStateMessage(nullptr, InfoOf(kIdleFull), 0, kStateMessageUpdate));
    EXPECT_EQ((std::vector<std::string>{"JournalBehaviour#6.OnStateEnter " + idle + "/1",
                                        "JournalBehaviour#6.OnStateEnter " + std::to_string(kWalkFull) + "/0"}),
              Journal());
    Journal().clear();
    {
        LogCapture log;
        // Each message is a single bit, so 3, with two bits set, names none of them.
        EXPECT_FALSE(playable->SendStateMessage(nullptr, InfoOf(kIdleFull), 0, 3));
        EXPECT_TRUE(Journal().empty());
        // An ASSERT, because the next line reads the first message.
        ASSERT_FALSE(log.Messages().empty());
        // The text is compared character by character, so the expected string must keep the exact
        // spelling of the warning.
        EXPECT_EQ("Unknow Message ID: 3", log.Messages()[0]);
    }
}

TEST_F(Animation_StateMachineBehaviours, SubStateMachineMessagesComeFromTheEvaluationAndMayStopIt)
{
    MonoBehaviour* journal = MakeBehaviour<JournalBehaviour>(1);
    MonoBehaviour* hook = MakeBehaviour<HookBehaviour>();
    // The key is the sub-state machine's own hash, not a state's full path. Index 0 comes before
    // 1, so the journal behaviour runs ahead of the hook.
    AnimatorController* controller = MakeController({journal, hook}, {{StateKey{kSubMachine, 0}, {0, 1}}});
    AnimatorControllerPlayable* playable = MakePlayable(controller);
    playable->CreateStateMachineBehaviours(nullptr);

    playable->SetTrigger(kEnterSub);
    // One update consumes the trigger, leaves Idle, passes through the sub-state machine and sends
    // its enter message on the way. The test sends no message itself.
    playable->UpdateStateMachines(0.1f);
    EXPECT_EQ((std::vector<std::string>{"JournalBehaviour#1.OnStateMachineEnter " + std::to_string(kSubMachine) + "/-1",
                                        "Hook.OnStateMachineEnter"}),
              Journal());
    // State 1 is Walk, the target of the sub-state machine's entry, so the transition went on
    // after the handlers had run.
    EXPECT_EQ(1, playable->GetStateMachineMemory(0)->m_NextStateIndex);

    // A handler that unbinds the controller: the frame stops there.
    Journal().clear();
    // Back to Idle, with an update to settle there, so that the trigger can take the same
    // transition again.
    playable->GotoState(0, kIdle, 0.0f, 0.0f, 0.0f);
    playable->UpdateStateMachines(0.1f);
    // Set only after that update. It runs inside UpdateStateMachines, so the playable loses its
    // controller while it is still evaluating.
    Hook() = [playable] { playable->SetController(nullptr); };
    playable->SetTrigger(kEnterSub);
    playable->UpdateStateMachines(0.1f);
    EXPECT_FALSE(playable->IsValid());
    // One entry from the journal behaviour and one from the hook behaviour, written before its
    // hook ran. A third would mean that the evaluation had gone on sending messages.
    EXPECT_EQ(2u, Journal().size());
}
