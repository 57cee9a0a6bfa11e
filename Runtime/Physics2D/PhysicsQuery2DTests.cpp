/*
 * Checks the 2D queries against small scenes whose hit positions can be worked out by hand. Each
 * test builds colliders through the fixture's helpers, runs one or more queries, and compares the
 * colliders, their order and the hit fields with the expected values. Scenes are often created in
 * an order that differs from the expected one, so that creation order can't pass for sorting. The
 * later tests go through the module's manager instead of PhysicsQuery2D and check what it adds,
 * such as packed batch results and segment marks.
 */
#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// All 32 bits are set, so the mask admits each layer from 0 to 31.
const int32_t kAllLayers = -1;

class Physics2D_Query : public physics2dtest::Physics2DTest
{
protected:
    bool WithColliderHandlers() const override { return true; }

    // Builds a collider of type T on the transform's game object. The setup runs after Reset,
    // which would otherwise overwrite its values, and before AwakeFromLoad, so the collider wakes
    // with its final shape and trigger flag, already attached to its object.
    template<class T>
    T* Load(Transform& transform, const std::function<void(T&)>& setup)
    {
        T* collider = Make<T>();
        collider->Reset();
        setup(*collider);
        transform.GetGameObject().AddComponentInternal(collider);
        collider->AwakeFromLoad(kAwakeFromLoadFromFile);
        return collider;
    }

    // Sets position and layer before the node is handed on, so a collider loaded on it afterwards
    // starts at its final place and depth.
    Transform* Node(const char* name, const Vector3f& position, uint32_t layer = 0)
    {
        Transform* node = MakeNode(name);
        node->SetPosition(position);
        node->GetGameObject().SetLayer(layer);
        return node;
    }

    // The size is the full width and height about the position: a unit box at x 3 has its faces at
    // 2.5 and 3.5. Most expected hit points below come from this.
    BoxCollider2D* Box(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(1.0f, 1.0f),
                       uint32_t layer = 0, bool trigger = false)
    {
        return Load<BoxCollider2D>(*Node(name, position, layer), [&](BoxCollider2D& box) {
            box.SetSize(size);
            box.SetIsTrigger(trigger);
        });
    }

    CircleCollider2D* Circle(const char* name, const Vector3f& position, float radius)
    {
        return Load<CircleCollider2D>(*Node(name, position), [&](CircleCollider2D& circle) { circle.SetRadius(radius); });
    }

    // Two unit squares side by side with a gap: one collider, two fixtures.
    PolygonCollider2D* TwoSquares(const char* name, const Vector3f& position)
    {
        Polygon2D::TPaths paths(kMemTempAlloc);
        // The squares span -1.5 to -0.5 and 0.5 to 1.5 around the position. At x 5 that puts the
        // faces at 3.5, 4.5, 5.5 and 6.5.
        for (float left : {-1.5f, 0.5f})
        {
            Polygon2D::TPath square(kMemTempAlloc);
            square.push_back(Vector2f(left, -0.5f));
            square.push_back(Vector2f(left + 1.0f, -0.5f));
            square.push_back(Vector2f(left + 1.0f, 0.5f));
            square.push_back(Vector2f(left, 0.5f));
            paths.push_back(square);
        }
        return Load<PolygonCollider2D>(*Node(name, position), [&](PolygonCollider2D& polygon) { polygon.SetPaths(paths); });
    }

    // Casts on all layers and at all depths and keeps just the colliders, in the order of the
    // hits, for tests that don't look at points or fractions.
    std::vector<Collider2D*> RayColliders(const Vector2f& origin, const Vector2f& direction, float distance,
                                          bool force = false)
    {
        RaycastHit2DArray hits(kMemTempAlloc);
        PhysicsQuery2D::RaycastAll(origin, direction, distance, kAllLayers, Physics2DDepthRange(), force, hits);
        std::vector<Collider2D*> out;
        for (const RaycastHit2D& hit : hits)
            out.push_back(hit.collider);
        return out;
    }

    // Copies the temporary array into a std::vector, which can be returned and compared with an
    // expected list in a single check that covers both content and order.
    std::vector<Collider2D*> PointColliders(const Vector2f& point, int32_t mask = kAllLayers,
                                            const Physics2DDepthRange& depth = Physics2DDepthRange())
    {
        Collider2DArray colliders(kMemTempAlloc);
        PhysicsQuery2D::OverlapPointAll(point, mask, depth, colliders);
        return std::vector<Collider2D*>(colliders.begin(), colliders.end());
    }

    // Casts with room for one hit, so the result is 0 or 1 and the record is the nearest collider
    // along the path.
    int32_t Cast(const Vector2f& origin, const Vector2f& direction, float radius, float distance, RaycastHit2D& hit,
                 bool force = false)
    {
        return PhysicsQuery2D::CircleCast(origin, direction, radius, distance, kAllLayers, Physics2DDepthRange(), force,
                                          &hit, 1);
    }
};

TEST_F(Physics2D_Query, DepthRangeTakesInfinitiesAsLargestFloatsAndOrdersItsEnds)
{
    // The ends can be compared exactly because an infinity is replaced by the largest finite float
    // of the same sign, not computed.
    const Physics2DDepthRange whole(-kInf, kInf);
    EXPECT_EQ(whole.min, -3.4028235e38f);
    EXPECT_EQ(whole.max, 3.4028235e38f);
    // Both rules apply here: the infinity becomes the lowest float, and as 5 is not below it the
    // ends change places.
    const Physics2DDepthRange swapped(5.0f, -kInf);
    EXPECT_EQ(swapped.min, -3.4028235e38f);
    EXPECT_EQ(swapped.max, 5.0f);
}

// The filter as every query applies it, through the point overlap.
TEST_F(Physics2D_Query, FilterTable)
{
    // One row is one box and one query. The layer, trigger and z describe the box, the mask and
    // depths the query, and hitTriggers the global setting; found is the answer expected from
    // point, ray and circle cast alike.
    struct Case
    {
        const char* what;
        uint32_t layer;
        bool trigger;
        float z;
        int32_t mask;
        float minDepth, maxDepth;
        bool hitTriggers;
        bool found;
    };
    // Layer 31 uses the sign bit of the mask, so its row fails if the bit test goes wrong for
    // negative masks. The backwards range 3 to -2 is turned into -2 to 3 and so holds z 1, and the
    // range 1 to 1 still admits a box at exactly 1.
    const Case cases[] = {
        {"every layer", 5, false, 0.0f, kAllLayers, -kInf, kInf, true, true},
        {"layer bit set", 5, false, 0.0f, 1 << 5, -kInf, kInf, true, true},
        {"layer bit clear", 5, false, 0.0f, ~(1 << 5), -kInf, kInf, true, false},
        {"layer 31", 31, false, 0.0f, static_cast<int32_t>(0x80000000u), -kInf, kInf, true, true},
        {"depth at the lower end", 0, false, -2.0f, kAllLayers, -2.0f, 3.0f, true, true},
        {"depth at the upper end", 0, false, 3.0f, kAllLayers, -2.0f, 3.0f, true, true},
        {"depth above", 0, false, 3.5f, kAllLayers, -2.0f, 3.0f, true, false},
        {"depth range given backwards", 0, false, 1.0f, kAllLayers, 3.0f, -2.0f, true, true},
        {"depth range of one value", 0, false, 1.0f, kAllLayers, 1.0f, 1.0f, true, true},
        {"trigger hit", 0, true, 0.0f, kAllLayers, -kInf, kInf, true, true},
        {"trigger skipped", 0, true, 0.0f, kAllLayers, -kInf, kInf, false, false},
    };
    // Each case's box stands apart from the others.
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Boxes from earlier rows stay in the world. The queries reach from x - 5 to x + 5 while
        // the neighbouring box ends at x - 9.5, so a row can't pick up another row's box.
        x += 10.0f;
        // The setting is global and is written for each row before its queries, so no row depends
        // on the one before it.
        settings->SetQueriesHitTriggers(c.hitTriggers);
        Box(c.what, Vector3f(x, 0.0f, c.z), Vector2f(1.0f, 1.0f), c.layer, c.trigger);
        const Physics2DDepthRange depth(c.minDepth, c.maxDepth);
        EXPECT_EQ(PointColliders(Vector2f(x, 0.0f), c.mask, depth).size(), c.found ? 1u : 0u);
        RaycastHit2DArray hits(kMemTempAlloc);
        PhysicsQuery2D::RaycastAll(Vector2f(x - 5.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, c.mask, depth, false, hits);
        EXPECT_EQ(hits.size(), c.found ? 1u : 0u);
        RaycastHit2D hit;
        EXPECT_EQ(PhysicsQuery2D::CircleCast(Vector2f(x - 5.0f, 0.0f), Vector2f(1.0f, 0.0f), 0.25f, 10.0f, c.mask,
                                             depth, false, &hit, 1),
                  c.found ? 1 : 0);
    }
}

TEST_F(Physics2D_Query, FixtureWithoutColliderNeverPasses)
{
    b2CircleShape shape;
    shape.m_radius = 1.0f;
    // The fixture is made directly on the ground body, so there is no collider to take a layer or
    // a depth from. Its circle of radius 1 covers the origin and lies across both casts below, so
    // each query would find it if the filter let it through.
    GetPhysics2DGroundBody()->CreateFixture(&shape, 0.0f);
    EXPECT_TRUE(PointColliders(Vector2f::zero).empty());
    EXPECT_TRUE(RayColliders(Vector2f(-5.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f).empty());
    RaycastHit2D hit;
    EXPECT_EQ(Cast(Vector2f(-5.0f, 0.0f), Vector2f(1.0f, 0.0f), 0.5f, 10.0f, hit), 0);
}

TEST_F(Physics2D_Query, RayHitsComeByFractionWithTheirFields)
{
    // The boxes are created farthest first, so the expected order near, middle, far can come only
    // from sorting by fraction.
    BoxCollider2D* far = Box("far", Vector3f(9.0f, 0.0f, 0.0f));
    BoxCollider2D* near = Box("near", Vector3f(3.0f, 0.0f, 0.0f));
    BoxCollider2D* middle = Box("middle", Vector3f(6.0f, 0.0f, 0.0f));
    Box("aside", Vector3f(6.0f, 5.0f, 0.0f));
    RaycastHit2DArray hits(kMemTempAlloc);
    // The direction has length 2, yet the distance of 20 stays in world units. The near face at
    // 2.5 gives the fraction 2.5 / 20 = 0.125; an unnormalised direction would have stretched the
    // ray to 40 and halved it.
    PhysicsQuery2D::RaycastAll(Vector2f::zero, Vector2f(2.0f, 0.0f), 20.0f, kAllLayers, Physics2DDepthRange(), false,
                               hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, near);
    EXPECT_EQ(hits[1].collider, middle);
    EXPECT_EQ(hits[2].collider, far);
    EXPECT_NEAR(hits[0].point.x, 2.5f, 1e-4f);
    // A ray has no extent, so its centroid is the hit point itself. The two differ for circle
    // casts.
    EXPECT_EQ(hits[0].centroid.x, hits[0].point.x);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[0].fraction, 2.5f / 20.0f, 1e-5f);

    RaycastHit2D first[2];
    // A limit of zero returns 0 although three boxes lie on the ray.
    EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f::zero, Vector2f(1.0f, 0.0f), 20.0f, kAllLayers, Physics2DDepthRange(),
                                      false, first, 0),
              0);
    EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f::zero, Vector2f(1.0f, 0.0f), 20.0f, kAllLayers, Physics2DDepthRange(),
                                      false, first, 2),
              2);
    // With room for two hits the farthest is the one left out, so the limit is applied after the
    // hits are ordered.
    EXPECT_EQ(first[1].collider, middle);
    // Too short to reach the far box.
    EXPECT_EQ(RayColliders(Vector2f::zero, Vector2f(1.0f, 0.0f), 6.0f).size(), 2u);
}

TEST_F(Physics2D_Query, RayStartingInsideTable)
{
    BoxCollider2D* around = Box("around", Vector3f::zero, Vector2f(2.0f, 2.0f));
    BoxCollider2D* ahead = Box("ahead", Vector3f(4.0f, 0.0f, 0.0f));
    // The two switches act as an or: either the global setting or the call's own flag brings in
    // the collider around the origin.
    struct Case
    {
        bool setting;
        bool force;
        bool aroundFirst;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}})
    {
        SCOPED_TRACE(testing::Message() << "setting " << c.setting << " force " << c.force);
        settings->SetQueriesStartInColliders(c.setting);
        RaycastHit2DArray hits(kMemTempAlloc);
        // The origin lies inside the 2 by 2 box, whose faces are at -1 and 1. At y 0.5 the ray
        // runs exactly along the top edge of the box ahead, which still counts as a hit in each
        // row.
        PhysicsQuery2D::RaycastAll(Vector2f(0.25f, 0.5f), Vector2f(1.0f, 0.0f), 10.0f, kAllLayers,
                                   Physics2DDepthRange(), c.force, hits);
        ASSERT_EQ(hits.size(), c.aroundFirst ? 2u : 1u);
        // The box ahead is last in both outcomes, as its fraction is above the 0 given to a
        // collider that holds the origin.
        EXPECT_EQ(hits.back().collider, ahead);
        if (!c.aroundFirst)
            continue;
        EXPECT_EQ(hits[0].collider, around);
        // No surface was crossed, so the fields are filled in from the ray: fraction and distance
        // 0, the origin as point and centroid, and the reversed direction as normal. That is why
        // they can be compared exactly.
        EXPECT_EQ(hits[0].fraction, 0.0f);
        EXPECT_EQ(hits[0].distance, 0.0f);
        EXPECT_EQ(hits[0].point, Vector2f(0.25f, 0.5f));
        EXPECT_EQ(hits[0].centroid, Vector2f(0.25f, 0.5f));
        EXPECT_EQ(hits[0].normal, Vector2f(-1.0f, 0.0f));
    }
}

TEST_F(Physics2D_Query, ZeroLengthRayGivesTheCollidersAtTheOriginByDepth)
{
    // The boxes share one place in the plane and differ in z. With no length to order them by, the
    // expected order is z -1, 0.5, 2, which is not the order of creation.
    BoxCollider2D* high = Box("high", Vector3f(0.0f, 0.0f, 2.0f));
    BoxCollider2D* low = Box("low", Vector3f(0.0f, 0.0f, -1.0f));
    BoxCollider2D* middle = Box("middle", Vector3f(0.0f, 0.0f, 0.5f));
    Box("elsewhere", Vector3f(3.0f, 0.0f, 0.0f));
    RaycastHit2DArray hits(kMemTempAlloc);
    PhysicsQuery2D::RaycastAll(Vector2f::zero, Vector2f(1.0f, 0.0f), 0.0f, kAllLayers, Physics2DDepthRange(), false,
                               hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, low);
    EXPECT_EQ(hits[1].collider, middle);
    EXPECT_EQ(hits[2].collider, high);
    // Unlike a start inside a collider on a ray with length, this hit has a zero normal, even
    // though a direction was given.
    EXPECT_EQ(hits[0].normal, Vector2f::zero);
    // A zero direction casts nothing either.
    EXPECT_EQ(RayColliders(Vector2f::zero, Vector2f::zero, 10.0f).size(), 3u);
}

TEST_F(Physics2D_Query, RayDistancesThatAreNotFinite)
{
    BoxCollider2D* box = Box("box", Vector3f(3.0f, 0.0f, 0.0f));
    RaycastHit2D hit;
    // Each row casts at the same box with its face at 2.5. Infinity reports the fraction 2.5,
    // while NaN and minus infinity report 2.5 / 100000 = 0.000025.
    struct Case
    {
        float distance;
        float fraction;
    };
    // +infinity gives fractions in world units; other non-finite distances
    // cast as far without scaling.
    for (const Case& c : {Case{kInf, 2.5f}, Case{kNaN, 2.5f / 100000.0f}, Case{-kInf, 2.5f / 100000.0f}})
    {
        SCOPED_TRACE(c.distance);
        ASSERT_EQ(PhysicsQuery2D::Raycast(Vector2f::zero, Vector2f(1.0f, 0.0f), c.distance, kAllLayers,
                                          Physics2DDepthRange(), false, &hit, 1),
                  1);
        EXPECT_EQ(hit.collider, box);
        // The tolerance is relative because the expected fractions are 100000 times apart: a fixed
        // 1e-4 would accept even 0 for the small one.
        EXPECT_NEAR(hit.fraction, c.fraction, c.fraction * 1e-4f);
        // The distance stays in world units in all three rows, whatever scale the fraction has.
        EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    }
    // Non-finite origins and directions give nothing.
    EXPECT_TRUE(RayColliders(Vector2f(kNaN, 0.0f), Vector2f(1.0f, 0.0f), 10.0f).empty());
    // An infinite component can't be normalised to a usable direction, so the call ends empty
    // although a unit ray from here with the same length would reach the box.
    EXPECT_TRUE(RayColliders(Vector2f::zero, Vector2f(kInf, 0.0f), 10.0f).empty());
}

TEST_F(Physics2D_Query, ColliderCrossedByTwoFixturesIsListedOnceWithTheSmallerFraction)
{
    PolygonCollider2D* squares = TwoSquares("squares", Vector3f(5.0f, 0.0f, 0.0f));
    // Makes sure the two paths became two fixtures; with a single one the merge below would not be
    // tested.
    ASSERT_EQ(squares->GetFixtures().size(), 2u);
    RaycastHit2DArray hits(kMemTempAlloc);
    PhysicsQuery2D::RaycastAll(Vector2f::zero, Vector2f(1.0f, 0.0f), 10.0f, kAllLayers, Physics2DDepthRange(), false,
                               hits);
    ASSERT_EQ(hits.size(), 1u);
    // The ray enters the squares at 3.5 and 5.5, and the one hit kept is the nearer.
    EXPECT_NEAR(hits[0].point.x, 3.5f, 1e-4f);
    // Backwards the other square comes first.
    PhysicsQuery2D::RaycastAll(Vector2f(10.0f, 0.0f), Vector2f(-1.0f, 0.0f), 10.0f, kAllLayers, Physics2DDepthRange(),
                               false, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.x, 6.5f, 1e-4f);

    Collider2DArray colliders(kMemTempAlloc);
    // The box spans x 2 to 8 and covers both squares, so the merge is needed for overlaps as well.
    PhysicsQuery2D::OverlapBoxAll(Vector2f(5.0f, 0.0f), Vector2f(6.0f, 1.0f), 0.0f, kAllLayers, Physics2DDepthRange(),
                                  colliders);
    EXPECT_EQ(colliders.size(), 1u);
}

TEST_F(Physics2D_Query, RayIntersectionMeetsEachColliderInItsOwnPlane)
{
    BoxCollider2D* front = Box("front", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* back = Box("back", Vector3f(0.0f, 0.0f, 5.0f));
    // This box is behind the first ray's origin at z -10 and is missing from its hits, but the
    // backward ray further down does reach it.
    Box("behind", Vector3f(0.0f, 0.0f, -20.0f));
    RaycastHit2DArray hits(kMemTempAlloc);

    // The direction has length 2 but counts as a unit vector. The plane z 0 is 10 units away and z
    // 5 is 15, so over the distance 100 the fractions are 0.1 and 0.15.
    const Physics2DRay forward{Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, 2.0f)};
    PhysicsQuery2D::GetRayIntersectionAll(forward, 100.0f, kAllLayers, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, front);
    EXPECT_EQ(hits[1].collider, back);
    EXPECT_FLOAT_EQ(hits[0].fraction, 0.1f);
    // The distance is scaled like the fraction here, so a plane 10 units away gives 0.1 and not
    // 10. Plain ray casts report world units instead.
    EXPECT_FLOAT_EQ(hits[0].distance, 0.1f);
    EXPECT_FLOAT_EQ(hits[1].fraction, 0.15f);
    // Infinite: the ray parameter in world units.
    PhysicsQuery2D::GetRayIntersectionAll(forward, kInf, kAllLayers, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_FLOAT_EQ(hits[0].fraction, 10.0f);
    EXPECT_FLOAT_EQ(hits[1].fraction, 15.0f);

    // Seen from z 10 the planes come at 5, 10 and 30 units, so the order of front and back is
    // reversed and the box at z -20 is the third hit.
    const Physics2DRay backward{Vector3f(0.0f, 0.0f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f)};
    PhysicsQuery2D::GetRayIntersectionAll(backward, 100.0f, kAllLayers, hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, back);
    EXPECT_EQ(hits[1].collider, front);

    // A ray parallel to the planes meets none.
    PhysicsQuery2D::GetRayIntersectionAll(Physics2DRay{Vector3f(-5.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)}, 100.0f,
                                          kAllLayers, hits);
    // The ray lies in the plane z 0 and runs straight through the front box, yet it has no single
    // crossing point with that plane and so no hit.
    EXPECT_TRUE(hits.empty());
}

TEST_F(Physics2D_Query, SlantedRayIntersectionKeepsOnlyCollidersHoldingThePlanePoint)
{
    BoxCollider2D* target = Box("target", Vector3f(10.0f, 0.0f, 0.0f));
    // Crossed by the ray's shadow in 2D, but the ray meets its plane at x 10.
    Box("crossed", Vector3f(3.0f, 0.0f, 0.0f));
    RaycastHit2DArray hits(kMemTempAlloc);
    // Going from z -10 to z 0 moves the ray 10 units in x as well. At x 3 it is still at z -7,
    // away from the other box's plane.
    PhysicsQuery2D::GetRayIntersectionAll(Physics2DRay{Vector3f(0.0f, 0.0f, -10.0f), Vector3f(1.0f, 0.0f, 1.0f)},
                                          100.0f, kAllLayers, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, target);
    EXPECT_NEAR(hits[0].point.x, 10.0f, 1e-4f);
    // The ray travels sqrt(10 * 10 + 10 * 10) = 14.14 units to the plane, which over the distance
    // 100 gives 0.1414.
    EXPECT_NEAR(hits[0].distance, std::sqrt(200.0f) / 100.0f, 1e-5f);
}

TEST_F(Physics2D_Query, CircleCastHitsWithCentroidPointAndNormal)
{
    BoxCollider2D* box = Box("box", Vector3f(5.0f, 0.0f, 0.0f));
    CircleCollider2D* round = Circle("round", Vector3f(5.0f, 5.0f, 0.0f), 1.0f);
    RaycastHit2D hit;
    ASSERT_EQ(Cast(Vector2f::zero, Vector2f(1.0f, 0.0f), 0.5f, 10.0f, hit), 1);
    EXPECT_EQ(hit.collider, box);
    // The circle stops about its radius and the skin before the face.
    EXPECT_NEAR(hit.centroid.x, 4.0f, 0.01f);
    EXPECT_NEAR(hit.centroid.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hit.point.x, 4.5f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    // The cast starts at x 0 along x, so the distance travelled equals the centroid's x; dividing
    // it by the cast length 10 gives the fraction.
    EXPECT_NEAR(hit.distance, hit.centroid.x, 1e-5f);
    EXPECT_NEAR(hit.fraction, hit.centroid.x / 10.0f, 1e-5f);

    // Circle against circle: the normal still points at the cast.
    ASSERT_EQ(Cast(Vector2f(0.0f, 5.0f), Vector2f(1.0f, 0.0f), 0.5f, 10.0f, hit), 1);
    EXPECT_EQ(hit.collider, round);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    // The circle of radius 1 at x 5 has its nearest point at 4. The normal is checked again for
    // this pair because the contact comes from two circles instead of a circle and a polygon.
    EXPECT_NEAR(hit.point.x, 4.0f, 0.02f);

    // Infinite distance: fractions in world units.
    ASSERT_EQ(Cast(Vector2f::zero, Vector2f(1.0f, 0.0f), 0.5f, kInf, hit), 1);
    EXPECT_NEAR(hit.fraction, hit.distance, 1e-2f);

    // Degenerate casts.
    EXPECT_EQ(Cast(Vector2f::zero, Vector2f(1.0f, 0.0f), 1e-4f, 10.0f, hit), 0);
    // A NaN radius or origin is answered with no hit, as is the limit of zero below. The very
    // small radius above also gives nothing, whereas an overlap with a tiny circle falls back to
    // the point query.
    EXPECT_EQ(Cast(Vector2f::zero, Vector2f(1.0f, 0.0f), kNaN, 10.0f, hit), 0);
    EXPECT_EQ(Cast(Vector2f(kNaN, 0.0f), Vector2f(1.0f, 0.0f), 0.5f, 10.0f, hit), 0);
    EXPECT_EQ(PhysicsQuery2D::CircleCast(Vector2f::zero, Vector2f(1.0f, 0.0f), 0.5f, 10.0f, kAllLayers,
                                         Physics2DDepthRange(), false, &hit, 0),
              0);
}

TEST_F(Physics2D_Query, CircleCastOrdersHitsAndListsEachColliderOnce)
{
    BoxCollider2D* far = Box("far", Vector3f(8.0f, 0.0f, 0.0f));
    // At x 4 the squares' near faces are at 2.5 and 4.5, and the far box begins at 7.5. The cast
    // crosses three fixtures but reports two colliders, the squares with the contact near 2.5.
    PolygonCollider2D* squares = TwoSquares("squares", Vector3f(4.0f, 0.0f, 0.0f));
    RaycastHit2D hits[4];
    ASSERT_EQ(PhysicsQuery2D::CircleCast(Vector2f::zero, Vector2f(1.0f, 0.0f), 0.25f, 20.0f, kAllLayers,
                                         Physics2DDepthRange(), false, hits, 4),
              2);
    EXPECT_EQ(hits[0].collider, squares);
    EXPECT_NEAR(hits[0].point.x, 2.5f, 0.02f);
    EXPECT_EQ(hits[1].collider, far);
    EXPECT_LT(hits[0].fraction, hits[1].fraction);
}

TEST_F(Physics2D_Query, CircleCastStartTable)
{
    // The box's face is at x 4.5, its skin reaches 4.49.
    BoxCollider2D* box = Box("box", Vector3f(5.0f, 0.0f, 0.0f));
    // With radius 0.5 the circle meets the skin when its centre is at 4.49 - 0.5 = 3.99. So 3.95
    // leaves a gap of 0.04, 3.985 one of 0.005, and 4.01 already overlaps by 0.02.
    struct Case
    {
        const char* what;
        float startX;
        bool setting;
        bool force;
        bool hit;
    };
    // Starts short of 3.99 hit without any switch. Past it the box is reported only with the
    // setting or the flag, and that holds for a slight overlap as well as for a centre deep
    // inside.
    const Case cases[] = {
        {"clear of the box", 3.95f, false, false, true},
        {"just short of touching", 3.985f, false, false, true},
        {"touching and overlapping, start-inside off", 4.01f, false, false, false},
        {"touching and overlapping, setting on", 4.01f, true, false, true},
        {"touching and overlapping, forced", 4.01f, false, true, true},
        {"centre inside, start-inside off", 5.0f, false, false, false},
        {"centre inside, setting on", 5.0f, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        settings->SetQueriesStartInColliders(c.setting);
        RaycastHit2D hit;
        // A length of 3 is enough for the circle to reach the box from each start, so a count of 0
        // comes from the start rule and not from a short cast.
        const int32_t count = Cast(Vector2f(c.startX, 0.0f), Vector2f(1.0f, 0.0f), 0.5f, 3.0f, hit, c.force);
        ASSERT_EQ(count, c.hit ? 1 : 0);
        if (count == 1)
            EXPECT_EQ(hit.collider, box);
    }
}

// A box on a turned body: the cast sweeps against the body's own angle.
TEST_F(Physics2D_Query, CircleCastMeetsATurnedBody)
{
    Transform* node = Node("diamond", Vector3f(5.0f, 0.0f, 0.0f));
    node->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 0.7853982f));
    // The body is added before the collider is loaded, so the fixture is made on this turned body
    // and not on the ground body.
    AddBody(*node, [](Rigidbody2D& body) { body.SetIsKinematic(true); });
    BoxCollider2D* diamond = Load<BoxCollider2D>(*node, [](BoxCollider2D& box) { box.SetSize(Vector2f(1.0f, 1.0f)); });
    ASSERT_TRUE(diamond->HasFixtures());
    // Guards the purpose of the test: the turn of 45 degrees must be in the body's angle. If it
    // were in the box's vertices instead, the cast could ignore the angle and still pass.
    ASSERT_NEAR(diamond->GetFixtures()[0]->GetBody()->GetAngle(), 0.7853982f, 1e-5f);
    RaycastHit2D hit;
    // The corner reaches 0.717 above the centre: a circle of 0.1 at 0.8 grazes
    // it, one at 0.9 passes over.
    ASSERT_EQ(Cast(Vector2f(0.0f, 0.8f), Vector2f(1.0f, 0.0f), 0.1f, 10.0f, hit), 1);
    EXPECT_EQ(hit.collider, diamond);
    // The circle at 0.8 reaches down to 0.7 and catches the corner near 0.71. It comes from the
    // left and above, so the normal points up and to the left.
    EXPECT_NEAR(hit.point.y, 0.71f, 0.02f);
    EXPECT_GT(hit.normal.y, 0.0f);
    EXPECT_LT(hit.normal.x, 0.0f);
    EXPECT_EQ(Cast(Vector2f(0.0f, 0.9f), Vector2f(1.0f, 0.0f), 0.1f, 10.0f, hit), 0);
}

TEST_F(Physics2D_Query, OverlapsComeBySmallestDepthFirst)
{
    BoxCollider2D* high = Box("high", Vector3f(0.0f, 0.0f, 3.0f));
    BoxCollider2D* low = Box("low", Vector3f(0.0f, 0.0f, -2.0f));
    BoxCollider2D* middle = Box("middle", Vector3f(0.0f, 0.0f, 1.0f));
    // The z values are -2, 1 and 3, while the boxes were created as high, low, middle.
    const std::vector<Collider2D*> expected{low, middle, high};
    EXPECT_EQ(PointColliders(Vector2f(0.1f, 0.1f)), expected);
    EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(0.1f, 0.1f), kAllLayers, Physics2DDepthRange()), low);
    // The circle reaches left to x 0.3, past the boxes' face at 0.5. The box query below spans
    // 0.45 to 0.95 and overlaps that face by 0.05.
    EXPECT_EQ(PhysicsQuery2D::OverlapCircle(Vector2f(0.8f, 0.0f), 0.5f, kAllLayers, Physics2DDepthRange()), low);
    EXPECT_EQ(PhysicsQuery2D::OverlapBox(Vector2f(0.7f, 0.0f), Vector2f(0.5f, 0.5f), 0.0f, kAllLayers,
                                         Physics2DDepthRange()),
              low);
    // The range 0 to 5 rules out the lowest box at z -2, so the answer moves on to the one at z 1.
    // The filter therefore works before the smallest depth is chosen.
    EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(0.1f, 0.1f), kAllLayers, Physics2DDepthRange(0.0f, 5.0f)), middle);
    EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(3.0f, 0.0f), kAllLayers, Physics2DDepthRange()), nullptr);
}

TEST_F(Physics2D_Query, OverlapShapesTable)
{
    // The dot spans x 0.65 to 0.85. The circles of radius 0.7 and 0.6 about the origin fall on
    // either side of its near edge.
    CircleCollider2D* dot = Circle("dot", Vector3f(0.75f, 0.0f, 0.0f), 0.1f);
    struct Case
    {
        const char* what;
        std::function<size_t()> count;
        size_t expected;
    };
    // The rows' functions hold references to this array and to the depth range, so both have to be
    // declared before the table and outlive it.
    Collider2DArray out(kMemTempAlloc);
    const Physics2DDepthRange all;
    // An unturned unit box reaches x 0.5 plus its skin, short of the dot at 0.65; turned by 45
    // degrees its corner reaches 0.707. The rows with a NaN angle or an infinite radius are
    // centred on the dot, so their 0 comes from rejecting the input.
    const Case cases[] = {
        {"circle reaching the dot", [&] { PhysicsQuery2D::OverlapCircleAll(Vector2f::zero, 0.7f, kAllLayers, all, out); return out.size(); }, 1},
        {"circle short of the dot", [&] { PhysicsQuery2D::OverlapCircleAll(Vector2f::zero, 0.6f, kAllLayers, all, out); return out.size(); }, 0},
        {"tiny circle inside acts as a point", [&] { PhysicsQuery2D::OverlapCircleAll(Vector2f(0.75f, 0.0f), 1e-6f, kAllLayers, all, out); return out.size(); }, 1},
        {"tiny circle outside acts as a point", [&] { PhysicsQuery2D::OverlapCircleAll(Vector2f(0.75f, 0.095f), 1e-6f, kAllLayers, all, out); return out.size(); }, 1},
        {"unturned box short of the dot", [&] { PhysicsQuery2D::OverlapBoxAll(Vector2f::zero, Vector2f(1.0f, 1.0f), 0.0f, kAllLayers, all, out); return out.size(); }, 0},
        {"box turned 45 degrees reaches it", [&] { PhysicsQuery2D::OverlapBoxAll(Vector2f::zero, Vector2f(1.0f, 1.0f), 45.0f, kAllLayers, all, out); return out.size(); }, 1},
        {"box of no size at the dot", [&] { PhysicsQuery2D::OverlapBoxAll(Vector2f(0.75f, 0.0f), Vector2f::zero, 0.0f, kAllLayers, all, out); return out.size(); }, 1},
        {"box with a non-finite angle", [&] { PhysicsQuery2D::OverlapBoxAll(Vector2f(0.75f, 0.0f), Vector2f::one, kNaN, kAllLayers, all, out); return out.size(); }, 0},
        {"circle with a non-finite radius", [&] { PhysicsQuery2D::OverlapCircleAll(Vector2f(0.75f, 0.0f), kInf, kAllLayers, all, out); return out.size(); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Runs the query, which fills the shared array, so the check of its first entry has to
        // come after this line.
        EXPECT_EQ(c.count(), c.expected);
        if (c.expected == 1 && !out.empty())
            EXPECT_EQ(out[0], dot);
    }
}

TEST_F(Physics2D_Query, OverlapAreaTakesItsCornersInAnyOrder)
{
    BoxCollider2D* left = Box("left", Vector3f(-1.0f, 0.0f, 0.0f), Vector2f(0.5f, 0.5f));
    BoxCollider2D* right = Box("right", Vector3f(1.0f, 0.0f, 1.0f), Vector2f(0.5f, 0.5f));
    Box("outside", Vector3f(4.0f, 0.0f, 0.0f), Vector2f(0.5f, 0.5f));
    const Vector2f corners[4] = {Vector2f(-1.2f, -0.2f), Vector2f(1.2f, 0.2f), Vector2f(-1.2f, 0.2f),
                                 Vector2f(1.2f, -0.2f)};
    // The pairs are the two diagonals of one rectangle, each taken both ways, so all four must
    // give the same answer.
    const std::pair<int, int> orders[] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}};
    for (const auto& order : orders)
    {
        Collider2DArray out(kMemTempAlloc);
        PhysicsQuery2D::OverlapAreaAll(corners[order.first], corners[order.second], kAllLayers, Physics2DDepthRange(),
                                       out);
        ASSERT_EQ(out.size(), 2u);
        // The left box is at z 0 and the right one at z 1, so the order comes from depth and not
        // from the corners.
        EXPECT_EQ(out[0], left);
        EXPECT_EQ(out[1], right);
        EXPECT_EQ(PhysicsQuery2D::OverlapArea(corners[order.first], corners[order.second], kAllLayers,
                                              Physics2DDepthRange()),
                  left);
    }
}

// Finite but extreme positions, lengths, radii and sizes reach the library
// without tripping its checks.
TEST_F(Physics2D_Query, ExtremeFiniteInputsAreAnswered)
{
    Box("box", Vector3f::zero);
    Circle("round", Vector3f(3.0f, 0.0f, 0.0f), 0.5f);
    // Close to the largest float, about 3.4e38, so adding two such values or squaring one
    // overflows to infinity although the inputs are finite.
    const float big = 3.0e38f;
    const Vector2f origins[] = {Vector2f::zero, Vector2f(-big, 0.0f), Vector2f(big, big), Vector2f(-1e20f, 1e-30f)};
    // The components of 1e-30 underflow to zero when squared, so (1e-30, 0) has a squared length
    // of 0 in single precision, while the square of (big, -big) overflows.
    const Vector2f directions[] = {Vector2f(1.0f, 0.0f), Vector2f(-1.0f, 1e-30f), Vector2f(big, -big),
                                   Vector2f(1e-30f, 0.0f)};
    const float lengths[] = {0.0f, 1e-20f, 5.0f, big, -big};
    RaycastHit2DArray hits(kMemTempAlloc);
    Collider2DArray colliders(kMemTempAlloc);
    RaycastHit2D hit[4];
    for (const Vector2f& origin : origins)
    {
        for (const Vector2f& direction : directions)
        {
            // Four origins, four directions and five lengths make 80 rounds of seven queries.
            // Their results are not compared; a round passes if the calls return. The length also
            // serves as radius, box width and angle, so these take extreme values too.
            for (float length : lengths)
            {
                PhysicsQuery2D::RaycastAll(origin, direction, length, kAllLayers, Physics2DDepthRange(), true, hits);
                PhysicsQuery2D::CircleCast(origin, direction, 0.5f, length, kAllLayers, Physics2DDepthRange(), true,
                                           hit, 4);
                PhysicsQuery2D::CircleCast(origin, direction, big, length, kAllLayers, Physics2DDepthRange(), true,
                                           hit, 4);
                PhysicsQuery2D::OverlapCircleAll(origin, std::fabs(length), kAllLayers, Physics2DDepthRange(),
                                                 colliders);
                PhysicsQuery2D::OverlapBoxAll(origin, Vector2f(length, big), length, kAllLayers,
                                              Physics2DDepthRange(), colliders);
                PhysicsQuery2D::OverlapAreaAll(origin, direction, kAllLayers, Physics2DDepthRange(), colliders);
                PhysicsQuery2D::GetRayIntersectionAll(
                    Physics2DRay{Vector3f(origin.x, origin.y, -big), Vector3f(direction.x, direction.y, 1.0f)}, length,
                    kAllLayers, hits);
            }
        }
    }
    // Whatever came before, the plain queries still answer.
    EXPECT_EQ(RayColliders(Vector2f(-5.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f).size(), 2u);
}

// ---------------------------------------------------------------------------
// The module's query slots

TEST_F(Physics2D_Query, RayIntersectionSlotKeepsTheNearestHit)
{
    BoxCollider2D* front = Box("front", Vector3f(0.0f, 0.0f, 0.0f));
    Box("back", Vector3f(0.0f, 0.0f, 5.0f));
    RaycastHit2D hit;
    // The direction is a unit vector and the distance infinite, so the distance below is the 10
    // units from z -10 to the front box's plane. The second box lies on the same ray 5 units
    // farther and is dropped.
    EXPECT_TRUE(manager->GetRayIntersection(Physics2DRay{Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)},
                                            kAllLayers, hit, kInf));
    EXPECT_EQ(hit.collider, front);
    EXPECT_FLOAT_EQ(hit.distance, 10.0f);
    // At x 3 the ray passes beside both boxes, which end at 0.5, and a miss is told by the return
    // value.
    EXPECT_FALSE(manager->GetRayIntersection(Physics2DRay{Vector3f(3.0f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)},
                                             kAllLayers, hit, kInf));
}

TEST_F(Physics2D_Query, HitGameObjectSlotPrefersTheRigidBody)
{
    Transform* parent = Node("parent", Vector3f::zero);
    AddBody(*parent);
    Transform* child = MakeNode("child", parent);
    // The collider sits on the child while the body is on the parent, so the two candidate game
    // objects differ and the check below can tell which is chosen.
    CircleCollider2D* onBody = Load<CircleCollider2D>(*child, [](CircleCollider2D& c) { c.SetRadius(0.5f); });
    BoxCollider2D* onGround = Box("ground", Vector3f(5.0f, 0.0f, 0.0f));
    RaycastHit2D hit;
    // A hit without a collider has no game object to name and gives null.
    EXPECT_EQ(manager->GetHitGameObject(hit), nullptr);
    hit.collider = onBody;
    EXPECT_EQ(manager->GetHitGameObject(hit), &parent->GetGameObject());
    hit.collider = onGround;
    // With no rigid body above it, the collider's own game object is the answer.
    EXPECT_EQ(manager->GetHitGameObject(hit), &onGround->GetGameObject());
}

TEST_F(Physics2D_Query, BatchCircleCastWritesRecordsUpToOnePastTheLimit)
{
    BoxCollider2D* box = Box("box", Vector3f(5.0f, 0.0f, 0.0f));
    Transform* bodyNode = Node("body", Vector3f(5.0f, 5.0f, 0.0f));
    Rigidbody2D* body = AddBody(*bodyNode, [](Rigidbody2D& b) { b.SetIsKinematic(true); });
    CircleCollider2D* round = Load<CircleCollider2D>(*bodyNode, [](CircleCollider2D& c) { c.SetRadius(1.0f); });
    // Each request holds an id, a start, an end and a radius. The ends have their own z so that
    // the z copied into a result can be told from the start's 7.
    const BatchCircleCastRequest2D requests[3] = {
        {11, Vector3f(0.0f, 0.0f, 7.0f), Vector3f(10.0f, 0.0f, 3.0f), 0.25f},
        {12, Vector3f(0.0f, -5.0f, 0.0f), Vector3f(10.0f, -5.0f, 0.0f), 0.25f},  // misses
        {13, Vector3f(0.0f, 5.0f, 0.0f), Vector3f(10.0f, 5.0f, 2.0f), 0.25f},
    };
    BatchCircleCastResult2D results[3];
    // A known byte pattern marks the records, so the test can later tell which of them were not
    // written.
    std::memset(results, 0xAB, sizeof(results));
    // The middle request misses and leaves no record. Results are packed, so the third request
    // lands at index 1 and has to be matched by its id, not its place.
    ASSERT_EQ(manager->BatchCircleCast(requests, 3, results, kAllLayers, 5), 2);
    EXPECT_EQ(results[0].id, 11);
    EXPECT_NEAR(results[0].position.x, 4.49f, 0.02f);
    // The casts are 2D, and the z of the position is that of the request's end: 3 here and 2 for
    // the other record.
    EXPECT_EQ(results[0].position.z, 3.0f);
    EXPECT_NEAR(results[0].normal.x, -1.0f, 1e-5f);
    EXPECT_EQ(results[0].normal.z, 0.0f);
    EXPECT_EQ(results[0].colliderInstanceID, box->GetInstanceID());
    // Without a rigid body the collider's own instance ID stands in the body field; the circle on
    // a body gives the body's ID there.
    EXPECT_EQ(results[0].bodyInstanceID, box->GetInstanceID());
    EXPECT_EQ(results[1].id, 13);
    EXPECT_EQ(results[1].position.z, 2.0f);
    EXPECT_EQ(results[1].colliderInstanceID, round->GetInstanceID());
    EXPECT_EQ(results[1].bodyInstanceID, body->GetInstanceID());

    // Limit 0: the record at index 0 is the last.
    std::memset(results, 0xAB, sizeof(results));
    // The limit acts as the last index that may be written, so a limit of n needs room for n + 1
    // records.
    EXPECT_EQ(manager->BatchCircleCast(requests, 3, results, kAllLayers, 0), 1);
    EXPECT_EQ(results[0].id, 11);
    EXPECT_EQ(results[1].id, static_cast<int32_t>(0xABABABABu));
    // The skin pushes the point out along the normal.
    RaycastHit2D hit;
    // Repeats the first request as a plain cast, with the same start, direction, length and
    // radius, to get the unshifted contact point. The normal is about -1 in x, so the position
    // moves from near 4.5 to near 4.49.
    Cast(Vector2f::zero, Vector2f(1.0f, 0.0f), 0.25f, 10.0f, hit);
    EXPECT_FLOAT_EQ(results[0].position.x, hit.point.x + hit.normal.x * GetPhysics2DTuning().polygonRadius);
}

TEST_F(Physics2D_Query, CollidersFromInstanceIDsSkipsWhatHasNone)
{
    BoxCollider2D* box = Box("box", Vector3f::zero);
    Transform* bare = Node("bare", Vector3f(3.0f, 0.0f, 0.0f));
    // The collider's own ID and that of the transform beside it both lead to the box, so it is
    // returned twice: duplicates are kept. The other three are skipped without leaving gaps.
    const int32_t ids[] = {box->GetInstanceID(),
                           box->GetGameObject().GetTransform()->GetInstanceID(),
                           box->GetGameObject().GetInstanceID(),  // not a component
                           bare->GetInstanceID(),                 // no collider
                           987654321};                            // no object
    Collider2D* out[5] = {};
    ASSERT_EQ(manager->CollidersFromInstanceIDs(ids, 5, out), 2);
    EXPECT_EQ(out[0], box);
    EXPECT_EQ(out[1], box);
}

TEST_F(Physics2D_Query, SegmentTestsMarkButNeverClear)
{
    BoxCollider2D* box = Box("box", Vector3f::zero);
    CircleCollider2D* round = Circle("round", Vector3f(5.0f, 0.0f, 0.0f), 0.5f);
    // Builds a flat segment at z 0 with a given starting mark, so a row can show whether an
    // existing mark survives.
    auto segment = [](float x0, float y0, float x1, float y1, uint8_t result) {
        ParticleSegment2D s;
        s.id = 0;
        s.start = Vector3f(x0, y0, 0.0f);
        s.end = Vector3f(x1, y1, 0.0f);
        s.unused = 0;
        s.result = result;
        return s;
    };
    // The first segment has no length and lies inside the box, where a ray cast would find
    // nothing, so its mark depends on testing the start point. The second ends at x -0.2, past the
    // box's face at -0.5.
    ParticleSegment2D segments[] = {
        segment(0.1f, 0.1f, 0.1f, 0.1f, 0),    // starts inside, no length
        segment(-3.0f, 0.0f, -0.2f, 0.0f, 0),  // crosses into the box
        segment(3.0f, 2.0f, 7.0f, 2.0f, 0),    // misses both
        segment(3.0f, 2.0f, 7.0f, 2.0f, 1),    // misses, already marked
        segment(3.0f, 0.0f, 7.0f, 0.0f, 0),    // crosses the circle
        segment(kNaN, 0.0f, 7.0f, 0.0f, 0),    // not finite
    };
    // The null entry in the middle must be passed over, as the circle after it still has to mark
    // the fifth segment.
    Collider2D* colliders[] = {box, nullptr, round};
    manager->TestSegmentsAgainstColliders(segments, 6, colliders, 3);
    // The third and fourth segments run along the same line and miss; one stays 0 and the other
    // keeps its earlier 1. The last has a NaN start and is left at 0.
    const uint8_t expected[] = {1, 1, 0, 1, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(segments[i].result, expected[i]) << i;
}
}  // namespace
