// The rect transform's screen-point test and pixel snapping on hierarchies
// built in code: the overlay rule with its edges, the camera's triangles,
// the snapping examples at scale factor 2, an ancestor at a fractional
// pixel, and the cases that leave a point or a rectangle as it is.
#include "Runtime/UI/RectTransformUtility.h"

#include <gtest/gtest.h>

#include "Runtime/UI/Testing/CanvasTestSupport.h"

namespace
{
using UI::RectTransformUtility::PixelAdjustPoint;
using UI::RectTransformUtility::PixelAdjustRect;
using UI::RectTransformUtility::RectangleContainsScreenPoint;

class UI_RectTransformUtility : public canvastest::CanvasTest
{
protected:
    // An overlay canvas over the 640 x 480 screen at the scale factor, and an
    // element at its centre.
    void MakeOverlay(float scale)
    {
        canvasNode = static_cast<RectTransform*>(MakeNode("Canvas"));
        canvas = AddCanvas(*canvasNode);
        canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
        canvas->SetScaleFactor(scale);
        element = static_cast<RectTransform*>(MakeNode("Element", canvasNode));
    }

    RectTransform* canvasNode = nullptr;
    UI::Canvas* canvas = nullptr;
    RectTransform* element = nullptr;
};
}  // namespace

TEST_F(UI_RectTransformUtility, WithoutACameraThePointIsTestedAgainstTheCornersPolygonEdgesIncluded)
{
    // 100 x 50 about (200, 100): x 150..250, y 75..125.
    RectTransform* rect = static_cast<RectTransform*>(MakeNode("Rect"));
    rect->SetSizeDelta(Vector2f(100.0f, 50.0f));
    rect->SetPosition(Vector3f(200.0f, 100.0f, 0.0f));
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    const Case cases[] = {
        {{200.0f, 100.0f}, true},  {{150.0f, 100.0f}, true}, {{250.0f, 125.0f}, true}, {{200.0f, 75.0f}, true},
        {{149.99f, 100.0f}, false}, {{200.0f, 125.01f}, false}, {{0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectangleContainsScreenPoint(rect, c.point, nullptr), c.inside) << c.point.x << ", " << c.point.y;

    // Turned by 45 degrees about z: the corner region of the upright box is
    // outside, the middle of an edge of the diamond is inside.
    rect->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 0.78539819f));
    EXPECT_FALSE(RectangleContainsScreenPoint(rect, Vector2f(248.0f, 123.0f), nullptr));
    EXPECT_TRUE(RectangleContainsScreenPoint(rect, Vector2f(200.0f, 135.0f), nullptr));
    EXPECT_FALSE(RectangleContainsScreenPoint(nullptr, Vector2f(200.0f, 100.0f), nullptr));
}

TEST_F(UI_RectTransformUtility, WithACameraItsRayMustMeetOneOfTheRectanglesTwoTriangles)
{
    // Orthographic, 5 units above and below the middle of the 640 x 480
    // screen, at z = -10 looking along +z: 48 pixels a unit.
    Camera* camera = MakeCamera("Eye");
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    TransformOf(*camera).SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    RectTransform* rect = static_cast<RectTransform*>(MakeNode("World"));
    rect->SetSizeDelta(Vector2f(2.0f, 1.0f));
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    // x -1..1 is 272..368, y -0.5..0.5 is 216..264; the first triangle
    // holds the upper left half, the second the lower right.
    const Case cases[] = {{{320.0f, 240.0f}, true}, {{280.0f, 260.0f}, true}, {{360.0f, 220.0f}, true},
                          {{370.0f, 240.0f}, false}, {{320.0f, 270.0f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(RectangleContainsScreenPoint(rect, c.point, camera), c.inside) << c.point.x << ", " << c.point.y;

    // Turned to stand along the ray: both triangles are edge-on.
    rect->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
    EXPECT_FALSE(RectangleContainsScreenPoint(rect, Vector2f(320.0f, 240.0f), camera));
    // Behind the camera.
    rect->SetRotation(Quaternionf::identity());
    rect->SetPosition(Vector3f(0.0f, 0.0f, -20.0f));
    EXPECT_FALSE(RectangleContainsScreenPoint(rect, Vector2f(320.0f, 240.0f), camera));
}

TEST_F(UI_RectTransformUtility, PointsSnapToTheCanvasPixelsAtItsScaleFactor)
{
    MakeOverlay(2.0f);
    struct Case
    {
        Vector2f point;
        Vector2f snapped;
    };
    // Canvas units are half pixels: 10.3 is 20.6 pixels, 10.1 is 20.2.
    const Case cases[] = {
        {{10.3f, 0.0f}, {10.5f, 0.0f}},
        {{10.1f, 0.0f}, {10.0f, 0.0f}},
        {{-3.3f, 7.76f}, {-3.5f, 8.0f}},
        {{0.25f, 0.24f}, {0.5f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const Vector2f snapped = PixelAdjustPoint(c.point, element, canvas);
        EXPECT_FLOAT_EQ(snapped.x, c.snapped.x) << c.point.x;
        EXPECT_FLOAT_EQ(snapped.y, c.snapped.y) << c.point.y;
    }

    // Left as they are: no element, no canvas, a world canvas.
    const Vector2f point(10.3f, 0.1f);
    EXPECT_EQ(PixelAdjustPoint(point, nullptr, canvas), point);
    EXPECT_EQ(PixelAdjustPoint(point, element, nullptr), point);
    canvas->SetRenderMode(UI::kRenderModeWorldPlane);
    EXPECT_EQ(PixelAdjustPoint(point, element, canvas), point);
}

TEST_F(UI_RectTransformUtility, AnAncestorAtAFractionalPixelIsCorrectedBeforeSnapping)
{
    MakeOverlay(1.0f);
    // The element's parent stands at x 3.5: the correction takes it down to
    // 3 (floor(3.5 + 0.4999)), where plain rounding of the sum would go up
    // to 4.
    RectTransform* parent = static_cast<RectTransform*>(MakeNode("Parent", canvasNode));
    parent->SetAnchoredPosition(Vector2f(3.5f, 0.0f));
    element->SetParent(parent, Transform::kLocalPositionStays);
    element->SetAnchoredPosition(Vector2f(0.0f, 0.0f));
    EXPECT_EQ(UI::RectTransformUtility::PixelSnapOffset(*element, canvasNode, 1.0f), Vector3f(-0.5f, 0.0f, 0.0f));
    const Vector2f snapped = PixelAdjustPoint(Vector2f(0.0f, 0.0f), element, canvas);
    EXPECT_FLOAT_EQ(snapped.x, -0.5f) << "at canvas x 3";
    EXPECT_FLOAT_EQ(snapped.y, 0.0f);
    // Stopping at the root when the stop is not an ancestor.
    EXPECT_EQ(UI::RectTransformUtility::PixelSnapOffset(*element, nullptr, 1.0f).x, -0.5f);
}

TEST_F(UI_RectTransformUtility, ASingularElementGivesZeroAndRectanglesSnapTheirEdgeMidpoints)
{
    MakeOverlay(2.0f);
    // A flattened element cannot be mapped back from the canvas.
    element->SetLocalScale(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(PixelAdjustPoint(Vector2f(10.3f, 4.0f), element, canvas), Vector2f(0.0f, 0.0f));
    element->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));

    // 20.2 x 10.2 about canvas (0.3, 0.1): the left edge goes from canvas x
    // -9.8 to -10, the right from 10.4 to 10.5, the bottom from -5 stays,
    // the top from 5.2 to 5.
    element->SetSizeDelta(Vector2f(20.2f, 10.2f));
    element->SetAnchoredPosition(Vector2f(0.3f, 0.1f));
    const Rectf snapped = PixelAdjustRect(element, canvas);
    EXPECT_NEAR(snapped.x, -10.3f, 1e-5f);
    EXPECT_NEAR(snapped.y, -5.1f, 1e-5f);
    EXPECT_NEAR(snapped.width, 20.5f, 1e-5f);
    EXPECT_NEAR(snapped.height, 10.0f, 1e-5f);

    EXPECT_EQ(PixelAdjustRect(nullptr, canvas), (Rectf{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(PixelAdjustRect(element, nullptr), element->GetRect());
    canvas->SetRenderMode(UI::kRenderModeWorldPlane);
    EXPECT_EQ(PixelAdjustRect(element, canvas), element->GetRect());
}

TEST_F(UI_RectTransformUtility, TheDistanceToAQuadIsZeroInsideAndToTheNearestEdgeOutside)
{
    const Vector3f q0(0.0f, 0.0f, 5.0f), q1(0.0f, 2.0f, 5.0f), q2(4.0f, 2.0f, 5.0f), q3(4.0f, 0.0f, 5.0f);
    EXPECT_EQ(UI::RectTransformUtility::PointDistanceToQuad(q0, q1, q2, q3, Vector2f(1.0f, 1.0f)), 0.0f);
    EXPECT_EQ(UI::RectTransformUtility::PointDistanceToQuad(q0, q1, q2, q3, Vector2f(4.0f, 1.0f)), 0.0f);
    EXPECT_FLOAT_EQ(UI::RectTransformUtility::PointDistanceToQuad(q0, q1, q2, q3, Vector2f(6.0f, 1.0f)), 2.0f);
    EXPECT_FLOAT_EQ(UI::RectTransformUtility::PointDistanceToQuad(q0, q1, q2, q3, Vector2f(7.0f, 6.0f)), 5.0f)
        << "to the corner (4, 2), z ignored";
    // A degenerate quad (all corners one point).
    EXPECT_FLOAT_EQ(UI::RectTransformUtility::PointDistanceToQuad(q0, q0, q0, q0, Vector2f(3.0f, 4.0f)), 5.0f);
}
