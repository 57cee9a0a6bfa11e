/*
 * Checks what making a pass current sends to the device and what it reports back, using a scripted
 * test device that records its calls. The fixture installs an error shader and hooks both ways of
 * handing over programs, so each hand-over lands in one list whichever path the pass took. The
 * tests draw a pass, then compare that list with the variants in the pass or in the error shader.
 * They also look at the report queues, the log and the variants left afterwards, since a failed
 * draw changes what the next one selects.
 */
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace shadertest;
using Tintwork::Pass;
using Tintwork::RuntimeShader;
using Tintwork::SubProgram;
using Tintwork::SubShader;

namespace
{
// Sources for the test device: a variant with kBad is answered as unsupported when it is first
// needed, one with kGood builds.
const char kGood[] = "void main(){}";
const char kBad[] = "unsupported";

// The runtime shader of a shader of one subshader with the pass.
RuntimeShader* RuntimeShaderWithPass(Pass* pass)
{
    RuntimeShader* runtime = QUARN_NEW(RuntimeShader, kMemShader)();
    SubShader* subShader = QUARN_NEW(SubShader, kMemShader)();
    subShader->AddPass(pass);
    runtime->AddSubShader(subShader);
    return runtime;
}


}  // namespace

// What one ApplyGpuProgram or SetShadersMainThread call received.
struct PassActivationAppliedPrograms
{
    // One entry per stage, indexed by program kind, with null where no program was bound: vertex
    // is 1 and fragment is 2.
    std::vector<GpuProgram*> programs;
    std::vector<std::vector<uint8_t>> values;  // empty for a stage without values
};

// Shared set-up: a pass is drawn through Draw, and the hooks set in the constructor append what
// the device received to applied. The error shader is in place from the start, so a test that
// wants none must remove it.
class Shaders_PassActivation : public ::testing::Test
{
protected:
    Shaders_PassActivation()
        : m_ErrorShader("Hidden/InternalErrorShader", RuntimeShaderWithPass(MakeErrorPass())),
          m_Shader("Test/Drawn"),
          m_Context(kMemShader)
    {
        Shader::SetErrorShader(m_ErrorShader.shader);
        Shader::ClearReportQueues();
        // This path hands over no value bytes, so values stays empty; only applyGpuProgram below
        // fills it.
        device().scripts.SetShadersMainThread = [this](GpuProgram* const* programs,
                                                       const GpuProgramParameters* const*) {
            applied.push_back(PassActivationAppliedPrograms{std::vector<GpuProgram*>(programs, programs + 6), {}});
        };
        m_Threadable.applyGpuProgram = [this](GpuProgram* const* programs, const GpuProgramParameters* const* layouts,
                                                const uint8_t* const* values) {
            PassActivationAppliedPrograms call{std::vector<GpuProgram*>(programs, programs + 6), {}};
            for (int stage = 0; stage < 6; ++stage)
            {
                std::vector<uint8_t> bytes;
                // The device gets bare pointers without lengths, so the length is worked out again
                // from the layout. The bytes are copied because MakeCurrent's temporary buffer is
                // gone once the draw returns.
                if (values[stage] != nullptr)
                    bytes.assign(values[stage], values[stage] + StreamSize(*layouts[stage]));
                call.values.push_back(bytes);
            }
            applied.push_back(call);
        };
    }
    ~Shaders_PassActivation() override { Shader::ClearReportQueues(); }

    static Pass* MakeErrorPass()
    {
        Pass* pass = QUARN_NEW(Pass, kMemShader)();
        SetStage(*pass, Tintwork::kProgramVertex, {{"", "error vertex"}});
        SetStage(*pass, Tintwork::kProgramFragment, {{"", "error fragment"}});
        return pass;
    }

    // The bytes WritePreparedValues writes for the layout with no sheets.
    static size_t StreamSize(const GpuProgramParameters& layout)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bool perDraw = false;
        WritePreparedValues(layout, SheetPropertyLookup(nullptr, nullptr), bytes, nullptr, perDraw);
        return bytes.size();
    }

    ProgramTestDevice& device() { return m_Device.device; }

    // Follows the path of the fall-back, first pass and variant 0, so pointers can be compared.
    // Ask after the draw, because the fall-back is what makes these programs.
    GpuProgram* ErrorProgram(int stage) const
    {
        const Pass* pass = m_ErrorShader->GetRuntimeShader()->GetSubShader(0)->GetPass(0);
        return pass->state.GetStageProgram(stage)->GetSubProgram(0)->GetGpuProgram();
    }

    // Uses state key 0, no material and no grab cache, so a grab pass drawn this way takes the
    // immediate route.
    const ShaderChannelBindings* Draw(Pass& pass, SubProgram** out = nullptr)
    {
        return pass.MakeCurrent(0, nullptr, m_Context, m_Shader.shader, nullptr, out);
    }

    // Declared first because m_Threadable keeps a reference to its device; members are destroyed
    // in reverse order, so the device also outlives the shaders.
    ScopedProgramTestDevice m_Device;
    // The same device as a real back end sees it: prepared parameters.
    ForwardingThreadableDevice m_Threadable{m_Device.device};
    ScopedShader m_ErrorShader;
    ScopedShader m_Shader;
    ShaderPassContext m_Context;
    std::vector<PassActivationAppliedPrograms> applied;
};

namespace
{
// Passes are given up through Release, so the default deleter of unique_ptr would be wrong for
// them.
struct PassReleaser
{
    void operator()(Pass* pass) const { pass->Release(); }
};
typedef std::unique_ptr<Pass, PassReleaser> PassPtr;
}  // namespace

TEST_F(Shaders_PassActivation, PlaceholderAndGrabPassesBindNothingAndClearTheOutputs)
{
    PassPtr placeholder(MakeProgramPass("use", nullptr));
    placeholder->type = Tintwork::kPassTypeUsePass;
    PassPtr grab(MakeEmptyPass("grab", nullptr));
    grab->type = Tintwork::kPassTypeGrab;
    for (Pass* pass : {placeholder.get(), grab.get()})
    {
        SubProgram* out[6];
        // Filled with a non-null pattern so that the nulls checked below can only come from
        // MakeCurrent.
        std::memset(out, 0xAB, sizeof(out));
        const uint32_t before = device().GetStats().GetDrawCounters().setPassCalls;
        EXPECT_EQ(Draw(*pass, out), nullptr);
        for (SubProgram* subProgram : out)
            EXPECT_EQ(subProgram, nullptr);
        EXPECT_EQ(device().GetStats().GetDrawCounters().setPassCalls, before + 1) << "one set-pass call";
    }
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(device().CountCalls(kGfxOp_BindBlendState), 0);
}

TEST_F(Shaders_PassActivation, ANormalPassBindsItsProgramsAndStateAndReturnsTheVertexBindings)
{
    PassPtr pass(MakeProgramPass("p", nullptr));
    SubProgram* out[6];
    const ShaderChannelBindings* bindings = Draw(*pass, out);
    SubProgram* vertex = pass->state.GetStageProgram(Tintwork::kProgramVertex)->GetSubProgram(0);
    SubProgram* fragment = pass->state.GetStageProgram(Tintwork::kProgramFragment)->GetSubProgram(0);
    EXPECT_EQ(bindings, &vertex->GetChannelBindings());
    EXPECT_EQ(out[1], vertex);
    EXPECT_EQ(out[2], fragment);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].programs,
              (std::vector<GpuProgram*>{nullptr, vertex->GetGpuProgram(), fragment->GetGpuProgram(), nullptr, nullptr,
                                        nullptr}));
    const std::vector<std::string> names = device().GetCallNames();
    // The exact order is pinned: the set-pass count comes first, programs are built during
    // selection, and state is made and bound only after the programs were handed over.
    EXPECT_EQ(names, (std::vector<std::string>{"CountPassSetup", "BuildGpuProgram", "LabelProgram",
                                               "BuildGpuProgram", "LabelProgram", "SetShadersMainThread", "MakeBlendStateObject", "MakeDepthStateObject",
                                               "MakeRasterStateObject", "MakeStencilStateObject", "BindBlendState",
                                               "BindDepthState", "BindRasterState", "BindStencilState"}))
        << "programs are built on first use; a pass without state sets builds them at the bind";

    // Without a vertex program the fragment program is still bound.
    PassPtr fragmentOnly(MakeEmptyPass("f", nullptr));
    SetStage(*fragmentOnly, Tintwork::kProgramFragment, {{"", kGood}});
    // Drops the first draw's entry so that the size check below speaks of the second draw alone.
    applied.clear();
    EXPECT_EQ(Draw(*fragmentOnly), nullptr);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_NE(applied[0].programs[2], nullptr);
    EXPECT_TRUE(Shader::GetDefaultReplacementQueue().empty()) << "a program of another kind keeps the selection";
}

TEST_F(Shaders_PassActivation, ADeviceThatAppliesPreparedParametersGetsEachStagesValues)
{
    // Makes GetGfxDevice return the forwarding device, which sends MakeCurrent down the
    // prepared-values branch. Other calls still reach the inner device, which is why the counts
    // below are read from device().
    ScopedGlobalGfxDevice threadable(m_Threadable);
    PassPtr pass(MakeProgramPass("p", nullptr));
    SubProgram* vertex = pass->state.GetStageProgram(Tintwork::kProgramVertex)->GetSubProgram(0);
    vertex->EnsureGpuProgram();
    AddVectorParameter(vertex->GetParameters(), "_Color", 0, 0, 0, 4, -1, nullptr);
    MakeReady(vertex->GetParameters());

    ShaderPropertySheet material(kMemShader);
    material.SetVector(FastPropertyName("_Color"), Vector4f(1, 0.5f, 0.25f, 1));
    pass->MakeCurrent(0, &material, m_Context, m_Shader.shader, nullptr, nullptr);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(device().CountCalls(kGfxOp_SetShadersMainThread), 0);
    EXPECT_EQ(m_Threadable.applyCount, 1);
    EXPECT_EQ(device().CountCalls(kGfxOp_CountPassSetup), 1);
    EXPECT_EQ(device().CountCalls(kGfxOp_BindStencilState), 1);

    // The expected bytes come from the same writer with the same two sheets, so the test checks
    // that the right stage gets its values, not the byte format itself.
    dynamic_array<uint8_t> expected(kMemTempAlloc);
    bool perDraw = false;
    WritePreparedValues(vertex->GetParameters(), SheetPropertyLookup(&material, &m_Context.properties), expected,
                        nullptr, perDraw);
    EXPECT_EQ(applied[0].values[1], std::vector<uint8_t>(expected.begin(), expected.end()));
    // The fragment layout had no parameter added, yet its stream is not empty. An empty entry
    // therefore marks a stage that received a null pointer, as the stages without a program do
    // below.
    EXPECT_FALSE(applied[0].values[2].empty());
    for (int stage : {0, 3, 4, 5})
        EXPECT_TRUE(applied[0].values[stage].empty()) << stage;
}

// The first draw meets the bad variant, records its mask, and the restart finds the plain one, but
// the outcome is still the error shader. Removal takes the vertex program from two variants to
// one, and the second draw then selects normally.
TEST_F(Shaders_PassActivation, AnUnsupportedVariantDrawsTheErrorShaderOnceAndIsRemoved)
{
    PassPtr pass(MakeEmptyPass("p", nullptr));
    SetStage(*pass, Tintwork::kProgramVertex, {{"", kGood}, {"PA_FANCY", kBad}});
    SetStage(*pass, Tintwork::kProgramFragment, {{"", kGood}});
    m_Context.keywords = Keywords("PA_FANCY");
    Tintwork::Program* vertexProgram = pass->state.GetStageProgram(Tintwork::kProgramVertex);

    SubProgram* out[6];
    Draw(*pass, out);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].programs[1], ErrorProgram(1));
    EXPECT_EQ(applied[0].programs[2], ErrorProgram(2));
    EXPECT_EQ(out[1]->GetGpuProgram(), ErrorProgram(1));
    EXPECT_EQ(vertexProgram->GetVariantCount(), 1) << "the unsupported variant is removed";
    EXPECT_EQ(Shader::GetPassCleanupQueue().size(), 1u);
    EXPECT_EQ(Shader::GetPassCleanupQueue()[0], m_Shader.id());
    EXPECT_TRUE(Shader::GetDefaultReplacementQueue().empty());

    Draw(*pass, out);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(out[1], vertexProgram->GetSubProgram(0)) << "the next best variant";
    EXPECT_TRUE(out[1]->GetKeywords().IsEmpty());
    EXPECT_EQ(applied[1].programs[1], out[1]->GetGpuProgram());
    // Still one entry, because the second draw met no failure and queued nothing.
    EXPECT_EQ(Shader::GetPassCleanupQueue().size(), 1u);
}

// Jobified rendering keeps the variants in place and logs instead. The second draw uses another
// keyword so that it meets a failure not yet recorded; each of the two draws warns once.
TEST_F(Shaders_PassActivation, WithJobifiedRenderingUnsupportedVariantsStayAndEachOneMetWarns)
{
    PassPtr pass(MakeEmptyPass("p", nullptr));
    SetStage(*pass, Tintwork::kProgramVertex, {{"", kGood}, {"PA_ONE", kBad}, {"PA_TWO", kBad}});
    SetStage(*pass, Tintwork::kProgramFragment, {{"", kGood}});
    m_Context.jobifiedRendering = 1;
    const char* const warning =
        "ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be removed.";
    LogCapture log;
    for (const char* keywords : {"PA_ONE", "PA_TWO"})
    {
        m_Context.keywords = Keywords(keywords);
        Draw(*pass);
        EXPECT_EQ(applied.back().programs[1], ErrorProgram(1)) << keywords;
    }
    EXPECT_EQ(log.Count(warning), 2);
    EXPECT_EQ(log.Types(), (std::vector<LogType>{LogType_Warning, LogType_Warning}));
    EXPECT_EQ(pass->state.GetStageProgram(Tintwork::kProgramVertex)->GetVariantCount(), 3) << "nothing removed";
    dynamic_array<ShaderKeywordMask> failed(kMemTempAlloc);
    pass->state.CopyFailedMasks(failed);
    // Every failure adds both the requested and the used mask to both programs, so a size of two
    // also shows that equal masks are merged.
    EXPECT_EQ(failed.size(), 2u) << "both failures joined the pass's list";
}

TEST_F(Shaders_PassActivation, TenUnsupportedAnswersStopTheRestartsAndLaterStagesAreStillAsked)
{
    std::vector<std::string> names;
    std::vector<std::pair<const char*, const char*>> variants;
    std::string everything;
    // All names are stored before any c_str is taken below, since a growing vector may move its
    // strings and leave earlier pointers dangling.
    for (int i = 0; i < 12; ++i)
        names.push_back("PA_K" + std::to_string(i));
    for (const std::string& name : names)
    {
        variants.push_back({name.c_str(), kBad});
        everything += name + " ";
    }
    PassPtr pass(MakeEmptyPass("p", nullptr));
    SetStage(*pass, Tintwork::kProgramVertex, variants);
    SetStage(*pass, Tintwork::kProgramFragment, {{"", kGood}});
    m_Context.keywords = Keywords(everything.c_str());

    SubProgram* out[6];
    // Called directly instead of through Draw, because MakeCurrent does not pass on the retry
    // count and would replace out with the error shader's variants.
    const Tintwork::PassState::Selection selection = pass->state.SelectSubPrograms(m_Context, out);
    EXPECT_EQ(selection.outcome, Tintwork::PassState::kSelectionErrorShaderAfterFailure);
    EXPECT_EQ(selection.retries, 10);
    EXPECT_EQ(device().buildCount, 11) << "ten vertex variants and the fragment program";
    // The tenth failure cleared the array and caused no restart, so the vertex entry stays null.
    // Twelve variants less the ten removed leave the two counted below.
    EXPECT_EQ(out[1], nullptr);
    EXPECT_NE(out[2], nullptr) << "the fragment stage is asked after the last restart";
    EXPECT_EQ(pass->state.GetStageProgram(Tintwork::kProgramVertex)->GetVariantCount(), 2)
        << "the ten failed variants are removed, no stage is asked again";
}

TEST_F(Shaders_PassActivation, AGlslFragmentProgramWithoutVertexProgramDrawsTheErrorShader)
{
    class GlslProgram : public GpuProgram
    {
    public:
        GlslProgram() { m_ImplementationKind = kGpuProgramKindOpenGLES; }
    };
    // Replaces building for every program in this test, the error shader's included. Only the
    // implementation kind matters: the earlier fragment-only test has another kind and keeps its
    // selection.
    device().scripts.BuildGpuProgram = [](int, std::string_view, GpuProgramOutput&) -> GpuProgram* {
        return QUARN_NEW(GlslProgram, kMemGfxDevice)();
    };
    PassPtr pass(MakeEmptyPass("f", nullptr));
    SetStage(*pass, Tintwork::kProgramFragment, {{"", kGood}});
    Draw(*pass);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].programs[1], ErrorProgram(1));
    // No variant was unsupported here, so the shader goes to the replacement queue and not to the
    // clean-up queue that failures use.
    EXPECT_EQ(Shader::GetDefaultReplacementQueue().size(), 1u);
    EXPECT_TRUE(Shader::GetPassCleanupQueue().empty());
}

TEST_F(Shaders_PassActivation, WithoutAnErrorShaderTheDrawIsSkippedWithOneError)
{
    Shader::SetErrorShader(nullptr);
    // LogOnce stays silent about a message it has already logged, so the record is cleared here
    // for this test and again at the end for later ones.
    ClearLogOnceMessages();
    PassPtr pass(MakeEmptyPass("p", nullptr));
    SetStage(*pass, Tintwork::kProgramVertex, {{"", kGood}, {"PA_BROKEN", kBad}, {"PA_BROKEN2", kBad}});
    SetStage(*pass, Tintwork::kProgramFragment, {{"", kGood}});
    LogCapture log;
    SubProgram* out[6];
    // Two different bad keywords are needed: the first failure removes its variant, and asking for
    // the same keyword again would select the plain variant and draw.
    for (const char* keywords : {"PA_BROKEN", "PA_BROKEN2"})
    {
        m_Context.keywords = Keywords(keywords);
        std::memset(out, 0xAB, sizeof(out));
        EXPECT_EQ(Draw(*pass, out), nullptr);
        for (SubProgram* subProgram : out)
            EXPECT_EQ(subProgram, nullptr);
    }
    EXPECT_TRUE(applied.empty()) << "no programs are bound";
    EXPECT_EQ(device().CountCalls(kGfxOp_BindBlendState), 0);
    // Two draws were skipped but only one message was logged, and removing the variants added
    // none.
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Types(), (std::vector<LogType>{LogType_Error}));
    ClearLogOnceMessages();
}
