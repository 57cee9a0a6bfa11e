/*
 * Checks the name registry in both directions: primary names against their indices, then aliases,
 * array names and element counts, and finally behaviour without a registry. The registry is
 * process-wide, so the fixture and the lifetime test each note whether it already existed and
 * leave it in that state. The expected indices are literals, so inserting or reordering a
 * parameter makes these tests fail.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <gtest/gtest.h>

#include <string>

// Guarantees a registry for the test body and removes it afterwards only if this fixture built it.
class GfxDevice_BuiltinShaderParamNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before the create call, after which the answer would always be that a
        // registry exists.
        m_Created = !AreBuiltinShaderParamNamesCreated();
        CreateBuiltinShaderParamNames();
    }
    void TearDown() override
    {
        if (m_Created)
            DestroyBuiltinShaderParamNames();
    }

    bool m_Created = false;
};

namespace
{
// An expected lookup result; index is ignored when found is false.
struct NameCase
{
    const char* name;
    bool found;
    int index;
};
}  // namespace

// Pins the sizes of the lists, then does a round trip from index to name to index through every
// table.
TEST_F(GfxDevice_BuiltinShaderParamNames, TablesHoldTheirPrimaryEntries)
{
    EXPECT_EQ(123, kShaderVecCount);
    EXPECT_EQ(19, kShaderMatCount);
    EXPECT_EQ(25, kShaderTexCount);
    EXPECT_EQ(6, kShaderPerObjMatCount);

    // Every primary name finds its own index, and the index gives it back.
    struct Table
    {
        // Function pointers let one loop cover all four kinds of parameter.
        int count;
        bool (*find)(const char*, int*);
        const char* (*name)(int);
    };
    const Table tables[] = {
        {kShaderVecCount, &FindBuiltinVector, &GetBuiltinVectorName},
        {kShaderMatCount, &FindBuiltinMatrix, &GetBuiltinMatrixName},
        {kShaderTexCount, &FindBuiltinTexture, &GetBuiltinTextureName},
        {kShaderPerObjMatCount, &FindPerObjectMatrix, &GetPerObjectMatrixName},
    };
    for (const Table& table : tables)
    {
        for (int i = 0; i < table.count; ++i)
        {
            const char* name = table.name(i);
            // Stops the test here, since a null name could be neither looked up nor printed below.
            ASSERT_NE(nullptr, name);
            // Starts at a value no entry has, so a find that forgets to write its result is
            // noticed.
            int index = -1;
            EXPECT_TRUE(table.find(name, &index)) << name;
            EXPECT_EQ(i, index) << name;
        }
        // The count is the first index past the end, and -1 the last one before the start.
        EXPECT_EQ(nullptr, table.name(table.count));
        EXPECT_EQ(nullptr, table.name(-1));
    }

    // Spot checks against the interface's lists.
    EXPECT_STREQ("quarn_LightColor0", GetBuiltinVectorName(0));
    EXPECT_STREQ("_ProjectionParams", GetBuiltinVectorName(38));
    EXPECT_STREQ("quarn_SHAr", GetBuiltinVectorName(63));
    EXPECT_STREQ("quarn_StereoEyeIndex", GetBuiltinVectorName(122));
    EXPECT_STREQ("glstate_matrix_projection", GetBuiltinMatrixName(0));
    EXPECT_STREQ("quarn_ProbeVolumeWorldToObject", GetBuiltinMatrixName(18));
    EXPECT_STREQ("white", GetBuiltinTextureName(0));
    EXPECT_STREQ("quarn_ProbeVolumeSH", GetBuiltinTextureName(24));
    EXPECT_STREQ("glstate_matrix_invtrans_modelview0", GetPerObjectMatrixName(5));
}

TEST_F(GfxDevice_BuiltinShaderParamNames, AliasesAndArrayNamesMapToExistingIndices)
{
    // Mixes array names, numbered elements and aliases with three misses: wrong case, an element
    // past the eighth, and the empty string.
    const NameCase vectors[] = {
        {"quarn_LightPosition", true, 8},        {"quarn_LightPosition3", true, 11},
        {"glstate_light0_diffuse", true, 0},     {"glstate_light3_position", true, 11},
        {"glstate_light2_attenuation", true, 26}, {"glstate_light1_spotDirection", true, 17},
        {"_ShadowOffsets", true, 45},            {"quarn_CameraWorldClipPlanes", true, 88},
        {"quarn_lightposition", false, 0},       {"quarn_LightPosition8", false, 0},
        {"", false, 0},
    };
    for (const NameCase& c : vectors)
    {
        int index = -1;
        EXPECT_EQ(c.found, FindBuiltinVector(c.name, &index)) << c.name;
        if (c.found)
        {
            EXPECT_EQ(c.index, index) << c.name;
        }
    }
    EXPECT_EQ(8, GetBuiltinVectorCount(8));
    // Index 11 lies inside the light position array, but only its first index, 8, carries the
    // count.
    EXPECT_EQ(1, GetBuiltinVectorCount(11));
    EXPECT_EQ(4, GetBuiltinVectorCount(45));
    EXPECT_EQ(4, GetBuiltinVectorCount(53));
    EXPECT_EQ(6, GetBuiltinVectorCount(88));
    EXPECT_EQ(8, GetBuiltinVectorCount(0));
    EXPECT_EQ(1, GetBuiltinVectorCount(122));
    // Out of range, so the fallback of 1 applies.
    EXPECT_EQ(1, GetBuiltinVectorCount(500));

    // The last case belongs to the per-object matrices, which shows that the tables do not share
    // names.
    const NameCase matrices[] = {
        {"_World2Shadow", true, 6},      {"quarn_WorldToShadow0", true, 6}, {"quarn_World2Shadow3", true, 9},
        {"_World2Shadow2", true, 8},     {"_LightMatrix0", true, 15},      {"_Projector", true, 11},
        {"_CameraToWorld", true, 5},     {"quarn_WorldToShadow", true, 6},  {"_Object2World", false, 0},
    };
    for (const NameCase& c : matrices)
    {
        int index = -1;
        EXPECT_EQ(c.found, FindBuiltinMatrix(c.name, &index)) << c.name;
        if (c.found)
        {
            EXPECT_EQ(c.index, index) << c.name;
        }
    }
    EXPECT_STREQ("quarn_WorldToShadow0", GetBuiltinMatrixName(6)) << "aliases are never returned";
    EXPECT_EQ(4, GetBuiltinMatrixCount(6));
    EXPECT_EQ(1, GetBuiltinMatrixCount(7));

    int index = -1;
    EXPECT_TRUE(FindPerObjectMatrix("_Object2World", &index));
    EXPECT_EQ(2, index);
    EXPECT_TRUE(FindPerObjectMatrix("_World2Object", &index));
    EXPECT_EQ(3, index);

    // Passing null for the index asks only whether the name exists.
    EXPECT_FALSE(FindBuiltinTexture("White", nullptr)) << "lookups are case-sensitive";
    EXPECT_TRUE(FindBuiltinTexture("white", nullptr));
    EXPECT_TRUE(FindBuiltinTexture("_DitherMaskLOD2D", &index));
    EXPECT_EQ(16, index);
}

// Uses no fixture, because it has to tear the registry down itself to see the state before
// creation.
TEST(GfxDevice_BuiltinShaderParamNamesLifetime, NothingIsFoundBeforeCreationAndCreationIsOnce)
{
    const bool existed = AreBuiltinShaderParamNamesCreated();
    DestroyBuiltinShaderParamNames();
    EXPECT_FALSE(FindBuiltinVector("_Time", nullptr));
    // With the registry this index reports 8, so a 1 here shows the fallback.
    EXPECT_EQ(1, GetBuiltinVectorCount(8));
    EXPECT_STREQ("_Time", GetBuiltinVectorName(70)) << "index to name needs no registry";
    CreateBuiltinShaderParamNames();
    // The second call must keep the existing registry.
    CreateBuiltinShaderParamNames();
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector("_Time", &index));
    EXPECT_EQ(70, index);
    // If a registry existed at the start, the rebuilt one stays for later users.
    if (!existed)
        DestroyBuiltinShaderParamNames();
}
