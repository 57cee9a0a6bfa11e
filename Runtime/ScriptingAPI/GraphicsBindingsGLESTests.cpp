// What scripts do to materials shows on Mesa (llvmpipe) through the OpenGL
// ES 3 device, 32 x 32: a mesh built by a script and shown by two mesh
// renderers sharing one material whose colour the script sets by name; a
// property block on the second renderer; a keyword switch. Each renderer's
// node is drawn after the material's pass, as the render loops do, and the
// pixels are probed with a tolerance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"
#include "Runtime/Meshes/Testing/MeshGLESTestSupport.h"
#include "Runtime/ScriptingAPI/MaterialBindings.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace qe = QuarnEngine;

namespace
{
const int32_t kScriptDrawProgramTypeES3 = 4;

std::string ScriptDrawProgram(const char* fragmentUniforms, const char* colour)
{
    return std::string("#version 300 es\n#ifdef VERTEX\n"
                       "in highp vec4 in_POSITION0;\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "void main()\n{\ngl_Position = glstate_matrix_mvp * in_POSITION0;\n}\n#endif\n"
                       "#ifdef FRAGMENT\nprecision mediump float;\n") +
           fragmentUniforms +
           "layout(location = 0) out mediump vec4 SV_Target0;\n"
           "void main()\n{\nSV_Target0 = " + colour + ";\n}\n#endif\n";
}

// _Color; entry 0 draws it, entry 1 (keyword GREEN_ON) draws green.
ShaderAssetDesc ScriptDrawShaderAsset()
{
    ShaderAssetDesc desc;
    desc.name = "Test/ScriptDraw";
    desc.script = "Shader \"Test/ScriptDraw\" {\n"
                  " Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
                  " SubShader { ZTest Always Cull Off ZWrite Off\n"
                  "  Pass {\n"
                  "   Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 }"
                  " SubProgram \"gles3 \" { Keywords { \"GREEN_ON\" } GpuProgramIndex 1 } }\n"
                  "   Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 }"
                  " SubProgram \"gles3 \" { Keywords { \"GREEN_ON\" } GpuProgramIndex 1 } }\n"
                  "  }\n"
                  " }\n"
                  " Fallback Off\n"
                  "}\n";
    desc.baked = true;
    const char* const variants[2][3] = {
        {"", "uniform lowp vec4 _Color;\n", "_Color"},
        {"GREEN_ON", "", "vec4(0.0, 1.0, 0.0, 1.0)"},
    };
    for (const auto& variant : variants)
    {
        BinarySubProgramDesc entry;
        entry.programType = kScriptDrawProgramTypeES3;
        if (variant[0][0] != '\0')
            entry.keywords.push_back(variant[0]);
        entry.code = ScriptDrawProgram(variant[1], variant[2]);
        entry.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
        desc.entries.push_back(WriteBinarySubProgram(entry));
    }
    return desc;
}

template<class T>
ManagedArrayOf<T>* ScriptArray(const std::vector<T>& values)
{
    ManagedArrayOf<T>* array = static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<T>(), static_cast<int32_t>(values.size())));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = values[i];
    return array;
}

class ScriptingAPI_GraphicsGLES : public apitest::GraphicsAPITest
{
protected:
    bool SetUpGraphics() override
    {
        if (!materialtest::OpenRealDeviceGLES(m_Real, m_GLES, 32, 32))
            return false;
        m_PassContext.reset(new materialtest::ScopedMaterialPassContext());
        return true;
    }
    void TearDownGraphics() override
    {
        m_Kept.clear();
        m_PassContext.reset();
        m_GLES.reset();
        m_Real.reset();
    }

    // The renderer's node drawn after the material's pass into a fresh
    // frame; the frame is shown so its pixels can be read.
    void DrawAlone(MeshRenderer& renderer, Material& material)
    {
        GfxDeviceGLES& device = *m_Real->device;
        renderer.TransformChanged();
        std::vector<RenderNode> nodes(1);
        const RenderNodeFillRequest request{&renderer, 1.0f, 0, &m_Memory.allocator};
        ASSERT_EQ(0, renderer.FillRenderNode(nodes.data(), request));
        meshtest::StartUnculledFrameGLES(device, nodes[0].rendererData.worldMatrix, 32);
        const ShaderChannelBindings* bindings = material.ActivatePass(0, *GetGlobalShaderPassContext());
        ASSERT_NE(bindings, nullptr);
        nodes[0].drawCallback(nodes.data(), 0, *bindings, 0);
        device.FinishFrame();
        device.ShowFrame();
        ReleaseRenderNode(nodes.data(), 0);
    }

    bool CentreIs(uint8_t r, uint8_t g, uint8_t b) { return glestest::PixelNear(m_Real->PixelAt(16, 16), r, g, b, 255); }
    bool CornerIsClear() { return glestest::PixelNear(m_Real->PixelAt(1, 1), 0, 0, 0, 255); }

    std::unique_ptr<glestest::RealDeviceGLES> m_Real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> m_GLES;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> m_PassContext;
    renderertest::NodeMemory m_Memory;
    std::vector<std::unique_ptr<Object, void (*)(Object*)>> m_Kept;
};
}  // namespace

TEST_F(ScriptingAPI_GraphicsGLES, ColourByNameAPropertyBlockAndAKeywordShowWhileTheSharedMaterialStaysAsItWas)
{
    Shader* shader = shadertest::NewShaderFromAsset(ScriptDrawShaderAsset());
    m_Kept.emplace_back(shader, [](Object* object) { DeleteObject(object); });
    ASSERT_TRUE(shader->IsSupported());

    // The script: a quad mesh, a material, two renderers sharing both.
    qe::Mesh* mesh = quarnapi::NewMesh();
    mesh->set_vertices(ScriptArray(std::vector<qe::Vector3>{qe::Vector3(-0.5f, -0.5f, 0), qe::Vector3(0.5f, -0.5f, 0),
                                                            qe::Vector3(-0.5f, 0.5f, 0), qe::Vector3(0.5f, 0.5f, 0)}));
    mesh->set_triangles(ScriptArray(std::vector<int32_t>{0, 2, 1, 1, 2, 3}));
    qe::Material* material = quarnapi::NewMaterial(static_cast<qe::Shader*>(WrapperOf(shader)));
    material->SetColor(mr::StringFromUtf8("_Color"), qe::Color(1.0f, 0.0f, 0.0f, 1.0f));

    MeshFilter* filterA = nullptr;
    MeshFilter* filterB = nullptr;
    MeshRenderer* nativeA = MakeMeshRenderer("A", &filterA);
    MeshRenderer* nativeB = MakeMeshRenderer("B", &filterB);
    for (auto [filter, renderer] : {std::pair{filterA, nativeA}, std::pair{filterB, nativeB}})
    {
        static_cast<qe::MeshFilter*>(WrapperOf(filter))->set_sharedMesh(mesh);
        static_cast<qe::Renderer*>(WrapperOf(renderer))->set_sharedMaterial(material);
    }
    Material& shared = *static_cast<Material*>(material->m_CachedPtr);

    DrawAlone(*nativeA, shared);
    EXPECT_TRUE(CentreIs(255, 0, 0));
    EXPECT_TRUE(CornerIsClear()) << "the quad covers the middle only";
    DrawAlone(*nativeB, shared);
    EXPECT_TRUE(CentreIs(255, 0, 0));

    // A block on B: blue there, A keeps the material's red.
    qe::MaterialPropertyBlock* block = quarnapi::NewMaterialPropertyBlock();
    PropertyBlockSheet(block)->SetVector(FastPropertyName("_Color"), Vector4f(0.0f, 0.0f, 1.0f, 1.0f), kPropertySetColor);
    static_cast<qe::Renderer*>(WrapperOf(nativeB))->SetPropertyBlock(block);
    DrawAlone(*nativeB, shared);
    EXPECT_TRUE(CentreIs(0, 0, 255));
    DrawAlone(*nativeA, shared);
    EXPECT_TRUE(CentreIs(255, 0, 0));

    // The keyword picks the green variant for both; off again, back.
    material->EnableKeyword(mr::StringFromUtf8("GREEN_ON"));
    DrawAlone(*nativeA, shared);
    EXPECT_TRUE(CentreIs(0, 255, 0));
    DrawAlone(*nativeB, shared);
    EXPECT_TRUE(CentreIs(0, 255, 0));
    material->DisableKeyword(mr::StringFromUtf8("GREEN_ON"));
    DrawAlone(*nativeA, shared);
    EXPECT_TRUE(CentreIs(255, 0, 0));

    // A new colour by name shows on A; B keeps its block's.
    material->SetColor(mr::StringFromUtf8("_Color"), qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    DrawAlone(*nativeA, shared);
    EXPECT_TRUE(CentreIs(255, 255, 255));
    DrawAlone(*nativeB, shared);
    EXPECT_TRUE(CentreIs(0, 0, 255));

    // The renderers still share the one material, which the block never
    // touched.
    EXPECT_EQ(nativeA->GetMaterialID(0), shared.GetInstanceID());
    EXPECT_EQ(nativeB->GetMaterialID(0), shared.GetInstanceID());
    EXPECT_EQ(material->GetColor(mr::StringFromUtf8("_Color")), qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
}
