// The hint bubble on real frames of the gameplay harness (0.02 s a frame;
// a 320 x 480 screen, the main camera 50 pixels a unit): the one instance
// from its prefab, the side it opens to at the screen's middle column and
// one pixel right, the sizes from its label's layout, the wait and fade,
// a new ShowAt starting over, the hides, a missing prefab, and the table's
// rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Core/GameServices.h"
#include "Game/Core/Localization.h"
#include "Game/Core/ResourceCache.h"
#include "Game/UI/Bubbles/Testing/BubbleScenes.h"
#include "Runtime/Player/PlayerLoop.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
class GameUI_HintBubble : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        scenes = std::make_unique<bubbletest::BubbleScenes>(*world);
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
    }
    void TearDown() override
    {
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kHintBubblePrefabPath));
        // The instance made from the prefab is not the world's.
        if (HintBubble* made = HintBubble::Current())
            world->DestroyNow(made->get_gameObject());
        gameuitest::GameUiWorldTest::TearDown();
        scenes.reset();
    }
    void UsePrefab(int32_t fontSize = 30, Vector2 labelSize = Vector2(200.0f, 40.0f))
    {
        prefab = scenes->MakeHintPrefab(fontSize, labelSize);
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kHintBubblePrefabPath), prefab);
    }
    HintBubble* ShowActive(const char* text, float x, float y)
    {
        HintBubble::Show(mr::StringFromUtf8(text), Bool::From(false), x, y);
        return HintBubble::Current();
    }
    // Frames as a rendering player runs them: the harness's frames do not
    // render, so each one's end-of-frame calls are run after it here.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            world->Frames(1);
            PlayerRunEndOfFrameCalls(false);
        }
    }
    static float Alpha(HintBubble* bubble) { return bubble->bubbleRoot->get_alpha(); }

    std::unique_ptr<bubbletest::BubbleScenes> scenes;
    qe::GameObject* prefab = nullptr;
};
}  // namespace

TEST_F(GameUI_HintBubble, ItOpensLeftOnlyPastTheMiddleColumnAndSizesItselfToItsLabel)
{
    UsePrefab();
    struct Case
    {
        float x;  // world x; 50 pixels a unit, x 0 on the middle column (160)
        bool opensLeft;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.02f, true}, Case{-1.0f, false}, Case{2.0f, true}})
    {
        SCOPED_TRACE(c.x);
        HintBubble* bubble = ShowActive("Hint", c.x, 1.0f);
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->opensLeft.IsTrue(), c.opensLeft);
        const Vector3 placed = bubble->bubbleRoot->get_transform()->get_position();
        EXPECT_NEAR(placed.x, c.x, 1e-6f) << "placed at once";
        EXPECT_NEAR(placed.y, 1.0f, 1e-6f);
        EXPECT_EQ(Alpha(bubble), 0.0f);
        EXPECT_EQ(bubbletest::Utf8(bubble->label->GetText()), "Hint");
        Frames(1);
        // At the end of the frame: font 30 and a 200 x 40 label give a
        // 260 x 70 background, the label 30 right of it, and 2.6 units of
        // move when it opens left.
        const Vector2 size = bubble->background->GetRectTransform()->get_sizeDelta();
        EXPECT_EQ(size, Vector2(260.0f, 70.0f));
        const Vector3 backAt = bubble->background->get_transform()->get_localPosition();
        EXPECT_EQ(bubble->label->get_transform()->get_localPosition(), backAt + Vector3(30.0f, 0.0f, 0.0f));
        const Vector3 at = bubble->bubbleRoot->get_transform()->get_position();
        EXPECT_NEAR(at.x, c.opensLeft ? c.x - 2.6f : c.x, 1e-5f);
        EXPECT_NEAR(at.y, 1.0f, 1e-6f);
        HintBubble::HideIfShown();
        Frames(15);
    }
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(GameUI_HintBubble, ItFadesInAfterAPauseAndANewShowStartsOver)
{
    UsePrefab(20, Vector2(100.0f, 30.0f));
    HintBubble* bubble = ShowActive("First", -1.0f, 0.0f);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->background->GetRectTransform()->get_sizeDelta(), Vector2(10.0f, 10.0f)) << "laid out at the frame's end";
    Frames(1);
    EXPECT_EQ(bubble->background->GetRectTransform()->get_sizeDelta(), Vector2(140.0f, 50.0f));
    Frames(10);
    EXPECT_EQ(Alpha(bubble), 0.0f) << "0.2 s of pause after the layout";
    Frames(6);
    const float rising = Alpha(bubble);
    EXPECT_GT(rising, 0.0f);
    EXPECT_LT(rising, 1.0f);
    Frames(10);
    EXPECT_EQ(Alpha(bubble), 1.0f);

    // A new show at another point: alpha 0 at once, moved, the sequence again.
    bubble->ShowAt(mr::StringFromUtf8("Second"), 1.0f, 2.0f);
    EXPECT_EQ(Alpha(bubble), 0.0f);
    Frames(5);
    bubble->ShowAt(mr::StringFromUtf8("Third"), -2.0f, 2.0f);
    Frames(11);
    EXPECT_EQ(Alpha(bubble), 0.0f) << "the second show's sequence was stopped";
    Frames(15);
    EXPECT_EQ(Alpha(bubble), 1.0f);
    EXPECT_EQ(bubbletest::Utf8(bubble->label->GetText()), "Third");
    EXPECT_NEAR(bubble->bubbleRoot->get_transform()->get_position().x, -2.0f, 1e-5f) << "opens right there";

    // Hide fades out over 0.2 s; a hide while invisible only stops the
    // sequence.
    bubble->Hide();
    Frames(5);
    EXPECT_GT(Alpha(bubble), 0.0f);
    EXPECT_LT(Alpha(bubble), 1.0f);
    Frames(10);
    EXPECT_EQ(Alpha(bubble), 0.0f);
    bubble->ShowAt(mr::StringFromUtf8("Fourth"), -2.0f, 2.0f);
    Frames(5);
    bubble->Hide();
    Frames(30);
    EXPECT_EQ(Alpha(bubble), 0.0f) << "its pending fade in was stopped";
}

TEST_F(GameUI_HintBubble, OneInstanceIsMadeAndAMissingPrefabLeavesTheRequestUnanswered)
{
    // Before any show there is nothing to hide.
    HintBubble::HideIfShown();
    EXPECT_EQ(HintBubble::Current(), nullptr);
    // Without its prefab the cache logs the path, once a request.
    HintBubble::Show(mr::StringFromUtf8("Nothing"), Bool::From(false), 0.0f, 0.0f);
    EXPECT_EQ(HintBubble::Current(), nullptr);
    ASSERT_EQ(gameplaytest::LoggedErrors().size(), 1u);
    EXPECT_NE(gameplaytest::LoggedErrors()[0].find("ResourceCache: no game object at"), std::string::npos);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());

    UsePrefab();
    HintBubble* first = ShowActive("One", 0.0f, 0.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->get_gameObject(), prefab);
    ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kHintBubblePrefabPath));
    gameplaytest::LoggedErrors().clear();
    HintBubble::Show(mr::StringFromUtf8("Two"), Bool::From(false), 0.5f, 0.0f);
    EXPECT_EQ(HintBubble::Current(), first) << "reused: the prefab is not loaded again";
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    EXPECT_EQ(bubbletest::Utf8(first->label->GetText()), "Two");

    // The table's rows: the text localized when asked, the hide.
    const GameUiServices* ui = GetGameUiServices();
    ASSERT_NE(ui, nullptr);
    ui->showHintBubble(mr::StringFromUtf8("hint_key"), true, 0.0f, 0.0f);
    EXPECT_EQ(bubbletest::Utf8(first->label->GetText()), bubbletest::Utf8(Localization::GetText(mr::StringFromUtf8("hint_key"))));
    ui->showHintBubble(mr::StringFromUtf8("plain"), false, 0.0f, 0.0f);
    EXPECT_EQ(bubbletest::Utf8(first->label->GetText()), "plain");
    Frames(30);
    EXPECT_EQ(Alpha(first), 1.0f);
    ui->hideHintBubble();
    Frames(15);
    EXPECT_EQ(Alpha(first), 0.0f);
}
