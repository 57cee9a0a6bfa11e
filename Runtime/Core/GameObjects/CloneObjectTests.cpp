/*
 * Runs all four CloneObject overloads on small scenes and checks the copies: their shape, data,
 * references, pose, names and the order in which they wake. Test classes and probes write lines to
 * the shared TransformJournal, which a test clears once its scene is built, so that what it then
 * finds there was caused by the clone. Copies are recorded by instance ID in the fixture through
 * TrackHierarchy or by hand, and TearDown deletes whichever of them still exist.
 * ExpectRecordConsistent is run on the transform records after a copy was linked in, because
 * cloning writes those records directly.
 */
#include "Runtime/Core/GameObjects/CloneObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace clonetest
{
using transformtest::TransformJournal;
using transformtest::TransformJournalWith;
using transformtest::ExpectRecordConsistent;

enum : int32_t
{
    kLinkerClassID = 1150,
    kAssetClassID = 1151,
};

// A component with data and a reference, the way a script component refers
// to other objects.
class Linker : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Linker, Component, kLinkerClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Linker(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // CloneObject gives back null for a class without a registered factory, so a test class must
    // be registered before an object of it is cloned.
    static void RegisterClass() { RegisterObjectClass<Linker>(false); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The line ends in the numeric wake mode, which for clones the tests look up as ":awake4".
        // A target ID of 0 adds ":noTarget", so the journal shows whether the reference was
        // already there when the component woke, not merely after CloneObject returned.
        TransformJournal().push_back(std::string(GetName()) + ":awake" + std::to_string(mode) +
                            (target.GetInstanceID() != 0 ? "" : ":noTarget"));
    }

    int32_t health = 0;
    PPtr<Object> target;
};

template<class TransferFunction>
void Linker::Transfer(TransferFunction& transfer)
{
    // The same function serves the write, the read and the reference remap of a clone. Both fields
    // pass through the memory stream; in the later remap pass the ID in target is exchanged if the
    // object it names was copied too.
    transfer.Transfer(health, "health");
    transfer.Transfer(target, "target");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(Linker)

class Asset : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Asset, NamedObject, kAssetClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Asset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Asset>(false); }

    int32_t value = 0;
};

template<class TransferFunction>
void Asset::Transfer(TransferFunction& transfer)
{
    // The base class part carries the name. A clone's new name is built from the copy's own name,
    // so without this call "Mat" could not come back as "Mat(Clone)".
    Super::Transfer(transfer);
    transfer.Transfer(value, "value");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(Asset)

class Core_CloneObject : public transformtest::TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        Linker::RegisterClass();
        NamedObject::RegisterClass();
        Asset::RegisterClass();
        // Built after the last registration so that the ranges take in the classes added above; a
        // test that registers a further class has to build them again.
        ClassRegistry::BuildDerivedRanges();
    }
    void TearDown() override
    {
        // TrackHierarchy records children before their parent and components before their game
        // object, so walking backwards deletes each game object ahead of its components and its
        // descendants. IDs are looked up again for each entry, since an object may already be gone
        // by the time its turn comes.
        for (auto it = m_Copies.rbegin(); it != m_Copies.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        TransformTest::TearDown();
    }

    // The linker is added behind the transform, which stays the component at index 0. A null
    // target is allowed and gives an ID of 0, which the wake line reports as ":noTarget".
    Linker* AddLinker(Transform& transform, Object* target, int32_t health)
    {
        Linker* linker = Make<Linker>();
        linker->target = target;
        linker->health = health;
        transform.GetGameObject().AddComponentInternal(linker);
        return linker;
    }

    // Remembers every object of a copied hierarchy for clean-up.
    void TrackHierarchy(Transform& root)
    {
        GameObject& go = root.GetGameObject();
        // Children go first: for Hero with a child Arm the list gets Arm's components, Arm, Hero's
        // components, Hero. TearDown relies on this order when it reads the list from the end.
        for (size_t i = 0; i < root.GetChildrenCount(); ++i)
            TrackHierarchy(root.GetChild(i));
        for (const ComponentPair& pair : go.GetComponentContainer())
            m_Copies.push_back(pair.component->GetInstanceID());
        m_Copies.push_back(go.GetInstanceID());
    }

    // IDs and not pointers, because a test may destroy a copy itself; a stale ID resolves to null
    // and is skipped, while a stale pointer could not be told apart.
    std::vector<InstanceID> m_Copies;
};

// Hero's linker points at Arm's game object, which is inside the copied set, and Arm's linker at
// an asset outside it. One clone thus covers both outcomes of the remap lookup.
TEST_F(Core_CloneObject, HierarchyCopyRedirectsInternalReferencesAndKeepsExternalOnes)
{
    Asset* asset = Make<Asset>();
    Transform* hero = MakeNode("Hero");
    Transform* arm = MakeNode("Arm", hero);
    Transform* leg = MakeNode("Leg", hero);
    leg->SetLocalPosition(Vector3f(0, -2, 0));
    Linker* heroLink = AddLinker(*hero, &arm->GetGameObject(), 10);
    Linker* armLink = AddLinker(*arm, asset, 20);
    // A value other than zero, so that the check for 0 on the copy proves that the flags were
    // reset before waking and not just never set.
    hero->GetGameObject().SetHideFlags(2);
    TransformJournal().clear();

    Object* result = CloneObject(hero->GetGameObject());
    ASSERT_NE(result, nullptr);
    GameObject* copy = static_cast<GameObject*>(result);
    Transform* copyRoot = static_cast<Transform*>(copy->GetTransform());
    // A failing ASSERT leaves the test at once, so the copies are recorded before the next one;
    // otherwise TearDown would not know of them.
    TrackHierarchy(*copyRoot);

    EXPECT_NE(copy, &hero->GetGameObject());
    EXPECT_STREQ(copy->GetName(), "Hero(Clone)");
    EXPECT_STREQ(hero->GetGameObject().GetName(), "Hero");
    EXPECT_EQ(copyRoot->GetParent(), nullptr);
    ASSERT_EQ(copyRoot->GetChildrenCount(), 2u);
    GameObject& armCopy = copyRoot->GetChild(0).GetGameObject();
    GameObject& legCopy = copyRoot->GetChild(1).GetGameObject();
    EXPECT_STREQ(armCopy.GetName(), "Arm");
    EXPECT_STREQ(legCopy.GetName(), "Leg");
    EXPECT_NE(&armCopy, &arm->GetGameObject());
    // The root's position is not looked at here; Leg's offset of -2 shows that local values of
    // nodes below the root arrive as well.
    EXPECT_FLOAT_EQ(copyRoot->GetChild(1).GetLocalPosition().y, -2.0f);

    Linker* heroLinkCopy = static_cast<Linker*>(copy->QueryComponentByClass(kLinkerClassID));
    Linker* armLinkCopy = static_cast<Linker*>(armCopy.QueryComponentByClass(kLinkerClassID));
    ASSERT_NE(heroLinkCopy, nullptr);
    ASSERT_NE(armLinkCopy, nullptr);
    EXPECT_NE(heroLinkCopy, heroLink);
    EXPECT_EQ(heroLinkCopy->health, 10);
    // Arm's game object has an entry in the remap table, so the lookup turns its ID into that of
    // its copy. The asset has none, and the lookup hands back the ID it was given.
    EXPECT_EQ(heroLinkCopy->target.GetInstanceID(), armCopy.GetInstanceID());
    EXPECT_EQ(armLinkCopy->target.GetInstanceID(), asset->GetInstanceID());
    // The source must come through unchanged: the remap runs on the copies alone, so Hero's own
    // linker still names the original Arm.
    EXPECT_EQ(heroLink->target.GetInstanceID(), arm->GetGameObject().GetInstanceID());
    EXPECT_EQ(armLink->health, 20);
    EXPECT_EQ(copy->GetHideFlags(), 0u);

    // The copies wake once, after every reference was redirected.
    EXPECT_EQ(TransformJournalWith(":awake4").size(), 2u);
    // Both sources have a target, so a ":noTarget" line could only come from a linker that woke
    // before its data was read.
    EXPECT_TRUE(TransformJournalWith(":noTarget").empty());
}

// Cloning a component copies its whole game object subtree, but the result is the counterpart of
// that component and not the game object. An asset belongs to no game object and is copied alone.
TEST_F(Core_CloneObject, ComponentAndAssetClones)
{
    Transform* hero = MakeNode("Hero");
    MakeNode("Arm", hero);
    Linker* link = AddLinker(*hero, nullptr, 5);

    Object* result = CloneObject(*link);
    ASSERT_NE(result, nullptr);
    Linker* linkCopy = static_cast<Linker*>(result);
    TrackHierarchy(*static_cast<Transform*>(linkCopy->GetGameObject().GetTransform()));
    EXPECT_NE(linkCopy, link);
    EXPECT_EQ(linkCopy->health, 5);
    // The suffix is set through the component that was cloned, and the expected effect is on the
    // game object's name, since that is the name a component goes by.
    EXPECT_STREQ(linkCopy->GetGameObject().GetName(), "Hero(Clone)");
    EXPECT_EQ(static_cast<Transform*>(linkCopy->GetGameObject().GetTransform())->GetChildrenCount(), 1u);

    Asset* asset = Make<Asset>();
    asset->SetName("Mat");
    asset->value = 42;
    Asset* assetCopy = static_cast<Asset*>(CloneObject(*asset));
    ASSERT_NE(assetCopy, nullptr);
    // There is no hierarchy to walk for an asset, so its ID is recorded by hand.
    m_Copies.push_back(assetCopy->GetInstanceID());
    EXPECT_STREQ(assetCopy->GetName(), "Mat(Clone)");
    EXPECT_STREQ(asset->GetName(), "Mat");
    EXPECT_EQ(assetCopy->value, 42);
}

// The parent stands at x = 100 and Hero at x = 1. Keeping local values gives local 1 and world 100
// + 1 = 101; keeping the world pose gives world 1 and local 1 - 100 = -99. Without a parent the
// given position is the world position as it stands.
TEST_F(Core_CloneObject, PlacementUnderAParent)
{
    Transform* parent = MakeNode("Parent");
    parent->SetPosition(Vector3f(100, 0, 0));
    Transform* hero = MakeNode("Hero");
    hero->SetLocalPosition(Vector3f(1, 2, 3));
    transformtest::TransformProbe* probe = AddProbe(*parent, "parent");
    (void)probe;

    TransformJournal().clear();
    GameObject* local = static_cast<GameObject*>(CloneObject(hero->GetGameObject(), parent, false));
    ASSERT_NE(local, nullptr);
    Transform* localT = static_cast<Transform*>(local->GetTransform());
    TrackHierarchy(*localT);
    EXPECT_EQ(localT->GetParent(), parent);
    EXPECT_FLOAT_EQ(localT->GetLocalPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(localT->GetPosition().x, 101.0f);
    // Only the presence of the message is checked here; CopiesHearNoParentChangeBeforeTheyWake
    // checks that it comes once and after the copies woke.
    EXPECT_FALSE(TransformJournalWith("OnTransformChildrenChanged").empty());

    GameObject* world = static_cast<GameObject*>(CloneObject(hero->GetGameObject(), parent, true));
    ASSERT_NE(world, nullptr);
    Transform* worldT = static_cast<Transform*>(world->GetTransform());
    TrackHierarchy(*worldT);
    EXPECT_EQ(worldT->GetParent(), parent);
    EXPECT_NEAR(worldT->GetPosition().x, 1.0f, 1e-4);
    EXPECT_NEAR(worldT->GetLocalPosition().x, -99.0f, 1e-4);

    GameObject* placed = static_cast<GameObject*>(
        CloneObject(hero->GetGameObject(), Vector3f(7, 8, 9), Quaternionf(0, 0, 0, 1)));
    ASSERT_NE(placed, nullptr);
    Transform* placedT = static_cast<Transform*>(placed->GetTransform());
    TrackHierarchy(*placedT);
    EXPECT_EQ(placedT->GetParent(), nullptr);
    EXPECT_NEAR(placedT->GetPosition().y, 8.0f, 1e-4);
}
// The copies' transforms were linked by writing the record and the child lists, not by the usual
// parent change. Destroying the root shows that those links are complete enough for the
// destruction to reach every node below it.
TEST_F(Core_CloneObject, ClonedHierarchyCanBeDestroyedWhole)
{
    Transform* hero = MakeNode("Hero");
    Transform* arm = MakeNode("Arm", hero);
    MakeNode("Hand", arm);
    GameObject* copy = static_cast<GameObject*>(CloneObject(hero->GetGameObject()));
    ASSERT_NE(copy, nullptr);
    Transform* copyRoot = static_cast<Transform*>(copy->GetTransform());
    std::vector<InstanceID> copied;
    // Follows the first child only, which is enough because the scene is a single chain. Three
    // nodes with a transform and a game object each give the 6 IDs expected below; they are taken
    // now because the pointers are of no use after the destruction.
    for (Transform* t = copyRoot; t != nullptr; t = t->GetChildrenCount() ? &t->GetChild(0) : nullptr)
    {
        copied.push_back(t->GetInstanceID());
        copied.push_back(t->GetGameObject().GetInstanceID());
    }
    ASSERT_EQ(copied.size(), 6u);
    DestroyObjectWithChecks(copy);
    for (InstanceID id : copied)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // The source is untouched.
    EXPECT_EQ(hero->GetChildrenCount(), 1u);
    EXPECT_EQ(arm->GetChildrenCount(), 1u);
}
}  // namespace clonetest

namespace clonetest
{
namespace
{
// Index of the first journal line containing part, at or after from; -1 when
// there is none.
int FindJournalLine(const std::string& part, size_t from = 0)
{
    // A start at or past the end of the journal finds nothing and gives -1, the same as a text
    // that does not occur.
    for (size_t i = from; i < TransformJournal().size(); ++i)
    {
        if (TransformJournal()[i].find(part) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

int LastJournalLine(const std::string& part)
{
    // Runs through to the end and keeps the latest hit, so lines matching at 0 and 3 give 3.
    // Without a match the result stays -1, which is below every real index; a caller comparing
    // positions must first make sure that there is a match.
    int last = -1;
    for (size_t i = 0; i < TransformJournal().size(); ++i)
    {
        if (TransformJournal()[i].find(part) != std::string::npos)
            last = static_cast<int>(i);
    }
    return last;
}

void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance)
{
    // The tolerance is absolute and applies to each of the 16 elements on its own, translation
    // included.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

// Source and copy trees have the same shape, names and local values, and no
// copy is a source object.
void ExpectSameShape(Transform& source, Transform& copy, bool isRoot)
{
    EXPECT_NE(&source, &copy);
    EXPECT_NE(&source.GetGameObject(), &copy.GetGameObject());
    // The transform has to remain the first component, which holds only if the copied components
    // keep the order of the source's list.
    EXPECT_EQ(&copy.GetGameObject().GetComponentAtIndex(0), &copy);
    // The root is left out because its name got "(Clone)" appended and its position may have been
    // changed by the placement.
    if (!isRoot)
    {
        EXPECT_STREQ(source.GetGameObject().GetName(), copy.GetGameObject().GetName());
        EXPECT_EQ(source.GetLocalPosition(), copy.GetLocalPosition());
    }
    // In a helper, ASSERT leaves only this call. That is enough to keep the loop from asking for a
    // child that one of the trees lacks, while the callers further up go on with their siblings.
    ASSERT_EQ(source.GetChildrenCount(), copy.GetChildrenCount()) << source.GetGameObject().GetName();
    for (size_t i = 0; i < source.GetChildrenCount(); ++i)
    {
        EXPECT_EQ(copy.GetChild(i).GetParent(), &copy);
        ExpectSameShape(source.GetChild(i), copy.GetChild(i), false);
    }
}
}  // namespace

// Each kind of placement runs its own code between linking and waking, so all three are tried;
// none of them may let a copy hear a parent change.
TEST_F(Core_CloneObject, CopiesHearNoParentChangeBeforeTheyWake)
{
    enum Variant
    {
        kLocal,
        kKeepWorld,
        kPlaced
    };
    for (Variant variant : {kLocal, kKeepWorld, kPlaced})
    {
        SCOPED_TRACE(variant);
        Transform* parent = MakeNode("Parent");
        parent->SetPosition(Vector3f(5, 0, 0));
        AddProbe(*parent, "parent");
        Transform* hero = MakeNode("Hero");
        Transform* arm = MakeNode("Arm", hero);
        AddProbe(*hero, "hero");
        AddProbe(*arm, "arm");
        AddLinker(*hero, nullptr, 1);
        AddLinker(*arm, nullptr, 2);
        // Building the scene sets parents and may itself write to the journal; those lines must
        // not count for the clone.
        TransformJournal().clear();

        Object* result = nullptr;
        if (variant == kPlaced)
            result = CloneObject(hero->GetGameObject(), parent, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1));
        else
            result = CloneObject(hero->GetGameObject(), parent, variant == kKeepWorld);
        ASSERT_NE(result, nullptr);
        Transform* copyRoot = static_cast<Transform*>(static_cast<GameObject*>(result)->GetTransform());
        TrackHierarchy(*copyRoot);

        EXPECT_TRUE(TransformJournalWith("ParentChanged").empty());
        // An ASSERT because the order check further down depends on it: without wake lines
        // LastJournalLine would give -1, and any index of the parent's message would pass as
        // later.
        ASSERT_EQ(TransformJournalWith(":awake4").size(), 2u);
        // The parent hears about its new child once, after the copies woke.
        EXPECT_EQ(TransformJournalWith("parent:OnTransformChildrenChanged").size(), 1u);
        // With the last wake line at index 1, for example, the parent's message has to stand at 2
        // or higher. A parent reacting to the message can then rely on children that are awake.
        EXPECT_GT(FindJournalLine("parent:OnTransformChildrenChanged"), LastJournalLine(":awake4"));
        EXPECT_EQ(copyRoot->GetParent(), parent);
        ExpectRecordConsistent(*parent);
    }
}

// A keep-world clone passes its scale as a full 3x3 matrix, since rotation under a non-uniform
// scale produces skew. Comparing whole matrices reveals a loss that position and rotation alone
// would hide.
TEST_F(Core_CloneObject, KeepWorldPoseUnderRotatedNonUniformlyScaledParentIsExact)
{
    const Quaternionf parentRotation = AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.7f);
    Transform* sourceParent = MakeNode("SourceParent");
    sourceParent->SetLocalPosition(Vector3f(3, -2, 5));
    sourceParent->SetLocalRotation(parentRotation);
    sourceParent->SetLocalScale(Vector3f(2, 0.5f, 3));
    // The source sits rotated under a non-uniform scale: its world matrix is
    // skewed, which a diagonal world scale cannot carry.
    Transform* hero = MakeNode("Hero", sourceParent);
    hero->SetLocalPosition(Vector3f(1, 2, -1));
    hero->SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f(-1, 0.5f, 2)), 1.1f));
    hero->SetLocalScale(Vector3f(1.5f, 1, 0.7f));
    Transform* hand = MakeNode("Hand", hero);
    hand->SetLocalPosition(Vector3f(0, 1, 0.5f));

    // Twin repeats the local values of SourceParent, and both are roots, so their world matrices
    // agree. A clone that keeps its world pose under Twin must therefore end up with the same
    // local values as Hero.
    Transform* twin = MakeNode("Twin");
    twin->SetLocalPosition(Vector3f(3, -2, 5));
    twin->SetLocalRotation(parentRotation);
    twin->SetLocalScale(Vector3f(2, 0.5f, 3));

    // Under a parent posed like the source's own, and under that very parent.
    for (Transform* parent : {twin, sourceParent})
    {
        SCOPED_TRACE(parent->GetGameObject().GetName());
        GameObject* copy = static_cast<GameObject*>(CloneObject(hero->GetGameObject(), parent, true));
        ASSERT_NE(copy, nullptr);
        Transform* copyRoot = static_cast<Transform*>(copy->GetTransform());
        TrackHierarchy(*copyRoot);
        ASSERT_EQ(copyRoot->GetParent(), parent);
        ASSERT_EQ(copyRoot->GetChildrenCount(), 1u);

        ExpectMatrixNear(hero->GetLocalToWorldMatrix(), copyRoot->GetLocalToWorldMatrix(), 1e-5f);
        // Placement sets only the root's pose; Hand keeps its copied local values and gets its
        // world matrix through the root, so any error there shows up here too.
        ExpectMatrixNear(hand->GetLocalToWorldMatrix(), copyRoot->GetChild(0).GetLocalToWorldMatrix(), 1e-5f);
        const Vector3f scale = copyRoot->GetLocalScale();
        // The way through the world matrix and back has to return Hero's own local scale of 1.5, 1
        // and 0.7, because the new parent's world matrix equals that of the old one.
        EXPECT_NEAR(scale.x, 1.5f, 1e-5f);
        EXPECT_NEAR(scale.y, 1.0f, 1e-5f);
        EXPECT_NEAR(scale.z, 0.7f, 1e-5f);
        ExpectRecordConsistent(*parent);
    }
}

TEST_F(Core_CloneObject, HierarchiesOfHundredsOfNodes)
{
    // Small enough for the temporary node maps on the stack, and large
    // enough for both to need the temporary allocator.
    for (int nodeCount : {40, 300, 700})
    {
        // The stack buffers hold 248 transforms and 496 node indices and are measured against the
        // record's capacity, which is at least the node count. 300 nodes are thus past the first
        // limit and 700 past both.
        SCOPED_TRACE(nodeCount);
        std::vector<Transform*> nodes;
        nodes.push_back(MakeNode("N0"));
        // Index (i - 1) / 3 gives a node up to three children: 1 to 3 go under 0, 4 to 6 under 1.
        // The last 20 nodes each go under the one before; with 40 nodes that is 20 under 19, 21
        // under 20 and so on to 39.
        for (int i = 1; i < nodeCount; ++i)
        {
            // Mostly bushy, with a long chain at the end.
            Transform* father = i < nodeCount - 20 ? nodes[(i - 1) / 3] : nodes.back();
            Transform* node = MakeNode(("N" + std::to_string(i)).c_str(), father);
            // Every node gets a different x, so two nodes that changed places in the copy are
            // noticed even where the shape is the same.
            node->SetLocalPosition(Vector3f(static_cast<float>(i), 0, 0));
            nodes.push_back(node);
        }
        Transform* parent = MakeNode("Parent");
        // With a child already present, the copied nodes must be chained in after Older and not
        // directly after the parent.
        MakeNode("Older", parent);

        GameObject* alone = static_cast<GameObject*>(CloneObject(nodes[0]->GetGameObject()));
        ASSERT_NE(alone, nullptr);
        Transform* aloneRoot = static_cast<Transform*>(alone->GetTransform());
        TrackHierarchy(*aloneRoot);
        // A clone without a parent gets a record of its own, holding the copied nodes and nothing
        // else.
        EXPECT_EQ(aloneRoot->GetHierarchyAndIndex().hierarchy->GetUsedNodeCount(), static_cast<uint32_t>(nodeCount));
        ExpectSameShape(*nodes[0], *aloneRoot, true);
        ExpectRecordConsistent(*aloneRoot);

        GameObject* placed = static_cast<GameObject*>(CloneObject(nodes[0]->GetGameObject(), parent, false));
        ASSERT_NE(placed, nullptr);
        Transform* placedRoot = static_cast<Transform*>(placed->GetTransform());
        TrackHierarchy(*placedRoot);
        ExpectSameShape(*nodes[0], *placedRoot, true);
        ExpectRecordConsistent(*parent);
        // The two extra nodes are Parent and Older: a clone of 300 nodes leaves 302 in this
        // record.
        EXPECT_EQ(parent->GetHierarchyAndIndex().hierarchy->GetUsedNodeCount(),
                  static_cast<uint32_t>(nodeCount + 2));
        // The source's record was only to be read, so it must still be consistent after both
        // clones.
        ExpectRecordConsistent(*nodes[0]);
    }
}

// In all cases but the first, source and parent share one record, so the copy is linked into the
// tree being copied, and in the last three even below the source. The copy must hold the nodes
// from before the call and never itself. When A is cloned under itself, A ends with two children
// while its copy has one.
TEST_F(Core_CloneObject, CloneUnderAParentBecomesItsLastChild)
{
    // Builds R { A { A1 }, B }, with the parent and the source named.
    struct Case
    {
        const char* name;
        const char* parent;
        const char* source;
    };
    const Case cases[] = {
        {"source in another tree", "A", "Other"},
        {"sibling under its own parent", "R", "A"},
        {"tree under its own leaf", "A1", "R"},
        {"subtree under its own child", "A1", "A"},
        {"under itself", "A", "A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Transform*> all;
        Transform* r = MakeNode("R");
        Transform* a = MakeNode("A", r);
        Transform* a1 = MakeNode("A1", a);
        Transform* b = MakeNode("B", r);
        Transform* other = MakeNode("Other");
        MakeNode("O1", other);
        MakeNode("O2", other);
        // O1 and O2 are left out, as no case names them. The lookup below takes the first match by
        // name and runs before the clone is made.
        for (Transform* t : {r, a, a1, b, other})
            all.push_back(t);
        auto find = [&](const char* name) {
            for (Transform* t : all)
            {
                if (std::string(t->GetGameObject().GetName()) == name)
                    return t;
            }
            return static_cast<Transform*>(nullptr);
        };
        Transform* parent = find(c.parent);
        Transform* source = find(c.source);
        // The counts are read before the call, since cloning changes the parent's and, where the
        // parent lies in the source's subtree, the source's as well.
        const size_t childrenBefore = parent->GetChildrenCount();
        const uint32_t subtree = source->GetHierarchyAndIndex().hierarchy->deepChildCount[source->GetIndexInternal()];
        const uint32_t parentDeepBefore =
            parent->GetHierarchyAndIndex().hierarchy->deepChildCount[parent->GetIndexInternal()];

        GameObject* copy = static_cast<GameObject*>(CloneObject(source->GetGameObject(), parent, false));
        ASSERT_NE(copy, nullptr);
        Transform* copyRoot = static_cast<Transform*>(copy->GetTransform());
        TrackHierarchy(*copyRoot);

        ASSERT_EQ(parent->GetChildrenCount(), childrenBefore + 1);
        EXPECT_EQ(&parent->GetChild(childrenBefore), copyRoot);
        EXPECT_EQ(copyRoot->GetParent(), parent);
        // A deep count includes the node itself. Cloning R with its 4 nodes under the leaf A1
        // takes A1 from 1 to 1 + 4 = 5, and the copy's own count is 4.
        EXPECT_EQ(parent->GetHierarchyAndIndex().hierarchy->deepChildCount[parent->GetIndexInternal()],
                  parentDeepBefore + subtree);
        EXPECT_EQ(copyRoot->GetHierarchyAndIndex().hierarchy->deepChildCount[copyRoot->GetIndexInternal()], subtree);
        // The copy is the last child, so the chain of the parent's descendants has to end at the
        // same node as the copy's.
        EXPECT_EQ(copyRoot->GetLastDescendantIndex(), parent->GetLastDescendantIndex());
        ExpectRecordConsistent(*parent);
        ExpectRecordConsistent(*other);
        EXPECT_STREQ(copy->GetName(), (std::string(c.source) + "(Clone)").c_str());
        // The copy has the shape the source had before it was copied.
        EXPECT_EQ(copyRoot->GetChildrenCount(), source->GetChildrenCount() - (parent == source ? 1u : 0u));
    }
}

// The pass that skips plain transforms does not skip a RectTransform: its layout goes through the
// memory stream, in addition to the pose copied with the hierarchy.
TEST_F(Core_CloneObject, RectTransformsAreCopiedWithTheirLayout)
{
    RectTransform* canvas = MakeNode<RectTransform>("Canvas");
    canvas->SetPivot(Vector2f(0, 0));
    canvas->SetSizeDelta(Vector2f(400, 300));
    RectTransform* other = MakeNode<RectTransform>("Other");
    other->SetSizeDelta(Vector2f(200, 100));
    other->SetLocalPosition(Vector3f(1000, 50, 0));
    RectTransform* item = MakeNode<RectTransform>("Item", canvas);
    item->SetSizeDelta(Vector2f(40, 30));
    item->SetAnchoredPosition(Vector2f(20, 10));
    RectTransform* label = MakeNode<RectTransform>("Label", item);
    label->SetSizeDelta(Vector2f(7, 9));

    // The cast relies on the result being the copy of the very component passed in, here Item's
    // RectTransform.
    RectTransform* copy = static_cast<RectTransform*>(CloneObject(*item));
    ASSERT_NE(copy, nullptr);
    TrackHierarchy(*copy);
    EXPECT_EQ(copy->GetClassID(), CLASS_RectTransform);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetSizeDelta(), item->GetSizeDelta());
    EXPECT_EQ(copy->GetAnchoredPosition(), item->GetAnchoredPosition());
    ASSERT_EQ(copy->GetChildrenCount(), 1u);
    EXPECT_EQ(static_cast<RectTransform&>(copy->GetChild(0)).GetSizeDelta(), label->GetSizeDelta());
    ExpectRecordConsistent(*copy);

    // Taken before the second clone as the pose and size to be kept. Other stands at x = 1000, so
    // keeping the world position forces different local values on the copy.
    const Vector3f world = item->GetPosition();
    const Rectf rect = item->GetRect();
    RectTransform* moved = static_cast<RectTransform*>(CloneObject(*item, other, true));
    ASSERT_NE(moved, nullptr);
    TrackHierarchy(*moved);
    EXPECT_EQ(moved->GetParent(), other);
    const Vector3f after = moved->GetPosition();
    // Floats near 1000 are about 0.00006 apart, so the tolerance of 0.001 leaves room for several
    // roundings on the way through the parent.
    EXPECT_NEAR(world.x, after.x, 1e-3f);
    EXPECT_NEAR(world.y, after.y, 1e-3f);
    EXPECT_FLOAT_EQ(moved->GetRect().width, rect.width);
    EXPECT_FLOAT_EQ(moved->GetRect().height, rect.height);
    ExpectRecordConsistent(*other);
}
}  // namespace clonetest

namespace clonetest
{
namespace
{
// Stands in for a script component: its class is the script component's, so
// cloning treats it as one.
class ScriptStub : public Component
{
    // Declared with the class ID that producing a copy tests for, which sends the stub through the
    // script lookup and binding that other components skip.
    QUARN_DECLARE_OBJECT_CLASS(ScriptStub, Component, CLASS_MonoBehaviour)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    ScriptStub(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ScriptStub>(false); }

    int32_t speed = 0;
};

template<class TransferFunction>
void ScriptStub::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(speed, "speed");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(ScriptStub)

struct FakeScriptClass
{
    // The content is never read; the address alone serves as the class handle.
    int unused;
};

// Knows one script class; its script asset can be made unresolvable.
class CloneBridge : public ScriptingBridgeInterface
{
public:
    // These three have nothing to do, because the stub has no managed object behind it.
    ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr) override { return kScriptingGCHandleNone; }
    void ManagedGCHandleFree(ScriptingGCHandle) override {}
    void ClearManagedWrapperNativeObject(ScriptingObjectPtr) override {}
    ScriptingClassPtr GetScriptComponentClass(Object* scriptComponent) override
    {
        return scriptComponent != nullptr && scriptComponent->GetClassID() == CLASS_MonoBehaviour
                   ? reinterpret_cast<ScriptingClassPtr>(&klass)
                   : nullptr;
    }
    Object* GetScriptAssetForClass(ScriptingClassPtr asked) override
    {
        // While scriptAsset is null the lookup fails, and cloning then binds the managed class in
        // place of an asset.
        return asked == reinterpret_cast<ScriptingClassPtr>(&klass) ? scriptAsset : nullptr;
    }
    void BindScriptComponent(Object* scriptComponent, Object* asset, ScriptingClassPtr boundClass) override
    {
        // The cast requires a ScriptStub, the one class registered here under the script
        // component's ID. Its speed is noted at this moment because later the stream will have
        // overwritten it.
        Bound bound{scriptComponent, asset, boundClass, static_cast<ScriptStub*>(scriptComponent)->speed};
        binds.push_back(bound);
    }

    struct Bound
    {
        Object* component;
        Object* asset;
        ScriptingClassPtr klass;
        int32_t speedWhenBound;
    };
    FakeScriptClass klass{0};
    Object* scriptAsset = nullptr;
    std::vector<Bound> binds;
};
}  // namespace

TEST_F(Core_CloneObject, ScriptCopiesTakeTheirScriptBeforeTheirData)
{
    ScriptStub::RegisterClass();
    // ScriptStub was registered after SetUp had built the ranges, so they are built again to
    // include it.
    ClassRegistry::BuildDerivedRanges();
    Asset* scriptAsset = Make<Asset>();
    CloneBridge bridge;
    struct BridgeGuard
    {
        // Restores the previous bridge on every way out, a failing ASSERT included. The guard is
        // declared after the bridge and so is destroyed first, while the bridge it replaces still
        // exists.
        ScriptingBridgeInterface* previous;
        ~BridgeGuard() { SetScriptingBridge(previous); }
    } guard{SetScriptingBridge(&bridge)};

    Transform* hero = MakeNode("Hero");
    ScriptStub* script = Make<ScriptStub>();
    script->speed = 7;
    hero->GetGameObject().AddComponentRaw(script);

    // With the script asset known the copy gets the asset, otherwise the
    // managed class.
    for (bool assetKnown : {true, false})
    {
        SCOPED_TRACE(assetKnown);
        bridge.scriptAsset = assetKnown ? scriptAsset : nullptr;
        bridge.binds.clear();
        ScriptStub* copy = static_cast<ScriptStub*>(CloneObject(*script));
        ASSERT_NE(copy, nullptr);
        TrackHierarchy(*static_cast<Transform*>(copy->GetGameObject().GetTransform()));
        EXPECT_NE(copy, script);
        EXPECT_EQ(copy->speed, 7);
        // One script component in the source means one binding. The ASSERT also guards the
        // accesses to the first entry that follow.
        ASSERT_EQ(bridge.binds.size(), 1u);
        EXPECT_EQ(bridge.binds[0].component, copy);
        // The source has speed 7 and the finished copy too, but at binding it was still the
        // default 0: the script was bound before the data was read, as its layout depends on the
        // script.
        EXPECT_EQ(bridge.binds[0].speedWhenBound, 0);
        // Exactly one of asset and class is passed: with the asset known the class is null,
        // otherwise the asset is null and the class stands in.
        EXPECT_EQ(bridge.binds[0].asset, assetKnown ? scriptAsset : nullptr);
        EXPECT_EQ(bridge.binds[0].klass,
                  assetKnown ? nullptr : reinterpret_cast<ScriptingClassPtr>(&bridge.klass));
    }
}
}  // namespace clonetest
