/*
 * Feeds small shader texts through ParseAndBuildShader and checks the runtime tree, the stored
 * states and the reported messages. BuildRun does one build and owns its results, so a test reads
 * the tree, the errors and the warnings from that object while it lives. The fixture makes sure
 * the shader runtime has been started and gives the tests the device caps, which have to be set
 * before a BuildRun is made because passes and variants are dropped during the build. Most tests
 * walk a table of cases and make a new BuildRun for each row.
 */
#include "Runtime/Shaders/ShaderBuild.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParserTree.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace shadertest;
using namespace Tintwork;

namespace
{
// A vertex and a fragment program of text records: enough for a pass to
// count as runnable.
const char* const kBuildTestPrograms =
    " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";

// The text in `inside` lands ahead of the programs, so it can hold a name, tags or state commands.
// An empty string gives a plain runnable pass.
std::string BuildTestPass(const std::string& inside)
{
    return "Pass { " + inside + kBuildTestPrograms + "}";
}

// Builds a text; the errors and the parse tree are kept for the checks.
struct BuildRun
{
    // `dependencies` needs its memory label in the initialiser list. The other members have
    // default initialisers, so `parsed` is already null when the body hands it over by reference.
    explicit BuildRun(const std::string& text, Shader* shader = nullptr, bool isBaked = false)
        : dependencies(kMemShader)
    {
        // The parser state stack exists only between StartShaderRuntime and StopShaderRuntime, so
        // a null here means that the runtime is not running and parsing would have no stack to
        // work with.
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        runtime = ParseAndBuildShader(text.data(), text.size(), dependencies, isBaked, parsed, errors,
                                      kGfxRendererNull, shader);
    }
    // The caller owns both the runtime shader and the parse tree, so both are released here. The
    // runtime pointer is null after a refused build. The current shader name is process-wide and
    // is emptied so that it does not carry over into the next build.
    ~BuildRun()
    {
        QUARN_DELETE(runtime, kMemShader);
        DestroyParserShader(parsed);
        SetCurrentShaderName("");
    }
    // A copy would hold the same two pointers and release them a second time.
    BuildRun(const BuildRun&) = delete;
    BuildRun& operator=(const BuildRun&) = delete;

    // Passing true picks the warnings and false the errors. Texts come out in the order in which
    // ShaderErrors holds them, and an empty result means that nothing of that kind was reported.
    std::vector<std::string> Messages(bool warnings) const
    {
        std::vector<std::string> out;
        for (const ShaderError& error : errors.GetErrors())
        {
            if (error.warning == warnings)
                out.push_back(error.message.c_str());
        }
        return out;
    }

    dynamic_array<InstanceID> dependencies;
    ParserShader* parsed = nullptr;
    ShaderErrors errors;
    RuntimeShader* runtime = nullptr;
};

class Shaders_ShaderBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
    }
    ScopedGraphicsCaps m_Caps;
};
}  // namespace

// One text is built under both settings of the cap. The pass tagged Deferred must vanish without
// deferred shading, while its plain neighbour stays and keeps the subshader alive.
TEST_F(Shaders_ShaderBuild, DeferredPassesAreDroppedOnlyWithoutDeferredShading)
{
    const std::string text = "Shader \"Test/Deferred\" { SubShader { " +
                             BuildTestPass("Name \"GBUFFER\" Tags { \"LightMode\"=\"Deferred\" }") + " " +
                             BuildTestPass("Name \"PLAIN\"") + " } }";
    for (bool deferred : {false, true})
    {
        SCOPED_TRACE(deferred);
        // This must come before the BuildRun below, since the build is what reads the cap and
        // leaves the pass out.
        m_Caps.caps().hasDeferredShading = deferred;
        BuildRun run(text);
        ASSERT_NE(run.runtime, nullptr);
        ASSERT_EQ(run.runtime->GetSubShaderCount(), 1);
        const std::vector<std::string> expected =
            deferred ? std::vector<std::string>{"GBUFFER", "PLAIN"} : std::vector<std::string>{"PLAIN"};
        EXPECT_EQ(PassNames(*run.runtime->GetSubShader(0)), expected);
    }
}

TEST_F(Shaders_ShaderBuild, UsePassSharesTheNamedPassesOfTheFirstSubShaderOrDropsTheSubShader)
{
    // BuildRun passes isBaked as false by default, so shader names are answered by the script
    // mapper. "Other" must therefore be registered in it before any case is built.
    ScopedScriptMapper mapper;
    ScopedShader other("Other");
    const std::string otherText = "Shader \"Other\" { SubShader { " + BuildTestPass("Name \"Forward\"") + " " +
                                  BuildTestPass("Name \"Base\"") + " " + BuildTestPass("Name \"FORWARD\"") +
                                  " } }";
    ASSERT_TRUE(other->SetScript(otherText.data(), otherText.size()));
    mapper.Add(other);
    // Kept for comparing pass pointers and reference counts with those of the shader that uses the
    // pass. It refers into the runtime shader of `other`, which has to stay unchanged during the
    // loop.
    const SubShader& source = *other->GetRuntimeShader()->GetSubShader(0);

    struct Case
    {
        std::string usePass;
        int passes;  // -1: the subshader is dropped
        const char* error;
    };
    const std::string longName(300, 'x');
    // The lookup is case-sensitive on the UsePass side: "FORWARD" matches the stored upper-case
    // names, "forward" matches none. A missing pass or an unknown shader drops the subshader
    // without an error, while a text with no slash, or with nothing before the slash, is reported.
    const Case cases[] = {
        {"Other/FORWARD", 2, nullptr},
        {"Other/forward", -1, nullptr},
        {"Other/MISSING", -1, nullptr},
        {"Nobody/FORWARD", -1, nullptr},
        {"NoSlash", -1, "UsePass: unable to separate shader/passname part in 'NoSlash'"},
        {"/FORWARD", -1, "UsePass: unable to separate shader/passname part in '/FORWARD'"},
        {longName + "/FORWARD", -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usePass.substr(0, 20));
        // A second subshader keeps the build alive when the first is dropped.
        const std::string text = "Shader \"Test/User\" { SubShader { UsePass \"" + c.usePass +
                                 "\" } SubShader { " + BuildTestPass("Name \"OWN\"") + " } }";
        BuildRun run(text);
        ASSERT_NE(run.runtime, nullptr);
        if (c.passes < 0)
        {
            // An assertion rather than an expectation, because the next line reads subshader 0.
            // What remains at index 0 is the second subshader of the text, with its pass OWN.
            ASSERT_EQ(run.runtime->GetSubShaderCount(), 1);
            EXPECT_EQ(PassNames(*run.runtime->GetSubShader(0)), std::vector<std::string>{"OWN"});
        }
        else
        {
            ASSERT_EQ(run.runtime->GetSubShaderCount(), 2);
            const SubShader& user = *run.runtime->GetSubShader(0);
            EXPECT_EQ(PassNames(user), (std::vector<std::string>{"FORWARD", "FORWARD"}));
            // Parsed pass names are upper case: both "Forward" and "FORWARD".
            EXPECT_EQ(user.passes[0], source.passes[0]) << "shared, not copied";
            // One reference is held by the subshader of "Other" and one by the subshader that used
            // the pass.
            EXPECT_EQ(source.passes[0]->GetRefCount(), 2);
        }
        // Only the over-long case gets past the size check below: 300 characters plus the 8 of
        // "/FORWARD" make 308, above 255. Its message is not compared, just counted.
        const std::vector<std::string> errors = run.Messages(false);
        if (c.error != nullptr)
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
        else if (c.usePass.size() > 255)
            EXPECT_EQ(errors.size(), 1u) << "a shader part too long for a shader name is refused";
        else
            EXPECT_TRUE(errors.empty());
    }
}

// A fallback naming the shader itself could never supply anything new. The build must clear the
// name, report a warning instead of an error, and still return the shader with its own subshader.
TEST_F(Shaders_ShaderBuild, FallbackToItsOwnNameWarnsAndIsIgnored)
{
    const std::string text = "Shader \"Test/Self\" { SubShader { " + BuildTestPass("") + " } Fallback \"Test/Self\" }";
    // Set up before the build so that console output from a fallback lookup would be caught.
    ShaderConsoleCapture console;
    BuildRun run(text);
    ASSERT_NE(run.runtime, nullptr);
    EXPECT_TRUE(run.runtime->fallbackName.empty());
    EXPECT_EQ(run.Messages(true), std::vector<std::string>{"can't fallback to the same shader name 'Test/Self'"});
    EXPECT_EQ(console.Take(), "") << "no fallback is looked up";
}

// Offset is written as factor, then units, so "Offset 2, 1" gives a slope bias of 2 and a depth
// bias of 1. A property handle of -1 marks a literal value.
TEST_F(Shaders_ShaderBuild, PassStateFollowsTheParsedStateWithTheShadowCasterBiasRule)
{
    struct Case
    {
        const char* state;
        StateValue depthBias;  // 11: offset units
        StateValue slopeBias;  // 12: offset factor
    };
    FastPropertyName f;
    f.SetName("_F");
    // Among these rows only the ShadowCaster pass with the literal pair 1, 1 ends up with zeros. A
    // factor taken from a property, a factor of 2, another light mode or no light mode each leave
    // the parsed offset as it is. In the property row the slope value is 0 and the handle carries
    // the reference.
    const Case cases[] = {
        {"Tags { \"LightMode\"=\"ShadowCaster\" } Offset 1, 1", {0.0f, -1}, {0.0f, -1}},
        {"Tags { \"LightMode\"=\"ShadowCaster\" } Offset [_F], 1", {1.0f, -1}, {0.0f, f.index}},
        {"Tags { \"LightMode\"=\"ShadowCaster\" } Offset 2, 1", {1.0f, -1}, {2.0f, -1}},
        {"Tags { \"LightMode\"=\"ForwardBase\" } Offset 1, 1", {1.0f, -1}, {1.0f, -1}},
        {"Offset 1, 1", {1.0f, -1}, {1.0f, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        BuildRun run("Shader \"Test/State\" { SubShader { " + BuildTestPass(c.state) + " } }");
        ASSERT_NE(run.runtime, nullptr);
        const PassState& state = run.runtime->GetSubShader(0)->passes[0]->state;
        EXPECT_EQ(state.values[kStateDepthBias].value, c.depthBias.value);
        EXPECT_EQ(state.values[kStateDepthBias].propertyHandle, c.depthBias.propertyHandle);
        EXPECT_EQ(state.values[kStateSlopeDepthBias].value, c.slopeBias.value);
        EXPECT_EQ(state.values[kStateSlopeDepthBias].propertyHandle, c.slopeBias.propertyHandle);
    }

    // Property references lose the parsed number; the stencil reference of
    // a declared property is reported as used; state objects exist at once.
    BuildRun run("Shader \"Test/Refs\" { SubShader { " +
                 BuildTestPass("ZWrite [_ZW] Cull Front Stencil { Ref [_Ref] Comp Equal } Lighting On") + " } }");
    ASSERT_NE(run.runtime, nullptr);
    const Pass& pass = *run.runtime->GetSubShader(0)->passes[0];
    FastPropertyName zw, ref;
    zw.SetName("_ZW");
    ref.SetName("_Ref");
    // A state given by a property keeps only the handle, with 0 as its value. Literal states are
    // stored as floats, here 1 for Cull Front and 3 for Comp Equal.
    EXPECT_EQ(pass.state.values[kStateZWrite].propertyHandle, zw.index);
    EXPECT_EQ(pass.state.values[kStateZWrite].value, 0.0f);
    EXPECT_EQ(pass.state.values[kStateCull].value, 1.0f);
    EXPECT_EQ(pass.state.values[kStateStencilBoth].value, 3.0f);
    EXPECT_EQ(pass.state.stencilRef.propertyHandle, ref.index);
    EXPECT_NE(std::find(pass.usedProperties.begin(), pass.usedProperties.end(), ref.index), pass.usedProperties.end());
    // Lighting On without a light mode: "LightMode" = "Vertex".
    EXPECT_EQ(pass.GetTag(kShaderTagLightMode), (int32_t)kShaderTagVertex);
}

// Range and Float both become float properties, while Vector and Color both become vectors. The
// colour mark is what tells them apart: Color has it by itself, Float and Vector get it through
// [Gamma].
TEST_F(Shaders_ShaderBuild, PropertyDefaultsFollowTheirTypesAndGammaMarksColours)
{
    const std::string text =
        "Shader \"Test/Props\" { Properties {"
        " _R (\"R\", Range(0, 1)) = 0.5"
        " [Gamma] _GF (\"GF\", Float) = 0.25"
        " _V (\"V\", Vector) = (1, 2, 3, 4)"
        " [Gamma] _GV (\"GV\", Vector) = (5, 6, 7, 8)"
        " _C (\"C\", Color) = (0.1, 0.2, 0.3, 0.4)"
        " _T (\"T\", 2D) = \"white\" {}"
        " } SubShader { " +
        BuildTestPass("") + " } }";
    BuildRun run(text);
    ASSERT_NE(run.runtime, nullptr);
    const ShaderPropertySheet& sheet = *run.runtime->GetDefaultProperties();
    struct Expected
    {
        const char* name;
        ShaderPropertyType type;
        bool colour;
        Vector4f value;
    };
    const Expected expected[] = {
        {"_R", kShaderPropFloat, false, Vector4f(0.5f, 0, 0, 0)},
        {"_GF", kShaderPropFloat, true, Vector4f(0.25f, 0, 0, 0)},
        {"_V", kShaderPropVector, false, Vector4f(1, 2, 3, 4)},
        {"_GV", kShaderPropVector, true, Vector4f(5, 6, 7, 8)},
        {"_C", kShaderPropVector, true, Vector4f(0.1f, 0.2f, 0.3f, 0.4f)},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        FastPropertyName name;
        name.SetName(e.name);
        // The lookup takes the type as well as the name, so a property stored under another type
        // is not found. The result is negative then, and the assertion keeps it from being used as
        // an index.
        const int index = sheet.FindPropertyIndex(name, e.type);
        ASSERT_GE(index, 0);
        EXPECT_EQ((sheet.GetDescriptors()[index] & kPropertyColorMark) != 0, e.colour);
        // A float property is compared with x alone; the zeros in the other components of the
        // table are filler.
        if (e.type == kShaderPropFloat)
            EXPECT_EQ(sheet.GetFloatAt(index), e.value.x);
        else
            EXPECT_EQ(sheet.GetVectorAt(index), e.value);
    }
    // For the texture only its presence under the texture type is checked, not its default.
    FastPropertyName texture;
    texture.SetName("_T");
    EXPECT_GE(sheet.FindPropertyIndex(texture, kShaderPropTexture), 0);
}

// The result is null in all three cases, and just the warning differs. Fallback Off says that
// having nothing is acceptable, so it silences the warning; passing a shader object made at run
// time selects the message about the constructor.
TEST_F(Shaders_ShaderBuild, NothingLeftGivesNullWithTheWarningUnlessFallbackOff)
{
    // A pass without programs cannot run, so its subshader goes.
    const std::string noPrograms = "SubShader { Pass { } }";
    struct Case
    {
        std::string text;
        bool runtimeObject;  // a shader made at run time
        const char* warning;
    };
    const Case cases[] = {
        {"Shader \"Test/None\" { " + noPrograms + " }", false,
         "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"},
        {"Shader \"Test/None\" { " + noPrograms + " Fallback Off }", false, nullptr},
        {"Shader \"Test/None\" { " + noPrograms + " }", true,
         "Shader is not supported. Are you creating a fixed function shader using Material(string) constructor?"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ShaderConsoleCapture console;
        ScopedShader shader("Made");
        BuildRun run(c.text, c.runtimeObject ? shader.shader : nullptr);
        EXPECT_EQ(run.runtime, nullptr);
        EXPECT_NE(run.parsed, nullptr) << "the parse tree is handed back";
        // Read from the errors of the run, since this warning is added to the list that was passed
        // in.
        std::vector<std::string> warnings = run.Messages(true);
        if (c.warning != nullptr)
            EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
        else
            EXPECT_TRUE(warnings.empty());
    }

    // Parse errors give null too, with the tree when the parse completed.
    BuildRun broken("Shader \"Test/Broken\" { SubShader { Pass { ZTest Sideways } } }");
    EXPECT_EQ(broken.runtime, nullptr);
}

namespace
{
// The blob entry of a variant: a program type and its code.
std::vector<uint8_t> BuildTestEntry(int32_t programType, const char* code)
{
    BinarySubProgramDesc desc;
    desc.programType = programType;
    desc.code = code;
    desc.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
    return WriteBinarySubProgram(desc);
}
}  // namespace

// Both stages name the same two blob entries, so each count of builds and warnings is twice that
// of one stage. Variants are filtered by program type first, and only the first one named is built
// during the load.
TEST_F(Shaders_ShaderBuild, BlobVariantsOfTypesTheDeviceCannotRunAreDroppedAndOnlyTheFirstIsBuiltAtOnce)
{
    ScopedProgramTestDevice device(kGfxRendererOpenGLES3x);
    m_Caps.caps().deviceLevel = 1;  // runs type 5 ("gles "), not type 4 ("gles3 ")
    // Entry 0 has type 4, which this device cannot run, and entry 1 has type 5, which it can.
    // Entry 2 is three bytes that do not form a program entry.
    const std::vector<uint8_t> blob =
        PackSubProgramBlob({BuildTestEntry(4, "es3 code"), BuildTestEntry(5, "es2 code"), {1, 2, 3}});

    struct Case
    {
        const char* indices;  // the two variants' blob entries
        int variants;
        int builtAtOnce;      // GPU programs built for the two stages
        const char* warning;
    };
    // With "1 0" each stage builds entry 1 and drops entry 0, which makes 2 builds and 1 variant.
    // Index 7 lies past the three entries and index 2 cannot be read; both give a warning, yet the
    // variant is kept, so the count stays 2.
    const Case cases[] = {
        {"0 1", 1, 0, nullptr},  // the first is unsupported: nothing is built at once
        {"1 0", 1, 2, nullptr},
        {"1 7", 2, 2, "Failed to find expected binary shader data in 'Test/Blob'."},
        {"1 2", 2, 2, "Failed to load GpuProgram from binary shader data in 'Test/Blob'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.indices);
        // The indices are single digits at positions 0 and 2 of the string, with a space between
        // them.
        std::string first(c.indices, 1), second(c.indices + 2, 1);
        const std::string programs = "SubProgram { GpuProgramIndex " + first + " } SubProgram { GpuProgramIndex " +
                                     second + " }";
        const std::string text = "Shader \"Test/Blob\" { SubShader { Pass { Program \"vp\" { " + programs +
                                 " } Program \"fp\" { " + programs + " } } } }";
        ScopedShader shader("Blob");
        // The build reaches the blob through the shader object, so it must be attached before the
        // BuildRun.
        shader->SetSubProgramBlob(blob.data(), blob.size());
        // The device is shared by all cases, so the count starts again from zero for each.
        device.device.buildCount = 0;
        LogCapture log;
        BuildRun run(text, shader.shader);
        ASSERT_NE(run.runtime, nullptr);
        const PassState& state = run.runtime->GetSubShader(0)->passes[0]->state;
        ASSERT_NE(state.GetStageProgram(kProgramVertex), nullptr);
        EXPECT_EQ(state.GetStageProgram(kProgramVertex)->GetVariantCount(), c.variants);
        // Type 5 at index 0 holds in every case: in "0 1" the dropped first variant leaves no gap,
        // and the second moves up.
        EXPECT_EQ(state.GetStageProgram(kProgramVertex)->GetSubProgram(0)->GetProgramType(), 5);
        EXPECT_EQ(device.device.buildCount, c.builtAtOnce);
        std::vector<std::string> warnings;
        // These warnings go to the log, not to the error list of the run. Other messages may be
        // logged too, so only those about binary data are kept.
        for (const std::string& message : log.Messages())
        {
            if (message.find("binary shader data") != std::string::npos)
                warnings.push_back(message);
        }
        if (c.warning != nullptr)
            EXPECT_EQ(warnings, std::vector<std::string>(2, c.warning)) << "once per stage";
        else
            EXPECT_TRUE(warnings.empty());
    }
}
