// The script's Collision2D built from a 2D contact as one side sees it, over
// classes of the scripting API's layout registered by the tests.
#include "Runtime/ScriptingAPI/Collision2DRecords.h"

#include <gtest/gtest.h>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"

namespace collision2dtest
{
// Has no ManagedObject base because it is a value type: the array holds the structs themselves,
// without object headers.
struct ContactPoint2D
{
    QuarnEngine::Vector2 point;
    QuarnEngine::Vector2 normal;
    // Receives the other party's collider, while the field named otherCollider receives the
    // receiving one. The builder goes by position, so swapping these two fields would swap the
    // colliders.
    QuarnEngine::Component* m_Collider;
    QuarnEngine::Component* otherCollider;
};
// A reference type, so it starts with the object header. Its five fields stand in the order in
// which the builder writes them.
struct Collision2D : ManagedObject
{
    QuarnEngine::Component* m_Rigidbody;
    QuarnEngine::Component* m_Collider;
    ManagedArrayOf<ContactPoint2D>* m_Contacts;
    QuarnEngine::Vector2 m_RelativeVelocity;
    Bool m_Enabled;
};
}  // namespace collision2dtest

QUARN_DECLARE_MANAGED_TYPE(collision2dtest::ContactPoint2D);
QUARN_DECLARE_MANAGED_TYPE(collision2dtest::Collision2D);

QUARN_DEFINE_MANAGED_TYPE(collision2dtest::ContactPoint2D)
{
    typedef collision2dtest::ContactPoint2D T;
    builder.Name("Collision2DTests", "ContactPoint2D").Attributes(kTypeAttrPublic);
    // The order of these Field calls has to follow the struct, as the builder takes point, normal
    // and the two colliders as fields 0 to 3.
    builder.Field("point", &T::point).Field("normal", &T::normal).Field("m_Collider", &T::m_Collider);
    builder.Field("otherCollider", &T::otherCollider);
}
QUARN_DEFINE_MANAGED_TYPE(collision2dtest::Collision2D)
{
    typedef collision2dtest::Collision2D T;
    builder.Name("Collision2DTests", "Collision2D").Attributes(kTypeAttrPublic | kTypeAttrSequentialLayout);
    builder.Field("m_Rigidbody", &T::m_Rigidbody).Field("m_Collider", &T::m_Collider).Field("m_Contacts", &T::m_Contacts);
    builder.Field("m_RelativeVelocity", &T::m_RelativeVelocity).Field("m_Enabled", &T::m_Enabled);
}

namespace apitest
{
// Stands outside the unnamed namespace so that other code can call it with the assembly being
// built. The test below then gets both classes through mr::ClassOf.
void AddCollision2DTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<collision2dtest::ContactPoint2D>();
    assembly.Add<collision2dtest::Collision2D>();
}
}  // namespace apitest

namespace
{
class ScriptingAPI_Collision2D : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        Rigidbody2D::RegisterClass();
        Collider2D::RegisterClass();
        BoxCollider2D::RegisterClass();
        // Has to follow the registrations, so that the ranges include the collider and body
        // classes.
        ClassRegistry::BuildDerivedRanges();
    }

    // Resets the box to its defaults before it joins the game object.
    BoxCollider2D* AddBox(Transform& transform)
    {
        BoxCollider2D* box = Make<BoxCollider2D>();
        box->Reset();
        transform.GetGameObject().AddComponentInternal(box);
        return box;
    }
};

TEST_F(ScriptingAPI_Collision2D, EachSideSeesTheOtherPartyAndItsOwnNormal)
{
    Transform* a = MakeNode("a");
    Transform* b = MakeNode("b");
    Rigidbody2D* bodyB = Make<Rigidbody2D>();
    bodyB->Reset();
    // Only b gets a body, so one side of the contact must report a rigid body and the other side
    // null.
    b->GetGameObject().AddComponentInternal(bodyB);
    BoxCollider2D* colliderA = AddBox(*a);
    BoxCollider2D* colliderB = AddBox(*b);

    // Starts zeroed; A's rigid body is never set and stays null.
    ContactPair2D record{};
    record.rigidbodyB = bodyB;
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.pointCount = 2;
    record.normal = Vector2f(0.0f, 1.0f);
    record.points[0] = Vector2f(1.0f, 2.0f);
    record.points[1] = Vector2f(3.0f, 4.0f);
    record.relativeVelocity = Vector2f(0.5f, -2.0f);
    record.enabled = 1;

    ManagedClass* collisionClass = mr::ClassOf<collision2dtest::Collision2D>();
    ManagedClass* pointClass = mr::ClassOf<collision2dtest::ContactPoint2D>();
    // The same record is read from both sides. With flip 0 the receiver is B and the other party
    // is A, which has a collider but no body; with flip 1 the receiver is A and the other party is
    // B, which has both.
    for (uint8_t flip : {uint8_t(0), uint8_t(1)})
    {
        SCOPED_TRACE(int(flip));
        record.flip = flip;
        auto* collision = static_cast<collision2dtest::Collision2D*>(
            BuildManagedCollision2D(collisionClass, pointClass, ViewCollision2D(record)));
        ASSERT_NE(collision, nullptr);
        // From A's side (flip) the other party is B, and the normal and the
        // velocity turn round.
        const float sign = flip ? -1.0f : 1.0f;
        EXPECT_EQ(collision->m_Rigidbody, flip ? WrapperOf(bodyB) : nullptr);
        EXPECT_EQ(collision->m_Collider, WrapperOf(flip ? colliderB : colliderA));
        EXPECT_EQ(collision->m_RelativeVelocity.x, sign * 0.5f);
        // The recorded y is -2, so it stays -2 with flip 0 and becomes 2 with flip 1.
        EXPECT_EQ(collision->m_RelativeVelocity.y, sign * -2.0f);
        EXPECT_TRUE(collision->m_Enabled.IsTrue());
        ASSERT_NE(collision->m_Contacts, nullptr);
        ASSERT_EQ(collision->m_Contacts->length, 2);
        // The second point is read rather than the first, because a wrong element size or header
        // offset would show here even if element 0 happened to be right.
        const collision2dtest::ContactPoint2D second = collision->m_Contacts->Get(1);
        EXPECT_EQ(second.point.x, 3.0f);
        EXPECT_EQ(second.point.y, 4.0f);
        // The recorded normal is (0, 1), so its y equals the sign itself. The points, in contrast,
        // are the same from both sides.
        EXPECT_EQ(second.normal.y, sign);
        EXPECT_EQ(second.m_Collider, WrapperOf(flip ? colliderB : colliderA));
        EXPECT_EQ(second.otherCollider, WrapperOf(flip ? colliderA : colliderB));
    }

    // A missing class is refused with null and no exception, even though the contact itself is
    // valid.
    EXPECT_EQ(BuildManagedCollision2D(nullptr, pointClass, ViewCollision2D(record)), nullptr);
    // Through the 2D module's factory: nothing without one installed.
    EXPECT_EQ(CreateScriptCollision2DOfRecord(&record), nullptr);
}
}  // namespace
