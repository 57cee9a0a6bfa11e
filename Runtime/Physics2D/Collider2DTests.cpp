/*
 * Runs the box, circle and polygon colliders against a Box2D world and checks what comes out:
 * stored bytes, fixtures, the body they hang on, and how often they are rebuilt. The two helpers
 * at the top attach a collider along the added-from-code route and the loaded-from-file route, and
 * most fixture tests start from one of them. Rebuilds are detected through the collider's build
 * counter and the body's mass reset counter, compared before and after an action. The small log,
 * renderer and outline classes install themselves in process-wide slots when constructed and undo
 * that when destroyed, so they live on a test's stack. Tests of bad stored values patch bytes of a
 * serialized collider, which depends on the field offsets fixed by the golden-bytes test.
 */
#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics2D/Collider2DRendererServices.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
using physics2dtest::Append;

// NaN compares unequal even to itself, so results that may still hold it are tested with
// std::isnan, and equality checks are used only after it has been replaced.
const float kColliderNaN = std::numeric_limits<float>::quiet_NaN();

class Physics2D_Collider2D : public physics2dtest::Physics2DTest
{
protected:
    bool WithColliderHandlers() const override { return true; }

    // A collider added as AddComponent adds one (reset, fitted to the
    // renderer, awake with the added-from-code bit); setup runs before the
    // awake.
    template<class T>
    T* Add(Transform& transform, const std::function<void(T&)>& setup = nullptr)
    {
        // The order matters. Reset sets the defaults, and the collider must be on its game object
        // before ResetFromContext, because fitting asks for that object's renderer. Setup comes
        // after the fit, so a size or trigger flag set there wins over the fitted one. By the time
        // the collider is returned it has been built more than once, so callers compare build
        // counts as differences.
        T* collider = Make<T>();
        collider->Reset();
        transform.GetGameObject().AddComponentInternal(collider);
        collider->ResetFromContext();
        if (setup)
            setup(*collider);
        collider->AwakeFromLoad(4);
        return collider;
    }

    // A collider as a file loads it: its fields, then the awake of loading.
    template<class T>
    T* Load(Transform& transform, const std::function<void(T&)>& setup = nullptr)
    {
        // Setup runs while the collider still has no game object, so it can rewrite the whole
        // stored form, owner pointer included, before AddComponentInternal attaches it.
        // ResetFromContext is not called, so the shape keeps its defaults instead of being fitted
        // to a renderer.
        T* collider = Make<T>();
        collider->Reset();
        if (setup)
            setup(*collider);
        transform.GetGameObject().AddComponentInternal(collider);
        collider->AwakeFromLoad(kAwakeFromLoadFromFile);
        return collider;
    }
};

b2Body* BodyOf(const Collider2D& collider)
{
    // The first fixture speaks for the rest, since CreateFixtures puts the pieces of one build on
    // a single body. The test for fixtures keeps index 0 from reading an empty array; a collider
    // with none gives null.
    return collider.HasFixtures() ? collider.GetFixtures()[0]->GetBody() : nullptr;
}

// Records what the collider layer tells the contact layer.
struct ContactHookLog
{
    // The hooks are plain function pointers, so the lambdas can capture nothing and reach the log
    // through this static pointer. Only one log can be current at a time.
    static ContactHookLog*& Current()
    {
        static ContactHookLog* s_Current = nullptr;
        return s_Current;
    }
    ContactHookLog()
    {
        // The pointer is set before the hooks go in, because the lambdas dereference it unchecked.
        Current() = this;
        Collider2DContactHooks hooks;
        hooks.markPairs = [](Collider2D&, bool keep) { Current()->marks.push_back(keep); };
        hooks.erasePairs = [](Collider2D&) { ++Current()->erases; };
        SetCollider2DContactHooks(hooks);
    }
    ~ContactHookLog()
    {
        // Undone in the reverse order: the hooks go first, so no call can arrive once the pointer
        // is null. A log on a test's stack is gone before the test fixture tears down, and
        // colliders destroyed then no longer report to it.
        SetCollider2DContactHooks(Collider2DContactHooks());
        Current() = nullptr;
    }
    // The keepContacts argument of the calls in the order they came, so both the number of
    // teardowns and the kind can be checked.
    std::vector<bool> marks;
    int erases = 0;
};

// Renderer bounds and a sprite as the player's services would give them.
class FixedRendererServices : public Collider2DRendererServices
{
public:
    // Installing returns the previous services, which the destructor puts back. Nested instances
    // therefore have to be destroyed in the reverse order of their creation, as stack objects are.
    FixedRendererServices() : m_Previous(SetCollider2DRendererServices(this)) {}
    ~FixedRendererServices() override { SetCollider2DRendererServices(m_Previous); }
    bool GetRendererLocalBounds(GameObject&, Vector3f& outCentre, Vector3f& outExtent) override
    {
        outCentre = centre;
        outExtent = extent;
        return hasBounds;
    }
    // Only hands the pointer on and never reads through it, which lets a test supply an address
    // that is no real sprite.
    Quarn::Sprite* GetSpriteRendererSprite(GameObject&) override { return sprite; }

    bool hasBounds = true;
    Vector3f centre{1.0f, 2.0f, 0.0f};
    Vector3f extent{0.5f, 1.5f, 0.1f};
    Quarn::Sprite* sprite = nullptr;

private:
    Collider2DRendererServices* m_Previous;
};

class FixedOutline : public SpritePhysicsOutlineInterface
{
public:
    FixedOutline() : m_Previous(SetSpritePhysicsOutlineInterface(this)) {}
    ~FixedOutline() override { SetSpritePhysicsOutlineInterface(m_Previous); }
    // Answers with one fixed triangle whatever the sprite and keeps the arguments, so a test can
    // check both that the outline was used and what was asked for. The sprite reference must stay
    // untouched here, because the test passes one that does not refer to a real sprite.
    void GetPhysicsOutline(Sprite&, float alphaTolerance, bool holeDetection, Polygon2D::TPaths& outPaths, int,
                           float detail) override
    {
        askedTolerance = alphaTolerance;
        askedHoles = holeDetection;
        askedDetail = detail;
        Polygon2D::TPath& path = outPaths.emplace_back(kMemPhysics2D);
        path.push_back(Vector2f(0.0f, 0.0f));
        path.push_back(Vector2f(1.0f, 0.0f));
        path.push_back(Vector2f(0.0f, 1.0f));
    }
    float askedTolerance = 0.0f;
    bool askedHoles = false;
    float askedDetail = 0.0f;

private:
    SpritePhysicsOutlineInterface* m_Previous;
};

Polygon2D::TPath Path(std::initializer_list<Vector2f> points)
{
    Polygon2D::TPath path(kMemTempAlloc);
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

// The stored form of the first box layout: the offset was "m_Center".
struct BoxColliderV1
{
    // The type name is that of the present class while the version below is 1; the present box
    // writes version 2. That difference marks the data as the older layout. Only the two vectors
    // are stored, with none of the base class fields.
    static const char* GetTypeString() { return "BoxCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        Collider2DVector size{&m_Size};
        transfer.Transfer(size, "m_Size");
        Collider2DVector centre{&m_Center};
        transfer.Transfer(centre, "m_Center");
    }
    Vector2f m_Size{3.0f, 4.0f};
    Vector2f m_Center{0.25f, -0.5f};
};

// A polygon stored under the old field name.
struct PolygonWithOldName
{
    // Only the outer field name differs from the present form. The nesting below it, m_Paths
    // holding arrays of points with x and y, has to match, or the read would fail for another
    // reason than the one under test.
    static const char* GetTypeString() { return "PolygonCollider2D"; }
    struct Point
    {
        float x, y;
        static const char* GetTypeString() { return "Vector2f"; }
        static constexpr bool kMightContainPPtr = false;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(x, "x");
            transfer.Transfer(y, "y");
        }
    };
    struct Poly
    {
        static const char* GetTypeString() { return "Polygon2D"; }
        static constexpr bool kMightContainPPtr = false;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(paths, "m_Paths");
        }
        std::vector<std::vector<Point>> paths;
    };
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(poly, "m_Poly");
    }
    Poly poly;
};
}  // namespace

// ---------------------------------------------------------------------------
// Stored form

TEST_F(Physics2D_Collider2D, DefaultsWriteTheGoldenBytes)
{
    // The fields common to the three shapes, 44 bytes: the game object pointer at 0, m_Enabled at
    // 12, the density at 16, the material at 20, the two flags at 32 and the offset at 36. The
    // shape's own data starts at 44. Other tests patch bytes 16 and 36, so a change here moves
    // those offsets too. The casts matter, since the argument's type decides how many bytes are
    // appended.
    std::vector<uint8_t> collider;
    Append(collider, int32_t(0));  // m_GameObject
    Append(collider, int64_t(0));
    for (uint8_t value : {1, 0, 0, 0})  // m_Enabled and its padding
        Append(collider, value);
    Append(collider, 1.0f);  // m_Density
    Append(collider, int32_t(0));  // m_Material
    Append(collider, int64_t(0));
    for (uint8_t value : {0, 0, 0, 0})  // m_IsTrigger, m_UsedByEffector, padding
        Append(collider, value);
    Append(collider, 0.0f);  // m_Offset
    Append(collider, 0.0f);

    BoxCollider2D* box = Make<BoxCollider2D>();
    box->Reset();
    std::vector<uint8_t> expectedBox = collider;
    Append(expectedBox, 1.0f);
    Append(expectedBox, 1.0f);
    EXPECT_EQ(serializetest::WriteObjectBytes(*box), expectedBox);

    CircleCollider2D* circle = Make<CircleCollider2D>();
    circle->Reset();
    std::vector<uint8_t> expectedCircle = collider;
    Append(expectedCircle, 0.5f);
    EXPECT_EQ(serializetest::WriteObjectBytes(*circle), expectedCircle);

    // Path count, then per path a count and float pairs.
    PolygonCollider2D* polygon = Make<PolygonCollider2D>();
    polygon->Reset();
    std::vector<uint8_t> expectedEmpty = collider;
    // Reset alone leaves no paths. The default pentagon comes from ResetFromContext, which is not
    // called here.
    Append(expectedEmpty, int32_t(0));
    EXPECT_EQ(serializetest::WriteObjectBytes(*polygon), expectedEmpty);
    Polygon2D::TPaths paths(kMemTempAlloc);
    paths.push_back(Path({{1, 2}, {3, 4}, {5, 6}}));
    paths.push_back(Path({{7, 8}}));
    polygon->SetPaths(paths);
    std::vector<uint8_t> expectedPaths = collider;
    // Two paths, then 3 with six floats and 1 with two floats: 4 + 4 + 24 + 4 + 8 = 44 bytes after
    // the common part. The single-point path is stored as it is, although it can make no shape.
    Append(expectedPaths, int32_t(2));
    Append(expectedPaths, int32_t(3));
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        Append(expectedPaths, v);
    Append(expectedPaths, int32_t(1));
    Append(expectedPaths, 7.0f);
    Append(expectedPaths, 8.0f);
    EXPECT_EQ(serializetest::WriteObjectBytes(*polygon), expectedPaths);

    // The vectors' nodes carry meta flag 0x200000.
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, box, static_cast<int32_t>(sizeof(BoxCollider2D)));
    box->Transfer_TypeTreeBuild(transfer);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    // This has to be an assertion that stops the test, because the loop below indexes the eight
    // names by the number of fields found.
    ASSERT_EQ(fields.size(), 8u);
    const char* const names[] = {"m_GameObject", "m_Enabled", "m_Density", "m_Material",
                                 "m_IsTrigger", "m_UsedByEffector", "m_Offset", "m_Size"};
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_STREQ(fields[i].Name(), names[i]) << i;
    // The flag is masked out before comparing, so other meta flags on the node do not matter.
    // Entries 6 and 7 are m_Offset and m_Size.
    EXPECT_EQ(fields[6].GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(fields[7].GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 2);
}

TEST_F(Physics2D_Collider2D, OlderLayoutsAreRead)
{
    // A first-layout box: its centre becomes the offset (a non-finite one
    // (0, 0)).
    BoxCollider2D* box = Make<BoxCollider2D>();
    for (float x : {0.25f, kColliderNaN})
    {
        SCOPED_TRACE(x);
        BoxColliderV1 older;
        older.m_Center.x = x;
        TypeTree tree;
        serializetest::BuildTypeTree(older, tree);
        // The same box serves both rounds, so it is reset to keep the offset read in the first
        // from passing for the result of the second.
        box->Reset();
        ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *box));
        EXPECT_EQ(box->GetSize(), Vector2f(3.0f, 4.0f));
        // One bad component discards the whole vector: with x not a number, the valid y of -0.5
        // becomes 0 as well.
        EXPECT_EQ(box->GetOffset(), std::isnan(x) ? Vector2f(0.0f, 0.0f) : Vector2f(0.25f, -0.5f));
    }

    // "m_Poly" is read as "m_Points".
    PolygonWithOldName older;
    // The second path has a single point and must still arrive, since reading keeps paths that are
    // too short for a shape.
    older.poly.paths = {{{0, 0}, {1, 0}, {1, 1}}, {{5, 5}}};
    TypeTree tree;
    serializetest::BuildTypeTree(older, tree);
    PolygonCollider2D* polygon = Make<PolygonCollider2D>();
    polygon->Reset();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *polygon));
    ASSERT_EQ(polygon->GetPathCount(), 2u);
    EXPECT_EQ(polygon->GetPolygon().GetPath(0).size(), 3u);
    EXPECT_EQ(polygon->GetPolygon().GetPath(1)[0], Vector2f(5.0f, 5.0f));
}

TEST_F(Physics2D_Collider2D, ConsistencyChecks)
{
    BoxCollider2D* box = Make<BoxCollider2D>();
    struct SizeCase
    {
        Vector2f stored, checked;
    };
    // A finite component below the minimum is raised by itself, so (-3, 2) becomes (1e-4, 2). A
    // component that is not finite replaces the whole size, so (NaN, 2) becomes (1, 1) and the 2
    // is lost.
    for (const SizeCase& c : {SizeCase{{0, 0}, {1e-4f, 1e-4f}}, SizeCase{{kColliderNaN, 2}, {1, 1}},
                              SizeCase{{-3, 2}, {1e-4f, 2}}, SizeCase{{std::numeric_limits<float>::infinity(), 2}, {1, 1}}})
    {
        box->Reset();
        box->SetSize(Vector2f(1.0f, 1.0f));
        std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*box);
        // The size is the last 8 bytes of a stored box. Writing it there brings the value in as a
        // file would, past SetSize, which raises small sizes itself.
        std::memcpy(bytes.data() + bytes.size() - 8, &c.stored, 8);
        ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *box).failed);
        box->CheckConsistency();
        EXPECT_EQ(box->GetSize(), c.checked) << c.stored.x << ", " << c.stored.y;
    }

    CircleCollider2D* circle = Make<CircleCollider2D>();
    // The radius is held to [1e-4, 1e6]: 0 is raised to 1e-4 and 2e6 lowered to 1e6. NaN goes to
    // the lower bound, not to the default of 0.5.
    for (const std::pair<float, float>& c : {std::pair<float, float>{0.0f, 1e-4f}, {2e6f, 1e6f}, {kColliderNaN, 1e-4f}, {3.0f, 3.0f}})
    {
        circle->Reset();
        std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*circle);
        std::memcpy(bytes.data() + bytes.size() - 4, &c.first, 4);
        ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *circle).failed);
        circle->CheckConsistency();
        EXPECT_EQ(circle->GetRadius(), c.second) << c.first;
    }

    // Density to [0, 1e6]; a non-finite offset becomes (0, 0); non-finite
    // polygon points become (0, 0).
    PolygonCollider2D* polygon = Make<PolygonCollider2D>();
    polygon->Reset();
    Polygon2D::TPaths paths(kMemTempAlloc);
    paths.push_back(Path({{1, 1}, {kColliderNaN, 2}}));
    polygon->SetPaths(paths);
    std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*polygon);
    const float density = -5.0f, offsetX = kColliderNaN;
    // Offset 16 is m_Density and 36 is the x of m_Offset, as laid out in the golden bytes.
    std::memcpy(bytes.data() + 16, &density, 4);
    std::memcpy(bytes.data() + 36, &offsetX, 4);
    // The paths are emptied before reading, so the path checked at the end must have come from the
    // bytes.
    polygon->SetPaths(Polygon2D::TPaths(kMemTempAlloc));
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *polygon).failed);
    // Shows that the read itself lets the bad offset through, so the correction seen afterwards is
    // the work of CheckConsistency.
    EXPECT_TRUE(std::isnan(polygon->GetOffset().x));
    polygon->CheckConsistency();
    EXPECT_EQ(polygon->GetDensity(), 0.0f);
    EXPECT_EQ(polygon->GetOffset(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(polygon->GetPolygon().GetPath(0)[1], Vector2f(0.0f, 0.0f)) << "SetPaths already sanitised the path";
}

// ---------------------------------------------------------------------------
// Fixtures and bodies

TEST_F(Physics2D_Collider2D, FixtureDefinition)
{
    Transform* node = MakeNode("defined");
    Rigidbody2D* body = AddBody(*node);
    // The flag is set before the awake, so the fixture made there already has to be a sensor.
    CircleCollider2D* circle = Add<CircleCollider2D>(*node, [](CircleCollider2D& c) { c.SetIsTrigger(true); });
    ASSERT_EQ(circle->GetFixtures().size(), 1u);
    b2Fixture* fixture = circle->GetFixtures()[0];
    EXPECT_EQ(fixture->GetFriction(), 0.4f);
    EXPECT_EQ(fixture->GetRestitution(), 0.0f);
    EXPECT_EQ(fixture->GetDensity(), 1.0f);
    EXPECT_TRUE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 1);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);
    // With group 0, Box2D's default filter decides by the category and mask bits alone; a shared
    // non-zero group would override them.
    EXPECT_EQ(fixture->GetFilterData().groupIndex, 0);
    // The user data is the way back from a Box2D fixture to its collider, for code that is handed
    // only the fixture.
    EXPECT_EQ(reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer), circle);
    EXPECT_EQ(fixture->GetBody(), body->GetBody());
    EXPECT_EQ(circle->GetAttachedRigidbody(false), body);

    // The stored density counts only with auto-mass.
    Transform* autoNode = MakeNode("auto");
    AddBody(*autoNode, [](Rigidbody2D& b) { b.SetUseAutoMass(true); });
    std::vector<uint8_t> bytes;
    // Collider2D has no density setter, so the value goes in through the stored form, at byte 16.
    // Load runs this before the collider is attached, so the null game object pointer that is read
    // back does no harm.
    BoxCollider2D* box = Load<BoxCollider2D>(*autoNode, [](BoxCollider2D& b) {
        std::vector<uint8_t> stored = serializetest::WriteObjectBytes(b);
        const float density = 2.5f;
        std::memcpy(stored.data() + 16, &density, 4);
        serializetest::ReadBytes<BinaryReadTransfer>(stored, b);
    });
    ASSERT_EQ(box->GetDensity(), 2.5f);
    ASSERT_TRUE(box->HasFixtures());
    EXPECT_EQ(box->GetFixtures()[0]->GetDensity(), 2.5f);
    // Mass is density times area: 2.5 x 1 x 1 = 2.5.
    EXPECT_NEAR(Rigidbody2D::FindRigidbody2D(&autoNode->GetGameObject(), nullptr)->GetMass(), 2.5f, 1e-5f)
        << "a unit box of density 2.5";
}

TEST_F(Physics2D_Collider2D, BodyChoiceAndMatrices)
{
    // No rigid body anywhere: the ground body with the world-space shape.
    Transform* loose = MakeNode("loose");
    loose->SetPosition(Vector3f(5.0f, 1.0f, 0.0f));
    BoxCollider2D* ground = Add<BoxCollider2D>(*loose);
    ASSERT_TRUE(ground->HasFixtures());
    EXPECT_EQ(BodyOf(*ground), GetPhysics2DGroundBody());
    EXPECT_EQ(ground->GetAttachedRigidbody(false), nullptr);
    EXPECT_EQ(ground->GetAttachedRigidbody(true), nullptr);
    // The unit box around (5, 1) covers 4.5 to 5.5 by 0.5 to 1.5, so this point is just inside.
    // The origin lying outside shows that the position went into the shape, as the ground body
    // itself does not follow the game object.
    EXPECT_TRUE(ground->OverlapPoint(Vector2f(5.4f, 1.4f)));
    EXPECT_FALSE(ground->OverlapPoint(Vector2f(0.0f, 0.0f)));

    // Own body: translation and the Z turn leave the matrix.
    Transform* own = MakeNode("own");
    own->SetPosition(Vector3f(3.0f, 4.0f, 0.0f));
    own->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 0.5f));
    own->SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    Rigidbody2D* ownBody = AddBody(*own);
    BoxCollider2D* onOwn = Add<BoxCollider2D>(*own);
    Matrix4x4f m;
    EXPECT_EQ(onOwn->CalculateBodyTransform(nullptr, m), ownBody->GetBody());
    // Only the scale of (2, 1) is left. Entry (0, 1) would not be zero if the turn of 0.5 were
    // still in the matrix, and the body would then apply it a second time.
    EXPECT_NEAR(m.Get(0, 0), 2.0f, 1e-5f);
    EXPECT_NEAR(m.Get(1, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(m.Get(0, 1), 0.0f, 1e-5f);
    EXPECT_NEAR(m.Get(0, 3), 0.0f, 1e-5f);

    // A child of a body: the collider in the body's frame.
    Transform* child = MakeNode("child", own);
    child->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    CircleCollider2D* onChild = Add<CircleCollider2D>(*child);
    EXPECT_EQ(onChild->CalculateBodyTransform(nullptr, m), ownBody->GetBody());
    EXPECT_NEAR(m.Get(0, 3), 2.0f, 1e-5f) << "one local unit along a parent scaled by 2";
    EXPECT_NEAR(m.Get(1, 3), 0.0f, 1e-5f);
    EXPECT_EQ(BodyOf(*onChild), ownBody->GetBody());
    // Excluding the body passes over it.
    EXPECT_EQ(onChild->CalculateBodyTransform(ownBody, m), GetPhysics2DGroundBody());
    EXPECT_EQ(onChild->GetAttachedRigidbody(false), ownBody);
}

namespace
{
// One row of the rebuild table: what is done, whether the fixtures are made
// again, and how often the body's mass rule runs.
struct RebuildCase
{
    const char* name;
    // The actions cast own to a box and onChild to a circle without a check. That holds only
    // because the loop in the table test creates exactly these types.
    std::function<void(Transform& root, Transform& child, Collider2D& own, Collider2D& onChild)> action;
    bool ownRebuilds;
    bool childRebuilds;
};
}  // namespace

TEST_F(Physics2D_Collider2D, RebuildTable)
{
    // What decides a rebuild is whether the collider's matrix relative to its body changes. Moving
    // or turning the body's own game object leaves it alone, scaling changes it for both
    // colliders, and moving the child changes it only for the child.
    const RebuildCase cases[] = {
        {"moving the shared game object", [](Transform& r, Transform&, Collider2D&, Collider2D&) {
             r.SetPositionNotify(Vector3f(4.0f, 2.0f, 0.0f)); }, false, false},
        {"turning it about Z", [](Transform& r, Transform&, Collider2D&, Collider2D&) {
             r.SetRotationNotify(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 1.0f)); }, false, false},
        {"scaling it", [](Transform& r, Transform&, Collider2D&, Collider2D&) {
             r.SetLocalScaleNotify(Vector3f(2.0f, 2.0f, 1.0f)); }, true, true},
        {"moving the child relative to the body", [](Transform&, Transform& c, Collider2D&, Collider2D&) {
             c.SetLocalPositionNotify(Vector3f(0.0f, 3.0f, 0.0f)); }, false, true},
        {"an offset change below the limit", [](Transform&, Transform&, Collider2D& o, Collider2D&) {
             // The squared length of this change is 5e-11, below the limit of 1e-10, so it is
             // ignored.
             o.SetOffset(Vector2f(5e-6f, 5e-6f)); }, false, false},
        {"an offset change", [](Transform&, Transform&, Collider2D& o, Collider2D&) {
             o.SetOffset(Vector2f(0.0f, 0.5f)); }, true, false},
        {"the trigger flag", [](Transform&, Transform&, Collider2D& o, Collider2D&) { o.SetIsTrigger(true); }, true, false},
        {"the same trigger flag", [](Transform&, Transform&, Collider2D& o, Collider2D&) { o.SetIsTrigger(false); }, false, false},
        {"the same size", [](Transform&, Transform&, Collider2D& o, Collider2D&) {
             static_cast<BoxCollider2D&>(o).SetSize(Vector2f(1.0f, 1.0f + 5e-6f)); }, false, false},
        {"a size", [](Transform&, Transform&, Collider2D& o, Collider2D&) {
             static_cast<BoxCollider2D&>(o).SetSize(Vector2f(2.0f, 1.0f)); }, true, false},
        {"the same radius", [](Transform&, Transform&, Collider2D&, Collider2D& c) {
             // Near 0.5 floats lie about 6e-8 apart, so this radius is a different number from
             // 0.5. The setter therefore has to compare with a tolerance; a plain equality test
             // would rebuild.
             static_cast<CircleCollider2D&>(c).SetRadius(0.5f + 1e-7f); }, false, false},
        {"a radius", [](Transform&, Transform&, Collider2D&, Collider2D& c) {
             static_cast<CircleCollider2D&>(c).SetRadius(0.75f); }, false, true},
    };
    for (const RebuildCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* root = MakeNode("root");
        Rigidbody2D* body = AddBody(*root);
        BoxCollider2D* own = Add<BoxCollider2D>(*root);
        Transform* child = MakeNode("child", root);
        child->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
        CircleCollider2D* onChild = Add<CircleCollider2D>(*child);
        // Sampled after both colliders exist, because adding them already counts builds and mass
        // resets.
        const uint32_t ownBuilds = own->GetFixtureBuildCount();
        const uint32_t childBuilds = onChild->GetFixtureBuildCount();
        const uint32_t massResets = body->GetMassResetCount();
        c.action(*root, *child, *own, *onChild);
        EXPECT_EQ(own->GetFixtureBuildCount() - ownBuilds, c.ownRebuilds ? 1u : 0u);
        EXPECT_EQ(onChild->GetFixtureBuildCount() - childBuilds, c.childRebuilds ? 1u : 0u);
        // Scaling expects 2 mass resets, one for each collider rebuilt. A higher count would mean
        // that the mass is recomputed more than once within a rebuild.
        const uint32_t rebuilds = (c.ownRebuilds ? 1u : 0u) + (c.childRebuilds ? 1u : 0u);
        EXPECT_EQ(body->GetMassResetCount() - massResets, rebuilds) << "the mass is recomputed once per rebuild";
        EXPECT_TRUE(own->HasFixtures());
        EXPECT_TRUE(onChild->HasFixtures());
        EXPECT_EQ(BodyOf(*own), body->GetBody());
        DestroyGameObjectHierarchy(root->GetGameObject());
    }
}

TEST_F(Physics2D_Collider2D, MovingTheWholeHierarchyDoesNotRebuild)
{
    Transform* top = MakeNode("top");
    Transform* root = MakeNode("root", top);
    // The body sits between the moved node and the collider, so the child keeps its place of (1,
    // 0) relative to the body however the top moves.
    AddBody(*root);
    Transform* child = MakeNode("child", root);
    child->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    CircleCollider2D* onChild = Add<CircleCollider2D>(*child);
    const uint32_t builds = onChild->GetFixtureBuildCount();
    top->SetPositionNotify(Vector3f(10.0f, -3.0f, 0.0f));
    top->SetRotationNotify(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 0.3f));
    EXPECT_EQ(onChild->GetFixtureBuildCount(), builds);
}

TEST_F(Physics2D_Collider2D, ReparentingMovesTheFixturesToTheNewBody)
{
    Transform* first = MakeNode("first");
    Rigidbody2D* firstBody = AddBody(*first);
    Transform* second = MakeNode("second");
    second->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody2D* secondBody = AddBody(*second);
    Transform* child = MakeNode("child", first);
    BoxCollider2D* box = Add<BoxCollider2D>(*child);
    ASSERT_EQ(BodyOf(*box), firstBody->GetBody());
    // The child keeps its world position, yet its nearest body is now another one. The fixtures
    // have to be made again there, and the change of parent alone must bring this about, as
    // nothing is called on the collider.
    child->SetParent(second, Transform::kWorldPositionStays);
    EXPECT_EQ(BodyOf(*box), secondBody->GetBody());
    child->SetParent(nullptr, Transform::kWorldPositionStays);
    EXPECT_EQ(BodyOf(*box), GetPhysics2DGroundBody());
}

TEST_F(Physics2D_Collider2D, AwakeModesAndEnabling)
{
    Transform* node = MakeNode("modes");
    struct ModeCase
    {
        AwakeFromLoadMode mode;
        uint32_t builds;
    };
    // Entering the manager builds once; clones, components added from code
    // and animated properties build again.
    for (const ModeCase& c : {ModeCase{kAwakeFromLoadFromFile, 1}, ModeCase{0, 2}, ModeCase{4, 2}, ModeCase{0x10, 2},
                              ModeCase{kAwakeFromLoadActivation, 1}})
    {
        CircleCollider2D* circle = Make<CircleCollider2D>();
        circle->Reset();
        node->GetGameObject().AddComponentInternal(circle);
        circle->AwakeFromLoad(c.mode);
        EXPECT_EQ(circle->GetFixtureBuildCount(), c.builds) << c.mode;
        EXPECT_TRUE(circle->HasFixtures());
    }

    CircleCollider2D* circle = Add<CircleCollider2D>(*node);
    // Created only now, so the teardowns and builds of the circles above are not in the log.
    ContactHookLog log;
    circle->SetEnabled(false);
    EXPECT_FALSE(circle->HasFixtures());
    ASSERT_EQ(log.marks.size(), 1u);
    EXPECT_FALSE(log.marks[0]) << "disabling drops the pairs without reports";
    // A disabled circle stores a radius without building.
    circle->SetRadius(2.0f);
    EXPECT_EQ(circle->GetRadius(), 2.0f);
    EXPECT_FALSE(circle->HasFixtures());
    circle->SetEnabled(true);
    ASSERT_TRUE(circle->HasFixtures());
    EXPECT_EQ(circle->GetFixtures()[0]->GetShape()->m_radius, 2.0f);
    circle->SetOffset(Vector2f(1.0f, 0.0f));
    // One mark came from disabling and one from the offset. Enabling added none, since there were
    // no fixtures to take down.
    ASSERT_EQ(log.marks.size(), 2u);
    EXPECT_TRUE(log.marks[1]) << "property changes keep the pairs";
    node->GetGameObject().SetActive(false);
    EXPECT_FALSE(circle->HasFixtures());
    // Six circles sit on this node by now, the five of the loop and the last one, so only a lower
    // bound is checked.
    EXPECT_GE(log.erases, 1);
}

// ---------------------------------------------------------------------------
// Shapes

TEST_F(Physics2D_Collider2D, CircleScaleAndNonFiniteValues)
{
    struct ScaleCase
    {
        Vector3f scale;
        float radius;
    };
    // The default radius of 0.5 is multiplied by the larger absolute scale of x and y: (2, 3)
    // gives 1.5 and (-4, 1) gives 2. For 1e-9 the product is raised to the minimum of 1e-4.
    for (const ScaleCase& c : {ScaleCase{{2, 3, 1}, 1.5f}, ScaleCase{{-4, 1, 1}, 2.0f}, ScaleCase{{1e-9f, 1e-9f, 1}, 1e-4f}})
    {
        Transform* node = MakeNode("scaled");
        node->SetLocalScale(c.scale);
        CircleCollider2D* circle = Add<CircleCollider2D>(*node);
        ASSERT_TRUE(circle->HasFixtures());
        EXPECT_FLOAT_EQ(circle->GetFixtures()[0]->GetShape()->m_radius, c.radius) << c.scale.x << ", " << c.scale.y;
    }

    // A centre that is not finite builds nothing.
    Transform* node = MakeNode("far");
    // Infinity times the zero offset is NaN in float arithmetic, so the centre is lost even though
    // the offset itself is valid.
    node->SetLocalScale(Vector3f(std::numeric_limits<float>::infinity(), 1.0f, 1.0f));
    CircleCollider2D* circle = Add<CircleCollider2D>(*node);
    EXPECT_FALSE(circle->HasFixtures());
}

TEST_F(Physics2D_Collider2D, BoxShapes)
{
    Transform* node = MakeNode("box");
    node->SetPosition(Vector3f(1.0f, 1.0f, 0.0f));
    BoxCollider2D* box = Add<BoxCollider2D>(*node, [](BoxCollider2D& b) { b.SetSize(Vector2f(2.0f, 4.0f)); });
    ASSERT_TRUE(box->HasFixtures());
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(box->GetFixtures()[0]->GetShape());
    EXPECT_EQ(shape->m_count, 4);
    EXPECT_EQ(shape->m_radius, 0.01f);
    // A 2 by 4 box around (1, 1) covers 0 to 2 by -1 to 3. The two points lie 0.1 inside and
    // outside its edges.
    EXPECT_TRUE(box->OverlapPoint(Vector2f(1.9f, 2.9f)));
    EXPECT_FALSE(box->OverlapPoint(Vector2f(2.1f, 1.0f)));

    // Zero scale along one axis: the corners weld into two points.
    node->SetLocalScaleNotify(Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(box->HasFixtures());
    // A build that yields no shape must not be final: the next change of scale has to try again
    // and succeed.
    node->SetLocalScaleNotify(Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(box->HasFixtures());

    // Sizes are raised to 1e-4.
    box->SetSize(Vector2f(0.0f, -1.0f));
    EXPECT_EQ(box->GetSize(), Vector2f(1e-4f, 1e-4f));
    EXPECT_FALSE(box->HasFixtures()) << "too small for the library";

    // Fitting to a polygon: its bounding rectangle.
    Polygon2D polygon;
    polygon.SetPath(0, Path({{-1, 0}, {3, 1}, {0, 5}}));
    // The message carries the bare address of a polygon on the stack, so it is good only for the
    // duration of the call below.
    MessageData data;
    data.SetPointer(&polygon, kMessageParameterPolygon2D);
    box->HandleMessage(kOnSetPolygon2D, data);
    // The points span -1 to 3 in x and 0 to 5 in y. The middle, (1, 2.5), becomes the offset, and
    // the extent, (4, 5), the size.
    EXPECT_EQ(box->GetOffset(), Vector2f(1.0f, 2.5f));
    EXPECT_EQ(box->GetSize(), Vector2f(4.0f, 5.0f));
    EXPECT_TRUE(box->HasFixtures());
}

TEST_F(Physics2D_Collider2D, PolygonPathsAndFixtures)
{
    Transform* node = MakeNode("polygon");
    PolygonCollider2D* polygon = Add<PolygonCollider2D>(*node);
    EXPECT_EQ(polygon->GetPathCount(), 1u) << "fitted to the pentagon without a renderer";
    EXPECT_EQ(polygon->GetPolygon().GetPath(0).size(), 5u);
    EXPECT_EQ(polygon->GetPolygon().GetPath(0)[0], Vector2f(0.0f, 1.0f));
    EXPECT_TRUE(polygon->HasFixtures());

    // An L: two or more pieces on the ground body, the body's mass once.
    polygon->SetPath(0, Path({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
    EXPECT_GE(polygon->GetFixtures().size(), 2u);
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(0.3f, 1.6f)));
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(1.5f, 1.5f)));

    {
        LogCapture log;
        // With one path stored, index 2 would leave a gap at 1. The call logs a single message and
        // leaves the paths as they were.
        polygon->SetPath(2, Path({{0, 0}, {1, 0}, {1, 1}}));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], "Failed setting path. Index is out of bounds.");
        EXPECT_EQ(polygon->GetPathCount(), 1u);
    }

    // An outline over the point bound: no shape, and the error names the
    // object (the tessellator never sees it).
    {
        // Alternating radii of 400 and 240 make a star of 65536 points, 16 times the 4096 that are
        // taken. It is filled before the log capture starts, so only messages from SetPath are
        // counted.
        Polygon2D::TPath star(kMemTempAlloc);
        for (int i = 0; i < 65536; ++i)
        {
            const float angle = static_cast<float>(i) * 6.2831855f / 65536.0f;
            const float r = i % 2 == 0 ? 400.0f : 240.0f;
            star.push_back(Vector2f(r * std::cos(angle), r * std::sin(angle)));
        }
        LogCapture log;
        polygon->SetPath(0, star);
        EXPECT_FALSE(polygon->HasFixtures());
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0],
                  "Cannot create 2D polygon collider shapes on 'polygon' as its paths hold 65536 points; at most 4096 "
                  "are taken.\n");
    }

    // Path 0 under three points: nothing, whatever path 1 holds.
    Polygon2D::TPaths paths(kMemTempAlloc);
    paths.push_back(Path({{0, 0}, {1, 0}}));
    paths.push_back(Path({{0, 0}, {4, 0}, {4, 4}, {2, 5}, {0, 4}, {-1, 3}, {-2, 2}, {-2, 1}, {-1, 0.5f}, {-0.5f, 0.2f}}));
    polygon->SetPaths(paths);
    EXPECT_FALSE(polygon->HasFixtures());

    // A NaN point is made (0, 0) before building.
    polygon->SetPath(0, Path({{0, 0}, {2, 0}, {kColliderNaN, 1}, {0, 2}}));
    EXPECT_EQ(polygon->GetPolygon().GetPath(0)[2], Vector2f(0.0f, 0.0f));

    // "OnSetPolygon2D": path 0 taken over.
    polygon->SetPaths(Polygon2D::TPaths(kMemTempAlloc));
    Polygon2D square;
    square.SetPath(0, Path({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    MessageData data;
    data.SetPointer(&square, kMessageParameterPolygon2D);
    polygon->HandleMessage(kOnSetPolygon2D, data);
    // The square has to come out as one piece with four corners, not as two triangles.
    ASSERT_EQ(polygon->GetFixtures().size(), 1u);
    EXPECT_EQ(static_cast<const b2PolygonShape*>(polygon->GetFixtures()[0]->GetShape())->m_count, 4);

    // On a body the pieces' mass is recomputed once per rebuild.
    Transform* bodyNode = MakeNode("heavy");
    Rigidbody2D* body = AddBody(*bodyNode);
    PolygonCollider2D* onBody = Add<PolygonCollider2D>(*bodyNode);
    const uint32_t before = body->GetMassResetCount();
    onBody->SetPath(0, Path({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}));
    EXPECT_GE(onBody->GetFixtures().size(), 2u);
    EXPECT_EQ(body->GetMassResetCount() - before, 1u);
}

TEST_F(Physics2D_Collider2D, FittingToRenderers)
{
    // Installed before the first collider is added, because the helper fits the shape while adding
    // it.
    FixedRendererServices services;
    Transform* node = MakeNode("fitted");
    BoxCollider2D* box = Add<BoxCollider2D>(*node);
    // The size is twice the extent of (0.5, 1.5), and the offset is the centre of the bounds.
    EXPECT_EQ(box->GetSize(), Vector2f(1.0f, 3.0f));
    EXPECT_EQ(box->GetOffset(), Vector2f(1.0f, 2.0f));
    CircleCollider2D* circle = Add<CircleCollider2D>(*node);
    // The larger extent, 1.5, becomes the radius, so the circle reaches across the longer side of
    // the bounds.
    EXPECT_EQ(circle->GetRadius(), 1.5f);
    EXPECT_EQ(circle->GetOffset(), Vector2f(1.0f, 2.0f));

    // Without a sprite: the pentagon over the bounds.
    PolygonCollider2D* pentagon = Make<PolygonCollider2D>();
    node->GetGameObject().AddComponentInternal(pentagon);
    pentagon->Reset();
    pentagon->FitToRenderer();
    ASSERT_EQ(pentagon->GetPolygon().GetPath(0).size(), 5u);
    // The first point is the pentagon's top: centre x of 1, and centre y of 2 plus the extent of
    // 1.5 = 3.5. Without bounds it was (0, 1).
    EXPECT_EQ(pentagon->GetPolygon().GetPath(0)[0], Vector2f(1.0f, 3.5f));

    // With a sprite whose outline gives a path: the outline.
    FixedOutline outline;
    int spriteStandIn = 0;
    // Only a non-null address is needed. Nothing may read through it as a sprite; FixedOutline
    // ignores the one it is given.
    services.sprite = reinterpret_cast<Quarn::Sprite*>(&spriteStandIn);
    PolygonCollider2D* traced = Make<PolygonCollider2D>();
    node->GetGameObject().AddComponentInternal(traced);
    traced->Reset();
    traced->FitToRenderer();
    ASSERT_EQ(traced->GetPathCount(), 1u);
    // Three points mean that the triangle of the outline was taken; the fallback would have left
    // five.
    EXPECT_EQ(traced->GetPolygon().GetPath(0).size(), 3u);
    EXPECT_EQ(outline.askedTolerance, 200.0f);
    EXPECT_TRUE(outline.askedHoles);
    EXPECT_EQ(outline.askedDetail, 0.25f);
}

// ---------------------------------------------------------------------------
// Rigid bodies coming and going

TEST_F(Physics2D_Collider2D, RigidBodiesTakeAndHandBackTheirColliders)
{
    Transform* root = MakeNode("root");
    Transform* child = MakeNode("child", root);
    BoxCollider2D* rootBox = Add<BoxCollider2D>(*root);
    CircleCollider2D* childCircle = Add<CircleCollider2D>(*child);
    ASSERT_EQ(BodyOf(*rootBox), GetPhysics2DGroundBody());

    // A body added from code takes the colliders of its game object and
    // descendants.
    Rigidbody2D* body = Make<Rigidbody2D>();
    body->Reset();
    root->GetGameObject().AddComponentInternal(body);
    body->AwakeFromLoad(4);
    EXPECT_EQ(BodyOf(*rootBox), body->GetBody());
    EXPECT_EQ(BodyOf(*childCircle), body->GetBody());

    // Turning kinematic rebuilds them on the same body.
    const uint32_t builds = rootBox->GetFixtureBuildCount();
    body->SetIsKinematic(true);
    EXPECT_EQ(rootBox->GetFixtureBuildCount(), builds + 1);

    // When the body goes they fall back to the ground body.
    body->Deactivate(0);
    EXPECT_EQ(BodyOf(*rootBox), GetPhysics2DGroundBody());
    EXPECT_EQ(BodyOf(*childCircle), GetPhysics2DGroundBody());
}

TEST_F(Physics2D_Collider2D, ADestroyedWorldTakesTheFixturesAlong)
{
    Transform* node = MakeNode("lost");
    AddBody(*node);
    PolygonCollider2D* polygon = Add<PolygonCollider2D>(*node);
    // One collider hangs on a rigid body and this one on the ground body, so both ways of holding
    // fixtures are covered.
    BoxCollider2D* loose = Add<BoxCollider2D>(*MakeNode("loose"));
    ASSERT_TRUE(polygon->HasFixtures());
    ASSERT_TRUE(loose->HasFixtures());
    // Destroying a Box2D world frees its bodies and fixtures with it. The colliders must drop
    // their pointers without destroying the fixtures again.
    DestroyPhysics2DState();
    EXPECT_FALSE(polygon->HasFixtures());
    EXPECT_FALSE(loose->HasFixtures());
    // A world is made again so that the test ends with one in place, as it began.
    CreatePhysics2DState(Vector2f(0.0f, -9.81f));
}

TEST_F(Physics2D_Collider2D, PathCountsBeyondTheBytesLeftAreRefused)
{
    PolygonCollider2D* polygon = Make<PolygonCollider2D>();
    polygon->Reset();
    Polygon2D::TPaths paths(kMemTempAlloc);
    paths.push_back(Path({{1, 2}, {3, 4}, {5, 6}}));
    polygon->SetPaths(paths);
    const std::vector<uint8_t> good = serializetest::WriteObjectBytes(*polygon);
    // Counted from the end: 24 bytes for three points, 4 for their count and 4 for the path count.
    // The path count is thus 32 bytes before the end, and the point count 4 bytes after it.
    const size_t pathCountAt = good.size() - 4 - 4 - 24;
    for (size_t at : {pathCountAt, pathCountAt + 4})
    {
        std::vector<uint8_t> bytes = good;
        // 2^30 points of 8 bytes come to 2^33 bytes, which wraps to 0 in 32 bits. The count has to
        // be checked against the bytes left without such a product overflowing.
        const int32_t huge = 0x40000000;
        std::memcpy(bytes.data() + at, &huge, 4);
        PolygonCollider2D* read = Make<PolygonCollider2D>();
        read->Reset();
        const serializetest::ReadResult result = serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read);
        EXPECT_TRUE(result.failed) << at;
        EXPECT_LE(read->GetPolygon().GetTotalPointCount(), 3u) << at;
    }
}

// A circle on a dynamic body dropped onto a box on the ground body: it comes
// to rest on the box, falls through when it is a trigger, and falls through
// when the pair is ignored.
TEST_F(Physics2D_Collider2D, ABodyComesToRestOnAColliderUnlessItIsATriggerOrIgnored)
{
    enum Kind
    {
        kSolid,
        kTrigger,
        kIgnored,
    };
    for (Kind kind : {kSolid, kTrigger, kIgnored})
    {
        SCOPED_TRACE(kind);
        Transform* floor = MakeNode("floor");
        floor->SetPosition(Vector3f(0.0f, -1.0f, 0.0f));
        // The floor is centred on -1 and is 1 high, so its top is at -0.5 and its underside at
        // -1.5.
        BoxCollider2D* box = Add<BoxCollider2D>(*floor, [](BoxCollider2D& b) { b.SetSize(Vector2f(10.0f, 1.0f)); });
        Transform* ball = MakeNode("ball");
        ball->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
        AddBody(*ball);
        CircleCollider2D* circle = Add<CircleCollider2D>(*ball, [kind](CircleCollider2D& c) {
            c.SetIsTrigger(kind == kTrigger);
        });
        // The pair is ignored before the first step, while the two shapes are still apart and no
        // contact exists.
        if (kind == kIgnored)
            manager->IgnoreCollision(box, circle, true);
        for (int i = 0; i < 150; ++i)
            Step();
        const float y = ball->GetPosition().y;
        // A ball of radius 0.5 on a top at -0.5 rests with its centre at 0. In the other two cases
        // -3 is well beyond -2, where the ball has fully left the floor's underside.
        if (kind == kSolid)
            EXPECT_NEAR(y, -0.5f + 0.5f, 0.05f) << "resting on the box's top";
        else
            EXPECT_LT(y, -3.0f) << "fell through";
        // Both objects go before the next round, which otherwise would drop its ball onto the
        // floor of the round before.
        DestroyGameObjectHierarchy(ball->GetGameObject());
        DestroyGameObjectHierarchy(floor->GetGameObject());
    }
}
