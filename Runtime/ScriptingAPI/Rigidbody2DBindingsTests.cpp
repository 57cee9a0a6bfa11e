// QuarnEngine.Rigidbody2D from a script's side, through the wrappers, on a
// rigid body without a world: the engine's answers for a body not made yet.
#include "Runtime/ScriptingAPI/Rigidbody2DBindings.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"

namespace qe = QuarnEngine;

namespace
{
// Adds the body's class to the base fixture's registrations, so native bodies can be made and
// wrapped without a physics world.
class ScriptingAPI_Rigidbody2D : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        Rigidbody2D::RegisterClass();
        // Comes after RegisterClass so that the ranges take in the class just registered.
        ClassRegistry::BuildDerivedRanges();
    }

    // Returns the managed wrapper, which the tests call as a script would; Native() reaches the
    // engine object on the same node.
    qe::Rigidbody2D* AddBody(Transform& transform)
    {
        Rigidbody2D* body = Make<Rigidbody2D>();
        body->Reset();
        transform.GetGameObject().AddComponentInternal(body);
        return static_cast<qe::Rigidbody2D*>(WrapperOf(body));
    }

    // Dereferences the lookup without a null test, so AddBody must have run on this node first.
    static Rigidbody2D& Native(Transform& transform)
    {
        return *static_cast<Rigidbody2D*>(transform.GetGameObject().GetComponentExactClass(CLASS_Rigidbody2D));
    }
};
}  // namespace

TEST_F(ScriptingAPI_Rigidbody2D, WithoutAWorldTheTransformAndTheStoredValuesAnswer)
{
    Transform* node = MakeNode("body");
    node->SetPosition(Vector3f(2.0f, 3.0f, 4.0f));
    qe::Rigidbody2D* body = AddBody(*node);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->get_position().x, 2.0f);
    // The node's z of 4 plays no part in the 2D position.
    EXPECT_EQ(body->get_position().y, 3.0f);
    EXPECT_EQ(body->get_velocity().x, 0.0f) << "no body, no velocity";
    body->set_velocity(qe::Vector2(1.0f, 1.0f));
    // The velocity written above had no body to go to, so y still reads 0 and not 1.
    EXPECT_EQ(body->get_velocity().y, 0.0f);
    EXPECT_EQ(body->get_mass(), 1.0f);
    body->set_mass(0.0f);
    EXPECT_EQ(body->get_mass(), 1e-4f) << "clamped";
    body->set_gravityScale(2e7f);
    // 2e7 is above the upper limit, so the limit itself is stored; the value is read from the
    // native object.
    EXPECT_EQ(Native(*node).GetGravityScale(), 1e6f);
    body->set_isKinematic(Bool::From(true));
    EXPECT_TRUE(Native(*node).GetIsKinematic());
}

TEST_F(ScriptingAPI_Rigidbody2D, AutoMassRefusesANewMassWithAWarning)
{
    Transform* node = MakeNode("auto");
    qe::Rigidbody2D* body = AddBody(*node);
    // Switched on before the capture starts, so the single message counted below belongs to
    // set_mass.
    Native(*node).SetUseAutoMass(true);
    LogCapture log;
    body->set_mass(5.0f);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Mass cannot be set on the rigid-body when it is using auto-mass.");
    // The refused 5 leaves the earlier mass in place.
    EXPECT_EQ(body->get_mass(), 1.0f);
}
