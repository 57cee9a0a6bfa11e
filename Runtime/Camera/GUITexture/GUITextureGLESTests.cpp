// A GUI texture drawn by a camera's GUI layer on Mesa (llvmpipe) through the
// OpenGL ES 3 device with the built-in GUI-texture shader the data builder
// writes: the texture lands in the element's pixel rectangle with its vertex
// colour, sliced borders keep their texel size, and nothing is drawn
// outside the rectangle.
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Draws real frames into a 64 x 64 OpenGL ES target and reads the pixels back. A test loads the
// shader first, then makes textures, a camera and an element, and calls DrawFrame. The shader has
// to be registered before the first draw, because the built-in material is made from it on first
// use. Shader and textures are kept in m_Assets until TearDown.
class GUITexture_GLES : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override
    {
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        GUIElement::RegisterClass();
        GUILayer::RegisterClass();
        GUITexture::RegisterClass();
    }
    void InitializeMoreClasses() override
    {
        GUILayer::InitializeClass();
        GUITexture::InitializeClass();
    }

    void SetUp() override
    {
        // The skip leaves SetUp at once, but gtest still calls TearDown; m_Started stays false, so
        // TearDown releases only what was opened here.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        CameraTest::SetUp();
        // The screen gets the size of the target, so a screen pixel is a target pixel in the
        // probes.
        m_Screen->width = 64;
        m_Screen->height = 64;
        // Noted before CreateGlobal, so that TearDown destroys the context only if this fixture
        // made it.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        ResolveStaticVertexFormats();
        Shader::ClearReportQueues();
        mapper.reset(new shadertest::ScopedScriptMapper());
        m_Started = true;
    }
    void TearDown() override
    {
        if (!m_Started)
        {
            environment.reset();
            real.reset();
            return;
        }
        // The getter makes the material if the test has not drawn yet, so it has to run while the
        // mapper still knows the shader. CleanupClass merely forgets the pointer; deleting after
        // it would leave the object behind.
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        GUITexture::CleanupClass();
        Material::CleanupClass();
        CameraTest::TearDown();
        // The shader and textures go after the material and elements that refer to them.
        for (Object* object : m_Assets)
            DeleteObject(object);
        mapper.reset();
        GUILayer::CleanupClass();
        // The formats cache declarations of this test's device.
        DestroyMeshVertexFormatManager();
        Shader::ClearReportQueues();
        SetCurrentShaderName("");
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }

    // The built-in GUI-texture shader, known to the script mapper.
    Shader* LoadGUIShader()
    {
        ShaderAssetDesc desc;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(MakeBuiltinShader("Hidden/Internal-GUITexture", desc));
        Shader* shader = shadertest::NewShaderFromAsset(desc);
        m_Assets.push_back(shader);
        // The name has to be the one GetGUITextureMaterial looks up; with another name it would
        // return null.
        mapper->mapper->GetShaders().Add(PPtr<Shader>(shader), "Hidden/Internal-GUITexture");
        return shader;
    }

    // Point sampled, uploaded, rows bottom to top.
    Texture2D* MakeTexture(int width, int height, const std::vector<ColorRGBAf>& pixels)
    {
        Texture2D* texture = static_cast<Texture2D*>(ClassRegistry::CreateObject(
            CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Assets.push_back(texture);
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr));
        // With a smooth filter the few texels would blend into each other when stretched, and the
        // probes could not expect pure colours.
        texture->SetFilterMode(0);
        texture->SetPixels(0, 0, width, height, width * height, pixels.data(), 0, 0);
        texture->Apply(false, false);
        return texture;
    }

    // A camera filling the 64 x 64 screen, with a GUI layer.
    Camera* MakeGUICamera()
    {
        Camera* camera = MakeCamera("gui");
        GUILayer* layer = Make<GUILayer>();
        // The layer shares the camera's game object, which is also where the first test finds it
        // again to disable it.
        camera->GetGameObject().AddComponentInternal(layer);
        layer->Reset();
        layer->AwakeFromLoad(kAwakeFromLoadDefault);
        return camera;
    }

    GUITexture* MakeElement(const Vector3f& position, const Vector3f& scale, Texture* texture)
    {
        GameObject* go = Make<GameObject>();
        Transform* transform = Make<Transform>();
        go->AddComponentInternal(transform);
        transform->SetLocalPosition(position);
        transform->SetLocalScale(scale);
        GUITexture* element = Make<GUITexture>();
        go->AddComponentInternal(element);
        // Reset comes before SetTexture because it clears the texture reference; the other way
        // round the element would draw nothing.
        element->Reset();
        element->SetTexture(texture);
        go->SetActive(true);
        return element;
    }

    // One frame: clear to black, the camera's GUI pass; read back.
    void DrawFrame(Camera& camera)
    {
        Device().StartFrame();
        Device().SetViewportRect(0, 0, 64, 64);
        // The clear alpha of 1 matters: the blended alpha of 191 expected in the first test builds
        // on it.
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        RenderCameraGUILayer(camera);
        Device().FinishFrame();
        Device().ShowFrame();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<shadertest::ScopedScriptMapper> mapper;

private:
    std::vector<Object*> m_Assets;
    bool m_CreatedContext = false;
    bool m_Started = false;
};
}  // namespace

// Position, orientation, tint and the enabled flag are checked through the whole path from the
// camera down to the pixels.
TEST_F(GUITexture_GLES, TheCamerasGUILayerDrawsTheTextureIntoTheElementsPixelRect)
{
    ASSERT_TRUE(LoadGUIShader()->IsSupported());
    const ColorRGBAf red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    // Rows run bottom to top, so red is bottom left, green bottom right, blue top left and white
    // top right.
    Texture2D* quadrants = MakeTexture(2, 2, {red, green, blue, white});
    Camera* camera = MakeGUICamera();
    // Centred, half the camera each way: pixels 16 to 48.
    GUITexture* element = MakeElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.5f, 0.5f, 1.0f), quadrants);
    // White leaves the texels as they are, so full 255 values can be expected.
    element->SetColor(ColorRGBAf(1, 1, 1, 1));
    DrawFrame(*camera);

    struct Probe
    {
        int x, y;
        uint8_t r, g, b;
    };
    // The edges are (0.5 - 0.25) * 64 = 16 and (0.5 + 0.25) * 64 = 48. The first four probes sit
    // inside the quadrants, 16 and 47 are the first and last covered pixels, 15 and 48 their
    // neighbours outside on both axes, and the last two lie far off.
    const Probe probes[] = {
        {20, 20, 255, 0, 0},   {44, 20, 0, 255, 0},   {20, 44, 0, 0, 255}, {44, 44, 255, 255, 255},
        {16, 16, 255, 0, 0},   {47, 47, 255, 255, 255}, {15, 30, 0, 0, 0}, {48, 30, 0, 0, 0},
        {30, 15, 0, 0, 0},     {30, 48, 0, 0, 0},     {2, 2, 0, 0, 0},     {62, 62, 0, 0, 0},
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(p.x, p.y), p.r, p.g, p.b, 255));
    }

    // The default colour (0.5, 0.5, 0.5, 0.5) halves the texture and blends
    // it by its alpha over black (alpha blends too: 0.25 + 0.5).
    element->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    DrawFrame(*camera);
    // The colour packs 0.5 as 128, so red is 128 * 128 / 255, about 64, and alpha is 64 plus 127
    // left from the cleared target, 191.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(20, 20), 64, 0, 0, 191, 3));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(44, 44), 64, 64, 64, 191, 3));

    // A disabled GUI layer draws nothing.
    static_cast<GUILayer*>(camera->GetGameObject().GetComponentExactClass(CLASS_GUILayer))->SetEnabled(false);
    // DrawFrame clears first, so black here means that no new drawing took place, not that an old
    // image was kept.
    DrawFrame(*camera);
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(20, 20), 0, 0, 0, 255));
}

TEST_F(GUITexture_GLES, BordersKeepTheirTexelSizeWhileTheMiddleStretches)
{
    ASSERT_TRUE(LoadGUIShader()->IsSupported());
    // 4 x 4: a one-texel red frame around a 2 x 2 green middle.
    const ColorRGBAf r(1, 0, 0, 1), g(0, 1, 0, 1);
    // The pattern is the same upside down and mirrored, so this test does not depend on row order.
    Texture2D* framed = MakeTexture(4, 4, {r, r, r, r, r, g, g, r, r, g, g, r, r, r, r, r});
    Camera* camera = MakeGUICamera();
    // The whole camera rect; borders of one texel become one-pixel frames.
    GUITexture* element = MakeElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), framed);
    element->SetColor(ColorRGBAf(1, 1, 1, 1));
    // One texel of four puts the inner texture coordinates at 0.25 and 0.75, and the inner grid
    // lines at pixels 1 and 63. Without borders each texel would cover 16 pixels and the red frame
    // would be 16 wide.
    element->SetBorders(1, 1, 1, 1);
    DrawFrame(*camera);
    // The outermost pixel on each side, probed along both centre lines.
    for (int i : {0, 63})
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(i, 32), 255, 0, 0, 255));
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(32, i), 255, 0, 0, 255));
    }
    // Pixels 1 and 62 touch the frame, so a border even one pixel too wide would fail here.
    for (int i : {1, 32, 62})
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(i, 32), 0, 255, 0, 255));
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(32, i), 0, 255, 0, 255));
    }
}
