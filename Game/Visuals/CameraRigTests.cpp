// The camera rig, the focus switch and the once-per-run zoom on the
// gameplay harness: real player-loop frames of 0.02 s, the hero found by its
// tag, focus tweens run by the tween engine, the actor flag and the story
// components as doubles reached through the world's table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Visuals/CameraRig.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace camtest
{
// An actor flag: its state and its item ids.
struct ZoomFlagDouble : QuarnEngine::MonoBehaviour
{
    // ReadFlag hands this to the code under test through the world's readActorFlag entry; a test
    // sets it before it sends the flag message.
    Bool isSet;
    // Null until a test assigns an array; FlagIds passes the pointer on as it is.
    ManagedArrayOf<int32_t>* ids;
};
// A story piece.
struct StoryDouble : QuarnEngine::MonoBehaviour {};
}  // namespace camtest

QUARN_DECLARE_MANAGED_TYPE(camtest::ZoomFlagDouble);
QUARN_DECLARE_MANAGED_TYPE(camtest::StoryDouble);
QUARN_DEFINE_MANAGED_TYPE(camtest::ZoomFlagDouble)
{
    builder.Name("GameWorldTests", "ZoomFlagDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("isSet", &camtest::ZoomFlagDouble::isSet).Field("ids", &camtest::ZoomFlagDouble::ids);
}
QUARN_DEFINE_MANAGED_TYPE(camtest::StoryDouble)
{
    builder.Name("GameWorldTests", "StoryDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
}

namespace
{
using camtest::StoryDouble;
using camtest::ZoomFlagDouble;

// Both doubles are put on objects with AddComponent, so their classes have to be part of the test
// assembly first.
void AddCameraTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ZoomFlagDouble>();
    assembly.Add<StoryDouble>();
}
// The comma expression runs the registration during static initialisation and then yields true, so
// the classes are handed over before the first SetUp starts the player.
const bool s_CameraClassesAdded = (gameplaytest::AddGameplayTestClasses(&AddCameraTestClasses), true);

// Uses the engine's own conversion of an object to Bool in place of a pointer comparison. FlagIds
// and StoryOf give it a GetComponent result directly, before anything is read from that result.
bool RigTestAlive(QuarnEngine::Object* object) { return QuarnEngine::Object::op_Implicit(object).IsTrue(); }

// Two answers in one call: the return value tells whether the object is a flag at all, and the
// state goes out through isSet. For an object of another type isSet is left untouched.
bool ReadFlag(ManagedObject* object, bool* isSet)
{
    ZoomFlagDouble* flag = mr::As<ZoomFlagDouble>(object);
    if (flag == nullptr)
        return false;
    *isSet = flag->isSet.IsTrue();
    return true;
}
// An object without a live flag component yields null, which is not the same as a flag with an
// empty id array.
ManagedArrayOf<int32_t>* FlagIds(QuarnEngine::GameObject* object)
{
    ZoomFlagDouble* flag = object->GetComponent<ZoomFlagDouble>();
    return RigTestAlive(flag) ? flag->ids : nullptr;
}
// True when the object carries a live story component and data is itself a live one sitting on
// that same object. A story on "Other" asked about "Sensor" is therefore refused. The null test on
// story has to stay ahead of get_gameObject.
bool StoryOf(ManagedObject* data, QuarnEngine::GameObject* object)
{
    StoryDouble* story = mr::As<StoryDouble>(data);
    return RigTestAlive(object->GetComponent<StoryDouble>()) && story != nullptr && RigTestAlive(story) &&
           story->get_gameObject() == object;
}

// Installed by address, so it has static storage and outlives each fixture. SetUp empties it and
// fills the three entries the camera components need here.
GameWorldServices s_CameraWorld;

// Builds a managed int32 array as long as the list and copies the values in order; {5} gives an
// array of length 1 holding 5.
ManagedArrayOf<int32_t>* IdArray(std::initializer_list<int32_t> values)
{
    auto* ids = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), static_cast<int32_t>(values.size())));
    int32_t i = 0;
    for (int32_t value : values)
        ids->Data()[i++] = value;
    return ids;
}

// Each test begins with the player started, a freshly filled service table, the once-per-run flag
// cleared and a new world. Tests that loop over cases replace the world themselves so that each
// case starts from unmoved cameras.
class Visuals_CameraRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_CameraClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        // Kept so that TearDown can put back whatever table was installed before this test.
        previousWorld = GetGameWorldServices();
        s_CameraWorld = GameWorldServices{};
        s_CameraWorld.readActorFlag = &ReadFlag;
        s_CameraWorld.actorFlagItemIds = &FlagIds;
        s_CameraWorld.isStoryComponentOf = &StoryOf;
        SetGameWorldServices(&s_CameraWorld);
        // The flag is process-wide, so a zoom shown by an earlier test would otherwise suppress
        // the showing in this one.
        CameraZoomByLevel::SetShownThisRun(Bool::From(false));
        world = std::make_unique<GameplayWorld>();
    }
    void TearDown() override
    {
        // The world goes first, while the test table is still installed; the previous table
        // returns once the objects are gone.
        world.reset();
        SetGameWorldServices(previousWorld);
        CameraZoomByLevel::SetShownThisRun(Bool::From(false));
    }

    QuarnEngine::GameObject* MakeHero(Vector2 at) { return world->MakeBox("Hero", at, Vector2(1, 1), nullptr, "HeroTag"); }

    // A rig on the main camera at `at` with wide bounds.
    CameraRig* MakeRig(Vector2 at)
    {
        QuarnEngine::Camera* camera = world->MakeMainCamera(at, 5.0f);
        CameraRig* rig = camera->get_gameObject()->AddComponent<CameraRig>();
        // A hundred units each way lies well outside the targets used with this helper, so
        // clamping plays no part until a test narrows the bounds. Bounds of all zeros would hold
        // the camera at the origin.
        rig->SetBounds(-100.0f, -100.0f, 100.0f, 100.0f);
        return rig;
    }
    // The background camera, published by its ComponentRefs.
    QuarnEngine::Camera* MakeBackCamera(Vector2 at)
    {
        QuarnEngine::GameObject* object = world->MakeObject("BackCamera", at);
        // The camera is added ahead of ComponentRefs, so the object already has one when
        // ComponentRefs looks for the camera to publish.
        QuarnEngine::Camera* camera = object->AddComponent<QuarnEngine::Camera>();
        object->AddComponent<ComponentRefs>();
        return camera;
    }

    // Reads the position anew at each call; a Vector3 kept by a test is a snapshot and does not
    // follow the object.
    static Vector3 At(QuarnEngine::Component* component) { return component->get_transform()->get_position(); }

    const GameWorldServices* previousWorld = nullptr;
    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

TEST_F(Visuals_CameraRig, FollowReachesATargetTenUnitsAwayInTwentyFiveFramesAndThenStaysStill)
{
    // Both targets are exactly 10 units from the origin, and 10 / 0.4 = 25 steps. The second one
    // shows that the step is measured along the straight line: with 0.4 allowed on each axis
    // separately it would be reached after 8 / 0.4 = 20 frames.
    const Vector2 targets[] = {Vector2(10.0f, 0.0f), Vector2(-6.0f, 8.0f)};
    for (const Vector2& target : targets)
    {
        world = std::make_unique<GameplayWorld>();
        CameraRig* rig = MakeRig(Vector2(0.0f, 0.0f));
        MakeHero(target);
        rig->follow = Bool::From(true);
        world->Frames(24);
        const Vector3 before = At(rig);
        // After 24 steps the camera has gone 9.6 units and 0.4 remain; the limit of 0.3 leaves
        // room for rounding.
        EXPECT_GT(std::hypot(target.x - before.x, target.y - before.y), 0.3f) << "one step short after 24 frames";
        world->Frames(1);
        const Vector3 reached = At(rig);
        EXPECT_NEAR(reached.x, target.x, 1e-4f);
        EXPECT_NEAR(reached.y, target.y, 1e-4f);
        EXPECT_EQ(reached.z, -10.0f) << "the camera keeps its depth";
        // Ten more frames with follow still on: the rig does not move once it is close enough to
        // the goal, so the positions are compared for exact equality.
        world->Frames(10);
        const Vector3 later = At(rig);
        EXPECT_EQ(later.x, reached.x) << "no jitter once there";
        EXPECT_EQ(later.y, reached.y);
    }
}

TEST_F(Visuals_CameraRig, TheFollowStepNeverLeavesTheBoundsAndZeroBoundsPinTheOrigin)
{
    CameraRig* rig = MakeRig(Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* hero = MakeHero(Vector2(30.0f, -20.0f));
    // The hero at (30, -20) is outside this rectangle in both axes, so the camera has to end in
    // the corner nearest to it, (3, -1).
    rig->SetBounds(-2.0f, -1.0f, 3.0f, 2.0f);
    rig->follow = Bool::From(true);
    for (int i = 0; i < 60; ++i)
    {
        world->Frames(1);
        const Vector3 p = At(rig);
        // Tested after every frame and not just at the end, so a step that overshoots and is
        // pulled back later would fail too; i names the frame.
        ASSERT_TRUE(p.x >= -2.0f && p.x <= 3.0f && p.y >= -1.0f && p.y <= 2.0f) << i;
    }
    // Exact equality holds because clamping stores the bound itself and not a value close to it.
    EXPECT_EQ(At(rig).x, 3.0f);
    EXPECT_EQ(At(rig).y, -1.0f);

    // With minimum equal to maximum the rectangle is the single point (0, 0). The hero is moved
    // away as well, so the follow step has a goal that pulls the camera off that point.
    rig->SetBounds(0.0f, 0.0f, 0.0f, 0.0f);
    hero->get_transform()->set_position(Vector3(-7.0f, 4.0f, 0.0f));
    world->Frames(5);
    EXPECT_EQ(At(rig).x, 0.0f);
    EXPECT_EQ(At(rig).y, 0.0f);
    // The snap reaches the position by another route than the follow step, so its clamping is
    // checked on its own.
    rig->SnapToTarget();
    EXPECT_EQ(At(rig).x, 0.0f) << "the snap is clamped as well";
    EXPECT_EQ(At(rig).y, 0.0f);
}

TEST_F(Visuals_CameraRig, TheSnapTestsTheDeadZoneAgainstTheUnscaledTargetAndMovesToTheScaledOne)
{
    CameraRig* rig = MakeRig(Vector2(1.0f, 1.0f));
    QuarnEngine::GameObject* hero = MakeHero(Vector2(1.02f, 3.0f));
    // Scale and offset make the two points differ: the dead zone is tested against (1.02, 3.5),
    // while the move goes to (2.04, 6.5).
    rig->targetScale = 2.0f;
    rig->offset = Vector3(0.0f, 0.5f, 0.0f);
    rig->SnapToTarget();
    // x: 0.02 from the unscaled target, inside the 0.03 dead zone; y: moved
    // to 2 x 3 + 0.5.
    EXPECT_EQ(At(rig).x, 1.0f);
    EXPECT_EQ(At(rig).y, 6.5f);
    // Dead zones are in hundredths, so 100 means one unit. With the hero at y = 6 the unscaled
    // point is 6 + 0.5 = 6.5, where the camera already is. Measured against the scaled point,
    // 12.5, it would have moved.
    rig->deadZoneY = 100.0f;
    hero->get_transform()->set_position(Vector3(1.02f, 6.0f, 0.0f));
    rig->SnapToTarget();
    EXPECT_EQ(At(rig).y, 6.5f) << "within one unit of the target plus offset: y stays";
    // A snap moves the camera without turning follow on; BeginFollow is what turns it on.
    EXPECT_FALSE(rig->follow.IsTrue());
    rig->BeginFollow();
    EXPECT_TRUE(rig->follow.IsTrue());
    EXPECT_EQ(At(rig).x, 1.0f);

    // The smooth form moves speed x frame time of the way (x speed 5).
    hero->get_transform()->set_position(Vector3(3.0f, 6.0f, 0.0f));
    // Scale 1 puts the x goal at 3, two units away and far outside the dead zone, so one smooth
    // step ends at 1 + 2 x 5 x 0.02 = 1.2.
    rig->targetScale = 1.0f;
    rig->MoveTowardsTarget(Bool::From(true));
    EXPECT_NEAR(At(rig).x, 1.0f + (3.0f - 1.0f) * 5.0f * 0.02f, 1e-5f);
}

TEST_F(Visuals_CameraRig, TheTargetIsFoundByTagAndAMissingOneRaises)
{
    CameraRig* rig = MakeRig(Vector2(0.0f, 0.0f));
    // No hero exists yet. The failed lookup leaves nothing behind: the same rig finds the hero as
    // soon as there is one.
    EXPECT_THROW(rig->GetTarget(), mr::RaisedException);
    QuarnEngine::GameObject* hero = MakeHero(Vector2(2.0f, 0.0f));
    EXPECT_EQ(rig->GetTarget(), hero->get_transform());
    // The rig still holds the first hero's transform at this point, so the next GetTarget has to
    // notice that it is gone instead of returning it.
    world->DestroyNow(hero);
    QuarnEngine::GameObject* second = MakeHero(Vector2(4.0f, 0.0f));
    EXPECT_EQ(rig->GetTarget(), second->get_transform()) << "a destroyed target is looked up again";
}

TEST_F(Visuals_CameraRig, TheFixedPointGlideClearsFollowOnArrival)
{
    CameraRig* rig = MakeRig(Vector2(0.0f, 0.0f));
    rig->fixedPoint = Vector2(2.0f, -1.0f);
    rig->follow = Bool::From(true);
    // One real frame is run first so that the frame time which scales each glide step is that of
    // the player loop when MoveToFixedPoint is called by hand.
    world->Frames(1);
    int steps = 0;
    // The cap of 1000 ends the loop if the glide never arrives; the follow check after it then
    // reports the failure.
    while (rig->follow.IsTrue() && steps < 1000)
    {
        rig->MoveToFixedPoint();
        ++steps;
    }
    EXPECT_FALSE(rig->follow.IsTrue());
    EXPECT_NEAR(At(rig).x, 2.0f, 0.001f);
    EXPECT_NEAR(At(rig).y, -1.0f, 0.001f);
    EXPECT_GT(steps, 10) << "each step goes speed x frame time of the way";
}

TEST_F(Visuals_CameraRig, MainCameraRefAddsARigOnlyWhenTheMainCameraHasNone)
{
    QuarnEngine::Camera* camera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
    MainCameraRef* ref = world->MakeObject("Ref", Vector2(0.0f, 0.0f))->AddComponent<MainCameraRef>();
    // The bounds are set before the first frame because Start, which passes them to the new rig,
    // runs in that frame.
    ref->minX = -1.0f;
    ref->minY = -2.0f;
    ref->maxX = 3.0f;
    ref->maxY = 4.0f;
    world->Frames(1);
    CameraRig* rig = camera->get_gameObject()->GetComponent<CameraRig>();
    ASSERT_TRUE(RigTestAlive(rig));
    // Dead zones, speeds and scale are not fields of MainCameraRef, so these are the fixed values
    // a rig ends up with when it is added this way.
    EXPECT_EQ(rig->deadZoneY, 100.0f);
    EXPECT_EQ(rig->deadZoneX, 3.0f);
    EXPECT_EQ(rig->minX, -1.0f);
    EXPECT_EQ(rig->minY, -2.0f);
    EXPECT_EQ(rig->maxX, 3.0f);
    EXPECT_EQ(rig->maxY, 4.0f);
    EXPECT_EQ(rig->speedX, 5.0f);
    EXPECT_EQ(rig->speedY, 1.0f);
    EXPECT_EQ(rig->targetScale, 1.0f);

    MainCameraRef* second = world->MakeObject("Ref2", Vector2(0.0f, 0.0f))->AddComponent<MainCameraRef>();
    // A distinct maximum, so that a second reference overwriting the existing rig would show up as
    // 50 in place of 3.
    second->maxX = 50.0f;
    world->Frames(1);
    EXPECT_EQ(camera->get_gameObject()->GetComponent<CameraRig>(), rig);
    EXPECT_EQ(rig->maxX, 3.0f) << "an existing rig is left alone";
}

TEST_F(Visuals_CameraRig, ComponentRefsPublishesItsCameraUntilItIsDestroyed)
{
    QuarnEngine::Camera* back = MakeBackCamera(Vector2(0.0f, 0.0f));
    EXPECT_EQ(ComponentRefs::GetCamera(), back);
    world->DestroyNow(back->get_gameObject());
    // The static reference is cleared with the object, so nobody is handed a destroyed camera.
    EXPECT_EQ(ComponentRefs::GetCamera(), nullptr);
}

TEST_F(Visuals_CameraRig, AnEarlierBackCameraGoingAwayLeavesTheLaterOnePublished)
{
    QuarnEngine::Camera* earlier = MakeBackCamera(Vector2(0.0f, 0.0f));
    QuarnEngine::Camera* later = MakeBackCamera(Vector2(1.0f, 0.0f));
    ASSERT_EQ(ComponentRefs::GetCamera(), later);
    // The earlier object no longer owns the published reference, so its destruction must not clear
    // it. This is the order met when a new scene's camera appears before the old one is gone.
    world->DestroyNow(earlier->get_gameObject());
    EXPECT_EQ(ComponentRefs::GetCamera(), later);
    world->DestroyNow(later->get_gameObject());
    EXPECT_EQ(ComponentRefs::GetCamera(), nullptr);
}

TEST_F(Visuals_CameraRig, FocusPlacesOrTweensBothCamerasAndReleaseGivesThemBack)
{
    QuarnEngine::Camera* main = world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
    QuarnEngine::Camera* back = MakeBackCamera(Vector2(0.0f, 0.0f));
    // A depth other than the main camera's -10 makes it visible if the focus copied one camera's z
    // to the other.
    back->get_transform()->set_position(Vector3(0.0f, 0.0f, -20.0f));
    QuarnEngine::GameObject* focus = world->MakeObject("Focus", Vector2(4.0f, -2.0f));
    CameraTargetSwitch* sw = world->MakeObject("Switch", Vector2(0.0f, 0.0f))->AddComponent<CameraTargetSwitch>();
    sw->focusPoint = focus->get_transform();
    EXPECT_EQ(sw->tweenTime, 2.0f);
    // Start runs in this frame and fills in both rigs; they are used straight after it.
    world->Frames(1);
    ASSERT_TRUE(RigTestAlive(sw->mainRig));
    ASSERT_TRUE(RigTestAlive(sw->secondaryRig));
    EXPECT_EQ(main->get_gameObject()->GetComponent<CameraRig>(), sw->mainRig) << "rigs added at start";
    EXPECT_EQ(At(main).x, 0.0f) << "no snap unless asked";

    // Follow is switched on by hand so that the checks below prove that Focus clears it.
    sw->mainRig->ResumeFollow();
    sw->secondaryRig->ResumeFollow();
    sw->Focus(Bool::From(false));
    EXPECT_FALSE(sw->mainRig->follow.IsTrue());
    EXPECT_FALSE(sw->secondaryRig->follow.IsTrue());
    // No frame has run since the call, so the form without tween has to place both cameras at
    // once.
    EXPECT_EQ(At(main).x, 4.0f);
    EXPECT_EQ(At(main).y, -2.0f);
    EXPECT_EQ(At(main).z, -10.0f);
    // The background camera goes to 0.3 of the focus point: 0.3 x 4 = 1.2 and 0.3 x -2 = -0.6.
    EXPECT_NEAR(At(back).x, 1.2f, 1e-6f);
    EXPECT_NEAR(At(back).y, -0.6f, 1e-6f);
    EXPECT_EQ(At(back).z, -20.0f);

    // The tweened focus: eased over the tween time to the same points.
    focus->get_transform()->set_position(Vector3(-3.0f, 5.0f, 0.0f));
    sw->tweenTime = 0.5f;
    sw->Focus(Bool::From(true));
    // Three frames are 0.06 s of the 0.5 s tween; the 30 that follow bring it to 0.66 s, past the
    // end.
    world->Frames(3);
    EXPECT_GT(At(main).x, -3.0f) << "still on its way";
    world->Frames(30);
    EXPECT_NEAR(At(main).x, -3.0f, 1e-4f);
    EXPECT_NEAR(At(main).y, 5.0f, 1e-4f);
    EXPECT_EQ(At(main).z, -10.0f);
    // Again 0.3 of the focus point, now (-3, 5), which gives (-0.9, 1.5).
    EXPECT_NEAR(At(back).x, -0.9f, 1e-4f);
    EXPECT_NEAR(At(back).y, 1.5f, 1e-4f);
    EXPECT_EQ(At(back).z, -20.0f);

    sw->Release();
    EXPECT_TRUE(sw->mainRig->follow.IsTrue());
    EXPECT_TRUE(sw->secondaryRig->follow.IsTrue());
}

TEST_F(Visuals_CameraRig, TheSwitchFocusesOnItsSensorValueAndStoriesOfItsWatchedObjectOnly)
{
    world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
    MakeBackCamera(Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* watched = world->MakeObject("Sensor", Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* other = world->MakeObject("Other", Vector2(0.0f, 0.0f));
    CameraTargetSwitch* sw = world->MakeObject("Switch", Vector2(0.0f, 0.0f))->AddComponent<CameraTargetSwitch>();
    sw->focusPoint = world->MakeObject("Focus", Vector2(1.0f, 1.0f))->get_transform();
    sw->watchedObject = watched;
    // An event has to match both this value and the watched object; the cases below break one
    // condition at a time.
    sw->sensorValue = 3;
    world->Frames(1);
    ManagedString* sensor = mr::StringFromUtf8(kCameraSensorEvent);
    struct
    {
        // The sending object, the argument text and whether the switch should react. "x3" and
        // "3.0" are not whole decimal integers, 99999999999 does not fit in an int32, and the last
        // row is the one that matches on both counts.
        QuarnEngine::GameObject* data;
        const char* argument;
        bool focuses;
    } cases[] = {{other, "3", false}, {watched, "4", false}, {watched, "x3", false}, {watched, "3.0", false},
                 {watched, "", false},   {watched, nullptr, false}, {watched, "99999999999", false}, {watched, "3", true}};
    for (const auto& c : cases)
    {
        // Follow is the visible sign of a focus, so it is switched on again before each case;
        // otherwise one focus would spill over into the next row.
        sw->mainRig->ResumeFollow();
        sw->secondaryRig->ResumeFollow();
        ManagedString* argument = c.argument != nullptr ? mr::StringFromUtf8(c.argument) : nullptr;
        // An argument that cannot be parsed has to be ignored quietly, without an exception
        // reaching the sender.
        EXPECT_NO_THROW(EventHub::Instance()->SendFrom(sensor, c.data, argument));
        EXPECT_EQ(sw->mainRig->follow.IsTrue(), !c.focuses) << (c.argument ? c.argument : "null");
    }

    // Stories: only a story component of the watched object, which must carry one.
    sw->mainRig->ResumeFollow();
    sw->secondaryRig->ResumeFollow();
    // A genuine story component, but on another object, and the watched object has none yet: the
    // start event must change nothing.
    StoryDouble* elsewhere = other->AddComponent<StoryDouble>();
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(kCameraStoryStarted), elsewhere);
    EXPECT_TRUE(sw->mainRig->follow.IsTrue());
    StoryDouble* story = watched->AddComponent<StoryDouble>();
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(kCameraStoryStarted), story);
    EXPECT_FALSE(sw->mainRig->follow.IsTrue());
    // The end event of the same story is the counterpart of the start and gives the cameras back.
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(kCameraStoryEnded), story);
    EXPECT_TRUE(sw->mainRig->follow.IsTrue());

    // Without a watched object the handler does nothing.
    world->DestroyNow(watched);
    EventHub::Instance()->SendFrom(sensor, watched, mr::StringFromUtf8("3"));
    // Follow was left on by the story end above, so it would be off here if the handler had
    // reacted.
    EXPECT_TRUE(sw->mainRig->follow.IsTrue());
}

TEST_F(Visuals_CameraRig, TheSwitchSnapsAtStartOnItsFlagOrTheArrivalGate)
{
    LevelStateManager* state = LevelStateManager::Instance();
    // The state manager is a singleton that outlives the worlds, so its gate is put back after the
    // loop for the tests that follow.
    const int32_t previousGate = state->targetGate;
    state->targetGate = 7;
    struct
    {
        bool snapOnStart;
        int32_t gate;
        // Either condition is enough: the flag alone, or a gate id equal to the target gate 7.
        // Gate 6 differs and the camera stays put.
        bool snaps;
    } cases[] = {{false, 0, false}, {true, 0, true}, {false, 7, true}, {false, 6, false}};
    for (const auto& c : cases)
    {
        world = std::make_unique<GameplayWorld>();
        QuarnEngine::Camera* main = world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
        MakeBackCamera(Vector2(0.0f, 0.0f));
        CameraTargetSwitch* sw = world->MakeObject("Switch", Vector2(0.0f, 0.0f))->AddComponent<CameraTargetSwitch>();
        sw->focusPoint = world->MakeObject("Focus", Vector2(2.0f, 3.0f))->get_transform();
        sw->snapOnStart = Bool::From(c.snapOnStart);
        sw->arrivalGateId = c.gate;
        world->Frames(1);
        // x is 2 when the camera was placed on the focus point and 0 when it was left where it was
        // made.
        EXPECT_EQ(At(main).x, c.snaps ? 2.0f : 0.0f) << c.snapOnStart << " " << c.gate;
    }
    state->targetGate = previousGate;
}

TEST_F(Visuals_CameraRig, TheZoomShowsItsFocusOnceAcrossTwoSceneLoads)
{
    LevelStateManager* state = LevelStateManager::Instance();
    const int32_t previousLevel = state->GetCurrentLevelId();
    state->SetCurrentLevelOnly(9101);
    // The record knows item 5 but with nothing counted yet, so the zoom's Start does not take the
    // items as already present.
    LevelRecord* record = LevelRecord::New(9101);
    record->objectStates->set_Item(SaveKey(5), IdSet::New(5));
    state->levelRecords->set_Item(9101, record);

    // The second pass stands for loading the scene again within one run: the world and all
    // components are new, while the shown flag survives.
    for (int scene = 0; scene < 2; ++scene)
    {
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
        MakeBackCamera(Vector2(0.0f, 0.0f));
        CameraTargetSwitch* sw = world->MakeObject("Switch", Vector2(0.0f, 0.0f))->AddComponent<CameraTargetSwitch>();
        sw->focusPoint = world->MakeObject("Focus", Vector2(2.0f, 3.0f))->get_transform();
        QuarnEngine::GameObject* holder = world->MakeObject("Flag", Vector2(0.0f, 0.0f));
        ZoomFlagDouble* flag = holder->AddComponent<ZoomFlagDouble>();
        flag->ids = IdArray({5});
        CameraZoomByLevel* zoom = holder->AddComponent<CameraZoomByLevel>();
        zoom->targetSwitch = sw;
        world->Frames(1);
        // False in the first scene, as nothing was shown yet; true in the second purely because
        // the first scene set the flag.
        EXPECT_EQ(CameraZoomByLevel::IsShownThisRun().IsTrue(), scene == 1) << "item 5 is not present yet";
        sw->mainRig->ResumeFollow();
        sw->secondaryRig->ResumeFollow();

        // The state is set before the message goes out, because the receiver reads it while
        // handling the message.
        flag->isSet = Bool::From(true);
        holder->SendMessage(mr::StringFromUtf8(kActorFlagMessage), flag);
        // 74 x 0.02 = 1.48 s, just short of the delay; two more frames make 1.52 s.
        world->Frames(74);
        EXPECT_TRUE(sw->mainRig->follow.IsTrue()) << "nothing before 1.5 s";
        world->Frames(2);
        // In the first scene the focus has taken the cameras by now; in the second the message had
        // no effect and follow is still on.
        EXPECT_EQ(sw->mainRig->follow.IsTrue(), scene == 1) << "scene " << scene;
        EXPECT_TRUE(CameraZoomByLevel::IsShownThisRun().IsTrue());
        // 180 x 0.02 = 3.6 s, enough to pass the 3.5 s for which the focus is held.
        world->Frames(180);
        EXPECT_TRUE(sw->mainRig->follow.IsTrue()) << "released 3.5 s later";
    }

    // Items already present at start: never shown this run.
    CameraZoomByLevel::SetShownThisRun(Bool::From(false));
    // A count of 1 makes item 5 present before the component starts, so Start alone has to set the
    // flag, with no message sent.
    record->GetValue(5)->counts->itemCount = 1;
    world = std::make_unique<GameplayWorld>();
    QuarnEngine::GameObject* holder = world->MakeObject("Flag", Vector2(0.0f, 0.0f));
    holder->AddComponent<ZoomFlagDouble>()->ids = IdArray({5});
    // This world has no cameras and the zoom has no target switch, so this path must manage
    // without them.
    holder->AddComponent<CameraZoomByLevel>();
    world->Frames(1);
    EXPECT_TRUE(CameraZoomByLevel::IsShownThisRun().IsTrue());

    // The made-up level and its record are taken out again because the state manager is shared
    // with other tests.
    state->levelRecords->Remove(9101);
    state->SetCurrentLevelOnly(previousLevel);
}
