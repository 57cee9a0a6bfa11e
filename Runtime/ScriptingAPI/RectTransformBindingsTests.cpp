// The rect transform and its utility class as scripts see them, on rect
// transforms built in code and reached through their real wrappers: the
// layout helpers' worked cases, the corner arrays, the screen rays and the
// rectangle's plane, mirroring and swapping, the driven-properties
// listeners, and the refusals.
#include "Runtime/ScriptingAPI/RectTransformBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ScriptingAPI/Testing/CanvasScriptingTestSupport.h"
#include "ScriptingAPI/CameraEvents.h"
#include "ScriptingAPI/ManagedRectTransform.h"

namespace qe = QuarnEngine;

namespace
{
// Holds both sides of each rect transform, the native object and its wrapper, so a test can act
// through one side and check the result on the other.
class ScriptingAPI_RectTransform : public apitest::CanvasScriptingTest
{
protected:
    // A 200 x 100 parent at the origin (pivot at its centre) with a child.
    void MakePair()
    {
        parentNative = MakeRect("Parent");
        // With no parent the anchors add nothing, so this size delta is the size itself. Later
        // expectations count on exactly 200 by 100.
        parentNative->SetSizeDelta(Vector2f(200.0f, 100.0f));
        childNative = MakeRect("Child", parentNative);
        parent = Wrap<qe::RectTransform>(parentNative);
        child = Wrap<qe::RectTransform>(childNative);
    }

    // Every element starts as a marker value, so a test can tell the elements a call wrote from
    // those it left alone.
    static ManagedArrayOf<qe::Vector3>* Corners(int32_t length, float fill)
    {
        auto* corners = static_cast<ManagedArrayOf<qe::Vector3>*>(mr::ArrayNew(mr::ClassOf<qe::Vector3>(), length));
        for (int32_t i = 0; i < length; ++i)
            corners->Set(i, qe::Vector3(fill, fill, fill));
        return corners;
    }

    // All four stay null until MakePair runs; a test that does not call it has to build its own
    // objects.
    RectTransform* parentNative = nullptr;
    RectTransform* childNative = nullptr;
    qe::RectTransform* parent = nullptr;
    qe::RectTransform* child = nullptr;
};

// The listeners are plain functions with no object to hold state, so they record here. The list
// lives as long as the program, and a test must clear it before counting on its contents.
std::vector<std::string>& ListenerCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Records the name of the object it was handed, which shows that the argument arrives and not just
// the call.
void FirstListener(qe::RectTransform* driven)
{
    ListenerCalls().push_back("first " + mr::StringToUtf8(driven->get_name()));
}
void SecondListener(qe::RectTransform*)
{
    ListenerCalls().push_back("second");
}
// Exists only to build a delegate of another type; its body is empty because no test sends it a
// call.
void CameraListener(qe::Camera*) {}
}  // namespace

TEST_F(ScriptingAPI_RectTransform, ValuesCrossThroughTheirOwnCallsAndANearlyEqualValueLeavesTheTransformClean)
{
    MakePair();
    AddProbe(*childNative);
    // Reading the count also resets it, so this drops whatever building the pair and adding the
    // probe left behind.
    DimensionMessages();
    child->set_anchorMin(qe::Vector2(0.25f, 0.5f));
    child->set_anchorMax(qe::Vector2(0.75f, 0.5f));
    child->set_sizeDelta(qe::Vector2(-20.0f, 30.0f));
    child->set_pivot(qe::Vector2(0.0f, 1.0f));
    child->set_anchoredPosition(qe::Vector2(5.0f, -5.0f));
    // Five setters ran but the bound is four: it does not depend on whether the last one, which
    // only moves the child, sends a message too.
    EXPECT_GE(DimensionMessages(), 4u) << "every real change re-lays out";
    EXPECT_EQ(childNative->GetAnchorMin(), Vector2f(0.25f, 0.5f));
    EXPECT_EQ(child->get_sizeDelta(), qe::Vector2(-20.0f, 30.0f));
    // 100 wide (half the parent's width less 20), 30 high, pivot top left.
    const qe::Rect rect = child->get_rect();
    // The anchors span (0.75 - 0.25) * 200 = 100, and 100 - 20 = 80 wide; vertically they span
    // nothing, so the height is the delta, 30. The rect is measured from the pivot: x = -0 * 80 =
    // 0 and y = -1 * 30 = -30.
    EXPECT_EQ(rect, qe::Rect(0.0f, -30.0f, 80.0f, 30.0f));

    // Within the tolerance: nothing stored, nothing told; just past it: both.
    const Vector2f before = childNative->GetAnchoredPosition();
    // Floats near 5 are about 5e-7 apart, so this argument really differs from the stored 5; it is
    // the setter's tolerance that makes it count as equal. The 1e-4 step below lies on the other
    // side of that tolerance.
    child->set_anchoredPosition(qe::Vector2(5.0f + 7e-5f, -5.0f));
    EXPECT_EQ(childNative->GetAnchoredPosition(), before);
    EXPECT_EQ(DimensionMessages(), 0u);
    // A skipped write must also leave the cached rect valid, otherwise setting the same value
    // every frame would cost a new layout each time.
    EXPECT_FALSE(childNative->IsRectDirty());
    child->set_anchoredPosition(qe::Vector2(5.0f + 1e-4f, -5.0f));
    EXPECT_NE(childNative->GetAnchoredPosition(), before);
}

TEST_F(ScriptingAPI_RectTransform, PlacingAgainstAnEdgeAndSizingUnderTheAnchors)
{
    MakePair();
    struct Case
    {
        qe::RectEdge edge;
        qe::Vector2 anchor;
        qe::Vector2 size;
        qe::Vector2 position;
    };
    // With inset 10, size 100 and the pivot in the middle, the pivot ends 10 + 0.5 * 100 = 60
    // inside the edge: positive from Left and Bottom, negative from Right and Top. Both anchors
    // collapse onto the edge along its axis, while the other axis keeps its 0.5. The value 7 gives
    // the same result as Left.
    const Case cases[] = {
        {qe::RectEdge::Right, {1.0f, 0.5f}, {100.0f, 100.0f}, {-60.0f, 0.0f}},
        {qe::RectEdge::Left, {0.0f, 0.5f}, {100.0f, 100.0f}, {60.0f, 0.0f}},
        {static_cast<qe::RectEdge>(7), {0.0f, 0.5f}, {100.0f, 100.0f}, {60.0f, 0.0f}},
        {qe::RectEdge::Top, {0.5f, 1.0f}, {100.0f, 100.0f}, {0.0f, -60.0f}},
        {qe::RectEdge::Bottom, {0.5f, 0.0f}, {100.0f, 100.0f}, {0.0f, 60.0f}},
    };
    for (const Case& c : cases)
    {
        // A new child for each case, because placing leaves the other axis as it was and a reused
        // one would carry over the previous edge's anchors.
        qe::RectTransform* placed = Wrap<qe::RectTransform>(MakeRect("Placed", parentNative));
        placed->PlaceAgainstParentEdge(c.edge, 10.0f, 100.0f);
        EXPECT_EQ(placed->get_anchorMin(), c.anchor) << static_cast<int>(c.edge);
        EXPECT_EQ(placed->get_anchorMax(), c.anchor) << static_cast<int>(c.edge);
        EXPECT_EQ(placed->get_sizeDelta(), c.size) << static_cast<int>(c.edge);
        EXPECT_EQ(placed->get_anchoredPosition(), c.position) << static_cast<int>(c.edge);
    }

    // Stretched over 0.2..0.6 of the 200-wide parent: 80 of the width comes
    // from the anchors.
    child->set_anchorMin(qe::Vector2(0.2f, 0.5f));
    child->set_anchorMax(qe::Vector2(0.6f, 0.5f));
    child->SetSizeKeepingAnchors(qe::RectAxis::Horizontal, 120.0f);
    // The delta is what the anchors do not supply: 120 - (0.6 - 0.2) * 200 = 40. The fractions are
    // not exact in binary, so the comparison allows for rounding.
    EXPECT_FLOAT_EQ(child->get_sizeDelta().x, 40.0f);
    EXPECT_FLOAT_EQ(child->get_rect().GetWidth(), 120.0f);
    EXPECT_EQ(child->GetParentRectSize(), qe::Vector2(200.0f, 100.0f));

    // Under a plain transform the parent counts as (0, 0).
    Transform* plain = MakeUINode("Plain", nullptr, false);
    qe::RectTransform* orphan = Wrap<qe::RectTransform>(MakeRect("Orphan", plain));
    // These anchors would cover half of a real parent rect; over a (0, 0) parent they add 0.5 * 0
    // = 0.
    orphan->set_anchorMax(qe::Vector2(1.0f, 1.0f));
    EXPECT_EQ(orphan->GetParentRectSize(), qe::Vector2(0.0f, 0.0f));
    orphan->SetSizeKeepingAnchors(qe::RectAxis::Vertical, 33.0f);
    // The height is 33 - 0 = 33, so the delta equals the requested size. The x of 100 is the
    // default, untouched by a vertical resize.
    EXPECT_EQ(orphan->get_sizeDelta(), qe::Vector2(100.0f, 33.0f));
    EXPECT_EQ(parent->GetParentRectSize(), qe::Vector2(0.0f, 0.0f)) << "no parent";

    // An axis outside 0..1 raises at the first vector access.
    ManagedObject* raised = apitest::RaisedBy([&] { child->SetSizeKeepingAnchors(static_cast<qe::RectAxis>(2), 1.0f); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "IndexOutOfRangeException");
}

TEST_F(ScriptingAPI_RectTransform, CornerOffsetsMoveOneCornerAndKeepTheOther)
{
    MakePair();
    // An off-centre pivot makes the test strict: moving a corner then has to change both the size
    // and the position, in unequal shares per axis.
    child->set_pivot(qe::Vector2(0.25f, 0.75f));
    child->set_sizeDelta(qe::Vector2(40.0f, 20.0f));
    child->set_anchoredPosition(qe::Vector2(10.0f, 0.0f));
    const qe::Rect start = child->get_rect();
    // Taken before any change, in the space of the parent at the origin. With the pivot at (10, 0)
    // the rect runs from (0, -15) to (40, 5), so this is (40, 5).
    const qe::Vector3 startMax = child->TransformPoint(qe::Vector3(start.GetXMax(), start.GetYMax(), 0.0f));
    // The size becomes (40 + 30, 5 + 30) = (70, 35), and the pivot must move to (-30 + 0.25 * 70,
    // -30 + 0.75 * 35) = (-12.5, -3.75) for the far corner to stay.
    child->set_minCornerOffset(qe::Vector2(-30.0f, -30.0f));
    qe::Rect now = child->get_rect();
    // Corners are compared after the transform, since the local rect is relative to a pivot that
    // has itself moved.
    qe::Vector3 min = child->TransformPoint(qe::Vector3(now.GetXMin(), now.GetYMin(), 0.0f));
    qe::Vector3 max = child->TransformPoint(qe::Vector3(now.GetXMax(), now.GetYMax(), 0.0f));
    EXPECT_EQ(min, qe::Vector3(-30.0f, -30.0f, 0.0f)) << "relative to the centre anchor";
    EXPECT_EQ(max, startMax);

    // Now the minimum corner is the fixed one: the size grows to (80, 55) and the pivot goes to
    // (-10, 11.25).
    child->set_maxCornerOffset(qe::Vector2(50.0f, 25.0f));
    now = child->get_rect();
    min = child->TransformPoint(qe::Vector3(now.GetXMin(), now.GetYMin(), 0.0f));
    max = child->TransformPoint(qe::Vector3(now.GetXMax(), now.GetYMax(), 0.0f));
    EXPECT_EQ(max, qe::Vector3(50.0f, 25.0f, 0.0f));
    EXPECT_EQ(min, qe::Vector3(-30.0f, -30.0f, 0.0f));
}

TEST_F(ScriptingAPI_RectTransform, CornerArraysTooShortAreReportedAndLeftAlone)
{
    MakePair();
    childNative->SetParent(parentNative, Transform::kLocalPositionStays);
    // Moves the parent off the origin so that local and world corners differ; with both at the
    // origin a mix-up of the two calls would not show.
    parentNative->SetPosition(Vector3f(100.0f, 50.0f, 0.0f));
    child->set_sizeDelta(qe::Vector2(20.0f, 10.0f));

    // One element more than the four corners, to show that a longer array is accepted and its tail
    // left alone.
    ManagedArrayOf<qe::Vector3>* five = Corners(5, 7.0f);
    child->FillLocalCornerPoints(five);
    // The order is minimum corner, then up the left side, across the top and down the right: (-x,
    // -y), (-x, y), (x, y), (x, -y), at half of 20 by 10.
    EXPECT_EQ(five->Get(0), qe::Vector3(-10.0f, -5.0f, 0.0f));
    EXPECT_EQ(five->Get(1), qe::Vector3(-10.0f, 5.0f, 0.0f));
    EXPECT_EQ(five->Get(2), qe::Vector3(10.0f, 5.0f, 0.0f));
    EXPECT_EQ(five->Get(3), qe::Vector3(10.0f, -5.0f, 0.0f));
    EXPECT_EQ(five->Get(4), qe::Vector3(7.0f, 7.0f, 7.0f)) << "element 4 is not a corner";
    child->FillWorldCornerPoints(five);
    // The local corner plus the parent's position: -10 + 100 = 90 and -5 + 50 = 45.
    EXPECT_EQ(five->Get(0), qe::Vector3(90.0f, 45.0f, 0.0f));
    EXPECT_EQ(five->Get(2), qe::Vector3(110.0f, 55.0f, 0.0f));

    for (const bool world : {false, true})
    {
        ManagedArrayOf<qe::Vector3>* three = Corners(3, 7.0f);
        // A new capture in each pass, so the count below covers only this pass's two calls.
        LogCapture log;
        if (world)
        {
            child->FillWorldCornerPoints(three);
            child->FillWorldCornerPoints(nullptr);
        }
        else
        {
            child->FillLocalCornerPoints(three);
            child->FillLocalCornerPoints(nullptr);
        }
        // One message for the short array and one for null. This is an assertion because the lines
        // below index into the captured messages.
        ASSERT_EQ(log.Size(), 2u) << world;
        EXPECT_EQ(log.Messages()[0], world ? quarnapi::kWorldCornersArrayError : quarnapi::kLocalCornersArrayError);
        EXPECT_EQ(log.Entries()[0].type, LogType_Error);
        // The length is checked before anything is written: even the three corners that would fit
        // are not stored.
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(three->Get(i), qe::Vector3(7.0f, 7.0f, 7.0f)) << world;
    }
}

TEST_F(ScriptingAPI_RectTransform, ScreenRaysMeetTheRectanglePlaneOnlyInFrontOfTheirOrigin)
{
    // Without a camera: from z -100 straight along z.
    const qe::Ray ray = qe::RectTransformUtility::RayFromScreenPoint(nullptr, qe::Vector2(12.0f, 34.0f));
    EXPECT_EQ(ray.GetOrigin(), qe::Vector3(12.0f, 34.0f, -100.0f));
    EXPECT_EQ(ray.GetDirection(), qe::Vector3(0.0f, 0.0f, 1.0f));

    RectTransform* native = MakeRect("Facing");
    native->SetPosition(Vector3f(10.0f, 20.0f, 0.0f));
    qe::RectTransform* rect = Wrap<qe::RectTransform>(native);
    // Started at 9 so that a value written by the call can be told from one that was there
    // already.
    qe::Vector3 world(9.0f, 9.0f, 9.0f);
    qe::Vector2 local(9.0f, 9.0f);
    EXPECT_TRUE(qe::RectTransformUtility::ScreenPointToWorldPointOnRectanglePlane(rect, qe::Vector2(12.0f, 34.0f),
                                                                                  nullptr, world)
                    .IsTrue());
    EXPECT_EQ(world, qe::Vector3(12.0f, 34.0f, 0.0f)) << "hit at t = 100";
    EXPECT_TRUE(
        qe::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, qe::Vector2(12.0f, 34.0f), nullptr, local)
            .IsTrue());
    // The same hit seen from the rect at (10, 20): 12 - 10 = 2 and 34 - 20 = 14.
    EXPECT_EQ(local, qe::Vector2(2.0f, 14.0f));

    // The plane turned to stand along the ray, then behind its origin.
    struct Case
    {
        const char* what;
        Vector3f position;
        Quaternionf rotation;
    };
    // In the first case the plane's normal is x, whose dot product with the ray direction z is 0,
    // so there is no crossing. In the second the plane is crossed at t = -200 - (-100) = -100,
    // which is before the ray starts.
    const Case misses[] = {
        // A third of a turn about (1, 1, 1) takes z to x exactly.
        {"parallel", Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)},
        {"behind", Vector3f(0.0f, 0.0f, -200.0f), Quaternionf::identity()},
    };
    for (const Case& c : misses)
    {
        // Both position and rotation are set in each pass, or the second case would inherit the
        // turn from the first.
        native->SetPosition(c.position);
        native->SetRotation(c.rotation);
        world = qe::Vector3(9.0f, 9.0f, 9.0f);
        local = qe::Vector2(9.0f, 9.0f);
        EXPECT_FALSE(qe::RectTransformUtility::ScreenPointToWorldPointOnRectanglePlane(rect, qe::Vector2(1.0f, 2.0f),
                                                                                       nullptr, world)
                         .IsTrue())
            << c.what;
        // A miss overwrites the output with zeros instead of leaving it alone. Since a hit at the
        // origin gives the same zeros, only the returned flag tells the two apart.
        EXPECT_EQ(world, qe::Vector3(0.0f, 0.0f, 0.0f)) << c.what;
        EXPECT_FALSE(
            qe::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, qe::Vector2(1.0f, 2.0f), nullptr, local)
                .IsTrue())
            << c.what;
        EXPECT_EQ(local, qe::Vector2(0.0f, 0.0f)) << c.what;
    }

    // With a live camera: its own screen ray (orthographic, size 5, at z -10).
    qe::Camera* camera = Wrap<qe::Camera>(MakeOrthoCamera("Eye", 0.0f));
    const qe::Ray cameraRay = qe::RectTransformUtility::RayFromScreenPoint(camera, qe::Vector2(320.0f, 240.0f));
    // Rays of an orthographic camera are parallel, so the direction is the same for any pixel and
    // only the origin moves with it. Pixel x 320 falls on the camera's own x of 0.
    EXPECT_EQ(cameraRay.GetDirection(), qe::Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(cameraRay.GetOrigin().x, 0.0f, 1e-5f);

    // The rect is required although the camera is optional: the null camera passed here is the one
    // accepted in the calls above.
    ManagedObject* raised = apitest::RaisedBy([&] {
        qe::RectTransformUtility::ScreenPointToWorldPointOnRectanglePlane(nullptr, qe::Vector2(0.0f, 0.0f), nullptr, world);
    });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
}

TEST_F(ScriptingAPI_RectTransform, MirroringTakesChildrenWithTheirPositionsAndSwappingExchangesTheAxes)
{
    MakePair();
    RectTransform* grandchildNative = MakeRect("Grandchild", childNative);
    // All three nodes get the same values, and the x and y parts differ everywhere, so a swapped
    // axis or a skipped node shows up.
    for (RectTransform* node : {parentNative, childNative, grandchildNative})
    {
        node->SetAnchorMin(Vector2f(0.1f, 0.2f));
        node->SetAnchorMax(Vector2f(0.3f, 0.6f));
        node->SetPivot(Vector2f(0.25f, 0.75f));
        node->SetAnchoredPosition(Vector2f(7.0f, 9.0f));
        node->SetSizeDelta(Vector2f(11.0f, 13.0f));
    }
    qe::RectTransformUtility::MirrorLayoutOnAxis(parent, qe::RectAxis::Horizontal, Bool::From(true), Bool::From(true));
    // Only the mirrored axis changes: 1 - 0.25 = 0.75 in x, while the y of 0.75 was there from the
    // start.
    EXPECT_EQ(parentNative->GetPivot(), Vector2f(0.75f, 0.75f));
    EXPECT_EQ(parentNative->GetAnchoredPosition(), Vector2f(7.0f, 9.0f)) << "the top keeps its position";
    EXPECT_EQ(parentNative->GetAnchorMin(), Vector2f(0.1f, 0.2f));
    for (RectTransform* node : {childNative, grandchildNative})
    {
        EXPECT_EQ(node->GetPivot(), Vector2f(0.75f, 0.75f));
        EXPECT_EQ(node->GetAnchoredPosition(), Vector2f(-7.0f, 9.0f));
        // The new minimum comes from the old maximum, 1 - 0.3 = 0.7, and the new maximum from the
        // old minimum, 1 - 0.1 = 0.9; mirroring each in place would put the minimum above the
        // maximum.
        EXPECT_EQ(node->GetAnchorMin(), Vector2f(0.7f, 0.2f));
        EXPECT_FLOAT_EQ(node->GetAnchorMax().x, 0.9f);
    }

    // Works on the already mirrored child, so the position (-7, 9) becomes (9, -7) and the minimum
    // anchor (0.7, 0.2) becomes (0.2, 0.7). The pivot has equal parts and looks unchanged.
    qe::RectTransformUtility::SwapLayoutAxes(child, Bool::From(false), Bool::From(false));
    EXPECT_EQ(childNative->GetPivot(), Vector2f(0.75f, 0.75f));
    EXPECT_EQ(childNative->GetSizeDelta(), Vector2f(13.0f, 11.0f));
    EXPECT_EQ(childNative->GetAnchoredPosition(), Vector2f(9.0f, -7.0f));
    EXPECT_EQ(childNative->GetAnchorMin(), Vector2f(0.2f, 0.7f));
    EXPECT_EQ(grandchildNative->GetSizeDelta(), Vector2f(11.0f, 13.0f)) << "not recursive";
    EXPECT_EQ(qe::RectTransformUtility::SwapComponents(qe::Vector2(1.0f, 2.0f)), qe::Vector2(2.0f, 1.0f));

    // Nothing for a destroyed transform.
    RectTransform* goneNative = MakeRect("Gone");
    qe::RectTransform* gone = Wrap<qe::RectTransform>(goneNative);
    DestroyGameObjectHierarchy(goneNative->GetGameObject());
    // There is no result to compare; the check is that these two calls return without raising.
    qe::RectTransformUtility::MirrorLayoutOnAxis(gone, qe::RectAxis::Vertical, Bool::From(false), Bool::From(true));
    qe::RectTransformUtility::SwapLayoutAxes(nullptr, Bool::From(false), Bool::From(true));
}

TEST_F(ScriptingAPI_RectTransform, DrivenPropertyListenersAreToldByNameAndAWrongHandlerTypeChangesNothing)
{
    typedef qe::RectTransform::DrivenPropertiesHandler Handler;
    qe::RectTransform::Statics& statics = mr::StaticsOf<qe::RectTransform, qe::RectTransform::Statics>();
    // The listener field is static and outlives a test, so it is emptied before the first send and
    // again at the end.
    statics.drivenPropertyListeners = nullptr;
    ListenerCalls().clear();
    MakePair();
    ManagedMethod* send = GetCoreManagedClasses().rectTransformSendReapplyDrivenProperties;
    ASSERT_NE(send, nullptr) << "the engine finds the call by name";
    // Builds a new invocation per send, so each starts with no arguments and carries just the
    // child.
    auto sendFromEngine = [&] {
        ScriptingInvocation invocation(send);
        invocation.arguments.AddObject(child);
        invocation.Invoke(nullptr);
    };
    // With no listeners the field is null, and the send has to cope with that rather than raise.
    sendFromEngine();
    EXPECT_TRUE(ListenerCalls().empty()) << "nobody listening";

    Handler* first = mr::DelegateFromStatic<Handler>(&FirstListener);
    Handler* second = mr::DelegateFromStatic<Handler>(&SecondListener);
    qe::RectTransform::add_drivenPropertyListeners(first);
    qe::RectTransform::add_drivenPropertyListeners(second);
    sendFromEngine();
    // Listeners run in the order they were added.
    EXPECT_EQ(ListenerCalls(), (std::vector<std::string>{"first Child", "second"}));

    qe::RectTransform::remove_drivenPropertyListeners(first);
    ListenerCalls().clear();
    sendFromEngine();
    EXPECT_EQ(ListenerCalls(), (std::vector<std::string>{"second"}));

    // A result that is not a handler (another delegate type added to no
    // listeners): refused, naming both types, the field as it was.
    qe::RectTransform::remove_drivenPropertyListeners(second);
    // The wrong handler must meet an empty list: combining with null gives back the added delegate
    // itself, and that is the result whose type gets refused.
    ASSERT_EQ(statics.drivenPropertyListeners, nullptr);
    // The cast only satisfies the C++ signature. The managed object keeps its own class, which is
    // what the check at run time sees.
    Handler* wrong = reinterpret_cast<Handler*>(mr::DelegateFromStatic<qe::CameraCallback>(&CameraListener));
    ManagedObject* raised = apitest::RaisedBy([&] { qe::RectTransform::add_drivenPropertyListeners(wrong); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "InvalidCastException");
    EXPECT_NE(apitest::MessageOf(raised).find("CameraCallback"), std::string::npos) << apitest::MessageOf(raised);
    EXPECT_NE(apitest::MessageOf(raised).find("RectTransform/DrivenPropertiesHandler"), std::string::npos)
        << apitest::MessageOf(raised);
    // The field is stored only after the type check has passed, so a refused add leaves no trace.
    EXPECT_EQ(statics.drivenPropertyListeners, nullptr);
    statics.drivenPropertyListeners = nullptr;
}

TEST_F(ScriptingAPI_RectTransform, TheTransformsCallsRefuseAMissingTargetAndTheUtilitysNeverRaise)
{
    MakePair();
    // Destroys the native side only; the wrapper in child stays and is the missing target for the
    // calls below.
    DestroyGameObjectHierarchy(childNative->GetGameObject());
    ManagedObject* raised = apitest::RaisedBy([&] { child->get_rect(); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
    raised = apitest::RaisedBy([&] { child->set_pivot(qe::Vector2(0.0f, 0.0f)); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");

    EXPECT_FALSE(qe::RectTransformUtility::RectangleContainsScreenPoint(child, qe::Vector2(0.0f, 0.0f), nullptr).IsTrue());
    EXPECT_FALSE(qe::RectTransformUtility::RectangleContainsScreenPoint(nullptr, qe::Vector2(0.0f, 0.0f), nullptr).IsTrue());
    EXPECT_EQ(qe::RectTransformUtility::PixelAdjustRect(child, nullptr), qe::Rect(0.0f, 0.0f, 0.0f, 0.0f));
    // Without a transform and a canvas there is no pixel grid to adjust to, so the point comes
    // back with its fractions.
    EXPECT_EQ(qe::RectTransformUtility::PixelAdjustPoint(qe::Vector2(1.5f, 2.25f), nullptr, nullptr),
              qe::Vector2(1.5f, 2.25f));
    EXPECT_EQ(qe::RectTransformUtility::PixelAdjustRect(parent, nullptr), qe::Rect(-100.0f, -50.0f, 200.0f, 100.0f));
    // The overlay test reaches the canvas layer: the parent covers
    // (-100, -50)..(100, 50).
    EXPECT_TRUE(qe::RectTransformUtility::RectangleContainsScreenPoint(parent, qe::Vector2(100.0f, 0.0f), nullptr).IsTrue());
    // The right edge at x = 100 still counts as inside, as the line above shows; one unit further
    // does not.
    EXPECT_FALSE(qe::RectTransformUtility::RectangleContainsScreenPoint(parent, qe::Vector2(101.0f, 0.0f), nullptr).IsTrue());
}
