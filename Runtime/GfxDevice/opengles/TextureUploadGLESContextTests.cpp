// Texture assets (Runtime/Textures) uploaded onto a real OpenGL ES 3.0
// context (Mesa's llvmpipe) and sampled. No OpenGL ES device class stands
// behind the global device yet, so the tests install a recording device
// whose texture operations make and fill textures through the back end's
// texture functions (GLInterfaceGLES); a 4 x 4 texture, a 100 x 60 texture
// on a device without non-power-of-two support (its scaled and unscaled
// textures), a cubemap and a 2-slice array are drawn into a 16 x 16 target
// with nearest filtering and probed; ReadPixels reads a cleared target into a
// texture.

#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Proves uploads by drawing the uploaded textures and comparing single pixels with the colours
// written on the CPU side. The fixture's scripts stand in for the device's loads: each makes a GL
// texture and files its name under the engine's texture ID. Draw looks that ID up, samples the
// texture into an offscreen target and returns the pixels, so a texture has to be uploaded before
// it is drawn. The framebuffer bound in SetUp also serves the read-back test, which clears it and
// reads it without drawing.
const FormatIndexGLES kUploadRGBA8Row = 3;
constexpr int kTargetSize = 16;

// Reports a failed compile with the shader source as the message but still returns the name, since
// the fatal assertions of googletest only work in functions returning void. The link check in
// MakeSamplingProgram then fails as well.
GLuint CompileSamplingShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE) << source;
    return shader;
}

// A full-target quad sampling `sampler` with `lookup` (uv in 0..1).
GLuint MakeSamplingProgram(const char* sampler, const char* lookup)
{
    // GLSL ES 3.00 has no default precision for sampler2DArray, so it is declared here for the
    // lookups that use it. The select uniform is declared for every program, even where the lookup
    // reads only uv.
    const std::string fragment = std::string("#version 300 es\nprecision highp float;\nprecision highp sampler2DArray;\n"
                                             "in vec2 uv;\nuniform ") +
                                 sampler + " image;\nuniform vec3 select;\nout vec4 colour;\nvoid main() { colour = " +
                                 lookup + "; }\n";
    const GLuint program = glCreateProgram();
    // The corners come from gl_VertexID, so the draw needs no vertex buffer or attributes. Corner
    // (-1, -1) gets uv (0, 0) and corner (1, 1) gets uv (1, 1), which puts the first texel at the
    // bottom left of the target.
    glAttachShader(program,
                   CompileSamplingShader(GL_VERTEX_SHADER,
                                         "#version 300 es\n"
                                         "const vec2 corners[4] = vec2[4](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), "
                                         "vec2(1, 1));\n"
                                         "out vec2 uv;\n"
                                         "void main() { uv = corners[gl_VertexID] * 0.5 + 0.5; gl_Position = "
                                         "vec4(corners[gl_VertexID], 0, 1); }\n"));
    glAttachShader(program, CompileSamplingShader(GL_FRAGMENT_SHADER, fragment.c_str()));
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    return program;
}

// Red goes into the lowest byte, so on a little-endian machine the value lies in memory as R, G,
// B, A, the order GL_RGBA with GL_UNSIGNED_BYTE reads and writes. Opaque red is 0xFF0000FF.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

// Owns the GL context and the objects made in it. The scripts installed on the device capture this
// fixture and its GL interface by reference, so uploads may only run between SetUp and the reset
// of m_Context in TearDown.
class GfxDeviceGLES_TextureUpload : public texturetest::TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_Context = std::make_unique<glestest::DetectedContextGLES>(2);
        ASSERT_TRUE(m_Context->ready);
        GLInterfaceGLES& gl = m_Context->gl;
        Caps().has2DArrayTextures = true;
        Caps().maxTextureArraySlices = 16;

        // Uploads of RGBA32 pixels go through the back end's functions.
        m_Device.scripts.LoadTexture2D = [this, &gl](GfxTextureId id, int, const void* pixels, size_t, int width,
                                                     int height, int format, int mipCount, uint32_t, int, int) {
            // The level sizes below assume four bytes per pixel and the storage row is fixed, so
            // another format must not get further. The assertion leaves the lambda before the
            // texture is filed, and a later Draw of that ID fails too.
            ASSERT_EQ(format, kTexFormatRGBA32);
            const GLuint texture = gl.GenAndCreateTexture(kGLTexDim2D, kUploadRGBA8Row, mipCount, width, height, 1);
            const uint8_t* level = static_cast<const uint8_t*>(pixels);
            for (int m = 0; m < mipCount; ++m)
            {
                // The clamp matters for textures that are not square: at level 7 a 128 x 64 chain
                // would otherwise get a height of 64 >> 7 = 0.
                const int w = std::max(width >> m, 1);
                const int h = std::max(height >> m, 1);
                gl.UploadTextureLevel(texture, kGLTexDim2D, 0, kUploadRGBA8Row, m, w, h, 1, w * h * 4, level);
                // Levels follow each other without padding: for a 4 x 4 texture level 1 starts at
                // byte 64.
                level += w * h * 4;
            }
            m_Textures[id] = texture;
        };
        m_Device.scripts.LoadTextureCube = [this, &gl](GfxTextureId id, const void* pixels, size_t, int faceSize,
                                                       int format, int mipCount, int, uint32_t, int faceBytes) {
            ASSERT_EQ(format, kTexFormatRGBA32);
            const GLuint texture = gl.GenAndCreateTexture(kGLTexDimCube, kUploadRGBA8Row, mipCount, faceSize, faceSize, 1);
            // Fills level 0 of each face only. That is enough here because Draw samples with
            // GL_NEAREST, which never looks at smaller levels. Faces are faceBytes apart, so face
            // 2 is read from 2 * faceBytes.
            for (int face = 0; face < 6; ++face)
                gl.UploadTextureLevel(texture, kGLTexDimCube, face, kUploadRGBA8Row, 0, faceSize, faceSize, 1,
                                      faceSize * faceSize * 4, static_cast<const uint8_t*>(pixels) + face * faceBytes);
            m_Textures[id] = texture;
        };
        m_Device.scripts.LoadTexture2DArray = [this, &gl](GfxTextureId id, const void* pixels, size_t sliceSize,
                                                          int width, int height, int slices, int format, int mipCount,
                                                          uint32_t, int) {
            ASSERT_EQ(format, kTexFormatRGBA32);
            const GLuint texture =
                gl.GenAndCreateTexture(kGLTexDim2DArray, kUploadRGBA8Row, mipCount, width, height, slices);
            // The step between slices is the size handed in by the caller, not width * height * 4,
            // so bytes that follow a slice's base level are stepped over. As with the cube, only
            // level 0 is filled.
            for (int slice = 0; slice < slices; ++slice)
                gl.UploadTextureLevel(texture, kGLTexDim2DArray, slice, kUploadRGBA8Row, 0, width, height, 1,
                                      width * height * 4, static_cast<const uint8_t*>(pixels) + slice * sliceSize);
            m_Textures[id] = texture;
        };

        // An offscreen RGBA8 target of fixed size keeps the probes independent of any window
        // surface, and its 8 bits per channel hold the test colours exactly, so pixels can be
        // compared for equality.
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glGenRenderbuffers(1, &m_Colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kTargetSize, kTargetSize);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kTargetSize, kTargetSize);
    }

    void TearDown() override
    {
        // GL names mean something only while their context lives, so textures, renderbuffer and
        // framebuffer are deleted before m_Context is reset.
        for (auto& entry : m_Textures)
            m_Context->gl.DeleteTexture(entry.second);
        glDeleteRenderbuffers(1, &m_Colour);
        glDeleteFramebuffers(1, &m_Framebuffer);
        m_Context.reset();
        TextureTest::TearDown();
    }

    // Draws the device texture with nearest filtering into the 16 x 16
    // target and reads it back (row 0 at the bottom).
    std::vector<uint32_t> Draw(GfxTextureId id, GLenum target, const char* sampler, const char* lookup,
                               const float select[3] = nullptr)
    {
        std::vector<uint32_t> pixels(kTargetSize * kTargetSize, 0);
        auto found = m_Textures.find(id);
        EXPECT_NE(found, m_Textures.end());
        // An ID without an upload yields an all-zero image. The colours the tests expect are
        // opaque, so their probes fail as well instead of reading out of an unknown texture.
        if (found == m_Textures.end())
            return pixels;
        const GLuint program = MakeSamplingProgram(sampler, lookup);
        glUseProgram(program);
        // Whatever state the interface left: unit 0, no sampler object, no
        // blending, depth, scissor or culling, every channel written.
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, 0);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glViewport(0, 0, kTargetSize, kTargetSize);
        glBindTexture(target, found->second);
        // Without a mipmap filter a texture that has only level 0 filled is complete and can be
        // sampled, and nearest filtering returns texel values unblended.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // glUniform3f acts on the program in use, so this has to come after glUseProgram. Lookups
        // that need only uv pass no select.
        if (select != nullptr)
            glUniform3f(glGetUniformLocation(program, "select"), select[0], select[1], select[2]);
        // Clears to transparent black, so a draw that produced nothing cannot pass for one of the
        // opaque colours.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glReadPixels(0, 0, kTargetSize, kTargetSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL keeps an error until it is asked for, so this can also report one that an earlier
        // upload left unread.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glBindTexture(target, 0);
        glUseProgram(0);
        glDeleteProgram(program);
        return pixels;
    }

    // Row 0 is the bottom row: (14, 1) is element 1 * 16 + 14 = 30. Coordinates are not checked
    // and must stay below 16.
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[y * kTargetSize + x]; }

    std::unique_ptr<glestest::DetectedContextGLES> m_Context;
    // Engine texture ID to GL name: filled by the load scripts, read by Draw, emptied of its GL
    // objects in TearDown.
    std::map<GfxTextureId, GLuint> m_Textures;
    GLuint m_Framebuffer = 0;
    GLuint m_Colour = 0;
};

// Quadrant colours of an image: left-bottom red, right-bottom green,
// left-top blue, right-top white.
const uint32_t kQuadrants[4] = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255),
                                Rgba(255, 255, 255, 255)};

// Expects four bytes per pixel in the order Rgba packs. Rows are reached through GetRowPtr, so
// padded rows work.
void FillQuadrants(ImageRef& image)
{
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            // Bit 0 means right half, bit 1 upper half. Doubling the coordinate avoids a rounded
            // middle: in a 100 x 60 image, (50, 29) gives 100 >= 100 and 58 < 60, so quadrant 1,
            // green.
            const int quadrant = (x * 2 >= image.GetWidth() ? 1 : 0) + (y * 2 >= image.GetHeight() ? 2 : 0);
            std::memcpy(image.GetRowPtr(y) + x * 4, &kQuadrants[quadrant], 4);
        }
    }
}
}  // namespace

TEST_F(GfxDeviceGLES_TextureUpload, PowerOfTwoAndConvertedTexturesSample)
{
    Texture2D* small = MakeTexture2D(4, 4, kTexFormatRGBA32);
    ImageRef image;
    ASSERT_TRUE(small->GetWritableImageRef(0, 0, image));
    FillQuadrants(image);
    small->UploadTexture(false);
    std::vector<uint32_t> drawn = Draw(small->GetTextureID(), GL_TEXTURE_2D, "sampler2D", "texture(image, uv)");
    // Each texel covers 4 x 4 target pixels: pixel 1 samples at 1.5 / 16 * 4 = 0.375, texel 0, and
    // pixel 14 at 3.625, texel 3. The four probes therefore read the four corner texels.
    EXPECT_EQ(At(drawn, 1, 1), kQuadrants[0]);
    EXPECT_EQ(At(drawn, 14, 1), kQuadrants[1]);
    EXPECT_EQ(At(drawn, 1, 14), kQuadrants[2]);
    EXPECT_EQ(At(drawn, 14, 14), kQuadrants[3]);

    // 100 x 60 without non-power-of-two support: a 128 x 64 scaled texture
    // keeps the quadrants where they were; the unscaled one has the image in
    // its first 100 x 60 texels and repeats the edges beyond.
    Caps().npotSupport = 0;
    Texture2D* odd = MakeTexture2D(100, 60, kTexFormatRGBA32);
    ASSERT_TRUE(odd->GetWritableImageRef(0, 0, image));
    FillQuadrants(image);
    odd->UploadTexture(false);
    ASSERT_TRUE(odd->HasUnscaledTexture());
    drawn = Draw(odd->GetTextureID(), GL_TEXTURE_2D, "sampler2D", "texture(image, uv)");
    // Probes 3 and 12 stay well away from the middle of the target, where rescaling to 128 x 64
    // may blend two quadrants.
    EXPECT_EQ(At(drawn, 3, 3), kQuadrants[0]);
    EXPECT_EQ(At(drawn, 12, 3), kQuadrants[1]);
    EXPECT_EQ(At(drawn, 3, 12), kQuadrants[2]);
    EXPECT_EQ(At(drawn, 12, 12), kQuadrants[3]);
    drawn = Draw(odd->GetUnscaledTextureID(), GL_TEXTURE_2D, "sampler2D", "texture(image, uv)");
    // Pixel (x, y) samples the 128 x 64 texture at (8x + 4, 4y + 2). Column 8 lands on 68, right
    // of the image's middle at 50. Column 14 lands on 116 and row 15 on 62, both past the last
    // column 99 and the last row 59, where only repeated edges can supply a colour.
    EXPECT_EQ(At(drawn, 3, 3), kQuadrants[0]) << "texel (24, 12)";
    EXPECT_EQ(At(drawn, 8, 3), kQuadrants[1]) << "texel (68, 12)";
    EXPECT_EQ(At(drawn, 14, 3), kQuadrants[1]) << "texel (116, 12): the last column repeated";
    EXPECT_EQ(At(drawn, 3, 8), kQuadrants[2]) << "texel (24, 36)";
    EXPECT_EQ(At(drawn, 3, 15), kQuadrants[2]) << "texel (24, 62): the last row repeated";
}

TEST_F(GfxDeviceGLES_TextureUpload, CubemapFacesAndArraySlicesSample)
{
    Cubemap* cubemap = Make<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, -1, nullptr));
    SharedTextureData* faces = cubemap->GetTextureDataForWriting();
    // Six different colours, so two exchanged faces cannot go unnoticed.
    const uint32_t faceColours[6] = {Rgba(255, 0, 0, 255),   Rgba(0, 255, 0, 255),   Rgba(0, 0, 255, 255),
                                     Rgba(255, 255, 0, 255), Rgba(0, 255, 255, 255), Rgba(255, 0, 255, 255)};
    // Faces lie GetImageSize bytes apart, and the 16 steps cover the 4 x 4 pixels of one face.
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16; ++i)
            std::memcpy(faces->GetData() + face * faces->GetImageSize() + i * 4, &faceColours[face], 4);
    cubemap->UploadTexture(false);
    // One direction along each axis, in GL's face order +X, -X, +Y, -Y, +Z, -Z, so entry i must
    // hit the face uploaded as number i. The lookup ignores uv, which makes the whole target one
    // colour, and a single probe at its centre suffices.
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<uint32_t> drawn =
            Draw(cubemap->GetTextureID(), GL_TEXTURE_CUBE_MAP, "samplerCube", "texture(image, select)",
                 directions[face]);
        EXPECT_EQ(At(drawn, 8, 8), faceColours[face]) << "face " << face;
    }

    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    for (int slice = 0; slice < 2; ++slice)
    {
        // A view straight onto the array's own memory, with rows of 4 pixels * 4 bytes = 16 bytes,
        // so filling it fills the slice.
        ImageRef sliceImage(4, 4, 16, kTexFormatRGBA32, array->GetData() + slice * array->GetSliceSize());
        FillQuadrants(sliceImage);
    }
    // Slice 1 gets its bottom-left texel changed.
    const uint32_t marked = Rgba(9, 99, 199, 255);
    // Both slices are otherwise identical. This texel tells them apart, so a lookup or upload that
    // always took slice 0 would fail the first probe below.
    std::memcpy(array->GetData() + array->GetSliceSize(), &marked, 4);
    array->UploadTexture(false);
    for (int slice = 0; slice < 2; ++slice)
    {
        const float select[3] = {static_cast<float>(slice), 0, 0};
        const std::vector<uint32_t> drawn = Draw(array->GetTextureID(), GL_TEXTURE_2D_ARRAY, "sampler2DArray",
                                                 "texture(image, vec3(uv, select.x))", select);
        // Pixel (1, 1) falls on texel (0, 0), the one changed in slice 1. The opposite corner must
        // be the same in both slices.
        EXPECT_EQ(At(drawn, 1, 1), slice == 0 ? kQuadrants[0] : marked) << slice;
        EXPECT_EQ(At(drawn, 14, 14), kQuadrants[3]) << slice;
    }
}

TEST_F(GfxDeviceGLES_TextureUpload, ReadPixelsOfAClearedTarget)
{
    // The device reads the bound target through glReadPixels into the view.
    m_Device.scripts.ReadPixelsToImage = [](int x, int y, int width, int height, ImageRef& image) {
        // Reads as RGBA bytes whatever the texture's format is, a combination GL accepts for an
        // RGBA8 target. ConvertInto then reorders the bytes for the destination image, here into
        // ARGB32.
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        image.ConvertInto(ImageRef(width, height, width * 4, kTexFormatRGBA32, rgba.data()), kImageBlitCopy);
        return true;
    };
    // The target is an offscreen framebuffer, not the back buffer.
    GfxRenderSurface target = {};
    // Hands out the address of a local, so the script is valid only until this test ends.
    m_Device.scripts.GetBoundColorSurface = [&](int) { return &target; };
    // Green is written as 128 / 255 so that the 8-bit target stores exactly 128. The clear goes to
    // the framebuffer SetUp left bound.
    glClearColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Texture2D* texture = MakeTexture2D(16, 16, kTexFormatARGB32);
    // The 16 x 16 pixels go to (10, 10) of a texture that is itself 16 x 16, so only 6 x 6 of them
    // fit and the rest must be cut off.
    texture->ReadPixels(0, 0, 0, 16, 16, 10, 10, 0);
    const uint8_t* pixels = texture->GetTextureData()->GetData();
    // Texel (12, 12) lies within the written corner, at byte (12 * 16 + 12) * 4 = 816.
    const uint8_t* inside = pixels + (12 * 16 + 12) * 4;
    EXPECT_EQ(std::vector<uint8_t>(inside, inside + 4), (std::vector<uint8_t>{255, 255, 128, 0})) << "A, R, G, B";
    // Texel (9, 9) lies diagonally next to the first written one and has to keep its zeros.
    const uint8_t* outside = pixels + (9 * 16 + 9) * 4;
    EXPECT_EQ(std::vector<uint8_t>(outside, outside + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}
