// The hero mimic and the requirement-driven show on real frames of the
// gameplay harness: the first visit's entrance (control taken, overlay,
// entrance state from its start, sound, the hero glued to the body, the
// cues, Finish and the door's arrival), the later visit's end state, the
// set-up without an animator, and the shown object following its list and
// flag. Animators are MomentDoubles' recorded ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/HeroMimic.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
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

class World_HeroMimic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<HeroDoubles>(*world);
        moments = std::make_unique<MomentDoubles>(*world);
        gravity = std::make_unique<herotest::ZeroGravity>();
        MomentDoubles::KnowStates({kMimicState});
        GameFlow::Settings()->ready = Bool::From(true);
        hero = heroes->MakeHero();
        LevelController::Instance()->SetHero(hero.hero);
        world->RecordHubEvents({"MimicCue", "NextChapter"});
    }
    void TearDown() override
    {
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        gravity.reset();
        moments.reset();
        heroes.reset();
        world.reset();
    }

    // A mimic with a body sprite and a sliding door; its animator is a
    // recorded one unless withAnimator is false.
    HeroMimic* MakeMimic(bool firstVisit, bool withAnimator = true, const char* sound = "MimicIn")
    {
        LevelStateManager::Instance()->firstVisit = Bool::From(firstVisit);
        QuarnEngine::GameObject* object = world->MakeObject("Mimic", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        HeroMimic* mimic = object->AddComponent<HeroMimic>();
        if (withAnimator)
            mimic->animator = moments->MakeAnimator("mimic");
        body = world->MakeObject("Body", Vector2(-3.0f, 0.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
        mimic->body = body;
        mimic->door = world->MakeObject("Door", Vector2(6.0f, 0.0f))->AddComponent<SlidingDoorPair>();
        mimic->entranceSound = mr::StringFromUtf8(sound);
        object->SetActive(Bool::From(true));
        return mimic;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<MomentDoubles> moments;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    HeroParts hero;
    QuarnEngine::SpriteRenderer* body = nullptr;
};

TEST_F(World_HeroMimic, TheFirstVisitPlaysTheEntranceWithTheHeroGluedToTheBodyUntilFinishOpensTheDoor)
{
    HeroMimic* mimic = MakeMimic(true);
    world->Frames(1);
    EXPECT_EQ(body->get_color().a, 0.0f) << "the body sprite is transparent at once";
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    EXPECT_EQ(MomentLog(), (Lines{"overlay show"}));
    EXPECT_EQ(PlayedStates(), (Lines{Played("mimic", kMimicState, -1, 0.0f)}));
    EXPECT_EQ(PartLogOf("sfx"), (Lines{"sfx MimicIn"}));
    EXPECT_TRUE(mimic->following.IsTrue());

    // The animation moves the body; the hero follows it every frame.
    body->get_transform()->set_position(Vector3(2.5f, 1.0f, 0.0f));
    body->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 1.0f));
    world->Frames(1);
    Vector3 at = hero.hero->get_transform()->get_position();
    EXPECT_EQ(at.x, 2.5f);
    EXPECT_EQ(at.y, 1.0f);
    EXPECT_EQ(hero.hero->get_transform()->get_localScale().x, -1.0f);

    // The animation's events.
    mimic->PostMimicCue();
    mimic->PostNextChapter();
    EXPECT_EQ(gameplaytest::HubEvents(), (Lines{"MimicCue", "NextChapter"}));

    // Its last event: the overlay goes, the door plays its arrival (its
    // wings slide apart a second later); the hero's control comes back with
    // the door's walk, not here.
    mimic->Finish();
    EXPECT_EQ(MomentLog(), (Lines{"overlay show", "overlay hide"}));
    EXPECT_FALSE(mimic->following.IsTrue());
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    body->get_transform()->set_position(Vector3(-4.0f, 0.0f, 0.0f));
    world->Frames(49);
    EXPECT_EQ(hero.hero->get_transform()->get_position().x, 2.5f) << "no longer glued";
    EXPECT_EQ(PartLogOf("sfx SlidingDoor").size(), 0u);
    world->Frames(3);
    EXPECT_EQ(PartLogOf("sfx SlidingDoor").size(), 1u);
    // A second Finish without an entrance does nothing.
    mimic->Finish();
    EXPECT_EQ(MomentLog().size(), 2u);
}

TEST_F(World_HeroMimic, ALaterVisitShowsTheEntrancesEndAndLeavesTheHeroAlone)
{
    HeroMimic* mimic = MakeMimic(false);
    world->Frames(1);
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    EXPECT_EQ(PlayedStates(), (Lines{Played("mimic", kMimicState, -1, 1.0f)}));
    EXPECT_TRUE(MomentLog().empty());
    EXPECT_TRUE(PartLogOf("sfx").empty());
    EXPECT_FALSE(mimic->following.IsTrue());
    body->get_transform()->set_position(Vector3(3.0f, 0.0f, 0.0f));
    world->Frames(1);
    EXPECT_EQ(hero.hero->get_transform()->get_position().x, 0.0f);
}

TEST_F(World_HeroMimic, TheEntranceWithoutSoundOrWithoutAnimatorOrDisabledAtStart)
{
    // No sound: the entrance otherwise unchanged.
    HeroMimic* quiet = MakeMimic(true, true, "");
    world->Frames(1);
    EXPECT_TRUE(quiet->following.IsTrue());
    EXPECT_TRUE(PartLogOf("sfx").empty());
    quiet->Finish();
    world->DestroyNow(quiet->get_gameObject());
    hero.hero->SetControl(Bool::From(true));
    MomentLog().clear();
    PlayedStates().clear();

    // No animator on a first visit: nothing would end the entrance, so the
    // hero keeps its control and the overlay stays away.
    HeroMimic* bare = MakeMimic(true, false);
    world->Frames(1);
    EXPECT_EQ(gameplaytest::LoggedErrors(), (Lines{kMimicNoAnimatorText}));
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    EXPECT_TRUE(MomentLog().empty());
    EXPECT_FALSE(bare->following.IsTrue());
    world->DestroyNow(bare->get_gameObject());

    // Disabled at start: only the body is hidden.
    LevelStateManager::Instance()->firstVisit = Bool::From(true);
    QuarnEngine::GameObject* object = world->MakeObject("Off", Vector2(0.0f, 0.0f));
    object->SetActive(Bool::From(false));
    HeroMimic* off = object->AddComponent<HeroMimic>();
    off->enabledAtStart = Bool::From(false);
    off->animator = moments->MakeAnimator("off");
    off->body = world->MakeObject("Body", Vector2(0.0f, 0.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
    object->SetActive(Bool::From(true));
    world->Frames(1);
    EXPECT_EQ(off->body->get_color().a, 0.0f);
    EXPECT_TRUE(PlayedStates().empty());
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
}

TEST_F(World_HeroMimic, TheShownObjectFollowsItsRequirementListAndItsActorFlag)
{
    QuarnEngine::GameObject* object = world->MakeObject("Shower", Vector2(0.0f, 0.0f));
    RequirementShowObject* show = object->AddComponent<RequirementShowObject>();
    QuarnEngine::GameObject* target = world->MakeObject("Target", Vector2(0.0f, 0.0f));
    show->target = target->get_transform();
    world->Frames(1);
    EXPECT_FALSE(target->get_activeSelf().IsTrue()) << "hidden at start";

    // The list beside it announces itself as it is enabled.
    RequirementList* list = object->AddComponent<RequirementList>();
    list->entries = mr::New<System::Collections::Generic::List<RequirementEntry*>>();
    list->Announce();
    EXPECT_TRUE(target->get_activeSelf().IsTrue()) << "an empty list is satisfied";
    RequirementEntry* entry = mr::New<RequirementEntry>();
    // A level no other test gives a record (the level state outlives tests).
    entry->levelId = 424242;
    entry->itemIds = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 0));
    list->entries->Add(entry);
    list->Announce();
    EXPECT_FALSE(target->get_activeSelf().IsTrue()) << "unsatisfied again";

    // The flag beside it, by its message.
    ActorFlag* flag = object->AddComponent<ActorFlag>();
    flag->isSet = Bool::From(true);
    object->SendMessage(mr::StringFromUtf8(WorldMessage("ActorFlagChanged")), flag);
    EXPECT_TRUE(target->get_activeSelf().IsTrue());
    flag->isSet = Bool::From(false);
    object->SendMessage(mr::StringFromUtf8(WorldMessage("ActorFlagChanged")), flag);
    EXPECT_FALSE(target->get_activeSelf().IsTrue());
    // Without an argument nothing changes.
    show->SetShown(Bool::From(true));
    show->OnActorFlagChanged(nullptr);
    show->OnRequirementsChanged(nullptr);
    EXPECT_TRUE(target->get_activeSelf().IsTrue());
}
}  // namespace
