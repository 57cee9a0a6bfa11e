// GLSL programs on Mesa (llvmpipe): a textured quad built from a binary
// subprogram entry through BuildGpuProgram, applied with prepared values and
// drawn through DrawFromBuffers at level 2 and at level 1 with
// "no-extensions"; the value cache and the built-in matrices counted at the
// uniform entry points; creation messages; reflection of real programs with
// uniform blocks, storage blocks and atomic counters at level 3.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Runs GLSL programs on a real GL context and checks pixels, reflected parameters, console
// messages and the number of uniform, compile and link calls. Each test creates a device, then a
// program environment on it, builds a program from text, applies a set of looked-up values and in
// many cases draws a quad. Pixels are read back after the frame has been shown. The call counters
// replace functions in the device's entry table, which all programs on that device share, so they
// live in narrow scopes placed after any setup that must not be counted.
struct ProgramLevelCaseGLES
{
    GfxRendererType renderer;
    // Handed to the device as start options; an empty list leaves the defaults.
    std::vector<const char*> options;
    // Chooses the source text and the test's name but is not passed to the device, so it has to
    // agree with what renderer and options produce.
    int level;
    int programType;  // 4 runs at levels 2-4, 5 at 1-4
};

class GfxDeviceGLES_ProgramPixels : public ::testing::TestWithParam<ProgramLevelCaseGLES>
{
protected:
    // A skip returns from here with environment still null. TearDown runs all the same, and
    // resetting a null pointer does nothing.
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(GetParam().renderer, 64, 64, GetParam().options));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
    }
    // The environment was made from the device, so it goes first, while that device still exists.
    void TearDown() override
    {
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }
    // Level 1 gets the ES2 text and any other level the ES3 one; the caller pairs it with the
    // program type of the same case.
    const char* Source() const
    {
        return GetParam().level == 1 ? glestest::TexturedProgramES2() : glestest::TexturedProgramES3();
    }
    // The scene: identity camera, the model placing the quad on the right
    // half of the target.
    void SetUpTransforms()
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        Device().SetCameraProjection(identity);
        Device().SetCameraViewMatrix(identity);
        Matrix4x4f model;
        model.SetIdentity();
        // Clip x becomes 0.5 * x + 0.5, so -1 moves to 0 and 1 stays at 1. On a 64 pixel wide
        // target that is columns 32 to 64, which is why the tests probe column 30 for the
        // background and column 36 for the quad.
        model.Get(0, 0) = 0.5f;
        model.Get(0, 3) = 0.5f;
        Device().SetModelMatrix(model);
    }
    void BeginFrame()
    {
        Device().StartFrame();
        Device().SetViewportRect(0, 0, 64, 64);
        GfxRasterStateDesc noCulling = {};
        Device().BindRasterState(Device().MakeRasterStateObject(noCulling));
        // Opaque black is the background the pixel checks expect wherever the quad does not reach.
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }
    // Closes what BeginFrame opened. The tests read pixels after this call, not between the draw
    // and the end of the frame.
    void Present()
    {
        Device().FinishFrame();
        Device().ShowFrame();
    }

    // Declared before environment, so even without TearDown the members would be destroyed in the
    // right order, the environment first.
    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
};

// Two frames share one program. The first checks the picture, the second counts uniform calls and
// heap allocations when values are unchanged and after one of them has changed.
TEST_P(GfxDeviceGLES_ProgramPixels, ATexturedQuadFromABinaryEntryIsDrawnAndUnchangedValuesMakeNoCalls)
{
    // The program travels as a binary subprogram entry, as in a shader blob.
    BinarySubProgramDesc desc;
    // The type makes the round trip too: the build below uses the one read back from the entry,
    // not the test parameter.
    desc.programType = GetParam().programType;
    desc.code = Source();
    desc.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
    const std::vector<uint8_t> entry = WriteBinarySubProgram(desc);
    Tintwork::ParsedSubProgram* parsed = Tintwork::ReadBinarySubProgram(entry.data(), entry.data() + entry.size());
    ASSERT_NE(nullptr, parsed);
    // Copied out because the parsed record is destroyed two lines below, before the program is
    // built.
    const std::string code(parsed->code.begin(), parsed->code.end());
    const int programType = parsed->programType;
    Tintwork::DestroyParsedSubProgram(parsed);

    glestest::BuiltProgramGLES built(Device(), programType, code, "Test/Textured");
    ASSERT_TRUE(built.Ready());
    EXPECT_EQ(kGpuProgramKindOpenGLES, built.program->GetImplementationKind());

    // Position at input slot 0, the first texture coordinates at slot 4.
    const ShaderChannelBindings& bindings = *built.Bindings();
    // Bits 0 and 4 give a mask of 17; another bit would mean that the reflection found an
    // attribute the text does not use.
    EXPECT_EQ((1u << 0) | (1u << 4), bindings.inputSlotMask);
    EXPECT_EQ(kShaderChannelVertex, bindings.slotChannels[0]);
    EXPECT_EQ(kShaderChannelTexCoord0, bindings.slotChannels[4]);
    // Two vectors, one texture, the MVP as a built-in matrix.
    const GpuProgramParameters& parameters = *built.Parameters();
    ASSERT_EQ(2u, parameters.values.size());
    ASSERT_EQ(1u, parameters.textures.size());
    EXPECT_EQ(glestest::ProgramTestPropertyName("_MainTex"), parameters.textures[0].nameID);
    EXPECT_EQ(0, parameters.textures[0].location);
    EXPECT_EQ(2, parameters.textures[0].dimension);
    // A location of zero or more means the program reads the matrix, a negative one that it does
    // not. This text multiplies by the MVP alone, so the object-to-world entry stays negative.
    EXPECT_GE(parameters.builtinMatrices[kShaderPerObjMatGLStateMatrixMvp].location, 0);
    EXPECT_LT(parameters.builtinMatrices[kShaderPerObjMatQuarnObjectToWorld].location, 0);

    glestest::TestTextureGLES texture(Device());
    glestest::QuadGLES quad(Device());
    glestest::TestValueLookupGLES values;
    values.SetVector("_Color", 1.0f, 1.0f, 0.0f, 1.0f);
    // u from 0.5 to 1: only the right column of texels.
    values.SetVector("_MainTex_ST", 0.5f, 1.0f, 0.5f, 0.0f);
    values.SetTexture("_MainTex", texture.id);

    SetUpTransforms();
    BeginFrame();
    // Looks up the values, uploads them and makes the program current. The model matrix set
    // earlier is not part of this; it follows with the draw.
    built.Apply(Device(), values);
    EXPECT_EQ(built.Glsl(), Device().GetCurrentProgram());
    quad.Draw(bindings);
    Present();
    // Left half: the clear colour; right half: green below, white above,
    // both times yellow.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(10, 32), 0, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(30, 32), 0, 0, 0, 255));
    // Yellow (1, 1, 0) times the green texel (0, 1, 0) stays green, and times white it gives
    // yellow. Columns 36 and 60 of a row agree because the scaled coordinates stay within one
    // texel column.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(36, 8), 0, 255, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(60, 8), 0, 255, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(36, 56), 255, 255, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(60, 56), 255, 255, 0, 255));
    EXPECT_EQ(1u, Device().GetStats().GetDrawCounters().calls);
    EXPECT_EQ(2u, Device().GetStats().GetDrawCounters().primitives);

    // Again with the same values: the program is applied anew and only the
    // MVP (re-uploaded after every apply) reaches GL; nothing is allocated.
    BeginFrame();
    {
        // Limited to the inner block, so the entry table is back to normal before the frame is
        // presented.
        glestest::UniformCallCounterGLES counter(Device().GetInterface().gl);
        // Taken after the counter exists, so anything the counter itself allocates is not charged
        // to the apply and the draw.
        const uint64_t allocations = GetThreadAllocationCount();
        // Replays the values prepared by the earlier Apply without asking the lookup again, which
        // is what lets this path run without allocating.
        built.ApplyPrepared(Device());
        quad.Draw(bindings);
        EXPECT_EQ(allocations, GetThreadAllocationCount());
        EXPECT_EQ(1, counter.Get());

        // A changed colour is one call; the same colour again none.
        values.SetVector("_Color", 1.0f, 0.0f, 1.0f, 1.0f);
        // Prepares and uploads the new colour. The reset that follows drops those calls, so the
        // zero below speaks for the repeated apply alone.
        built.Apply(Device(), values);
        counter.Reset();
        built.ApplyPrepared(Device());
        EXPECT_EQ(0, counter.Get());
        quad.Draw(bindings);
        // The count goes from 0 after the apply to 1 after the draw: the built-in matrix is sent
        // by the draw, not by the apply.
        EXPECT_EQ(1, counter.Get());
    }
    Present();
    // The last draw: white times magenta, green times magenta.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 56), 255, 0, 255, 255));
    // Green (0, 1, 0) times magenta (1, 0, 1) is zero in each channel, so this half of the quad
    // turns as black as the background.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 8), 0, 0, 0, 255));
}

// Checks which matrix uploads follow from a change of the model, of the projection and of nothing,
// by counting calls between draws with a program that reads all the per-object matrices.
TEST_P(GfxDeviceGLES_ProgramPixels, BuiltinMatricesFollowTheDirtyBitsAndAFreedProgramUploadsNothing)
{
    // Every built-in matrix read, so each has a location.
    std::string code = GetParam().level == 1 ? "" : "#version 300 es\n";
    code += "#ifdef VERTEX\n"
            "uniform highp mat4 glstate_matrix_mvp;\n"
            "uniform highp mat4 glstate_matrix_modelview0;\n"
            "uniform highp mat4 quarn_ObjectToWorld;\n"
            "uniform highp mat4 quarn_WorldToObject;\n"
            "uniform highp mat4 glstate_matrix_transpose_modelview0;\n"
            "uniform highp mat4 glstate_matrix_invtrans_modelview0;\n";
    // The macro hides the different attribute names and keywords of the two language versions, so
    // the main function below serves both levels.
    code += GetParam().level == 1 ? "attribute highp vec4 _glesVertex;\n#define POSITION _glesVertex\n"
                                  : "in highp vec4 in_POSITION0;\n#define POSITION in_POSITION0\n";
    // All six matrices add to the position. One that did not affect the output could be dropped by
    // the GLSL compiler and would then have no location.
    code += "void main()\n"
            "{\n"
            "    gl_Position = glstate_matrix_mvp * POSITION + glstate_matrix_modelview0 * POSITION +\n"
            "        quarn_ObjectToWorld * POSITION + quarn_WorldToObject * POSITION +\n"
            "        glstate_matrix_transpose_modelview0 * POSITION + glstate_matrix_invtrans_modelview0 * POSITION;\n"
            "}\n"
            "#endif\n"
            "#ifdef FRAGMENT\n";
    code += GetParam().level == 1 ? "void main() { gl_FragData[0] = vec4(1.0); }\n"
                                  : "layout(location = 0) out mediump vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    code += "#endif\n";
    glestest::BuiltProgramGLES built(Device(), GetParam().programType, code);
    ASSERT_TRUE(built.Ready());
    // Checked before the counting, since the expected six calls rely on each matrix having a
    // location.
    for (int entry = 0; entry < kPerObjectMatrixCount; ++entry)
        EXPECT_GE(built.Parameters()->builtinMatrices[entry].location, 0) << entry;

    glestest::QuadGLES quad(Device());
    glestest::TestValueLookupGLES values;
    SetUpTransforms();
    BeginFrame();
    built.Apply(Device(), values);
    // This draw sends the matrices for the first time. The counter is created after it, so the
    // numbers below come from later changes alone.
    quad.Draw(*built.Bindings());

    glestest::UniformCallCounterGLES counter(Device().GetInterface().gl);
    Matrix4x4f moved;
    moved.SetIdentity();
    moved.Get(1, 3) = 0.25f;
    Device().SetModelMatrix(moved);
    quad.Draw(*built.Bindings());
    // The model takes part in all six: MVP, model-view, its transpose and inverse transpose, and
    // object-to-world with its inverse. One changed matrix therefore costs six calls.
    EXPECT_EQ(6, counter.Get());

    counter.Reset();
    Matrix4x4f projection;
    projection.SetIdentity();
    // Any value other than the identity's 1 will do. Of the six matrices only the MVP contains the
    // projection, hence the single call expected after the draw.
    projection.Get(0, 0) = 2.0f;
    Device().SetCameraProjection(projection);
    quad.Draw(*built.Bindings());
    EXPECT_EQ(1, counter.Get());

    counter.Reset();
    quad.Draw(*built.Bindings());
    // Nothing was set since the last draw and the program was not applied again, so no matrix is
    // due.
    EXPECT_EQ(0, counter.Get());

    // Freed while current: the next draw has no program to upload to.
    Device().FreeGpuProgram(built.program);
    // The helper lives on to the end of the test and must not keep a pointer to a program that has
    // already been freed.
    built.program = nullptr;
    EXPECT_EQ(nullptr, Device().GetCurrentProgram());
    Device().SetModelMatrix(moved);
    counter.Reset();
    // Runs the preparation for a draw by itself, without the quad, so the matrix step meets a null
    // current program and no draw call is issued.
    Device().PrepareDraw();
    EXPECT_EQ(0, counter.Get());
    Present();
}

namespace
{
// Counts the compile and link calls made through the entry table.
class BuildCallCounterGLES
{
public:
    // The whole table is copied before any entry is replaced, so the copy holds the real
    // functions. One instance may exist at a time: a second would copy the replacements as its
    // originals, and its compile call would then call itself without end.
    explicit BuildCallCounterGLES(GLEntryPointsGLES& gl) : m_GL(gl), m_Saved(gl)
    {
        // Set before the replacements go in, because they forward through this pointer.
        Saved() = &m_Saved;
        Count() = 0;
        // GL entries are plain function pointers, and only a lambda without captures converts to
        // one. That is why the count and the saved table are reached through static functions and
        // not through members.
        gl.glCompileShader = [](GLuint shader) {
            ++Count();
            Saved()->glCompileShader(shader);
        };
        gl.glLinkProgram = [](GLuint program) {
            ++Count();
            Saved()->glLinkProgram(program);
        };
    }
    // Writes the complete table back, so a change somebody else made to it during this object's
    // life is lost as well. Such scopes have to nest, with the last one opened closed first.
    ~BuildCallCounterGLES()
    {
        m_GL = m_Saved;
        Saved() = nullptr;
    }
    // A copy would restore the table a second time when destroyed, and clear the shared pointer
    // while the other object is still counting.
    BuildCallCounterGLES(const BuildCallCounterGLES&) = delete;
    BuildCallCounterGLES& operator=(const BuildCallCounterGLES&) = delete;
    int Get() const { return Count(); }

private:
    static GLEntryPointsGLES*& Saved()
    {
        static GLEntryPointsGLES* saved = nullptr;
        return saved;
    }
    static int& Count()
    {
        // Shared by all instances; the constructor sets it to zero, so each scope counts from the
        // start.
        static int count = 0;
        return count;
    }
    GLEntryPointsGLES& m_GL;
    // A copy by value, not a reference: it has to keep the original functions while the live table
    // holds the replacements.
    GLEntryPointsGLES m_Saved;
};

// Whether GL still knows the program name (a deleted one is an invalid
// value).
bool ProgramExistsGLES(GLEntryPointsGLES& gl, GLuint program)
{
    // GL keeps errors until they are asked for. One left over from earlier work would otherwise be
    // read below as a sign that the program is gone.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    GLint status = 0;
    // The link status itself is ignored. What counts is whether the query raises an error, so a
    // program that exists but failed to link is still reported as existing.
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    return gl.glGetError() == GL_NO_ERROR;
}
}  // namespace

// Follows one GL program through its shared life: linked for the first user, reused by the second,
// kept while one remains, deleted with the last and then built afresh.
TEST_P(GfxDeviceGLES_ProgramPixels, ProgramsOfOneTextShareTheLinkedProgramAndItsValuesUntilTheLastIsFreed)
{
    const std::string code = Source();
    GLEntryPointsGLES& gl = Device().GetInterface().gl;
    // Held by pointer so that each user can be freed at a chosen moment in the middle of the test.
    auto first = std::make_unique<glestest::BuiltProgramGLES>(Device(), GetParam().programType, code, "Test/First");
    ASSERT_TRUE(first->Ready());
    std::unique_ptr<glestest::BuiltProgramGLES> second;
    {
        // Covers the second build alone. Zero calls means it neither compiled nor linked and took
        // over the existing GL program.
        BuildCallCounterGLES builds(gl);
        second = std::make_unique<glestest::BuiltProgramGLES>(Device(), GetParam().programType, code, "Test/Second");
        EXPECT_EQ(0, builds.Get());
    }
    ASSERT_TRUE(second->Ready());
    // Two program objects stand on one GL name: the wrappers stay separate while the linked
    // program and its user count are common.
    EXPECT_NE(first->program, second->program);
    const GLuint name = first->Glsl()->GetGLProgram();
    EXPECT_EQ(name, second->Glsl()->GetGLProgram());
    EXPECT_EQ(2, second->Glsl()->GetLinkedProgramUsers());

    // The second record holds what the first build's reflection gave.
    EXPECT_EQ(first->Bindings()->inputSlotMask, second->Bindings()->inputSlotMask);
    EXPECT_EQ(first->Bindings()->slotChannels[4], second->Bindings()->slotChannels[4]);
    const GpuProgramParameters& a = *first->Parameters();
    const GpuProgramParameters& b = *second->Parameters();
    // Sizes are compared with an assertion because the loop indexes both lists by the length of
    // the first.
    ASSERT_EQ(a.values.size(), b.values.size());
    for (size_t i = 0; i < a.values.size(); ++i)
    {
        EXPECT_EQ(a.values[i].nameID, b.values[i].nameID) << i;
        EXPECT_EQ(a.values[i].location, b.values[i].location) << i;
    }
    ASSERT_EQ(1u, b.textures.size());
    EXPECT_EQ(a.textures[0].nameID, b.textures[0].nameID);
    EXPECT_EQ(a.builtinMatrices[kShaderPerObjMatGLStateMatrixMvp].location,
              b.builtinMatrices[kShaderPerObjMatGLStateMatrixMvp].location);
    EXPECT_EQ(a.preparedValuesSize, b.preparedValuesSize);

    // A different text links its own program.
    glestest::BuiltProgramGLES other(Device(), GetParam().programType, code + "\n", "Test/Other");
    ASSERT_TRUE(other.Ready());
    EXPECT_NE(name, other.Glsl()->GetGLProgram());
    EXPECT_EQ(1, other.Glsl()->GetLinkedProgramUsers());

    glestest::TestTextureGLES texture(Device());
    glestest::QuadGLES quad(Device());
    glestest::TestValueLookupGLES values;
    values.SetVector("_Color", 1.0f, 1.0f, 0.0f, 1.0f);
    values.SetVector("_MainTex_ST", 0.5f, 1.0f, 0.5f, 0.0f);
    values.SetTexture("_MainTex", texture.id);
    SetUpTransforms();
    BeginFrame();
    first->Apply(Device(), values);
    quad.Draw(*first->Bindings());
    {
        // The values the first one uploaded are the GL program's: the
        // second one applying the same values uploads none of them.
        glestest::UniformCallCounterGLES counter(gl);
        second->Apply(Device(), values);
        // No draw happens inside this block, so the MVP cannot add to the counts and they stand
        // for the prepared values alone.
        EXPECT_EQ(0, counter.Get());
        values.SetVector("_Color", 1.0f, 0.0f, 1.0f, 1.0f);
        second->Apply(Device(), values);
        EXPECT_EQ(1, counter.Get());
        counter.Reset();
        // The magenta was uploaded through the second object. If each object remembered its own
        // values, the first would still think of yellow and make a call here; zero shows that the
        // memory belongs to the GL program.
        first->Apply(Device(), values);
        EXPECT_EQ(0, counter.Get());
    }
    Present();

    // The first one freed: the second one still draws with the program.
    first.reset();
    // The count falls from 2 to 1 and the GL name has to outlive the object that first created it.
    EXPECT_EQ(1, second->Glsl()->GetLinkedProgramUsers());
    EXPECT_TRUE(ProgramExistsGLES(gl, name));
    BeginFrame();
    // The GL program still holds magenta from the block above, so yellow has to be uploaded again
    // for the pixels checked below.
    values.SetVector("_Color", 1.0f, 1.0f, 0.0f, 1.0f);
    second->Apply(Device(), values);
    quad.Draw(*second->Bindings());
    Present();
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(10, 32), 0, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(36, 8), 0, 255, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(36, 56), 255, 255, 0, 255));

    // The last one freed deletes it; a new build of the text links anew.
    second.reset();
    // GL keeps a deleted program alive for as long as it is current. The name being unknown here
    // therefore also tells that the freed program was no longer in use.
    EXPECT_FALSE(ProgramExistsGLES(gl, name));
    {
        BuildCallCounterGLES builds(gl);
        glestest::BuiltProgramGLES again(Device(), GetParam().programType, code);
        ASSERT_TRUE(again.Ready());
        // Two compiles, vertex and fragment, and one link. A record of the text kept beyond its
        // last user would have given 0.
        EXPECT_EQ(3, builds.Get());
        EXPECT_EQ(1, again.Glsl()->GetLinkedProgramUsers());
    }
}

// Program type 4 is paired with level 2 and type 5 with level 1, so both run the same tests with
// their own source text.
INSTANTIATE_TEST_SUITE_P(Levels, GfxDeviceGLES_ProgramPixels,
                         ::testing::Values(ProgramLevelCaseGLES{kGfxRendererOpenGLES3x, {}, 2, 4},
                                           ProgramLevelCaseGLES{kGfxRendererOpenGLES20, {"-no-extensions"}, 1, 5}),
                         [](const ::testing::TestParamInfo<ProgramLevelCaseGLES>& info) {
                             // Test names must be unique within a suite. This function knows two
                             // of them, so a further case with another level would need its own
                             // name here.
                             return info.param.level == 2 ? std::string("Level2") : std::string("Level1NoExtensions");
                         });

// --- Creation on a real context ---

class GfxDeviceGLES_ProgramCreation : public ::testing::Test
{
protected:
    // The tests on this fixture read no pixels, so a small target is enough. A skip leaves
    // environment null, as in the fixture above.
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 16, 16));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
    }
    void TearDown() override
    {
        environment.reset();
        real.reset();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
};

// An empty text and a broken text both give a program object that is not supported; they differ in
// that the first stays silent and the second is reported under the shader's name.
TEST_F(GfxDeviceGLES_ProgramCreation, FailuresAndLimitsAreReportedWithTheShaderName)
{
    {
        // No code: not supported, nothing made, nothing said.
        glestest::ConsoleCaptureGLES console;
        glestest::BuiltProgramGLES empty(*real->device, 4, "");
        ASSERT_NE(nullptr, empty.program);
        EXPECT_FALSE(empty.program->IsSupported());
        // With nothing built there is no reflection, so callers have to expect null here.
        EXPECT_EQ(nullptr, empty.Parameters());
        EXPECT_EQ("", console.Get());
    }
    // The second round has no name and must be reported as <unknown>. The cast is needed because a
    // bare nullptr has another type than the string, and the list's element type could then not be
    // deduced.
    for (const char* name : {"Broken/Shader", static_cast<const char*>(nullptr)})
    {
        glestest::ConsoleCaptureGLES console;
        LogCapture log(false);
        // Each stage has its own mistake, an undeclared name in the vertex stage and a missing
        // semicolon in the fragment stage. Both reports can appear only if the fragment stage is
        // compiled even after the vertex stage has failed.
        glestest::BuiltProgramGLES broken(*real->device, 4,
                                          "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = oops; }\n#endif\n"
                                          "#ifdef FRAGMENT\nout mediump vec4 c; void main() { c = vec4(1.0) }\n#endif\n",
                                          name);
        ASSERT_NE(nullptr, broken.program);
        EXPECT_FALSE(broken.program->IsSupported());
        EXPECT_EQ(0u, broken.Glsl()->GetGLProgram());
        const std::string expected = std::string("Note: Creation of internal variant of shader '") +
                                     (name != nullptr ? name : "<unknown>") + "' failed.\n";
        EXPECT_NE(std::string::npos, console.Get().find(expected)) << console.Get();
        // Both stages failed and both were reported.
        EXPECT_NE(std::string::npos, console.Get().find("failed compiling:\nvertex shader")) << console.Get();
        EXPECT_NE(std::string::npos, console.Get().find("failed compiling:\nfragment evaluation shader")) << console.Get();
    }
}

// Lowers the unit limit below what the program uses and checks that the link still succeeds while
// the program is marked as unsupported.
TEST_F(GfxDeviceGLES_ProgramCreation, MoreTexturesThanUnitsBuildsAnUnsupportedProgram)
{
    std::string code = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                       "void main() { gl_Position = in_POSITION0; }\n#endif\n#ifdef FRAGMENT\n";
    std::string sum = "vec4(0.0)";
    // All nine samplers enter the sum, so none can be optimised away and the reflection has to
    // find nine.
    for (int i = 0; i < 9; ++i)
    {
        code += "uniform lowp sampler2D _Tex" + std::to_string(i) + ";\n";
        sum += " + texture(_Tex" + std::to_string(i) + ", vec2(0.5))";
    }
    code += "out mediump vec4 c;\nvoid main() { c = " + sum + "; }\n#endif\n";

    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    const int savedUnits = caps.maxTextureImageUnits;
    // Changes the capabilities the whole process shares. The old value returns right after the
    // build and before the first assertion, since a failing assertion leaves the test and would
    // pass the limit of 8 on to later ones.
    caps.maxTextureImageUnits = 8;
    glestest::ConsoleCaptureGLES console;
    glestest::BuiltProgramGLES built(*real->device, 4, code, "Nine/Textures");
    caps.maxTextureImageUnits = savedUnits;
    ASSERT_NE(nullptr, built.program);
    // The real driver links nine textures without trouble, so a GL program and its parameters
    // exist although the object reports itself as unsupported.
    EXPECT_NE(0u, built.Glsl()->GetGLProgram());
    ASSERT_NE(nullptr, built.Parameters());
    EXPECT_EQ(9u, built.Parameters()->textures.size());
    EXPECT_FALSE(built.program->IsSupported());
    EXPECT_NE(std::string::npos,
              console.Get().find("Warning: Shader 'Nine/Textures' exceeds the number of texture image units, marking as "
                                 "unsupported.\n"))
        << console.Get();
    // Units are handed out in order.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i, built.Parameters()->textures[(size_t)i].location);
}

// Covers two rules of the build: a geometry block with nothing in it creates no shader, and the
// tangent's slot depends on how many texture coordinates are in use.
TEST_F(GfxDeviceGLES_ProgramCreation, AShortGeometryBlockIsNoStageAndTheTangentTakesTheNextFreeSlot)
{
    const char* code = "#version 300 es\n"
                       "#ifdef VERTEX\n"
                       "in highp vec4 in_POSITION0;\n"
                       "in highp vec4 in_TEXCOORD0;\n"
                       "in highp vec4 in_TEXCOORD1;\n"
                       "in highp vec4 in_TEXCOORD2;\n"
                       "in highp vec4 in_TANGENT0;\n"
                       "out highp vec4 v;\n"
                       "void main() { v = in_TEXCOORD0 + in_TEXCOORD1 + in_TEXCOORD2 + in_TANGENT0;"
                       " gl_Position = in_POSITION0; }\n"
                       "#endif\n"
                       "#ifdef GEOMETRY\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "in highp vec4 v;\n"
                       "out mediump vec4 c;\n"
                       "void main() { c = v; }\n"
                       "#endif\n";
    glestest::BuiltProgramGLES built(*real->device, 4, code);
    ASSERT_TRUE(built.Ready());
    EXPECT_FALSE(built.Glsl()->HasGeometry());
    EXPECT_EQ(0u, built.Glsl()->GetShader(GlslGpuProgramGLES::kGeometryShader));
    const ShaderChannelBindings& bindings = *built.Bindings();
    // Texture coordinates start at slot 4, so the three of them fill 4, 5 and 6 and the tangent
    // goes to 7.
    EXPECT_EQ(kShaderChannelTangent, bindings.slotChannels[7]);
    EXPECT_EQ(kShaderChannelTexCoord2, bindings.slotChannels[6]);
    GLInterfaceGLES& gl = real->device->GetInterface();
    // Attribute locations are not slot numbers: the tangent in slot 7 sits at location 6, and the
    // third texture coordinates in slot 6 at location 5.
    EXPECT_EQ(6, gl.gl.glGetAttribLocation(built.Glsl()->GetGLProgram(), "in_TANGENT0"));
    EXPECT_EQ(5, gl.gl.glGetAttribLocation(built.Glsl()->GetGLProgram(), "in_TEXCOORD2"));
}

// --- Reflection at level 3 (OpenGL ES 3.1) ---

TEST(GfxDeviceGLES_ProgramReflection, BlocksMatricesSamplersStorageBlocksAndCountersOfARealProgram)
{
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 16, 16, {}, 4);
    if (!real.Ready())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    // Asking for an ES 3.x device does not guarantee 3.1. Without level 3 and compute support the
    // text below could not be built, so the test is skipped and not failed.
    if (real.device->GetDeviceLevel() != 3 || !GetGraphicsCapabilities().hasComputeShaders)
        GTEST_SKIP() << "no OpenGL ES 3.1 with storage buffers here";
    glestest::ScopedProgramEnvironmentGLES environment(real.device);

    const char* code =
        "#version 310 es\n"
        "#ifdef VERTEX\n"
        "layout(std140) uniform PerDraw {\n"
        "    highp vec4 hlslcc_mtxXglstate_matrix_mvp[4];\n"
        "    highp vec4 hlslcc_mtxX_Bones[8];\n"
        "    highp vec4 _Tint;\n"
        "};\n"
        "in highp vec4 in_POSITION0;\n"
        "void main() { gl_Position = hlslcc_mtxXglstate_matrix_mvp[0] * in_POSITION0.x +"
        " hlslcc_mtxX_Bones[7] * in_POSITION0.y + _Tint; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "uniform highp vec4 _Loose;\n"
        "uniform mediump sampler2D _Layers[2];\n"
        "uniform mediump sampler2DShadow hlslcc_zcmp_Shadow;\n"
        "layout(std430, binding = 2) buffer _Data { highp uint values[]; };\n"
        "layout(binding = 0, offset = 4) uniform atomic_uint _Data_counter;\n"
        "layout(binding = 0, offset = 0) uniform atomic_uint _Lonely_counter;\n"
        "out mediump vec4 c;\n"
        "void main() {\n"
        "    uint n = atomicCounterIncrement(_Data_counter) + atomicCounterIncrement(_Lonely_counter);\n"
        "    values[n] = 1u;\n"
        "    c = _Loose + texture(_Layers[1], vec2(0.5)) + texture(hlslcc_zcmp_Shadow, vec3(0.5));\n"
        "}\n"
        "#endif\n";
    glestest::BuiltProgramGLES built(*real.device, 3, code);
    // OpenGL ES 3.1 lets a driver offer no storage blocks or atomic counters in the fragment
    // stage, so a failed build is accepted as a limit of the machine.
    if (built.program == nullptr || built.Parameters() == nullptr)
        GTEST_SKIP() << "this driver takes no storage blocks or counters in fragment stages";
    const GpuProgramParameters& parameters = *built.Parameters();
    auto id = [](const char* name) { return glestest::ProgramTestPropertyName(name); };

    // The block, bound at its own index, with its size.
    ASSERT_EQ(1u, parameters.constantBuffers.size());
    const ConstantBufferParameters& block = parameters.constantBuffers[0];
    EXPECT_EQ(id("PerDraw"), block.nameID);
    EXPECT_EQ(0, block.bindIndex);
    // Under std140 each vec4 takes 16 bytes: 4 for the first matrix make 64, 8 for the second 128
    // and the tint 16, together 208.
    EXPECT_EQ(208, block.sizeBytes);
    // A vec4 x 4 matrix is the built-in MVP (a vector array in the block); x
    // 8 a 4 x 4 matrix array of 2.
    const BuiltinMatrixBinding& mvp = parameters.builtinMatrices[kShaderPerObjMatGLStateMatrixMvp];
    EXPECT_EQ(0, mvp.location);
    EXPECT_EQ(1, mvp.flag);
    // One word holds two things: the block's name in the lower 16 bits and its size, 208, in the
    // upper 16.
    EXPECT_EQ((uint32_t)id("PerDraw") | (208u << 16), mvp.constantBufferWord);
    // The MVP has moved to the built-in matrices and is not listed again, which leaves two of the
    // block's three members.
    ASSERT_EQ(2u, block.values.size());
    EXPECT_EQ(id("_Tint"), block.values[0].nameID);
    // The tint lies behind both matrices, 64 + 128 = 192 bytes in, but is listed first: the vector
    // precedes the matrix in this list, whatever their order in the block.
    EXPECT_EQ(192, block.values[0].location);
    EXPECT_EQ(id("_Bones"), block.values[1].nameID);
    // Eight vectors at four to a matrix make an array of 2. It starts at byte 64, right behind the
    // four vectors of the MVP.
    EXPECT_EQ(2, block.values[1].arraySize);
    EXPECT_EQ(3, block.values[1].flags);
    EXPECT_EQ(64, block.values[1].location);

    ASSERT_EQ(1u, parameters.values.size());
    EXPECT_EQ(id("_Loose"), parameters.values[0].nameID);
    // Zero marks a value that is not an array.
    EXPECT_EQ(0, parameters.values[0].arraySize);

    // The sampler array is one texture; the comparison sampler loses its
    // prefix; units in order.
    ASSERT_EQ(2u, parameters.textures.size());
    // The order in which a driver lists its uniforms is not fixed, so the names are searched for
    // in both places. The units below are checked by position because they are handed out in list
    // order.
    std::vector<int32_t> names = {parameters.textures[0].nameID, parameters.textures[1].nameID};
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), id("_Layers")));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), id("_Shadow")));
    EXPECT_EQ(0, parameters.textures[0].location);
    EXPECT_EQ(1, parameters.textures[1].location);

    // Storage block at binding 2: placeholders at 0 and 1; its counter
    // paired; the counter without a block last, binding -1.
    ASSERT_EQ(4u, parameters.buffers.size());
    EXPECT_EQ(-1, parameters.buffers[0].location);
    EXPECT_EQ(-1, parameters.buffers[1].location);
    EXPECT_EQ(id("_Data"), parameters.buffers[2].nameID);
    EXPECT_EQ(2, parameters.buffers[2].location);
    // The first value is the counter's binding point and the second its byte offset, here 0 and 4
    // as in the layout of _Data_counter.
    EXPECT_EQ(0, parameters.buffers[2].value1);
    EXPECT_EQ(4, parameters.buffers[2].value2);
    EXPECT_EQ(id("_Lonely"), parameters.buffers[3].nameID);
    EXPECT_EQ(-1, parameters.buffers[3].location);
    EXPECT_EQ(0, parameters.buffers[3].value1);
    EXPECT_EQ(0, parameters.buffers[3].value2);

    // The device knows the block.
    EXPECT_NE(ConstantBufferSetGLES::kNotFound,
              real.device->GetState().constantBuffers.Find(block.nameID, -1, (uint32_t)block.sizeBytes));
}

// --- Uploads, read back from the driver ---

TEST_F(GfxDeviceGLES_ProgramCreation, UploadsPackColumnsTruncateIntegersReduceMatricesAndWriteBlocks)
{
    const char* code = "#version 300 es\n"
                       "#ifdef VERTEX\n"
                       "uniform highp vec2 _V2;\n"
                       "uniform highp vec3 _V3;\n"
                       "uniform highp ivec3 _I3;\n"
                       "uniform highp float _F;\n"
                       "uniform highp int _I;\n"
                       "uniform highp mat3 _M3;\n"
                       "uniform highp vec3 hlslcc_mtxX_N[3];\n"
                       "layout(std140) uniform Block { highp vec4 _BV; highp float _BF; highp ivec2 _BI; };\n"
                       "in highp vec4 in_POSITION0;\n"
                       "void main() {\n"
                       "    highp vec3 p = _M3 * in_POSITION0.xyz + hlslcc_mtxX_N[0] + hlslcc_mtxX_N[1] +\n"
                       "        hlslcc_mtxX_N[2] + vec3(_V2, _F) + _V3 + vec3(_I3) + float(_I) +\n"
                       "        _BV.xyz + _BF + vec3(_BI, 0.0);\n"
                       "    gl_Position = vec4(p, 1.0);\n"
                       "}\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "out mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n"
                       "#endif\n";
    GfxDeviceGLES& device = *real->device;
    glestest::BuiltProgramGLES built(device, 4, code);
    ASSERT_TRUE(built.Ready());
    const GLuint program = built.Glsl()->GetGLProgram();

    Matrix4x4f matrix;
    // Numbers the elements 1 to 16 in storage order. The matrix is column-major, so column 0 is 1
    // to 4 and column 1 is 5 to 8, and each value tells where it came from.
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = (float)(i + 1);
    glestest::TestValueLookupGLES values;
    values.SetVector("_V2", 1.5f, 2.5f, 9.0f, 9.0f);
    values.SetVector("_V3", 1.0f, 2.0f, 3.0f, 9.0f);
    // Values are given as floats even for integer uniforms and cut towards zero: 1.9 becomes 1,
    // -2.7 becomes -2 and not -3, and 3.2 becomes 3.
    values.SetVector("_I3", 1.9f, -2.7f, 3.2f, 0.0f);
    values.SetFloat("_F", 0.25f);
    values.SetFloat("_I", 7.9f);
    values.SetMatrix("_M3", matrix.m_Data);
    // Set under the name that remains once the hlslcc_mtxX prefix is removed; the GL uniform keeps
    // its full name, which the readback below has to use.
    values.SetMatrix("_N", matrix.m_Data);
    values.SetVector("_BV", 1.0f, 2.0f, 3.0f, 4.0f);
    values.SetFloat("_BF", 5.0f);
    values.SetVector("_BI", 6.7f, -8.2f, 0.0f, 0.0f);
    built.Apply(device, values);

    GLEntryPointsGLES& gl = device.GetInterface().gl;
    // Asks GL for the location by name and does not go through the reflected parameters, so a
    // wrong location there cannot hide itself.
    auto location = [&](const char* name) { return gl.glGetUniformLocation(program, name); };
    float floats[9] = {};
    glGetUniformfv(program, location("_V2"), floats);
    EXPECT_EQ(1.5f, floats[0]);
    EXPECT_EQ(2.5f, floats[1]);
    glGetUniformfv(program, location("_V3"), floats);
    EXPECT_EQ(3.0f, floats[2]);
    GLint ints[3] = {};
    gl.glGetUniformiv(program, location("_I3"), ints);
    EXPECT_EQ(1, ints[0]);
    EXPECT_EQ(-2, ints[1]);
    EXPECT_EQ(3, ints[2]);
    gl.glGetUniformiv(program, location("_I"), ints);
    EXPECT_EQ(7, ints[0]);
    glGetUniformfv(program, location("_F"), floats);
    EXPECT_EQ(0.25f, floats[0]);
    // 3 x 3: the upper-left of the column-major 4 x 4.
    const float expected[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    glGetUniformfv(program, location("_M3"), floats);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], floats[i]) << i;
    // As three vectors.
    for (int column = 0; column < 3; ++column)
    {
        // The same matrix declared as a vec3 array: element 1 is column 1 and has to read 5, 6, 7.
        const std::string name = "hlslcc_mtxX_N[" + std::to_string(column) + "]";
        glGetUniformfv(program, location(name.c_str()), floats);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(expected[column * 3 + row], floats[row]) << name;
    }

    // The block's CPU copy: the vector whole, the float, two integers.
    const GpuProgramParameters& parameters = *built.Parameters();
    ASSERT_EQ(1u, parameters.constantBuffers.size());
    const ConstantBufferParameters& block = parameters.constantBuffers[0];
    ConstantBufferSetGLES& buffers = device.GetState().constantBuffers;
    const uint32_t index = buffers.Find(block.nameID, -1, (uint32_t)block.sizeBytes);
    // Must hold before the index is used to fetch the data.
    ASSERT_NE(ConstantBufferSetGLES::kNotFound, index);
    const uint8_t* bytes = buffers.GetData(index);
    // Covers the first 20 bytes: the vector at 0 to 15 and the float at byte 16, which is element
    // 4.
    float blockFloats[5];
    std::memcpy(blockFloats, bytes, sizeof(blockFloats));
    EXPECT_EQ(1.0f, blockFloats[0]);
    EXPECT_EQ(4.0f, blockFloats[3]);
    EXPECT_EQ(5.0f, blockFloats[4]);
    int32_t blockInts[2];
    // An ivec2 is aligned to 8 bytes in std140. The float ends at byte 20, so the pair begins at
    // 24.
    std::memcpy(blockInts, bytes + 24, sizeof(blockInts));
    EXPECT_EQ(6, blockInts[0]);
    EXPECT_EQ(-8, blockInts[1]);
    // Apply wrote to the CPU copy and nothing has been drawn since, so the block is still marked
    // as waiting for its upload.
    EXPECT_TRUE(buffers.IsDirty(index));
    EXPECT_EQ(0, buffers.GetBindingSlot(index));
}


// Feeds a hand-made value stream to the apply and checks that a parameter index outside the list
// stops the reading while the program still becomes current.
TEST_F(GfxDeviceGLES_ProgramCreation, AStreamRecordBeyondTheParametersEndsTheUpload)
{
    GfxDeviceGLES& device = *real->device;
    glestest::BuiltProgramGLES built(device, 4, glestest::TexturedProgramES3());
    ASSERT_TRUE(built.Ready());
    // The stream below depends on this: with two parameters, index 7 is out of range and index 0
    // is valid.
    ASSERT_EQ(2u, built.Parameters()->values.size());
    // Parameter 7 of a list of two, then what would be a valid record.
    const uint32_t words[] = {(1u << 16) | 7u, 0, 0, 0, 0, (1u << 16) | 0u, 0x3F800000u, 0, 0, 0, 0xFFFFu, 0, 0xFFFFFFFFu};
    // Replaces the prepared stream entirely. The contents are left uninitialised because the copy
    // on the next line fills every byte.
    built.values.resize_uninitialized(sizeof(words));
    std::memcpy(built.values.data(), words, sizeof(words));
    glestest::UniformCallCounterGLES counter(device.GetInterface().gl);
    built.ApplyPrepared(device);
    EXPECT_EQ(0, counter.Get());
    EXPECT_EQ(built.Glsl(), device.GetCurrentProgram());
}

// Takes the vertex texture capability away for one build and checks that the stage is dropped with
// a message while the fragment stage is still compiled.
TEST_F(GfxDeviceGLES_ProgramCreation, VertexTexturesWithoutVertexTextureUnitsLeaveTheVertexStageOut)
{
    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    const int32_t saved = caps.gles.hasVertexTextures;
    // Has to be in place before the build, which is when the capability matters, and is put back
    // directly after it because the structure is shared with later tests.
    caps.gles.hasVertexTextures = 0;
    LogCapture log;
    glestest::ConsoleCaptureGLES console;
    glestest::BuiltProgramGLES built(*real->device, 4,
                                     "#version 300 es\n#ifdef VERTEX\nuniform highp sampler2D _Height;\n"
                                     "in highp vec4 in_POSITION0;\n"
                                     "void main() { gl_Position = in_POSITION0 + texture2D(_Height, vec2(0.0)); }\n"
                                     "#endif\n#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n"
                                     "#endif\n");
    caps.gles.hasVertexTextures = saved;
    EXPECT_TRUE(log.Contains("GLES20: vprog textures are used, but not supported.\n"));
    EXPECT_EQ(0u, built.Glsl()->GetShader(GlslGpuProgramGLES::kVertexShader));
    EXPECT_NE(0u, built.Glsl()->GetShader(GlslGpuProgramGLES::kFragmentShader));
}

// Builds the same text twice without vertex textures and twice with them, to show that the
// incomplete result is not shared and the complete one is.
TEST_F(GfxDeviceGLES_ProgramCreation, ATextThatLeavesTheVertexStageOutIsBuiltAndReportedEachTime)
{
    const std::string code = "#version 300 es\n#ifdef VERTEX\nuniform highp sampler2D _Height;\n"
                             "in highp vec4 in_POSITION0;\n"
                             "void main() { gl_Position = in_POSITION0 + texture2D(_Height, vec2(0.0)); }\n"
                             "#endif\n#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n"
                             "#endif\n";
    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    const int32_t saved = caps.gles.hasVertexTextures;
    caps.gles.hasVertexTextures = 0;
    LogCapture log;
    glestest::ConsoleCaptureGLES console;
    glestest::BuiltProgramGLES first(*real->device, 4, code);
    glestest::BuiltProgramGLES second(*real->device, 4, code);
    caps.gles.hasVertexTextures = saved;
    int reports = 0;
    for (const std::string& message : log.Messages())
        reports += message == "GLES20: vprog textures are used, but not supported.\n" ? 1 : 0;
    // One message for each build. Had the second taken over the first one's result, there would be
    // a single report.
    EXPECT_EQ(2, reports);
    // Both objects are alive here, so GL cannot have given the same name out twice and different
    // names mean two separate compiles.
    EXPECT_NE(first.Glsl()->GetShader(GlslGpuProgramGLES::kFragmentShader),
              second.Glsl()->GetShader(GlslGpuProgramGLES::kFragmentShader));

    // With vertex textures the same text is another key: built once more,
    // whole, and shared from then on.
    glestest::BuiltProgramGLES whole(*real->device, 4, code);
    glestest::BuiltProgramGLES shared(*real->device, 4, code);
    EXPECT_NE(0u, whole.Glsl()->GetShader(GlslGpuProgramGLES::kVertexShader));
    EXPECT_EQ(whole.Glsl()->GetGLProgram(), shared.Glsl()->GetGLProgram());
    // The two are whole and shared; the incomplete pair is not counted among the users.
    EXPECT_EQ(2, shared.Glsl()->GetLinkedProgramUsers());
}
