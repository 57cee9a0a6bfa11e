// What scripts do with textures shows on Mesa (llvmpipe) through the OpenGL
// ES 3 device, 32 x 32, with the built-in shaders the data builder writes:
// pixels a script sets and applies drawn by Graphics.DrawTexture, blits into
// render textures through a material pass read back by ReadPixels, the
// screen copied into a render texture and read back with the projection
// flip on and off, and a sprite made at run time drawn tinted by a sprite
// renderer. Pixels are probed with a tolerance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Meshes/Testing/MeshGLESTestSupport.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/GlslShaderSource.h"

namespace qe = QuarnEngine;

namespace
{
const int32_t kTexturesGLESRGBA32 = 4;
const int32_t kTexturesGLESARGB32 = 5;
// Width and height of the back buffer; the viewport, the pixel projection and the probe positions
// below all rest on it.
const int kTexturesGLESSize = 32;

// Texture times vertex colour, blended by alpha: what sprites draw with.
ShaderAssetDesc TintedSpriteShaderAsset()
{
    GlslShaderSource s;
    s.name = "Test/Sprite";
    s.properties = "    _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n";
    // Depth and culling are switched off so that only the blend decides the result: source times
    // alpha plus target times one minus alpha. With alpha 1 the sprite replaces what was there.
    s.subShaderState = "    Cull Off\n    Lighting Off\n    ZWrite Off\n    ZTest Always\n"
                       "    Blend SrcAlpha OneMinusSrcAlpha\n";
    GlslPassSource pass;
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    // The names written here must match the varyings declared above, as the fragment body reads
    // them back.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_color = a_color;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    pass.fragmentBody = "FRAG_COLOR = TEX2D(_MainTex, v_uv) * v_color;\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

ManagedArrayOf<qe::Color>* TexturesGLESColorArray(const std::vector<qe::Color>& values)
{
    // Elements keep the order of the vector, so index y * width + x in the vector is the same
    // pixel in the array.
    auto* array = static_cast<ManagedArrayOf<qe::Color>*>(
        mr::ArrayNew(mr::ClassOf<qe::Color>(), static_cast<int32_t>(values.size())));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = values[i];
    return array;
}

bool TexturesGLESColorNear(const qe::Color& color, float r, float g, float b)
{
    // Three steps of an 8-bit channel, about 0.012: against an expected 1, a stored 253 passes and
    // 251 fails. Alpha is not compared.
    const float tolerance = 3.0f / 255.0f;
    return std::abs(color.r - r) <= tolerance && std::abs(color.g - g) <= tolerance &&
           std::abs(color.b - b) <= tolerance;
}

// Runs script calls against a real GLES device. Shaders made by a test are queued in m_Kept at
// once, and TearDown adds the render textures and sprites still alive; TearDownGraphics deletes
// the whole queue while the device is still there. A test must load and map the shaders its draws
// look up by name before it draws.
class ScriptingAPI_TexturesGLES : public apitest::GraphicsAPITest
{
protected:
    bool SetUpGraphics() override
    {
        if (!materialtest::OpenRealDeviceGLES(m_Real, m_GLES, kTexturesGLESSize, kTexturesGLESSize))
            return false;
        m_PassContext.reset(new materialtest::ScopedMaterialPassContext());
        // The GUI quads' vertex format, as the player resolves it at start.
        ResolveStaticVertexFormats();
        return true;
    }
    void TearDownGraphics() override
    {
        // The back buffer is made active again before the render textures in m_Kept are deleted,
        // so none is deleted while it is the active target.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        // The copy material is forgotten before the shaders in m_Kept go, among them the one
        // mapped as Hidden/BlitCopy.
        Graphics::ForgetBlitCopyMaterial();
        for (Object* object : m_Kept)
            DeleteObject(object);
        m_Kept.clear();
        // Torn down in the reverse order of SetUpGraphics: the pass context was made last and goes
        // first, the device goes last.
        m_PassContext.reset();
        m_GLES.reset();
        m_Real.reset();
    }
    void RegisterExtraClasses() override
    {
        apitest::GraphicsAPITest::RegisterExtraClasses();
        RenderTexture::RegisterClass();
        Sprite::RegisterClass();
        SpriteRenderer::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        apitest::GraphicsAPITest::InitializeExtraClasses();
        SpriteRenderer::InitializeClass();
    }
    void TearDown() override
    {
        // The material is fetched and deleted before GUITexture cleans up; a null answer leaves
        // nothing to delete.
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        GUITexture::CleanupClass();
        // These objects are only collected here and deleted later in TearDownGraphics. The queue
        // otherwise holds shaders, a different class, so no object enters it twice.
        for (int32_t classID : {int32_t(CLASS_RenderTexture), int32_t(CLASS_Sprite)})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            FindObjectsOfClass(classID, left, true);
            for (Object* object : left)
                m_Kept.push_back(object);
        }
        apitest::GraphicsAPITest::TearDown();
        // Pairs with InitializeClass in InitializeExtraClasses, and runs after the base has
        // finished its own teardown.
        SpriteRenderer::CleanupClass();
    }

    GfxDeviceGLES& Device() { return *m_Real->device; }

    // A built-in shader the script mapper knows by name.
    Shader* LoadBuiltinShader(const char* name)
    {
        ShaderAssetDesc desc;
        EXPECT_TRUE(MakeBuiltinShader(name, desc));
        return KeepMapped(shadertest::NewShaderFromAsset(desc), name);
    }
    Shader* KeepMapped(Shader* shader, const char* name)
    {
        // The fixture owns the shader from here on, so tests must not delete it themselves.
        m_Kept.push_back(shader);
        m_Mapper->GetShaders().Add(PPtr<Shader>(shader), name);
        return shader;
    }

    // A script's point-sampled texture of one colour per half: left and
    // right.
    qe::Texture2D* NewHalves(int32_t width, int32_t height, qe::Color left, qe::Color right)
    {
        qe::Texture2D* texture = quarnapi::NewTexture2D(width, height, kTexturesGLESRGBA32, Bool::From(false));
        // Without filtering the border between the halves stays sharp when the texture is
        // stretched; blending would mix the two colours near it and spoil the probes.
        static_cast<Texture2D*>(texture->m_CachedPtr)->SetFilterMode(0);
        std::vector<qe::Color> colors;
        // Pixels are listed row by row starting with the bottom row. For a width of 4, columns 0
        // and 1 take the left colour, 2 and 3 the right.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                colors.push_back(x < width / 2 ? left : right);
        texture->SetPixels(TexturesGLESColorArray(colors));
        // SetPixels changes the texture's own pixels; Apply passes them on to the device, so a
        // draw needs both.
        texture->Apply();
        return texture;
    }

    // A frame on the back buffer, cleared to black, with a pixel projection.
    void StartFrame()
    {
        Device().StartFrame();
        Device().SetViewportRect(0, 0, kTexturesGLESSize, kTexturesGLESSize);
        // The clear is opaque because ScreenNear also expects an alpha near 255, even where
        // nothing was drawn.
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        SetScreenPixelProjection(Device(), kTexturesGLESSize, kTexturesGLESSize);
    }
    void ShowFrame()
    {
        Device().FinishFrame();
        Device().ShowFrame();
    }

    // The render texture's pixels, read through a script's ReadPixels.
    ManagedArrayOf<qe::Color>* ReadBack(qe::RenderTexture* target, bool flip)
    {
        const int32_t width = target->get_width();
        const int32_t height = target->get_height();
        qe::Texture2D* readBack = quarnapi::NewTexture2D(width, height, kTexturesGLESARGB32, Bool::From(false));
        // ReadPixels takes its pixels from whatever target is active, so the target has to be set
        // before the read.
        qe::RenderTexture::set_active(target);
        // The flip is device state that the ReadPixels binding looks up at the moment of the call.
        // It is set just around the read and switched off afterwards, so that later draws and
        // reads do not inherit it.
        Device().SetFlipProjectionY(flip);
        readBack->ReadPixels(qe::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0,
                             Bool::From(false));
        Device().SetFlipProjectionY(false);
        qe::RenderTexture::set_active(nullptr);
        // No Apply is needed: ReadPixels has filled the texture's own pixels, which are the ones
        // GetPixels returns.
        return readBack->GetPixels();
    }

    bool ScreenNear(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        // Coordinates are back buffer pixels with y 0 at the bottom. Alpha is compared too,
        // against 255.
        return glestest::PixelNear(m_Real->PixelAt(x, y), r, g, b, 255);
    }

    std::unique_ptr<glestest::RealDeviceGLES> m_Real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> m_GLES;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> m_PassContext;
    renderertest::NodeMemory m_Memory;
    // Native objects waiting for deletion in TearDownGraphics.
    std::vector<Object*> m_Kept;
};
}  // namespace

TEST_F(ScriptingAPI_TexturesGLES, PixelsSetAndAppliedByAScriptAreWhatDrawTextureShows)
{
    ASSERT_TRUE(LoadBuiltinShader("Hidden/Internal-GUITexture")->IsSupported());
    // Both halves start blue, a colour no probe accepts, so pixels left over from before the
    // second SetPixels would fail the test.
    qe::Texture2D* texture = NewHalves(4, 4, qe::Color(0, 0, 1, 1), qe::Color(0, 0, 1, 1));
    // The script paints it anew: red left, green right.
    std::vector<qe::Color> colors;
    // i % 4 is the column in a 4-wide texture, so every row gets two red pixels and then two green
    // ones.
    for (int i = 0; i < 16; ++i)
        colors.push_back(i % 4 < 2 ? qe::Color(1, 0, 0, 1) : qe::Color(0, 1, 0, 1));
    texture->SetPixels(TexturesGLESColorArray(colors));
    texture->Apply();

    StartFrame();
    // The rectangle covers pixels 8 to 23 each way, so one texel is 4 pixels wide: red fills
    // columns 8 to 15, green 16 to 23.
    qe::Graphics::DrawTexture(qe::Rect(8, 8, 16, 16), texture);
    ShowFrame();
    // Column 10 falls in texel 0 and column 21 in texel 3, both well away from the border between
    // the colours.
    EXPECT_TRUE(ScreenNear(10, 16, 255, 0, 0));
    EXPECT_TRUE(ScreenNear(21, 16, 0, 255, 0));
    // Column 16 lies right on the border, so either colour is accepted; the probe only shows that
    // the rectangle reaches down to row 10.
    EXPECT_TRUE(ScreenNear(16, 10, 255, 0, 0) || ScreenNear(16, 10, 0, 255, 0));
    EXPECT_TRUE(ScreenNear(3, 16, 0, 0, 0)) << "nothing outside the rectangle";
    EXPECT_TRUE(ScreenNear(28, 28, 0, 0, 0));
}

TEST_F(ScriptingAPI_TexturesGLES, BlitsDrawTheSourceThroughAMaterialPassIntoTheRenderTexture)
{
    Shader* copyShader = LoadBuiltinShader("Hidden/BlitCopy");
    ASSERT_TRUE(copyShader->IsSupported());
    qe::Texture2D* source = NewHalves(4, 4, qe::Color(1, 0, 0, 1), qe::Color(0, 0, 1, 1));
    qe::RenderTexture* target = quarnapi::NewRenderTexture(16, 16, 0);
    qe::Material* material = quarnapi::NewMaterial(static_cast<qe::Shader*>(WrapperOf(copyShader)));

    StartFrame();
    qe::Graphics::Blit(source, target, material, 0);
    ManagedArrayOf<qe::Color>* pixels = ReadBack(target, false);
    // 16 x 16 pixels. An index is row * 16 + column, so the next two probes sit in row 8, at
    // column 2 in the left half and column 13 in the right.
    ASSERT_EQ(pixels->length, 256);
    EXPECT_TRUE(TexturesGLESColorNear((*pixels)[8 * 16 + 2], 1, 0, 0));
    EXPECT_TRUE(TexturesGLESColorNear((*pixels)[8 * 16 + 13], 0, 0, 1));
    // The blit has to supply the source as _MainTex for the draw without storing it in the
    // script's material.
    EXPECT_EQ(material->GetTexture(mr::StringFromUtf8("_MainTex")), nullptr) << "the material keeps its own texture";

    // The plain blit through the copy material, into the same target.
    qe::Texture2D* green = NewHalves(4, 4, qe::Color(0, 1, 0, 1), qe::Color(0, 1, 0, 1));
    qe::Graphics::Blit(green, target);
    pixels = ReadBack(target, false);
    // The first and last pixels are opposite corners, so green in both suggests that the blit
    // filled the target and replaced the red and blue of the first one.
    EXPECT_TRUE(TexturesGLESColorNear((*pixels)[0], 0, 1, 0));
    EXPECT_TRUE(TexturesGLESColorNear((*pixels)[255], 0, 1, 0));

    // Rows keep their order: the source's bottom row (its first) is the
    // target's bottom row.
    qe::Texture2D* rows = quarnapi::NewTexture2D(4, 4, kTexturesGLESRGBA32, Bool::From(false));
    static_cast<Texture2D*>(rows->m_CachedPtr)->SetFilterMode(0);
    std::vector<qe::Color> bottomUp;
    // Indices 0 to 7 are the two lower rows, yellow; 8 to 15 are the two upper rows, magenta.
    for (int i = 0; i < 16; ++i)
        bottomUp.push_back(i < 8 ? qe::Color(1, 1, 0, 1) : qe::Color(1, 0, 1, 1));
    rows->SetPixels(TexturesGLESColorArray(bottomUp));
    rows->Apply();
    qe::Graphics::Blit(rows, target);
    pixels = ReadBack(target, false);
    // Each source row is stretched over 4 target rows: target row 2 shows source row 0, and row 13
    // shows source row 3. An upside-down blit would swap the two colours.
    EXPECT_TRUE(TexturesGLESColorNear((*pixels)[2 * 16 + 8], 1, 1, 0));
    EXPECT_TRUE(TexturesGLESColorNear((*pixels)[13 * 16 + 8], 1, 0, 1));
    ShowFrame();
}

TEST_F(ScriptingAPI_TexturesGLES, TheScreenCopiedIntoARenderTextureReadsBackWithAndWithoutTheFlip)
{
    ASSERT_TRUE(LoadBuiltinShader("Hidden/Internal-GUITexture")->IsSupported());
    qe::Texture2D* red = NewHalves(2, 2, qe::Color(1, 0, 0, 1), qe::Color(1, 0, 0, 1));
    StartFrame();
    // Red over one half of the cleared (black) screen.
    qe::Graphics::DrawTexture(qe::Rect(0, 0, kTexturesGLESSize, kTexturesGLESSize / 2), red);
    qe::RenderTexture* target = quarnapi::NewRenderTexture(kTexturesGLESSize, kTexturesGLESSize, 0);
    // A null source with a destination takes the branch of GraphicsBlit that copies the screen, so
    // no Hidden/BlitCopy shader is loaded for this test.
    qe::Graphics::Blit(nullptr, target);
    // The same target is read twice and only the flip differs, so any difference between the
    // arrays comes from the read and not from the copy.
    ManagedArrayOf<qe::Color>* straight = ReadBack(target, false);
    ManagedArrayOf<qe::Color>* flipped = ReadBack(target, true);
    ShowFrame();
    // The screen's pixel projection has y 0 at the bottom: the rectangle is
    // its bottom half, and the read is upright, as the screen shows it.
    EXPECT_TRUE(ScreenNear(5, 2, 255, 0, 0)) << "the screen's red bottom half";
    EXPECT_TRUE(ScreenNear(5, kTexturesGLESSize - 3, 0, 0, 0)) << "the screen's black top half";

    ASSERT_EQ(straight->length, kTexturesGLESSize * kTexturesGLESSize);
    // Row 2, column 5 is index 69, and its mirror in row 29 is index 933.
    const qe::Color bottom = (*straight)[2 * kTexturesGLESSize + 5];
    const qe::Color top = (*straight)[(kTexturesGLESSize - 3) * kTexturesGLESSize + 5];
    EXPECT_TRUE(TexturesGLESColorNear(bottom, 1, 0, 0)) << "the red bottom half";
    EXPECT_TRUE(TexturesGLESColorNear(top, 0, 0, 0)) << "the black top half";
    // With 32 rows the flip maps row r to 31 - r, so row 2 of the flipped read must match row 29
    // of the straight one, and the other way round.
    EXPECT_TRUE(TexturesGLESColorNear((*flipped)[2 * kTexturesGLESSize + 5], top.r, top.g, top.b)) << "the flip reverses the rows";
    EXPECT_TRUE(TexturesGLESColorNear((*flipped)[(kTexturesGLESSize - 3) * kTexturesGLESSize + 5], bottom.r, bottom.g, bottom.b));
}

TEST_F(ScriptingAPI_TexturesGLES, ASpriteMadeAtRunTimeIsDrawnTintedByASpriteRenderer)
{
    Shader* spriteShader = KeepMapped(shadertest::NewShaderFromAsset(TintedSpriteShaderAsset()), "Test/Sprite");
    ASSERT_TRUE(spriteShader->IsSupported());
    // The texture is plain white, so the colour on screen is the tint alone.
    qe::Texture2D* white = NewHalves(16, 16, qe::Color(1, 1, 1, 1), qe::Color(1, 1, 1, 1));
    // 16 pixels per unit: one unit, half the clip-space square.
    qe::Sprite* sprite = qe::Sprite::Create(white, qe::Rect(0, 0, 16, 16), qe::Vector2(0.5f, 0.5f), 16.0f);
    ASSERT_NE(sprite, nullptr);
    qe::Material* material = quarnapi::NewMaterial(static_cast<qe::Shader*>(WrapperOf(spriteShader)));

    GameObject* go = MakeGameObject("Tinted");
    SpriteRenderer* native = static_cast<SpriteRenderer*>(AddComponent(*go, CLASS_SpriteRenderer));
    auto* renderer = static_cast<qe::SpriteRenderer*>(WrapperOf(native));
    renderer->set_sharedMaterial(material);
    renderer->set_sprite(sprite);
    // Half green is 127.5 in 8 bits, which is why the probes below expect 128 within a tolerance.
    renderer->set_color(qe::Color(1.0f, 0.5f, 0.0f, 1.0f));

    // The test drives the renderer by hand, so it announces the transform itself before the node
    // is filled.
    native->TransformChanged();
    std::vector<RenderNode> nodes(1);
    // The node's allocator belongs to the fixture, so it outlives the draw and the release below.
    const RenderNodeFillRequest request{native, 1.0f, 0, &m_Memory.allocator};
    ASSERT_EQ(0, native->FillRenderNode(nodes.data(), request));
    // The frame takes the node's world matrix, so this must follow FillRenderNode.
    meshtest::StartUnculledFrameGLES(Device(), nodes[0].rendererData.worldMatrix, kTexturesGLESSize);
    Material& shared = *static_cast<Material*>(material->m_CachedPtr);
    // The pass has to be active before the callback draws, and the callback needs the channel
    // bindings it returns; a null result ends the test before they are dereferenced.
    const ShaderChannelBindings* bindings = shared.ActivatePass(0, *GetGlobalShaderPassContext());
    ASSERT_NE(bindings, nullptr);
    nodes[0].drawCallback(nodes.data(), 0, *bindings, 0);
    ShowFrame();
    // The node is released only after its callback has drawn from it.
    ReleaseRenderNode(nodes.data(), 0);

    // Clip space spans 2 units over 32 pixels, so the centred one-unit sprite covers pixels 8 to
    // 23: (16, 16) and (10, 10) are inside, (3, 3) is outside.
    EXPECT_TRUE(glestest::PixelNear(m_Real->PixelAt(16, 16), 255, 128, 0, 255, 3)) << "the texture times the tint";
    EXPECT_TRUE(ScreenNear(10, 10, 255, 128, 0));
    EXPECT_TRUE(ScreenNear(3, 3, 0, 0, 0)) << "the sprite covers the middle only";
    EXPECT_EQ(renderer->get_sharedMaterial(), material) << "the tint left the material alone";
}
