// The rising holder on real frames of the gameplay harness: the rise under
// a ceiling box (also below a moved parent, whose space the world height is
// turned into) and without one, untouchable with its hint after 0.1 s while
// it rises, an early release that cancels the hint, a second StopRise that
// does nothing, the bob's glides and rests, and the cancel that fades the
// sprite and destroys the object a second later.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/TouchDragObject.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using piecetest::PieceDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
class Pieces_TouchDragObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        pieces = std::make_unique<PieceDoubles>(*world);
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
    }
    void TearDown() override
    {
        pieces.reset();
        world.reset();
    }

    // A started rising holder at the world point (a 0.8 box on the piece
    // layer with one token), under the parent when one is given, with a
    // hover sprite child at (0, 0.2).
    TouchDragObject* MakeRising(Vector2 at, QuarnEngine::GameObject* parent = nullptr)
    {
        WorldTouchController* holder = pieces->MakeHolder("Rising", at, 1, 0);
        if (parent != nullptr)
            holder->get_transform()->SetParent(parent->get_transform());
        QuarnEngine::GameObject* sprite = world->MakeObject("Hover", Vector2(at.x, at.y + 0.2f), holder->get_gameObject());
        TouchDragObject* rising = holder->get_gameObject()->AddComponent<TouchDragObject>();
        rising->hoverSprite = sprite->AddComponent<QuarnEngine::SpriteRenderer>();
        world->Frames(1);
        return rising;
    }

    static float Alpha(TouchDragObject* rising) { return rising->hoverSprite->get_color().a; }
    static bool Touchable(TouchDragObject* rising)
    {
        return rising->holder->touchTarget->touchEnabled.IsTrue() && rising->holder->GetPieceLockFlags() == 0;
    }

    // Frames until the rise ends (at most `limit`).
    void RiseUntilStopped(TouchDragObject* rising, int limit)
    {
        for (int i = 0; i < limit && rising->rising.IsTrue(); ++i)
            world->Frames(1);
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<PieceDoubles> pieces;
};
}  // namespace

TEST_F(Pieces_TouchDragObject, ItRisesUntouchableUntilItsBoxStopsJustUnderTheCeilingInItsParentsSpace)
{
    world->MakeBox("Ceiling", Vector2(0.0f, 3.0f), Vector2(2.0f, 0.4f), "CeilingLayer");
    const struct
    {
        const char* what;
        bool parented;
    } cases[] = {{"at the scene's root", false}, {"below a parent raised by 1", true}};
    for (const auto& c : cases)
    {
        QuarnEngine::GameObject* parent = c.parented ? world->MakeObject("Parent", Vector2(0.0f, 1.0f)) : nullptr;
        TouchDragObject* rising = MakeRising(Vector2(0.0f, 0.0f), parent);
        rising->StartRise();
        EXPECT_TRUE(rising->rising.IsTrue()) << c.what;
        EXPECT_FALSE(Touchable(rising)) << c.what;
        EXPECT_EQ(rising->holder->GetPieceLockFlags(), 3) << c.what;
        EXPECT_EQ(Alpha(rising), 0.0f) << c.what << ": the sprite fades in from transparent";
        world->Frames(3);
        EXPECT_FALSE(rising->holder->piece->GetHint().IsTrue()) << c.what << ": no hint before 0.1 s";
        world->Frames(4);
        EXPECT_TRUE(rising->holder->piece->GetHint().IsTrue()) << c.what << ": the hint highlight after 0.1 s";
        EXPECT_EQ(rising->holder->piece->spinDirection, 1) << c.what;

        // 2.4 units at 1 unit a second.
        RiseUntilStopped(rising, 200);
        EXPECT_FALSE(rising->rising.IsTrue()) << c.what;
        EXPECT_GE(world->FrameNumber(), 115) << c.what;
        EXPECT_NEAR(rising->get_transform()->get_position().y, 2.4f, 1e-4f) << c.what << ": 3 - (0.4 + 0.8) / 2";
        EXPECT_NEAR(rising->get_transform()->get_localPosition().y, c.parented ? 1.4f : 2.4f, 1e-4f) << c.what;
        EXPECT_TRUE(Touchable(rising)) << c.what;
        EXPECT_TRUE(rising->hovering.IsTrue()) << c.what;
        EXPECT_FALSE(rising->holder->piece->GetHint().IsTrue()) << c.what << ": the hint ends with the rise";
        EXPECT_EQ(Alpha(rising), 1.0f) << c.what;
        world->DestroyNow(c.parented ? static_cast<QuarnEngine::Object*>(parent) : rising->get_gameObject());
    }
}

TEST_F(Pieces_TouchDragObject, WithoutACeilingItStopsAtTheScreensHeightInWorldUnits)
{
    TouchDragObject* rising = MakeRising(Vector2(1.0f, 0.5f));
    EXPECT_FLOAT_EQ(rising->RiseTargetHeight(), gameplaytest::kScreenHeight / 100.0f);
    rising->StartRise();
    RiseUntilStopped(rising, 400);
    EXPECT_FALSE(rising->rising.IsTrue());
    EXPECT_NEAR(rising->get_transform()->get_position().y, 4.8f, 1e-4f);
    EXPECT_NEAR(rising->get_transform()->get_position().x, 1.0f, 1e-6f);
}

TEST_F(Pieces_TouchDragObject, AReleaseBeforeTheHintCancelsItAndASecondStopDoesNothing)
{
    TouchDragObject* rising = MakeRising(Vector2(0.0f, 0.0f));
    rising->StartRise();
    world->Frames(2);
    const float stoppedAt = rising->get_transform()->get_position().y;
    rising->StopRise();
    EXPECT_FALSE(rising->IsInvoking(mr::StringFromUtf8("HintOn")).IsTrue());
    EXPECT_TRUE(Touchable(rising));
    EXPECT_TRUE(rising->hovering.IsTrue());
    world->Frames(20);
    EXPECT_FALSE(rising->holder->piece->GetHint().IsTrue()) << "the hint call never came";
    EXPECT_EQ(rising->get_transform()->get_position().y, stoppedAt) << "the rise tween was stopped";

    rising->holder->SetTouchable(Bool::From(false));
    rising->hovering = Bool::From(false);
    rising->StopRise();
    EXPECT_EQ(rising->holder->GetPieceLockFlags(), 3) << "no second touchable switch";
    EXPECT_FALSE(rising->hovering.IsTrue()) << "no second hover start";
}

TEST_F(Pieces_TouchDragObject, TheSpriteGlidesUpFirstRestsAndThenGlidesDown)
{
    TouchDragObject* rising = MakeRising(Vector2(0.0f, 0.0f));
    const float base = rising->hoverSprite->get_transform()->get_localPosition().y;
    EXPECT_FLOAT_EQ(rising->bobBase.y, base);
    EXPECT_FLOAT_EQ(rising->bobTarget.y, base + 0.04f);
    rising->StartRise();
    rising->StopRise();
    auto spriteY = [&] { return rising->hoverSprite->get_transform()->get_localPosition().y; };

    world->Frames(25);  // 0.5 s: a fifth of the first glide
    EXPECT_NEAR(spriteY(), base + 0.04f * 0.2f, 1e-4f);
    world->Frames(100);  // 2.5 s in: at the top, resting
    EXPECT_NEAR(spriteY(), base + 0.04f, 1e-5f);
    world->Frames(20);  // still resting until 2.9 s
    EXPECT_NEAR(spriteY(), base + 0.04f, 1e-5f);
    world->Frames(130);  // the second glide has ended at the bottom
    EXPECT_NEAR(spriteY(), base - 0.04f, 1e-5f);
    EXPECT_EQ(rising->hoverSprite->get_transform()->get_localPosition().z, rising->get_transform()->get_position().z);
}

TEST_F(Pieces_TouchDragObject, ACancelFadesTheSpriteOutAndDestroysTheObjectASecondLater)
{
    TouchDragObject* rising = MakeRising(Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* object = rising->get_gameObject();
    rising->StartRise();
    world->Frames(30);
    rising->FadeOutAndExpire();
    world->Frames(30);
    EXPECT_EQ(Alpha(rising), 0.0f);
    EXPECT_TRUE(LevelObjectAlive(object));
    EXPECT_TRUE(rising->rising.IsTrue()) << "the rise goes on until the end";
    world->Frames(25);
    EXPECT_FALSE(LevelObjectAlive(object)) << "destroyed 1.0 s after the cancel";
}
