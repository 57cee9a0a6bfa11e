/*
 * Exercises the property sheet and the pass context that owns one, through their public calls and
 * raw reads of the stored bytes. Most tests fill a sheet, then compare section boundaries, value
 * offsets, stored values, hashes or captured log text with numbers worked out by hand. Offsets
 * count bytes in the value buffer, while indices count properties in section order, so the two
 * must not be mixed. The colour tests depend on the active colour space, which they set for a
 * scope, and the context test needs to start with no global context and destroys the one it
 * creates.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using shadertest::Name;
using shadertest::ScopedColorSpace;
using shadertest::StoredFloat;
using shadertest::StoredVector;

namespace
{
// Returns name indices in stored order, which is section by section and not the order of the
// setter calls.
std::vector<int32_t> SheetNames(const ShaderPropertySheet& sheet)
{
    std::vector<int32_t> names;
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        names.push_back(sheet.GetNames()[i].index);
    return names;
}

// Returns the start of each type's section followed by the property count, so section t spans
// bounds[t] to bounds[t + 1] and an empty section repeats its neighbour's number.
std::vector<int> SheetBoundaries(const ShaderPropertySheet& sheet)
{
    std::vector<int> bounds;
    for (int t = 0; t < kShaderPropTypeCount; ++t)
        bounds.push_back(sheet.GetSectionBegin(static_cast<ShaderPropertyType>(t)));
    bounds.push_back(sheet.GetPropertyCount());
    return bounds;
}

// A sheet with every kind of property (a colour, an array, a texture).
void FillMixedSheet(ShaderPropertySheet& sheet)
{
    // The order of these calls fixes the value offsets: 0 for _Glossiness, 4 for _Color, 20 for
    // the matrix, 84 for the weights, 96 for the 28-byte texture entry and 124 for _Cutoff, 128
    // bytes in total. The array sits in the float section, so the stored name order is
    // _Glossiness, _Weights, _Cutoff, _Color, _CustomMatrix, _MainTex.
    sheet.SetFloat(Name("_Glossiness"), 0.25f);
    sheet.SetVector(Name("_Color"), Vector4f(0.5f, 0.25f, 1.0f, 0.5f), kPropertySetColor);
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = 1.0f + (float)i;
    sheet.SetMatrix(Name("_CustomMatrix"), matrix);
    const float weights[3] = {1.0f, 2.0f, 3.0f};
    sheet.SetArray(Name("_Weights"), kShaderPropFloat, weights, sizeof(float), 3);
    // SetTextureId creates just the texture entry and no _ST, _TexelSize or _HDR vectors, which
    // keeps the sheet at six properties with _Color as its sole vector.
    sheet.SetTextureId(Name("_MainTex"), 42, kTexDim2D);
    sheet.SetFloat(Name("_Cutoff"), 0.5f);
}
}

TEST(Shaders_ShaderPropertySheet, SectionsKeepTypeOrderAndOffsetsFollowInsertion)
{
    ShaderPropertySheet sheet(kMemShader);
    const FastPropertyName a = Name("a"), v = Name("v"), b = Name("b");
    sheet.SetFloat(a, 1.0f);
    sheet.SetVector(v, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    sheet.SetFloat(b, 2.0f);

    EXPECT_EQ(SheetNames(sheet), (std::vector<int32_t>{a.index, b.index, v.index}));
    // Two floats fill [0, 2), the vector fills [2, 3), and the three remaining sections are empty
    // at 3.
    EXPECT_EQ(SheetBoundaries(sheet), (std::vector<int>{0, 2, 3, 3, 3, 3}));
    // Adding b after v moves v from index 1 to index 2 but leaves its bytes alone: a takes 0 to 3,
    // v takes 4 to 19 and b is appended at 20. Code that caches an index must expect this shift,
    // whereas an offset stays put.
    EXPECT_EQ(sheet.FindValueOffset(a, kShaderPropFloat), 0);
    EXPECT_EQ(sheet.FindValueOffset(v, kShaderPropVector), 4);
    EXPECT_EQ(sheet.FindValueOffset(b, kShaderPropFloat), 20);
    EXPECT_EQ(sheet.FindPropertyIndex(v, kShaderPropVector), 2);
    EXPECT_EQ(sheet.FindPropertyIndex(v, kShaderPropFloat), -1);
    EXPECT_EQ(sheet.GetValueSize(), 24u) << "the value buffer is sized exactly";

    // Setting again overwrites in place.
    sheet.SetFloat(a, 7.0f);
    EXPECT_EQ(sheet.GetPropertyCount(), 3);
    EXPECT_EQ(StoredFloat(sheet, 0), 7.0f);
    EXPECT_TRUE(sheet.HasProperty(v));
    EXPECT_FALSE(sheet.HasProperty(Name("absent")));

    // The same name may live in two sections.
    sheet.SetVector(a, Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
    EXPECT_EQ(sheet.FindValueOffset(a, kShaderPropFloat), 0);
    // The vector called a is a separate property, appended behind the 24 bytes already in use.
    EXPECT_EQ(sheet.FindValueOffset(a, kShaderPropVector), 24);
}

TEST(Shaders_ShaderPropertySheet, ColourMarkedValuesAreStoredLinearInLinearSpaceOnly)
{
    // A value as passed in, the value expected in storage in linear space, and the value expected
    // from the getter in linear space.
    struct Case
    {
        float gamma;
        float linear;
        float readBack;
    };
    // Between 0 and 1 the numbers follow the sRGB curve: 0.5 gives 0.214041, and 0.04 lies on the
    // straight part, 0.04 / 12.92 = 0.003096. Above 1 a plain power applies, 2^2.2 = 4.594794. A
    // negative input uses the straight part too, -0.5 / 12.92 = -0.0387, but reads back as 0,
    // which is why readBack needs its own column.
    const Case cases[] = {
        {0.5f, 0.214041f, 0.5f},   {2.0f, 4.594794f, 2.0f}, {1.0f, 1.0f, 1.0f},
        {0.04f, 0.003096f, 0.04f}, {0.0f, 0.0f, 0.0f},      {-0.5f, -0.038700f, 0.0f},
    };
    // Space 1 is the linear one, the one space in which marked values are converted.
    for (int space : {0, 1})
    {
        ScopedColorSpace colorSpace(space);
        for (const Case& c : cases)
        {
            // A new sheet for each case makes sure no mark from an earlier set is present, since
            // marks persist on a property.
            ShaderPropertySheet sheet(kMemMaterial);
            const FastPropertyName color = Name("_Tint");
            const FastPropertyName plain = Name("_Amount");
            sheet.SetFloat(color, c.gamma, kPropertySetColor);
            sheet.SetFloat(plain, c.gamma);
            const float expected = space == 1 ? c.linear : c.gamma;
            EXPECT_NEAR(StoredFloat(sheet, sheet.FindValueOffset(color, kShaderPropFloat)), expected, 1e-6f)
                << "space " << space << " value " << c.gamma;
            // Exact equality is wanted here because an unmarked value is stored bit for bit, while
            // converted values need a tolerance.
            EXPECT_EQ(StoredFloat(sheet, sheet.FindValueOffset(plain, kShaderPropFloat)), c.gamma)
                << "no colour mark, no conversion";
            // The getter takes a property index, not an offset, and undoes the conversion. The
            // wider tolerance allows for rounding in both directions.
            EXPECT_NEAR(sheet.GetFloatAt(sheet.FindPropertyIndex(color, kShaderPropFloat)),
                        space == 1 ? c.readBack : c.gamma, 1e-5f)
                << "space " << space << " value " << c.gamma;

            // The same name now also gets an entry in the vector section, with a descriptor and
            // mark separate from those of the float.
            sheet.SetVector(color, Vector4f(c.gamma, c.gamma, c.gamma, c.gamma), kPropertySetColor);
            const Vector4f stored = StoredVector(sheet, color);
            EXPECT_NEAR(stored.x, expected, 1e-6f);
            EXPECT_NEAR(stored.z, expected, 1e-6f);
            EXPECT_EQ(stored.w, c.gamma) << "w is never converted";
        }
    }
}

// The mark lives in the property's descriptor, so the first set decides how later sets without the
// flag are treated.
TEST(Shaders_ShaderPropertySheet, AColourMarkStaysAndConvertsEverySet)
{
    ScopedColorSpace linear(1);
    ShaderPropertySheet sheet(kMemMaterial);
    const FastPropertyName color = Name("_Color");
    sheet.SetVector(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kPropertySetColor);
    sheet.SetVector(color, Vector4f(0.5f, 1.0f, 2.0f, 0.25f));  // no flag this time
    const Vector4f stored = StoredVector(sheet, color);
    EXPECT_NEAR(stored.x, 0.214041f, 1e-6f);
    EXPECT_EQ(stored.y, 1.0f);
    EXPECT_NEAR(stored.z, 4.594794f, 1e-6f);
    EXPECT_EQ(stored.w, 0.25f);
    // Reading back reverses the conversion for x and z and returns w untouched, matching what the
    // whole-vector set did.
    const Vector4f back = sheet.GetVectorAt(sheet.FindPropertyIndex(color, kShaderPropVector));
    EXPECT_NEAR(back.x, 0.5f, 1e-5f);
    EXPECT_NEAR(back.z, 2.0f, 1e-5f);
    EXPECT_EQ(back.w, 0.25f);

    // One component of a colour, including w, converts as a channel; an
    // absent property starts from the converted default.
    sheet.SetVectorComponent(color, 3, Vector4f(), kPropertySetNone, 0.5f);
    EXPECT_NEAR(StoredVector(sheet, color).w, 0.214041f, 1e-6f);
    const FastPropertyName fresh = Name("_FreshColor");
    // The default (0.5, 0.5, 0.5, 0.5) is converted as a whole vector to 0.214041 in x, y and z
    // with w kept at 0.5. Then y alone is replaced by the converted 2.0, which is 4.594794.
    sheet.SetVectorComponent(fresh, 1, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kPropertySetColor, 2.0f);
    const Vector4f freshValue = StoredVector(sheet, fresh);
    EXPECT_NEAR(freshValue.x, 0.214041f, 1e-6f);
    EXPECT_NEAR(freshValue.y, 4.594794f, 1e-6f);
    EXPECT_EQ(freshValue.w, 0.5f);

    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.m_Data[1] = 0.5f;
    sheet.SetMatrix(Name("_Mat"), matrix, kPropertySetColor);
    const int index = sheet.FindPropertyIndex(Name("_Mat"), kShaderPropMatrix);
    EXPECT_EQ(sheet.GetDescriptors()[index] & kPropertyColorMark, 0u) << "a matrix is never a colour";
}

TEST(Shaders_ShaderPropertySheet, ArraysCapAtTheirFirstSize)
{
    ShaderPropertySheet sheet(kMemShader);
    const FastPropertyName name = Name("_Lights");
    // Each element carries its own index in x, so a check on one element shows which source
    // element landed there.
    std::vector<Vector4f> source(2000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = Vector4f((float)i, 0.0f, 0.0f, 0.0f);

    {
        LogCapture log;
        const int index = sheet.SetArray(name, kShaderPropVector, source.data(), sizeof(Vector4f), 2000);
        ASSERT_EQ(index, 0);
        // Comparing the full message list also proves that exactly one message was logged. The
        // 2000 requested elements are cut to 1023, or 16368 bytes.
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{"Property (_Lights) exceeds maximum allowed array size (2000). Cap to (1023)."});
        EXPECT_EQ(log.Types()[0], LogType_Warning);
        EXPECT_EQ(ShaderPropertySheet::GetArrayCount(sheet.GetDescriptors()[index]), 1023);
        EXPECT_EQ(sheet.GetValueSize(), 1023u * 16);
    }
    {
        // A different y tells the second write apart from the first.
        for (Vector4f& v : source)
            v.y = 5.0f;
        LogCapture log;
        // The limit is now the stored count, not the general maximum, so 1500 is cut to 1023 with
        // a different message. Element 1022 holding y = 5 shows that the capped write still
        // reaches the last slot.
        EXPECT_EQ(sheet.SetArray(name, kShaderPropVector, source.data(), sizeof(Vector4f), 1500), 0);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Property (_Lights) exceeds previous array size (1500 vs "
                                                           "1023). Cap to previous size."});
        EXPECT_EQ(sheet.GetValueSize(), 1023u * 16) << "a later set never grows the array";
        const Vector4f* values = reinterpret_cast<const Vector4f*>(sheet.GetValueData());
        EXPECT_EQ(values[1022], Vector4f(1022.0f, 5.0f, 0.0f, 0.0f));
    }
    {
        LogCapture log;
        // Writing two elements clears 0 and 1 and leaves element 2 with its earlier value. The
        // stored count stays 1023, and being shorter than the array is not worth a log message.
        EXPECT_EQ(sheet.SetArray(name, kShaderPropVector, nullptr, sizeof(Vector4f), 2), 0);
        EXPECT_EQ(log.Size(), 0u);
        const Vector4f* values = reinterpret_cast<const Vector4f*>(sheet.GetValueData());
        EXPECT_EQ(values[1], Vector4f()) << "null source writes zeros";
        EXPECT_EQ(values[2], Vector4f(2.0f, 5.0f, 0.0f, 0.0f)) << "a shorter write leaves the rest";
    }
    EXPECT_EQ(sheet.SetArray(name, kShaderPropVector, source.data(), sizeof(Vector4f), 0), -1);
    EXPECT_EQ(sheet.SetArray(Name("_Other"), kShaderPropTexture, source.data(), 4, 1), -1);
    EXPECT_EQ(sheet.GetPropertyCount(), 1) << "count 0 and bad types change nothing";
}

TEST(Shaders_ShaderPropertySheet, ValuesNeverStartBeyondTheOffsetLimit)
{
    ShaderPropertySheet sheet(kMemShader);
    std::vector<Matrix4x4f> matrices(kMaxPropertyArraySize);
    const size_t arrayBytes = sizeof(Matrix4x4f) * kMaxPropertyArraySize;
    // Rounds up: array i starts at i * arrayBytes, and this is the number of such starts below the
    // limit. The last array may run past the limit, since the rule concerns where a value starts,
    // not where it ends.
    const int fitting = static_cast<int>((kPropertyValueLimit + arrayBytes - 1) / arrayBytes);  // the last starts below
    for (int i = 0; i < fitting; ++i)
    {
        const std::string text = "_Bones" + std::to_string(i);
        ASSERT_GE(sheet.SetArray(Name(text.c_str()), kShaderPropMatrix, matrices.data(), sizeof(Matrix4x4f),
                                 kMaxPropertyArraySize),
                  0)
            << text;
    }
    const int count = sheet.GetPropertyCount();
    // Capturing begins after the filling loop, so the counts below cover just the three refused
    // additions.
    LogCapture log;
    EXPECT_EQ(sheet.SetArray(Name("_BonesTooFar"), kShaderPropMatrix, matrices.data(), sizeof(Matrix4x4f), 4), -1);
    sheet.SetFloat(Name("_TooFar"), 1.0f);
    sheet.SetTexture(Name("_TexTooFar"), nullptr);
    EXPECT_EQ(sheet.GetPropertyCount(), count) << "nothing is added";
    // One message per refused call. The texture setter stops when its entry cannot be added and
    // does not go on to try its auxiliary vectors, which would have logged more.
    EXPECT_EQ(log.Count("cannot be added"), 3);
    EXPECT_EQ(log.Types()[0], LogType_Error);
    EXPECT_NE(log.Messages()[0].find("_BonesTooFar"), std::string::npos);

    // Starting from -1 lets the first offset, 0, pass. Index order equals insertion order here
    // because every property is a matrix; with several sections the offsets need not rise from one
    // index to the next.
    int previous = -1;
    for (int i = 0; i < count; ++i)
    {
        const int offset = ShaderPropertySheet::GetOffset(sheet.GetDescriptors()[i]);
        EXPECT_GT(offset, previous) << "offsets never wrap";
        previous = offset;
    }
}

TEST(Shaders_ShaderPropertySheet, HashFollowsNamesDescriptorsAndValuesInOrder)
{
    ShaderPropertySheet empty(kMemShader);
    EXPECT_EQ(empty.ComputeHash(), 0u);
    EXPECT_EQ(empty.GetLayoutHash(), 0u);

    ShaderPropertySheet first(kMemShader), same(kMemShader), reordered(kMemShader);
    for (ShaderPropertySheet* sheet : {&first, &same})
    {
        sheet->SetFloat(Name("_X"), 1.0f);
        sheet->SetFloat(Name("_Y"), 2.0f);
    }
    // Same names and values, but swapping the calls swaps the stored order, and the hash is
    // sensitive to that.
    reordered.SetFloat(Name("_Y"), 2.0f);
    reordered.SetFloat(Name("_X"), 1.0f);
    const uint32_t hash = first.ComputeHash();
    EXPECT_EQ(first.GetHash(), hash);
    EXPECT_EQ(same.ComputeHash(), hash);
    EXPECT_NE(reordered.ComputeHash(), hash);

    // Three chained passes, each seeded with the previous result: two 4-byte names, two 4-byte
    // descriptors, then two 4-byte floats. The result after the descriptors is the layout hash,
    // and the values enter in the last pass.
    const uint32_t names = MurmurHash2A(first.GetNames(), 8, 0x9747B28Cu);
    const uint32_t layout = MurmurHash2A(first.GetDescriptors(), 8, names);
    EXPECT_EQ(first.GetLayoutHash(), layout);
    EXPECT_EQ(hash, MurmurHash2A(first.GetValueData(), 8, layout));

    same.SetFloat(Name("_Y"), 3.0f);
    // GetHash returns what the last ComputeHash stored, so callers must recompute after changing
    // values before they compare sheets by it.
    EXPECT_EQ(same.GetHash(), hash) << "setters do not update the hash";
    EXPECT_NE(same.ComputeHash(), hash);
    EXPECT_EQ(same.GetLayoutHash(), layout) << "the layout did not change";
}

TEST(Shaders_ShaderPropertySheet, FlatFormRoundTripsAndBorrowsItsBlock)
{
    ShaderPropertySheet source(kMemMaterial);
    FillMixedSheet(source);
    // Setters leave the stored hash alone, so it is computed before the block is written to give
    // the comparison below a current value.
    source.ComputeHash();
    const size_t n = static_cast<size_t>(source.GetPropertyCount());
    // The fixed 32 bytes are six boundary words and two hash words, and each property adds a
    // 4-byte name and a 4-byte descriptor. For the mixed sheet this is 32 + 48 + 128 = 208.
    ASSERT_EQ(source.GetFlatSize(), 32 + 8 * n + source.GetValueSize());

    // Words rather than bytes give the block the alignment that ReadFlat insists on. The size is
    // rounded up to whole words.
    std::vector<uint32_t> block((source.GetFlatSize() + 3) / 4);
    source.WriteFlat(block.data());
    const std::vector<uint32_t> written = block;

    ShaderPropertySheet copy(kMemShader);
    // Reading must replace earlier content, so this property may not show up in the comparisons
    // that follow.
    copy.SetFloat(Name("_Leftover"), 1.0f);
    ASSERT_TRUE(copy.ReadFlat(block.data(), source.GetFlatSize()));
    // The sheet now points into the block, so the block has to outlive it or stay valid until the
    // sheet takes its own storage.
    EXPECT_FALSE(copy.OwnsStorage());
    EXPECT_EQ(SheetBoundaries(copy), SheetBoundaries(source));
    EXPECT_EQ(SheetNames(copy), SheetNames(source));
    EXPECT_EQ(0, std::memcmp(copy.GetDescriptors(), source.GetDescriptors(), 4 * n));
    ASSERT_EQ(copy.GetValueSize(), source.GetValueSize());
    EXPECT_EQ(0, std::memcmp(copy.GetValueData(), source.GetValueData(), source.GetValueSize()));
    EXPECT_EQ(copy.GetHash(), source.GetHash());
    EXPECT_EQ(copy.GetLayoutHash(), source.GetLayoutHash());
    // Values follow the 24-byte boundary table and the two 4-byte arrays, at byte 72 for six
    // properties.
    EXPECT_EQ(copy.GetValueData(), reinterpret_cast<const uint8_t*>(block.data()) + 24 + 8 * n) << "read in place";
    EXPECT_EQ(shadertest::TextureEntry(copy, Name("_MainTex")).textureId, 42u);

    // Writing to a borrowing sheet works on copies: the block stays as written.
    ShaderPropertySheet written2(kMemShader);
    ASSERT_TRUE(written2.ReadFlat(block.data(), source.GetFlatSize()));
    written2.SetFloat(Name("_Glossiness"), 0.75f);
    EXPECT_TRUE(written2.OwnsStorage());
    EXPECT_EQ(written2.GetFloatAt(written2.FindPropertyIndex(Name("_Glossiness"), kShaderPropFloat)), 0.75f);
    EXPECT_EQ(block, written);

    copy.Clear(false);
    EXPECT_EQ(copy.GetPropertyCount(), 0);
    EXPECT_EQ(block, written) << "clearing a borrowing sheet frees and changes nothing";
}

TEST(Shaders_ShaderPropertySheet, ReadFlatRefusesBlocksThatDoNotHoldTogether)
{
    ShaderPropertySheet source(kMemMaterial);
    FillMixedSheet(source);
    const size_t size = source.GetFlatSize();
    std::vector<uint32_t> good((size + 3) / 4);
    source.WriteFlat(good.data());
    const int n = source.GetPropertyCount();

    // One damaged word, or a wrong size. When size differs from the real one, the block is left
    // intact and wordIndex and value are ignored.
    struct Case
    {
        const char* what;
        size_t wordIndex;
        uint32_t value;
        size_t size;
    };
    // Words 0 to 5 are the boundaries, the last being the property count. Names start at word 6
    // and descriptors at 6 + n. Descriptor 0 is given offset 0xFFFF0, far past the 128 value
    // bytes. Descriptor 3 is _Color, which keeps its offset 4 but claims 1023 elements, 16368
    // bytes.
    const Case cases[] = {
        {"shorter than header and hashes", 0, 0, 31},
        {"first boundary not 0", 0, 1, size},
        {"boundaries decreasing", 2, 0, size},
        {"more properties than bytes", 5, 100000, size},
        {"value beyond the block", 6 + (size_t)n, 0x000FFFF0u, size},
        {"array beyond the block", 6 + (size_t)n + 3, (1023u << 20) | 4u, size},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> bad = good;
        if (c.size == size)
            bad[c.wordIndex] = c.value;
        ShaderPropertySheet sheet(kMemShader);
        // A refused read must also drop what the sheet held before, so callers see an empty sheet
        // and not stale properties.
        sheet.SetFloat(Name("_Before"), 1.0f);
        EXPECT_FALSE(sheet.ReadFlat(bad.data(), c.size)) << c.what;
        EXPECT_EQ(sheet.GetPropertyCount(), 0) << c.what;
    }
    ShaderPropertySheet sheet(kMemShader);
    EXPECT_TRUE(sheet.ReadFlat(good.data(), size));
    // The address is moved by one byte and the size reduced to match, so the read stays inside the
    // buffer and alignment is the reason for refusal.
    EXPECT_FALSE(sheet.ReadFlat(reinterpret_cast<const uint8_t*>(good.data()) + 1, size - 1)) << "misaligned";
}

TEST(Shaders_ShaderPropertySheet, CopiesAndClearsKeepOrDropMemory)
{
    ShaderPropertySheet source(kMemMaterial);
    FillMixedSheet(source);
    source.SetCommandBufferFlag(0);
    source.ComputeHash();

    // The copy takes its memory label from the first argument, not from the source, which uses
    // kMemMaterial.
    ShaderPropertySheet copy(kMemShader, source);
    EXPECT_EQ(copy.GetMemoryLabel(), kMemShader);
    EXPECT_EQ(SheetNames(copy), SheetNames(source));
    EXPECT_EQ(copy.GetHash(), source.GetHash());
    EXPECT_EQ(copy.GetCommandBufferFlag(), 0);
    EXPECT_FALSE(copy.HasDynamicData(nullptr));

    ShaderPropertySheet target(kMemMaterial);
    target.SetFloat(Name("_Gone"), 1.0f);
    target.CopyFrom(source);
    EXPECT_EQ(SheetBoundaries(target), SheetBoundaries(source));
    EXPECT_FALSE(target.HasProperty(Name("_Gone")));

    // Rebuilding into kept memory allocates nothing.
    target.Clear(true);
    EXPECT_EQ(target.GetPropertyCount(), 0);
    EXPECT_EQ(target.GetHash(), 0u);
    // Names are resolved before the counter is read, so any allocation made while resolving them
    // is not counted.
    const FastPropertyName gloss = Name("_Glossiness"), color = Name("_Color"), cutoff = Name("_Cutoff");
    const uint64_t before = GetThreadAllocationCount();
    // These three values need 24 bytes, well within the 128 bytes left from the copied sheet.
    target.SetFloat(gloss, 0.25f);
    target.SetVector(color, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    target.SetFloat(cutoff, 0.5f);
    EXPECT_EQ(GetThreadAllocationCount(), before);

    target.Clear(false);
    EXPECT_EQ(target.GetValueSize(), 0u);
    EXPECT_EQ(target.GetNames(), nullptr);
}

TEST(Shaders_ShaderPropertySheet, CopyVectorFromCarriesTheMarks)
{
    // Linear space makes the stored 0.214041 differ from the 0.5 passed in, so converting a second
    // time during the copy would be noticed.
    ScopedColorSpace linear(1);
    ShaderPropertySheet source(kMemMaterial);
    source.SetVector(Name("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 1.0f), kPropertySetColor);
    ShaderPropertySheet target(kMemMaterial);
    // The index is the absolute property index in the source sheet, not one counted from its
    // vector section.
    target.CopyVectorFrom(source, source.FindPropertyIndex(Name("_Color"), kShaderPropVector));
    const int index = target.FindPropertyIndex(Name("_Color"), kShaderPropVector);
    ASSERT_GE(index, 0);
    EXPECT_NE(target.GetDescriptors()[index] & kPropertyColorMark, 0u);
    EXPECT_EQ(StoredVector(target, Name("_Color")), StoredVector(source, Name("_Color"))) << "the stored value as is";
    target.CopyVectorFrom(source, 7);
    EXPECT_EQ(target.GetPropertyCount(), 1) << "an index outside the vectors copies nothing";
}

TEST(Shaders_ShaderPassContext, GlobalContextStartsWithStencilOnAndJobsOff)
{
    ASSERT_EQ(GetGlobalShaderPassContext(), nullptr);
    ShaderPassContext::CreateGlobal();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->contextWord, 0);
    EXPECT_TRUE(context->keywords.IsEmpty());
    EXPECT_EQ(context->properties.GetPropertyCount(), 0);
    EXPECT_EQ(context->properties.GetMemoryLabel(), kMemShader);
    EXPECT_EQ(context->bindStencilState, 1);
    EXPECT_EQ(context->jobifiedRendering, 0);

    ShaderPassContext copy(kMemShader);
    // Each member is moved away from its starting value first, so the copy cannot pass by matching
    // defaults.
    context->keywords.Enable(kKeywordFogExp);
    context->properties.SetFloat(Name("_GlobalFloat"), 3.0f);
    context->jobifiedRendering = 1;
    context->contextWord = 7;
    copy.CopyFrom(*context);
    EXPECT_EQ(copy.keywords, context->keywords);
    EXPECT_EQ(copy.contextWord, 7);
    EXPECT_EQ(copy.jobifiedRendering, 1);
    EXPECT_TRUE(copy.properties.HasProperty(Name("_GlobalFloat")));

    ShaderPassContext::DestroyGlobal();
    EXPECT_EQ(GetGlobalShaderPassContext(), nullptr);
}
