/*
 * Checks how a GpuProgramParameters description is built, sorted and sized, and compares the byte
 * streams written from it word for word with streams assembled by hand. A test adds parameters by
 * name, calls MakeReady, fills a map-backed lookup and hands both to a writer. The fixture
 * installs the name function that the add calls and the lookup share, so both arrive at the same
 * handles. A recording device stands in at the end of the path, where a stream's texture section
 * is bound.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// The shader layer's registry as the tests need it: own names numbered in
// order of first request, built-in names tagged.
std::map<std::string, int32_t> s_ParamsOwnNames;
// Tries the built-in tables before the own names, so a built-in name does not use up an own
// number. A vector at index 70, for example, becomes 0x40000046.
int32_t ParamsTestNameID(const char* name)
{
    int index = 0;
    if (FindBuiltinVector(name, &index))
        return (int32_t)(0x40000000u | (uint32_t)index);
    if (FindBuiltinMatrix(name, &index))
        return (int32_t)(0x80000000u | (uint32_t)index);
    if (FindBuiltinTexture(name, &index))
        return (int32_t)(0xC0000000u | (uint32_t)index);
    auto found = s_ParamsOwnNames.find(name);
    if (found != s_ParamsOwnNames.end())
        return found->second;
    // The size is read before the insertion, so the first own name gets 0 and the numbers run
    // without gaps. A name seen again has already returned its first number above.
    const int32_t id = (int32_t)s_ParamsOwnNames.size();
    s_ParamsOwnNames.emplace(name, id);
    return id;
}

// Gives the bit pattern of a float, so streams can be compared as integers: 0.5 becomes
// 0x3F000000. Copying the bytes avoids reading the float through a pointer of another type.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A property lookup holding values by name, each with the source word it
// answers.
class ParamsTestLookup : public ShaderPropertyLookup
{
public:
    // The count is in elements, not floats, and is answered as given without a check against the
    // vector. Eight floats with a count of 2 are two vectors; the floats must cover count times
    // the element width.
    struct Value
    {
        std::vector<float> floats;
        int32_t count;
        uint64_t source;
    };
    // The dimension is compared with the one a parameter asks for, so a texture can be present by
    // name and still not match.
    struct Texture
    {
        GfxTextureId id;
        int32_t dimension;
        uint64_t source;
    };
    struct Buffer
    {
        uint32_t value;
        uint64_t source;
    };

    // A missing name answers the default (source 4) when `full`, else
    // nothing.
    explicit ParamsTestLookup(bool full) : m_Full(full) {}

    // Registers the name if it is new and replaces any value already held under it. Parameters and
    // values may therefore be added in either order and still meet at the same handle.
    void SetValue(const char* name, std::vector<float> floats, int32_t count, uint64_t source)
    {
        m_Values[ParamsTestNameID(name)] = Value{std::move(floats), count, source};
    }
    void SetTexture(const char* name, GfxTextureId id, int32_t dimension, uint64_t source)
    {
        m_Textures[ParamsTestNameID(name)] = Texture{id, dimension, source};
    }
    void SetBuffer(const char* name, uint32_t value, uint64_t source)
    {
        m_Buffers[ParamsTestNameID(name)] = Buffer{value, source};
    }

    // The three value look-ups share one map and do not check the kind: a name set once answers as
    // scalar, vector or matrix, whichever is asked for.
    const float* FindFloat(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override
    {
        return Find(nameID, outCount, outSource);
    }
    const float* FindVector(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override
    {
        return Find(nameID, outCount, outSource);
    }
    const float* FindMatrix(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override
    {
        return Find(nameID, outCount, outSource);
    }
    // A held texture of the wrong dimension counts as missing: a full lookup then answers texture
    // 99 with source 4, a sheet-like one answers false. The unit and sampler are passed through to
    // the binding in both answers.
    bool FindTexture(int32_t nameID, int32_t dimension, int32_t unit, int32_t sampler, GfxTextureBinding& outBinding,
                     uint64_t& outSource) const override
    {
        auto found = m_Textures.find(nameID);
        if (found != m_Textures.end() && (dimension == 6 || dimension == found->second.dimension))
        {
            // The parameter's sampler location travels in the binding's second word, its flags
            // field.
            outBinding = GfxTextureBinding{unit, (uint32_t)sampler, found->second.id};
            outSource = found->second.source;
            return true;
        }
        if (!m_Full)
            return false;
        outBinding = GfxTextureBinding{unit, (uint32_t)sampler, 99};  // the default texture
        outSource = MakePropertySourceWord(kPropertySourceDefault, 0);
        return true;
    }
    // On a miss the output value is left as the caller had it and just the source is written, so
    // the caller has to go by the result.
    bool FindBuffer(int32_t nameID, uint32_t& outValue, uint64_t& outSource) const override
    {
        auto found = m_Buffers.find(nameID);
        if (found == m_Buffers.end())
        {
            outSource = MakePropertySourceWord(kPropertySourceDefault, 0);
            return false;
        }
        outValue = found->second.value;
        outSource = found->second.source;
        return true;
    }

private:
    // The returned pointer leads into the vector held by the map. It stays good while other names
    // are added, because map nodes do not move, but setting the same name again replaces the
    // floats behind it.
    const float* Find(int32_t nameID, int32_t& outCount, uint64_t& outSource) const
    {
        auto found = m_Values.find(nameID);
        if (found == m_Values.end())
        {
            // A miss still fills in the count and the source next to the null, so neither output
            // keeps a value from an earlier look-up.
            outCount = 0;
            outSource = MakePropertySourceWord(kPropertySourceDefault, 0);
            return nullptr;
        }
        outCount = found->second.count;
        outSource = found->second.source;
        return found->second.floats.data();
    }

    // Read by FindTexture alone. Values and buffers that were not set answer null or false with
    // source 4 whatever this holds.
    bool m_Full;
    std::map<int32_t, Value> m_Values;
    std::map<int32_t, Texture> m_Textures;
    std::map<int32_t, Buffer> m_Buffers;
};

// The stream as words (it is all 32-bit words).
std::vector<uint32_t> ParamsStreamWords(const dynamic_array<uint8_t>& out, size_t from = 0)
{
    // The start is in bytes and must not lie beyond the end, since the subtraction is unsigned.
    // The division rounds down, so bytes after the last whole word would not appear in the result.
    std::vector<uint32_t> words((out.size() - from) / 4);
    std::memcpy(words.data(), out.data() + from, words.size() * 4);
    return words;
}

void AppendFloats(std::vector<uint32_t>& words, std::initializer_list<float> values)
{
    for (float value : values)
        words.push_back(FloatBits(value));
}

void AppendZeros(std::vector<uint32_t>& words, size_t count)
{
    words.insert(words.end(), count, 0u);
}

// Makes runs in which each float differs from its neighbours, so a shifted or swapped element
// shows up in a comparison: base 20 and count 8 give 20 to 27.
std::vector<float> CountingFloats(float base, int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(base + (float)i);
    return values;
}

// A device that records the texture binds it is asked for.
class ParamsTestDevice : public NullGfxDevice
{
public:
    // Copies the bindings, so a test can inspect them after the call without depending on the
    // stream they were passed from.
    void BindTextureUnits(ShaderStage stage, int count, const GfxTextureBinding* bindings) override
    {
        ++bindCalls;
        lastStage = stage;
        bound.assign(bindings, bindings + count);
    }
    int bindCalls = 0;
    // Starts as the vertex stage, so a test that expects the fragment stage cannot pass on the
    // initial value.
    ShaderStage lastStage = kShaderStageVertex;
    std::vector<GfxTextureBinding> bound;
};
}  // namespace

// Surrounds each test with process-wide state: the built-in name tables, the installed name
// function and the own-name map. It puts the first two back as it found them.
class GfxDevice_GpuProgramParameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before the create call below, after which the tables exist in either
        // case. It decides whether TearDown may destroy them or must leave them to whoever made
        // them earlier.
        m_CreatedNames = !AreBuiltinShaderParamNamesCreated();
        CreateBuiltinShaderParamNames();
        m_PreviousNames = SetShaderPropertyNameFunction(&ParamsTestNameID);
        // Own numbers restart at 0 for each test, so handles do not depend on which tests ran
        // before.
        s_ParamsOwnNames.clear();
    }
    void TearDown() override
    {
        // Restores the earlier function even when the test itself has replaced the installed one,
        // as the name registration test does with null.
        SetShaderPropertyNameFunction(m_PreviousNames);
        if (m_CreatedNames)
            DestroyBuiltinShaderParamNames();
    }

    bool m_CreatedNames = false;
    ShaderPropertyNameFunction m_PreviousNames = nullptr;
};

// Follows one description through sorting, size estimate and writing. The adds come in the order
// vector, matrix, scalar, vector, so both the sort and the kept order of equal records show in the
// locations.
TEST_F(GfxDevice_GpuProgramParameters, TheStreamHoldsSortedListsTexturesBuffersAndTheEndWordExactly)
{
    GpuProgramParameters params;
    AddVectorParameter(params, "_Color", 10, 0, 0, 4, -1, nullptr);
    AddMatrixParameter(params, "_Transform", 11, 0, 0, 4, 4, -1, nullptr);
    AddVectorParameter(params, "_Scale", 12, 1, 0, 1, -1, nullptr);
    AddVectorParameter(params, "_Points", 13, 3, 0, 4, -1, nullptr);
    AddTextureParameter(params, "_MainTex", 5, 6, 2, nullptr);
    AddBufferParameter(params, "_Data", 7, nullptr, 0, 0);
    MakeReady(params);

    // Sorted by rows, then columns, then the matrix flag; equal ones keep
    // their order.
    ASSERT_EQ(params.values.size(), 4u);
    EXPECT_EQ(params.values[0].location, 12);
    EXPECT_EQ(params.values[1].location, 10);
    EXPECT_EQ(params.values[2].location, 13);
    EXPECT_EQ(params.values[3].location, 11);
    EXPECT_EQ(params.scalarCount, 1);
    EXPECT_EQ(params.vectorCount, 2);
    // The sum is 192, an upper bound: the stream written below takes 180 bytes, because a buffer
    // is estimated at 20 bytes and takes 8.
    EXPECT_EQ(params.matrixCount, 1);
    // 8 + 20 + (4 + 3 x 16) + 68 + 4, then 12 + 20 + 8.
    EXPECT_EQ(params.preparedValuesSize, 8 + 20 + 52 + 68 + 4 + 12 + 20 + 8);

    ParamsTestLookup lookup(true);
    lookup.SetValue("_Scale", {0.5f}, 1, MakePropertySourceWord(kPropertySourceMaterial, 0));
    lookup.SetValue("_Color", {1, 2, 3, 4}, 1, MakePropertySourceWord(kPropertySourceMaterial, 1));
    lookup.SetValue("_Points", CountingFloats(20, 8), 2, MakePropertySourceWord(kPropertySourceMaterial, 2));
    lookup.SetValue("_Transform", CountingFloats(100, 16), 1, MakePropertySourceWord(kPropertySourceMaterial, 3));
    lookup.SetTexture("_MainTex", 42, 2, MakePropertySourceWord(kPropertySourceMaterial, 16));
    lookup.SetBuffer("_Data", 0xABCD, MakePropertySourceWord(kPropertySourceMaterial, 0));

    // The stream goes after what the buffer already holds, in one reserve.
    dynamic_array<uint8_t> out(kMemTempAlloc);
    const uint32_t existing = 0x12345678;
    out.resize_uninitialized(4);
    std::memcpy(out.data(), &existing, 4);
    // Starts as true, so the check after the call proves that the writer clears the flag itself
    // when no texture needs a bind per draw.
    bool perDrawTextures = true;
    const size_t textureSection = WritePreparedValues(params, lookup, out, nullptr, perDrawTextures);
    EXPECT_FALSE(perDrawTextures);
    // 196 bytes: the 4 already present and the estimate of 192. A second growth, or a reserve that
    // forgot the existing bytes, would give another capacity.
    EXPECT_EQ(out.capacity(), 4u + (size_t)params.preparedValuesSize) << "reserved once with the estimate";

    std::vector<uint32_t> expected = {existing};
    expected.push_back((1u << 16) | 0);  // _Scale
    AppendFloats(expected, {0.5f});
    expected.push_back((1u << 16) | 1);  // _Color: array size 0 writes one element
    AppendFloats(expected, {1, 2, 3, 4});
    expected.push_back((3u << 16) | 2);  // _Points: two found, the third zero
    AppendFloats(expected, {20, 21, 22, 23, 24, 25, 26, 27});
    AppendZeros(expected, 4);
    expected.push_back((1u << 16) | 3);  // _Transform
    for (float value : CountingFloats(100, 16))
        expected.push_back(FloatBits(value));
    // The terminator cannot be mistaken for a header: a header holds a count of at least 1 in its
    // upper half, while this word has 0 there.
    expected.push_back(0xFFFFu);
    // The offset counts from the start of the buffer, not of the stream: 1 existing word, then 2 +
    // 5 + 13 + 17 words of values and the terminator make 39 words, or 156 bytes.
    EXPECT_EQ(textureSection, expected.size() * 4);
    expected.insert(expected.end(), {1u, 5u, 6u, 42u});  // one binding: unit, sampler, texture
    expected.insert(expected.end(), {0u, 0xABCDu});      // buffer 0 and its value
    expected.push_back(0xFFFFFFFFu);
    EXPECT_EQ(ParamsStreamWords(out), expected);
    EXPECT_LE(out.size(), out.capacity());
}

// Each constant buffer has its own sorted list, its own counts and its own terminator, so a reader
// finds the buffers by counting terminators. A skipped buffer has to leave its terminator behind,
// or later lists would shift by one.
TEST_F(GfxDevice_GpuProgramParameters, ConstantBuffersFollowTheGlobalListAndASkippedOneIsItsTerminator)
{
    GpuProgramParameters params;
    const int first = AddConstantBuffer(params, "PerDraw", 96, 0);
    const int skipped = AddConstantBuffer(params, "Unused", 16, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(skipped, 1);
    AddVectorParameter(params, "_Tint", 0, 0, 0, 4, first, nullptr);
    AddVectorParameter(params, "_Fade", 16, 2, 0, 1, first, nullptr);
    AddVectorParameter(params, "_Never", 0, 0, 0, 4, skipped, nullptr);
    // Skipping affects writing, not preparation: MakeReady still includes this buffer's vector in
    // the estimate.
    params.constantBuffers[skipped].skip = true;
    MakeReady(params);
    EXPECT_EQ(params.constantBuffers[first].scalarCount, 1);
    EXPECT_EQ(params.constantBuffers[first].vectorCount, 1);
    EXPECT_EQ(params.constantBuffers[first].matrixCount, 0);
    // Global list 4; first buffer (4 + 2 x 4) + 20 + 4; skipped 20 + 4; 8.
    EXPECT_EQ(params.preparedValuesSize, 4 + 12 + 20 + 4 + 20 + 4 + 8);

    ParamsTestLookup lookup(true);
    lookup.SetValue("_Tint", {9, 8, 7, 6}, 1, MakePropertySourceWord(kPropertySourceMaterial, 0));
    dynamic_array<uint8_t> out(kMemTempAlloc);
    bool perDrawTextures = false;
    WritePreparedValues(params, lookup, out, nullptr, perDrawTextures);

    std::vector<uint32_t> expected = {0xFFFFu};  // the empty global list
    // Indexes start again at 0 in each list. The scalar takes 0 although it was added second,
    // because one column sorts before four.
    expected.push_back((2u << 16) | 0);          // _Fade: not found, two zeros
    AppendZeros(expected, 2);
    expected.push_back((1u << 16) | 1);  // _Tint
    AppendFloats(expected, {9, 8, 7, 6});
    expected.push_back(0xFFFFu);
    expected.push_back(0xFFFFu);  // the skipped buffer
    expected.push_back(0u);       // no textures: the count 0
    expected.push_back(0xFFFFFFFFu);  // no buffers: straight to the end word
    EXPECT_EQ(ParamsStreamWords(out), expected);
}

// Covers both destinations of a per-object matrix, a constant buffer and the global list, and a
// built-in matrix outside that set, which stays an ordinary value record.
TEST_F(GfxDevice_GpuProgramParameters, PerObjectMatricesAreBoundInsteadOfListed)
{
    GpuProgramParameters params;
    const int buffer = AddConstantBuffer(params, "QuarnPerDraw", 160, 2);
    const int32_t bufferName = params.constantBuffers[buffer].nameID;
    AddMatrixParameter(params, "glstate_matrix_mvp", 0, 0, 0, 4, 4, buffer, nullptr);
    AddValueParameter(params, "quarn_ObjectToWorld", 64, 0, 0, 4, 4, buffer, 3, nullptr);
    AddMatrixParameter(params, "glstate_matrix_modelview0", 7, 0, 0, 4, 4, -1, nullptr);
    AddMatrixParameter(params, "quarn_MatrixV", 8, 0, 0, 4, 4, -1, nullptr);  // a built-in, but not per object
    MakeReady(params);

    EXPECT_TRUE(params.constantBuffers[buffer].values.empty());
    ASSERT_EQ(params.values.size(), 1u);
    // Handle indexes and per-object slots are numbered separately: index 1 here is quarn_MatrixV,
    // while slot 1 of the bindings below belongs to glstate_matrix_modelview0.
    EXPECT_EQ(params.values[0].nameID, (int32_t)(0x80000000u | 1u));

    const BuiltinMatrixBinding& mvp = params.builtinMatrices[0];
    EXPECT_EQ(mvp.location, 0);
    EXPECT_EQ(mvp.rows, 4);
    EXPECT_EQ(mvp.columns, 4);
    // The size sits in the upper half, 160 becoming 0x00A00000, and the name ID in the lower half.
    // With a size other than 0 the word differs from the 0 of the global list even for name ID 0.
    EXPECT_EQ(mvp.constantBufferWord, (uint32_t)bufferName | (160u << 16));
    EXPECT_EQ(mvp.flag, 0);
    EXPECT_EQ(params.builtinMatrices[2].location, 64);
    // The matrix was added with flags 3, that is bit 0 for a matrix and bit 1 set. The binding
    // keeps bit 1 shifted down to 1; the matrix before it was added with flags 1 and keeps 0.
    EXPECT_EQ(params.builtinMatrices[2].flag, 1) << "bit 1 of the flags";
    EXPECT_EQ(params.builtinMatrices[1].location, 7);
    EXPECT_EQ(params.builtinMatrices[1].constantBufferWord, 0u) << "the global list";
    for (int unused : {3, 4, 5})
        EXPECT_EQ(params.builtinMatrices[unused].location, -1) << unused;
}

// Gives each parameter a different origin and checks which ones leave a patch. After sorting, the
// list is _Level, _Own, _Global, _Time, _Missing, _Unnamed and the matrix, at indexes 0 to 6.
TEST_F(GfxDevice_GpuProgramParameters, PatchesRecordWhereRefreshableValuesCameFrom)
{
    GpuProgramParameters params;
    AddVectorParameter(params, "_Own", 0, 0, 0, 4, -1, nullptr);        // material: no patch
    AddVectorParameter(params, "_Global", 1, 0, 0, 4, -1, nullptr);     // global sheet
    AddVectorParameter(params, "_Time", 2, 0, 0, 4, -1, nullptr);       // built-in
    AddVectorParameter(params, "_Missing", 3, 2, 0, 4, -1, nullptr);    // default
    AddVectorParameter(params, "_Unnamed", 4, 0, 0, 4, -1, nullptr);    // name -1
    AddVectorParameter(params, "_Level", 5, 0, 0, 1, -1, nullptr);      // a global scalar
    AddMatrixParameter(params, "quarn_MatrixVP", 6, 0, 0, 4, 4, -1, nullptr);
    AddTextureParameter(params, "_MainTex", 1, 2, 2, nullptr);          // material
    AddTextureParameter(params, "_ShadowTex", 3, 4, 2, nullptr);        // global
    AddTextureParameter(params, "quarn_Lightmap", 5, 6, 2, nullptr);    // built-in
    AddTextureParameter(params, "_Streamed", 7, 8, 2, nullptr);         // default: per draw
    AddBufferParameter(params, "_Bones", 9, nullptr, 0, 0);             // global
    MakeReady(params);

    ParamsTestLookup lookup(true);
    lookup.SetValue("_Own", {1, 1, 1, 1}, 1, MakePropertySourceWord(kPropertySourceMaterial, 0));
    lookup.SetValue("_Global", {2, 2, 2, 2}, 1, MakePropertySourceWord(kPropertySourceGlobal, 48));
    lookup.SetValue("_Time", {3, 3, 3, 3}, 1, MakePropertySourceWord(kPropertySourceBuiltin, 70));
    // One element is answered for an array of two, so the second is filled with zeros. The patch
    // is still expected to cover both.
    lookup.SetValue("_Missing", {0, 0, 0, 0}, 1, MakePropertySourceWord(kPropertySourceDefault, 0));
    // The name itself has a handle; it is the source word that marks the value as unnamed and so
    // keeps it out of the patches.
    lookup.SetValue("_Unnamed", {0, 0, 0, 0}, 1, MakePropertySourceWord(kPropertySourceUnnamed, 0));
    lookup.SetValue("_Level", {7}, 1, MakePropertySourceWord(kPropertySourceGlobal, 3));
    lookup.SetValue("quarn_MatrixVP", CountingFloats(1, 16), 1, MakePropertySourceWord(kPropertySourceBuiltin, 3));
    lookup.SetTexture("_MainTex", 20, 2, MakePropertySourceWord(kPropertySourceMaterial, 0));
    lookup.SetTexture("_ShadowTex", 21, 2, MakePropertySourceWord(kPropertySourceGlobal, 32));
    lookup.SetTexture("quarn_Lightmap", 22, 2, MakePropertySourceWord(kPropertySourceBuiltin, 10));
    lookup.SetBuffer("_Bones", 77, MakePropertySourceWord(kPropertySourceGlobal, 5));

    dynamic_array<uint8_t> out(kMemTempAlloc);
    ParamPatchLists patches;
    bool perDrawTextures = false;
    WritePreparedValues(params, lookup, out, &patches, perDrawTextures);
    EXPECT_TRUE(perDrawTextures) << "a texture from a default is bound per draw";

    // Takes offsets into the whole output buffer, which is how patches store them, and copies the
    // word out of the byte array.
    auto wordAt = [&](uint64_t offset) {
        uint32_t word;
        std::memcpy(&word, out.data() + offset, 4);
        return word;
    };

    const ParamPatchList& scalars = patches.lists[kParamPatchScalar];
    ASSERT_EQ(scalars.patches.size(), 1u);
    EXPECT_EQ(scalars.patches[0].sourceIndex, 3);
    EXPECT_EQ(scalars.patches[0].nameID, ParamsTestNameID("_Level"));
    EXPECT_EQ(wordAt(scalars.patches[0].offset), FloatBits(7));
    EXPECT_EQ(scalars.elementCount, 1u);

    const ParamPatchList& vectors = patches.lists[kParamPatchVector];
    ASSERT_EQ(vectors.patches.size(), 3u) << "global, built-in and default; not material or unnamed";
    EXPECT_EQ(vectors.patches[0].nameID, ParamsTestNameID("_Global"));
    EXPECT_EQ(vectors.patches[0].sourceIndex, 48);
    EXPECT_EQ(wordAt(vectors.patches[0].offset), FloatBits(2));
    // Index 2, because the scalar _Level sorts to 0 and the material's _Own keeps 1 even though it
    // adds no patch.
    EXPECT_EQ(wordAt(vectors.patches[0].offset - 4), (1u << 16) | 2u) << "the offset is past the header";
    EXPECT_EQ(vectors.patches[1].nameID, (int32_t)(0x40000000u | 70u));
    EXPECT_EQ(vectors.patches[1].sourceIndex, 70);
    EXPECT_EQ(vectors.patches[2].nameID, ParamsTestNameID("_Missing"));
    EXPECT_EQ(vectors.patches[2].sourceIndex, -1);
    EXPECT_EQ(vectors.patches[2].count, 2);
    // Elements rather than patches are totalled: 1 for _Global, 1 for _Time and 2 for _Missing.
    EXPECT_EQ(vectors.elementCount, 4u);
    for (const ParamPatch& patch : vectors.patches)
        EXPECT_EQ(patch.value0 + patch.value1, 0);

    const ParamPatchList& matrices = patches.lists[kParamPatchMatrix];
    ASSERT_EQ(matrices.patches.size(), 1u);
    // The last of 16 floats lies 15 x 4 bytes after the first, and counting from 1 makes it 16.
    EXPECT_EQ(wordAt(matrices.patches[0].offset + 60), FloatBits(16));

    const ParamPatchList& textures = patches.lists[kParamPatchTexture];
    ASSERT_EQ(textures.patches.size(), 2u) << "global and built-in";
    EXPECT_EQ(textures.patches[0].nameID, ParamsTestNameID("_ShadowTex"));
    EXPECT_EQ(textures.patches[0].sourceIndex, 32);
    EXPECT_EQ(textures.patches[0].value0, 3);
    EXPECT_EQ(textures.patches[0].value1, 4);
    // A texture patch points at the start of its 12-byte binding, so the texture is the third
    // word, after the unit and the sampler.
    EXPECT_EQ(wordAt(textures.patches[0].offset + 8), 21u);
    EXPECT_EQ(textures.patches[1].nameID, (int32_t)(0xC0000000u | 10u)) << "the built-in's handle";
    EXPECT_EQ(textures.patches[1].sourceIndex, 10);
    EXPECT_EQ(textures.elementCount, 2u);

    const ParamPatchList& buffers = patches.lists[kParamPatchBuffer];
    ASSERT_EQ(buffers.patches.size(), 1u);
    EXPECT_EQ(buffers.patches[0].sourceIndex, 5);
    // A buffer patch points past the index word to the value, the word a refresh has to replace.
    EXPECT_EQ(wordAt(buffers.patches[0].offset), 77u);
    EXPECT_EQ(wordAt(buffers.patches[0].offset - 4), 0u) << "its index";
}

// Contrasts the two writers on the same parameters: a sheet leaves out what it lacks and shortens
// arrays, while the full write gives each value its whole array size.
TEST_F(GfxDevice_GpuProgramParameters, ASheetWritesOnlyWhatItHolds)
{
    GpuProgramParameters params;
    AddVectorParameter(params, "_Points", 0, 3, 0, 4, -1, nullptr);
    AddVectorParameter(params, "_Absent", 1, 0, 0, 4, -1, nullptr);
    AddVectorParameter(params, "_Many", 2, 2, 0, 4, -1, nullptr);
    AddTextureParameter(params, "_MainTex", 0, 0, 2, nullptr);
    AddTextureParameter(params, "_CubeTex", 1, 1, 4, nullptr);
    AddTextureParameter(params, "_AnyTex", 2, 2, 6, nullptr);
    AddBufferParameter(params, "_Absent2", 3, nullptr, 0, 0);
    AddBufferParameter(params, "_Held", 4, nullptr, 0, 0);
    MakeReady(params);

    ParamsTestLookup sheet(false);
    sheet.SetValue("_Points", CountingFloats(1, 8), 2, 0);
    // Four elements for an array of two, the opposite case to _Points, which has two elements for
    // an array of three.
    sheet.SetValue("_Many", CountingFloats(50, 16), 4, 0);
    sheet.SetTexture("_MainTex", 31, 2, 0);
    sheet.SetTexture("_CubeTex", 32, 2, 0);  // a 2D texture on a cube slot
    sheet.SetTexture("_AnyTex", 33, 3, 0);
    sheet.SetBuffer("_Held", 5, 0);

    dynamic_array<uint8_t> out(kMemTempAlloc);
    WriteValuesFromSheet(params, sheet, out);
    std::vector<uint32_t> expected;
    expected.push_back((2u << 16) | 0);  // the sheet's two elements
    AppendFloats(expected, {1, 2, 3, 4, 5, 6, 7, 8});
    // The index stays 2 although _Absent at index 1 was left out. Indexes name the parameter's
    // place in the sorted list, not its place in the stream.
    expected.push_back((2u << 16) | 2);  // at most the array size
    for (float value : CountingFloats(50, 8))
        expected.push_back(FloatBits(value));
    expected.push_back(0xFFFFu);
    // The count is that of the bindings written, 2 out of 3 parameters. It cannot be taken from
    // the parameter list, since the cube slot found no match.
    expected.insert(expected.end(), {2u, 0u, 0u, 31u, 2u, 2u, 33u});
    // The first buffer parameter is missing from the sheet, so the pair begins with index 1. The
    // index word is what lets a reader tell which buffer the value belongs to.
    expected.insert(expected.end(), {1u, 5u});
    expected.push_back(0xFFFFFFFFu);
    EXPECT_EQ(ParamsStreamWords(out), expected);

    // The full lookup writes every value, zero-filled.
    ParamsTestLookup full(true);
    full.SetValue("_Points", CountingFloats(1, 8), 2, 0);
    dynamic_array<uint8_t> all(kMemTempAlloc);
    bool perDrawTextures = false;
    WritePreparedValues(params, full, all, nullptr, perDrawTextures);
    const std::vector<uint32_t> words = ParamsStreamWords(all);
    ASSERT_GE(words.size(), 1u + 12u);
    EXPECT_EQ(words[0], (3u << 16) | 0);
    // Word 0 is the header and words 1 to 8 are the two vectors found, so the zero-filled third
    // vector takes words 9 to 12.
    EXPECT_EQ(words[9], 0u) << "the third element is zero";
    // The next header follows at 1 + 3 x 4 = 13.
    EXPECT_EQ(words[13], (1u << 16) | 1) << "_Absent: one zero element";
}

// One name list is passed through the vector, matrix, texture and buffer adds. Three of the six
// names are built-in, so the list ends up with the other three in the order they were added.
TEST_F(GfxDevice_GpuProgramParameters, NamesAreRegisteredAndOwnOnesListed)
{
    GpuProgramParameters params;
    dynamic_array<int32_t> names(kMemTempAlloc);
    AddVectorParameter(params, "_Color", 0, 0, 0, 4, -1, &names);
    AddVectorParameter(params, "_Time", 1, 0, 0, 4, -1, &names);
    AddMatrixParameter(params, "quarn_MatrixV", 2, 0, 0, 4, 4, -1, &names);
    AddTextureParameter(params, "white", 0, 0, 2, &names);
    AddTextureParameter(params, "_MainTex", 1, 1, 2, &names);
    AddBufferParameter(params, "_Data", 0, &names, 1, 2);
    EXPECT_EQ(params.values[0].nameID, ParamsTestNameID("_Color"));
    EXPECT_EQ(params.textures[0].nameID, (int32_t)0xC0000000u);
    EXPECT_EQ(params.buffers[0].value1, 1);
    EXPECT_EQ(params.buffers[0].value2, 2);
    const std::vector<int32_t> listed(names.begin(), names.end());
    EXPECT_EQ(listed, (std::vector<int32_t>{ParamsTestNameID("_Color"), ParamsTestNameID("_MainTex"),
                                            ParamsTestNameID("_Data")}));

    // Without the shader layer's registry built-ins still get their handles;
    // other names stay unset, and unset names are listed.
    SetShaderPropertyNameFunction(nullptr);
    EXPECT_EQ(GetShaderPropertyNameID("_Time"), (int32_t)(0x40000000u | 70u));
    EXPECT_EQ(GetShaderPropertyNameID("quarn_MatrixV"), (int32_t)(0x80000000u | 1u));
    EXPECT_EQ(GetShaderPropertyNameID("white"), (int32_t)0xC0000000u);
    // The name was registered earlier in this test, but that number lives in the registry
    // function, which is no longer installed.
    EXPECT_EQ(GetShaderPropertyNameID("_Color"), -1);
    EXPECT_EQ(GetShaderPropertyNameID(nullptr), -1);
    names.clear();
    AddVectorParameter(params, "_Other", 3, 0, 0, 4, -1, &names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], -1);
}

// Covers the limits of the header's two 16-bit halves and of the constant buffer index. A refused
// add leaves the list as it was and logs one error.
TEST_F(GfxDevice_GpuProgramParameters, ValuesAHeaderCannotDescribeAreRefused)
{
    GpuProgramParameters params;
    LogCapture log;
    AddVectorParameter(params, "_Negative", 0, -1, 0, 4, -1, nullptr);
    AddMatrixParameter(params, "_Huge", 0, 0x10000, 0, 4, 4, -1, nullptr);
    AddVectorParameter(params, "_NoBuffer", 0, 0, 0, 4, 3, nullptr);
    // -1 is the one negative index with a meaning, the global list; -2 is refused like an index
    // past the end.
    AddValueParameter(params, "_NoBuffer2", 0, 0, 0, 1, 4, -2, 0, nullptr);
    EXPECT_TRUE(params.values.empty());
    EXPECT_EQ(log.Size(), 4u);
    for (LogType type : log.Types())
        EXPECT_EQ(type, LogType_Error);
    EXPECT_TRUE(log.Contains("'_Huge'"));

    // 0xFFFF is the largest count that fits in the upper half of a header, so it is accepted where
    // 0x10000 was not.
    AddVectorParameter(params, "_Largest", 0, 0xFFFF, 0, 4, -1, nullptr);
    EXPECT_EQ(params.values.size(), 1u);
    params.values.resize_initialized(0xFFFF, params.values[0]);
    log.Clear();
    AddVectorParameter(params, "_OneTooMany", 0, 0, 0, 4, -1, nullptr);
    EXPECT_EQ(params.values.size(), 0xFFFFu);
    EXPECT_EQ(log.Size(), 1u);
}

// Offsets are in floats and follow the sorted order, not the order of adding, so MakeReady has to
// run before the locations are computed.
TEST_F(GfxDevice_GpuProgramParameters, ValueLocationsRunThroughEveryListAndTheCacheStartsAsNaN)
{
    GpuProgramParameters params;
    const int buffer = AddConstantBuffer(params, "Block", 64, 0);
    AddVectorParameter(params, "_A", 0, 0, 0, 4, -1, nullptr);       // 4
    AddMatrixParameter(params, "_B", 1, 2, 0, 4, 4, -1, nullptr);    // 32
    AddVectorParameter(params, "_C", 2, 0, 0, 1, -1, nullptr);       // 1
    AddVectorParameter(params, "_D", 0, 3, 0, 2, buffer, nullptr);   // 6
    AddMatrixParameter(params, "_E", 1, 0, 0, 3, 3, buffer, nullptr);  // 9
    MakeReady(params);

    GpuProgramValueCache cache;
    ComputeValueLocations(params, cache);
    // Sorted: _C, _A, _B, then _D, _E.
    EXPECT_EQ(std::vector<uint32_t>(cache.offsets.begin(), cache.offsets.end()),
              (std::vector<uint32_t>{0, 1, 5, 37, 43}));
    // The last offset plus its size gives the total: 43 + 3 x 3 = 52.
    ASSERT_EQ(cache.values.size(), 52u);
    for (uint32_t value : cache.values)
        EXPECT_EQ(value, 0x7FC00000u);
}

// Uses the offset returned by the writer to find the texture section, which is the contract
// between the two functions. The second texture is not set, so the lookup's default has to reach
// the device as well.
TEST_F(GfxDevice_GpuProgramParameters, TextureBindingsOfAStreamGoToTheDevice)
{
    GpuProgramParameters params;
    AddTextureParameter(params, "_MainTex", 0, 1, 2, nullptr);
    AddTextureParameter(params, "_Detail", 2, 3, 2, nullptr);
    MakeReady(params);
    ParamsTestLookup lookup(true);
    lookup.SetTexture("_MainTex", 11, 2, 0);

    dynamic_array<uint8_t> out(kMemTempAlloc);
    bool perDrawTextures = false;
    const size_t textures = WritePreparedValues(params, lookup, out, nullptr, perDrawTextures);

    ParamsTestDevice device;
    ApplyTextureBindings(out.data() + textures, device, kShaderStageFragment);
    EXPECT_EQ(device.bindCalls, 1);
    EXPECT_EQ(device.lastStage, kShaderStageFragment);
    ASSERT_EQ(device.bound.size(), 2u);
    EXPECT_EQ(device.bound[0].unit, 0);
    EXPECT_EQ(device.bound[0].flags, 1u);
    EXPECT_EQ(device.bound[0].textureId, 11u);
    EXPECT_EQ(device.bound[1].textureId, 99u) << "the lookup's default";

    GpuProgramParameters none;
    MakeReady(none);
    dynamic_array<uint8_t> empty(kMemTempAlloc);
    const size_t noTextures = WritePreparedValues(none, lookup, empty, nullptr, perDrawTextures);
    // Even a stream without parameters has a count word to point at, after the terminator of its
    // empty global list.
    ApplyTextureBindings(empty.data() + noTextures, device, kShaderStageVertex);
    EXPECT_EQ(device.bindCalls, 1) << "a count of 0 binds nothing";
}
