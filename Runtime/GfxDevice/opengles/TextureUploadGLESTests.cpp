// Texture loads of the OpenGL ES device on the GL fake: the upload format a
// texture gets, the levels and faces uploaded and where each reads from,
// refused short data, the decompression warning, loading an ID twice and
// freeing a texture bound at several units.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Runs the device's texture loads against a GL fake that records every call, and checks the calls
// rather than pixels. A test builds a device with chosen capabilities, clears the recorded calls,
// loads a texture and then inspects the calls by GL function name. Texture records are looked up
// by ID without naming a device, and all tests share one ID, so each load is followed by
// FreeTexture before another device or case uses the ID.
const GfxTextureId kUploadTextureId = 7001;

// Counts matches that do not overlap, since the search resumes behind each match: "aa" occurs
// twice in "aaaa". The part must not be empty, or the search would never advance.
int CountSubstring(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
}  // namespace

// Asks only for the format decision, without loading anything. Each row gets a fresh device
// because capabilities are set while it is built.
TEST(GfxDeviceGLES_TextureLoads, UploadFormatsReplaceWhatTheDeviceLacks)
{
    struct Case
    {
        int level;
        int swizzleMode;
        int format;
        int upload;
    };
    // Alpha8 is the format whose result depends on level and swizzle mode together: it is kept at
    // level 2 with mode 2 or 0, but becomes RGBA32 at level 9 with mode 0. The DXT5 row relies on
    // the fake's default capabilities, as the setup below does not touch that format.
    const Case cases[] = {
        {2, 2, kTexFormatARGB32, kTexFormatRGBA32},     {2, 2, kTexFormatARGB4444, kTexFormatRGBA4444},
        {2, 2, kTexFormatBGR24, kTexFormatRGB24},       {2, 2, kTexFormatBGRA32, kTexFormatRGBA32},
        {2, 2, kTexFormatAlpha8, kTexFormatAlpha8},     {9, 0, kTexFormatAlpha8, kTexFormatRGBA32},
        {2, 0, kTexFormatAlpha8, kTexFormatAlpha8},     {2, 2, kTexFormatDXT5, kTexFormatRGBA32},
        {2, 2, kTexFormatARGBFloat, kTexFormatRGBA32},  {2, 2, kTexFormatRGB565, kTexFormatRGB565},
    };
    for (const Case& c : cases)
    {
        glestest::FakeDeviceGLES device(c.level, [&](GfxDeviceCaps& caps) {
            caps.gles.textureSwizzleMode = c.swizzleMode;
            caps.supportsTextureFormat[kTexFormatBGRA32] = false;
            caps.supportsTextureFormat[kTexFormatARGBFloat] = false;
            // Has to be off as well: with it on, ARGBFloat would become RGBAFloat, as the separate
            // device further down shows, and not RGBA32.
            caps.supportsTextureFormat[kTexFormatRGBAFloat] = false;
        });
        EXPECT_EQ(c.upload, PickUploadFormatGLES(device->GetInterface(), c.format)) << c.format << " at " << c.level;
    }
    // A supported four-float format stays; unsupported, four floats per
    // pixel take the RGBA float format where that exists.
    glestest::FakeDeviceGLES floats(2, [](GfxDeviceCaps& caps) {
        caps.supportsTextureFormat[kTexFormatARGBFloat] = false;
        caps.supportsTextureFormat[kTexFormatRGBAFloat] = true;
    });
    EXPECT_EQ(kTexFormatRGBAFloat, PickUploadFormatGLES(floats->GetInterface(), kTexFormatARGBFloat));
    glestest::FakeDeviceGLES supported(2, [](GfxDeviceCaps& caps) {
        caps.supportsTextureFormat[kTexFormatARGBFloat] = true;
        caps.supportsTextureFormat[kTexFormatBGRA32] = true;
    });
    EXPECT_EQ(kTexFormatARGBFloat, PickUploadFormatGLES(supported->GetInterface(), kTexFormatARGBFloat));
    EXPECT_EQ(kTexFormatBGRA32, PickUploadFormatGLES(supported->GetInterface(), kTexFormatBGRA32));
}

TEST(GfxDeviceGLES_TextureLoads, ConvertedTexturesRecordTheUploadRowAndUploadFromOneBuffer)
{
    glestest::FakeDeviceGLES device(2);
    // 8, 4, 2, 1 is the full chain, (64 + 16 + 4 + 1) * 4 = 340 bytes.
    const int size = 8, mips = 4;
    std::vector<uint8_t> pixels(CalculateMipMapsSize(size, size, kTexFormatARGB32, mips), 0x11);
    device.fake.ClearCalls();
    device->LoadTexture2D(kUploadTextureId, 2, pixels.data(), pixels.size(), size, size, kTexFormatARGB32, mips, 0, 0, 0);

    const TextureRecordGLES* record = FindTextureRecordGLES(kUploadTextureId);
    ASSERT_NE(nullptr, record);
    // The record names the row of what the GPU holds, RGBA32, and not the ARGB32 the caller
    // passed.
    EXPECT_EQ(device->GetInterface().GetTranslation().GetTextureFormatRow(kTexFormatRGBA32, false), record->formatRow);
    EXPECT_EQ(mips, record->mipCount);
    const std::vector<glesfake::Call> levels = device.fake.Named("glTexSubImage2D");
    ASSERT_EQ(static_cast<size_t>(mips), levels.size());
    // Every level comes from the same conversion buffer, none from the data.
    const double buffer = levels[0].args[8];
    for (int level = 0; level < mips; ++level)
    {
        EXPECT_EQ(double(level), levels[level].args[1]);
        EXPECT_EQ(double(size >> level), levels[level].args[4]);
        EXPECT_EQ(buffer, levels[level].args[8]);
        EXPECT_NE(glesfake::ToArg(pixels.data()), levels[level].args[8]);
    }
    // Gives the ID back, so the next load starts with a new texture and not with the converted
    // one.
    device->FreeTexture(kUploadTextureId);

    // An RGBA32 texture uploads straight from its data, level after level.
    device.fake.ClearCalls();
    // Reuses the same bytes for two levels only. Level 1 must then be read 8 * 8 * 4 = 256 bytes
    // into the data.
    device->LoadTexture2D(kUploadTextureId, 2, pixels.data(), pixels.size(), size, size, kTexFormatRGBA32, 2, 0, 0, 0);
    const std::vector<glesfake::Call> direct = device.fake.Named("glTexSubImage2D");
    ASSERT_EQ(2u, direct.size());
    EXPECT_EQ(glesfake::ToArg(pixels.data()), direct[0].args[8]);
    EXPECT_EQ(glesfake::ToArg(pixels.data() + size * size * 4), direct[1].args[8]);
    device->FreeTexture(kUploadTextureId);
}

// Tells from the recorded pixel pointers where each face and slice was read. No pixel values
// matter, so the data stays zero.
TEST(GfxDeviceGLES_TextureLoads, CubeFacesAndArraySlicesReadFromTheirOffsets)
{
    glestest::FakeDeviceGLES device(2);
    // A cube of 3 mips: 18 levels, depth 6, face f at f x face bytes.
    const int edge = 8;
    // Levels of 8, 4 and 2 texels make (64 + 16 + 4) * 4 = 336 bytes per face, and face 2 starts
    // at byte 672.
    const size_t faceBytes = CalculateMipMapsSize(edge, edge, kTexFormatRGBA32, 3);
    std::vector<uint8_t> cube(faceBytes * 6);
    device.fake.ClearCalls();
    device->LoadTextureCube(kUploadTextureId, cube.data(), cube.size(), edge, kTexFormatRGBA32, 3, 0, 0, 0);
    const std::vector<glesfake::Call> faces = device.fake.Named("glTexSubImage2D");
    ASSERT_EQ(18u, faces.size());
    for (int face = 0; face < 6; ++face)
    {
        // Calls come face by face with the levels inside, so a face's level 0 is call face * 3:
        // face 2 is call 6.
        EXPECT_EQ(double(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), faces[face * 3].args[0]);
        EXPECT_EQ(glesfake::ToArg(cube.data() + face * faceBytes), faces[face * 3].args[8]);
    }
    EXPECT_EQ(6, FindTextureRecordGLES(kUploadTextureId)->depth);
    device->FreeTexture(kUploadTextureId);

    // A 2D array of 4 slices S bytes apart (S larger than a slice's chain).
    const size_t sliceBytes = 4096;
    // A slice's two levels need (256 + 64) * 4 = 1280 bytes, far less than the 4096 between
    // slices, so code that read the slices tightly packed would give wrong pointers.
    std::vector<uint8_t> slices(sliceBytes * 4);
    device.fake.ClearCalls();
    device->LoadTexture2DArray(kUploadTextureId, slices.data(), sliceBytes, 16, 16, 4, kTexFormatRGBA32, 2, 0, 0);
    const std::vector<glesfake::Call> layers = device.fake.Named("glTexSubImage3D");
    ASSERT_EQ(8u, layers.size());
    for (int slice = 0; slice < 4; ++slice)
    {
        // In glTexSubImage3D argument 4 is the z offset, here the slice, 7 the depth, which is 1
        // as slices go up singly, and 10 the pixel pointer. With two levels per slice, slice 3
        // starts at call 6.
        EXPECT_EQ(double(slice), layers[slice * 2].args[4]);
        EXPECT_EQ(1.0, layers[slice * 2].args[7]);
        EXPECT_EQ(glesfake::ToArg(slices.data() + slice * sliceBytes), layers[slice * 2].args[10]);
        EXPECT_EQ(glesfake::ToArg(slices.data() + slice * sliceBytes + 16 * 16 * 4), layers[slice * 2 + 1].args[10]);
    }
    device->FreeTexture(kUploadTextureId);
}

TEST(GfxDeviceGLES_TextureLoads, ShortDataIsRefusedBeforeAnyUpload)
{
    glestest::FakeDeviceGLES device(2);
    // 340 bytes, exactly the four levels of one 8 x 8 image, and the one buffer behind the cases
    // that pass data.
    std::vector<uint8_t> pixels(CalculateMipMapsSize(8, 8, kTexFormatRGBA32, 4));
    struct Case
    {
        const char* what;
        // Wrapped in a function so that the load runs inside the loop, after the log capture has
        // started and the calls have been cleared.
        std::function<void()> load;
    };
    // The cube would need 6 * 340 = 2040 bytes. The 3D texture halves its depth along with its
    // size, 1024 + 128 + 16 + 4 = 1172 bytes. The 4 x 4 region needs 64 bytes and is offered 16.
    const Case cases[] = {
        {"2D chain one byte short",
         [&] { device->LoadTexture2D(kUploadTextureId, 2, pixels.data(), pixels.size() - 1, 8, 8, kTexFormatRGBA32, 4, 0, 0, 0); }},
        {"cube of six faces in one face's bytes",
         [&] { device->LoadTextureCube(kUploadTextureId, pixels.data(), pixels.size(), 8, kTexFormatRGBA32, 4, 0, 0, 0); }},
        {"3D levels of depth 4",
         [&] { device->LoadTexture3D(kUploadTextureId, pixels.data(), pixels.size(), 8, 8, 4, kTexFormatRGBA32, 4, 0); }},
        {"no data", [&] { device->LoadTexture2D(kUploadTextureId, 2, nullptr, 0, 8, 8, kTexFormatRGBA32, 1, 0, 0, 0); }},
        {"region larger than its data",
         [&] { device->PatchTexture2DRegion(kUploadTextureId, pixels.data(), 16, 0, 0, 0, 4, 4, kTexFormatRGBA32, 0); }},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        device.fake.ClearCalls();
        c.load();
        // Storage calls are counted too: a refusal must come before storage is allocated, not only
        // before pixels are copied.
        EXPECT_EQ(0, device.fake.Count("glTexSubImage2D") + device.fake.Count("glTexSubImage3D") +
                         device.fake.Count("glTexImage2D") + device.fake.Count("glTexStorage2D"))
            << c.what;
        // Exactly one message: a refusal must neither be silent nor be reported once per level or
        // face.
        EXPECT_EQ(1u, log.Messages().size()) << c.what;
        // Runs after refused loads as well, so no case inherits a texture from the one before.
        device->FreeTexture(kUploadTextureId);
    }
    // Exactly enough data uploads.
    device.fake.ClearCalls();
    // The other side of the limit: 340 bytes pass where 339 were refused above.
    device->LoadTexture2D(kUploadTextureId, 2, pixels.data(), pixels.size(), 8, 8, kTexFormatRGBA32, 4, 0, 0, 0);
    EXPECT_EQ(4, device.fake.Count("glTexSubImage2D"));
    device->FreeTexture(kUploadTextureId);
}

TEST(GfxDeviceGLES_TextureLoads, UnsupportedCompressedFormatsDecompressWithOneWarningPerUpload)
{
    glestest::FakeDeviceGLES device(2);
    const int size = 8, mips = 3;
    std::vector<uint8_t> blocks(CalculateMipMapsSize(size, size, kTexFormatETC2_RGB, mips), 0);
    // Loads the same ID twice, with a new capture each time. A warning given only once per process
    // or per texture would be missing from the second round.
    for (int upload = 0; upload < 2; ++upload)
    {
        glestest::ConsoleCaptureGLES console;
        device.fake.ClearCalls();
        device->LoadTexture2D(kUploadTextureId, 2, blocks.data(), blocks.size(), size, size, kTexFormatETC2_RGB, mips, 0,
                              0, 0);
        EXPECT_EQ(1, CountSubstring(console.Get(), "WARNING: ETC2 texture format is not supported, decompressing texture\n"));
        const std::vector<glesfake::Call> levels = device.fake.Named("glTexSubImage2D");
        ASSERT_EQ(static_cast<size_t>(mips), levels.size());
        // Format and type show that decoded RGBA bytes went up and not the blocks.
        EXPECT_EQ(double(GL_RGBA), levels[0].args[6]);
        EXPECT_EQ(double(GL_UNSIGNED_BYTE), levels[0].args[7]);
        EXPECT_EQ(0, device.fake.Count("glCompressedTexSubImage2D"));
    }
    device->FreeTexture(kUploadTextureId);

    // Supported, the blocks go up as they are.
    glestest::FakeDeviceGLES native(2, [](GfxDeviceCaps& caps) { caps.supportsTextureFormat[kTexFormatETC2_RGB] = true; });
    glestest::ConsoleCaptureGLES console;
    native->LoadTexture2D(kUploadTextureId, 2, blocks.data(), blocks.size(), size, size, kTexFormatETC2_RGB, mips, 0, 0, 0);
    EXPECT_EQ(std::string::npos, console.Get().find("decompressing"));
    // (as many levels as the storage holds: ETC rows stop at 4 x 4)
    EXPECT_LE(1, native.fake.Count("glCompressedTexSubImage2D"));
    // The recorded count may be lower than the 3 levels asked for. It has to agree with the calls,
    // or the record would claim levels that were never filled.
    EXPECT_EQ(FindTextureRecordGLES(kUploadTextureId)->mipCount, native.fake.Count("glCompressedTexSubImage2D"));
    EXPECT_EQ(0, native.fake.Count("glTexSubImage2D"));
    native->FreeTexture(kUploadTextureId);
}

TEST(GfxDeviceGLES_TextureLoads, FormatsWithoutASoftwareDecoderUploadClearedPixelsAndSaySo)
{
    // EAC and ATC blocks on a device that samples neither:
    // the warning, then one error per upload naming the format, and every
    // level still goes up as four-byte pixels (cleared, never left as the
    // scratch buffer held them).
    const struct
    {
        int format;
        const char* family;
    } cases[] = {{kTexFormatEAC_R, "EAC"}, {kTexFormatEAC_RG_SIGNED, "EAC"}, {kTexFormatATC_RGBA8, "ATC"}};
    for (const auto& c : cases)
    {
        glestest::FakeDeviceGLES device(2);
        const int size = 8, mips = 2;
        std::vector<uint8_t> blocks(CalculateMipMapsSize(size, size, static_cast<TextureFormat>(c.format), mips), 0x5A);
        // The warning is looked for on the console and the error in the log, so each has its own
        // capture.
        glestest::ConsoleCaptureGLES console;
        LogCapture log(false);
        device.fake.ClearCalls();
        device->LoadTexture2D(kUploadTextureId, 2, blocks.data(), blocks.size(), size, size, c.format, mips, 0, 0, 0);
        EXPECT_EQ(1, CountSubstring(console.Get(), std::string("WARNING: ") + c.family +
                                                       " texture format is not supported, decompressing texture\n"))
            << c.family;
        // Comparing the whole list also proves that the error came once and not once per level.
        // The size in the text is that of the base level.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Texture format " + std::to_string(c.format) +
                                                           " is not supported by the device and has no software "
                                                           "decoder: the 8 x 8 texture shows transparent black"})
            << c.family;
        const std::vector<glesfake::Call> levels = device.fake.Named("glTexSubImage2D");
        ASSERT_EQ(static_cast<size_t>(mips), levels.size()) << c.family;
        EXPECT_EQ(double(GL_RGBA), levels[0].args[6]);
        EXPECT_EQ(0, device.fake.Count("glCompressedTexSubImage2D"));
        device->FreeTexture(kUploadTextureId);
    }
}

// Covers the life of one ID: a second load keeps the GL object, and freeing removes the record and
// the device's memory of where the texture was bound.
TEST(GfxDeviceGLES_TextureLoads, LoadingTwiceMakesOneTextureAndFreeingForgetsItsUnits)
{
    glestest::FakeDeviceGLES device(2);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    device.fake.ClearCalls();
    device->LoadTexture2D(kUploadTextureId, 2, pixels.data(), pixels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    device->LoadTexture2D(kUploadTextureId, 2, pixels.data(), pixels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    // One name but two uploads: the second load fills the existing texture again.
    EXPECT_EQ(1, device.fake.Count("glGenTextures"));
    EXPECT_EQ(2, device.fake.Count("glTexSubImage2D"));
    // Read before the free, because the record is gone afterwards.
    const GLuint name = FindTextureRecordGLES(kUploadTextureId)->texture;

    // Bound at units 0 and 5, then freed: both unit records forget it, so
    // binding another texture whose GL object reuses the name binds again.
    device->BindTextureNameAtUnit(0, name, 2, 4);
    device->BindTextureNameAtUnit(5, name, 2, 4);
    device->FreeTexture(kUploadTextureId);
    EXPECT_EQ(nullptr, FindTextureRecordGLES(kUploadTextureId));
    // The value is neither 0, GL's name for no texture, nor the freed name, so the next bind at
    // this unit cannot be taken for a repetition and skipped.
    EXPECT_EQ(0xFFFFFFFFu, device->GetState().units[0].texture);
    EXPECT_EQ(0xFFFFFFFFu, device->GetState().units[5].texture);
    device.fake.ClearCalls();
    // Passing the old number again plays the part of a new texture that GL gave the freed name.
    // Had either unit still remembered it, its glBindTexture would be left out and the count would
    // fall below 2.
    device->BindTextureNameAtUnit(0, name, 2, 4);
    device->BindTextureNameAtUnit(5, name, 2, 4);
    EXPECT_EQ(2, device.fake.Count("glBindTexture"));
}
