// Textures, renderbuffers and samplers of the interface object on a real
// OpenGL ES context (Mesa's llvmpipe), at OpenGL ES 3.0 and at OpenGL ES 2.0
// without extensions: textures are made and uploaded through the interface
// and read back through a framebuffer, pixel by pixel.

#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
const FormatIndexGLES kRGBA8Row = 3;

uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

// Reads a level (or a layer of it) through a framebuffer of its own, bound
// for drawing and reading (apart where the context separates them); the
// default framebuffer is bound again afterwards.
std::vector<uint32_t> ReadBackTexture(GLInterfaceGLES& gl, GLenum target, GLuint texture, int level, int width,
                                      int height, int layer = -1)
{
    GLuint framebuffer = gl.GenFramebuffer();
    gl.BindFramebuffer(0, framebuffer);
    gl.BindFramebuffer(1, framebuffer);
    if (layer >= 0)
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, level, layer);
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height), 0xDEADBEEFu);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.BindFramebuffer(0, 0);
    gl.BindFramebuffer(1, 0);
    gl.DeleteFramebuffer(framebuffer, 0);
    return pixels;
}

std::vector<uint32_t> Filled(int count, uint32_t value)
{
    return std::vector<uint32_t>(static_cast<size_t>(count), value);
}

GLint BoundTextureAt(int unit, GLenum binding)
{
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint texture = -1;
    glGetIntegerv(binding, &texture);
    glActiveTexture(static_cast<GLenum>(active));
    return texture;
}
}

TEST(GfxDeviceGLES_RealTextures, MadeUploadedAndReadBackAtOpenGLES30)
{
    glestest::DetectedContextGLES d(2);
    ASSERT_TRUE(d.ready);
    GLInterfaceGLES& gl = d.gl;

    // A 4 x 4 2D texture with three levels through texture storage.
    int usable = 0;
    GLuint texture = gl.GenAndCreateTexture(kGLTexDim2D, kRGBA8Row, 3, 4, 4, 1, &usable);
    EXPECT_EQ(3, usable);
    GLint immutable = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(1, immutable);
    EXPECT_EQ(0u, gl.GetBoundTexture(0)) << "the binding is restored";
    EXPECT_EQ(0, BoundTextureAt(0, GL_TEXTURE_BINDING_2D));

    std::vector<uint32_t> level0(16);
    for (int i = 0; i < 16; ++i)
        level0[static_cast<size_t>(i)] = Pixel(uint8_t(i * 16), uint8_t(255 - i), uint8_t(i), 255);
    gl.UploadTextureLevel(texture, kGLTexDim2D, 0, kRGBA8Row, 0, 4, 4, 1, 64, level0.data());
    const std::vector<uint32_t> level1 = Filled(4, Pixel(10, 20, 30, 40));
    gl.UploadTextureLevel(texture, kGLTexDim2D, 0, kRGBA8Row, 1, 2, 2, 1, 16, level1.data());
    EXPECT_EQ(level0, ReadBackTexture(gl, GL_TEXTURE_2D, texture, 0, 4, 4));
    EXPECT_EQ(level1, ReadBackTexture(gl, GL_TEXTURE_2D, texture, 1, 2, 2));

    // A region of level 0.
    const std::vector<uint32_t> patch = Filled(4, Pixel(1, 2, 3, 4));
    gl.UploadTextureRegion(texture, kGLTexDim2D, kRGBA8Row, 0, 1, 2, 0, 2, 2, 1, 16, patch.data());
    std::vector<uint32_t> expected = level0;
    for (int y = 2; y < 4; ++y)
        for (int x = 1; x < 3; ++x)
            expected[static_cast<size_t>(y * 4 + x)] = Pixel(1, 2, 3, 4);
    EXPECT_EQ(expected, ReadBackTexture(gl, GL_TEXTURE_2D, texture, 0, 4, 4));

    // A cube face and an array slice land where they were sent.
    GLuint cube = gl.GenAndCreateTexture(kGLTexDimCube, kRGBA8Row, 1, 2, 2, 1);
    const std::vector<uint32_t> face = Filled(4, Pixel(200, 100, 50, 255));
    gl.UploadTextureLevel(cube, kGLTexDimCube, 3, kRGBA8Row, 0, 2, 2, 1, 16, face.data());
    EXPECT_EQ(face, ReadBackTexture(gl, GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3, cube, 0, 2, 2));
    GLuint array = gl.GenAndCreateTexture(kGLTexDim2DArray, kRGBA8Row, 1, 2, 2, 3);
    const std::vector<uint32_t> slice = Filled(4, Pixel(7, 77, 177, 255));
    gl.UploadTextureLevel(array, kGLTexDim2DArray, 2, kRGBA8Row, 0, 2, 2, 1, 16, slice.data());
    EXPECT_EQ(slice, ReadBackTexture(gl, GL_TEXTURE_2D_ARRAY, array, 0, 2, 2, 2));

    // Image copies where the driver has them: two levels of the 2D texture
    // into a fresh one, offsets kept, sizes halved.
    if (d.caps.gles.hasCopyImage)
    {
        GLuint copy = gl.GenAndCreateTexture(kGLTexDim2D, kRGBA8Row, 2, 4, 4, 1);
        const std::vector<uint32_t> black = Filled(16, 0);
        gl.UploadTextureLevel(copy, kGLTexDim2D, 0, kRGBA8Row, 0, 4, 4, 1, 64, black.data());
        gl.UploadTextureLevel(copy, kGLTexDim2D, 0, kRGBA8Row, 1, 2, 2, 1, 16, black.data());
        gl.CopyTextureRegion(texture, kGLTexDim2D, 0, 0, 0, 0, 0, copy, kGLTexDim2D, 0, 0, 0, 0, 0, 1, 2, 2, 2, 1);
        std::vector<uint32_t> copied = black;
        copied[0] = expected[0];
        copied[1] = expected[1];
        copied[4] = expected[4];
        copied[5] = expected[5];
        EXPECT_EQ(copied, ReadBackTexture(gl, GL_TEXTURE_2D, copy, 0, 4, 4));
        std::vector<uint32_t> copiedLevel1 = Filled(4, 0);
        copiedLevel1[0] = level1[0];
        EXPECT_EQ(copiedLevel1, ReadBackTexture(gl, GL_TEXTURE_2D, copy, 1, 2, 2)) << "one pixel at level 1";
        gl.DeleteTexture(copy);
    }

    // Deleting a texture bound at units 0 and 3 leaves 0 at both and the
    // active unit where it was.
    gl.BindTextureAtUnit(0, texture, kGLTexDim2D);
    gl.BindTextureAtUnit(3, texture, kGLTexDim2D);
    gl.ActiveTexture(5);
    const GLuint deleted = texture;
    gl.DeleteTexture(texture);
    EXPECT_EQ(0, BoundTextureAt(0, GL_TEXTURE_BINDING_2D));
    EXPECT_EQ(0, BoundTextureAt(3, GL_TEXTURE_BINDING_2D));
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(GL_TEXTURE0 + 5, active);
    EXPECT_FALSE(glIsTexture(deleted));

    // A multisampled renderbuffer and a sampler object, as GL sees them.
    GLuint renderbuffer = gl.CreateRenderbuffer(4, kRGBA8Row, 8, 8);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLint samples = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_GE(samples, 4);
    gl.DeleteRenderbuffer(renderbuffer);
    GLuint sampler = gl.CreateSampler(1, 1, 0);
    GLint magnification = 0, wrap = 0;
    glGetSamplerParameteriv(sampler, GL_TEXTURE_MAG_FILTER, &magnification);
    glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(GL_LINEAR, magnification);
    EXPECT_EQ(GL_CLAMP_TO_EDGE, wrap);
    gl.DeleteSampler(sampler);

    gl.DeleteTexture(cube);
    gl.DeleteTexture(array);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST(GfxDeviceGLES_RealTextures, OpenGLES20SpecifiesUnsizedLevelsAndGeneratesMipmaps)
{
    glestest::DetectedContextGLES d(1, {"-no-extensions"});
    ASSERT_TRUE(d.ready);
    GLInterfaceGLES& gl = d.gl;
    ASSERT_FALSE(d.caps.gles.hasTextureStorage);

    // Three levels requested: level 0 specified with the external format,
    // the others generated.
    int usable = 0;
    GLuint texture = gl.GenAndCreateTexture(kGLTexDim2D, kRGBA8Row, 3, 4, 4, 1, &usable);
    EXPECT_EQ(3, usable);
    GLint immutable = -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(0, immutable);

    const std::vector<uint32_t> level0 = Filled(16, Pixel(255, 0, 128, 255));
    gl.UploadTextureLevel(texture, kGLTexDim2D, 0, kRGBA8Row, 0, 4, 4, 1, 64, level0.data());
    const std::vector<uint32_t> level2 = Filled(1, Pixel(9, 8, 7, 6));
    gl.UploadTextureLevel(texture, kGLTexDim2D, 0, kRGBA8Row, 2, 1, 1, 1, 4, level2.data());
    EXPECT_EQ(level0, ReadBackTexture(gl, GL_TEXTURE_2D, texture, 0, 4, 4));
    EXPECT_EQ(level2, ReadBackTexture(gl, GL_TEXTURE_2D, texture, 2, 1, 1));
    gl.GenerateMipmaps(texture, kGLTexDim2D);
    EXPECT_EQ(Filled(4, Pixel(255, 0, 128, 255)), ReadBackTexture(gl, GL_TEXTURE_2D, texture, 1, 2, 2));

    const std::vector<uint32_t> patch = Filled(2, Pixel(0, 255, 0, 255));
    gl.UploadTextureRegion(texture, kGLTexDim2D, kRGBA8Row, 0, 3, 0, 0, 1, 2, 1, 8, patch.data());
    std::vector<uint32_t> expected = level0;
    expected[3] = expected[7] = Pixel(0, 255, 0, 255);
    EXPECT_EQ(expected, ReadBackTexture(gl, GL_TEXTURE_2D, texture, 0, 4, 4));

    // A plain renderbuffer whatever the sample count: no multisampling here.
    GLuint renderbuffer = gl.CreateRenderbuffer(4, kRGBA8Row, 8, 8);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLint samples = -1, width = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_EQ(0, samples);
    EXPECT_EQ(8, width);
    gl.DeleteRenderbuffer(renderbuffer);
    gl.DeleteTexture(texture);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}
