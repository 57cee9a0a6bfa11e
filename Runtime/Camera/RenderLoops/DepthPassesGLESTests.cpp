// The depth and replacement passes on Mesa (llvmpipe) through the OpenGL ES 3
// device, 64 x 64: two quads at different depths drawn by the depth pass
// into a depth texture, read back through a shader that shows the texture's
// depth as grey; and a replacement pass by "RenderType" that draws only the
// quad whose material carries the tag.
#include "Runtime/Camera/RenderLoops/DepthPasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopTestSupport.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
// A shader of one subshader with the tags and one pass of the light mode
// ("" none) whose fragment writes the expression.
ShaderAssetDesc PassShader(const char* name, const char* subShaderTags, const char* lightMode, const char* colour,
                           const char* fragmentUniforms = "")
{
    GlslShaderSource s;
    s.name = name;
    // The tags belong to the subshader, which is where a replacement by tag looks. Culling is off
    // so a quad shows whichever way its corners wind.
    s.subShaderState = std::string("    Tags { ") + subShaderTags + " }\n    Cull Off\n";
    GlslPassSource pass;
    // An empty light mode writes no tag block, so the pass has no LightMode instead of one with an
    // empty value.
    if (lightMode[0] != '\0')
        pass.state = std::string("      Tags { \"LightMode\"=\"") + lightMode + "\" }\n";
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = fragmentUniforms;
    pass.fragmentBody = std::string("FRAG_COLOR = ") + colour + ";\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, name);
}

// The draw callback has no user pointer, so the running test's quad reaches it through this
// global. It must point at a live quad before a pass is executed and is cleared again before that
// quad leaves its block.
glestest::QuadGLES* g_DepthGLESQuad = nullptr;

// Ignores the node and its indices: the quad's place has to be in the device's matrices already,
// because the vertex shader reads only glstate_matrix_mvp.
void DepthGLESDrawQuad(const RenderNode*, int, const ShaderChannelBindings& bindings, int)
{
    g_DepthGLESQuad->Draw(bindings);
}

// Opens a real device for each test and owns what the tests create on it. TearDown undoes the
// setup by hand, from the users of the device down to the device itself, so the order of its steps
// matters.
class RenderLoops_DepthPassesGLES : public forwardtest::ForwardLoopTest
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        Open(false);
        // A skip leaves SetUp at once, with passContext still null and the capabilities untouched.
        // TearDown runs all the same and has to cope with that state.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        passContext.reset(new materialtest::ScopedMaterialPassContext());
        GfxDeviceCaps& caps = GetGraphicsCapabilities();
        // The device's detection does not report native depth targets yet.
        m_HadNativeDepth = caps.hasNativeDepthRenderTexture;
        // The capabilities are global to the process, so the old value is kept in m_HadNativeDepth
        // and put back in TearDown; otherwise the change would leak into later tests.
        caps.hasNativeDepthRenderTexture = caps.hasDepthTextures;
        Device().StartFrame();
    }
    void TearDown() override
    {
        // After a skipped SetUp there may be no device, and m_HadNativeDepth was not read from the
        // capabilities. When there is one, the render target is unbound first so that no texture
        // deleted below is still active.
        if (real && real->Ready())
        {
            GetGraphicsCapabilities().hasNativeDepthRenderTexture = m_HadNativeDepth;
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        }
        // The material data is released while the objects it was loaded with still exist; those
        // are deleted further down.
        for (SharedMaterialData* data : m_Data)
            data->Release(kMemMaterial);
        m_Data.clear();
        for (RenderTexture* texture : m_Textures)
            DeleteObject(texture);
        m_Textures.clear();
        RenderTexture::ClearSurfaceOwners();
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        passContext.reset();
        ForwardLoopTest::TearDown();
        // The program environment was opened together with the device, so it goes first and the
        // device last.
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }

    SharedMaterialData* Load(const ShaderAssetDesc& desc)
    {
        // The objects created for the asset are appended to m_Objects, and TearDown deletes them.
        // Null data is not recorded, so the release loop needs no check; the tests assert on the
        // result.
        SharedMaterialData* data = materialtest::RetainMaterialDataFromAsset(desc, m_Objects);
        if (data != nullptr)
            m_Data.push_back(data);
        return data;
    }
    // Holds only right after a Load that succeeded, when the last object is that asset's material.
    // The cast is unchecked, and a later Load changes the answer.
    Material* LastMaterial() { return static_cast<Material*>(m_Objects.back()); }

    // A quad node: the unit quad scaled and moved (identity view and
    // projection: clip space is world space).
    RenderNode& AddQuad(SharedMaterialData* material, float x, float width, float z)
    {
        RenderNode& node = AddNode(Vector3f(x, 0.0f, z), material, DepthGLESDrawQuad, nullptr);
        node.rendererData.worldMatrix.SetScale(Vector3f(width, 1.0f, 1.0f));
        // Column 3 holds the translation. The quad reaches from -1 to 1, so a width of 0.5 at x
        // 0.5 covers 0.5 - 0.5 = 0 to 0.5 + 0.5 = 1, the right half of clip space.
        node.rendererData.worldMatrix.Get(0, 3) = x;
        node.rendererData.worldMatrix.Get(2, 3) = z;
        // There is no batch callback, so the flags are cleared to keep the node out of batches and
        // send it through DepthGLESDrawQuad.
        node.nodeFlags = 0;
        return node;
    }

    DepthPassSource Source()
    {
        // The pass reads one contiguous array. The source points into m_NodeArray, so it holds
        // until the next call, and nodes added later are not in it.
        m_NodeArray.assign(m_Nodes.begin(), m_Nodes.end());
        DepthPassSource source;
        source.nodes = m_NodeArray.data();
        source.nodeCount = static_cast<uint32_t>(m_NodeArray.size());
        return source;
    }

    void ResetMatrices()
    {
        Device().SetCameraProjection(Matrix4x4f::identity);
        Device().SetCameraViewMatrix(Matrix4x4f::identity);
        Device().SetModelMatrix(Matrix4x4f::identity);
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> passContext;
    std::vector<Object*> m_Objects;
    std::vector<RenderTexture*> m_Textures;
    bool m_HadNativeDepth = false;
};

TEST_F(RenderLoops_DepthPassesGLES, TheDepthTextureOfTwoQuadsShowsTheNearerOne)
{
    if (!GetGraphicsCapabilities().hasDepthTextures)
        GTEST_SKIP() << "no depth textures";
    // The depth pass picks the ShadowCaster pass. Its colour does not matter, as the target stores
    // depth alone.
    SharedMaterialData* caster =
        Load(PassShader("Test/DepthCaster", "\"RenderType\"=\"Opaque\"", "ShadowCaster", "vec4(1.0)"));
    SharedMaterialData* reader = Load(PassShader("Test/DepthReader", "\"RenderType\"=\"Opaque\"", "",
                                                 "vec4(vec3(TEX2D(_CameraDepthTexture, v_uv).r), 1.0)",
                                                 "uniform highp sampler2D _CameraDepthTexture;\n"));
    ASSERT_TRUE(caster && reader);
    // Taken now because the reader was loaded last.
    Material* readerMaterial = LastMaterial();

    // The far quad covers the target at clip z 0.5 (depth 0.75); the near
    // one its right half at clip z -0.5 (depth 0.25), drawn first.
    AddQuad(caster, 0.0f, 1.0f, 0.5f);
    AddQuad(caster, 0.5f, 0.5f, -0.5f);

    RenderTexture* depth = QUARN_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(depth);
    // Recorded before the first assertion that can leave the test, so TearDown deletes the texture
    // on that path too.
    m_Textures.push_back(depth);
    depth->SetWidth(64);
    depth->SetHeight(64);
    depth->SetColorFormat(kRTFormatDepth);
    depth->SetDepthFormat(kDepthFormat24);
    ASSERT_TRUE(RenderTexture::SetActive(depth, 0, -1, 0, 0));
    Device().SetViewportRect(0, 0, 64, 64);
    // Depth is cleared to 1, the farthest value, so both quads pass the depth test against the
    // background.
    Device().ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    ResetMatrices();
    {
        glestest::QuadGLES quad(Device());
        g_DepthGLESQuad = &quad;
        ExecuteDepthPass(PrepareDepthPass(Source(), nullptr, 0, false, {nullptr, -1}, false));

        // Back to the screen: the texture's depth as grey.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        Device().SetViewportRect(0, 0, 64, 64);
        // Red cannot be mistaken for grey: if the reader draws nothing, the checks fail instead of
        // reading a leftover.
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        ResetMatrices();
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        // The texture has to be in the global properties before ActivatePass, which is handed that
        // context.
        global.properties.SetTextureId(FastPropertyName("_CameraDepthTexture"), depth->GetTextureID(), kTexDim2D);
        const ShaderChannelBindings* bindings = readerMaterial->ActivatePass(0, global);
        ASSERT_NE(bindings, nullptr);
        quad.Draw(*bindings);
        g_DepthGLESQuad = nullptr;
    }
    Device().FinishFrame();
    Device().ShowFrame();
    // Left: the far quad's depth 0.75; right: the near quad's 0.25.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 32), 191, 191, 191, 255, 2));
    // In bytes, 0.25 * 255 = 63.75 rounds to 64, and on the left 0.75 * 255 = 191.25 gives 191.
    // Column 16 lies in the left half of the 64 and column 48 in the right.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 32), 64, 64, 64, 255, 2));
}

TEST_F(RenderLoops_DepthPassesGLES, AReplacementPassByRenderTypeDrawsOnlyTheTaggedMaterial)
{
    // Both materials are blue and the replacement is orange, so a pixel tells which shader drew
    // it. The second material has a Queue tag but no RenderType.
    SharedMaterialData* tagged = Load(PassShader("Test/Tagged", "\"RenderType\"=\"Opaque\"", "", "vec4(0.0, 0.0, 1.0, 1.0)"));
    SharedMaterialData* untagged = Load(PassShader("Test/Untagged", "\"Queue\"=\"Geometry\"", "", "vec4(0.0, 0.0, 1.0, 1.0)"));
    SharedMaterialData* replacementData =
        Load(PassShader("Test/Replacement", "\"RenderType\"=\"Opaque\"", "", "vec4(1.0, 0.5, 0.0, 1.0)"));
    ASSERT_TRUE(tagged && untagged && replacementData);
    AddQuad(tagged, -0.5f, 0.5f, 0.0f);
    AddQuad(untagged, 0.5f, 0.5f, 0.0f);

    Device().SetViewportRect(0, 0, 64, 64);
    // Black is what the right half must still show at the end. On the left, the replacement's
    // green of 0.5 * 255 = 127.5 is expected as 128.
    Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    ResetMatrices();
    {
        glestest::QuadGLES quad(Device());
        g_DepthGLESQuad = &quad;
        ExecuteReplacementPass(
            PrepareReplacementPass(Source(), nullptr, 0, false, replacementData->shader, "RenderType"));
        g_DepthGLESQuad = nullptr;
    }
    Device().FinishFrame();
    Device().ShowFrame();
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 32), 255, 128, 0, 255, 1)) << "the tagged quad, replaced";
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 32), 0, 0, 0, 255, 1)) << "the untagged quad: not drawn";
}
}  // namespace
