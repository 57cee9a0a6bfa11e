// Rect transform layout, its reaction to moves, re-parenting and the local-z
// animation binding.
#include "Runtime/Core/Transform/RectTransform.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Transform/AnimationBindingInterface.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace transformtest;

namespace
{
// Each test builds its rects with MakeNode and MakeCanvasRect and compares them with numbers that
// can be worked out by hand from the anchors, the size delta and the pivot.
class Core_RectTransform : public TransformTest
{
protected:
    // A 400 x 300 rectangle with its pivot at its lower-left corner.
    RectTransform* MakeCanvasRect()
    {
        RectTransform* parent = MakeNode<RectTransform>("parent");
        // With the pivot at (0, 0) the rectangle runs from the parent's origin to (400, 300), so
        // rectangles in the parent's local space can be read as plain distances from its
        // lower-left corner. Having no father, the parent gets its whole size from the size delta.
        parent->SetPivot(Vector2f(0, 0));
        parent->SetSizeDelta(Vector2f(400, 300));
        return parent;
    }
};

// Compares member by member, so that a failure names the component that differs. EXPECT_FLOAT_EQ
// allows for rounding of a few units in the last place, which the exact Rectf comparison would
// not.
void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}
}  // namespace

TEST_F(Core_RectTransform, DefaultsAreLaidOutInTheParentRect)
{
    RectTransform* parent = MakeCanvasRect();
    ExpectRect(Rectf{0, 0, 400, 300}, parent->GetRect());
    RectTransform* child = MakeNode<RectTransform>("child", parent);
    child->UpdateRectAndChildren(true);
    // A new rect hangs on the parent's centre with a size of 100 x 100 and its pivot in its
    // middle. The centre of 400 x 300 is (200, 150), and half the size less gives the corner (150,
    // 100).
    ExpectRect(Rectf{150, 100, 100, 100}, child->ComputeRectInParent());
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(200, 150, 0));
    ExpectRect(Rectf{-50, -50, 100, 100}, child->GetRect());

    // Stretched over the whole parent.
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    // The size is the parent's size times the anchor span plus the size delta: 400 x 1 + 0 and 300
    // x 1 + 0. Seen from the centred pivot, the corner lies at (-200, -150).
    ExpectRect(Rectf{-200, -150, 400, 300}, child->GetRect());
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(200, 150, 0));
}

TEST_F(Core_RectTransform, MovingThePositionMovesTheAnchoredPosition)
{
    RectTransform* parent = MakeCanvasRect();
    RectTransform* child = MakeNode<RectTransform>("child", parent);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    AddProbe(*child, "child");
    TransformJournal().clear();

    // The layout alone would put x at 200, so moving it to 210 leaves 10 for the anchored
    // position. The notifying setter is needed here, since the message is what makes the rect take
    // the move over. The z of 7 passes through untouched.
    child->SetLocalPositionNotify(Vector3f(210, 150, 7));
    EXPECT_EQ(child->GetAnchoredPosition(), Vector2f(10, 0));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(210, 150, 7));
    EXPECT_FLOAT_EQ(child->GetRect().width, 400);
    EXPECT_FLOAT_EQ(child->GetRect().height, 300);

    // Rotation alone leaves the layout alone.
    TransformJournal().clear();
    // The quaternion already has length one (0.36 + 0.64), so normalizing does not alter it.
    // Exactly one message with the rotation bit is expected: a second entry would mean that the
    // layout had written the position again.
    child->SetLocalRotationNotify(Quaternionf(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(TransformJournal(), std::vector<std::string>{"child:OnTransformChanged=0x2"});
    EXPECT_EQ(child->GetAnchoredPosition(), Vector2f(10, 0));
}

TEST_F(Core_RectTransform, SizeChangesReachTheDeepestRectsFirst)
{
    RectTransform* parent = MakeCanvasRect();
    RectTransform* child = MakeNode<RectTransform>("child", parent);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    RectTransform* grandchild = MakeNode<RectTransform>("grandchild", child);
    grandchild->SetAnchorMin(Vector2f(0, 0));
    grandchild->SetAnchorMax(Vector2f(1, 1));
    Transform* plain = MakeNode("plain", parent);
    AddProbe(*parent, "parent");
    AddProbe(*child, "child");
    AddProbe(*grandchild, "grandchild");
    TransformJournal().clear();

    parent->SetSizeDelta(Vector2f(500, 300));
    EXPECT_EQ(TransformJournalWith("Dimensions"),
              (std::vector<std::string>{"grandchild:OnRectTransformDimensionsChange",
                                        "child:OnRectTransformDimensionsChange",
                                        "parent:OnRectTransformDimensionsChange"}));
    // The child's and grandchild's size deltas are still the default 100, and stretched anchors
    // add them at each level: 500 + 100 = 600 for the child, 600 + 100 = 700 for the grandchild.
    EXPECT_FLOAT_EQ(grandchild->GetRect().width, 700);
    // A plain transform under a rect keeps its own local position.
    EXPECT_EQ(plain->GetLocalPosition(), Vector3f(0, 0, 0));

    // A plain father acts as an empty rectangle at its origin.
    RectTransform* underPlain = MakeNode<RectTransform>("underPlain", plain);
    underPlain->UpdateRectAndChildren(true);
    // Anchors are fractions of an empty rectangle here, so they add nothing. The size delta of 100
    // around the centred pivot gives -50 to 50 on both axes, and the pivot stays at the father's
    // origin.
    ExpectRect(Rectf{-50, -50, 100, 100}, underPlain->ComputeRectInParent());
    EXPECT_EQ(underPlain->GetLocalPosition(), Vector3f(0, 0, 0));
}

TEST_F(Core_RectTransform, KeepWorldReparentingKeepsSizeAndPosition)
{
    RectTransform* first = MakeCanvasRect();
    RectTransform* second = MakeNode<RectTransform>("second");
    second->SetSizeDelta(Vector2f(200, 100));
    second->SetLocalPosition(Vector3f(1000, 50, 0));
    RectTransform* item = MakeNode<RectTransform>("item", first);
    item->SetSizeDelta(Vector2f(40, 30));
    item->SetAnchoredPosition(Vector2f(20, 10));
    const Vector3f world = item->GetPosition();
    const Rectf rect = item->GetRect();

    // The item's world position is (200 + 20, 150 + 10) = (220, 160). Under the second parent at
    // (1000, 50) that becomes the local position (-780, 110), so the anchored position has to
    // change while the size stays 40 x 30.
    ASSERT_TRUE(item->SetParent(second, Transform::kWorldPositionStays));
    const Vector3f after = item->GetPosition();
    // The position goes through the new parent's inverse and back through the layout, so it is
    // compared with a tolerance instead of exactly.
    EXPECT_NEAR(world.x, after.x, 1e-3f);
    EXPECT_NEAR(world.y, after.y, 1e-3f);
    EXPECT_FLOAT_EQ(item->GetRect().width, rect.width);
    EXPECT_FLOAT_EQ(item->GetRect().height, rect.height);
    ExpectRecordConsistent(*second);
}

TEST_F(Core_RectTransform, LocalZBindingDrivesOnlyDepth)
{
    const IAnimationBinding& binding = *GetRectTransformPropertyBinding();
    const char name[] = "m_LocalPosition.z";
    // The hash covers the 17 characters of the name; sizeof also counts the terminating null,
    // hence the minus one.
    const uint32_t crc = CRC32End(CRC32Update(CRC32Begin(), name, sizeof(name) - 1));
    EXPECT_EQ(GetRectTransformLocalZAttribute(), crc);

    AnimationGenericBinding generic{0, 0};
    // Two refusals come first: another component of the position, and the right name asked for as
    // an object reference curve. After both, the generic binding still has to be filled by the
    // accepted call.
    EXPECT_FALSE(binding.GenerateBinding("m_LocalPosition.x", generic));
    AnimationGenericBinding references{AnimationGenericBinding::kObjectReferenceCurve, 0};
    EXPECT_FALSE(binding.GenerateBinding(name, references));
    ASSERT_TRUE(binding.GenerateBinding(name, generic));
    EXPECT_EQ(generic.attribute, crc);
    AnimationBoundCurve probe;
    // No target object is given, so the result and the attribute must come from the generic
    // binding alone. An attribute that the binding does not know, as below, gives -1 and leaves
    // the bound curve unwritten.
    EXPECT_EQ(binding.BindValue(nullptr, generic, probe), 100002);
    EXPECT_EQ(probe.attribute, crc);
    AnimationBoundCurve untouched;
    EXPECT_EQ(binding.BindValue(nullptr, AnimationGenericBinding{0, 12345}, untouched), -1);
    EXPECT_EQ(untouched.attribute, 0u);
    EXPECT_STREQ(binding.GetAttributeName(name), name);
    // An unknown property name gives an empty string, not a null pointer.
    EXPECT_STREQ(binding.GetAttributeName("m_AnchoredPosition"), "");
    dynamic_array<const char*> names(kMemTempAlloc);
    binding.GetAnimatableAttributeNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0], name);

    RectTransform* parent = MakeCanvasRect();
    RectTransform* child = MakeNode<RectTransform>("child", parent);
    child->UpdateRectAndChildren(true);
    AnimationBoundCurve bound{child, crc};
    binding.SetFloatValue(bound, 25.0f);
    // The x and y of 200 and 150 come from the layout; the curve has replaced the z alone.
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(200, 150, 25));
    EXPECT_EQ(binding.GetFloatValue(bound), 25.0f);
    // x and y keep following the layout.
    child->SetAnchoredPosition(Vector2f(5, 5));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(205, 155, 25));

    Transform* plain = MakeNode("plain");
    plain->SetLocalPosition(Vector3f(1, 2, 3));
    AnimationBoundCurve plainBound{plain, crc};
    // On a transform that is no rect, the binding reads 0 although the local z is 3, and the write
    // that follows leaves the position as it was.
    EXPECT_EQ(binding.GetFloatValue(plainBound), 0.0f);
    binding.SetFloatValue(plainBound, 9.0f);
    EXPECT_EQ(plain->GetLocalPosition(), Vector3f(1, 2, 3));
}

namespace
{
// Keeps the arguments of the last registration. The starting values of -1 and null differ from
// what the test expects, so a registration that is not made shows up as a failure.
class RecordingAnimationModule : public IAnimationModule
{
public:
    void RegisterCustomBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding) override
    {
        registeredClass = classID;
        registeredType = customBindingType;
        registered = binding;
    }
    int32_t registeredClass = -1;
    int32_t registeredType = -1;
    IAnimationBinding* registered = nullptr;
};
}  // namespace

TEST_F(Core_RectTransform, StartUpRegistersTheBindingWithTheAnimationModule)
{
    RecordingAnimationModule module;
    // The module lives on this test's stack, so the previous interface has to be put back before
    // the function ends.
    IAnimationModule* previous = SetAnimationModuleInterface(&module);
    // The fixture's message handler is already resolved: the late handler
    // registration is refused with a message.
    LogCapture log;
    RectTransform::InitializeClass();
    EXPECT_EQ(module.registeredClass, CLASS_RectTransform);
    EXPECT_EQ(module.registeredType, 28);
    EXPECT_EQ(module.registered, GetRectTransformPropertyBinding());
    RectTransform::CleanupClass();
    SetAnimationModuleInterface(previous);
}

TEST_F(Core_RectTransform, TransferAddsTheLayoutFields)
{
    RectTransform* rect = MakeNode<RectTransform>("rect");
    rect->SetAnchorMin(Vector2f(0.25f, 0.5f));
    rect->SetPivot(Vector2f(0, 1));
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(*rect);
    // The transform's part (no children, no father) then ten floats.
    ASSERT_EQ(bytes.size(), 12u + 40u + 4u + 12u + 40u);

    RectTransform* copy = Make<RectTransform>();
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *copy).failed);
    EXPECT_EQ(copy->GetAnchorMin(), Vector2f(0.25f, 0.5f));
    EXPECT_EQ(copy->GetPivot(), Vector2f(0, 1));
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(100, 100));
    // Reading stores the layout fields but not the rectangle, so the copy has to come out dirty
    // for the next GetRect to compute it.
    EXPECT_TRUE(copy->IsRectDirty());
    copy->SetGameObjectInternal(nullptr);

    TypeTree tree;
    BuildObjectTypeTree(*rect, tree, kNoTransferOptions);
    TypeTreeIterator last = tree.Root().Last();
    EXPECT_STREQ(last.Name(), "m_Pivot");
    EXPECT_STREQ(last.Type(), "Vector2f");
    EXPECT_STREQ(tree.Root().Type(), "RectTransform");
}

TEST_F(Core_RectTransform, StoredPositionFieldIsReadAsTheAnchoredPosition)
{
    RectTransform* rect = MakeNode<RectTransform>("rect");
    rect->SetAnchoredPosition(Vector2f(12, -7));
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(*rect);

    // The same layout, stored under the field's earlier name.
    TypeTree tree;
    BuildObjectTypeTree(*rect, tree, kNoTransferOptions);
    bool renamed = false;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        if (std::string(field.Name()) != "m_AnchoredPosition")
            continue;
        const uint32_t oldName = tree.AssignString("m_Position");
        // Nothing but the name in the type tree changes. Field order, types and the bytes stay the
        // same, so the data still match the tree.
        tree.Nodes()[field.GetIndex()].m_NameStrOffset = oldName;
        renamed = true;
    }
    // Without this check the test would also pass if no field had been renamed, having read the
    // present name all along.
    ASSERT_TRUE(renamed);

    RectTransform* copy = Make<RectTransform>();
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    copy->Transfer_TypeTreeRead(transfer);
    EXPECT_FALSE(transfer.HasFailed());
    EXPECT_EQ(copy->GetAnchoredPosition(), Vector2f(12, -7));
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(100, 100));
    copy->SetGameObjectInternal(nullptr);
}
