// Queries on the kit through components: the closest ray hit, the layer
// mask and the trigger rule, a start inside a box, every hit along a ray,
// the sphere form of the capsule cast, bodies that detect no collisions,
// non-finite input, and the ray-cast interface's game object and particle
// sweeps.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/RaycastModuleInterface.h"

namespace
{
using physicstest::PhysicsComponentTest;

// Adds box colliders to the component test scene. The expected numbers below rest on these boxes
// reaching 0.5 from their centre.
class Physics_Query : public PhysicsComponentTest
{
protected:
    // The layer is set on the game object before the collider is added, so the collider starts out
    // on the right layer.
    BoxCollider* Box(const char* name, const Vector3f& position, uint32_t layer = 0, bool trigger = false)
    {
        Transform* node = MakeNode(name, position);
        node->GetGameObject().SetLayer(layer);
        return Add<BoxCollider>(*node, [&](BoxCollider& b) { b.SetIsTrigger(trigger); });
    }
};

const Vector3f kDown(0.0f, -1.0f, 0.0f);
}  // namespace

TEST_F(Physics_Query, ARayFindsTheClosestColliderOfItsLayersAndTriggersAsAsked)
{
    BoxCollider* low = Box("low", Vector3f(0.0f, 0.0f, 0.0f), 8);
    BoxCollider* zone = Box("zone", Vector3f(0.0f, 3.0f, 0.0f), 0, true);

    PhysicsRaycastHit hit;
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(0.0f, 10.0f, 0.0f), kDown, hit, -1, kQueryTriggersIgnore, INFINITY));
    EXPECT_EQ(hit.collider, low);
    // The ray starts at y 10 and the low box's top is at y 0.5, hence 9.5. The zone at y 3 lies in
    // between and is passed over because triggers are ignored.
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);
    EXPECT_EQ(hit.point, Vector3f(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(hit.normal, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(hit.faceIndex, -1);

    // The zone is a trigger on layer 0 and nearer to the ray's start; the low box is solid on
    // layer 8. Each row tells from the collider found which rule was applied.
    struct Case
    {
        int32_t mask;
        int32_t triggers;
        bool queriesHitTriggers;
        const Collider* expected;
    } cases[] = {
        {-1, kQueryTriggersCollide, false, zone},
        {-1, kQueryTriggersAsSettingsSay, true, zone},
        {-1, kQueryTriggersAsSettingsSay, false, low},
        {1 << 8, kQueryTriggersCollide, true, low},
        {1 << 9, kQueryTriggersIgnore, true, nullptr},
        {1, kQueryTriggersIgnore, true, nullptr},
    };
    for (const Case& c : cases)
    {
        // Set anew for each row, since only the rows that defer to the settings depend on it; the
        // others show that an explicit choice overrides it.
        manager->SetQueriesHitTriggers(c.queriesHitTriggers);
        PhysicsRaycastHit found;
        const bool any = PhysicsQuery::Raycast(Vector3f(0.0f, 10.0f, 0.0f), kDown, found, c.mask, c.triggers, 100.0f);
        EXPECT_EQ(any ? found.collider : nullptr, c.expected) << c.mask << " " << c.triggers;
    }
}

TEST_F(Physics_Query, ARayStartingInsideABoxDoesNotReportIt)
{
    Box("box", Vector3f(0.0f, 0.0f, 0.0f));
    PhysicsRaycastHit hit;
    // The start is the box's centre, so the kit's distance is 0 and postFilter drops the hit.
    EXPECT_FALSE(PhysicsQuery::Raycast(Vector3f(0.0f, 0.0f, 0.0f), kDown, hit, -1, 0, 10.0f));
    // The start is 0.001 above the top face, which leaves a small positive distance, enough to be
    // reported.
    EXPECT_TRUE(PhysicsQuery::Raycast(Vector3f(0.0f, 0.501f, 0.0f), kDown, hit, -1, 0, 10.0f));
    // A NaN in the origin or in the distance gives no hit, even though the ray would otherwise
    // reach the box.
    EXPECT_FALSE(PhysicsQuery::Raycast(Vector3f(NAN, 2.0f, 0.0f), kDown, hit, -1, 0, 10.0f));
    EXPECT_FALSE(PhysicsQuery::Raycast(Vector3f(0.0f, 2.0f, 0.0f), kDown, hit, -1, 0, NAN));
}

TEST_F(Physics_Query, RaycastAllReportsEveryColliderOnTheRay)
{
    // 200 boxes are more than the 128 hits of one buffer, so the kit has to deliver them in more
    // than one batch.
    for (int i = 0; i < 200; ++i)
        Box("stack", Vector3f(0.0f, 2.0f * static_cast<float>(i), 0.0f));
    const dynamic_array<PhysicsRaycastHit>& hits =
        PhysicsQuery::RaycastAll(Vector3f(0.0f, 1000.0f, 0.0f), kDown, -1, 0, INFINITY);
    // Checked before the next call, because hits refers to the shared list that the next
    // RaycastAll clears.
    EXPECT_EQ(hits.size(), 200u);
    EXPECT_TRUE(PhysicsQuery::RaycastAll(Vector3f(5.0f, 1000.0f, 0.0f), kDown, -1, 0, INFINITY).empty());
}

TEST_F(Physics_Query, ACapsuleCastWithEqualEndsSweepsASphere)
{
    BoxCollider* box = Box("box", Vector3f(0.0f, 0.0f, 0.0f));
    PhysicsRaycastHit hit;
    ASSERT_TRUE(PhysicsQuery::CapsuleCast(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, 5.0f, 0.0f), kDown, hit, -1, 0,
                                          0.5f, 10.0f));
    EXPECT_EQ(hit.collider, box);
    // The sphere's centre stops at y 1.0, the top face at 0.5 plus the radius 0.5, so from y 5 it
    // travels 4.
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    EXPECT_EQ(hit.barycentric, Vector2f(0.0f, 0.0f));
    // A horizontal capsule reaches the box's corner region a sphere misses.
    EXPECT_FALSE(PhysicsQuery::CapsuleCast(Vector3f(1.5f, 5.0f, 0.0f), Vector3f(1.5f, 5.0f, 0.0f), kDown, hit, -1, 0,
                                           0.5f, 10.0f));
    // The sphere at x 1.5 reaches only to x 1.0, half a unit short of the box's side at 0.5. The
    // capsule's left end is centred at x 0.5 and reaches to x 0, above the box.
    EXPECT_TRUE(PhysicsQuery::CapsuleCast(Vector3f(0.5f, 5.0f, 0.0f), Vector3f(2.5f, 5.0f, 0.0f), kDown, hit, -1, 0,
                                          0.5f, 10.0f));
}

// The collider sits on the child and the body on the root, so the test can tell the hit object
// from the body's object.
TEST_F(Physics_Query, BodiesThatDetectNoCollisionsAreInvisibleAndHitsNameTheBodysObject)
{
    Transform* root = MakeNode("crate", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*root, [](Rigidbody& r) { r.SetIsKinematic(true); });
    Transform* child = MakeNode("lid", Vector3f(0.0f, 1.0f, 0.0f), root);
    Add<BoxCollider>(*child);

    IRaycast* raycast = GetIRaycast();
    ASSERT_NE(raycast, nullptr) << "installed by the module's start-up";
    RaycastHit hit;
    // The direction has length 2 on purpose: the interface must normalise it before the ray is
    // cast.
    ASSERT_TRUE(raycast->Raycast(Ray{Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -2.0f, 0.0f)}, 100.0f, -1, 0, hit));
    EXPECT_EQ(raycast->GetHitGameObject(hit), &root->GetGameObject()) << "the body's game object";
    EXPECT_EQ(raycast->GetHitGameObject(RaycastHit()), nullptr);

    // The filter asks the body for this flag on each query, so the lid's collider vanishes from
    // queries although it was not changed itself.
    body->SetDetectCollisions(false);
    EXPECT_FALSE(raycast->Raycast(Ray{Vector3f(0.0f, 10.0f, 0.0f), kDown}, 100.0f, -1, 0, hit));
}

// Three sweeps: one down onto the box's top, one that passes at x 5, and one that starts within
// the box.
TEST_F(Physics_Query, ParticleSweepsStopAtTheFaceAndAStartInsideFacesTheStart)
{
    BoxCollider* box = Box("wall", Vector3f(0.0f, 0.0f, 0.0f));
    ParticleCastQuery queries[3] = {
        {7, Vector3f(0.0f, 3.0f, 0.0f), Vector3f(0.0f, -3.0f, 0.0f), 0.1f},
        {8, Vector3f(5.0f, 3.0f, 0.0f), Vector3f(5.0f, -3.0f, 0.0f), 0.1f},
        {9, Vector3f(0.0f, 0.2f, 0.0f), Vector3f(0.0f, 0.1f, 0.0f), 0.1f},
    };
    ParticleCastHit hits[3];
    ASSERT_EQ(GetIRaycast()->BatchSphereCast(queries, 3, hits, ~0u, true, 16, 0, true), 2);
    // The ids are array positions 0 and 2, not the 7 and 9 stored in the queries, and the miss
    // leaves no gap in the output.
    EXPECT_EQ(hits[0].id, 0);
    EXPECT_NEAR(hits[0].position.y, 0.5f, 1e-4f);
    EXPECT_EQ(hits[0].normal, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(hits[0].colliderInstanceID, box->GetInstanceID());
    EXPECT_EQ(hits[0].bodyInstanceID, box->GetInstanceID()) << "no body: the collider";
    EXPECT_EQ(hits[1].id, 2);
    EXPECT_EQ(GetIRaycast()->BatchSphereCast(queries, 3, hits, ~0u, true, 16, 0, false), 1)
        << "a start inside counts only when asked";

    // The first sphere starts at the box's centre. The second reaches only to x 3.9 while the box
    // ends at 0.5, so its flag must stay 0.
    ParticleTriggerQuery inside[2] = {{0, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.1f, 0.0f), 0.1f, 0},
                                      {1, Vector3f(4.0f, 0.0f, 0.0f), Vector3f(4.0f, 0.1f, 0.0f), 0.1f, 0}};
    Quarn::Component* colliders[] = {box};
    GetIRaycast()->TestTriggerQueries(inside, 2, colliders, 1);
    EXPECT_EQ(inside[0].inside, 1);
    EXPECT_EQ(inside[1].inside, 0);
}
