// The teleport point and the boarding platform on real frames of the
// gameplay harness: the teleport with and without save point 5013 in the
// save manager's new save, its end with and without a target and with a
// hero freeze beside it; the platform's availability and prompt, and its
// boarding sequence's steps on the virtual clock (0.02 s a frame), with
// MomentDoubles' tutorial hint (busy 1.0 s after each show and hide) and
// recorded animators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameFlow.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/TeleportPoint.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::LoggedInfos;
using herotest::HeroDoubles;
using herotest::HeroOptions;
using herotest::HeroParts;
using herotest::PartLogOf;
using momenttest::MomentDoubles;
using momenttest::MomentLog;
using momenttest::Played;
using momenttest::PlayedStates;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

class World_ScriptedMoves : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<HeroDoubles>(*world);
        moments = std::make_unique<MomentDoubles>(*world);
        gravity = std::make_unique<herotest::ZeroGravity>();
        ASSERT_NE(moments->NewSave(), nullptr);
        MomentDoubles::KnowStates({kTeleportState, kPickupEndState});
        GameFlow::Settings()->ready = Bool::From(true);
        HeroOptions options;
        options.at = Vector2(0.0f, 0.0f);
        hero = heroes->MakeHero(options);
        LevelController::Instance()->SetHero(hero.hero);
        world->RecordHubEvents({"PickupSequenceStarted"});
    }
    void TearDown() override
    {
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        gravity.reset();
        moments.reset();
        heroes.reset();
        world.reset();
    }

    Vector3 HeroAt() { return hero.hero->get_transform()->get_position(); }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<MomentDoubles> moments;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    HeroParts hero;
};

TEST_F(World_ScriptedMoves, TheTeleportPlaysFrozenUnderTheOverlayUntilSavePoint5013IsInTheSave)
{
    const struct
    {
        const char* name;
        bool recorded, animator, target;
        Lines played, moments, sounds;
        bool frozen;
    } cases[] = {
        {"new game", false, true, true, {Played("teleport", kTeleportState, -1, -INFINITY)}, {"overlay show"}, {"sfx Teleport"}, true},
        {"5013 recorded", true, true, true, {Played("teleport", kTeleportState, -1, 1.0f)}, {}, {}, false},
        {"no animator", false, false, true, {}, {}, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(moments->NewSave(), nullptr);
        if (c.recorded)
            MomentDoubles::RecordNode(kTeleportSavePointId);
        PlayedStates().clear();
        MomentLog().clear();
        herotest::PartLog().clear();
        LevelController::Instance()->SetHeroControl(Bool::From(true), Bool::From(true));
        hero.hero->get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));

        QuarnEngine::GameObject* object = world->MakeObject("Teleport", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        TeleportPoint* teleport = object->AddComponent<TeleportPoint>();
        if (c.animator)
            teleport->animator = moments->MakeAnimator("teleport");
        if (c.target)
            teleport->teleportTarget = world->MakeObject("Target", Vector2(8.0f, 2.0f))->get_transform();
        object->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_EQ(PlayedStates(), c.played);
        EXPECT_EQ(MomentLog(), c.moments);
        EXPECT_EQ(PartLogOf("sfx"), c.sounds);
        EXPECT_EQ(hero.hero->HasControl().IsTrue(), !c.frozen);
        EXPECT_EQ(HeroAt().x, 0.0f) << "the level's place until the end";

        // The animation's end puts the hero at the target with control.
        teleport->Finish();
        EXPECT_EQ(std::count(LoggedInfos().begin(), LoggedInfos().end(), std::string(kTeleportLog)), 1);
        EXPECT_TRUE(hero.hero->HasControl().IsTrue());
        EXPECT_EQ(HeroAt().x, 8.0f);
        EXPECT_EQ(HeroAt().y, 2.0f);
        EXPECT_EQ(MomentLog().back(), "overlay hide");
        world->DestroyNow(object);
        LoggedInfos().clear();
    }
}

TEST_F(World_ScriptedMoves, TheTeleportsEndWithoutATargetOnlyHidesTheOverlayAndRunsTheFreezeBesideIt)
{
    QuarnEngine::GameObject* object = world->MakeObject("Teleport", Vector2(0.0f, 0.0f));
    object->SetActive(Bool::From(false));
    TeleportPoint* teleport = object->AddComponent<TeleportPoint>();
    teleport->animator = moments->MakeAnimator("teleport");
    // A freeze that waits for the teleport (its own start would run it).
    HeroFrameFreeze* freeze = object->AddComponent<HeroFrameFreeze>();
    freeze->useOverlay = Bool::From(true);
    freeze->set_enabled(Bool::From(false));
    object->SetActive(Bool::From(true));
    world->Frames(1);
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    hero.hero->get_transform()->set_position(Vector3(3.0f, 0.0f, 0.0f));

    teleport->Finish();
    EXPECT_EQ(HeroAt().x, 3.0f) << "no target: the hero stays";
    // The freeze shows the overlay for its own time and gives control
    // without pointer input; the teleport's own show is taken away after.
    EXPECT_EQ(MomentLog(), (Lines{"overlay show", "overlay show", "overlay hide"}));
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
}

// A boarding platform at x 4 with its parts; five renderers.
struct Platform
{
    BoardingPlatform* platform;
    QuarnEngine::GameObject* prompt;
    QuarnEngine::Transform* mount;
    std::vector<QuarnEngine::SpriteRenderer*> renderers;
};

class World_Boarding : public World_ScriptedMoves
{
protected:
    Platform MakePlatform(bool withHint = true)
    {
        Platform made;
        QuarnEngine::GameObject* object = world->MakeObject("Platform", Vector2(4.0f, 0.0f));
        object->SetActive(Bool::From(false));
        BoardingPlatform* platform = object->AddComponent<BoardingPlatform>();
        platform->approachPoint = world->MakeObject("Approach", Vector2(2.0f, 0.0f), object)->get_transform();
        platform->boardPoint = world->MakeObject("Board", Vector2(3.0f, 1.0f), object)->get_transform();
        made.mount = world->MakeObject("Mount", Vector2(4.0f, 0.5f), object)->get_transform();
        platform->mount = made.mount;
        platform->mountPoint = world->MakeObject("MountPoint", Vector2(5.0f, 0.5f), object)->get_transform();
        made.prompt = world->MakeObject("Prompt", Vector2(4.0f, 2.0f), object);
        made.prompt->SetActive(Bool::From(false));
        platform->prompt = made.prompt;
        if (withHint)
            platform->hint = world->MakeObject("Hint", Vector2(0.0f, 3.0f))->AddComponent<momenttest::TimedEnablerDouble>();
        platform->animator = moments->MakeAnimator("platform");
        platform->renderers = mr::New<System::Collections::Generic::List<QuarnEngine::Renderer*>>();
        for (int i = 0; i < 5; ++i)
        {
            QuarnEngine::SpriteRenderer* renderer =
                world->MakeObject("Part", Vector2(4.0f, 0.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
            renderer->set_sortingOrder(2);
            platform->renderers->Add(renderer);
            made.renderers.push_back(renderer);
        }
        object->SetActive(Bool::From(true));
        made.platform = platform;
        return made;
    }

    RequirementList* MakeList(bool satisfied)
    {
        RequirementList* list = world->MakeObject("List", Vector2(0.0f, 0.0f))->AddComponent<RequirementList>();
        list->entries = mr::New<System::Collections::Generic::List<RequirementEntry*>>();
        if (!satisfied)
        {
            // A level without a record, which no other test gives one (the
            // level state outlives tests): never satisfied.
            RequirementEntry* entry = mr::New<RequirementEntry>();
            entry->levelId = 424242;
            entry->itemIds = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 0));
            list->entries->Add(entry);
        }
        return list;
    }
};

TEST_F(World_Boarding, TheRequirementListDecidesThePromptUnlessThePlatformIsAlwaysAvailable)
{
    const Platform made = MakePlatform();
    world->Frames(1);
    const struct
    {
        bool always, satisfied, available;
    } cases[] = {{false, true, true}, {false, false, false}, {true, false, true}, {true, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.always ? "always" : "by the list") + (c.satisfied ? ", satisfied" : ", unsatisfied"));
        made.platform->alwaysAvailable = Bool::From(c.always);
        made.platform->OnRequirementsChanged(MakeList(c.satisfied));
        EXPECT_EQ(made.platform->available.IsTrue(), c.available);
        made.platform->HidePrompt();
        made.platform->ShowPromptIfAvailable();
        EXPECT_EQ(made.prompt->get_activeSelf().IsTrue(), c.available);
    }
    made.platform->SetPrompt(Bool::From(false));
    EXPECT_FALSE(made.prompt->get_activeSelf().IsTrue());
    // SnapMount puts the mount at its point.
    made.platform->SnapMount();
    EXPECT_EQ(made.mount->get_position().x, 5.0f);
}

TEST_F(World_Boarding, TheSequenceWalksShowsTheHintLiftsTheHeroOverEightTenthsParentsItAndEndsWithItsSoundAndState)
{
    const Platform made = MakePlatform();
    world->Frames(1);
    made.prompt->SetActive(Bool::From(true));
    herotest::PartLog().clear();

    made.platform->Use();
    const int use = world->FrameNumber();
    EXPECT_FALSE(made.prompt->get_activeSelf().IsTrue()) << "the prompt goes first";
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    EXPECT_TRUE(hero.motor->IsWalking().IsTrue() || hero.motor->IsTurning().IsTrue()) << "the walk to the approach point";
    EXPECT_EQ(gameplaytest::HubEvents(), (Lines{"PickupSequenceStarted"}));
    EXPECT_TRUE(MomentLog().empty());

    // Each step's frame after Use: the log entries as they come.
    struct Seen
    {
        int frame;
        std::string what;
    };
    std::vector<Seen> seen;
    size_t moments = 0, parts = 0;
    std::vector<int> idleFrames;
    int parented = -1;
    for (int i = 0; i < 250; ++i)
    {
        world->Frames(1);
        const int at = world->FrameNumber() - use;
        for (; moments < MomentLog().size(); ++moments)
            seen.push_back({at, MomentLog()[moments]});
        for (; parts < herotest::PartLog().size(); ++parts)
            if (herotest::PartLog()[parts].rfind("sprite ", 0) == 0 || herotest::PartLog()[parts].rfind("sfx Pickup", 0) == 0)
                seen.push_back({at, herotest::PartLog()[parts]});
        seen.push_back({at, made.platform->busy.IsTrue() ? "busy" : "idle"});
        if (parented < 0 && hero.hero->get_transform()->GetParent() == made.mount)
            parented = at;
    }
    std::string trace;
    for (const Seen& s : seen)
        if (s.what != "busy" && s.what != "idle")
            trace += std::to_string(s.frame) + " " + s.what + "; ";
    SCOPED_TRACE(trace);
    // The first frame at or after `from` that saw the entry; -1 when none.
    auto frameOf = [&](const std::string& what, int from = 0) {
        for (const Seen& s : seen)
            if (s.what == what && s.frame >= from)
                return s.frame;
        return -1;
    };
    // 0.5 s after Use (a wait ends on the first frame past its time) the
    // hint, whose 1.0 s transition is awaited.
    const int hint = frameOf("hint show Hint");
    EXPECT_NEAR(hint, 25, 1);
    EXPECT_EQ(frameOf("hint wait Hint"), hint);
    // The lift: the walk pose, then the idle pose and the followers 0.4 s in
    // and again at the tween's end, 0.8 s in (the tween's first step is the
    // frame after it starts), which clears busy.
    const int lift = frameOf("sprite walk", hint);
    EXPECT_NEAR(lift - hint, 50, 1);
    EXPECT_EQ(frameOf("busy", lift), lift);
    const int firstIdle = frameOf("sprite idle", lift);
    const int secondIdle = frameOf("sprite idle", firstIdle + 1);
    EXPECT_NEAR(firstIdle - lift, 20, 1) << "0.4 s";
    EXPECT_NEAR(secondIdle - lift, 40, 2) << "0.8 s";
    EXPECT_EQ(frameOf("idle", lift), secondIdle) << "busy until the tween's end";
    // The hint hidden with its layer reset once the wait sees the lift's
    // end, and awaited; 1.0 s later the parent and the orders, 0.8 s later
    // the sound and the end state.
    const int hide = frameOf("hint hide Hint reset");
    EXPECT_NEAR(hide - secondIdle, 0, 1);
    EXPECT_EQ(frameOf("hint wait Hint", hide), hide);
    EXPECT_NEAR(parented - hide, 50, 1);
    EXPECT_NEAR(frameOf("sfx Pickup") - parented, 40, 1);
    EXPECT_NEAR(HeroAt().x, 3.0f, 1e-4f) << "the board point";
    EXPECT_NEAR(HeroAt().y, 1.0f, 1e-4f);
    EXPECT_EQ(PlayedStates(), (Lines{Played("platform", kPickupEndState, -1, -INFINITY)}));
    for (size_t i = 0; i < made.renderers.size(); ++i)
        EXPECT_EQ(made.renderers[i]->get_sortingOrder(), static_cast<int32_t>(11 + i)) << i;
    // The hero stays on the platform without control.
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    EXPECT_EQ(hero.hero->get_transform()->GetParent(), made.mount);
}

TEST_F(World_Boarding, APlatformWithoutItsHintRefusesUseAndLeavesTheHeroItsControl)
{
    const Platform made = MakePlatform(false);
    world->Frames(1);
    made.prompt->SetActive(Bool::From(true));
    made.platform->Use();
    EXPECT_EQ(gameplaytest::LoggedErrors(), (Lines{kBoardingIncompleteText}));
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    EXPECT_TRUE(made.prompt->get_activeSelf().IsTrue());
    world->Frames(60);
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
}
}  // namespace
