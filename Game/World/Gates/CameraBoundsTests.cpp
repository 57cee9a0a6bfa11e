// The camera bounds trigger and the screen anchor on real frames of the
// gameplay harness: the two rigs' bounds, factors and offsets for level
// sizes, the pause, the resets and the tweened glide of the main camera
// (the rigs stay paused), the nine anchor points on even and odd screens
// and an anchor that gets its parent late; the level scripts' entries over
// the trigger.
#include <gtest/gtest.h>

#include <memory>

#include "Game/Visuals/CameraRig.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/SequenceWorldEntries.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Screen.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// Starts the player and builds a fresh gameplay world for each test. The world member owns the
// scene; the camera and hero pointers are borrowed from it and are valid only while that world
// exists.
class World_CameraBounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without a
        // started player.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
    }
    void TearDown() override { world.reset(); }

    // The main camera, the background one published by its ComponentRefs,
    // the hero, and a trigger of the level size (not yet started).
    CameraBoundsTrigger* MakeLevel(float width, float height, Vector2 hero)
    {
        mainCamera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 3.84f);
        QuarnEngine::GameObject* back = world->MakeObject("BackCamera", Vector2(0.0f, 0.0f));
        backCamera = back->AddComponent<QuarnEngine::Camera>();
        back->AddComponent<ComponentRefs>();
        // The tests assign no rig target themselves, yet both cameras track this box, which
        // carries the hero tag.
        heroObject = world->MakeBox("Hero", hero, Vector2(1.0f, 1.0f), nullptr, "HeroTag");
        CameraBoundsTrigger* trigger = world->MakeObject("Bounds", Vector2(0.0f, 0.0f))->AddComponent<CameraBoundsTrigger>();
        // The size has to be set before the first frame, because Start runs then and SetupRigs
        // reads it once to work out the bounds.
        trigger->levelWidth = width;
        trigger->levelHeight = height;
        return trigger;
    }
    static Vector3 At(QuarnEngine::Component* component) { return component->get_transform()->get_position(); }

    std::unique_ptr<GameplayWorld> world;
    QuarnEngine::Camera* mainCamera = nullptr;
    QuarnEngine::Camera* backCamera = nullptr;
    QuarnEngine::GameObject* heroObject = nullptr;
};

// Runs the set-up for several level sizes, with and without a rig already on the main camera, then
// lets the cameras travel to see that the bounds really hold them.
TEST_F(World_CameraBounds, BothRigsAreBoundedByTheLevelSizeTheBackOneOverThreeTenthsOfIt)
{
    const struct
    {
        float width, height;
        bool rigOnMain;  // the main camera has a rig of its own already
        float mainX, mainY, backX, backY;
    } rows[] = {
        {2048.0f, 1536.0f, false, 0.0f, 0.0f, 0.0f, 0.0f},
        {3048.0f, 2036.0f, false, 10.0f, 5.0f, 3.0f, 1.5f},
        {3048.0f, 2036.0f, true, 10.0f, 5.0f, 3.0f, 1.5f},
        {1024.0f, 1536.0f, false, -10.24f, 0.0f, -3.072f, 0.0f},
    };
    // The last row is a level narrower than the screen: (1024 - 2048) / 100 = -10.24, and 0.3 of
    // that is -3.072.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height << (row.rigOnMain ? " with a rig" : ""));
        // Each row needs its own world, or the cameras and trigger of the previous row would still
        // be in the scene. The new world is built before the old one is released by the
        // assignment.
        world = std::make_unique<GameplayWorld>();
        // The hero at (30, 20) lies past the limits for the background camera too: 0.3 of it is
        // (9, 6), against a largest range of (3, 1.5).
        CameraBoundsTrigger* trigger = MakeLevel(row.width, row.height, Vector2(30.0f, 20.0f));
        trigger->cameraOffset = Vector3(0.5f, -0.25f, 0.0f);
        CameraRig* own = nullptr;
        if (row.rigOnMain)
        {
            // Added before the first frame so that set-up finds it. The scale of 2 must survive
            // set-up, while the disabled state must not.
            own = mainCamera->get_gameObject()->AddComponent<CameraRig>();
            own->targetScale = 2.0f;
            own->set_enabled(Bool::From(false));
        }
        // One frame is enough for the trigger's Start to run and fill its camera and rig fields.
        world->Frames(1);
        ASSERT_EQ(trigger->mainCamera, mainCamera);
        ASSERT_EQ(trigger->backCamera, backCamera);
        CameraRig* main = trigger->mainRig;
        CameraRig* back = trigger->backRig;
        ASSERT_NE(main, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(main, mainCamera->get_gameObject()->GetComponent<CameraRig>());
        EXPECT_EQ(back, backCamera->get_gameObject()->GetComponent<CameraRig>());
        if (own != nullptr)
            EXPECT_EQ(main, own) << "the camera's own rig is used";
        EXPECT_TRUE(main->get_enabled().IsTrue());
        EXPECT_TRUE(back->get_enabled().IsTrue());
        EXPECT_EQ(main->minX, 0.0f);
        EXPECT_EQ(main->minY, 0.0f);
        EXPECT_FLOAT_EQ(main->maxX, row.mainX);
        EXPECT_FLOAT_EQ(main->maxY, row.mainY);
        EXPECT_EQ(back->minX, 0.0f);
        EXPECT_EQ(back->minY, 0.0f);
        EXPECT_FLOAT_EQ(back->maxX, row.backX);
        EXPECT_FLOAT_EQ(back->maxY, row.backY);
        EXPECT_EQ(main->targetScale, row.rigOnMain ? 2.0f : 1.0f) << "the main rig keeps its factor";
        EXPECT_FLOAT_EQ(back->targetScale, 0.3f);
        EXPECT_EQ(main->offset.x, 0.5f);
        EXPECT_EQ(back->offset.y, -0.25f);
        EXPECT_TRUE(main->follow.IsTrue());
        EXPECT_TRUE(back->follow.IsTrue());
        // The hero is far beyond the level: both cameras rest at their upper
        // bounds (or pinned at the origin for a level of one screen).
        world->Frames(150);
        // The narrow level is left out here: its upper x bound lies below its lower bound of 0, so
        // only the stored bounds are checked for it. In the other rows the camera rests exactly on
        // the bound, which shows that the 0.5 offset does not carry it past.
        if (row.mainX >= 0.0f)
        {
            EXPECT_FLOAT_EQ(At(mainCamera).x, row.mainX);
            EXPECT_FLOAT_EQ(At(mainCamera).y, row.mainY);
            EXPECT_FLOAT_EQ(At(backCamera).x, row.backX);
            EXPECT_FLOAT_EQ(At(backCamera).y, row.backY);
        }
    }
}

// Walks one trigger through following, pausing, resetting, resuming and gliding. The order
// matters, as each step starts from the camera positions left by the one before.
TEST_F(World_CameraBounds, PauseResetsAndTheGlideOfTheMainCameraLeaveTheRigsPaused)
{
    // The level allows 10 x 5 units for the main camera and 3 x 1.5 for the background, so the
    // hero positions used here, (4, 2) and (8, 4), never reach a bound and the cameras can match
    // them exactly.
    CameraBoundsTrigger* trigger = MakeLevel(3048.0f, 2036.0f, Vector2(4.0f, 2.0f));
    world->Frames(30);
    EXPECT_NEAR(At(mainCamera).x, 4.0f, 1e-4f);
    EXPECT_NEAR(At(mainCamera).y, 2.0f, 1e-4f);
    EXPECT_NEAR(At(backCamera).x, 1.2f, 1e-4f) << "0.3 of the hero's x";
    // Kept to check later that neither the reset nor the glide changes the camera's depth.
    const float mainZ = At(mainCamera).z;

    trigger->PauseRigs();
    // The hero moves while the rigs are paused, so a rig that still followed would leave x = 4 and
    // fail the next check.
    heroObject->get_transform()->set_position(Vector3(8.0f, 4.0f, 0.0f));
    world->Frames(20);
    EXPECT_NEAR(At(mainCamera).x, 4.0f, 1e-4f) << "paused";
    trigger->ResetMainCamera();
    trigger->ResetBackCamera();
    // Checked without running a frame, since the reset writes the position at once.
    EXPECT_EQ(At(mainCamera), Vector3(0.0f, 0.0f, mainZ));
    EXPECT_EQ(At(backCamera).x, 0.0f);
    EXPECT_EQ(At(backCamera).y, 0.0f);
    trigger->ResumeRigs();
    world->Frames(40);
    EXPECT_NEAR(At(mainCamera).x, 8.0f, 1e-4f) << "following again";
    EXPECT_NEAR(At(backCamera).x, 2.4f, 1e-4f);

    // The glide: 2 s of 0.02 s frames, then the camera stays there while the
    // hero is elsewhere.
    trigger->MoveMainCameraTo(-3.0f, 1.0f);
    // The glide's target of x = -3 is below the rig's lower bound of 0, so the camera can only
    // arrive there if the rig is not clamping it.
    EXPECT_FALSE(trigger->mainRig->follow.IsTrue());
    EXPECT_FALSE(trigger->backRig->follow.IsTrue());
    // 50 frames of 0.02 s make 1 s, half of the glide, so x must lie strictly between its start at
    // 8 and its end at -3.
    world->Frames(50);
    const Vector3 halfway = At(mainCamera);
    EXPECT_GT(halfway.x, -3.0f);
    EXPECT_LT(halfway.x, 8.0f);
    // That makes 102 frames, or 2.04 s, two frames more than the glide needs.
    world->Frames(52);
    EXPECT_NEAR(At(mainCamera).x, -3.0f, 1e-4f);
    EXPECT_NEAR(At(mainCamera).y, 1.0f, 1e-4f);
    EXPECT_EQ(At(mainCamera).z, mainZ);
    // With the tween over, a rig that had resumed would now pull the camera back toward the hero
    // at x = 8.
    world->Frames(30);
    EXPECT_NEAR(At(mainCamera).x, -3.0f, 1e-4f) << "the rigs stay paused after the glide";
    EXPECT_FALSE(trigger->mainRig->follow.IsTrue());
    EXPECT_NEAR(At(backCamera).x, 2.4f, 1e-4f) << "the background camera stays where it was";
}

// Drives the trigger through the function table instead of its methods, and checks lookup, hold,
// centre, release, pan and focus by their effect on the rigs and cameras.
TEST_F(World_CameraBounds, TheLevelScriptsReachTheTriggerThroughTheirTable)
{
    const SequenceWorldServices& table = SequenceWorldServiceTable();
    CameraBoundsTrigger* trigger = MakeLevel(3048.0f, 2036.0f, Vector2(4.0f, 2.0f));
    QuarnEngine::GameObject* elsewhere = world->MakeObject("Elsewhere", Vector2(0.0f, 0.0f));
    EXPECT_EQ(table.cameraTriggerOn(trigger->get_gameObject()), trigger);
    EXPECT_EQ(table.cameraTriggerOn(nullptr), trigger) << "without an object: the scene's first";
    // An object without a trigger yields null; the search of the whole scene happens only when no
    // object is given.
    EXPECT_EQ(table.cameraTriggerOn(elsewhere), nullptr);
    world->Frames(30);
    const float mainZ = At(mainCamera).z;

    table.cameraTriggerHold(trigger);
    EXPECT_FALSE(trigger->mainRig->follow.IsTrue());
    table.cameraTriggerCentre(trigger);
    // Centring resets both cameras, and the main one keeps its z.
    EXPECT_EQ(At(mainCamera), Vector3(0.0f, 0.0f, mainZ));
    EXPECT_EQ(At(backCamera).x, 0.0f);
    table.cameraTriggerRelease(trigger);
    EXPECT_TRUE(trigger->mainRig->follow.IsTrue());
    EXPECT_TRUE(trigger->backRig->follow.IsTrue());
    world->Frames(40);
    EXPECT_NEAR(At(mainCamera).x, 4.0f, 1e-4f);

    // A pan of its own length: 1 s, so done after 52 frames of 0.02 s where
    // the 2 s focus glide is still on its way.
    table.cameraTriggerPanTo(trigger, -2.0f, 0.0f, 1.0f, kMainCameraMoveEasing);
    EXPECT_FALSE(trigger->mainRig->follow.IsTrue());
    // 52 frames are 1.04 s, just past the pan's 1 s.
    world->Frames(52);
    EXPECT_NEAR(At(mainCamera).x, -2.0f, 1e-4f);
    EXPECT_NEAR(At(mainCamera).y, 0.0f, 1e-4f);
    table.cameraTriggerFocusOn(trigger, 6.0f, 1.0f);
    world->Frames(52);
    EXPECT_GT(At(mainCamera).x, -2.0f);
    // The margin of 0.001 keeps a camera that has practically arrived from counting as still on
    // its way.
    EXPECT_LT(At(mainCamera).x, 6.0f - 1e-3f);
    // Now 104 frames, or 2.08 s, have passed since the focus began, so the 2 s glide must be
    // complete.
    world->Frames(52);
    EXPECT_NEAR(At(mainCamera).x, 6.0f, 1e-4f);
    EXPECT_NEAR(At(mainCamera).y, 1.0f, 1e-4f);

    // A destroyed trigger is left alone.
    QuarnEngine::Object::DestroyNow(trigger->get_gameObject());
    // The pointer still refers to the destroyed trigger on purpose: the table entries must return
    // without acting on it.
    table.cameraTriggerFocusOn(trigger, 0.0f, 0.0f);
    table.cameraTriggerRelease(trigger);
    EXPECT_EQ(table.cameraTriggerOn(nullptr), nullptr);
}

// Needs no fixture, player or world, because AnchorPointOn takes the screen size as arguments
// instead of reading the current screen.
TEST(World_ScreenAnchorPoints, NineIndicesOnEvenAndOddScreensTruncateEachHalfBeforeDividing)
{
    const struct
    {
        int32_t width, height;
        float x[3];  // columns left, centre, right
        float y[3];  // rows top, middle, bottom
    } screens[] = {
        {1024, 768, {-5.12f, 0.0f, 5.12f}, {3.84f, 0.0f, -3.84f}},
        {1025, 769, {-5.12f, 0.0f, 5.12f}, {3.84f, 0.0f, -3.84f}},
        {256, 192, {-1.28f, 0.0f, 1.28f}, {0.96f, 0.0f, -0.96f}},
        {3, 1, {-0.01f, 0.0f, 0.01f}, {0.0f, 0.0f, 0.0f}},
    };
    // On the 3 x 1 screen half the width is 3 / 2 = 1 pixel, giving 0.01, and half the height is 1
    // / 2 = 0, so all three rows fall on y = 0. The 1025 x 769 screen gives the same points as
    // 1024 x 768.
    for (const auto& screen : screens)
    {
        for (int32_t index = 0; index < 9; ++index)
        {
            SCOPED_TRACE(testing::Message() << screen.width << " x " << screen.height << " index " << index);
            const Vector3 p = ScreenEdgeAnchor::AnchorPointOn(index, screen.width, screen.height);
            // Exact comparison is intended, so a change in how the pixels are divided or rounded
            // shows up here.
            EXPECT_EQ(p.x, screen.x[index % 3]);
            EXPECT_EQ(p.y, screen.y[index / 3]);
            EXPECT_EQ(p.z, 0.0f);
        }
    }
}

// Covers the waiting state without a parent, the placement on the first frame after parenting, and
// the refusal to place a second time.
TEST_F(World_CameraBounds, AnAnchorIsPlacedOnceItHasAParentAndOnlyOnce)
{
    QuarnEngine::Camera* camera = world->MakeMainCamera(Vector2(2.0f, 1.0f), 3.0f);
    QuarnEngine::GameObject* object = world->MakeObject("Anchor", Vector2(7.0f, 7.0f));
    object->get_transform()->set_position(Vector3(7.0f, 7.0f, 3.0f));
    ScreenEdgeAnchor* anchor = object->AddComponent<ScreenEdgeAnchor>();
    anchor->anchorIndex = 2;
    // The z of 9 is there to be ignored; if it were added, the local z check below would fail.
    anchor->anchorOffset = Vector3(-0.5f, 0.25f, 9.0f);
    world->Frames(3);
    EXPECT_FALSE(anchor->placed.IsTrue()) << "no parent yet";
    EXPECT_EQ(At(anchor), Vector3(7.0f, 7.0f, 3.0f));

    object->get_transform()->SetParent(camera->get_transform(), Bool::From(false));
    // Read after parenting, because the local z at the moment of placement is the one that has to
    // survive.
    const float localZ = object->get_transform()->get_localPosition().z;
    world->Frames(1);
    EXPECT_TRUE(anchor->placed.IsTrue());
    // The harness's screen is 320 x 480: index 2 is its top-right corner.
    const Vector3 corner = ScreenEdgeAnchor::AnchorPoint(2);
    EXPECT_EQ(corner, Vector3(1.6f, 2.4f, 0.0f));
    EXPECT_EQ(anchor->GetAnchorPoint(), corner);
    const Vector3 local = object->get_transform()->get_localPosition();
    // The expected local position is (1.1, 2.65). The camera stands at (2, 1), so a placement in
    // world space would give different local values.
    EXPECT_FLOAT_EQ(local.x, 1.6f - 0.5f);
    EXPECT_FLOAT_EQ(local.y, 2.4f + 0.25f);
    EXPECT_EQ(local.z, localZ) << "the offset's z is not used";

    // Moving the object away makes a second placement visible: it would return to (1.1, 2.65),
    // whether caused by the two frames' updates or by the direct TryPlace call.
    object->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    world->Frames(2);
    anchor->TryPlace();
    EXPECT_EQ(object->get_transform()->get_localPosition(), Vector3(0.0f, 0.0f, 0.0f)) << "placed once";
}
}  // namespace
