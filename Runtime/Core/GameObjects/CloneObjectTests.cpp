#include "Runtime/Core/GameObjects/CloneObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace clonetest
{
using transformtest::Journal;
using transformtest::JournalWith;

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
    static void RegisterClass() { RegisterObjectClass<Linker>(false); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Journal().push_back(std::string(GetName()) + ":awake" + std::to_string(mode) +
                            (target.GetInstanceID() != 0 ? "" : ":noTarget"));
    }

    int32_t health = 0;
    PPtr<Object> target;
};

template<class TransferFunction>
void Linker::Transfer(TransferFunction& transfer)
{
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
        ClassRegistry::BuildDerivedRanges();
    }
    void TearDown() override
    {
        for (auto it = m_Copies.rbegin(); it != m_Copies.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        TransformTest::TearDown();
    }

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
        for (size_t i = 0; i < root.GetChildrenCount(); ++i)
            TrackHierarchy(root.GetChild(i));
        for (const ComponentPair& pair : go.GetComponentContainer())
            m_Copies.push_back(pair.component->GetInstanceID());
        m_Copies.push_back(go.GetInstanceID());
    }

    std::vector<InstanceID> m_Copies;
};

TEST_F(Core_CloneObject, HierarchyCopyRedirectsInternalReferencesAndKeepsExternalOnes)
{
    Asset* asset = Make<Asset>();
    Transform* hero = MakeNode("Hero");
    Transform* arm = MakeNode("Arm", hero);
    Transform* leg = MakeNode("Leg", hero);
    leg->SetLocalPosition(Vector3f(0, -2, 0));
    Linker* heroLink = AddLinker(*hero, &arm->GetGameObject(), 10);
    Linker* armLink = AddLinker(*arm, asset, 20);
    hero->GetGameObject().SetHideFlags(2);
    Journal().clear();

    Object* result = CloneObject(hero->GetGameObject());
    ASSERT_NE(result, nullptr);
    GameObject* copy = static_cast<GameObject*>(result);
    Transform* copyRoot = static_cast<Transform*>(copy->GetTransform());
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
    EXPECT_FLOAT_EQ(copyRoot->GetChild(1).GetLocalPosition().y, -2.0f);

    Linker* heroLinkCopy = static_cast<Linker*>(copy->QueryComponentByClass(kLinkerClassID));
    Linker* armLinkCopy = static_cast<Linker*>(armCopy.QueryComponentByClass(kLinkerClassID));
    ASSERT_NE(heroLinkCopy, nullptr);
    ASSERT_NE(armLinkCopy, nullptr);
    EXPECT_NE(heroLinkCopy, heroLink);
    EXPECT_EQ(heroLinkCopy->health, 10);
    EXPECT_EQ(heroLinkCopy->target.GetInstanceID(), armCopy.GetInstanceID());
    EXPECT_EQ(armLinkCopy->target.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(heroLink->target.GetInstanceID(), arm->GetGameObject().GetInstanceID());
    EXPECT_EQ(armLink->health, 20);
    EXPECT_EQ(copy->GetHideFlags(), 0u);

    // The copies wake once, after every reference was redirected.
    EXPECT_EQ(JournalWith(":awake4").size(), 2u);
    EXPECT_TRUE(JournalWith(":noTarget").empty());
}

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
    EXPECT_STREQ(linkCopy->GetGameObject().GetName(), "Hero(Clone)");
    EXPECT_EQ(static_cast<Transform*>(linkCopy->GetGameObject().GetTransform())->GetChildrenCount(), 1u);

    Asset* asset = Make<Asset>();
    asset->SetName("Mat");
    asset->value = 42;
    Asset* assetCopy = static_cast<Asset*>(CloneObject(*asset));
    ASSERT_NE(assetCopy, nullptr);
    m_Copies.push_back(assetCopy->GetInstanceID());
    EXPECT_STREQ(assetCopy->GetName(), "Mat(Clone)");
    EXPECT_STREQ(asset->GetName(), "Mat");
    EXPECT_EQ(assetCopy->value, 42);
}

TEST_F(Core_CloneObject, PlacementUnderAParent)
{
    Transform* parent = MakeNode("Parent");
    parent->SetPosition(Vector3f(100, 0, 0));
    Transform* hero = MakeNode("Hero");
    hero->SetLocalPosition(Vector3f(1, 2, 3));
    transformtest::TransformProbe* probe = AddProbe(*parent, "parent");
    (void)probe;

    Journal().clear();
    GameObject* local = static_cast<GameObject*>(CloneObject(hero->GetGameObject(), parent, false));
    ASSERT_NE(local, nullptr);
    Transform* localT = static_cast<Transform*>(local->GetTransform());
    TrackHierarchy(*localT);
    EXPECT_EQ(localT->GetParent(), parent);
    EXPECT_FLOAT_EQ(localT->GetLocalPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(localT->GetPosition().x, 101.0f);
    EXPECT_FALSE(JournalWith("OnTransformChildrenChanged").empty());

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
TEST_F(Core_CloneObject, ClonedHierarchyCanBeDestroyedWhole)
{
    Transform* hero = MakeNode("Hero");
    Transform* arm = MakeNode("Arm", hero);
    MakeNode("Hand", arm);
    GameObject* copy = static_cast<GameObject*>(CloneObject(hero->GetGameObject()));
    ASSERT_NE(copy, nullptr);
    Transform* copyRoot = static_cast<Transform*>(copy->GetTransform());
    std::vector<InstanceID> copied;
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
