// 3D physics from a script's side, through the wrappers, over the real
// engine and kit: the queries (zero directions, empty arrays, the sphere
// cast against a capsule cast, hit records), bodies and colliders, the
// refusals of null and destroyed components, the script Collision record of
// both participants, and planes.
#include "Runtime/ScriptingAPI/Physics3DBindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedCollision.h"
#include "ScriptingAPI/ManagedPhysics.h"

namespace qe = QuarnEngine;

namespace
{
const qe::Vector3 kDown(0.0f, -1.0f, 0.0f);

// Each test runs against a real physics module with a manager of its own, so bodies and colliders
// behave as in the engine. SetUp puts that manager in the shared manager context and TearDown puts
// the earlier one back.
class ScriptingAPI_Physics3D : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        // A job queue may already exist in the process. The flag records whether this fixture made
        // one, so TearDown destroys no queue that belongs to someone else.
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();
        GlobalGameManager::RegisterClass();
        PhysicsManager::RegisterClass();
        Rigidbody::RegisterClass();
        Collider::RegisterClass();
        BoxCollider::RegisterClass();
        SphereCollider::RegisterClass();
        Quarn::Joint::RegisterClass();
        Quarn::HingeJoint::RegisterClass();
        // Comes after every RegisterClass call above, so the derived ranges take in the physics
        // and joint classes too. A class newly used by a test has to be registered before this
        // line.
        ClassRegistry::BuildDerivedRanges();
        InitializePhysicsModule();
        m_PreviousManager = GetManagerContext().GetManager(ManagerContext::kPhysicsManager);
        manager = Make<PhysicsManager>();
        // The manager is in the context before it awakes, so a lookup of the physics manager from
        // here on finds this one.
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        // The context lets go of the test's manager before the base fixture and the physics module
        // are torn down, so no pointer to it is left there for the next test.
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, m_PreviousManager);
        apitest::ScriptingAPITest::TearDown();
        // The module goes after the base TearDown, the reverse of SetUp, where the base came first
        // and the module followed.
        CleanupPhysicsModule();
        if (m_OwnQueue)
            DestroyJobQueue();
    }

    // Makes a native component with default values, attaches it and returns its managed wrapper.
    // The cast to Wrapper is unchecked, so the caller must name the managed class that belongs to
    // Native.
    template<class Native, class Wrapper>
    Wrapper* Add(Transform& transform)
    {
        Native* component = Make<Native>();
        component->Reset();
        // Attached before it awakes, so that the component already has its game object and
        // transform while awakening.
        transform.GetGameObject().AddComponentInternal(component);
        component->AwakeFromLoad(kAwakeFromLoadFromFile);
        return static_cast<Wrapper*>(WrapperOf(component));
    }

    PhysicsManager* manager = nullptr;

private:
    Object* m_PreviousManager = nullptr;
    bool m_OwnQueue = false;
};

// Maps a wrapper back to its native component. Rigidbody and SphereCollider are told apart by type
// and everything else is taken as a BoxCollider, so another wrapper type needs its own branch
// here: the casts would not notice a wrong one.
template<class T>
auto& NativeOf(T* wrapper)
{
    typedef std::conditional_t<std::is_same_v<T, qe::Rigidbody>, Rigidbody,
                               std::conditional_t<std::is_same_v<T, qe::SphereCollider>, SphereCollider, BoxCollider>>
        Native;
    return *static_cast<Native*>(static_cast<Object*>(ManagedObjectGetNative(wrapper)));
}

qe::Vector3 V(float x, float y, float z)
{
    return qe::Vector3(x, y, z);
}
}  // namespace

TEST_F(ScriptingAPI_Physics3D, RaysFindCollidersAndAZeroDirectionFindsNothing)
{
    Transform* ground = MakeNode("ground");
    qe::BoxCollider* box = Add<BoxCollider, qe::BoxCollider>(*ground);

    qe::RaycastHit hit;
    // The record starts as garbage, so the collider, distance and point checked below must have
    // been written by the call.
    std::memset(&hit, 0xFF, sizeof(hit));
    // The ray has no length limit and a mask of -1, which has every layer bit set. The default box
    // reaches from -0.5 to 0.5, so a ray from y = 5 meets its top after 5 - 0.5 = 4.5 units.
    ASSERT_TRUE(qe::Physics::Raycast(V(0.0f, 5.0f, 0.0f), kDown, hit, INFINITY, -1).IsTrue());
    EXPECT_EQ(hit.get_collider(), box);
    EXPECT_FLOAT_EQ(hit.get_distance(), 4.5f);
    EXPECT_EQ(hit.get_point().y, 0.5f);
    EXPECT_EQ(hit.m_FaceID, -1);
    // The ground has a collider but no body, so the hit has a collider and a null rigidbody.
    EXPECT_EQ(hit.get_rigidbody(), nullptr);
    EXPECT_EQ(hit.get_transform(), box->get_transform());
    // The direction here is 7 long. Were it used as given, the distance could come out in
    // multiples of 7 units; the expected 4.5 shows it is in world units.
    ASSERT_TRUE(qe::Physics::Raycast(qe::Ray(V(0.0f, 5.0f, 0.0f), V(0.0f, -7.0f, 0.0f)), hit, 10.0f, -1).IsTrue())
        << "the direction is normalised";
    EXPECT_FLOAT_EQ(hit.get_distance(), 4.5f);

    std::memset(&hit, 0xFF, sizeof(hit));
    EXPECT_FALSE(qe::Physics::Raycast(V(0.0f, 5.0f, 0.0f), V(0.0f, 0.0f, 0.0f), hit, 10.0f, -1).IsTrue());
    EXPECT_EQ(hit.m_Collider, nullptr) << "cleared before anything else";
    // A mask with only bit 3 set leaves out the ground's layer, so the same ray that hit before
    // now finds nothing.
    EXPECT_FALSE(qe::Physics::Raycast(V(0.0f, 5.0f, 0.0f), kDown, hit, 10.0f, 1 << 3).IsTrue()) << "layer mask";

    ManagedArrayOf<qe::RaycastHit>* none =
        qe::Physics::RaycastAll(qe::Ray(V(0.0f, 5.0f, 0.0f), V(0.0f, 0.0f, 0.0f)), 10.0f, -1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(mr::ArrayLength(none), 0);
    // Moved up by 2, this box spans y = 1.5 to 2.5 above the ground's -0.5 to 0.5, so the ray from
    // y = 5 passes through both.
    Add<BoxCollider, qe::BoxCollider>(*MakeNode("higher"))->set_center(V(0.0f, 2.0f, 0.0f));
    ManagedArrayOf<qe::RaycastHit>* all = qe::Physics::RaycastAll(qe::Ray(V(0.0f, 5.0f, 0.0f), kDown), 10.0f, -1);
    ASSERT_EQ(mr::ArrayLength(all), 2);
    // No order of the hits is assumed: the test asks that two different colliders were found, not
    // which came first.
    EXPECT_NE(all->Get(0).get_collider(), nullptr);
    EXPECT_NE(all->Get(0).get_collider(), all->Get(1).get_collider());
}

TEST_F(ScriptingAPI_Physics3D, ASphereCastIsACapsuleCastWithBothEndsAtTheOrigin)
{
    qe::BoxCollider* box = Add<BoxCollider, qe::BoxCollider>(*MakeNode("box"));
    qe::RaycastHit sphere, capsule;
    // The sphere's centre line at x = 0.3 lies within the box's half width of 0.5, so it lands on
    // the flat top, after 4 - 0.5 - 0.25 = 3.25 units.
    ASSERT_TRUE(qe::Physics::SphereCast(V(0.3f, 4.0f, 0.0f), 0.25f, kDown, sphere, 10.0f, -1).IsTrue());
    PhysicsRaycastHit native;
    ASSERT_TRUE(PhysicsQuery::CapsuleCast(Vector3f(0.3f, 4.0f, 0.0f), Vector3f(0.3f, 4.0f, 0.0f),
                                          Vector3f(0.0f, -1.0f, 0.0f), native, -1, 0, 0.25f, 10.0f));
    // The native hit and the managed RaycastHit share one layout, so a byte copy lets both be read
    // by the same getters. The distance and normal are what is read from the copy; its collider
    // has not been turned into a wrapper.
    std::memcpy(&capsule, &native, sizeof(capsule));
    EXPECT_EQ(sphere.get_collider(), box);
    EXPECT_EQ(sphere.get_distance(), capsule.get_distance());
    EXPECT_EQ(sphere.get_normal().y, capsule.get_normal().y);
    EXPECT_EQ(sphere.m_UV.x, 0.0f);
}

TEST_F(ScriptingAPI_Physics3D, BodiesAndCollidersThroughTheirCalls)
{
    Transform* node = MakeNode("crate");
    node->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    qe::Rigidbody* body = Add<Rigidbody, qe::Rigidbody>(*node);
    qe::BoxCollider* box = Add<BoxCollider, qe::BoxCollider>(*node);
    // Masses are clamped when set: 0 becomes 1e-7, 1e12 becomes 1e9, and 2.5 passes unchanged. The
    // first pair names its type so that the bare braces after it can be deduced.
    for (auto [given, stored] : {std::pair{0.0f, 1e-7f}, {1e12f, 1e9f}, {2.5f, 2.5f}})
    {
        body->set_mass(given);
        EXPECT_FLOAT_EQ(body->get_mass(), stored) << given;
    }
    EXPECT_EQ(body->get_position().z, 3.0f);
    // The new position reads back at once, without a simulation step, and the body is not yet
    // kinematic at this point.
    body->MovePosition(V(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(body->get_position().x, 4.0f);
    {
        LogCapture log;
        // A quaternion of length 2 brings one logged message and no managed exception.
        body->MoveRotation(qe::Quaternion(0.0f, 0.0f, 0.0f, 2.0f));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Rotation quaternions must be unit length.");
    }
    body->set_constraints(qe::RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(NativeOf(body).GetConstraints(), 112);
    body->set_isKinematic(Bool::From(true));
    EXPECT_TRUE(NativeOf(body).GetIsKinematic());

    EXPECT_EQ(box->get_attachedRigidbody(), body);
    EXPECT_FALSE(box->get_isTrigger().IsTrue());
    // Bounds hold half sizes, so a depth of 6 gives an extent of 3. The node is unscaled and
    // unrotated.
    box->set_size(V(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(box->get_size().y, 4.0f);
    EXPECT_EQ(box->get_bounds().m_Extents.z, 3.0f);
    box->set_center(V(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(box->get_center().y, 1.0f);

    qe::SphereCollider* sphere = Add<SphereCollider, qe::SphereCollider>(*MakeNode("ball"));
    sphere->set_radius(2.0f);
    EXPECT_EQ(sphere->get_bounds().m_Extents.x, 2.0f);
}

TEST_F(ScriptingAPI_Physics3D, NullDestroyedAndDetachedComponentsRaise)
{
    qe::BoxCollider* a = Add<BoxCollider, qe::BoxCollider>(*MakeNode("a"));
    qe::BoxCollider* b = Add<BoxCollider, qe::BoxCollider>(*MakeNode("b"));
    qe::Physics::IgnoreCollision(a, b);
    // Asked of the native collider, since the script call itself returns nothing.
    EXPECT_TRUE(NativeOf(a).IsIgnoring(&NativeOf(b)));
    ManagedObject* raised = apitest::RaisedBy([&] { qe::Physics::IgnoreCollision(a, nullptr); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");

    // The wrapper b outlives its native object. The reference passed below is therefore not null,
    // and the refusal has to come from looking up the native side.
    DestroyObjectWithChecks(&NativeOf(b));
    raised = apitest::RaisedBy([&] { qe::Physics::IgnoreCollision(a, b); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");

    // A component on no game object answers nothing.
    BoxCollider* loose = Make<BoxCollider>();
    // This native object is alive and has a wrapper, but it was never attached, so the missing
    // game object is the one thing left to cause the exception.
    qe::BoxCollider* detached = static_cast<qe::BoxCollider*>(WrapperOf(loose));
    raised = apitest::RaisedBy([&] { detached->get_isTrigger(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
}

TEST_F(ScriptingAPI_Physics3D, EachParticipantsCollisionRecordIsSeenFromItsSide)
{
    Transform* groundNode = MakeNode("ground");
    qe::BoxCollider* ground = Add<BoxCollider, qe::BoxCollider>(*groundNode);
    Transform* crateNode = MakeNode("crate");
    qe::Rigidbody* body = Add<Rigidbody, qe::Rigidbody>(*crateNode);
    qe::BoxCollider* crate = Add<BoxCollider, qe::BoxCollider>(*crateNode);

    // The record is filled by hand instead of by a simulated contact, with the crate as side 0 and
    // the ground as side 1. The ground has no body, so just bodies[0] is set.
    CollisionRecord record;
    record.events = 4;
    record.bodies[0] = &NativeOf(body);
    record.colliders[0] = &NativeOf(crate);
    record.colliders[1] = &NativeOf(ground);
    record.impulse = Vector3f(0.0f, 2.0f, 0.0f);
    record.relativeVelocity = Vector3f(0.0f, -3.0f, 0.0f);
    record.contactCount = 1;
    record.contacts[0] = ContactPointRecord{{record.colliders[0], record.colliders[1]},
                                            Vector3f(1.0f, 0.5f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), -0.01f};

    // Unflipped, the crate receives: it sees the ground's collider, no body, and the velocity
    // negated from -3 to 3. Flipped, the ground receives: it sees the crate and its body, the
    // velocity as stored and the contact normal turned from 1 to -1.
    for (bool flipped : {false, true})
    {
        record.flipped = flipped;
        qe::Collision* collision = static_cast<qe::Collision*>(ScriptCollisionOfRecord(&record));
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(collision->get_impulse().y, 2.0f) << "never negated";
        EXPECT_EQ(collision->get_relativeVelocity().y, flipped ? -3.0f : 3.0f);
        EXPECT_EQ(collision->get_collider(), flipped ? static_cast<qe::Collider*>(crate) : ground);
        EXPECT_EQ(collision->get_rigidbody(), flipped ? body : nullptr);
        ASSERT_EQ(mr::ArrayLength(collision->get_contacts()), 1);
        const qe::ContactPoint point = collision->get_contacts()->Get(0);
        EXPECT_EQ(point.get_normal().y, flipped ? -1.0f : 1.0f);
        EXPECT_EQ(point.m_ThisColliderInstanceID, (flipped ? record.colliders[1] : record.colliders[0])->GetInstanceID());
        EXPECT_EQ(point.get_separation(), -0.01f);
    }
}

TEST_F(ScriptingAPI_Physics3D, HingeLimitsAndConnectionsThroughTheJointCalls)
{
    Transform* node = MakeNode("door");
    qe::Rigidbody* own = Add<Rigidbody, qe::Rigidbody>(*node);
    Add<BoxCollider, qe::BoxCollider>(*node);
    qe::HingeJoint* hinge = Add<Quarn::HingeJoint, qe::HingeJoint>(*node);
    // NativeOf does not know joints, so the cast is written out here.
    Quarn::HingeJoint& native = *static_cast<Quarn::HingeJoint*>(static_cast<Object*>(ManagedObjectGetNative(hinge)));

    // The minimum of 30 is above the maximum of -30 and the bounciness is negative. The last two
    // values are not zero, so taking either of them for the bounciness would show.
    qe::JointLimits limits{30.0f, -30.0f, -0.5f, 0.2f, 0.0f, 0.3f, 0.9f};
    hinge->set_limits(limits);
    hinge->set_useLimits(Bool::From(true));
    EXPECT_EQ(native.GetLimits().min, -30.0f) << "swapped";
    EXPECT_EQ(native.GetLimits().max, 30.0f);
    EXPECT_EQ(native.GetLimits().bounciness, 0.0f) << "negative bounciness is 0; the obsolete bounces are not taken";
    EXPECT_TRUE(native.GetUseLimits());

    hinge->set_axis(V(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(native.GetAxis(), Vector3f(0.0f, 1.0f, 0.0f));
    node->SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    hinge->set_connectedAnchor(V(1.0f, 2.0f, 3.0f));
    // The z of 3 given above is not kept: the node stands at z = 5, and that is what is read back.
    EXPECT_EQ(hinge->get_connectedAnchor().z, 5.0f)
        << "configured automatically without a connected body: the anchor's world position";
    hinge->set_enableCollision(Bool::From(true));
    EXPECT_TRUE(native.GetEnableCollision());

    qe::Rigidbody* other = Add<Rigidbody, qe::Rigidbody>(*MakeNode("frame"));
    hinge->set_connectedBody(other);
    EXPECT_EQ(hinge->get_connectedBody(), other);
    // Capturing starts after the valid connection, so the single entry expected is that of the
    // refused one.
    LogCapture log;
    hinge->set_connectedBody(own);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "It is illegal for a joint to connect a rigid body to itself.");
    EXPECT_EQ(hinge->get_connectedBody(), other) << "the old body kept";
    // Null is a valid argument here and disconnects the joint, whereas a null component to call on
    // is refused.
    hinge->set_connectedBody(nullptr);
    EXPECT_EQ(hinge->get_connectedBody(), nullptr);
}

TEST(ScriptingAPI_Plane, NormalDistanceAndRays)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    // The normal given is 2 long. The stored normal has length 1, while the distance is -(2 * 3) =
    // -6 from the unscaled one. The point at z = 10 is then 10 - 6 = 4 away.
    const qe::Plane plane(V(0.0f, 0.0f, 2.0f), V(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(plane.get_normal().z, 1.0f);
    EXPECT_EQ(plane.get_distance(), -6.0f) << "the normal as given enters the distance";
    EXPECT_EQ(plane.GetDistanceToPoint(V(0.0f, 0.0f, 10.0f)), 4.0f);

    const qe::Plane floor(V(0.0f, 1.0f, 0.0f), V(0.0f, 0.0f, 0.0f));
    struct Case
    {
        qe::Ray ray;
        bool hit;
        float enter;
    } cases[] = {
        {qe::Ray(V(0.0f, 5.0f, 0.0f), V(0.0f, -1.0f, 0.0f)), true, 5.0f},
        {qe::Ray(V(0.0f, 5.0f, 0.0f), V(1.0f, 0.0f, 0.0f)), false, 0.0f},
        {qe::Ray(V(0.0f, 5.0f, 0.0f), V(0.0f, 1.0f, 0.0f)), false, -5.0f},
    };
    // From y = 5 the ray down meets the floor after 5 units. A parallel ray misses with 0, and a
    // ray pointing up misses with -5, the distance to the floor behind its origin.
    for (const Case& c : cases)
    {
        // 99 is none of the expected results, so every case, the misses included, proves that the
        // distance was written.
        float enter = 99.0f;
        EXPECT_EQ(floor.Raycast(c.ray, enter).IsTrue(), c.hit);
        EXPECT_FLOAT_EQ(enter, c.enter);
    }
}
