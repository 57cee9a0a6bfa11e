// One frame's mouse-event dispatch (SendMouseEvents.DoSendMouseEvents with
// 1) over four screen cameras, each containing the mouse with a non-zero
// event mask: the lowest with a GUI layer over a GUI element, every camera
// casting its 3D and 2D rays into the fake physics modules, a 2D box under
// the mouse, so three objects receive their hover message every frame;
// against the dispatch of an empty frame (no camera: the input read and the
// three per-kind steps alone). The counter "ManagedBytes" is the managed
// memory a dispatch allocated after the first frame: none.
#include <benchmark/benchmark.h>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/ScriptingAPI/Testing/CameraScriptingTestSupport.h"

// The test assembly of this program: the mouse receiver and the GUI
// benchmark's script.
const char* const apitest::kTestAssemblyName = "MouseEventsBenchmark.dll";

void apitest::RegisterTestAssembly()
{
    mr::RegisterAssembly(kTestAssemblyName, [](mr::AssemblyBuilder& assembly) {
        assembly.Add<TestScript>();
        assembly.Add<TestSettings>();
        assembly.Add<MouseReceiverScript>();
        AddGUIDispatchBenchmarkClasses(assembly);
        AddGameCenterBenchmarkClasses(assembly);
    });
}

namespace
{
int64_t s_MouseMessages = 0;
}  // namespace

void apitest::MouseReceiverScript::OnMousePress() { ++s_MouseMessages; }
void apitest::MouseReceiverScript::OnMouseClick() { ++s_MouseMessages; }
void apitest::MouseReceiverScript::OnMouseRelease() { ++s_MouseMessages; }
void apitest::MouseReceiverScript::OnMouseDrag() { ++s_MouseMessages; }
void apitest::MouseReceiverScript::OnMouseEnter() { ++s_MouseMessages; }
void apitest::MouseReceiverScript::OnMouseHover() { ++s_MouseMessages; }
void apitest::MouseReceiverScript::OnMouseLeave() { ++s_MouseMessages; }

QUARN_DEFINE_MANAGED_TYPE(apitest::TestScript)
{
    builder.Name("ApiTests", "TestScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::TestSettings)
{
    builder.Name("ApiTests", "TestSettings").Base<QuarnEngine::ScriptableObject>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::MouseReceiverScript)
{
    typedef apitest::MouseReceiverScript R;
    builder.Name("ApiTests", "MouseReceiverScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnMousePress", &R::OnMousePress).Method("OnMouseClick", &R::OnMouseClick);
    builder.Method("OnMouseRelease", &R::OnMouseRelease).Method("OnMouseDrag", &R::OnMouseDrag);
    builder.Method("OnMouseEnter", &R::OnMouseEnter).Method("OnMouseHover", &R::OnMouseHover);
    builder.Method("OnMouseLeave", &R::OnMouseLeave);
}

namespace
{
// The test fixture's world, set up outside a test.
class MouseEventsWorld : public apitest::CameraScriptingTest
{
public:
    explicit MouseEventsWorld(int cameraCount)
    {
        SetUp();
        if (HasFailure())
            return;
        m_World = std::make_unique<apitest::FakePhysicsWorld>();
        for (int i = 0; i < cameraCount; ++i)
        {
            Camera* camera = MakeOrthoCamera("Camera", static_cast<float>(i), 0.0f, i == 0);
            // Only the lowest clears colour; the others keep its hits.
            if (i > 0)
                camera->SetClearFlags(Camera::kClearDepthOnly);
        }
        if (cameraCount > 0)
        {
            MakeGUIReceiver("Button", Rectf{0.0f, 0.0f, 640.0f, 480.0f});
            m_World->Add2D(*MakeReceiver("Box"), -100.0f, 100.0f);
            m_World->Add3D(*MakeReceiver("Cube"), -100.0f, 100.0f);
        }
        SetMouse(320.0f, 240.0f, false);
        ready = true;
    }
    ~MouseEventsWorld() override
    {
        m_World.reset();
        TearDown();
    }

    void TestBody() override {}

    bool ready = false;

private:
    std::unique_ptr<apitest::FakePhysicsWorld> m_World;
};

void RunDispatch(benchmark::State& state, int cameraCount)
{
    if (!apitest::EnsureScriptingAPITestRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    MouseEventsWorld world(cameraCount);
    if (!world.ready)
    {
        state.SkipWithError("the camera world could not be made");
        return;
    }
    // The first frame makes the camera buffer and the wrappers.
    quarnapi::SendMouseEventsDoSend(1);
    s_MouseMessages = 0;
    const size_t before = mr::GCTotalAllocatedBytes();
    for (auto _ : state)
        quarnapi::SendMouseEventsDoSend(1);
    const size_t allocated = mr::GCTotalAllocatedBytes() - before;
    state.counters["ManagedBytes"] = static_cast<double>(allocated);
    state.counters["MessagesPerDispatch"] =
        static_cast<double>(s_MouseMessages) / static_cast<double>(state.iterations());
    if (cameraCount > 0 && s_MouseMessages != 3 * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the dispatch did not reach its three hovered objects");
}

void BM_SendMouseEvents_FourCameras(benchmark::State& state)
{
    RunDispatch(state, 4);
}

void BM_SendMouseEvents_EmptyFrame(benchmark::State& state)
{
    RunDispatch(state, 0);
}
}  // namespace

BENCHMARK(BM_SendMouseEvents_FourCameras);
BENCHMARK(BM_SendMouseEvents_EmptyFrame);
