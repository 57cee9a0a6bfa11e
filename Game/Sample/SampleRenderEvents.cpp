// The sample script's use of the render events scripts can listen to: the
// camera's pre-cull, pre-render and post-render events and the canvases'
// will-render event. The will-render event comes once a frame before the
// cameras render; the second one prints what the cameras reported during the
// frame between them, then every handler is removed. A UI quad is also split
// into vertex streams, as the UI layer does before it fills a mesh, and the
// scene's cameras are listed through their script calls.
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CameraEvents.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedText.h"

namespace
{
int s_WillRenderFrames = 0;
std::string s_CameraEvents;
QuarnEngine::CameraCallback* s_PreCull = nullptr;
QuarnEngine::CameraCallback* s_PreRender = nullptr;
QuarnEngine::CameraCallback* s_PostRender = nullptr;
QuarnEngine::Canvas::WillRenderCanvases* s_WillRender = nullptr;

void NoteCameraEvent(QuarnEngine::Camera* camera, const char* event)
{
    // Only the frame between the first two will-render events.
    if (s_WillRenderFrames != 1)
        return;
    if (!s_CameraEvents.empty())
        s_CameraEvents += ", ";
    s_CameraEvents += (camera != nullptr ? mr::StringToUtf8(camera->get_name()) : std::string("null")) + " " + event;
}

void OnSamplePreCull(QuarnEngine::Camera* camera) { NoteCameraEvent(camera, "pre-cull"); }
void OnSamplePreRender(QuarnEngine::Camera* camera) { NoteCameraEvent(camera, "pre-render"); }
void OnSamplePostRender(QuarnEngine::Camera* camera) { NoteCameraEvent(camera, "post-render"); }

void OnSampleWillRenderCanvases()
{
    ++s_WillRenderFrames;
    if (s_WillRenderFrames < 2)
        return;
    std::printf("SampleScript: the canvases' will-render event came before the frame's cameras: %s\n",
                s_CameraEvents.c_str());
    std::fflush(stdout);
    QuarnEngine::CameraRemovePreCullHandlers(s_PreCull);
    QuarnEngine::CameraRemovePreRenderHandlers(s_PreRender);
    QuarnEngine::CameraRemovePostRenderHandlers(s_PostRender);
    QuarnEngine::Canvas::remove_willRenderCanvases(s_WillRender);
}

// A quad of four UI vertices split into its streams and indices.
void ShowVertexStreams()
{
    if (mr::LookupInternalCall("QuarnEngine.CanvasRenderer::SplitUIVertexStreamsInternal") == nullptr)
        return;
    using System::Collections::Generic::List;
    auto* quad = mr::New<List<QuarnEngine::UIVertex>>();
    for (int i = 0; i < 4; ++i)
    {
        QuarnEngine::UIVertex vertex{};
        vertex.position = QuarnEngine::Vector3(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.0f);
        vertex.color = QuarnEngine::Color32(255, 255, 255, 255);
        quad->Add(vertex);
    }
    auto* positions = mr::New<List<QuarnEngine::Vector3>>();
    auto* colors = mr::New<List<QuarnEngine::Color32>>();
    auto* uv0 = mr::New<List<QuarnEngine::Vector2>>();
    auto* uv1 = mr::New<List<QuarnEngine::Vector2>>();
    auto* normals = mr::New<List<QuarnEngine::Vector3>>();
    auto* tangents = mr::New<List<QuarnEngine::Vector4>>();
    auto* indices = mr::New<List<int32_t>>();
    QuarnEngine::CanvasRenderer::SplitUIVertexStreams(quad, positions, colors, uv0, uv1, normals, tangents, indices);
    std::printf("SampleScript: a UI quad splits into %d positions (the last at %s) and %d indices\n",
                static_cast<int>(positions->size), mr::StringToUtf8(positions->items->Get(3).ToString()).c_str(),
                static_cast<int>(indices->size));
    std::fflush(stdout);
}

// The scene's cameras through their script calls.
void ShowCameras()
{
    if (mr::LookupInternalCall("QuarnEngine.Camera::GetAllCameras") == nullptr)
        return;
    using QuarnEngine::Camera;
    const int32_t count = Camera::get_allCamerasCount();
    auto* cameras = static_cast<ManagedArrayOf<Camera*>*>(mr::ArrayNew(mr::ClassOf<Camera>(), count));
    const int32_t written = Camera::GetAllCameras(cameras);
    std::string listed;
    for (int32_t i = 0; i < written; ++i)
    {
        Camera* camera = cameras->Get(i);
        const QuarnEngine::Rect pixels = camera->get_pixelRect();
        char text[160];
        std::snprintf(text, sizeof(text), "%s%s (orthographic size %g, %gx%g pixels, %s)", i > 0 ? ", " : "",
                      mr::StringToUtf8(camera->get_name()).c_str(), static_cast<double>(camera->get_orthographicSize()),
                      static_cast<double>(pixels.m_Width), static_cast<double>(pixels.m_Height),
                      camera->get_targetTexture() != nullptr ? "into a render texture" : "on the screen");
        listed += text;
    }
    Camera* main = Camera::get_main();
    std::printf("SampleScript: %d cameras: %s; main camera %s\n", static_cast<int>(written), listed.c_str(),
                main != nullptr ? mr::StringToUtf8(main->get_name()).c_str() : "none");
    // An array one short and no array at all are refused.
    auto refusal = [](ManagedArrayOf<Camera*>* array) {
        try
        {
            Camera::GetAllCameras(array);
        }
        catch (const mr::RaisedException& raised)
        {
            return std::string(raised.Exception()->klass->name) + " (" +
                   mr::StringToUtf8(mr::ExceptionGetMessage(raised.Exception())) + ")";
        }
        return std::string("nothing");
    };
    const std::string shortArray =
        count > 0 ? refusal(static_cast<ManagedArrayOf<Camera*>*>(mr::ArrayNew(mr::ClassOf<Camera>(), count - 1)))
                  : std::string("nothing");
    std::printf("SampleScript: GetAllCameras with a short array raises %s; without one %s\n", shortArray.c_str(),
                refusal(nullptr).c_str());
    std::fflush(stdout);
}
}  // namespace

void SampleScript::ShowRenderEvents()
{
    ShowCameras();
    ShowVertexStreams();
    // The events come from the engine's frames: a test of the script alone
    // skips them.
    if (mr::LookupInternalCall("QuarnEngine.Time::get_deltaTime") == nullptr)
        return;
    s_PreCull = mr::DelegateFromStatic<QuarnEngine::CameraCallback>(&OnSamplePreCull);
    s_PreRender = mr::DelegateFromStatic<QuarnEngine::CameraCallback>(&OnSamplePreRender);
    s_PostRender = mr::DelegateFromStatic<QuarnEngine::CameraCallback>(&OnSamplePostRender);
    s_WillRender = mr::DelegateFromStatic<QuarnEngine::Canvas::WillRenderCanvases>(&OnSampleWillRenderCanvases);
    QuarnEngine::CameraAddPreCullHandlers(s_PreCull);
    QuarnEngine::CameraAddPreRenderHandlers(s_PreRender);
    QuarnEngine::CameraAddPostRenderHandlers(s_PostRender);
    QuarnEngine::Canvas::add_willRenderCanvases(s_WillRender);
}
