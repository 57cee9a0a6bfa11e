// The canvas group: its setters and the change message they send down the
// hierarchy (only on a change, only while the object is active), the
// messages that also tell it, its stored form, and the inherited alpha.
#include "Runtime/UI/CanvasGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

using transformtest::TransformJournal;
using transformtest::TransformProbe;
using UI::CanvasGroup;

namespace
{
const std::string kChanged = "OnCanvasGroupChanged";

// Each test gets its own class tables and records broadcasts through a probe on each node. The
// probes write "label:message" lines into one shared journal, which Told filters and empties, so a
// test drains it before the step it wants to measure.
class UI_CanvasGroup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        // The exchange returns the tables that were in force; TearDown puts them back, so the
        // classes registered below do not leak into other tests.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        CanvasGroup::RegisterClass();
        TransformProbe::RegisterClass();
        // Runs after the last RegisterClass call, so that the ranges cover every class registered
        // here.
        ClassRegistry::BuildDerivedRanges();

        GameObject::InitializeClass();
        // Must come before CanvasGroup::InitializeClass, which adds nothing when there is no
        // message handler or it is not collecting.
        MessageHandler::Create();
        Behaviour::InitializeClass();
        CanvasGroup::InitializeClass();
        GetMessageHandler().AddMessageHandler(transformtest::kTransformProbeClassID, kOnCanvasGroupChanged,
                                              &TransformProbe::Handle, kMessageParameterNone);
        // Runs once the handlers, the probe's included, have been added.
        GetMessageHandler().ResolveAll();
        TransformJournal().clear();
    }

    void TearDown() override
    {
        // Deletes newest first, so components go before the game object they were added to. The
        // list holds instance IDs, not pointers: an object already gone looks up as null and is
        // skipped.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        TransformJournal().clear();
    }

    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // A game object with a transform and a probe labelled with its name,
    // under parent; made inactive, then activated when asked.
    Transform* MakeNode(const char* name, Transform* parent = nullptr, bool active = true)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        // The parent is set before the object is activated, so building the tree makes its parent
        // change while the node is still inactive.
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        TransformProbe* probe = Make<TransformProbe>();
        // The label becomes the part before the colon in the journal lines, so it must not hold a
        // colon itself.
        probe->label = name;
        go->AddComponentInternal(probe);
        if (active)
            go->SetActive(true);
        return transform;
    }

    CanvasGroup* AddGroup(Transform& transform)
    {
        CanvasGroup* group = Make<CanvasGroup>();
        transform.GetGameObject().AddComponentInternal(group);
        // Waking in the default mode broadcasts to the subtree, which is why tests call Told()
        // after this when they count later messages.
        group->AwakeFromLoad(kAwakeFromLoadDefault);
        return group;
    }

    // The labels of the objects told since the last call.
    static std::vector<std::string> Told()
    {
        std::vector<std::string> labels;
        for (const std::string& line : TransformJournal())
        {
            const size_t colon = line.find(':');
            if (colon != std::string::npos && line.substr(colon + 1) == kChanged)
                labels.push_back(line.substr(0, colon));
        }
        TransformJournal().clear();
        return labels;
    }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    std::vector<InstanceID> m_Created;
};

typedef std::vector<std::string> Labels;

TEST_F(UI_CanvasGroup, StartsOpaqueInteractableAndBlockingAndIsRegisteredAsItsClass)
{
    Transform* root = MakeNode("Panel");
    CanvasGroup* group = AddGroup(*root);
    EXPECT_EQ(group->GetAlpha(), 1.0f);
    EXPECT_TRUE(group->GetInteractable());
    EXPECT_TRUE(group->GetBlocksRaycasts());
    EXPECT_FALSE(group->GetIgnoreParentGroups());
    EXPECT_TRUE(group->GetEnabled());

    const ClassRecord* record = ClassRegistry::FindClass(CLASS_CanvasGroup);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "CanvasGroup");
    EXPECT_EQ(record->base->classID, CLASS_Behaviour);
    EXPECT_NE(record->factory, nullptr);
    EXPECT_FALSE(record->isAbstract);
}

TEST_F(UI_CanvasGroup, ASetterTellsTheWholeSubtreeOnlyWhenTheValueChanges)
{
    Transform* root = MakeNode("Panel");
    Transform* child = MakeNode("Button", root);
    MakeNode("Label", child);
    Transform* outside = MakeNode("Other");
    (void)outside;
    CanvasGroup* group = AddGroup(*root);
    {
        const Labels woke = Told();
        // A set ignores order and repeats, so this holds however often adding and waking told each
        // node; the first setter check below compares an exact list.
        EXPECT_EQ(std::set<std::string>(woke.begin(), woke.end()), (std::set<std::string>{"Panel", "Button", "Label"}))
            << "waking tells the subtree, and only it";
    }

    group->SetAlpha(0.5f);
    EXPECT_EQ(group->GetAlpha(), 0.5f);
    // A setter tells each node once, parents before children.
    EXPECT_EQ(Told(), (Labels{"Panel", "Button", "Label"}));
    group->SetAlpha(0.5f);
    EXPECT_TRUE(Told().empty()) << "an equal alpha does nothing";

    group->SetInteractable(false);
    EXPECT_FALSE(group->GetInteractable());
    EXPECT_EQ(Told().size(), 3u);
    group->SetInteractable(false);
    EXPECT_TRUE(Told().empty());

    group->SetBlocksRaycasts(false);
    EXPECT_FALSE(group->GetBlocksRaycasts());
    EXPECT_EQ(Told().size(), 3u);
    group->SetBlocksRaycasts(false);
    EXPECT_TRUE(Told().empty());
    group->SetBlocksRaycasts(true);
    EXPECT_EQ(Told().size(), 3u);
}

TEST_F(UI_CanvasGroup, AlphaIsClampedAfterTheEqualityTest)
{
    Transform* root = MakeNode("Panel");
    CanvasGroup* group = AddGroup(*root);
    // Throws away the messages of adding the group, so that the first case counts its own alone.
    Told();
    // The cases share one group and depend on their order: each starts from the alpha the one
    // before stored. After -0.2 has stored 0, setting 0 is no change; NaN comes last, against
    // 0.25, and stores 0.
    struct Case
    {
        float value;
        float stored;
        bool told;
    };
    // 1.5 against a stored 1 is a change: it stores 1 and still tells.
    const Case cases[] = {{1.5f, 1.0f, true}, {-0.2f, 0.0f, true}, {0.0f, 0.0f, false},
                          {0.25f, 0.25f, true}, {NAN, 0.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        group->SetAlpha(c.value);
        EXPECT_EQ(group->GetAlpha(), c.stored);
        EXPECT_EQ(Told().size(), c.told ? 1u : 0u);
    }
}

TEST_F(UI_CanvasGroup, NothingIsToldWhileTheObjectIsInactiveButTheValueIsStored)
{
    Transform* root = MakeNode("Panel");
    MakeNode("Button", root);
    CanvasGroup* group = AddGroup(*root);
    Told();
    root->GetGameObject().SetActive(false);
    Told();

    group->SetAlpha(0.3f);
    group->SetInteractable(false);
    group->SetBlocksRaycasts(false);
    EXPECT_TRUE(Told().empty());
    EXPECT_EQ(group->GetAlpha(), 0.3f);
    EXPECT_FALSE(group->GetInteractable());
    EXPECT_FALSE(group->GetBlocksRaycasts());

    root->GetGameObject().SetActive(true);
    // The group rejoins its manager on activation, and that broadcast lets the subtree learn of
    // values set while it was inactive.
    const Labels told = Told();
    EXPECT_EQ(std::set<std::string>(told.begin(), told.end()), (std::set<std::string>{"Panel", "Button"}))
        << "activation tells again";
}

TEST_F(UI_CanvasGroup, DisablingAndReparentingTellTheSubtree)
{
    Transform* root = MakeNode("Panel");
    Transform* child = MakeNode("Button", root);
    Transform* other = MakeNode("Other");
    CanvasGroup* group = AddGroup(*child);
    Told();
    // The game object stays active while the component is disabled, so the broadcast from
    // RemoveFromManager gets through.
    group->SetEnabled(false);
    EXPECT_EQ(Told(), (Labels{"Button"}));
    group->SetEnabled(true);
    EXPECT_EQ(Told(), (Labels{"Button"}));

    // The group's object moves: its parent changed, so the group tells.
    child->SetParent(other, Transform::kLocalPositionStays);
    // Only Button's presence is checked, not how often it was told. Panel is its old parent and
    // lies above the group, so it must not appear.
    const Labels told = Told();
    EXPECT_NE(std::find(told.begin(), told.end(), "Button"), told.end());
    EXPECT_EQ(std::find(told.begin(), told.end(), "Panel"), told.end()) << "only the group's own subtree is told";
}

TEST_F(UI_CanvasGroup, StoredFormRoundTripsAndIsAlignedAfterTheFlags)
{
    // This group has no game object, so its setters store their values and tell nobody.
    CanvasGroup* source = Make<CanvasGroup>();
    source->SetAlpha(0.25f);
    source->SetInteractable(false);
    source->SetIgnoreParentGroups(true);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*source);
    ASSERT_GE(bytes.size(), 8u);
    ASSERT_EQ(bytes.size() % 4, 0u);
    // The group's own fields are the last eight bytes: four of alpha, three flags and one of
    // padding. Measuring from the end avoids relying on the size of the behaviour part.
    const size_t tail = bytes.size() - 8;
    EXPECT_EQ(serializetest::StoredAt<float>(bytes, tail), 0.25f);
    // In order: interactable off, raycasts still at the default 1, parent groups ignored, then the
    // padding byte.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + tail + 4, bytes.end())), (std::vector<uint8_t>{0, 1, 1, 0}));

    CanvasGroup* read = Make<CanvasGroup>();
    {
        MemoryCacheReader memory(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&memory, 0, bytes.size());
        read->Transfer_BinaryRead(transfer);
        // The reader has to end at the full size, padding included; otherwise data that follows
        // would be read from the wrong place.
        EXPECT_EQ(transfer.GetCachedReader().End(), bytes.size());
    }
    EXPECT_EQ(read->GetAlpha(), 0.25f);
    EXPECT_FALSE(read->GetInteractable());
    EXPECT_TRUE(read->GetBlocksRaycasts());
    EXPECT_TRUE(read->GetIgnoreParentGroups());

    // The big-endian form swaps the alpha's bytes only.
    std::vector<uint8_t> big = bytes;
    // On a little-endian machine 0.25 is stored as 00 00 80 3E; the two swaps turn it into 3E 80
    // 00 00. The flags are single bytes and have no order to swap.
    std::swap(big[tail], big[tail + 3]);
    std::swap(big[tail + 1], big[tail + 2]);
    // Reverses every four-byte group of the behaviour part; the checks below look only at the
    // group's own fields.
    for (size_t i = 0; i < tail; i += 4)
    {
        std::swap(big[i], big[i + 3]);
        std::swap(big[i + 1], big[i + 2]);
    }
    CanvasGroup* swapped = Make<CanvasGroup>();
    {
        MemoryCacheReader memory(big.data(), big.size());
        SwappedBinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&memory, 0, big.size());
        swapped->Transfer_SwappedBinaryRead(transfer);
    }
    EXPECT_EQ(swapped->GetAlpha(), 0.25f);
    EXPECT_TRUE(swapped->GetIgnoreParentGroups());

    // Loaded alpha outside 0..1 is clamped by the consistency check.
    std::vector<uint8_t> wild = bytes;
    const float tooMuch = 3.0f;
    std::memcpy(wild.data() + tail, &tooMuch, 4);
    CanvasGroup* loaded = Make<CanvasGroup>();
    {
        MemoryCacheReader memory(wild.data(), wild.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&memory, 0, wild.size());
        loaded->Transfer_BinaryRead(transfer);
    }
    // Reading stores the raw 3, since Transfer does not clamp.
    EXPECT_EQ(loaded->GetAlpha(), 3.0f);
    loaded->CheckConsistency();
    EXPECT_EQ(loaded->GetAlpha(), 1.0f);
}

TEST_F(UI_CanvasGroup, TypeTreeNamesTheFourFieldsAndAlignsTheLast)
{
    CanvasGroup* group = Make<CanvasGroup>();
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, group, sizeof(CanvasGroup));
    group->Transfer_TypeTreeBuild(transfer);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "CanvasGroup");
    std::vector<std::string> names;
    TypeTreeIterator last;
    // Walks the root's direct children only; last keeps the final one for the flag checks.
    for (TypeTreeIterator field = root.Children(); !field.IsNull(); field = field.Next())
    {
        names.push_back(field.Name());
        last = field;
    }
    // The names are matched from the end, which leaves the base fields before m_Enabled free.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ((std::vector<std::string>(names.end() - 5, names.end())),
              (std::vector<std::string>{"m_Enabled", "m_Alpha", "m_Interactable", "m_BlocksRaycasts",
                                        "m_IgnoreParentGroups"}));
    EXPECT_STREQ(last.Type(), "UInt8");
    // Transfer calls Align after the last flag, and it shows up as a flag on that field's node.
    EXPECT_NE(last.GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_NE(last.GetNode()->m_MetaFlag & 0x800u, 0u);
}

TEST_F(UI_CanvasGroup, InheritedAlphaMultipliesEnabledGroupsUpToTheStop)
{
    // Powers of two multiply without rounding, so the products can be compared exactly: 0.5 * 0.5
    // * 0.5 is 0.125.
    Transform* canvas = MakeNode("Canvas");
    Transform* panel = MakeNode("Panel", canvas);
    Transform* item = MakeNode("Item", panel);
    CanvasGroup* top = AddGroup(*canvas);
    CanvasGroup* middle = AddGroup(*panel);
    CanvasGroup* own = AddGroup(*item);
    top->SetAlpha(0.5f);
    middle->SetAlpha(0.5f);
    own->SetAlpha(0.5f);

    EXPECT_EQ(UI::ComputeGroupAlpha(item, nullptr, 1.0f), 0.125f);
    EXPECT_EQ(UI::ComputeGroupAlpha(item, canvas, 1.0f), 0.25f) << "the stop's own group is not counted";
    // Item and Panel give 0.25, and the inherited 0.5 halves it.
    EXPECT_EQ(UI::ComputeGroupAlpha(item, canvas, 0.5f), 0.125f);

    // A disabled group is passed over, even when it ignores its parents.
    middle->SetIgnoreParentGroups(true);
    middle->SetEnabled(false);
    // Item's 0.5 times Canvas's 0.5; Panel drops out.
    EXPECT_EQ(UI::ComputeGroupAlpha(item, nullptr, 1.0f), 0.25f);
    // An enabled one cuts off every group above it and the inherited value.
    middle->SetEnabled(true);
    // The same 0.25 now comes from Item and Panel. Had the walk gone on, Canvas and the inherited
    // 0.1 would give 0.0125.
    EXPECT_EQ(UI::ComputeGroupAlpha(item, nullptr, 0.1f), 0.25f);
}
}  // namespace
