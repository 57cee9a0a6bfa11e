// The level mechanisms on real frames of the gameplay harness: the group's
// level objects attached at start with their sorting base, the channel
// events with their data (the channel number, null as 0, other kinds
// matching nothing), the wheel's angles over frames with its objects kept
// upright, the mover and the stretcher at start and out, the stretcher's
// box sampled along its moves, an auto-activated stretcher that reads its
// anchors and box before it moves, and the touchability refresh frames of
// movers and stretchers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Props/LevelMechanisms.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using herotest::HeroDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

// The frames (Time.frameCount) on which the level controller refreshed
// touchability: one call per registered object per refresh.
std::vector<int32_t>& RefreshFrames()
{
    // A function-local static rather than a fixture member, because the recorder below is a plain
    // function with no fixture to reach. It outlives each test, so SetUp empties it.
    static std::vector<int32_t> frames;
    return frames;
}
// The table that was current when the test began. The recorder forwards to it and TearDown puts it
// back.
const GameWorldServices* s_TableBefore = nullptr;
// Stands in the levelObjectSetTouchable slot of the fixture's table. It notes the frame first and
// then passes the call on, so the refresh still has its usual effect while being counted.
void RecordTouchable(ManagedObject* object, bool touchable)
{
    RefreshFrames().push_back(QuarnEngine::Time::get_frameCount());
    if (s_TableBefore != nullptr && s_TableBefore->levelObjectSetTouchable != nullptr)
        s_TableBefore->levelObjectSetTouchable(object, touchable);
}

// The box takes the class of T, so a test picks the managed type by naming T: 2 as int32_t and 2
// as int64_t arrive as different kinds of data.
template<class T>
ManagedObject* MechanismBoxed(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// Each test gets its own world, doubles and service table. Mechanisms are made asleep, given their
// fields and then woken, so their start code sees the finished setup.
class World_LevelMechanisms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        pieces = std::make_unique<piecetest::PieceDoubles>(*world);
        heroes = std::make_unique<HeroDoubles>(*world, pieces.get());
        // Read after the doubles are made, so the copy below starts from whatever table is current
        // at that point. Only the touchability slot differs in the copy.
        s_TableBefore = GetGameWorldServices();
        table = *s_TableBefore;
        table.levelObjectSetTouchable = &RecordTouchable;
        SetGameWorldServices(&table);
        RefreshFrames().clear();
        // Emptied here so that the check in TearDown sees only what this test logged.
        gameplaytest::LoggedExceptions().clear();
    }
    void TearDown() override
    {
        // An exception logged inside a frame or an event handler does not stop the test by itself;
        // this comparison is what turns it into a failure.
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        // The old table goes back before anything is destroyed, since the installed one is a
        // member of this fixture. The rest goes in reverse order of creation: heroes were built on
        // pieces, and both on world.
        SetGameWorldServices(s_TableBefore);
        heroes.reset();
        pieces.reset();
        world.reset();
    }

    // A registered level object of the group.
    WorldTouchController* MakeLevelObject(const char* name, Vector2 at, int32_t group)
    {
        WorldTouchController* object = pieces->MakeHolder(name, at, 0, 0);
        object->groupNumber = group;
        // Ids count up from 1 within a test, so no two objects made here share one.
        object->id = static_cast<int32_t>(++objects);
        LevelController::Instance()->RegisterLevelObject(object);
        return object;
    }

    // The object is deactivated before the component is added, so nothing of the mechanism runs
    // until Wake and the test can still set its fields. The default group, -1, is one that no
    // level object in these tests carries.
    template<class M>
    M* MakeMechanism(const char* name, Vector2 at, int32_t group = -1)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, at);
        object->SetActive(Bool::From(false));
        M* mechanism = object->template AddComponent<M>();
        mechanism->groupId = group;
        return mechanism;
    }
    // Activation puts the mechanism on the hub if it listens; the frame after it lets Start run.
    // Fields read at start must be set before this call.
    void Wake(LevelMechanism* mechanism)
    {
        mechanism->get_gameObject()->SetActive(Bool::From(true));
        world->Frames(1);
    }
    // The tests look at the mechanism straight after this call without running a frame, so they
    // also require the event to be handled within the send.
    void Channel(const char* key, ManagedObject* data) { EventHub::Instance()->SendWithData(WorldEventType(key), data); }

    // A stretcher at (0, 0) with anchor A there, anchor B at (4, 0) and a
    // box of offset (2, 0.5) and size (4, 1) between them.
    MechanismStretcher* MakeStretcher(Vector2 offset, bool autoActivate)
    {
        // Group 7 is what a test gives a level object that should ride on the stretcher. The
        // channel keeps its default, which the tests address as 1.
        MechanismStretcher* stretcher = MakeMechanism<MechanismStretcher>("Stretcher", Vector2(0.0f, 0.0f), 7);
        // The box has to be on the object before Wake, because the stretcher takes its base offset
        // and size from it at start.
        QuarnEngine::BoxCollider2D* box = world->AddBox(stretcher->get_gameObject(), Vector2(4.0f, 1.0f));
        box->set_offset(Vector2(2.0f, 0.5f));
        stretcher->anchorA = world->MakeObject("AnchorA", Vector2(0.0f, 0.0f));
        stretcher->anchorB = world->MakeObject("AnchorB", Vector2(4.0f, 0.0f));
        stretcher->offset = offset;
        stretcher->speed = 5;
        stretcher->autoActivate = Bool::From(autoActivate);
        return stretcher;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<piecetest::PieceDoubles> pieces;
    std::unique_ptr<HeroDoubles> heroes;
    GameWorldServices table{};
    int objects = 0;
};

TEST_F(World_LevelMechanisms, TheGroupsObjectsAreAttachedWithTheirSortingBase)
{
    // The group number 5 and the sorting base 5 checked further down are unrelated: the second
    // comes from layerLevel 3 + 2.
    WorldTouchController* first = MakeLevelObject("First", Vector2(1.0f, 2.0f), 5);
    WorldTouchController* second = MakeLevelObject("Second", Vector2(-1.0f, 0.5f), 5);
    WorldTouchController* other = MakeLevelObject("Other", Vector2(3.0f, 0.0f), 6);
    world->Frames(1);
    MechanismMover* mover = MakeMechanism<MechanismMover>("Mover", Vector2(2.0f, 1.0f), 5);
    mover->layerLevel = 3;
    Wake(mover);
    ASSERT_EQ(mover->attached->get_Count(), 2);
    // The attached list keeps the order of registration.
    EXPECT_EQ(mover->attached->get_Item(0), first);
    EXPECT_EQ(mover->attached->get_Item(1), second);
    EXPECT_EQ(first->get_transform()->GetParent(), mover->get_transform());
    // The mover stands at (2, 1), so keeping the world position means a local one of (-1, 1).
    // Attaching with the local position kept would have put the object at (3, 3).
    EXPECT_EQ(first->get_transform()->get_position(), Vector3(1.0f, 2.0f, 0.0f)) << "world position kept";
    EXPECT_EQ(first->blockLevel, 5) << "sorting base layerLevel + 2";
    EXPECT_EQ(second->blockLevel, 5);
    // Group 6 is left alone by the mover of group 5; the wheel made next is the one that takes it.
    EXPECT_EQ(other->get_transform()->GetParent(), nullptr);
    EXPECT_EQ(mover->startPosition, Vector2(2.0f, 1.0f));
    // Without a layer level nothing is sorted; an empty group works.
    MechanismWheel* wheel = MakeMechanism<MechanismWheel>("Wheel", Vector2(0.0f, 0.0f), 6);
    Wake(wheel);
    ASSERT_EQ(wheel->attached->get_Count(), 1);
    EXPECT_EQ(other->blockLevel, 0);
    MechanismMover* empty = MakeMechanism<MechanismMover>("Empty", Vector2(0.0f, 0.0f), 42);
    Wake(empty);
    EXPECT_EQ(empty->attached->get_Count(), 0);
}

// Two wheels listen at once, on channels 2 and 0, so that data read as 0 can be told from data
// that matches nothing. The long 1 << 33 shows why: cut to its low 32 bits it would be 0 and
// switch the second wheel on.
TEST_F(World_LevelMechanisms, OnlyItsChannelSwitchesAMechanismWhateverTheDataCarries)
{
    MechanismWheel* wheel = MakeMechanism<MechanismWheel>("Wheel", Vector2(0.0f, 0.0f));
    wheel->channel = 2;
    MechanismWheel* zero = MakeMechanism<MechanismWheel>("Zero", Vector2(0.0f, 0.0f));
    zero->channel = 0;
    Wake(wheel);
    Wake(zero);
    // The two halves pin the rounding together: 1.5 and 2.5 both give 2 only when ties go to even.
    // Cutting off the fraction would make 1.5 a 1, and rounding halves up would make 2.5 a 3.
    const struct
    {
        const char* what;
        ManagedObject* data;
        bool wheelOn;  // channel 2
        bool zeroOn;   // channel 0
    } cases[] = {
        {"int 2", MechanismBoxed<int32_t>(2), true, false},
        {"int 1", MechanismBoxed<int32_t>(1), false, false},
        {"null", nullptr, false, true},
        {"int 0", MechanismBoxed<int32_t>(0), false, true},
        {"float 2", MechanismBoxed<float>(2.0f), true, false},
        {"double 2.5 (to even: 2)", MechanismBoxed<double>(2.5), true, false},
        {"double 1.5 (to even: 2)", MechanismBoxed<double>(1.5), true, false},
        {"long 2", MechanismBoxed<int64_t>(2), true, false},
        {"long beyond int", MechanismBoxed<int64_t>(int64_t{1} << 33), false, false},
        {"double NaN", MechanismBoxed<double>(std::nan("")), false, false},
        {"text \"2\"", mr::StringFromUtf8("2"), false, false},
        {"a bool", MechanismBoxed<Bool>(Bool::From(true)), false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both wheels are put back by hand, so a case that fails to switch off cannot colour the
        // next one.
        wheel->active = Bool::From(false);
        zero->active = Bool::From(false);
        Channel("ChannelOn", c.data);
        EXPECT_EQ(wheel->active.IsTrue(), c.wheelOn);
        EXPECT_EQ(zero->active.IsTrue(), c.zeroOn);
        // The same data must match again to switch off. For the cases that matched nothing this
        // shows that ChannelOff does not switch anything on.
        Channel("ChannelOff", c.data);
        EXPECT_FALSE(wheel->active.IsTrue());
        EXPECT_FALSE(zero->active.IsTrue());
    }
    // Other types and a null type are not channels.
    wheel->active = Bool::From(false);
    // The data is the wheel's own channel number, so the event type alone can be the reason for
    // ignoring it.
    Channel("ObjectSolved", MechanismBoxed<int32_t>(2));
    // Called directly, without the hub, to hand the handler an event whose type is null.
    LevelMechanism::HandleEvent(wheel, GameEvent::New(nullptr, MechanismBoxed<int32_t>(2), nullptr));
    EXPECT_FALSE(wheel->active.IsTrue());
}

TEST_F(World_LevelMechanisms, AMechanismDisabledAndEnabledAgainHearsItsChannelOnceMore)
{
    MechanismWheel* wheel = MakeMechanism<MechanismWheel>("Wheel", Vector2(0.0f, 0.0f));
    wheel->channel = 3;
    // The hub is shared, so the test compares with a count taken while the wheel is still inactive
    // instead of expecting a fixed number.
    const int32_t listenersBefore = EventHub::Instance()->CountListeners(WorldEventType("ChannelOn"));
    Wake(wheel);
    EXPECT_EQ(EventHub::Instance()->CountListeners(WorldEventType("ChannelOn")), listenersBefore + 1);
    // Each round: off the hub while disabled, back on it (once, not twice:
    // a second copy would hear each event twice) when enabled again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        wheel->set_enabled(Bool::From(false));
        // The wheel is off at this point in both rounds, so a true value afterwards could only
        // come from this event.
        Channel("ChannelOn", MechanismBoxed<int32_t>(3));
        EXPECT_FALSE(wheel->active.IsTrue()) << "a disabled mechanism is off the hub";
        wheel->set_enabled(Bool::From(true));
        Channel("ChannelOn", MechanismBoxed<int32_t>(3));
        EXPECT_TRUE(wheel->active.IsTrue()) << "enabled again, it hears its channel";
        // Only the count reveals a double registration: hearing ChannelOn twice would leave active
        // true just the same.
        EXPECT_EQ(EventHub::Instance()->CountListeners(WorldEventType("ChannelOn")), listenersBefore + 1);
        Channel("ChannelOff", MechanismBoxed<int32_t>(3));
        EXPECT_FALSE(wheel->active.IsTrue());
    }
    // The object deactivated and activated again does the same.
    wheel->get_gameObject()->SetActive(Bool::From(false));
    // No frame runs between the two calls, so the listener has to come back with the activation
    // itself.
    wheel->get_gameObject()->SetActive(Bool::From(true));
    Channel("ChannelOn", MechanismBoxed<int32_t>(3));
    EXPECT_TRUE(wheel->active.IsTrue());
    Channel("ChannelOff", MechanismBoxed<int32_t>(3));
    // An auto-activated one never listens, before or after.
    MechanismWheel* automatic = MakeMechanism<MechanismWheel>("Automatic", Vector2(0.0f, 0.0f));
    automatic->channel = 3;
    automatic->autoActivate = Bool::From(true);
    Wake(automatic);
    automatic->set_enabled(Bool::From(false));
    automatic->set_enabled(Bool::From(true));
    // Auto-activation has already set active, so it is cleared first; otherwise the check below
    // could not tell whether the event was heard.
    automatic->active = Bool::From(false);
    Channel("ChannelOn", MechanismBoxed<int32_t>(3));
    EXPECT_FALSE(automatic->active.IsTrue());
}

TEST_F(World_LevelMechanisms, TheWheelTurnsWhileOnWithItsObjectsUpright)
{
    // Placed off the wheel's centre and in its group, so that it is carried round and has a turn
    // to cancel.
    WorldTouchController* rider = MakeLevelObject("Rider", Vector2(0.0f, 2.0f), 3);
    world->Frames(1);
    MechanismWheel* wheel = MakeMechanism<MechanismWheel>("Wheel", Vector2(0.0f, 0.0f), 3);
    wheel->speed = 90;
    Wake(wheel);
    world->Frames(5);
    EXPECT_EQ(wheel->angle, 0.0f) << "still until switched on";
    // The wheel's channel was not set, so 1 here relies on the default.
    Channel("ChannelOn", MechanismBoxed<int32_t>(1));
    // The angle over frames: its own sum of the frame times, modulo 360.
    float expected = 0.0f;
    // At 1.8 degrees a frame these are 1.8, 18, 90, 360 and 540 degrees in total. Frame 200 falls
    // on the wrap and frame 300 lies well past it, at 180.
    const int checkpoints[] = {1, 10, 50, 200, 300};
    int ran = 0;
    for (int at : checkpoints)
    {
        // The counter ran carries over, so each checkpoint runs only the missing frames: 10 after
        // 1 means 9 more.
        for (; ran < at; ++ran)
        {
            world->Frames(1);
            // Summed frame by frame in float, as the wheel does it, so both sides gather the same
            // rounding error. The product 1.8 * n would drift away from it, and near 360 could
            // land on the other side of the wrap.
            expected = std::fmod(expected + QuarnEngine::Time::get_deltaTime() * 90.0f, 360.0f);
        }
        SCOPED_TRACE("frame " + std::to_string(at));
        EXPECT_FLOAT_EQ(wheel->angle, expected);
        EXPECT_LT(wheel->angle, 360.0f);
        const QuarnEngine::Quaternion turned = wheel->get_transform()->get_localRotation();
        const QuarnEngine::Quaternion want = QuarnEngine::Quaternion::Euler(0.0f, 0.0f, expected);
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1;
        // its absolute value is what counts.
        EXPECT_NEAR(std::fabs(QuarnEngine::Quaternion::Dot(turned, want)), 1.0f, 1e-5f);
        // The rider is a child of the wheel, so it needs the opposite local turn: at 90 degrees it
        // holds -90, and the two cancel in the world.
        const QuarnEngine::Quaternion upright = QuarnEngine::Quaternion::Euler(0.0f, 0.0f, -expected);
        EXPECT_NEAR(std::fabs(QuarnEngine::Quaternion::Dot(rider->get_transform()->get_localRotation(), upright)), 1.0f, 1e-5f);
        // No rotation at all has w equal to 1 or -1.
        EXPECT_NEAR(std::fabs(rider->get_transform()->get_rotation().w), 1.0f, 1e-5f) << "upright in the world";
    }
    // 300 frames of 0.02 s at 90 degrees a second: 540 degrees, so 180.
    EXPECT_NEAR(wheel->angle, 180.0f, 0.01f);
    Channel("ChannelOff", MechanismBoxed<int32_t>(1));
    const float stopped = wheel->angle;
    world->Frames(10);
    EXPECT_EQ(wheel->angle, stopped);
    // The rider is registered with the level, so any refresh would have left an entry here.
    EXPECT_EQ(RefreshFrames(), std::vector<int32_t>{}) << "a wheel refreshes no touchability";
}

TEST_F(World_LevelMechanisms, TheMoverGoesOutAndBackAndRefreshesOnTheTenthFramesAndAtItsEnd)
{
    // Exactly one registered object, so each refresh adds exactly one entry; over an empty level
    // the recorder would see nothing.
    MakeLevelObject("Somewhere", Vector2(20.0f, 0.0f), 0);
    MechanismMover* mover = MakeMechanism<MechanismMover>("Mover", Vector2(3.0f, 0.0f));
    // The depth of 0.25 is there to be kept: the offset has only x and y, and both targets below
    // expect the same z.
    mover->get_transform()->set_localPosition(Vector3(3.0f, 0.0f, 0.25f));
    mover->offset = Vector2(2.0f, 1.0f);
    mover->speed = 5;
    Wake(mover);
    ASSERT_EQ(RefreshFrames().size(), 1u) << "once at start";
    RefreshFrames().clear();
    // Any 30 frames in a row hold three multiples of ten, whatever the count was at the start.
    world->Frames(30);
    ASSERT_EQ(RefreshFrames().size(), 3u);
    for (int32_t frame : RefreshFrames())
        EXPECT_EQ(frame % 10, 0);
    RefreshFrames().clear();
    herotest::PartLog().clear();

    // The way out ends at the start plus the offset, (3 + 2, 0 + 1); the way back ends at the
    // start itself.
    const struct
    {
        const char* key;
        Vector3 to;
        bool atStart;
    } moves[] = {
        {"ChannelOn", Vector3(5.0f, 1.0f, 0.25f), false},
        {"ChannelOff", Vector3(3.0f, 0.0f, 0.25f), true},
    };
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.key);
        Channel(move.key, MechanismBoxed<int32_t>(1));
        // The flag turns with the event, before the mover has gone anywhere: it tells the
        // direction, not the arrival.
        EXPECT_EQ(mover->atStart.IsTrue(), move.atStart);
        EXPECT_EQ(herotest::PartLogOf("sfx"), Lines{"sfx MechanismMove"});
        // A repeated switch in the same direction starts nothing.
        herotest::PartLog().clear();
        // The flag already shows this direction, and the missing sound is the sign that no second
        // move began.
        Channel(move.key, MechanismBoxed<int32_t>(1));
        EXPECT_EQ(herotest::PartLogOf("sfx"), Lines{});
        // 2.24 units at 5 a second: under way after 0.2 s, there after 0.5 s.
        int32_t arrivedOn = -1;
        // The path is the square root of 5, about 2.24 units, so 0.45 s or 23 frames of 0.02 s.
        // The other frames would show an overshoot or a stray refresh after the end.
        for (int i = 0; i < 30; ++i)
        {
            world->Frames(1);
            // The tween's last step puts the mover on its target exactly.
            if (arrivedOn < 0 && mover->get_transform()->get_position() == move.to)
                arrivedOn = QuarnEngine::Time::get_frameCount();
            if (i == 9)
            {
                EXPECT_FALSE(mover->get_transform()->get_position() == move.to) << "under way";
            }
        }
        EXPECT_EQ(mover->get_transform()->get_position(), move.to);
        ASSERT_GT(arrivedOn, 0);
        // The tenth frames and the frame the tween ended.
        int ends = 0;
        // An entry off the tenth frames can only be the refresh at the end of the move. With
        // frames 41 to 70 and an arrival on 63 the entries are 50, 60, 63 and 70, so one is
        // counted; an arrival on 60 leaves three entries and none counted.
        for (int32_t frame : RefreshFrames())
            ends += frame % 10 != 0 ? 1 : 0;
        EXPECT_EQ(ends, arrivedOn % 10 != 0 ? 1 : 0);
        EXPECT_EQ(RefreshFrames().size(), 3u + (arrivedOn % 10 != 0 ? 1u : 0u));
        RefreshFrames().clear();
        herotest::PartLog().clear();
    }
}

TEST_F(World_LevelMechanisms, TheStretchersBoxShrinksByTheDistanceAnchorBTravelled)
{
    // Both directions on both axes, because the box follows the absolute distance: anchor B moving
    // left shrinks it as moving right does.
    const struct
    {
        const char* what;
        Vector2 offset;
    } cases[] = {
        {"right", Vector2(1.5f, 0.0f)},
        {"left", Vector2(-1.0f, 0.0f)},
        {"up", Vector2(0.0f, 0.5f)},
        {"down", Vector2(0.0f, -0.75f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WorldTouchController* rider = MakeLevelObject("Rider", Vector2(0.5f, 0.5f), 7);
        world->Frames(1);
        MechanismStretcher* stretcher = MakeStretcher(c.offset, false);
        Wake(stretcher);
        QuarnEngine::BoxCollider2D* box = stretcher->box;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(stretcher->startPosition, Vector2(0.0f, 0.0f)) << "anchor A's";
        EXPECT_EQ(stretcher->startB, Vector2(4.0f, 0.0f));
        EXPECT_EQ(rider->get_transform()->GetParent(), stretcher->anchorA->get_transform()) << "objects ride on anchor A";
        EXPECT_EQ(box->get_offset(), Vector2(2.0f, 0.5f));
        EXPECT_EQ(box->get_size(), Vector2(4.0f, 1.0f));
        for (const char* key : {"ChannelOn", "ChannelOff"})
        {
            SCOPED_TRACE(key);
            Channel(key, MechanismBoxed<int32_t>(1));
            // Along the move the box is base - |travelled| in size and its
            // centre base + |travelled| / 2, from B's place this frame or
            // the one before (the box and the tween share the frame).
            Vector3 before = stretcher->anchorB->get_transform()->get_position();
            // The longest move, 1.5 units at 5 a second, takes 0.3 s or 15 frames, so the loop
            // also covers the box at rest.
            for (int i = 0; i < 30; ++i)
            {
                world->Frames(1);
                const Vector3 now = stretcher->anchorB->get_transform()->get_position();
                bool matches = false;
                // One position has to explain all four numbers, which is why the comparison is
                // made whole for each candidate and not value by value.
                for (const Vector3& at : {now, before})
                {
                    // Fully out to the right B stands at x 5.5, so dx is 1.5: the width is 4 - 1.5
                    // = 2.5 and the centre 2 + 0.75 = 2.75. To the left B stands at 3, giving
                    // width 3 and centre 2.5.
                    const float dx = std::fabs(at.x - 4.0f);
                    const float dy = std::fabs(at.y - 0.0f);
                    const Vector2 offset = box->get_offset();
                    const Vector2 size = box->get_size();
                    matches = matches || (std::fabs(size.x - (4.0f - dx)) < 1e-5f && std::fabs(size.y - (1.0f - dy)) < 1e-5f &&
                                          std::fabs(offset.x - (2.0f + dx / 2.0f)) < 1e-5f &&
                                          std::fabs(offset.y - (0.5f + dy / 2.0f)) < 1e-5f);
                }
                EXPECT_TRUE(matches) << "frame " << i;
                before = now;
            }
        }
        // Back at the start: the base box, the anchors where they began.
        EXPECT_EQ(stretcher->anchorA->get_transform()->get_position(), Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(stretcher->anchorB->get_transform()->get_position(), Vector3(4.0f, 0.0f, 0.0f));
        EXPECT_EQ(box->get_offset(), Vector2(2.0f, 0.5f));
        EXPECT_EQ(box->get_size(), Vector2(4.0f, 1.0f));
        // Both go before the next case, or the old stretcher would answer the same channel and the
        // old rider would still be in group 7. The rider hangs on anchor A, a separate object, so
        // it is destroyed on its own.
        world->DestroyNow(stretcher->get_gameObject());
        world->DestroyNow(rider->get_gameObject());
    }
}

TEST_F(World_LevelMechanisms, AnAutoActivatedStretcherReadsItsAnchorsAndBoxBeforeItMoves)
{
    MakeLevelObject("Somewhere", Vector2(20.0f, 0.0f), 0);
    MechanismStretcher* stretcher = MakeStretcher(Vector2(1.0f, 0.0f), true);
    Wake(stretcher);
    EXPECT_FALSE(stretcher->atStart.IsTrue()) << "out at start";
    // The move begins during start, so values read too late could already include part of it. The
    // exact start position and base size show that they were taken first.
    EXPECT_EQ(stretcher->startPosition, Vector2(0.0f, 0.0f));
    EXPECT_EQ(stretcher->baseSize, Vector2(4.0f, 1.0f));
    EXPECT_EQ(RefreshFrames().size(), 1u) << "once at start";
    RefreshFrames().clear();
    // One unit at 5 a second takes 0.2 s, 10 frames, so the move ends well inside these 30.
    world->Frames(30);
    // Every tenth frame, and nothing more when its move ends.
    ASSERT_EQ(RefreshFrames().size(), 3u);
    for (int32_t frame : RefreshFrames())
        EXPECT_EQ(frame % 10, 0);
    EXPECT_EQ(stretcher->anchorA->get_transform()->get_position(), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(stretcher->anchorB->get_transform()->get_position(), Vector3(5.0f, 0.0f, 0.0f));
    // Anchor B travelled 1 unit: the width is 4 - 1 = 3 and the centre 2 + 0.5 = 2.5, while y
    // keeps its base values.
    EXPECT_EQ(stretcher->box->get_size(), Vector2(3.0f, 1.0f));
    EXPECT_EQ(stretcher->box->get_offset(), Vector2(2.5f, 0.5f));
    // It never listens to the channels.
    Channel("ChannelOff", MechanismBoxed<int32_t>(1));
    // Had it heard the event, it would have turned back and set atStart.
    EXPECT_FALSE(stretcher->atStart.IsTrue());
    // An auto-activated wheel turns from the start.
    MechanismWheel* wheel = MakeMechanism<MechanismWheel>("Wheel", Vector2(0.0f, 0.0f));
    wheel->autoActivate = Bool::From(true);
    Wake(wheel);
    world->Frames(2);
    EXPECT_GT(wheel->angle, 0.0f);
}
}  // namespace
