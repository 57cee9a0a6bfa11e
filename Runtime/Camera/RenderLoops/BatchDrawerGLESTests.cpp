// The batch drawer on Mesa (llvmpipe) through the OpenGL ES 3 device: two
// render nodes, each drawing a quad over one half of the target, with a
// program whose colour shows the built-in values "quarn_LODFade" and
// "quarn_WorldTransformParams". The LOD fade changes between the nodes as
// a per-draw value (uploaded over the current program), the transform sign
// before the pass is made current.
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Stored as the program type of the entry below, whose code is GLSL ES 3.00 source matching the
// "gles3" subprograms of the script.
const int32_t kDrawerGLESProgramTypeES3 = 4;

ShaderAssetDesc DrawerGLESShaderAsset()
{
    // Builds a shader whose pixel colour encodes the two built-in values, so reading back a pixel
    // tells which values its draw saw. Both stages name GpuProgramIndex 0, so desc.entries needs
    // just the one program pushed below.
    ShaderAssetDesc desc;
    desc.name = "Test/DrawerBuiltins";
    desc.script = "Shader \"Test/DrawerBuiltins\" {\n"
                  " SubShader { ZTest Always Cull Off ZWrite Off\n"
                  "  Pass {\n"
                  "   Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                  "   Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                  "  }\n"
                  " }\n"
                  " Fallback Off\n"
                  "}\n";
    desc.baked = true;
    BinarySubProgramDesc entry;
    entry.programType = kDrawerGLESProgramTypeES3;
    // One source text serves both stages, split by the VERTEX and FRAGMENT defines. The sign is
    // remapped by w * 0.5 + 0.5 because a colour channel cannot show a negative number: 1 becomes
    // 1.0 and -1 becomes 0.0.
    entry.code = "#version 300 es\n#ifdef VERTEX\n"
                 "in highp vec4 in_POSITION0;\n"
                 "uniform highp mat4 glstate_matrix_mvp;\n"
                 "void main()\n{\ngl_Position = glstate_matrix_mvp * in_POSITION0;\n}\n#endif\n"
                 "#ifdef FRAGMENT\nprecision mediump float;\n"
                 "uniform highp vec4 quarn_LODFade;\nuniform highp vec4 quarn_WorldTransformParams;\n"
                 "layout(location = 0) out mediump vec4 SV_Target0;\n"
                 "void main()\n{\nSV_Target0 = vec4(quarn_LODFade.x, quarn_LODFade.y,"
                 " quarn_WorldTransformParams.w * 0.5 + 0.5, 1.0);\n}\n#endif\n";
    entry.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
    desc.entries.push_back(WriteBinarySubProgram(entry));
    return desc;
}

// The quad the test node type draws (with the model matrix the drawer set).
glestest::QuadGLES* g_DrawerGLESQuad = nullptr;

// The draw callback is a plain function without user data, so the quad reaches it through the
// global pointer, which must be set whenever the drawer can draw. Node and index go unused: the
// position comes from the model matrix already on the device.
void DrawerGLESDrawQuad(const RenderNode*, int, const ShaderChannelBindings& bindings, int)
{
    g_DrawerGLESQuad->Draw(bindings);
}

class RenderLoops_BatchDrawerGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once, but TearDown still runs, so it has to cope with a
        // null m_Data and an empty m_Objects.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        basetest::EnsureObjectCore();
        passContext.reset(new materialtest::ScopedMaterialPassContext());
    }
    void TearDown() override
    {
        // Teardown goes from dependents to foundations: the material data reference, then the
        // objects, then the pass context, the program environment and last the device they were
        // made on.
        if (m_Data != nullptr)
            m_Data->Release(kMemMaterial);
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        passContext.reset();
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }

    SharedMaterialData* LoadMaterialData()
    {
        // TearDown gives back one reference, the one held in m_Data, so a test calls this once.
        m_Data = materialtest::RetainMaterialDataFromAsset(DrawerGLESShaderAsset(), m_Objects);
        return m_Data;
    }

    // One frame: node 0 with fade 0.3, node 1 with fade 0.8, through the
    // drawer; read back.
    void DrawFrame(SharedMaterialData& data, std::vector<RenderNode>& nodes, bool mirrored)
    {
        // With identity projection and view, the combined matrix is the node's world matrix alone,
        // and that matrix places the quad directly in clip space.
        Matrix4x4f identity;
        identity.SetIdentity();
        Device().SetCameraProjection(identity);
        Device().SetCameraViewMatrix(identity);
        Device().StartFrame();
        Device().SetViewportRect(0, 0, 64, 64);
        // Black is none of the expected colours, so a half that was not drawn fails the pixel
        // checks.
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        {
            // The quad is declared before the drawer and therefore outlives it, and the global
            // pointer is cleared only after the last flush.
            glestest::QuadGLES quad(Device());
            g_DrawerGLESQuad = &quad;
            BatchDrawer drawer(Device());
            drawer.Start(nodes.data(), true);
            LODFadeTracker fade;
            fade.Begin(drawer);
            // The sign goes straight to the device and not into the drawer's per-draw sheet, so
            // CommitPerDrawValues would not carry it. It has to be in place before ApplyPass makes
            // the program current.
            Device().SetWorldTransformSign(mirrored);
            Tintwork::Pass& pass = *data.shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
            EXPECT_TRUE(drawer.ApplyPass(*GetGlobalShaderPassContext(), data, data.shader, pass, 0, false, nullptr));
            const float fades[2] = {0.3f, 0.8f};
            for (uint32_t i = 0; i < 2; ++i)
            {
                // The fade is set before the entry is added, since a node that does not batch is
                // drawn inside Add with the values current at that moment.
                fade.Set(drawer, fades[i]);
                drawer.Add(i, 0);
            }
            drawer.Flush();
            g_DrawerGLESQuad = nullptr;
        }
        Device().FinishFrame();
        Device().ShowFrame();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> passContext;
    std::vector<Object*> m_Objects;
    SharedMaterialData* m_Data = nullptr;
};

TEST_F(RenderLoops_BatchDrawerGLES, PerDrawValuesAndTheTransformSignReachTheProgram)
{
    SharedMaterialData* data = LoadMaterialData();
    ASSERT_NE(data, nullptr);

    // Node 0 covers the left half, node 1 the right half; neither batches.
    std::vector<RenderNode> nodes(2);
    for (int i = 0; i < 2; ++i)
    {
        // Scaling x by 0.5 and moving it by -0.5 or 0.5 maps the range -1..1 to -1..0 for node 0
        // and to 0..1 for node 1. On the 64 pixel wide target the halves meet at x = 32, so the
        // samples at 16 and 48 lie well inside them.
        Matrix4x4f& world = nodes[i].rendererData.worldMatrix;
        world.SetIdentity();
        world.m_Data[0] = 0.5f;
        world.m_Data[12] = i == 0 ? -0.5f : 0.5f;
        nodes[i].drawCallback = DrawerGLESDrawQuad;
    }

    DrawFrame(*data, nodes, false);
    // (|fade|, fade rounded down to 1/16, sign 1 -> 1).
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 32), 77, 64, 255, 255));
    // For fade 0.8, red is 0.8 * 255 = 204. Green is floor(12.8) / 16 = 0.75, which gives 191.
    // Node 0 with 0.3 gives 77 and 4 / 16 = 0.25, or 64.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 32), 204, 191, 255, 255));

    // The same nodes and material are drawn again with the sign at -1: blue drops to 0 while red
    // and green must stay as they were.
    DrawFrame(*data, nodes, true);
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 32), 77, 64, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 32), 204, 191, 0, 255));
}
}  // namespace
