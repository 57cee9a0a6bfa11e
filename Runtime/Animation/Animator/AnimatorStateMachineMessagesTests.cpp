// The state machine behaviours of an animator's controller through its
// frames: the enter, update and exit messages after the animation events,
// the move messages in the root-motion step, nothing before the controller
// was stepped, the two signature forms and the handlers the slots refuse, a
// synchronised layer under its own index, and a behaviour that destroys the
// controller from "OnStateEnter".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachine/ControllerMemory.h"
#include "Runtime/Animation/StateMachine/StateMachineRecords.h"
#include "Runtime/Animation/StateMachine/Testing/ControllerDescription.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "ScriptingAPI/ManagedPlayables.h"
#include "ScriptingAPI/ScriptingAttributes.h"

namespace animatortest
{
namespace
{
namespace qe = QuarnEngine;
namespace director = QuarnEngine::Experimental::Director;

std::string Hex(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", static_cast<uint32_t>(value));
    return text;
}
}  // namespace

// "<tag>.<message> <state name hash>/<layer>" per call.
struct StateJournal : qe::StateMachineBehaviour
{
    int32_t tag;

    void Note(const char* message, const qe::AnimatorStateInfo& info, int32_t layer)
    {
        Journal().push_back(std::to_string(tag) + "." + message + " " + Hex(info.m_Name) + "/" + std::to_string(layer));
    }
    void OnStateEnter(qe::Animator*, qe::AnimatorStateInfo info, int32_t layer) { Note("Enter", info, layer); }
    void OnStateUpdate(qe::Animator*, qe::AnimatorStateInfo info, int32_t layer) { Note("Update", info, layer); }
    void OnStateExit(qe::Animator*, qe::AnimatorStateInfo info, int32_t layer) { Note("Exit", info, layer); }
    void OnStateMove(qe::Animator*, qe::AnimatorStateInfo info, int32_t layer) { Note("Move", info, layer); }
};
// The form with the controller's handle.
struct ControllerFormJournal : qe::StateMachineBehaviour
{
    void OnStateEnter(qe::Animator* animator, qe::AnimatorStateInfo info, int32_t layer,
                      director::AnimatorControllerPlayable controller)
    {
        Journal().push_back("Form4.Enter " + Hex(info.m_Name) + "/" + std::to_string(layer) +
                            (animator != nullptr && controller.handle.m_Handle != nullptr ? " with both" : " without"));
    }
};
// Three parameters of other classes, and one parameter: never called.
struct MistypedJournal : qe::StateMachineBehaviour
{
    void OnStateEnter(int32_t, int32_t, int32_t) { Journal().push_back("Mistyped.Enter"); }
    void OnStateExit(qe::Animator*) { Journal().push_back("Short.Exit"); }
};
// Destroys the animator's controller from "OnStateEnter".
struct ControllerDestroyer : qe::StateMachineBehaviour
{
    void OnStateEnter(qe::Animator* animator, qe::AnimatorStateInfo, int32_t)
    {
        Journal().push_back("Destroyer.Enter");
        ::Animator* native = static_cast<::Animator*>(static_cast<::Object*>(ManagedObjectGetNative(animator)));
        if (native != nullptr && native->GetController() != nullptr)
            DestroyObjectWithChecks(native->GetController());
    }
};

void AddStateMachineMessageTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<StateJournal>();
    assembly.Add<ControllerFormJournal>();
    assembly.Add<MistypedJournal>();
    assembly.Add<ControllerDestroyer>();
}
}  // namespace animatortest

QUARN_DECLARE_MANAGED_TYPE(animatortest::StateJournal);
QUARN_DECLARE_MANAGED_TYPE(animatortest::ControllerFormJournal);
QUARN_DECLARE_MANAGED_TYPE(animatortest::MistypedJournal);
QUARN_DECLARE_MANAGED_TYPE(animatortest::ControllerDestroyer);

QUARN_DEFINE_MANAGED_TYPE(animatortest::StateJournal)
{
    typedef animatortest::StateJournal B;
    builder.Name("AnimatorTests", "StateJournal").Base<QuarnEngine::StateMachineBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("tag", &B::tag, kFieldAttrPublic);
    builder.Method("OnStateEnter", &B::OnStateEnter).Method("OnStateUpdate", &B::OnStateUpdate);
    builder.Method("OnStateExit", &B::OnStateExit).Method("OnStateMove", &B::OnStateMove);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::ControllerFormJournal)
{
    builder.Name("AnimatorTests", "ControllerFormJournal").Base<QuarnEngine::StateMachineBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnStateEnter", &animatortest::ControllerFormJournal::OnStateEnter);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::MistypedJournal)
{
    typedef animatortest::MistypedJournal B;
    builder.Name("AnimatorTests", "MistypedJournal").Base<QuarnEngine::StateMachineBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnStateEnter", &B::OnStateEnter).Method("OnStateExit", &B::OnStateExit);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::ControllerDestroyer)
{
    builder.Name("AnimatorTests", "ControllerDestroyer").Base<QuarnEngine::StateMachineBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnStateEnter", &animatortest::ControllerDestroyer::OnStateEnter);
}

using namespace animatortest;
namespace cpt = controllerplayabletest;

namespace
{
// State A (name 0x100, full path 0x102) goes to B (0x200, 0x202) at once
// when the trigger kGo is set. Both play the hop.
enum : uint32_t
{
    kStateA = 0x100,
    kStateAFull = 0x102,
    kStateB = 0x200,
    kStateBFull = 0x202,
    kGo = 0x300,
};

class Animator_StateMachineMessages : public AnimatorTest
{
protected:
    // A behaviour asset of the class (a StateJournal with its tag).
    template<class T>
    MonoBehaviour* MakeBehaviour(int32_t tag = 0)
    {
        MonoBehaviour* behaviour = Make<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetScriptClass(mr::ClassOf<T>());
        if constexpr (std::is_same_v<T, StateJournal>)
            static_cast<StateJournal*>(behaviour->GetInstance())->tag = tag;
        return behaviour;
    }

    // The hopper with the two-state controller; layer 1, when synced, runs
    // layer 0's state machine on a motion set of its own. The behaviours sit
    // on (state full path, layer) in the order given.
    Animator* MakeAnimator(const std::vector<Object*>& behaviours,
                           const std::vector<std::pair<StateKey, std::vector<uint32_t>>>& ranges, bool synced = false)
    {
        Transform* hopper = MakeNode("Hopper");
        Transform* sprite = MakeNode("HopSprite", hopper);
        Sprite* first = MakeSprite("Quadrants");
        Sprite* second = MakeSprite("QuadrantsRed");
        AddSpriteRenderer(*sprite, first);
        AnimationClip* clip = MakeClip(HopClipDesc(first->GetInstanceID(), second->GetInstanceID()));

        cpt::ControllerDesc desc;
        desc.parameters = {{kGo, motari::animation::kTriggerType}};
        cpt::MachineDesc machine = cpt::Machine({kStateA, kStateB});
        cpt::TransitionDesc go;
        go.destination = 1;
        go.duration = 0.0f;
        go.conditions = {cpt::ConditionDesc{1, kGo}};
        machine.states[0].transitions = {go};
        machine.motionSets = synced ? 2 : 1;
        desc.machines = {machine};
        desc.layers = {cpt::LayerDesc{}};
        if (synced)
        {
            cpt::LayerDesc layer;
            layer.motionSet = 1;
            desc.layers.push_back(layer);
        }
        AnimatorController* controller = Make<AnimatorController>();
        controller->SetName("Behaved");
        controller->SetControllerConstant(cpt::BuildController(desc, controller->GetBlobAllocator()), 0);
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
        for (Object* behaviour : behaviours)
            controller->m_StateMachineBehaviours.push_back(StateMachineBehaviourReference{PPtr<Object>(behaviour)});
        StateMachineBehaviourVectorDescription& description = controller->m_StateMachineBehaviourVectorDescription;
        for (const auto& range : ranges)
        {
            const uint32_t start = static_cast<uint32_t>(description.m_StateMachineBehaviourIndices.size());
            for (uint32_t index : range.second)
                description.m_StateMachineBehaviourIndices.push_back(index);
            description.m_StateMachineBehaviourRanges.push_back(
                {range.first, StateRange{start, static_cast<uint32_t>(range.second.size())}});
        }
        controller->AwakeFromLoad(kAwakeFromLoadFromFile);
        Animator* animator = AddAnimator(*hopper, controller);
        EXPECT_TRUE(animator->IsRuntimeDataReady());
        return animator;
    }

    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> entries = Journal();
        Journal().clear();
        return entries;
    }
};
}  // namespace

TEST_F(Animator_StateMachineMessages, TheFrameSendsUpdateThenExitAndEnterOnATransitionAndMovesInTheRootMotionStep)
{
    MonoBehaviour* journal = MakeBehaviour<StateJournal>(1);
    Animator* animator =
        MakeAnimator({journal}, {{StateKey{kStateAFull, 0}, {0}}, {StateKey{kStateBFull, 0}, {0}}});
    AnimatorControllerPlayable* own = animator->GetOwnControllerPlayable();
    ASSERT_NE(nullptr, own);

    // Not stepped yet (the graph's time stands): nothing, though the state
    // machine's records carry their messages.
    Frame(0.0f);
    EXPECT_EQ(0u, own->GetControllerMemory()->m_FirstEval);
    EXPECT_NE(0, own->GetStateMachineOutput(0)->currentStateMessage & motari::animation::kStateMessageUpdate);
    EXPECT_TRUE(TakeJournal().empty());

    // The first stepped frame enters the default state.
    Frame(0.1f);
    EXPECT_EQ((std::vector<std::string>{"1.Enter 100/0", "1.Move 100/0"}), TakeJournal());
    Frame(0.1f);
    EXPECT_EQ((std::vector<std::string>{"1.Update 100/0", "1.Move 100/0"}), TakeJournal());

    // The transition's frame: the left state's exit with its own record,
    // the entered state's enter; both move afterwards.
    EXPECT_EQ(1, animator->SetTriggerByHash(kGo));
    Frame(0.1f);
    EXPECT_EQ((std::vector<std::string>{"1.Exit 100/0", "1.Enter 200/0", "1.Move 100/0", "1.Move 200/0"}), TakeJournal());

    // B goes on as the current state (the transition's hand-over of the
    // controller's graph does not start the controller afresh).
    Frame(0.1f);
    EXPECT_EQ((std::vector<std::string>{"1.Update 200/0", "1.Move 200/0"}), TakeJournal());
    EXPECT_EQ(1, own->GetStateMachineMemory(0)->m_CurrentStateIndex);
}

TEST_F(Animator_StateMachineMessages, BothSignatureFormsAreCalledAndHandlersOfOtherFormsNever)
{
    MonoBehaviour* form = MakeBehaviour<ControllerFormJournal>();
    MonoBehaviour* mistyped = MakeBehaviour<MistypedJournal>();
    MonoBehaviour* journal = MakeBehaviour<StateJournal>(2);
    Animator* animator = MakeAnimator({form, mistyped, journal}, {{StateKey{kStateAFull, 0}, {1, 2}},
                                                                 {StateKey{kStateBFull, 0}, {0, 1, 2}}});
    // Each animator has its own clones; theirs is the method cache asked.
    const dynamic_array<InstanceID>* behaviours = animator->GetStateMachineBehaviours();
    ASSERT_NE(nullptr, behaviours);
    ASSERT_EQ(3u, behaviours->size());
    MonoBehaviour* mistypedClone = dynamic_cast<MonoBehaviour*>(Object::IDToPointer((*behaviours)[1]));
    ASSERT_NE(nullptr, mistypedClone);
    EXPECT_EQ(nullptr, mistypedClone->GetMethod(kSlotFirstAnimatorSlot)) << "three parameters of other classes";
    EXPECT_EQ(nullptr, mistypedClone->GetMethod(kSlotFirstAnimatorSlot + 1)) << "one parameter";

    Frame(0.0f);
    Frame(0.1f);
    TakeJournal();
    animator->SetTriggerByHash(kGo);
    Frame(0.1f);
    EXPECT_EQ((std::vector<std::string>{"2.Exit 100/0", "Form4.Enter 200/0 with both", "2.Enter 200/0",
                                        "2.Move 100/0", "2.Move 200/0"}),
              TakeJournal());
}

TEST_F(Animator_StateMachineMessages, ASynchronisedLayerHearsItsMachinesStatesUnderItsOwnIndex)
{
    MonoBehaviour* journal = MakeBehaviour<StateJournal>(3);
    Animator* animator = MakeAnimator({journal}, {{StateKey{kStateBFull, 0}, {0}}, {StateKey{kStateBFull, 1}, {0}}}, true);
    ASSERT_EQ(2, animator->GetLayerCount());
    Frame(0.0f);
    Frame(0.1f);
    EXPECT_TRUE(TakeJournal().empty()) << "no behaviour on A";
    animator->SetTriggerByHash(kGo);
    Frame(0.1f);
    EXPECT_EQ((std::vector<std::string>{"3.Enter 200/0", "3.Enter 200/1", "3.Move 200/0", "3.Move 200/1"}), TakeJournal());
}

TEST_F(Animator_StateMachineMessages, DestroyingTheControllerInOnStateEnterEndsTheFramesMessages)
{
    MonoBehaviour* destroyer = MakeBehaviour<ControllerDestroyer>();
    MonoBehaviour* journal = MakeBehaviour<StateJournal>(4);
    Animator* animator = MakeAnimator({destroyer, journal}, {{StateKey{kStateAFull, 0}, {1}},
                                                            {StateKey{kStateBFull, 0}, {0, 1}}});
    Frame(0.0f);
    Frame(0.1f);
    EXPECT_EQ((std::vector<std::string>{"4.Enter 100/0", "4.Move 100/0"}), TakeJournal());
    animator->SetTriggerByHash(kGo);
    LogCapture log;
    Frame(0.1f);
    // A's exit came first; the enter ended it all: the journal's enter and
    // both moves never come.
    EXPECT_EQ((std::vector<std::string>{"4.Exit 100/0", "Destroyer.Enter"}), TakeJournal());
    EXPECT_EQ(nullptr, animator->GetController());
    EXPECT_FALSE(animator->IsRuntimeDataReady());
    Frame(0.1f);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(0u, log.Size()) << (log.Size() > 0 ? log.Messages()[0] : "");
}
