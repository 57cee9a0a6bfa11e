// Canvas hierarchies built in code and run through one frame of the canvas
// module: which canvases are roots and in what order, what each canvas
// collects (renderers, pop records, placeholders of nested canvases), the
// drawing depths, render orders and alphas; and how roots in the two screen
// modes fit the screen or their camera.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/UI/Testing/CanvasTestSupport.h"

using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
class UI_CanvasHierarchy : public canvastest::CanvasTest
{
};

// One node of a hierarchy. Parts, in the order they are added:
//   C canvas            O canvas that overrides sorting   D disabled canvas
//   V overlay mode      K camera plane (the case's camera, plane distance)
//   R renderer          P renderer with a pop instruction
//   G canvas group of alpha 0.5
struct NodeSpec
{
    const char* name;
    // Null for a top node. Otherwise the name of a node listed earlier, since the tree is built in
    // list order.
    const char* parent;
    // V and K act on the canvas added last, so they must follow a canvas letter, as in "CV".
    const char* parts;
    int order;
    float plane;
};

// One hierarchy and what a single frame must make of it. The lists are joined into one string each
// before comparison, so order counts as much as content.
struct HierarchyCase
{
    const char* title;
    std::vector<NodeSpec> nodes;
    // Root canvases in list order.
    std::vector<std::string> roots;
    // "canvas: record record ..." for every canvas, in node order.
    std::vector<std::string> records;
    // "renderer=depth" for every renderer, in node order.
    std::vector<std::string> depths;
    // "canvas=render order/alpha" for every canvas, in node order.
    std::vector<std::string> canvases;
    // "renderer=inherited alpha of its main record", for every collected
    // renderer.
    std::vector<std::string> recordAlphas;
};

std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// Positions set through a rect transform come back through its layout, to
// within a few units in the last place.
void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

std::string Number(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}
}  // namespace

TEST_F(UI_CanvasHierarchy, RootsCollectionDepthsRenderOrderAndAlphaFollowTheHierarchy)
{
    // Record notation: a bare name is a renderer, [N] the placeholder of nested canvas N, /A the
    // pop record of A. Depths run through placeholders: in the first case A takes 0, B inside N
    // takes 1 and E takes 2. A pop record uses up a depth as well: with A=0, B=1 and F=2 it takes
    // 3, so E gets 4. An overriding canvas counts from 0 again, and a renderer that is not
    // collected shows -1.
    const HierarchyCase cases[] = {
        {"nested canvas: its renderers are drawn at its placeholder",
         {{"Root", nullptr, "C", 0, 0}, {"A", "Root", "R", 0, 0}, {"N", "A", "C", 0, 0}, {"B", "N", "R", 0, 0},
          {"E", "Root", "R", 0, 0}},
         {"Root"},
         {"Root: A [N] E", "N: B"},
         {"A=0", "B=1", "E=2"},
         {"Root=0/1", "N=1/1"},
         {"A=1", "B=1", "E=1"}},
        {"override sorting: listed and collected as a root, no placeholder",
         {{"Root", nullptr, "C", 0, 0}, {"A", "Root", "R", 0, 0}, {"O", "Root", "O", 3, 0}, {"B", "O", "R", 0, 0},
          {"E", "Root", "R", 0, 0}},
         {"Root", "O"},
         {"Root: A E", "O: B"},
         {"A=0", "B=0", "E=1"},
         {"Root=0/1", "O=1/1"},
         {"A=1", "B=1", "E=1"}},
        {"a disabled canvas between: the nested canvas finds the root, the disabled one's renderers are left out",
         {{"Root", nullptr, "C", 0, 0}, {"D", "Root", "D", 0, 0}, {"A", "D", "R", 0, 0}, {"N", "D", "C", 0, 0},
          {"B", "N", "R", 0, 0}},
         {"Root"},
         {"Root: [N]", "D:", "N: B"},
         {"A=-1", "B=0"},
         {"Root=0/1", "D=1/1", "N=1/1"},
         {"B=1"}},
        {"pop instructions: the pop record follows everything below its renderer",
         {{"Root", nullptr, "C", 0, 0}, {"A", "Root", "P", 0, 0}, {"B", "A", "R", 0, 0}, {"N", "A", "C", 0, 0},
          {"F", "N", "R", 0, 0}, {"E", "Root", "R", 0, 0}},
         {"Root"},
         {"Root: A B [N] /A E", "N: F"},
         {"A=0", "B=1", "F=2", "E=4"},
         {"Root=0/1", "N=1/1"},
         {"A=1", "B=1", "F=1", "E=1"}},
        {"canvas groups between: each canvas level multiplies its own groups",
         {{"Root", nullptr, "CG", 0, 0}, {"Panel", "Root", "G", 0, 0}, {"N", "Panel", "C", 0, 0},
          {"B", "N", "RG", 0, 0}, {"E", "Panel", "R", 0, 0}},
         {"Root"},
         {"Root: [N] E", "N: B"},
         {"B=0", "E=1"},
         {"Root=0/0.5", "N=1/0.25"},
         {"B=0.5", "E=0.5"}},
        // Runtime objects get ever lower instance IDs: among equals the later
        // canvas sorts first.
        {"root order: mode, then the farther plane or the smaller order, then the instance ID",
         {{"World", nullptr, "C", 0, 0}, {"Over5", nullptr, "CV", 5, 0}, {"Near", nullptr, "CK", 0, 10},
          {"Over1", nullptr, "CV", 1, 0}, {"Far", nullptr, "CK", 0, 50}, {"Over5b", nullptr, "CV", 5, 0}},
         {"Over1", "Over5b", "Over5", "Far", "Near", "World"},
         {"World:", "Over5:", "Near:", "Over1:", "Far:", "Over5b:"},
         {},
         {"World=5/1", "Over5=2/1", "Near=4/1", "Over1=0/1", "Far=3/1", "Over5b=1/1"},
         {}},
    };
    for (const HierarchyCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        Camera* camera = nullptr;
        std::map<std::string, Transform*> nodes;
        std::vector<Canvas*> canvases;
        std::vector<CanvasRenderer*> renderers;
        std::vector<GameObject*> tops;
        for (const NodeSpec& spec : c.nodes)
        {
            Transform* node = MakeNode(spec.name, spec.parent != nullptr ? nodes[spec.parent] : nullptr);
            nodes[spec.name] = node;
            if (spec.parent == nullptr)
                tops.push_back(&node->GetGameObject());
            for (const char* part = spec.parts; *part != '\0'; ++part)
            {
                switch (*part)
                {
                    case 'C':
                    case 'O':
                    case 'D':
                    {
                        Canvas* canvas = AddCanvas(*node);
                        canvases.push_back(canvas);
                        if (*part == 'O')
                            canvas->SetOverrideSorting(true);
                        if (*part == 'D')
                            canvas->SetEnabled(false);
                        canvas->SetSortingOrder(spec.order);
                        break;
                    }
                    case 'V':
                        canvases.back()->SetRenderMode(UI::kRenderModeScreenOverlay);
                        break;
                    case 'K':
                        if (camera == nullptr)
                            camera = MakeCamera("Camera");
                        canvases.back()->SetCamera(camera->GetInstanceID());
                        canvases.back()->SetRenderMode(UI::kRenderModeCameraPlane);
                        canvases.back()->SetPlaneDistance(spec.plane);
                        break;
                    case 'R':
                    case 'P':
                        renderers.push_back(AddRenderer(*node));
                        renderers.back()->SetHasPopInstruction(*part == 'P');
                        break;
                    case 'G':
                        AddGroup(*node, 0.5f);
                        break;
                }
            }
        }
        RunCanvasFrame();

        // Overlay canvases come first by rising order, then camera planes from far to near, then
        // world ones: Over1, Over5b, Over5, Far (50), Near (10), World. The render orders checked
        // below count along this list from 0 to 5.
        EXPECT_EQ(Join(RootNames()), Join(c.roots));
        std::vector<std::string> records, depths, canvasValues, recordAlphas;
        for (Canvas* canvas : canvases)
        {
            const std::string names = Join(RecordNames(*canvas, renderers, canvases));
            // A canvas with no records gives "D:" without a trailing space, as in the tables.
            records.push_back(NameOf(*canvas) + ":" + (names.empty() ? "" : " " + names));
            // The canvas alpha takes in the canvases above: in the group case Root has 0.5 from
            // its own group, and N has 0.5 for Panel times that 0.5, so 0.25.
            canvasValues.push_back(NameOf(*canvas) + "=" + std::to_string(canvas->GetRenderOrder()) + "/" +
                                   Number(canvas->GetCanvasAlpha()));
        }
        for (CanvasRenderer* renderer : renderers)
        {
            depths.push_back(NameOf(*renderer) + "=" + std::to_string(renderer->GetAbsoluteDepth()));
            // An uncollected renderer has no record to read, so it is missing from the list; the
            // disabled canvas case therefore names B alone.
            if (renderer->GetMainSlot().IsAttached())
            {
                const UI::CanvasRenderRecord& record =
                    renderer->GetMainSlot().list->GetRecord(renderer->GetMainSlot().recordIndex);
                // Holds just the groups between the renderer and its canvas. B in the group case
                // shows 0.5 from its own group, while the 0.25 of N stays in the canvas alpha.
                recordAlphas.push_back(NameOf(*renderer) + "=" + Number(record.inheritedAlpha));
            }
        }
        EXPECT_EQ(Join(records), Join(c.records));
        EXPECT_EQ(Join(depths), Join(c.depths));
        EXPECT_EQ(Join(canvasValues), Join(c.canvases));
        EXPECT_EQ(Join(recordAlphas), Join(c.recordAlphas));

        // Each case cleans up after itself, as the next one runs in the same fixture and would
        // otherwise find old roots.
        for (GameObject* top : tops)
            DestroyGameObjectHierarchy(*top);
        if (camera != nullptr)
            DestroyGameObjectHierarchy(camera->GetGameObject());
        EXPECT_TRUE(Manager().GetRootCanvases().empty()) << "destroyed canvases leave the root list";
    }
}

TEST_F(UI_CanvasHierarchy, AnOverlayRootEntersBeforeTheFirstGreaterOrderAndAfterItsEquals)
{
    const int orders[] = {5, 1, 5, 3};
    const char* names[] = {"First5", "One", "Second5", "Three"};
    std::vector<Canvas*> canvases;
    for (int i = 0; i < 4; ++i)
    {
        Canvas* canvas = AddCanvas(*MakeNode(names[i]));
        canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
        canvas->SetSortingOrder(orders[i]);
        // Disabled while the rest is set up, so the canvas enters the list later with its final
        // mode and order.
        canvas->SetEnabled(false);
        canvases.push_back(canvas);
    }
    // Enabling inserts one at a time: First5; One First5; One First5 Second5; then Three goes in
    // before First5, the first greater order.
    for (Canvas* canvas : canvases)
        canvas->SetEnabled(true);
    EXPECT_EQ(Join(RootNames()), "One Three First5 Second5");
    // A re-sort orders equals by instance ID (the later one lower).
    canvases[0]->SetSortingOrder(5);
    // The order was 5 already; the call still sorts the list, without a frame in between.
    EXPECT_EQ(Join(RootNames()), "One Three Second5 First5");
}

TEST_F(UI_CanvasHierarchy, UnplacedNestedCanvasesSortLastAndEqualOnesKeepTheirCollectionOrder)
{
    Transform* root = MakeNode("Root");
    Canvas* rootCanvas = AddCanvas(*root);
    Transform* first = MakeNode("First", root);
    Transform* empty = MakeNode("Empty", root);
    Transform* second = MakeNode("Second", root);
    Canvas* firstCanvas = AddCanvas(*first);
    Canvas* emptyCanvas = AddCanvas(*empty);
    Canvas* secondCanvas = AddCanvas(*second);
    // The renderers are added in the opposite order to the hierarchy. Collection goes by the
    // hierarchy, so First is still placed before Second.
    AddRenderer(*MakeNode("A", second));
    AddRenderer(*MakeNode("B", first));
    RunCanvasFrame();
    // Empty has no renderer: it gets no placeholder and no order index.
    EXPECT_EQ(emptyCanvas->GetOrderIndex(), -1.0f);
    const dynamic_array<Canvas*>& nested = rootCanvas->GetNestedCanvases();
    ASSERT_EQ(nested.size(), 3u);
    EXPECT_EQ(nested[0], firstCanvas);
    EXPECT_EQ(nested[1], secondCanvas);
    EXPECT_EQ(nested[2], emptyCanvas);
    EXPECT_TRUE(Canvas::CompareNestedCanvases(firstCanvas, emptyCanvas));
    EXPECT_FALSE(Canvas::CompareNestedCanvases(emptyCanvas, firstCanvas));
    EXPECT_FALSE(Canvas::CompareNestedCanvases(emptyCanvas, emptyCanvas));
}

TEST_F(UI_CanvasHierarchy, MovingARendererToAnotherCanvasRecollectsBoth)
{
    Transform* left = MakeNode("Left");
    Transform* right = MakeNode("Right");
    Canvas* leftCanvas = AddCanvas(*left);
    Canvas* rightCanvas = AddCanvas(*right);
    Transform* item = MakeNode("Item", left);
    CanvasRenderer* renderer = AddRenderer(*item);
    // One quad has four vertices and six indices, the totals that must move with it.
    renderer->SetMesh(MakeQuadMesh(1));
    RunCanvasFrame();
    EXPECT_EQ(renderer->GetCanvas(), leftCanvas);
    EXPECT_EQ(leftCanvas->GetRenderList().GetRecordCount(), 1u);
    EXPECT_EQ(leftCanvas->GetRenderList().GetVertexTotal(), 4);

    item->SetParent(right, Transform::kLocalPositionStays);
    // The renderer changes canvas as soon as the parent does. The lists catch up later: the old
    // canvas is only flagged here, and the next frame drops the record and its four vertices.
    EXPECT_EQ(renderer->GetCanvas(), rightCanvas);
    EXPECT_TRUE(leftCanvas->GetRenderList().HasFlags(UI::kCanvasListRecollect));
    RunCanvasFrame();
    EXPECT_EQ(leftCanvas->GetRenderList().GetRecordCount(), 0u);
    EXPECT_EQ(leftCanvas->GetRenderList().GetVertexTotal(), 0);
    ASSERT_EQ(rightCanvas->GetRenderList().GetRecordCount(), 1u);
    EXPECT_EQ(rightCanvas->GetRenderList().GetVertexTotal(), 4);
    EXPECT_EQ(rightCanvas->GetRenderList().GetIndexTotal(), 6);
    // The slot must point into the new list; one still pointing at the old list would use a record
    // index that means nothing there.
    EXPECT_EQ(renderer->GetMainSlot().list, &rightCanvas->GetRenderList());

    // Destroying the canvas lets go of the renderer.
    DestroyObjectWithChecks(rightCanvas);
    // Only the canvas component is gone. Item and its renderer stay alive under Right, with no
    // canvas above them any more.
    EXPECT_EQ(renderer->GetCanvas(), nullptr);
    EXPECT_FALSE(renderer->GetMainSlot().IsAttached());
}

TEST_F(UI_CanvasHierarchy, AnOverlayRootCoversTheScreen)
{
    Transform* node = MakeNode("Overlay");
    node->SetLocalPosition(Vector3f(3.0f, 4.0f, 7.0f));
    node->SetRotation(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    Canvas* canvas = AddCanvas(*node);
    canvas->SetScaleFactor(2.0f);
    TransformJournal().clear();
    // Setting the mode fits the transform at once, with no frame run. The screen is 640 by 480, so
    // with a scale factor of 2 the size is 320 by 240 and the centre (320, 240).
    canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
    RectTransform& rt = static_cast<RectTransform&>(*node);
    EXPECT_EQ(rt.GetLocalPosition(), Vector3f(320.0f, 240.0f, 0.0f)) << "z zeroed, centred on the screen";
    EXPECT_EQ(rt.GetAnchorMin(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(rt.GetAnchorMax(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(rt.GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rt.GetSizeDelta(), Vector2f(320.0f, 240.0f)) << "the screen over the scale factor";
    EXPECT_EQ(rt.GetLocalScale(), Vector3f(2.0f, 2.0f, 1.0f));
    EXPECT_EQ(rt.GetAnchoredPosition(), Vector2f(320.0f, 240.0f));
    EXPECT_EQ(rt.GetRotation(), Quaternionf::identity());

    // A smaller screen: the next frame's refit follows it.
    m_Screen->width = 200;
    m_Screen->height = 100;
    // 200 by 100 over the scale factor 2 gives a size of 100 by 50, and the centre happens to have
    // the same numbers.
    RunCanvasFrame();
    EXPECT_EQ(rt.GetSizeDelta(), Vector2f(100.0f, 50.0f));
    EXPECT_EQ(rt.GetAnchoredPosition(), Vector2f(100.0f, 50.0f));
    // Nested canvases are not driven.
    Transform* child = MakeNode("Child", node);
    child->SetLocalPosition(Vector3f(5.0f, 6.0f, 7.0f));
    AddCanvas(*child);
    RunCanvasFrame();
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(5.0f, 6.0f, 7.0f));
}

TEST_F(UI_CanvasHierarchy, ACameraPlaneRootStandsInFrontOfItsCameraUnlessItHoldsIt)
{
    Camera* camera = MakeCamera("Eye");
    Transform& eye = TransformOf(*camera);
    eye.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // A quarter turn about y: the camera's forward (0, 0, 1) becomes (1, 0, 0), so ten units in
    // front of (1, 2, 3) is about (11, 2, 3).
    const Quaternionf turn(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    eye.SetRotation(turn);
    Transform* node = MakeNode("Hud");
    Canvas* canvas = AddCanvas(*node);
    // Distance and camera are in place before the mode is switched, so the first fit uses them.
    canvas->SetPlaneDistance(10.0f);
    canvas->SetCamera(camera->GetInstanceID());
    canvas->SetRenderMode(UI::kRenderModeCameraPlane);
    EXPECT_EQ(canvas->GetEffectiveRenderMode(), UI::kRenderModeCameraPlane);
    RectTransform& rt = static_cast<RectTransform&>(*node);
    // 60 degrees of view at 10 units over 480 pixels, computed in double.
    const float k = static_cast<float>(2.0 * 10.0 * PortableTan(60.0 * 0.5 / 360.0 * 2.0 * 3.14159265358979323846) / 480.0);
    EXPECT_EQ(rt.GetLocalScale(), Vector3f(k, k, k));
    EXPECT_EQ(rt.GetSizeDelta(), Vector2f(640.0f, 480.0f));
    const Vector3f expected = eye.GetPosition() + RotateVectorByQuat(eye.GetRotation(), Vector3f(0, 0, 1)) * 10.0f;
    ExpectNear(node->GetPosition(), expected);
    EXPECT_EQ(node->GetRotation(), eye.GetRotation());

    // The camera moves: the follow step brings the canvas along.
    eye.SetPosition(Vector3f(-4.0f, 0.0f, 0.0f));
    // Nothing is set on the canvas here; the frame alone must bring it to about (6, 0, 0).
    RunCanvasFrame();
    ExpectNear(node->GetPosition(), eye.GetPosition() + RotateVectorByQuat(eye.GetRotation(), Vector3f(0, 0, 1)) * 10.0f);

    // An orthographic camera inside the canvas: resized to its frustum, not
    // moved.
    Camera* inner = MakeCamera("Inner");
    // The camera now hangs below the canvas. Placing the canvas in front of it would move the
    // camera too, and the two would chase each other, so the position has to stay as it is.
    TransformOf(*inner).SetParent(node, Transform::kWorldPositionStays);
    inner->SetOrthographic(true);
    // Half the visible height, so the frustum is 6 units high and 6 / 480 gives the scale 0.0125.
    inner->SetOrthographicSize(3.0f);
    const Vector3f before = node->GetPosition();
    canvas->SetCamera(inner->GetInstanceID());
    EXPECT_EQ(node->GetPosition(), before);
    const float orthoK = static_cast<float>(6.0 / 480.0);
    EXPECT_EQ(rt.GetLocalScale(), Vector3f(orthoK, orthoK, orthoK));

    // Without a camera the canvas is an overlay canvas, its mode kept.
    canvas->SetCamera(kInstanceIDNone);
    EXPECT_EQ(canvas->GetEffectiveRenderMode(), UI::kRenderModeScreenOverlay);
    EXPECT_EQ(canvas->GetStoredRenderMode(), UI::kRenderModeCameraPlane);
}
