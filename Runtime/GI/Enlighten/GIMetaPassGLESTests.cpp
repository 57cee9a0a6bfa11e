// The GI meta pass on Mesa (llvmpipe) through the OpenGL ES 3 device: mesh
// renderers whose materials' meta pass writes the material's colour in
// albedo mode and its emission in emission mode, each placed in a 64 x 64
// system layout by its real-time lightmap scale and offset; the rendered
// images read back, dilated and reduced to 32 x 32.
#include "Runtime/GI/Enlighten/GIMetaPass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
// One subshader: a forward pass and the meta pass, which places the mesh's
// first UV set in the system layout and writes the colour (albedo) or the
// emission (emission mode).
ShaderAssetDesc MetaShader()
{
    GlslShaderSource s;
    s.name = "Test/GIMeta";
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n    _Emission (\"Emission\", Color) = (0,0,0,1)\n";
    // Culling is off, so the quad is drawn whichever way its triangles wind once the meta pass has
    // laid them out.
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n    Cull Off\n";
    GlslPassSource forward;
    forward.state = "      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    forward.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    // Magenta is not among the colours the tests expect, so a render that picked this pass instead
    // of the meta pass would fail them.
    forward.fragmentBody = "FRAG_COLOR = vec4(1.0, 0.0, 1.0, 1.0);\n";
    s.passes.push_back(forward);
    GlslPassSource meta;
    meta.state = "      Name \"META\"\n      Tags { \"LightMode\"=\"Meta\" }\n";
    meta.vertexUniforms = "uniform highp vec4 quarn_DynamicLightmapST;\n";
    // The position comes from the UVs alone and the mesh's own vertices play no part. With scale
    // (0.25, 0.5) and offset (0.5, 0), UV (1, 1) goes to (0.75, 0.5), which is the corner at texel
    // (48, 32) of a 64 x 64 layout.
    meta.vertexBody = "gl_Position = glstate_matrix_mvp * vec4(a_uv * quarn_DynamicLightmapST.xy + "
                      "quarn_DynamicLightmapST.zw, 0.0, 1.0);\n";
    meta.fragmentUniforms = "uniform lowp vec4 _Color;\nuniform lowp vec4 _Emission;\n"
                            "uniform highp vec4 quarn_MetaFragmentControl;\n";
    // The control vector's x weighs the colour and its y the emission, so one pass serves both
    // modes. Alpha is a constant 1, which lets the tests tell a covered texel, even a black one,
    // from an empty one with alpha 0.
    meta.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb * quarn_MetaFragmentControl.x + _Emission.rgb * "
                        "quarn_MetaFragmentControl.y, 1.0);\n";
    s.passes.push_back(meta);
    return MakeGlslShaderAsset(s, s.name.c_str());
}

// Sets up a real OpenGL ES device on top of the mesh renderer fixture, with one shader and one
// quad shared by the renderers of a test. TearDown also runs after a skipped or half-finished
// SetUp, so it has to cope with members that were never filled.
class GIMetaPassGLES : public renderertest::MeshRendererTest
{
protected:
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        // The skip returns from SetUp at once, which leaves m_Data, m_Shader and m_Quad null and
        // the pool untouched.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        passContext.reset(new materialtest::ScopedMaterialPassContext());
        // Remembers whether a pool was there already, so that TearDown destroys only one made
        // here.
        m_HadPool = GetTempRenderTexturePool() != nullptr;
        TempRenderTexturePool::Create();
        m_Data = materialtest::RetainMaterialDataFromAsset(MetaShader(), m_Objects);
        ASSERT_NE(m_Data, nullptr);
        // The shader is the first object the asset gives. It stays in m_Objects, which owns it
        // together with the materials added later.
        m_Shader = static_cast<Shader*>(m_Objects[0]);
        m_Quad = MakeQuad();
    }
    void TearDown() override
    {
        if (m_Data != nullptr)
            m_Data->Release(kMemMaterial);
        if (real && real->Ready())
        {
            // No render texture may stay active while the pool that could hold it is destroyed.
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            if (!m_HadPool)
                TempRenderTexturePool::Destroy();
        }
        // The base fixture goes first, taking its renderers and meshes down while the materials
        // and shader they use still exist. The device is released last, after the objects and
        // surfaces made on it.
        MeshRendererTest::TearDown();
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        RenderTexture::ClearSurfaceOwners();
        passContext.reset();
        environment.reset();
        real.reset();
    }

    Mesh* MakeQuad()
    {
        Mesh* mesh = Make<Mesh>();
        // The corners equal the UVs below, but the meta pass reads only the UVs, so a renderer's
        // place in the image depends on its scale and offset alone.
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
        const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        EXPECT_TRUE(mesh->SetUVs(0, uvs, 2, 4));
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, 0, kMeshIndices16Bit));
        EXPECT_TRUE(mesh->UploadToDevice());
        return mesh;
    }

    // A renderer of the quad with a meta material of the colours and
    // lightmap flags, placed at the scale and offset.
    GIMetaRendererRecord AddRenderer(const ColorRGBAf& colour, const ColorRGBAf& emission, uint32_t lightmapFlags,
                                     const Vector4f& st)
    {
        // Each renderer gets a material of its own, so colours and flags set for one do not reach
        // another. The material joins m_Objects at once and is deleted in TearDown.
        Material* material = Material::NewFromShader(m_Shader, 0);
        m_Objects.push_back(material);
        material->SetColor(FastPropertyName("_Color"), colour);
        material->SetColor(FastPropertyName("_Emission"), emission);
        material->SetLightmapFlags(lightmapFlags);
        MeshRenderer* renderer = MakeMeshRenderer("GIQuad", m_Quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAt(material->GetInstanceID(), 0);
        GIMetaRendererRecord record;
        // The record names the renderer by instance ID and not by pointer, so it can outlive the
        // renderer or name none at all.
        record.renderer = renderer->GetInstanceID();
        record.lightmapST = st;
        return record;
    }

    // Four bytes of one texel, red first, from tightly packed rows. At width 32, texel (20, 4)
    // starts at byte (4 * 32 + 20) * 4 = 592. The coordinates are not checked, and a wrong width
    // reads another texel.
    static std::vector<uint8_t> Texel(const std::vector<uint8_t>& image, int width, int x, int y)
    {
        const uint8_t* t = &image[(static_cast<size_t>(y) * width + x) * 4];
        return {t[0], t[1], t[2], t[3]};
    }

    // Declared in the order they are made, so that destruction in reverse order agrees with the
    // resets in TearDown: pass context, environment, device.
    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> passContext;
    std::vector<Object*> m_Objects;
    SharedMaterialData* m_Data = nullptr;
    Shader* m_Shader = nullptr;
    Mesh* m_Quad = nullptr;
    bool m_HadPool = false;
};

using Bytes = std::vector<uint8_t>;

// In the 64 x 64 layout the red quad covers x 0 to 31 over the full height, and the green one x 32
// to 47 and y 0 to 31. Halved, they cover x 0 to 15, and x 16 to 23 with y 0 to 15, so the sampled
// texels lie well inside or well outside them.
TEST_F(GIMetaPassGLES, AlbedoLandsAtEachRenderersPlaceAndIsReducedToTheOutput)
{
    const GIMetaRendererRecord records[2] = {
        AddRenderer(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 0, 1), 0, Vector4f(0.5f, 1.0f, 0.0f, 0.0f)),
        AddRenderer(ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 0, 1), 0, Vector4f(0.25f, 0.5f, 0.5f, 0.0f)),
    };
    // The fill of 7 matches no expected texel, so an output left unwritten fails the empty checks
    // as well as the coloured ones.
    std::vector<uint8_t> out(32 * 32 * 4, 7);
    ASSERT_TRUE(RenderSystemAlbedo(64, 64, records, 2, out.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
    EXPECT_EQ(Texel(out, 32, 4, 4), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Texel(out, 32, 4, 28), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Texel(out, 32, 20, 4), (Bytes{0, 255, 0, 255}));
    // Outside both quads, beyond the dilation's reach: empty.
    EXPECT_EQ(Texel(out, 32, 28, 28), (Bytes{0, 0, 0, 0}));
    // This is (40, 56) in the full layout: in the green quad's columns, but above its top edge at
    // y 32.
    EXPECT_EQ(Texel(out, 32, 20, 28), (Bytes{0, 0, 0, 0}));

    // Without post-processing the render comes as it is, 64 x 64.
    std::vector<uint8_t> full(64 * 64 * 4, 7);
    // The reduction and dilation counts are still passed but have no effect here, so the buffer
    // must hold the full 64 x 64 texels.
    ASSERT_TRUE(RenderSystemAlbedo(64, 64, records, 2, full.data(), 1, 1, kGIMetaAlbedo, false, nullptr));
    EXPECT_EQ(Texel(full, 64, 10, 60), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Texel(full, 64, 40, 10), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(Texel(full, 64, 60, 60), (Bytes{0, 0, 0, 0}));
}

// Each quad is 16 texels wide, at x 0 to 15, 24 to 39 and 48 to 63, with gaps of 8 between them.
// Columns 8, 32 and 56 are their middles.
TEST_F(GIMetaPassGLES, EmissionDrawsTheMaterialsItsFlagsName)
{
    // Thirds of the layout: flags 1 (baked emission), 2 (real-time), 5 (4 set).
    const GIMetaRendererRecord records[3] = {
        AddRenderer(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 0, 0, 1), 1, Vector4f(0.25f, 1.0f, 0.0f, 0.0f)),
        AddRenderer(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 1, 0, 1), 2, Vector4f(0.25f, 1.0f, 0.375f, 0.0f)),
        AddRenderer(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 1, 1), 5, Vector4f(0.25f, 1.0f, 0.75f, 0.0f)),
    };
    // The third material carries the baked bit too (5 = 4 + 1), so the cases that ask for baked
    // emission show that bit 4 overrides it.
    const struct
    {
        uint32_t flags;
        bool first, second;
    } cases[] = {{kGIMetaBakedEmission, true, false},
                 {kGIMetaBakedEmission | kGIMetaRealtimeEmission, true, true},
                 {kGIMetaRealtimeEmission, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        std::vector<uint8_t> image;
        // The image arrives empty and is sized by the call.
        ASSERT_TRUE(RenderMetaPassImage(kGIMetaModeEmission, 64, 64, records, 3, c.flags, image));
        EXPECT_EQ(Texel(image, 64, 8, 32), c.first ? (Bytes{255, 0, 0, 255}) : (Bytes{0, 0, 0, 0}));
        EXPECT_EQ(Texel(image, 64, 32, 32), c.second ? (Bytes{0, 255, 0, 255}) : (Bytes{0, 0, 0, 0}));
        // Flag 4 set: never drawn in emission mode.
        EXPECT_EQ(Texel(image, 64, 56, 32), (Bytes{0, 0, 0, 0}));
    }
    // Albedo draws every slot, whatever its flags.
    std::vector<uint8_t> albedo;
    // All three materials have a white colour, so one expected value serves for every slot.
    ASSERT_TRUE(RenderMetaPassImage(kGIMetaModeAlbedo, 64, 64, records, 3, kGIMetaAlbedo, albedo));
    for (int x : {8, 32, 56})
        EXPECT_EQ(Texel(albedo, 64, x, 32), (Bytes{255, 255, 255, 255})) << x;
}

TEST_F(GIMetaPassGLES, RecordsOfNoLiveRendererDrawNothing)
{
    const GIMetaRendererRecord live = AddRenderer(ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 0, 0, 1), 0, Vector4f(1, 1, 0, 0));
    // The dead record stands before the live one, so the test also shows that it is passed over
    // without ending the draw or failing the call.
    GIMetaRendererRecord gone;
    gone.renderer = 987654;
    const GIMetaRendererRecord records[2] = {gone, live};
    std::vector<uint8_t> image;
    ASSERT_TRUE(RenderMetaPassImage(kGIMetaModeAlbedo, 64, 64, records, 2, kGIMetaAlbedo, image));
    EXPECT_EQ(Texel(image, 64, 30, 30), (Bytes{0, 0, 255, 255}));
}
}  // namespace
