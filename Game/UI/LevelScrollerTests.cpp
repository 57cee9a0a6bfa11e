// The level scroller and the pulse marker on real frames of the gameplay
// harness: the rise time by the level's group, the rise with its events and
// the refused second rise, the dip and its riders, the snap (from a solved
// record at start and by event) with its end-of-frame event, the rider
// type rule, the table's scroller rows; the marker's delayed pulse, its
// approach without overshoot, and the cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/UI/LevelScroller.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
// The test that needs a solved level adds a record under this id, and TearDown takes it out again.
constexpr int32_t kSolvedLevel = 9901;

// The tests check results straight after this call, without a frame in between, so they rely on
// the hub delivering at once.
void ScrollerSend(const char* type, ManagedObject* data = nullptr)
{
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(type), data);
}

template<class T>
ManagedObject* ScrollerBox(T value)
{
    // The dip handler wants the float class, so its tests pass 1.5f and not 1.5.
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// Frames for a move of the seconds, and two more for its completion.
int FramesFor(float seconds) { return static_cast<int>(seconds / 0.02f + 0.5f) + 2; }

class GameUI_LevelScroller : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        gameuitest::RecordHubEventTexts({uievent::ScrollerMoveStarted, uievent::ScrollerRaised, uievent::ScrollerDipEnded,
                                         uievent::ScrollerSnapped});
        // Cleared once recording is on, so each test counts events from zero.
        gameplaytest::HubEvents().clear();
        // The level state is a shared instance and the tests change its group, so the old value is
        // kept for TearDown.
        m_Group = LevelStateManager::Instance()->GetCurrentMusicGroup();
    }
    void TearDown() override
    {
        LevelStateManager::Instance()->SetCurrentGroup(m_Group);
        LevelStateManager::Instance()->levelRecords->Remove(kSolvedLevel);
        gameuitest::GameUiWorldTest::TearDown();
    }

    // A scroller at (0, 1) rising 2 units, started by a frame.
    LevelScroller* MakeScroller(int32_t levelId = 0)
    {
        // The fields are filled in before the first frame because Start runs in that frame and
        // reads the level id then. With y 1 and a rise of 2, the raised position is y 3.
        qe::GameObject* object = world->MakeObject("Scroller", Vector2(0.0f, 1.0f));
        LevelScroller* scroller = object->AddComponent<LevelScroller>();
        scroller->riseDistance = 2.0f;
        scroller->levelId = levelId;
        world->Frames(1);
        return scroller;
    }
    // Takes any component, so the same helper reads scrollers and rider transforms.
    static float Y(qe::Component* component) { return component->get_transform()->get_localPosition().y; }

private:
    int32_t m_Group = 0;
};

// Adds nothing to the base fixture: the marker tests read the marker's fields and not recorded
// events.
class GameUI_HudMarker : public gameuitest::GameUiWorldTest
{
};
}  // namespace

TEST_F(GameUI_LevelScroller, TheRiseTakesTheTimeOfTheLevelsGroupAndOnlyOnce)
{
    struct Case
    {
        int32_t group;
        float seconds;
    };
    // The groups sit on both sides of each limit: 3 and 4 around the first, 6 and 7 around the
    // second.
    for (const Case& c : {Case{3, 4.5f}, Case{4, 3.5f}, Case{6, 3.5f}, Case{7, 3.0f}})
    {
        LevelStateManager::Instance()->SetCurrentGroup(c.group);
        gameplaytest::HubEvents().clear();
        LevelScroller* scroller = MakeScroller();
        EXPECT_EQ(LevelScroller::GetInstance(), scroller) << c.group;
        ScrollerSend(uievent::LevelCompleted);
        EXPECT_FLOAT_EQ(scroller->GetMoveTime(), c.seconds) << c.group;
        EXPECT_TRUE(LevelScroller::IsMoving().IsTrue()) << c.group;
        EXPECT_TRUE(GetGameUiServices()->levelScrolling()) << c.group;
        ASSERT_EQ(gameplaytest::HubEvents().size(), 1u) << c.group;
        // rfind with position 0 is a prefix test. The recorded text goes on after the colon with
        // the event's data, which is not compared.
        EXPECT_EQ(gameplaytest::HubEvents()[0].rfind(std::string(uievent::ScrollerMoveStarted) + ":", 0), 0u) << c.group;
        // For 4.5 s FramesFor gives 225 + 2 = 227 frames, so this stops after 223, or 4.46 s, with
        // the move still running.
        world->Frames(FramesFor(c.seconds) - 4);
        EXPECT_TRUE(LevelScroller::IsMoving().IsTrue()) << c.group << ": still moving just before its time";
        // The last four frames reach the end of the move and leave room for its completion call.
        world->Frames(4);
        EXPECT_FALSE(LevelScroller::IsMoving().IsTrue()) << c.group;
        EXPECT_FALSE(GetGameUiServices()->levelScrolling()) << c.group;
        EXPECT_FLOAT_EQ(Y(scroller), 3.0f) << c.group;
        EXPECT_TRUE(scroller->IsRaised().IsTrue()) << c.group;
        ASSERT_EQ(gameplaytest::HubEvents().size(), 2u) << c.group;
        EXPECT_EQ(gameplaytest::HubEvents()[1], uievent::ScrollerRaised) << c.group;

        // A second solve does nothing.
        ScrollerSend(uievent::LevelCompleted);
        EXPECT_FALSE(LevelScroller::IsMoving().IsTrue()) << c.group;
        // Neither a start nor an end event was added, so the refused solve began no move at all.
        EXPECT_EQ(gameplaytest::HubEvents().size(), 2u) << c.group;
        // Each case makes its own scroller. An old one left alive would still hear the next
        // LevelCompleted and add its own events.
        world->DestroyNow(scroller->get_gameObject());
        EXPECT_EQ(LevelScroller::GetInstance(), nullptr) << "destroying clears the current one";
    }
}

TEST_F(GameUI_LevelScroller, ADipDropsAtOnceAndRecoversInTwoSecondsWithItsRidersOnlyTweenedUp)
{
    // Group 8 would give a rise 3.0 s, so the 2.0 s checked below shows that a dip does not look
    // at the group.
    LevelStateManager::Instance()->SetCurrentGroup(8);
    LevelScroller* scroller = MakeScroller();
    qe::GameObject* rider = world->MakeObject("Rider", Vector2(5.0f, 0.5f));
    qe::GameObject* leaver = world->MakeObject("Leaver", Vector2(6.0f, 0.5f));
    ScrollerSend(uievent::ScrollerAddRider, rider->get_transform());
    ScrollerSend(uievent::ScrollerAddRider, leaver->get_transform());
    // Null data is accepted and ignored, so it must not show up in the count below.
    ScrollerSend(uievent::ScrollerAddRider, nullptr);
    ScrollerSend(uievent::ScrollerRemoveRider, leaver->get_transform());
    ASSERT_NE(scroller->riders, nullptr);
    EXPECT_EQ(scroller->riders->get_Count(), 1);

    ScrollerSend(uievent::ScrollerDip, ScrollerBox(1.5f));
    // 1 - 1.5 = -0.5, before any frame has run.
    EXPECT_FLOAT_EQ(Y(scroller), -0.5f) << "down at once";
    EXPECT_FLOAT_EQ(Y(rider->get_transform()), 0.5f) << "riders do not drop";
    EXPECT_FLOAT_EQ(scroller->GetMoveTime(), 2.0f) << "whatever the group";
    EXPECT_FALSE(scroller->rising.IsTrue());
    // 2.0 s is 100 frames, and two more for the completion.
    world->Frames(FramesFor(2.0f));
    EXPECT_FLOAT_EQ(Y(scroller), 1.0f);
    // The rider never dropped, so it ends 1.5 above its start: 0.5 + 1.5 = 2. The removed one
    // stays at 0.5.
    EXPECT_FLOAT_EQ(Y(rider->get_transform()), 2.0f);
    EXPECT_FLOAT_EQ(Y(leaver->get_transform()), 0.5f);
    EXPECT_FALSE(scroller->IsRaised().IsTrue()) << "a dip is no rise";
    // One event for the start of the move and one for the end of the recovery.
    ASSERT_EQ(gameplaytest::HubEvents().size(), 2u);
    EXPECT_EQ(gameplaytest::HubEvents()[1], uievent::ScrollerDipEnded);

    // Rider data that is no Transform raises the cast error.
    for (const char* type : {uievent::ScrollerAddRider, uievent::ScrollerRemoveRider})
    {
        // The data is the rider's GameObject, not its Transform. The handler is called directly,
        // so the exception reaches the check here.
        GameEvent* event = GameEvent::New(mr::StringFromUtf8(type), rider, nullptr);
        EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { LevelScroller::HandleEvent(scroller, event); })), "InvalidCastException")
            << type;
    }
    // The cast fails before the list is touched, so the one rider is still there.
    EXPECT_EQ(scroller->riders->get_Count(), 1);
}

TEST_F(GameUI_LevelScroller, ASolvedLevelStartsSnappedAndTheSnapIsPostedAtTheFramesEnd)
{
    LevelRecord* record = LevelRecord::New(kSolvedLevel);
    record->doneFlag = Bool::From(true);
    // The record has to be in place before the first frame, when Start looks it up.
    LevelStateManager::Instance()->levelRecords->set_Item(kSolvedLevel, record);
    qe::GameObject* object = world->MakeObject("Scroller", Vector2(0.0f, 1.0f));
    LevelScroller* scroller = object->AddComponent<LevelScroller>();
    scroller->riseDistance = 2.0f;
    scroller->levelId = kSolvedLevel;
    world->Frames(1);
    EXPECT_TRUE(scroller->IsRaised().IsTrue());
    EXPECT_FLOAT_EQ(Y(scroller), 3.0f);
    // A snap sets the position directly and does not count as a move.
    EXPECT_FALSE(LevelScroller::IsMoving().IsTrue());
    // The harness's frames do not render, so their end-of-frame calls are
    // run here as a rendering frame runs them.
    EXPECT_TRUE(gameplaytest::HubEvents().empty()) << "not before the frame's end";
    PlayerRunEndOfFrameCalls(false);
    ASSERT_EQ(gameplaytest::HubEvents().size(), 1u) << "posted at the frame's end";
    EXPECT_EQ(gameplaytest::HubEvents()[0].rfind(std::string(uievent::ScrollerSnapped) + ":", 0), 0u);
    ScrollerSend(uievent::LevelCompleted);
    EXPECT_FALSE(LevelScroller::IsMoving().IsTrue()) << "already solved";

    // A snap by event also takes the riders up from where they are.
    gameplaytest::HubEvents().clear();
    qe::GameObject* rider = world->MakeObject("Rider", Vector2(5.0f, 0.5f));
    ScrollerSend(uievent::ScrollerAddRider, rider->get_transform());
    // Moved away on purpose: the snap must go to rest 1 + rise 2 = 3, not 7 + 2 = 9.
    scroller->get_transform()->set_localPosition(Vector3(0.0f, 7.0f, 0.0f));
    ScrollerSend(uievent::ScrollerSnapToEnd);
    EXPECT_FLOAT_EQ(Y(scroller), 3.0f) << "rest plus rise";
    // The rider has no stored rest, so it is lifted from where it is: 0.5 + 2 = 2.5.
    EXPECT_FLOAT_EQ(Y(rider->get_transform()), 2.5f);
    EXPECT_TRUE(gameplaytest::HubEvents().empty()) << "not before the frame's end";
    PlayerRunEndOfFrameCalls(false);
    EXPECT_EQ(gameplaytest::HubEvents().size(), 1u);
    // The routine ended with its post, so another end of frame adds nothing.
    PlayerRunEndOfFrameCalls(false);
    EXPECT_EQ(gameplaytest::HubEvents().size(), 1u) << "once";

    // A scroller of an unsolved level starts at rest.
    LevelScroller* unsolved = MakeScroller(kSolvedLevel + 1);
    EXPECT_FALSE(unsolved->IsRaised().IsTrue());
    EXPECT_FLOAT_EQ(Y(unsolved), 1.0f);
}

TEST_F(GameUI_LevelScroller, TheTableReadsTheScrollerAndAppliesTheArrivalFlag)
{
    const GameUiServices* ui = GetGameUiServices();
    LevelScroller* scroller = MakeScroller();
    // The duration starts at -1 so that the 0 expected below can only have been written by the
    // call.
    float step = 0.0f, duration = -1.0f;
    ASSERT_TRUE(ui->readScroller(scroller, &step, &duration));
    EXPECT_FLOAT_EQ(step, 2.0f);
    // No move has been started yet, so there is no move time to report.
    EXPECT_FLOAT_EQ(duration, 0.0f);
    // The read takes the scroller component itself and refuses its GameObject, while the arrival
    // call below takes the GameObject.
    EXPECT_FALSE(ui->readScroller(scroller->get_gameObject(), &step, &duration));
    EXPECT_FALSE(ui->scrollerApplyRelay(world->MakeObject("Plain", Vector2(0.0f, 0.0f)), true));
    // False is applied successfully but only clears the flag, so y stays at 1.
    EXPECT_TRUE(ui->scrollerApplyRelay(scroller->get_gameObject(), false));
    EXPECT_FALSE(scroller->IsRaised().IsTrue());
    EXPECT_FLOAT_EQ(Y(scroller), 1.0f);
    EXPECT_TRUE(ui->scrollerApplyRelay(scroller->get_gameObject(), true));
    EXPECT_TRUE(scroller->IsRaised().IsTrue());
    // True snaps at once, without a tween or a frame: 1 + 2 = 3.
    EXPECT_FLOAT_EQ(Y(scroller), 3.0f);
}

TEST_F(GameUI_HudMarker, APulseGrowsHalfASecondLaterWithoutOvershootAndShrinksBack)
{
    qe::GameObject* object = world->MakeObject("Marker", Vector2(0.0f, 0.0f));
    HudMarker* marker = object->AddComponent<HudMarker>();
    world->Frames(1);
    EXPECT_FLOAT_EQ(marker->currentScale, 100.0f);
    EXPECT_FLOAT_EQ(marker->targetScale, 100.0f);
    ScrollerSend(uievent::MarkerPulseOn);
    // 24 frames of 0.02 s make 0.48 s, just short of the delay; two more make 0.52 s.
    world->Frames(24);
    EXPECT_FLOAT_EQ(marker->targetScale, 100.0f) << "not before 0.5 s";
    world->Frames(2);
    EXPECT_FLOAT_EQ(marker->targetScale, 105.0f);
    float last = marker->currentScale;
    bool reached = false;
    // A frame closes 4 per cent of the gap, so going from 5 to below 1e-4 takes about 265 frames.
    // The 600 is only a limit that keeps a stuck marker from looping forever.
    for (int frame = 0; frame < 600 && !reached; ++frame)
    {
        world->Frames(1);
        // The scale may only rise, and may not pass the peak on the way.
        EXPECT_GE(marker->currentScale, last);
        EXPECT_LE(marker->currentScale, 105.0f);
        last = marker->currentScale;
        reached = marker->currentScale == 105.0f;
    }
    EXPECT_TRUE(reached) << "snaps once within 1e-4";
    EXPECT_FLOAT_EQ(object->get_transform()->get_localScale().x, 1.05f);

    ScrollerSend(uievent::MarkerPulseOff);
    EXPECT_FLOAT_EQ(marker->targetScale, 100.0f);
    // Shrinking runs at half the growing rate, 2 per cent of the gap a frame, and needs a little
    // over 500 frames.
    world->Frames(600);
    // Compared exactly, because the approach must end on the target value itself and not merely
    // near it.
    EXPECT_EQ(marker->currentScale, 100.0f);
    EXPECT_FLOAT_EQ(object->get_transform()->get_localScale().y, 1.0f);
}

TEST_F(GameUI_HudMarker, AnOffBeforeTheDelayCancelsThePulse)
{
    qe::GameObject* object = world->MakeObject("Marker", Vector2(0.0f, 0.0f));
    HudMarker* marker = object->AddComponent<HudMarker>();
    world->Frames(1);
    ScrollerSend(uievent::MarkerPulseOn);
    // 10 frames are 0.2 s, so the pulse is still waiting when the off arrives.
    world->Frames(10);
    ScrollerSend(uievent::MarkerPulseOff);
    // Together with the first 10 frames this is 1.0 s, well past the time at which the pulse would
    // have begun.
    world->Frames(40);
    EXPECT_FLOAT_EQ(marker->targetScale, 100.0f);
    EXPECT_FLOAT_EQ(marker->currentScale, 100.0f);
    // Disabled, it no longer listens.
    marker->set_enabled(Bool::From(false));
    ScrollerSend(uievent::MarkerPulseOn);
    // 0.8 s is longer than the delay, so a pulse that had been heard would have raised the target
    // by now.
    world->Frames(40);
    EXPECT_FLOAT_EQ(marker->targetScale, 100.0f);
}

namespace
{
// The level's water is the level scroller: the level builder writes its
// vertical offset and level id through the world's table, and the exporter
// classifies and reads it back.
TEST_F(GameUI_LevelScroller, TheWorldsWaterEntriesConfigureAndReadTheScroller)
{
    const GameWorldServices& table = GameWorldServiceTable();
    ASSERT_NE(table.setWaterValues, nullptr);
    LevelScroller* scroller = MakeScroller();
    qe::GameObject* plain = world->MakeObject("Plain", Vector2(0.0f, 0.0f));
    // The same call is tried first on an object without a scroller, which must be refused.
    EXPECT_FALSE(table.setWaterValues(plain, 1.5f, 3)) << "no scroller: nothing written";
    ASSERT_TRUE(table.setWaterValues(scroller->get_gameObject(), 1.5f, 207));
    // The offset passed to the table lands in riseDistance, replacing the 2 that MakeScroller set.
    EXPECT_FLOAT_EQ(scroller->riseDistance, 1.5f);
    EXPECT_EQ(scroller->levelId, 207);

    // The kind follows from the scroller component; an object without one is classed as an
    // ordinary item.
    EXPECT_EQ(table.levelElementKind(scroller->get_gameObject()), kGameElementWater);
    EXPECT_EQ(table.levelElementKind(plain), kGameElementItem);
    // The values are read back into a fresh record, which closes the round trip: 1.5 and 207 come
    // out as they went in.
    WaterData* record = mr::New<WaterData>();
    ASSERT_TRUE(table.readLevelElement(scroller->get_gameObject(), record));
    EXPECT_FLOAT_EQ(record->fallingOffset, 1.5f);
    EXPECT_EQ(record->fallLevelId, 207);
}
}  // namespace
