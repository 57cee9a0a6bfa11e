// The hero's two animation forms on real frames of the gameplay harness:
// the skeleton form over the kit's real component and a skeleton written
// here (walk with an event key, idle, the single shot and gestures A to D,
// every animation of its own length), the sprite form over the animator
// stand-in. The hero is a stand-in too: the world's table answers the
// form's parent as the hero, a motor speed the test chooses, and records
// the hero's returns to idle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Visuals/HeroForms.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/Testing/AnimatorStandIn.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
// The comma operator runs the registration while this file's statics are initialised, before a
// test body can add one of the form classes by type, and then yields true for SetUp to check.
const bool s_FormClassesAdded = (RegisterGameVisuals(), true);

// Every animation the forms name, each of its own length; walk carries the
// event "step" (int 3) halfway.
const std::vector<std::pair<const char*, float>>& FullAnimations()
{
    // Built on the first call and then shared, so each caller gets the same name pointers; the
    // missing-animation test below filters this list by comparing those pointers.
    static const std::vector<std::pair<const char*, float>> animations = {
        {kRigWalk, 1.0f},    {kRigIdle, 2.0f},    {kRigOnce, 0.3f},    {kRigStartA, 0.24f}, {kRigHoldA, 0.5f},
        {kRigEndA, 0.34f},   {kRigStartB, 0.2f},  {kRigHoldB, 0.6f},   {kRigEndB, 0.4f},    {kRigStartC, 0.16f},
        {kRigHoldC, 0.44f},  {kRigEndC, 0.54f},   {kRigStartD, 0.3f},  {kRigHoldD, 0.7f},   {kRigEndD, 0.64f},
    };
    return animations;
}

// Writes a one-bone skeleton as JSON text. An animation here is a single rotation of the root from
// 0 to 10 degrees, and the time of its last key gives its length, so the list's seconds become the
// lengths the tests measure.
std::string SkeletonJson(const std::vector<std::pair<const char*, float>>& animations)
{
    std::string json = R"({"skeleton": {"width": 10, "height": 20}, "bones": [{"name": "root"}],)"
                       R"( "slots": [{"name": "torso", "bone": "root", "attachment": "torso"}],)"
                       R"( "skins": {"default": {"torso": {"torso": {"width": 16, "height": 16}}}},)"
                       R"( "events": {"step": {"int": 0}}, "animations": {)";
    for (size_t i = 0; i < animations.size(); ++i)
    {
        // Prints six decimals, so 0.24f becomes "0.240000", a valid JSON number.
        const std::string seconds = std::to_string(animations[i].second);
        json += std::string(i > 0 ? ", " : "") + "\"" + animations[i].first + "\": {\"bones\": {\"root\": {\"rotate\": [" +
                "{\"time\": 0, \"angle\": 0}, {\"time\": " + seconds + ", \"angle\": 10}]}}";
        // Wrapping the name in std::string makes this a comparison of text, not of pointers. The
        // key's own int of 3 replaces the 0 that the event's definition gives, and 3 is what the
        // log line must show.
        if (std::string(animations[i].first) == kRigWalk)
            json += ", \"events\": [{\"time\": 0.5, \"name\": \"step\", \"int\": 3}]";
        json += "}";
    }
    // Closes the animations object and then the document.
    return json + "}}";
}

// The region carries the name and the 16 by 16 size of the skin's torso attachment in
// SkeletonJson; renaming one without the other would leave the attachment without its region.
const char* const kFormAtlas = "\npage.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                               "torso\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n";

// The stand-in hero's side of the world's table.
float& MotorSpeed()
{
    // The table's entries are plain function pointers that carry no fixture, so the speed and the
    // counter below live in statics. They outlast a test, which is why SetUp resets both.
    static float speed = 2.0f;
    return speed;
}
int& TurnReports()
{
    static int reports = 0;
    return reports;
}
// Answers whatever object it is given with that object's transform, so a form with a parent finds
// a hero that is not null without a real hero component.
ManagedObject* FormTestFindHero(QuarnEngine::GameObject* object) { return object->get_transform(); }
float FormTestMotorSpeed(ManagedObject*) { return MotorSpeed(); }
// Counts the returns to idle and does nothing else: no idle is set in answer, which lets a test
// see whether the form set it by itself.
void FormTestTurnComplete(ManagedObject*) { ++TurnReports(); }

class Visuals_HeroForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_FormClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        m_AnimatorStandIn = visualstest::InstallAnimatorStandIn();
        visualstest::KnowAnimatorStates({kSpriteStateWalk, kSpriteStateIdle, kSpriteStateOnce, kSpriteStatePoseA, kSpriteStatePoseB,
                                         kSpriteStatePoseEnd, kSpriteStatePoseC, kSpriteStatePoseCEnd});
        world = std::make_unique<GameplayWorld>();
        previous = GetGameWorldServices();
        // Starts from a copy of the table in force, so the entries not replaced below keep working
        // for the rest of the world.
        table = previous != nullptr ? *previous : GameWorldServices{};
        table.findHero = &FormTestFindHero;
        table.heroMotorSpeed = &FormTestMotorSpeed;
        table.heroTurnComplete = &FormTestTurnComplete;
        // The services get the address of a fixture member, so the earlier table has to be put
        // back before the fixture is destroyed; TearDown does that first.
        SetGameWorldServices(&table);
        MotorSpeed() = 2.0f;
        TurnReports() = 0;
        hero = world->MakeObject("Hero", Vector2(0.0f, 0.0f));
    }
    void TearDown() override
    {
        SetGameWorldServices(previous);
        // The world goes before the text assets, since the skeleton component in it refers to
        // them.
        world.reset();
        // Ids are kept instead of pointers: an asset that is already gone resolves to null and is
        // skipped, so none is deleted twice.
        for (int32_t id : assets)
            if (Object* asset = Object::IDToPointer(id))
                DeleteObject(asset);
    }

    // Creates a native text asset, notes its id for TearDown and hands back the managed wrapper
    // that the kit component's fields take.
    QuarnEngine::TextAsset* MakeText(const std::string& text)
    {
        TextAsset* asset = static_cast<TextAsset*>(
            ClassRegistry::CreateObject(TextAsset::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        asset->SetScriptText(text.data(), text.size());
        assets.push_back(asset->GetInstanceID());
        return static_cast<QuarnEngine::TextAsset*>(ManagedWrapperForObject(asset));
    }

    // The skeleton form on the hero's rig child, started by one frame.
    RigAnimationDriver* MakeRig(const std::vector<std::pair<const char*, float>>& animations = FullAnimations())
    {
        // The rig must be a child of the hero, because the form looks for its hero on its parent.
        QuarnEngine::GameObject* rig = world->MakeObject("Rig", Vector2(0.0f, 0.0f), hero);
        skeleton = rig->AddComponent<SkeletonKit::SkeletonAnimation>();
        // Both texts are set before the frame below runs, as the driver's Start needs a loaded
        // skeleton to look up its animations.
        skeleton->skeletonJson = MakeText(SkeletonJson(animations));
        skeleton->atlasText = MakeText(kFormAtlas);
        meshRenderer = rig->AddComponent<QuarnEngine::MeshRenderer>();
        // Added after the kit's component, which the driver's Awake looks for on this same object.
        RigAnimationDriver* driver = rig->AddComponent<RigAnimationDriver>();
        // Start runs in this frame; before it there is no idle, no mix, no handler and no
        // listening to the hub.
        world->Frames(1);
        return driver;
    }

    // Runs no frame, unlike MakeRig: this form sets itself up in Awake and OnEnable, and the test
    // plays states as soon as it returns. The two renderer-side components therefore go on before
    // the form.
    RendererBlinkOnEvent* MakeSpriteForm()
    {
        QuarnEngine::GameObject* object = world->MakeObject("HeroSprite", Vector2(0.0f, 0.0f), hero);
        spriteRenderer = object->AddComponent<QuarnEngine::SpriteRenderer>();
        object->AddComponent<QuarnEngine::Animator>();
        return object->AddComponent<RendererBlinkOnEvent>();
    }

    // Null when track 0 is empty. Needs MakeRig to have run, as it sets the skeleton pointer.
    SkeletonKit::TrackEntry* Current() { return skeleton->get_AnimationState()->GetCurrent(0); }
    std::string CurrentName()
    {
        SkeletonKit::TrackEntry* entry = Current();
        return entry != nullptr ? mr::StringToUtf8(entry->get_AnimationName()) : std::string();
    }
    // The tests read the renderers right after a post with no frame between, so they rely on the
    // handlers running inside Send.
    static void Post(const char* type) { EventHub::Instance()->Send(mr::StringFromUtf8(type)); }

    // Declared before the world so that it is destroyed after it.
    std::unique_ptr<visualstest::AnimatorStandInScope> m_AnimatorStandIn;
    std::unique_ptr<GameplayWorld> world;
    const GameWorldServices* previous = nullptr;
    GameWorldServices table{};
    QuarnEngine::GameObject* hero = nullptr;
    SkeletonKit::SkeletonAnimation* skeleton = nullptr;
    QuarnEngine::MeshRenderer* meshRenderer = nullptr;
    QuarnEngine::SpriteRenderer* spriteRenderer = nullptr;
    std::vector<int32_t> assets;
};
}  // namespace

TEST_F(Visuals_HeroForms, TheSkeletonFormStartsIdleWithItsMixesAndKeepsAWalkThatIsAskedForEveryFrame)
{
    RigAnimationDriver* rig = MakeRig();
    SkeletonKit::AnimationState* state = skeleton->get_AnimationState();
    EXPECT_EQ(CurrentName(), kRigIdle);
    EXPECT_TRUE(Current()->get_Loop().IsTrue());
    EXPECT_FLOAT_EQ(state->GetMix(mr::StringFromUtf8(kRigWalk), mr::StringFromUtf8(kRigIdle)), 0.2f);
    EXPECT_FLOAT_EQ(state->GetMix(mr::StringFromUtf8(kRigIdle), mr::StringFromUtf8(kRigWalk)), 0.2f);
    EXPECT_FLOAT_EQ(state->GetMix(mr::StringFromUtf8(kRigStartA), mr::StringFromUtf8(kRigEndA)), 0.2f);
    EXPECT_FLOAT_EQ(state->GetMix(mr::StringFromUtf8(kRigStartB), mr::StringFromUtf8(kRigEndB)), 0.2f);
    // Gesture C is given no mix, so the pair reads as zero; this shows that the 0.2 s is set pair
    // by pair and is not a default.
    EXPECT_FLOAT_EQ(state->GetMix(mr::StringFromUtf8(kRigStartC), mr::StringFromUtf8(kRigEndC)), 0.0f);

    // The walk's speed follows the motor's: 1.4 at 2 units a second, 2.8 at
    // 6; asked for every frame it is never restarted, so its track time
    // grows by the frame's time at that scale.
    for (const float speed : {2.0f, 6.0f})
    {
        MotorSpeed() = speed;
        // Ends the walk of the previous pass. A running walk is not restarted, so without this the
        // second pass would get no start notification and would keep the scale of 1.4.
        rig->PlayIdle();
        EXPECT_FLOAT_EQ(skeleton->get_timeScale(), 1.0f) << "any other animation plays at the base scale";
        rig->PlayWalk();
        const float scale = speed == 2.0f ? 1.4f : 2.8f;
        EXPECT_FLOAT_EQ(skeleton->get_timeScale(), scale);
        SkeletonKit::TrackEntry* walk = Current();
        for (int i = 0; i < 20; ++i)
        {
            rig->PlayWalk();
            world->Frames(1);
        }
        EXPECT_EQ(Current()->serial, walk->serial) << "the walk was restarted";
        // Expects 20 x 0.02 x 1.4 = 0.56 at speed 2 and 1.12 at speed 6. The second is past the
        // walk's length of 1.0: track time runs on across loops. Both pass the event key at 0.5.
        EXPECT_NEAR(Current()->get_TrackTime(), 20 * 0.02f * scale, 1e-4f);
        EXPECT_EQ(mr::StringToUtf8(rig->CurrentAnimationName()), kRigWalk);
    }
    // The walk's event key went to the default log.
    bool logged = false;
    for (const std::string& line : gameplaytest::LoggedInfos())
        logged = logged || line == std::string(kRigEventText) + "0 walk: event step (3)";
    EXPECT_TRUE(logged);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_HeroForms, GesturesSetTheirStartThenQueueTheirHoldOrIdleAndTheHoldFollowsAfterTheStartsLength)
{
    RigAnimationDriver* rig = MakeRig();
    const struct
    {
        void (RigAnimationDriver::*operation)();
        const char* first;
        float firstSeconds;
        const char* then;
        bool thenLoops;
    } cases[] = {
        {&RigAnimationDriver::BeginPoseA, kRigStartA, 0.24f, kRigHoldA, true},
        {&RigAnimationDriver::EndPoseA, kRigEndA, 0.34f, kRigIdle, true},
        {&RigAnimationDriver::BeginPoseB, kRigStartB, 0.2f, kRigHoldB, true},
        {&RigAnimationDriver::EndPoseB, kRigEndB, 0.4f, kRigIdle, true},
        {&RigAnimationDriver::BeginPoseC, kRigStartC, 0.16f, kRigHoldC, false},
        {&RigAnimationDriver::EndPoseC, kRigEndC, 0.54f, kRigIdle, true},
        {&RigAnimationDriver::BeginPoseD, kRigStartD, 0.3f, kRigHoldD, true},
        {&RigAnimationDriver::EndPoseD, kRigEndD, 0.64f, kRigIdle, true},
    };
    // The cases run on one rig in sequence, so each operation must also replace what the case
    // before left playing or queued.
    for (const auto& c : cases)
    {
        (rig->*c.operation)();
        ASSERT_EQ(CurrentName(), c.first);
        EXPECT_FALSE(Current()->get_Loop().IsTrue()) << c.first;
        SkeletonKit::TrackEntry* next = Current()->get_Next();
        ASSERT_NE(next, nullptr) << c.first;
        EXPECT_EQ(mr::StringToUtf8(next->get_AnimationName()), c.then);
        EXPECT_EQ(next->get_Loop().IsTrue(), c.thenLoops) << c.first;
        // The cap of 100 frames is 2 s, well over the longest start of 0.64 s; it ends the loop if
        // the queued animation never comes.
        int frames = 0;
        while (CurrentName() == c.first && frames < 100)
        {
            world->Frames(1);
            ++frames;
        }
        EXPECT_EQ(CurrentName(), c.then);
        // At the base scale the queued animation follows once the start's
        // own length has played: within the two frames (0.02 s each) that
        // the kit's step and the frame's order add.
        EXPECT_GE(frames * 0.02f, c.firstSeconds - 1e-4f) << c.first;
        // For end A, 0.34 s long, the two bounds allow 17 to 19 frames.
        EXPECT_LE(frames * 0.02f, c.firstSeconds + 0.04f + 1e-4f) << c.first;
    }
    // The single shot plays once.
    rig->PlayOnce();
    EXPECT_EQ(CurrentName(), kRigOnce);
    EXPECT_FALSE(Current()->get_Loop().IsTrue());
    // Nothing is queued behind the single shot, because its return to idle comes from the
    // completion notification.
    EXPECT_EQ(Current()->get_Next(), nullptr);
}

TEST_F(Visuals_HeroForms, AGestureWhoseAnimationsAreMissingLeavesTheCurrentAnimationPlaying)
{
    // No hold A, hold C or end D; B is whole.
    std::vector<std::pair<const char*, float>> animations;
    // These compare pointers, which works because the list holds the very constants named here.
    for (const auto& animation : FullAnimations())
        if (animation.first != kRigHoldA && animation.first != kRigHoldC && animation.first != kRigEndD)
            animations.push_back(animation);
    RigAnimationDriver* rig = MakeRig(animations);
    rig->PlayWalk();
    SkeletonKit::TrackEntry* walk = Current();
    // Start D and hold D are both in this skeleton and only end D is absent, so BeginPoseD is
    // expected to need the gesture's end as well.
    for (void (RigAnimationDriver::*operation)() :
         {&RigAnimationDriver::BeginPoseA, &RigAnimationDriver::BeginPoseC, &RigAnimationDriver::BeginPoseD, &RigAnimationDriver::EndPoseD})
    {
        (rig->*operation)();
        EXPECT_EQ(CurrentName(), kRigWalk);
        EXPECT_EQ(Current()->serial, walk->serial);
    }
    rig->EndPoseA();
    EXPECT_EQ(CurrentName(), kRigEndA) << "the end needs only its own animation and idle";
    rig->BeginPoseB();
    EXPECT_EQ(CurrentName(), kRigStartB);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_HeroForms, TheSingleShotReturnsAShownHeroToIdleAndAHiddenFormSetsIdleItself)
{
    RigAnimationDriver* rig = MakeRig();
    rig->PlayOnce();
    // 20 frames are 0.4 s, enough for the 0.3 s single shot to complete.
    world->Frames(20);
    EXPECT_EQ(TurnReports(), 1) << "the hero's return to idle";
    EXPECT_EQ(CurrentName(), kRigOnce) << "the hero sets idle, not the form";

    // Hidden by the sprite form's event: it keeps animating and ends its
    // single shot in its own idle.
    Post(kHeroSpriteFormEvent);
    EXPECT_FALSE(meshRenderer->get_enabled().IsTrue());
    rig->PlayOnce();
    EXPECT_EQ(CurrentName(), kRigOnce) << "a hidden skeleton form still plays";
    world->Frames(20);
    // The count stays at 1 from the shown run above: a hidden form does not report to the hero.
    EXPECT_EQ(TurnReports(), 1);
    EXPECT_EQ(CurrentName(), kRigIdle);
    Post(kHeroSkeletonFormEvent);
    EXPECT_TRUE(meshRenderer->get_enabled().IsTrue());
}

TEST_F(Visuals_HeroForms, TheSpriteFormPlaysItsStatesOnlyWhileShownAndTheFormEventsSwapTheRenderers)
{
    RigAnimationDriver* rig = MakeRig();
    RendererBlinkOnEvent* sprite = MakeSpriteForm();
    const struct
    {
        void (RendererBlinkOnEvent::*play)();
        const char* state;
    } cases[] = {
        {&RendererBlinkOnEvent::PlayWalk, kSpriteStateWalk},       {&RendererBlinkOnEvent::PlayIdle, kSpriteStateIdle},
        {&RendererBlinkOnEvent::PlayOnce, kSpriteStateOnce},       {&RendererBlinkOnEvent::PlayPoseA, kSpriteStatePoseA},
        {&RendererBlinkOnEvent::PlayPoseB, kSpriteStatePoseB},     {&RendererBlinkOnEvent::PlayPoseEnd, kSpriteStatePoseEnd},
        {&RendererBlinkOnEvent::PlayPoseC, kSpriteStatePoseC},     {&RendererBlinkOnEvent::PlayPoseCEnd, kSpriteStatePoseCEnd},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases)
    {
        (sprite->*c.play)();
        // A record reads object name, state, layer and normalized time, for example "HeroSprite
        // Walk -1 0".
        expected.push_back(std::string("HeroSprite ") + c.state + " -1 0");
    }
    EXPECT_EQ(visualstest::Played(), expected);
    sprite->SetColor(1.0f, 0.5f, 0.25f, 0.75f);
    EXPECT_FLOAT_EQ(spriteRenderer->get_color().g, 0.5f);
    sprite->ReturnToIdle();
    EXPECT_EQ(TurnReports(), 1);

    // The skeleton form shown: the sprite renderer off, its plays, tints
    // and returns ignored; the skeleton form plays on.
    Post(kHeroSkeletonFormEvent);
    EXPECT_FALSE(spriteRenderer->get_enabled().IsTrue());
    EXPECT_TRUE(meshRenderer->get_enabled().IsTrue());
    // Emptied so that the check below sees only plays made while the sprite is hidden.
    visualstest::Played().clear();
    for (const auto& c : cases)
        (sprite->*c.play)();
    // Zero differs from the green of 0.5 set earlier, so an applied tint would show.
    sprite->SetColor(0.0f, 0.0f, 0.0f, 0.0f);
    sprite->ReturnToIdle();
    EXPECT_TRUE(visualstest::Played().empty());
    EXPECT_FLOAT_EQ(spriteRenderer->get_color().g, 0.5f);
    EXPECT_EQ(TurnReports(), 1);
    rig->PlayWalk();
    EXPECT_EQ(CurrentName(), kRigWalk);

    // And back: the sprite form shown, the skeleton's mesh hidden.
    Post(kHeroSpriteFormEvent);
    EXPECT_TRUE(spriteRenderer->get_enabled().IsTrue());
    EXPECT_FALSE(meshRenderer->get_enabled().IsTrue());
    sprite->PlayIdle();
    // Exactly one record: the hidden plays left none, and showing the form again does not replay
    // them.
    EXPECT_EQ(visualstest::Played(), (std::vector<std::string>{std::string("HeroSprite ") + kSpriteStateIdle + " -1 0"}));

    // Tints of the skeleton form go to the kit's component.
    rig->SetColor(0.5f, 0.25f, 1.0f, 0.5f);
    // Green is read back through the driver and alpha from the kit's component, which shows that
    // both reach the same tint.
    EXPECT_FLOAT_EQ(rig->GetColor().g, 0.25f);
    EXPECT_FLOAT_EQ(skeleton->GetTint().a, 0.5f);
}
