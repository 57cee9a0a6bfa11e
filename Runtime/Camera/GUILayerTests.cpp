// The GUI element registry and the camera's GUI layer: registrations wait
// until the next GUI render, elements draw by local z under the culling
// mask with sRGB output off, and hit tests pick the front-most element
// under a screen point (by world z). Elements are a stand-in class with a fixed
// rectangle that logs its draws.
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_DrawLog;

// A GUI element with a rectangle of its own (pixels, relative to the camera
// rect) that logs "name" and the camera rect it was drawn with.
class StandInElement : public GUIElement
{
    QUARN_DECLARE_OBJECT_CLASS(StandInElement, GUIElement, CLASS_GUIText)
public:
    StandInElement(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    void RenderGUIElement(const Rectf& cameraRect) override
    {
        s_DrawLog.push_back(std::string(GetGameObject().GetName()) + " " + std::to_string((int)cameraRect.width) +
                            "x" + std::to_string((int)cameraRect.height) +
                            (GetGfxDevice().IsSRGBOutputEnabled() ? " srgb" : ""));
    }
    Rectf GetScreenRect(const Rectf& cameraRect) override
    {
        lastCameraRect = cameraRect;
        return rect;
    }

    static void RegisterClass() { RegisterObjectClass<StandInElement>(false); }

    Rectf rect{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf lastCameraRect{0.0f, 0.0f, 0.0f, 0.0f};
};

class Camera_GUILayer : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override
    {
        GUIElement::RegisterClass();
        GUILayer::RegisterClass();
        StandInElement::RegisterClass();
    }
    void InitializeMoreClasses() override { GUILayer::InitializeClass(); }
    void SetUp() override
    {
        CameraTest::SetUp();
        s_DrawLog.clear();
    }
    void TearDown() override
    {
        CameraTest::TearDown();
        GUILayer::CleanupClass();
    }

    // A camera with a GUI layer (enabled).
    GUILayer* MakeLayeredCamera(Camera*& outCamera)
    {
        outCamera = MakeCamera("cam");
        GUILayer* layer = Make<GUILayer>();
        outCamera->GetGameObject().AddComponentInternal(layer);
        layer->Reset();
        layer->AwakeFromLoad(kAwakeFromLoadDefault);
        return layer;
    }

    // An element on an active game object named `name` at local z, on that
    // layer, covering `rect`.
    StandInElement* MakeElement(const char* name, float z, const Rectf& rect, uint32_t layer = 0)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        go->AddComponentInternal(transform);
        transform->SetLocalPosition(Vector3f(0.5f, 0.5f, z));
        go->SetLayer(layer);
        StandInElement* element = Make<StandInElement>();
        go->AddComponentInternal(element);
        element->rect = rect;
        go->SetActive(true);
        return element;
    }

    static std::vector<InstanceID> Registered()
    {
        dynamic_array<InstanceID> ids;
        GUIElementRegistry::GetElements(ids);
        return std::vector<InstanceID>(ids.begin(), ids.end());
    }
};
}  // namespace

TEST_F(Camera_GUILayer, RegistrationsWaitForTheNextGUIRenderAndApplyInArrivalOrder)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    Camera* camera = nullptr;
    GUILayer* layer = MakeLayeredCamera(camera);
    const Rectf everywhere{0.0f, 0.0f, 640.0f, 480.0f};
    StandInElement* a = MakeElement("a", 0.0f, everywhere);
    EXPECT_TRUE(Registered().empty()) << "not before a GUI render";
    EXPECT_EQ(layer->HitTest(Vector3f(10.0f, 10.0f, 0.0f)), nullptr) << "hit tests see the applied set";

    // Added twice in a row (activation, then once more): once.
    a->AddToManager();
    EXPECT_EQ(GUIElementRegistry::GetPendingCount(), 2u);
    StandInElement* b = MakeElement("b", 1.0f, everywhere);
    // Added and removed before a render: not registered.
    b->SetEnabled(false);
    layer->RenderGUILayer();
    EXPECT_EQ(Registered(), (std::vector<InstanceID>{a->GetInstanceID()}));
    EXPECT_EQ(GUIElementRegistry::GetPendingCount(), 0u);
    EXPECT_EQ(s_DrawLog, (std::vector<std::string>{"a 640x480"}));
    EXPECT_EQ(layer->HitTest(Vector3f(10.0f, 10.0f, 0.0f)), a);

    // Disabled but not rendered since: the hit test still finds it.
    a->SetEnabled(false);
    EXPECT_EQ(layer->HitTest(Vector3f(10.0f, 10.0f, 0.0f)), a);
    layer->RenderGUILayer();
    EXPECT_TRUE(Registered().empty());
    EXPECT_EQ(layer->HitTest(Vector3f(10.0f, 10.0f, 0.0f)), nullptr);
}

TEST_F(Camera_GUILayer, WithNoElementTheDeviceIsNotTouched)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    device.EnableSRGBOutput(true);
    Camera* camera = nullptr;
    GUILayer* layer = MakeLayeredCamera(camera);
    device.ClearCalls();
    layer->RenderGUILayer();
    RenderCameraGUILayer(*camera);
    EXPECT_TRUE(device.GetCallTexts().empty());
    EXPECT_TRUE(device.IsSRGBOutputEnabled());
}

TEST_F(Camera_GUILayer, ElementsDrawByLocalZUnderTheCullingMaskWithSRGBOffThenRestored)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    Camera* camera = nullptr;
    GUILayer* layer = MakeLayeredCamera(camera);
    const Rectf r{0.0f, 0.0f, 1.0f, 1.0f};
    // Made in an order that differs from the z order.
    MakeElement("front", 2.0f, r);
    MakeElement("back", -1.0f, r);
    MakeElement("middle", 1.0f, r);
    MakeElement("hidden", 0.0f, r, 5);
    MakeElement("ignore-raycast", 1.5f, r, 2);
    camera->SetCullingMask(~(1u << 5));

    for (bool srgb : {true, false})
    {
        SCOPED_TRACE(srgb);
        s_DrawLog.clear();
        device.EnableSRGBOutput(srgb);
        device.ClearCalls();
        layer->RenderGUILayer();
        EXPECT_EQ(s_DrawLog,
                  (std::vector<std::string>{"back 640x480", "middle 640x480", "ignore-raycast 640x480",
                                            "front 640x480"}));
        const std::vector<std::string> calls = device.GetCallTexts();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[0], std::string("IsSRGBOutputEnabled() -> ") + (srgb ? "true" : "false"));
        EXPECT_EQ(calls[1], "EnableSRGBOutput(false)");
        EXPECT_EQ(calls.back(), std::string("EnableSRGBOutput(") + (srgb ? "true" : "false") + ")");
        EXPECT_EQ(device.IsSRGBOutputEnabled(), srgb);
    }
}

TEST_F(Camera_GUILayer, TheCameraDrawsItsGUILayerOnlyWhenItHasAnEnabledOne)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    MakeElement("e", 0.0f, Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    Camera* bare = MakeCamera("bare");
    RenderCameraGUILayer(*bare);
    EXPECT_TRUE(s_DrawLog.empty());

    Camera* camera = nullptr;
    GUILayer* layer = MakeLayeredCamera(camera);
    layer->SetEnabled(false);
    RenderCameraGUILayer(*camera);
    EXPECT_TRUE(s_DrawLog.empty());
    layer->SetEnabled(true);
    RenderCameraGUILayer(*camera);
    EXPECT_EQ(s_DrawLog, (std::vector<std::string>{"e 640x480"}));
}

TEST_F(Camera_GUILayer, HitTestMapsTheScreenPointThroughTheCameraRectOntoTheScreen)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    m_Screen->width = 1000;
    m_Screen->height = 500;
    Camera* camera = nullptr;
    GUILayer* layer = MakeLayeredCamera(camera);
    // Pixel rect (0, 0, 500, 500).
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 1.0f});
    ASSERT_EQ(camera->GetPixelRect(), (Rectf{0.0f, 0.0f, 500.0f, 500.0f}));
    // (250, 100) is viewport (0.5, 0.2), so the test point is (500, 100).
    StandInElement* atTestPoint = MakeElement("p", 0.0f, Rectf{500.0f, 100.0f, 1.0f, 1.0f});
    StandInElement* atScreenPoint = MakeElement("s", 1.0f, Rectf{250.0f, 100.0f, 1.0f, 1.0f});
    layer->RenderGUILayer();
    EXPECT_EQ(layer->HitTest(Vector3f(250.0f, 100.0f, 0.0f)), atTestPoint);
    EXPECT_EQ(atTestPoint->lastCameraRect, (Rectf{0.0f, 0.0f, 500.0f, 500.0f}));
    EXPECT_EQ(layer->HitTest(Vector3f(125.0f, 100.0f, 0.0f)), atScreenPoint);

    // Outside the camera rect nothing hits, even where a rectangle reaches.
    MakeElement("wide", 5.0f, Rectf{0.0f, 0.0f, 5000.0f, 5000.0f});
    layer->RenderGUILayer();
    EXPECT_EQ(layer->HitTest(Vector3f(600.0f, 100.0f, 0.0f)), nullptr);
    EXPECT_EQ(layer->HitTest(Vector3f(-1.0f, 100.0f, 0.0f)), nullptr);
    EXPECT_EQ(layer->HitTest(Vector3f(100.0f, 500.0f, 0.0f)), nullptr);
    EXPECT_NE(layer->HitTest(Vector3f(499.0f, 499.0f, 0.0f)), nullptr);
}

TEST_F(Camera_GUILayer, HitTestPicksTheFrontMostElementUnderThePoint)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    Camera* camera = nullptr;
    GUILayer* layer = MakeLayeredCamera(camera);
    // Screen 640 x 480, full-screen camera: screen points are test points
    // (edges picked so that the trip through viewport space is exact).
    StandInElement* low = MakeElement("low", 1.0f, Rectf{100.0f, 100.0f, 100.0f, 100.0f});
    StandInElement* high = MakeElement("high", 2.0f, Rectf{150.0f, 150.0f, 100.0f, 90.0f});
    StandInElement* tieFirst = MakeElement("tie1", 3.0f, Rectf{400.0f, 400.0f, 20.0f, 20.0f});
    StandInElement* tieSecond = MakeElement("tie2", 3.0f, Rectf{400.0f, 400.0f, 20.0f, 20.0f});
    StandInElement* raycastIgnored = MakeElement("ignored", 9.0f, Rectf{0.0f, 0.0f, 50.0f, 50.0f}, 2);
    StandInElement* culled = MakeElement("culled", 9.0f, Rectf{50.0f, 0.0f, 50.0f, 50.0f}, 7);
    camera->SetCullingMask(~(1u << 7));
    StandInElement* tieWinner = tieFirst->GetInstanceID() < tieSecond->GetInstanceID() ? tieFirst : tieSecond;
    layer->RenderGUILayer();
    ASSERT_EQ(std::count(s_DrawLog.begin(), s_DrawLog.end(), "ignored 640x480"), 1) << "layer 2 still draws";
    (void)raycastIgnored;
    (void)culled;

    struct Case
    {
        float x, y;
        StandInElement* expected;
    };
    const Case cases[] = {
        {120.0f, 120.0f, low},        // only the low one
        {160.0f, 160.0f, high},       // both: the larger z
        {100.0f, 100.0f, low},        // left and bottom edges are inside
        {199.99f, 199.99f, high},     // overlap near the low one's far corner
        {249.0f, 239.0f, high},
        {250.0f, 200.0f, nullptr},    // right edge of the high one is outside
        {200.0f, 240.0f, nullptr},    // top edge too
        {410.0f, 410.0f, tieWinner},   // equal z: the lower instance ID
        {10.0f, 10.0f, nullptr},      // layer 2 is never hit
        {60.0f, 10.0f, nullptr},      // not in the culling mask
        {300.0f, 300.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(layer->HitTest(Vector3f(c.x, c.y, 0.0f)), c.expected);
    }

    // Destroyed after the last render: skipped, the one behind wins.
    DestroyObjectWithChecks(high);
    EXPECT_EQ(layer->HitTest(Vector3f(160.0f, 160.0f, 0.0f)), low);
}

TEST_F(Camera_GUILayer, HitTestComparesWorldDepthSoAChildUnderAFarParentStaysBehind)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    Camera* camera = nullptr;
    GUILayer* layer = MakeLayeredCamera(camera);
    const Rectf r{100.0f, 100.0f, 50.0f, 50.0f};
    // The child's own z (3) is above the loose element's (2), but its parent
    // stands at z -10, so in the world it is at -7: behind.
    StandInElement* loose = MakeElement("loose", 2.0f, r);
    StandInElement* child = MakeElement("child", 3.0f, r);
    StandInElement* parent = MakeElement("parent", -10.0f, Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    child->GetGameObject().QueryComponent<Transform>()->SetParent(parent->GetGameObject().QueryComponent<Transform>(), Transform::kLocalPositionStays);
    ASSERT_EQ(child->GetGameObject().QueryComponent<Transform>()->GetPosition().z, -7.0f);
    layer->RenderGUILayer();
    EXPECT_EQ(layer->HitTest(Vector3f(120.0f, 120.0f, 0.0f)), loose);
    // Moved in front in the world (parent at z 0: the child at 3).
    parent->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(layer->HitTest(Vector3f(120.0f, 120.0f, 0.0f)), child);
}

TEST_F(Camera_GUILayer, LayerAndElementsStoreOnlyTheBehaviourPart)
{
    Camera* camera = nullptr;
    GUILayer* layer = MakeLayeredCamera(camera);
    StandInElement* element = MakeElement("e", 0.0f, Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    for (Object* object : {static_cast<Object*>(layer), static_cast<Object*>(element)})
    {
        SCOPED_TRACE(object->GetClassID());
        TypeTree tree;
        BuildObjectTypeTree(*object, tree, kNoTransferOptions);
        const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_STREQ(fields[0].Name(), "m_GameObject");
        EXPECT_STREQ(fields[1].Name(), "m_Enabled");
    }
    // Stored disabled, read back disabled: the layer then draws nothing.
    settingstest::StreamBuilder b(false);
    b.Reference(0);
    b.Bool(false);
    b.Pad();
    GUILayer* read = Make<GUILayer>();
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(b.bytes, *read).failed);
    EXPECT_FALSE(read->GetEnabled());
    EXPECT_EQ(serializetest::WriteObjectBytes(*read), b.bytes);
}
