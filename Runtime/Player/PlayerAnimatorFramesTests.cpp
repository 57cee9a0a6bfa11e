// Animators driven by a script through whole player-loop frames (no
// rendering): the script's Update calls the managed Animator (the internal
// calls of the scripting API's table, through their wrappers) and the
// director's phases that follow in the same frame play what it asked. A
// bool and a trigger start a transition, Play and PlayInFixedTime jump,
// state, clip and layer queries read the result; failed setters say
// nothing, an invalid layer index warns, an animator without a controller
// answers neutral values and a destroyed one raises.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/Testing/AnimatorFramesTestSupport.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace animatortest
{
// RegisterTestAssembly files the two scripts below and the support classes they need under this
// name.
const char* const kTestAssemblyName = "PlayerAnimatorTests.dll";

namespace
{
// Formats up to two numbers for a journal line. Integers convert to double on the way in, so a
// layer count of 1 prints as "1" through %g, and an argument the format does not use is ignored.
// Text longer than 159 characters is cut by snprintf, not written past the buffer.
std::string Text(const char* format, double a = 0.0, double b = 0.0)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}
const char* YesNo(Bool value)
{
    return value.IsTrue() ? "True" : "False";
}
ManagedString* S(const char* text)
{
    return mr::StringFromUtf8(text);
}
}  // namespace

// Drives the animator of its game object, one step per Update.
struct AnimatorDriver : QuarnEngine::MonoBehaviour
{
    // Counts the Updates so far. It is raised before the switch, so an instance that starts at
    // zero runs case 1 in its first frame.
    int32_t step;

    // What a step asks is played by the director later in the same frame, so its effect is read at
    // the top of a following step: Go is set in step 2 and Hop is current in step 3. Within a step
    // the queries therefore come before the next request. Inserting a step shifts the rest and
    // needs another frame in the test's loop.
    void Update()
    {
        QuarnEngine::Animator* animator = GetComponent<QuarnEngine::Animator>();
        ++step;
        switch (step)
        {
            case 1:
            {
                // Set a frame ahead of the trigger; the transition is started by Go in step 2 with
                // this value already in place.
                animator->SetBool(S("Ready"), Bool::From(true));
                // Neither exists: nothing changes, nothing is said.
                animator->SetBool(S("Missing"), Bool::From(true));
                animator->SetTrigger(S("Nope"));
                animator->ResetTrigger(S("Nope"));
                Journal().push_back(Text("layers %g, weight %g", animator->get_layerCount(), animator->GetLayerWeight(0)));
                // Layer 5 is out of range on purpose: the answer is 0 and the call leaves the one
                // warning that the test looks for.
                Journal().push_back(Text("weight of layer 5 %g", animator->GetLayerWeight(5)));
                break;
            }
            case 2:
                animator->SetTrigger(S("Go"));
                break;
            case 3:
            {
                const QuarnEngine::AnimatorStateInfo current = animator->GetCurrentAnimatorStateInfo(0);
                // The expected full path of 0 stands for no next state, so the transition into Hop
                // is already over when this step reads it.
                const QuarnEngine::AnimatorStateInfo next = animator->GetNextAnimatorStateInfo(0);
                Journal().push_back(std::string("current Hop ") + YesNo(current.IsName(S("Hop"))) + ", Idle " +
                                    YesNo(current.IsName(S("Idle"))) + Text(", time %.2f, next %g", current.m_NormalizedTime,
                                                                            next.m_FullPath));
                ManagedArrayOf<QuarnEngine::AnimatorClipInfo>* clips = animator->GetCurrentAnimatorClipInfo(0);
                // The element is read when the array holds exactly one. With another count the
                // journal shows "none" and a weight of -1, so the test fails on readable text
                // instead of an access outside the array.
                QuarnEngine::Object* clip = clips->length == 1 ? clips->Data()[0].get_clip() : nullptr;
                Journal().push_back(Text("clips %g", clips->length) + " " +
                                    (clip != nullptr ? mr::StringToUtf8(clip->get_name()) : "none") +
                                    Text(" weight %g", clips->length == 1 ? clips->Data()[0].get_weight() : -1.0));
                QuarnEngine::RuntimeAnimatorController* controller = animator->get_runtimeAnimatorController();
                Journal().push_back("controller " + (controller != nullptr ? mr::StringToUtf8(controller->get_name()) : "none"));
                // Asked after the queries above; step 4 reads the jump.
                animator->Play(S("Idle"));
                break;
            }
            case 4:
            {
                const QuarnEngine::AnimatorStateInfo current = animator->GetCurrentAnimatorStateInfo(0);
                Journal().push_back(std::string("played Idle ") + YesNo(current.IsName(S("Idle"))));
                // The offset is in seconds here, while the last argument of Play in step 5 is a
                // fraction of the state's length. On a 0.5 s clip 0.25 becomes 0.25 / 0.5 = 0.50,
                // which is what step 5 prints.
                animator->PlayInFixedTime(S("Hop"), 0, 0.25f);
                break;
            }
            case 5:
            {
                const QuarnEngine::AnimatorStateInfo current = animator->GetCurrentAnimatorStateInfo(0);
                Journal().push_back(std::string("played Hop ") + YesNo(current.IsName(S("Hop"))) +
                                    Text(" at %.2f", current.m_NormalizedTime));
                // Played again from a normalized time of its own.
                animator->Play(S("Hop"), -1, 0.1f);
                break;
            }
            case 6:
            {
                const QuarnEngine::AnimatorStateInfo current = animator->GetCurrentAnimatorStateInfo(0);
                // Hop was already current when step 5 played it, so 0.10 instead of something from
                // 0.50 on shows that Play moves a running state to the time it is given.
                Journal().push_back(Text("Hop again at %.2f", current.m_NormalizedTime));
                break;
            }
            default:
                break;
        }
    }
};

// Asks an animator without a controller.
struct BareAnimatorProbe : QuarnEngine::MonoBehaviour
{
    // The setters run first, so the journal line shows the animator after them, still neutral, and
    // the test's empty log shows that they were silent.
    void Update()
    {
        QuarnEngine::Animator* animator = GetComponent<QuarnEngine::Animator>();
        animator->SetBool(S("Ready"), Bool::From(true));
        animator->SetTrigger(S("Go"));
        animator->Play(S("Hop"));
        const QuarnEngine::AnimatorStateInfo current = animator->GetCurrentAnimatorStateInfo(0);
        // The length is read without a null check: having no clips is answered with an empty
        // array, not with null.
        ManagedArrayOf<QuarnEngine::AnimatorClipInfo>* clips = animator->GetNextAnimatorClipInfo(0);
        Journal().push_back(Text("bare: layers %g, weight %g", animator->get_layerCount(), animator->GetLayerWeight(0)) +
                            Text(", state %g, clips %g", current.m_FullPath, clips->length) + ", controller " +
                            (animator->get_runtimeAnimatorController() == nullptr ? "none" : "some"));
        // Removes the probe itself, so it has to be the last statement. The leading :: picks the
        // native Object; a bare name inside this class could find the managed one it inherits
        // from.
        DestroyObjectWithChecks(static_cast<::Object*>(ManagedObjectGetNative(this)));
    }
};

// Fills the internal call table that the managed wrappers go through, then describes the assembly.
// A new script struct has to be added here as well as defined with the macros below.
void RegisterTestAssembly()
{
    RegisterAllInternalCalls();
    mr::RegisterAssembly(kTestAssemblyName, [](mr::AssemblyBuilder& assembly) {
        assembly.Add<AnimatorDriver>();
        assembly.Add<BareAnimatorProbe>();
        AddAnimationScriptingFrameClasses(assembly);
    });
}
}  // namespace animatortest

QUARN_DECLARE_MANAGED_TYPE(animatortest::AnimatorDriver);
QUARN_DECLARE_MANAGED_TYPE(animatortest::BareAnimatorProbe);
// Ties the struct to its managed class: namespace, name, base, and the members by name. The
// strings are independent of the C++ names, so renaming a member here means changing both.
QUARN_DEFINE_MANAGED_TYPE(animatortest::AnimatorDriver)
{
    builder.Name("PlayerAnimatorTests", "AnimatorDriver").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("step", &animatortest::AnimatorDriver::step, kFieldAttrPublic);
    builder.Method("Update", &animatortest::AnimatorDriver::Update);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::BareAnimatorProbe)
{
    builder.Name("PlayerAnimatorTests", "BareAnimatorProbe").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Update", &animatortest::BareAnimatorProbe::Update);
}

namespace
{
// TEST_F takes the suite name from the fixture's name, so this alias is what the tests are listed
// and filtered under.
typedef animatortest::AnimatorFramesTest Player_AnimatorFrames;
}  // namespace

// One frame runs per driver step, and the whole journal is compared at the end, so a missing,
// extra or reordered line fails as well as a wrong value.
TEST_F(Player_AnimatorFrames, AScriptSetsParametersPlaysStatesAndReadsThemThroughTheInternalCalls)
{
    Transform* hopper = MakeNode("Hopper");
    Transform* sprite = MakeNode("HopSprite", hopper);
    Sprite* first = MakeSprite("Quadrants");
    Sprite* second = MakeSprite("QuadrantsRed");
    AddSpriteRenderer(*sprite, first);
    AnimationClip* clip = MakeClip(animatortest::HopClipDesc(first->GetInstanceID(), second->GetInstanceID()));
    // Both names are read back through the managed API in step 3, as "clips 1 Hop" and "controller
    // Driven".
    clip->SetName("Hop");
    AnimatorController* controller = MakeDrivenController(clip);
    controller->SetName("Driven");
    AddAnimator(*hopper, controller);
    ASSERT_NE(nullptr, AddScript<animatortest::AnimatorDriver>(hopper->GetGameObject()));

    // Opened after the scene is built, so messages from the setup do not count towards the single
    // warning.
    LogCapture log;
    for (int i = 0; i < 6; ++i)
        PlayerFrame();
    const std::vector<std::string> expected = {
        "layers 1, weight 1",
        "weight of layer 5 0",
        // Set in the second frame's Update, taken by its state machines
        // (the state entered starts from its beginning).
        "current Hop True, Idle False, time 0.00, next 0",
        "clips 1 Hop weight 1",
        "controller Driven",
        "played Idle True",
        // 0.25 s into the 0.5 s hop; then from a tenth of it.
        "played Hop True at 0.50",
        "Hop again at 0.10",
    };
    EXPECT_EQ(expected, animatortest::Journal());
    // The invalid layer index is the one thing said.
    ASSERT_EQ(1u, log.Size()) << (log.Size() > 1 ? log.Messages()[1] : "");
    EXPECT_EQ("Invalid Layer Index '5'", log.Messages()[0]);
    EXPECT_EQ(LogType_Warning, log.Types()[0]);
}

TEST_F(Player_AnimatorFrames, WithoutAControllerTheCallsAnswerNeutrallyAndADestroyedAnimatorRaises)
{
    Transform* node = MakeNode("Bare");
    Animator* animator = AddAnimator(*node, nullptr);
    ASSERT_NE(nullptr, AddScript<animatortest::BareAnimatorProbe>(node->GetGameObject()));
    LogCapture log;
    PlayerFrame();
    // Weight -1 is the answer for a missing controller, unlike the 0 that an out-of-range layer
    // gives when there is one.
    EXPECT_EQ((std::vector<std::string>{"bare: layers 0, weight -1, state 0, clips 0, controller none"}), animatortest::Journal());
    EXPECT_EQ(0u, log.Size()) << (log.Size() > 0 ? log.Messages()[0] : "");

    // Fetched while the native animator still exists, since it is looked up from that object. Past
    // the destruction below the native pointer must not be used; the wrapper stays and is what the
    // calls go through.
    QuarnEngine::Animator* wrapper = static_cast<QuarnEngine::Animator*>(ManagedWrapperForObject(animator));
    ASSERT_NE(nullptr, wrapper);
    DestroyObjectWithChecks(animator);
    ManagedObject* raised = ManagedExceptionRaisedBy([&] { wrapper->SetBool(mr::StringFromUtf8("Ready"), Bool::From(true)); });
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(raised));
    // A getter is tried as well as a setter, since neither may fall back to the neutral answers of
    // an animator without a controller.
    raised = ManagedExceptionRaisedBy([&] { wrapper->get_layerCount(); });
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(raised));
}
