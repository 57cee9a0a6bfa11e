/*
 * Checks how pass state values become descriptions, state objects, bind calls and hashes, and how
 * stage programs join a pass and lose failed variants. Value tests fill a PassState, describe it
 * and compare single fields. Tests of device work read the recorded call texts, where the number
 * after an object's kind shows which object was made or reused. Hash tests build the expected
 * bytes by hand and run the same hash over them. Each test that resolves values or binds state
 * opens a device scope first, since the pass reaches for the current device.
 */
#include "Runtime/Shaders/PassState.h"

#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Testing/ShaderProgramTestSupport.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace shadertest;
using Tintwork::PassState;
using Tintwork::PassStateDescriptions;

namespace
{
// Both sheets may be null, which suits passes whose values are all literals.
PassStateDescriptions Describe(const PassState& state, const ShaderPropertySheet* material = nullptr,
                               const ShaderPropertySheet* global = nullptr)
{
    PassStateDescriptions out;
    // Fills the result with a pattern first, so a field that BuildDescriptions forgot to write
    // would show up as garbage instead of passing as 0.
    std::memset(&out, 0xCD, sizeof(out));
    state.BuildDescriptions(material, global, out);
    return out;
}

// Writes four neighbouring values; first must be the index of one of the three stencil groups. The
// argument order is the storage order: compare, pass, fail, depth-fail.
void SetGroup(PassState& state, int first, float compare, float pass, float fail, float depthFail)
{
    state.SetLiteral(first, compare);
    state.SetLiteral(first + 1, pass);
    state.SetLiteral(first + 2, fail);
    state.SetLiteral(first + 3, depthFail);
}

// Returns the face in the same order as SetGroup takes it, so inputs and expectations in the
// tables line up column by column.
std::vector<int> FrontFace(const GfxStencilStateDesc& d)
{
    return {d.stencilFuncFront, d.stencilPassOpFront, d.stencilFailOpFront, d.stencilZFailOpFront};
}

std::vector<int> BackFace(const GfxStencilStateDesc& d)
{
    return {d.stencilFuncBack, d.stencilPassOpBack, d.stencilFailOpBack, d.stencilZFailOpBack};
}
}  // namespace

// An untouched pass must describe stencil as disabled although its masks and compare functions are
// not 0. The second request for key 0 must find the first set, so the call list holds exactly one
// call for each of the four object kinds.
TEST(Shaders_PassState, StartValuesDescribeNoBlendNoDepthNoCullAndNoStencil)
{
    ScopedProgramTestDevice scope;
    PassState state;
    EXPECT_EQ(state.values[Tintwork::kStateStencilReadMask].value, 255.0f);
    EXPECT_EQ(state.values[Tintwork::kStateStencilFront].value, 8.0f);
    EXPECT_EQ(state.stencilRef.propertyHandle, -1);

    // The sheets can be null because every start value is a literal. The objects are made on the
    // current device, which is why the recording device sees the calls.
    ASSERT_TRUE(state.EnsureStateObjects(0, nullptr, nullptr));
    EXPECT_FALSE(state.EnsureStateObjects(0, nullptr, nullptr)) << "one set per key";
    EXPECT_EQ(scope.device.GetCallTexts(),
              (std::vector<std::string>{
                  "MakeBlendStateObject({mask 0, src 0, dst 0, srcAlpha 0, dstAlpha 0, op 0, opAlpha 0, "
                  "alphaToMask 0}) -> blend1",
                  "MakeDepthStateObject({write 0, func 0}) -> depth1",
                  "MakeRasterStateObject({cull 0, bias 0, slope 0}) -> raster1",
                  "MakeStencilStateObject({enable 0, readMask 255, writeMask 255, front 8, frontPass 0, frontFail 0, "
                  "frontZFail 0, back 8, backPass 0, backFail 0, backZFail 0}) -> stencil1"}));
}

// Runs each case through both sources of a value, a literal and a material property, and expects
// the same result. The table covers the three conversions: clamped ranges, switches and plain
// integers, and masks cut to their low 8 bits.
TEST(Shaders_PassState, ValuesAreClampedAsFloatsBeforeTheyBecomeIntegers)
{
    ScopedNullDevice scope;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int index;
        float value;
        // A plain function pointer is enough because the lambdas below capture nothing.
        int (*field)(const PassStateDescriptions&);
        int expected;
    };
    auto src = [](const PassStateDescriptions& d) { return (int)d.blend.srcBlend; };
    auto dstAlpha = [](const PassStateDescriptions& d) { return (int)d.blend.dstBlendAlpha; };
    auto op = [](const PassStateDescriptions& d) { return (int)d.blend.blendOp; };
    auto mask = [](const PassStateDescriptions& d) { return (int)d.blend.renderTargetWriteMask; };
    auto a2c = [](const PassStateDescriptions& d) { return (int)d.blend.alphaToMask; };
    auto zwrite = [](const PassStateDescriptions& d) { return (int)d.depth.depthWrite; };
    auto ztest = [](const PassStateDescriptions& d) { return (int)d.depth.depthFunc; };
    auto cull = [](const PassStateDescriptions& d) { return d.raster.cullMode; };
    auto bias = [](const PassStateDescriptions& d) { return d.raster.depthBias; };
    auto readMask = [](const PassStateDescriptions& d) { return (int)d.stencil.readMask; };
    auto frontPass = [](const PassStateDescriptions& d) { return (int)d.stencil.stencilPassOpFront; };
    // The rows sit on the edges of the conversions. 12.7 clamps to 10 and 4.9 truncates to 4; 0.5
    // truncates to an off switch while -1 stays on; 1e12 stops at the largest int32; 256 masks to
    // 0 because only its ninth bit is set.
    const Case cases[] = {
        {Tintwork::kStateBlendSrc, 12.7f, src, 10},
        {Tintwork::kStateBlendSrc, -3.0f, src, 0},
        {Tintwork::kStateBlendSrc, 4.9f, src, 4},
        {Tintwork::kStateBlendSrc, nan, src, 0},
        {Tintwork::kStateBlendSrc, 1e30f, src, 10},
        {Tintwork::kStateBlendDstAlpha, 10.0f, dstAlpha, 10},
        {Tintwork::kStateBlendOp, 40.0f, op, 35},
        {Tintwork::kStateColorMask, 300.0f, mask, 15},
        {Tintwork::kStateAlphaToMask, 0.5f, a2c, 0},
        {Tintwork::kStateAlphaToMask, -1.0f, a2c, 1},
        {Tintwork::kStateZWrite, nan, zwrite, 0},
        {Tintwork::kStateZTest, 9.0f, ztest, 8},
        {Tintwork::kStateCull, 2.5f, cull, 2},
        {Tintwork::kStateCull, -0.5f, cull, 0},
        {Tintwork::kStateDepthBias, -2.7f, bias, -2},
        {Tintwork::kStateDepthBias, 1e12f, bias, 2147483647},
        {Tintwork::kStateDepthBias, nan, bias, 0},
        {Tintwork::kStateStencilReadMask, 511.0f, readMask, 255},
        {Tintwork::kStateStencilReadMask, 256.0f, readMask, 0},
        {Tintwork::kStateStencilFront + 1, 9.0f, frontPass, 7},
    };
    const FastPropertyName property = Name("_ClampValue");
    for (const Case& c : cases)
    {
        // Once as a literal and once through a property of the material.
        PassState literal;
        literal.SetLiteral(c.index, c.value);
        EXPECT_EQ(c.field(Describe(literal)), c.expected) << "value " << c.index << " = " << c.value;

        PassState referenced;
        referenced.SetProperty(c.index, property);
        // A new sheet for every case, so no value is left over from the previous one.
        ShaderPropertySheet material(kMemShader);
        material.SetFloat(property, c.value);
        EXPECT_EQ(c.field(Describe(referenced, &material)), c.expected) << "property " << c.index << " = " << c.value;
    }

    PassState slope;
    // -1.25 would become -1 if the value went through an integer, so an exact match proves that it
    // does not.
    slope.SetLiteral(Tintwork::kStateSlopeDepthBias, -1.25f);
    EXPECT_EQ(Describe(slope).raster.slopeScaledDepthBias, -1.25f) << "the slope bias stays a float";
}

// Gives the shared, front and back groups different contents, so the result shows which group each
// face was read from. The last part checks that a property reference alone turns stencil on.
TEST(Shaders_PassState, StencilGroupsAreChosenByTheCullMode)
{
    ScopedNullDevice scope;
    const FastPropertyName eight = Name("_StencilEight");
    ShaderPropertySheet material(kMemShader);
    material.SetFloat(eight, 8.0f);
    struct Case
    {
        const char* what;
        int cull;
        std::vector<float> both, front, back;
        bool enabled;
        std::vector<int> expectedFront, expectedBack;
    };
    // The default contents of a group. A group written with these literals is the same as one
    // never set.
    const std::vector<float> none = {8, 0, 0, 0};
    // With cull 1 the front face is culled and keeps its own 5, 1, 1, 1 while the back takes the
    // shared 3, 2, 0, 0; cull 2 mirrors this. When only the front group is changed, stencil is on
    // but the back face stays at 8, 0, 0, 0.
    const Case cases[] = {
        {"all at default", 2, none, none, none, false, {8, 0, 0, 0}, {8, 0, 0, 0}},
        {"cull off: both faces from the shared group", 0, {3, 2, 0, 0}, {5, 1, 1, 1}, {6, 1, 1, 1}, true,
         {3, 2, 0, 0}, {3, 2, 0, 0}},
        {"cull front: front group and shared back", 1, {3, 2, 0, 0}, {5, 1, 1, 1}, {6, 1, 1, 1}, true, {5, 1, 1, 1},
         {3, 2, 0, 0}},
        {"cull back: shared front and back group", 2, {3, 2, 0, 0}, {5, 1, 1, 1}, {6, 1, 1, 1}, true, {3, 2, 0, 0},
         {6, 1, 1, 1}},
        {"shared at default: the face groups", 0, none, {4, 3, 2, 1}, none, true, {4, 3, 2, 1}, {8, 0, 0, 0}},
        {"clamped operations", 0, {12, 9, -1, 7}, none, none, true, {8, 7, 0, 7}, {8, 7, 0, 7}},
    };
    for (const Case& c : cases)
    {
        PassState state;
        // The cull mode has to be set in the same pass, since the choice of groups reads it.
        state.SetLiteral(Tintwork::kStateCull, (float)c.cull);
        SetGroup(state, Tintwork::kStateStencilBoth, c.both[0], c.both[1], c.both[2], c.both[3]);
        SetGroup(state, Tintwork::kStateStencilFront, c.front[0], c.front[1], c.front[2], c.front[3]);
        SetGroup(state, Tintwork::kStateStencilBack, c.back[0], c.back[1], c.back[2], c.back[3]);
        const GfxStencilStateDesc d = Describe(state, &material).stencil;
        EXPECT_EQ(d.stencilEnable, c.enabled ? 1 : 0) << c.what;
        EXPECT_EQ(d.readMask, 255) << c.what;
        EXPECT_EQ(d.writeMask, 255) << c.what;
        EXPECT_EQ(FrontFace(d), c.expectedFront) << c.what;
        EXPECT_EQ(BackFace(d), c.expectedBack) << c.what;
    }

    // A group reading a property is never at its default, even when the
    // property holds 8.
    PassState referenced;
    // Only the compare value is a reference; the other three remain literal 0. Culling is off, so
    // the shared group serves the front face, and the values equal the default while the enable
    // flag is set.
    referenced.SetProperty(Tintwork::kStateStencilBoth, eight);
    const GfxStencilStateDesc d = Describe(referenced, &material).stencil;
    EXPECT_EQ(d.stencilEnable, 1);
    EXPECT_EQ(FrontFace(d), (std::vector<int>{8, 0, 0, 0}));
}

// Covers the pass's own list, the shader's list and the dynamic flag over three collections on one
// pass, each after a change to its values.
TEST(Shaders_PassState, ReferencedPropertiesSkipBuiltinsAndUndeclaredOnesMakeTheStateDynamic)
{
    const FastPropertyName declared = Name("_RefDeclared");
    const FastPropertyName undeclared = Name("_RefUndeclared");
    const FastPropertyName vector = Name("_RefVector");
    const FastPropertyName time = Name("_Time");
    // Makes sure the name really is a built-in; otherwise the skip would not be tested.
    ASSERT_TRUE(time.IsBuiltin());
    ShaderPropertySheet defaults(kMemShader);
    defaults.SetFloat(declared, 1.0f);
    // The sheet knows this name, but not as a float, which is what the dynamic flag depends on.
    defaults.SetVector(vector, Vector4f(1, 2, 3, 4));

    PassState state;
    state.SetProperty(Tintwork::kStateBlendOp, declared);   // visited after 6 and 7
    state.SetProperty(Tintwork::kStateColorMask, vector);   // declared, but not as a float
    state.SetProperty(Tintwork::kStateZTest, time);
    state.SetProperty(Tintwork::kStateBlendSrc, declared);
    dynamic_array<FastPropertyName> shaderList;
    // Already holds the declared name, so the collection has a duplicate to avoid in the shader's
    // list.
    shaderList.push_back(declared);
    state.CollectReferencedProperties(&defaults, shaderList);

    // Four values refer to properties, but one name is a built-in and another is used twice, which
    // leaves two. The declared one comes first through the source blend at index 0, then the
    // vector through the color mask at index 6.
    ASSERT_EQ(state.GetReferencedProperties().size(), 2u);
    EXPECT_EQ(state.GetReferencedProperties()[0], declared);
    EXPECT_EQ(state.GetReferencedProperties()[1], vector);
    ASSERT_EQ(shaderList.size(), 2u) << "the shader's list gains only what it lacks";
    EXPECT_EQ(shaderList[1], vector);
    EXPECT_TRUE(state.HasDynamicState()) << "a vector property is not a declared float";

    // Replacing the vector reference with a literal leaves only the declared float and the
    // built-in, so the flag must be cleared again by the next collection.
    state.SetLiteral(Tintwork::kStateColorMask, 15.0f);
    state.CollectReferencedProperties(&defaults, shaderList);
    EXPECT_FALSE(state.HasDynamicState());
    // Index 26, the last value, which also shows that the walk reaches the end of the array.
    state.SetProperty(Tintwork::kStateStencilBack + 3, undeclared);
    state.CollectReferencedProperties(&defaults, shaderList);
    EXPECT_TRUE(state.HasDynamicState());
    // The pass's list was rebuilt and holds the declared and the undeclared name. The shader's
    // list still has the vector from the first call, which makes three.
    EXPECT_EQ(state.GetReferencedProperties().size(), 2u);
    EXPECT_EQ(shaderList.size(), 3u);
}

// Compares the key with a hash taken directly over the expected floats, which fixes the byte
// layout, the order and the seed.
TEST(Shaders_PassState, TheStateKeyHashesTheListedFloatValuesInOrder)
{
    ScopedNullDevice scope;
    const FastPropertyName a = Name("_KeyA");
    const FastPropertyName b = Name("_KeyB");
    ShaderPropertySheet material(kMemShader);
    ShaderPropertySheet global(kMemShader);
    // One value in each sheet, so both steps of the lookup take part in the key.
    material.SetFloat(a, 3.0f);
    global.SetFloat(b, -0.5f);

    dynamic_array<FastPropertyName> list;
    EXPECT_EQ(Tintwork::ComputeStateKey(list, &material, &global), 0u) << "an empty list keys every material as 0";
    list.push_back(a);
    list.push_back(b);
    const float values[2] = {3.0f, -0.5f};
    // Two floats of 4 bytes each, with nothing between or around them.
    EXPECT_EQ(Tintwork::ComputeStateKey(list, &material, &global), MurmurHash2A(values, 8, 0x9747B28Cu));
    const float swapped[2] = {-0.5f, 3.0f};
    // The same properties in the other order must give the hash of the swapped values: the key
    // follows the list, not the names.
    std::swap(list[0], list[1]);
    EXPECT_EQ(Tintwork::ComputeStateKey(list, &material, &global), MurmurHash2A(swapped, 8, 0x9747B28Cu));

    // More values than the stack buffer holds.
    dynamic_array<FastPropertyName> many;
    // 600 is above the 496 values the stack array holds, so the heap path is taken.
    std::vector<float> zeros(600, 0.0f);
    // Only three distinct names, repeated. The key does not merge duplicates, so all 600 entries
    // are hashed, each as 0 because no sheet is given: 600 * 4 = 2400 bytes.
    for (int i = 0; i < 600; ++i)
        many.push_back(Name(("_KeyMany" + std::to_string(i % 3)).c_str()));
    EXPECT_EQ(Tintwork::ComputeStateKey(many, nullptr, nullptr), MurmurHash2A(zeros.data(), 2400, 0x9747B28Cu));
}

// Follows one pass through a matching key, an unknown key, a context with the stencil flag off,
// and a dynamic state, checking the exact calls and their order each time.
TEST(Shaders_PassState, BindingUsesTheKeyedSetInBlendDepthRasterStencilOrder)
{
    ScopedProgramTestDevice scope;
    RecordingGfxDevice& device = scope.device;
    const FastPropertyName cull = Name("_BindCull");
    const FastPropertyName reference = Name("_BindRef");
    ShaderPropertySheet defaults(kMemShader);
    defaults.SetFloat(cull, 0.0f);
    defaults.SetFloat(reference, 0.0f);
    ShaderPropertySheet first(kMemShader), second(kMemShader);
    // The two materials differ in cull mode, so their sets share the blend, depth and stencil
    // objects and differ only in raster1 and raster2.
    first.SetFloat(cull, 1.0f);
    second.SetFloat(cull, 2.0f);
    second.SetFloat(reference, 6.0f);

    PassState state;
    state.SetProperty(Tintwork::kStateCull, cull);
    // Set directly, as it is not one of the indexed values. CollectReferencedProperties does not
    // look at it either, so it cannot make the state dynamic.
    state.stencilRef = Tintwork::StateValue{0.0f, reference.index};
    dynamic_array<FastPropertyName> shaderList;
    state.CollectReferencedProperties(&defaults, shaderList);
    ASSERT_FALSE(state.HasDynamicState());
    // The keys 11 and 22 are arbitrary labels; the pass compares them and does not check them
    // against the sheets.
    state.EnsureStateObjects(11, &first, nullptr);
    state.EnsureStateObjects(22, &second, nullptr);
    ASSERT_EQ(state.GetStateObjectSetCount(), 2);

    ShaderPassContext context(kMemShader);
    // Drops the calls that made the objects, so the list below holds binding calls only.
    device.ClearCalls();
    // The raster object comes from the set under key 22, while the reference 6 is read from the
    // material during the call.
    state.BindStates(device, context, &second, 22);
    EXPECT_EQ(device.GetCallTexts(), (std::vector<std::string>{"BindBlendState(blend1)", "BindDepthState(depth1)",
                                                               "BindRasterState(raster2)",
                                                               "BindStencilState(stencil1, 6)"}));
    device.ClearCalls();
    // The material asks for cull 2, but the first set was built for cull 1, so raster1 shows that
    // the values are not evaluated again for an unknown key.
    state.BindStates(device, context, &second, 99);
    EXPECT_EQ(device.GetCallTexts()[2], "BindRasterState(raster1)") << "an unknown key takes the first set";

    context.bindStencilState = 0;
    device.ClearCalls();
    // With the flag off the stencil object is not bound and only the reference is passed on. It is
    // 0 because this material does not hold the property.
    state.BindStates(device, context, &first, 11);
    EXPECT_EQ(device.GetCallTexts(), (std::vector<std::string>{"BindBlendState(blend1)", "BindDepthState(depth1)",
                                                               "BindRasterState(raster1)",
                                                               "SetExtraStencilRefBits(0)"}));

    // A dynamic state describes itself at every bind; the device hands back
    // its objects for known descriptions.
    state.SetProperty(Tintwork::kStateZTest, Name("_BindUndeclared"));
    state.CollectReferencedProperties(&defaults, shaderList);
    ASSERT_TRUE(state.HasDynamicState());
    context.bindStencilState = 1;
    // The pass reads the context's sheet as its global sheet, so the depth function 4 arrives
    // without the material holding it.
    context.properties.SetFloat(Name("_BindUndeclared"), 4.0f);
    device.ClearCalls();
    // Key 11 names the set with raster1, yet raster2 is expected: a dynamic state ignores the key
    // and takes cull 2 from the material. All four objects are requested before the first bind.
    state.BindStates(device, context, &second, 11);
    EXPECT_EQ(device.GetCallTexts(),
              (std::vector<std::string>{
                  "MakeBlendStateObject({mask 0, src 0, dst 0, srcAlpha 0, dstAlpha 0, op 0, opAlpha 0, "
                  "alphaToMask 0}) -> blend1",
                  "MakeDepthStateObject({write 0, func 4}) -> depth2",
                  "MakeRasterStateObject({cull 2, bias 0, slope 0}) -> raster2",
                  "MakeStencilStateObject({enable 0, readMask 255, writeMask 255, front 8, frontPass 0, frontFail 0, "
                  "frontZFail 0, back 8, backPass 0, backFail 0, backZFail 0}) -> stencil1",
                  "BindBlendState(blend1)", "BindDepthState(depth2)", "BindRasterState(raster2)",
                  "BindStencilState(stencil1, 6)"}));
}

// Rebuilds the hashed bytes by hand for a pass with one stage that can run and one that cannot,
// then changes the material value and the keywords in turn to show that each of them counts.
TEST(Shaders_PassState, TheParameterHashCoversThePassTheKeywordsAndEachSelectedVariantsValues)
{
    ScopedProgramTestDevice scope;
    const FastPropertyName value = Name("_HashValue");
    Tintwork::Program* vertex = QUARN_NEW(Tintwork::Program, kMemShader)(2, Tintwork::kProgramVertex, 1);
    Tintwork::SubProgram* plain = MakeVariant("");
    // Gives the plain variant one parameter fed by the material, so the value has a way into the
    // hash.
    AddVectorParameter(plain->GetParameters(), "_HashValue", 0, 0, 0, 1, -1, nullptr);
    MakeReady(plain->GetParameters());
    vertex->AddSubProgram(plain);
    vertex->AddSubProgram(MakeVariant("HASH_BROKEN", "unsupported"));
    Tintwork::Program* fragment = QUARN_NEW(Tintwork::Program, kMemShader)(1, Tintwork::kProgramFragment, 1);
    // The fragment stage has no other variant to fall back to, so it must add nothing to the
    // buffer.
    fragment->AddSubProgram(MakeVariant("HASH_BROKEN", "unsupported"));

    PassState pass;
    pass.SetStageProgram(Tintwork::kProgramVertex, vertex);
    pass.SetStageProgram(Tintwork::kProgramFragment, fragment);
    // The pass holds its own references by now, so the test can give up the ones it got at
    // creation.
    vertex->Release();
    fragment->Release();

    ShaderPassContext context(kMemShader);
    ShaderPropertySheet material(kMemShader);
    material.SetFloat(value, 2.5f);
    const ShaderKeywordMask requested = Keywords("HASH_BROKEN");

    // The expected buffer: identity, keywords, then only the vertex stage's
    // values (the fragment stage's variant cannot run; the vertex stage
    // falls back to its plain variant, whose values are written).
    ShaderKeywordMask used;
    int32_t status;
    // Must run before the hash is taken. The first request meets the broken variant and reports
    // it; only later requests get the plain one, and the expected buffer is built on that.
    pass.GetStageProgram(Tintwork::kProgramVertex)->GetMatchingSubProgram(requested, used, status);
    ASSERT_EQ(status, Tintwork::kSubProgramUnsupported) << "first ask: the broken variant is learnt";

    dynamic_array<uint8_t> expected;
    const uint64_t identity = (uint64_t)(uintptr_t)&pass;
    // 8 bytes for the pass's address and 16 for the keyword words, the head that comes before any
    // stage's values.
    expected.resize_uninitialized(24);
    std::memcpy(expected.data(), &identity, 8);
    std::memcpy(expected.data() + 8, requested.words, 16);
    bool perDraw = false;
    // Uses the same writer as the hash function, so this checks which values are included and in
    // what order, not how the writer encodes them.
    WritePreparedValues(plain->GetParameters(), SheetPropertyLookup(&material, &context.properties), expected,
                        nullptr, perDraw);
    const uint32_t hash = Tintwork::ComputePassParameterHash(pass, requested, &material, context);
    EXPECT_EQ(hash, MurmurHash2A(expected.data(), expected.size(), 0x9747B28Cu));

    material.SetFloat(value, 3.0f);
    EXPECT_NE(Tintwork::ComputePassParameterHash(pass, requested, &material, context), hash);
    // Going back to 2.5 must bring back the first hash, which shows that it depends on the current
    // values and not on earlier calls.
    material.SetFloat(value, 2.5f);
    EXPECT_EQ(Tintwork::ComputePassParameterHash(pass, requested, &material, context), hash);
    // Other keywords give other bytes in the head, so the hash differs even if a stage settles on
    // the same variant.
    EXPECT_NE(Tintwork::ComputePassParameterHash(pass, Keywords(""), &material, context), hash);
}

// Follows reference counts, the unusable mark and the spread of a failed mask from one stage to
// another.
TEST(Shaders_PassState, StageProgramsJoinOnlyWhenUsableAndFailedVariantsLeaveEveryStage)
{
    ScopedProgramTestDevice scope;
    // A program without variants, which makes it unusable for a stage.
    Tintwork::Program* empty = QUARN_NEW(Tintwork::Program, kMemShader)(0, Tintwork::kProgramVertex, 1);
    Tintwork::Program* vertex = QUARN_NEW(Tintwork::Program, kMemShader)(2, Tintwork::kProgramVertex, 1);
    vertex->AddSubProgram(MakeVariant("STAGE_A"));
    vertex->AddSubProgram(MakeVariant("SHADOWS_DEPTH"));
    // Recorded on the vertex program only, before it joins the pass, so the pass can learn of the
    // failure only when the program is set.
    vertex->AddFailedMask(Keywords("STAGE_A"));
    Tintwork::Program* fragment = QUARN_NEW(Tintwork::Program, kMemShader)(1, Tintwork::kProgramFragment, 1);
    fragment->AddSubProgram(MakeVariant("STAGE_A"));

    PassState pass;
    // Rejected: the slot stays empty and no reference is taken, so the test's own release further
    // down is the only one this program needs.
    pass.SetStageProgram(Tintwork::kProgramVertex, empty);
    EXPECT_TRUE(pass.HasUnusableProgram());
    EXPECT_EQ(pass.GetStageProgram(Tintwork::kProgramVertex), nullptr);
    pass.SetStageProgram(Tintwork::kProgramVertex, vertex);
    pass.SetStageProgram(Tintwork::kProgramFragment, fragment);
    // One reference from creation and one from the pass.
    EXPECT_EQ(vertex->GetRefCount(), 2);
    // The SHADOWS_DEPTH variant is what raises this flag, which is refreshed when the program
    // joins.
    EXPECT_TRUE(vertex->HasShadowVariants());
    empty->Release();
    vertex->Release();
    fragment->Release();

    // The vertex program goes from two variants to one, keeping SHADOWS_DEPTH. The fragment
    // program loses its only variant although it never recorded a failure itself.
    pass.RemoveFailedVariants();
    EXPECT_EQ(pass.GetStageProgram(Tintwork::kProgramVertex)->GetVariantCount(), 1);
    EXPECT_EQ(pass.GetStageProgram(Tintwork::kProgramFragment)->GetVariantCount(), 0)
        << "the failed mask came from the vertex stage and leaves every stage";
}
