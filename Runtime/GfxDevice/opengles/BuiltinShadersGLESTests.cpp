// The built-in shaders on Mesa (llvmpipe), at level 2 (programs of the
// "gles3 " subprograms) and at level 1 with "-no-extensions" ("gles "):
// every program text compiles; shader assets written by the data builder
// load, build their programs on the device and draw; a shader whose program
// does not compile draws with the error shader.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One row of the parameter table: how to create the context, the level expected from it and the
// program type its subprograms carry. Level 2 goes with type 4 and level 1 with type 5.
struct BuiltinShaderLevelGLES
{
    GfxRendererType renderer;
    std::vector<const char*> options;
    int level;
    int programType;
};

// The first variants of the first pass of the active subshader.
struct FirstPassPrograms
{
    // Stops early and leaves the pointers null if the shader has no runtime shader, active
    // subshader or pass, so tests check them before use. A stage without a program or variants
    // stays null too. The pointers refer into the shader, which has to outlive this object.
    explicit FirstPassPrograms(const Shader& shader)
    {
        const Tintwork::RuntimeShader* runtime = shader.GetRuntimeShader();
        const Tintwork::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
        if (subShader == nullptr || subShader->passes.empty())
            return;
        pass = subShader->passes[0];
        for (int stage = 0; stage < Tintwork::kProgramKindCount; ++stage)
        {
            Tintwork::Program* program = pass->state.GetStageProgram(stage);
            if (program != nullptr && program->GetVariantCount() > 0)
                variants[stage] = program->GetSubProgram(0);
        }
    }
    Tintwork::Pass* pass = nullptr;
    Tintwork::SubProgram* variants[Tintwork::kProgramKindCount] = {};
};

// Gives each test a real 64 by 64 device at the level under test, together with the program
// environment that shaders need to build on it.
class GfxDeviceGLES_BuiltinShaders : public ::testing::TestWithParam<BuiltinShaderLevelGLES>
{
protected:
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(GetParam().renderer, 64, 64, GetParam().options));
        // A machine without a usable context skips the test instead of failing it. Google Test
        // still calls TearDown after a skip, and resetting the empty environment pointer there
        // does nothing.
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        // Started only if the parser state stack does not exist yet, since the runtime is shared
        // by the tests of the process.
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
        // The report queues are static, so entries left by an earlier test would upset the queue
        // size checked in the error shader test.
        Shader::ClearReportQueues();
    }
    void TearDown() override
    {
        Shader::ClearReportQueues();
        SetCurrentShaderName("");
        // The environment was built on the device, so it has to go before the device does.
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }

    // Starts a frame in which positions pass through unchanged, as projection, view and model
    // matrices are all identity. The raster state without culling makes the quad's winding
    // irrelevant.
    void BeginFrame()
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        Device().SetCameraProjection(identity);
        Device().SetCameraViewMatrix(identity);
        Device().SetModelMatrix(identity);
        Device().StartFrame();
        Device().SetViewportRect(0, 0, 64, 64);
        GfxRasterStateDesc noCulling = {};
        Device().BindRasterState(Device().MakeRasterStateObject(noCulling));
        // The clear to opaque black differs from every colour the tests expect, so a draw that
        // produced nothing cannot pass.
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }
    void Present()
    {
        Device().FinishFrame();
        Device().ShowFrame();
    }
    // Applies the vertex-stage variant with values from the look-up and
    // draws the full-target quad.
    void DrawQuad(Tintwork::SubProgram& variant, const glestest::TestValueLookupGLES& values)
    {
        // Holds the parameter values in the layout of the variant's parameters. The device reads
        // them through a raw pointer, so the stream must live until the program has been applied.
        dynamic_array<uint8_t> stream(kMemTempAlloc);
        bool perDrawTextures = false;
        WritePreparedValues(variant.GetParameters(), values, stream, nullptr, perDrawTextures);
        // Slot 1 is the vertex stage and the only one filled. The program text of this renderer
        // holds both the vertex and the fragment part, so one GPU program is enough for the draw.
        // The three arrays must use the same slot.
        GpuProgram* programs[6] = {nullptr, variant.GetGpuProgram(), nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* layouts[6] = {nullptr, &variant.GetParameters(), nullptr, nullptr, nullptr, nullptr};
        const uint8_t* streams[6] = {nullptr, stream.data(), nullptr, nullptr, nullptr, nullptr};
        Device().ApplyGpuProgram(programs, layouts, streams);
        glestest::QuadGLES quad(Device());
        // The quad is fed through the channel bindings of the same variant, so its vertex data
        // reaches the inputs that program declares.
        quad.Draw(variant.GetChannelBindings());
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
};
}  // namespace

// Compiles the raw program texts without going through shader assets, so a failure here points at
// the text and not at the asset writer or reader.
TEST_P(GfxDeviceGLES_BuiltinShaders, EveryProgramTextCompilesAtTheLevel)
{
    const bool es3 = GetParam().level >= 2;
    for (const BuiltinShaderInfo& info : GetBuiltinShaders())
    {
        const std::vector<std::string> programs = GetBuiltinShaderPrograms(info.shaderName, es3);
        // Without this check a shader with no texts would skip the inner loop and pass untested.
        ASSERT_FALSE(programs.empty()) << info.shaderName;
        for (size_t i = 0; i < programs.size(); ++i)
        {
            // A new capture for each program, so the message printed on failure is the first one
            // from this program.
            LogCapture log;
            glestest::BuiltProgramGLES built(Device(), GetParam().programType, programs[i], info.shaderName);
            EXPECT_TRUE(built.Ready()) << info.shaderName << " pass " << i << "\n"
                                       << (log.Messages().empty() ? "" : log.Messages()[0]) << programs[i];
        }
    }
}

// Takes the whole path from a built asset through reading to GPU programs for each built-in
// shader, then draws with the copy shader to show that the result works.
TEST_P(GfxDeviceGLES_BuiltinShaders, BuilderMadeAssetsBuildTheirLevelsProgramsAndDraw)
{
    // Every built-in shader builds with the variant of this level, its GPU
    // program made at once.
    for (const BuiltinShaderInfo& info : GetBuiltinShaders())
    {
        SCOPED_TRACE(info.shaderName);
        ShaderAssetDesc desc;
        ASSERT_TRUE(MakeBuiltinShader(info.shaderName, desc));
        shadertest::ScopedShader shader("");
        shadertest::ReadShaderAsset(desc, *shader.shader, 0);
        EXPECT_STREQ(shader->GetName(), info.shaderName);
        ASSERT_TRUE(shader->IsSupported());
        // Picked after reading, because the active subshader is known only then. Both stages are
        // checked since each has its own variant list.
        const FirstPassPrograms first(*shader.shader);
        for (int stage : {Tintwork::kProgramVertex, Tintwork::kProgramFragment})
        {
            ASSERT_NE(first.variants[stage], nullptr);
            // The UI shaders also have their alpha-clip keyword's variant.
            Tintwork::Program* program = first.pass->state.GetStageProgram(stage);
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the name begins with the prefix.
            const bool ui = std::string(info.shaderName).rfind("UI/", 0) == 0;
            ASSERT_EQ(program->GetVariantCount(), ui ? 2 : 1) << "the level's variants";
            // The variant without keywords must come first, because FirstPassPrograms takes index
            // 0 and the draws rely on it.
            EXPECT_TRUE(program->GetSubProgram(0)->GetKeywords().IsEmpty());
            if (ui)
                EXPECT_TRUE(program->GetSubProgram(1)->GetKeywords().IsEnabled(GetShaderKeywordIndex("QUARN_UI_ALPHACLIP")));
            EXPECT_EQ(first.variants[stage]->GetProgramType(), GetParam().programType);
            // A program that is already present shows that reading the asset built it, since
            // nothing has been drawn yet. The error shader test covers the deferred case.
            ASSERT_NE(first.variants[stage]->GetGpuProgram(), nullptr);
            EXPECT_TRUE(first.variants[stage]->GetGpuProgram()->IsSupported());
        }
    }

    // The copy shader shows the texture (bottom red, green; top blue, white).
    ShaderAssetDesc blitDesc;
    ASSERT_TRUE(MakeBuiltinShader("Hidden/BlitCopy", blitDesc));
    shadertest::ScopedShader blit("");
    shadertest::ReadShaderAsset(blitDesc, *blit.shader, 0);
    const FirstPassPrograms blitPass(*blit.shader);
    ASSERT_NE(blitPass.variants[Tintwork::kProgramVertex], nullptr);
    glestest::TestTextureGLES texture(Device());
    glestest::TestValueLookupGLES values;
    // Scale 1 and offset 0, so the texture fills the quad without being shifted.
    values.SetVector("_MainTex_ST", 1.0f, 1.0f, 0.0f, 0.0f);
    values.SetTexture("_MainTex", texture.id);
    BeginFrame();
    DrawQuad(*blitPass.variants[Tintwork::kProgramVertex], values);
    Present();
    // The points 8 and 56 lie 24 pixels from the middle of the 64 pixel target, far enough from
    // the seams that filtering does not mix the colours. Row 8 is in the bottom half, so a
    // vertically flipped copy would show blue here instead of red.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(8, 8), 255, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(56, 8), 0, 255, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(8, 56), 0, 0, 255, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(56, 56), 255, 255, 255, 255));
}

// The error shader is drawn with whether its programs were built when it was
// read or are built by the first draw that falls back to it (as the player
// loads it: Shader::GetErrorShader).
TEST_P(GfxDeviceGLES_BuiltinShaders, AShaderWhoseProgramFailsDrawsTheErrorColour)
{
    for (bool atFirstUse : {false, true})
    {
        SCOPED_TRACE(atFirstUse ? "the error shader's programs built at its first draw" : "built when read");
        ShaderAssetDesc errorDesc;
        ASSERT_TRUE(MakeBuiltinShader("Internal-ErrorShader.shader", errorDesc));
        shadertest::ScopedShader errorShader("");
        {
            // Deferral lasts as long as this object. The braces end it right after the error
            // shader is read, so the broken shader below is read in the normal way.
            std::unique_ptr<Tintwork::ScopedGpuProgramsAtFirstUse> deferred;
            if (atFirstUse)
                deferred = std::make_unique<Tintwork::ScopedGpuProgramsAtFirstUse>();
            shadertest::ReadShaderAsset(errorDesc, *errorShader.shader, 0);
        }
        ASSERT_TRUE(errorShader->IsSupported());
        const FirstPassPrograms errorPass(*errorShader.shader);
        ASSERT_NE(errorPass.variants[Tintwork::kProgramVertex], nullptr);
        // Compares two truth values: with deferral the program must still be missing, and without
        // it the program must exist.
        EXPECT_EQ(errorPass.variants[Tintwork::kProgramVertex]->GetGpuProgram() == nullptr, atFirstUse);
        EXPECT_EQ(errorPass.variants[Tintwork::kProgramFragment]->GetGpuProgram() == nullptr, atFirstUse);
        // Installs the fallback globally; it is taken out again at the end of the pass.
        Shader::SetErrorShader(errorShader.shader);

        // A program that does not compile, in both subprograms.
        const std::string bad = std::string(GetParam().level >= 2 ? "#version 300 es\n" : "") +
                                "#ifdef VERTEX\nvoid main() { gl_Position = undefinedThing; }\n#endif\n"
                                "#ifdef FRAGMENT\nvoid main() { }\n#endif\n";
        ShaderAssetDesc brokenDesc;
        brokenDesc.name = "Broken";
        brokenDesc.script =
            "Shader \"Test/Broken\" { SubShader { Pass { Cull Off"
            " Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }"
            " Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }"
            " } } }";
        // The order matters because the script refers to entries by index: type 5 becomes entry 0
        // for the "gles " subprograms and type 4 becomes entry 1 for "gles3 ". Each level thus
        // finds an entry of its own type.
        for (int type : {5, 4})
        {
            BinarySubProgramDesc entry;
            entry.programType = type;
            entry.code = bad;
            entry.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
            brokenDesc.entries.push_back(WriteBinarySubProgram(entry));
        }
        shadertest::ScopedShader broken("");
        LogCapture log;
        shadertest::ReadShaderAsset(brokenDesc, *broken.shader, 0);
        const FirstPassPrograms brokenPass(*broken.shader);
        // The pass must exist even though its program is bad, since the fallback is started by
        // making this pass current.
        ASSERT_NE(brokenPass.pass, nullptr);

        // Making the pass current finds the failure and binds the error
        // shader's programs in its place; the shader waits for the repair.
        ShaderPassContext context(kMemShader);
        // Filled by MakeCurrent with the variants it really bound, which is how the test sees the
        // substitution.
        Tintwork::SubProgram* bound[Tintwork::kProgramKindCount] = {};
        BeginFrame();
        const ShaderChannelBindings* bindings =
            brokenPass.pass->MakeCurrent(0, nullptr, context, broken.shader, nullptr, bound);
        ASSERT_NE(bindings, nullptr);
        // The bound variant is the error shader's own object, not a copy or a patched version of
        // the broken one.
        EXPECT_EQ(bound[Tintwork::kProgramVertex], errorPass.variants[Tintwork::kProgramVertex]);
        // In the deferred pass these programs were missing before, so finding them now shows that
        // the fallback built them.
        EXPECT_NE(errorPass.variants[Tintwork::kProgramVertex]->GetGpuProgram(), nullptr);
        EXPECT_NE(errorPass.variants[Tintwork::kProgramFragment]->GetGpuProgram(), nullptr);
        glestest::QuadGLES quad(Device());
        // Uses the bindings returned by MakeCurrent, which belong to the programs now bound.
        quad.Draw(*bindings);
        Present();
        // Magenta in the middle of the target is the error shader's output; the cleared background
        // would read black.
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(32, 32), 255, 0, 255, 255));
        // One failing shader leaves one entry, which the fix-up call below works through.
        EXPECT_EQ(Shader::GetPassCleanupQueue().size(), 1u);

        // The repair takes the subshader that cannot run away; none is left,
        // so the shader goes onto the default runtime shader.
        Shader::ProcessPendingShaderFixups();
        EXPECT_EQ(broken->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
        EXPECT_FALSE(broken->IsSupported());
        // The error shader is destroyed at the end of this pass, so the global pointer has to be
        // cleared before that.
        Shader::SetErrorShader(nullptr);
    }
}

// Runs each test once per level. The option in the second row goes with level 1, where the
// programs are of type 5.
INSTANTIATE_TEST_SUITE_P(Levels, GfxDeviceGLES_BuiltinShaders,
                         ::testing::Values(BuiltinShaderLevelGLES{kGfxRendererOpenGLES3x, {}, 2, 4},
                                           BuiltinShaderLevelGLES{kGfxRendererOpenGLES20, {"-no-extensions"}, 1, 5}),
                         [](const ::testing::TestParamInfo<BuiltinShaderLevelGLES>& info) {
                             // Google Test needs a unique name of letters, digits and underscores
                             // for each row. Every level other than 2 gets the second name, so a
                             // further row would need a name of its own.
                             return info.param.level == 2 ? std::string("Level2") : std::string("Level1NoExtensions");
                         });
