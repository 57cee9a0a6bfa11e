// Compressed textures the device samples natively must look the same as the
// engine's software decoding of the same blocks (Runtime/Textures), which an
// upload uses when the device lacks the format. On Mesa's llvmpipe (through
// the GLES kit) ETC2 and EAC blocks, one of each mode built from their bit
// fields followed by random blocks, are uploaded in the OpenGL ES 3 formats,
// drawn 1:1 with nearest filtering into an RGBA8 target and read back; every
// byte must equal the software decoder's.

#include "Kits/GLES/Testing/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"
#include "Runtime/Textures/Testing/CompressedBlockTestSupport.h"
#include "Runtime/Textures/TextureDecompression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// 64 by 32 texels is 16 by 8 blocks of 4x4, so no block is cut at an edge. That makes 128 blocks:
// 1024 bytes at 8 bytes a block, 2048 for the RGBA8 format at 16.
constexpr int kUploadWidth = 64;
constexpr int kUploadHeight = 32;

// The blocks of every mode first, then random blocks up to the image's size.
std::vector<uint8_t> CompressedUploadImage(TextureFormat format, uint64_t seed)
{
    // An ETC2 RGBA8 block is 16 bytes, the EAC alpha half before the colour half; the other
    // formats tested have the 8-byte colour block alone.
    const bool alphaBlocks = format == kTexFormatETC2_RGBA8;
    std::vector<uint64_t> colours;
    // In the ETC2 layout bit 33 chooses between individual and differential coding for RGB, and
    // marks a block opaque in the punch-through format. Both values are needed to reach the modes
    // of both kinds of format.
    for (int bit33 : {0, 1})
    {
        const std::vector<uint64_t> more = blocktest::ETCColorBlocksOfEveryMode(bit33);
        colours.insert(colours.end(), more.begin(), more.end());
    }
    const std::vector<uint64_t> alphas = blocktest::EACAlphaBlocksOfEveryKind();

    std::vector<uint8_t> data;
    for (size_t i = 0; i < colours.size(); ++i)
    {
        // The alpha list is cycled, so each colour block gets a partner even when there are fewer
        // alpha blocks than colour blocks.
        if (alphaBlocks)
            blocktest::AppendBigEndian(data, alphas[i % alphas.size()]);
        // ETC blocks are stored as 64-bit big-endian words, so the bit fields must be written high
        // byte first whatever the host's byte order.
        blocktest::AppendBigEndian(data, colours[i]);
    }
    std::mt19937_64 random(seed);
    const size_t size = GetSoftwareDecodeSourceSize(format, kUploadWidth, kUploadHeight);
    // Eight random bytes are added at a time. In the RGBA8 format the mode blocks end on a 16-byte
    // boundary, so the random words serve in turn as alpha and colour halves.
    while (data.size() < size)
        blocktest::AppendBigEndian(data, random());
    // Cuts the data to the exact size the upload and the decoder expect, should the mode blocks
    // alone run past it.
    data.resize(size);
    return data;
}

GLuint CompileUploadShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. A failed compile is reported here and stops the test at the link
    // check.
    EXPECT_EQ(compiled, GL_TRUE);
    return shader;
}

// Draws the texture over the whole RGBA8 target, one texel per pixel, and
// reads the target back (row 0 first, as the texture's rows).
std::vector<uint8_t> DrawAndReadBack(GLenum internalFormat, const std::vector<uint8_t>& data)
{
    // Relies on the caller for the bound framebuffer, viewport and program. The sampler uniform
    // keeps its default of 0, which is the context's default active texture unit.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter uses mipmaps; with level 0 alone the texture would be
    // incomplete and would not sample its data. Nearest filtering also keeps neighbouring texels
    // from blending into the compared bytes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, kUploadWidth, kUploadHeight, 0,
                           static_cast<GLsizei>(data.size()), data.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The grey clear wipes the previous case's picture, so a draw that does nothing cannot pass on
    // old pixels.
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    // No vertex buffers are needed: the vertex shader picks its corners by gl_VertexID. Pixel x
    // has its centre at u = (x + 0.5) / 64, the centre of texel x.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> pixels(static_cast<size_t>(kUploadWidth) * kUploadHeight * 4);
    glReadPixels(0, 0, kUploadWidth, kUploadHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glDeleteTextures(1, &texture);
    return pixels;
}
}  // namespace

TEST(GfxDeviceGLES_CompressedTextures, ETC2AndEACBlocksSampleAsTheSoftwareDecoderDecodes)
{
    // Declared first, so the context outlives the GL objects made and deleted below.
    glestest::ScopedGLESContext scope;
    ASSERT_TRUE(scope.IsCurrent());

    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // With 8 bits per channel, a decoded byte v sampled as v / 255 is written back as v, which is
    // what allows an exact comparison.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kUploadWidth, kUploadHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, kUploadWidth, kUploadHeight);

    const GLuint program = glCreateProgram();
    glAttachShader(program, CompileUploadShader(GL_VERTEX_SHADER,
                                                "#version 300 es\n"
                                                "const vec2 corners[4] = vec2[4](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));\n"
                                                "out vec2 uv;\n"
                                                "void main() { uv = corners[gl_VertexID] * 0.5 + 0.5; gl_Position = vec4(corners[gl_VertexID], 0, 1); }\n"));
    glAttachShader(program, CompileUploadShader(GL_FRAGMENT_SHADER,
                                                "#version 300 es\n"
                                                "precision highp float;\n"
                                                "in vec2 uv;\n"
                                                "uniform sampler2D image;\n"
                                                "out vec4 colour;\n"
                                                "void main() { colour = texture(image, uv); }\n"));
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    glUseProgram(program);

    // All formats get the same colour mode blocks, so the decoder has to agree with GL on the ETC2
    // modes under the ETC1 format too.
    const struct
    {
        TextureFormat format;
        GLenum internalFormat;
    } cases[] = {
        {kTexFormatETC2_RGB, GL_COMPRESSED_RGB8_ETC2},
        {kTexFormatETC_RGB4, GL_COMPRESSED_RGB8_ETC2},  // ETC1 blocks are ETC2 blocks
        {kTexFormatETC2_RGBA1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2},
        {kTexFormatETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC},
    };
    for (const auto& c : cases)
    {
        for (uint64_t seed : {1u, 2u, 3u})
        {
            // Mixing the format into the seed gives each case its own random blocks; the mode
            // blocks at the front do not depend on the seed.
            const std::vector<uint8_t> data = CompressedUploadImage(c.format, seed * 1000 + c.format);
            const std::vector<uint8_t> drawn = DrawAndReadBack(c.internalFormat, data);
            std::vector<uint8_t> decoded(drawn.size());
            ASSERT_TRUE(DecompressNativeTextureFormat(c.format, kUploadWidth, kUploadHeight, data.data(), data.size(),
                                                      kUploadWidth, kUploadHeight, decoded.data()));
            int mismatches = 0;
            // Reporting stops after 8 wrong pixels per image, so one broken mode does not flood
            // the log.
            for (size_t i = 0; i < drawn.size() && mismatches < 8; i += 4)
            {
                for (int k = 0; k < 4; ++k)
                {
                    if (drawn[i + k] != decoded[i + k])
                    {
                        // Byte 1300 is pixel 325, so x = 5 and y = 5; the message then names block
                        // 1 * 16 + 1 = 17, which starts at byte 136 of an 8-byte-block image.
                        const int x = static_cast<int>(i / 4) % kUploadWidth, y = static_cast<int>(i / 4) / kUploadWidth;
                        ADD_FAILURE() << "format " << c.format << " seed " << seed << " pixel (" << x << ", " << y
                                      << ") channel " << k << ": GL " << int(drawn[i + k]) << ", decoder "
                                      << int(decoded[i + k]) << " (block " << (y / 4) * (kUploadWidth / 4) + x / 4 << ")";
                        ++mismatches;
                        // Leaves the channel loop, so a pixel is reported and counted once, by its
                        // first differing channel.
                        break;
                    }
                }
            }
        }
    }
    glDeleteProgram(program);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
}
