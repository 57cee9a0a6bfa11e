/*
 * Exercises how a property sheet stores a texture: a texture entry plus up to three companion
 * vectors named after it with _ST, _TexelSize and _HDR. The entry holds the position of each
 * vector within the vector section, or -1 while none is linked, and the tests follow those links
 * through binding, unbinding, inserts, copies and hand-made entries. Each test builds its own
 * sheets, writes through the sheet's setters and reads the result back by name. Expected values
 * are written out, so a change in the decode, snapping or size rules shows up as a wrong number.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using shadertest::Name;
using shadertest::ScopedColorSpace;
using shadertest::StoredVector;
using shadertest::TestTexture;
using shadertest::TextureEntry;

namespace
{
// True only for a vector that carries the auxiliary mark and lacks the colour mark. A missing name
// gives a negative index, which has to be ruled out before the descriptor array is read, so an
// absent vector counts as not auxiliary.
bool IsAuxiliary(const ShaderPropertySheet& sheet, const char* name)
{
    const int index = sheet.FindPropertyIndex(Name(name), kShaderPropVector);
    return index >= 0 && (sheet.GetDescriptors()[index] & kPropertyAuxiliaryMark) != 0 &&
           (sheet.GetDescriptors()[index] & kPropertyColorMark) == 0;
}

const float kUnitScale[2] = {1.0f, 1.0f};
const float kNoOffset[2] = {0.0f, 0.0f};
}

// Starts from nothing, so every position is predictable: one texture entry and three vectors make
// four properties, and the vectors take positions 0, 1 and 2 in their section.
TEST(Shaders_TextureProperties, SetTextureOnAnEmptySheetAddsTheEntryAndThreeVectors)
{
    ShaderPropertySheet sheet(kMemMaterial);
    TestTexture texture(17, 64, 32);
    sheet.SetTexture(Name("_MainTex"), &texture);

    EXPECT_EQ(sheet.GetSectionEnd(kShaderPropTexture) - sheet.GetSectionBegin(kShaderPropTexture), 1);
    EXPECT_EQ(sheet.GetSectionEnd(kShaderPropVector) - sheet.GetSectionBegin(kShaderPropVector), 3);
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    const ShaderTextureEntry& entry = TextureEntry(sheet, Name("_MainTex"));
    EXPECT_EQ(entry.textureId, 17u);
    EXPECT_EQ(entry.dimension, kTexDim2D);
    // Without a declared description, an entry accepts every dimension and has no default texture
    // name, which is what index -1 stands for here.
    EXPECT_EQ(entry.acceptedDimension, kTexDimMatchAll);
    EXPECT_EQ(entry.defaultName.index, -1);
    EXPECT_EQ(entry.scaleOffsetIndex, 0);
    EXPECT_EQ(entry.texelSizeIndex, 1);
    EXPECT_EQ(entry.hdrIndex, 2);

    EXPECT_EQ(StoredVector(sheet, Name("_MainTex_ST")), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    // Texel size holds the reciprocals first and the sizes after them, so a 64 by 32 texture gives
    // 1/64, 1/32, 64, 32.
    EXPECT_EQ(StoredVector(sheet, Name("_MainTex_TexelSize")), Vector4f(1.0f / 64, 1.0f / 32, 64.0f, 32.0f));
    EXPECT_EQ(StoredVector(sheet, Name("_MainTex_HDR")), Vector4f(1.0f, 0.01f, 0.0f, 0.0f));
    for (const char* name : {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR"})
        EXPECT_TRUE(IsAuxiliary(sheet, name)) << name;

    // Null unbinds and resets the size, keeping the tiling.
    const float scale[2] = {2.0f, 3.0f};
    // The tiling is moved off its default of 1, 1 first; otherwise the check after unbinding could
    // not tell a kept tiling from a reset one.
    sheet.SetTextureScaleOffset(Name("_MainTex"), scale, kNoOffset);
    sheet.SetTexture(Name("_MainTex"), nullptr);
    EXPECT_EQ(TextureEntry(sheet, Name("_MainTex")).textureId, 0u);
    EXPECT_EQ(TextureEntry(sheet, Name("_MainTex")).dimension, 0);
    EXPECT_EQ(StoredVector(sheet, Name("_MainTex_TexelSize")), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(StoredVector(sheet, Name("_MainTex_ST")), Vector4f(2.0f, 3.0f, 0.0f, 0.0f));
    // Unbinding leaves the entry and its vectors in place, so the count stays at four.
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
}

// Snapping works on a pair, not on single numbers: scale becomes exactly 1, 1 only when both parts
// are within a millionth of 1, and offset becomes 0, 0 only when both are within a millionth of 0.
// The two pairs are judged apart from each other.
TEST(Shaders_TextureProperties, ScaleAndOffsetWithinAMillionthSnap)
{
    struct Case
    {
        float sx, sy, ox, oy;
        Vector4f stored;
    };
    // In the second row 1.0000005 is close enough to 1, but its partner is 2, so both are stored
    // untouched. The third row shows the independence: its scale snaps, while the offset 0.5,
    // -0.0000009 is kept whole. The last row differs by 0.00001, ten times the limit, and stays as
    // given.
    const Case cases[] = {
        {1.0000005f, 1.0f, 0.0000004f, 0.0f, Vector4f(1.0f, 1.0f, 0.0f, 0.0f)},
        {1.0000005f, 2.0f, 0.0f, 0.0f, Vector4f(1.0000005f, 2.0f, 0.0f, 0.0f)},
        {0.9999995f, 0.9999995f, 0.5f, -0.0000009f, Vector4f(1.0f, 1.0f, 0.5f, -0.0000009f)},
        {1.0f, 1.0f, 0.0000009f, -0.0000009f, Vector4f(1.0f, 1.0f, 0.0f, 0.0f)},
        {1.00001f, 1.0f, 0.00001f, 0.0f, Vector4f(1.00001f, 1.0f, 0.00001f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        // A new sheet for each row means the vector is created by this very call, with no value
        // left from the row before.
        ShaderPropertySheet sheet(kMemMaterial);
        const float scale[2] = {c.sx, c.sy};
        const float offset[2] = {c.ox, c.oy};
        sheet.SetTextureScaleOffset(Name("_BumpMap"), scale, offset);
        EXPECT_EQ(StoredVector(sheet, Name("_BumpMap_ST")), c.stored) << c.sx << ' ' << c.sy << ' ' << c.ox;
    }
}

// Binding by bare ID supplies no size or decode data, so no vector is made and all three links
// stay at -1. Each later call then adds only the vectors it has values for.
TEST(Shaders_TextureProperties, SetTextureIdMakesNoVectorsAndLaterWritesAddOnlyTheirOwn)
{
    ShaderPropertySheet sheet(kMemMaterial);
    sheet.SetTextureId(Name("_Ramp"), 9, kTexDim2D);
    EXPECT_EQ(sheet.GetPropertyCount(), 1);
    const ShaderTextureEntry& fresh = TextureEntry(sheet, Name("_Ramp"));
    EXPECT_EQ(fresh.textureId, 9u);
    EXPECT_EQ(fresh.acceptedDimension, kTexDimMatchAll);
    EXPECT_EQ(fresh.scaleOffsetIndex, -1);
    EXPECT_EQ(fresh.texelSizeIndex, -1);
    EXPECT_EQ(fresh.hdrIndex, -1);

    TestTexture texture(10, 8, 8);
    sheet.SetTexture(Name("_Ramp"), &texture);
    // The entry already existed, so this SetTexture does not add a default tiling vector; contrast
    // the first test, where creating the entry made all three. Texel size and decode therefore
    // take positions 0 and 1.
    EXPECT_EQ(sheet.FindPropertyIndex(Name("_Ramp_ST"), kShaderPropVector), -1);
    EXPECT_TRUE(IsAuxiliary(sheet, "_Ramp_TexelSize"));
    EXPECT_TRUE(IsAuxiliary(sheet, "_Ramp_HDR"));
    EXPECT_EQ(TextureEntry(sheet, Name("_Ramp")).texelSizeIndex, 0);
    EXPECT_EQ(TextureEntry(sheet, Name("_Ramp")).hdrIndex, 1);

    // A vector of the auxiliary name that already exists is adopted and
    // marked.
    ShaderPropertySheet adopted(kMemMaterial);
    adopted.SetVector(Name("_Ramp_ST"), Vector4f(4.0f, 4.0f, 0.0f, 0.0f));
    adopted.SetTextureId(Name("_Ramp"), 9, kTexDim2D);
    // The name lookup has to come before any insert: the sheet ends with two properties, the
    // texture and the one vector, and the vector set by hand now has the auxiliary mark.
    adopted.SetTextureScaleOffset(Name("_Ramp"), kUnitScale, kNoOffset);
    EXPECT_EQ(TextureEntry(adopted, Name("_Ramp")).scaleOffsetIndex, 0);
    EXPECT_TRUE(IsAuxiliary(adopted, "_Ramp_ST"));
    EXPECT_EQ(adopted.GetPropertyCount(), 2);
}

// The links count from the start of the vector section, not from the start of the sheet. That is
// why floats added in front of the section leave them valid; an absolute index would point at
// another property after the first insert.
TEST(Shaders_TextureProperties, VectorIndicesSurviveInsertsIntoEarlierSections)
{
    ShaderPropertySheet sheet(kMemMaterial);
    // Takes position 0 in the vector section, so the tiling vector lands at 1. It also acts as a
    // neighbour whose value would change if a write went to the wrong position.
    sheet.SetVector(Name("_First"), Vector4f(7.0f, 7.0f, 7.0f, 7.0f));
    TestTexture texture(3, 16, 16);
    sheet.SetTexture(Name("_MainTex"), &texture);
    sheet.SetFloat(Name("_Inserted"), 1.0f);  // shifts every vector's absolute index
    sheet.SetFloat(Name("_Inserted2"), 2.0f);

    const float scale[2] = {5.0f, 6.0f};
    const float offset[2] = {0.25f, 0.5f};
    sheet.SetTextureWithScaleOffset(Name("_MainTex"), &texture, scale, offset);
    EXPECT_EQ(StoredVector(sheet, Name("_MainTex_ST")), Vector4f(5.0f, 6.0f, 0.25f, 0.5f));
    EXPECT_EQ(StoredVector(sheet, Name("_First")), Vector4f(7.0f, 7.0f, 7.0f, 7.0f)) << "nothing else written";
    EXPECT_EQ(TextureEntry(sheet, Name("_MainTex")).scaleOffsetIndex, 1);
    // Two floats, four vectors and one texture: rebinding reused the existing vectors and added
    // none.
    EXPECT_EQ(sheet.GetPropertyCount(), 7);
}

// A dimension check only reports. The new ID and dimension are stored whether or not they match
// what the property declares, so callers can't rely on a mismatch being refused.
TEST(Shaders_TextureProperties, AMismatchedDimensionLogsAndStillBinds)
{
    ShaderPropertySheet sheet(kMemMaterial);
    // Declaring the texture with a description is what narrows the accepted dimension to 2D;
    // without it the entry would match everything and no message could appear.
    const ShaderTexturePropertyDesc desc = {kTexDim2D, "white"};
    ASSERT_GE(sheet.AddTexture(Name("_Detail"), &desc), 0);
    EXPECT_EQ(TextureEntry(sheet, Name("_Detail")).defaultName, Name("white"));
    EXPECT_EQ(TextureEntry(sheet, Name("_Detail")).acceptedDimension, kTexDim2D);

    struct Case
    {
        int dimension;
        const char* message;
    };
    // Known dimensions are spelled out in the message, while a value without a name, such as 9 or
    // -3, is printed as its number. The matching 2D row sits between failing ones, so it also
    // shows that an earlier mismatch leaves nothing behind that would log again.
    const Case cases[] = {
        {kTexDimCube, "Error assigning cubemap texture to 2D texture property '_Detail': Dimensions must match"},
        {kTexDim3D, "Error assigning 3D texture to 2D texture property '_Detail': Dimensions must match"},
        {kTexDim2D, nullptr},
        {9, "Error assigning 9 texture to 2D texture property '_Detail': Dimensions must match"},
        {-3, "Error assigning -3 texture to 2D texture property '_Detail': Dimensions must match"},
    };
    for (const Case& c : cases)
    {
        TestTexture texture(55, 4, 4, c.dimension);
        // Lives for one iteration, so each row sees only its own messages.
        LogCapture log;
        sheet.SetTexture(Name("_Detail"), &texture);
        if (c.message == nullptr)
            EXPECT_EQ(log.Size(), 0u);
        else
        {
            EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(log.Types()[0], LogType_Error);
        }
        EXPECT_EQ(TextureEntry(sheet, Name("_Detail")).textureId, 55u) << "bound all the same";
        EXPECT_EQ(TextureEntry(sheet, Name("_Detail")).dimension, c.dimension);
    }

    LogCapture quiet;
    // ID 0 with dimension 0 differs from the declared 2D, yet logs nothing, because removing a
    // texture is exempt from the check.
    sheet.SetTextureId(Name("_Detail"), 0, 0);
    EXPECT_EQ(quiet.Size(), 0u) << "clearing is never a mismatch";

    // Edits a copy and stores it back, which puts an accepted dimension into the sheet that has no
    // name. The message then prints 77 on the property's side, just as it printed 9 on the
    // texture's side.
    ShaderTextureEntry stored = TextureEntry(sheet, Name("_Detail"));
    stored.acceptedDimension = 77;
    sheet.SetTextureEntry(Name("_Detail"), stored);
    sheet.SetTextureId(Name("_Detail"), 4, kTexDim2D);
    EXPECT_EQ(quiet.Messages(),
              std::vector<std::string>{"Error assigning 2D texture to 77 texture property '_Detail': Dimensions must match"});

    BuiltinTextureSlot slot = {0, 0, kTexDimMatchAll, -1};
    SetTexturePropertyChecked(slot, 12, kTexDimCube, Name("blackCube"));
    EXPECT_EQ(slot.textureId, 12u);
    EXPECT_EQ(slot.dimension, kTexDimCube);
    // The capture still holds the one message from the 77 case, so a size of 1 means this call
    // added none.
    EXPECT_EQ(quiet.Size(), 1u) << "a slot accepting every dimension takes a cube quietly";
}

// The decode vector depends on the texture's usage and, for some usages, on the colour spaces.
// With usage 1 the multiplier is 2 unless both the stored and active space are 1; then it is 2
// raised to 2.2, about 4.594794. Usage 2 with both at 1 gives 5 raised to 2.2, about 34.493244.
TEST(Shaders_TextureProperties, HDRDecodeFollowsUsageKindAndColourSpace)
{
    struct Case
    {
        int usage;
        int storedColorSpace;
        int activeColorSpace;
        Vector4f hdr;
    };
    const Case cases[] = {
        {1, 1, 1, Vector4f(4.594794f, 0.01f, 0.0f, 0.0f)},  {1, 1, 0, Vector4f(2.0f, 0.01f, 0.0f, 0.0f)},
        {1, 0, 1, Vector4f(2.0f, 0.01f, 0.0f, 0.0f)},       {7, 1, 1, Vector4f(4.594794f, 0.01f, 0.0f, 0.0f)},
        {2, 1, 1, Vector4f(34.493244f, 2.2f, 0.0f, 0.0f)},  {5, 0, 1, Vector4f(5.0f, 1.0f, 0.0f, 0.0f)},
        {4, 1, 1, Vector4f(2.0f, 0.01f, -1.0f, 0.0f)},      {0, 1, 1, Vector4f(1.0f, 0.01f, 0.0f, 0.0f)},
        {6, 0, 0, Vector4f(1.0f, 0.01f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        // Has to be in force before the texture is bound, since the active space is one of the
        // inputs, and it ends with the iteration so that rows don't affect each other.
        ScopedColorSpace space(c.activeColorSpace);
        ShaderPropertySheet sheet(kMemMaterial);
        TestTexture texture(5, 4, 4);
        texture.usageMode = c.usage;
        texture.storedColorSpace = c.storedColorSpace;
        sheet.SetTexture(Name("_Lightmap"), &texture);
        EXPECT_EQ(StoredVector(sheet, Name("_Lightmap_HDR")), c.hdr)
            << "usage " << c.usage << " stored " << c.storedColorSpace << " active " << c.activeColorSpace;
    }
}

// The same texture is bound in two ways. The active variant takes activeTextureId and reports the
// data size 100 by 50, but its reciprocals still come from the nominal 128 by 64, so the two
// halves of the texel size need not agree.
TEST(Shaders_TextureProperties, TheActiveVariantBindsTheActiveIdAndTheDataSize)
{
    ShaderPropertySheet sheet(kMemMaterial);
    TestTexture texture(20, 128, 64);
    texture.activeTextureId = 21;
    texture.dataWidth = 100;
    texture.dataHeight = 50;
    const float scale[2] = {0.5f, 0.5f};
    sheet.SetActiveTextureWithScaleOffset(Name("_GUITex"), &texture, scale, kNoOffset);
    EXPECT_EQ(TextureEntry(sheet, Name("_GUITex")).textureId, 21u);
    EXPECT_EQ(StoredVector(sheet, Name("_GUITex_TexelSize")), Vector4f(1.0f / 128, 1.0f / 64, 100.0f, 50.0f));
    EXPECT_EQ(StoredVector(sheet, Name("_GUITex_ST")), Vector4f(0.5f, 0.5f, 0.0f, 0.0f));

    // Going back to the ordinary call must overwrite both the ID and the size half, leaving
    // nothing of the active variant.
    sheet.SetTextureWithScaleOffset(Name("_GUITex"), &texture, kUnitScale, kNoOffset);
    EXPECT_EQ(TextureEntry(sheet, Name("_GUITex")).textureId, 20u);
    EXPECT_EQ(StoredVector(sheet, Name("_GUITex_TexelSize")), Vector4f(1.0f / 128, 1.0f / 64, 128.0f, 64.0f));
}

TEST(Shaders_TextureProperties, RenderLoopBindingsSetSizesAndDecodeValues)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetTextureFromIdAndSize(Name("_CameraDepthTexture"), 31, 320, 240, 1.0f / 320, 1.0f / 240);
    EXPECT_EQ(TextureEntry(sheet, Name("_CameraDepthTexture")).textureId, 31u);
    EXPECT_EQ(TextureEntry(sheet, Name("_CameraDepthTexture")).dimension, kTexDim2D);
    EXPECT_EQ(StoredVector(sheet, Name("_CameraDepthTexture_TexelSize")),
              Vector4f(1.0f / 320, 1.0f / 240, 320.0f, 240.0f));
    // With ID 0 the passed 320 by 240 is ignored and the texel size goes back to all ones, the
    // same state that unbinding a texture leaves.
    sheet.SetTextureFromIdAndSize(Name("_CameraDepthTexture"), 0, 320, 240, 1.0f, 1.0f);
    EXPECT_EQ(TextureEntry(sheet, Name("_CameraDepthTexture")).textureId, 0u);
    EXPECT_EQ(StoredVector(sheet, Name("_CameraDepthTexture_TexelSize")), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));

    // A binding carries its texel size and decode vector ready made, and both are stored as given.
    // A null binding clears the ID and returns the decode to 1, 0.01, 0, 0.
    const TextureBindingDesc binding = {44, kTexDimCube, {0.5f, 0.25f, 2.0f, 4.0f}, {3.0f, 0.5f, 0.0f, 0.0f}};
    sheet.SetTextureBinding(Name("_ShadowMap"), &binding);
    EXPECT_EQ(TextureEntry(sheet, Name("_ShadowMap")).textureId, 44u);
    EXPECT_EQ(TextureEntry(sheet, Name("_ShadowMap")).dimension, kTexDimCube);
    EXPECT_EQ(StoredVector(sheet, Name("_ShadowMap_TexelSize")), Vector4f(0.5f, 0.25f, 2.0f, 4.0f));
    EXPECT_EQ(StoredVector(sheet, Name("_ShadowMap_HDR")), Vector4f(3.0f, 0.5f, 0.0f, 0.0f));
    sheet.SetTextureBinding(Name("_ShadowMap"), nullptr);
    EXPECT_EQ(TextureEntry(sheet, Name("_ShadowMap")).textureId, 0u);
    EXPECT_EQ(StoredVector(sheet, Name("_ShadowMap_HDR")), Vector4f(1.0f, 0.01f, 0.0f, 0.0f));
}

// Positions in one sheet mean nothing in another, so a copy brings the vectors across by name and
// leaves the tiling link at -1. The next tiling write finds the vector by name and stores its
// position in the target.
TEST(Shaders_TextureProperties, CopyTextureFromCarriesTheEntryAndItsVectors)
{
    ShaderPropertySheet source(kMemMaterial);
    source.SetFloat(Name("_Pad"), 1.0f);
    TestTexture texture(70, 32, 32);
    source.SetTexture(Name("_MainTex"), &texture);
    const float scale[2] = {2.0f, 2.0f};
    source.SetTextureScaleOffset(Name("_MainTex"), scale, kNoOffset);

    ShaderPropertySheet target(kMemMaterial);
    // Occupies position 0 in the target, so the copied tiling vector is at 1 there but at 0 in the
    // source. A link copied unchanged would make the next write hit this vector.
    target.SetVector(Name("_Other"), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    target.CopyTextureFrom(source, Name("_MainTex"));
    const ShaderTextureEntry& entry = TextureEntry(target, Name("_MainTex"));
    EXPECT_EQ(entry.textureId, 70u);
    EXPECT_EQ(entry.dimension, kTexDim2D);
    EXPECT_EQ(entry.scaleOffsetIndex, -1) << "found again by name at the next write";
    EXPECT_EQ(StoredVector(target, Name("_MainTex_ST")), Vector4f(2.0f, 2.0f, 0.0f, 0.0f));
    EXPECT_EQ(StoredVector(target, Name("_MainTex_TexelSize")), Vector4f(1.0f / 32, 1.0f / 32, 32.0f, 32.0f));
    EXPECT_TRUE(IsAuxiliary(target, "_MainTex_HDR"));

    const float scale3[2] = {3.0f, 3.0f};
    target.SetTextureScaleOffset(Name("_MainTex"), scale3, kNoOffset);
    EXPECT_EQ(StoredVector(target, Name("_MainTex_ST")), Vector4f(3.0f, 3.0f, 0.0f, 0.0f));
    EXPECT_EQ(TextureEntry(target, Name("_MainTex")).scaleOffsetIndex, 1);
    EXPECT_EQ(StoredVector(target, Name("_Other")), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));

    const int count = target.GetPropertyCount();
    target.CopyTextureFrom(source, Name("_NotThere"));
    EXPECT_EQ(target.GetPropertyCount(), count) << "a name the source lacks copies nothing";

    // A stored entry whose vector index lies beyond this sheet's vectors
    // finds its vector again by name instead of writing past the section.
    ShaderTextureEntry saved = TextureEntry(source, Name("_MainTex"));
    // The new sheet has no vectors at all, so 50 is out of range. The write must make the vector
    // by name and replace the link with 0.
    saved.scaleOffsetIndex = 50;
    ShaderPropertySheet third(kMemMaterial);
    third.SetTextureEntry(Name("_MainTex"), saved);
    third.SetFloat(Name("_After"), 1.0f);
    third.SetTextureScaleOffset(Name("_MainTex"), scale3, kNoOffset);
    EXPECT_EQ(StoredVector(third, Name("_MainTex_ST")), Vector4f(3.0f, 3.0f, 0.0f, 0.0f));
    EXPECT_EQ(TextureEntry(third, Name("_MainTex")).scaleOffsetIndex, 0);
}
