// Textures, renderbuffers and samplers of the interface object on the GL
// fake: the calls each path makes, in order.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using glesfake::Call;

namespace
{
// Takes the arguments as doubles because the fake's record holds enums, sizes, names, pointers and
// floats in one list, so a whole call compares with a single ==.
Call TexCall(const char* name, std::vector<double> args = {})
{
    return Call{name, std::move(args)};
}

// The interface on the fake at a level, reset (cache valid, unit 0 active,
// every unit holding texture 0 as 2D), with the capabilities the texture
// paths read.
struct TextureFixtureGLES : glestest::FakeGLInterface
{
    // The adjustment runs after the two mip capabilities are set from the level, so a case can
    // overrule them, and before the refill and the reset, so both already run with the adjusted
    // values.
    explicit TextureFixtureGLES(int level, std::function<void(GfxDeviceCaps&)> adjust = nullptr)
        : glestest::FakeGLInterface(level)
    {
        // Level 1 is OpenGL ES 2.0, which has no GL_TEXTURE_MAX_LEVEL; the other levels used here,
        // 2 and 9, do have it.
        caps.gles.hasTextureMaxLevel = level != 1;
        caps.hasMipMaxLevel = level != 1;
        if (adjust)
            adjust(caps);
        Refill();
        gl.ResetState();
        // Has to come last: tests compare the recorded list from its first entry, so calls left
        // over from the reset would shift it.
        fake.ClearCalls();
    }
};

// The same address twice, as the number the fake records and as the pointer handed in. No memory
// stands behind it, so a path under test may pass it on but must not read through it.
const double kData = 0x1000;  // the data pointer passed to uploads
const void* const kDataPointer = reinterpret_cast<const void*>(0x1000);
}

// Formats with a minimum block lose the levels smaller than that block. The loss is fixed per
// format and dimension, and a request of at least one level keeps at least one.
TEST(GfxDeviceGLES_Textures, UsableMipCountsStopAtTheFormatsSmallestBlock)
{
    TextureFixtureGLES f(2);
    struct Case
    {
        const char* what;
        FormatIndexGLES row;
        int dimension;
        int requested;
        int usable;
    };
    // Ten requested levels lose 4 for 2-bit PVRTC (6 left), 3 for 4-bit PVRTC in 2D but 4 as a
    // cube map, and 2 for ETC1 and EAC, whose 4 x 4 block is two halvings above 1 x 1. With row
    // 40, 5 - 4 gives 1, and 4 - 4 would give 0 but is raised to 1. A request of 0 stays 0.
    const Case cases[] = {
        {"2-bit PVRTC RGB", 40, kGLTexDim2D, 10, 6},
        {"2-bit PVRTC RGBA sRGB", 45, kGLTexDim2D, 10, 6},
        {"4-bit PVRTC 2D", 42, kGLTexDim2D, 10, 7},
        {"4-bit PVRTC cube map", 46, kGLTexDimCube, 10, 6},
        {"ETC1", 50, kGLTexDim2D, 10, 8},
        {"EAC", 60, kGLTexDim2D, 10, 8},
        {"S3TC", 34, kGLTexDim2D, 10, 10},
        {"ASTC", 62, kGLTexDim2D, 10, 10},
        {"RGBA8", 3, kGLTexDim2D, 10, 10},
        {"fewer levels than the block needs", 40, kGLTexDim2D, 4, 1},
        {"exactly the block's levels", 40, kGLTexDim2D, 5, 1},
        {"one level", 40, kGLTexDim2D, 1, 1},
        {"no level", 3, kGLTexDim2D, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.usable, f.gl.UsableMipCount(c.row, c.dimension, c.requested)) << c.what;
}

// Each case creates texture 7 at 64 x 32 with depth 4 and compares the state-changing calls in
// order. The depth shows up just in the array and 3D cases; the 2D and cube paths ignore it.
TEST(GfxDeviceGLES_Textures, CreationTakesTheAllocationPathOfTheFormatAndDevice)
{
    struct Case
    {
        const char* what;
        int level;
        std::function<void(GfxDeviceCaps&)> adjust;
        // The loop plants the answer in the fake before creating. Immutable storage cannot be
        // specified a second time, so creation has to stop after the query and still return the
        // usable count.
        bool immutable;  // GL answers GL_TEXTURE_IMMUTABLE_FORMAT 1
        int dimension;
        FormatIndexGLES row;
        int mips;
        std::vector<Call> expected;
        // What CreateTexture returns, which can be lower than the levels allocated: the ETC
        // storage case allocates 10 and returns 8.
        int usable;
    };
    const double tex2D = GL_TEXTURE_2D;
    const double cube = GL_TEXTURE_CUBE_MAP;
    std::vector<Call> cubeFaces;
    // The six face targets are consecutive enums starting at positive X. The cast is needed
    // because a braced list of doubles does not accept a non-constant int.
    for (int face = 0; face < 6; ++face)
        cubeFaces.push_back(TexCall("glCompressedTexImage2D", {double(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0,
                                                               GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 64, 32, 0, 0, 0}));
    // Two levels are requested, so the minification filter is a mipmap one; the single-level cases
    // below expect plain GL_NEAREST. No base or maximum level is set at OpenGL ES 2.0.
    std::vector<Call> compressedCube = {TexCall("glBindTexture", {cube, 7}),
                                        TexCall("glTexParameteri", {cube, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST}),
                                        TexCall("glTexParameteri", {cube, GL_TEXTURE_MAG_FILTER, GL_NEAREST})};
    compressedCube.insert(compressedCube.end(), cubeFaces.begin(), cubeFaces.end());
    // Generated once for the whole cube and after the last face, since generation reads level 0 of
    // all six faces.
    compressedCube.push_back(TexCall("glGenerateMipmap", {cube}));
    // The restoring bind goes to GL_TEXTURE_2D although a cube map was bound, because the reset
    // left unit 0 cached as texture 0 of that target.
    compressedCube.push_back(TexCall("glBindTexture", {tex2D, 0}));

    // The maximum level is the last usable one, not the last allocated: row 3 keeps all 10 levels,
    // so 9; row 52 loses 2 of 10, so 7, while glTexStorage2D still receives 10. Without storage
    // just level 0 is specified, and glGenerateMipmap follows when more than one level is
    // requested.
    const Case cases[] = {
        {"storage, every level allocated, the range hides none", 2, nullptr, false, kGLTexDim2D, 3, 10,
         {TexCall("glBindTexture", {tex2D, 7}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_BASE_LEVEL, 0}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MAX_LEVEL, 9}),
          TexCall("glTexStorage2D", {tex2D, 10, GL_RGBA8, 64, 32}), TexCall("glBindTexture", {tex2D, 0})},
         10},
        {"ETC storage allocates the request, the range stops at 4 x 4", 2, nullptr, false, kGLTexDim2D, 52, 10,
         {TexCall("glBindTexture", {tex2D, 7}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_BASE_LEVEL, 0}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MAX_LEVEL, 7}),
          TexCall("glTexStorage2D", {tex2D, 10, GL_COMPRESSED_RGB8_ETC2, 64, 32}),
          TexCall("glBindTexture", {tex2D, 0})},
         8},
        {"without a maximum level only the usable levels", 2,
         [](GfxDeviceCaps& c) {
             // With no maximum level to hide the two unusable levels, they must not be allocated
             // at all, so the storage call gets 8 instead of 10. The base level is still set.
             c.gles.hasTextureMaxLevel = false;
             c.hasMipMaxLevel = false;
         },
         false, kGLTexDim2D, 52, 10,
         {TexCall("glBindTexture", {tex2D, 7}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_BASE_LEVEL, 0}),
          TexCall("glTexStorage2D", {tex2D, 8, GL_COMPRESSED_RGB8_ETC2, 64, 32}),
          TexCall("glBindTexture", {tex2D, 0})},
         8},
        {"already immutable: only the binding comes back", 2, nullptr, true, kGLTexDim2D, 3, 10,
         {TexCall("glBindTexture", {tex2D, 7}), TexCall("glBindTexture", {tex2D, 0})}, 10},
        {"2D array storage", 2, nullptr, false, kGLTexDim2DArray, 3, 1,
         {TexCall("glBindTexture", {GL_TEXTURE_2D_ARRAY, 7}),
          TexCall("glTexParameteri", {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST}),
          TexCall("glTexParameteri", {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
          TexCall("glTexParameteri", {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BASE_LEVEL, 0}),
          TexCall("glTexParameteri", {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0}),
          TexCall("glTexStorage3D", {GL_TEXTURE_2D_ARRAY, 1, GL_RGBA8, 64, 32, 4}),
          TexCall("glBindTexture", {tex2D, 0})},
         1},
        {"OpenGL ES 2.0 takes the external format as internal format", 1, nullptr, false, kGLTexDim2D, 3, 3,
         {TexCall("glBindTexture", {tex2D, 7}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST}),
          TexCall("glTexParameteri", {tex2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
          TexCall("glTexImage2D", {tex2D, 0, GL_RGBA, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0}),
          TexCall("glGenerateMipmap", {tex2D}), TexCall("glBindTexture", {tex2D, 0})},
         3},
        {"compressed without storage: each cube face", 1, nullptr, false, kGLTexDimCube, 34, 2, compressedCube, 2},
        {"3D plain without storage", 2, [](GfxDeviceCaps& c) { c.gles.hasTextureStorage = false; }, false,
         kGLTexDim3D, 3, 1,
         {TexCall("glBindTexture", {GL_TEXTURE_3D, 7}),
          TexCall("glTexParameteri", {GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}),
          TexCall("glTexParameteri", {GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
          TexCall("glTexParameteri", {GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0}),
          TexCall("glTexParameteri", {GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0}),
          TexCall("glTexImage3D", {GL_TEXTURE_3D, 0, GL_RGBA8, 64, 32, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0}),
          TexCall("glBindTexture", {tex2D, 0})},
         1},
    };
    for (const Case& c : cases)
    {
        // A new fixture per case, so neither the binding cache nor the recorded calls carry over
        // from the case before.
        TextureFixtureGLES f(c.level, c.adjust);
        if (c.immutable)
            f.fake.textureParameters[GL_TEXTURE_IMMUTABLE_FORMAT] = 1;
        EXPECT_EQ(c.usable, f.gl.CreateTexture(7, c.dimension, c.row, c.mips, 64, 32, 4)) << c.what;
        EXPECT_EQ(c.expected, f.fake.StateCalls()) << c.what;
        // The immutability query is made once where texture storage exists and not at all
        // elsewhere. It is counted separately because StateCalls leaves it out of the list
        // compared above. The adjusted capabilities decide, so the 3D case without storage expects
        // 0.
        EXPECT_EQ(f.fake.Count("glGetTexParameteriv"), f.caps.gles.hasTextureStorage ? 1 : 0) << c.what;
        // The cache has to agree with the restoring bind; a stale 7 here would misreport what unit
        // 0 holds.
        EXPECT_EQ(0u, f.gl.GetBoundTexture(0)) << c.what;
    }

    // Generate-and-create names the texture first.
    TextureFixtureGLES f(2);
    // Fixes the name the fake hands out next, so the returned 12 shows that the generated name
    // comes back to the caller while the usable count, 10 - 4 = 6 for row 40, comes back through
    // the pointer.
    f.fake.nextName = 12;
    int usable = 0;
    EXPECT_EQ(12u, f.gl.GenAndCreateTexture(kGLTexDim2D, 40, 10, 64, 64, 1, &usable));
    EXPECT_EQ(6, usable);
    EXPECT_EQ("glGenTextures", f.fake.calls.front().name);
}

// Three things choose the upload call: whether the format is compressed, whether the device has
// texture storage, and the dimension. With storage a level is filled by a sub-image call, since
// immutable levels cannot be respecified; without it the level is specified by the upload itself.
TEST(GfxDeviceGLES_Textures, LevelAndRegionUploadsByPath)
{
    struct Case
    {
        const char* what;
        int level;
        std::function<void(GfxDeviceCaps&)> adjust;
        std::function<void(GLInterfaceGLES&)> upload;
        std::vector<Call> expected;  // between binding the texture and binding 0 again
        // Kept apart from the upload target because a cube map is bound as GL_TEXTURE_CUBE_MAP but
        // uploaded through the target of one face.
        double boundTarget;
    };
    const double tex2D = GL_TEXTURE_2D;
    // Keeps OpenGL ES 3.0 but takes texture storage away, which reaches the glTexImage3D path that
    // the level 1 cases cannot show.
    const auto noStorage = [](GfxDeviceCaps& c) { c.gles.hasTextureStorage = false; };
    // The element argument becomes a face target for a cube map and the z offset for an array. The
    // byte count reaches GL just in the compressed calls: 16 x 16 in 4 x 4 blocks of 8 bytes is
    // 128. An array without storage still uses the sub-image call, because glTexImage3D would
    // respecify the whole level and lose the other slices.
    const Case cases[] = {
        {"storage 2D", 2, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDim2D, 0, 3, 2, 16, 8, 1, 512, kDataPointer); },
         {TexCall("glTexSubImage2D", {tex2D, 2, 0, 0, 16, 8, GL_RGBA, GL_UNSIGNED_BYTE, kData})}, tex2D},
        {"storage cube face 3", 2, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDimCube, 3, 3, 0, 16, 16, 1, 1024, kDataPointer); },
         {TexCall("glTexSubImage2D",
                  {GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, kData})},
         GL_TEXTURE_CUBE_MAP},
        {"storage 2D array slice 2", 2, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDim2DArray, 2, 3, 1, 8, 8, 1, 256, kDataPointer); },
         {TexCall("glTexSubImage3D", {GL_TEXTURE_2D_ARRAY, 1, 0, 0, 2, 8, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, kData})},
         GL_TEXTURE_2D_ARRAY},
        {"storage 3D", 2, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDim3D, 0, 3, 0, 8, 8, 4, 1024, kDataPointer); },
         {TexCall("glTexSubImage3D", {GL_TEXTURE_3D, 0, 0, 0, 0, 8, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, kData})},
         GL_TEXTURE_3D},
        {"OpenGL ES 2.0 specifies the level with the external format", 1, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDim2D, 0, 3, 1, 16, 8, 1, 512, kDataPointer); },
         {TexCall("glTexImage2D", {tex2D, 1, GL_RGBA, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, kData})}, tex2D},
        {"3D without storage", 2, noStorage,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDim3D, 0, 3, 0, 8, 8, 4, 1024, kDataPointer); },
         {TexCall("glTexImage3D", {GL_TEXTURE_3D, 0, GL_RGBA8, 8, 8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, kData})},
         GL_TEXTURE_3D},
        {"2D array without storage still fills its slice", 2, noStorage,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDim2DArray, 1, 3, 0, 8, 8, 1, 256, kDataPointer); },
         {TexCall("glTexSubImage3D", {GL_TEXTURE_2D_ARRAY, 0, 0, 0, 1, 8, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, kData})},
         GL_TEXTURE_2D_ARRAY},
        {"compressed with storage", 2, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDim2D, 0, 52, 0, 16, 16, 1, 128, kDataPointer); },
         {TexCall("glCompressedTexSubImage2D", {tex2D, 0, 0, 0, 16, 16, GL_COMPRESSED_RGB8_ETC2, 128, kData})}, tex2D},
        {"compressed array slice with storage", 2, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDim2DArray, 5, 52, 0, 16, 16, 1, 128, kDataPointer); },
         {TexCall("glCompressedTexSubImage3D",
                  {GL_TEXTURE_2D_ARRAY, 0, 0, 0, 5, 16, 16, 1, GL_COMPRESSED_RGB8_ETC2, 128, kData})},
         GL_TEXTURE_2D_ARRAY},
        {"compressed without storage", 1, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureLevel(7, kGLTexDim2D, 0, 34, 2, 16, 16, 1, 128, kDataPointer); },
         {TexCall("glCompressedTexImage2D", {tex2D, 2, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 16, 16, 0, 128, kData})}, tex2D},
        {"compressed region", 2, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureRegion(7, kGLTexDim2D, 52, 1, 4, 8, 0, 8, 4, 1, 32, kDataPointer); },
         {TexCall("glCompressedTexSubImage2D", {tex2D, 1, 4, 8, 8, 4, GL_COMPRESSED_RGB8_ETC2, 32, kData})}, tex2D},
        {"3D region", 2, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureRegion(7, kGLTexDim3D, 3, 0, 1, 2, 3, 4, 5, 6, 480, kDataPointer); },
         {TexCall("glTexSubImage3D", {GL_TEXTURE_3D, 0, 1, 2, 3, 4, 5, 6, GL_RGBA, GL_UNSIGNED_BYTE, kData})},
         GL_TEXTURE_3D},
        {"2D region", 1, nullptr,
         [](GLInterfaceGLES& gl) { gl.UploadTextureRegion(7, kGLTexDim2D, 3, 0, 1, 2, 0, 4, 5, 1, 80, kDataPointer); },
         {TexCall("glTexSubImage2D", {tex2D, 0, 1, 2, 4, 5, GL_RGBA, GL_UNSIGNED_BYTE, kData})}, tex2D},
    };
    for (const Case& c : cases)
    {
        TextureFixtureGLES f(c.level, c.adjust);
        c.upload(f.gl);
        // Wraps the case's own calls in the bind of texture 7 and the return to texture 0 of the
        // 2D target, which is what unit 0 held after the reset.
        std::vector<Call> expected = {TexCall("glBindTexture", {c.boundTarget, 7})};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back(TexCall("glBindTexture", {tex2D, 0}));
        // Compares the full record rather than StateCalls, so an upload that added a query would
        // fail here too.
        EXPECT_EQ(expected, f.fake.calls) << c.what;
    }
}

// One glCopyImageSubData call per element and level, elements in the outer loop. For an array the
// element index serves as z; for a 3D texture the given z is used and advances with the element.
TEST(GfxDeviceGLES_Textures, CopiesEveryElementAndLevelWithHalvedSizesAndUnscaledOffsets)
{
    TextureFixtureGLES f(2, [](GfxDeviceCaps& c) { c.gles.hasCopyImage = true; });
    // Two slices of a 2D array from element 1, three levels from level 1,
    // into a 3D texture at z 2.
    f.gl.CopyTextureRegion(5, kGLTexDim2DArray, 1, 1, 3, 4, 0, 6, kGLTexDim3D, 0, 0, 7, 8, 2, 2, 3, 5, 2, 4);
    std::vector<Call> expected;
    // Each level halves the size, rounding down and stopping at 1: width 5, 2, 1; height 2, 1, 1;
    // depth 4, 2, 1. The offsets 3, 4 and 7, 8 stay the same at each level.
    const int sizes[3][3] = {{5, 2, 4}, {2, 1, 2}, {1, 1, 1}};
    for (int element = 0; element < 2; ++element)
    {
        for (int mip = 0; mip < 3; ++mip)
            expected.push_back(TexCall("glCopyImageSubData",
                                       {5, GL_TEXTURE_2D_ARRAY, double(1 + mip), 3, 4, double(1 + element), 6,
                                        GL_TEXTURE_3D, double(mip), 7, 8, double(2 + element), double(sizes[mip][0]),
                                        double(sizes[mip][1]), double(sizes[mip][2])}));
    }
    EXPECT_EQ(expected, f.fake.calls);

    // A 2D destination keeps the depth as given; without image copies
    // nothing happens.
    f.fake.ClearCalls();
    // Two levels of a 3D source, starting at z 3, go to a 2D destination. Width and height would
    // halve as before, but the depth of 4 must still be 4 in the second call.
    f.gl.CopyTextureRegion(5, kGLTexDim3D, 0, 0, 0, 0, 3, 6, kGLTexDim2D, 0, 0, 0, 0, 0, 1, 2, 8, 8, 4);
    // An assertion rather than an expectation, since the next lines index the first two recorded
    // calls.
    ASSERT_EQ(2, f.fake.Count("glCopyImageSubData"));
    // Argument 5 is the source z and argument 14 the depth, counting from 0 in the order of
    // glCopyImageSubData.
    EXPECT_EQ(3, f.fake.calls[0].args[5]) << "a 3D source starts at its z";
    EXPECT_EQ(4, f.fake.calls[1].args[14]);
    // Without the capability the function returns before any GL call; there is no fallback path,
    // so callers have to check the capability if they depend on the copy.
    TextureFixtureGLES without(2, [](GfxDeviceCaps& c) { c.gles.hasCopyImage = false; });
    without.gl.CopyTextureRegion(5, kGLTexDim2D, 0, 0, 0, 0, 0, 6, kGLTexDim2D, 0, 0, 0, 0, 0, 1, 1, 8, 8, 1);
    EXPECT_TRUE(without.fake.calls.empty());
}

TEST(GfxDeviceGLES_Textures, DeletionUnbindsEveryUnitAndKeepsTheActiveUnit)
{
    TextureFixtureGLES f(2);
    // Texture 9 sits at two units under different targets, and 8 at a third unit must survive. GL
    // itself would refuse one name under two targets; the fake accepts it, which shows that each
    // unit is unbound with the target cached for it.
    f.gl.BindTextureAtUnit(0, 9, kGLTexDim2D);
    f.gl.BindTextureAtUnit(3, 9, kGLTexDimCube);
    f.gl.BindTextureAtUnit(4, 8, kGLTexDim2D);
    // Unit 5 holds no texture to unbind, so a deletion that forgot to restore the active unit
    // would leave unit 3 active and be noticed.
    f.gl.ActiveTexture(5);
    f.fake.ClearCalls();
    GLuint texture = 9;
    f.gl.DeleteTexture(texture);
    // The units holding the texture are visited in ascending order, then the active unit is
    // restored, and the name is deleted last. Unit 4 is not touched at all.
    const std::vector<Call> expected = {
        TexCall("glActiveTexture", {GL_TEXTURE0}),     TexCall("glBindTexture", {GL_TEXTURE_2D, 0}),
        TexCall("glActiveTexture", {GL_TEXTURE0 + 3}), TexCall("glBindTexture", {GL_TEXTURE_CUBE_MAP, 0}),
        TexCall("glActiveTexture", {GL_TEXTURE0 + 5}), TexCall("glDeleteTextures", {1, 9}),
    };
    EXPECT_EQ(expected, f.fake.calls);
    // The name is taken by reference and overwritten, so the caller's variable cannot be used for
    // the deleted texture afterwards.
    EXPECT_EQ(kInvalidGLName, texture);
    EXPECT_EQ(0u, f.gl.GetBoundTexture(0));
    EXPECT_EQ(0u, f.gl.GetBoundTexture(3));
    EXPECT_EQ(8u, f.gl.GetBoundTexture(4));
    EXPECT_EQ(5, f.gl.GetActiveTextureUnit());

    f.fake.ClearCalls();
    // Both empty values are accepted without a GL call, which also makes a second deletion through
    // the same variable do nothing.
    GLuint none = 0;
    GLuint invalid = kInvalidGLName;
    f.gl.DeleteTexture(none);
    f.gl.DeleteTexture(invalid);
    EXPECT_TRUE(f.fake.calls.empty());
}

// The sampling and swizzle functions set parameters on the given target without binding anything,
// so the caller must have the texture bound at the active unit beforehand.
TEST(GfxDeviceGLES_Textures, SamplingSwizzleAndSamplerObjects)
{
    // Shared by the OpenGL ES 3.0 and 2.0 fixtures, so that differences between their calls come
    // from the level and the arguments and not from these capabilities.
    const auto rich = [](GfxDeviceCaps& c) {
        c.hasAnisotropicFiltering = true;
        c.maxAnisotropy = 8;
        c.hasShadowSamplers = true;
        c.gles.hasSRGBDecode = true;
    };
    TextureFixtureGLES es3(2, rich);
    // The requested anisotropy 16 is clamped to the device's 8. Filter 2 with mipmaps gives the
    // trilinear minification filter, and the bias 0.5 produces no call at this level.
    es3.gl.ApplyTextureSampling(kGLTexDim2D, 2, 1, 16, true, 0, 0.5f, 1);
    const double t = GL_TEXTURE_2D;
    const std::vector<Call> expected = {
        TexCall("glTexParameteri", {t, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_MAG_FILTER, GL_LINEAR}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}),
        TexCall("glTexParameterf", {t, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT}),
    };
    EXPECT_EQ(expected, es3.fake.calls);

    // OpenGL ES 2.0 without 3D textures, anisotropy 0, compare off, decode
    // index 2 untouched.
    {
    TextureFixtureGLES es2(1, rich);
    // Without mipmaps the minification filter is plain GL_NEAREST. An anisotropy of 0 makes no
    // call rather than sending 0, which GL would reject as below 1, and with comparison off the
    // compare function is not set.
    es2.gl.ApplyTextureSampling(kGLTexDimCube, 0, 0, 0, false, 1, 0.0f, 2);
    const double c = GL_TEXTURE_CUBE_MAP;
    const std::vector<Call> expected2 = {
        TexCall("glTexParameteri", {c, GL_TEXTURE_WRAP_S, GL_REPEAT}),
        TexCall("glTexParameteri", {c, GL_TEXTURE_WRAP_T, GL_REPEAT}),
        TexCall("glTexParameteri", {c, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
        TexCall("glTexParameteri", {c, GL_TEXTURE_MIN_FILTER, GL_NEAREST}),
        TexCall("glTexParameteri", {c, GL_TEXTURE_COMPARE_MODE, GL_NONE}),
    };
    EXPECT_EQ(expected2, es2.fake.calls);

    // Desktop levels set the level-of-detail bias.
    TextureFixtureGLES core(9);
    core.gl.ApplyTextureSampling(kGLTexDim2D, 1, 0, 0, true, 5, -1.5f, 5);
    // The bias is expected as the last call, so anything set after it would break this check. It
    // is passed on unclamped, negative values included.
    EXPECT_EQ(TexCall("glTexParameterf", {t, GL_TEXTURE_LOD_BIAS, -1.5}), core.fake.calls.back());
    }

    es3.fake.ClearCalls();
    // Swizzle 5 exchanges red and blue, keeps green and forces alpha to one.
    es3.gl.ApplyTextureSwizzle(kGLTexDim2D, 5);
    const std::vector<Call> swizzle = {
        TexCall("glTexParameteri", {t, GL_TEXTURE_SWIZZLE_R, GL_BLUE}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_SWIZZLE_G, GL_GREEN}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_SWIZZLE_B, GL_RED}),
        TexCall("glTexParameteri", {t, GL_TEXTURE_SWIZZLE_A, GL_ONE}),
    };
    EXPECT_EQ(swizzle, es3.fake.calls);

    es3.fake.ClearCalls();
    es3.fake.nextName = 4;
    // Filter 1 gives linear filtering without mipmaps, wrap 0 repeats and anisotropy 4 is within
    // the limit of 8. Unlike the texture path, anisotropy goes through the integer call, and the
    // wrap modes come before the filters in both.
    GLuint sampler = es3.gl.CreateSampler(1, 0, 4);
    EXPECT_EQ(4u, sampler);
    const std::vector<Call> samplerCalls = {
        TexCall("glGenSamplers", {1}),
        TexCall("glSamplerParameteri", {4, GL_TEXTURE_WRAP_S, GL_REPEAT}),
        TexCall("glSamplerParameteri", {4, GL_TEXTURE_WRAP_T, GL_REPEAT}),
        TexCall("glSamplerParameteri", {4, GL_TEXTURE_WRAP_R, GL_REPEAT}),
        TexCall("glSamplerParameteri", {4, GL_TEXTURE_MAG_FILTER, GL_LINEAR}),
        TexCall("glSamplerParameteri", {4, GL_TEXTURE_MIN_FILTER, GL_LINEAR}),
        TexCall("glSamplerParameteri", {4, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4}),
    };
    EXPECT_EQ(samplerCalls, es3.fake.calls);

    // A deleted sampler's name given to a new sampler is bound again.
    es3.gl.BindSampler(2, sampler);
    es3.fake.ClearCalls();
    es3.gl.DeleteSampler(sampler);
    EXPECT_EQ(kInvalidGLName, sampler);
    EXPECT_EQ(std::vector<Call>{TexCall("glDeleteSamplers", {1, 4})}, es3.fake.calls);
    // GL may hand the same name out again. If the cache still held 4 for this unit, the bind would
    // be skipped as redundant and the new sampler would not take effect. The literal is used
    // because the variable now holds kInvalidGLName.
    es3.gl.BindSampler(2, 4);
    EXPECT_EQ(1, es3.fake.Count("glBindSampler"));
}

// Both sides must be multiples of the page size GL reports for the format. The check precedes any
// allocation, so a refused size leaves no storage behind, just one logged error.
TEST(GfxDeviceGLES_Textures, SparseStorageChecksThePageSizeAndCommitsTheMipTail)
{
    struct Case
    {
        const char* what;
        GLint tileWidth, tileHeight;
        int width, height;
        bool created;
    };
    // A page size of 0 refuses the texture without dividing by it, and -1 accepts any size.
    // Otherwise 1000 fails against 128 because 7 x 128 is 896 and 8 x 128 is 1024, while 1024 x
    // 512 is exactly 4 x 4 pages of 256 x 128.
    const Case cases[] = {
        {"not a multiple", 256, 256, 1000, 1000, false},
        {"one side off", 256, 128, 1024, 1000, false},
        {"no page size for a real side", 0, 256, 256, 256, false},
        {"a page size that takes any size", -1, -1, 1000, 1000, true},
        {"multiples", 256, 128, 1024, 512, true},
    };
    for (const Case& c : cases)
    {
        TextureFixtureGLES f(9);
        // These answers must be in the fake before creation, which reads the page size and the
        // number of sparse levels from GL.
        f.fake.internalFormatParameters[GL_VIRTUAL_PAGE_SIZE_X_ARB] = c.tileWidth;
        f.fake.internalFormatParameters[GL_VIRTUAL_PAGE_SIZE_Y_ARB] = c.tileHeight;
        f.fake.textureParameters[GL_NUM_SPARSE_LEVELS_ARB] = 3;
        LogCapture log;
        int tileWidth = 0, tileHeight = 0, sparseLevels = 0;
        EXPECT_EQ(c.created, f.gl.CreateSparseTexture(kGLTexDim2D, 3, 5, c.width, c.height, tileWidth, tileHeight,
                                                      sparseLevels))
            << c.what;
        // The page size is reported even when creation fails, so the caller can see which multiple
        // was needed.
        EXPECT_EQ(c.tileWidth, tileWidth) << c.what;
        if (!c.created)
        {
            const std::string expected = "Sparse textures on OpenGL must be multiple of tile size. Tile size for this "
                                         "format is " +
                                         std::to_string(c.tileWidth) + "x" + std::to_string(c.tileHeight) +
                                         "; trying to create texture of size " + std::to_string(c.width) + "x" +
                                         std::to_string(c.height);
            EXPECT_EQ(std::vector<std::string>{expected}, log.Messages()) << c.what;
            EXPECT_EQ(std::vector<LogType>{LogType_Error}, log.Types());
            EXPECT_EQ(0, f.fake.Count("glTexStorage2D")) << c.what;
            continue;
        }
        EXPECT_EQ(0u, log.Size());
        EXPECT_EQ(3, sparseLevels);
        const double t = GL_TEXTURE_2D;
        // The sparse flag has to precede glTexStorage2D, because it cannot change once the storage
        // is immutable. Levels 0 to 2 are sparse, so level 3 starts the mip tail; committing it in
        // full, 1024 >> 3 = 128 by 512 >> 3 = 64, backs the tail.
        const std::vector<Call> expected = {
            TexCall("glTexParameteri", {t, GL_TEXTURE_SPARSE_ARB, GL_TRUE}),
            TexCall("glTexStorage2D", {t, 5, GL_RGBA8, double(c.width), double(c.height)}),
            TexCall("glTexPageCommitment",
                    {t, 3, 0, 0, 0, double(c.width >> 3), double(c.height >> 3), 1, GL_TRUE}),
        };
        EXPECT_EQ(expected, f.fake.StateCalls()) << c.what;
    }

    TextureFixtureGLES f(9);
    // The last argument chooses between committing and releasing: false reaches GL as GL_FALSE.
    // Offsets and sizes are in texels and are passed on unchanged.
    f.gl.CommitSparsePage(kGLTexDim2D, 1, 256, 0, 0, 256, 256, 1, false);
    EXPECT_EQ(TexCall("glTexPageCommitment", {GL_TEXTURE_2D, 1, 256, 0, 0, 256, 256, 1, GL_FALSE}), f.fake.calls.back());
}

namespace
{
// Filled by the function below, which has to be a plain function to fit a GL entry point and so
// cannot capture a local variable.
std::vector<double> s_RenderbufferSlotArguments;
// GL_APIENTRY must match the calling convention of the slot it is assigned to, or the assignment
// fails or the call corrupts the stack on platforms where the two differ.
void GL_APIENTRY RecordRenderbufferSlot(GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height)
{
    s_RenderbufferSlotArguments = glesfake::Args(target, samples, format, width, height);
}
}

TEST(GfxDeviceGLES_Textures, RenderbuffersGoThroughTheMultisampleSlotOnlyWithSeveralSamples)
{
    TextureFixtureGLES f(2);
    f.fake.nextName = 3;
    // One sample takes the plain storage call even though this device has multisampled targets;
    // four samples on the next line take the other. Both leave no renderbuffer bound.
    GLuint plain = f.gl.CreateRenderbuffer(1, 31, 32, 16);
    GLuint multi = f.gl.CreateRenderbuffer(4, 3, 32, 16);
    const double rb = GL_RENDERBUFFER;
    const std::vector<Call> expected = {
        TexCall("glGenRenderbuffers", {1}),
        TexCall("glBindRenderbuffer", {rb, 3}),
        TexCall("glRenderbufferStorage", {rb, GL_DEPTH24_STENCIL8, 32, 16}),
        TexCall("glBindRenderbuffer", {rb, 0}),
        TexCall("glGenRenderbuffers", {1}),
        TexCall("glBindRenderbuffer", {rb, 4}),
        TexCall("glRenderbufferStorageMultisample", {rb, 4, GL_RGBA8, 32, 16}),
        TexCall("glBindRenderbuffer", {rb, 0}),
    };
    EXPECT_EQ(expected, f.fake.calls);

    // The slot may hold an extension form; without multisampled targets the
    // plain storage is used whatever the count.
    f.gl.gl.glRenderbufferStorageMultisample = &RecordRenderbufferSlot;
    f.gl.CreateRenderbuffer(2, 3, 8, 8);
    EXPECT_EQ(glesfake::Args(GL_RENDERBUFFER, 2, GL_RGBA8, 8, 8), s_RenderbufferSlotArguments);
    {
        // Four samples are requested, but the missing capability outranks the count and the
        // request falls back to single-sampled storage without failing.
        TextureFixtureGLES single(1, [](GfxDeviceCaps& c) { c.hasMultisampleRenderTargets = false; });
        single.gl.CreateRenderbuffer(4, 3, 8, 8);
        EXPECT_EQ(1, single.fake.Count("glRenderbufferStorage"));
        EXPECT_EQ(0, single.fake.Count("glRenderbufferStorageMultisample"));
    }

    f.fake.ClearCalls();
    f.gl.DeleteRenderbuffer(plain);
    EXPECT_EQ(kInvalidGLName, plain);
    // Binding 0 comes before the deletion, as with textures, and the variable is then set to
    // kInvalidGLName.
    const std::vector<Call> deletion = {TexCall("glBindRenderbuffer", {rb, 0}), TexCall("glDeleteRenderbuffers", {1, 3})};
    EXPECT_EQ(deletion, f.fake.calls);
    // The variable is already invalid, so this second deletion must add nothing: the count stays
    // at the two calls recorded above.
    f.gl.DeleteRenderbuffer(plain);
    EXPECT_EQ(2u, f.fake.calls.size());
    (void)multi;
}
