// Shader variant warm-up, checked in the recording device's log: frames,
// the chunk, the pass found within the LOD, grab passes and the null
// device.
#include "Runtime/Materials/ShaderVariantCollection.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace materialtest;

namespace
{
// Gives both stages the same code under an empty keyword string. The light mode is computed after
// the tag is set, as the warm-up finds passes by lightMode.
Tintwork::Pass* WarmUpTestPass(const char* lightMode, const char* code)
{
    Tintwork::Pass* pass = QUARN_NEW(Tintwork::Pass, kMemShader)();
    shadertest::SetTag(pass->tags, "LIGHTMODE", lightMode);
    shadertest::SetStage(*pass, Tintwork::kProgramVertex, {{"", code}});
    shadertest::SetStage(*pass, Tintwork::kProgramFragment, {{"", code}});
    pass->ComputeLightMode();
    return pass;
}

Tintwork::SubShader* WarmUpTestSubShader(int32_t lod, std::initializer_list<Tintwork::Pass*> passes)
{
    Tintwork::SubShader* subShader = QUARN_NEW(Tintwork::SubShader, kMemShader)();
    subShader->lod = lod;
    for (Tintwork::Pass* pass : passes)
        subShader->AddPass(pass);
    return subShader;
}

// Each test gets a recording device and a shader with two subshaders that both offer a
// forward-base pass, so the program that was bound tells which subshader the warm-up chose.
class Materials_ShaderVariantCollection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Env.reset(new MaterialEnvironment());
        ResolveStaticVertexFormats();
        shadertest::ProgramTestDevice& device = m_Env->Device();
        device.scripts.MakeDynamicVBO = [&device]() -> DynamicVBO* {
            return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(device, 2, 4096, 1024);
        };
        // Notes the vertex program of every bind; comparing it with a pass's own program shows
        // which pass was made current.
        device.scripts.SetShadersMainThread = [this](GpuProgram* const* programs, const GpuProgramParameters* const*) {
            bound.push_back(programs[Tintwork::kProgramVertex]);
        };
        // The maximum LOD is global state, so the old value is kept and TearDown puts it back for
        // other tests.
        m_PreviousLOD = GetGlobalMaximumShaderLOD();
        SetGlobalMaximumShaderLOD(100);

        // A subshader above the LOD, then one within it whose forward-add
        // pass is a grab pass.
        Tintwork::RuntimeShader* runtime = QUARN_NEW(Tintwork::RuntimeShader, kMemShader)();
        // With the maximum at 100 this subshader's 200 is above it and is skipped, while the next
        // one's 100 is not above 100 and qualifies. Were the LOD ignored, this pass would be found
        // first.
        highPass = WarmUpTestPass("ForwardBase", "high");
        runtime->AddSubShader(WarmUpTestSubShader(200, {highPass}));
        Tintwork::Pass* grab = QUARN_NEW(Tintwork::Pass, kMemShader)();
        grab->type = Tintwork::kPassTypeGrab;
        shadertest::SetTag(grab->tags, "LIGHTMODE", "ForwardAdd");
        grab->ComputeLightMode();
        lowPass = WarmUpTestPass("ForwardBase", "low");
        // The shadow caster comes before the forward-base pass, so the search also has to step
        // over a pass of another type.
        runtime->AddSubShader(WarmUpTestSubShader(100, {WarmUpTestPass("ShadowCaster", "caster"), lowPass, grab}));
        shader.reset(new shadertest::ScopedShader("Test/WarmUp", runtime));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the shader goes while the environment it was made in still
        // exists.
        SetGlobalMaximumShaderLOD(m_PreviousLOD);
        shader.reset();
        m_Env.reset();
    }

    static ShaderVariantCollection::Variant Variant(int32_t passType, const char* keyword = nullptr)
    {
        ShaderVariantCollection::Variant variant;
        variant.passType = passType;
        if (keyword != nullptr)
            variant.keywords.Enable(GetShaderKeywordIndex(keyword));
        return variant;
    }

    // WarmUpTestPass gives each stage a single program, so index 0 is the one that gets bound.
    GpuProgram* VertexProgram(Tintwork::Pass* pass)
    {
        return pass->state.GetStageProgram(Tintwork::kProgramVertex)->GetSubProgram(0)->GetGpuProgram();
    }

    // Filters the device log down to the wanted names but keeps order and repeats, so a comparison
    // checks the exact sequence of calls.
    std::vector<std::string> Calls(const std::vector<std::string>& wanted)
    {
        std::vector<std::string> out;
        for (const std::string& name : m_Env->Device().GetCallNames())
        {
            if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
                out.push_back(name);
        }
        return out;
    }

    std::unique_ptr<MaterialEnvironment> m_Env;
    std::unique_ptr<shadertest::ScopedShader> shader;
    Tintwork::Pass* highPass = nullptr;
    Tintwork::Pass* lowPass = nullptr;
    // Grows over the whole test and is not emptied by ClearCalls.
    std::vector<GpuProgram*> bound;
    int32_t m_PreviousLOD = 0;
};
}  // namespace

TEST_F(Materials_ShaderVariantCollection, OutsideAFrameItFramesOneDrawPerVariantWithAPassWithinTheLOD)
{
    ShaderVariantCollection collection;
    // Of the five variants added here just this one draws. The forward-add type finds the grab
    // pass, the deferred type finds none, 13 lies past the last light mode, and the last shader
    // does not resolve.
    collection.AddVariant(PPtr<Shader>(shader->shader), Variant(kLightModeForwardBase, "FOG_EXP"));
    collection.AddVariant(PPtr<Shader>(shader->shader), Variant(kLightModeForwardAdd));     // a grab pass
    collection.AddVariant(PPtr<Shader>(shader->shader), Variant(kLightModeDeferred));       // no such pass
    collection.AddVariant(PPtr<Shader>(shader->shader), Variant(13));                       // no such type
    collection.AddVariant(PPtr<Shader>::FromInstanceID(987654), Variant(kLightModeForwardBase));  // unresolved
    shadertest::ProgramTestDevice& device = m_Env->Device();
    Matrix4x4f projection;
    projection.SetIdentity();
    // 3 is a marker: the warm-up sets a pixel projection of its own, so reading 3 back afterwards
    // shows that the matrices were restored.
    projection.Get(0, 0) = 3.0f;
    device.SetCameraProjection(projection);
    device.ClearCalls();

    collection.WarmUp();
    EXPECT_TRUE(collection.IsWarmedUp());
    const std::vector<std::string> calls = Calls({"StartFrame", "FinishFrame", "DrawFromBuffers"});
    EXPECT_EQ(calls, (std::vector<std::string>{"StartFrame", "DrawFromBuffers", "FinishFrame"}));
    ASSERT_EQ(bound.size(), 1u) << "the grab pass binds no programs";
    EXPECT_EQ(bound[0], VertexProgram(lowPass)) << "the subshader above the LOD is skipped";
    EXPECT_EQ(device.GetCameraProjection().Get(0, 0), 3.0f) << "the device matrices are restored";
    // Three 60-byte vertices written as one 180-byte block and drawn.
    const std::vector<std::string> texts = device.GetCallTexts();
    auto has = [&](const std::string& prefix) {
        // Finding the prefix at position 0 means the text starts with it; whatever follows in the
        // logged call is not compared.
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("BeginBufferWrite(vb1, 0, 180)"));
    EXPECT_TRUE(has("DrawFromBuffers(null, [(vb1, 60)], 1, [(0, 0, 0, 0, 0, 3, 0)]"));

    // The second call returns on the warmed-up flag before it asks for the device, so the log
    // stays empty.
    device.ClearCalls();
    collection.WarmUp();
    EXPECT_TRUE(device.GetCallNames().empty()) << "once per collection";
}

// Every block uses a new collection, since a collection that has been warmed up would return at
// once and show nothing.
TEST_F(Materials_ShaderVariantCollection, FramesAreLeftToTheCallerTheUnusableDeviceAndTheNullDevice)
{
    shadertest::ProgramTestDevice& device = m_Env->Device();
    const std::vector<std::string> frameCalls = {"StartFrame", "FinishFrame", "DrawFromBuffers", "MakeDynamicVBO"};

    // Inside a frame: no frame of its own.
    {
        ShaderVariantCollection collection;
        collection.AddVariant(PPtr<Shader>(shader->shader), Variant(kLightModeForwardBase));
        device.StartFrame();
        // Cleared after the frame began, so a StartFrame in the log could come just from the
        // warm-up. MakeDynamicVBO is expected because nothing in this test has needed the buffer
        // before.
        device.ClearCalls();
        collection.WarmUp();
        EXPECT_EQ(Calls(frameCalls), (std::vector<std::string>{"MakeDynamicVBO", "DrawFromBuffers"}));
        // Closes the caller's frame, so that the next block begins outside one.
        device.FinishFrame();
    }
    // A device that is not usable: the frame is finished at once.
    {
        ShaderVariantCollection collection;
        collection.AddVariant(PPtr<Shader>(shader->shader), Variant(kLightModeForwardBase));
        // The state is asked right after the warm-up has started its own frame. With false it
        // finishes that frame and returns before it requests a buffer.
        device.scripts.IsValidState = [] { return false; };
        device.ClearCalls();
        collection.WarmUp();
        EXPECT_EQ(Calls(frameCalls), (std::vector<std::string>{"StartFrame", "FinishFrame"}));
        device.scripts.IsValidState = nullptr;
    }
    // The null device only frames.
    {
        ShaderVariantCollection collection;
        collection.AddVariant(PPtr<Shader>(shader->shader), Variant(kLightModeForwardBase));
        device.PlayRenderer(kGfxRendererNull);
        // Drops the buffer made in the first block. If the warm-up asked for one on the null
        // device, MakeDynamicVBO would then appear in the log.
        device.ReleaseDynamicVBO();
        device.ClearCalls();
        // Still holds the program bound in the first block.
        bound.clear();
        collection.WarmUp();
        // Without a chunk the variant loop is skipped, but the frame started beforehand is still
        // finished.
        EXPECT_EQ(Calls(frameCalls), (std::vector<std::string>{"StartFrame", "FinishFrame"}));
        EXPECT_TRUE(bound.empty());
    }
    // An empty collection does nothing at all.
    {
        ShaderVariantCollection collection;
        device.ClearCalls();
        collection.WarmUp();
        // The check for an empty collection comes before the device is fetched, so not even a
        // frame is started.
        EXPECT_TRUE(device.GetCallNames().empty());
    }
}
