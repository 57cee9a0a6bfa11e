// The walk-through panel on real frames of the gameplay harness (0.02 s a frame),
// with a level hero whose sprite form is a recording stand-in: the gate
// walk out and in (start, delay, the tween's path and end, the tint at
// half time and its end, the cover's fades, control, poses, one finish with
// the callback and IntroPanelClosed), a walk that finishes by its tween when
// it does not tint, the walks in place, and the interface table's gate walk
// rows over a gate whose child holds the panel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/UI/Panels/LevelIntroPanel.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
// What the hero's sprite form was told.
struct FormRecord
{
    int32_t walkPoses = 0;
    int32_t idlePoses = 0;
    qe::Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t tints = 0;
};
// A function-local static, because the form callbacks are plain function pointers with no object
// to carry a record. It outlives a single test, so SetUp and each gate case reset it.
FormRecord& Form()
{
    static FormRecord record;
    return record;
}
// The hero's own transform stands for the form. The callbacks below ignore which object they are
// given, so a non-null one is enough.
ManagedObject* FindForm(qe::GameObject* heroObject) { return heroObject->get_transform(); }
void FormPlay(ManagedObject*, int32_t pose)
{
    if (pose == kHeroPoseWalk)
        ++Form().walkPoses;
    else if (pose == kHeroPoseIdle)
        ++Form().idlePoses;
}
// Keeps just the latest tint. The count is what tells a panel that never tinted from one that
// ended on white again.
void FormTint(ManagedObject*, float r, float g, float b, float a)
{
    Form().tint = qe::Color(r, g, b, a);
    ++Form().tints;
}

int& Finished()
{
    static int count = 0;
    return count;
}
void CountFinished() { ++Finished(); }

class GameUI_LevelIntroPanel : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        m_FormsBefore = GetHeroFormServices();
        // The table is a member, not a local, because its address stays registered while the test
        // runs.
        m_Forms = HeroFormServices{};
        m_Forms.findSpriteForm = &FindForm;
        m_Forms.spriteFormPlay = &FormPlay;
        m_Forms.spriteFormSetTint = &FormTint;
        SetHeroFormServices(&m_Forms);
        Form() = FormRecord{};
        Finished() = 0;
        // Closed() depends on this event being recorded; the clear then drops anything heard
        // during the base set-up.
        gameuitest::RecordHubEventTexts({uievent::IntroPanelClosed});
        gameplaytest::HubEvents().clear();
    }
    // The level lets go of the hero before the world is torn down, and the earlier form table
    // comes back last, so a form call made during the teardown still reaches the recorders.
    void TearDown() override
    {
        LevelController::Instance()->SetHero(nullptr);
        gameuitest::GameUiWorldTest::TearDown();
        SetHeroFormServices(m_FormsBefore);
    }

    Hero* MakeHero(Vector2 at)
    {
        qe::GameObject* body = world->MakeBox("Hero", at, Vector2(0.6f, 1.0f), "HeroLayer", "HeroTag");
        // Built inactive so that the motor and the hero are both attached before the object
        // becomes active.
        body->SetActive(Bool::From(false));
        body->AddComponent<HeroMotor>();
        Hero* hero = body->AddComponent<Hero>();
        body->SetActive(Bool::From(true));
        LevelController::Instance()->SetHero(hero);
        world->Frames(1);
        return hero;
    }

    // A gate at the origin whose child at (panelX, 0) holds the panel; its
    // far point at (farX, 0); a cover group when asked.
    LevelIntroPanel* MakeGatePanel(float panelX, float farX, bool cover, bool tint = true)
    {
        gate = world->MakeObject("Gate", Vector2(0.0f, 0.0f));
        qe::GameObject* child = world->MakeObject("WalkPanel", Vector2(panelX, 0.0f), gate);
        LevelIntroPanel* panel = child->AddComponent<LevelIntroPanel>();
        EXPECT_TRUE(panel->tintHero.IsTrue()) << "tints by default";
        panel->tintHero = Bool::From(tint);
        panel->farPoint = world->MakeObject("Far", Vector2(farX, 0.0f))->get_transform();
        if (cover)
        {
            panel->coverGroup = world->MakeObject("Cover", Vector2(0.0f, 0.0f))->AddComponent<qe::CanvasGroup>();
            // Starts at 0 for both directions, so the 1 expected at the start of an arrival can
            // only come from the panel itself.
            panel->coverGroup->set_alpha(0.0f);
        }
        panel->onFinished = mr::DelegateFromStatic<GameAction>(&CountFinished);
        return panel;
    }

    static float X(Hero* hero) { return hero->get_transform()->get_position().x; }
    // Counts the recorded texts that begin with the event's name; rfind from position 0 is a
    // prefix test, so text after the name does not matter.
    static int Closed()
    {
        int count = 0;
        for (const std::string& heard : gameplaytest::HubEvents())
            count += heard.rfind(uievent::IntroPanelClosed, 0) == 0 ? 1 : 0;
        return count;
    }

    qe::GameObject* gate = nullptr;

private:
    const HeroFormServices* m_FormsBefore = nullptr;
    HeroFormServices m_Forms{};
};
}  // namespace

TEST_F(GameUI_LevelIntroPanel, TheGateWalksMoveTintAndCoverTheHeroAndFinishOnce)
{
    // The ends follow from the layout: the hero stands at x = -2, the panel at 1 and the far point
    // at 3. Walking out goes from the hero's place to the far point, -2 to 3; walking in goes from
    // the far point to the panel, 3 to 1. The half-time alpha of an arrival is 0.625, where a
    // straight line from 0 to 1 would give 0.5, so a linear fade fails here.
    const struct
    {
        const char* what;
        bool walkingOut;
        float startX, endX;           // the walk's ends
        int delayFrames;              // frames before the hero moves
        float halfGrey, halfAlpha;    // the tint 0.75 s into the move
        float endGrey, endAlpha;      // the tint left at the end (its last step)
        float coverAtStart, coverAtEnd;
    } cases[] = {
        {"out through the gate", true, -2.0f, 3.0f, 0, 0.4f, 0.625f, 0.0f, 0.0f, 0.0f, 1.0f},
        {"in through the gate", false, 3.0f, 1.0f, 25, 0.6f, 0.625f, 1.0f, 1.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Hero* hero = MakeHero(Vector2(-2.0f, 0.0f));
        LevelIntroPanel* panel = MakeGatePanel(1.0f, 3.0f, true);
        // SetUp runs once for the whole loop, so each case clears the records itself. It does so
        // after MakeHero, whose frame may already have posed the hero.
        Form() = FormRecord{};
        Finished() = 0;
        gameplaytest::HubEvents().clear();

        panel->WalkThroughGate(Bool::From(c.walkingOut));
        EXPECT_FALSE(hero->HasControl().IsTrue());
        EXPECT_FLOAT_EQ(X(hero), c.startX) << "at the start at once";
        EXPECT_FLOAT_EQ(panel->coverGroup->get_alpha(), c.coverAtStart);
        if (!c.walkingOut)
        {
            EXPECT_EQ(Form().tint.a, 0.0f) << "walking in starts unseen";
            EXPECT_EQ(Form().walkPoses, 0) << "the walk shows after the delay";
            // 24 frames are 0.48 s, just short of the 0.5 s delay; the two frames below bring it
            // to 0.52 s, just past it.
            world->Frames(c.delayFrames - 1);
            EXPECT_FLOAT_EQ(X(hero), c.startX) << "still waiting";
            EXPECT_EQ(Form().walkPoses, 0);
            world->Frames(2);
        }
        EXPECT_EQ(Form().walkPoses, 1);
        // 37 frames are 0.74 s, next to the half time of 0.75 s; the 0.03 tolerances below take up
        // the difference.
        world->Frames(37);
        // Checks only that the hero has left one end and not reached the other, which leaves the
        // easing of the path open.
        EXPECT_GT(std::fabs(X(hero) - c.startX), 0.1f) << "on its way";
        EXPECT_GT(std::fabs(X(hero) - c.endX), 0.1f);
        EXPECT_NEAR(Form().tint.r, c.halfGrey, 0.03f);
        EXPECT_NEAR(Form().tint.a, c.halfAlpha, 0.03f);
        EXPECT_EQ(Finished(), 0);
        // Together with the 37 frames this makes 82, or 1.64 s of walking, past the full 1.5 s.
        world->Frames(45);
        EXPECT_FLOAT_EQ(X(hero), c.endX);
        EXPECT_EQ(Finished(), 1) << "the tint's end finishes the walk";
        EXPECT_EQ(Closed(), 1);
        EXPECT_TRUE(hero->HasControl().IsTrue());
        EXPECT_GE(Form().idlePoses, 1);
        EXPECT_NEAR(Form().tint.r, c.endGrey, 0.03f);
        EXPECT_NEAR(Form().tint.a, c.endAlpha, 0.03f);
        EXPECT_FLOAT_EQ(panel->coverGroup->get_alpha(), c.coverAtEnd);
        EXPECT_TRUE(panel->coverGroup->get_gameObject()->get_activeSelf().IsTrue()) << "the cover's object stays";
        // Another 0.8 s gives the move's own end time to come too; it must not report a second
        // finish.
        world->Frames(40);
        EXPECT_EQ(Finished(), 1) << "once";
        EXPECT_EQ(Closed(), 1);
        // The panel goes with its parent gate, and the hero goes too, so the next case starts with
        // a new pair.
        world->DestroyNow(gate);
        world->DestroyNow(hero->get_gameObject());
    }
}

TEST_F(GameUI_LevelIntroPanel, WithoutTintTheTweenFinishesAndTheWalksInPlaceRiseOrSettle)
{
    Hero* hero = MakeHero(Vector2(-2.0f, 0.5f));
    // The far point is at 6 and the panel at 4, so the x of 4 expected below shows that a walk in
    // place heads for the panel and not for the far point.
    LevelIntroPanel* panel = MakeGatePanel(4.0f, 6.0f, false, false);
    panel->WalkInPlace(Bool::From(true));
    EXPECT_EQ(Form().tints, 0) << "no tint";
    // 73 frames are 1.46 s and the four after them reach 1.54 s, which brackets the 1.5 s move
    // from both sides.
    world->Frames(73);
    EXPECT_EQ(Finished(), 0);
    world->Frames(4);
    EXPECT_EQ(Finished(), 1) << "the move's end finishes it";
    EXPECT_EQ(Closed(), 1);
    const Vector3 out = hero->get_transform()->get_position();
    EXPECT_FLOAT_EQ(out.x, 4.0f);
    EXPECT_FLOAT_EQ(out.y, 0.8f) << "0.3 up";
    EXPECT_FLOAT_EQ(out.z, 0.0f);

    // The hero now stands at 0.8, so the settling walk lifts it to 1.1 at once and brings it back
    // to 0.8. The rise before went from 0.5 to 0.8 and stayed there.
    panel->WalkInPlace(Bool::From(false));
    EXPECT_FLOAT_EQ(hero->get_transform()->get_position().y, 1.1f) << "0.3 above where it stands";
    // 105 frames are 2.1 s, enough for the 0.5 s delay and the 1.5 s move of an arrival.
    world->Frames(105);
    EXPECT_FLOAT_EQ(hero->get_transform()->get_position().y, 0.8f) << "down onto its own place";
    EXPECT_FLOAT_EQ(hero->get_transform()->get_position().x, 4.0f);
    EXPECT_EQ(Finished(), 2) << "the callback stays set";
}

TEST_F(GameUI_LevelIntroPanel, TheTablesGateWalkRowsFindPlayAndCallBack)
{
    const GameUiServices& table = GameUiTable();
    ASSERT_NE(table.findGateWalkPanel, nullptr);
    ASSERT_NE(table.playGateWalk, nullptr);
    ASSERT_NE(table.setGateWalkCallback, nullptr);
    Hero* hero = MakeHero(Vector2(-2.0f, 0.0f));
    LevelIntroPanel* panel = MakeGatePanel(1.0f, 3.0f, false);
    // The lookup is given the gate, not the panel's own object. An object without a panel and a
    // null gate both give null.
    EXPECT_EQ(table.findGateWalkPanel(gate), panel) << "among the gate's children";
    EXPECT_EQ(table.findGateWalkPanel(world->MakeObject("Plain", Vector2(0.0f, 0.0f))), nullptr);
    EXPECT_EQ(table.findGateWalkPanel(nullptr), nullptr);

    // MakeGatePanel has already set a callback, so this shows that null clears one.
    table.setGateWalkCallback(panel, nullptr);
    EXPECT_EQ(panel->onFinished, nullptr);
    table.setGateWalkCallback(panel, mr::DelegateFromStatic<GameAction>(&CountFinished));
    table.playGateWalk(panel, true);
    // 80 frames are 1.6 s: walking out has no delay, so this covers the whole 1.5 s move.
    world->Frames(80);
    EXPECT_FLOAT_EQ(X(hero), 3.0f) << "entering walks out to the far point";
    EXPECT_EQ(Finished(), 1);
    table.playGateWalk(panel, false);
    world->Frames(105);
    EXPECT_FLOAT_EQ(X(hero), 1.0f) << "the arrival ends at the panel";
    EXPECT_EQ(Finished(), 2);
    // The row is handed a hero where it expects a panel; the check is that no exception was
    // logged.
    table.playGateWalk(hero, true);  // no panel: nothing
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
