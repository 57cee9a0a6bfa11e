/*
 * Checks which pass is taken as the meta pass and what state a new GI texture is in. The pass test
 * builds shaders from text, makes a material of each and searches it. The texture test makes one
 * texture per kind and reads back its settings and bytes, deleting it before the next.
 */
#include "Runtime/GI/Enlighten/GIResources.h"

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Lighting/Lights/Testing/RenderSettingsTestSupport.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The name is only a label here; the light mode tag decides whether the pass counts as a meta
// pass.
std::string MetaPass(const char* name, const char* lightMode)
{
    return std::string("  Pass { Name \"") + name + "\" Tags { \"LightMode\"=\"" + lightMode +
           "\" } Program \"vp\" { SubProgram { Bind \"vertex\" Vertex \"v\" } } Program \"fp\" { SubProgram { \"f\" } } }\n";
}

TEST(GIResourcesTest, TheMetaPassIsTheLastPassOfTheMetaLightMode)
{
    materialtest::MaterialEnvironment environment;
    // The passes have indices 0 to 3, with meta passes at 0 and 2. Index 2 is neither the first
    // meta pass nor the last pass, so either mistake would show.
    const std::string twoMeta = "Shader \"Test/TwoMeta\" { SubShader {\n" + MetaPass("FIRST", "Meta") +
                                MetaPass("FORWARD", "ForwardBase") + MetaPass("SECOND", "Meta") +
                                MetaPass("CASTER", "ShadowCaster") + "} }";
    materialtest::TextShader shader(twoMeta);
    ASSERT_TRUE(shader.built);
    materialtest::ScopedMaterial material(Material::NewFromShader(shader.shader, 0));
    Tintwork::Pass* pass = nullptr;
    // Starts at a value the search never returns, so a call that left it alone would be noticed.
    int index = -9;
    EXPECT_TRUE(FindMetaPass(material.material, pass, index));
    EXPECT_EQ(index, 2);
    EXPECT_NE(pass, nullptr);
    EXPECT_EQ(FindMetaPassIndex(material.material), 2);

    materialtest::TextShader plain(materialtest::PlainShaderText("Test/Plain", ""));
    materialtest::ScopedMaterial without(Material::NewFromShader(plain.shader, 0));
    // Both outputs still hold the earlier success, so this also shows that a failed search clears
    // them.
    EXPECT_FALSE(FindMetaPass(without.material, pass, index));
    EXPECT_EQ(pass, nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FindMetaPassIndex(nullptr), -1);
}

class GITextureTest : public lightstest::RenderSettingsTest
{
};

TEST_F(GITextureTest, GITexturesAreHiddenZeroedRGBA32ImagesOfTheirKind)
{
    // Kinds 2 and 3 share the lightmap usage and linear colour space and differ only in filtering.
    const struct
    {
        int kind;
        int usage;
        int colorSpace;
        bool point;
    } cases[] = {{3, 2, 0, false}, {4, 0, 1, false}, {2, 2, 0, true}, {7, 0, 1, true}, {1, 0, 1, true}, {5, 0, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Texture2D* texture = CreateGITexture(8, 4, c.kind, "Quarn GI SystemTex RGBM");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_EQ(texture->GetWidth(), 8);
        EXPECT_EQ(texture->GetHeight(), 4);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(texture->GetMipmapCount(), 1);
        EXPECT_STREQ(texture->GetName(), "Quarn GI SystemTex RGBM");
        EXPECT_EQ(texture->GetUsageMode(), c.usage);
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace);
        EXPECT_EQ(texture->GetFilterMode() == 0, c.point);
        ImageRef image;
        ASSERT_TRUE(texture->GetWritableImageRef(0, 0, image));
        bool zero = true;
        // A row of 8 texels at four bytes each is 32 bytes.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 32; ++x)
                zero = zero && image.GetRowPtr(y)[x] == 0;
        EXPECT_TRUE(zero);
        DeleteObject(texture);
    }
    // A width of zero yields no texture even though the height is valid.
    EXPECT_EQ(CreateGITexture(0, 4, 3, "none"), nullptr);
}
}  // namespace
