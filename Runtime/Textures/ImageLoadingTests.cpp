// Images loaded into textures: PNG and JPEG land bottom-up in the formats the
// first byte picks, a texture of the right size and format keeps its store,
// anything undecodable becomes the placeholder (true, with a warning), the
// compression request leaves the texture alone, and the asynchronous form
// registers and uploads on the main thread. PNG files written back are read
// with libpng.
#include "Runtime/Textures/ImageLoading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"
#include "Runtime/Textures/Testing/EncodedImageTestSupport.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

using namespace texturetest;
using namespace encodedimagetest;

namespace
{
class Textures_ImageLoading : public TextureTest
{
};

// A 3 x 2 opaque RGB PNG: top row (1,2,3) (4,5,6) (7,8,9), bottom row
// (11,12,13) (14,15,16) (17,18,19).
std::vector<uint8_t> LoadingTestPng(int width = 3, int height = 2)
{
    PngFixture f;
    f.width = width;
    f.height = height;
    f.colorType = PNG_COLOR_TYPE_RGB;
    f.rows.resize(static_cast<size_t>(width) * height * 3);
    // Values are cut to eight bits, so larger pictures wrap: in a 40 x 40 image the last byte of
    // row 39 is 390 + 119 + 1 = 510, stored as 254.
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i)
            f.rows[y * width * 3 + i] = static_cast<uint8_t>(y * 10 + i + 1);
    return WritePng(f);
}

// Copies level 0 in store order, row 0 first, leaving out any stride padding so the result
// compares with a tight list. A texture without a writable view gives an empty vector, which fails
// the comparisons made here.
std::vector<uint8_t> Level0Bytes(Texture2D& texture)
{
    ImageRef level;
    if (!texture.GetWritableImageRef(0, 0, level))
        return {};
    std::vector<uint8_t> bytes;
    for (int y = 0; y < level.GetHeight(); ++y)
    {
        // Only RGB24 is treated as three bytes; every other format is taken as four, which fits
        // the formats these tests load.
        const int rowSize = level.GetWidth() * (level.GetFormat() == kTexFormatRGB24 ? 3 : 4);
        bytes.insert(bytes.end(), level.GetRowPtr(y), level.GetRowPtr(y) + rowSize);
    }
    return bytes;
}

// Size and format are compared first, so the 192 pixel bytes are read only from a texture that
// already has the placeholder's shape.
bool ShowsPlaceholder(Texture2D& texture)
{
    return texture.GetWidth() == 8 && texture.GetHeight() == 8 && texture.GetTextureFormat() == kTexFormatRGB24 &&
           Level0Bytes(texture) == std::vector<uint8_t>(BadImagePlaceholder, BadImagePlaceholder + 192);
}
}  // namespace

TEST_F(Textures_ImageLoading, PngBecomesARGB32WithItsTopRowStoredLast)
{
    // Both the size and the format differ from the decoded image, so this takes the path that
    // re-creates the texture.
    Texture2D* texture = MakeTexture2D(4, 4, kTexFormatRGBA32);
    const std::vector<uint8_t> png = LoadingTestPng();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false, false));
    EXPECT_EQ(texture->GetWidth(), 3);
    EXPECT_EQ(texture->GetHeight(), 2);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    // The picture's bottom row, starting at 11, comes first. Alpha leads each pixel in ARGB32, and
    // the opaque source makes it 255.
    EXPECT_EQ(Level0Bytes(*texture), (std::vector<uint8_t>{255, 11, 12, 13, 255, 14, 15, 16, 255, 17, 18, 19,  //
                                                           255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9}));
    EXPECT_TRUE(texture->IsReadable());
}

TEST_F(Textures_ImageLoading, JpegBecomesRGB24AndAFailedJpegIsNotRetriedAsPng)
{
    Texture2D* texture = MakeTexture2D(4, 4, kTexFormatRGBA32);
    const int w = 24, h = 16;
    std::vector<uint8_t> rgb(w * h * 3, 0);
    // Eight of the sixteen rows are light, so the edge falls on a JPEG block boundary and each 8 x
    // 8 block is flat. That keeps the lossy result well inside the limits of 10 and 240 used
    // below.
    std::fill(rgb.begin(), rgb.begin() + w * 8 * 3, 250);  // light top half
    const std::vector<uint8_t> jpeg = WriteJpeg(w, h, 3, rgb, 100);
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), jpeg.size(), false, false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetWidth(), w);
    EXPECT_EQ(texture->GetHeight(), h);
    const std::vector<uint8_t> pixels = Level0Bytes(*texture);
    EXPECT_LT(pixels[0], 10) << "store row 0 is the picture's dark bottom row";
    // Store row 15 starts at byte 15 * 24 * 3 = 1080.
    EXPECT_GT(pixels[(h - 1) * w * 3], 240) << "the light top row is stored last";

    // 0xFF followed by a valid PNG's bytes: decoded as a JPEG only.
    std::vector<uint8_t> disguised = {0xFF};
    const std::vector<uint8_t> png = LoadingTestPng();
    disguised.insert(disguised.end(), png.begin(), png.end());
    LogCapture log;
    // The texture still holds the 24 x 16 RGB24 picture from above, so passing the next check
    // means it was remade at 8 x 8 and not merely left alone.
    EXPECT_TRUE(LoadImageIntoTexture(*texture, disguised.data(), disguised.size(), false, false));
    EXPECT_TRUE(ShowsPlaceholder(*texture));
}

TEST_F(Textures_ImageLoading, UndecodableInputGivesThePlaceholderTrueAndAWarning)
{
    // Large enough that 100 bytes can be cut from the end of the file for the truncated case.
    const std::vector<uint8_t> png = LoadingTestPng(40, 40);
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // Null has to be asked for explicitly, because data() of an empty vector may or may not be
        // null.
        bool nullBytes;
        // A fragment expected inside the warning, which ties each case to the check that refused
        // it.
        const char* reason;
    };
    // The GIF fails on its first byte, and the null and empty inputs stop before a byte is read.
    // The others reach a decoder. The two header-only PNGs are refused by different checks: 20000
    // x 20000 is reported with "IHDR", 16384 x 16384 with "larger than".
    const Case cases[] = {
        {"GIF", gif, false, "neither a PNG nor a JPEG"},
        {"null", {}, true, "no image bytes"},
        {"empty", {}, false, "no image bytes"},
        {"truncated PNG", std::vector<uint8_t>(png.begin(), png.end() - 100), false, "Read Error"},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), false, "Read Error"},
        {"PNG past libpng's limits", PngHeaderOnly(20000, 20000), false, "IHDR"},
        {"PNG past the pixel budget", PngHeaderOnly(16384, 16384), false, "larger than"},
        {"JPEG garbage", {0xFF, 0xD8, 0xFF, 0x00, 0x12}, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new mipmapped texture for each case: no case can pass on the placeholder left by the
        // one before, and a count of 1 afterwards shows that the old chain is gone.
        Texture2D* texture = MakeTexture2D(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
        // Created inside the loop so that the expected single message belongs to this load alone.
        LogCapture log;
        const uint8_t* bytes = c.nullBytes ? nullptr : c.bytes.data();
        EXPECT_TRUE(LoadImageIntoTexture(*texture, bytes, c.bytes.size(), false, false));
        EXPECT_TRUE(ShowsPlaceholder(*texture));
        EXPECT_EQ(texture->GetMipmapCount(), 1) << "the placeholder has no mip chain";
        // ASSERT rather than EXPECT, because the lines below index the first message.
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("placeholder"), std::string::npos) << log.Messages()[0];
        EXPECT_NE(log.Messages()[0].find(c.reason), std::string::npos) << log.Messages()[0];
    }
}

TEST_F(Textures_ImageLoading, MatchingSizeAndFormatKeepTheStoreOtherwiseTheTextureIsRemade)
{
    const std::vector<uint8_t> png = LoadingTestPng();
    // Has exactly the size and format the PNG decodes to, so DecodeIntoTexture should write into
    // the existing store.
    Texture2D* same = MakeTexture2D(3, 2, kTexFormatARGB32, Texture2D::kCreateMipmaps);
    ImageRef before;
    ASSERT_TRUE(same->GetWritableImageRef(0, 0, before));
    const int mips = same->GetMipmapCount();
    ASSERT_TRUE(LoadImageIntoTexture(*same, png.data(), png.size(), false, false));
    ImageRef after;
    ASSERT_TRUE(same->GetWritableImageRef(0, 0, after));
    // Equal addresses before and after are the evidence that InitTexture did not replace the
    // store.
    EXPECT_EQ(after.GetImageData(), before.GetImageData()) << "the store was kept";
    EXPECT_EQ(same->GetMipmapCount(), mips);
    // Byte 0 is alpha, so byte 1 is the red of the first stored pixel: 11, from the picture's
    // bottom row.
    EXPECT_EQ(after.GetImageData()[1], 11) << "level 0 overwritten";

    // Same size, other format: re-created, and the mip flag survives.
    Texture2D* otherFormat = MakeTexture2D(3, 2, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    ASSERT_TRUE(LoadImageIntoTexture(*otherFormat, png.data(), png.size(), false, false));
    EXPECT_EQ(otherFormat->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_GT(otherFormat->GetMipmapCount(), 1);

    // A texture with more than one level but no mip creation flag counts as
    // mipmapped too.
    Texture2D* chain = MakeTexture2D(8, 8, kTexFormatRGBA32, 0, 4);
    ASSERT_EQ(chain->GetMipmapCount(), 4);
    const std::vector<uint8_t> big = LoadingTestPng(16, 16);
    ASSERT_TRUE(LoadImageIntoTexture(*chain, big.data(), big.size(), false, false));
    // The chain is recomputed for the new size: 16, 8, 4, 2, 1 makes five levels, where the old
    // texture had four.
    EXPECT_EQ(chain->GetMipmapCount(), 5);
    // The re-creation passes kCreateMipmaps, so a texture that began without the flag now carries
    // it.
    EXPECT_NE(chain->GetCreationFlags() & Texture2D::kCreateMipmaps, 0);
}

TEST_F(Textures_ImageLoading, NonReadableCompressionAndUpload)
{
    const std::vector<uint8_t> png = LoadingTestPng();
    Texture2D* pinned = MakeTexture2D(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(LoadImageIntoTexture(*pinned, png.data(), png.size(), false, true));
    EXPECT_FALSE(pinned->IsReadable());
    EXPECT_TRUE(pinned->IsPinned());

    // Compression asked without device support: an ordinary load.
    Texture2D* plain = MakeTexture2D(4, 4, kTexFormatRGBA32);
    // This entry is what DeviceHasDXT reads. The test switches it off, on and off again, so the
    // order of the blocks below matters.
    Caps().supportsTextureFormat[kTexFormatDXT5] = false;
    EXPECT_TRUE(LoadImageIntoTexture(*plain, png.data(), png.size(), true, false));
    EXPECT_EQ(plain->GetTextureFormat(), kTexFormatARGB32);

    // With DXT support: no compressor exists, the texture is left alone.
    Caps().supportsTextureFormat[kTexFormatDXT5] = true;
    Texture2D* untouched = MakeTexture2D(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(LoadImageIntoTexture(*untouched, png.data(), png.size(), true, false));
    // The PNG is 3 x 2, so a width of 4 shows that neither the image nor the 8 x 8 placeholder was
    // put in.
    EXPECT_EQ(untouched->GetWidth(), 4);
    EXPECT_EQ(untouched->GetTextureFormat(), kTexFormatRGBA32);
    Caps().supportsTextureFormat[kTexFormatDXT5] = false;

    Texture2D* uploaded = MakeTexture2D(4, 4, kTexFormatRGBA32);
    // Checked first so that the later true can only come from the uploading call.
    EXPECT_FALSE(uploaded->IsUploaded());
    ASSERT_TRUE(LoadImageIntoTextureAndUpload(*uploaded, png.data(), png.size(), false, false));
    EXPECT_TRUE(uploaded->IsUploaded());
}

TEST_F(Textures_ImageLoading, NewTexturesFromBytesSynchronouslyAndThroughJobs)
{
    const std::vector<uint8_t> png = LoadingTestPng();
    Texture2D* texture = CreateTextureFromImageBytes(png.data(), png.size(), false);
    ASSERT_NE(texture, nullptr);
    // The synchronous path creates a registered object, so the ID exists as soon as the call
    // returns.
    EXPECT_NE(texture->GetInstanceID(), kInstanceIDNone);
    EXPECT_EQ(texture->GetWidth(), 3);
    DeleteObject(texture);

    // Provides the global queue, so the asynchronous calls below schedule real jobs instead of
    // running both steps at once.
    jobstest::GlobalQueueScope queue;
    // 'x' is neither 0xFF nor 0x89, so this input ends as the placeholder without reaching a
    // decoder. Like `png`, it must stay alive until its fence is done.
    const std::vector<uint8_t> garbage(10, 'x');
    Texture2D* fromJob = nullptr;
    Texture2D* placeholder = nullptr;
    const JobFence first = CreateTextureFromImageBytesAsync(png.data(), png.size(), true, &fromJob);
    LogCapture log;
    const JobFence second = CreateTextureFromImageBytesAsync(garbage.data(), garbage.size(), false, &placeholder);
    // The last step is a main-thread job and this is the main thread, hence the waiting form with
    // true. The out pointers are read only after both waits.
    GetJobQueue()->WaitForJobGroup(first, true);
    GetJobQueue()->WaitForJobGroup(second, true);
    ASSERT_NE(fromJob, nullptr);
    EXPECT_NE(fromJob->GetInstanceID(), kInstanceIDNone);
    // Looking the ID up gives the same object back, which shows that the main-thread step
    // registered the texture the worker had made.
    EXPECT_EQ(Object::IDToPointer(fromJob->GetInstanceID()), fromJob);
    EXPECT_EQ(fromJob->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_TRUE(fromJob->IsUploaded());
    EXPECT_FALSE(fromJob->IsReadable());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(ShowsPlaceholder(*placeholder));
    // The textures handed out belong to the caller, so the test deletes them.
    DeleteObject(fromJob);
    DeleteObject(placeholder);
}

namespace
{
// The folder callback is a plain function pointer with no user data, so the path is kept at file
// scope, where the returned C string also stays valid.
std::string g_LoadingTestDocuments;
const char* LoadingTestDocumentsPath()
{
    return g_LoadingTestDocuments.c_str();
}
}  // namespace

TEST(Textures_ImageLoadingFiles, PngFilesAreWrittenAndOutsideNamesStayInThePersistentFolder)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/quarn-imageloading-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    g_LoadingTestDocuments = folder;
    PlayerFolderShellServices services = {};
    services.getDocumentsPath = &LoadingTestDocumentsPath;
    // The services supply the folder that the persistent-data path is built on, so they are set
    // before any name is resolved.
    SetPlayerFolderShellServices(services);
    CreateFileSystem();

    uint8_t pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const ImageRef image(2, 2, 8, kTexFormatARGB32, pixels);
    const std::string direct = std::string(folder) + "/direct.png";
    ASSERT_TRUE(WriteImageAsPNGFile(image, direct.c_str()));
    EXPECT_TRUE(WriteImageAsPNGFileInPersistentData(image, "shot.png"));

    png_image read = {};
    read.version = PNG_IMAGE_VERSION;
    // Reads only the header, which fills in the size and format checked below; the pixels follow
    // with png_image_finish_read.
    ASSERT_TRUE(png_image_begin_read_from_file(&read, (std::string(folder) + "/shot.png").c_str()));
    EXPECT_EQ(read.width, 2u);
    EXPECT_EQ(read.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(read));
    // A stride of 0 means tightly packed rows, top row first. The stored pixel 9, 10, 11, 12 is A,
    // R, G, B and so reads back as 10, 11, 12, 9.
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, decoded.data(), 0, nullptr));
    // ARGB rows bottom-up become RGBA rows top-down: image row 1 first.
    EXPECT_EQ(decoded, (std::vector<uint8_t>{10, 11, 12, 9, 14, 15, 16, 13, 2, 3, 4, 1, 6, 7, 8, 5}));

    LogCapture log;
    // Each name breaks a rule of its own kind: a leading or inner "..", an absolute path, an empty
    // part between two slashes, or a "." part.
    for (const char* name : {"../escape.png", "/tmp/abs.png", "a/../../b.png", "", "sub//x.png", "./x.png"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WriteImageAsPNGFileInPersistentData(image, name));
    }
    // Six names, one error each: a refused name is logged once and goes no further.
    EXPECT_EQ(log.Messages().size(), 6u);
    // The folder "missing" does not exist and is not created on the way, so the write itself
    // fails.
    EXPECT_FALSE(WriteImageAsPNGFile(image, (std::string(folder) + "/missing/x.png").c_str()));
    // A view without pixels fails in the encoder, before direct.png would be opened for writing.
    const ImageRef empty;
    EXPECT_FALSE(WriteImageAsPNGFile(empty, direct.c_str()));

    DestroyFileSystem();
    ClearPlayerFolderShellServices();
    // rmdir removes only an empty folder, so both files have to go first.
    std::remove(direct.c_str());
    std::remove((std::string(folder) + "/shot.png").c_str());
    rmdir(folder);
}
