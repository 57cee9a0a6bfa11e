// "OnTransformChanged" dispatch: masks on the way down, collection, scratch.
#include "Runtime/Core/Transform/TransformChangeDispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Core/Transform/TransformTestSupport.h"

using namespace transformtest;

namespace
{
// The fixture adds one check to the shared base: after a dispatch or a flush no node of the record
// may still hold pending bits, whether or not its game object was told.
class Core_TransformChangeDispatch : public TransformTest
{
protected:
    // Walks the record from node 0 along the next links, so it covers the whole tree that root
    // belongs to. The used-node count ends the loop before the -1 behind the last node could serve
    // as an index.
    void ExpectAllMasksClear(Transform& root)
    {
        const TransformHierarchy& h = *root.GetHierarchyInternal();
        int32_t n = 0;
        for (uint32_t i = 0; i < h.GetUsedNodeCount(); ++i, n = h.next[n])
            EXPECT_EQ(h.changeMask[n], 0) << "node " << n;
    }
};
}  // namespace

// In the masks expected here 0x1 stands for position, 0x2 for rotation, 0x8 for scale and 0x10 for
// "through an ancestor".
TEST_F(Core_TransformChangeDispatch, BitsAccumulateDownToTheInterestedOnly)
{
    Transform* root = MakeNode("root");
    Transform* child = MakeNode("child", root);
    Transform* grandchild = MakeNode("grandchild", child);
    // Has no probe, as root and child have none yet, so it must add no journal line; its mask
    // still has to be clear afterwards.
    MakeNode("sibling", root);
    AddProbe(*grandchild, "grandchild");
    TransformJournal().clear();

    // Rotation at the root; position and "through an ancestor" added below.
    root->SetLocalRotationNotify(Quaternionf(0, 0.6f, 0, 0.8f));
    // The root's rotation bit 0x2 passes through the silent child, and position 0x1 and the
    // ancestor bit 0x10 join it: 0x2 | 0x1 | 0x10 = 0x13.
    EXPECT_EQ(TransformJournal(), std::vector<std::string>{"grandchild:OnTransformChanged=0x13"});
    ExpectAllMasksClear(*root);

    // A descendant with pending bits of its own loses "through an ancestor".
    TransformJournal().clear();
    AddProbe(*child, "child");
    TransformJournal().clear();
    // Without Notify in its name the setter only leaves the scale bit waiting; the root's
    // notifying write below delivers it.
    child->SetLocalScale(Vector3f(2, 2, 2));
    root->SetLocalPositionNotify(Vector3f(1, 0, 0));
    // The child has 0x8 of its own, gets 0x1 from the root and goes without 0x10, giving 0x9. The
    // grandchild had nothing waiting, so it takes the child's 0x9 plus 0x10, giving 0x19.
    EXPECT_EQ(TransformJournal(), (std::vector<std::string>{"child:OnTransformChanged=0x9", "grandchild:OnTransformChanged=0x19"}));
    ExpectAllMasksClear(*root);
}

// A pose written in one call stores what the two world setters store, sends
// one notice carrying the bits that waited and nothing when the values are
// already there; a root without children (its own short path), a root with
// children and a child alike.
TEST_F(Core_TransformChangeDispatch, PoseWritesStoreAsTheSettersAndNotifyOnce)
{
    const Vector3f position(1.5f, -2.25f, 3.0f);
    // Not of unit length: stored normalized.
    const Quaternionf rotation(0.0f, 0.0f, 0.6f, 0.8000001f);
    enum Shape
    {
        kLoneRoot,
        kRootWithChild,
        kChild
    };
    for (Shape shape : {kLoneRoot, kRootWithChild, kChild})
    {
        SCOPED_TRACE(static_cast<int>(shape));
        Transform* written = MakeNode("written");
        Transform* twin = MakeNode("twin");
        if (shape == kRootWithChild)
        {
            MakeNode("child", written);
            MakeNode("child", twin);
        }
        // The parent's offset of 0.5 makes local and world positions differ, so this shape also
        // covers the conversion into the parent's space, which the two roots do not need.
        if (shape == kChild)
        {
            Transform* parent = MakeNode("parent");
            Transform* twinParent = MakeNode("twinParent");
            parent->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
            twinParent->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
            written->SetParent(parent, Transform::kLocalPositionStays);
            twin->SetParent(twinParent, Transform::kLocalPositionStays);
        }
        AddProbe(*written, "written");
        // Leaves the scale bit waiting on the written node, so that the notice of the pose write
        // has something to pick up.
        written->SetLocalScale(Vector3f(2, 2, 2));
        twin->SetLocalScale(Vector3f(2, 2, 2));
        TransformJournal().clear();

        written->SetPositionAndRotationNotify(position, rotation);
        twin->SetPosition(position);
        twin->SetRotation(rotation);
        const TransformTRS& a = written->GetHierarchyInternal()->localTRS[written->GetIndexInternal()];
        const TransformTRS& b = twin->GetHierarchyInternal()->localTRS[twin->GetIndexInternal()];
        // A comparison of bytes is stricter than one of floats: it also covers the unused fourth
        // lanes and tells 0 from -0.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(TransformTRS)), 0);
        // The waiting scale bit 0x8 joins position 0x1 and rotation 0x2 in a single notice, 0xB.
        // The twin has no probe and so leaves no line.
        EXPECT_EQ(TransformJournalWith("OnTransformChanged"), std::vector<std::string>{"written:OnTransformChanged=0xB"});
        EXPECT_EQ(written->GetHierarchyInternal()->changeMask[written->GetIndexInternal()], 0);

        TransformJournal().clear();
        // The rotation passed again is still slightly longer than one. The repeat can only stay
        // silent if the normalized value is what gets compared with the stored one.
        written->SetPositionAndRotationNotify(position, rotation);
        EXPECT_TRUE(TransformJournalWith("OnTransformChanged").empty());
    }
}

// The form for a caller that knows the node's own game object hears
// nothing: the same pose and marks as the notifying form, the descendants'
// notices with the same bits, the node's own left out and its bits consumed.
TEST_F(Core_TransformChangeDispatch, PoseWritesForTheDescendantsLeaveOutTheNodeAlone)
{
    const Vector3f position(1.5f, -2.25f, 3.0f);
    const Quaternionf rotation(0.0f, 0.0f, 0.6f, 0.8000001f);
    // Four shapes in all: with and without a child, as a root and under a parent. The trace shows
    // them as two digits, so "01" is no child but a parent.
    for (bool withChild : {false, true})
    {
        for (bool underParent : {false, true})
        {
            SCOPED_TRACE(std::to_string(withChild) + std::to_string(underParent));
            Transform* written = MakeNode("written");
            Transform* twin = MakeNode("twin");
            Transform* child = nullptr;
            if (withChild)
            {
                child = MakeNode("child", written);
                AddProbe(*child, "child");
                AddProbe(*MakeNode("twinChild", twin), "twinChild");
            }
            if (underParent)
            {
                Transform* parent = MakeNode("parent");
                Transform* twinParent = MakeNode("twinParent");
                parent->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
                twinParent->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
                written->SetParent(parent, Transform::kLocalPositionStays);
                twin->SetParent(twinParent, Transform::kLocalPositionStays);
            }
            AddProbe(*written, "written");
            AddProbe(*twin, "twin");
            written->SetLocalScale(Vector3f(2, 2, 2));
            twin->SetLocalScale(Vector3f(2, 2, 2));
            // Taken only after SetParent, because joining another tree can move the node to a
            // different record and index.
            TransformHierarchy& h = *written->GetHierarchyInternal();
            // Cleared by hand, so that a 1 found after the write can only have come from the
            // write.
            h.changed[written->GetIndexInternal()] = 0;
            if (child != nullptr)
                h.changed[child->GetIndexInternal()] = 0;
            TransformJournal().clear();

            written->SetPositionAndRotationNotifyDescendants(position, rotation);
            const std::vector<std::string> descendants = TransformJournalWith("OnTransformChanged");
            // The journal is emptied between the two writes, so that each list holds the notices
            // of one form alone.
            TransformJournal().clear();
            twin->SetPositionAndRotationNotify(position, rotation);
            const std::vector<std::string> all = TransformJournalWith("OnTransformChanged");

            const TransformTRS& a = h.localTRS[written->GetIndexInternal()];
            const TransformTRS& b = twin->GetHierarchyInternal()->localTRS[twin->GetIndexInternal()];
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(TransformTRS)), 0);
            // The notifying form reports the node first and its child second; this order is what
            // makes all[1] the twin child's line below.
            ASSERT_EQ(all.size(), withChild ? 2u : 1u);
            if (withChild)
            {
                ASSERT_EQ(descendants.size(), 1u);
                // Swaps the name in front of the twin child's line and keeps the rest, so the bits
                // are compared with those of the notifying form and not with a fixed number.
                EXPECT_EQ(descendants[0], "child" + all[1].substr(std::strlen("twinChild")));
                EXPECT_EQ(h.changed[child->GetIndexInternal()], 1);
                EXPECT_EQ(h.changeMask[child->GetIndexInternal()], 0);
            }
            else
                EXPECT_TRUE(descendants.empty());
            EXPECT_EQ(h.changed[written->GetIndexInternal()], 1);
            EXPECT_EQ(h.changeMask[written->GetIndexInternal()], 0) << "the node's waiting bits are consumed";
            TransformJournal().clear();
            // A flush sends whatever still waits, so silence here shows that the bits left out of
            // the dispatch were dropped and not merely put off.
            written->FlushChangeMasks();
            EXPECT_TRUE(TransformJournal().empty());
        }
    }
}

// Parent and child are both changed, yet the child must be reported once: it belongs to the
// dispatch of its parent's subtree and gets none of its own.
TEST_F(Core_TransformChangeDispatch, FlushSendsOneDispatchPerChangedSubtree)
{
    Transform* root = MakeNode("root");
    Transform* parent = MakeNode("parent", root);
    Transform* child = MakeNode("child", parent);
    Transform* other = MakeNode("other", root);
    AddProbe(*parent, "parent");
    AddProbe(*child, "child");
    AddProbe(*other, "other");
    TransformJournal().clear();

    parent->SetLocalPosition(Vector3f(1, 0, 0));
    child->SetLocalScale(Vector3f(3, 3, 3));
    other->SetLocalRotation(Quaternionf(0, 0, 0.6f, 0.8f));
    EXPECT_TRUE(TransformJournal().empty());
    root->FlushChangeMasks();
    // The child's 0x9 is its own scale bit 0x8 with position 0x1 from the parent. The unchanged
    // root does not join the two branches, so "other" carries its rotation bit 0x2 alone.
    EXPECT_EQ(TransformJournal(), (std::vector<std::string>{"parent:OnTransformChanged=0x1", "child:OnTransformChanged=0x9",
                                                   "other:OnTransformChanged=0x2"}));
    ExpectAllMasksClear(*root);
    TransformJournal().clear();
    // The first flush used up the waiting bits, so a second one finds nothing to send.
    root->FlushChangeMasks();
    EXPECT_TRUE(TransformJournal().empty());
}

TEST_F(Core_TransformChangeDispatch, ReceiversMovingTransformsStartTheirOwnDispatch)
{
    Transform* root = MakeNode("root");
    Transform* a = MakeNode("a", root);
    Transform* b = MakeNode("b", root);
    TransformProbe* probeA = AddProbe(*a, "a");
    AddProbe(*b, "b");
    // Reacts only to the mask that the root's move causes, position 0x1 | ancestor 0x10 = 0x11, so
    // other messages to this probe start no further write.
    probeA->onMessage = [&](int, MessageData& data) {
        if (data.type == kMessageParameterInt && data.GetInt() == 0x11)
            b->SetLocalScaleNotify(Vector3f(5, 5, 5));
    };
    TransformJournal().clear();
    root->SetLocalPositionNotify(Vector3f(0, 1, 0));
    // b's scale dispatch runs inside a's handler; b's entry of the first
    // dispatch still carries only what was pending when it was collected.
    EXPECT_EQ(TransformJournal(), (std::vector<std::string>{"a:OnTransformChanged=0x11", "b:OnTransformChanged=0xB",
                                                   "b:OnTransformChanged=0x11"}));
    ExpectAllMasksClear(*root);
}

TEST_F(Core_TransformChangeDispatch, LargeSubtreesCollectInTemporaryMemory)
{
    // The root and the 123 children made by the loop come to 124 nodes, exactly the limit, which
    // still counts as fitting the stack.
    Transform* root = MakeNode("root");
    for (uint32_t i = 1; i < kTransformDispatchStackEntries; ++i)
        MakeNode("n", root, false);
    AddProbe(root->GetChild(0), "first");
    // deepChildCount includes the node itself, which is why the root's entry is 124 and not 123.
    ASSERT_EQ(root->GetHierarchyInternal()->deepChildCount[0], 124u);

    // The counter is never reset and other tests may have raised it, so only the difference from
    // this value means anything.
    const uint32_t before = GetTransformDispatchHeapScratchCount();
    TransformJournal().clear();
    root->NotifyTransformChanged(kPositionChanged);
    EXPECT_EQ(GetTransformDispatchHeapScratchCount(), before);
    // A single child carries a probe: the number of nodes decides where entries are collected, the
    // number of interested objects how many are sent.
    EXPECT_EQ(TransformJournal().size(), 1u);

    // The 125th node takes the subtree one past the limit.
    MakeNode("n", root, false);
    TransformJournal().clear();
    root->NotifyTransformChanged(kPositionChanged);
    EXPECT_EQ(GetTransformDispatchHeapScratchCount(), before + 1);
    EXPECT_EQ(TransformJournal(), std::vector<std::string>{"first:OnTransformChanged=0x11"});
}

TEST_F(Core_TransformChangeDispatch, BroadcastReachesTheWholeSubtreeDepthFirst)
{
    Transform* root = MakeNode("root");
    Transform* a = MakeNode("a", root);
    Transform* b = MakeNode("b", root);
    // Made after b but placed under a. The expected order a, a1, b therefore shows that the
    // broadcast follows the tree and not the order of creation.
    Transform* a1 = MakeNode("a1", a);
    for (Transform* t : {root, a, b, a1})
        AddProbe(*t, t->GetName());
    TransformJournal().clear();
    MessageData none;
    root->BroadcastMessageToHierarchy(kOnTransformParentChanged, none);
    EXPECT_EQ(TransformJournal(), (std::vector<std::string>{"root:OnTransformParentChanged", "a:OnTransformParentChanged",
                                                   "a1:OnTransformParentChanged", "b:OnTransformParentChanged"}));
}

TEST_F(Core_TransformChangeDispatch, InterestFollowsTheGameObjectsComponents)
{
    Transform* root = MakeNode("root");
    // Holds the record and the node index together. Adding and removing a component leaves the
    // tree's structure alone, so the pair stays good for the whole test.
    const TransformAccess access = root->GetHierarchyAndIndex();
    EXPECT_FALSE(access.hierarchy->GetInterest(access.index));
    EXPECT_EQ(root->GetMessageInterest(), 0u);
    TransformProbe* probe = AddProbe(*root, "root");
    EXPECT_TRUE(access.hierarchy->GetInterest(access.index));
    EXPECT_EQ(root->GetMessageInterest(), static_cast<uint32_t>(kInterestTransformChanged));
    GameObject& go = root->GetGameObject();
    // Removal has to work the interest out again just as adding does; a stale bit would leave the
    // node listed as interested with no component behind it.
    go.RemoveComponentAtIndex(static_cast<size_t>(go.GetComponentIndex(probe)));
    EXPECT_FALSE(access.hierarchy->GetInterest(access.index));
    // Re-added so the fixture's clean-up finds it attached.
    go.AddComponentInternal(probe);
}
