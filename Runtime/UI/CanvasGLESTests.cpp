// Overlay canvases on Mesa (llvmpipe) through the OpenGL ES 3 device, drawn
// by the canvas module's overlay pass with the built-in "UI/Default" shader
// the data builder writes, onto a 64 x 64 screen: a quad's colour read back
// in gamma and in linear colour space, two overlapping overlay canvases of
// orders 5 and 1 (5 on top, whatever their creation order), a camera-plane
// canvas without a camera drawn as an overlay, and a world-plane canvas drawn
// by an off-screen camera into a render texture (from the frame's world pass
// and from the camera's on-demand render), its pixels read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Culling/CameraCulling.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/Culling/RendererSceneInstall.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/Testing/CanvasTestSupport.h"
#include "Tools/DataBuilder/BuiltinShaders.h"

using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
// The camera layer's view of render textures, over the real ones.
class CanvasRenderTextures : public RenderTextureServices
{
public:
    // Installing returns the services in place before, and the destructor puts those back.
    // Instances therefore have to be destroyed in the reverse order of their creation.
    CanvasRenderTextures() : m_Previous(SetRenderTextureServices(this)) {}
    ~CanvasRenderTextures() override { SetRenderTextureServices(m_Previous); }
    // A copy would restore the previous services a second time when it is destroyed, so copying is
    // ruled out.
    CanvasRenderTextures(const CanvasRenderTextures&) = delete;
    CanvasRenderTextures& operator=(const CanvasRenderTextures&) = delete;

    bool IsRenderTexture(InstanceID id) override { return Find(id) != nullptr; }
    // Leaves both outputs untouched when the ID names no render texture, so callers have to look
    // at the result first. It reads the stored size and does not create the texture.
    bool GetSize(InstanceID id, int32_t& outWidth, int32_t& outHeight) override
    {
        RenderTexture* texture = Find(id);
        if (texture == nullptr)
            return false;
        outWidth = texture->GetWidth();
        outHeight = texture->GetHeight();
        return true;
    }
    // Goes through Created, not Find, because a surface exists only once the texture has been
    // created; asking for one may thus create the texture.
    GfxRenderSurface* GetColorSurface(InstanceID id) override
    {
        RenderTexture* texture = Created(id);
        return texture != nullptr ? texture->GetColorSurface() : nullptr;
    }
    GfxRenderSurface* GetDepthSurface(InstanceID id) override
    {
        RenderTexture* texture = Created(id);
        return texture != nullptr ? texture->GetDepthSurface() : nullptr;
    }
    // Uses Find, so releasing a texture that was not yet created does not create it first.
    void Release(InstanceID id) override
    {
        if (RenderTexture* texture = Find(id))
            texture->Release();
    }
    // A null texture stands for the back buffer, here as in the tests' own SetActive calls.
    void SetBackBufferActive() override { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); }

private:
    // The empty ID is answered without a lookup. Other IDs are resolved through the object system,
    // so a texture has to be registered there to be found.
    static RenderTexture* Find(InstanceID id)
    {
        return id == kInstanceIDNone ? nullptr : PPtr<RenderTexture>::FromInstanceID(id).Dereference();
    }
    static RenderTexture* Created(InstanceID id)
    {
        RenderTexture* texture = Find(id);
        if (texture != nullptr && !texture->IsCreated())
            texture->Create();
        return texture;
    }
    RenderTextureServices* m_Previous;
};

// What renderers ask of materials, over the real ones.
class CanvasMaterials : public RendererMaterialServices
{
public:
    // Follows the same install and restore scheme as CanvasRenderTextures.
    CanvasMaterials() : m_Previous(SetRendererMaterialServices(this)) {}
    ~CanvasMaterials() override { SetRendererMaterialServices(m_Previous); }
    CanvasMaterials(const CanvasMaterials&) = delete;
    CanvasMaterials& operator=(const CanvasMaterials&) = delete;

    // The caller receives a reference and gives it back through ReleaseSharedData. The queue is
    // written only when data is returned; for an unknown ID or a material without data it keeps
    // the caller's value.
    SharedMaterialData* RetainSharedData(InstanceID id, int32_t& outQueue) override
    {
        Material* material = PPtr<Material>::FromInstanceID(id).Dereference();
        SharedMaterialData* data = material != nullptr ? material->RetainSharedData() : nullptr;
        if (data != nullptr)
            outQueue = material->GetCustomRenderQueue();
        return data;
    }
    // Makes no distinction between data that is already built and data that is not: both requests
    // take the same path.
    SharedMaterialData* TryRetainBuiltSharedData(InstanceID id, int32_t& outQueue) override
    {
        return RetainSharedData(id, outQueue);
    }
    // There is no fallback material here, so a renderer whose material cannot be found gets no
    // data; GetDefaultMaterial answers with the empty ID to match.
    SharedMaterialData* RetainDefaultSharedData() override { return nullptr; }
    void ReleaseSharedData(SharedMaterialData* data) override
    {
        if (data != nullptr)
            data->Release(kMemMaterial);
    }
    // Null data and counts of zero or below are ignored, so the reference count cannot be lowered
    // through this call.
    void AddSharedDataReferences(SharedMaterialData* data, int32_t count) override
    {
        if (data != nullptr && count > 0)
            data->AddRef(count);
    }
    InstanceID GetDefaultMaterial() override { return kInstanceIDNone; }
    // Hands back the same ID, so renderers share the material and no copy is made for each of
    // them.
    InstanceID GetInstanceForRenderer(InstanceID id, Object&) override { return id; }
    bool GetFloat(InstanceID, FastPropertyName, float&) override { return false; }
    bool GetVector(InstanceID, FastPropertyName, Vector4f&) override { return false; }

private:
    RendererMaterialServices* m_Previous;
};

// Runs the canvas fixture on a real device with a 64 by 64 screen. The device is opened before the
// base fixture starts and closed after it has been torn down, because canvases, textures and
// shaders use it in between.
class UI_CanvasGLES : public canvastest::CanvasTest
{
protected:
    void RegisterExtraClasses() override
    {
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RenderTexture::RegisterClass();
    }

    void SetUp() override
    {
        // Comes first so that a machine without a context skips the test before anything else is
        // set up. Google Test still calls TearDown after a skip, and m_Started is then false.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        canvastest::CanvasTest::SetUp();
        // Matches the size the device was opened with, so that one canvas unit of an overlay at
        // scale 1 is one pixel.
        m_Screen->width = 64;
        m_Screen->height = 64;
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();
        // Has to be read before CreateGlobal, after which the context exists either way; TearDown
        // destroys it only if it was absent here.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        ResolveStaticVertexFormats();
        Shader::ClearReportQueues();
        mapper.reset(new shadertest::ScopedScriptMapper());
        ShaderAssetDesc desc;
        ASSERT_TRUE(MakeBuiltinShader("UI/Default", desc));
        shader = shadertest::NewShaderFromAsset(desc);
        ASSERT_TRUE(shader->IsSupported());
        // Makes the shader known to the script mapper by name, so that a lookup of "UI/Default"
        // finds the one just built.
        mapper->mapper->GetShaders().Add(PPtr<Shader>(shader), "UI/Default");
        white = MakeWhiteTexture();
        // A quad of size 1, so an item's scale in MakeQuadCanvas is directly its size in pixels.
        quad = MakeQuadMesh(1);
        // Set as the last step; it is what lets TearDown undo the whole set-up.
        m_Started = true;
    }

    void TearDown() override
    {
        // The short path for a test that was skipped: the base fixture was not started, so there
        // is only the device side to let go.
        if (!m_Started)
        {
            environment.reset();
            real.reset();
            return;
        }
        // Batch jobs may still be reading canvas data, so they are finished before anything they
        // use is destroyed.
        for (Canvas* canvas : Manager().GetRootCanvases())
            canvas->WaitForBatches();
        if (Material* material = Canvas::GetDefaultCanvasMaterial())
            DeleteObject(material);
        // Destroys the canvases before the texture and the shader that their renderers refer to.
        canvastest::CanvasTest::TearDown();
        DeleteObject(white);
        DeleteObject(shader);
        Material::CleanupClass();
        mapper.reset();
        if (m_OwnQueue)
            DestroyJobQueue();
        // The formats cache declarations of this test's device.
        DestroyMeshVertexFormatManager();
        // The report queues and the current shader name are global, so they are emptied here and
        // do not leak into the next test.
        Shader::ClearReportQueues();
        SetCurrentShaderName("");
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        // The program environment goes before the device it was opened with, after the last object
        // that could hold device resources.
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }

    // A single white texel: multiplying by it leaves a colour as it is, so the pixels read back
    // can be compared with the colour set on the renderer.
    Texture2D* MakeWhiteTexture()
    {
        Texture2D* texture = static_cast<Texture2D*>(ClassRegistry::CreateObject(
            CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1, nullptr));
        const ColorRGBAf pixel(1.0f, 1.0f, 1.0f, 1.0f);
        texture->SetPixels(0, 0, 1, 1, 1, &pixel, 0, 0);
        // SetPixels changes the texture's pixel data; Apply sends it to the device.
        texture->Apply(false, false);
        return texture;
    }

    // A canvas of that mode and order with one renderer whose quad covers
    // the screen's rectangle (x0, y0)..(x1, y1) in pixels, in that colour.
    Canvas* MakeQuadCanvas(const char* name, UI::RenderMode mode, int order, const ColorRGBAf& colour, float x0 = 0,
                           float y0 = 0, float x1 = 64, float y1 = 64)
    {
        Transform* root = MakeNode(name);
        Canvas* canvas = AddCanvas(*root);
        canvas->SetRenderMode(mode);
        canvas->SetSortingOrder(order);
        // The overlay root stands at the screen's centre: the quad's place
        // is given from there.
        Transform* item = MakeNode("Quad", root, true, false);
        // For the rectangle (16, 16)..(48, 48) the position is (-16, -16) and the scale (32, 32).
        // The unit quad then spans -16..16 around the centre at 32, which is 16..48 in pixels.
        item->SetLocalPosition(Vector3f(x0 - 32.0f, y0 - 32.0f, 0.0f));
        item->SetLocalScale(Vector3f(x1 - x0, y1 - y0, 1.0f));
        CanvasRenderer* renderer = AddRenderer(*item);
        renderer->SetMesh(quad);
        renderer->SetMaterialCount(1);
        // The default material is shared by the canvases of a test, which is why TearDown deletes
        // it once and not per canvas.
        renderer->SetMaterial(Canvas::GetDefaultCanvasMaterial(), 0);
        renderer->SetTexture(white);
        renderer->SetColor(colour);
        return canvas;
    }

    // One frame: clear to black, the canvas frame update, the overlay pass
    // of display 0; shown.
    void DrawFrame()
    {
        // The canvas update runs before the device frame opens; only the clear and the overlay
        // pass lie between StartFrame and FinishFrame.
        RunCanvasFrame();
        Device().StartFrame();
        Device().SetViewportRect(0, 0, 64, 64);
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        Manager().DrawOverlayCanvases(0);
        Device().FinishFrame();
        Device().ShowFrame();
    }

    ::testing::AssertionResult PixelNear(int x, int y, int r, int g, int b)
    {
        // Compares red, green and blue and leaves out alpha. Each channel may be off by 2 to allow
        // for rounding, so an expected 128 accepts 126 to 130.
        const uint8_t* p = real->PixelAt(x, y);
        const int expected[3] = {r, g, b};
        for (int i = 0; i < 3; ++i)
        {
            if (std::abs(static_cast<int>(p[i]) - expected[i]) > 2)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", "
                                                     << int(p[1]) << ", " << int(p[2]) << "), expected (" << r
                                                     << ", " << g << ", " << b << ")";
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<shadertest::ScopedScriptMapper> mapper;
    Shader* shader = nullptr;
    Texture2D* white = nullptr;
    Mesh* quad = nullptr;

private:
    bool m_Started = false;
    bool m_OwnQueue = false;
    bool m_CreatedContext = false;
};

// Computes the expected byte with the canvas module's own conversion and packing functions, so the
// tests agree with its rounding and do not repeat the curve as constants.
int Byte(float value, bool linear)
{
    return UI::CanvasPackChannel(linear ? UI::CanvasGammaToLinear(value) : value);
}
}  // namespace

TEST_F(UI_CanvasGLES, AnOverlayQuadKeepsItsColourInGammaAndIsLinearisedInLinearSpace)
{
    // The three channels differ, so swapped channels would show up, and the two middle values
    // change visibly between the colour spaces.
    const ColorRGBAf colour(0.5f, 0.25f, 1.0f, 1.0f);
    Canvas* canvas = MakeQuadCanvas("Overlay", UI::kRenderModeScreenOverlay, 0, colour, 16, 16, 48, 48);
    for (int space : {0, 1})
    {
        SCOPED_TRACE(space == 1 ? "linear" : "gamma");
        // Lives for one turn of the loop, so the colour space is set before the batches are
        // rebuilt and put back before the next turn.
        shadertest::ScopedColorSpace colourSpace(space);
        // Every renderer syncs its colour again; the batches rebuild in this
        // colour space.
        canvas->GetRenderList().SetFlags(UI::kCanvasListRebuildBatches);
        DrawFrame();
        const bool linear = space == 1;
        // The quad covers 16..48 on both axes: (32, 32) is its middle, while (4, 4) and (60, 32)
        // lie outside and must keep the clear colour.
        EXPECT_TRUE(PixelNear(32, 32, Byte(0.5f, linear), Byte(0.25f, linear), Byte(1.0f, linear)));
        EXPECT_TRUE(PixelNear(4, 4, 0, 0, 0)) << "nothing outside the quad";
        EXPECT_TRUE(PixelNear(60, 32, 0, 0, 0));
    }
}

TEST_F(UI_CanvasGLES, OfTwoOverlappingOverlaysTheGreaterOrderLiesOnTop)
{
    // Order 5 made first, order 1 second: the sort, not creation, decides.
    MakeQuadCanvas("Five", UI::kRenderModeScreenOverlay, 5, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 0, 0, 40, 40);
    // Red covers 0..40 and blue 24..64, so they share the square 24..40. Pixel (32, 32) lies in
    // both, (8, 8) in red alone and (56, 56) in blue alone.
    MakeQuadCanvas("One", UI::kRenderModeScreenOverlay, 1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 24, 24, 64, 64);
    DrawFrame();
    EXPECT_TRUE(PixelNear(32, 32, 255, 0, 0)) << "where both lie, order 5 is drawn last";
    EXPECT_TRUE(PixelNear(8, 8, 255, 0, 0));
    EXPECT_TRUE(PixelNear(56, 56, 0, 0, 255));
}

TEST_F(UI_CanvasGLES, ACameraPlaneCanvasWithoutACameraIsDrawnAsAnOverlay)
{
    Canvas* canvas = MakeQuadCanvas("NoCamera", UI::kRenderModeCameraPlane, 0, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 8,
                                    8, 24, 24);
    // The canvas keeps the mode it was given; what changes is the effective mode, which falls back
    // to the overlay because no camera was assigned.
    EXPECT_EQ(canvas->GetEffectiveRenderMode(), UI::kRenderModeScreenOverlay);
    DrawFrame();
    EXPECT_TRUE(PixelNear(16, 16, 0, 255, 0));
    EXPECT_TRUE(PixelNear(40, 40, 0, 0, 0));
}

TEST_F(UI_CanvasGLES, AWorldPlaneCanvasIsDrawnByAnOffscreenCameraIntoItsRenderTexture)
{
    // The renderer scene holds the cameras' intermediate renderers; the
    // camera's render sequence and its forward loop draw them.
    struct SceneAndLoop
    {
        // Installed by an object and not by plain calls, because a failing ASSERT returns from the
        // test at once and the services still have to be removed.
        SceneAndLoop()
        {
            InstallRendererSceneServices();
            InstallCameraRenderSequence();
            InstallForwardRenderLoop();
        }
        ~SceneAndLoop()
        {
            // The intermediate renderers are cleared while the scene is still installed; the
            // services then go in the reverse order of their installation.
            if (CameraManager* cameras = GetCameraManagerPtr())
                cameras->ClearAllIntermediateRenderers();
            UninstallForwardRenderLoop();
            UninstallCameraRenderSequence();
            UninstallRendererSceneServices();
        }
    } sceneAndLoop;
    CanvasRenderTextures textures;
    CanvasMaterials materials;

    // Made directly and not through the registry, so it has to be registered by hand. The camera
    // refers to it by instance ID, and CanvasRenderTextures could not find it otherwise.
    RenderTexture* target = QUARN_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(target);
    target->SetWidth(64);
    target->SetHeight(64);
    target->SetColorFormat(kRTFormatARGB32);
    target->SetDepthFormat(kDepthFormat24);
    ASSERT_TRUE(target->Create());

    // Orthographic, 64 units high, looking down +z at the canvas: a world
    // unit is a pixel of the texture, the origin its centre.
    Camera* camera = MakeCamera("Offscreen");
    TransformOf(*camera).SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    camera->SetOrthographic(true);
    // The orthographic size is half the height: 32 gives the 64 units that match the texture's 64
    // rows.
    camera->SetOrthographicSize(32.0f);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->SetTargetTexture(target->GetInstanceID());
    // Confirms that setting a target texture has put the camera among the off-screen ones before
    // anything is drawn.
    ASSERT_EQ(Names(GetCameraManagerPtr()->GetOffscreenCameras()), std::vector<std::string>{"Offscreen"});

    // In the world plane the rectangle 8..40 becomes -24..8 around the origin. The camera puts the
    // origin at texel 32, so the quad lands on texels 8..40 again.
    Canvas* canvas =
        MakeQuadCanvas("World", UI::kRenderModeWorldPlane, 0, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 8, 8, 40, 40);
    ASSERT_EQ(canvas->GetEffectiveRenderMode(), UI::kRenderModeWorldPlane);

    Texture2D* readBack = static_cast<Texture2D*>(ClassRegistry::CreateObject(
        CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    readBack->Reset();
    ASSERT_TRUE(readBack->InitTexture(64, 64, kTexFormatARGB32, 0, 1, 1, nullptr));
    std::vector<ColorRGBA32> pixels(64 * 64);

    Transform* root = static_cast<Transform*>(canvas->GetGameObject().GetTransform());
    // Child 0 is the "Quad" node made by MakeQuadCanvas. Its renderer is fetched so that each row
    // can recolour it without building a new canvas.
    CanvasRenderer* renderer = root->GetChild(0).GetGameObject().QueryComponent<CanvasRenderer>();
    ASSERT_NE(renderer, nullptr);
    struct Row
    {
        const char* name;
        bool onDemand;
        float red;
        float blue;
    };
    // Each row its own colour: what a row reads cannot be left from the
    // row before.
    for (const Row& row : {Row{"the frame's world pass", false, 1.0f, 0.0f},
                           Row{"the camera's on-demand render", true, 0.0f, 1.0f}})
    {
        SCOPED_TRACE(row.name);
        const bool onDemand = row.onDemand;
        renderer->SetColor(ColorRGBAf(row.red, 0.5f, row.blue, 1.0f));
        // Runs after the colour change and before either way of drawing, so both see the row's
        // colour.
        RunCanvasFrame();
        Device().StartFrame();
        Device().SetViewportRect(0, 0, 64, 64);
        // The screen is cleared to blue while the camera clears its texture to black, so drawing
        // that went to the wrong target can be told apart.
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        // The on-demand call is given just the camera, while the other branch spells out the steps
        // of the world pass.
        if (onDemand)
            CameraRender::RenderOnDemand(*camera, kRenderFlagSetTarget, kInstanceIDNone, nullptr);
        else
        {
            // Has to come before culling: it puts the canvas's intermediate renderers into the
            // scene, and the culling results decide what RenderCulled draws.
            Manager().SubmitWorldSpaceCanvases();
            CameraCullingResults results;
            CameraCulling::Cull(*camera, results, false);
            CameraRender::RenderCulled(*camera, results, *GetGlobalShaderPassContext(), nullptr,
                                       kRenderFlagSetTarget);
        }
        // ReadPixels takes its pixels from the active target, so the texture is made active for
        // the read and the back buffer is restored before the frame ends.
        ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1, 0, 0));
        readBack->ReadPixels(0, 0, 0, 64, 64, 0, 0, 0);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        Device().FinishFrame();
        Device().ShowFrame();
        // Clears what this row submitted, so the next row cannot draw it a second time.
        GetCameraManagerPtr()->ClearAllIntermediateRenderers();

        ASSERT_TRUE(readBack->GetPixels32(0, pixels.data(), static_cast<int>(pixels.size())));
        // The same check as PixelNear, but on the texels read back. They are stored row by row, so
        // (10, 38) is element 38 * 64 + 10 = 2442.
        auto near = [&](int x, int y, int r, int g, int b) -> ::testing::AssertionResult {
            const ColorRGBA32& p = pixels[static_cast<size_t>(y) * 64 + x];
            const int got[3] = {p.r, p.g, p.b};
            const int expected[3] = {r, g, b};
            for (int i = 0; i < 3; ++i)
                if (std::abs(got[i] - expected[i]) > 2)
                    return ::testing::AssertionFailure() << "texel (" << x << ", " << y << ") is (" << got[0] << ", "
                                                         << got[1] << ", " << got[2] << ")";
            return ::testing::AssertionSuccess();
        };
        // The expected bytes are taken without linearising, as this test does not switch the
        // colour space to linear.
        const int half = Byte(0.5f, false);
        const int red = Byte(row.red, false);
        const int blue = Byte(row.blue, false);
        EXPECT_TRUE(near(24, 24, red, half, blue)) << "the quad, in the texture";
        EXPECT_TRUE(near(10, 38, red, half, blue));
        EXPECT_TRUE(near(56, 56, 0, 0, 0)) << "the camera's clear around it";
        EXPECT_TRUE(near(4, 24, 0, 0, 0));
        // Also guards the orientation: flipped vertically, the quad would cover rows 24..56 and
        // this texel would show its colour.
        EXPECT_TRUE(near(24, 44, 0, 0, 0));
        // Position (24, 24) is inside the quad in the texture, so the plain clear colour here
        // shows that the quad did not reach the screen.
        EXPECT_TRUE(PixelNear(24, 24, 0, 0, 255)) << "the screen keeps its own clear";
    }
    DeleteObject(readBack);
    // The target must not be active when it is released and deleted.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    target->Release();
    DeleteObject(target);
}
