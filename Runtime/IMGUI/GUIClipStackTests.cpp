// The clip stack without a device: local mouse coordinates and deltas
// through pushes, pops and the GUI matrix, the visible rectangle, the
// balance errors and the clip-texture matrix.
#include "Runtime/IMGUI/GUIClipStack.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/IMGUI/GUIClipTexture.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"

namespace
{
using imguitest::MakeEvent;

// Used in Push for no scroll and no render offset, and in the checks as the local origin.
const Vector2f kZero(0.0f, 0.0f);

// Compares field by field, so a failure names the component that is off, and allows the few units
// of rounding that EXPECT_FLOAT_EQ accepts.
void ExpectRect(const Rectf& actual, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

// Follows one mouse position down two nested clips and back up; each Push and Pop rewrites the
// event in place, so the checks read the event itself.
TEST(IMGUI_GUIClipStack, PushesMakeTheMouseLocalAndPopsAndEndGiveItBack)
{
    GUIClipStack stack;
    InputEventRecord event = MakeEvent(InputEventRecord::kMouseDown, 100.0f, 50.0f);
    stack.Begin(event);
    EXPECT_EQ(event.mousePosition, Vector2f(100.0f, 50.0f));
    EXPECT_TRUE(stack.IsMouseInside());

    stack.Push(event, Rectf{10.0f, 20.0f, 200.0f, 100.0f}, kZero, kZero, false);
    // The clip's origin is subtracted: 100 - 10 and 50 - 20.
    EXPECT_EQ(event.mousePosition, Vector2f(90.0f, 30.0f));
    // The visible rectangle is in local coordinates, so it starts at 0, 0 and not at the clip's
    // 10, 20.
    ExpectRect(stack.GetVisibleRect(), 0.0f, 0.0f, 200.0f, 100.0f);
    EXPECT_TRUE(stack.IsMouseInside());

    // A nested clip is relative to its parent's local coordinates.
    stack.Push(event, Rectf{50.0f, 5.0f, 20.0f, 20.0f}, kZero, kZero, false);
    // Taken from the parent's local position: 90 - 50 and 30 - 5.
    EXPECT_EQ(event.mousePosition, Vector2f(40.0f, 25.0f));
    // The entry itself stays absolute: 10 + 50 and 20 + 5.
    ExpectRect(stack.GetTopEntry()->rect, 60.0f, 25.0f, 20.0f, 20.0f);
    // Local (40, 25) lies outside the 20 x 20 clip, although it is still inside the parent.
    EXPECT_FALSE(stack.IsMouseInside());

    stack.Pop(event);
    EXPECT_EQ(event.mousePosition, Vector2f(90.0f, 30.0f));
    stack.Pop(event);
    EXPECT_EQ(event.mousePosition, Vector2f(100.0f, 50.0f));
    imguitest::LogCapture log;
    stack.End(event);
    // With both pushes popped, only the root is left for End, which is the balanced case and logs
    // nothing.
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(stack.GetCount(), 0u);
    // End removed the root too, and without an entry ToLocal gives zero whatever the point.
    EXPECT_EQ(stack.ToLocal(Vector2f(5.0f, 5.0f)), kZero);
}

// A child reaching past its parent's left or top edge loses that part and gets the lost amount as
// negative scroll. For "left of the parent", 10 - 30 = -20 is cut to 10, so the width drops from
// 100 to 70 and the scroll is -30. Cuts at the right or bottom only shrink the size, which stops
// at 0 and never turns negative.
TEST(IMGUI_GUIClipStack, ParentsCutTheirChildrenAndTheScrollOffsetKeepsTheContentInPlace)
{
    struct Case
    {
        const char* name;
        Rectf push;
        Rectf entry;      // absolute, after the cut
        Vector2f scroll;  // after the cut
    };
    // The parent is (10, 20, 200, 100) with no scroll.
    const Case cases[] = {
        {"inside", {5.0f, 5.0f, 50.0f, 40.0f}, {15.0f, 25.0f, 50.0f, 40.0f}, {0.0f, 0.0f}},
        {"left of the parent", {-30.0f, 10.0f, 100.0f, 50.0f}, {10.0f, 30.0f, 70.0f, 50.0f}, {-30.0f, 0.0f}},
        {"above the parent", {10.0f, -15.0f, 50.0f, 40.0f}, {20.0f, 20.0f, 50.0f, 25.0f}, {0.0f, -15.0f}},
        {"past the right edge", {180.0f, 0.0f, 50.0f, 10.0f}, {190.0f, 20.0f, 20.0f, 10.0f}, {0.0f, 0.0f}},
        {"right of the parent", {300.0f, 0.0f, 50.0f, 50.0f}, {310.0f, 20.0f, 0.0f, 50.0f}, {0.0f, 0.0f}},
        {"below the parent", {0.0f, 150.0f, 50.0f, 50.0f}, {10.0f, 170.0f, 50.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipStack stack;
        InputEventRecord event = MakeEvent(InputEventRecord::kMouseMove, 100.0f, 50.0f);
        stack.Begin(event);
        stack.Push(event, Rectf{10.0f, 20.0f, 200.0f, 100.0f}, kZero, kZero, false);
        stack.Push(event, c.push, kZero, kZero, false);
        const GUIClipEntry& top = *stack.GetTopEntry();
        ExpectRect(top.rect, c.entry.x, c.entry.y, c.entry.width, c.entry.height);
        EXPECT_EQ(top.scrollOffset, c.scroll);
        // The visible part starts at the negated scroll: in the "left of the parent" case the
        // first 30 units are hidden, so it runs from x = 30 for 70 units.
        ExpectRect(stack.GetVisibleRect(), -c.scroll.x, -c.scroll.y, c.entry.width, c.entry.height);
        // The pushed rectangle's own origin is local (0, 0) wherever the cut
        // put the entry.
        const Vector2f origin(10.0f + c.push.x, 20.0f + c.push.y);
        // Local is absolute minus entry origin minus scroll. For "left of the parent", x gives -20
        // - 10 + 30 = 0.
        EXPECT_EQ(stack.ToLocal(origin), kZero);
    }
}

// A drag's delta is a distance on the display and scales with the matrix; a wheel's delta is an
// amount to scroll, so it has to come through unchanged.
TEST(IMGUI_GUIClipStack, DeltasFollowTheClipExceptTheScrollWheelAmount)
{
    GUIClipStack stack;
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2.0f, 2.0f, 1.0f));

    InputEventRecord drag = MakeEvent(InputEventRecord::kMouseDrag, 100.0f, 50.0f);
    drag.delta = Vector2f(4.0f, -2.0f);
    stack.Begin(drag);
    stack.SetMatrix(drag, doubled);
    // SetMatrix updates the event at once, without a Push: the inverse of a scale by 2 halves both
    // position and delta.
    EXPECT_EQ(drag.mousePosition, Vector2f(50.0f, 25.0f));
    EXPECT_EQ(drag.delta, Vector2f(2.0f, -1.0f));
    stack.End(drag);
    // End undoes the matrix as well as the clips, so the caller gets the display values back.
    EXPECT_EQ(drag.mousePosition, Vector2f(100.0f, 50.0f));
    EXPECT_EQ(drag.delta, Vector2f(4.0f, -2.0f));

    InputEventRecord wheel = MakeEvent(InputEventRecord::kScrollWheel, 100.0f, 50.0f);
    wheel.delta = Vector2f(0.0f, 3.0f);
    stack.Begin(wheel);
    stack.SetMatrix(wheel, doubled);
    stack.Push(wheel, Rectf{10.0f, 20.0f, 200.0f, 100.0f}, kZero, kZero, false);
    // Neither the matrix nor the clip may touch the wheel amount, and the checks after Pop and End
    // make sure that no step back scales it either.
    EXPECT_EQ(wheel.delta, Vector2f(0.0f, 3.0f));
    stack.Pop(wheel);
    EXPECT_EQ(wheel.delta, Vector2f(0.0f, 3.0f));
    stack.End(wheel);
    EXPECT_EQ(wheel.delta, Vector2f(0.0f, 3.0f));
}

TEST(IMGUI_GUIClipStack, AMatrixThatCannotBeInvertedIsRefusedAndTheOldOneKept)
{
    GUIClipStack stack;
    InputEventRecord event = MakeEvent(InputEventRecord::kMouseDown, 40.0f, 40.0f);
    stack.Begin(event);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    stack.SetMatrix(event, moved);
    EXPECT_EQ(event.mousePosition, Vector2f(30.0f, 40.0f));

    Matrix4x4f flat;
    // A zero scale on Z alone makes the whole 4 x 4 matrix singular, even though X and Y could
    // still be inverted.
    flat.SetScale(Vector3f(1.0f, 1.0f, 0.0f));
    imguitest::LogCapture log;
    stack.SetMatrix(event, flat);
    // The text is matched as it stands, so a change to the message has to be made here too.
    EXPECT_EQ(log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                        "scale by 0 on Z-axis?"),
              1u);
    // Row 0, column 3 holds the X translation. The matrix and its inverse must be kept as a pair,
    // 10 and -10, or later conversions would disagree.
    EXPECT_EQ(stack.GetMatrix().Get(0, 3), 10.0f);
    EXPECT_EQ(stack.GetInverseMatrix().Get(0, 3), -10.0f);
    EXPECT_EQ(event.mousePosition, Vector2f(30.0f, 40.0f));
}

TEST(IMGUI_GUIClipStack, UnbalancedPushesAndPopsAreReportedAndEndStillRestoresTheEvent)
{
    const char* const kPushingMore =
        "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    const char* const kPoppingMore =
        "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)";
    imguitest::LogCapture log;
    GUIClipStack stack;
    InputEventRecord event = MakeEvent(InputEventRecord::kMouseDrag, 100.0f, 50.0f);
    event.delta = Vector2f(1.0f, 1.0f);

    // There is no root entry before Begin, so the push is refused and the event keeps its
    // position.
    stack.Push(event, Rectf{0.0f, 0.0f, 10.0f, 10.0f}, kZero, kZero, false);
    EXPECT_EQ(log.Count("GUIClip pushing empty stack not allowed."), 1u);
    EXPECT_EQ(event.mousePosition, Vector2f(100.0f, 50.0f));

    stack.Begin(event);
    stack.Pop(event);
    EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1u);
    EXPECT_EQ(stack.GetCount(), 1u) << "the root is never popped";
    // Take empties the capture, so that the counts below start from zero.
    log.Take();

    // Three pushes and two pops leave one clip above the root, with the mouse at (95, 45), when
    // End runs.
    for (int i = 0; i < 3; ++i)
        stack.Push(event, Rectf{5.0f, 5.0f, 50.0f, 50.0f}, kZero, kZero, false);
    stack.Pop(event);
    stack.Pop(event);
    EXPECT_NE(event.mousePosition, Vector2f(100.0f, 50.0f));
    stack.End(event);
    EXPECT_EQ(log.Count(kPushingMore), 1u);
    // Both balance messages begin with "GUI Error", so a count of 1 shows that the other one was
    // not logged as well.
    EXPECT_EQ(log.Count("GUI Error"), 1u);
    EXPECT_EQ(event.mousePosition, Vector2f(100.0f, 50.0f));
    EXPECT_EQ(event.delta, Vector2f(1.0f, 1.0f));
    log.Take();

    // The next Begin starts afresh.
    stack.Begin(event);
    EXPECT_EQ(stack.GetCount(), 1u);
    stack.End(event);
    EXPECT_EQ(log.Take(), "");
    // The End above already emptied the stack, so this one finds no root and reports the opposite
    // imbalance.
    stack.End(event);
    EXPECT_EQ(log.Count(kPoppingMore), 1u);

    // Ignore and used events are not checked.
    log.Take();
    for (int32_t type : {int32_t(InputEventRecord::kIgnore), int32_t(InputEventRecord::kUsed)})
    {
        InputEventRecord quiet = MakeEvent(type, 100.0f, 50.0f);
        stack.Begin(quiet);
        stack.Push(quiet, Rectf{5.0f, 5.0f, 50.0f, 50.0f}, kZero, kZero, false);
        // This End meets a clip that was never popped, and the one after Reset has no Begin before
        // it; neither may log for these event types.
        stack.End(quiet);
        stack.Reset();
        stack.End(quiet);
    }
    EXPECT_EQ(log.Take(), "");
}

TEST(IMGUI_GUIClipStack, AnOffsetResetCancelsTheMatrixTranslation)
{
    GUIClipStack stack;
    InputEventRecord event = MakeEvent(InputEventRecord::kMouseDown, 60.0f, 60.0f);
    stack.Begin(event);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(20.0f, 30.0f, 0.0f));
    stack.SetMatrix(event, moved);
    // The last argument asks for the offset reset: the zero scroll passed in is replaced by one
    // derived from the matrix translation.
    stack.Push(event, Rectf{0.0f, 0.0f, 100.0f, 100.0f}, kZero, Vector2f(1.0f, 2.0f), true);
    const GUIClipEntry& top = *stack.GetTopEntry();
    // Scale 1: the scroll becomes the translation (to within the 1e-6 the
    // division keeps off zero).
    EXPECT_NEAR(top.scrollOffset.x, 20.0f, 1e-3f);
    EXPECT_NEAR(top.scrollOffset.y, 30.0f, 1e-3f);
    // The render offset adds up the entry's position, its scroll and the offset given to Push,
    // here (1, 2).
    EXPECT_NEAR(top.renderOffset.x, top.rect.x + top.scrollOffset.x + 1.0f, 1e-3f);
    EXPECT_NEAR(top.renderOffset.y, top.rect.y + top.scrollOffset.y + 2.0f, 1e-3f);
}

TEST(IMGUI_GUIClipTexture, TheMatrixPutsTheRectangleOnTheTexturesOpaqueInsideAndHidesEmptyOnes)
{
    const Matrix4x4f m = ComputeGUIClipTextureMatrix(Rectf{10.0f, 20.0f, 100.0f, 50.0f});
    // On X the scale is 0.875 / 100 = 0.00875 and the offset 0.0625 - 0.0875 = -0.025, so 10 maps
    // to 0.0625 and 110 to 0.9375.
    const Vector4f low = m.MultiplyVector4(Vector4f(10.0f, 20.0f, 0.0f, 1.0f));
    const Vector4f high = m.MultiplyVector4(Vector4f(110.0f, 70.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(low.x, 0.0625f);
    EXPECT_FLOAT_EQ(low.y, 0.0625f);
    EXPECT_FLOAT_EQ(high.x, 0.9375f);
    EXPECT_FLOAT_EQ(high.y, 0.9375f);
    EXPECT_EQ(low.z, 1.0f);
    EXPECT_EQ(low.w, 1.0f);

    for (const Rectf& empty : {Rectf{0.0f, 0.0f, 0.0f, 50.0f}, Rectf{5.0f, 5.0f, 10.0f, 0.0f}, Rectf{0, 0, -3.0f, 4.0f}})
    {
        const Matrix4x4f hidden = ComputeGUIClipTextureMatrix(empty);
        // The origin would expose infinity times 0, and the far point any scale left in the
        // matrix.
        for (const Vector4f& p : {Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(1e6f, -1e6f, 0.0f, 1.0f)})
        {
            const Vector4f t = hidden.MultiplyVector4(p);
            EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y));
            EXPECT_LT(t.x, 0.0f);
            EXPECT_LT(t.y, 0.0f);
        }
    }
}
}  // namespace
