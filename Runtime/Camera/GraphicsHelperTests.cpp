// GraphicsHelper: the Metal quad clear against the device clear, the clear
// shader's pass count, the clear quad's geometry and restored state, the
// blit quad's v flip and the stage parameters' value pointers.
#include "Runtime/Camera/GraphicsHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"

namespace
{
// A runtime shader of one subshader with `passCount` passes that bind
// nothing (UsePass placeholders make no program current).
Tintwork::RuntimeShader* MakeClearRuntimeShader(int passCount)
{
    // The tree is built from the bottom up: passes into the subshader, then the subshader into the
    // runtime shader, which is returned for the caller to hand on.
    Tintwork::RuntimeShader* runtime = QUARN_NEW(Tintwork::RuntimeShader, kMemShader)();
    Tintwork::SubShader* subShader = QUARN_NEW(Tintwork::SubShader, kMemShader)();
    for (int i = 0; i < passCount; ++i)
    {
        Tintwork::Pass* pass = QUARN_NEW(Tintwork::Pass, kMemShader)();
        pass->type = Tintwork::kPassTypeUsePass;
        subShader->AddPass(pass);
    }
    runtime->AddSubShader(subShader);
    return runtime;
}

// Runs each test against a recording device installed as the global one, because the helpers fetch
// the device themselves. The clear shader is optional: a test that needs one calls UseClearShader.
class Camera_GraphicsHelper : public ::testing::Test
{
protected:
    Camera_GraphicsHelper() : m_Scope(m_Device), m_Context(kMemTempAlloc) {}

    void SetUp() override { basetest::EnsureObjectCore(); }

    // Installs a clear shader of that many passes for the test.
    void UseClearShader(int passCount)
    {
        // A second call in one test deletes the previous shader here, so the registration has to
        // be renewed straight afterwards.
        m_ClearShader.reset(new shadertest::ScopedShader("Hidden/Clear", MakeClearRuntimeShader(passCount)));
        Shader::SetClearShader(m_ClearShader->shader);
    }
    void TearDown() override
    {
        // Unregistered before it is deleted, so the global clear shader does not outlive its
        // object.
        Shader::SetClearShader(nullptr);
        m_ClearShader.reset();
    }

    // Names of the top-level calls that clear: "ClearTarget" or "ImmBegin".
    std::vector<std::string> ClearCalls() const
    {
        std::vector<std::string> names;
        for (const std::string& name : m_Device.GetCallNames())
        {
            // Other recorded calls, such as matrix changes, are dropped. ImmBegin stands for the
            // quad path, since it occurs once per quad.
            if (name == "ClearTarget" || name == "ImmBegin")
                names.push_back(name);
        }
        return names;
    }

    // Declared before the scope that installs it, so it is destroyed after that scope has ended.
    RecordingGfxDevice m_Device;
    ScopedGlobalGfxDevice m_Scope;
    ShaderPassContext m_Context;
    std::unique_ptr<shadertest::ScopedShader> m_ClearShader;
};
}  // namespace

// Covers each term of the condition that chooses the quad: viewport origin, viewport size, partial
// clear support and the flag that forces a quad.
TEST_F(Camera_GraphicsHelper, MetalUsesTheQuadWhereTheDeviceCannotClear)
{
    UseClearShader(8);
    m_Device.SetRendererType(kGfxRendererMetal);
    m_Device.ResizeScreen(64, 64);
    // The viewport is compared with the bound target's size, so a 64 by 64 target must be bound
    // before the cases mean anything.
    m_Device.BindRenderTargets(RenderTargetSetup{{m_Device.GetScreenColorSurface()}, m_Device.GetScreenDepthSurface(), 1});
    struct Case
    {
        const char* name;
        RectInt viewport;
        bool partialClears;
        bool alwaysQuad;
        const char* expected;
    };
    const Case cases[] = {
        {"whole target", RectInt(0, 0, 64, 64), false, false, "ClearTarget"},
        {"offset by one", RectInt(1, 0, 64, 64), false, false, "ImmBegin"},
        {"smaller", RectInt(0, 0, 32, 64), false, false, "ImmBegin"},
        {"partial clears", RectInt(0, 0, 32, 64), true, false, "ClearTarget"},
        {"always quad", RectInt(0, 0, 64, 64), true, true, "ImmBegin"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both capabilities are set for each case, so no case depends on the one before it.
        GetGraphicsCapabilities().hasPartialClears = c.partialClears;
        GetGraphicsCapabilities().alwaysClearWithQuad = c.alwaysQuad;
        m_Device.SetViewportRect(c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height);
        // Emptied after the viewport is set, leaving only calls made by the clear itself.
        m_Device.ClearCalls();
        GraphicsHelper::ClearTarget(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0, m_Context);
        // Comparing the whole list also shows that one path runs and not both.
        EXPECT_EQ(ClearCalls(), (std::vector<std::string>{c.expected}));
    }

    // Other devices always clear through the device.
    m_Device.SetRendererType(kGfxRendererOpenGLES3x);
    // Even the flag that forces a quad on Metal has no effect here, because the renderer is tested
    // first.
    GetGraphicsCapabilities().alwaysClearWithQuad = true;
    m_Device.ClearCalls();
    GraphicsHelper::ClearTarget(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0, m_Context);
    EXPECT_EQ(m_Device.GetCallTexts().back(), "ClearTarget(1, (0, 0, 0, 1), 1, 0)");
}

TEST_F(Camera_GraphicsHelper, ClearQuadNeedsExactlyEightPasses)
{
    // Seven and nine are the nearest wrong counts on either side of eight, and zero is the empty
    // subshader.
    for (int passes : {0, 7, 9})
    {
        UseClearShader(passes);
        m_Device.ClearCalls();
        GraphicsHelper::DrawClearQuad(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), m_Context);
        // An empty call list shows more than a missing quad: the function returned before it
        // touched matrices or wireframe.
        EXPECT_TRUE(m_Device.GetCalls().empty()) << passes << " passes: nothing is drawn";
    }
    // Removes the nine-pass shader left by the loop, so this call takes the path with no shader at
    // all.
    Shader::SetClearShader(nullptr);
    GraphicsHelper::DrawClearQuad(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), m_Context);
    EXPECT_TRUE(m_Device.GetCalls().empty()) << "no clear shader";
}

TEST_F(Camera_GraphicsHelper, ClearQuadCoversTheUnitSquareAtTheFarPlaneWithWireframeOff)
{
    UseClearShader(8);
    // Starts switched on, so that both the switch-off and the restore show up as calls.
    m_Device.SetFillWireframe(true);
    // A recognisable matrix, so a view left behind by the pixel projection would not compare equal
    // to it.
    const Matrix4x4f view = MakeCountingMatrix(1.0f);
    m_Device.SetCameraViewMatrix(view);
    // Drops the set-up calls; otherwise the SetFillWireframe(true) above would head the expected
    // list.
    m_Device.ClearCalls();
    // Colour is bit 0 and depth bit 1, so the flags are 3 and select pass 3. The four colour
    // components differ, so a swapped pair would be noticed.
    GraphicsHelper::DrawClearQuad(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.5f, 0.25f, 1.0f, 0.0f), m_Context);
    std::vector<std::string> quad;
    for (const std::string& text : m_Device.GetCallTexts())
    {
        // rfind with position 0 can match only at the start, which makes it a prefix test. Matrix
        // calls are filtered out because their text is not the subject here.
        if (text.rfind("Imm", 0) == 0 || text.rfind("SetFillWireframe", 0) == 0)
            quad.push_back(text);
    }
    // Order is part of the check: wireframe goes off before the quad begins and returns to its
    // earlier value after it ends.
    EXPECT_EQ(quad, (std::vector<std::string>{
                        "SetFillWireframe(false)",
                        "ImmBegin(2, null)",
                        "ImmColor(0.5, 0.25, 1, 0)",
                        "ImmVertex(0, 0, -100)",
                        "ImmVertex(0, 1, -100)",
                        "ImmVertex(1, 1, -100)",
                        "ImmVertex(1, 0, -100)",
                        "ImmEnd()",
                        "SetFillWireframe(true)",
                    }));
    EXPECT_TRUE(m_Device.GetFillWireframe());
    EXPECT_TRUE(SameMatrixBits(m_Device.GetCameraViewMatrix(), view)) << "matrices restored";
}

TEST_F(Camera_GraphicsHelper, BlitQuadFlipSwapsTheVerticalCoordinates)
{
    for (bool flip : {false, true})
    {
        m_Device.ClearCalls();
        // The rectangle spans u from 0.25 to 0.25 + 0.5 = 0.75 and v from 0.5 to 0.5 + 0.25 =
        // 0.75. These fractions are exact in binary, so the printed call text is exact too.
        GraphicsHelper::DrawBlitQuad(m_Device, flip, 0.25f, 0.5f, 0.5f, 0.25f);
        const std::string low = "0.5";
        const std::string high = "0.75";
        const std::string bottom = flip ? high : low;
        const std::string top = flip ? low : high;
        // The unfiltered list is compared, which also proves that the helper sets no matrix, pass
        // or wireframe state. Only v differs between the two runs; u and the positions stay the
        // same.
        EXPECT_EQ(m_Device.GetCallTexts(), (std::vector<std::string>{
                                               "ImmBegin(2, null)",
                                               "ImmColor(1, 1, 1, 1)",
                                               "ImmTexCoordAllUnits(0.25, " + bottom + ", 0)",
                                               "ImmVertex(0, 0, 0.1)",
                                               "ImmTexCoordAllUnits(0.25, " + top + ", 0)",
                                               "ImmVertex(0, 1, 0.1)",
                                               "ImmTexCoordAllUnits(0.75, " + top + ", 0)",
                                               "ImmVertex(1, 1, 0.1)",
                                               "ImmTexCoordAllUnits(0.75, " + bottom + ", 0)",
                                               "ImmVertex(1, 0, 0.1)",
                                               "ImmEnd()",
                                           }))
            << flip;
    }
}

TEST_F(Camera_GraphicsHelper, StageParametersPointIntoTheFinalBuffer)
{
    Tintwork::SubProgram* vertex = shadertest::MakeVariant("");
    Tintwork::SubProgram* fragment = shadertest::MakeVariant("");
    // Only slots 1 and 2 hold programs, so empty stages are tested before, between the end of the
    // used ones and the last slot.
    Tintwork::SubProgram* stages[GraphicsHelper::kStageCount] = {nullptr, vertex, fragment, nullptr, nullptr, nullptr};
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Three bytes already in the buffer make the first program's offset nonzero, so a pointer set
    // to the buffer's start would be caught.
    buffer.push_back(7);
    buffer.push_back(8);
    buffer.push_back(9);
    // Trims spare capacity so that appending is likely to move the storage, the case in which
    // pointers taken too early would dangle.
    buffer.shrink_to_fit();
    GpuProgram* programs[GraphicsHelper::kStageCount];
    const GpuProgramParameters* parameters[GraphicsHelper::kStageCount];
    const uint8_t* values[GraphicsHelper::kStageCount];
    // Passes a null property sheet, leaving the context's properties as the only ones supplied.
    GraphicsHelper::PrepareStageParameters(buffer, programs, parameters, values, stages, nullptr, m_Context);
    ASSERT_GT(buffer.size(), 3u) << "both programs wrote values";
    EXPECT_EQ(values[1], buffer.data() + 3) << "set after the buffer grew";
    // Strictly greater, so the first program must have appended at least one byte before the
    // second began.
    EXPECT_GT(values[2], values[1]);
    // The end itself is allowed, because a program that appends nothing starts exactly there.
    EXPECT_LE(values[2], buffer.data() + buffer.size());
    EXPECT_EQ(parameters[1], &vertex->GetParameters());
    EXPECT_EQ(parameters[2], &fragment->GetParameters());
    // The output arrays were never initialised by the test, so null here means the function wrote
    // it.
    for (int stage : {0, 3, 4, 5})
    {
        EXPECT_EQ(programs[stage], nullptr) << stage;
        EXPECT_EQ(parameters[stage], nullptr) << stage;
        EXPECT_EQ(values[stage], nullptr) << stage;
    }
    // Nothing else takes these two over, so the test frees them. This comes after the checks
    // because the returned parameter pointers refer into the programs.
    QUARN_DELETE(vertex, kMemShader);
    QUARN_DELETE(fragment, kMemShader);
}
