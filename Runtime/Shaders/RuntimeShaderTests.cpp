/*
 * Checks how a runtime shader settles which of its subshaders serves each render path, and what
 * becomes of tags, unsupported passes, fallbacks and default properties. The tests build
 * subshaders by hand from pass helpers, give them to a RuntimeShader and run single load steps on
 * it. Where path slots are checked, the order is tags first, then ComputeLightMode on each pass,
 * then FinishAfterLoad, so that the last step sees resolved light modes. The current shader name,
 * the global LOD limit and the device capabilities are global state, so the fixture or the test
 * sets them before they matter.
 */
#include "Runtime/Shaders/RuntimeShader.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace shadertest;
using Tintwork::Pass;
using Tintwork::RuntimeShader;
using Tintwork::SubShader;

namespace
{
// A subshader of passes with programs, one per light-mode text ("" for a pass
// without LIGHTMODE tag).
SubShader* MakeSubShader(int lod, const std::vector<const char*>& lightModes)
{
    // The caller gets a raw pointer and has to place it: AddSubShader puts it in a RuntimeShader,
    // and a test that never does so deletes it with QUARN_DELETE.
    SubShader* subShader = QUARN_NEW(SubShader, kMemShader)();
    subShader->lod = lod;
    // The mode text doubles as the pass name, which lets PassNames show which passes survived. An
    // empty text is turned into a null tag argument, since an empty LIGHTMODE value would not be
    // the same as having no tag.
    for (const char* mode : lightModes)
        subShader->AddPass(MakeProgramPass(mode, *mode != 0 ? mode : nullptr));
    return subShader;
}

// Lets unique_ptr free a shader with the allocator macro and label that match QUARN_NEW; the
// default deleter would use plain delete.
struct RuntimeShaderDeleter
{
    void operator()(RuntimeShader* shader) const { QUARN_DELETE(shader, kMemShader); }
};
typedef std::unique_ptr<RuntimeShader, RuntimeShaderDeleter> RuntimeShaderPtr;

// The list order becomes the subshader index that the expected slots and activeSubShader values
// refer to. The subshaders go away with the shader, so a test must not delete them again.
RuntimeShaderPtr MakeRuntimeShader(const std::vector<SubShader*>& subShaders)
{
    RuntimeShaderPtr shader(QUARN_NEW(RuntimeShader, kMemShader)());
    for (SubShader* subShader : subShaders)
        shader->AddSubShader(subShader);
    return shader;
}

// Copies the fixed array so that one EXPECT_EQ compares it with a vector and prints it whole on a
// mismatch. The position is the render path; the value is a subshader index, or -1 when the path
// has none.
std::vector<int> Slots(const RuntimeShader& shader)
{
    return std::vector<int>(std::begin(shader.pathSubShaders), std::end(shader.pathSubShaders));
}

}  // namespace

// Gives the tests a common shader name and LOD limit. GoogleTest builds a new fixture for each
// test, so m_Device exists before SetUp runs and outlives TearDown.
class Shaders_RuntimeShader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The console messages expected below quote this name, so it has to be set before any code
        // that prints.
        SetCurrentShaderName("Test/Shader");
        // This is the largest 32-bit int, so no subshader LOD lies above it. It is set anew for
        // each test because the limit is global and the LOD test changes it.
        SetGlobalMaximumShaderLOD(2147483647);
    }
    void TearDown() override { SetCurrentShaderName(""); }

    ScopedProgramTestDevice m_Device;
};

TEST_F(Shaders_RuntimeShader, TheFirstSubShaderWithinTheLODBecomesActive)
{
    struct Case
    {
        // -1 means that the shader sets no limit of its own and the global one applies.
        int shaderLOD;
        int globalLOD;
        int active;
        std::vector<int> slots;
    };
    // The subshaders have LODs 300, 200 and 100. A global limit of 150 rules out the first two,
    // which leaves index 2. With a limit of 50 none fits: activeSubShader still becomes 0, but
    // each slot stays -1, so only the slots tell this case from a real match on index 0.
    const Case cases[] = {
        {250, 2147483647, 1, {1, -1, -1, -1, -1, -1}},  // 300 skipped; 200 qualifies first
        {-1, 2147483647, 0, {0, -1, -1, -1, -1, -1}},   // the global maximum
        {-1, 150, 2, {2, -1, -1, -1, -1, -1}},
        {50, 2147483647, 0, {-1, -1, -1, -1, -1, -1}},  // none qualifies
    };
    for (const Case& c : cases)
    {
        // Each row gets a new shader, so no slot or active index carries over from the row before.
        RuntimeShaderPtr shader = MakeRuntimeShader(
            {MakeSubShader(300, {"Vertex"}), MakeSubShader(200, {"Vertex"}), MakeSubShader(100, {"Vertex"})});
        for (SubShader* subShader : shader->subShaders)
            subShader->passes[0]->ComputeLightMode();
        shader->lod = c.shaderLOD;
        // Both limits have to be in place before FinishAfterLoad, which makes the choice.
        SetGlobalMaximumShaderLOD(c.globalLOD);
        shader->FinishAfterLoad();
        EXPECT_EQ(shader->activeSubShader, c.active) << c.shaderLOD << " " << c.globalLOD;
        EXPECT_EQ(Slots(*shader), c.slots) << c.shaderLOD << " " << c.globalLOD;
    }
}

TEST_F(Shaders_RuntimeShader, APathKeepsItsOwnSubShaderOnlyWhenNoEarlierPathUsesAnEarlierOne)
{
    // Subshader 0 serves path 0, subshader 1 path 2: path 2 loses its slot.
    RuntimeShaderPtr forward = MakeRuntimeShader({MakeSubShader(0, {"Vertex"}), MakeSubShader(0, {"ForwardBase"})});
    // Subshader 0 serves path 0, subshader 1 path 1: path 1 keeps it.
    RuntimeShaderPtr lightmapped = MakeRuntimeShader({MakeSubShader(0, {"Vertex"}), MakeSubShader(0, {"VertexLM"})});
    // An empty subshader never qualifies; the path served later keeps its slot.
    RuntimeShaderPtr deferred =
        MakeRuntimeShader({MakeSubShader(0, {"Deferred"}), MakeSubShader(0, {"ForwardBase", "MotionVectors"})});
    // The raw pointers are only borrowed for the loop; the three unique_ptrs keep ownership.
    for (RuntimeShader* shader : {forward.get(), lightmapped.get(), deferred.get()})
    {
        for (SubShader* subShader : shader->subShaders)
            for (Pass* pass : subShader->passes)
                pass->ComputeLightMode();
        shader->FinishAfterLoad();
    }
    // ForwardBase serves path 2 from subshader 1, but path 0 already uses the earlier subshader 0,
    // so slot 2 ends as -1.
    EXPECT_EQ(Slots(*forward), (std::vector<int>{0, -1, -1, -1, -1, -1}));
    // Path 1 is the exception: it keeps subshader 1 although path 0 uses subshader 0.
    EXPECT_EQ(Slots(*lightmapped), (std::vector<int>{0, 1, -1, -1, -1, -1}));
    // Path 4 uses subshader 0 and path 2 uses subshader 1. Path 2 keeps its slot because paths 0
    // and 1 before it are empty; an earlier subshader on a later path does not count against it.
    EXPECT_EQ(Slots(*deferred), (std::vector<int>{-1, -1, 1, -1, 0, -1}));
    EXPECT_EQ(forward->activeSubShader, 0);
    EXPECT_TRUE(forward->anyPathFlag);
    // A subshader with just a Deferred pass does not set this flag, while the ForwardBase pass of
    // the other one is enough to set it.
    EXPECT_FALSE(deferred->subShaders[0]->servesVertexForwardOrPrepass);
    EXPECT_TRUE(deferred->subShaders[1]->servesVertexForwardOrPrepass);
}

TEST_F(Shaders_RuntimeShader, QueueProjectorAndBatchingComeFromTheActiveSubShaderTags)
{
    // "geometry" is read in the spelling given here.
    shadertest::ScopedShaderTagRegistry tags;
    struct Case
    {
        const char* queue;  // null: no QUEUE tag
        int32_t shaderQueue;
        // -1 marks a subshader without a usable queue of its own.
        int32_t subShaderQueue;
        bool logged;
    };
    // The number after the name is an offset: Transparent is 3000, so "Transparent+1" gives 3001,
    // and Geometry is 2000, so "Geometry-10" gives 1990. An unknown name and a missing tag both
    // end at 2000 for the shader and -1 for the subshader; only the unknown name is logged.
    const Case cases[] = {
        {"Transparent+1", 3001, 3001, false},
        {"Geometry-10", 1990, 1990, false},
        {"geometry", 2000, 2000, false},
        {"Foo", 2000, -1, true},
        {nullptr, 2000, -1, false},
    };
    for (const Case& c : cases)
    {
        RuntimeShaderPtr shader = MakeRuntimeShader({MakeSubShader(0, {""})});
        if (c.queue != nullptr)
            SetTag(shader->subShaders[0]->tags, "Queue", c.queue);
        // Created after the shader is built, so that it holds the messages of FinishAfterLoad for
        // this row alone.
        LogCapture log;
        shader->FinishAfterLoad();
        EXPECT_EQ(shader->renderQueue, c.shaderQueue) << (c.queue ? c.queue : "none");
        EXPECT_EQ(shader->subShaders[0]->renderQueue, c.subShaderQueue);
        // The getter falls back on the shader's queue when the subshader has none: for "Foo" it
        // returns 2000, not -1.
        EXPECT_EQ(shader->GetSubShaderQueue(0), c.subShaderQueue != -1 ? c.subShaderQueue : c.shaderQueue);
        if (c.logged)
        {
            EXPECT_EQ(log.Count("Undefined Queue: 'Foo'"), 2) << "once for the subshader, once for the shader";
            EXPECT_EQ(log.Types().front(), LogType_Error);
        }
        else
        {
            EXPECT_TRUE(log.Messages().empty());
        }
    }

    struct Options
    {
        const char* ignoreProjector;
        const char* disableBatching;
        bool expectIgnore;
        int32_t expectBatching;
    };
    // "True" next to "true" and "False" next to "false" show that the values are read without
    // regard to case.
    const Options options[] = {
        {"True", "true", true, Tintwork::kBatchingDisabled},
        {"false", "LodFading", false, Tintwork::kBatchingDisabledWhileLodFading},
        {nullptr, "False", false, Tintwork::kBatchingNormal},
    };
    for (const Options& o : options)
    {
        // With a shader LOD of 100 the first subshader, at 500, is skipped and the second becomes
        // active.
        RuntimeShaderPtr shader = MakeRuntimeShader({MakeSubShader(500, {""}), MakeSubShader(0, {""})});
        SubShader& active = *shader->subShaders[1];
        if (o.ignoreProjector != nullptr)
            SetTag(active.tags, "IgnoreProjector", o.ignoreProjector);
        SetTag(active.tags, "DisableBatching", o.disableBatching);
        // Put on the inactive subshader on purpose: if ignoreProjector were read from the first
        // subshader, the two rows that expect false would fail.
        SetTag(shader->subShaders[0]->tags, "IgnoreProjector", "true");
        shader->lod = 100;
        shader->FinishAfterLoad();
        EXPECT_EQ(shader->activeSubShader, 1);
        EXPECT_EQ(shader->ignoreProjector, o.expectIgnore) << o.disableBatching;
        EXPECT_EQ(shader->batchingMode, o.expectBatching) << o.disableBatching;
        // Unlike the ignoreProjector field, this lookup does not stop at the active subshader. It
        // yields true even in the row where the active one says "false".
        EXPECT_EQ(shader->GetTagValue(kShaderTagIgnoreProjector, false), kShaderTagTrue) << "first subshader with it";
    }
}

TEST_F(Shaders_RuntimeShader, PathMaskFlagsShadowCasterAndShadowOptionsOfASubShader)
{
    SubShader* always = MakeSubShader(0, {"Always", ""});
    // Two ShadowCaster passes, at index 2 and 3, to show which one is chosen.
    SubShader* lit = MakeSubShader(0, {"ForwardBase", "ForwardAdd", "ShadowCaster", "ShadowCaster"});
    SetTag(lit->passes[0]->tags, "PassFlags", "OnlyDirectional");
    SetTag(lit->passes[1]->tags, "ShadowSupport", "true");
    SetTag(lit->passes[1]->tags, "RequireOptions", "softvegetation");
    SetTag(lit->tags, "ForceNoShadowCasting", "True");
    RuntimeShaderPtr shader = MakeRuntimeShader({always, lit});
    // The tags above are set before this loop and before FinishAfterLoad, so both steps see them.
    for (SubShader* subShader : shader->subShaders)
        for (Pass* pass : subShader->passes)
            pass->ComputeLightMode();
    shader->FinishAfterLoad();

    // 5 is 1 << 0 plus 1 << 2, the bits of path 0 and path 2.
    EXPECT_EQ(always->pathMask, 5) << "only ALWAYS passes serve vertex-lit and forward";
    EXPECT_EQ(always->shadowCasterPass, -1);
    // The flag does not depend on having a caster pass: it is true here with shadowCasterPass at
    // -1, and false for the other subshader, which has a caster pass but also the
    // ForceNoShadowCasting tag.
    EXPECT_TRUE(always->castsShadows);
    EXPECT_FALSE(always->hasForwardAddPass);

    EXPECT_EQ(lit->pathMask, 1 << kRenderPathForward);
    EXPECT_TRUE(lit->servesVertexForwardOrPrepass);
    EXPECT_TRUE(lit->hasOnlyDirectionalBasePass);
    EXPECT_EQ(lit->passes[0]->lightModeFlags, Tintwork::kPassFlagOnlyDirectional);
    // The ShadowSupport tag on the same pass adds no bit here; it shows up in additivePassShadows
    // of the subshader instead.
    EXPECT_EQ(lit->passes[1]->lightModeFlags, Tintwork::kPassFlagSoftVegetation);
    EXPECT_TRUE(lit->hasForwardAddPass);
    EXPECT_TRUE(lit->additivePassShadows);
    EXPECT_EQ(lit->shadowCasterPass, 2) << "the first SHADOWCASTER pass";
    EXPECT_FALSE(lit->castsShadows);
}

TEST_F(Shaders_RuntimeShader, UnsupportedPassesTakeTheirLightingSchemeWithThem)
{
    ShaderConsoleCapture console;
    // An unsupported FORWARDADD pass removes its FORWARDBASE pass; the others stay.
    SubShader* forward = MakeSubShader(0, {"ForwardBase", "Always", "ShadowCaster"});
    forward->AddPass(MakeEmptyPass("add", "ForwardAdd"));
    // Set by hand because FinishAfterLoad is not run in this test. Passes 0 and 3 get removed, so
    // the caster moves from index 2 to 1.
    forward->shadowCasterPass = 2;
    EXPECT_TRUE(forward->Validate("Test/Shader"));
    EXPECT_EQ(PassNames(*forward), (std::vector<std::string>{"Always", "ShadowCaster"}));
    EXPECT_EQ(forward->shadowCasterPass, 1) << "recomputed after removal";
    // Only the pass that failed is reported. The ForwardBase pass removed along with it gets no
    // message.
    EXPECT_EQ(console.Take(), "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'add' has no vertex shader\n");

    // Only passes of the removed paths: all passes removed.
    SubShader* base = MakeSubShader(0, {"ForwardBase"});
    Pass* noFragment = MakeEmptyPass("frag", "ForwardAdd");
    // With a vertex program present the check gets past the vertex stage and reports the missing
    // fragment stage.
    SetStage(*noFragment, Tintwork::kProgramVertex, {{"", "void main(){}"}});
    base->AddPass(noFragment);
    // The failed ForwardAdd pass takes the ForwardBase pass with it. Nothing is left, so Validate
    // returns false and prints a second message.
    EXPECT_FALSE(base->Validate("Test/Shader"));
    EXPECT_EQ(console.Take(), "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'frag' has no fragment shader\n"
                              "WARNING: Shader Unsupported: 'Test/Shader' - All passes removed\n");
    // No RuntimeShader ever received these two subshaders, so the test has to free them itself.
    QUARN_DELETE(base, kMemShader);
    QUARN_DELETE(forward, kMemShader);

    // No subshader left of an empty one.
    SubShader empty;
    EXPECT_FALSE(empty.Validate("Test/Shader"));
    EXPECT_EQ(console.Take(), "WARNING: Shader Unsupported: 'Test/Shader' - All passes removed\n");
}

TEST_F(Shaders_RuntimeShader, AnUnsupportedPassWithoutLightingSchemeRemovesItsSubShader)
{
    ShaderConsoleCapture console;
    // Walks from the last subshader: its messages come first.
    SubShader* untagged = MakeSubShader(0, {"Always"});
    untagged->AddPass(MakeEmptyPass("untagged", nullptr));
    // VertexLM behaves like a missing tag here: its failure removes the whole subshader, although
    // the Always pass beside it is supported.
    SubShader* vertexLit = MakeSubShader(0, {"Always"});
    vertexLit->AddPass(MakeEmptyPass("vertex", "VertexLM"));
    SubShader* fine = MakeSubShader(0, {"Always"});
    SubShader* placeholder = MakeSubShader(0, {});
    Pass* usePass = MakeEmptyPass("use", "ForwardBase");
    // The type is changed before the pass is added. Such a placeholder is dropped without a
    // message of its own, so only "All passes removed" is printed for its subshader.
    usePass->type = Tintwork::kPassTypeUsePass;
    placeholder->AddPass(usePass);
    RuntimeShaderPtr shader = MakeRuntimeShader({untagged, fine, vertexLit, placeholder});
    shader->RemoveUnusableSubShaders();
    // An ASSERT, because GetSubShader(0) below needs an entry. The survivor moves from index 1 to
    // 0. The pointers to the removed subshaders must not be used from here on.
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    EXPECT_EQ(shader->GetSubShader(0), fine);
    EXPECT_EQ(console.Take(), "WARNING: Shader Unsupported: 'Test/Shader' - All passes removed\n"
                              "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'vertex' has no vertex shader\n"
                              "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'untagged' has no vertex shader\n");
}

TEST_F(Shaders_RuntimeShader, LightModeTextsAreCheckedWithoutCase)
{
    Pass* pass = MakeEmptyPass("p", "forwardbase");
    pass->ComputeLightMode();
    EXPECT_EQ(pass->lightMode, kLightModeForwardBase);
    // Replaces the earlier tag value. ComputeLightMode reads the tag on each call, so the new text
    // takes effect without making a new pass.
    SetTag(pass->tags, "LightMode", "ShadowCaster");
    pass->ComputeLightMode();
    EXPECT_EQ(pass->lightMode, kLightModeShadowCaster);
    SetTag(pass->tags, "LightMode", "Sideways");
    // Starts after the two valid texts, so the check covers the invalid one only.
    LogCapture log;
    pass->ComputeLightMode();
    // An unknown text resets the mode to Always; the ShadowCaster value from the previous call
    // does not stay.
    EXPECT_EQ(pass->lightMode, kLightModeAlways);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid lightMode: Sideways"}));
    EXPECT_EQ(log.Types(), (std::vector<LogType>{LogType_Error}));
    // The pass was never added to a subshader, so the test gives up the reference itself.
    pass->Release();
}

TEST_F(Shaders_RuntimeShader, BlendStatesNeedTheDeviceCapabilitiesTheyUse)
{
    ScopedGraphicsCaps scope;
    struct Case
    {
        int src, dst, srcAlpha, dstAlpha, op, opAlpha;
        // A pointer to member lets each row name the flag to switch on. For the "lacks" flags,
        // switching on takes support away; for the "has" flags, it grants support.
        bool GfxDeviceCaps::*capability;  // null: supported without any
        bool supported;
    };
    // In the row {1, 2, 1, 1, ...} the colour factors 1, 2 differ from the alpha factors 1, 1, and
    // that difference is what calls for separate alpha blending.
    const Case cases[] = {
        {1, 0, 1, 0, 0, 0, nullptr, true},
        {3, 0, 3, 0, 0, 0, &GfxDeviceCaps::lacksColorBlendFactors, false},
        {1, 4, 1, 4, 0, 0, &GfxDeviceCaps::lacksColorBlendFactors, false},
        {1, 2, 1, 1, 0, 0, &GfxDeviceCaps::hasSeparateAlphaBlend, true},
        {1, 0, 5, 0, 0, 0, &GfxDeviceCaps::hasSeparateAlphaBlend, true},
        {1, 0, 1, 0, 1, 1, &GfxDeviceCaps::hasBlendSubtract, true},
        {1, 0, 1, 0, 4, 4, &GfxDeviceCaps::hasBlendMinMax, true},
        {1, 0, 1, 0, 5, 5, &GfxDeviceCaps::hasBlendLogicOps, true},
        {1, 0, 1, 0, 21, 21, &GfxDeviceCaps::hasExtendedBlendEquations, true},
    };
    for (const Case& c : cases)
    {
        Pass* pass = MakeProgramPass("p", nullptr);
        // The casts are required: turning a non-constant int into a float inside braces is a
        // narrowing conversion and does not compile.
        const float values[] = {(float)c.src, (float)c.dst, (float)c.srcAlpha, (float)c.dstAlpha,
                                (float)c.op,  (float)c.opAlpha};
        // Relies on the six blend states having consecutive ids from kStateBlendSrc on, in the
        // order of the values array.
        for (int i = 0; i < 6; ++i)
            pass->state.SetLiteral(Tintwork::kStateBlendSrc + i, values[i]);
        // Back to the defaults, so that the flag set for the previous row cannot influence this
        // one.
        GetGraphicsCapabilities() = GfxDeviceCaps();
        if (c.capability != nullptr)
        {
            // Before the flag is set the answer must be the opposite, which proves that this one
            // flag decides the result.
            EXPECT_EQ(pass->IsSupported("s"), !c.supported) << c.src << " " << c.dst << " " << c.op;
            GetGraphicsCapabilities().*c.capability = true;
        }
        EXPECT_EQ(pass->IsSupported("s"), c.supported) << c.src << " " << c.dst << " " << c.op;
        pass->Release();
    }

    // Extended equations only when both operations are the same one.
    Pass* pass = MakeProgramPass("p", nullptr);
    // Both flags are on, so the refusals below come from the two operations differing, not from a
    // missing capability.
    GetGraphicsCapabilities().hasExtendedBlendEquations = true;
    GetGraphicsCapabilities().hasSeparateAlphaBlend = true;
    pass->state.SetLiteral(Tintwork::kStateBlendOp, 21);
    pass->state.SetLiteral(Tintwork::kStateBlendOpAlpha, 22);
    EXPECT_FALSE(pass->IsSupported("s"));
    // Operation 0 for colour with 22 for alpha is refused as well: one extended operation cannot
    // be paired with a plain one.
    pass->state.SetLiteral(Tintwork::kStateBlendOp, 0);
    EXPECT_FALSE(pass->IsSupported("s"));
    pass->Release();

    // Grab passes need render textures; UsePass placeholders never run.
    Pass* grab = MakeEmptyPass("g", nullptr);
    grab->type = Tintwork::kPassTypeGrab;
    GetGraphicsCapabilities().hasRenderTextures = true;
    // The render texture flag alone is not enough; a maximum size of 0 still rules the grab pass
    // out.
    GetGraphicsCapabilities().maxRenderTextureSize = 0;
    EXPECT_FALSE(grab->IsSupported("s"));
    GetGraphicsCapabilities().maxRenderTextureSize = 4096;
    EXPECT_TRUE(grab->IsSupported("s"));
    // The capabilities that just allowed the grab pass are unchanged, so the refusal comes from
    // the type alone.
    grab->type = Tintwork::kPassTypeUsePass;
    EXPECT_FALSE(grab->IsSupported("s"));
    grab->Release();
}

TEST_F(Shaders_RuntimeShader, FallbackCopiesShareThePassesOfTheFallback)
{
    ScopedScriptMapper mapper;
    RuntimeShader* fallbackRuntime = QUARN_NEW(RuntimeShader, kMemShader)();
    SubShader* original = MakeSubShader(7, {"Always", "ShadowCaster"});
    // These values are set by hand to see which ones a copy takes over. LOD, caster index and tags
    // are copied, while pathMask and renderQueue start again at 0 and -1.
    original->pathMask = 5;
    original->renderQueue = 3000;
    original->shadowCasterPass = 1;
    SetTag(original->tags, "Queue", "Transparent");
    fallbackRuntime->AddSubShader(original);
    // The raw pointer goes to the ScopedShader and is not deleted here. The fallback must outlive
    // the checks on original, the last of which runs after shader.reset().
    ScopedShader fallback("Fallback/Plain", fallbackRuntime);
    mapper.Add(fallback);

    RuntimeShaderPtr shader = MakeRuntimeShader({MakeSubShader(0, {"Always"})});
    shader->fallbackName = "Fallback/Plain";
    dynamic_array<InstanceID> dependencies(kMemTempAlloc);
    shader->SetFallback(dependencies, false);
    ASSERT_EQ(shader->GetSubShaderCount(), 2);
    const SubShader& copy = *shader->subShaders[1];
    ASSERT_EQ(copy.GetPassCount(), 2);
    EXPECT_EQ(copy.passes[0], original->passes[0]);
    // One reference is held by the original subshader, one by the copy.
    EXPECT_EQ(original->passes[0]->GetRefCount(), 2);
    EXPECT_EQ(copy.lod, 7);
    EXPECT_EQ(copy.shadowCasterPass, 1);
    EXPECT_EQ(copy.pathMask, 0);
    EXPECT_EQ(copy.renderQueue, -1);
    EXPECT_EQ(copy.GetTag(kShaderTagQueue), GetShaderTagID("Transparent"));
    EXPECT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies[0], fallback.id()) << "the builder records what it used";

    // UsePass finds passes by exact name, each with a reference of its own.
    dynamic_array<Pass*> found(kMemTempAlloc);
    Tintwork::FindPassesByName(copy.passes, "ShadowCaster", found);
    // Differs in case only, so it adds nothing and the list keeps its single entry.
    Tintwork::FindPassesByName(copy.passes, "shadowcaster", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], original->passes[1]);
    // Original, copy and the found list hold one reference each; the last is released next.
    EXPECT_EQ(original->passes[1]->GetRefCount(), 3);
    found[0]->Release();

    shader.reset();
    EXPECT_EQ(original->passes[0]->GetRefCount(), 1) << "the copy released its references";
}

TEST_F(Shaders_RuntimeShader, MissingFallbacksAndDependenciesArePrinted)
{
    ScopedScriptMapper mapper;
    // Known to the mapper by name but made without a runtime shader, so it can be found yet offers
    // no subshaders to copy.
    ScopedShader unparsed("Fallback/Unparsed");
    mapper.Add(unparsed);
    ShaderConsoleCapture console;
    dynamic_array<InstanceID> dependencies(kMemTempAlloc);

    RuntimeShaderPtr shader = MakeRuntimeShader({MakeSubShader(0, {"Always"})});
    shader->fallbackName = "Fallback/Missing";
    shader->SetFallback(dependencies, false);
    shader->fallbackName = "Fallback/Unparsed";
    shader->SetFallback(dependencies, false);
    shader->dependencies.push_back(RuntimeShader::Dependency{"BillboardShader", "Hidden/Missing"});
    // Prints nothing: for a dependency it is enough that the shader is found, whereas the same
    // shader failed as a fallback.
    shader->dependencies.push_back(RuntimeShader::Dependency{"Other", "Fallback/Unparsed"});
    shader->CheckDependencies(dependencies, false);
    EXPECT_EQ(console.Take(), "Shader 'Test/Shader': fallback shader 'Fallback/Missing' not found\n"
                              "Shader 'Test/Shader': failed to set fallback shader 'Fallback/Unparsed'\n"
                              "Shader 'Test/Shader': dependency 'BillboardShader' shader 'Hidden/Missing' not found\n");
    EXPECT_EQ(shader->GetSubShaderCount(), 1);
    // The lookups must leave the current shader name as they found it, or later messages would
    // name the wrong shader.
    EXPECT_EQ(GetCurrentShaderName(), "Test/Shader");
}

TEST_F(Shaders_RuntimeShader, DefaultSheetCopiesAndStateObjectsForEveryPass)
{
    RuntimeShaderPtr shader = MakeRuntimeShader({MakeSubShader(0, {"Always", "ShadowCaster"}), MakeSubShader(0, {""})});
    ShaderPropertySheet* defaults = QUARN_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    const FastPropertyName cutoff("_Cutoff");
    defaults->SetFloat(cutoff, 0.5f);
    shader->SetDefaultProperties(defaults);
    ShaderPropertySheet* copy = shader->CreateDefaultPropertySheet(kMemMaterial);
    const int index = copy->FindPropertyIndex(cutoff, kShaderPropFloat);
    // The index is used by GetFloatAt below, so the test stops here if the property is missing.
    ASSERT_GE(index, 0);
    EXPECT_EQ(copy->GetFloatAt(index), 0.5f);
    // Released with the label it was created with.
    copy->Release(kMemMaterial);

    shader->EnsureStateObjects(42, nullptr, nullptr);
    // Covers both subshaders, so that passes of a subshader that is not the first get their state
    // objects too.
    for (SubShader* subShader : shader->subShaders)
        for (Pass* pass : subShader->passes)
            EXPECT_EQ(pass->state.GetStateObjectSetCount(), 1);
}
