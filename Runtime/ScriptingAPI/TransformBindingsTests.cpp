// QuarnEngine.Transform from a script's side, through the wrappers: the
// value properties against the engine's own answers, children and bounds,
// parenting and its refusals, looking at points, moving and turning, the
// relative find and the child enumerator.
#include "Runtime/ScriptingAPI/TransformBindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;
using apitest::RaisedBy;

namespace
{
// The engine and the scripts have separate value types, so the tests convert by component before
// comparing.
Vector3f Native(const qe::Vector3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf Native(const qe::Quaternion& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

qe::Vector3 Value(const Vector3f& v)
{
    return qe::Vector3{v.x, v.y, v.z};
}

qe::Quaternion Value(const Quaternionf& q)
{
    return qe::Quaternion{q.x, q.y, q.z, q.w};
}

class ScriptingAPI_Transform : public apitest::ScriptingAPITest
{
protected:
    // The downcast is unchecked; the argument has to be a native Transform or a class derived from
    // it. Tests compare the returned pointers directly, which relies on one object keeping one
    // wrapper.
    static qe::Transform* Managed(Transform* transform) { return static_cast<qe::Transform*>(WrapperOf(transform)); }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
    // Accepts null so that a failure message can print a search result that found nothing.
    static std::string NameOf(qe::Transform* transform)
    {
        return transform != nullptr ? mr::StringToUtf8(transform->get_name()) : "null";
    }
    // Callers pass a wider tolerance where a value has gone through the parent's pose or through
    // angles, since rounding adds up there.
    static void ExpectNear(const Vector3f& expected, const qe::Vector3& actual, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
        EXPECT_NEAR(expected.z, actual.z, tolerance);
    }
    static void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual)
    {
        EXPECT_TRUE(CompareRotationApproximately(expected, actual, 1e-5f))
            << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
    }
    // A child under a parent that is moved, turned and scaled.
    Transform* MakePlacedChild()
    {
        // The parent's pose differs from identity in all three parts, so mixing up world and local
        // values shows in the numbers. A local position of (0.5, 0, 0) is scaled to (1, 0, 0),
        // turned to (0, 0, -1) and moved to (10, 0, -1) in the world.
        Transform* parent = MakeNode("Parent");
        parent->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
        parent->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), kPI * 0.5f));
        parent->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
        return MakeNode("Child", parent);
    }
};
}  // namespace

TEST_F(ScriptingAPI_Transform, ValuePropertiesAndConversionsMatchTheEngine)
{
    Transform* child = MakePlacedChild();
    qe::Transform* managed = Managed(child);

    // The world position is converted into the parent's space: (1, 2, 3) less the parent's (10, 0,
    // 0) is (-9, 2, 3), turned back (-3, 2, -9), and halved (-1.5, 1, -4.5). Reading it back
    // repeats the way in reverse, hence the wider tolerance.
    managed->set_position(qe::Vector3{1.0f, 2.0f, 3.0f});
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), Value(child->GetPosition()), 1e-4f);
    ExpectNear(child->GetPosition(), managed->get_position());
    ExpectNear(child->GetLocalPosition(), managed->get_localPosition());
    managed->set_localPosition(qe::Vector3{0.5f, 0.0f, 0.0f});
    // A local value does not pass through the parent, so it must come back exactly; the same holds
    // for the local rotation and scale below.
    EXPECT_EQ(Vector3f(0.5f, 0.0f, 0.0f), child->GetLocalPosition());

    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 0.3f);
    managed->set_rotation(Value(turn));
    // The world rotation is worked out through the parent's quarter turn, so it is compared with a
    // tolerance.
    ExpectSameRotation(turn, child->GetRotation());
    ExpectSameRotation(child->GetRotation(), Native(managed->get_rotation()));
    managed->set_localRotation(Value(turn));
    EXPECT_EQ(turn, child->GetLocalRotation());
    EXPECT_EQ(turn, Native(managed->get_localRotation()));
    managed->set_localScale(qe::Vector3{1.0f, 3.0f, 1.0f});
    EXPECT_EQ(Vector3f(1.0f, 3.0f, 1.0f), child->GetLocalScale());
    EXPECT_EQ(Vector3f(1.0f, 3.0f, 1.0f), Native(managed->get_localScale()));

    const Matrix4x4f worldToLocal = child->GetWorldToLocalMatrix();
    const qe::Matrix4x4 managedMatrix = managed->get_worldToLocalMatrix();
    // Compares the raw bytes, so the two matrix types must agree in element order as well as in
    // values. The length is the managed size, which the native matrix has to cover.
    EXPECT_EQ(0, std::memcmp(&worldToLocal, &managedMatrix, sizeof(managedMatrix)));

    const Vector3f point(1.0f, -2.0f, 0.5f);
    // The child now has the uneven scale (1, 3, 1) under a turned and scaled parent, so the
    // conversions run on a pose with no identity part.
    ExpectNear(child->TransformPoint(point), managed->TransformPoint(point.x, point.y, point.z));
    ExpectNear(child->InverseTransformPoint(point), managed->InverseTransformPoint(Value(point)));
    ExpectNear(child->TransformDirection(point), managed->TransformDirection(point.x, point.y, point.z));
    ExpectNear(child->InverseTransformDirection(point), managed->InverseTransformDirection(point.x, point.y, point.z));
    // The axis getters are checked against the unit axes turned by the world rotation, not by the
    // local one.
    ExpectNear(RotateVectorByQuat(child->GetRotation(), Vector3f(1.0f, 0.0f, 0.0f)), managed->GetRightAxis());
    ExpectNear(RotateVectorByQuat(child->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f)), managed->GetUpAxis());
    ExpectNear(RotateVectorByQuat(child->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f)), managed->GetForwardAxis());
}

TEST_F(ScriptingAPI_Transform, MovingTurningAndEulerAngles)
{
    Transform* child = MakePlacedChild();
    qe::Transform* managed = Managed(child);

    // Self space moves along the transform's own axes, world space does not.
    const Vector3f start = child->GetPosition();
    // The child's own x axis points along -z in the world because of the parent's quarter turn, so
    // this step must not move it along the world's x.
    managed->MoveBy(qe::Vector3{1.0f, 0.0f, 0.0f}, qe::Space::Self);
    ExpectNear(start + child->TransformDirection(Vector3f(1.0f, 0.0f, 0.0f)), Value(child->GetPosition()), 1e-4f);
    // Taken again after the first move, so that the second check covers the world step alone.
    const Vector3f moved = child->GetPosition();
    managed->MoveBy(qe::Vector3{0.0f, 0.0f, 1.0f}, qe::Space::World);
    ExpectNear(moved + Vector3f(0.0f, 0.0f, 1.0f), Value(child->GetPosition()), 1e-4f);

    // Self: local rotation times the turn; world: the turn before the
    // rotation (rotation * (inverse * r * rotation) = r * rotation).
    const Quaternionf turn = EulerToQuaternion(Vector3f(0.0f, 90.0f, 0.0f) * kDeg2Rad, kOrderZXY);
    // Read before the call, as RotateBy replaces the value the expectation is built from. Without
    // a space argument the turn is applied in Self space.
    const Quaternionf local = child->GetLocalRotation();
    managed->RotateBy(0.0f, 90.0f, 0.0f);
    ExpectSameRotation(local * turn, child->GetLocalRotation());
    const Quaternionf world = child->GetRotation();
    managed->RotateBy(qe::Vector3{0.0f, 90.0f, 0.0f}, qe::Space::World);
    ExpectSameRotation(turn * world, child->GetRotation());

    // Degrees made positive; the setter builds the rotation from them.
    managed->SetEulerAngles(qe::Vector3{0.0f, 0.0f, -90.0f});
    // The angle of -90 degrees comes back as -90 + 360 = 270. The result has been through a
    // quaternion, so the tolerance is in thousandths of a degree.
    ExpectNear(Vector3f(0.0f, 0.0f, 270.0f), managed->GetEulerAngles(), 1e-3f);
    // The local setter must leave out the parent's 90 degree turn, which is why the local rotation
    // is compared.
    managed->SetLocalEulerAngles(qe::Vector3{30.0f, 0.0f, 0.0f});
    ExpectSameRotation(EulerToQuaternion(Vector3f(30.0f, 0.0f, 0.0f) * kDeg2Rad, kOrderZXY), child->GetLocalRotation());
    ExpectNear(Vector3f(30.0f, 0.0f, 0.0f), managed->GetLocalEulerAngles(), 1e-3f);
}

TEST_F(ScriptingAPI_Transform, LookAtTurnsTowardsThePointOrKeepsTheRotation)
{
    Transform* eye = MakeNode("Eye");
    qe::Transform* managed = Managed(eye);
    const qe::Vector3 up{0.0f, 1.0f, 0.0f};

    // The eye stands at the origin, so the direction is (5, 0, 0). It is at right angles to up,
    // and therefore the up axis can stay exactly (0, 1, 0) while forward turns to +x.
    managed->LookAt(qe::Vector3{5.0f, 0.0f, 0.0f}, up);
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), Value(RotateVectorByQuat(eye->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f))));
    ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), Value(RotateVectorByQuat(eye->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f))));

    // At its own position: nothing changes.
    const Quaternionf before = eye->GetRotation();
    managed->LookAt(qe::Vector3{0.0f, 0.0f, 0.0f}, up);
    // Exact equality holds because a zero direction reaches neither of the two rotation setters.
    EXPECT_EQ(before, eye->GetRotation());

    // An up vector along the direction: the forward axis still turns onto it.
    managed->LookAt(qe::Vector3{0.0f, -3.0f, 0.0f}, up);
    // Only the forward axis is checked, since the fallback does not use the up vector and promises
    // nothing about roll.
    ExpectNear(Vector3f(0.0f, -1.0f, 0.0f), Value(RotateVectorByQuat(eye->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f))));

    // A target transform: its position; one that is null or destroyed does
    // nothing.
    Transform* target = MakeNode("Target");
    target->SetPosition(Vector3f(0.0f, 0.0f, -4.0f));
    managed->LookAt(Managed(target), up);
    ExpectNear(Vector3f(0.0f, 0.0f, -1.0f), Value(RotateVectorByQuat(eye->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f))));
    const Quaternionf kept = eye->GetRotation();
    qe::Transform* gone = Managed(MakeNode("Gone"));
    // The wrapper is fetched before the destruction and outlives the native object. That leaves a
    // managed reference that is not null but has no live object behind it.
    DestroyObjectWithChecks(static_cast<Transform*>(gone->GetNativePointer())->GetGameObjectPtr());
    managed->LookAt(gone, up);
    // The cast picks the overload that takes a transform; a bare nullptr would not name the type.
    managed->LookAt(static_cast<qe::Transform*>(nullptr), up);
    EXPECT_EQ(kept, eye->GetRotation());
}

TEST_F(ScriptingAPI_Transform, ChildrenRootAndTheirBounds)
{
    Transform* root = MakeNode("Root");
    Transform* a = MakeNode("A", root);
    Transform* b = MakeNode("B", root);
    Transform* c = MakeNode("C", root);
    Transform* leaf = MakeNode("Leaf", a);
    qe::Transform* managedRoot = Managed(root);

    // Only direct children count: Leaf sits under A and is left out.
    EXPECT_EQ(3, managedRoot->get_childCount());
    EXPECT_EQ(Managed(b), managedRoot->GetChild(1));
    EXPECT_EQ(managedRoot, Managed(leaf)->get_root());
    EXPECT_EQ(managedRoot, managedRoot->get_root());
    EXPECT_EQ(managedRoot, Managed(a)->GetParent());
    EXPECT_EQ(nullptr, managedRoot->GetParent());
    // The values just outside the valid range 0..2.
    for (int32_t index : {-1, 3})
    {
        SCOPED_TRACE(index);
        ManagedObject* raised = RaisedBy([&] { managedRoot->GetChild(index); });
        EXPECT_EQ("QuarnException", apitest::ClassNameOf(raised));
        EXPECT_EQ("Transform child out of bounds", apitest::MessageOf(raised));
    }

    // C moves from index 2 to 0 and the others shift back by one, giving C, A, B.
    Managed(c)->SetAsFirstSibling();
    EXPECT_EQ(Managed(c), managedRoot->GetChild(0));
    EXPECT_EQ(Managed(a), managedRoot->GetChild(1));
    // For a root the call must neither raise nor attach it anywhere.
    managedRoot->SetAsFirstSibling();
    EXPECT_EQ(nullptr, root->GetParent());

    // A transform counts as its own child here, so the test includes the start of the upward walk.
    EXPECT_TRUE(Managed(leaf)->IsChildOf(Managed(leaf)).IsTrue());
    EXPECT_TRUE(Managed(leaf)->IsChildOf(managedRoot).IsTrue());
    EXPECT_FALSE(managedRoot->IsChildOf(Managed(leaf)).IsTrue());
    qe::Transform* gone = Managed(MakeNode("Gone"));
    DestroyObjectWithChecks(static_cast<Transform*>(gone->GetNativePointer())->GetGameObjectPtr());
    for (qe::Transform* missing : {static_cast<qe::Transform*>(nullptr), gone})
    {
        ManagedObject* raised = RaisedBy([&] { managedRoot->IsChildOf(missing); });
        EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
        EXPECT_EQ("", apitest::MessageOf(raised));
    }
    // Here the target itself is destroyed, so the call fails in resolving it, before any child is
    // counted.
    ManagedObject* destroyedTarget = RaisedBy([&] { gone->get_childCount(); });
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(destroyedTarget));
}

TEST_F(ScriptingAPI_Transform, ParentingKeepsTheAskedPoseAndRefusesCycles)
{
    Transform* parent = MakeNode("Parent");
    parent->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Transform* child = MakeNode("Child");
    child->SetPosition(Vector3f(1.0f, 1.0f, 1.0f));
    Transform* grandchild = MakeNode("Grandchild", child);
    qe::Transform* managedChild = Managed(child);
    LogCapture log;

    // The parent property keeps the world pose.
    managedChild->SetParentProperty(Managed(parent));
    EXPECT_EQ(parent, child->GetParent());
    ExpectNear(Vector3f(1.0f, 1.0f, 1.0f), Value(child->GetPosition()));
    // SetParent without keeping the world pose keeps the local values.
    managedChild->SetParent(nullptr, Bool::From(false));
    EXPECT_EQ(nullptr, child->GetParent());
    ExpectNear(Vector3f(-4.0f, 1.0f, 1.0f), Value(child->GetPosition()));
    // Without the second argument the world pose is kept, so the position stays while the local x
    // becomes -4 - 5 = -9.
    managedChild->SetParent(Managed(parent));
    ExpectNear(Vector3f(-4.0f, 1.0f, 1.0f), Value(child->GetPosition()));

    // Under its own descendant: silently refused.
    managedChild->SetParent(Managed(grandchild));
    // Being one's own parent is a cycle too; this tries it through the property, the line above
    // through SetParent.
    managedChild->SetParentProperty(managedChild);
    EXPECT_EQ(parent, child->GetParent());
    EXPECT_EQ(child, grandchild->GetParent());
    EXPECT_EQ(0u, log.Size()) << (log.Size() != 0 ? log.Messages()[0] : "");

    // A null or destroyed parent makes a root.
    managedChild->set_parentInternal(nullptr);
    EXPECT_EQ(nullptr, child->GetParent());
    // Attached again first, as otherwise the parent would already be null and the destroyed one
    // would prove nothing.
    managedChild->SetParent(Managed(parent));
    qe::Transform* gone = Managed(MakeNode("Gone"));
    DestroyObjectWithChecks(static_cast<Transform*>(gone->GetNativePointer())->GetGameObjectPtr());
    managedChild->SetParentProperty(gone);
    EXPECT_EQ(nullptr, child->GetParent());
}

TEST_F(ScriptingAPI_Transform, TheParentPropertyOfARectTransformWarnsOnceAndStillReparents)
{
    Transform* parent = MakeNode("Parent");
    parent->SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    // Assembled by hand because the test needs a RectTransform in the place of the plain
    // transform.
    GameObject* panel = Make<GameObject>();
    panel->SetName("Panel");
    RectTransform* rect = Make<RectTransform>();
    rect->Reset();
    panel->AddComponentInternal(rect);
    panel->SetActive(true);
    rect->SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    qe::Transform* managed = Managed(rect);
    // The helper returns the wrapper as a plain Transform, so its actual class is checked first;
    // the warning below depends on it.
    ASSERT_EQ(mr::ClassOf<qe::RectTransform>(), managed->klass);

    // Capturing starts after the setup, so that only messages from the reparenting are counted.
    LogCapture log;
    managed->SetParentProperty(Managed(parent));
    EXPECT_EQ(parent, rect->GetParent());
    ExpectNear(Vector3f(2.0f, 0.0f, 0.0f), Value(rect->GetPosition()));
    // Has to stop the test on failure, since the next lines read the first entry.
    ASSERT_EQ(1u, log.Size());
    EXPECT_EQ(quarnapi::kRectTransformParentWarning, log.Messages()[0]);
    EXPECT_EQ(LogType_Warning, log.Entries()[0].type);
    // SetParent itself does not warn.
    managed->SetParent(nullptr, Bool::From(false));
    // The count is still the one warning from the property, so the second reparenting added none.
    EXPECT_EQ(1u, log.Size());
}

TEST_F(ScriptingAPI_Transform, NoReparentingWhileTheParentIsBeingDeactivated)
{
    Transform* root = MakeNode("Root");
    GameObject* kid = MakeGameObject("Kid", root);
    std::string error;
    // The script sits on the child, so deactivating the root reaches it while its parent is in the
    // middle of the change.
    ASSERT_NE(nullptr, AddComponent(*kid, CLASS_MonoBehaviour, mr::ClassOf<apitest::ReceiverScript>(), &error)) << error;
    LogCapture log;
    // The switch is state shared beyond this test. It is on only around SetActive, so that later
    // deactivations do not try to reparent as well.
    apitest::ReparentOnDisable() = true;
    root->GetGameObject().SetActive(false);
    apitest::ReparentOnDisable() = false;
    EXPECT_EQ(root, static_cast<Transform*>(kid->GetTransform())->GetParent());
    // Compares the whole log, so a second message or a different one fails as well.
    EXPECT_EQ(std::vector<std::string>{"Cannot change GameObject hierarchy while activating or deactivating the parent."},
              log.Messages());
}

TEST_F(ScriptingAPI_Transform, FindWalksRelativePathsWithBacktracking)
{
    Transform* root = MakeNode("Root");
    // Created inactive, so the paths through A show that the search does not skip inactive
    // objects.
    Transform* dormant = MakeNode("A", root, false);
    Transform* b = MakeNode("b", dormant);
    Transform* x = MakeNode("x", root);
    MakeNode("d", root);
    // Two siblings share the name and only the second has a child e. A search that settled for the
    // first d would miss "d/e".
    Transform* secondD = MakeNode("d", root);
    Transform* e = MakeNode("e", secondD);
    qe::Transform* managedRoot = Managed(root);

    struct Case
    {
        qe::Transform* from;
        std::string path;
        // Null means that the path must find nothing.
        Transform* expected;
    };
    // Each round steps into x and back out, which is two levels, so 999 rounds make 1,998. One
    // more x gives 1,999 and "x/../x" gives 2,001. Both paths lead to x by name, so only the depth
    // limit can tell them apart.
    std::string deep;
    for (int i = 0; i < 999; ++i)
        deep += "x/../";
    const std::vector<Case> cases = {
        {managedRoot, "A/b", b},             // inactive objects are found
        {Managed(dormant), "../x", x},       // a sibling
        {managedRoot, "d/e", e},             // the second "d" after the first fails
        {managedRoot, "", root},             // the start itself
        {managedRoot, "/Root", root},        // global, from the active roots
        {managedRoot, "/x", nullptr},        // global names roots only
        {managedRoot, "..", nullptr},        // above a root
        {managedRoot, "x/y", nullptr},
        {managedRoot, "Root", nullptr},
        {managedRoot, deep + "x", x},        // 1,999 levels
        {managedRoot, deep + "x/../x", nullptr},  // 2,001 levels
    };
    for (const Case& c : cases)
    {
        // Shortened because the deep paths run to about 5,000 characters.
        SCOPED_TRACE(c.path.substr(0, 20));
        qe::Transform* found = c.from->Find(Text(c.path.c_str()));
        // A null expectation is kept apart, so that no wrapper is asked for a missing object.
        EXPECT_EQ(c.expected != nullptr ? Managed(c.expected) : nullptr, found) << NameOf(found);
    }
    EXPECT_EQ(Managed(e), Managed(secondD)->FindChild(Text("e")));
}

TEST_F(ScriptingAPI_Transform, TheChildEnumeratorRereadsTheCountOnEveryStep)
{
    Transform* root = MakeNode("Root");
    for (const char* name : {"C0", "C1", "C2"})
        MakeNode(name, root);
    qe::Transform* managedRoot = Managed(root);
    qe::TransformChildEnumerator* children =
        reinterpret_cast<qe::TransformChildEnumerator*>(managedRoot->GetEnumerator());
    // The cast above checks nothing, so the class is confirmed before the enumerator's own fields
    // are used.
    ASSERT_EQ(mr::ClassOf<qe::TransformChildEnumerator>(), children->klass);
    // The walk starts before the first child; a MoveNext has to come before the first read of the
    // current one.
    EXPECT_EQ(-1, children->currentIndex);

    // Detaching each child visited: the walk ends once the index reaches the
    // shrinking count.
    std::vector<std::string> visited;
    // Index 0 gives C0, and detaching it leaves C1, C2. Index 1 then gives C2, and detaching that
    // leaves only C1. Index 2 is past the count of 1, so the walk ends with C1 skipped.
    while (mr::IteratorMoveNext(children).IsTrue())
    {
        qe::Transform* child = static_cast<qe::Transform*>(mr::IteratorCurrent(children));
        visited.push_back(NameOf(child));
        child->SetParent(nullptr);
    }
    EXPECT_EQ((std::vector<std::string>{"C0", "C2"}), visited);
    EXPECT_EQ(1, managedRoot->get_childCount());

    // Reset makes the same enumerator usable again, now over the one child left.
    children->Reset();
    EXPECT_EQ(-1, children->currentIndex);
    EXPECT_TRUE(children->MoveNext().IsTrue());
    EXPECT_EQ("C1", NameOf(static_cast<qe::Transform*>(children->get_Current())));
    // The current child is looked up through the outer transform on each read and not remembered
    // from MoveNext, so losing the transform makes the read raise.
    children->outer = nullptr;
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([&] { children->get_Current(); })));
}
