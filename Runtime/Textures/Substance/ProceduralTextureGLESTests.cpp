// Procedural textures on Mesa (llvmpipe) through the OpenGL ES 3 device:
// what the device holds after each upload, read back by drawing the texture
// over a 16 x 16 screen at a chosen level of detail. A new texture shows its
// one-pixel placeholder (the bytes FF 00 00 FF as ARGB32) and then the baked
// data that replaces it; a generated output uploaded again at the same size,
// mips and format replaces the pixels in place, one of another size makes a
// new texture; an output of 256 x 256 asking for the full chain holds all
// nine levels.
#include "Runtime/Textures/Substance/ProceduralTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/Substance/Testing/ProceduralTestSupport.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

using namespace proceduraltest;

namespace
{
struct Rgba
{
    int r, g, b, a;
};

// "_MainTex" at level "_Level" over the whole target.
ShaderAssetDesc LevelReaderShader()
{
    GlslShaderSource s;
    s.name = "Test/LevelReader";
    s.subShaderState = "    ZTest Always Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform mediump sampler2D _MainTex;\nuniform highp float _Level;\n";
    pass.fragmentBody = "FRAG_COLOR = TEX2DLOD(_MainTex, v_uv, _Level);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name.c_str());
}

// RGBA32 pixels of a chain of `mips` levels from width x height, each level
// filled with its colour.
std::vector<uint8_t> LevelPixels(int width, int height, const std::vector<Rgba>& colours)
{
    const int mips = static_cast<int>(colours.size());
    std::vector<uint8_t> pixels(static_cast<size_t>(CalculateMipMapsSize(width, height, kTexFormatRGBA32, mips)));
    size_t at = 0;
    for (int level = 0; level < mips; ++level)
    {
        const int w = std::max(1, width >> level);
        const int h = std::max(1, height >> level);
        for (int i = 0; i < w * h; ++i, at += 4)
        {
            pixels[at] = static_cast<uint8_t>(colours[level].r);
            pixels[at + 1] = static_cast<uint8_t>(colours[level].g);
            pixels[at + 2] = static_cast<uint8_t>(colours[level].b);
            pixels[at + 3] = static_cast<uint8_t>(colours[level].a);
        }
    }
    return pixels;
}

class Procedural_TextureGLES : public ProceduralTest
{
protected:
    void SetUp() override
    {
        ProceduralTest::SetUp();
        if (!materialtest::OpenRealDeviceGLES(real, environment, 16, 16))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        Shader* shader = shadertest::NewShaderFromAsset(LevelReaderShader());
        ASSERT_NE(shader, nullptr);
        Track(shader);
        reader = Material::NewFromShader(shader, 0);
        ASSERT_NE(reader, nullptr);
        Track(reader);
        quad.reset(new glestest::QuadGLES(*real->device));
    }
    // The scopes end in the reverse order they began: the real device's
    // environment before the recording one under it.
    void TearDown() override
    {
        // The textures give their device records back to the real device.
        DeleteMade();
        quad.reset();
        environment.reset();
        ProceduralTest::TearDown();
        real.reset();
    }

    // The texture's colour at the level of detail, drawn over the screen
    // and read at its centre.
    Rgba Read(const Texture& texture, float level)
    {
        GfxDevice& device = *real->device;
        device.StartFrame();
        device.SetViewportRect(0, 0, 16, 16);
        device.ClearTarget(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0);
        device.SetCameraProjection(Matrix4x4f::identity);
        device.SetCameraViewMatrix(Matrix4x4f::identity);
        device.SetModelMatrix(Matrix4x4f::identity);
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        global.properties.SetTextureId(FastPropertyName("_MainTex"), texture.GetTextureID(), kTexDim2D);
        global.properties.SetFloat(FastPropertyName("_Level"), level);
        const ShaderChannelBindings* bindings = reader->ActivatePass(0, global);
        EXPECT_NE(bindings, nullptr);
        if (bindings != nullptr)
            quad->Draw(*bindings);
        device.FinishFrame();
        device.ShowFrame();
        const uint8_t* p = real->PixelAt(8, 8);
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    ::testing::AssertionResult Shows(const Texture& texture, float level, const Rgba& expected)
    {
        const Rgba seen = Read(texture, level);
        if (std::abs(seen.r - expected.r) <= 1 && std::abs(seen.g - expected.g) <= 1 &&
            std::abs(seen.b - expected.b) <= 1)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "level " << level << " shows (" << seen.r << ", " << seen.g << ", "
                                             << seen.b << "), expected (" << expected.r << ", " << expected.g << ", "
                                             << expected.b << ")";
    }

    static SubstanceOutputRecord Record(std::vector<uint8_t>& pixels, int size, uint8_t mips)
    {
        SubstanceOutputRecord record;
        record.pixels = pixels.data();
        record.width = static_cast<uint16_t>(size);
        record.height = static_cast<uint16_t>(size);
        record.format = 0;  // RGBA32
        record.mipCount = mips;
        return record;
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<glestest::QuadGLES> quad;
    Material* reader = nullptr;
};
}  // namespace

TEST_F(Procedural_TextureGLES, ANewTextureShowsItsPlaceholderUntilItsBakedDataReplacesIt)
{
    ProceduralTexture* texture = MakeTexture("Diffuse", 1);
    ASSERT_EQ(texture->GetOutputInfo().dataState, kProceduralDataPlaceholder);
    // FF 00 00 FF read as alpha, red, green, blue.
    EXPECT_TRUE(Shows(*texture, 0.0f, Rgba{0, 0, 255, 255}));

    std::vector<uint8_t> baked = LevelPixels(16, 16, {Rgba{240, 140, 20, 255}});
    texture->SetBakedData(baked.data(), baked.size(), TextureParameters{16, 16, 1, kTexFormatRGBA32});
    texture->AwakeFromLoad(kAwakeFromLoadFromFile);
    ASSERT_EQ(texture->GetOutputInfo().dataState, kProceduralDataBaked);
    EXPECT_TRUE(Shows(*texture, 0.0f, Rgba{240, 140, 20, 255}));
}

// In place at the same size, mips and format (the texture keeps its ID and
// shows the new pixels); a new texture at another size, and back.
TEST_F(Procedural_TextureGLES, AnUploadInPlaceReplacesThePixelsAndAnotherSizeMakesANewTexture)
{
    ProceduralTexture* texture = MakeTexture("Diffuse", 1);
    const GfxTextureId id = texture->GetTextureID();
    struct Step
    {
        const char* name;
        int size;
        Rgba colour;
    };
    const Step steps[] = {
        {"first output", 32, Rgba{200, 30, 30, 255}},
        {"in place", 32, Rgba{30, 200, 30, 255}},
        {"another size", 8, Rgba{30, 30, 200, 255}},
        {"in place at that size", 8, Rgba{200, 200, 30, 255}},
        {"the first size again", 32, Rgba{30, 200, 200, 255}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        std::vector<uint8_t> pixels = LevelPixels(s.size, s.size, {s.colour});
        SubstanceOutputRecord record = Record(pixels, s.size, 1);
        texture->UploadGeneratedOutput(record);
        EXPECT_EQ(texture->GetTextureID(), id);
        EXPECT_EQ(texture->GetWidth(), s.size);
        EXPECT_EQ(texture->GetOutputInfo().dataState, kProceduralDataGenerated);
        EXPECT_TRUE(Shows(*texture, 0.0f, s.colour));
    }
}

// A 256 x 256 output with mip count 0 gets the full chain: nine levels, each
// holding what the output gave it, also after an upload in place.
TEST_F(Procedural_TextureGLES, AFullChainOf256TexelsHoldsNineLevels)
{
    ProceduralTexture* texture = MakeTexture("Diffuse", 1);
    std::vector<Rgba> colours;
    for (int level = 0; level < 9; ++level)
        colours.push_back(Rgba{level * 28, 255 - level * 28, (level % 2) * 255, 255});
    std::vector<uint8_t> pixels = LevelPixels(256, 256, colours);
    for (const char* pass : {"new", "in place"})
    {
        SCOPED_TRACE(pass);
        SubstanceOutputRecord record = Record(pixels, 256, 0);
        texture->UploadGeneratedOutput(record);
        EXPECT_EQ(record.mipCount, 9);
        EXPECT_EQ(texture->GetMipmapCount(), 9);
        EXPECT_TRUE(texture->HasMipMap());
        for (int level = 0; level < 9; ++level)
            EXPECT_TRUE(Shows(*texture, static_cast<float>(level), colours[level]));
        // The second pass writes the levels in reverse order of colour.
        std::reverse(colours.begin(), colours.end());
        pixels = LevelPixels(256, 256, colours);
    }
}
