/*
 * Tests the canvas, gizmo and camera-event calls as scripts reach them, through the managed
 * wrappers. The frame tests register static handlers that count or raise, drive the player loop
 * hook or the scripting bridge by hand, and then compare the counters and the captured log. The
 * stream tests split vertices into one list per channel and join them again, checking list sizes,
 * versions and array identity. Counters and managed event fields are static state, so the tests
 * that use them clear them before adding handlers.
 */
#include "Runtime/ScriptingAPI/CanvasScripting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/ScriptingAPI/CanvasRendererBindings.h"
#include "Runtime/ScriptingAPI/GizmoBindings.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "ScriptingAPI/CameraEvents.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGraphics.h"
#include "ScriptingAPI/ManagedText.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

namespace
{
// The alias only gives the suite its own name in TEST_F; the fixture itself is the shared one.
typedef apitest::ScriptingAPITest ScriptingAPI_Canvas;

int s_WillRenderCalls = 0;
void CountWillRender() { ++s_WillRenderCalls; }
// The message text is what the test later looks for in the log.
void FailWillRender() { mr::RaiseNamed("System", "InvalidOperationException", "the layout broke"); }

// Derives the channels from base so that a value read back tells which vertex it came from.
// Vertex(3) has position (3, 4, 5), normal z -3, uv0.x 1.5 and tangent w 3. Base has to fit a
// uint8_t because it also becomes the red component.
qe::UIVertex Vertex(float base)
{
    qe::UIVertex vertex{};
    vertex.position = qe::Vector3(base, base + 1.0f, base + 2.0f);
    vertex.normal = qe::Vector3(0.0f, 0.0f, -base);
    vertex.color = qe::Color32(static_cast<uint8_t>(base), 2, 3, 4);
    vertex.uv0 = qe::Vector2(base * 0.5f, 0.25f);
    vertex.uv1 = qe::Vector2(-base, 1.0f);
    vertex.tangent = qe::Vector4(1.0f, 0.0f, 0.0f, base);
    return vertex;
}

template<class T>
List<T>* ListOf(std::initializer_list<T> items)
{
    // Filled through Add, so the backing array may be longer than the list's size; tests must read
    // size, not the array's length, for the element count.
    List<T>* list = mr::New<List<T>>();
    for (const T& item : items)
        list->Add(item);
    return list;
}
}  // namespace

TEST_F(ScriptingAPI_Canvas, TheLoopsCanvasStepSendsWillRenderOnceAFrameAndLogsARaisingHandler)
{
    // The canvas module's frame step calls the hook the scripts install.
    UI::InitCanvasModule();
    InstallCanvasScripting();
    ASSERT_TRUE(GetPlayerLoopHookTable().IsSet(kHookCanvasRebuild));
    EXPECT_EQ(UI::GetCanvasWillRenderHook(), &UpdateCanvases);
    typedef qe::Canvas::WillRenderCanvases Handler;
    qe::Canvas::Statics& statics = mr::StaticsOf<qe::Canvas, qe::Canvas::Statics>();
    // The event lives in the managed class's statics, so a handler left there from elsewhere would
    // run too and upset the counts below.
    statics.willRenderCanvases = nullptr;
    s_WillRenderCalls = 0;
    qe::Canvas::add_willRenderCanvases(mr::DelegateFromStatic<Handler>(&CountWillRender));
    GetPlayerLoopHookTable().Call(kHookCanvasRebuild);
    GetPlayerLoopHookTable().Call(kHookCanvasRebuild);
    EXPECT_EQ(2, s_WillRenderCalls);

    // A raising handler: logged once, the step returns and the next frame
    // calls again.
    Handler* failing = mr::DelegateFromStatic<Handler>(&FailWillRender);
    // Added after the counting handler, so within a frame the counter rises first and the raise
    // comes second. That is why the failing frame still takes the count from 2 to 3.
    qe::Canvas::add_willRenderCanvases(failing);
    {
        LogCapture log;
        GetPlayerLoopHookTable().Call(kHookCanvasRebuild);
        // An ASSERT rather than an EXPECT, because the next line reads the first message and must
        // not run on an empty log.
        ASSERT_GE(log.Size(), 1u);
        EXPECT_NE(std::string::npos, log.Messages()[0].find("the layout broke")) << log.Messages()[0];
    }
    EXPECT_EQ(3, s_WillRenderCalls);
    // Takes out only the failing delegate; the counting one stays subscribed and brings the count
    // to 4.
    qe::Canvas::remove_willRenderCanvases(failing);
    GetPlayerLoopHookTable().Call(kHookCanvasRebuild);
    EXPECT_EQ(4, s_WillRenderCalls);

    statics.willRenderCanvases = nullptr;
    // The hook and the loop's canvas step have separate lifetimes. Uninstalling clears the hook
    // while the step stays set and can still be called; the step goes only with the module's
    // shutdown.
    UninstallCanvasScripting();
    EXPECT_EQ(UI::GetCanvasWillRenderHook(), nullptr);
    GetPlayerLoopHookTable().Call(kHookCanvasRebuild);
    EXPECT_EQ(4, s_WillRenderCalls) << "without the hook the step only updates the canvases";
    UI::ShutdownCanvasModule();
    EXPECT_FALSE(GetPlayerLoopHookTable().IsSet(kHookCanvasRebuild));
}

TEST_F(ScriptingAPI_Canvas, SplittingFillsEachStreamInPlaceAndRaisesItsVersion)
{
    List<qe::UIVertex>* vertices = ListOf({Vertex(1.0f), Vertex(2.0f), Vertex(3.0f)});
    // Positions has room for more than three: its array is kept; an empty
    // list gets a new array of exactly three.
    List<qe::Vector3>* positions = ListOf({qe::Vector3(9, 9, 9), qe::Vector3(9, 9, 9), qe::Vector3(9, 9, 9),
                                           qe::Vector3(9, 9, 9), qe::Vector3(9, 9, 9)});
    // The array pointer and the version are remembered before the split, so that reuse of the
    // storage and the number of version changes can be checked afterwards.
    ManagedArrayOf<qe::Vector3>* positionsArray = positions->items;
    const int32_t positionsVersion = positions->version;
    List<qe::Color32>* colors = mr::New<List<qe::Color32>>();
    List<qe::Vector2>* uv0 = mr::New<List<qe::Vector2>>();
    // Starts with one stale element, so the split has to both overwrite it and lengthen the list
    // to three.
    List<qe::Vector2>* uv1 = ListOf({qe::Vector2(7, 7)});
    List<qe::Vector3>* normals = mr::New<List<qe::Vector3>>();
    List<qe::Vector4>* tangents = mr::New<List<qe::Vector4>>();
    // The stale 5 must vanish: the split replaces the indices and does not append to them.
    List<int32_t>* indices = ListOf({5});
    const int32_t uv1Version = uv1->version;
    const int32_t indicesVersion = indices->version;

    qe::CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0, uv1, normals, tangents, indices);
    EXPECT_EQ(positionsArray, positions->items);
    EXPECT_EQ(3, positions->size);
    // One step for the whole split, not one per element written, although three positions were
    // stored.
    EXPECT_EQ(positionsVersion + 1, positions->version);
    EXPECT_EQ(3, uv1->size);
    EXPECT_EQ(3, colors->items->length);
    EXPECT_EQ(uv1Version + 1, uv1->version);
    // Element 1 comes from Vertex(2), so x is 2. Element 2 comes from Vertex(3), whose z is 3 + 2
    // = 5.
    EXPECT_EQ(2.0f, positions->items->Get(1).x);
    EXPECT_EQ(5.0f, positions->items->Get(2).z);
    EXPECT_EQ(-3.0f, normals->items->Get(2).z);
    EXPECT_EQ(2, colors->items->Get(1).r);
    EXPECT_EQ(1.5f, uv0->items->Get(2).x);
    EXPECT_EQ(-1.0f, uv1->items->Get(0).x);
    EXPECT_EQ(3.0f, tangents->items->Get(2).w);
    EXPECT_EQ(3, indices->size);
    EXPECT_EQ(indicesVersion + 1, indices->version);
    // The split shares no vertices, so the indices just count them in order: 0, 1, 2. Only the
    // first three array elements are compared, since the array may be longer than the list.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), std::vector<int32_t>(indices->items->Data(), indices->items->Data() + 3));

    // An empty vertex list empties every stream and still counts a change.
    const int32_t colorsVersion = colors->version;
    // This call takes no index list, so only the vertex channels are emptied here.
    qe::CanvasRenderer::AddUIVertexStream(mr::New<List<qe::UIVertex>>(), positions, colors, uv0, uv1, normals, tangents);
    EXPECT_EQ(0, positions->size);
    EXPECT_EQ(0, colors->size);
    EXPECT_EQ(colorsVersion + 1, colors->version);
}

TEST_F(ScriptingAPI_Canvas, CreatingVerticesTakesEveryChannelFromTheIndexedElements)
{
    List<qe::UIVertex>* split = ListOf({Vertex(1.0f), Vertex(2.0f), Vertex(3.0f)});
    List<qe::Vector3>* positions = mr::New<List<qe::Vector3>>();
    List<qe::Color32>* colors = mr::New<List<qe::Color32>>();
    List<qe::Vector2>* uv0 = mr::New<List<qe::Vector2>>();
    List<qe::Vector2>* uv1 = mr::New<List<qe::Vector2>>();
    List<qe::Vector3>* normals = mr::New<List<qe::Vector3>>();
    List<qe::Vector4>* tangents = mr::New<List<qe::Vector4>>();
    qe::CanvasRenderer::AddUIVertexStream(split, positions, colors, uv0, uv1, normals, tangents);

    List<qe::UIVertex>* built = mr::New<List<qe::UIVertex>>();
    // The index list decides both the number and the order of the built vertices: {2, 0} gives two
    // vertices, the third source vertex first and the first source vertex second.
    qe::CanvasRenderer::CreateUIVertexStream(built, positions, colors, uv0, uv1, normals, tangents, ListOf({2, 0}));
    ASSERT_EQ(2, built->size);
    // Comparing the raw bytes covers every channel at once, so a channel that was skipped or taken
    // from the wrong element shows up without a check of its own.
    EXPECT_EQ(0, std::memcmp(&split->items->Data()[2], &built->items->Data()[0], sizeof(qe::UIVertex)));
    EXPECT_EQ(0, std::memcmp(&split->items->Data()[0], &built->items->Data()[1], sizeof(qe::UIVertex)));

    // An index past a source list is refused before anything is written.
    const int32_t version = built->version;
    ManagedObject* raised = RaisedBy([&] {
        // The lists hold three elements, so 3 is the first index out of range. The valid 1 before
        // it matters: if indices were checked while writing, the first vertex would already have
        // changed the list.
        qe::CanvasRenderer::CreateUIVertexStream(built, positions, colors, uv0, uv1, normals, tangents, ListOf({1, 3}));
    });
    EXPECT_EQ("ArgumentException", mrtest::ClassNameOf(raised));
    EXPECT_EQ(version, built->version);
    EXPECT_EQ(2, built->size);
    // A missing list is named.
    raised = RaisedBy([&] { qe::CanvasRenderer::AddUIVertexStream(split, positions, nullptr, uv0, uv1, normals, tangents); });
    EXPECT_EQ("ArgumentNullException", mrtest::ClassNameOf(raised));
}

TEST_F(ScriptingAPI_Canvas, GizmosDrawNothingInThePlayerAndRaiseNothing)
{
    // RaisedBy gives the exception object its callable raised, so null means that all three calls
    // returned normally.
    EXPECT_EQ(nullptr, RaisedBy([] {
        qe::Gizmos::set_color(qe::Color(1.0f, 0.0f, 0.0f, 1.0f));
        qe::Gizmos::DrawLine(qe::Vector3(0, 0, 0), qe::Vector3(1, 1, 1));
        qe::Gizmos::DrawSphere(qe::Vector3(0, 0, 0), 2.0f);
    }));
}

namespace
{
int s_CameraHandlerCalls = 0;
// The handlers ignore the camera, so the events can be fired without a real one.
void CountCameraEvent(qe::Camera*) { ++s_CameraHandlerCalls; }
void FailCameraEvent(qe::Camera*) { mr::RaiseNamed("System", "InvalidOperationException", "the effect broke"); }
}  // namespace

TEST_F(ScriptingAPI_Canvas, ARaisingCameraHandlerIsLoggedAndTheEngineGoesOnToTheNextCamera)
{
    qe::CameraStatics& statics = mr::StaticsOf<qe::Camera, qe::CameraStatics>();
    statics.preRenderHandlers = nullptr;
    s_CameraHandlerCalls = 0;
    // The counting handler goes in first, so it has already run when the second one raises.
    qe::CameraAddPreRenderHandlers(mr::DelegateFromStatic<qe::CameraCallback>(&CountCameraEvent));
    qe::CameraAddPreRenderHandlers(mr::DelegateFromStatic<qe::CameraCallback>(&FailCameraEvent));
    {
        LogCapture log;
        // Two cameras in turn, as the render loop raises the event by name
        // through the bridge.
        const int32_t noCamera = 0;
        // Arguments pass as a pointer to int32_t values and their number, here a single one.
        InvokeCoreStaticMethod(kCoreMethodCameraFireOnPreRender, &noCamera, 1);
        InvokeCoreStaticMethod(kCoreMethodCameraFireOnPreRender, &noCamera, 1);
        // Exactly one message per call. This also makes Messages()[1] the second call's message,
        // proving that the raise was caught and logged again after the first one.
        ASSERT_EQ(2u, log.Size());
        EXPECT_NE(std::string::npos, log.Messages()[1].find("the effect broke")) << log.Messages()[1];
    }
    EXPECT_EQ(2, s_CameraHandlerCalls);
    // Leaves no handler in the static event, where later camera events would call it.
    statics.preRenderHandlers = nullptr;
}
