// The hero with the visuals' real parts, through the form table the world
// installs, on real frames of the gameplay harness: its poses and tints
// reach the skeleton form (the kit's component on its rig child, over a
// skeleton written here) and the sprite form (its animator recorded by the
// moments' stand-in); the rig's single shot ends the hero's turn; and a
// handover runs through the item carrier: the take, the drop that spawns
// the rising holder as a level item made at run time, and the confirm that
// registers it, or the cancel that puts the token back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/AnimatorStateFollower.h"
#include "Game/Visuals/HeroForms.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/HeroVisualParts.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/TouchDragObject.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/HeroTriggers.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

// Every animation of the skeleton form, a tenth of a second each but the
// turn (0.3 s) and the loops.
std::string PartsSkeletonJson()
{
    // Fifteen names: walk, idle and the turn, then a start, a hold and an end for each of the
    // poses A to D.
    const char* const names[] = {kRigWalk,   kRigIdle,   kRigOnce,   kRigStartA, kRigHoldA, kRigEndA,   kRigStartB, kRigHoldB,
                                 kRigEndB,   kRigStartC, kRigHoldC, kRigEndC,   kRigStartD, kRigHoldD, kRigEndD};
    // The smallest skeleton that serves: one bone, one slot and one 16 by 16 attachment, named
    // "torso" like the region in kPartsAtlas.
    std::string json = R"({"skeleton": {"width": 10, "height": 20}, "bones": [{"name": "root"}],)"
                       R"( "slots": [{"name": "torso", "bone": "root", "attachment": "torso"}],)"
                       R"( "skins": {"default": {"torso": {"torso": {"width": 16, "height": 16}}}}, "animations": {)";
    // Each animation turns the root from angle 0 to angle 5, and the time of its second key gives
    // its length: 0.3 for kRigOnce, 1 for the others. The comma goes before every entry but the
    // first, which keeps the JSON valid.
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
        json += std::string(i > 0 ? ", " : "") + "\"" + names[i] + "\": {\"bones\": {\"root\": {\"rotate\": [{\"time\": 0, \"angle\": 0}," +
                " {\"time\": " + (std::string(names[i]) == kRigOnce ? "0.3" : "1") + ", \"angle\": 5}]}}}";
    return json + "}}";
}

const char* const kPartsAtlas = "\npage.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                                "torso\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n";

// Plain pointers to the parts MakeHero built, for the tests to look at. They own nothing and are
// of use only until TearDown lets the world go.
struct VisualHero
{
    Hero* hero = nullptr;
    RigAnimationDriver* rig = nullptr;
    SkeletonKit::SkeletonAnimation* skeleton = nullptr;
    RendererBlinkOnEvent* sprite = nullptr;
    AnimatorStateFollower* carrier = nullptr;
};

class World_HeroVisualParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty string means the player started. With any other text the assert ends the
        // set-up, and gtest skips the test's body.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        // The helpers are built on each other: pieces needs the world, and doubles needs the world
        // and pieces. TearDown releases them in the opposite order.
        pieces = std::make_unique<piecetest::PieceDoubles>(*world);
        doubles = std::make_unique<herotest::HeroDoubles>(*world, pieces.get());
        moments = std::make_unique<momenttest::MomentDoubles>(*world);
        momenttest::MomentDoubles::KnowStates({kSpriteStateWalk, kSpriteStateIdle, kSpriteStateOnce, kSpriteStatePoseA, kSpriteStatePoseB,
                                               kSpriteStatePoseEnd, kSpriteStatePoseC, kSpriteStatePoseCEnd, kCarrierTakeState});
        // The world's table with the carrier's entries is HeroDoubles'; the
        // forms are the visuals' own.
        SetHeroFormServices(&VisualHeroFormServices());
        // Drops whatever was recorded during set-up, so a test sees only states played after this
        // point.
        momenttest::PlayedStates().clear();
    }
    void TearDown() override
    {
        // The cache is a singleton that outlives the fixture. Only the handover test adds this
        // prefab, and without the removal the entry would still name a holder of a world that is
        // gone.
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kCarrierItemPrefab));
        moments.reset();
        doubles.reset();
        pieces.reset();
        world.reset();
        // The assets are kept as instance ids rather than pointers, so one that has already been
        // deleted is looked up as null and skipped instead of being deleted twice.
        for (int32_t id : assets)
            if (Object* asset = Object::IDToPointer(id))
                DeleteObject(asset);
    }

    // Builds the native asset, notes its id for TearDown and returns the managed wrapper, which is
    // the type the skeleton component's fields take.
    QuarnEngine::TextAsset* MakeText(const std::string& text)
    {
        TextAsset* asset = static_cast<TextAsset*>(
            ClassRegistry::CreateObject(TextAsset::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        asset->SetScriptText(text.data(), text.size());
        assets.push_back(asset->GetInstanceID());
        return static_cast<QuarnEngine::TextAsset*>(ManagedWrapperForObject(asset));
    }

    // A hero as a level prefab holds it: its rig child with the skeleton
    // form, a sprite form, a carrier child with its carry point and a piece.
    VisualHero MakeHero()
    {
        VisualHero made;
        QuarnEngine::GameObject* object = world->MakeBox("Hero", Vector2(0.0f, 0.0f), Vector2(0.6f, 1.0f), "HeroLayer", "HeroTag");
        // Kept inactive until the children, the components and handoverCarrier are in place, so
        // the hero wakes up complete. A part added after the activation below would come too late
        // for that.
        object->SetActive(Bool::From(false));
        object->AddComponent<QuarnEngine::Rigidbody2D>();
        QuarnEngine::GameObject* rig = world->MakeObject(kHeroRigChildName, Vector2(0.0f, 0.0f), object);
        made.skeleton = rig->AddComponent<SkeletonKit::SkeletonAnimation>();
        made.skeleton->skeletonJson = MakeText(PartsSkeletonJson());
        made.skeleton->atlasText = MakeText(kPartsAtlas);
        rig->AddComponent<QuarnEngine::MeshRenderer>();
        made.rig = rig->AddComponent<RigAnimationDriver>();
        // This name is part of the recorded lines: the tests expect "HeroSprite" and, for the
        // child made next, "Carrier" at the start of each line, so a rename has to change them
        // too.
        QuarnEngine::GameObject* sprite = world->MakeObject("HeroSprite", Vector2(0.0f, 0.0f), object);
        sprite->AddComponent<QuarnEngine::SpriteRenderer>();
        sprite->AddComponent<QuarnEngine::Animator>();
        made.sprite = sprite->AddComponent<RendererBlinkOnEvent>();
        QuarnEngine::GameObject* carrier = world->MakeObject("Carrier", Vector2(0.0f, 0.0f), object);
        carrier->AddComponent<QuarnEngine::Animator>();
        made.carrier = carrier->AddComponent<AnimatorStateFollower>();
        made.carrier->carryPoint = world->MakeObject("CarryPoint", Vector2(0.5f, 1.0f), carrier)->get_transform();
        pieces->MakePiece("HeroPiece", Vector2(0.0f, 1.0f), 2, object);
        made.hero = object->AddComponent<Hero>();
        object->AddComponent<HeroMotor>();
        made.hero->handoverCarrier = made.carrier;
        object->SetActive(Bool::From(true));
        LevelController::Instance()->SetHero(made.hero);
        // One frame lets the new components start. The tests rely on it, as they expect the rig to
        // be in its idle animation as soon as MakeHero returns.
        world->Frames(1);
        return made;
    }

    static std::string Current(const VisualHero& hero) { return mr::StringToUtf8(hero.rig->CurrentAnimationName()); }
    static void Post(const char* key) { EventHub::Instance()->Send(WorldEventType(key)); }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<piecetest::PieceDoubles> pieces;
    std::unique_ptr<herotest::HeroDoubles> doubles;
    std::unique_ptr<momenttest::MomentDoubles> moments;
    std::vector<int32_t> assets;
};
}  // namespace

TEST_F(World_HeroVisualParts, TheHerosPosesAndTintsReachBothFormsThroughTheInstalledTable)
{
    VisualHero made = MakeHero();
    ASSERT_EQ(made.hero->GetRigDriver(), made.rig);
    ASSERT_EQ(made.hero->GetSpriteDriver(), made.sprite);
    EXPECT_EQ(Current(made), kRigIdle) << "the rig started idle";
    // Each row expects a rig animation other than the one before it, beginning with walk after the
    // initial idle, so a pose that fails to reach the rig cannot pass on a leftover name. Keep
    // that in mind when adding or reordering rows.
    const struct
    {
        void (Hero::*pose)();
        const char* rig;
        const char* sprite;  // null: the sprite form plays nothing
    } cases[] = {
        {&Hero::PlayWalkPose, kRigWalk, kSpriteStateWalk},
        {&Hero::PlayIdlePose, kRigIdle, kSpriteStateIdle},
        {&Hero::EnterActionPose, kRigStartA, kSpriteStatePoseA},
        {&Hero::LeaveActionPose, kRigEndA, kSpriteStatePoseEnd},
        {&Hero::PlayPoseA, kRigStartC, kSpriteStatePoseC},
        {&Hero::PlayPoseB, kRigEndC, kSpriteStatePoseCEnd},
        {&Hero::PlayRigPoseC, kRigStartD, nullptr},
        {&Hero::PlayRigPoseD, kRigEndD, nullptr},
    };
    for (const auto& c : cases)
    {
        momenttest::PlayedStates().clear();
        (made.hero->*c.pose)();
        // No frame runs between the pose and this check, so a start animation such as kRigStartA
        // is still the current one.
        EXPECT_EQ(Current(made), c.rig);
        // The whole list is compared, so a second or unwanted play fails as well. A row with a
        // null sprite, such as PlayRigPoseC, must leave the list empty.
        EXPECT_EQ(momenttest::PlayedStates(), c.sprite != nullptr ? Lines{std::string("HeroSprite ") + c.sprite + " -1 0"} : Lines{})
            << c.rig;
    }
    made.hero->SetTint(1.0f, 0.5f, 0.5f, 0.75f);
    // The skeleton is checked by its green, 0.5, and the sprite by its alpha, 0.75, so neither
    // passes on an untouched white tint.
    EXPECT_FLOAT_EQ(made.skeleton->GetTint().g, 0.5f);
    EXPECT_FLOAT_EQ(made.sprite->spriteRenderer->get_color().a, 0.75f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_HeroVisualParts, AHeroTriggersExitReturnsTheRigToIdleWithoutRestartingIt)
{
    VisualHero made = MakeHero();
    // The zone spans x from 2.5 to 3.5 and the hero from -0.3 to 0.3, so they do not overlap and
    // the enter and exit come only from the direct calls below.
    HeroTrigger* trigger = world->MakeBox("Zone", Vector2(3.0f, 0.0f), Vector2(1.0f, 1.0f))->AddComponent<HeroTrigger>();
    world->Frames(1);
    QuarnEngine::Collider2D* solid = made.hero->GetComponent<QuarnEngine::BoxCollider2D>();
    made.hero->PlayWalkPose();
    ASSERT_EQ(Current(made), kRigWalk);
    trigger->OnTriggerEnter2D(solid);
    EXPECT_EQ(Current(made), kRigWalk) << "entering shows nothing";
    trigger->OnTriggerExit2D(solid);
    EXPECT_EQ(Current(made), kRigIdle);
    // Idle already playing is kept, not set again.
    world->Frames(10);
    // The serial tells one track entry from another. An idle that was set again would be a new
    // entry with its time back at zero, so the same serial and a track time above 0.1 together
    // show that the old one ran on.
    const int32_t idle = made.skeleton->get_AnimationState()->GetCurrent(0)->serial;
    trigger->OnTriggerExit2D(solid);
    EXPECT_EQ(made.skeleton->get_AnimationState()->GetCurrent(0)->serial, idle);
    EXPECT_GT(made.skeleton->get_AnimationState()->GetCurrent(0)->get_TrackTime(), 0.1f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_HeroVisualParts, TheRigsSingleShotEndsTheHerosTurn)
{
    VisualHero made = MakeHero();
    ASSERT_TRUE(made.hero->IsFacingRight().IsTrue());
    made.hero->PlayTurnPose();
    EXPECT_EQ(Current(made), kRigOnce);
    // These frames must cover the 0.3 seconds that PartsSkeletonJson gives the turn; a longer turn
    // animation would need more of them.
    world->Frames(20);
    EXPECT_FALSE(made.hero->IsFacingRight().IsTrue()) << "the hero flipped at the turn's end";
    EXPECT_EQ(Current(made), kRigIdle);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_HeroVisualParts, AHandoverTakesTheTokenDropsARisingLevelItemAndConfirmsOrCancelsIt)
{
    world->MakeObject(kCarrierContainerName, Vector2(0.0f, 0.0f));
    WorldTouchController* prefab = pieces->MakeHolder("RisingHolder", Vector2(80.0f, 80.0f), 0, 0);
    // The drop spawns its item from this prefab, and the rise entries look for a TouchDragObject
    // beside the item's WorldTouchController, so the prefab must hold both.
    prefab->get_gameObject()->AddComponent<TouchDragObject>();
    ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kCarrierItemPrefab), prefab->get_gameObject());
    VisualHero made = MakeHero();
    world->RecordHubEvents({"HandoverDone"});
    // Puts an object into the level's list beforehand, so the counts below are not taken from an
    // empty list.
    LevelController::Instance()->RegisterLevelObject(pieces->MakeHolder("Existing", Vector2(40.0f, 0.0f), 0, 0));

    // Both endings run on the same hero, so the second round also shows that a confirmed handover
    // leaves it ready for another. The token, its home and the cleared records are new in each
    // round.
    for (const bool confirm : {true, false})
    {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        QuarnEngine::GameObject* home = world->MakeObject("TokenHome", Vector2(2.0f, 1.0f));
        SpriteStateSwitcher* token = pieces->MakeToken(0, home->get_transform());
        token->get_transform()->set_position(Vector3(2.0f, 1.0f, 0.0f));
        world->Frames(1);
        // Carried returns a reference, and this assignment makes the token the one the doubles
        // hold as carried when the handover starts.
        herotest::HeroDoubles::Carried() = token;
        gameplaytest::HubEvents().clear();
        momenttest::PlayedStates().clear();
        Post("HandoverStart");
        EXPECT_EQ(made.hero->handoverState, kHandoverRunning);
        EXPECT_EQ(token->get_transform()->GetParent(), made.carrier->carryPoint);
        EXPECT_EQ(Current(made), kRigStartB);
        // The order counts: the hero's sprite takes its handover pose before the carrier plays its
        // take.
        EXPECT_EQ(momenttest::PlayedStates(),
                  (Lines{std::string("HeroSprite ") + kSpriteStatePoseB + " -1 0", std::string("Carrier ") + kCarrierTakeState + " -1 0"}));

        // The carry animation's end event.
        made.carrier->Drop();
        // Drop runs the callback that CarrierTake stored, which invokes the hero's completion
        // within the same call, so the state has changed and the single HandoverDone event is out
        // without a frame in between.
        EXPECT_EQ(made.hero->handoverState, kHandoverDone);
        EXPECT_EQ(gameplaytest::HubEvents().size(), 1u);
        WorldTouchController* spawned = mr::As<WorldTouchController>(made.carrier->spawned);
        ASSERT_NE(spawned, nullptr);
        EXPECT_TRUE(spawned->IsCreatedAtRunTime().IsTrue());
        EXPECT_TRUE(spawned->get_gameObject()->GetComponent<TouchDragObject>()->rising.IsTrue());
        // Counted after the drop, when the item exists but is not yet registered. If this is 1,
        // the confirm must give 2 and the abort must leave 1.
        const int32_t objectsBefore = LevelController::Instance()->GetLevelObjects()->get_Count();
        if (confirm)
        {
            Post("HandoverEnd");
            EXPECT_FALSE(spawned->get_gameObject()->GetComponent<TouchDragObject>()->rising.IsTrue());
            EXPECT_EQ(LevelController::Instance()->GetLevelObjects()->get_Count(), objectsBefore + 1);
            // Looking the item up by its own id shows that the number was stored on the item and
            // is the one the controller knows it by.
            EXPECT_EQ(LevelController::Instance()->FindLevelObject(spawned->id), spawned);
            EXPECT_GT(spawned->id, 0);
            EXPECT_EQ(Current(made), kRigEndB);
        }
        else
        {
            Post("HandoverAbort");
            EXPECT_EQ(LevelController::Instance()->GetLevelObjects()->get_Count(), objectsBefore);
            // The take moved the token under the carry point, so the cancel has to restore its
            // parent as well as its place, x 2.
            EXPECT_EQ(token->get_transform()->GetParent(), home->get_transform());
            EXPECT_FLOAT_EQ(token->get_transform()->get_position().x, 2.0f);
            world->Frames(120);
            // The pointer itself stays non-null after the item is destroyed; op_Implicit asks
            // whether the engine object behind it still exists. The 120 frames leave time for the
            // fade-out.
            EXPECT_FALSE(QuarnEngine::Object::op_Implicit(spawned).IsTrue()) << "the spawned item expired";
        }
        // Holds for both endings; the next round's HandoverStart depends on it.
        EXPECT_EQ(made.hero->handoverState, kHandoverNone);
    }
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
