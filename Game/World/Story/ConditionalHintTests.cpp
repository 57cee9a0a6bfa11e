// The conditional hint and the finale button on real frames of the gameplay
// harness: the hint's two states with their animator state and sound, its
// flag's delayed applications (each reads the flag as it runs) while the
// scene is ready and not, the timed enabler's bubble; the finale button's
// objects by the save manager's collected total and its scene change. The
// interface, visuals and animators are MomentDoubles'.
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameFlow.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/Core/SceneLoader.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ConditionalHint.h"
#include "Game/World/Story/FinaleButton.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using herotest::HeroDoubles;
using herotest::PartLogOf;
using momenttest::MomentDoubles;
using momenttest::MomentLog;
using momenttest::Played;
using momenttest::PlayedStates;
using QuarnEngine::Vector2;

namespace
{
typedef std::vector<std::string> Lines;

class World_StoryEnds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<HeroDoubles>(*world);
        moments = std::make_unique<MomentDoubles>(*world);
        MomentDoubles::KnowStates({kHintOnState});
        GameFlow::Settings()->ready = Bool::From(true);
    }
    void TearDown() override
    {
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        GameFlow::Settings()->ready = Bool::From(true);
        moments.reset();
        heroes.reset();
        world.reset();
    }

    struct Hint
    {
        ConditionalHint* hint;
        QuarnEngine::GameObject *on, *off, *bubbleSpot;
        ActorFlag* flag;

        // "on", "off" or "mixed".
        std::string State() const
        {
            const bool a = on->get_activeSelf().IsTrue(), b = off->get_activeSelf().IsTrue(), c = bubbleSpot->get_activeSelf().IsTrue();
            return a && !b && !c ? "on" : !a && b && c ? "off" : "mixed";
        }
        void Flag(bool set) const
        {
            flag->isSet = Bool::From(set);
            hint->get_gameObject()->SendMessage(mr::StringFromUtf8(WorldMessage("ActorFlagChanged")), flag);
        }
    };

    Hint MakeHint(bool startOn)
    {
        Hint made;
        QuarnEngine::GameObject* object = world->MakeObject("Hint", Vector2(0.0f, 0.0f));
        made.hint = object->AddComponent<ConditionalHint>();
        made.hint->animator = moments->MakeAnimator("hint");
        made.hint->startOn = Bool::From(startOn);
        made.on = world->MakeObject("On", Vector2(0.0f, 0.0f));
        made.off = world->MakeObject("Off", Vector2(0.0f, 0.0f));
        made.bubbleSpot = world->MakeObject("Spot", Vector2(0.0f, 0.0f));
        made.hint->onObject = made.on->get_transform();
        made.hint->offObject = made.off->get_transform();
        made.hint->hintObject = made.bubbleSpot->get_transform();
        made.flag = object->AddComponent<ActorFlag>();
        return made;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<MomentDoubles> moments;
};

TEST_F(World_StoryEnds, TheHintStartsInItsStateAndPlaysItsStateAndSoundOnlyWhenSwitchedOn)
{
    const Hint off = MakeHint(false);
    world->Frames(1);
    EXPECT_EQ(off.State(), "off");
    EXPECT_TRUE(PlayedStates().empty());
    EXPECT_TRUE(PartLogOf("sfx").empty());

    const Hint on = MakeHint(true);
    world->Frames(1);
    EXPECT_EQ(on.State(), "on");
    EXPECT_EQ(PlayedStates(), (Lines{Played("hint", kHintOnState, -1, -INFINITY)}));
    EXPECT_EQ(PartLogOf("sfx"), (Lines{"sfx HintOn"}));

    // Switched on during a scene change: the state plays, the sound does not.
    HeroDoubles::SceneReady() = false;
    on.hint->SetState(Bool::From(false));
    on.hint->SetState(Bool::From(true));
    EXPECT_EQ(PlayedStates().size(), 2u);
    EXPECT_EQ(PartLogOf("sfx").size(), 1u);
}

TEST_F(World_StoryEnds, EachFlagChangeAppliesTheFlagAsItStandsWhenItsDelayEnds)
{
    const Hint made = MakeHint(false);
    world->Frames(1);
    // Set at 0, cleared at 0.5 s, set again at 1.6 s: the first delayed
    // application (at 1.5 s) reads the cleared flag, the second (at 2.0 s)
    // the set one.
    made.Flag(true);
    world->Frames(25);
    made.Flag(false);
    EXPECT_EQ(made.State(), "off");
    world->Frames(51);
    EXPECT_EQ(made.State(), "off") << "1.52 s: the first application read a clear flag";
    made.flag->isSet = Bool::From(true);
    world->Frames(20);
    EXPECT_EQ(made.State(), "off") << "1.92 s";
    world->Frames(6);
    EXPECT_EQ(made.State(), "on") << "2.04 s: the second application read a set flag";

    // While the scene is not ready the application comes at once.
    HeroDoubles::SceneReady() = false;
    made.Flag(false);
    world->Frames(1);
    EXPECT_EQ(made.State(), "off");
    // Senders that are no actor flag do nothing.
    made.hint->OnActorFlagChanged(made.on->get_transform());
    made.hint->OnActorFlagChanged(nullptr);
    world->Frames(100);
    EXPECT_EQ(made.State(), "off");
}

TEST_F(World_StoryEnds, ATimedEnablersToggleShowsOrHidesTheBubbleWhileTheHintObjectIsActive)
{
    const Hint made = MakeHint(false);
    world->Frames(1);
    QuarnEngine::GameObject* object = world->MakeObject("Enabler", Vector2(2.5f, -1.0f));
    momenttest::TimedEnablerDouble* enabler = object->AddComponent<momenttest::TimedEnablerDouble>();
    enabler->flag = Bool::From(true);
    made.hint->OnTimedEnablerToggled(enabler);
    enabler->flag = Bool::From(false);
    made.hint->OnTimedEnablerToggled(enabler);
    // Switched on, the hint object is hidden: no bubble.
    made.hint->SetState(Bool::From(true));
    enabler->flag = Bool::From(true);
    made.hint->OnTimedEnablerToggled(enabler);
    // Other senders count for nothing.
    made.hint->OnTimedEnablerToggled(object->get_transform());
    EXPECT_EQ(MomentLog(), (Lines{std::string("bubble show ") + kHintTextKey + " 2.5 -1", "bubble hide"}));
}

TEST_F(World_StoryEnds, TheFinaleButtonShowsTheCompleteObjectOnlyWhenTheSaveHoldsEveryItem)
{
    const struct
    {
        const char* name;
        bool save;
        int32_t best;
        bool complete;
    } cases[] = {
        {"no save loaded", false, 0, false},
        {"items missing", true, 0, false},
        {"every item", true, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MomentLog().clear();
        SaveManager::Instance()->data = nullptr;
        if (c.save)
        {
            ASSERT_NE(moments->NewSave(), nullptr);
            SaveManager::Instance()->GetCurrentGroup()->best = c.best;
        }
        QuarnEngine::GameObject* object = world->MakeObject("Finale", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        FinaleButton* button = object->AddComponent<FinaleButton>();
        QuarnEngine::GameObject* complete = world->MakeObject("Complete", Vector2(0.0f, 0.0f));
        QuarnEngine::GameObject* incomplete = world->MakeObject("Incomplete", Vector2(0.0f, 0.0f));
        button->completeObject = complete->get_transform();
        button->incompleteObject = incomplete->get_transform();
        object->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_EQ(MomentLog(), (Lines{"effects hidden"}));
        EXPECT_EQ(complete->get_activeSelf().IsTrue(), c.complete);
        EXPECT_EQ(incomplete->get_activeSelf().IsTrue(), !c.complete);
    }
}

TEST_F(World_StoryEnds, TheFinaleButtonClicksAndChangesToTheFinaleSceneBehindTheFades)
{
    QuarnEngine::GameObject* object = world->MakeObject("Finale", Vector2(0.0f, 0.0f));
    FinaleButton* button = object->AddComponent<FinaleButton>();
    world->Frames(1);
    // The interface click goes through the game flow's sound hook.
    auto* soundBefore = GetGameUiSoundPlayer();
    SetGameUiSoundPlayer([](ManagedString* name) { herotest::PartLog().push_back("sfx " + mr::StringToUtf8(name)); });
    button->GoToFinaleScene();
    SetGameUiSoundPlayer(soundBefore);
    EXPECT_EQ(PartLogOf("sfx"), (Lines{std::string("sfx ") + kGameUiSoundName}));
    EXPECT_FALSE(GameFlow::Settings()->IsFirstScene().IsTrue()) << "a scene change runs";
    SceneLoader* loader = SceneLoader::Instance();
    ASSERT_NE(loader, nullptr);
    ASSERT_NE(loader->pendingScene, nullptr);
    EXPECT_EQ(mr::StringToUtf8(loader->pendingScene), kFinaleSceneName);
    // The change is not played out here.
    world->DestroyNow(loader->get_gameObject());
}
}  // namespace
