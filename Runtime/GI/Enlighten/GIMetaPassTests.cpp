/*
 * Checks the parts of the meta pass that need no drawing: image post-processing, material hashing,
 * the choice by emission flags, the shader control vectors and the refusal to render. The image
 * tests fill small RGBA buffers through Image and Put, run the function and read the result back
 * with At. The material tests share a fixture that keeps a test environment and one shader alive
 * around their materials. A last test covers the rounded vector hash that detects changes.
 */
#include "Runtime/GI/Enlighten/GIMetaPass.h"

#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GI/Enlighten/GIChangeHashes.h"
#include "Runtime/Lighting/Lights/Testing/RenderSettingsTestSupport.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"

namespace
{
// Put copies this struct over the image bytes as it is, so it must stay four bytes in the order
// red, green, blue, alpha.
struct Texel
{
    uint8_t r, g, b, a;
};

// Every texel starts as transparent black, which dilation treats as empty. The cast comes before
// the multiplication so that the product is formed in size_t.
std::vector<uint8_t> Image(int width, int height) { return std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0); }
Texel At(const std::vector<uint8_t>& image, int width, int x, int y)
{
    const uint8_t* t = &image[(static_cast<size_t>(y) * width + x) * 4];
    return Texel{t[0], t[1], t[2], t[3]};
}
void Put(std::vector<uint8_t>& image, int width, int x, int y, Texel texel)
{
    std::memcpy(&image[(static_cast<size_t>(y) * width + x) * 4], &texel, 4);
}

// Each texel is rotated in place from alpha first to alpha last: (255, 10, 20, 30) becomes (10,
// 20, 30, 255). The count is in texels, not bytes, and the second texel shows that colour is kept
// where alpha is 0.
TEST(GIMetaPassImages, ReadBackTexelsComeAlphaLast)
{
    uint8_t texels[8] = {255, 10, 20, 30, 0, 1, 2, 3};
    ReorderReadBackTexels(texels, 2);
    const uint8_t expected[8] = {10, 20, 30, 255, 1, 2, 3, 0};
    EXPECT_EQ(std::memcmp(texels, expected, 8), 0);
}

// One pass reaches the eight surrounding texels, so the source at (1, 1) fills x and y from 0 to 2
// and leaves row and column 3 empty. The copies keep full colour and alpha because empty
// neighbours are left out of the average.
TEST(GIMetaPassImages, OneDilationPassSpreadsAnOpaqueTexelToItsNeighbours)
{
    std::vector<uint8_t> image = Image(4, 4);
    Put(image, 4, 1, 1, Texel{200, 100, 50, 255});
    std::vector<uint8_t> out = Image(4, 4);
    // The two numbers after the size are the reduction steps and the dilation passes: here none
    // and one.
    PostProcessGIImage(image.data(), 4, 4, 0, 1, out.data(), nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const Texel t = At(out, 4, x, y);
            if (x <= 2 && y <= 2)
            {
                EXPECT_EQ(t.r, 200);
                EXPECT_EQ(t.g, 100);
                EXPECT_EQ(t.b, 50);
                EXPECT_EQ(t.a, 255);
            }
            else
            {
                EXPECT_EQ(t.a, 0);
                EXPECT_EQ(t.r, 0);
            }
        }
}

// Alpha 51 is 51 / 255 = 0.2 as a weight. The colour is divided by the weight sum 1.2, giving red
// 212 and green 42 once truncated, while alpha is the mean over the two filled texels, 1.2 / 2, or
// 153.
TEST(GIMetaPassImages, DilationWeighsByAlphaAndKeepsToItsTexelIds)
{
    std::vector<uint8_t> image = Image(4, 1);
    Put(image, 4, 0, 0, Texel{255, 0, 0, 255});
    Put(image, 4, 2, 0, Texel{0, 255, 0, 51});
    std::vector<uint8_t> out = Image(4, 1);
    PostProcessGIImage(image.data(), 4, 1, 0, 1, out.data(), nullptr);
    // Texel 1 between a full red and a faint green: weights 1 and 0.2.
    const Texel between = At(out, 4, 1, 0);
    EXPECT_EQ(between.r, static_cast<int>(1.0f / 1.2f * 255.0f));
    EXPECT_EQ(between.g, static_cast<int>(0.2f / 1.2f * 255.0f));
    EXPECT_EQ(between.a, static_cast<int>(1.2f / 2.0f * 255.0f));

    // Texel 1 belongs to the chart of texel 2 only.
    const uint32_t ids[4] = {7, 9, 9, 9};
    // The red texel has id 7 and is shut out, which leaves green as the only contributor. Dividing
    // by its own weight brings it to a full 255 although its alpha is faint.
    PostProcessGIImage(image.data(), 4, 1, 0, 1, out.data(), ids);
    EXPECT_EQ(At(out, 4, 1, 0).r, 0);
    EXPECT_EQ(At(out, 4, 1, 0).g, 255);
    // Another chart beside an opaque texel stays empty.
    const uint32_t apart[4] = {7, 8, 9, 10};
    // The output buffer still holds the last result, so the zeros below also show that texels left
    // empty are written and not skipped.
    PostProcessGIImage(image.data(), 4, 1, 0, 1, out.data(), apart);
    EXPECT_EQ(At(out, 4, 1, 0).a, 0);
    EXPECT_EQ(At(out, 4, 3, 0).a, 0);
}

// Columns 2 and 3 hold 20 and 30, so output column 1 is 25, as 20 * 1 + 5 says. Alpha is 255
// throughout, which keeps weighting out of the expected values.
TEST(GIMetaPassImages, DownsamplingAveragesTwoByTwoBlocks)
{
    std::vector<uint8_t> image = Image(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            Put(image, 8, x, y, Texel{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 10), 3, 255});
    std::vector<uint8_t> out = Image(4, 4);
    PostProcessGIImage(image.data(), 8, 8, 1, 0, out.data(), nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const Texel t = At(out, 4, x, y);
            // (2 (20 x) + 2 (20 x + 10)) / 4
            EXPECT_EQ(t.r, 20 * x + 5);
            EXPECT_EQ(t.g, 20 * y + 5);
            EXPECT_EQ(t.b, 3);
            EXPECT_EQ(t.a, 255);
        }
    // Two steps: 8 x 8 to 2 x 2.
    std::vector<uint8_t> small = Image(2, 2);
    // Each step halves both sides, 8 to 4 to 2, so the output needs only 2 x 2 texels.
    PostProcessGIImage(image.data(), 8, 8, 2, 1, small.data(), nullptr);
    EXPECT_EQ(At(small, 2, 1, 1).a, 255);
}

// The shader is built inside the material environment, so it is made after it and released before
// it, with the render settings outermost.
class GIMetaPassMaterialTest : public lightstest::RenderSettingsTest
{
protected:
    void SetUp() override
    {
        lightstest::RenderSettingsTest::SetUp();
        m_Environment = std::make_unique<materialtest::MaterialEnvironment>();
        m_Shader = std::make_unique<materialtest::TextShader>(materialtest::PlainShaderText(
            "Test/GIProperties", "_Color (\"Color\", Color) = (1, 1, 1, 1) _Gloss (\"Gloss\", Float) = 0.5 "
                                 "_MainTex (\"Texture\", 2D) = \"white\" {}"));
        ASSERT_TRUE(m_Shader->built);
    }
    void TearDown() override
    {
        m_Shader.reset();
        m_Environment.reset();
        lightstest::RenderSettingsTest::TearDown();
    }

    std::unique_ptr<materialtest::MaterialEnvironment> m_Environment;
    std::unique_ptr<materialtest::TextShader> m_Shader;
};

// Every case changes one thing on a fresh material and compares its hash with that of an untouched
// one, so changes do not add up. Swapping the texture leaves the hash alone, while the texture's
// scale and offset count.
TEST_F(GIMetaPassMaterialTest, TheMaterialHashFollowsWhatTheMetaPassReads)
{
    materialtest::ScopedMaterial base(Material::NewFromShader(m_Shader->shader, 0));
    const Hash128 plain = HashMaterialGIProperties(*base.material);
    // Hashing the same material twice must agree, or the comparisons below would mean nothing.
    EXPECT_EQ(HashMaterialGIProperties(*base.material), plain);
    const struct
    {
        const char* change;
        void (*apply)(Material&);
        bool changes;
    } cases[] = {
        {"another texture", [](Material& m) { m.SetTexture(FastPropertyName("_MainTex"), nullptr); }, false},
        {"texture scale", [](Material& m) {
             m.SetTextureScaleAndOffset(FastPropertyName("_MainTex"), Vector2f(2.0f, 1.0f), Vector2f(0.0f, 0.0f));
         }, true},
        {"texture offset", [](Material& m) {
             m.SetTextureScaleAndOffset(FastPropertyName("_MainTex"), Vector2f(1.0f, 1.0f), Vector2f(0.5f, 0.0f));
         }, true},
        {"a float", [](Material& m) { m.SetFloat(FastPropertyName("_Gloss"), 0.25f); }, true},
        {"a colour", [](Material& m) { m.SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)); }, true},
        {"the lightmap flags", [](Material& m) { m.SetLightmapFlags(2); }, true},
        {"the keywords", [](Material& m) { m.SetShaderKeywords("_EMISSION"); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        materialtest::ScopedMaterial changed(Material::NewFromShader(m_Shader->shader, 0));
        c.apply(*changed.material);
        EXPECT_EQ(HashMaterialGIProperties(*changed.material) == plain, !c.changes);
    }
}

// Bit 1 stands for baked and bit 2 for real-time emission, and bit 4 cancels both: 5 is 4 + 1 and
// 6 is 4 + 2, and neither is drawn. The second argument asks for baked with 0 and real-time with
// 1.
TEST_F(GIMetaPassMaterialTest, EmissionFlagsPickTheMaterialsDrawnInEmissionMode)
{
    materialtest::ScopedMaterial material(Material::NewFromShader(m_Shader->shader, 0));
    const struct
    {
        uint32_t lightmapFlags;
        bool baked;
        bool realtime;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}, {5, false, false}, {6, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lightmapFlags);
        // One material serves all cases because each call replaces the flags whole.
        material.material->SetLightmapFlags(c.lightmapFlags);
        EXPECT_EQ(MaterialHasGIEmission(*material.material, 0), c.baked);
        EXPECT_EQ(MaterialHasGIEmission(*material.material, 1), c.realtime);
    }
}

TEST_F(GIMetaPassMaterialTest, TheMetaPropertiesFollowTheFlagsAndSettings)
{
    EXPECT_EQ(GetMetaVertexControl(kGIMetaVertexControlX), Vector4f(1, 0, 0, 0));
    EXPECT_EQ(GetMetaVertexControl(kGIMetaAlbedo), Vector4f(0, 1, 0, 0));
    // Albedo mode turns the colour weight x on even with no flag set.
    EXPECT_EQ(GetMetaFragmentControl(0, kGIMetaModeAlbedo), Vector4f(1, 0, 0, 0));
    EXPECT_EQ(GetMetaFragmentControl(kGIMetaBakedEmission, kGIMetaModeEmission), Vector4f(0, 1, 0, 0));
    // The albedo flag adds the colour weight in emission mode too, so both weights are 1.
    EXPECT_EQ(GetMetaFragmentControl(kGIMetaRealtimeEmission | kGIMetaAlbedo, kGIMetaModeEmission), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(GetMetaOneOverOutputBoost(), 1.0f);
}

TEST_F(GIMetaPassMaterialTest, AlbedoNeedsARealDevice)
{
    // Room for 2 x 2 texels of four bytes.
    std::vector<uint8_t> out(16);
    m_Environment->device->device.SetRendererType(kGfxRendererNull);
    {
        // Each block has its own capture, so the error counted here cannot reach the silence check
        // below.
        LogCapture log;
        EXPECT_FALSE(RenderSystemAlbedo(2, 2, nullptr, 0, out.data(), 0, 0, kGIMetaAlbedo, false, nullptr));
        EXPECT_EQ(log.Count("Error: Global Illumination requires a graphics device to render albedo."), 1);
    }
    // A device, but no temporary target to be had: false without a word.
    m_Environment->device->device.SetRendererType(kGfxRendererOpenGLES3x);
    {
        LogCapture log;
        EXPECT_FALSE(RenderSystemAlbedo(2, 2, nullptr, 0, out.data(), 0, 0, kGIMetaAlbedo, false, nullptr));
        EXPECT_EQ(log.Size(), 0u);
    }
}

// Values too large to represent hash alike, 3e9 as 1e7 and -3e9 as -1e7, and a NaN hashes as 0.
// Ordinary values agree to the nearest thousandth: 1.0004 counts as 1.000, but 1.0006 as 1.001.
TEST(GIMetaPassHashes, RoundedHashesSaturate)
{
    const float big[3] = {3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN()};
    const float capped[3] = {1e7f, -1e7f, 0.0f};
    EXPECT_EQ(HashVector3Rounded(big), HashVector3Rounded(capped));
    const float near[3] = {1.0004f, 2.0f, 3.0f};
    const float same[3] = {1.0f, 2.0f, 3.0f};
    const float other[3] = {1.0006f, 2.0f, 3.0f};
    EXPECT_EQ(HashVector3Rounded(near), HashVector3Rounded(same));
    EXPECT_FALSE(HashVector3Rounded(other) == HashVector3Rounded(same));
}
}  // namespace
