// The flock and the drift on real frames of the gameplay harness, with the
// engine's random generator seeded: the clones as start-up places them, a
// flee step that takes only the unflipped clones near the hero, the flights
// ending in the pool, no returns while fleeing and one return per 20 frames
// after; the drift's wait, its 0.6 units in 6 s with a still frame at each
// end, and its local z kept under a parent. The hero comes from a double of
// the gameplay world's table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SpriteFlock.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::SpriteRenderer;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
const bool s_FlockClassesAdded = (RegisterGameBehaviours(), RegisterGameVisuals(), true);

ManagedObject*& FlockTestHero()
{
    static ManagedObject* hero = nullptr;
    return hero;
}
ManagedObject* FlockTestGetHero() { return FlockTestHero(); }

class Visuals_SpriteFlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_FlockClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->SeedRandom(7);
        previous = GetGameWorldServices();
        table = previous != nullptr ? *previous : GameWorldServices{};
        table.getHero = &FlockTestGetHero;
        SetGameWorldServices(&table);
        FlockTestHero() = nullptr;
    }
    void TearDown() override
    {
        FlockTestHero() = nullptr;
        SetGameWorldServices(previous);
        world.reset();
    }

    // The flock's template at (2, 1) under a parent, and the flock beside it.
    SpriteFlipWander* MakeFlock()
    {
        QuarnEngine::GameObject* parent = world->MakeObject("Trees", Vector2(1.0f, 0.5f));
        QuarnEngine::GameObject* bird = world->MakeObject("Bird", Vector2(2.0f, 1.0f), parent);
        templateSprite = bird->AddComponent<SpriteRenderer>();
        SpriteFlipWander* wander = world->MakeObject("Flock", Vector2(0.0f, 0.0f))->AddComponent<SpriteFlipWander>();
        wander->templateSprite = templateSprite;
        return wander;
    }

    void PlaceHero(float x)
    {
        QuarnEngine::GameObject* hero = world->MakeObject("Hero", Vector2(x, 1.0f));
        FlockTestHero() = hero->get_transform();
    }

    static std::vector<SpriteRenderer*> Clones(SpriteFlipWander* wander)
    {
        std::vector<SpriteRenderer*> clones;
        for (int32_t i = 0; i < wander->flock->get_Count(); ++i)
            clones.push_back(wander->flock->get_Item(i));
        return clones;
    }

    std::unique_ptr<GameplayWorld> world;
    const GameWorldServices* previous = nullptr;
    GameWorldServices table{};
    SpriteRenderer* templateSprite = nullptr;
};
}  // namespace

TEST_F(Visuals_SpriteFlock, StartUpClonesTwentyBirdsNearTheTemplateUnderItsParent)
{
    SpriteFlipWander* wander = MakeFlock();
    world->Frames(1);
    const std::vector<SpriteRenderer*> clones = Clones(wander);
    ASSERT_EQ(clones.size(), 20u);
    std::set<float> xs;
    for (SpriteRenderer* clone : clones)
    {
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone, templateSprite);
        QuarnEngine::Transform* transform = clone->get_transform();
        EXPECT_EQ(transform->GetParent(), templateSprite->get_transform()->GetParent());
        const Vector3 at = transform->get_position();
        EXPECT_GE(at.x, 1.0f - 1e-5f);
        EXPECT_LE(at.x, 3.0f + 1e-5f);
        EXPECT_GE(at.y, 1.0f - 1e-5f);
        EXPECT_LE(at.y, 1.15f + 1e-5f);
        const Vector3 scale = transform->get_localScale();
        EXPECT_EQ(scale.x, scale.y);
        EXPECT_GE(scale.x, 0.5f);
        EXPECT_LE(scale.x, 1.0f);
        EXPECT_EQ(scale.z, 1.0f);
        EXPECT_FALSE(clone->get_flipX().IsTrue());
        xs.insert(at.x);
    }
    EXPECT_GT(xs.size(), 15u) << "spread at random";
    EXPECT_EQ(wander->pool->get_Count(), 0);
    // Not fleeing with an empty pool: the frames do nothing.
    world->Frames(40);
    EXPECT_EQ(wander->pool->get_Count(), 0);
}

TEST_F(Visuals_SpriteFlock, AFleeTakesTheUnflippedBirdsNearTheHeroAwayAndTheyComeBackOneByOneAfter)
{
    SpriteFlipWander* wander = MakeFlock();
    world->Frames(1);
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { wander->StartFlee(); })), "NullReferenceException")
        << "no hero";
    PlaceHero(2.2f);
    wander->StartFlee();
    EXPECT_TRUE(wander->fleeing.IsTrue());
    EXPECT_FALSE(wander->fleeRight.IsTrue()) << "the hero stands right of the template: away to the left";
    const std::vector<SpriteRenderer*> clones = Clones(wander);
    std::vector<Vector3> starts;
    std::set<SpriteRenderer*> near;
    for (SpriteRenderer* clone : clones)
    {
        starts.push_back(clone->get_transform()->get_position());
        if (std::fabs(2.2f - starts.back().x) <= 0.5f)
            near.insert(clone);
    }
    ASSERT_FALSE(near.empty());
    ASSERT_LT(near.size(), clones.size());
    // One flee step within 20 frames; two more after it find nothing new.
    world->Frames(60);
    for (SpriteRenderer* clone : clones)
    {
        const bool fled = near.count(clone) != 0;
        EXPECT_EQ(clone->get_flipX().IsTrue(), fled);
        const int32_t tweens = clone->get_gameObject()->GetComponents<TweenEngine>()->length;
        EXPECT_EQ(tweens, fled ? 1 : 0) << "a flipped bird is not sent again";
    }
    // The flights end in the pool after 5 s and their delay; the birds faded out.
    world->Frames(230);
    EXPECT_EQ(wander->pool->get_Count(), static_cast<int32_t>(near.size()));
    for (size_t i = 0; i < clones.size(); ++i)
    {
        if (near.count(clones[i]) == 0)
            continue;
        const Vector3 at = clones[i]->get_transform()->get_position();
        EXPECT_GE(at.x - starts[i].x, -1.4f - 1e-4f);
        EXPECT_LE(at.x - starts[i].x, -0.6f + 1e-4f);
        EXPECT_GE(at.y - starts[i].y, 1.4f - 1e-4f);
        EXPECT_LE(at.y - starts[i].y, 2.2f + 1e-4f);
        EXPECT_EQ(clones[i]->get_color().a, 0.0f);
    }
    // None comes back while the flock flees.
    world->Frames(60);
    EXPECT_EQ(wander->pool->get_Count(), static_cast<int32_t>(near.size()));

    // Then one every 20 frames, near the template, fading in.
    wander->StopFlee();
    const int32_t pooled = wander->pool->get_Count();
    world->Frames(20);
    ASSERT_EQ(wander->pool->get_Count(), pooled - 1);
    SpriteRenderer* back = nullptr;
    for (SpriteRenderer* clone : near)
        back = clone->get_flipX().IsTrue() ? back : clone;
    ASSERT_NE(back, nullptr);
    const Vector3 home = back->get_transform()->get_position();
    EXPECT_GE(home.x, 1.0f - 1e-5f);
    EXPECT_LE(home.x, 3.0f + 1e-5f);
    EXPECT_GE(home.y, 1.0f - 1e-5f);
    EXPECT_LE(home.y, 1.15f + 1e-5f);
    world->Frames(60);
    EXPECT_EQ(back->get_color().a, 1.0f);
    EXPECT_EQ(wander->pool->get_Count(), std::max(0, pooled - 4));
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_SpriteFlock, TheDriftWaitsThenMovesSixTenthsInSixSecondsRestingAFrameAtEachEndKeepingItsZ)
{
    QuarnEngine::GameObject* parent = world->MakeObject("Layer", Vector2(0.0f, 0.0f));
    parent->get_transform()->set_position(Vector3(0.0f, 0.0f, 3.0f));
    QuarnEngine::GameObject* object = world->MakeObject("Leaf", Vector2(0.0f, 0.0f), parent);
    object->get_transform()->set_localPosition(Vector3(1.0f, 2.0f, 0.5f));
    RandomDrift* drift = object->AddComponent<RandomDrift>();
    EXPECT_FLOAT_EQ(drift->range, 0.3f);
    EXPECT_FLOAT_EQ(drift->duration, 6.0f);
    world->Frames(1);
    EXPECT_FLOAT_EQ(drift->pointA.y, 2.3f);
    EXPECT_FLOAT_EQ(drift->pointB.y, 1.7f);
    const float startY = object->get_transform()->get_localPosition().y;
    EXPECT_TRUE(startY == drift->pointA.y || startY == drift->pointB.y);
    EXPECT_EQ(drift->towardA.IsTrue(), startY == drift->pointB.y);

    std::vector<float> ys;
    int32_t waited = 0;
    for (int32_t frame = 0; frame < 1300; ++frame)
    {
        world->Frames(1);
        const Vector3 local = object->get_transform()->get_localPosition();
        ASSERT_EQ(local.z, 0.5f) << "the local z stays, frame " << frame;
        ASSERT_EQ(local.x, 1.0f);
        ASSERT_EQ(object->get_transform()->get_position().z, 3.5f);
        if (!drift->running.IsTrue())
            ++waited;
        ys.push_back(local.y);
    }
    EXPECT_LE(waited, 301) << "the start waits at most the duration";
    // The legs: from one end to the other in 6 s (300 frames of 0.02 s),
    // and at each end a frame that does not move.
    std::vector<size_t> arrivals;
    for (size_t i = 1; i < ys.size(); ++i)
        if (ys[i] != ys[i - 1] && (ys[i] == drift->pointA.y || ys[i] == drift->pointB.y))
            arrivals.push_back(i);
    ASSERT_GE(arrivals.size(), 2u);
    for (size_t k = 1; k < arrivals.size(); ++k)
    {
        const size_t leg = arrivals[k] - arrivals[k - 1];
        EXPECT_GE(leg, 300u);
        EXPECT_LE(leg, 303u);
        EXPECT_EQ(ys[arrivals[k]] == ys[arrivals[k - 1]], false) << "the legs alternate";
        EXPECT_EQ(ys[arrivals[k] + 1], ys[arrivals[k]]) << "a still frame at the end";
    }
    float lowest = ys[0], highest = ys[0];
    for (float y : ys)
    {
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    EXPECT_NEAR(highest - lowest, 0.6f, 1e-5f);
}
