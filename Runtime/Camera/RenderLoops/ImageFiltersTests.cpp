/*
 * Runs ImageFilters against a recording graphics device and checks which source and destination
 * its callbacks receive, in which order, and which temporary targets remain in use afterwards. The
 * fixture installs the device, the texture pool, the shader pass context and a current camera,
 * since the filters work through these globals. A test adds filters, calls Prepare to obtain the
 * targets, names those targets, and then calls DoRender. The callbacks append lines to a global
 * log through a pointer to the fixture's name map, so filters may run just between SetUp and
 * TearDown. Expected results are compared as text such as "F0: first -> screen".
 */
#include "Runtime/Camera/RenderLoops/ImageFilters.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

namespace
{
// What the filters saw: "name: source -> destination" with the targets
// named by the test.
std::vector<std::string> g_FilterLog;
// Points at the fixture's map while a test runs and is null otherwise. NameOf uses it unchecked
// for a target that is not null.
std::map<RenderTexture*, std::string>* g_Names = nullptr;

std::string NameOf(RenderTexture* texture)
{
    if (texture == nullptr)
        return "screen";
    auto found = g_Names->find(texture);
    if (found != g_Names->end())
        return found->second;
    // The number is the map's size before the insertion. With "first" and "second" already
    // registered, the first unknown target becomes "temp2", and it keeps that name when it appears
    // again.
    const std::string name = "temp" + std::to_string(g_Names->size());
    (*g_Names)[texture] = name;
    return name;
}

void LogFilter(Object& context, RenderTexture* source, RenderTexture* destination)
{
    g_FilterLog.push_back(std::string(context.GetName()) + ": " + NameOf(source) + " -> " + NameOf(destination));
}

void OtherCallback(Object&, RenderTexture*, RenderTexture*) {}

class RenderLoops_ImageFilters : public cameratest::CameraTest
{
protected:
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        m_DeviceScope.reset(new ScopedGlobalGfxDevice(device));
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        TempRenderTexturePool::Create();
        // Remembers whether a global context existed before CreateGlobal, so that TearDown
        // destroys one just when this fixture brought it into being.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        camera = MakeCamera("Main");
        GetCameraManager().SetCurrentCamera(camera);
        g_FilterLog.clear();
        g_Names = &m_Names;
    }
    void TearDown() override
    {
        // The filters go first, while the pool and the device they took their targets from still
        // exist. The device scope is released after the pool and the context for the same reason.
        filters.reset();
        g_Names = nullptr;
        if (CameraManager* manager = GetCameraManagerPtr())
            manager->SetCurrentCamera(nullptr);
        TempRenderTexturePool::Destroy();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        m_DeviceScope.reset();
        cameratest::CameraTest::TearDown();
    }

    // A component on the camera's game object, named for the log.
    Object* Effect(const char* name)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        return go;
    }

    void NameTargets()
    {
        // Call this after Prepare, which makes the two targets. Clearing the map first drops names
        // of an earlier round and makes the numbering of temporaries start at 2 again.
        m_Names.clear();
        m_Names[filters->GetFirstTarget()] = "first";
        m_Names[filters->GetSecondTarget()] = "second";
    }

    RecordingGfxDevice device;
    Camera* camera = nullptr;
    std::unique_ptr<ImageFilters> filters{new ImageFilters()};

private:
    std::unique_ptr<ScopedGlobalGfxDevice> m_DeviceScope;
    std::map<RenderTexture*, std::string> m_Names;
    bool m_CreatedContext = false;
};

TEST_F(RenderLoops_ImageFilters, AddingTwiceKeepsOneAndRemovingTakesBothWordsIntoAccount)
{
    Object* a = Effect("A");
    Object* b = Effect("B");
    filters->AddFilter(ImageFilter{a, LogFilter, false, false});
    filters->AddFilter(ImageFilter{a, LogFilter, false, false});
    filters->AddFilter(ImageFilter{a, OtherCallback, false, false});
    filters->AddFilter(ImageFilter{b, LogFilter, false, true});
    // The repeated pair of A and LogFilter counts once, while A with OtherCallback is an entry of
    // its own. That leaves two final effects, and B alone in the opaque list.
    EXPECT_EQ(filters->GetFinalEffects().size(), 2u);
    EXPECT_EQ(filters->GetOpaqueEffects().size(), 1u);
    // Registered again as an opaque effect: it moves lists.
    filters->AddFilter(ImageFilter{a, LogFilter, false, true});
    EXPECT_EQ(filters->GetFinalEffects().size(), 1u);
    EXPECT_EQ(filters->GetOpaqueEffects().size(), 2u);
    // Removal matches the object and the callback together. A with LogFilter leaves the opaque
    // list, B stays there, and A with OtherCallback stays in the final list.
    filters->RemoveFilter(a, LogFilter);
    EXPECT_EQ(filters->GetOpaqueEffects().size(), 1u);
    EXPECT_EQ(filters->GetFinalEffects().size(), 1u);
    EXPECT_EQ(filters->GetFinalEffects()[0].callback, &OtherCallback);
    filters->RemoveFilter(a, OtherCallback);
    filters->RemoveFilter(b, LogFilter);
    EXPECT_FALSE(filters->HasFilters());
}

TEST_F(RenderLoops_ImageFilters, FinalChainsPingPongThroughOneScratchTarget)
{
    struct Case
    {
        const char* name;
        int filters;
        std::vector<std::string> log;
    };
    // The chain alternates between the source and one scratch target. With three filters, F0 reads
    // first and writes temp2, F1 may then overwrite first, and F2 reads first and writes to the
    // screen.
    const Case cases[] = {
        {"one filter: straight into the camera target", 1, {"F0: first -> screen"}},
        {"two filters", 2, {"F0: first -> temp2", "F1: temp2 -> screen"}},
        {"three filters: the second writes the old source",
         3,
         {"F0: first -> temp2", "F1: temp2 -> first", "F2: first -> screen"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh object per case keeps the filters of the previous case out of the chain.
        filters.reset(new ImageFilters());
        for (int i = 0; i < c.filters; ++i)
            filters->AddFilter(ImageFilter{Effect(("F" + std::to_string(i)).c_str()), LogFilter, false, false});
        filters->Prepare(true, false, 1);
        ASSERT_NE(filters->GetFirstTarget(), nullptr);
        ASSERT_NE(filters->GetSecondTarget(), nullptr);
        // The first target carries a depth buffer, as the camera renders its scene into it. The
        // second one receives filter output alone and has none.
        EXPECT_NE(filters->GetFirstTarget()->GetDepthFormat(), kDepthFormatNone);
        EXPECT_EQ(filters->GetSecondTarget()->GetDepthFormat(), kDepthFormatNone);
        NameTargets();
        g_FilterLog.clear();
        TempRenderTexturePool& pool = *GetTempRenderTexturePool();
        filters->DoRender(*GetGlobalShaderPassContext(), nullptr, true, false, false, false);
        EXPECT_EQ(g_FilterLog, c.log);
        // Every temporary is back in the pool after the final stage.
        EXPECT_EQ(pool.GetInUseCount(), 0u);
        EXPECT_EQ(filters->GetFirstTarget(), nullptr);
        EXPECT_EQ(filters->GetLastTarget(), nullptr);
    }
}

TEST_F(RenderLoops_ImageFilters, AnOpaqueStageWritesTheSecondTargetThatTheFinalStageReads)
{
    filters->AddFilter(ImageFilter{Effect("Opaque"), LogFilter, false, true});
    filters->AddFilter(ImageFilter{Effect("Final"), LogFilter, false, false});
    filters->Prepare(true, false, 1);
    NameTargets();
    filters->DoRender(*GetGlobalShaderPassContext(), nullptr, true, true, false, false);
    // The opaque stage leaves its picture in the second target, which the final stage then takes
    // as its source. This must be checked before the final DoRender gives the targets back.
    EXPECT_EQ(filters->GetOpaqueResultTarget(true, false), filters->GetSecondTarget());
    EXPECT_EQ(filters->GetLastTarget(), nullptr) << "the opaque stage's final target was the screen";
    filters->DoRender(*GetGlobalShaderPassContext(), nullptr, true, false, false, false);
    EXPECT_EQ(g_FilterLog, (std::vector<std::string>{"Opaque: first -> second", "Final: second -> screen"}));
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
}

// The two probe lists grow in step with g_FilterLog, one entry per call of ProbeFilter. SetUp does
// not empty them, so a test that uses them clears them itself.
std::vector<int> g_ProbeFormats;
std::vector<size_t> g_ProbeInUse;

void ProbeFilter(Object& context, RenderTexture* source, RenderTexture* destination)
{
    LogFilter(context, source, destination);
    // The screen has no render texture to ask for a format, so -1 stands for it.
    g_ProbeFormats.push_back(destination != nullptr ? destination->GetColorFormat() : -1);
    // The count is taken while the filter runs, which shows whether the chain released a target
    // between two filters.
    g_ProbeInUse.push_back(GetTempRenderTexturePool()->GetInUseCount());
}

TEST_F(RenderLoops_ImageFilters, AnHDRChainTurnedToLDRWritesAFreshLDRTargetAndGivesTheHDRSourceBack)
{
    g_ProbeFormats.clear();
    g_ProbeInUse.clear();
    filters->AddFilter(ImageFilter{Effect("A"), ProbeFilter, false, false});
    filters->AddFilter(ImageFilter{Effect("B"), ProbeFilter, true, false});
    filters->AddFilter(ImageFilter{Effect("C"), ProbeFilter, false, false});
    filters->Prepare(true, true, 1);
    ASSERT_NE(filters->GetFirstTarget(), nullptr);
    NameTargets();
    const int hdrFormat = filters->GetFirstTarget()->GetColorFormat();
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    filters->DoRender(*GetGlobalShaderPassContext(), nullptr, true, false, false, true);
    ASSERT_EQ(g_ProbeFormats.size(), 3u);
    // A writes an HDR scratch target; B, which turns the chain to LDR,
    // writes a fresh LDR target in place of the old source; C the screen.
    EXPECT_EQ(g_ProbeFormats[0], hdrFormat);
    EXPECT_NE(g_ProbeFormats[1], hdrFormat);
    EXPECT_EQ(g_ProbeFormats[2], -1);
    EXPECT_EQ(g_FilterLog[0], "A: first -> temp2");
    // The first 11 characters are exactly "B: temp2 ->". The name of the fresh target is left
    // open, and the next check rules out just the old source.
    EXPECT_EQ(g_FilterLog[1].substr(0, 11), "B: temp2 ->");
    EXPECT_NE(g_FilterLog[1], "B: temp2 -> first");
    // B's HDR source went back to the pool before C ran.
    EXPECT_LT(g_ProbeInUse[2], g_ProbeInUse[1]);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
}

TEST_F(RenderLoops_ImageFilters, WithoutRenderTexturesTheChainIsRefusedOnceAndNothingRuns)
{
    filters->AddFilter(ImageFilter{Effect("A"), LogFilter, false, false});
    GetGraphicsCapabilities().npotRenderTextureSupport = 0;
    int errors = 0;
    for (int i = 0; i < 2; ++i)
    {
        // Each round has its own capture, while errors adds up over both. A message repeated in
        // the second round would bring the sum to 2 and fail the test.
        LogCapture capture;
        filters->Prepare(true, false, 1);
        filters->DoRender(*GetGlobalShaderPassContext(), nullptr, true, false, false, false);
        for (const LogCapture::Entry& entry : capture.Entries())
            errors += entry.message.find("can't use image filters (npot-RT are not supported or RT are disabled "
                                         "completely)") != std::string::npos
                          ? 1
                          : 0;
    }
    EXPECT_LE(errors, 1);
    EXPECT_EQ(filters->GetFirstTarget(), nullptr);
    EXPECT_TRUE(g_FilterLog.empty());
}
}  // namespace

