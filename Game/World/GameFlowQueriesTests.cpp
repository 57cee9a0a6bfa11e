// The game flow's 2D collider queries over the player's 2D physics world on
// the gameplay harness: layer masks from the world's layer names, the hero
// found near a point (triggers skipped in the circle), zones tested at a
// point, and the colliders of one layer disabled across the screen.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace
{
// The world's hero look-up: an object whose name starts with "Hero" stands
// in for a hero (the object itself answers).
ManagedObject* QueriesFindHero(QuarnEngine::GameObject* object)
{
    return object != nullptr && mr::StringToUtf8(object->get_name()).rfind("Hero", 0) == 0 ? object : nullptr;
}

class Game_FlowQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        m_World = std::make_unique<gameplaytest::GameplayWorld>();
        m_Previous = GetGameWorldServices();
        m_Table = m_Previous != nullptr ? *m_Previous : GameWorldServices{};
        m_Table.findHero = &QueriesFindHero;
        SetGameWorldServices(&m_Table);
    }
    void TearDown() override
    {
        SetGameWorldServices(m_Previous);
        m_World.reset();
    }

    QuarnEngine::GameObject* Box(const char* name, float x, float y, const char* layerKey, bool trigger = false)
    {
        QuarnEngine::GameObject* object =
            m_World->MakeBox(name, QuarnEngine::Vector2(x, y), QuarnEngine::Vector2(1.0f, 1.0f), layerKey);
        if (trigger)
            object->GetComponent<QuarnEngine::Collider2D>()->set_isTrigger(Bool::From(true));
        return object;
    }

    std::unique_ptr<gameplaytest::GameplayWorld> m_World;
    const GameWorldServices* m_Previous = nullptr;
    GameWorldServices m_Table{};
};

TEST_F(Game_FlowQueries, LayerMasksShiftOneByTheLayerNumberModuloThirtyTwo)
{
    const int32_t hero = gameplaytest::GameplayWorld::LayerOf("HeroLayer");
    ASSERT_GE(hero, 8);
    EXPECT_EQ(GameFlow::LayerMaskOf(kGameHeroLayerName), 1 << hero);
    EXPECT_EQ(GameFlow::LayerMaskOf(kGameZoneLayerName), 1 << gameplaytest::GameplayWorld::LayerOf("CeilingLayer"));
    EXPECT_EQ(GameFlow::LayerMaskOf(kGameColliderLayerName), 1 << gameplaytest::GameplayWorld::LayerOf("TravelBlockLayer"));
    // An unknown name is layer -1: shifted by 31, the sign bit.
    EXPECT_EQ(GameFlow::LayerMaskOf("No Such Layer"), INT32_MIN);
}

TEST_F(Game_FlowQueries, TheHeroInACircleSkipsTriggersAndOtherLayers)
{
    // A trigger carrying the hero, a piece and, off to the side, the hero's body.
    Box("HeroSensor", 0.0f, 0.0f, "HeroLayer", true);
    Box("HeroOnPieceLayer", 0.2f, 0.0f, "PieceLayer");
    QuarnEngine::GameObject* body = Box("HeroBody", 1.0f, 0.0f, "HeroLayer");
    m_World->Frames(1);
    EXPECT_EQ(GameFlow::FindHeroInCircle(0.0f, 0.0f, 2.0f), body);
    EXPECT_EQ(GameFlow::FindHeroInCircle(0.0f, 0.0f, 0.3f), nullptr) << "only the trigger and the piece are that near";
    EXPECT_EQ(GameFlow::FindHeroInCircle(10.0f, 0.0f, 1.0f), nullptr);
    // The point query takes the first hero-layer collider there, trigger or not.
    EXPECT_NE(GameFlow::FindHeroAt(0.0f, 0.0f), nullptr);
    EXPECT_EQ(GameFlow::FindHeroAt(1.2f, 0.0f), body);
    EXPECT_EQ(GameFlow::FindHeroAt(5.0f, 5.0f), nullptr);
    // Without the world's look-up no hero is found.
    SetGameWorldServices(nullptr);
    EXPECT_EQ(GameFlow::FindHeroInCircle(0.0f, 0.0f, 2.0f), nullptr);
}

TEST_F(Game_FlowQueries, ZonesAtAPointAndTheColliderLayerDisabledAcrossTheScreen)
{
    Box("Zone", 3.0f, 3.0f, "CeilingLayer");
    QuarnEngine::GameObject* blockNear = Box("BlockNear", -2.0f, 0.0f, "TravelBlockLayer");
    QuarnEngine::GameObject* blockFar = Box("BlockFar", 300.0f, 400.0f, "TravelBlockLayer");
    QuarnEngine::GameObject* blockOut = Box("BlockOut", 400.0f, 0.0f, "TravelBlockLayer");
    QuarnEngine::GameObject* piece = Box("Piece", -2.0f, 0.0f, "PieceLayer");
    m_World->Frames(1);
    EXPECT_TRUE(GameFlow::HasColliderAt(3.2f, 2.8f).IsTrue());
    EXPECT_FALSE(GameFlow::HasColliderAt(-2.0f, 0.0f).IsTrue()) << "a collider of another layer is no zone";

    // The screen is 320 x 480 pixels: the box runs from (-320, -480) to (320, 480).
    GameFlow::DisableCollidersOnLayer();
    auto enabled = [](QuarnEngine::GameObject* object) {
        return object->GetComponent<QuarnEngine::Collider2D>()->get_enabled().IsTrue();
    };
    EXPECT_FALSE(enabled(blockNear));
    EXPECT_FALSE(enabled(blockFar));
    EXPECT_TRUE(enabled(blockOut));
    EXPECT_TRUE(enabled(piece));
}
}  // namespace
