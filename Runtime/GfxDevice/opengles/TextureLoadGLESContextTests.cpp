// The device's texture upload on a real OpenGL ES 3.0 context (Mesa's
// llvmpipe): textures uploaded through UploadTextureLevelsGLES are attached
// level by level to a framebuffer and read back. ARGB32 arrives reordered
// into RGBA; ETC2 with the device's support switched off arrives decoded,
// byte for byte as the software decoder gives it (R, G, B, A: no reversal),
// on every mip level.

#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/Testing/CompressedBlockTestSupport.h"
#include "Runtime/Textures/TextureDecompression.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// The RGBA bytes of one level of a 2D texture.
std::vector<uint8_t> LoadProbeReadLevel(GLEntryPointsGLES& gl, GLuint texture, int level, int width, int height)
{
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}
}  // namespace

TEST(GfxDeviceGLES_TextureLoadContext, ConvertedAndDecodedLevelsReadBackAsRGBA)
{
    glestest::DetectedContextGLES d(2);
    ASSERT_TRUE(d.ready);
    GLEntryPointsGLES& gl = d.gl.gl;

    // ARGB32, 4 x 4 with 3 mips: level m's pixels are A 255, R 10 + m,
    // G 20 + m, B 30 + m.
    {
        const int size = 4, mips = 3;
        std::vector<uint8_t> data;
        for (int m = 0; m < mips; ++m)
        {
            for (int p = 0; p < (size >> m) * (size >> m); ++p)
                data.insert(data.end(), {255, uint8_t(10 + m), uint8_t(20 + m), uint8_t(30 + m)});
        }
        TextureRecordGLES record;
        record.texture = d.gl.GenTexture();
        EXPECT_EQ(data.size(), UploadTextureLevelsGLES(d.gl, record, kTexFormatARGB32, data.data(), data.size(), 0,
                                                       size, size, 1, mips, false));
        for (int m = 0; m < mips; ++m)
        {
            const std::vector<uint8_t> pixels = LoadProbeReadLevel(gl, record.texture, m, size >> m, size >> m);
            for (size_t p = 0; p < pixels.size(); p += 4)
            {
                ASSERT_EQ((std::vector<uint8_t>{uint8_t(10 + m), uint8_t(20 + m), uint8_t(30 + m), 255}),
                          std::vector<uint8_t>(pixels.begin() + p, pixels.begin() + p + 4))
                    << "level " << m;
            }
        }
        GLuint name = record.texture;
        d.gl.DeleteTexture(name);
    }

    // ETC2 RGBA, 16 x 16 with 3 mips, decoded on upload.
    {
        d.caps.supportsTextureFormat[kTexFormatETC2_RGBA8] = false;
        const int size = 16, mips = 3;
        std::vector<uint8_t> data;
        std::mt19937_64 random(57);
        const std::vector<uint64_t> colours = blocktest::ETCColorBlocksOfEveryMode(0);
        const std::vector<uint64_t> alphas = blocktest::EACAlphaBlocksOfEveryKind();
        const size_t bytes = CalculateMipMapsSize(size, size, kTexFormatETC2_RGBA8, mips);
        for (size_t i = 0; data.size() < bytes; ++i)
        {
            blocktest::AppendBigEndian(data, i < alphas.size() ? alphas[i] : random());
            blocktest::AppendBigEndian(data, i < colours.size() ? colours[i] : random());
        }
        data.resize(bytes);
        TextureRecordGLES record;
        record.texture = d.gl.GenTexture();
        glestest::ConsoleCaptureGLES console;
        UploadTextureLevelsGLES(d.gl, record, kTexFormatETC2_RGBA8, data.data(), data.size(), 0, size, size, 1, mips,
                                false);
        EXPECT_NE(std::string::npos, console.Get().find("WARNING: ETC2 texture format is not supported"));
        const uint8_t* level = data.data();
        for (int m = 0; m < mips; ++m)
        {
            const int edge = size >> m;
            std::vector<uint8_t> expected(static_cast<size_t>(edge) * edge * 4);
            const size_t levelBytes = CalculateImageSize(edge, edge, kTexFormatETC2_RGBA8);
            ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, edge, edge, level, levelBytes, edge, edge,
                                                      expected.data()));
            EXPECT_EQ(expected, LoadProbeReadLevel(gl, record.texture, m, edge, edge)) << "level " << m;
            level += levelBytes;
        }
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), gl.glGetError());
        GLuint name = record.texture;
        d.gl.DeleteTexture(name);
    }
}
