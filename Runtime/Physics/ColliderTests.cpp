// Colliders on the kit: which actor a shape sits on (static, the own body,
// an ancestor's), the filter words, the trigger flag and the body's mass,
// re-parenting, the ignore lists, the box and sphere sizes under scale and
// their stored forms, and the capsule rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using namespace physx;
using physicstest::PhysicsComponentTest;

class Physics_Collider : public PhysicsComponentTest
{
};

struct StoredVector3
{
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The first layout of the box: half sizes.
struct BoxColliderV1
{
    static const char* GetTypeString() { return "BoxCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes in before any field. It is what marks the data as the older layout when
        // it is loaded into the present BoxCollider.
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The two bools take two bytes. Aligning pads them to four, so the floats that follow
        // start on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_Extents, "m_Extents");
        transfer.Transfer(m_Center, "m_Center");
    }
    PPtr<GameObject> m_GameObject;
    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    StoredVector3 m_Extents{0.5f, 1.0f, 2.0f};
    StoredVector3 m_Center;
};

Vector3f FromPxVector(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The bytes with each field of the given widths reversed, in order.
std::vector<uint8_t> Swapped(std::vector<uint8_t> bytes, std::initializer_list<size_t> widths)
{
    // The widths must not add up to more than the number of bytes, as nothing here checks it. A
    // width of 1 leaves its byte as it is and only moves the position on.
    size_t at = 0;
    for (size_t width : widths)
    {
        std::reverse(bytes.begin() + at, bytes.begin() + at + width);
        at += width;
    }
    return bytes;
}

// The address widened to 64 bits, whatever the pointer size, so that it can be compared with the
// two 32-bit filter words put together.
uint64_t AddressOf(const Collider* collider)
{
    return reinterpret_cast<uintptr_t>(collider);
}
}  // namespace

TEST_F(Physics_Collider, AShapeExistsOnlyWhileActiveAndEnabledOnAStaticActorWithItsFilterWords)
{
    // The last argument makes the game object inactive, so the collider is added without getting a
    // shape.
    Transform* node = MakeNode("ground", Vector3f(1.0f, 2.0f, 3.0f), nullptr, false);
    BoxCollider* box = Add<BoxCollider>(*node);
    EXPECT_EQ(box->GetShape(), nullptr) << "inactive game object";
    // Without a shape the bounds shrink to a point: the centre is the node's position and the
    // extents are zero.
    EXPECT_EQ(box->GetBounds(), AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(box->GetRigidbody(), nullptr);

    node->GetGameObject().SetActive(true);
    // The test passes the activation on to the collider itself; the checks for a live shape start
    // after this call.
    box->AwakeFromLoad(kAwakeFromLoadActivation);
    ASSERT_NE(box->GetShape(), nullptr);
    PxShape* shape = box->GetShape();
    EXPECT_EQ(shape->getActor()->getType(), PxActorType::eRIGID_STATIC);
    EXPECT_EQ(shape->getActor()->getScene(), GetPxScene());
    EXPECT_EQ(shape->userData, box);
    const PxFilterData simulation = shape->getSimulationFilterData();
    const PxFilterData query = shape->getQueryFilterData();
    EXPECT_EQ(simulation.word0, 0u);
    EXPECT_EQ(simulation.word2, Collider::kFilterStaticActor);
    // The collider's address is split over two words, the low half in word1 and the high half in
    // word3. Both must be joined to get the pointer back on a 64-bit platform.
    EXPECT_EQ((static_cast<uint64_t>(simulation.word3) << 32) | simulation.word1, AddressOf(box));
    EXPECT_EQ(query.word2, 0u);
    EXPECT_EQ(query.word1, simulation.word1);
    // 11 is 1 + 2 + 8: simulation, scene query and visualization. The trigger bit, 4, is clear.
    EXPECT_EQ(static_cast<uint8_t>(shape->getFlags()), 11u);
    EXPECT_EQ(shape->getContactOffset(), 0.01f);
    EXPECT_EQ(box->GetBounds(), AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.5f, 0.5f)));

    box->SetEnabled(false);
    EXPECT_EQ(box->GetShape(), nullptr);
    // This box is the only static collider in the scene, so a count of zero proves that its actor
    // was removed and not merely left without shapes.
    EXPECT_EQ(GetPxScene()->getNbActors(PxActorTypeSelectionFlags(PxActorTypeSelectionFlag::eRIGID_STATIC)), 0u)
        << "the static actor goes with the shape";
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
}

// The layer sits in the low bits of word0 and the wanted reports in higher ones. Enter and exit
// give 0x21400, so layer 5 makes 0x21405. Stay gives 0x21C00, which already contains the enter and
// exit bits, so asking for both on layer 7 makes 0x21C07 and no more.
TEST_F(Physics_Collider, FilterWordZeroCarriesTheLayerAndTheReportsScriptsWant)
{
    struct Case
    {
        uint32_t interest;
        uint32_t layer;
        uint32_t word0;
    } cases[] = {
        {kInterestNone, 3, 3},
        {kInterestCollisionEnterExit, 5, 0x21405},
        {kInterestCollisionStay, 0, 0x21C00},
        {kInterestCollisionStay | kInterestCollisionEnterExit, 7, 0x21C07},
    };
    for (const Case& c : cases)
    {
        Transform* node = MakeNode("tagged");
        node->GetGameObject().SetLayer(c.layer);
        // The recorder comes before the collider here, so the shape has its interest from the
        // moment it is made and both the simulation and the query word carry it.
        AddRecorder(*node, c.interest);
        BoxCollider* box = Add<BoxCollider>(*node);
        ASSERT_NE(box->GetShape(), nullptr);
        EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, c.word0) << c.interest;
        EXPECT_EQ(box->GetShape()->getQueryFilterData().word0, c.word0) << c.interest;
    }

    // Interest arriving later re-tags a static shape's simulation word only.
    Transform* late = MakeNode("late");
    // The opposite order to the loop above: the shape exists before anything on the object asks
    // for reports. The layer is left unset, so word0 holds report bits alone.
    BoxCollider* box = Add<BoxCollider>(*late);
    AddRecorder(*late, kInterestCollisionEnterExit);
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 0x21400u);
    EXPECT_EQ(box->GetShape()->getQueryFilterData().word0, 0u);
}

// The chain is root, middle, leaf, with a body on the first two and the sphere on the last.
// Removing the bodies from the nearest upwards shows the search for an owner starting again each
// time and ending at a static actor.
TEST_F(Physics_Collider, AChildColliderUsesTheNearestActiveAncestorBody)
{
    Transform* root = MakeNode("root", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody* rootBody = Add<Rigidbody>(*root);
    Transform* middle = MakeNode("middle", Vector3f(0.0f, 0.0f, 2.0f), root);
    Rigidbody* middleBody = Add<Rigidbody>(*middle);
    Transform* leaf = MakeNode("leaf", Vector3f(3.0f, 0.0f, 0.0f), middle);
    SphereCollider* sphere = Add<SphereCollider>(*leaf);

    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetRigidbody(), middleBody);
    EXPECT_EQ(sphere->GetShape()->getActor(), middleBody->GetActor());
    EXPECT_EQ(sphere->GetShape()->getSimulationFilterData().word2, Collider::kFilterDynamicActor);
    const PxTransform local = sphere->GetShape()->getLocalPose();
    EXPECT_FLOAT_EQ(local.p.x, 3.0f) << "the pose relative to the body";
    // The offset of 2 in z belongs to the middle node, which carries the body, so it is not part
    // of the shape's pose relative to that body.
    EXPECT_FLOAT_EQ(local.p.z, 0.0f);

    // The nearest body goes: the next ancestor's body takes the shape.
    DestroyObjectWithChecks(middleBody);
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetRigidbody(), rootBody);
    // Measured from the root the middle node's offset now counts, so z goes from 0 to 2. A pose
    // kept from the old body would still say 0.
    EXPECT_FLOAT_EQ(sphere->GetShape()->getLocalPose().p.z, 2.0f);
    DestroyObjectWithChecks(rootBody);
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetShape()->getActor()->getType(), PxActorType::eRIGID_STATIC) << "no body left";
}

// What decides is the body found above the collider, not the direct parent. Node a2 has no body of
// its own, so a child moved under it still resolves to the body on a.
TEST_F(Physics_Collider, ReparentingKeepsTheShapeUnderTheSameBodyAndRemakesItUnderAnother)
{
    Transform* a = MakeNode("a");
    Rigidbody* bodyA = Add<Rigidbody>(*a);
    Transform* a2 = MakeNode("a2", Vector3f(0.0f, 0.0f, 0.0f), a);
    Transform* b = MakeNode("b", Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody* bodyB = Add<Rigidbody>(*b);
    Transform* child = MakeNode("child", Vector3f(1.0f, 0.0f, 0.0f), a);
    BoxCollider* box = Add<BoxCollider>(*child);
    PxShape* first = box->GetShape();
    ASSERT_EQ(box->GetRigidbody(), bodyA);

    child->SetParent(a2);
    // Comparing pointers shows that the shape was kept and not rebuilt. Code that holds on to a
    // shape may count on this only while the owning body stays the same.
    EXPECT_EQ(box->GetShape(), first) << "same body";
    child->SetParent(b);
    EXPECT_EQ(box->GetRigidbody(), bodyB);
    child->SetParent(nullptr);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), nullptr);
    EXPECT_EQ(box->GetShape()->getActor()->getType(), PxActorType::eRIGID_STATIC);
}

// The box sits at the body's origin and the sphere 2 units along x, so the centre of mass tells
// which of the two still counts: between them for both, 0 for the box alone and 2 for the sphere
// alone.
TEST_F(Physics_Collider, TogglingATriggerChangesTheBodysMassDistribution)
{
    Transform* node = MakeNode("body");
    Rigidbody* body = Add<Rigidbody>(*node, [](Rigidbody& b) { b.SetMass(2.0f); });
    Transform* offset = MakeNode("offset", Vector3f(2.0f, 0.0f, 0.0f), node);
    BoxCollider* centred = Add<BoxCollider>(*node);
    SphereCollider* aside = Add<SphereCollider>(*offset);
    const float together = body->GetLocalCenterOfMass().x;
    EXPECT_GT(together, 0.0f);
    aside->SetIsTrigger(true);
    // The mask 7 keeps the simulation, query and trigger bits. 6 is query (2) plus trigger (4)
    // with simulation (1) off.
    EXPECT_EQ(static_cast<uint8_t>(aside->GetShape()->getFlags()) & 7u, 6u) << "query trigger, not simulated";
    EXPECT_FLOAT_EQ(body->GetLocalCenterOfMass().x, 0.0f) << "a trigger adds no mass";
    centred->SetIsTrigger(true);
    EXPECT_EQ(body->GetLocalCenterOfMass(), Vector3f(0.0f, 0.0f, 0.0f));
    // With no solid shape left there is nothing to compute a distribution from, so the body falls
    // back to a centre at its origin and a unit inertia tensor.
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(1.0f, 1.0f, 1.0f)) << "all triggers";
    // The mass given with SetMass stays through all of this; the shapes decide only how it is
    // spread.
    EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);
    aside->SetIsTrigger(false);
    // The box is still a trigger, so the sphere alone sets the centre of mass, at its own offset
    // of 2.
    EXPECT_FLOAT_EQ(body->GetLocalCenterOfMass().x, 2.0f);
}

TEST_F(Physics_Collider, IgnoreListsAreSortedSymmetricAndCleanedOnDestruction)
{
    BoxCollider* a = Add<BoxCollider>(*MakeNode("a"));
    BoxCollider* b = Add<BoxCollider>(*MakeNode("b"));
    BoxCollider* c = Add<BoxCollider>(*MakeNode("c"));
    // A collider asked to ignore itself must leave the list empty.
    a->SetIgnoreCollision(a, true);
    EXPECT_TRUE(a->GetIgnoredColliders().empty()) << "self";
    PhysicsManager::IgnoreCollision(*a, *b, true);
    // The same pair once more on purpose: the list must not grow, or a single call with false
    // could leave a copy behind.
    PhysicsManager::IgnoreCollision(*a, *b, true);
    PhysicsManager::IgnoreCollision(*a, *c, true);
    EXPECT_EQ(a->GetIgnoredColliders().size(), 2u) << "no second copy";
    EXPECT_TRUE(std::is_sorted(a->GetIgnoredColliders().begin(), a->GetIgnoredColliders().end()));
    // The call named a first, yet b knows of it too. Each side keeps its own entry, so both lists
    // have to change together.
    EXPECT_TRUE(b->IsIgnoring(a));
    // The pair is recognised from the filter words alone, which works because they carry the
    // colliders' addresses.
    EXPECT_TRUE(PhysicsManager::IsPairIgnoredByFilterData(a->GetShape()->getSimulationFilterData(),
                                                          b->GetShape()->getSimulationFilterData()));
    PhysicsManager::IgnoreCollision(*a, *c, false);
    EXPECT_FALSE(c->IsIgnoring(a));
    // Only the deactivation that goes with destruction is run. The object itself still exists, so
    // its pointer can be used in the check that follows.
    a->Deactivate(kWillDestroySingleComponentDeactivate);
    EXPECT_FALSE(b->IsIgnoring(a)) << "the survivor forgets the destroyed one";
}

// A box half extent is |size * scale * 0.5| on each axis, and a sphere radius is |radius| times
// the largest absolute scale component. Both are kept above zero by a tiny minimum, since the kit
// takes no box or sphere of zero size.
TEST_F(Physics_Collider, BoxAndSphereSizesFollowTheScale)
{
    struct BoxCase
    {
        Vector3f size;
        Vector3f scale;
        Vector3f halfExtents;
        // True when a size or scale component is negative. The shape is still made with the
        // absolute value, so the second case gives |-2 * 1 * 0.5| = 1 and a warning, while a size
        // of exactly zero gives the minimum and no warning.
        bool warned;
    } boxes[] = {
        {{1.0f, 2.0f, 4.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 2.0f}, false},
        {{1.0f, -2.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.5f}, true},
        {{1.0f, 1.0f, 1.0f}, {-2.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.5f}, true},
        {{0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.1920929e-7f, 0.5f, 0.5f}, false},
    };
    for (const BoxCase& c : boxes)
    {
        Transform* node = MakeNode("box");
        node->SetLocalScale(c.scale);
        BoxCollider* box = Add<BoxCollider>(*node, [&](BoxCollider& b) { b.SetSize(c.size); });
        PxBoxGeometry geometry;
        ASSERT_TRUE(box->GetShape()->getBoxGeometry(geometry));
        EXPECT_EQ(FromPxVector(geometry.halfExtents), c.halfExtents);
        // Linked means that the warning is waiting. Nothing has been logged yet, as no step runs
        // in this test.
        EXPECT_EQ(box->GetNegativeSizeWarning().linked, c.warned);
    }

    struct SphereCase
    {
        float radius;
        Vector3f scale;
        // The scale (1, 3, 2) takes a radius of 0.5 to 0.5 * 3 = 1.5, and -4 counts as 4. A zero
        // radius becomes 1e-5, not the smaller minimum used for boxes.
        float scaled;
    } spheres[] = {
        {0.5f, {1.0f, 3.0f, 2.0f}, 1.5f},
        {0.0f, {1.0f, 1.0f, 1.0f}, 1e-5f},
        {-1.0f, {1.0f, 1.0f, 1.0f}, 1.0f},
        {1.0f, {-4.0f, 1.0f, 1.0f}, 4.0f},
    };
    for (const SphereCase& c : spheres)
    {
        Transform* node = MakeNode("sphere");
        node->SetLocalScale(c.scale);
        SphereCollider* sphere = Add<SphereCollider>(*node, [&](SphereCollider& s) { s.SetRadius(c.radius); });
        PxSphereGeometry geometry;
        ASSERT_TRUE(sphere->GetShape()->getSphereGeometry(geometry));
        EXPECT_EQ(geometry.radius, c.scaled) << c.radius;
    }
}

// A box switched off hears nothing of its transform; switched on again it
// takes the transform, the record and the bodies as they are by then, with
// the same bits as the transform's own queries give.
TEST_F(Physics_Collider, ABoxSwitchedOnAgainTakesWhatChangedWhileItWasOff)
{
    struct Case
    {
        const char* what;
        bool startAsChild;
        bool startWithBody;
        // The change made while the box is off; the body the shape should
        // end on (null for a static actor).
        std::function<Rigidbody*(Transform& node, Transform& parent)> change;
    };
    // Each case changes something different that the box would have followed while on: the pose,
    // the parent, the children or the body. The lambda returns the body to expect, so a new case
    // needs no change to the loop.
    const Case cases[] = {
        {"moved, turned and scaled as a root", false, false,
         [](Transform& node, Transform&) -> Rigidbody* {
             node.SetLocalPosition(Vector3f(-3.0f, 4.5f, 0.25f));
             node.SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f(1.0f, 2.0f, -1.0f)), 0.7f));
             node.SetLocalScale(Vector3f(2.0f, -0.5f, 3.0f));
             return nullptr;
         }},
        {"made the child of a turned, mirrored parent", false, false,
         [](Transform& node, Transform& parent) -> Rigidbody* {
             // The local values stay, so the box's place in the world changes with the parent's
             // turn, scale and position. The box has to pick all of that up when it is switched
             // on.
             node.SetParent(&parent, Transform::kLocalPositionStays);
             return nullptr;
         }},
        {"a child made a root", true, false,
         [](Transform& node, Transform&) -> Rigidbody* {
             node.SetParent(nullptr);
             return nullptr;
         }},
        {"its record replaced as children join, then moved", false, false,
         [this](Transform& node, Transform&) -> Rigidbody* {
             // The children are added only to disturb the node's stored transform. A box that held
             // on to where the transform used to be would miss the move that follows.
             for (int i = 0; i < 5; ++i)
                 MakeNode("grandchild", Vector3f(static_cast<float>(i), 0.0f, 0.0f), &node);
             node.SetLocalPosition(Vector3f(9.0f, 8.0f, 7.0f));
             return nullptr;
         }},
        {"a body added to its own game object", false, false,
         [this](Transform& node, Transform&) { return Add<Rigidbody>(node); }},
        {"its own body destroyed", false, true,
         [](Transform& node, Transform&) -> Rigidbody* {
             DestroyObjectWithChecks(node.GetGameObject().QueryComponent<Rigidbody>());
             return nullptr;
         }},
        {"moved under a parent with a body", false, false,
         [this](Transform& node, Transform& parent) {
             // The body exists before the node moves under it, and both happen while the box is
             // off, so no notice of either can have reached it.
             Rigidbody* body = Add<Rigidbody>(parent);
             node.SetParent(&parent, Transform::kLocalPositionStays);
             return body;
         }},
    };
    for (const Case& c : cases)
    {
        Transform* parent = MakeNode("parent", Vector3f(1.0f, -2.0f, 3.0f));
        // The parent is turned about a slanted axis, scaled unevenly and mirrored in x, so that an
        // error in combining the two transforms shows in the child's pose.
        parent->SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f(0.0f, 1.0f, 1.0f)), 1.1f));
        parent->SetLocalScale(Vector3f(-2.0f, 1.5f, 0.5f));
        Transform* node = MakeNode("box", Vector3f(0.5f, 1.0f, -1.5f), c.startAsChild ? parent : nullptr);
        if (c.startWithBody)
            Add<Rigidbody>(*node);
        BoxCollider* box = Add<BoxCollider>(*node, [](BoxCollider& b) {
            b.SetSize(Vector3f(1.0f, 2.0f, 3.0f));
            b.SetCenter(Vector3f(0.5f, -0.25f, 1.0f));
        });
        ASSERT_NE(box->GetShape(), nullptr) << c.what;
        // The order is the point of the test: off, change, on. A change made before this line
        // would reach the box in the normal way and prove nothing.
        box->SetEnabled(false);
        Rigidbody* expectedBody = c.change(*node, *parent);
        box->SetEnabled(true);

        PxShape* shape = box->GetShape();
        ASSERT_NE(shape, nullptr) << c.what;
        EXPECT_EQ(box->GetRigidbody(), expectedBody) << c.what;
        const Vector3f s = node->GetWorldScaleLossy();
        const Vector3f size = box->GetSize();
        // Compared exactly, so it uses the same product as the collider. In the first case the
        // size (1, 2, 3) under the scale (2, -0.5, 3) gives (1, 0.5, 4.5).
        const Vector3f half(std::fabs(size.x * s.x * 0.5f), std::fabs(size.y * s.y * 0.5f), std::fabs(size.z * s.z * 0.5f));
        PxBoxGeometry geometry;
        ASSERT_TRUE(shape->getBoxGeometry(geometry)) << c.what;
        EXPECT_EQ(FromPxVector(geometry.halfExtents), half) << c.what;
        // Only a static actor stands at the box's own centre and rotation. With a body the actor
        // has the body's pose, so this check would not apply.
        if (expectedBody == nullptr)
        {
            const PxTransform expected = ToPxPose(node->TransformPoint(box->GetCenter()), node->GetRotation()).getNormalized();
            const PxTransform pose = shape->getActor()->getGlobalPose();
            // Comparing bytes is stricter than comparing floats: a last-digit difference or a -0
            // in place of 0 fails. The expected rotation is normalized first to match what the
            // actor holds.
            EXPECT_EQ(0, std::memcmp(&pose.p, &expected.p, sizeof(pose.p))) << c.what;
            EXPECT_EQ(0, std::memcmp(&pose.q, &expected.q, sizeof(pose.q))) << c.what;
        }
        DestroyObjectWithChecks(&node->GetGameObject());
        DestroyObjectWithChecks(&parent->GetGameObject());
    }
}

TEST_F(Physics_Collider, TheNegativeSizeWarningIsLoggedAtTheNextStepUnlessFixedBefore)
{
    Add<Rigidbody>(*MakeNode("faller", Vector3f(0.0f, 10.0f, 0.0f)));
    Transform* node = MakeNode("mirrored");
    // The negative y size posts the warning right away, but it only waits. Setting a valid size
    // before the next step takes it back.
    BoxCollider* box = Add<BoxCollider>(*node, [](BoxCollider& b) { b.SetSize(Vector3f(1.0f, -2.0f, 1.0f)); });
    {
        LogCapture log;
        box->SetSize(Vector3f(1.0f, 2.0f, 1.0f));
        Step();
        EXPECT_TRUE(log.Entries().empty()) << "withdrawn before the step";
    }
    // A second bad size after the corrected one must post again; a withdrawn warning does not
    // silence later ones.
    box->SetSize(Vector3f(1.0f, -2.0f, 1.0f));
    LogCapture log;
    Step();
    // The second step must add nothing: a warning is logged once, not at every step while the size
    // stays negative.
    Step();
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("BoxColliders does not support negative scale or size."), std::string::npos);
    EXPECT_NE(entries[0].message.find("Scene hierarchy path \"mirrored\""), std::string::npos);
}

// Each box's warning is its own: switching one box off withdraws only its
// warning, the step's log unlinks what it logged, and a box switched on again
// posts anew whether or not another warning waits.
TEST_F(Physics_Collider, NegativeSizeWarningsOfSeveralBoxesComeAndGoOneByOne)
{
    Add<Rigidbody>(*MakeNode("faller", Vector3f(0.0f, 10.0f, 0.0f)));
    auto mirrored = [](BoxCollider& b) { b.SetSize(Vector3f(1.0f, -2.0f, 1.0f)); };
    BoxCollider* a = Add<BoxCollider>(*MakeNode("a"), mirrored);
    BoxCollider* b = Add<BoxCollider>(*MakeNode("b"), mirrored);
    BoxCollider* plain = Add<BoxCollider>(*MakeNode("plain"));
    // Shows the three warnings as one string, with a letter for a waiting warning and a dash for
    // none, so "-b-" means that only b waits.
    auto linked = [&] {
        return std::string(a->GetNegativeSizeWarning().linked ? "a" : "-") + (b->GetNegativeSizeWarning().linked ? "b" : "-") +
               (plain->GetNegativeSizeWarning().linked ? "p" : "-");
    };
    EXPECT_EQ(linked(), "ab-");
    a->SetEnabled(false);
    EXPECT_EQ(linked(), "-b-");
    // This box has a valid size, so switching it off and on posts nothing, and it must not disturb
    // b's waiting warning either.
    plain->SetEnabled(false);
    plain->SetEnabled(true);
    EXPECT_EQ(linked(), "-b-");
    {
        LogCapture log;
        Step();
        // Only b was waiting, as a's warning went when a was switched off.
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_EQ(linked(), "---");
    // Nothing waits at this point, so b is posted into an empty list. Switching a on afterwards
    // covers posting while another one waits.
    b->SetEnabled(false);
    b->SetEnabled(true);
    EXPECT_EQ(linked(), "-b-");
    a->SetEnabled(true);
    EXPECT_EQ(linked(), "ab-");
    // Removes b while a also waits; a must stay linked. After this a goes as the last one and is
    // posted once more into the emptied list.
    b->SetEnabled(false);
    EXPECT_EQ(linked(), "a--");
    a->SetEnabled(false);
    EXPECT_EQ(linked(), "---");
    a->SetEnabled(true);
    EXPECT_EQ(linked(), "a--");
}

TEST_F(Physics_Collider, ScalingReplacesTheGeometryInPlaceAndTheCentreRePoses)
{
    Transform* node = MakeNode("body");
    Rigidbody* body = Add<Rigidbody>(*node);
    BoxCollider* box = Add<BoxCollider>(*node);
    PxShape* shape = box->GetShape();
    node->SetLocalScaleNotify(Vector3f(2.0f, 2.0f, 2.0f));
    ASSERT_EQ(box->GetShape(), shape) << "not re-created";
    PxBoxGeometry geometry;
    shape->getBoxGeometry(geometry);
    // The default half size of 0.5 under a scale of 2 is 1. The geometry is read through the old
    // shape pointer, which is valid only because the shape was not made again.
    EXPECT_EQ(geometry.halfExtents.x, 1.0f);
    box->SetCenter(Vector3f(0.0f, 0.5f, 0.0f));
    // The centre is in the node's space, so 0.5 under the scale of 2 lies 1 unit from the body.
    EXPECT_FLOAT_EQ(shape->getLocalPose().p.y, 1.0f) << "the centre under the scale";
    // The box is the body's only shape, so moving its centre has to move the centre of mass as
    // well.
    EXPECT_FLOAT_EQ(body->GetLocalCenterOfMass().y, 1.0f);
}

TEST_F(Physics_Collider, StoredFormsInBothByteOrdersAndTheFirstBoxLayout)
{
    BoxCollider* box = Make<BoxCollider>();
    box->Reset();
    box->SetSize(Vector3f(1.0f, 2.0f, 3.0f));
    box->SetCenter(Vector3f(4.0f, 5.0f, 6.0f));
    box->SetIsTrigger(true);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*box);
    // m_GameObject (12), m_Material (12), trigger, enabled, padding, size, centre.
    ASSERT_EQ(bytes.size(), 12u + 12u + 4u + 24u);
    // Bytes 24 and 25 are the trigger and enabled flags, 26 and 27 the padding. The size starts at
    // 28, so offset 32 is its y, and the centre starts at 40.
    EXPECT_EQ(bytes[24], 1u);
    EXPECT_EQ(bytes[25], 1u);
    EXPECT_EQ(serializetest::StoredAt<float>(bytes, 32), 2.0f);
    // The widths follow the layout field by field and add up to all 52 bytes: each reference is 4
    // + 8, then two single bytes, two of padding and six floats. A new stored field needs its
    // width here.
    const std::vector<uint8_t> bigEndian = Swapped(bytes, {4, 8, 4, 8, 1, 1, 2, 4, 4, 4, 4, 4, 4});
    for (int reader = 0; reader < 2; ++reader)
    {
        BoxCollider* copy = Make<BoxCollider>();
        const serializetest::ReadResult result =
            reader == 0 ? serializetest::ReadBytes<BinaryReadTransfer>(bytes, *copy)
                        : serializetest::ReadBytes<SwappedBinaryReadTransfer>(bigEndian, *copy);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(copy->GetSize(), Vector3f(1.0f, 2.0f, 3.0f)) << reader;
        EXPECT_EQ(copy->GetCenter(), Vector3f(4.0f, 5.0f, 6.0f)) << reader;
        EXPECT_TRUE(copy->GetIsTrigger()) << reader;
    }

    // Version 1: m_Extents (0.5, 1, 2) reads as m_Size (1, 2, 4).
    BoxColliderV1 older;
    TypeTree tree;
    // The tree describes the older layout and the bytes come from the same object, so the two
    // agree. The loader needs the tree to find fields that BoxCollider no longer stores under
    // these names.
    serializetest::BuildTypeTree(older, tree);
    BoxCollider* loaded = Make<BoxCollider>();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *loaded));
    EXPECT_EQ(loaded->GetSize(), Vector3f(1.0f, 2.0f, 4.0f));
}

// The length is that of the middle part, without the round ends: height * scale along the axis,
// less twice the scaled radius. The radius takes the larger scale of the other two axes. For
// direction 0 and scale (2, 3, 1) this is 0.5 * 3 = 1.5, then 4 * 2 - 3 = 5. Neither goes below
// 1e-5.
TEST(Physics_CapsuleGeometry, RadiusLengthAndDirection)
{
    struct Case
    {
        CapsuleRecord capsule;
        Vector3f scale;
        float radius, length;
    } cases[] = {
        {{0.5f, 1.0f, 1, {}}, {1.0f, 1.0f, 1.0f}, 0.5f, 1e-5f},
        {{0.5f, 4.0f, 1, {}}, {1.0f, 1.0f, 1.0f}, 0.5f, 3.0f},
        {{0.5f, 4.0f, 0, {}}, {2.0f, 3.0f, 1.0f}, 1.5f, 5.0f},
        {{0.0f, 0.0f, 2, {}}, {1.0f, 1.0f, 1.0f}, 1e-5f, 1e-5f},
    };
    for (const Case& c : cases)
    {
        float radius = 0.0f, length = 0.0f;
        CapsuleGeometry::GetScaledRadiusAndLength(c.capsule, c.scale, radius, length);
        EXPECT_FLOAT_EQ(radius, c.radius);
        EXPECT_FLOAT_EQ(length, c.length);
    }
    CapsuleRecord capsule;
    capsule.direction = 1;
    // The kit's capsule lies along x, so the other directions need a quarter turn: about z for y
    // and about y for z. The sign is of no matter to the shape, as a capsule is the same from both
    // ends.
    EXPECT_EQ(CapsuleGeometry::GetDirectionRotation(capsule), Quaternionf(0.0f, 0.0f, -0.70710677f, 0.70710677f));
    capsule.direction = 2;
    EXPECT_EQ(CapsuleGeometry::GetDirectionRotation(capsule), Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    capsule.direction = 0;
    EXPECT_EQ(CapsuleGeometry::GetDirectionRotation(capsule), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
}
