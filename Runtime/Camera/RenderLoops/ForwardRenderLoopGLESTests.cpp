// The forward render loop on Mesa (llvmpipe) through the OpenGL ES 3 device:
// a quad over the whole 64x64 target drawn by one render node with a shader
// of a ForwardBase pass (the main light's colour times its facing) and an
// additive ForwardAdd pass (the additional light's colour), lit by a
// directional light and then by a point light whose scissor covers the left
// half of the target.
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Projector.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Both shader descriptions below give their entries this type, together with source text that
// starts with "#version 300 es", so the type and the text must change together.
const int32_t kForwardGLESProgramTypeES3 = 4;

// One text holds both stages, split by the VERTEX and FRAGMENT guards. The argument is pasted in
// as the right-hand side of the fragment output, so it must be a GLSL vec4 expression and may read
// only the two light uniforms declared above it.
BinarySubProgramDesc ForwardGLESProgram(const char* colour)
{
    BinarySubProgramDesc entry;
    entry.programType = kForwardGLESProgramTypeES3;
    entry.code = std::string("#version 300 es\n#ifdef VERTEX\n"
                             "in highp vec4 in_POSITION0;\n"
                             "uniform highp mat4 glstate_matrix_mvp;\n"
                             "void main()\n{\ngl_Position = glstate_matrix_mvp * in_POSITION0;\n}\n#endif\n"
                             "#ifdef FRAGMENT\nprecision mediump float;\n"
                             "uniform highp vec4 _LightColor0;\nuniform highp vec4 _WorldSpaceLightPos0;\n"
                             "layout(location = 0) out mediump vec4 SV_Target0;\n"
                             "void main()\n{\nSV_Target0 = ") +
                 colour + ";\n}\n#endif\n";
    // The uniforms stand outside any block in the source, and the entry still gets one
    // default-constructed constant buffer description.
    entry.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
    return entry;
}

// The surface faces the camera (normal -z); the base pass shows the main
// light's colour times its facing, the additive pass adds the light's colour.
ShaderAssetDesc ForwardGLESShaderAsset()
{
    ShaderAssetDesc desc;
    desc.name = "Test/ForwardGLES";
    // ZTest Always, Cull Off and ZWrite Off leave only draw order and blending to decide a pixel.
    // Blend One One makes the second pass a plain sum with what the first one wrote.
    desc.script = "Shader \"Test/ForwardGLES\" {\n"
                  " SubShader { ZTest Always Cull Off ZWrite Off\n"
                  "  Pass { Tags { \"LightMode\"=\"ForwardBase\" }\n"
                  "   Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                  "   Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                  "  }\n"
                  "  Pass { Tags { \"LightMode\"=\"ForwardAdd\" } Blend One One\n"
                  "   Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
                  "   Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
                  "  }\n"
                  " }\n"
                  " Fallback Off\n"
                  "}\n";
    desc.baked = true;
    // The order of these two entries is the GpuProgramIndex of the script: 0 for the base pass, 1
    // for the additive one. Vertex and fragment blocks of a pass name the same index because each
    // entry carries both stages.
    desc.entries.push_back(WriteBinarySubProgram(ForwardGLESProgram(
        "vec4(_LightColor0.rgb * clamp(dot(vec3(0.0, 0.0, -1.0), _WorldSpaceLightPos0.xyz), 0.0, 1.0), 1.0)")));
    desc.entries.push_back(WriteBinarySubProgram(ForwardGLESProgram("vec4(_LightColor0.rgb, 1.0)")));
    return desc;
}

// A projector's material: a 2 x 2 checker of green and magenta over the
// projected texture coordinates (quarn_Projector).
ShaderAssetDesc ProjectedCheckerShaderAsset()
{
    // The cell parity picks the colour. At uv (0.25, 0.25) the floors add to 0 and give green, at
    // (0.75, 0.25) they add to 1 and give magenta, and at (0.75, 0.75) they add to 2, which mod 2
    // turns back into green.
    BinarySubProgramDesc entry;
    entry.programType = kForwardGLESProgramTypeES3;
    entry.code = "#version 300 es\n#ifdef VERTEX\n"
                 "in highp vec4 in_POSITION0;\n"
                 "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 quarn_Projector;\n"
                 "out highp vec4 v_projected;\n"
                 "void main()\n{\ngl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                 "v_projected = quarn_Projector * in_POSITION0;\n}\n#endif\n"
                 "#ifdef FRAGMENT\nprecision mediump float;\nin highp vec4 v_projected;\n"
                 "layout(location = 0) out mediump vec4 SV_Target0;\n"
                 "void main()\n{\nhighp vec2 uv = v_projected.xy / v_projected.w;\n"
                 "highp float cell = mod(floor(uv.x * 2.0) + floor(uv.y * 2.0), 2.0);\n"
                 "SV_Target0 = cell < 0.5 ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 1.0, 1.0);\n}\n#endif\n";
    entry.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
    ShaderAssetDesc desc;
    desc.name = "Test/ProjectedChecker";
    desc.script = "Shader \"Test/ProjectedChecker\" {\n"
                  " SubShader { ZTest Always Cull Off ZWrite Off\n"
                  "  Pass {\n"
                  "   Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                  "   Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                  "  }\n"
                  " }\n"
                  " Fallback Off\n"
                  "}\n";
    desc.baked = true;
    desc.entries.push_back(WriteBinarySubProgram(entry));
    return desc;
}

// A node's draw callback is a plain function with no argument for the quad, so the quad reaches it
// through this pointer. DrawFrame sets it around the loop; at other times it is null.
glestest::QuadGLES* g_ForwardGLESQuad = nullptr;

// Reads the pointer without testing it, so nodes with this callback may be drawn only from inside
// DrawFrame.
void ForwardGLESDrawQuad(const RenderNode*, int, const ShaderChannelBindings& bindings, int)
{
    g_ForwardGLESQuad->Draw(bindings);
}

// Clamps, scales and rounds to the nearest byte, with halves going up: 0.5 gives 127.5 and so 128,
// 0.75 gives 191.25 and so 191.
uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(std::lround(std::min(std::max(value, 0.0f), 1.0f) * 255.0f));
}

// Each test adds nodes and lights through the base class, then calls DrawFrame and reads pixels
// back from the device. Changing the light list between two DrawFrame calls is enough to compare
// two lightings of the same node.
class RenderLoops_ForwardGLES : public forwardtest::ForwardLoopTest
{
protected:
    void SetUp() override
    {
        // No material environment: the OpenGL ES device is the global one.
        Open(false);
        // A skip here leaves SetUp at once. The test body does not run but TearDown does, so
        // TearDown has to cope with members that were not filled.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        passContext.reset(new materialtest::ScopedMaterialPassContext());
        m_Probes.ambientProbe.SetZero();
    }
    void TearDown() override
    {
        // The order matters: the retained material data goes first, then the objects, then the
        // pass context and the base fixture, and the device last, so that each step still finds
        // the device it was set up with. Emptying m_Data leaves no released pointer for the base
        // class to meet.
        for (SharedMaterialData* data : m_Data)
            data->Release(kMemMaterial);
        m_Data.clear();
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        passContext.reset();
        ForwardLoopTest::TearDown();
        environment.reset();
        real.reset();
    }

    // Valid only once SetUp has opened the device, as the pointer is not tested.
    GfxDeviceGLES& Device() { return *real->device; }

    // Loads a fresh copy of the two-pass shader's material. The reference taken here is given back
    // in TearDown through m_Data; a null result is not stored, and the caller has to check for it.
    SharedMaterialData* LoadMaterialData()
    {
        SharedMaterialData* data = materialtest::RetainMaterialDataFromAsset(ForwardGLESShaderAsset(), m_Objects);
        if (data != nullptr)
            m_Data.push_back(data);
        return data;
    }

    // One frame: clear to black, the opaque list through the forward loop
    // (with the projector nodes given after the nodes), read back.
    void DrawFrame(const std::vector<RenderNode>& projectorNodes = {})
    {
        // With identity view and projection, and an identity world matrix on the node, the quad's
        // vertices are already clip space positions.
        Device().SetCameraProjection(Matrix4x4f::identity);
        Device().SetCameraViewMatrix(Matrix4x4f::identity);
        Device().StartFrame();
        Device().SetViewportRect(0, 0, 64, 64);
        Device().TurnOffScissor();
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        {
            // The quad is made after StartFrame and dies at the end of this block, before
            // FinishFrame.
            glestest::QuadGLES quad(Device());
            g_ForwardGLESQuad = &quad;
            std::vector<RenderObjectEntry> entries = MakeEntries();
            ForwardRenderInputs inputs = MakeInputs();
            // Projector nodes must follow the ordinary nodes in one array, so both are copied into
            // this vector. nodeCount stays the number of ordinary nodes and the projectors are
            // counted apart. The inputs point into the vector, which has to outlive the call
            // below.
            std::vector<RenderNode> nodes(inputs.nodes, inputs.nodes + inputs.nodeCount);
            nodes.insert(nodes.end(), projectorNodes.begin(), projectorNodes.end());
            inputs.nodes = nodes.data();
            inputs.projectorNodeCount = static_cast<uint32_t>(projectorNodes.size());
            RunForwardRenderLoop(inputs, entries.data(), entries.size(), true, false, false, 0);
            // Cleared before the quad is destroyed, so no dangling pointer stays behind.
            g_ForwardGLESQuad = nullptr;
        }
        Device().FinishFrame();
        Device().ShowFrame();
    }

    // TearDown resets these three in the reverse of the order in which SetUp fills them.
    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> passContext;
    std::vector<Object*> m_Objects;
};

TEST_F(RenderLoops_ForwardGLES, ADirectionalLightLightsTheBasePassAndAPointLightAddsInsideItsScissor)
{
    SharedMaterialData* data = LoadMaterialData();
    ASSERT_NE(data, nullptr);
    RenderNode& node = AddNode(Vector3f(0.0f, 0.0f, 0.0f), data, ForwardGLESDrawQuad, nullptr);
    node.rendererData.worldMatrix = Matrix4x4f::identity;
    // The node has no batch callback and its flags are cleared, so it is drawn through the
    // single-draw callback.
    node.nodeFlags = 0;

    // The sun faces +z: its direction towards the light is -z, which the
    // surface faces fully.
    ActiveLight& sun = AddLight(kLightDirectional, Vector3f(0.0f, 0.0f, -5.0f));
    sun.lightData->m_ShaderConstants.color = Vector4f(0.5f, 0.25f, 0.0f, 1.0f);
    SetSameLightList({0});
    DrawFrame();
    // The facing is 1, so 0.5 * 255 = 127.5 and 0.25 * 255 = 63.75 are stored as 128 and 64,
    // within a tolerance of 1. Both halves are sampled because the base pass has no scissor.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 32), 128, 64, 0, 255, 1));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 32), 128, 64, 0, 255, 1));

    // A point light whose screen rectangle is the left half: its additive
    // pass adds its colour there only.
    ActiveLight& point = AddLight(kLightPoint, Vector3f(0.0f, 0.0f, -1.0f));
    // The rectangle is x, y, width and height as fractions of the target: 0.5 * 64 = 32 columns,
    // so x = 16 lies inside and x = 48 outside.
    point.screenRect[0] = Vector4f(0.0f, 0.0f, 0.5f, 1.0f);
    point.lightData->m_ShaderConstants.color = Vector4f(0.0f, 0.25f, 0.75f, 1.0f);
    SetSameLightList({0, 1});
    DrawFrame();
    // The sum per channel: red 0.5 + 0, green 0.25 + 0.25 = 0.5, blue 0 + 0.75. Alpha 1 + 1 is
    // clamped to 1 by the target.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 32), 128, ToByte(0.5f), ToByte(0.75f), 255, 1));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 32), 128, 64, 0, 255, 1));
    // A scissor left on would also limit the clear of the next frame.
    EXPECT_FALSE(Device().IsScissorOn());
}
}  // namespace

namespace
{
TEST_F(RenderLoops_ForwardGLES, AProjectorCastsItsCheckerOntoTheQuadAfterTheOpaqueItems)
{
    SharedMaterialData* data = LoadMaterialData();
    ASSERT_NE(data, nullptr);
    RenderNode& node = AddNode(Vector3f(0.0f, 0.0f, 0.0f), data, ForwardGLESDrawQuad, nullptr);
    node.rendererData.worldMatrix = Matrix4x4f::identity;
    node.nodeFlags = 0;
    ActiveLight& sun = AddLight(kLightDirectional, Vector3f(0.0f, 0.0f, -5.0f));
    sun.lightData->m_ShaderConstants.color = Vector4f(0.5f, 0.25f, 0.0f, 1.0f);
    SetSameLightList({0});

    SharedMaterialData* checkerData = materialtest::RetainMaterialDataFromAsset(ProjectedCheckerShaderAsset(), m_Objects);
    ASSERT_NE(checkerData, nullptr);
    // This material was not loaded through LoadMaterialData, so it is added by hand for TearDown
    // to release.
    m_Data.push_back(checkerData);
    // The material is taken to be the last object the load appended, so nothing else may be loaded
    // in between.
    Material* checker = static_cast<Material*>(m_Objects.back());

    // An orthographic projector 5 units in front of the quad, looking at it,
    // covering exactly the target: the checker's cells are its quarters.
    ProjectorSettings settings;
    // Size 1 reaches from -1 to 1, the same span as clip space. The translation puts the quad at
    // depth 5 for the projector, between the near plane 0.1 and the far plane 10.
    settings.orthographic = true;
    settings.orthographicSize = 1.0f;
    settings.nearClip = 0.1f;
    settings.farClip = 10.0f;
    settings.material = checker->GetInstanceID();
    Matrix4x4f worldToLocal;
    worldToLocal.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
    // Slot 0 holds a copy of the quad's node as the receiver, and slot 1 stays zeroed until the
    // projector node is written there.
    std::vector<RenderNode> nodes(2);
    std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode) * nodes.size());
    nodes[0] = node;
    PageAllocatorPool pool(kMemTempAlloc, "ProjectorGLES");
    PageAllocator allocator(pool);
    // With 2001 as its queue the projector belongs to the opaque list, which is the one DrawFrame
    // runs.
    ASSERT_EQ(AddProjectorNodeFor(settings, worldToLocal, 0, ~0u, 2001, 1, nodes.data(), allocator), 1);
    uint32_t listed = 0;
    ASSERT_NE(GetProjectorNodeIndices(nodes[1], listed), nullptr);
    EXPECT_EQ(listed, 1u);

    DrawFrame({nodes[1]});
    const auto green = [&](int x, int y) { return glestest::PixelNear(real->PixelAt(x, y), 0, 255, 0, 255, 1); };
    const auto magenta = [&](int x, int y) { return glestest::PixelNear(real->PixelAt(x, y), 255, 0, 255, 255, 1); };
    // Diagonal quarters share a colour. A flip of one axis would swap green and magenta and fail
    // all four checks, while a half turn would go unnoticed.
    EXPECT_TRUE(green(16, 16));
    EXPECT_TRUE(green(48, 48));
    EXPECT_TRUE(magenta(48, 16));
    EXPECT_TRUE(magenta(16, 48));

    // Without the projector node the quad keeps the light's colour.
    DrawFrame();
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 16), 128, 64, 0, 255, 1));
    // The projector node is cleaned up only after the last frame that could use it.
    nodes[1].cleanupCallback(nodes.data(), 1);
}
}  // namespace
