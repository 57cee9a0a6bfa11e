/*
 * Checks property look-up against a material sheet, a global sheet and the built-in values of a
 * null device, comparing the value, element count and source word that come back. The fixture
 * fills both sheets and the default-texture table before a test, and the expected positions depend
 * on the order in which it adds the properties. That table outlives the fixture, so it is cleared
 * again afterwards. The later tests use no fixture: they write the frame's time and colour-space
 * vectors and read them back from the device, then check texture defaults and the byte stream
 * written for a device.
 */
#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using shadertest::Name;
using shadertest::ScopedColorSpace;
using shadertest::ScopedNullDevice;
using shadertest::ScopedTestTime;

// A material sheet and a global sheet with a device whose white texture is
// known.
class Shaders_PropertyLookup : public ::testing::Test
{
protected:
    Shaders_PropertyLookup() : material(kMemMaterial), global(kMemShader) {}

    void SetUp() override
    {
        // Order matters here: "_Shared" takes index 0 of the material's float section and
        // "_MaterialOnly" index 1, and the expected source words name these positions.
        material.SetFloat(Name("_Shared"), 1.0f);
        material.SetFloat(Name("_MaterialOnly"), 2.0f);
        const Vector4f lights[3] = {Vector4f(1, 0, 0, 0), Vector4f(2, 0, 0, 0), Vector4f(3, 0, 0, 0)};
        material.SetArray(Name("_Lights"), kShaderPropVector, lights, sizeof(Vector4f), 3);
        global.SetFloat(Name("_GlobalOnly"), 4.0f);
        // The same name with another value: reading 5 instead of 1 would show that the global
        // sheet had been asked before the material.
        global.SetFloat(Name("_Shared"), 5.0f);
        global.SetVector(Name("_GlobalVector"), Vector4f(6.0f, 7.0f, 8.0f, 9.0f));

        // The slot is a reference into the device's own storage, so these two writes are all it
        // takes to give the device a white 2D texture.
        BuiltinTextureSlot& white = device.Builtins().GetWritableTextureParam(kShaderTexWhite);
        white.textureId = 501;
        white.dimension = kTexDim2D;
        // The IDs carry their dimension, so a result tells which default was taken: 902 is the 2D
        // default, 903 the 3D one and 904 the cube one. None of them equals the IDs the tests put
        // into sheets or the device.
        for (int dimension = 0; dimension <= 6; ++dimension)
            SetDefaultTextureForDimension(dimension, 900 + dimension);
    }

    void TearDown() override
    {
        // The table belongs to neither the device nor the sheets. Without this reset, the test
        // that expects no installed 2D default would read 902 when run later in the same process.
        for (int dimension = 0; dimension <= 6; ++dimension)
            SetDefaultTextureForDimension(dimension, 0);
    }

    // Declared first, so that the device exists before the sheets are built and is destroyed after
    // them.
    ScopedNullDevice device;
    ShaderPropertySheet material;
    ShaderPropertySheet global;
};

namespace
{
uint64_t Source(ShaderPropertySource source, uint32_t position)
{
    return MakePropertySourceWord(source, position);
}
}

TEST_F(Shaders_PropertyLookup, ValuesComeFromMaterialThenGlobalThenBuiltinsThenDefaults)
{
    // Needed for the "_Time" row: a time of 10 makes the vector (0.5, 10, 20, 30), and a float
    // look-up answers its x, 0.5.
    SetShaderTimeValues(10.0f);
    struct Case
    {
        const char* name;  // null: the unset name
        float value;
        uint64_t source;
    };
    // One row for each place an answer can come from, with "_Shared" held by both sheets to pin
    // their order. An unset name and an unknown name both answer 0 and differ only in the source
    // word.
    const Case cases[] = {
        {"_Shared", 1.0f, Source(kPropertySourceMaterial, 0)},
        {"_MaterialOnly", 2.0f, Source(kPropertySourceMaterial, 1)},
        {"_GlobalOnly", 4.0f, Source(kPropertySourceGlobal, 0)},
        {"_Time", 0.5f, Source(kPropertySourceBuiltin, kShaderVecTime)},
        {nullptr, 0.0f, Source(kPropertySourceUnnamed, 0)},
        {"_Nowhere", 0.0f, Source(kPropertySourceDefault, 0)},
    };
    for (const Case& c : cases)
    {
        const FastPropertyName name = c.name != nullptr ? Name(c.name) : FastPropertyName();
        // Neither start value is a valid answer, so a look-up that left an output unwritten would
        // fail the comparison, even where the expected position is 0.
        uint64_t source = ~0ull;
        int count = -1;
        const float* value = FindShaderFloat(&material, &global, name, &count, &source);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, c.value) << (c.name ? c.name : "-1");
        EXPECT_EQ(source, c.source) << (c.name ? c.name : "-1");
        EXPECT_EQ(count, 1);
    }

    uint64_t source;
    int count;
    const Vector4f* vector = FindShaderVector(&material, &global, Name("_GlobalVector"), &count, &source);
    EXPECT_EQ(*vector, Vector4f(6.0f, 7.0f, 8.0f, 9.0f));
    EXPECT_EQ(source, Source(kPropertySourceGlobal, 0));
    vector = FindShaderVector(&material, &global, Name("_Lights"), &count, &source);
    EXPECT_EQ(count, 3) << "an array answers its element count";
    // The returned pointer leads to consecutive elements, so a caller may index it up to count -
    // 1, here 2.
    EXPECT_EQ(vector[2], Vector4f(3, 0, 0, 0));
    // A null global sheet is skipped. For a built-in array the position in the source word is the
    // table index of its first element.
    vector = FindShaderVector(&material, nullptr, Name("quarn_LightColor"), &count, &source);
    EXPECT_EQ(count, 8) << "built-in arrays answer the table's count";
    EXPECT_EQ(source, Source(kPropertySourceBuiltin, kShaderVecQuarnLightColor0));
    vector = FindShaderVector(nullptr, nullptr, Name("_Nowhere"), &count, &source);
    EXPECT_EQ(*vector, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(source, Source(kPropertySourceDefault, 0));

    const Matrix4x4f* matrix = FindShaderMatrix(&material, &global, Name("_Nowhere"), &count, &source);
    // A tolerance of 0 asks for the exact identity matrix.
    EXPECT_TRUE(matrix->IsIdentity(0.0f));
    // Element 3 is 0 in an identity matrix, so reading 42 back proves that the answer is the
    // device's matrix and not the default.
    device.Builtins().GetWritableMatrixParam(kShaderMatQuarnMatrixV).m_Data[3] = 42.0f;
    matrix = FindShaderMatrix(&material, &global, Name("quarn_MatrixV"), &count, &source);
    EXPECT_EQ(matrix->m_Data[3], 42.0f);
    EXPECT_EQ(source, Source(kPropertySourceBuiltin, kShaderMatQuarnMatrixV));
    matrix = FindShaderMatrix(&material, &global, Name("quarn_WorldToShadow"), &count, &source);
    EXPECT_EQ(count, 4);

    // A built-in handle beyond its table answers the default.
    const float* beyond = FindShaderFloat(&material, &global, FastPropertyName(0x40000000 | 500), &count, &source);
    EXPECT_EQ(*beyond, 0.0f);
    EXPECT_EQ(GetPropertySource(source), kPropertySourceDefault);
}

TEST_F(Shaders_PropertyLookup, TexturesMatchByDimensionAndFallBackToDefaults)
{
    const ShaderTexturePropertyDesc whiteDefault = {kTexDim2D, "white"};
    // The entry exists but holds no texture, only the default name "white", so a look-up has to go
    // on from the entry to the device's texture.
    const int unsetOffset = material.AddTexture(Name("_Unset"), &whiteDefault);
    material.SetTextureId(Name("_Flat"), 11, kTexDim2D);
    // For textures the source word carries the value offset and not the index in the section, so
    // the expected positions are asked from the sheets.
    const int flatOffset = material.FindValueOffset(Name("_Flat"), kShaderPropTexture);
    global.SetTextureId(Name("_Volume"), 12, kTexDim3D);
    const int volumeOffset = global.FindValueOffset(Name("_Volume"), kShaderPropTexture);

    struct Case
    {
        const char* name;
        int requested;
        GfxTextureId texture;
        uint64_t source;
    };
    // "_Unset" as a cube shows the whole path: the entry is empty, the white texture it names is
    // 2D and does not match, and the cube default 900 + 4 = 904 remains. "_Flat" as 3D gives 903,
    // because the material's texture 11 is 2D and the global sheet has no "_Flat" yet.
    const Case cases[] = {
        {"_Unset", kTexDim2D, 501, Source(kPropertySourceBuiltin, kShaderTexWhite)},
        {"_Unset", kTexDimMatchAll, 501, Source(kPropertySourceBuiltin, kShaderTexWhite)},
        {"_Unset", kTexDimCube, 904, Source(kPropertySourceDefault, 0)},
        {"_Flat", kTexDim2D, 11, Source(kPropertySourceMaterial, (uint32_t)flatOffset)},
        {"_Flat", kTexDimMatchAll, 11, Source(kPropertySourceMaterial, (uint32_t)flatOffset)},
        {"_Flat", kTexDim3D, 903, Source(kPropertySourceDefault, 0)},
        {"_Volume", kTexDim3D, 12, Source(kPropertySourceGlobal, (uint32_t)volumeOffset)},
        {"white", kTexDim2D, 501, Source(kPropertySourceBuiltin, kShaderTexWhite)},
        {"white", kTexDim3D, 903, Source(kPropertySourceDefault, 0)},
        {"black", kTexDim2D, 902, Source(kPropertySourceDefault, 0)},  // the device holds no black texture
    };
    for (const Case& c : cases)
    {
        uint64_t source = ~0ull;
        const FoundShaderTexture found = FindShaderTexture(&material, &global, Name(c.name), c.requested, &source);
        GfxTextureBinding binding;
        // Unit 3 and sampler 1 differ, so swapping the two arguments would fail the checks on unit
        // and flags below.
        ResolveTextureBinding(found, 3, 1, &binding);
        EXPECT_EQ(binding.textureId, c.texture) << c.name << " as " << c.requested;
        EXPECT_EQ(source, c.source) << c.name << " as " << c.requested;
        EXPECT_EQ(binding.unit, 3);
        EXPECT_EQ(binding.flags, 1u);
    }
    EXPECT_GE(unsetOffset, 0);

    // A 3D request on a 2D entry falls through to the global sheet's entry.
    global.SetTextureId(Name("_Flat"), 13, kTexDim3D);
    uint64_t source;
    const FoundShaderTexture found = FindShaderTexture(&material, &global, Name("_Flat"), kTexDim3D, &source);
    EXPECT_EQ(found.textureId, 13u);
    EXPECT_EQ(GetPropertySource(source), kPropertySourceGlobal);
}

TEST_F(Shaders_PropertyLookup, BuffersCountOnlyWhenNonZero)
{
    // Only a flat block fills the fifth section.
    auto makeBlock = [](uint32_t value) {
        const int32_t name = Name("_Buffer").index;
        // The seventh word is the property's handle and the ninth its value; the two blocks built
        // below differ only in that value. The handle is cast because a braced list of unsigned
        // words does not accept a signed variable.
        std::vector<uint32_t> block = {0, 0, 0, 0, 0, 1, (uint32_t)name, 0, value, 0, 0};
        return block;
    };
    std::vector<uint32_t> full = makeBlock(77), empty = makeBlock(0);
    ShaderPropertySheet first(kMemShader), second(kMemShader);
    // ReadFlat takes its size in bytes, so 11 words are passed as 44. The look-ups below mean
    // nothing unless both blocks load, hence the asserts.
    ASSERT_TRUE(first.ReadFlat(empty.data(), empty.size() * 4));
    ASSERT_TRUE(second.ReadFlat(full.data(), full.size() * 4));
    uint64_t source;
    // The first sheet holds the name with value 0, which must not hide the 77 in the second.
    EXPECT_EQ(*FindShaderBuffer(&first, &second, Name("_Buffer"), &source), 77u);
    EXPECT_EQ(source, Source(kPropertySourceGlobal, 0));
    // With only the zero entry left, the source is the default and not the material, and the
    // pointer can still be dereferenced.
    EXPECT_EQ(*FindShaderBuffer(&first, nullptr, Name("_Buffer"), &source), 0u);
    EXPECT_EQ(source, Source(kPropertySourceDefault, 0));
    EXPECT_EQ(*FindShaderBuffer(&first, &second, FastPropertyName(), &source), 0u);
    EXPECT_EQ(source, Source(kPropertySourceUnnamed, 0));
}

TEST_F(Shaders_PropertyLookup, LookUpPathsAllocateNothing)
{
    ShaderPropertySheet big(kMemMaterial);
    // "_LookupVector31" is added last, so finding it takes the section's longest scan.
    for (int i = 0; i < 32; ++i)
    {
        const std::string text = "_LookupVector" + std::to_string(i);
        big.SetVector(Name(text.c_str()), Vector4f((float)i, 0, 0, 0));
    }
    big.SetTextureId(Name("_Flat"), 11, kTexDim2D);
    // Names are resolved before the count is read, because only the look-ups are under test and
    // registering a new name may allocate. The list mixes sheet hits, built-ins, a miss and the
    // unset name.
    const FastPropertyName names[] = {Name("_LookupVector31"), Name("_Shared"), Name("_Time"), Name("quarn_MatrixV"),
                                      Name("_Flat"), Name("white"), Name("_Nowhere"), FastPropertyName()};

    const SheetPropertyLookup lookup(&big, &global);
    // Everything from here to the comparison after the loops must stay free of allocations,
    // including any helper added to the loop body.
    const uint64_t before = GetThreadAllocationCount();
    uint64_t source = 0;
    int count = 0;
    float sum = 0.0f;
    for (int round = 0; round < 10; ++round)
    {
        // The eight names go through every kind of look-up, so most calls ask for a type the name
        // does not have and take the path to the default.
        for (const FastPropertyName& name : names)
        {
            sum += *FindShaderFloat(&big, &global, name, &count, &source);
            sum += FindShaderVector(&big, &global, name, &count, &source)->x;
            sum += FindShaderMatrix(&big, &global, name, &count, &source)->m_Data[0];
            sum += (float)*FindShaderBuffer(&big, &global, name, &source);
            const FoundShaderTexture found = FindShaderTexture(&big, &global, name, kTexDim2D, &source);
            GfxTextureBinding binding;
            ResolveTextureBinding(found, 0, 0, &binding);
            sum += (float)binding.textureId;
            sum += (float)big.FindPropertyIndex(name, kShaderPropVector);
            // strlen needs a real string, so GetName must answer one for the unset name too.
            sum += (float)std::strlen(name.GetName());
            int32_t deviceCount = 0;
            sum += lookup.FindVector(name.index, deviceCount, source)[0];
            GfxTextureBinding deviceBinding;
            // The result is not tested because this look-up answers every name; the binding read
            // next has no initial value of its own and relies on that.
            lookup.FindTexture(name.index, kTexDimMatchAll, 1, 1, deviceBinding, source);
            sum += (float)deviceBinding.textureId;
        }
    }
    EXPECT_EQ(GetThreadAllocationCount(), before);
    // Adding the results up and testing the sum keeps the look-ups from being optimised away.
    EXPECT_GT(sum, 0.0f);
}

TEST_F(Shaders_PropertyLookup, TheDevicesPreparedValuesReadTheSheets)
{
    // The device and the registry must agree on the handles, since the device hands its own name
    // IDs to the look-up classes.
    EXPECT_EQ(GetShaderPropertyNameID("_Shared"), Name("_Shared").index) << "installed at start-up";
    EXPECT_EQ(GetShaderPropertyNameID("_Time"), Name("_Time").index);

    material.SetVector(Name("_Color"), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    material.SetTextureId(Name("_MainTex"), 77, kTexDim2D);
    GpuProgramParameters params;
    // The four parameters cover the cases: a vector held only by the global sheet, a vector and a
    // texture held by the material, and a texture that nobody holds.
    AddVectorParameter(params, "_GlobalVector", 0, 0, 0, 4, -1, nullptr);
    AddVectorParameter(params, "_Color", 1, 0, 0, 4, -1, nullptr);
    AddTextureParameter(params, "_MainTex", 3, 1, kTexDim2D, nullptr);
    AddTextureParameter(params, "_Absent", 4, 2, kTexDimCube, nullptr);
    MakeReady(params);

    // Copies the bits instead of converting the value: 6.0f becomes 0x40C00000, not 6.
    auto floatWord = [](float value) {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return word;
    };
    auto words = [](const dynamic_array<uint8_t>& bytes) {
        std::vector<uint32_t> result(bytes.size() / 4);
        std::memcpy(result.data(), bytes.data(), result.size() * 4);
        return result;
    };

    dynamic_array<uint8_t> stream(kMemDefault);
    bool perDraw = false;
    WritePreparedValues(params, SheetPropertyLookup(&material, &global), stream, nullptr, perDraw);
    // A vector record starts with its element count in the high 16 bits and its index in the low
    // 16, so one element at index 1 is 0x10001, followed by four floats. 0xFFFF ends the vectors.
    // Then come the texture count and three words for each texture (unit, sampler, ID), so "3, 1,
    // 77" is "_MainTex", and 0xFFFFFFFF closes the stream.
    const std::vector<uint32_t> full = {
        (1u << 16) | 0, floatWord(6.0f), floatWord(7.0f), floatWord(8.0f), floatWord(9.0f),
        (1u << 16) | 1, floatWord(1.0f), floatWord(2.0f), floatWord(3.0f), floatWord(4.0f),
        0xFFFFu,
        2, 3, 1, 77, 4, 2, 904,  // the absent cube texture binds the default cube
        0xFFFFFFFFu,
    };
    EXPECT_EQ(words(stream), full);

    dynamic_array<uint8_t> sheetStream(kMemDefault);
    // This look-up has no defaults to fall back on: "_GlobalVector" and "_Absent" write no record
    // at all, and the texture count drops from 2 to 1.
    WriteValuesFromSheet(params, SheetEntriesLookup(material), sheetStream);
    const std::vector<uint32_t> sheetOnly = {
        (1u << 16) | 1, floatWord(1.0f), floatWord(2.0f), floatWord(3.0f), floatWord(4.0f),
        0xFFFFu,
        1, 3, 1, 77,
        0xFFFFFFFFu,
    };
    EXPECT_EQ(words(sheetStream), sheetOnly) << "only what the sheet holds";
}

TEST(Shaders_FrameValues, TimeVectorsFollowTheGivenTime)
{
    ScopedNullDevice device;
    SetShaderTimeValues(10.0f);
    // A reference to the device's storage, so it also shows what the second call below writes.
    const BuiltinShaderParamValues& values = device.Builtins();
    // The components are t/20, t, 2t and 3t, for t = 10.
    EXPECT_EQ(values.GetVectorParam(kShaderVecTime), Vector4f(0.5f, 10.0f, 20.0f, 30.0f));
    // Sine and cosine take t/8, t/4, t/2 and t, so 10 gives 1.25, 2.5, 5 and 10.
    EXPECT_EQ(values.GetVectorParam(kShaderVecSinTime),
              Vector4f(std::sin(1.25f), std::sin(2.5f), std::sin(5.0f), std::sin(10.0f)));
    EXPECT_EQ(values.GetVectorParam(kShaderVecCosTime),
              Vector4f(std::cos(1.25f), std::cos(2.5f), std::cos(5.0f), std::cos(10.0f)));
    const float pi = 3.1415927f;
    // The components are t, 2t, 3t and 4t, reduced modulo pi: 10 - 3 * 3.1415927 leaves 0.575222.
    EXPECT_EQ(values.GetVectorParam(kShaderVecPiTime),
              Vector4f(std::fmod(10.0f, pi), std::fmod(20.0f, pi), std::fmod(30.0f, pi), std::fmod(40.0f, pi)));
    EXPECT_NEAR(values.GetVectorParam(kShaderVecPiTime).x, 0.575222f, 1e-5f);
    // No time manager: both deltas clamp up from 0.
    EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnDeltaTime), Vector4f(0.005f, 200.0f, 0.005f, 200.0f));

    SetShaderTimeValues(-1.0f);
    EXPECT_EQ(values.GetVectorParam(kShaderVecTime), Vector4f()) << "no time manager: time 0";
}

TEST(Shaders_FrameValues, DeltasComeFromTheTimeManagerClamped)
{
    ScopedNullDevice device;
    ScopedTestTime time;
    time.Advance(0.0);   // the first update after a reset does not move
    time.Advance(0.02);  // the second moves by 0.02
    time.Advance(0.5);   // capped by the maximum allowed timestep

    SetShaderTimeValues(-1.0f);
    const Vector4f& timeValue = device.Builtins().GetVectorParam(kShaderVecTime);
    // The second component is the time itself, unscaled. The manager's value is cast to float
    // because that is the precision the vector stores.
    EXPECT_EQ(timeValue.y, static_cast<float>(time.time->GetTimeSinceLevelLoad()));
    // Rules out that the comparison above passed merely because both sides were 0.
    EXPECT_GT(timeValue.y, 0.0f);

    const float dt = std::clamp(time.time->GetDeltaTime(), 0.005f, 0.2f);
    const float sdt = std::clamp(time.time->GetSmoothDeltaTime(), 0.005f, 0.2f);
    EXPECT_EQ(dt, 0.2f) << "a frame of a third of a second clamps to 0.2";
    // The reciprocals are taken from the clamped deltas, so 0.2 gives 5, and the lower limit keeps
    // them at 200 or less even for a delta of 0.
    EXPECT_EQ(device.Builtins().GetVectorParam(kShaderVecQuarnDeltaTime), Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));

    time.Advance(0.001);
    // A given time replaces only the time: the deltas still come from the manager, where the frame
    // of 0.001 is raised to 0.005.
    SetShaderTimeValues(3.0f);
    EXPECT_EQ(device.Builtins().GetVectorParam(kShaderVecQuarnDeltaTime).x, 0.005f);
    EXPECT_EQ(device.Builtins().GetVectorParam(kShaderVecTime).y, 3.0f) << "a given time is used as it is";
}

TEST(Shaders_FrameValues, ColourSpaceVectorsFollowTheActiveColourSpace)
{
    ScopedNullDevice device;
    const BuiltinShaderParamValues& values = device.Builtins();
    {
        // The colour space has to be set before the call, because the vectors are computed when
        // they are written and not when they are read.
        ScopedColorSpace linear(1);
        SetShaderTimeValues(1.0f);
        const float b = 0.039999984f;
        // 0.21404114 is 0.5 decoded with the sRGB curve, ((0.5 + 0.055) / 1.055) ^ 2.4, while the
        // 4.594794 below is 2 ^ 2.2. The fourth components, 0.5 and 2, are not converted.
        EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnColorSpaceGrey),
                  Vector4f(0.21404114f, 0.21404114f, 0.21404114f, 0.5f));
        EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnColorSpaceDouble), Vector4f(4.594794f, 4.594794f, 4.594794f, 2.0f));
        EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnColorSpaceDielectricSpec), Vector4f(b, b, b, 1.0f - b));
        // The first three are the gamma weights 0.22, 0.707 and 0.071 decoded with the sRGB curve;
        // the fourth is 1 in linear space and 0 in gamma space.
        EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnColorSpaceLuminance),
                  Vector4f(0.039681915f, 0.45802179f, 0.0060965396f, 1.0f));
    }
    {
        ScopedColorSpace gamma(0);
        SetShaderTimeValues(1.0f);
        // The sRGB encoding of the 0.04 used in linear space, so both blocks describe the same
        // reflectance.
        const float b = 0.2209163f;
        EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnColorSpaceGrey), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
        EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnColorSpaceDouble), Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
        EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnColorSpaceDielectricSpec), Vector4f(b, b, b, 1.0f - b));
        EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnColorSpaceLuminance), Vector4f(0.22f, 0.707f, 0.071f, 0.0f));
    }
}

TEST(Shaders_FrameValues, TexturePropertyDefaultsTakeTheShadersDescription)
{
    const ShaderTexturePropertyDesc desc = {kTexDimCube, "blackCube"};
    // All seven fields start at 7, so a field that was left alone can be told from one that was
    // set to 0.
    ShaderTextureEntry entry = {7, 7, 7, FastPropertyName(7), 7, 7, 7};
    MakeTexturePropertyDefault(desc, &entry);
    EXPECT_EQ(entry.textureId, 0u);
    // The bound dimension stays 0 while there is no texture; the shader's cube goes into the
    // accepted dimension.
    EXPECT_EQ(entry.dimension, 0);
    EXPECT_EQ(entry.acceptedDimension, kTexDimCube);
    EXPECT_EQ(entry.defaultName, Name("blackCube"));
    EXPECT_EQ(entry.scaleOffsetIndex, 7) << "only the first four words";

    EXPECT_EQ(GetDefaultTextureIdForDimension(kTexDim2D), 0u) << "nothing installed";
    EXPECT_EQ(GetDefaultTextureEntryForDimension(99).dimension, 0);
    // A dimension outside the table is ignored when set and answers 0 when read, so neither call
    // needs a range check by the caller.
    SetDefaultTextureForDimension(99, 5);
    EXPECT_EQ(GetDefaultTextureIdForDimension(99), 0u);
}

TEST(Shaders_SheetValueWriter, DevicesGetASheetsOwnValuesAndNothingFromAnEmptySheet)
{
    GpuProgramParameters params;
    AddVectorParameter(params, "_WriterVector", 0, 0, 0, 4, -1, nullptr);
    AddVectorParameter(params, "_WriterOther", 1, 0, 0, 4, -1, nullptr);
    MakeReady(params);
    ShaderPropertySheet sheet(kMemShader);
    dynamic_array<uint8_t> out(kMemTempAlloc);
    // An empty sheet answers false and leaves the output empty, without even the end markers, so a
    // caller can skip the upload.
    EXPECT_FALSE(WriteSheetValuesForDevice(params, sheet, out));
    EXPECT_TRUE(out.empty());

    // Only one of the two parameters gets a value, so the 32 bytes expected below also prove that
    // "_WriterOther" writes nothing.
    sheet.SetVector(Name("_WriterVector"), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    ASSERT_TRUE(WriteSheetValuesForDevice(params, sheet, out));
    // One record (index 0, one element), the end of the list, no textures,
    // the end of the stream.
    ASSERT_EQ(4u + 16u + 4u + 4u + 4u, out.size());
    uint32_t header;
    std::memcpy(&header, out.data(), 4);
    EXPECT_EQ((1u << 16) | 0u, header);
    float values[4];
    // The four floats follow the 4-byte header directly; the asserted size guarantees that these
    // 16 bytes are there to read.
    std::memcpy(values, out.data() + 4, 16);
    EXPECT_EQ(4.0f, values[3]);
}
