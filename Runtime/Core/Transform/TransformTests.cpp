// Transform hierarchy records, world queries and setters.
#include "Runtime/Core/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Serialize/BatchDelete.h"

using namespace transformtest;

namespace
{
constexpr float kPi = 3.14159265358979f;

// The axis may have any non-zero length because it is normalised first; the angle is given in
// degrees and turned into radians. AxisAngle(0, 0, 1, 90) passes about 1.5708 on to the engine's
// own conversion.
Quaternionf AxisAngle(float x, float y, float z, float degrees)
{
    return AxisAngleToQuaternion(Normalize(Vector3f(x, y, z)), degrees * kPi / 180.0f);
}

// The tolerance is absolute and applies to each component, so callers raise it where the values
// are large or have been through several conversions. Component failures are reported separately
// because EXPECT_NEAR does not stop the test.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Same rotation: q and -q are equal rotations.
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-4f)
{
    // A negative dot product means the two quaternions lie on opposite halves of the sphere, so
    // the actual one is negated before comparing. Expected (0, 0, 0, 1) against actual (0, 0, 0,
    // -1) gives a dot of -1, a sign of -1 and then 1 compared with 1.
    const float sign = Dot(expected, actual) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(expected.x, sign * actual.x, tolerance);
    EXPECT_NEAR(expected.y, sign * actual.y, tolerance);
    EXPECT_NEAR(expected.z, sign * actual.z, tolerance);
    EXPECT_NEAR(expected.w, sign * actual.w, tolerance);
}

// The same absolute tolerance covers rotation, scale and translation elements alike, so a matrix
// with a distant position is held to a tighter relative error there. The element index is printed
// because the float values alone would not tell which one differs.
void ExpectNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

class Core_Transform : public TransformTest
{
};
}  // namespace

TEST(Core_TransformHierarchy, TransformTypeOfScales)
{
    struct Case
    {
        Vector3f scale;
        int32_t type;
    };
    // The expected numbers are bits: 1 is uniform scale, 2 is non-uniform scale, and 6 is 2 plus 4
    // for an odd number of mirrored axes. Two negative axes cancel, so (-1, -1, 1) gives 2, while
    // three equal negative ones give 6 and not the uniform type. A difference of 0.00005 still
    // counts as equal, and the sign of -0.0 counts as negative.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0},
        {Vector3f(2, 2, 2), 1},
        {Vector3f(2, 2, 2.00005f), 1},
        {Vector3f(1, 1, 2), 2},
        {Vector3f(1, 1, 1.00005f), 0},
        {Vector3f(1, 2, 1), 2},
        {Vector3f(-1, 1, 1), 6},
        {Vector3f(-1, -1, 1), 2},
        {Vector3f(-2, -2, -2), 6},
        {Vector3f(-0.0f, 1, 1), 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTransformType(c.scale), c.type) << c.scale.x << "," << c.scale.y << "," << c.scale.z;
}

TEST(Core_TransformHierarchy, RotationsAreNormalisedOrBecomeIdentity)
{
    ExpectSameRotation(Quaternionf(0, 0, 0, 1), NormalizeTransformRotation(Quaternionf(0, 0, 0, 2)), 1e-6f);
    const Quaternionf q = NormalizeTransformRotation(Quaternionf(1, 2, 3, 4));
    EXPECT_NEAR(1.0f, SqrMagnitude(q), 1e-6f);
    // The squares 1 + 4 + 9 + 16 add up to 30, so each component is divided by the square root of
    // 30.
    ExpectSameRotation(Quaternionf(1 / std::sqrt(30.f), 2 / std::sqrt(30.f), 3 / std::sqrt(30.f), 4 / std::sqrt(30.f)), q,
                       1e-6f);
    // Quaternions too short to carry a direction become the identity instead of being divided by
    // almost nothing. The result is compared exactly, since it is replaced by the constant
    // identity and not computed.
    for (const Quaternionf& tiny : {Quaternionf(0, 0, 0, 0), Quaternionf(1e-16f, 0, 0, 0)})
    {
        const Quaternionf r = NormalizeTransformRotation(tiny);
        EXPECT_EQ(r, Quaternionf(0, 0, 0, 1));
    }
}

// Stored rotations are the same bits on every processor: each answer here is
// the correctly rounded q / sqrt((x² + y²) + (z² + w²)), worked out apart
// from the engine, and compared bit for bit.
TEST(Core_TransformHierarchy, RotationsAreNormalisedToTheSameBitsEverywhere)
{
    struct Case
    {
        const char* what;
        Quaternionf input;
        Quaternionf expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows cover each way the length can go wrong. The limit for tiny input lies between
    // 1e-15, which becomes the identity, and 2e-15, which is still normalised. For (0, 0, 3e30,
    // 4e30) the squares reach about 1e61, far past the largest float, yet 0.6 and 0.8 are
    // expected, so the sum must be held in a wider type. An infinity or a NaN in one component
    // turns the whole rotation into the identity.
    const Case cases[] = {
        {"identity", Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 1)},
        {"identity of length 2", Quaternionf(0, 0, 0, 2), Quaternionf(0, 0, 0, 1)},
        {"(1, 2, 3, 4)", Quaternionf(1, 2, 3, 4),
         Quaternionf(0x1.75e974p-3f, 0x1.75e974p-2f, 0x1.186f16p-1f, 0x1.75e974p-1f)},
        {"(0, 0, 3, 4)", Quaternionf(0, 0, 3, 4), Quaternionf(0, 0, 0x1.333334p-1f, 0x1.99999ap-1f)},
        {"(0.1, 0.2, 0.3, 0.9)", Quaternionf(0.1f, 0.2f, 0.3f, 0.9f),
         Quaternionf(0x1.a43da2p-4f, 0x1.a43da2p-3f, 0x1.3b2e3ap-2f, 0x1.d8c554p-1f)},
        {"half turn about z, rounded", Quaternionf(0, 0, 0.70710678f, 0.70710678f),
         Quaternionf(0, 0, 0x1.6a09e8p-1f, 0x1.6a09e8p-1f)},
        {"tiny, just above the limit", Quaternionf(2e-15f, 0, 0, 0), Quaternionf(1, 0, 0, 0)},
        {"tiny, two components", Quaternionf(3e-15f, 4e-15f, 0, 0), Quaternionf(0x1.333332p-1f, 0x1.99999ap-1f, 0, 0)},
        {"tiny, at the limit", Quaternionf(1e-15f, 0, 0, 0), Quaternionf(0, 0, 0, 1)},
        {"zero", Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 1)},
        {"huge", Quaternionf(1e18f, 2e18f, 3e18f, 4e18f),
         Quaternionf(0x1.75e974p-3f, 0x1.75e974p-2f, 0x1.186f18p-1f, 0x1.75e974p-1f)},
        {"huge, near the top of the range", Quaternionf(0, 0, 0, 1e19f), Quaternionf(0, 0, 0, 1)},
        {"square beyond the float range", Quaternionf(0, 0, 0, 3e19f), Quaternionf(0, 0, 0, 1)},
        {"square beyond the float range, two components", Quaternionf(0, 0, 3e30f, 4e30f),
         Quaternionf(0, 0, 0x1.333332p-1f, 0x1.99999ap-1f)},
        {"an infinity", Quaternionf(inf, 0, 0, 1), Quaternionf(0, 0, 0, 1)},
        {"not a number", Quaternionf(nan, 0, 0, 1), Quaternionf(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        const Quaternionf r = NormalizeTransformRotation(c.input);
        // Comparing memory is stricter than operator==, which would take -0 for 0. The message
        // prints hexadecimal floats so that a difference in the last bit can be seen and set
        // against the table.
        EXPECT_EQ(0, std::memcmp(&r, &c.expected, sizeof(r)))
            << c.what << ": got " << std::hexfloat << r.x << ", " << r.y << ", " << r.z << ", " << r.w;
    }
}

TEST(Core_TransformHierarchy, FreshRecordChainsEveryNodeAsFree)
{
    // Nothing is reserved by Create: the chain of free nodes starts at 0 and runs through all
    // four.
    TransformHierarchy* h = TransformHierarchy::Create(4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->firstFree, 0);
    EXPECT_EQ(CountFreeNodes(*h), 4u);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(h->localTRS) % 16);
    // The second argument is the last index to reserve, not a count. Passing 1 takes nodes 0 and
    // 1, which leaves 2 and 3 free. The chain is cut in two: node 2 becomes the head of the free
    // part, with no predecessor, and node 1 ends the reserved part, with no successor.
    TransformHierarchy::ReserveFirstNodes(*h, 1);
    EXPECT_EQ(h->firstFree, 2);
    EXPECT_EQ(h->prev[2], -1);
    EXPECT_EQ(h->next[1], -1);
    EXPECT_EQ(CountFreeNodes(*h), 2u);
    TransformHierarchy::Destroy(h);
    // Destroying null is accepted, so callers need no check of their own.
    TransformHierarchy::Destroy(nullptr);
}

// A lone node's change bytes, position and rotation share one cache line:
// writing a lone root's pose touches one line of its record.
TEST(Core_TransformHierarchy, ALoneNodesChangeBytesPositionAndRotationShareALine)
{
    TransformHierarchy* lone = TransformHierarchy::Create(1);
    ASSERT_NE(lone, nullptr);
    // Dividing an address by 64 gives the number of its cache line: addresses 128 and 191 both
    // give 2, and 192 gives 3. The start of the position and the last rotation component are taken
    // so that both values are covered from end to end.
    const uintptr_t line = reinterpret_cast<uintptr_t>(lone->localTRS[0].position) / 64;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&lone->localTRS[0].rotation[3]) / 64, line);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&lone->changed[0]) / 64, line);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&lone->changeMask[0]) / 64, line);
    TransformHierarchy::Destroy(lone);
}

// A node without a parent node answers the root forms from its slots with
// the walks' bits, signed zeros and mirrors included; a child's walk goes on
// to its parent.
TEST(Core_TransformHierarchy, RootFormsGiveTheWalksBitsForANodeWithoutParent)
{
    struct Case
    {
        const char* what;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        Vector3f point;
    };
    const Case cases[] = {
        {"identity at the origin", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 0, 0)},
        {"negative zero position", Vector3f(-0.0f, 0.0f, -0.0f), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1),
         Vector3f(0, 0, 0)},
        {"turned and scaled", Vector3f(1, 2, 3), AxisAngle(1, 2, 3, 37), Vector3f(2, 0.5f, 3), Vector3f(0.25f, -1, 4)},
        {"mirrored on one axis", Vector3f(-4, 0, 9), AxisAngle(0, 1, 0, 120), Vector3f(-1, 2, 2), Vector3f(1, 1, 1)},
        {"mirrored on all axes", Vector3f(7, -7, 0.5f), AxisAngle(1, 0, 1, 200), Vector3f(-3, -0.5f, -2),
         Vector3f(-2, 0, 5)},
        {"a negative zero scale", Vector3f(0, 1, 0), AxisAngle(0, 0, 1, 45), Vector3f(-0.0f, 1, 1), Vector3f(3, 3, 3)},
        {"far away and tiny", Vector3f(1e6f, -1e6f, 3e5f), AxisAngle(3, -1, 2, 271), Vector3f(1e-4f, 2e-4f, 1e-4f),
         Vector3f(0.5f, 0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        // Capacity 2 with index 1 as the last reserved node puts both nodes in use. The parent
        // link is written by hand because no Transform objects stand behind this record. Node 1 is
        // there to give HasParentNode a case that is true.
        TransformHierarchy* h = TransformHierarchy::Create(2);
        ASSERT_NE(h, nullptr);
        TransformHierarchy::ReserveFirstNodes(*h, 1);
        h->parentIndex[1] = 0;
        TransformHierarchy::SetLocalTRS(*h, 0, c.position, c.rotation, c.scale);
        TransformHierarchy::SetLocalTRS(*h, 1, c.point, AxisAngle(0, 1, 0, 30), Vector3f(2, 2, 2));
        EXPECT_FALSE(h->HasParentNode(0)) << c.what;
        EXPECT_TRUE(h->HasParentNode(1)) << c.what;

        // The root form gets just the node's own slot, while the walk gets the record and an index
        // and has to find out for itself that there is no parent. Both must do the same arithmetic
        // in the same order, or rounding would make the bits differ.
        const Vector3f point = CalculateRootTransformPoint(h->localTRS[0], c.point);
        const Vector3f walkedPoint = CalculateTransformPoint(*h, 0, c.point);
        // A comparison by value would miss a result of -0 where the walk gives 0, which is what
        // the rows with negative zeros are for.
        EXPECT_EQ(0, std::memcmp(&point, &walkedPoint, sizeof(point))) << c.what;
        const Quaternionf rotation = CalculateRootWorldRotation(h->localTRS[0]);
        const Quaternionf walkedRotation = CalculateWorldRotation(*h, 0);
        EXPECT_EQ(0, std::memcmp(&rotation, &walkedRotation, sizeof(rotation))) << c.what;
        Matrix3x3f scale, walkedScale;
        CalculateRootWorldScaleMatrix(h->localTRS[0], scale);
        CalculateWorldScaleMatrix(*h, 0, walkedScale);
        // The scale matrix holds the rotated axes too, so all of its elements are compared and not
        // just the diagonal. Here sizeof gives the size of the whole array, as m_Data is an array
        // member and not a pointer.
        EXPECT_EQ(0, std::memcmp(scale.m_Data, walkedScale.m_Data, sizeof(scale.m_Data))) << c.what;

        TransformHierarchy::Destroy(h);
    }
}

TEST_F(Core_Transform, RecordIsBuiltOnAwakeAndGrowsRenumberingDepthFirst)
{
    // root -> a -> (a1, a2), root -> b: 5 nodes, built at capacity 5.
    Transform* root = MakeNode("root");
    // The nodes are made in the order root, a, b, a1, a2, which is not depth first. A record that
    // merely kept the order of arrival would fail the index check at the end.
    Transform* a = MakeNode("a", root);
    Transform* b = MakeNode("b", root);
    Transform* a1 = MakeNode("a1", a);
    Transform* a2 = MakeNode("a2", a);
    ExpectRecordConsistent(*root);

    // A fresh record of exactly the tree's size.
    root->DetachHierarchy();
    EXPECT_EQ(a1->GetHierarchyInternal(), nullptr);
    // Detaching from the root took the record away from the whole tree, a1 included. Rebuilding
    // counts the nodes and allocates exactly that many, so the record is full and any further node
    // has to make it grow.
    root->RebuildHierarchyFromRoot();
    TransformHierarchy* h = root->GetHierarchyInternal();
    EXPECT_EQ(h->capacity, 5u);
    ExpectRecordConsistent(*root);

    // Asking through a leaf grows the record of the whole tree. Five nodes in use plus three extra
    // make 8, and the capacity becomes twice that, 16.
    Transform::EnsureHierarchyCapacity(*a2, 3);
    // The pointer is fetched again because growing may give the tree another record, and the
    // earlier pointer must not be relied on after that.
    h = root->GetHierarchyInternal();
    EXPECT_EQ(h->capacity, 16u);
    // Depth first means that a's children come before its sibling b, so b moves from index 2,
    // where it was made, to index 4.
    Transform* const expected[] = {root, a, a1, a2, b};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(h->transforms[i], expected[i]) << i;
    ExpectRecordConsistent(*root);
}

namespace
{
// These overloads flatten every kind of result into a list of floats, so that one table can hold
// queries with different return types and operator== can compare them.
std::vector<float> QueryFloats(const Vector3f& v) { return {v.x, v.y, v.z}; }
std::vector<float> QueryFloats(const Quaternionf& q) { return {q.x, q.y, q.z, q.w}; }
std::vector<float> QueryFloats(const Matrix4x4f& m) { return std::vector<float>(m.m_Data, m.m_Data + 16); }
}  // namespace

// A transform queried before any record was built for its tree (a component
// repaired into a game object while loading, used by another component's
// awake before its own): the query builds the record first and reads the
// node it got, never the index of a transform without one.
TEST_F(Core_Transform, WorldQueriesOfATreeWithoutARecordBuildItFirst)
{
    using Query = std::function<std::vector<float>(Transform&)>;
    // Each entry wraps one query with fixed arguments. The table covers positions, rotations,
    // scale, a matrix and the conversions because each of them is its own entry point and has to
    // make sure of the record by itself.
    const std::pair<const char*, Query> queries[] = {
        {"GetPosition", [](Transform& t) { return QueryFloats(t.GetPosition()); }},
        {"GetRotation", [](Transform& t) { return QueryFloats(t.GetRotation()); }},
        {"GetWorldScaleLossy", [](Transform& t) { return QueryFloats(t.GetWorldScaleLossy()); }},
        {"GetLocalToWorldMatrix", [](Transform& t) { return QueryFloats(t.GetLocalToWorldMatrix()); }},
        {"TransformPoint", [](Transform& t) { return QueryFloats(t.TransformPoint(Vector3f(1, 2, 3))); }},
        {"InverseTransformPoint", [](Transform& t) { return QueryFloats(t.InverseTransformPoint(Vector3f(1, 2, 3))); }},
        {"TransformDirection", [](Transform& t) { return QueryFloats(t.TransformDirection(Vector3f(0, 1, 0))); }},
    };
    Transform* root = MakeNode("root");
    Transform* child = MakeNode("child", root);
    Transform* leaf = MakeNode("leaf", child);
    // Every level gets a different kind of local value, so that a query which skipped a level or
    // read the wrong node would give different numbers.
    root->SetLocalPosition(Vector3f(1, 0, 0));
    child->SetLocalPosition(Vector3f(0, 2, 0));
    child->SetLocalRotation(AxisAngle(0, 0, 1, 90));
    leaf->SetLocalPosition(Vector3f(0, 0, 3));
    leaf->SetLocalScale(Vector3f(2, 2, 2));
    for (const auto& [name, query] : queries)
    {
        // The expected value comes from the same query while the record exists. The record is then
        // dropped, and the second call must give equal floats without any tolerance. Each round
        // has to detach again, since the query before it has built a new record.
        const std::vector<float> expected = query(*leaf);
        root->DetachHierarchy();
        ASSERT_EQ(leaf->GetHierarchyInternal(), nullptr);
        // Without a record the index is -1, so a query that used it before building would read in
        // front of the arrays.
        ASSERT_EQ(leaf->GetIndexInternal(), -1);
        EXPECT_EQ(query(*leaf), expected) << name;
        EXPECT_NE(leaf->GetHierarchyInternal(), nullptr) << name;
        ExpectRecordConsistent(*leaf);
    }
}

TEST_F(Core_Transform, WorldQueriesMatchComposedMatrices)
{
    struct Local
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
    };
    // All scales are uniform on purpose. With non-uniform scales under rotated parents the
    // composed matrix would contain shear, and neither a plain product of the rotations nor a
    // single scale vector would describe it.
    const Local locals[] = {
        {Vector3f(1, 2, 3), AxisAngle(0, 0, 1, 30), Vector3f(2, 2, 2)},
        {Vector3f(-4, 0.5f, 2), AxisAngle(1, 1, 0, 75), Vector3f(0.5f, 0.5f, 0.5f)},
        {Vector3f(0, -3, 1), AxisAngle(0, 1, 0, -40), Vector3f(1.5f, 1.5f, 1.5f)},
        {Vector3f(7, 1, -2), AxisAngle(1, 0, 1, 120), Vector3f(1, 1, 1)},
    };
    Transform* parent = nullptr;
    Matrix4x4f composed;
    composed.SetIdentity();
    Quaternionf rotation(0, 0, 0, 1);
    // The chain of transforms and the reference values grow side by side. The parent stands on the
    // left in both products, as a point is first taken through the child's local transform and
    // then through its ancestors.
    for (const Local& local : locals)
    {
        Transform* t = MakeNode("n", parent);
        t->SetLocalPosition(local.position);
        t->SetLocalRotation(local.rotation);
        t->SetLocalScale(local.scale);
        Matrix4x4f m;
        m.SetTRS(local.position, local.rotation, local.scale);
        composed = composed * m;
        rotation = rotation * local.rotation;
        parent = t;
    }
    // After the loop, parent holds the node made last, which is the deepest one.
    Transform& leaf = *parent;
    ExpectNear(composed.GetPosition(), leaf.GetPosition());
    ExpectNear(composed, leaf.GetLocalToWorldMatrix());
    ExpectSameRotation(rotation, leaf.GetRotation());
    // The scales multiply along the chain: 2 * 0.5 * 1.5 * 1 = 1.5.
    ExpectNear(Vector3f(1.5f, 1.5f, 1.5f), leaf.GetWorldScaleLossy());

    Matrix4x4f product = leaf.GetWorldToLocalMatrix() * leaf.GetLocalToWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    ExpectNear(identity, product);

    const Vector3f point(3, -2, 5);
    // The tolerance is ten times the default because the point is several units away and its error
    // is multiplied by the scales on the way.
    ExpectNear(composed.MultiplyPoint3(point), leaf.TransformPoint(point), 1e-3f);
    ExpectNear(point, leaf.InverseTransformPoint(leaf.TransformPoint(point)), 1e-3f);
    const Vector3f direction(0, 1, 0);
    ExpectNear(RotateVectorByQuat(rotation, direction), leaf.TransformDirection(direction));
    ExpectNear(direction, leaf.InverseTransformDirection(leaf.TransformDirection(direction)));

    // The reference is built from the position and the composed rotation alone. The position still
    // contains the effect of the ancestors' scales; what is left out is the scale of the axes.
    Matrix4x4f noScale;
    noScale.SetTR(leaf.GetPosition(), rotation);
    ExpectNear(noScale, leaf.GetLocalToWorldMatrixNoScale());
    ExpectNear(identity, leaf.GetWorldToLocalMatrixNoScale() * leaf.GetLocalToWorldMatrixNoScale());

    // World setters land where they were asked to.
    leaf.SetPosition(Vector3f(10, 20, 30));
    ExpectNear(Vector3f(10, 20, 30), leaf.GetPosition(), 1e-3f);
    const Quaternionf target = AxisAngle(0, 1, 0, 10);
    // The target is given in world space while the node stores a local rotation, so the setter has
    // to undo the rotation of three ancestors for the getter to return the target.
    leaf.SetRotation(target);
    ExpectSameRotation(target, leaf.GetRotation());
}

TEST_F(Core_Transform, NegativeScaleFlipsRotationAndWinding)
{
    Transform* parent = MakeNode("parent");
    parent->SetLocalScale(Vector3f(-1, 1, 1));
    parent->SetLocalRotation(AxisAngle(0, 1, 0, 30));
    Transform* child = MakeNode("child", parent);
    const Quaternionf local = AxisAngle(1, 2, 3, 50);
    child->SetLocalRotation(local);
    // The rotation is read back and not reused from the input, because the setter may have
    // normalised it and the expected value should start from the stored numbers.
    const Quaternionf stored = child->GetLocalRotation();
    // Mirroring along x reverses the rotations about y and z and keeps the one about x. That is
    // why the child's y and z change sign before the parent's rotation is applied, and a plain
    // product of the two rotations would be wrong here.
    const Quaternionf expected = parent->GetLocalRotation() * Quaternionf(stored.x, -stored.y, -stored.z, stored.w);
    ExpectSameRotation(expected, child->GetRotation(), 1e-5f);

    const TransformAccess access = child->GetHierarchyAndIndex();
    // The stored type describes the node's own scale, which is 1, so it is 0. The world type also
    // takes in the parent's (-1, 1, 1) and reports both the non-uniform and the mirrored bit.
    EXPECT_EQ(access.hierarchy->transformType[access.index], 0);
    EXPECT_EQ(child->GetWorldTransformType(), kNonUniformScaleTransform | kOddNegativeScaleTransform);

    // A second mirror cancels the winding flip but stays non-uniform.
    child->SetLocalScale(Vector3f(1, -1, 1));
    Transform* grandchild = MakeNode("grandchild", child);
    // The two mirrored ancestors each contribute the odd negative bit, and the second one cancels
    // the first. The non-uniform bit is merged in and does not cancel, so it is all that remains.
    EXPECT_EQ(grandchild->GetWorldTransformType(), kNonUniformScaleTransform);

    // Directions ignore scale except for the mirroring of strictly negative
    // components.
    const Vector3f d = grandchild->TransformDirection(Vector3f(0, 0, 1));
    // The length stays 1 because the ancestors' scales do not stretch a direction. The inverse
    // must undo the same mirroring in the opposite order to come back to (0, 0, 1).
    EXPECT_NEAR(1.0f, Magnitude(d), 1e-5f);
    ExpectNear(Vector3f(0, 0, 1), grandchild->InverseTransformDirection(d), 1e-5f);
}

TEST_F(Core_Transform, ZeroScaleParentGivesSafeInverses)
{
    Transform* parent = MakeNode("parent");
    parent->SetLocalPosition(Vector3f(1, 2, 3));
    parent->SetLocalScale(Vector3f(0, 1, 1));
    Transform* child = MakeNode("child", parent);
    child->SetLocalPosition(Vector3f(4, 5, 6));

    // The zero component counts as 1 when converting into the parent.
    ExpectNear(Vector3f(5, 3, 3), parent->InverseTransformPoint(Vector3f(6, 5, 6)));

    // The zero scale flattens the child's x, so its position is (4 * 0 + 1, 5 + 2, 6 + 3) = (1, 7,
    // 9).
    const Vector3f t = child->GetPosition();
    // The matrix to be inverted is singular because the parent's x axis has no length. Instead of
    // infinities the query returns an identity with the negated world position, here (-1, -7, -9).
    const Matrix4x4f m = child->GetWorldToLocalMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.Get(r, c), r == c ? 1.0f : 0.0f);
    ExpectNear(-t, m.GetPosition());
}

TEST_F(Core_Transform, SetterStoringTheSameValueChangesNothing)
{
    Transform* root = MakeNode("root");
    Transform* child = MakeNode("child", root);
    AddProbe(*root, "root");
    // This moves the root off its default position, so that the same call further down really
    // repeats a stored value.
    root->SetLocalPositionNotify(Vector3f(1, 2, 3));
    TransformHierarchy& h = *root->GetHierarchyInternal();
    // Building the tree and the first setter have left marks in the record. They are cleared here
    // so that any byte set later comes from the calls under test. The reference h stays usable
    // because nothing below changes the shape of the tree.
    for (uint32_t i = 0; i < h.GetUsedNodeCount(); ++i)
        h.changed[i] = 0;
    TransformJournal().clear();

    root->SetLocalPositionNotify(Vector3f(1, 2, 3));
    root->SetLocalPosition(Vector3f(1, 2, 3));
    // Scale 1 and the identity rotation are what a new node already holds, so these two calls also
    // store what is there. The comparison has to come before the marking and the sending,
    // otherwise the change bytes or the journal would show it.
    root->SetLocalScaleNotify(Vector3f(1, 1, 1));
    root->SetLocalRotationNotify(Quaternionf(0, 0, 0, 1));
    EXPECT_TRUE(TransformJournal().empty());
    EXPECT_EQ(h.changed[0], 0);
    EXPECT_EQ(h.changed[child->GetIndexInternal()], 0);
    EXPECT_EQ(h.changeMask[0], 0);

    // A silent change marks the subtree and keeps its bits for later.
    root->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_TRUE(TransformJournal().empty());
    // The child is marked although its own values are the same, because its world pose depends on
    // the root. The mask of what changed is kept on the root, where the value was stored.
    EXPECT_EQ(h.changed[child->GetIndexInternal()], 1);
    EXPECT_EQ(h.changeMask[0], kScaleChanged);
    EXPECT_EQ(h.transformType[0], kUniformScaleTransform);
    // Flushing sends the collected bits, here 0x8 for the scale, and clears them. A second flush
    // without a change in between would have no bits left to send.
    root->FlushChangeMasks();
    EXPECT_EQ(TransformJournalWith("OnTransformChanged"), std::vector<std::string>{"root:OnTransformChanged=0x8"});
    EXPECT_EQ(h.changeMask[0], 0);

    // The notifying forms send at once, with their fixed masks.
    TransformJournal().clear();
    // The scale setter sends 0xB, which is the scale bit 0x8 plus 0x3, although just the scale has
    // changed. SetLocalTRS and SetPositionAndRotationNotify both send 0x3 whatever parts differ,
    // so a receiver cannot tell from the mask exactly which value moved.
    root->SetLocalScaleNotify(Vector3f(3, 3, 3));
    root->SetLocalRotationNotify(AxisAngle(0, 0, 1, 10));
    root->SetLocalTRS(Vector3f(0, 0, 0), root->GetLocalRotation(), Vector3f(3, 3, 3));
    root->SetPositionAndRotationNotify(Vector3f(5, 0, 0), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(TransformJournalWith("OnTransformChanged"),
              (std::vector<std::string>{"root:OnTransformChanged=0xB", "root:OnTransformChanged=0x2",
                                        "root:OnTransformChanged=0x3", "root:OnTransformChanged=0x3"}));
}

TEST_F(Core_Transform, DeepHierarchiesQueryAndConvertWithoutRecursionLimits)
{
    Transform* root = MakeNode("root");
    Transform* leaf = root;
    // A query that called itself once per level would need 3000 nested calls here, so the walks to
    // the root have to be loops.
    const int depth = 3000;
    for (int i = 0; i < depth; ++i)
    {
        leaf = MakeNode("n", leaf, false);
        leaf->SetLocalPosition(Vector3f(1, 0, 0));
    }
    // The root counts as depth 0, which makes the depth equal to the number of nodes added below
    // it.
    EXPECT_EQ(leaf->GetDepth(), depth);
    ExpectNear(Vector3f(depth, 0, 0), leaf->GetPosition(), 1e-2f);
    // Every level divides by a refined reciprocal estimate of its scale, so
    // the error grows with depth and distance.
    ExpectNear(Vector3f(0, 0, 0), leaf->InverseTransformPoint(Vector3f(depth, 0, 0)), 1.0f);
    ExpectRecordConsistent(*leaf);
}

// Trees destroyed on the batch-delete thread free their records while the
// main thread moves other transforms: both count layout changes at once, and
// the count ends where the same work done on one thread leaves it.
TEST_F(Core_Transform, LayoutChangesOfTheBatchDeleteThreadAndTheMainThreadAreAllCounted)
{
    // The fathers are separate roots, so each move of the mover takes it from one record to
    // another and changes the layout of both.
    Transform* left = MakeNode("left");
    Transform* right = MakeNode("right");
    Transform* mover = MakeNode("mover", left);
    // Both records grow to hold the mover once, before anything is counted.
    mover->SetParent(right, Transform::kLocalPositionStays);
    mover->SetParent(left, Transform::kLocalPositionStays);
    // Runs the same work with or without the second thread and returns how far the counter moved.
    // The two results can be compared only if both runs start from the same state, which the order
    // of the steps inside provides for.
    auto countChanges = [&](bool onThread) {
        std::vector<GameObject*> doomed;
        // Each tree has 21 nodes, which makes 840 transforms to destroy, so that the deletions are
        // likely to overlap with the moves.
        for (int tree = 0; tree < 40; ++tree)
        {
            Transform* root = MakeNode("doomed");
            for (int child = 0; child < 20; ++child)
                MakeNode("leaf", root);
            doomed.push_back(&root->GetGameObject());
        }
        if (onThread)
            StartBatchDeleteThread();
        // The counter is read after the trees have been built, which keeps the changes made by
        // building them out of the difference.
        const uint64_t before = TransformHierarchy::GetLayoutChanges();
        for (GameObject* root : doomed)
            DestroyObjectWithChecks(root);
        // Even steps move to the right and odd ones to the left. The mover starts on the left, so
        // every step is a real move and not a refused repeat, and step 1999 brings it back to the
        // left for the next run.
        for (int i = 0; i < 2000; ++i)
            mover->SetParent(i % 2 == 0 ? right : left, Transform::kLocalPositionStays);
        // The thread is stopped before the counter is read again. Records it had not freed yet
        // would otherwise be missing from the difference, and the result would depend on timing.
        if (onThread)
            StopBatchDeleteThread();
        return TransformHierarchy::GetLayoutChanges() - before;
    };
    // The thread may already be running when the test starts. It is stopped so that the first
    // count really comes from one thread, and it is started again at the end so that later tests
    // find it as it was.
    const bool wasRunning = IsBatchDeleteThreadRunning();
    StopBatchDeleteThread();
    const uint64_t alone = countChanges(false);
    const uint64_t together = countChanges(true);
    if (wasRunning)
        StartBatchDeleteThread();
    // The 2000 moves account for at least one change each and the destroyed trees add theirs. This
    // guards against both runs agreeing because nothing was counted.
    EXPECT_GT(alone, 2000u);
    EXPECT_EQ(alone, together);
    ExpectRecordConsistent(*mover);
}

// ---------------------------------------------------------------------------
// Parenting, sibling order, lookup

namespace
{
class Core_TransformParenting : public TransformTest
{
};
}  // namespace

TEST_F(Core_TransformParenting, KeepWorldReparentingKeepsThePoseAndRescales)
{
    Transform* parent = MakeNode("parent");
    parent->SetLocalPosition(Vector3f(3, 4, 5));
    parent->SetLocalRotation(AxisAngle(0, 0, 1, 90));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    Transform* t = MakeNode("t");
    t->SetLocalPosition(Vector3f(1, 1, 1));
    t->SetLocalRotation(AxisAngle(1, 0, 0, 20));

    // The world pose is taken before the move, as afterwards the local values have been rewritten
    // and the old pose could no longer be derived from them.
    const Vector3f position = t->GetPosition();
    const Quaternionf rotation = t->GetRotation();
    ASSERT_TRUE(t->SetParent(parent, Transform::kWorldPositionStays));
    EXPECT_EQ(t->GetParent(), parent);
    ExpectNear(position, t->GetPosition());
    ExpectSameRotation(rotation, t->GetRotation());
    ExpectNear(Vector3f(1, 1, 1), t->GetWorldScaleLossy());
    // Under a parent of scale 2 the local scale has to become 1 / 2 = 0.5 for the world scale to
    // stay at 1.
    ExpectNear(Vector3f(0.5f, 0.5f, 0.5f), t->GetLocalScale());
    ExpectRecordConsistent(*t);

    // Without keeping, the local values stay and the world pose follows.
    Transform* other = MakeNode("other");
    const Vector3f local = t->GetLocalPosition();
    ASSERT_TRUE(t->SetParent(other, Transform::kLocalPositionStays));
    // The new father sits at the origin without rotation or scale, so the world position must
    // equal the unchanged local one.
    ExpectNear(local, t->GetPosition());
    ExpectRecordConsistent(*other);
}

TEST_F(Core_TransformParenting, RootJoiningAFullTreeGrowsItsRecordAndDropsItsOwn)
{
    // A full record: 4 nodes at capacity 4.
    Transform* parent = MakeNode("parent");
    Transform* p1 = MakeNode("p1", parent);
    MakeNode("p2", parent);
    MakeNode("p11", p1);
    // Nodes added one by one leave spare room in the record. Detaching and rebuilding trims it to
    // the node count, so the subtree that joins below cannot fit without growth.
    parent->DetachHierarchy();
    parent->RebuildHierarchyFromRoot();
    ASSERT_EQ(parent->GetHierarchyInternal()->capacity, 4u);
    ASSERT_EQ(parent->GetHierarchyInternal()->GetUsedNodeCount(), 4u);

    Transform* root = MakeNode("root");
    MakeNode("r1", root);
    MakeNode("r2", root);
    ASSERT_EQ(root->GetHierarchyInternal()->GetUsedNodeCount(), 3u);

    ASSERT_TRUE(root->SetParent(p1, Transform::kLocalPositionStays));
    TransformHierarchy* h = parent->GetHierarchyInternal();
    // Four nodes plus the three arriving ones make 7, and growing doubles the number needed to 14.
    EXPECT_EQ(h->capacity, 14u);
    EXPECT_EQ(root->GetHierarchyInternal(), h);
    ExpectRecordConsistent(*parent);
    // Inserted after p1's last descendant, in front of p2.
    EXPECT_EQ(&p1->GetChild(1), root);
}

TEST_F(Core_TransformParenting, UnparentingASubtreeGivesItARecordOfItsOwn)
{
    Transform* root = MakeNode("root");
    Transform* a = MakeNode("a", root);
    MakeNode("a1", a);
    MakeNode("a2", a);
    MakeNode("b", root);
    TransformHierarchy* old = root->GetHierarchyInternal();
    const uint32_t capacity = old->capacity;
    // The free nodes are counted beforehand because the spare capacity of the old record depends
    // on how it grew while the tree was made.
    const uint32_t freeBefore = CountFreeNodes(*old);

    ASSERT_TRUE(a->SetParent(nullptr, Transform::kWorldPositionStays));
    EXPECT_EQ(root->GetHierarchyInternal(), old);
    EXPECT_EQ(old->capacity, capacity);
    // The nodes of a, a1 and a2 go back to the old record's free chain. That record is neither
    // replaced nor shrunk, while the subtree gets a new one with room for exactly its three nodes
    // and its root at index 0.
    EXPECT_EQ(CountFreeNodes(*old), freeBefore + 3);
    ASSERT_NE(a->GetHierarchyInternal(), old);
    EXPECT_EQ(a->GetHierarchyInternal()->capacity, 3u);
    EXPECT_EQ(a->GetIndexInternal(), 0);
    ExpectRecordConsistent(*root);
    ExpectRecordConsistent(*a);

    // Freed nodes are reused by the next arrival.
    Transform* c = MakeNode("c");
    // The arriving node fits into the freed space, so the tree must keep the same record and give
    // up the one c had as a root.
    ASSERT_TRUE(c->SetParent(root, Transform::kWorldPositionStays));
    EXPECT_EQ(root->GetHierarchyInternal(), old);
    ExpectRecordConsistent(*root);
}

TEST_F(Core_TransformParenting, MovesWithinOneTreeAndAcrossTreesKeepTheRecordsConsistent)
{
    Transform* root = MakeNode("root");
    Transform* a = MakeNode("a", root);
    Transform* b = MakeNode("b", root);
    Transform* a1 = MakeNode("a1", a);
    MakeNode("a11", a1);
    MakeNode("b1", b);
    Transform* other = MakeNode("other");
    Transform* o1 = MakeNode("o1", other);

    // Three kinds of move follow, each with its own path through the records: a subtree within one
    // tree, a subtree into another tree, and a whole tree under a node of another. Both trees are
    // checked after the second, since the source has to close its gap as well.
    ASSERT_TRUE(a1->SetParent(b, Transform::kWorldPositionStays));
    ExpectRecordConsistent(*root);
    ASSERT_TRUE(a1->SetParent(o1, Transform::kWorldPositionStays));
    ExpectRecordConsistent(*root);
    ExpectRecordConsistent(*other);
    ASSERT_TRUE(other->SetParent(a, Transform::kWorldPositionStays));
    ExpectRecordConsistent(*root);
    EXPECT_EQ(other->GetHierarchyInternal(), root->GetHierarchyInternal());
    // After the last move the chain is root, a, other, o1, a1, which puts a1 at depth 4. The
    // subtree kept its inner links while it changed records twice.
    EXPECT_EQ(a1->GetDepth(), 4);
    EXPECT_TRUE(a1->IsChildOf(*root));
    EXPECT_FALSE(root->IsChildOf(*a1));
    EXPECT_EQ(&a1->GetRoot(), root);
}

TEST_F(Core_TransformParenting, RefusalsLeaveTheHierarchyUntouched)
{
    Transform* root = MakeNode("root");
    Transform* child = MakeNode("child", root);
    Transform* grandchild = MakeNode("grandchild", child);
    AddProbe(*root, "root");
    AddProbe(*child, "child");
    TransformJournal().clear();

    // Same parent: true, nothing sent.
    EXPECT_TRUE(child->SetParent(root));
    // Under its own grandchild: false, nothing sent.
    EXPECT_FALSE(root->SetParent(grandchild));
    // A transform cannot be its own father either. All three calls so far have left the journal
    // empty, so refusals and repeats are decided before the first message goes out.
    EXPECT_FALSE(child->SetParent(child));
    EXPECT_TRUE(TransformJournal().empty());
    EXPECT_EQ(root->GetParent(), nullptr);

    // While the father's game object is being deactivated: its components
    // are told inside the activation step.
    TransformProbe* probe = AddProbe(*child, "child2");
    // The result starts as true so that the check below also fails if the callback does not run at
    // all.
    bool result = true;
    LogCapture log;
    // The attempt to move the grandchild is made from inside the deactivation of its father, the
    // one moment at which the hierarchy is locked. The same call outside the callback would be an
    // ordinary move.
    probe->onDeactivate = [&]() { result = grandchild->SetParent(root); };
    child->GetGameObject().SetActive(false);
    EXPECT_FALSE(result);
    EXPECT_EQ(1, log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."));
    EXPECT_EQ(grandchild->GetParent(), child);

    // A game object being destroyed refuses silently.
    child->GetGameObject().WillDestroy();
    EXPECT_FALSE(child->SetParent(nullptr));
    EXPECT_FALSE(root->SetParent(child));
    // The count is still 1 from the refusal during deactivation, which shows that the two calls
    // after WillDestroy logged nothing.
    EXPECT_EQ(1, log.Count("Cannot change"));
    ExpectRecordConsistent(*root);
}

TEST_F(Core_TransformParenting, MessagesAroundReparentingComeInTheirOrder)
{
    Transform* oldFather = MakeNode("old");
    Transform* t = MakeNode("t", oldFather);
    Transform* tc = MakeNode("tc", t);
    Transform* newFather = MakeNode("new");
    AddProbe(*oldFather, "old");
    AddProbe(*t, "t");
    AddProbe(*tc, "tc");
    AddProbe(*newFather, "new");
    // The journal is cleared once the tree and the probes are set up, so that it holds the
    // messages of the move alone.
    TransformJournal().clear();

    // Each kind of message goes through the whole moved subtree, father before child, before the
    // next kind begins. The fathers hear last, the old one first. The mask of the descendant tc
    // has 0x10 on top of the 0x4B that the moved node itself gets.
    ASSERT_TRUE(t->SetParent(newFather, Transform::kLocalPositionStays));
    const std::vector<std::string> expected = {
        "t:OnBeforeTransformParentChanged", "tc:OnBeforeTransformParentChanged",
        "t:OnTransformChanged=0x4B",        "tc:OnTransformChanged=0x5B",
        "t:OnTransformParentChanged",       "tc:OnTransformParentChanged",
        "old:OnTransformChildrenChanged",   "new:OnTransformChildrenChanged",
    };
    // The whole journal is compared, so a message that is missing, doubled or out of place fails
    // the test.
    EXPECT_EQ(TransformJournal(), expected);
}

TEST_F(Core_TransformParenting, SiblingIndexReordersChildrenAndChain)
{
    Transform* root = MakeNode("root");
    Transform* a = MakeNode("a", root);
    Transform* b = MakeNode("b", root);
    Transform* c = MakeNode("c", root);
    Transform* a1 = MakeNode("a1", a);
    AddProbe(*root, "root");
    AddProbe(*a1, "a1");
    TransformJournal().clear();

    // A negative index means the last place. With three children a goes to 2 and the order becomes
    // b, c, a. The record must follow, since its chain runs depth first and a1 has to move along
    // with a.
    a->SetSiblingIndex(-1, true);
    EXPECT_EQ(a->GetSiblingIndex(), 2);
    ExpectRecordConsistent(*root);
    // The moved node's interested descendant: 0x100 plus the inherited 0x11.
    EXPECT_EQ(TransformJournal(), (std::vector<std::string>{"a1:OnTransformChanged=0x111", "root:OnTransformChildrenChanged"}));

    // An index past the end is limited to the last place, which gives c, a, b. Moving a to 0
    // afterwards gives a, c, b.
    b->SetSiblingIndex(1000, false);
    EXPECT_EQ(b->GetSiblingIndex(), 2);
    a->SetSiblingIndex(0, false);
    EXPECT_EQ(&root->GetChild(0), a);
    EXPECT_EQ(&root->GetChild(1), c);
    EXPECT_EQ(&root->GetChild(2), b);
    ExpectRecordConsistent(*root);

    TransformJournal().clear();
    // c already stands at index 1, so nothing moves and nothing is sent, although messages are
    // asked for. A root without a father has no siblings to be ordered among, and the call on it
    // is ignored in the same way.
    c->SetSiblingIndex(1, true);
    EXPECT_TRUE(TransformJournal().empty());
    root->SetSiblingIndex(3, true);
    EXPECT_TRUE(TransformJournal().empty());
}

TEST_F(Core_TransformParenting, FindRelativeFollowsPathsAndParents)
{
    Transform* root = MakeNode("R");
    // Two children share the name A and only the second has a B below it. A plain name must give
    // the first one, while a longer path may need the second.
    Transform* firstA = MakeNode("A", root);
    Transform* secondA = MakeNode("A", root);
    Transform* b = MakeNode("B", secondA);
    Transform* sibling = MakeNode("S", root);

    EXPECT_EQ(root->FindRelative(""), root);
    EXPECT_EQ(root->FindRelative("A"), firstA);
    // Every child named A is tried until one has a B.
    EXPECT_EQ(root->FindRelative("A/B"), b);
    EXPECT_EQ(firstA->FindRelative("../S"), sibling);
    EXPECT_EQ(b->FindRelative("../.."), root);
    // There is nothing above the root, so a path that climbs past it gives null, with or without
    // further segments.
    EXPECT_EQ(root->FindRelative(".."), nullptr);
    EXPECT_EQ(root->FindRelative("../A"), nullptr);
    EXPECT_EQ(root->FindRelative("A/C"), nullptr);
    // A segment must match the whole name: the child A is a prefix of Ab and still does not count.
    EXPECT_EQ(root->FindRelative("Ab"), nullptr);

    // The path leaves out the ancestor's own name, so that FindRelative on the ancestor leads back
    // to the node. The node itself gives an empty path. If the given transform is not an ancestor,
    // the path goes all the way up and starts with the root's name.
    EXPECT_EQ(b->BuildPathFromAncestor(root), "A/B");
    EXPECT_EQ(b->BuildPathFromAncestor(b), "");
    EXPECT_EQ(b->BuildPathFromAncestor(sibling), "R/A/B");
}

TEST_F(Core_TransformParenting, FindTransformByPathSearchesActiveObjects)
{
    Transform* root = MakeNode("R");
    Transform* nested = MakeNode("Name", root);
    Transform* nestedChild = MakeNode("Leaf", nested);
    // An absolute path only accepts roots for its first segment.
    EXPECT_EQ(FindTransformByPath("/Name"), nullptr);
    // Without a leading slash the first segment may match below a root, and so the nested node is
    // found.
    EXPECT_EQ(FindTransformByPath("Name"), nested);
    EXPECT_EQ(FindTransformByPath("/R/Name/Leaf"), nestedChild);
    // A leading slash makes the search absolute even when it starts from a transform; R is looked
    // up among the roots and not among root's children.
    EXPECT_EQ(root->FindRelative("/R/Name"), nested);
    Transform* topName = MakeNode("Name");
    EXPECT_EQ(FindTransformByPath("/Name"), topName);
    // The first level below a root is searched among active objects only.
    nested->GetGameObject().SetActive(false);
    EXPECT_EQ(FindTransformByPath("/R/Name"), nullptr);
    // An empty path finds nothing here, unlike FindRelative, which returns the transform it was
    // called on. There is no starting transform to fall back to.
    EXPECT_EQ(FindTransformByPath("/"), nullptr);
    EXPECT_EQ(FindTransformByPath(""), nullptr);
}

TEST_F(Core_TransformParenting, FindRelativeGivesUpBeyondTwoThousandLevels)
{
    Transform* root = MakeNode("top");
    Transform* leaf = root;
    // The chain has 2001 levels below the top, so every path tried here names nodes that do exist.
    for (int i = 0; i < 2001; ++i)
        leaf = MakeNode("n", leaf, false);
    std::string path;
    for (int i = 0; i < 1999; ++i)
        path += i == 0 ? "n" : "/n";
    EXPECT_NE(root->FindRelative(path.c_str()), nullptr);
    // Two more segments make 2001. A node is there to be found, so the null comes from the limit
    // on nesting and not from a name without a match.
    path += "/n/n";
    EXPECT_EQ(root->FindRelative(path.c_str()), nullptr);
    // The nesting count is back to zero afterwards.
    EXPECT_EQ(root->FindRelative("n"), &root->GetChild(0));
}

TEST_F(Core_TransformParenting, CheckConsistencyRepairsStoredData)
{
    // The transforms are made bare and linked by hand, because SetParent would not allow the
    // broken links this test needs. Both directions, the child's father and the father's list, are
    // set separately.
    Transform* father = Make<Transform>();
    Transform* a = Make<Transform>();
    Transform* b = Make<Transform>();
    Transform* stranger = Make<Transform>();
    a->SetParentInternal(father);
    b->SetParentInternal(father);
    // This is a reference to the father's live list, so the checks below see the repaired list
    // without fetching it again.
    Transform::TransformList& children = father->GetChildrenInternal();
    children.push_back(a);
    children.push_back(nullptr);
    children.push_back(b);
    children.push_back(a);
    children.push_back(stranger);
    // The bad values sit beside good ones to show that the repair works on each component: NaN and
    // infinity become 0, and the 1 and the 2 next to them stay. The rotation cannot be mended in
    // parts, so a zero quaternion becomes the identity.
    father->SetStoredTRSInternal(Vector3f(NAN, 1, INFINITY), Quaternionf(0, 0, 0, 0), Vector3f(1, NAN, 2));

    LogCapture log;
    father->CheckConsistency();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], a);
    EXPECT_EQ(children[1], b);
    // Each kind of bad link has a message of its own, so the null, the repeated a and the stranger
    // are each reported once.
    EXPECT_EQ(1, log.Count("CheckConsistency: Transform child can't be loaded"));
    EXPECT_EQ(1, log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                           "links from parent"));
    EXPECT_EQ(1, log.Count("CheckConsistency: Transform child has another parent"));
    EXPECT_EQ(father->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(father->GetLocalPosition(), Vector3f(0, 1, 0));
    EXPECT_EQ(father->GetLocalScale(), Vector3f(1, 0, 2));

    // A father that does not list its child gets it appended.
    Transform* orphan = Make<Transform>();
    orphan->SetParentInternal(father);
    // The repair runs from the child's side this time. The child's father pointer is believed, and
    // the father's list is changed to agree with it.
    orphan->CheckConsistency();
    EXPECT_EQ(children.size(), 3u);
    EXPECT_EQ(children[2], orphan);

    // The record built afterwards follows the repaired links.
    father->AwakeFromLoad(kAwakeFromLoadFromFile);
    ExpectRecordConsistent(*father);
}

TEST_F(Core_TransformParenting, CheckConsistencyRepairsManyStoredLinksInOnePass)
{
    // Stored children of which most do not resolve, with valid ones repeated
    // among them: the repair keeps each valid child once, in first-link
    // order, and reports every dropped link as a small list would.
    Transform* father = Make<Transform>();
    std::vector<Transform*> valid;
    for (int i = 0; i < 50; ++i)
    {
        valid.push_back(Make<Transform>());
        valid.back()->SetParentInternal(father);
    }
    Transform* stranger = Make<Transform>();
    Transform::TransformList& children = father->GetChildrenInternal();
    // With the valid and the foreign links added, the list holds 200,204 entries. Erasing the bad
    // ones one at a time would shift the rest of the list each time, so the repair has to compact
    // it in a single pass.
    const size_t unresolved = 200000;
    for (size_t i = 0; i < unresolved; ++i)
    {
        children.push_back(nullptr);
        // Every thousandth step adds one valid link, 200 in all. The children are taken in turn,
        // so their first links appear in the order of the valid vector, and that is the order
        // expected after the repair.
        if (i % 1000 == 0)
            children.push_back(valid[(i / 1000) % valid.size()]);
        if (i % 50000 == 0)
            children.push_back(stranger);
    }

    LogCapture log;
    father->CheckConsistency();
    ASSERT_EQ(children.size(), valid.size());
    for (size_t i = 0; i < valid.size(); ++i)
        EXPECT_EQ(children[i], valid[i]) << i;
    EXPECT_EQ(static_cast<int>(unresolved), log.Count("CheckConsistency: Transform child can't be loaded"));
    // Strangers were added at steps 0, 50000, 100000 and 150000.
    EXPECT_EQ(4, log.Count("CheckConsistency: Transform child has another parent"));
    // 200 links of 50 children: every child is linked four times.
    EXPECT_EQ(static_cast<int>(valid.size()),
              log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                        "links from parent"));
}

TEST_F(Core_TransformParenting, CheckConsistencyRepairsLinksWhateverTheOrderOfTheChildrenInMemory)
{
    // The same stored links with the children at ascending, descending and
    // mixed addresses: every order keeps each valid child once, where it was
    // first linked, and reports what it dropped alike.
    struct Case
    {
        const char* what;
        std::vector<int> links;  // child number; -1 null, -2 a transform of another father
        std::vector<int> kept;
        int nulls;
        int strangers;
        int repeated;
    };
    // The repeated column counts children and not surplus links: in the ascending row child 2 has
    // two links too many but adds one to the count. In the last row child 0 is not listed, and it
    // stays out although its father pointer is set, because checking the father looks only at the
    // links in the list.
    const Case cases[] = {
        {"clean", {0, 1, 2, 3}, {0, 1, 2, 3}, 0, 0, 0},
        {"clean, backwards", {3, 2, 1, 0}, {3, 2, 1, 0}, 0, 0, 0},
        {"clean, mixed", {2, 0, 3, 1}, {2, 0, 3, 1}, 0, 0, 0},
        {"nulls and strangers", {0, -1, 1, -2, 2, -1, 3}, {0, 1, 2, 3}, 2, 1, 0},
        {"nulls and strangers, backwards", {3, -2, 2, -1, 1, 0}, {3, 2, 1, 0}, 1, 1, 0},
        {"a repeat at the end", {0, 1, 2, 3, 0}, {0, 1, 2, 3}, 0, 0, 1},
        {"repeats next to their first link, ascending", {0, 0, 1, -1, 2, 2, 2, 3}, {0, 1, 2, 3}, 1, 0, 2},
        {"repeats, backwards", {3, 3, 2, -1, 2, 1}, {3, 2, 1}, 1, 0, 2},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new father and new children, so no repaired list carries over into the
        // next one.
        Transform* father = Make<Transform>();
        Transform* stranger = Make<Transform>();
        std::vector<Transform*> children;
        for (int i = 0; i < 4; ++i)
        {
            children.push_back(Make<Transform>());
            children.back()->SetParentInternal(father);
        }
        // Child number i is the i-th lowest address.
        std::sort(children.begin(), children.end());
        Transform::TransformList& list = father->GetChildrenInternal();
        // The numbers are turned into addresses only after sorting, so a row that descends by
        // number also descends in memory.
        for (int link : c.links)
            list.push_back(link == -1 ? nullptr : link == -2 ? stranger : children[static_cast<size_t>(link)]);

        LogCapture log;
        father->CheckConsistency();
        std::vector<Transform*> expected;
        for (int k : c.kept)
            expected.push_back(children[static_cast<size_t>(k)]);
        EXPECT_EQ(std::vector<Transform*>(list.begin(), list.end()), expected) << c.what;
        EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), c.nulls) << c.what;
        EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), c.strangers) << c.what;
        EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                            "links from parent"),
                  c.repeated)
            << c.what;
    }
}

TEST_F(Core_TransformParenting, CheckingChildrenInAnyOrderAppendsOnlyThoseTheirFatherDoesNotList)
{
    // Two fathers of six children each; each father's list leaves out its
    // children 2 and 5. Whatever the order the children are checked in (the
    // fathers' orders, reversed, alternating between the fathers, one child
    // twice), each father ends with its listed children in place and the
    // missing ones appended once, in the order they were checked.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> checks;  // (father, child)
    };
    // With alternate set, the two fathers take turns for each child number: (0, 0), (1, 0), (0, 1)
    // and so on. Otherwise all of father 0's children come before those of father 1. Reversed
    // counts the children from 5 down to 0.
    const auto inOrder = [](bool reversed, bool alternate) {
        std::vector<std::pair<int, int>> checks;
        for (int i = 0; i < 6; ++i)
        {
            const int c = reversed ? 5 - i : i;
            checks.emplace_back(0, c);
            if (alternate)
                checks.emplace_back(1, c);
        }
        if (!alternate)
        {
            for (int i = 0; i < 6; ++i)
                checks.emplace_back(1, reversed ? 5 - i : i);
        }
        return checks;
    };
    std::vector<Case> cases = {
        {"list order", inOrder(false, false)},
        {"reversed", inOrder(true, false)},
        {"alternating fathers", inOrder(false, true)},
        {"alternating and reversed", inOrder(true, true)},
        {"a child twice", {{0, 3}, {0, 4}, {0, 5}, {0, 0}, {0, 5}, {0, 1}, {0, 2}, {1, 5}, {1, 5}, {1, 2}}},
    };
    for (const Case& c : cases)
    {
        Transform* fathers[2] = {Make<Transform>(), Make<Transform>()};
        Transform* children[2][6];
        for (int f = 0; f < 2; ++f)
        {
            for (int i = 0; i < 6; ++i)
            {
                children[f][i] = Make<Transform>();
                // All six children point at their father, including the two he does not list, so
                // each link is present in at least one direction.
                children[f][i]->SetParentInternal(fathers[f]);
                if (i != 2 && i != 5)
                    fathers[f]->GetChildrenInternal().push_back(children[f][i]);
            }
        }
        std::vector<Transform*> expected[2];
        for (int f = 0; f < 2; ++f)
            expected[f] = {children[f][0], children[f][1], children[f][3], children[f][4]};
        // This works out the expected lists from the order of the checks. In list order child 2 is
        // appended before 5, and reversed it is 5 before 2. In the last case father 0 ends with 0,
        // 1, 3, 4, 5, 2, the second check of child 5 adding nothing.
        for (const auto& [f, i] : c.checks)
        {
            if ((i == 2 || i == 5) &&
                std::find(expected[f].begin(), expected[f].end(), children[f][i]) == expected[f].end())
                expected[f].push_back(children[f][i]);
        }

        LogCapture log;
        for (const auto& [f, i] : c.checks)
            children[f][i]->CheckConsistency();
        for (int f = 0; f < 2; ++f)
        {
            const Transform::TransformList& list = fathers[f]->GetChildrenInternal();
            EXPECT_EQ(std::vector<Transform*>(list.begin(), list.end()), expected[f]) << c.what << ", father " << f;
        }
        // Appending a missing child is a silent repair, unlike the dropping of links, which is
        // reported.
        EXPECT_EQ(log.Count("CheckConsistency"), 0) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Persistence

#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
class Core_TransformTransfer : public TransformTest
{
};

// The bytes are copied out because an offset into the stream need not be aligned for T, and
// reading through a cast pointer would be undefined. The caller has to make sure that offset plus
// the size of T stays within the data.
template<class T>
T ReadAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
}  // namespace

TEST_F(Core_TransformTransfer, BinaryStreamHoldsFieldsChildrenAndFather)
{
    Transform* father = MakeNode("father");
    Transform* t = MakeNode("t", father);
    Transform* child = MakeNode("child", t);
    t->SetLocalPosition(Vector3f(1, 2, 3));
    t->SetLocalScale(Vector3f(4, 5, 6));
    t->SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));

    const std::vector<uint8_t> bytes = serializetest::WriteBytes(*t);
    // Game object reference, ten floats, one child reference, the father.
    ASSERT_EQ(bytes.size(), 12u + 40u + 4u + 12u + 12u);
    // The offsets follow from the sizes: the game object reference takes 12 bytes, the rotation
    // starts at 12, the position at 28, the scale at 40, the child count at 52, the one child
    // reference at 56 and the father at 68, which ends at 80.
    EXPECT_EQ(ReadAt<int32_t>(bytes, 0), t->GetGameObject().GetInstanceID());
    // The stored value is compared with the getter and not with 0.6, since the setter may have
    // changed the last bits while normalising.
    EXPECT_EQ(ReadAt<float>(bytes, 12 + 4), t->GetLocalRotation().y);
    EXPECT_EQ(ReadAt<float>(bytes, 12 + 16), 1.0f);
    EXPECT_EQ(ReadAt<float>(bytes, 12 + 28), 4.0f);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 52), 1);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 56), child->GetInstanceID());
    EXPECT_EQ(ReadAt<int32_t>(bytes, 68), father->GetInstanceID());

    // Reading into a second transform resolves the references to the same live objects. Two
    // transforms then claim the same child, father and game object, which is why the links are
    // taken out again further down.
    Transform* copy = Make<Transform>();
    const serializetest::ReadResult result = serializetest::ReadBytes<BinaryReadTransfer>(bytes, *copy);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.endPosition, bytes.size());
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetLocalScale(), Vector3f(4, 5, 6));
    EXPECT_EQ(copy->GetLocalRotation(), t->GetLocalRotation());
    ASSERT_EQ(copy->GetChildrenCount(), 1u);
    EXPECT_EQ(&copy->GetChild(0), child);
    EXPECT_EQ(copy->GetParent(), father);
    EXPECT_EQ(copy->GetGameObjectPtr(), &t->GetGameObject());
    // Not part of any tree until repaired and woken: drop the borrowed links.
    copy->GetChildrenInternal().clear();
    copy->SetParentInternal(nullptr);
    copy->SetGameObjectInternal(nullptr);

    // In-memory copies carry the local values only.
    const std::vector<uint8_t> copied = serializetest::WriteBytes(*t, kSerializeForCopy);
    // The 40 bytes are the ten floats of rotation, position and scale. The game object, the
    // children and the father are left out, so a copy does not attach itself to the tree of the
    // original.
    EXPECT_EQ(copied.size(), 40u);
}

TEST_F(Core_TransformTransfer, ChildCountBeyondTheDataFailsBeforeSizing)
{
    Transform* t = MakeNode("t");
    MakeNode("child", t);
    std::vector<uint8_t> bytes = serializetest::WriteBytes(*t);
    const int32_t huge = 100000000;
    // Offset 52 holds the child count, after 12 bytes of reference and 40 of floats. The count
    // becomes 100 million while the data has room for a single child, so believing it would mean
    // allocating memory for references that cannot be there.
    std::memcpy(bytes.data() + 52, &huge, sizeof(huge));

    Transform* copy = Make<Transform>();
    LogCapture log;
    const serializetest::ReadResult result = serializetest::ReadBytes<BinaryReadTransfer>(bytes, *copy);
    EXPECT_TRUE(result.failed);
    // An empty list shows that the count was checked against the remaining data before the list
    // was given its size.
    EXPECT_EQ(copy->GetChildrenCount(), 0u);
    // The game object reference comes before the children in the stream and has been read by the
    // time the count fails. It belongs to t and must be dropped from the copy.
    copy->SetGameObjectInternal(nullptr);
}

TEST_F(Core_TransformTransfer, TypeTreeNamesTypesAndFlags)
{
    Transform* t = MakeNode("t");
    TypeTree tree;
    BuildObjectTypeTree(*t, tree, kNoTransferOptions);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Transform");
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
    };
    // The order of the rows is part of what is tested, as the loop below walks the tree's fields
    // one after another beside this table.
    const Field fields[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10041}, {"m_LocalRotation", "Quaternionf", 0x800},
        {"m_LocalPosition", "Vector3f", 0x800},        {"m_LocalScale", "Vector3f", 0x800},
        {"m_Children", "vector", 0x10041},             {"m_Father", "PPtr<Transform>", 0x10001},
    };
    TypeTreeIterator field = root.Children();
    for (const Field& expected : fields)
    {
        ASSERT_FALSE(field.IsNull()) << expected.name;
        EXPECT_STREQ(field.Name(), expected.name);
        EXPECT_STREQ(field.Type(), expected.type);
        // Only the low 20 bits are compared; anything set above them is ignored.
        EXPECT_EQ(field.GetNode()->m_MetaFlag & 0xFFFFF, expected.metaFlags) << expected.name;
        field = field.Next();
    }
    TypeTreeIterator rotation = root.Children().Next();
    EXPECT_STREQ(rotation.Children().Name(), "x");
    EXPECT_STREQ(rotation.Children().Type(), "float");
    EXPECT_STREQ(rotation.Last().Name(), "w");
    // Four steps from m_GameObject lead to m_Children. Its first child is entered, and the second
    // node inside that one describes the list's elements.
    TypeTreeIterator element = root.Children().Next().Next().Next().Next().Children().Children().Next();
    EXPECT_STREQ(element.Name(), "data");
    EXPECT_STREQ(element.Type(), "PPtr<Transform>");
}

namespace
{
// Stands in for the scene system with two scenes and lets a test choose the current and the
// integrating one by setting fields. It owns the root lists, so it must outlive every transform
// that is linked into them.
class FakeScenes : public TransformSceneInterface
{
public:
    LoadedScene* GetCurrentScene() override { return current; }
    LoadedScene* GetIntegrationScene() override { return integrating; }
    TransformRootList& GetRootList(LoadedScene& scene) override
    {
        // Any scene other than the first is given the second list, so a wrong pointer would not be
        // noticed here.
        return &scene == Scene(0) ? lists[0] : lists[1];
    }
    // The scenes are merely addresses of two integers, used to tell one from the other. No
    // LoadedScene exists behind them, so the pointers may be compared but not dereferenced.
    static LoadedScene* Scene(int i) { return reinterpret_cast<LoadedScene*>(&s_SceneTags[i]); }
    std::vector<Transform*> Roots(int i)
    {
        std::vector<Transform*> roots;
        // The list is a ring closed by its head, which has no owner to report. The walk ends on
        // coming back to the head, and an empty ring gives no roots.
        for (TransformSceneNode* n = lists[i].head.next; n != &lists[i].head; n = n->next)
            roots.push_back(n->owner);
        return roots;
    }

    LoadedScene* current = nullptr;
    LoadedScene* integrating = nullptr;
    TransformRootList lists[2];
    static inline int s_SceneTags[2];
};
}  // namespace

TEST_F(Core_TransformParenting, RootsBelongToTheirScenesRootList)
{
    FakeScenes scenes;
    scenes.current = FakeScenes::Scene(0);
    // The earlier interface is kept and put back at the end, because scenes lives on this test's
    // stack and must not stay registered after it.
    TransformSceneInterface* previous = SetTransformSceneInterface(&scenes);

    Transform* a = MakeNode("a");
    // The integrating scene goes before the current one while it is set, so b lands in list 1
    // although the current scene is still 0.
    scenes.integrating = FakeScenes::Scene(1);
    Transform* b = MakeNode("b");
    scenes.integrating = nullptr;
    EXPECT_EQ(scenes.Roots(0), std::vector<Transform*>{a});
    EXPECT_EQ(scenes.Roots(1), std::vector<Transform*>{b});
    EXPECT_EQ(b->GetScene(), FakeScenes::Scene(1));

    // Joining a tree leaves the root list; the child reports its root's scene.
    Transform* child = MakeNode("child");
    // The child was made as a root of scene 0. Joining b takes it off list 0, and it is not added
    // to list 1 either, since only roots are listed; its scene is now found through b.
    ASSERT_TRUE(child->SetParent(b));
    EXPECT_EQ(scenes.Roots(0), std::vector<Transform*>{a});
    EXPECT_EQ(child->GetScene(), FakeScenes::Scene(1));
    // Leaving it joins the scene of the tree it left.
    ASSERT_TRUE(child->SetParent(nullptr));
    // It goes to the end of the list of scene 1, although the current scene is 0.
    EXPECT_EQ(scenes.Roots(1), (std::vector<Transform*>{b, child}));

    // Unregistering a root takes it out of its list.
    DeleteObject(child);
    EXPECT_EQ(scenes.Roots(1), std::vector<Transform*>{b});

    // Assets in files never join a scene.
    Transform* asset = Make<Transform>();
    asset->SetIsPersistent(true);
    asset->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_FALSE(asset->IsInSceneRootList());
    // The persistent mark was needed for the awake call alone and is taken back, so that the asset
    // can be cleaned up like the other objects.
    asset->SetIsPersistent(false);

    // Both roots still exist when this function returns, while the lists they are linked into are
    // destroyed with scenes. They are unlinked first so that their nodes do not point into dead
    // memory.
    a->RemoveFromSceneRootList();
    b->RemoveFromSceneRootList();
    SetTransformSceneInterface(previous);
}
