// A material drawn on Mesa (llvmpipe) through the OpenGL ES 3 device: a
// shader asset written by the data builder (its GLSL program variants in the
// program blob), a material of it, and ActivatePass before each draw of a
// full-target quad. SetColor and SetTexture changes show in the pixels, and
// enabling a keyword picks the other program variant.
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const int32_t kMaterialGLESProgramTypeES3 = 4;

// One GLSL ES 3 text with both stages; the fragment colour is `color`.
std::string MaterialGLESProgram(const char* fragmentUniforms, const char* color)
{
    // Both stages share one text and are told apart by the VERTEX and FRAGMENT defines. The
    // #version line stands ahead of both #ifdef blocks because GLSL ES 3 accepts it only at the
    // very start. `fragmentUniforms` goes in after the default precision as whole declarations,
    // and `color` is pasted in as an expression, so it may use v_uv and whatever those
    // declarations name.
    return std::string("#version 300 es\n#ifdef VERTEX\n"
                       "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 _MainTex_ST;\n"
                       "out highp vec2 v_uv;\n"
                       "void main()\n{\ngl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                       "v_uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;\n}\n#endif\n"
                       "#ifdef FRAGMENT\nprecision mediump float;\n") +
           fragmentUniforms +
           "in highp vec2 v_uv;\nlayout(location = 0) out mediump vec4 SV_Target0;\n"
           "void main()\n{\nSV_Target0 = " + color + ";\n}\n#endif\n";
}

// The asset: _Color and _MainTex; entry 0 draws texture times colour,
// entry 1 (keyword RED_ON) draws red.
ShaderAssetDesc MaterialGLESShaderAsset()
{
    ShaderAssetDesc desc;
    desc.name = "Test/MaterialDraw";
    // GpuProgramIndex counts into desc.entries, so the numbers here must match the order in which
    // the loop below adds them. The vertex and fragment programs name the same index since one
    // entry holds both stages. The depth and cull states let the quad draw whatever its winding or
    // depth.
    desc.script = "Shader \"Test/MaterialDraw\" {\n"
                  " Properties {\n"
                  "  _Color (\"Color\", Color) = (1, 1, 1, 1)\n"
                  "  _MainTex (\"Texture\", 2D) = \"white\" {}\n"
                  " }\n"
                  " SubShader { ZTest Always Cull Off ZWrite Off\n"
                  "  Pass {\n"
                  "   Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 }"
                  " SubProgram \"gles3 \" { Keywords { \"RED_ON\" } GpuProgramIndex 1 } }\n"
                  "   Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 }"
                  " SubProgram \"gles3 \" { Keywords { \"RED_ON\" } GpuProgramIndex 1 } }\n"
                  "  }\n"
                  " }\n"
                  " Fallback Off\n"
                  "}\n";
    desc.baked = true;
    // Each row is keyword, fragment uniforms, colour expression. The row number is the
    // GpuProgramIndex, so swapping rows without changing the script would swap the variants.
    const char* const variants[2][3] = {
        {"", "uniform lowp sampler2D _MainTex;\nuniform lowp vec4 _Color;\n", "texture(_MainTex, v_uv) * _Color"},
        {"RED_ON", "", "vec4(1.0, 0.0, 0.0, 1.0)"},
    };
    for (const auto& variant : variants)
    {
        BinarySubProgramDesc entry;
        entry.programType = kMaterialGLESProgramTypeES3;
        // The base variant keeps an empty keyword list instead of a list holding one empty name.
        if (variant[0][0] != '\0')
            entry.keywords.push_back(variant[0]);
        entry.code = MaterialGLESProgram(variant[1], variant[2]);
        entry.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
        desc.entries.push_back(WriteBinarySubProgram(entry));
    }
    return desc;
}

// Fixture that owns the device, its surroundings and every object a test creates. Tests hand
// objects to Keep, change a material, call DrawFrame and then read pixels from `real`.
class Materials_MaterialGLESContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves SetUp at once, and googletest still runs TearDown, which therefore
        // has to cope with a null passContext and an empty object list.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        basetest::EnsureObjectCore();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        passContext.reset(new materialtest::ScopedMaterialPassContext());
    }
    void TearDown() override
    {
        // Objects are deleted while the device still exists, then the rest goes in the reverse
        // order of SetUp. The list is walked in creation order, so a shader goes before the
        // materials made from it.
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        passContext.reset();
        environment.reset();
        real.reset();
    }

    // Valid only while `real` is set; the language-level test has a stretch where it is null.
    GfxDeviceGLES& Device() { return *real->device; }

    // Records the object for deletion in TearDown and returns it with its own type, so a creation
    // call can be wrapped in place. Pass an object once only, and do not delete it in the test,
    // since TearDown deletes each entry.
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    Shader* LoadShader(const ShaderAssetDesc& desc) { return Keep(shadertest::NewShaderFromAsset(desc)); }

    // 2 x 2, point sampled, uploaded: bottom row a, b; top row c, d.
    Texture2D* MakeTexture(const ColorRGBAf& a, const ColorRGBAf& b, const ColorRGBAf& c, const ColorRGBAf& d)
    {
        Texture2D* texture = Keep(static_cast<Texture2D*>(ClassRegistry::CreateObject(
            CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault)));
        texture->Reset();
        // An EXPECT, because googletest's ASSERT macros return without a value and cannot be used
        // in a function that returns a pointer.
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1, nullptr));
        // With point sampling each texel fills a flat 32 x 32 block of the 64 x 64 target. Pixel
        // 16 has its centre at 16.5 / 64 = 0.26, in texel 0, and pixel 48 at 0.76, in texel 1, so
        // no check sees a blend of neighbours.
        texture->SetFilterMode(0);
        const ColorRGBAf pixels[4] = {a, b, c, d};
        texture->SetPixels(0, 0, 2, 2, 4, pixels, 0, 0);
        texture->Apply(false, false);
        return texture;
    }

    // One frame: the material's pass, then the quad; read back.
    void DrawFrame(Material& material)
    {
        // Identity for projection, view and model leaves the quad's vertices untransformed by the
        // camera or an object position.
        Matrix4x4f identity;
        identity.SetIdentity();
        Device().SetCameraProjection(identity);
        Device().SetCameraViewMatrix(identity);
        Device().SetModelMatrix(identity);
        Device().StartFrame();
        // The same size as the target opened in SetUp; the pixel positions in the tests count on
        // it.
        Device().SetViewportRect(0, 0, 64, 64);
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        // The pass has to be current before the quad is drawn, and the quad needs the channel
        // bindings this call returns. On null the failure is recorded and the draw skipped, but
        // the frame is still finished.
        const ShaderChannelBindings* bindings = material.ActivatePass(0, *GetGlobalShaderPassContext());
        EXPECT_NE(bindings, nullptr);
        if (bindings != nullptr)
        {
            glestest::QuadGLES quad(Device());
            quad.Draw(*bindings);
        }
        Device().FinishFrame();
        Device().ShowFrame();
    }

    // Declared in the order they are built, so plain destruction also takes the pass context down
    // first and the device last.
    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> passContext;
    std::vector<Object*> m_Objects;
};
}  // namespace

// The steps build on one material: each changes one thing and the earlier values stay, so the
// expected pixels of a later step depend on the ones before it.
TEST_F(Materials_MaterialGLESContext, ColourTextureAndKeywordChangesShowInTheDrawnPixels)
{
    Shader* shader = LoadShader(MaterialGLESShaderAsset());
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Keep(Material::NewFromShader(shader, 0));
    ASSERT_NE(material, nullptr);
    const FastPropertyName color = materialtest::Prop("_Color");
    const FastPropertyName mainTex = materialtest::Prop("_MainTex");

    Texture2D* quadrants = MakeTexture(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                       ColorRGBAf(1, 1, 1, 1));
    material->SetTexture(mainTex, quadrants);
    // White leaves the texture's own colours unchanged, so the four checks show the quadrants
    // directly.
    material->SetColor(color, ColorRGBAf(1, 1, 1, 1));
    DrawFrame(*material);
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 16), 255, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 16), 0, 255, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 48), 0, 0, 255, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 48), 255, 255, 255, 255));

    // The colour multiplies: no red left.
    material->SetColor(color, ColorRGBAf(0, 1, 1, 1));
    DrawFrame(*material);
    // Red times (0, 1, 1) is black, which is also the clear colour, so this check alone would pass
    // without a draw. The white quadrant turning cyan below shows that the quad was drawn.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 16), 0, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 48), 0, 255, 255, 255));

    // Another texture.
    const ColorRGBAf gray(0.5f, 0.5f, 0.5f, 1.0f);
    material->SetTexture(mainTex, MakeTexture(gray, gray, gray, gray));
    DrawFrame(*material);
    // The colour is still (0, 1, 1): red is 0.5 * 0 = 0, green and blue are 0.5 * 1, about 128 of
    // 255.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 16), 0, 128, 128, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 48), 0, 128, 128, 255));

    // The keyword picks the red variant; turning it off goes back.
    material->EnableKeyword("RED_ON");
    DrawFrame(*material);
    // The red variant reads neither the texture nor the colour, so both pixels are pure red
    // whatever the material holds.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 16), 255, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 48), 255, 0, 0, 255));
    material->DisableKeyword("RED_ON");
    DrawFrame(*material);
    // The gray texture and the cyan colour are back without being set again: switching the keyword
    // left the property values alone.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 48), 0, 128, 128, 255));
}

namespace
{
const int32_t kMaterialGLESProgramTypeES2 = 5;

// A pass with an OpenGL ES 2 program (red) listed before an OpenGL ES 3 one
// (green), as the data builder writes every pass.
ShaderAssetDesc TwoLevelShaderAsset()
{
    ShaderAssetDesc desc;
    desc.name = "Test/TwoLevels";
    // Here the two indices are language levels of one variant, not keywords. The order of the
    // SubProgram entries matters to the test, which checks that the first one is not simply taken.
    desc.script = "Shader \"Test/TwoLevels\" {\n"
                  " SubShader { ZTest Always Cull Off ZWrite Off\n"
                  "  Pass {\n"
                  "   Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
                  "   Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
                  "  }\n"
                  " }\n"
                  " Fallback Off\n"
                  "}\n";
    desc.baked = true;
    BinarySubProgramDesc es2;
    es2.programType = kMaterialGLESProgramTypeES2;
    // Without a #version line the text is GLSL ES 1.00, hence `attribute` and gl_FragData in place
    // of `in` and a declared output.
    es2.code = "#ifdef VERTEX\nattribute highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
               "void main()\n{\ngl_Position = glstate_matrix_mvp * _glesVertex;\n}\n#endif\n"
               "#ifdef FRAGMENT\nvoid main()\n{\ngl_FragData[0] = vec4(1.0, 0.0, 0.0, 1.0);\n}\n#endif\n";
    es2.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
    desc.entries.push_back(WriteBinarySubProgram(es2));
    BinarySubProgramDesc es3;
    es3.programType = kMaterialGLESProgramTypeES3;
    // The shared vertex stage still declares _MainTex_ST, which this shader has no property for.
    // The constant colour ignores v_uv, so its value cannot affect the pixels.
    es3.code = MaterialGLESProgram("", "vec4(0.0, 1.0, 0.0, 1.0)");
    es3.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
    desc.entries.push_back(WriteBinarySubProgram(es3));
    return desc;
}
}  // namespace

TEST_F(Materials_MaterialGLESContext, AShaderReadBeforeTheDeviceExistedIsParsedAgainForItsLanguageLevel)
{
    // The player reads the first managers' shaders before it makes the
    // device: they are parsed for the null renderer, which keeps both
    // levels' programs, and the device would take the first (OpenGL ES 2)
    // one, whose plain samplers read nothing from compared depth textures.
    passContext.reset();
    // SetUp has already made a device, so it is taken down again in TearDown's order to reach the
    // state before start-up.
    environment.reset();
    real.reset();
    ASSERT_FALSE(HasGfxDevice());
    // Kept by the fixture, so the same shader object lives on across the change of device and can
    // be parsed again in place.
    Shader* early = LoadShader(TwoLevelShaderAsset());
    ASSERT_TRUE(early->IsSupported());
    EXPECT_EQ(kGfxRendererNull, early->GetParsedRenderer());
    EXPECT_FALSE(early->GetSubProgramBlob().empty()) << "kept for the parse for the device";

    ASSERT_TRUE(materialtest::OpenRealDeviceGLES(real, environment, 64, 64));
    passContext.reset(new materialtest::ScopedMaterialPassContext());
    // Must come after the new device exists, as its renderer decides which programs are kept, and
    // before the material below is made and drawn.
    Shader::ParseAgainForDevice();
    EXPECT_EQ(static_cast<int32_t>(Device().GetRenderer()), early->GetParsedRenderer());
    EXPECT_TRUE(early->GetSubProgramBlob().empty());
    Material* material = Keep(Material::NewFromShader(early, 0));
    ASSERT_NE(material, nullptr);
    DrawFrame(*material);
    // The colour tells which program ran: red would mean the OpenGL ES 2 entry, black that nothing
    // was drawn.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(32, 32), 0, 255, 0, 255)) << "the OpenGL ES 3 program draws";

    // A shader read with the device there draws the same and keeps no blob;
    // a second call changes nothing.
    Shader* late = LoadShader(TwoLevelShaderAsset());
    EXPECT_EQ(static_cast<int32_t>(Device().GetRenderer()), late->GetParsedRenderer());
    EXPECT_TRUE(late->GetSubProgramBlob().empty());
    Shader::ParseAgainForDevice();
    // Drawing after the repeated call shows that the shader still has its program although its
    // blob is already empty.
    DrawFrame(*Keep(Material::NewFromShader(late, 0)));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(32, 32), 0, 255, 0, 255));
}
