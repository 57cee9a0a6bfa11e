#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Testing/LightingTestSupport.h"

namespace
{
const float kLookupTolerance = 2e-4f;

// The point the weights of an inner cell blend to.
Vector3f BlendInner(const LightProbeData& data, const Tetrahedron& cell, const Vector4f& w)
{
    Vector3f sum(0, 0, 0);
    for (int i = 0; i < 4; ++i)
        sum += data.m_Positions[cell.indices[i]] * w[i];
    return sum;
}

// The point the weights of a hull cell blend to on the face pushed out by t.
Vector3f BlendHull(const LightProbeData& data, const Tetrahedron& cell, const Vector4f& w, float t)
{
    Vector3f sum(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        sum += (data.m_Positions[cell.indices[i]] + t * data.m_Tetrahedralization.m_HullRays[cell.indices[i]]) * w[i];
    return sum;
}

void ExpectNearPoint(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A cell with a weight matrix that yields (w0, w1, w2) at the point (1, 0, 0)
// when its fourth probe sits at the origin; the neighbours are cells 1-4.
Tetrahedron ScriptedCell(float w0, float w1, float w2)
{
    Tetrahedron cell;
    for (int i = 0; i < 4; ++i)
    {
        cell.indices[i] = 0;
        cell.neighbors[i] = i + 1;
    }
    cell.matrix.Get(0, 0) = w0;
    cell.matrix.Get(1, 0) = w1;
    cell.matrix.Get(2, 0) = w2;
    return cell;
}

// A cell whose weights are (0, 0, 0, 1) everywhere: any walk stops in it.
Tetrahedron StoppingCell()
{
    Tetrahedron cell;
    return cell;
}
}  // namespace

TEST(Lighting_ProbeLookup, GeneratedCubeHasConsistentCellsAndHullEquations)
{
    LightProbeData data;
    lightingtest::BuildCubeTetrahedralization(data);
    ASSERT_EQ(data.m_Tetrahedralization.m_Tetrahedra.size(), 18u);
    const char* reason = "";
    EXPECT_TRUE(data.Validate(0, 0, reason)) << reason;
    int cubic = 0;
    for (const Tetrahedron& cell : data.m_Tetrahedralization.m_Tetrahedra)
        cubic += cell.indices[3] == -1 ? 1 : 0;
    EXPECT_EQ(cubic, 12);
}

TEST(Lighting_ProbeLookup, PointsInsideEndInTheCellThatHoldsThemFromAnyStart)
{
    LightProbeData data;
    lightingtest::BuildCubeTetrahedralization(data, Vector3f(-1, 2, 0.5f), 2.0f);
    const int32_t cellCount = static_cast<int32_t>(data.m_Tetrahedralization.m_Tetrahedra.size());
    std::mt19937 random(7);
    std::uniform_real_distribution<float> inside(0.01f, 0.99f);
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f point(-1 + 2 * inside(random), 2 + 2 * inside(random), 0.5f + 2 * inside(random));
        int32_t cell = static_cast<int32_t>(random() % cellCount);
        Vector4f weights;
        float t = 0;
        data.FindTetrahedron(point, cell, weights, t);
        ASSERT_GE(cell, 0);
        ASSERT_LT(cell, 6) << "ended in a hull cell";
        const Tetrahedron& found = data.m_Tetrahedralization.m_Tetrahedra[cell];
        for (int k = 0; k < 4; ++k)
            EXPECT_GE(weights[k], -1e-5f);
        EXPECT_NEAR(weights.x + weights.y + weights.z + weights.w, 1.0f, 1e-5f);
        ExpectNearPoint(BlendInner(data, found, weights), point, kLookupTolerance);

        // Started from the cell that holds it: no move, same weights.
        int32_t again = cell;
        Vector4f second;
        data.FindTetrahedron(point, again, second, t);
        EXPECT_EQ(again, cell);
        EXPECT_EQ(second, weights);
    }
}

TEST(Lighting_ProbeLookup, PointsOutsideEndInAHullCellWhosePushedFacePassesThroughThem)
{
    LightProbeData data;
    lightingtest::BuildCubeTetrahedralization(data);
    const Vector3f points[] = {Vector3f(0.3f, 0.4f, 1.5f), Vector3f(-0.5f, 0.5f, 0.5f), Vector3f(0.2f, -0.1f, 0.7f),
                               Vector3f(1.25f, 0.8f, 0.1f), Vector3f(0.6f, 1.3f, 0.4f), Vector3f(0.5f, 0.5f, -2.0f)};
    for (const Vector3f& point : points)
    {
        SCOPED_TRACE(::testing::Message() << point.x << " " << point.y << " " << point.z);
        for (int32_t start : {0, 3, 5, 9, 17})
        {
            int32_t cell = start;
            Vector4f weights;
            float t = -1;
            data.FindTetrahedron(point, cell, weights, t);
            ASSERT_GE(cell, 6);
            const Tetrahedron& found = data.m_Tetrahedralization.m_Tetrahedra[cell];
            EXPECT_LT(found.indices[3], 0);
            EXPECT_EQ(weights.w, 0.0f);
            for (int k = 0; k < 3; ++k)
                EXPECT_GE(weights[k], -1e-5f);
            EXPECT_NEAR(weights.x + weights.y + weights.z, 1.0f, 1e-5f);
            EXPECT_GT(t, 0.0f);
            ExpectNearPoint(BlendHull(data, found, weights, t), point, 1e-3f);
        }
    }
}

TEST(Lighting_ProbeLookup, APointBehindAHullFaceStepsIntoTheInnerCell)
{
    LightProbeData data;
    lightingtest::BuildCubeTetrahedralization(data);
    const Vector3f point(0.5f, 0.4f, 0.3f);
    for (int32_t hull = 6; hull < 18; ++hull)
    {
        const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[hull];
        const Vector3f corners[3] = {data.m_Positions[cell.indices[0]], data.m_Positions[cell.indices[1]],
                                     data.m_Positions[cell.indices[2]]};
        Vector4f weights;
        float t = 0;
        LightProbeData::HullCellWeights(corners, data.m_Tetrahedralization.m_HullRays, point, cell, weights, t);
        EXPECT_EQ(weights, Vector4f(0, 0, 0, -1));
        EXPECT_LT(t, 0.0f);
        int32_t index = hull;
        data.FindTetrahedron(point, index, weights, t);
        EXPECT_LT(index, 6);
    }
}

TEST(Lighting_ProbeLookup, StartIndicesOutsideTheCellsBecomeZero)
{
    LightProbeData data;
    lightingtest::BuildCubeTetrahedralization(data);
    const int32_t count = static_cast<int32_t>(data.m_Tetrahedralization.m_Tetrahedra.size());
    // A point inside cell 0.
    const Vector3f point(0.6f, 0.3f, 0.1f);
    for (int32_t start : {-5, count, count + 100})
    {
        int32_t cell = start;
        Vector4f weights;
        float t = 0;
        data.FindTetrahedron(point, cell, weights, t);
        EXPECT_EQ(cell, 0) << start;
    }
    // Without cells: 0 is written back and nothing else is touched.
    LightProbeData empty;
    int32_t cell = 4;
    Vector4f weights(9, 9, 9, 9);
    float t = 9;
    empty.FindTetrahedron(point, cell, weights, t);
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(weights, Vector4f(9, 9, 9, 9));
    EXPECT_EQ(t, 9.0f);
}

TEST(Lighting_ProbeLookup, MovesThroughTheFaceOfTheSmallestWeightAndTheLaterVertexWinsTies)
{
    struct Case
    {
        float w0, w1, w2;
        int32_t face;
    };
    const Case cases[] = {
        {-2.0f, 0.5f, 0.5f, 0},   // w3 = 2
        {-1.0f, -1.0f, 0.5f, 1},  // w0 = w1: the later vertex
        {-1.0f, 0.5f, -1.0f, 2},  // w0 = w2
        {-1.0f, -1.0f, -1.0f, 2}, // three equal
        {1.5f, 1.5f, -1.0f, 3},   // w2 = w3 = -1
        {0.5f, 0.5f, 0.5f, 3},    // w3 = -0.5
    };
    for (const Case& c : cases)
    {
        LightProbeData data;
        data.m_Positions.push_back(Vector3f(0, 0, 0));
        data.m_Tetrahedralization.m_Tetrahedra.push_back(ScriptedCell(c.w0, c.w1, c.w2));
        for (int i = 0; i < 4; ++i)
            data.m_Tetrahedralization.m_Tetrahedra.push_back(StoppingCell());
        int32_t cell = 0;
        Vector4f weights;
        float t = 0;
        data.FindTetrahedron(Vector3f(1, 0, 0), cell, weights, t);
        EXPECT_EQ(cell, c.face + 1) << c.w0 << " " << c.w1 << " " << c.w2;
    }
}

TEST(Lighting_ProbeLookup, TheWalkStopsOnABounceAndAfterAsManyMovesAsCells)
{
    // Cells 0 and 1 send the walk to each other; cell 2 is never reached.
    LightProbeData bounce;
    bounce.m_Positions.push_back(Vector3f(0, 0, 0));
    for (int i = 0; i < 3; ++i)
    {
        Tetrahedron cell = ScriptedCell(-1.0f, 0.5f, 0.5f);
        for (int k = 0; k < 4; ++k)
            cell.neighbors[k] = i == 0 ? 1 : 0;
        bounce.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
    }
    int32_t index = 0;
    Vector4f weights;
    float t = 0;
    bounce.FindTetrahedron(Vector3f(1, 0, 0), index, weights, t);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(weights.x, -1.0f);

    // A ring 0 -> 1 -> 2 -> 0 that never holds the point: three moves, the
    // index names the cell moved to last, the weights are of the cell before.
    LightProbeData ring;
    ring.m_Positions.push_back(Vector3f(0, 0, 0));
    for (int i = 0; i < 3; ++i)
    {
        Tetrahedron cell = ScriptedCell(-1.0f - i, 0.5f, 0.5f);
        for (int k = 0; k < 4; ++k)
            cell.neighbors[k] = (i + 1) % 3;
        ring.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
    }
    index = 0;
    ring.FindTetrahedron(Vector3f(1, 0, 0), index, weights, t);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(weights.x, -3.0f);

    // A single cell: found, or one move (back to itself).
    LightProbeData single;
    lightingtest::BuildTetrahedralization({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)},
                                          {{0, 1, 2, 3}}, single);
    single.m_Tetrahedralization.m_Tetrahedra.resize_initialized(1);
    for (int k = 0; k < 4; ++k)
        single.m_Tetrahedralization.m_Tetrahedra[0].neighbors[k] = 0;
    index = 0;
    single.FindTetrahedron(Vector3f(0.2f, 0.2f, 0.2f), index, weights, t);
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(weights.x, 0.4f, 1e-6f);
    EXPECT_NEAR(weights.w, 0.2f, 1e-6f);
    single.FindTetrahedron(Vector3f(2, 2, 2), index, weights, t);
    EXPECT_EQ(index, 0);
    EXPECT_LT(weights.x, 0.0f);
}

TEST(Lighting_ProbeLookup, APointOnASharedFaceStopsInTheFirstCellThatHoldsIt)
{
    LightProbeData data;
    lightingtest::BuildCubeTetrahedralization(data);
    // On the diagonal plane x = y shared by cells 0 (x > y) and 2 (y > x).
    const Vector3f point(0.5f, 0.5f, 0.25f);
    for (int32_t start : {0, 2})
    {
        int32_t cell = start;
        Vector4f weights;
        float t = 0;
        data.FindTetrahedron(point, cell, weights, t);
        EXPECT_EQ(cell, start);
        for (int k = 0; k < 4; ++k)
            EXPECT_GE(weights[k], 0.0f);
    }
}

TEST(Lighting_ProbeLookup, HullEquationsWithDegenerateCoefficientsFallBackAsDocumented)
{
    // A face in the plane z = 0 facing +z with rays straight up; the matrix
    // rows are set directly to the equation's coefficients at every point.
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    dynamic_array<Vector3f> rays;
    for (int i = 0; i < 3; ++i)
        rays.push_back(Vector3f(0, 0, 1));
    struct Case
    {
        int32_t kind;
        float a, b, c;
        float t;
    };
    const Case cases[] = {
        {-1, 0.0f, 0.0f, 0.0f, 0.0f},       // triple root: B = 0, D = 0, u = 0
        {-1, -6.0f, 11.0f, -6.0f, 3.0f},    // roots 1, 2, 3: the trigonometric branch
        {-1, 0.0f, 0.0f, -8.0f, 2.0f},      // one real root
        {-2, 0.0f, 0.0f, 5.0f, 0.0f},       // no t^2 or t term
        {-2, 0.0f, 2.0f, -3.0f, 1.5f},      // linear
        {-2, 1.0f, 0.0f, 1.0f, 0.0f},       // negative discriminant
        {-2, 1.0f, 0.0f, -4.0f, 2.0f},      // t^2 = 4
    };
    for (const Case& c : cases)
    {
        Tetrahedron cell;
        cell.indices[0] = 0;
        cell.indices[1] = 1;
        cell.indices[2] = 2;
        cell.indices[3] = c.kind;
        cell.matrix.Get(0, 3) = c.a;
        cell.matrix.Get(1, 3) = c.b;
        cell.matrix.Get(2, 3) = c.c;
        Vector4f weights;
        float t = -100;
        LightProbeData::HullCellWeights(corners, rays, Vector3f(0.25f, 0.25f, 1.0f), cell, weights, t);
        EXPECT_NEAR(t, c.t, 1e-5f) << c.kind << " " << c.a << " " << c.b << " " << c.c;
        EXPECT_FALSE(std::isnan(weights.x));
        EXPECT_NEAR(weights.x + weights.y + weights.z, 1.0f, 1e-6f);
        EXPECT_EQ(weights.w, 0.0f);
    }
}

TEST(Lighting_ProbeLookup, TriangleBarycentricDropsTheDominantAxis)
{
    float w[3];
    // Normal along z: the xy plane; the point's height is ignored.
    TriangleBarycentric(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0.25f, 0.5f, 7.0f), w);
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    EXPECT_FLOAT_EQ(w[1], 0.25f);
    EXPECT_FLOAT_EQ(w[2], 0.5f);
    // Normal along x: the yz plane.
    TriangleBarycentric(Vector3f(3, 0, 0), Vector3f(3, 0, 2), Vector3f(3, 2, 0), Vector3f(-1, 1, 1), w);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    EXPECT_FLOAT_EQ(w[2], 0.5f);
    // A degenerate triangle.
    TriangleBarycentric(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2), Vector3f(0, 0, 0), w);
    EXPECT_EQ(w[0], 1.0f);
}
