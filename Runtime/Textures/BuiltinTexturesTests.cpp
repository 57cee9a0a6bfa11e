// The built-in textures: what start-up makes (names, classes, sizes,
// formats, colour spaces, sampler settings), the default tables and the 20
// device slots on the recording device, the optional textures on devices
// without 3D or array textures, a second start-up that makes nothing, and
// contents probed at the points that show a fault: dither pattern counts,
// the halo's centre and corner, attenuation at 0 and around 0.64, and the
// first random-rotation texel from the generator run here.
#include "Runtime/Textures/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

using namespace texturetest;

namespace
{
// Fixture for the tests below. It puts the device's capability flags into a known state and undoes
// the built-ins after each test. The tests call InitializeBuiltinTextures themselves, so a test
// can still change a flag before start-up reads it.
class Textures_BuiltinTextures : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        Caps().has3DTextures = true;
        Caps().has2DArrayTextures = true;
        Caps().maxTextureArraySlices = 2048;
        Caps().supportsTextureFormat[kTexFormatR16] = true;
    }
    // The built-ins are process-wide and a second start-up returns at once, so without this
    // clean-up the next test would meet the textures, tables and generator state of the last one.
    // It runs before the base class tears down its own set-up.
    void TearDown() override
    {
        CleanupBuiltinTextures();
        TextureTest::TearDown();
    }
};

// Walks the instance ID map and counts its entries, whatever their class. The figure includes
// objects that the fixture made, so only differences between two calls mean anything.
size_t CountLiveObjects()
{
    size_t count = 0;
    for (auto it = Object::GetInstanceIDMap()->begin(); it != Object::GetInstanceIDMap()->end(); ++it)
        ++count;
    return count;
}

// Returns the first object in the map that has both the built-in hide flags and the name, or null.
// The flags test comes first so that the cast to Texture is made only for a built-in; the fallback
// test relies on null to show that a texture was not made.
Texture* FindBuiltinByName(const char* name)
{
    for (auto it = Object::GetInstanceIDMap()->begin(); it != Object::GetInstanceIDMap()->end(); ++it)
    {
        Object* object = (*it).object;
        if (object != nullptr && object->GetHideFlags() == kBuiltinTextureHideFlags &&
            std::strcmp(object->GetName(), name) == 0)
            return static_cast<Texture*>(object);
    }
    return nullptr;
}

// The texture must be a Texture2D or derive from it, as Cubemap does, because the cast is
// unchecked. A Texture3D has to be read through its own GetData instead. The result is null when
// there is no CPU store.
const uint8_t* StoreBytes(Texture* texture)
{
    SharedTextureData* store = static_cast<Texture2D*>(texture)->GetTextureDataForWriting();
    return store != nullptr ? store->GetData() : nullptr;
}
}  // namespace

TEST_F(Textures_BuiltinTextures, StartUpMakesTheTableOfTexturesOnce)
{
    // Before start-up the accessors answer with null and 0, and the entry for dimension 2 still
    // reads dimension 6. This also shows that the previous test's clean-up worked.
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_EQ(GetDefaultTextureID(2), 0u);
    EXPECT_EQ(GetDefaultTexEnv(2).dimension, 6);
    const size_t before = CountLiveObjects();
    InitializeBuiltinTextures();
    const size_t made = CountLiveObjects() - before;
    // The 15 rows below plus QuarnBlack and QuarnGrey, which are checked only through their IDs
    // and device slots.
    EXPECT_EQ(made, 17u);
    InitializeBuiltinTextures();
    EXPECT_EQ(CountLiveObjects() - before, made) << "a second start-up makes nothing";

    struct Row
    {
        const char* name;
        int classID;
        int width;
        int height;
        TextureFormat format;
        int colorSpace;
        int wrap;  // -1: not checked
        int filter;
    };
    // The two dither rows hold the same 16 patterns of 4 x 4: stacked downwards in the 2D mask,
    // hence the height of 4 x 16 = 64, and one per slice in the 3D mask.
    const Row rows[] = {
        {"QuarnNormalMap", CLASS_Texture2D, 4, 4, kTexFormatRGBA32, 0, -1, -1},
        {"QuarnWhite", CLASS_Texture2D, 4, 4, kTexFormatRGBA32, 1, -1, -1},
        {"QuarnRandomRotation", CLASS_Texture2D, 16, 16, kTexFormatRGBA32, 0, -1, -1},
        {"QuarnRed", CLASS_Texture2D, 4, 4, kTexFormatRGBA32, 1, -1, -1},
        {"QuarnGrayscaleRamp", CLASS_Texture2D, 256, 2, kTexFormatRGBA32, 0, 1, -1},
        {"QuarnHalo", CLASS_Texture2D, 64, 64, kTexFormatAlpha8, 0, 1, -1},
        {"QuarnAttenuation", CLASS_Texture2D, 1024, 1, kTexFormatR16, 0, 1, -1},
        {"QuarnNHxRoughness", CLASS_Texture2D, 256, 64, kTexFormatR16, 0, 1, -1},
        {"QuarnBlackCube", CLASS_Cubemap, 1, 1, kTexFormatRGBA32, 1, 1, -1},
        {"QuarnDefault2D", CLASS_Texture2D, 16, 16, kTexFormatRGBA32, 1, -1, -1},
        {"QuarnDefault3D", CLASS_Texture3D, 1, 1, kTexFormatRGBA32, 1, -1, -1},
        {"QuarnDefault2DArray", CLASS_Texture2DArray, 1, 1, kTexFormatRGBA32, 1, -1, -1},
        {"QuarnDefaultCube", CLASS_Cubemap, 1, 1, kTexFormatRGBA32, 1, 1, -1},
        {"QuarnDitherMask2D", CLASS_Texture2D, 4, 64, kTexFormatAlpha8, 0, -1, 0},
        {"QuarnDitherMask3D", CLASS_Texture3D, 4, 4, kTexFormatAlpha8, 0, -1, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Texture* texture = FindBuiltinByName(row.name);
        // Stops the test here on a missing texture, since the lines after it dereference the
        // pointer.
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetClassID(), row.classID);
        EXPECT_EQ(texture->GetWidth(), row.width);
        EXPECT_EQ(texture->GetHeight(), row.height);
        EXPECT_EQ(texture->GetStoredColorSpace(), row.colorSpace);
        // Format and mip count are read through a Texture2D cast, which is valid for these two
        // classes only; the volume and array rows skip it.
        if (row.classID == CLASS_Texture2D || row.classID == CLASS_Cubemap)
        {
            EXPECT_EQ(static_cast<Texture2D*>(texture)->GetTextureFormat(), row.format);
            // QuarnRed is the one row with mipmaps: 4 x 4, 2 x 2 and 1 x 1 make 3 levels.
            EXPECT_EQ(texture->GetMipmapCount(), std::string(row.name) == "QuarnRed" ? 3 : 1);
        }
        if (row.classID == CLASS_Texture2D)
            EXPECT_EQ(texture->GetAnisoLevel(), 0);
        if (row.wrap >= 0)
            EXPECT_EQ(texture->GetWrapMode(), row.wrap);
        if (row.filter >= 0)
            EXPECT_EQ(texture->GetFilterMode(), row.filter);
    }

    EXPECT_EQ(GetBuiltinWhiteTexture(), FindBuiltinByName("QuarnWhite"));
    EXPECT_EQ(GetBuiltinBlackTextureID(), FindBuiltinByName("QuarnBlack")->GetTextureID());
    EXPECT_EQ(GetBuiltinBlackCubeTextureID(), FindBuiltinByName("QuarnBlackCube")->GetTextureID());
    EXPECT_EQ(GetBuiltinHaloTexture(), FindBuiltinByName("QuarnHalo"));
    EXPECT_EQ(GetBuiltinAttenuationTexture(), FindBuiltinByName("QuarnAttenuation"));

    // The default table by dimension code.
    const GfxTextureId default2D = FindBuiltinByName("QuarnDefault2D")->GetTextureID();
    // Codes 0 and 1 have no default texture, and code 6 shares the 2D one.
    EXPECT_EQ(GetDefaultTextureID(0), 0u);
    EXPECT_EQ(GetDefaultTextureID(1), 0u);
    EXPECT_EQ(GetDefaultTextureID(2), default2D);
    EXPECT_EQ(GetDefaultTextureID(3), FindBuiltinByName("QuarnDefault3D")->GetTextureID());
    EXPECT_EQ(GetDefaultTextureID(4), FindBuiltinByName("QuarnDefaultCube")->GetTextureID());
    EXPECT_EQ(GetDefaultTextureID(5), FindBuiltinByName("QuarnDefault2DArray")->GetTextureID());
    EXPECT_EQ(GetDefaultTextureID(6), default2D);
    EXPECT_EQ(GetDefaultTexEnv(4).textureId, GetDefaultTextureID(4));
    EXPECT_EQ(GetDefaultTexEnv(4).dimension, 4);
    EXPECT_EQ(GetDefaultTexEnv(4).nameHandle, FastPropertyName("default TexEnvs").index);

    // The device's 20 slots.
    const char* const slotTextures[20] = {
        "QuarnWhite", "QuarnBlack", "QuarnRed", "QuarnGrey", "QuarnGrey", "QuarnGrayscaleRamp",
        "QuarnGrayscaleRamp", "QuarnNormalMap", "QuarnBlackCube", "QuarnBlack", "QuarnBlack", "QuarnBlack",
        "QuarnBlack", "QuarnBlack", "QuarnBlack", "QuarnDitherMask3D", "QuarnDitherMask2D", "QuarnRandomRotation",
        "QuarnNHxRoughness", "QuarnBlackCube"};
    const BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
    // Several slots share a texture: grey fills 3 and 4, the ramp 5 and 6, black 1 and 9-14, and
    // the black cube 8 and 19. The dimension is compared as well as the ID, because a slot records
    // both.
    for (int slot = 0; slot < 20; ++slot)
    {
        SCOPED_TRACE(slot);
        Texture* texture = FindBuiltinByName(slotTextures[slot]);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(values.GetTextureParam(static_cast<BuiltinTextureParam>(slot)).textureId, texture->GetTextureID());
        EXPECT_EQ(values.GetTextureParam(static_cast<BuiltinTextureParam>(slot)).dimension, texture->GetDimension());
    }
    EXPECT_EQ(values.GetTextureParam(static_cast<BuiltinTextureParam>(20)).textureId, 0u) << "slot 20 untouched";
}

TEST_F(Textures_BuiltinTextures, DevicesWithoutVolumesArraysOrR16GetTheFallbacks)
{
    // The flags must be cleared before start-up, which chooses textures and formats from them
    // once.
    Caps().has3DTextures = false;
    Caps().has2DArrayTextures = false;
    Caps().supportsTextureFormat[kTexFormatR16] = false;
    InitializeBuiltinTextures();
    EXPECT_EQ(FindBuiltinByName("QuarnDefault3D"), nullptr);
    EXPECT_EQ(FindBuiltinByName("QuarnDitherMask3D"), nullptr);
    EXPECT_EQ(FindBuiltinByName("QuarnDefault2DArray"), nullptr);
    EXPECT_EQ(GetDefaultTextureID(3), 0u);
    EXPECT_EQ(GetDefaultTextureID(5), 0u);
    // Slot 15 normally holds the 3D dither mask. Without volume textures it keeps ID 0 and
    // dimension 0 rather than pointing at a 2D texture.
    const BuiltinTextureSlot& slot15 = m_Device.GetBuiltinParamValues().GetTextureParam(kShaderTexDitherMaskLOD);
    EXPECT_EQ(slot15.textureId, 0u);
    EXPECT_EQ(slot15.dimension, 0);
    Texture* attenuation = GetBuiltinAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(static_cast<Texture2D*>(attenuation)->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(StoreBytes(attenuation)[0], 255) << "8-bit attenuation at 0 is full";
}

TEST_F(Textures_BuiltinTextures, ContentsAtTheTellingPoints)
{
    // The first random-rotation texel: the generator's first output after
    // the start state 0, 1, 1812433254, ...
    BuiltinXorshift128 generator = BuiltinXorshift128::StartState();
    EXPECT_EQ(generator.x, 0u);
    EXPECT_EQ(generator.y, 1u);
    EXPECT_EQ(generator.z, 1812433254u);
    // Each state word is the one before it times 1812433253 plus 1, starting from 0: 0, 1,
    // 1812433254 and then this product, which wraps modulo 2^32 in unsigned arithmetic.
    EXPECT_EQ(generator.w, 1812433254u * 1812433253u + 1u);
    uint8_t expectedRotation[4];
    BuiltinRandomRotationTexel(generator.Next(), expectedRotation);

    InitializeBuiltinTextures();
    // Compares texel (0, 0) only. It matches because start-up draws from a generator in the same
    // start state, which the clean-up restores between tests.
    EXPECT_EQ(std::memcmp(StoreBytes(FindBuiltinByName("QuarnRandomRotation")), expectedRotation, 4), 0);

    // Dither: pattern k lights k texels (0-7), 16 - (15 - k) (8-15); the 2D
    // and 3D masks hold the same bytes.
    const uint8_t* dither = StoreBytes(FindBuiltinByName("QuarnDitherMask2D"));
    for (int k = 0; k < 16; ++k)
    {
        int lit = 0;
        for (int j = 0; j < 16; ++j)
            lit += dither[k * 16 + j] == 255;
        // The count skips 8: pattern 7 lights 7 texels, pattern 8 lights 9 and pattern 15 lights
        // all 16.
        EXPECT_EQ(lit, k < 8 ? k : k + 1) << "pattern " << k;
    }
    Texture3D* dither3D = static_cast<Texture3D*>(FindBuiltinByName("QuarnDitherMask3D"));
    ASSERT_NE(dither3D, nullptr);
    // 16 patterns x 16 bytes = 256 bytes, so this covers both masks completely.
    EXPECT_EQ(std::memcmp(dither3D->GetData(), dither, 256), 0);
    EXPECT_EQ(dither[1 * 16 + 0], 255) << "pattern 1 lights the texel of order 0";

    // Halo: full at the centre, nothing in the corner.
    const uint8_t* halo = StoreBytes(GetBuiltinHaloTexture());
    EXPECT_EQ(halo[32 * 64 + 32], BuiltinHaloValue(32, 32));
    // Checks the centre against a fixed bound too, since the line above compares the texture only
    // with the function that describes it.
    EXPECT_GE(halo[32 * 64 + 32], 254);
    EXPECT_EQ(halo[0], 0);
    EXPECT_EQ(halo[63 * 64 + 63], 0);

    // Attenuation (R16): 1 at 0; the curve is continuous at 0.64, where the
    // fall to 0 at 1 starts.
    const uint16_t* attenuation = reinterpret_cast<const uint16_t*>(StoreBytes(GetBuiltinAttenuationTexture()));
    // The texture is one row high, so the index is the pixel's x and the curve is sampled at t = x
    // / 1024.
    EXPECT_EQ(attenuation[0], 65535);
    const float at064 = 1.0f / (1.0f + 25.0f * (655.0f / 1024.0f));
    // 25 x 655 / 1024 is about 15.99, so the value is 1 / 16.99, stored as about 3857 of 65535.
    // The + 0.5 before the floor rounds to the nearest step.
    EXPECT_EQ(attenuation[655], static_cast<uint16_t>(std::floor(at064 * 65535.0f + 0.5f))) << "655/1024 < 0.64";
    // 656 / 1024 = 0.640625 is the first sample past 0.64, so it already lies on the falling part.
    EXPECT_LT(attenuation[656], attenuation[655]);
    // Just above 0.64 the curve must still give 1 / (1 + 25 x 0.64) = 1 / 17; a jump between the
    // two parts would show here.
    EXPECT_NEAR(BuiltinAttenuationValue(0.64000005f), 1.0f / 17.0f, 1e-6f);
    EXPECT_LT(attenuation[1023], 100) << "close to 0 at the far end";
    EXPECT_EQ(BuiltinAttenuationValue(1.5f), 0.0f);

    // NHxRoughness: the last column of roughness 0 is scaled to 0.
    const uint16_t* nhx = reinterpret_cast<const uint16_t*>(StoreBytes(FindBuiltinByName("QuarnNHxRoughness")));
    // Index 255 is x = 255 in row 0; rows are 256 entries long and roughness grows with y.
    EXPECT_EQ(nhx[255], 0);
    EXPECT_EQ(nhx[0], 0) << "n = 0 gives 0";
    // Roughness about 0.5 at n = 1: power about 27, value about 0.10 after
    // sRGB encoding.
    const uint16_t mid = nhx[32 * 256 + 255];
    EXPECT_EQ(mid, static_cast<uint16_t>(std::floor(BuiltinNHxRoughnessValue(255, 32, 256, 64) * 65535.0f + 0.5f)));
    // Fixed bounds of about 0.05 and 0.15 around the expected 0.10. They catch a wrong formula,
    // which the comparison above cannot, as it uses the same function for both sides.
    EXPECT_GT(mid, 3000);
    EXPECT_LT(mid, 10000);

    // Solid colours.
    const uint8_t normal[4] = {127, 127, 255, 127};
    // Looks at the last of the 16 texels, so a fill that stops early fails.
    EXPECT_EQ(std::memcmp(StoreBytes(FindBuiltinByName("QuarnNormalMap")) + 15 * 4, normal, 4), 0);
    const uint8_t* ramp = StoreBytes(FindBuiltinByName("QuarnGrayscaleRamp"));
    // Alpha carries the ramp as well: the texel at x = 200 holds 200.
    EXPECT_EQ(ramp[200 * 4 + 3], 200);
    // Texel 256 + 17 is x = 17 in the second row, which must repeat the first.
    EXPECT_EQ(ramp[(256 + 17) * 4], 17);
}
