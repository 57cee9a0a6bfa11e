// A colour tween on real pixels: a run-time sprite of a white texture drawn
// by its sprite renderer on the OpenGL ES device (llvmpipe, a 64 x 64 back
// buffer) after the tween's step at progress 0, 0.5 and 1; the middle pixel
// is the texture times the tint the step wrote.
#include "Game/Tween/Testing/TweenFramesTestSupport.h"
#include "Game/Tween/Testing/TweenRendererTestSupport.h"

#include <memory>
#include <vector>

#include "Game/Tween/TweenSteps.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Meshes/Testing/MeshGLESTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "Tools/DataBuilder/GlslShaderSource.h"

using namespace tweentest;
namespace qe = QuarnEngine;

namespace
{
// Width and height of the back buffer; the probe places in the test, (32, 32) and (4, 4), depend
// on it.
const int kTweenGLESSize = 64;
const int32_t kTweenGLESRGBA32 = 4;

// Texture times vertex colour, blended by alpha: what sprites draw with.
ShaderAssetDesc TweenSpriteShaderAsset()
{
    GlslShaderSource s;
    s.name = "Test/TweenSprite";
    s.properties = "    _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n";
    // With culling off and the depth test always passing, neither the quad's winding nor old depth
    // values can hide it. The blending lets an opaque sprite, alpha 1, replace the black behind it
    // completely.
    s.subShaderState = "    Cull Off\n    Lighting Off\n    ZWrite Off\n    ZTest Always\n"
                       "    Blend SrcAlpha OneMinusSrcAlpha\n";
    GlslPassSource pass;
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    // The vertex colour is passed on unchanged; it is how the renderer's tint reaches the pixel,
    // since the shader has no colour property.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_color = a_color;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    pass.fragmentBody = "FRAG_COLOR = TEX2D(_MainTex, v_uv) * v_color;\n";
    // The only pass, which is why Draw activates pass 0.
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

class TweenColorGLES : public TweenFramesTest
{
protected:
    void SetUp() override
    {
        TweenFramesTest::SetUp();
        if (HasFatalFailure())
            return;
        // Fills m_Real and m_GLES. The skip returns from SetUp at this point, so TearDown and the
        // clean-up must cope with the later steps not having run.
        if (!materialtest::OpenRealDeviceGLES(m_Real, m_GLES, kTweenGLESSize, kTweenGLESSize))
            GTEST_SKIP() << "no OpenGL ES device on this machine";
        // Draw takes the global pass context when it activates the material, so one has to be in
        // place for the whole test.
        m_PassContext.reset(new materialtest::ScopedMaterialPassContext());
        ResolveStaticVertexFormats();
        ClassRegistry::BuildDerivedRanges();
        m_Manager->RebuildClassTables();
        m_PreviousServices = SetRendererMaterialServices(&m_Services);
    }
    void TearDown() override
    {
        // The base goes first, while the device is still open; then the pass context, the program
        // environment and the device are closed in the reverse order of their opening.
        TweenFramesTest::TearDown();
        m_PassContext.reset();
        m_GLES.reset();
        m_Real.reset();
    }
    void RegisterExtraClasses() override
    {
        Shader::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Mesh::RegisterClass();
        MeshFilter::RegisterClass();
        Renderer::RegisterClass();
        MeshRenderer::RegisterClass();
        Sprite::RegisterClass();
        SpriteRenderer::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        SpriteRenderer::InitializeClass();
    }
    void CleanupExtraClasses() override
    {
        // Services are put back only if SetUp can have replaced them. The earlier ones may have
        // been null, so an open device counts as a sign too; with neither, the current services
        // are left alone.
        if (m_PreviousServices != nullptr || m_Real)
            SetRendererMaterialServices(m_PreviousServices);
        // Users go before what they use: materials and sprites first, then the meshes and textures
        // they refer to, and shaders last.
        for (int32_t classID : {int32_t(CLASS_Material), int32_t(CLASS_Sprite), int32_t(CLASS_Mesh), int32_t(CLASS_Texture2D),
                                int32_t(CLASS_Shader)})
        {
            // A new list for each class, filled only after the classes before it are gone, so it
            // cannot hold an object that was deleted along with one of them.
            dynamic_array<Object*> left(kMemTempAlloc);
            FindObjectsOfClass(classID, left, true);
            for (Object* object : left)
                DeleteObject(object);
        }
        SpriteRenderer::CleanupClass();
        MeshRenderer::CleanupClass();
        Renderer::CleanupClass();
        DestroyMeshVertexFormatManager();
    }

    // Valid only between a SetUp that was not skipped and the end of TearDown, as m_Real is empty
    // otherwise.
    GfxDeviceGLES& Device() { return *m_Real->device; }

    // Draws the sprite renderer alone into a black frame.
    void Draw(SpriteRenderer* native, Material& material)
    {
        // No frame of the player loop runs between the tween's step and this draw, so the renderer
        // is told of its transform by hand before the node is filled.
        native->TransformChanged();
        std::vector<RenderNode> nodes(1);
        const RenderNodeFillRequest request{native, 1.0f, 0, &m_Memory.allocator};
        // The assertions return from this function only, which is why it returns void; the test
        // goes on to its pixel checks and fails there as well.
        ASSERT_EQ(0, native->FillRenderNode(nodes.data(), request));
        // Takes the matrix from the filled node, so this cannot move ahead of FillRenderNode.
        meshtest::StartUnculledFrameGLES(Device(), nodes[0].rendererData.worldMatrix, kTweenGLESSize);
        // The pass must be active before the callback draws, and the callback needs the channel
        // bindings that come back from it.
        const ShaderChannelBindings* bindings = material.ActivatePass(0, *GetGlobalShaderPassContext());
        ASSERT_NE(bindings, nullptr);
        nodes[0].drawCallback(nodes.data(), 0, *bindings, 0);
        Device().FinishFrame();
        Device().ShowFrame();
        // Released only after the draw, which reads the node's data; that data came from the
        // allocator in m_Memory.
        ReleaseRenderNode(nodes.data(), 0);
    }

    std::unique_ptr<glestest::RealDeviceGLES> m_Real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> m_GLES;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> m_PassContext;
    // Installed by address in SetUp, so it has to be taken out again before the fixture is
    // destroyed.
    TweenMaterialServices m_Services;
    RendererMaterialServices* m_PreviousServices = nullptr;
    renderertest::NodeMemory m_Memory;
};
}  // namespace

// The tween runs from white to (0, 0.5, 1) with linear easing, so half way the tint is (0.5, 0.75,
// 1), or 128, 191 and 255 in bytes. As the texture is white, the pixel equals the tint.
TEST_F(TweenColorGLES, ASpriteTweenedToAColourDrawsItsEasedTint)
{
    Shader* shader = shadertest::NewShaderFromAsset(TweenSpriteShaderAsset());
    ASSERT_TRUE(shader->IsSupported());
    qe::Texture2D* white = quarnapi::NewTexture2D(16, 16, kTweenGLESRGBA32, Bool::From(false));
    auto* pixels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16 * 16));
    for (int32_t i = 0; i < 16 * 16; ++i)
        pixels->Data()[i] = qe::Color(1, 1, 1, 1);
    // SetPixels changes the texture's own pixel copy; Apply is what uploads it to the device, so
    // the draw would not see the white without it.
    white->SetPixels(pixels);
    white->Apply();
    // 16 pixels per unit: one unit, half the clip-space square.
    qe::Sprite* sprite = qe::Sprite::Create(white, qe::Rect(0, 0, 16, 16), qe::Vector2(0.5f, 0.5f), 16.0f);
    ASSERT_NE(sprite, nullptr);
    qe::Material* material = quarnapi::NewMaterial(static_cast<qe::Shader*>(ManagedWrapperForObject(shader)));

    qe::GameObject* object = MakeObject("Tinted");
    qe::SpriteRenderer* renderer = object->AddComponent<qe::SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    renderer->set_sharedMaterial(material);
    renderer->set_sprite(sprite);
    // The colour the tween starts from; it has to be set before PrepareValues reads it.
    renderer->set_color(qe::Color(1, 1, 1, 1));
    auto* native = static_cast<SpriteRenderer*>(renderer->m_CachedPtr);

    System::Collections::Hashtable* table =
        TweenEngine::NormalizeArgs(TweenEngine::MakeArgTable(Pairs({Text("color"), Boxed(qe::Color(0, 0.5f, 1, 1))})));
    // Added after the normalising, so these keys have to be in lower case already. Another easing
    // would change the middle probe, though not the first and last.
    table->set_Item(Text("easing"), Boxed(EasingKind::Linear));
    table->set_Item(Text("kind"), Text("color"));
    table->set_Item(Text("subkind"), Text("to"));
    TweenEngine* tween = TweenEngine::AttachTween(object, table);
    // Run by hand because the test lets no frame pass; ApplyColor needs the start and end values
    // it stores.
    ASSERT_TRUE(tween->PrepareValues());

    const struct
    {
        float progress;
        uint8_t r, g, b;
    } probes[] = {{0.0f, 255, 255, 255}, {0.5f, 128, 191, 255}, {1.0f, 0, 128, 255}};
    for (const auto& probe : probes)
    {
        SCOPED_TRACE(probe.progress);
        // Sets the place on the curve directly, so the result does not depend on the clock.
        tween->progress = probe.progress;
        tweensteps::ApplyColor(tween);
        Draw(native, *static_cast<Material*>(material->m_CachedPtr));
        // The sprite covers the middle half of the buffer, pixels 16 to 48 each way, so (32, 32)
        // lies well inside. The tolerance of 3 leaves room for rounding in the low-precision
        // colour and the 8-bit buffer.
        EXPECT_TRUE(glestest::PixelNear(m_Real->PixelAt(32, 32), probe.r, probe.g, probe.b, 255, 3));
        EXPECT_TRUE(glestest::PixelNear(m_Real->PixelAt(4, 4), 0, 0, 0, 255, 3)) << "the sprite covers the middle only";
    }
}
