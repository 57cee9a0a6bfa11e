// Sparse textures of the OpenGL ES device on the GL fake: refused sizes give
// a 1 x 1 tile and inert loads; tile loads commit, decommit, upload the part
// of the tile inside its level and leave the mip tail uncommitted.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/SparseTextureGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const GfxTextureId kSparseTextureId = 7101;

// A device with sparse textures: the flag, and the page commitment the
// extension's entry point gives.
void EnableSparseTexturesGLES(GfxDeviceCaps& caps) { caps.hasSparseTextures = true; }

// Makes the fake report square pages and a number of sparse levels, which decide the tile size and
// where the mip tail begins.
void ScriptSparsePagesGLES(glestest::FakeDeviceGLES& device, int tile, int sparseLevels)
{
    // The fake fills a scratch table and only its page commitment entry is copied, so the device's
    // other entry points stay as they were.
    GLEntryPointsGLES table;
    glesfake::FakeGLES::Install(table);
    device->GetInterface().gl.glTexPageCommitment = table.glTexPageCommitment;
    glesfake::FakeGLES& fake = device.fake;
    fake.internalFormatParameters[GL_VIRTUAL_PAGE_SIZE_X_ARB] = tile;
    fake.internalFormatParameters[GL_VIRTUAL_PAGE_SIZE_Y_ARB] = tile;
    fake.textureParameters[GL_NUM_SPARSE_LEVELS_ARB] = sparseLevels;
}
}  // namespace

TEST(GfxDeviceGLES_SparseTextures, ARefusedSizeGivesOneTileAndInertLoads)
{
    glestest::FakeDeviceGLES device(9, EnableSparseTexturesGLES);
    ScriptSparsePagesGLES(device, 64, 2);
    LogCapture log;
    // The width of 100 is not a multiple of the 64-texel page, which sparse storage requires; the
    // height of 64 is.
    const GfxTileSize tile = device->NewSparseTexture(kSparseTextureId, 100, 64, kTexFormatRGBA32, 3, 0);
    EXPECT_EQ(1, tile.width);
    EXPECT_EQ(1, tile.height);
    EXPECT_EQ(nullptr, FindSparseTextureGLES(kSparseTextureId));
    // The refusal is reported exactly once.
    EXPECT_EQ(1u, log.Size());

    // A device without sparse textures answers the same, without GL calls.
    glestest::FakeDeviceGLES plain(9);
    // Drops the calls made during set-up, so the zero below speaks for the creation alone.
    plain.fake.ClearCalls();
    // 256 x 256 would suit 64-texel pages, so the missing capability alone decides this answer.
    const GfxTileSize none = plain->NewSparseTexture(kSparseTextureId, 256, 256, kTexFormatRGBA32, 3, 0);
    EXPECT_EQ(1, none.width);
    EXPECT_EQ(0, plain.fake.Count("glTexStorage2D"));
    EXPECT_EQ(nullptr, FindSparseTextureGLES(kSparseTextureId));
    plain->FreeTexture(kSparseTextureId);

    // A full RGBA tile, 64 * 64 * 4 = 16384 bytes, so the load cannot be stopped for short data;
    // only the missing entry explains the zero counts.
    std::vector<uint8_t> pixels(64 * 64 * 4);
    device.fake.ClearCalls();
    device->LoadSparseTextureTile(kSparseTextureId, 0, 0, 0, pixels.data(), pixels.size(), 0);
    EXPECT_EQ(0, device.fake.Count("glTexPageCommitment"));
    EXPECT_EQ(0, device.fake.Count("glTexSubImage2D"));
    device->FreeTexture(kSparseTextureId);
}

TEST(GfxDeviceGLES_SparseTextures, TilesCommitDecommitAndUploadInsideTheirLevel)
{
    glestest::FakeDeviceGLES device(9, EnableSparseTexturesGLES);
    ScriptSparsePagesGLES(device, 64, 2);
    // The levels are 256 x 128, 128 x 64, 64 x 32 and 32 x 16. With two sparse levels, mips 2 and
    // 3 form the tail.
    const GfxTileSize tile = device->NewSparseTexture(kSparseTextureId, 256, 128, kTexFormatRGBA32, 4, 0);
    EXPECT_EQ(64, tile.width);
    EXPECT_EQ(64, tile.height);
    ASSERT_NE(nullptr, FindSparseTextureGLES(kSparseTextureId));
    std::vector<uint8_t> pixels(64 * 64 * 4);

    struct Case
    {
        const char* what;
        int tileX, tileY, mip;
        bool withData;
        // Separate from withData, so that a case can pass a valid pointer with too small a size.
        size_t size;
        std::vector<double> commit;  // x, y, commit flag; empty: none
        std::vector<double> upload;  // x, y, width, height; empty: none
    };
    // Tile (1, 1) at mip 0 starts at 1 * 64 = 64 both ways. Mip 2 is 64 wide, so its tile 1 starts
    // at x = 64, just outside, while its tile 0 is cut to 32 rows. The short case offers 100 bytes
    // where 16384 are needed, and must neither commit nor upload.
    const Case cases[] = {
        {"sparse level with data", 1, 1, 0, true, pixels.size(), {64, 64, 1}, {64, 64, 64, 64}},
        {"sparse level without data", 1, 0, 0, false, 0, {64, 0, 0}, {}},
        {"second sparse level", 1, 0, 1, true, pixels.size(), {64, 0, 1}, {64, 0, 64, 64}},
        {"mip tail uploads uncommitted, clipped to 64 x 32", 0, 0, 2, true, pixels.size(), {}, {0, 0, 64, 32}},
        {"tile outside its level", 1, 0, 2, true, pixels.size(), {}, {}},
        {"short data", 0, 0, 0, true, 100, {}, {}},
    };
    for (const Case& c : cases)
    {
        // The cases share one texture, so the recorded calls are cleared to count each case's own.
        device.fake.ClearCalls();
        LogCapture log;
        device->LoadSparseTextureTile(kSparseTextureId, c.tileX, c.tileY, c.mip, c.withData ? pixels.data() : nullptr,
                                      c.size, 0);
        const std::vector<glesfake::Call> commits = device.fake.Named("glTexPageCommitment");
        if (c.commit.empty())
            EXPECT_TRUE(commits.empty()) << c.what;
        else
        {
            // Arguments go by position in glTexPageCommitment: 1 is the level, 2 and 3 the x and y
            // offsets, 5 the width and 8 the commit flag.
            ASSERT_EQ(1u, commits.size()) << c.what;
            EXPECT_EQ(double(c.mip), commits[0].args[1]) << c.what;
            EXPECT_EQ(c.commit[0], commits[0].args[2]) << c.what;
            EXPECT_EQ(c.commit[1], commits[0].args[3]) << c.what;
            EXPECT_EQ(64.0, commits[0].args[5]) << c.what;
            EXPECT_EQ(c.commit[2], commits[0].args[8]) << c.what;
        }
        const std::vector<glesfake::Call> uploads = device.fake.Named("glTexSubImage2D");
        if (c.upload.empty())
            EXPECT_TRUE(uploads.empty()) << c.what;
        else
        {
            ASSERT_EQ(1u, uploads.size()) << c.what;
            // The slice takes arguments 1 to 5 of glTexSubImage2D: level, x, y, width and height.
            // The target before them and the format, type and data after them are left out.
            EXPECT_EQ((std::vector<double>{double(c.mip), c.upload[0], c.upload[1], c.upload[2], c.upload[3]}),
                      std::vector<double>(uploads[0].args.begin() + 1, uploads[0].args.begin() + 6))
                << c.what;
        }
    }

    // Freeing forgets the entry: later loads do nothing.
    device->FreeTexture(kSparseTextureId);
    // The lookup is the proof: without an entry, LoadSparseTextureTileGLES returns before any GL
    // call.
    EXPECT_EQ(nullptr, FindSparseTextureGLES(kSparseTextureId));
}
