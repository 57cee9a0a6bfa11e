// The 2D colliders from a script's side, through the wrappers, on colliders
// without a world: the stored values and the checks the calls make.
#include "Runtime/ScriptingAPI/Collider2DBindings.h"

#include <gtest/gtest.h>

#include <limits>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedCollider2D.h"

namespace qe = QuarnEngine;

namespace
{
// Registers the native 2D classes the tests create, on top of what the shared fixture sets up.
class ScriptingAPI_Collider2D : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        Rigidbody2D::RegisterClass();
        Collider2D::RegisterClass();
        BoxCollider2D::RegisterClass();
        CircleCollider2D::RegisterClass();
        PolygonCollider2D::RegisterClass();
        // Comes after the last registration, so that the ranges take in all the classes added
        // above.
        ClassRegistry::BuildDerivedRanges();
    }

    // Makes a native collider, puts it on the transform's game object and returns its script
    // wrapper. The cast is unchecked, so Native and Wrapper must name the same collider class.
    template<class Native, class Wrapper>
    Wrapper* Add(Transform& transform)
    {
        Native* collider = Make<Native>();
        collider->Reset();
        transform.GetGameObject().AddComponentInternal(collider);
        return static_cast<Wrapper*>(WrapperOf(collider));
    }
};

// Builds a managed array of exactly the given points, in order.
ManagedArrayOf<qe::Vector2>* Points(std::initializer_list<qe::Vector2> points)
{
    auto* array = static_cast<ManagedArrayOf<qe::Vector2>*>(
        mr::ArrayNew(mr::ClassOf<qe::Vector2>(), static_cast<int32_t>(points.size())));
    int32_t i = 0;
    for (const qe::Vector2& p : points)
        array->Set(i++, p);
    return array;
}
}  // namespace

TEST_F(ScriptingAPI_Collider2D, PropertiesReachTheColliders)
{
    Transform* node = MakeNode("shapes");
    qe::BoxCollider2D* box = Add<BoxCollider2D, qe::BoxCollider2D>(*node);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->get_isTrigger().IsTrue());
    box->set_isTrigger(Bool::From(true));
    EXPECT_TRUE(box->get_isTrigger().IsTrue());
    box->set_offset(qe::Vector2(1.0f, 2.0f));
    EXPECT_EQ(box->get_offset().y, 2.0f);
    // The change is about 5e-6, squared about 2.5e-11, which is below the 1e-10 limit, so the
    // stored offset stays at exactly 1.
    box->set_offset(qe::Vector2(1.0f + 5e-6f, 2.0f));
    EXPECT_EQ(box->get_offset().x, 1.0f) << "too small a change";
    // Each side is limited by itself: the 0 becomes 1e-4 while the 3 is kept.
    box->set_size(qe::Vector2(0.0f, 3.0f));
    EXPECT_EQ(box->get_size().x, 1e-4f);
    EXPECT_EQ(box->get_size().y, 3.0f);

    qe::CircleCollider2D* circle = Add<CircleCollider2D, qe::CircleCollider2D>(*node);
    // The radius a circle has after Reset, before any script sets it.
    EXPECT_EQ(circle->get_radius(), 0.5f);
    // Above the upper limit of 1e6, so the limit is stored and nothing is raised.
    circle->set_radius(2e7f);
    EXPECT_EQ(circle->get_radius(), 1e6f);

    // The attached body: none, then the one on the game object.
    EXPECT_EQ(circle->get_attachedRigidbody(), nullptr);
    // The body is added after the circle and after a first query that found none, so the getter
    // must look again on each call and not keep the earlier answer.
    Rigidbody2D* body = Make<Rigidbody2D>();
    body->Reset();
    node->GetGameObject().AddComponentInternal(body);
    EXPECT_EQ(static_cast<ManagedObject*>(circle->get_attachedRigidbody()), WrapperOf(body));
}

TEST_F(ScriptingAPI_Collider2D, SetPathChecksTheIndex)
{
    Transform* node = MakeNode("polygon");
    qe::PolygonCollider2D* polygon = Add<PolygonCollider2D, qe::PolygonCollider2D>(*node);
    // The native collider is fetched as well, because the tests below check the stored paths
    // directly and not through the wrapper.
    PolygonCollider2D& native =
        *static_cast<PolygonCollider2D*>(node->GetGameObject().GetComponentExactClass(CLASS_PolygonCollider2D));
    // The points form a valid triangle, so the index alone can cause the exception.
    ManagedObject* raised = apitest::RaisedBy([&] { polygon->SetPath(-1, Points({{0, 0}, {1, 0}, {0, 1}})); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
    EXPECT_NE(apitest::MessageOf(raised).find("Path -1 does not exist; negative path index is invalid."),
              std::string::npos);
    // The polygon starts without paths, and the refused call has added none.
    EXPECT_EQ(native.GetPathCount(), 0u);

    // Index 0 equals the path count here and is accepted: it creates the first path.
    polygon->SetPath(0, Points({{0, 0}, {1, 0}, {0, 1}}));
    ASSERT_EQ(native.GetPathCount(), 1u);
    EXPECT_EQ(native.GetPolygon().GetPath(0)[1], Vector2f(1.0f, 0.0f));

    LogCapture log;
    // With one path stored, index 3 is out of bounds. Unlike a negative index, this is logged and
    // does not raise.
    polygon->SetPath(3, Points({{0, 0}}));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Failed setting path. Index is out of bounds.");
    EXPECT_EQ(native.GetPathCount(), 1u) << "the paths are kept";
    // Points from scripts that are not numbers become the origin.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad coordinate resets the whole point: (nan, 1) becomes (0, 0), not (0, 1). The valid
    // point between the two bad ones keeps its value and its place.
    polygon->SetPath(0, Points({{nan, 1}, {2, 0}, {0, std::numeric_limits<float>::infinity()}}));
    EXPECT_EQ(native.GetPolygon().GetPath(0)[0], Vector2f(0.0f, 0.0f));
    EXPECT_EQ(native.GetPolygon().GetPath(0)[1], Vector2f(2.0f, 0.0f));
    EXPECT_EQ(native.GetPolygon().GetPath(0)[2], Vector2f(0.0f, 0.0f));
    // The path is emptied but not removed, so reading path 0 afterwards is still valid.
    polygon->SetPath(0, nullptr);
    EXPECT_EQ(native.GetPolygon().GetPath(0).size(), 0u) << "a null array is an empty path";
}
