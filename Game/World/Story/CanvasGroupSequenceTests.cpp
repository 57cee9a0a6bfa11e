// The guide sequence on real frames of the gameplay harness: a guide of
// ids [-1, 5, 7] over the level's hero and two registered holders, its
// selections and releases posted on the hub between frames of the virtual
// clock: the marker at the hero, then at holder 5, the pair (5, 7), the end
// of the guide; a release of anchor A ending the step 0.2 s later (and a
// selection of B before then ending it once); the step sprites' and the two
// canvas groups' fades; and a pair whose object is not registered ending
// the guide with its error.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/CanvasGroupSequence.h"
#include "Game/World/Testing/CanvasGroupDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
const bool s_GuideGroupCallsAdded = gameplaytest::CanvasGroupAlphaCallsReady();

class World_CanvasGroupSequence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_GuideGroupCallsAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        gameplaytest::CanvasGroupAlphas().clear();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        pieces = std::make_unique<piecetest::PieceDoubles>(*world);
        heroes = std::make_unique<herotest::HeroDoubles>(*world, pieces.get());
        herotest::HeroOptions options;
        options.body = false;
        options.rig = false;
        options.at = Vector2(-3.0f, 0.0f);
        hero = heroes->MakeHero(options).hero;
        holder5 = MakeHolder("Holder5", 5, Vector2(1.0f, 0.5f));
        holder7 = MakeHolder("Holder7", 7, Vector2(3.0f, -0.5f));
        world->Frames(1);
        // The hero stands without a body: its motor says so once.
        gameplaytest::LoggedErrors().clear();
    }
    void TearDown() override
    {
        heroes.reset();
        pieces.reset();
        world.reset();
        gameplaytest::CanvasGroupAlphas().clear();
    }

    WorldTouchController* MakeHolder(const char* name, int32_t id, Vector2 at)
    {
        WorldTouchController* holder = pieces->MakeHolder(name, at, 0, 0);
        holder->id = id;
        LevelController::Instance()->RegisterLevelObject(holder);
        return holder;
    }

    // A guide over the ids with a marker and two step sprites (and the two
    // groups when asked), enabled by one frame.
    CanvasGroupSequence* MakeGuide(std::initializer_list<int32_t> guideIds, bool groups = false)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Guide", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        CanvasGroupSequence* made = object->AddComponent<CanvasGroupSequence>();
        made->marker = world->MakeObject("Marker", Vector2(10.0f, 10.0f));
        for (int32_t id : guideIds)
            made->ids->Add(id);
        for (int i = 0; i < 2; ++i)
        {
            QuarnEngine::SpriteRenderer* sprite =
                world->MakeObject(("StepSprite" + std::to_string(i)).c_str(), Vector2(0.0f, 5.0f))->AddComponent<QuarnEngine::SpriteRenderer>();
            made->stepSprites->Add(sprite);
            sprites.push_back(sprite);
        }
        if (groups)
        {
            made->firstGroup = gameplaytest::MakeCanvasGroupDouble(world->MakeObject("FirstText", Vector2(0.0f, 4.0f)), 0.7f);
            made->secondGroup = gameplaytest::MakeCanvasGroupDouble(world->MakeObject("SecondText", Vector2(0.0f, 4.0f)), 0.7f);
        }
        object->SetActive(Bool::From(true));
        world->Frames(1);
        return made;
    }

    static void Select(QuarnEngine::Component* target)
    {
        EventHub::Instance()->SendWithData(WorldEventType("TargetSelected"), target->get_gameObject());
    }
    static void Release(QuarnEngine::Component* target)
    {
        EventHub::Instance()->SendWithData(WorldEventType("TargetDeselected"), target->get_gameObject());
    }

    bool MarkerShown() const { return guide->marker->get_activeSelf().IsTrue(); }
    Vector3 MarkerAt() const { return guide->marker->get_transform()->get_position(); }
    static Vector3 At(QuarnEngine::Component* component) { return component->get_transform()->get_position(); }
    float SpriteAlpha(int index) const { return sprites[index]->get_color().a; }
    static float GroupAlpha(QuarnEngine::CanvasGroup* group) { return gameplaytest::CanvasGroupAlphas()[group]; }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<piecetest::PieceDoubles> pieces;
    std::unique_ptr<herotest::HeroDoubles> heroes;
    Hero* hero = nullptr;
    WorldTouchController* holder5 = nullptr;
    WorldTouchController* holder7 = nullptr;
    CanvasGroupSequence* guide = nullptr;
    std::vector<QuarnEngine::SpriteRenderer*> sprites;
};
}  // namespace

TEST_F(World_CanvasGroupSequence, AGuideOverTheHeroAndTwoHoldersWalksItsPairsAndEnds)
{
    guide = MakeGuide({-1, 5, 7});
    EXPECT_FALSE(MarkerShown()) << "enabling hides the marker";
    EXPECT_EQ(SpriteAlpha(0), 0.0f) << "and the step sprites";

    // Scene wiring begins the guide by name.
    guide->SendMessage(mr::StringFromUtf8("ShowStep"));
    EXPECT_TRUE(MarkerShown());
    EXPECT_EQ(MarkerAt(), At(hero));
    EXPECT_EQ(guide->anchorA, hero->get_gameObject());
    EXPECT_EQ(guide->anchorB, holder5->get_gameObject());
    world->Frames(26);
    EXPECT_EQ(SpriteAlpha(0), 1.0f) << "the first step fades every step sprite in";
    EXPECT_EQ(SpriteAlpha(1), 1.0f);

    // Selecting something else, or B before A, is not A: the marker stays.
    Select(holder7);
    EXPECT_EQ(MarkerAt(), At(hero));
    Select(hero);
    EXPECT_EQ(MarkerAt(), At(holder5)) << "selecting A moves the marker to B";
    world->Frames(3);
    Select(holder5);
    EXPECT_EQ(guide->step, 1) << "selecting B ends the step";
    EXPECT_TRUE(MarkerShown());
    EXPECT_EQ(MarkerAt(), At(holder5)) << "the next pair begins at 5";
    EXPECT_EQ(guide->anchorB, holder7->get_gameObject());
    world->Frames(26);
    EXPECT_EQ(SpriteAlpha(0), 0.0f) << "the finished step's sprite fades out";
    EXPECT_EQ(SpriteAlpha(1), 1.0f);

    Select(holder5);
    EXPECT_EQ(MarkerAt(), At(holder7));
    Select(holder7);
    EXPECT_EQ(guide->step, 2);
    EXPECT_FALSE(MarkerShown()) << "after the last pair the guide shows nothing more";
    EXPECT_EQ(guide->anchorA, nullptr);
    world->Frames(26);
    EXPECT_EQ(SpriteAlpha(1), 0.0f);

    // Nothing answers any more.
    Select(holder5);
    Select(holder7);
    Release(holder5);
    world->Frames(20);
    EXPECT_EQ(guide->step, 2);
    EXPECT_FALSE(MarkerShown());
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_CanvasGroupSequence, ReleasingAEndsTheStepAFifthOfASecondLaterAndOnceOnly)
{
    guide = MakeGuide({-1, 5, 7});
    guide->ShowStep();
    world->Frames(2);
    Release(hero);
    world->Frames(9);
    EXPECT_EQ(guide->step, 0) << "0.18 s after the release";
    EXPECT_EQ(MarkerAt(), At(hero));
    world->Frames(2);
    EXPECT_EQ(guide->step, 1) << "0.22 s after the release";
    EXPECT_EQ(MarkerAt(), At(holder5));

    // A release of A and then a selection of B within the 0.2 s: the
    // selection's hide cancels the pending one, so the step ends once.
    Release(holder5);
    world->Frames(3);
    Select(holder7);
    EXPECT_EQ(guide->step, 2);
    world->Frames(15);
    EXPECT_EQ(guide->step, 2);
    EXPECT_FALSE(guide->IsInvoking(mr::StringFromUtf8("Hide")).IsTrue());
    // Releasing anything but A does nothing.
    guide->OnAnchorLeft(nullptr);
    Release(holder7);
    world->Frames(15);
    EXPECT_EQ(guide->step, 2);
}

TEST_F(World_CanvasGroupSequence, TheTwoGroupsCarryTheFirstStepsHalves)
{
    guide = MakeGuide({-1, 5, 7}, true);
    EXPECT_EQ(GroupAlpha(guide->firstGroup), 0.0f) << "enabling makes both groups transparent";
    EXPECT_EQ(GroupAlpha(guide->secondGroup), 0.0f);
    guide->ShowStep();
    world->Frames(26);
    EXPECT_EQ(GroupAlpha(guide->firstGroup), 1.0f) << "at A the first half fades in";
    EXPECT_EQ(GroupAlpha(guide->secondGroup), 0.0f);
    Select(hero);
    world->Frames(26);
    EXPECT_EQ(GroupAlpha(guide->firstGroup), 0.0f) << "at B the first half goes";
    EXPECT_EQ(GroupAlpha(guide->secondGroup), 1.0f) << "and the second comes";
    Select(holder5);
    world->Frames(26);
    EXPECT_EQ(GroupAlpha(guide->firstGroup), 0.0f) << "later steps leave the first group alone";
    EXPECT_EQ(GroupAlpha(guide->secondGroup), 0.0f) << "the step's end fades the shown second half out";
    Select(holder5);
    world->Frames(26);
    EXPECT_EQ(GroupAlpha(guide->firstGroup), 0.0f);
    EXPECT_EQ(GroupAlpha(guide->secondGroup), 1.0f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_CanvasGroupSequence, APairWhoseObjectIsNotRegisteredEndsTheGuideWithAnError)
{
    struct Case
    {
        std::vector<int32_t> ids;
        int selections;  // selections of the pairs that work before the faulty one
        const char* missing;
    };
    const Case cases[] = {
        {{-1, 5, 9}, 1, "9"},   // the second object of the second pair
        {{-1, 9}, 0, "9"},      // the second object of the first pair
        {{8, 5}, 0, "8"},       // the first object of the first pair
        {{5, -1}, 0, "-1"},     // the hero only as the first of a pair
    };
    for (const Case& c : cases)
    {
        gameplaytest::LoggedErrors().clear();
        QuarnEngine::GameObject* object = world->MakeObject("Guide", Vector2(0.0f, 0.0f));
        guide = object->AddComponent<CanvasGroupSequence>();
        guide->marker = world->MakeObject("Marker", Vector2(10.0f, 10.0f));
        for (int32_t id : c.ids)
            guide->ids->Add(id);
        world->Frames(1);
        guide->ShowStep();
        if (c.selections > 0)
        {
            Select(hero);
            Select(holder5);
        }
        EXPECT_FALSE(MarkerShown()) << c.missing;
        EXPECT_EQ(guide->anchorA, nullptr) << c.missing;
        ASSERT_EQ(gameplaytest::LoggedErrors().size(), 1u) << c.missing;
        EXPECT_EQ(gameplaytest::LoggedErrors()[0], std::string(kGuideMissingObjectError) + c.missing + " of step " +
                                                       std::to_string(c.selections) + " on Guide" + kGuideMissingObjectErrorEnd);
        // Selections change nothing once the guide has ended.
        Select(hero);
        Select(holder5);
        EXPECT_EQ(guide->step, c.selections) << c.missing;
        EXPECT_TRUE(gameplaytest::LoggedExceptions().empty()) << c.missing;
        world->DestroyNow(object);
    }
}
