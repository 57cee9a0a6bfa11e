// The waterfall's mesh on the gameplay harness: its sizes and texture
// coordinates with the defaults, the triangle table of a single interval
// against a table written out by hand, the edges of a curve running
// straight up, the flow of real frames (and the flow kept small), the
// setters that move vertices only and a replacement of other steps that
// leaves the mesh; the strip of UvScroller and its refusal below six.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/Waterfall.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// Both registrations run while the program's statics are initialised, so the classes are added
// before SetUp first starts the player. The comma operator drops what the calls return and leaves
// true.
const bool s_WaterfallClassesAdded = (RegisterGameBehaviours(), RegisterGameVisuals(), true);

// Copies a managed array into a vector, so that two states of a mesh can be kept side by side and
// compared by value. A null array gives an empty vector, because the loop tests for null before it
// reads the length.
template<class T>
std::vector<T> Items(ManagedArrayOf<T>* array)
{
    std::vector<T> items;
    for (int32_t i = 0; array != nullptr && i < array->length; ++i)
        items.push_back(array->Get(i));
    return items;
}

class Visuals_Waterfall : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps googletest from running the test body, so the tests can use world
    // without checking it. The player's start answers with an error text, empty on success, and
    // the world is made only after that.
    void SetUp() override
    {
        ASSERT_TRUE(s_WaterfallClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
    }
    void TearDown() override { world.reset(); }

    // A waterfall on an object with a mesh filter and renderer. Disabled, it
    // is started by hand and never flows.
    Waterfall* MakeFall(bool enabled)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Fall", Vector2(0.0f, 0.0f));
        object->AddComponent<QuarnEngine::MeshFilter>();
        object->AddComponent<QuarnEngine::MeshRenderer>();
        Waterfall* fall = object->AddComponent<Waterfall>();
        // Disabling comes before any frame has run, so the player loop has had no chance to call
        // Start first.
        if (!enabled)
            fall->set_enabled(Bool::From(false));
        return fall;
    }

    // Made anew for each test, since googletest builds one fixture object per test.
    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

TEST_F(Visuals_Waterfall, TheDefaultsMakeTwentyFourVerticesAndOneHundredThirtyTwoIndicesWithVAlongTheCurve)
{
    Waterfall* fall = MakeFall(false);
    EXPECT_EQ(fall->steps, 5);
    EXPECT_EQ(fall->width, 2.0f);
    EXPECT_EQ(fall->depth, 1.0f);
    EXPECT_EQ(fall->flowSpeed, 0.5f);
    fall->Start();
    QuarnEngine::Mesh* mesh = fall->mesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh, fall->GetComponent<QuarnEngine::MeshFilter>()->get_mesh());
    const std::vector<Vector3> vertices = Items(mesh->get_vertices());
    const std::vector<int32_t> indices = Items(mesh->GetIndices(0));
    const std::vector<Vector2> uvs = Items(mesh->get_uv());
    const std::vector<Vector3> normals = Items(mesh->get_normals());
    // Four vertices for each of the 5 + 1 samples make 24. The 132 indices are 5 intervals x 4
    // sides x 6, which is 120, plus 6 for each of the two caps.
    ASSERT_EQ(vertices.size(), 24u);
    EXPECT_EQ(indices.size(), 132u);
    ASSERT_EQ(uvs.size(), 24u);
    ASSERT_EQ(normals.size(), 24u);
    for (int32_t j = 0; j <= 5; ++j)
    {
        const float v = 0.2f * static_cast<float>(j);
        for (int32_t k = 0; k < 4; ++k)
        {
            // The tolerant comparison leaves room for rounding, as v need not be bit for bit the
            // product 0.2 x j.
            EXPECT_FLOAT_EQ(uvs[4 * j + k].y, v) << "vertex " << 4 * j + k;
            // u is 0 on edges A and C and 1 on B and D. Neighbouring edges therefore always
            // differ, and each of the four sides shows the full width of the texture.
            EXPECT_EQ(uvs[4 * j + k].x, k % 2 == 0 ? 0.0f : 1.0f);
            // Edges A and D lie on the +z side of the section and B and C on the -z side; the sign
            // of the normal follows that.
            EXPECT_EQ(normals[4 * j + k].z, k == 0 || k == 3 ? 1.0f : -1.0f);
        }
    }
    for (int32_t index : indices)
        EXPECT_TRUE(index >= 0 && index < 24) << index;
    // The start at (0, 0, 0) heading up: A half the width to the right, half the depth behind.
    EXPECT_FLOAT_EQ(vertices[0].x, 1.0f);
    // The depth is 1, so edge A lies 0.5 along z from a curve whose own z is 0.
    EXPECT_FLOAT_EQ(vertices[0].z, 0.5f);
    EXPECT_EQ(fall->GetComponent<QuarnEngine::Renderer>()->get_sortingOrder(), kWaterfallSortingOrder);
}

TEST_F(Visuals_Waterfall, OneIntervalMakesEightVerticesAndTheThirtySixIndicesOfItsSidesAndCaps)
{
    Waterfall* fall = MakeFall(false);
    // Set as a bare field because Start has yet to make the segment and size the arrays from it;
    // after Start a new count has to go through SetSteps, which rebuilds them.
    fall->steps = 1;
    fall->Start();
    // Vertices 0 to 3 are A, B, C, D at the start and 4 to 7 the same edges at the end. Triangles
    // that share an edge run along it in opposite directions, which keeps the whole closed surface
    // facing one way: the A-B side goes from 0 to 1, the start cap from 1 to 0. The comparison is
    // by position, so reordering the sides fails it even if the shape stays the same.
    const std::vector<int32_t> expected = {
        2, 5, 1, 5, 2, 6,  // the B-C side
        0, 4, 3, 3, 4, 7,  // the A-D side
        2, 3, 7, 2, 7, 6,  // the C-D side
        0, 1, 5, 0, 5, 4,  // the A-B side
        0, 2, 1, 0, 3, 2,  // the start cap
        4, 5, 6, 4, 6, 7,  // the end cap
    };
    EXPECT_EQ(Items(fall->mesh->GetIndices(0)), expected);
    EXPECT_EQ(fall->mesh->get_vertices()->length, 8);
    const std::vector<Vector2> uvs = Items(fall->mesh->get_uv());
    EXPECT_EQ(uvs[0].y, 0.0f);
    // With one step the increment is 1 / 1, so v reaches 1 without rounding and can be compared
    // exactly. Vertex 7 is edge D of the last sample.
    EXPECT_EQ(uvs[7].y, 1.0f);
}

TEST_F(Visuals_Waterfall, ACurveStraightUpHasItsWideEdgesRightAndLeftAndItsDeepEdgesBehind)
{
    Waterfall* fall = MakeFall(false);
    // The four control points are one unit apart on a vertical line, so the curve is (3, 3t, 2)
    // and its tangent points straight up at each sample. The fields must be filled before Start,
    // which makes the segment from them.
    fall->startPoint = Vector3(3.0f, 0.0f, 2.0f);
    fall->startControl = Vector3(3.0f, 1.0f, 2.0f);
    fall->endControl = Vector3(3.0f, 2.0f, 2.0f);
    fall->endPoint = Vector3(3.0f, 3.0f, 2.0f);
    fall->width = 4.0f;
    fall->depth = 2.0f;
    fall->Start();
    const std::vector<Vector3> vertices = Items(fall->mesh->get_vertices());
    ASSERT_EQ(vertices.size(), 24u);
    for (int32_t j = 0; j <= 5; ++j)
    {
        const Vector3& a = vertices[4 * j];
        const Vector3& b = vertices[4 * j + 1];
        const Vector3& c = vertices[4 * j + 2];
        const Vector3& d = vertices[4 * j + 3];
        // Half of width 4 puts the edges at x = 3 + 2 and 3 - 2; half of depth 2 puts them at z =
        // 2 + 1 and 2 - 1.
        EXPECT_FLOAT_EQ(a.x, 5.0f) << j;
        EXPECT_FLOAT_EQ(b.x, 5.0f) << j;
        EXPECT_FLOAT_EQ(c.x, 1.0f) << j;
        EXPECT_FLOAT_EQ(d.x, 1.0f) << j;
        EXPECT_FLOAT_EQ(a.z, 3.0f) << j;
        EXPECT_FLOAT_EQ(d.z, 3.0f) << j;
        EXPECT_FLOAT_EQ(b.z, 1.0f) << j;
        EXPECT_FLOAT_EQ(c.z, 1.0f) << j;
        EXPECT_FLOAT_EQ(a.y, b.y);
        EXPECT_NEAR(a.y, 0.6f * static_cast<float>(j), 1e-5f) << "the points of t = j / 5 along three units";
    }
}

TEST_F(Visuals_Waterfall, FramesFlowTheTextureByFlowSpeedAndVStaysBelowOneAtVertexZero)
{
    // Enabled, so the frames below call Start and Update themselves.
    Waterfall* fall = MakeFall(true);
    // One second of 0.02 s frames at 0.5 a second.
    world->Frames(50);
    std::vector<Vector2> uvs = Items(fall->mesh->get_uv());
    ASSERT_EQ(uvs.size(), 24u);
    // 50 frames x 0.02 s x 0.5 add 0.5 to v. The integer division i / 4 gives the sample of vertex
    // i, so the last sample stands at 1.5: only vertex 0 is held below 1.
    for (int32_t i = 0; i < 24; ++i)
        EXPECT_NEAR(uvs[i].y, 0.2f * static_cast<float>(i / 4) + 0.5f, 1e-5f) << i;
    // Another second takes vertex 0 to 1 (modulo 1: the whole part goes
    // once it is reached), the spacing along the curve stays.
    world->Frames(50);
    uvs = Items(fall->mesh->get_uv());
    const float first = uvs[0].y;
    // A hundred rounded additions may end just under 1, or reach it and drop to about 0. The
    // distance to the nearest whole number accepts both outcomes.
    EXPECT_NEAR(first - std::round(first), 0.0f, 1e-4f) << first;
    for (int32_t i = 0; i < 24; ++i)
        EXPECT_NEAR(uvs[i].y - first, 0.2f * static_cast<float>(i / 4), 1e-4f) << i;
    // Long play: v never runs away.
    for (int32_t second = 0; second < 30; ++second)
    {
        world->Frames(50);
        uvs = Items(fall->mesh->get_uv());
        ASSERT_GE(uvs[0].y, 0.0f);
        ASSERT_LT(uvs[0].y, 1.0f);
        // Vertex 23 belongs to the last sample. Its distance of 1 from vertex 0 shows that the
        // same whole number was taken off both; wrapping each vertex by itself would squash the
        // texture along the curve.
        EXPECT_NEAR(uvs[23].y - uvs[0].y, 1.0f, 1e-4f);
    }
    // A stream flowing backwards stays in range as well.
    fall->flowSpeed = -0.5f;
    // 75 frames move v by -0.75, so it must cross a whole number on the way. Going from 0 to
    // -0.01, the floor is -1 and taking it off gives 0.99; cutting towards zero would leave v
    // negative.
    world->Frames(75);
    uvs = Items(fall->mesh->get_uv());
    EXPECT_GE(uvs[0].y, 0.0f);
    EXPECT_LT(uvs[0].y, 1.0f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_Waterfall, WidthDepthAndAMatchingSegmentMoveVerticesOnlyAndOtherStepsLeaveTheMesh)
{
    Waterfall* fall = MakeFall(false);
    fall->Start();
    const std::vector<int32_t> indices = Items(fall->mesh->GetIndices(0));
    const std::vector<Vector2> uvs = Items(fall->mesh->get_uv());
    fall->SetWidth(6.0f);
    std::vector<Vector3> vertices = Items(fall->mesh->get_vertices());
    EXPECT_FLOAT_EQ(vertices[0].x, 3.0f) << "half the new width to the right of a curve heading up";
    fall->SetDepth(4.0f);
    vertices = Items(fall->mesh->get_vertices());
    EXPECT_FLOAT_EQ(vertices[0].z, 2.0f);
    EXPECT_EQ(Items(fall->mesh->GetIndices(0)), indices);
    EXPECT_EQ(Items(fall->mesh->get_uv()).size(), uvs.size());

    // The same steps: the new curve's vertices, nothing else rebuilt.
    fall->ReplaceSegment(WaterfallSegment::New(5, Vector3(0, 0, 0), Vector3(0, -5, 0), Vector3(0, -10, 0), Vector3(0, -15, 0)));
    vertices = Items(fall->mesh->get_vertices());
    // Vertex 20 is 4 x 5 + 0, edge A of the last sample, and so lies at the curve's end.
    EXPECT_FLOAT_EQ(vertices[20].y, -15.0f);
    // The offset across the curve turns with the tangent, so a downward curve swaps the sides. The
    // width of 6 set earlier still holds, hence -3.
    EXPECT_FLOAT_EQ(vertices[0].x, -3.0f) << "a curve heading down has A on its left";
    EXPECT_EQ(Items(fall->mesh->GetIndices(0)), indices);

    // Other steps: the index error, and the mesh and segment as they were.
    WaterfallSegment* kept = fall->segment;
    const std::vector<Vector3> before = Items(fall->mesh->get_vertices());
    // One count below the five steps the arrays were built for and one above, so both a segment
    // that is too short and one that is too long are refused.
    for (int32_t steps : {3, 8})
    {
        WaterfallSegment* other = WaterfallSegment::New(steps, Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(2, 2, 0), Vector3(3, 3, 0));
        EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { fall->ReplaceSegment(other); })), "IndexOutOfRangeException")
            << steps << " steps";
        EXPECT_EQ(fall->segment, kept);
        const std::vector<Vector3> after = Items(fall->mesh->get_vertices());
        ASSERT_EQ(after.size(), before.size());
        // Exact equality is right here: a refused segment must leave the old numbers in place, not
        // lead to their being computed again.
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_TRUE(after[i].x == before[i].x && after[i].y == before[i].y && after[i].z == before[i].z) << i;
    }

    // New steps rebuild the whole mesh.
    fall->SetSteps(2);
    // 4 x (2 + 1) vertices, and 2 x 24 side indices plus 12 for the caps.
    EXPECT_EQ(fall->mesh->get_vertices()->length, 12);
    EXPECT_EQ(fall->mesh->GetIndices(0)->length, 60);
    // The step count comes from the argument and replaces the 2 set just before, so the arrays
    // grow to 4 x 4 vertices.
    fall->CreateSegment(3, Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 2, 0), Vector3(0, 3, 0));
    EXPECT_EQ(fall->steps, 3);
    EXPECT_EQ(fall->mesh->get_vertices()->length, 16);
}

TEST_F(Visuals_Waterfall, ASegmentSamplesAtAccumulatedStepsAndAnswersItsPoints)
{
    WaterfallSegment* segment = WaterfallSegment::New(3, Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0));
    ASSERT_EQ(segment->points->length, 4);
    // A straight, evenly parametrised line: B(t) = 3t, B'(t) = 3.
    float t = 0.0f;
    // t is summed here just as the segment sums it, so both sides of the comparison carry the same
    // rounding.
    for (int32_t i = 0; i <= 3; ++i)
    {
        EXPECT_FLOAT_EQ(segment->GetPoint(i).x, 3.0f * t) << i;
        EXPECT_FLOAT_EQ(segment->GetTangent(i).x, 3.0f) << i;
        t += 1.0f / 3.0f;
    }
    // Three steps store entries 0 to 3, so 4 is the first index outside.
    EXPECT_THROW(segment->GetPoint(4), mr::RaisedException);
    // The curve's own form at t = 0.5 of a bent curve.
    WaterfallSegment* bent = WaterfallSegment::New(5, Vector3(0, 0, 0), Vector3(0, 5, 0), Vector3(5, 5, 0), Vector3(10, 10, 0));
    const Vector3 mid = bent->Evaluate(0.5f);
    // At t = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8. Terms with a zero coordinate are
    // left out, giving x = 3.125 and y = 5. Five steps sample near 0.4 and 0.6 but not at 0.5, so
    // the value has to come from the control points.
    EXPECT_FLOAT_EQ(mid.x, 0.375f * 5.0f + 0.125f * 10.0f);
    EXPECT_FLOAT_EQ(mid.y, 0.375f * 5.0f + 0.375f * 5.0f + 0.125f * 10.0f);
    const Vector3 slope = bent->Derivative(0.0f);
    EXPECT_FLOAT_EQ(slope.x, 0.0f);
    // At t = 0 the derivative is 3 x (p1 - p0), here 3 x (0, 5, 0).
    EXPECT_FLOAT_EQ(slope.y, 15.0f);
}

TEST_F(Visuals_Waterfall, WithoutAMeshFilterOrARendererStartRaisesANullReference)
{
    QuarnEngine::GameObject* bare = world->MakeObject("Bare", Vector2(0.0f, 0.0f));
    Waterfall* fall = bare->AddComponent<Waterfall>();
    fall->set_enabled(Bool::From(false));
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { fall->Start(); })), "NullReferenceException");
    // The missing filter stops Start before it has a mesh to store.
    EXPECT_EQ(fall->mesh, nullptr);
    QuarnEngine::GameObject* filtered = world->MakeObject("Filtered", Vector2(0.0f, 0.0f));
    filtered->AddComponent<QuarnEngine::MeshFilter>();
    Waterfall* unrendered = filtered->AddComponent<Waterfall>();
    unrendered->set_enabled(Bool::From(false));
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { unrendered->Start(); })), "NullReferenceException");
    // The mesh is built before the renderer is asked for.
    EXPECT_EQ(unrendered->mesh->get_vertices()->length, 24);
}

TEST_F(Visuals_Waterfall, TheScrollerBuildsItsStripAndRefusesFewerThanSixVerticesBeforeTouchingTheMesh)
{
    struct Case
    {
        int32_t vertexCount;
        size_t indexCount;  // 0: refused
    };
    // Accepted counts give 3 x count - 6 indices: 12 for 6 and 18 for 8. The negative count must
    // end in the same index error as 5 and 0, not in the overflow error of a negative array size.
    const Case cases[] = {{6, 12}, {8, 18}, {5, 0}, {0, 0}, {-2, 0}};
    for (const Case& c : cases)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Strip", Vector2(0.0f, 0.0f));
        QuarnEngine::MeshFilter* filter = object->AddComponent<QuarnEngine::MeshFilter>();
        UvScroller* scroller = object->AddComponent<UvScroller>();
        // Read before the case's own count overwrites it, to check the constructor's default.
        EXPECT_EQ(scroller->vertexCount, 6);
        scroller->set_enabled(Bool::From(false));
        scroller->vertexCount = c.vertexCount;
        // Null when nothing was raised, which the accepted cases rely on below.
        ManagedObject* raised = mrtest::RaisedBy([&] { scroller->Start(); });
        QuarnEngine::Mesh* mesh = filter->get_mesh();
        if (c.indexCount == 0)
        {
            EXPECT_EQ(mrtest::ClassNameOf(raised), "IndexOutOfRangeException") << c.vertexCount;
            EXPECT_EQ(mesh->get_vertices()->length, 0) << "the mesh untouched";
            continue;
        }
        ASSERT_EQ(raised, nullptr) << mrtest::ClassNameOf(raised);
        const std::vector<Vector3> vertices = Items(mesh->get_vertices());
        ASSERT_EQ(vertices.size(), static_cast<size_t>(c.vertexCount));
        const float corners[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_TRUE(vertices[i].x == corners[i][0] && vertices[i].y == corners[i][1] && vertices[i].z == 0.0f) << i;
        // Two triangles per quad, all clockwise with x to the right and y up, so both quads face
        // the same way.
        std::vector<int32_t> expected = {0, 1, 2, 3, 2, 1, 2, 3, 4, 5, 4, 3};
        // Pads the table with zeros: a count of 8 adds six, which are two triangles of no area at
        // vertex 0, and vertices 6 and 7 are used by no triangle.
        expected.resize(c.indexCount, 0);
        EXPECT_EQ(Items(mesh->GetIndices(0)), expected) << c.vertexCount;
    }
}
