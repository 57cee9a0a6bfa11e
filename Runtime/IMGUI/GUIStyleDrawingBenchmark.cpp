// 1,000 labels of one text drawn with a style on the OpenGL ES device
// (state choice, the cached generator found by its settings, placement, the
// clip matrix, the text material's pass per label), against 1,000 draws of
// that generator's mesh made directly: the same material pass and view
// translation, the mesh drawn. Each iteration is one frame of 1,000 draws.
#include <benchmark/benchmark.h>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/GUITextGenerator.h"
#include "Runtime/IMGUI/Testing/IMGUIGLESTestSupport.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"

namespace
{
// Times two ways of putting the same short text on the screen a thousand times a frame, so that
// the gap between their rates is what the label path adds over a bare mesh draw. Both runs borrow
// the test fixture as a plain object: Start has to succeed before its state or device is used, and
// Stop ends the run. In an iteration the event is made first, then the device frame and the clip
// stack are opened, and they are closed in reverse order.
const int kLabels = 1000;

class LabelWorld : public imguitest::GUIDrawingGLESTest<128, 64>
{
public:
    using GUIDrawingGLESTest::event;
    using GUIDrawingGLESTest::font;
    using GUIDrawingGLESTest::state;
    GfxDeviceGLES& Device() { return GUIDrawingGLESTest::Device(); }

    // The test base class leaves this pure virtual; the empty body lets a LabelWorld be created as
    // a local variable.
    void TestBody() override {}
    bool Start()
    {
        // No test runner calls the fixture here, so its set-up is run by hand; a null state
        // afterwards is taken as having no context.
        SetUp();
        return state != nullptr;
    }
    void Stop() { TearDown(); }

    // Label 95 lands at (5, 15). The positions repeat after 360 labels, and the lowest label ends
    // at y 59, so none lies wholly below the 64 high target.
    Rectf LabelRect(int i) const { return Rectf{static_cast<float>(i % 90), static_cast<float>(i % 40), 40.0f, 20.0f}; }

    GUIStyle style;
    GUIContent content;
};

void BM_GUIStyle_Draw1000LabelsThroughTheCachedGenerator(benchmark::State& run)
{
    LabelWorld world;
    if (!world.Start())
    {
        // SkipWithError only marks the run as failed, so the return is needed to keep the loop
        // from running without a device.
        run.SkipWithError("no OpenGL ES context");
        return;
    }
    world.style.m_States[0].m_TextColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    world.content.text = u"Label";
    for (auto _ : run)
    {
        // Labels draw on repaint only; with another event type the loop would time empty frames.
        world.event = imguitest::MakeEvent(InputEventRecord::kRepaint);
        world.Device().StartFrame();
        world.state->clipStack.Begin(world.event);
        for (int i = 0; i < kLabels; ++i)
            GUILabel(world.LabelRect(i), world.content, world.style);
        world.state->clipStack.End(world.event);
        world.Device().FinishFrame();
    }
    run.SetItemsProcessed(run.iterations() * kLabels);
    world.Stop();
}
BENCHMARK(BM_GUIStyle_Draw1000LabelsThroughTheCachedGenerator);

void BM_GUIStyle_Draw1000GeneratorMeshesDirectly(benchmark::State& run)
{
    LabelWorld world;
    if (!world.Start())
    {
        run.SkipWithError("no OpenGL ES context");
        return;
    }
    world.content.text = u"Label";
    GUITextSettings settings;
    settings.text = &world.content.text;
    settings.font = world.font;
    Vector2f size;
    // Generated once ahead of the loop, so text layout stays out of the measured time.
    const void* text = GetGUITextLayout().Generate(settings, size);
    Mesh* mesh = GetGUITextLayout().GetMesh(text);
    Material* material = GetGUIClipTextMaterial();
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    GfxDevice& device = world.Device();
    for (auto _ : run)
    {
        world.event = imguitest::MakeEvent(InputEventRecord::kRepaint);
        device.StartFrame();
        world.state->clipStack.Begin(world.event);
        for (int i = 0; i < kLabels; ++i)
        {
            const Rectf rect = world.LabelRect(i);
            Matrix4x4f view;
            view.SetTranslate(Vector3f(rect.x, rect.y, 0.0f));
            device.SetCameraViewMatrix(view);
            if (const ShaderChannelBindings* bindings = material->ActivatePass(0, context))
                DrawMeshImmediate(*bindings, *mesh);
        }
        // Label 999 leaves a translation of (9, 39) in the view; it is reset before the clip stack
        // and the frame are closed.
        device.SetCameraViewMatrix(Matrix4x4f::identity);
        world.state->clipStack.End(world.event);
        device.FinishFrame();
    }
    run.SetItemsProcessed(run.iterations() * kLabels);
    world.Stop();
}
BENCHMARK(BM_GUIStyle_Draw1000GeneratorMeshesDirectly);
}  // namespace
