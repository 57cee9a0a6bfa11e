// QuarnEngine.Physics2D, the 2D rigid body and the hinge joint from a
// script's side, through the managed wrappers, on a real 2D world built in
// code: boxes, circles and polygons on chosen layers and depths, bodies
// stepped through fixed steps, a hinge between two bodies.
#include "Runtime/ScriptingAPI/Physics2DBindings.h"

#include <gtest/gtest.h>

#include <box2d/b2_revolute_joint.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Runtime/ScriptingAPI/Joint2DBindings.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedPhysics2D.h"

namespace qe = QuarnEngine;

namespace
{
// Infinity serves both as the length of an endless ray and, as the pair -kInf to kInf, as a depth
// range that leaves no z out.
const float kInf = std::numeric_limits<float>::infinity();
// -1 has every bit set, so as a mask it takes in all 32 layers, including layer 2, which the
// overloads without a mask skip.
const int32_t kAllLayers = -1;

// Fixture that runs the 2D module on a clock of its own. SetUp starts the module and swaps in the
// test's time source and settings, the helpers build awake components on tracked nodes, Step moves
// clock and world together, and TearDown undoes it all in roughly the reverse order. Tests reach
// native objects directly and their wrappers through W.
class ScriptingAPI_Physics2D : public apitest::ScriptingAPITest
{
protected:
    void RegisterExtraClasses() override
    {
        // The settings class is registered after this base class, and the colliders and joints
        // below also come after their own bases.
        ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
        Physics2DSettings::RegisterClass();
        Rigidbody2D::RegisterClass();
        Collider2D::RegisterClass();
        BoxCollider2D::RegisterClass();
        CircleCollider2D::RegisterClass();
        PolygonCollider2D::RegisterClass();
        Joint2D::RegisterClass();
        AnchoredJoint2D::RegisterClass();
        HingeJoint2D::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        Rigidbody2D::InitializeClass();
        Collider2D::InitializeClass();
    }

    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        // The clock starts at zero with a fixed step of 0.02 s. In this fixture it moves only
        // through Step, so results do not depend on how fast the test runs.
        physics2dtest::TestClock() = Physics2DTime{0.02f, 0.0, 0.0, 50.0f};
        m_PreviousClock = SetPhysics2DTimeSource(&physics2dtest::ReadTestClock);
        // Read before the module starts, so that TearDown can put back the interface that was
        // there before the test.
        m_PreviousInterface = GetIPhysics2D();
        InitializePhysics2DModule();
        Physics2DSettings::InitializeClass();
        Joint2D::InitializeClass();
        settings = Make<Physics2DSettings>();
        settings->Reset();
        // The settings are in the manager slot before the physics manager is fetched, so a lookup
        // through the context finds this instance from here on.
        GetManagerContext().SetManager(ManagerContext::kPhysics2DSettings, settings);
        manager = GetPhysics2DManager();
    }

    void TearDown() override
    {
        // The world's objects go while the world is there.
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
        {
            // A test may have destroyed a node itself, as with "still" or "gone". The ID then
            // finds no object and the entry is skipped, where a stored pointer would dangle.
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectWithChecks(object);
        }
        // The slot is emptied before the settings object is deleted, so the manager context never
        // points at freed memory.
        GetManagerContext().SetManager(ManagerContext::kPhysics2DSettings, nullptr);
        if (Object* object = Object::IDToPointer(settings->GetInstanceID()))
            DeleteObject(object);
        Joint2D::CleanupClass();
        Collider2D::CleanupClass();
        Physics2DSettings::CleanupClass();
        CleanupPhysics2DModule();
        // The saved interface and clock go back only after the module's cleanup, which may still
        // need its own.
        SetIPhysics2D(m_PreviousInterface);
        SetPhysics2DTimeSource(m_PreviousClock);
        apitest::ScriptingAPITest::TearDown();
    }

    // The position and layer are set before any component is added, so a collider loaded on the
    // node wakes with both in place. The instance ID is noted for TearDown.
    Transform* Node(const char* name, const Vector3f& position, uint32_t layer = 0, bool active = true)
    {
        Transform* node = MakeNode(name, nullptr, active);
        node->SetPosition(position);
        node->GetGameObject().SetLayer(layer);
        m_Nodes.push_back(node->GetGameObject().GetInstanceID());
        return node;
    }

    // A component of the node's game object set up as one loaded from a
    // file: its fields, then its awake.
    template<class T>
    T* Load(Transform& transform, const std::function<void(T&)>& setup = nullptr)
    {
        T* component = Make<T>();
        component->Reset();
        // Reset has given the defaults and setup changes them before the component is attached and
        // woken. The awake thus builds its shape from the final values, not from defaults that a
        // setter must then correct. Without a setup the defaults stand.
        if (setup)
            setup(*component);
        transform.GetGameObject().AddComponentInternal(component);
        component->AwakeFromLoad(kAwakeFromLoadFromFile);
        return component;
    }

    // The size is the full width and height, centred on the node: a default box at x = 5 spans 4.5
    // to 5.5, which is where the expected hit points come from.
    BoxCollider2D* Box(const char* name, const Vector3f& position, uint32_t layer = 0,
                       const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        return Load<BoxCollider2D>(*Node(name, position, layer), [&](BoxCollider2D& box) { box.SetSize(size); });
    }

    CircleCollider2D* Circle(const char* name, const Vector3f& position, float radius, uint32_t layer = 0)
    {
        return Load<CircleCollider2D>(*Node(name, position, layer),
                                      [&](CircleCollider2D& circle) { circle.SetRadius(radius); });
    }

    // A triangle with its right angle at the node.
    PolygonCollider2D* Triangle(const char* name, const Vector3f& position, uint32_t layer = 0)
    {
        return Load<PolygonCollider2D>(*Node(name, position, layer), [](PolygonCollider2D& polygon) {
            Polygon2D::TPath path(kMemTempAlloc);
            // The points are local to the node. With the node at (6, -1) the corners lie at (6,
            // -1), (8, -1) and (6, 1), so a ray along y = 0 from the left meets the upright edge
            // at x = 6.
            path.push_back(Vector2f(0.0f, 0.0f));
            path.push_back(Vector2f(2.0f, 0.0f));
            path.push_back(Vector2f(0.0f, 2.0f));
            polygon.SetPath(0, path);
        });
    }

    // A dynamic body with a box, without gravity unless asked for.
    Rigidbody2D* BodyWithBox(const char* name, const Vector3f& position, uint32_t layer = 0, float gravity = 0.0f)
    {
        Transform* node = Node(name, position, layer);
        // The body is loaded before the box, so that the box finds a body on its game object when
        // it wakes and does not start as a static collider.
        Rigidbody2D* body = Load<Rigidbody2D>(*node, [&](Rigidbody2D& b) { b.SetGravityScale(gravity); });
        Load<BoxCollider2D>(*node);
        return body;
    }

    // One fixed step of the world.
    void Step()
    {
        // The clock moves before Simulate, so the world reads the time of the step it is about to
        // make. Current time is set level with fixed time, which leaves no fraction of a step
        // between them.
        physics2dtest::TestClock().fixedTime += physics2dtest::TestClock().fixedDeltaTime;
        physics2dtest::TestClock().currentTime = physics2dtest::TestClock().fixedTime;
        manager->Simulate();
    }

    // The cast is unchecked: T has to be the wrapper class of the object passed in.
    template<class T>
    static T* W(Object* object)
    {
        return static_cast<T*>(WrapperOf(object));
    }

    // A null array reads as an empty list, so a test that must tell the two apart asserts on the
    // array itself.
    static std::vector<ManagedObject*> Elements(ManagedArrayOf<qe::Collider2D*>* array)
    {
        std::vector<ManagedObject*> out;
        for (int32_t i = 0; array != nullptr && i < array->length; ++i)
            out.push_back(array->Get(i));
        return out;
    }

    Physics2DSettings* settings = nullptr;
    Physics2DManager* manager = nullptr;

private:
    // IDs in order of creation; TearDown walks them backwards so that later nodes go first.
    std::vector<InstanceID> m_Nodes;
    Physics2DTimeSource m_PreviousClock = nullptr;
    IPhysics2D* m_PreviousInterface = nullptr;
};

bool IsAllZero(const qe::RaycastHit2D& hit)
{
    // The comparison is by bytes, so padding counts too and a field holding -0.0f would fail,
    // although it equals zero as a number.
    static const unsigned char zero[sizeof(qe::RaycastHit2D)] = {};
    return std::memcmp(&hit, zero, sizeof(hit)) == 0;
}
}  // namespace

TEST_F(ScriptingAPI_Physics2D, SingleHitQueriesGiveTheWrappedHitOrAnAllZeroRecord)
{
    // The box spans x from 4.5 to 5.5 on the x axis, and the circle's lowest point is (0, 5). The
    // circle has no rigid body, so it covers the case of a hit whose body is null.
    Rigidbody2D* body = BodyWithBox("moving", Vector3f(5.0f, 0.0f, 0.0f));
    BoxCollider2D* moving = static_cast<BoxCollider2D*>(body->GetGameObject().GetComponentExactClass(CLASS_BoxCollider2D));
    CircleCollider2D* still = Circle("still", Vector3f(0.0f, 6.0f, 0.0f), 1.0f);

    struct Case
    {
        const char* what;
        std::function<qe::RaycastHit2D()> query;
        Collider2D* collider;  // null: a miss
        Rigidbody2D* rigidbody;
        // Fractions are of the cast length 10: the box's face at 4.5 gives 0.45, and the circle at
        // 5 gives 0.5 although the direction (0, 3) is not of unit length. A cast circle of radius
        // 0.5 touches the face when its centre is at 4, hence 0.4, while the contact point stays
        // at 4.5. Mask 2 is bit 1, so it selects layer 1 and leaves out the box on layer 0.
        float pointX, pointY, normalX, normalY, fraction;
    } cases[] = {
        {"ray to the body's box", [] { return qe::Physics2D::Raycast(qe::Vector2(0, 0), qe::Vector2(1, 0), 10.0f, kAllLayers); },
         moving, body, 4.5f, 0.0f, -1.0f, 0.0f, 0.45f},
        {"ray up to the static circle", [] { return qe::Physics2D::Raycast(qe::Vector2(0, 0), qe::Vector2(0, 3), 10.0f, kAllLayers); },
         still, nullptr, 0.0f, 5.0f, 0.0f, -1.0f, 0.5f},
        {"ray that misses", [] { return qe::Physics2D::Raycast(qe::Vector2(0, 0), qe::Vector2(-1, 0), 10.0f, kAllLayers); },
         nullptr, nullptr, 0, 0, 0, 0, 0},
        {"ray too short", [] { return qe::Physics2D::Raycast(qe::Vector2(0, 0), qe::Vector2(1, 0), 4.0f, kAllLayers); },
         nullptr, nullptr, 0, 0, 0, 0, 0},
        {"ray on layers without the box", [] { return qe::Physics2D::Raycast(qe::Vector2(0, 0), qe::Vector2(1, 0), 10.0f, 2); },
         nullptr, nullptr, 0, 0, 0, 0, 0},
        {"circle cast to the box",
         [] { return qe::Physics2D::CircleCast(qe::Vector2(0, 0), 0.5f, qe::Vector2(1, 0), 10.0f, kAllLayers); },
         moving, body, 4.5f, 0.0f, -1.0f, 0.0f, 0.4f},
        {"circle cast too thin",
         [] { return qe::Physics2D::CircleCast(qe::Vector2(0, 0), 1e-4f, qe::Vector2(1, 0), 10.0f, kAllLayers); },
         nullptr, nullptr, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qe::RaycastHit2D hit = c.query();
        if (c.collider == nullptr)
        {
            // A miss is checked byte by byte, and the getters that derive from the collider must
            // also cope with there being none.
            EXPECT_TRUE(IsAllZero(hit));
            EXPECT_EQ(hit.get_rigidbody(), nullptr);
            EXPECT_EQ(hit.get_transform(), nullptr);
            continue;
        }
        EXPECT_EQ(static_cast<ManagedObject*>(hit.get_collider()), WrapperOf(c.collider));
        EXPECT_NEAR(hit.get_point().x, c.pointX, 0.02f);
        EXPECT_NEAR(hit.get_point().y, c.pointY, 0.02f);
        EXPECT_NEAR(hit.get_normal().x, c.normalX, 1e-5f);
        EXPECT_NEAR(hit.get_normal().y, c.normalY, 1e-5f);
        EXPECT_NEAR(hit.get_fraction(), c.fraction, 0.002f);
        // The rigid body and the transform the record derives.
        EXPECT_EQ(static_cast<ManagedObject*>(hit.get_rigidbody()), c.rigidbody ? WrapperOf(c.rigidbody) : nullptr);
        // The transform is the body's when the collider has one, otherwise the collider's own.
        Object* owner = c.rigidbody ? static_cast<Object*>(c.rigidbody) : static_cast<Object*>(c.collider);
        EXPECT_EQ(static_cast<ManagedObject*>(hit.get_transform()),
                  WrapperOf(static_cast<Component*>(owner)->GetGameObject().GetTransform()));
    }

    // The native body leaves the caller's record alone when nothing is hit.
    qe::RaycastHit2D mine;
    // A pattern other than zero makes any write by the native call visible. The collider field is
    // then set to null, as the pattern would make an invalid reference of it.
    std::memset(&mine, 0x5A, sizeof(mine));
    mine.m_Collider = nullptr;
    const qe::RaycastHit2D before = mine;
    qe::Vector2 origin(0, 0), away(-1, 0);
    // The return value is the hit count, 0 or 1 here. As a miss leaves the record untouched, the
    // zeros checked above are not written by this call.
    EXPECT_EQ(qe::Physics2D::INTERNAL_CALL_Internal_Raycast(origin, away, 10.0f, kAllLayers, -kInf, kInf, mine), 0);
    EXPECT_EQ(std::memcmp(&mine, &before, sizeof(mine)), 0);
    qe::Vector2 toward(1, 0);
    EXPECT_EQ(qe::Physics2D::INTERNAL_CALL_Internal_Raycast(origin, toward, 10.0f, kAllLayers, -kInf, kInf, mine), 1);
    EXPECT_EQ(static_cast<ManagedObject*>(mine.m_Collider), WrapperOf(moving));

    // A destroyed collider in a record counts as none.
    const qe::RaycastHit2D kept = qe::Physics2D::Raycast(qe::Vector2(0, 0), qe::Vector2(0, 1), 10.0f, kAllLayers);
    // The ray went up into the circle, so the record still holds that collider's wrapper after its
    // native object is gone. Both getters must notice this and give null.
    DestroyObjectWithChecks(&still->GetGameObject());
    EXPECT_EQ(kept.get_rigidbody(), nullptr);
    EXPECT_EQ(kept.get_transform(), nullptr);
}

TEST_F(ScriptingAPI_Physics2D, MultiHitQueriesGiveArraysOfTheTableClassNeverNull)
{
    // The box's near face is at x = 2.5 and the triangle's upright edge at x = 6. The triangle
    // also lies deeper, at z = 0.5, which fixes the order of the overlap results further down.
    BoxCollider2D* near = Box("near", Vector3f(3.0f, 0.0f, 0.0f));
    PolygonCollider2D* far = Triangle("far", Vector3f(6.0f, -1.0f, 0.5f));
    ManagedClass* hitClass = Physics2DScriptClassTable::Class(Physics2DScriptClasses::kRaycastHit2D);
    // An assert, since every check of an array's class below rests on this one.
    ASSERT_EQ(hitClass, mr::ClassOf<qe::RaycastHit2D>());

    // An infinite ray: fractions are distances along the normalised
    // direction.
    ManagedArrayOf<qe::RaycastHit2D>* hits =
        qe::Physics2D::RaycastAll(qe::Vector2(0, 0), qe::Vector2(4, 0), kInf, kAllLayers);
    ASSERT_NE(hits, nullptr);
    // The typed pointer says nothing about the array's real element class, so the class is read
    // from the object itself.
    EXPECT_EQ(ManagedObjectGetClass(reinterpret_cast<ManagedObject*>(hits)), ManagedArrayClassOf(hitClass, 1));
    ASSERT_EQ(hits->length, 2);
    EXPECT_EQ(static_cast<ManagedObject*>(hits->Get(0).get_collider()), WrapperOf(near));
    EXPECT_EQ(static_cast<ManagedObject*>(hits->Get(1).get_collider()), WrapperOf(far));
    for (int32_t i = 0; i < 2; ++i)
    {
        // The ray starts at the origin and runs along x, so a hit's x coordinate is also its
        // distance.
        EXPECT_NEAR(hits->Get(i).get_fraction(), hits->Get(i).get_point().x, 1e-3f);
        EXPECT_NEAR(hits->Get(i).m_Distance, hits->Get(i).get_point().x, 1e-3f);
        // A ray has no width, so its centre at the moment of contact is the contact point itself.
        EXPECT_EQ(hits->Get(i).m_Centroid.x, hits->Get(i).m_Point.x);
    }
    // If the direction's length of 4 counted, this would be 2.5 / 4 = 0.625 instead.
    EXPECT_NEAR(hits->Get(0).get_fraction(), 2.5f, 0.02f);
    EXPECT_NEAR(hits->Get(1).get_fraction(), 6.0f, 0.02f);

    // No hits: an empty array of the same class.
    for (ManagedArrayOf<qe::RaycastHit2D>* none :
         {qe::Physics2D::RaycastAll(qe::Vector2(0, 0), qe::Vector2(0, 1), kInf, kAllLayers),
          // A 3D ray whose ends lie within 1e-6 in z meets nothing.
          qe::Physics2D::GetRayIntersectionAll(qe::Ray(qe::Vector3(-5, 0, 0), qe::Vector3(1, 0, 0)), 100.0f, kAllLayers),
          qe::Physics2D::GetRayIntersectionAll(qe::Ray(qe::Vector3(3, 0, -10), qe::Vector3(0, 0, 1)), 5.0f, 0)})
    {
        // The upward ray passes left of both shapes. The third ray is stopped twice over: with
        // length 5 from z = -10 it ends at z = -5, short of the box at z = 0, and its mask 0
        // selects no layer.
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->length, 0);
        EXPECT_EQ(ManagedObjectGetClass(reinterpret_cast<ManagedObject*>(none)), ManagedArrayClassOf(hitClass, 1));
    }

    // A 3D ray through the box's plane: one value, the scaled ray parameter,
    // in both distance and fraction.
    ManagedArrayOf<qe::RaycastHit2D>* crossing =
        qe::Physics2D::GetRayIntersectionAll(qe::Ray(qe::Vector3(3, 0, -10), qe::Vector3(0, 0, 1)), 100.0f, kAllLayers);
    ASSERT_EQ(crossing->length, 1);
    EXPECT_EQ(static_cast<ManagedObject*>(crossing->Get(0).get_collider()), WrapperOf(near));
    // The ray covers 10 of its 100 units on the way from z = -10 to the box's plane at z = 0, so
    // both fields hold 10 / 100 = 0.1 and neither holds the distance 10.
    EXPECT_FLOAT_EQ(crossing->Get(0).m_Distance, 0.1f);
    EXPECT_FLOAT_EQ(crossing->Get(0).get_fraction(), 0.1f);

    // Collider arrays: the class the scripting manager gives for ID 53.
    ManagedArrayOf<qe::Collider2D*>* colliders =
        qe::Physics2D::OverlapCircleAll(qe::Vector2(4.5f, 0), 2.0f, kAllLayers);
    ASSERT_NE(colliders, nullptr);
    EXPECT_EQ(ManagedObjectGetClass(reinterpret_cast<ManagedObject*>(colliders)),
              ManagedArrayClassOf(GetManagedClassForClassID(CLASS_Collider2D), 1));
    // The circle covers x from 2.5 to 6.5 and so reaches both shapes. The box at z = 0 comes
    // before the triangle at z = 0.5.
    EXPECT_EQ(Elements(colliders), (std::vector<ManagedObject*>{WrapperOf(near), WrapperOf(far)}));
    ManagedArrayOf<qe::Collider2D*>* empty = qe::Physics2D::OverlapAreaAll(qe::Vector2(-9, -9), qe::Vector2(-8, -8), kAllLayers);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0);
}

TEST_F(ScriptingAPI_Physics2D, OverlapsFollowDepthsLayersAndTheArea)
{
    // Four shapes overlap at the origin with z of -1, 0, 3 and 7. The one at z = 0 is created
    // last, so an expected list in z order differs from the order of creation.
    BoxCollider2D* front = Box("front", Vector3f(0.0f, 0.0f, -1.0f));
    BoxCollider2D* middle = Box("middle", Vector3f(0.0f, 0.0f, 3.0f));
    BoxCollider2D* back = Box("back", Vector3f(0.0f, 0.0f, 7.0f));
    CircleCollider2D* ignoreRaycast = Circle("ignore raycast", Vector3f(0.2f, 0.0f, 0.0f), 0.5f, 2);
    // Tested against the area x 0 to 2, y -1 to 3: this box spans 1.7 to 1.9 by 2.7 to 2.9 and
    // lies wholly in it, the next starts at x = 2.3 and misses it, and "below" spans y from -1.3
    // to -0.9 and only crosses its lower edge.
    BoxCollider2D* inside = Box("inside", Vector3f(1.8f, 2.8f, 0.0f), 5, Vector2f(0.2f, 0.2f));
    BoxCollider2D* outside = Box("outside", Vector3f(2.4f, 1.0f, 0.0f), 5, Vector2f(0.2f, 0.2f));
    BoxCollider2D* below = Box("below", Vector3f(1.0f, -1.1f, 0.5f), 5, Vector2f(0.4f, 0.4f));
    (void)outside;

    qe::Vector2 origin(0, 0);
    struct Case
    {
        const char* what;
        std::function<std::vector<ManagedObject*>()> query;
        // Vectors are compared element by element, so the order counts as well as the members. A
        // single-result query is wrapped in a list of one, which makes a miss a list holding one
        // null, not an empty list.
        std::vector<ManagedObject*> expected;
    } cases[] = {
        {"point: the smallest z first", [] { return std::vector<ManagedObject*>{qe::Physics2D::OverlapPoint(qe::Vector2(0, 0), kAllLayers)}; },
         {WrapperOf(front)}},
        {"point on a layer of none", [] { return std::vector<ManagedObject*>{qe::Physics2D::OverlapPoint(qe::Vector2(0, 0), 1 << 7)}; },
         {nullptr}},
        {"circle: the smallest z first", [] { return std::vector<ManagedObject*>{qe::Physics2D::OverlapCircle(qe::Vector2(0, 0), 0.1f, kAllLayers)}; },
         {WrapperOf(front)}},
        {"depths 5 to -5 are -5 to 5",
         [&] { return Elements(qe::Physics2D::INTERNAL_CALL_OverlapCircleAll(origin, 0.1f, kAllLayers, 5.0f, -5.0f)); },
         {WrapperOf(front), WrapperOf(ignoreRaycast), WrapperOf(middle)}},
        {"circle without a mask leaves layer 2 out",
         [] { return Elements(qe::Physics2D::OverlapCircleAll(qe::Vector2(0, 0), 0.1f)); },
         {WrapperOf(front), WrapperOf(middle), WrapperOf(back)}},
        {"circle with every layer", [] { return Elements(qe::Physics2D::OverlapCircleAll(qe::Vector2(0, 0), 0.1f, kAllLayers)); },
         {WrapperOf(front), WrapperOf(ignoreRaycast), WrapperOf(middle), WrapperOf(back)}},
        {"area (2, 3) to (0, -1) is the box at (1, 1) of size (2, 4)",
         [] { return Elements(qe::Physics2D::OverlapAreaAll(qe::Vector2(2, 3), qe::Vector2(0, -1), 1 << 5)); },
         {WrapperOf(inside), WrapperOf(below)}},
        {"area, first", [] { return std::vector<ManagedObject*>{qe::Physics2D::OverlapArea(qe::Vector2(2, 3), qe::Vector2(0, -1), 1 << 5)}; },
         {WrapperOf(inside)}},
    };
    // The area cases use 1 << 5 because the area also covers the origin; with all layers the
    // stacked shapes there would be found as well.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.query(), c.expected);
    }

    // The depth range through the arrays: only the middle box lies in
    // [2, 5], given either way round.
    std::vector<ManagedObject*> ranged =
        Elements(qe::Physics2D::INTERNAL_CALL_OverlapCircleAll(origin, 0.1f, kAllLayers, 5.0f, 2.0f));
    // The shapes at z = -1, 0 and 7 fall outside the range, which leaves the one at z = 3.
    EXPECT_EQ(ranged, (std::vector<ManagedObject*>{WrapperOf(middle)}));
}

TEST_F(ScriptingAPI_Physics2D, ARayStartingInsideAColliderReportsItFirstWhenTheSettingsSaySo)
{
    // The box spans -1 to 1 both ways and so holds the ray's start at (0.5, 0.25). The box ahead
    // begins at y = 4.5, within the ray's length of 10.
    BoxCollider2D* around = Box("around", Vector3f(0.0f, 0.0f, 0.0f), 0, Vector2f(2.0f, 2.0f));
    BoxCollider2D* ahead = Box("ahead", Vector3f(0.0f, 5.0f, 0.0f));
    // The setting is written in both halves of the test, so neither depends on its default.
    settings->SetQueriesStartInColliders(false);
    qe::RaycastHit2D hit = qe::Physics2D::Raycast(qe::Vector2(0.5f, 0.25f), qe::Vector2(0, 2), 10.0f, kAllLayers);
    EXPECT_EQ(static_cast<ManagedObject*>(hit.get_collider()), WrapperOf(ahead));

    settings->SetQueriesStartInColliders(true);
    hit = qe::Physics2D::Raycast(qe::Vector2(0.5f, 0.25f), qe::Vector2(0, 2), 10.0f, kAllLayers);
    EXPECT_EQ(static_cast<ManagedObject*>(hit.get_collider()), WrapperOf(around));
    // For a start inside a shape nothing is travelled: distance and fraction are exactly zero, and
    // point and centroid are the ray's origin.
    EXPECT_EQ(hit.get_fraction(), 0.0f);
    EXPECT_EQ(hit.m_Distance, 0.0f);
    EXPECT_EQ(hit.get_point().x, 0.5f);
    EXPECT_EQ(hit.get_point().y, 0.25f);
    EXPECT_EQ(hit.m_Centroid.y, 0.25f);
    // There is no surface to take a normal from, so the normal is the reversed unit direction: (0,
    // 2) gives (0, -1), not (0, -2).
    EXPECT_EQ(hit.get_normal().x, 0.0f);
    EXPECT_EQ(hit.get_normal().y, -1.0f);
    ManagedArrayOf<qe::RaycastHit2D>* all =
        qe::Physics2D::RaycastAll(qe::Vector2(0.5f, 0.25f), qe::Vector2(0, 2), 10.0f, kAllLayers);
    // The collider around the start does not end the query; the one ahead is still reported, after
    // it.
    ASSERT_EQ(all->length, 2);
    EXPECT_EQ(static_cast<ManagedObject*>(all->Get(1).get_collider()), WrapperOf(ahead));
}

TEST_F(ScriptingAPI_Physics2D, IgnoreCollisionNeverRaisesAndKeysThePairOnce)
{
    BoxCollider2D* a = Box("a", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* b = Box("b", Vector3f(3.0f, 0.0f, 0.0f));
    BoxCollider2D* gone = Box("gone", Vector3f(6.0f, 0.0f, 0.0f));
    // The wrapper is fetched while the collider lives, because the case needs a managed object
    // whose native side is gone.
    qe::Collider2D* goneWrapper = W<qe::Collider2D>(gone);
    DestroyObjectWithChecks(&gone->GetGameObject());

    struct Case
    {
        const char* what;
        qe::Collider2D* first;
        qe::Collider2D* second;
    } nothing[] = {
        {"the same collider twice", W<qe::Collider2D>(a), W<qe::Collider2D>(a)},
        {"a null collider", W<qe::Collider2D>(a), nullptr},
        {"two nulls", nullptr, nullptr},
        {"a destroyed collider", goneWrapper, W<qe::Collider2D>(b)},
    };
    for (const Case& c : nothing)
    {
        SCOPED_TRACE(c.what);
        // No exception alone would not be enough: the pair count shows that nothing was stored for
        // a pair that makes no sense.
        EXPECT_EQ(apitest::RaisedBy([&] { qe::Physics2D::IgnoreCollision(c.first, c.second); }), nullptr);
        EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
    }

    // The pair is given as (b, a) without a flag, then as (a, b) with true. A count of 1 shows
    // that the flag defaults to true and that the order of the two does not matter.
    qe::Physics2D::IgnoreCollision(W<qe::Collider2D>(b), W<qe::Collider2D>(a));
    qe::Physics2D::IgnoreCollision(W<qe::Collider2D>(a), W<qe::Collider2D>(b), Bool::From(true));
    EXPECT_EQ(manager->GetIgnoredPairCount(), 1u);
    EXPECT_TRUE(manager->IsCollisionIgnored(a, b));
    // Removal must find the entry too when the order differs from that of the last call.
    qe::Physics2D::IgnoreCollision(W<qe::Collider2D>(b), W<qe::Collider2D>(a), Bool::From(false));
    EXPECT_FALSE(manager->IsCollisionIgnored(a, b));
    EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
}

// The hero's road: a velocity set before every fixed step moves the body,
// and touch picking finds it where it went by point, circle and area.
TEST_F(ScriptingAPI_Physics2D, VelocitySetEveryFixedStepMovesTheBodyWhereOverlapsFindIt)
{
    const uint32_t kHeroLayer = 8;
    Rigidbody2D* native = BodyWithBox("hero", Vector3f(0.0f, 0.0f, 0.0f), kHeroLayer);
    // The scenery spans x from 1.5 to 2.5 and y from 0.7 to 1.7, just above the place where the
    // hero stops. On layer 0 it stays out of queries with the hero's mask.
    Box("scenery", Vector3f(2.0f, 1.2f, 0.0f), 0);
    qe::Rigidbody2D* hero = W<qe::Rigidbody2D>(native);
    for (int step = 0; step < 25; ++step)
    {
        // Set before each step, as a script's fixed update would do it.
        hero->set_velocity(qe::Vector2(4.0f, 0.0f));
        Step();
    }
    // 25 steps of 0.02 s at 4 units a second.
    EXPECT_NEAR(hero->get_position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(hero->get_position().y, 0.0f, 1e-4f);
    EXPECT_NEAR(hero->get_velocity().x, 4.0f, 1e-4f);
    // The step must also carry the body's new position over to the transform, which is what the
    // rest of the game reads.
    EXPECT_NEAR(static_cast<Transform*>(native->GetGameObject().GetTransform())->GetPosition().x, 2.0f, 1e-3f);

    const int32_t heroMask = 1 << kHeroLayer;
    qe::Vector2 at = hero->get_position();
    EXPECT_EQ(static_cast<ManagedObject*>(qe::Physics2D::OverlapPoint(at, heroMask)), WrapperOf(native->GetGameObject().GetComponentExactClass(CLASS_BoxCollider2D)));
    // The hero's box now spans y from -0.5 to 0.5. The circle reaches down to 0.7 - 0.3 = 0.4 and
    // so touches its top.
    EXPECT_EQ(Elements(qe::Physics2D::OverlapCircleAll(qe::Vector2(at.x, at.y + 0.7f), 0.3f, heroMask)).size(), 1u);
    // The area ends at x = 0.5, while the hero's left side is now at 1.5.
    EXPECT_EQ(qe::Physics2D::OverlapArea(qe::Vector2(-1, -1), qe::Vector2(0.5f, 1), heroMask), nullptr)
        << "it left its start";
    // This circle spans y from 0.4 to 0.8: the hero's top at 0.5 and the scenery's bottom at 0.7
    // both lie within it.
    EXPECT_EQ(Elements(qe::Physics2D::OverlapCircleAll(qe::Vector2(at.x, 0.6f), 0.2f, kAllLayers)).size(), 2u)
        << "the scenery above too";

    // Stopped by the script, it stays.
    hero->set_velocity(qe::Vector2(0.0f, 0.0f));
    Step();
    // Read after one step at zero velocity, then compared exactly, so even a tiny drift in the
    // second step would show.
    const float stopped = hero->get_position().x;
    Step();
    EXPECT_EQ(hero->get_position().x, stopped);
}

TEST_F(ScriptingAPI_Physics2D, BodiesWithoutAWorldBodyAndTheStoredValuesAnswer)
{
    // Inactive: no world body; position from the transform, no velocity.
    Transform* sleeping = Node("inactive", Vector3f(2.0f, 3.0f, 4.0f), 0, false);
    Rigidbody2D* native = Load<Rigidbody2D>(*sleeping);
    qe::Rigidbody2D* body = W<qe::Rigidbody2D>(native);
    EXPECT_EQ(body->get_position().x, 2.0f);
    EXPECT_EQ(body->get_position().y, 3.0f);
    // With no world body there is nothing to take the velocity: the call is accepted and the
    // getter still answers zero.
    body->set_velocity(qe::Vector2(1.0f, 1.0f));
    EXPECT_EQ(body->get_velocity().x, 0.0f);
    EXPECT_EQ(body->get_velocity().y, 0.0f);

    // A live body: the clamps read back through the getters.
    Rigidbody2D* liveNative = BodyWithBox("live", Vector3f(0.0f, 0.0f, 0.0f));
    qe::Rigidbody2D* live = W<qe::Rigidbody2D>(liveNative);
    struct MassCase
    {
        // The mass is held between 1e-4 and 1e6, so zero and -3 both become 1e-4 and 2e7 becomes
        // 1e6.
        float set, expected;
    } masses[] = {{5.0f, 5.0f}, {0.0f, 1e-4f}, {2e7f, 1e6f}, {-3.0f, 1e-4f}};
    for (const MassCase& m : masses)
    {
        live->set_mass(m.set);
        EXPECT_EQ(live->get_mass(), m.expected) << m.set;
    }
    live->set_gravityScale(-5e6f);
    // Read from the native body, so the clamp is shown to be in the stored value.
    EXPECT_EQ(liveNative->GetGravityScale(), -1e6f);
    live->set_isKinematic(Bool::From(true));
    EXPECT_TRUE(liveNative->GetIsKinematic());

    // Auto-mass refuses a new mass with a warning and keeps its own.
    liveNative->SetUseAutoMass(true);
    const float autoMass = live->get_mass();
    // The capture starts just before the refused call, so the count of one message covers that
    // call alone.
    LogCapture log;
    live->set_mass(9.0f);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Mass cannot be set on the rigid-body when it is using auto-mass.");
    EXPECT_EQ(live->get_mass(), autoMass);

    // attachedRigidbody: the fixtures' body, else the nearest ancestor's.
    Transform* parent = Node("parent", Vector3f(9.0f, 0.0f, 0.0f));
    Rigidbody2D* parentBody = Load<Rigidbody2D>(*parent);
    // These two are made without Node and carry no body, so the search from the grandchild has to
    // climb two levels to the parent's.
    Transform* child = MakeNode("child", parent);
    Transform* grandchild = MakeNode("grandchild", child);
    CircleCollider2D* deep = Load<CircleCollider2D>(*grandchild);
    EXPECT_EQ(static_cast<ManagedObject*>(W<qe::Collider2D>(deep)->get_attachedRigidbody()), WrapperOf(parentBody));
}

TEST_F(ScriptingAPI_Physics2D, HingeConnectedBodyAnchorAndLimits)
{
    Rigidbody2D* arm = BodyWithBox("arm", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* post = BodyWithBox("post", Vector3f(0.0f, 2.0f, 0.0f));
    // Added as AddComponent adds one.
    HingeJoint2D* native = Make<HingeJoint2D>();
    // Load is not used here because it wakes a component as one read from a file; this joint wakes
    // with the clone mode.
    native->Reset();
    arm->GetGameObject().AddComponentInternal(native);
    native->AwakeFromLoad(kAwakeFromLoadClone);
    qe::HingeJoint2D* hinge = W<qe::HingeJoint2D>(native);
    // A joint exists before any body is connected, as the arm is then hinged to the world.
    ASSERT_NE(native->GetJoint(), nullptr);

    EXPECT_EQ(hinge->get_connectedBody(), nullptr) << "none: the world";
    hinge->set_connectedBody(W<qe::Rigidbody2D>(post));
    EXPECT_EQ(static_cast<ManagedObject*>(hinge->get_connectedBody()), WrapperOf(post));
    EXPECT_EQ(native->GetConnectedBody(), post);
    // The joint is fetched anew after the change of body and not kept from above, since a Box2D
    // joint has its two bodies fixed when it is created.
    ASSERT_NE(native->GetJoint(), nullptr);
    EXPECT_EQ(native->GetJoint()->GetBodyB(), post->GetBody());
    hinge->set_connectedBody(nullptr);
    // Passing null clears the stored reference itself, so the joint is back to hanging from the
    // world.
    EXPECT_EQ(native->GetConnectedBodyInstanceID(), kInstanceIDNone);
    EXPECT_EQ(hinge->get_connectedBody(), nullptr);
    hinge->set_connectedBody(W<qe::Rigidbody2D>(post));

    // Switched off first, because an automatically configured anchor is computed and would compete
    // with the one set by hand.
    native->SetAutoConfigureConnectedAnchor(false);
    hinge->set_connectedAnchor(qe::Vector2(0.25f, -0.5f));
    EXPECT_EQ(native->GetConnectedAnchor(), Vector2f(0.25f, -0.5f));

    // Limits: clamped, applied as the smaller to the larger, switched on.
    qe::JointAngleLimits2D limits;
    limits.set_min(45.0f);
    limits.set_max(-2e6f);
    hinge->set_limits(limits);
    // The stored limits keep the order in which they were given, even with the lower above the
    // upper; only the size is clamped, -2e6 to -1e6.
    EXPECT_EQ(native->GetLimits().m_LowerAngle, 45.0f);
    EXPECT_EQ(native->GetLimits().m_UpperAngle, -1e6f);
    EXPECT_TRUE(native->GetUseLimits());
    b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(native->GetJoint());
    ASSERT_NE(revolute, nullptr);
    EXPECT_TRUE(revolute->IsLimitEnabled());
    // Box2D takes radians and needs the lower limit first, so the larger angle, 45 degrees or
    // about 0.785, arrives as its upper limit.
    EXPECT_FLOAT_EQ(revolute->GetUpperLimit(), 45.0f * 0.017453292f);
    hinge->set_useLimits(Bool::From(false));
    EXPECT_FALSE(native->GetUseLimits());
    // The same joint pointer is read again, so the switch has to act on the live joint and not
    // replace it.
    EXPECT_FALSE(revolute->IsLimitEnabled());

    // A destroyed joint raises before anything changes.
    DestroyObjectWithChecks(native);
    // The wrapper outlives the native joint, and the call through it must end in a managed
    // exception and not touch freed memory.
    ManagedObject* raised = apitest::RaisedBy([&] { hinge->set_useLimits(Bool::From(true)); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
}

TEST_F(ScriptingAPI_Physics2D, TheModuleClassTableIsRebuiltAfterItIsCleared)
{
    Physics2DScriptClassTable::Clear();
    EXPECT_FALSE(Physics2DScriptClassTable::IsBuilt());
    // The first lookup after Clear builds the table again, so callers need no separate build step.
    EXPECT_EQ(Physics2DScriptClassTable::Class(Physics2DScriptClasses::kCollision2D), mr::ClassOf<qe::Collision2D>());
    EXPECT_EQ(Physics2DScriptClassTable::Class(Physics2DScriptClasses::kContactPoint2D),
              mr::ClassOf<qe::ContactPoint2D>());
    EXPECT_EQ(Physics2DScriptClassTable::Class(Physics2DScriptClasses::kRaycastHit2D), mr::ClassOf<qe::RaycastHit2D>());
    EXPECT_TRUE(Physics2DScriptClassTable::IsBuilt());
}
