// Scripts' animation and director calls through whole player-loop frames
// (no rendering), each through its managed wrapper and the engine's native:
// curves made from keys, the animator's state records (current, next, and
// during an interrupted transition) and clip infos (also of a clip that is
// gone), refused jumps with their warnings, the name forms' defaults, the
// playable handles' edge cases as tables (a handle never created, copies of
// a destroyed one, index -1, a null source, an unrelated cast, the three
// lock refusals), and the animation module's class table over an assembly
// that lacks one of its required classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Runtime/Animation/Bindings/AnimationScriptClasses.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Player/Testing/AnimatorFramesTestSupport.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPlayables.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace qe = QuarnEngine;
namespace director = QuarnEngine::Experimental::Director;

namespace animatortest
{
namespace
{
ManagedString* ScriptText(const char* text)
{
    return mr::StringFromUtf8(text);
}
std::string Format(const char* format, double a = 0.0, double b = 0.0, double c = 0.0)
{
    char text[200];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

// What a body raised, as "Class: message", or "ok".
std::string Outcome(const std::function<void()>& body)
{
    ManagedObject* raised = ManagedExceptionRaisedBy(body);
    return raised != nullptr ? ManagedClassNameOf(raised) + ": " + ManagedExceptionMessageOf(raised) : "ok";
}

// A name the scripts may meet for a hash, else the number.
std::string NameOfHash(int32_t hash)
{
    if (hash == 0)
        return "0";
    for (const char* name : {"Idle", "Hop", "Run", "Base Layer.Idle", "Base Layer.Hop", "Base Layer.Run", "Calm"})
        if (qe::Animator::StringToHash(ScriptText(name)) == hash)
            return name;
    return std::to_string(hash);
}

// The nine words of a state record in their order.
std::string RecordText(const qe::AnimatorStateInfo& record)
{
    return NameOfHash(record.m_Name) + " " + NameOfHash(record.m_Path) + " " + NameOfHash(record.m_FullPath) +
           Format(" time %.2f length %.2f speed %g", record.m_NormalizedTime, record.m_Length, record.m_Speed) +
           Format(" x%g ", record.m_SpeedMultiplier) + NameOfHash(record.m_Tag) + " loop " + std::to_string(record.m_Loop);
}

// The keys' times of a script's curve, read from its engine curve.
std::string CurveText(qe::AnimationCurve* curve)
{
    const ::AnimationCurve* native = static_cast<const ::AnimationCurve*>(curve->m_Ptr);
    if (native == nullptr)
        return "no curve";
    std::string text = Format("%g keys:", native->GetKeyCount());
    for (int i = 0; i < native->GetKeyCount(); ++i)
        text += Format(" %g", native->GetKey(i).time);
    return text;
}

// The locked engine node the playable script is given (lock flags 1, 2, 4).
PlayableHandle& LockedNodeHandle()
{
    static PlayableHandle handle{};
    return handle;
}
}  // namespace

// Makes curves as scripts do and reads keys and a clip's length.
struct CurveScript : qe::MonoBehaviour
{
    void Update()
    {
        ManagedArrayOf<qe::Keyframe>* keys =
            static_cast<ManagedArrayOf<qe::Keyframe>*>(mr::ArrayNew(mr::ClassOf<qe::Keyframe>(), 3));
        keys->Data()[0] = qe::Keyframe(2.0f, 20.0f);
        keys->Data()[1] = qe::Keyframe(0.0f, 0.0f, 1.0f, -1.0f);
        keys->Data()[2] = qe::Keyframe(1.0f, 10.0f);
        qe::AnimationCurve* sorted = mr::New<qe::AnimationCurve>();
        sorted->Construct(keys);
        Journal().push_back("from 2, 0, 1: " + CurveText(sorted));
        const ::AnimationCurve* native = static_cast<const ::AnimationCurve*>(sorted->m_Ptr);
        if (native != nullptr && native->GetKeyCount() == 3)
            Journal().push_back(Format("key 0 tangents %g %g, key 1 value %g", native->GetKey(0).inSlope, native->GetKey(0).outSlope,
                                       native->GetKey(1).value));
        qe::AnimationCurve* none = mr::New<qe::AnimationCurve>();
        none->Construct(nullptr);
        Journal().push_back("from null: " + CurveText(none));
        qe::AnimationCurve* empty = mr::New<qe::AnimationCurve>();
        empty->Construct(static_cast<ManagedArrayOf<qe::Keyframe>*>(mr::ArrayNew(mr::ClassOf<qe::Keyframe>(), 0)));
        Journal().push_back("from none: " + CurveText(empty));
        qe::AnimationCurve* plain = static_cast<qe::AnimationCurve*>(mr::ObjectNewConstructed(mr::ClassOf<qe::AnimationCurve>()));
        Journal().push_back("parameterless: " + CurveText(plain));

        qe::Keyframe key(1.0f, 5.0f);
        key.set_tangentMode(3);
        Journal().push_back(Format("Keyframe(1, 5): tangents %g %g, mode %g", key.get_inTangent(), key.get_outTangent(),
                                   key.get_tangentMode()));

        qe::Animator* animator = GetComponent<qe::Animator>();
        ManagedArrayOf<qe::AnimatorClipInfo>* clips = animator->GetCurrentAnimatorClipInfo(0);
        qe::AnimationClip* clip = clips->length > 0 ? static_cast<qe::AnimationClip*>(clips->Data()[0].get_clip()) : nullptr;
        Journal().push_back(clip != nullptr ? mr::StringToUtf8(clip->get_name()) + Format(" lasts %g s", clip->get_length())
                                            : std::string("no clip"));
        DestroyObjectWithChecks(static_cast<::Object*>(ManagedObjectGetNative(this)));
    }
};

// Reads the records of the controller "Interrupted" as it goes from Idle
// towards Hop and is interrupted towards Run.
struct StateScript : qe::MonoBehaviour
{
    int32_t step;

    void Update()
    {
        qe::Animator* animator = GetComponent<qe::Animator>();
        ++step;
        const std::string prefix = Format("%g ", step);
        Journal().push_back(prefix + "current " + RecordText(animator->GetCurrentAnimatorStateInfo(0)));
        Journal().push_back(prefix + "next " + RecordText(animator->GetNextAnimatorStateInfo(0)));
        Journal().push_back(prefix + Format("clips %g, next clips %g", animator->GetCurrentAnimatorClipInfo(0)->length,
                                            animator->GetNextAnimatorClipInfo(0)->length));
        if (step == 1)
            animator->SetTrigger(ScriptText("Go"));
        else if (step == 2)
            animator->SetTrigger(ScriptText("Dash"));
    }
};

// Tries jumps that are refused and plays by name with the defaults, then
// keeps a clip info while its clip goes.
struct ClipScript : qe::MonoBehaviour
{
    ManagedArrayOf<qe::AnimatorClipInfo>* kept;
    int32_t step;

    void Update()
    {
        qe::Animator* animator = GetComponent<qe::Animator>();
        ++step;
        const qe::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
        Journal().push_back(Format("%g: ", step) + NameOfHash(state.m_Name) + Format(" at %.2f", state.m_NormalizedTime));
        if (step == 1)
        {
            // Refused, each with its warning; nothing changes.
            animator->Play(ScriptText("Missing"));
            animator->Play(ScriptText("Hop"), 5, 0.0f);
            animator->PlayInFixedTime(ScriptText("Hop"), 7, 0.0f);
        }
        else if (step == 2)
        {
            // The name form's defaults: the layer that holds the state, and
            // a state that plays already goes on.
            animator->Play(ScriptText("Idle"));
        }
        else if (step == 3)
        {
            // Not playing: it starts from its beginning.
            animator->Play(ScriptText("Hop"));
        }
        else if (step == 4)
        {
            kept = animator->GetCurrentAnimatorClipInfo(0);
            Journal().push_back(Format("kept %g, weight %g, clip ", kept->length, kept->length > 0 ? kept->Data()[0].get_weight() : -1.0) +
                                (kept->length > 0 && kept->Data()[0].get_clip() != nullptr ? "there" : "none"));
            qe::Object::DestroyImmediate(kept->Data()[0].get_clip(), Bool::From(true));
            Journal().push_back(Format("after the clip went: kept weight %g, clip ", kept->Data()[0].get_weight()) +
                                (kept->Data()[0].get_clip() != nullptr ? "there" : "none") +
                                Format(", clips now %g", animator->GetCurrentAnimatorClipInfo(0)->length));
        }
        else if (step == 5)
            Journal().push_back(Format("a frame on: clips %g", animator->GetCurrentAnimatorClipInfo(0)->length));
    }
};

// The playable handles' edge cases, as a script meets them.
struct PlayableScript : qe::MonoBehaviour
{
    director::Playable mixer;
    director::Playable input;
    director::Playable deeper;
    int32_t step;

    void Update()
    {
        ++step;
        if (step == 1)
            FirstFrame();
        else if (step == 2)
            Journal().push_back(std::string("next frame: input ") + (input.IsValid().IsTrue() ? "valid" : "invalid") + ", deeper " +
                                (deeper.IsValid().IsTrue() ? "valid" : "invalid") + ", " +
                                Outcome([&] { deeper.get_inputCount(); }));
    }

    void FirstFrame()
    {
        // A handle never created.
        const director::Playable never{nullptr, 0};
        const director::Playable target = director::GenericMixerPlayable::Create().handle;
        Journal().push_back(std::string("never: valid ") + (never.IsValid().IsTrue() ? "yes" : "no"));
        const std::pair<const char*, std::function<void()>> neverCalls[] = {
            {"inputCount", [&] { never.get_inputCount(); }},
            {"GetInput", [&] { never.GetInput(0); }},
            {"time", [&] { never.get_time(); }},
            {"Destroy", [&] { never.Destroy(); }},
            {"Connect", [&] { director::Playable::Connect(director::Playable{nullptr, kNewHandleVersion}, never, -1, -1); }},
            {"as a source", [&] { director::Playable::Connect(never, target, -1, -1); }},
        };
        for (const auto& [name, call] : neverCalls)
            Journal().push_back(std::string("never ") + name + ": " + Outcome(call));
        target.Destroy();

        // A graph: mixer <- input <- deeper; a null source connects an empty input.
        mixer = director::GenericMixerPlayable::Create().handle;
        input = director::GenericMixerPlayable::Create().handle;
        deeper = director::GenericMixerPlayable::Create().handle;
        director::Playable::Connect(input, mixer, -1, -1);
        director::Playable::Connect(deeper, input, -1, -1);
        const Bool emptyConnected = director::Playable::Connect(director::Playable{nullptr, kNewHandleVersion}, mixer, -1, -1);
        Journal().push_back(Format("null source: connected %g, inputs %g, ", emptyConnected.IsTrue(), mixer.get_inputCount()) +
                            (mixer.GetInput(1).m_Handle == nullptr ? "input 1 empty" : "input 1 set") +
                            Format(", weight %g", mixer.GetInputWeight(1)));
        const director::Playable below = mixer.GetInput(-1);
        Journal().push_back(std::string("index -1: record ") + (below.m_Handle == nullptr ? "null" : "set") +
                            Format(", version %g, weight %g", below.m_Version, mixer.GetInputWeight(-1)));

        // An unrelated cast.
        ManagedClass* scriptPlayable = mr::ClassOf<director::ScriptPlayable>();
        Journal().push_back("cast: " + Outcome([&] {
                                director::Playables::CastToInternal(static_cast<System::Type*>(mr::ClassGetTypeObject(scriptPlayable)),
                                                                    mixer.m_Handle, mixer.m_Version);
                            }));

        // Copies after a destroy.
        const director::Playable copy = mixer;
        mixer.Destroy();
        Journal().push_back(std::string("destroyed: copy ") + (copy.IsValid().IsTrue() ? "valid" : "invalid") + ", input " +
                            (input.IsValid().IsTrue() ? "valid" : "invalid"));
        const std::pair<const char*, std::function<void()>> staleCalls[] = {
            {"inputCount", [&] { copy.get_inputCount(); }},
            {"Destroy", [&] { copy.Destroy(); }},
            {"as a source", [&] { director::Playable::Connect(copy, deeper, -1, -1); }},
        };
        for (const auto& [name, call] : staleCalls)
            Journal().push_back(std::string("stale ") + name + ": " + Outcome(call));

        // The three lock refusals on an engine node.
        const director::Playable locked{LockedNodeHandle().node, LockedNodeHandle().version};
        const director::Playable free = director::GenericMixerPlayable::Create().handle;
        Journal().push_back(Format("locked connect %g", director::Playable::Connect(free, locked, -1, -1).IsTrue()));
        director::Playable::Disconnect(locked, 0);
        locked.SetInputWeight(0, 0.25f);
        locked.Destroy();
        Journal().push_back(Format("locked after: inputs %g, weight %g, ", locked.get_inputCount(), locked.GetInputWeight(0)) +
                            (locked.IsValid().IsTrue() ? "valid" : "invalid") + ", free's output " +
                            (free.GetOutput(0).m_Handle == nullptr ? "empty" : "taken"));
        free.Destroy();
    }
};

// Classes named like the animation module's in a probe assembly that lacks
// one of the required ones (SkeletonBone) and every optional one.
struct ProbeEvent : ManagedObject {};
struct ProbeStateInfo {int32_t word;};
struct ProbeTransitionInfo {int32_t word;};
struct ProbeCustomPlayable : ManagedObject {};
struct ProbeHumanBone {int32_t word;};

void AddAnimationScriptingFrameClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CurveScript>();
    assembly.Add<StateScript>();
    assembly.Add<ClipScript>();
    assembly.Add<PlayableScript>();
}
}  // namespace animatortest

QUARN_DECLARE_MANAGED_TYPE(animatortest::CurveScript);
QUARN_DECLARE_MANAGED_TYPE(animatortest::StateScript);
QUARN_DECLARE_MANAGED_TYPE(animatortest::ClipScript);
QUARN_DECLARE_MANAGED_TYPE(animatortest::PlayableScript);
QUARN_DECLARE_MANAGED_TYPE(animatortest::ProbeEvent);
QUARN_DECLARE_MANAGED_TYPE(animatortest::ProbeStateInfo);
QUARN_DECLARE_MANAGED_TYPE(animatortest::ProbeTransitionInfo);
QUARN_DECLARE_MANAGED_TYPE(animatortest::ProbeCustomPlayable);
QUARN_DECLARE_MANAGED_TYPE(animatortest::ProbeHumanBone);
QUARN_DEFINE_MANAGED_TYPE(animatortest::CurveScript)
{
    builder.Name("PlayerAnimatorTests", "CurveScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Update", &animatortest::CurveScript::Update);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::StateScript)
{
    builder.Name("PlayerAnimatorTests", "StateScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("step", &animatortest::StateScript::step, kFieldAttrPublic);
    builder.Method("Update", &animatortest::StateScript::Update);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::ClipScript)
{
    builder.Name("PlayerAnimatorTests", "ClipScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("kept", &animatortest::ClipScript::kept).Field("step", &animatortest::ClipScript::step);
    builder.Method("Update", &animatortest::ClipScript::Update);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::PlayableScript)
{
    builder.Name("PlayerAnimatorTests", "PlayableScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("mixer", &animatortest::PlayableScript::mixer).Field("input", &animatortest::PlayableScript::input);
    builder.Field("deeper", &animatortest::PlayableScript::deeper).Field("step", &animatortest::PlayableScript::step);
    builder.Method("Update", &animatortest::PlayableScript::Update);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::ProbeEvent)
{
    builder.Name("QuarnEngine", "AnimationEvent").Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::ProbeStateInfo)
{
    builder.Name("QuarnEngine", "AnimatorStateInfo").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("word", &animatortest::ProbeStateInfo::word);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::ProbeTransitionInfo)
{
    builder.Name("QuarnEngine", "AnimatorTransitionInfo").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("word", &animatortest::ProbeTransitionInfo::word);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::ProbeCustomPlayable)
{
    builder.Name("QuarnEngine.Experimental.Director", "CustomAnimationPlayable").Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(animatortest::ProbeHumanBone)
{
    builder.Name("QuarnEngine", "HumanBone").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("word", &animatortest::ProbeHumanBone::word);
}

namespace
{
const char* const kCreateText =
    "InvalidOperationException: This playable is invalid. To create a valid playable, please use the Create method for your playable type";
const char* const kDeletedText = "InvalidOperationException: This playable is invalid. It may have been deleted.";

class Player_AnimationScriptingFrames : public animatortest::AnimatorFramesTest
{
protected:
    // The hopper with its sprite and clip, under the controller "Driven" or
    // "Interrupted".
    animatortest::HopScene Hopper(bool interrupted)
    {
        animatortest::HopScene scene;
        scene.hopper = MakeNode("Hopper");
        scene.sprite = MakeNode("HopSprite", scene.hopper);
        scene.first = MakeSprite("Quadrants");
        scene.second = MakeSprite("QuadrantsRed");
        scene.renderer = AddSpriteRenderer(*scene.sprite, scene.first);
        scene.clip = MakeClip(animatortest::HopClipDesc(scene.first->GetInstanceID(), scene.second->GetInstanceID()));
        scene.clip->SetName("Hop");
        scene.controller = interrupted ? Interrupted(scene.clip) : MakeDrivenController(scene.clip);
        scene.animator = AddAnimator(*scene.hopper, scene.controller);
        return scene;
    }

    // Idle (tagged "Calm") goes towards Hop on the trigger Go, a transition
    // the trigger Dash may interrupt towards Run (Idle's transition to Run
    // comes first in its list); Hop plays at twice the speed, once.
    AnimatorController* Interrupted(AnimationClip* clip)
    {
        ControllerDesc desc;
        desc.name = "Interrupted";
        desc.parameters = {{"Go", 9}, {"Dash", 9}};
        ControllerTransitionDesc dash;
        dash.destination = "Run";
        dash.conditions = {{1, "Dash"}};
        dash.duration = 0.5f;
        ControllerTransitionDesc go;
        go.destination = "Hop";
        go.conditions = {{1, "Go"}};
        go.duration = 0.5f;
        go.interruptionSource = 1;
        ControllerStateDesc idle{"Idle", 0, 1.0f, true, {dash, go}};
        idle.tag = "Calm";
        ControllerLayerDesc layer;
        layer.states = {idle, ControllerStateDesc{"Hop", 0, 2.0f, false, {}}, ControllerStateDesc{"Run", 0, 1.0f, true, {}}};
        desc.layers = {layer};
        desc.clips = {clip};
        return MakeController(desc);
    }
};
}  // namespace

TEST_F(Player_AnimationScriptingFrames, CurvesFromKeysAndAClipsLength)
{
    animatortest::HopScene scene = Hopper(false);
    ASSERT_NE(nullptr, AddScript<animatortest::CurveScript>(scene.hopper->GetGameObject()));
    LogCapture log;
    PlayerFrame();
    EXPECT_EQ((std::vector<std::string>{
                  "from 2, 0, 1: 3 keys: 0 1 2",
                  "key 0 tangents 1 -1, key 1 value 10",
                  "from null: 0 keys:",
                  "from none: 0 keys:",
                  "parameterless: 0 keys:",
                  "Keyframe(1, 5): tangents 0 0, mode 0",
                  "Hop lasts 0.5 s",
              }),
              animatortest::Journal());
    EXPECT_EQ(0u, log.Size()) << (log.Size() > 0 ? log.Messages()[0] : "");
}

TEST_F(Player_AnimationScriptingFrames, StateRecordsOfTheCurrentTheNextAndAnInterruptedTransition)
{
    animatortest::HopScene scene = Hopper(true);
    ASSERT_NE(nullptr, AddScript<animatortest::StateScript>(scene.hopper->GetGameObject()));
    LogCapture log;
    for (int i = 0; i < 6; ++i)
        PlayerFrame();
    // Each record: short name, path and full path hashes, normalized time,
    // length, speed, speed multiplier, tag hash, loop (0 or 1).
    const std::string none = "0 0 0 time 0.00 length 0.00 speed 0 x0 0 loop 0";
    EXPECT_EQ((std::vector<std::string>{
                  "1 current Idle Base Layer.Idle Base Layer.Idle time 0.00 length 0.50 speed 1 x1 Calm loop 1",
                  "1 next " + none,
                  "1 clips 1, next clips 0",
                  // Go: towards Hop (twice as fast, so half as long).
                  "2 current Idle Base Layer.Idle Base Layer.Idle time 0.20 length 0.50 speed 1 x1 Calm loop 1",
                  "2 next Hop Base Layer.Hop Base Layer.Hop time 0.00 length 0.25 speed 2 x1 0 loop 0",
                  "2 clips 1, next clips 1",
                  // Dash interrupts towards Run: the state left stands still
                  // (its pose frozen, no clips of its own while it blends).
                  "3 current Idle Base Layer.Idle Base Layer.Idle time 0.40 length 0.50 speed 1 x1 Calm loop 1",
                  "3 next Run Base Layer.Run Base Layer.Run time 0.00 length 0.50 speed 1 x1 0 loop 1",
                  "3 clips 0, next clips 1",
                  "4 current Idle Base Layer.Idle Base Layer.Idle time 0.40 length 0.50 speed 1 x1 Calm loop 1",
                  "4 next Run Base Layer.Run Base Layer.Run time 0.20 length 0.50 speed 1 x1 0 loop 1",
                  "4 clips 0, next clips 1",
                  "5 current Idle Base Layer.Idle Base Layer.Idle time 0.40 length 0.50 speed 1 x1 Calm loop 1",
                  "5 next Run Base Layer.Run Base Layer.Run time 0.40 length 0.50 speed 1 x1 0 loop 1",
                  "5 clips 0, next clips 1",
                  // Done: Run is current and nothing is next; the clips read
                  // as during the blend until the next evaluation puts the
                  // controller's graph right.
                  "6 current Run Base Layer.Run Base Layer.Run time 0.60 length 0.50 speed 1 x1 0 loop 1",
                  "6 next " + none,
                  "6 clips 0, next clips 1",
              }),
              animatortest::Journal());
    EXPECT_EQ(0u, log.Size()) << (log.Size() > 0 ? log.Messages()[0] : "");
}

TEST_F(Player_AnimationScriptingFrames, RefusedJumpsTheNameFormsDefaultsAndAClipInfoKeptWhileItsClipGoes)
{
    animatortest::HopScene scene = Hopper(false);
    ASSERT_NE(nullptr, AddScript<animatortest::ClipScript>(scene.hopper->GetGameObject()));
    LogCapture log;
    for (int i = 0; i < 5; ++i)
        PlayerFrame();
    EXPECT_EQ((std::vector<std::string>{
                  "1: Idle at 0.00",
                  "2: Idle at 0.20",
                  // Play ("Idle") while Idle plays: it goes on.
                  "3: Idle at 0.40",
                  // Play ("Hop"): from its beginning.
                  "4: Hop at 0.00",
                  "kept 1, weight 1, clip there",
                  // The kept record keeps its weight and finds no clip; the
                  // animator lets go of what it built over the clip at once.
                  "after the clip went: kept weight 1, clip none, clips now 0",
                  // Built again over the controller without the clip: its
                  // states play nothing.
                  "5: Idle at 0.00",
                  "a frame on: clips 0",
              }),
              animatortest::Journal());
    // A state no layer holds is looked for on layer -1 (found nowhere, the
    // layer stays -1); the other two layers do not exist.
    EXPECT_EQ((std::vector<std::string>{"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'",
                                        "Invalid Layer Index '5'", "Invalid Layer Index '7'"}),
              log.Messages());
    for (LogType type : log.Types())
        EXPECT_EQ(LogType_Warning, type);
}

TEST_F(Player_AnimationScriptingFrames, PlayableHandlesEdgeCasesAsAScriptMeetsThem)
{
    ::Playable* locked = QUARN_NEW(::Playable, kMemDirector)(0);
    ASSERT_TRUE(::Playable::Connect(nullptr, locked, -1, -1));
    locked->SetLockFlags(kPlayableInputsLocked | kPlayableWeightsLocked | kPlayableDestroyLocked);
    animatortest::LockedNodeHandle() = locked->GetHandle();
    Transform* node = MakeNode("Graph");
    ASSERT_NE(nullptr, AddScript<animatortest::PlayableScript>(node->GetGameObject()));
    LogCapture log;
    PlayerFrame();
    PlayerFrame();
    const std::string deleted = kDeletedText;
    std::vector<std::string> expected = {"never: valid no"};
    for (const char* call : {"inputCount", "GetInput", "time", "Destroy", "Connect"})
        expected.push_back(std::string("never ") + call + ": " + kCreateText);
    expected.push_back(
        "never as a source: ArgumentException: The playable passed as an argument is invalid. To create a valid playable, please "
        "use the appropriate Create method");
    const std::vector<std::string> rest = {
        // Weight 1, as the director appends an input.
        "null source: connected 1, inputs 2, input 1 empty, weight 1",
        "index -1: record null, version 10, weight 0",
        "cast: InvalidCastException: Invalid cast between unrelated Playable types",
        // The destroyed node's handles at once, its subtree's at the phase run.
        "destroyed: copy invalid, input valid",
        "stale inputCount: " + deleted,
        "stale Destroy: " + deleted,
        "stale as a source: InvalidOperationException: The playable passed as an argument is invalid. It may have been deleted.",
        "locked connect 0",
        "locked after: inputs 1, weight 1, valid, free's output empty",
        "next frame: input invalid, deeper invalid, " + deleted,
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(expected, animatortest::Journal());
    EXPECT_EQ((std::vector<std::string>{"Cannot change inputs on playables where canChangeInputs is false.",
                                        "Cannot change inputs on playables where canChangeInputs is false.",
                                        "Cannot change weights on playables where canSetWeights is false.",
                                        "Cannot destroy playables where canDestroy is false."}),
              log.Messages());
    for (LogType type : log.Types())
        EXPECT_EQ(LogType_Error, type);
    locked->SetLockFlags(0);
    const PlayableHandle handle = locked->GetHandle();
    director::Playable{handle.node, handle.version}.Destroy();
    DirectorScheduler::Get().RunPhase(0);
}

TEST_F(Player_AnimationScriptingFrames, TheClassTableOverAnAssemblyThatLacksARequiredClass)
{
    static ManagedImage* const probe = [] {
        mr::RegisterAssembly("AnimationTableProbe.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<animatortest::ProbeEvent>();
            assembly.Add<animatortest::ProbeStateInfo>();
            assembly.Add<animatortest::ProbeTransitionInfo>();
            assembly.Add<animatortest::ProbeCustomPlayable>();
            assembly.Add<animatortest::ProbeHumanBone>();
        });
        return mr::ImageLoad("AnimationTableProbe");
    }();
    ASSERT_NE(nullptr, probe);
    std::vector<ManagedImage*> listed;
    for (int i = 0; i < GetManagedAssemblyImageCount(); ++i)
        listed.push_back(GetManagedAssemblyImage(i));
    ASSERT_FALSE(listed.empty());

    SetManagedAssemblyImages(&probe, 1);
    AnimationScriptClassTable::Clear();
    {
        LogCapture log;
        AnimationScriptClassTable::Get();
        EXPECT_EQ(std::vector<std::string>{"Unable to find type [QuarnEngine.dll]QuarnEngine.SkeletonBone"}, log.Messages());
        for (size_t i = 0; i < AnimationScriptClassTable::kCount; ++i)
        {
            const ManagedMemberName& entry = AnimationScriptClasses::kEntries[i];
            ManagedClass* klass = AnimationScriptClassTable::Class(i);
            const bool inProbe = !entry.optional && i != AnimationScriptClasses::kSkeletonBone;
            EXPECT_EQ(inProbe, klass != nullptr) << entry.className;
            if (klass != nullptr)
                EXPECT_EQ(probe, mr::ClassGetImage(klass)) << entry.className;
        }
    }
    SetManagedAssemblyImages(listed.data(), static_cast<int>(listed.size()));
    AnimationScriptClassTable::Clear();

    // With the engine's assembly listed again, every entry is found and a
    // script's clip infos are arrays of its AnimatorClipInfo.
    animatortest::HopScene scene = Hopper(false);
    ASSERT_NE(nullptr, AddScript<animatortest::CurveScript>(scene.hopper->GetGameObject()));
    LogCapture log;
    PlayerFrame();
    EXPECT_EQ(0u, log.Size()) << (log.Size() > 0 ? log.Messages()[0] : "");
    for (size_t i = 0; i < AnimationScriptClassTable::kCount; ++i)
        EXPECT_EQ(i == AnimationScriptClasses::kAnimationState, AnimationScriptClassTable::Class(i) == nullptr)
            << AnimationScriptClasses::kEntries[i].className;
    EXPECT_EQ(mr::ClassOf<qe::AnimatorClipInfo>(), AnimationScriptClassTable::Class(AnimationScriptClasses::kAnimatorClipInfo));
    EXPECT_EQ("Hop lasts 0.5 s", animatortest::Journal().back());
}
