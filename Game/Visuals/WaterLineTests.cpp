// The water line on the gameplay harness: its nodes and segment meshes as
// start-up leaves them, the half-open rectangles of a splash at a point, a
// surface at rest over real frames, the height step with and without the
// spring clamp, and start-up without a material.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/WaterLine.h"
#include "Game/Visuals/Testing/WaterTestSupport.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
const bool s_WaterClassesAdded = (RegisterGameBehaviours(), RegisterGameVisuals(), true);

class Visuals_WaterLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_WaterClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        material = watertest::NewWaterMaterial();
    }
    void TearDown() override { world.reset(); }

    // A water line at the origin; disabled, it is started by hand and never
    // updates by itself.
    WaterLine* MakeWater(bool enabled, int32_t nodes = 50)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Water", Vector2(0.0f, 0.0f));
        WaterLine* water = object->AddComponent<WaterLine>();
        water->nodeCount = nodes;
        water->material = material;
        if (!enabled)
            water->set_enabled(Bool::From(false));
        return water;
    }

    static float Y(WaterLine* water, int32_t node)
    {
        return water->parts->Get(node)->gameObject->get_transform()->get_localPosition().y;
    }

    std::unique_ptr<GameplayWorld> world;
    QuarnEngine::Material* material = nullptr;
};
}  // namespace

TEST_F(Visuals_WaterLine, StartUpPlacesFiftyNodesFromMinusTwentyFiveWithTheMiddleOneTenUp)
{
    ASSERT_NE(material, nullptr);
    WaterLine* water = MakeWater(false);
    EXPECT_EQ(water->springRate, 25.0f);
    EXPECT_EQ(water->depth, 10.0f);
    EXPECT_EQ(water->damping, 1.0f - 17.0f * std::ldexp(1.0f, -24));
    water->Start();
    ASSERT_EQ(water->activeCount, 50);
    ASSERT_EQ(water->parts->length, 50);
    EXPECT_EQ(water->get_transform()->get_childCount(), 50);
    for (int32_t i = 0; i < 50; ++i)
    {
        WaterLinePart* part = water->parts->Get(i);
        const Vector3 local = part->gameObject->get_transform()->get_localPosition();
        EXPECT_EQ(local.x, static_cast<float>(i - 25)) << i;
        EXPECT_EQ(local.y, i == 25 ? 10.0f : 0.0f) << i;
        EXPECT_EQ(part->height, 0.0f);
        EXPECT_EQ(part->velocity, 0.0f);
        EXPECT_EQ(mr::StringToUtf8(part->gameObject->get_name()), kWaterNodeName);
        if (i == 49)
        {
            EXPECT_EQ(part->mesh, nullptr) << "no segment after the last node";
            continue;
        }
        ASSERT_NE(part->mesh, nullptr) << i;
        EXPECT_EQ(part->gameObject->GetComponent<QuarnEngine::MeshFilter>()->get_sharedMesh(), part->mesh);
        EXPECT_EQ(part->gameObject->GetComponent<QuarnEngine::MeshRenderer>()->get_sharedMaterial(), material);
        EXPECT_EQ(part->mesh->get_vertices()->length, 6);
        ManagedArrayOf<int32_t>* indices = part->mesh->GetIndices(0);
        ASSERT_EQ(indices->length, 12);
        for (int32_t k = 0; k < 12; ++k)
            EXPECT_EQ(indices->Get(k), kWaterSegmentTriangles[k]);
    }
    // The segment's corners before the splash: one unit wide, ten deep; its
    // texture coordinates the vertices' x and z, its normals up and toward
    // the camera.
    WaterLinePart* first = water->parts->Get(0);
    EXPECT_EQ(first->topLeft.x, -25.0f);
    EXPECT_EQ(first->topLeft.y, 0.0f);
    EXPECT_EQ(first->bottomRight.x, -24.0f);
    EXPECT_EQ(first->bottomRight.y, -10.0f);
    ManagedArrayOf<Vector2>* uv = first->mesh->get_uv();
    EXPECT_TRUE(uv->Get(3).x == 1.0f && uv->Get(3).y == 1.0f);
    EXPECT_TRUE(uv->Get(4).x == 0.0f && uv->Get(4).y == 0.0f);
    ManagedArrayOf<Vector3>* normals = first->mesh->get_normals();
    EXPECT_NEAR(normals->Get(2).y, 1.0f, 1e-5f) << "the slab's back edge faces up";
    EXPECT_NEAR(normals->Get(4).z, -1.0f, 1e-5f) << "the front's foot faces the camera";
    EXPECT_TRUE(material->get_color().b == 1.0f && material->get_color().r == 0.0f) << "the line's colour";
}

TEST_F(Visuals_WaterLine, ASplashAtAPointGoesToTheSegmentWhoseHalfOpenRectangleHoldsIt)
{
    WaterLine* water = MakeWater(false);
    water->Start();
    // Node 25's start splash moved it but not the rectangles: every
    // segment spans y -10 (out) to 0 (in), x from its node (in) to the next (out).
    struct Case
    {
        float x, y;
        int32_t node;  // -1: none
    };
    const Case cases[] = {
        {-20.0f, -5.0f, 5},    // the shared edge of segments 4 and 5: the right-hand one
        {-19.5f, 0.0f, 5},     // on the top edge: inside
        {-19.5f, -10.0f, -1},  // on the bottom edge: outside
        {-19.5f, 0.01f, -1},   // above the surface
        {-25.0f, -1.0f, 0},    // the first node's own edge
        {24.0f, -1.0f, -1},    // the last node has no segment
        {-25.5f, -1.0f, -1},   // left of the line
    };
    for (const Case& c : cases)
    {
        std::vector<float> before;
        for (int32_t i = 0; i < 50; ++i)
            before.push_back(Y(water, i));
        water->SplashAt(2, c.x, c.y);
        for (int32_t i = 0; i < 50; ++i)
        {
            EXPECT_EQ(Y(water, i), before[i] + (i == c.node ? 2.0f : 0.0f)) << c.x << ", " << c.y << " node " << i;
            EXPECT_EQ(water->parts->Get(i)->height, 0.0f) << "a splash moves the node, not its height state";
        }
    }
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { water->Splash(50, 1); })), "IndexOutOfRangeException");
}

TEST_F(Visuals_WaterLine, ASurfaceAtRestStaysAtRestOverFrames)
{
    WaterLine* water = MakeWater(true, 20);
    world->Frames(1);
    ASSERT_EQ(water->activeCount, 20);
    for (int32_t i = 0; i < 20; ++i)
    {
        WaterLinePart* part = water->parts->Get(i);
        QuarnEngine::Transform* node = part->gameObject->get_transform();
        node->set_localPosition(Vector3(node->get_localPosition().x, 0.75f, 0.0f));
        part->height = 0.75f;
        part->velocity = 0.0f;
    }
    world->Frames(40);
    for (int32_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(Y(water, i), 0.75f) << i;
        EXPECT_EQ(water->parts->Get(i)->velocity, 0.0f) << i;
    }
    // The segments follow their nodes.
    ManagedArrayOf<Vector3>* vertices = water->parts->Get(3)->mesh->get_vertices();
    EXPECT_EQ(vertices->Get(1).y, 0.0f);
    EXPECT_EQ(vertices->Get(5).y, -10.0f);
    EXPECT_EQ(water->parts->Get(3)->topLeft.y, 0.75f);
    EXPECT_EQ(water->parts->Get(3)->bottomRight.y, -9.25f);
}

TEST_F(Visuals_WaterLine, TheHeightStepUsesRateTimesFrameTimeUpToTheWholeVelocity)
{
    // One frame from the start state (node 10 of 20 ten up, all at rest):
    // the inner heights become the means, then every velocity and height
    // follows. A rate whose product with the frame time reaches 1 uses the
    // full velocity: 50 and 1000 give the same surface, 25 half the step.
    std::vector<std::vector<float>> surfaces;
    float frameTime = 0.0f;
    for (float rate : {25.0f, 50.0f, 1000.0f})
    {
        WaterLine* water = MakeWater(true, 20);
        water->springRate = rate;
        world->Frames(1);
        frameTime = QuarnEngine::Time::get_deltaTime();
        std::vector<float> surface;
        for (int32_t i = 0; i < 20; ++i)
            surface.push_back(Y(water, i));
        surfaces.push_back(surface);
        world->DestroyNow(water->get_gameObject());
    }
    ASSERT_FLOAT_EQ(frameTime, 0.02f);
    const float d = WaterLineDefaultDamping();
    const float mean = 10.0f / 3.0f;
    for (size_t s = 0; s < surfaces.size(); ++s)
    {
        const float step = s == 0 ? 0.5f : 1.0f;
        const std::vector<float>& y = surfaces[s];
        EXPECT_FLOAT_EQ(y[10], mean + step * (d * (mean - 10.0f))) << s;
        EXPECT_FLOAT_EQ(y[9], mean + step * (d * mean)) << s;
        EXPECT_FLOAT_EQ(y[11], mean + step * (d * mean)) << s;
        EXPECT_EQ(y[8], 0.0f) << "beyond the neighbours nothing moved yet";
        EXPECT_EQ(y[0], 0.0f);
    }
    EXPECT_EQ(surfaces[1], surfaces[2]);
}

TEST_F(Visuals_WaterLine, WithoutAMaterialStartUpBuildsNothingAndTheFramesDoNothing)
{
    WaterLine* water = MakeWater(false);
    water->material = nullptr;
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { water->Start(); })), "NullReferenceException");
    EXPECT_EQ(water->parts, nullptr);
    EXPECT_EQ(water->get_transform()->get_childCount(), 0);
    EXPECT_EQ(mrtest::RaisedBy([&] { water->UpdateWaves(); }), nullptr);
}
