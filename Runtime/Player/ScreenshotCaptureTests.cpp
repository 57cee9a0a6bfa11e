// Screenshot capture against the recording device: captures at screen
// resolution and super-sized (tiles interleaved, cameras shifted, textures
// and anisotropy raised and restored), the PNG files the writer stores, and
// the failures to capture and to store.
#include "Runtime/Player/ScreenshotCapture.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Player/PlayerInputAndScreen.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Textures/Image.h"

namespace
{
std::vector<std::string> s_ShotJournal;

// The number in the text is the slot in which SetUp installs the function, so a journal entry
// names the slot the capture ran.
void ShotHook39()
{
    s_ShotJournal.push_back("hook 39");
}
void ShotHook40()
{
    s_ShotJournal.push_back("hook 40");
}
void ShotHook41()
{
    s_ShotJournal.push_back("hook 41");
}
void ShotHook42()
{
    s_ShotJournal.push_back("hook 42");
}
// Slots 43 and 44 take a display index. It is written into the entry so that a test also sees
// which display was passed.
void ShotHook43(int32_t display)
{
    s_ShotJournal.push_back("hook 43(" + std::to_string(display) + ")");
}
void ShotHook44(int32_t display)
{
    s_ShotJournal.push_back("hook 44(" + std::to_string(display) + ")");
}

// Width and height differ, so swapped axes would show. Factor 2 gives a 6x4 file and factor 3 a
// 9x6 one.
class FixedSizeScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 3; }
    int32_t GetHeight() const override { return 2; }
};

// Records only the camera rendering the capture asks for.
class ShotRendering : public PlayerLoopRendering
{
public:
    void StorePreviousFrameMatrices() override {}
    void UpdateVisibility() override {}
    void ReleaseUnusedTemporaryRenderTextures() override {}
    void ProcessProceduralMaterialQueue() override {}
    void PrepareRenderers() override {}
    void UpdateSkinnedMeshes() override {}
    void UpdateCamerasWithoutRendering() override {}
    void RenderAllCameras() override {}
    void SetBackBufferActive() override {}
    void RenderDisplayCameras(int32_t displayIndex) override
    {
        s_ShotJournal.push_back("cameras(" + std::to_string(displayIndex) + ")");
    }
    void ReleaseIntermediateRenderers() override {}
    void ProcessPendingShaderChanges() override {}
};

// Two cameras (perspective 1, orthographic 2) and three textures, with the
// state a capture changes.
class ShotScene : public ScreenshotSceneServices, public ScreenshotTextureServices
{
public:
    struct CameraState
    {
        Rectf viewport;
        Matrix4x4f projection;
        bool orthographic;
        // Counts ResetProjectionMatrix calls. Resets write nothing to the journal, so this is the
        // only trace of them.
        int resets = 0;
    };

    ShotScene()
    {
        // Camera IDs start at 1 and the array at 0: ID 1 is cameras[0]. The matrices given here
        // are overwritten by the two resets that follow.
        cameras[0] = CameraState{Rectf{0.0f, 0.0f, 1.0f, 1.0f}, Matrix4x4f(), false};
        cameras[1] = CameraState{Rectf{0.5f, 0.25f, 0.5f, 0.5f}, Matrix4x4f(), true};
        ResetProjectionMatrix(1);
        ResetProjectionMatrix(2);
        // The resets above have already raised the counters. Zeroing them leaves only the
        // capture's own resets to be counted.
        cameras[0].resets = cameras[1].resets = 0;
        // Each entry is ID, bias, dimension, mip count. Only texture 10 is two-dimensional with
        // more than one mip, so it alone is expected to get a sharper bias. Texture 11 has a
        // single mip and texture 12 has dimension 3, and both just have their own bias set again
        // at the end.
        textures = {{10, 0.5f, 2, 8}, {11, 0.0f, 2, 1}, {12, -1.0f, 3, 6}};
    }

    void GetOnScreenCameras(dynamic_array<ScreenshotCamera>& out) override
    {
        out.push_back(ScreenshotCamera{1, cameras[0].viewport});
        out.push_back(ScreenshotCamera{2, cameras[1].viewport});
    }
    // Indexes by ID minus one, as the other camera methods do, so only IDs 1 and 2 are valid.
    void SetNormalizedViewportRect(InstanceID camera, const Rectf& rect) override { cameras[camera - 1].viewport = rect; }
    void ResetProjectionMatrix(InstanceID camera) override
    {
        CameraState& state = cameras[camera - 1];
        // Element i gets the value i, so each element is recognisable: Get(0, 2) is 8, Get(1, 2)
        // is 9, Get(0, 3) is 12 and Get(1, 3) is 13. Writing all sixteen also drops an earlier
        // tile's shift, so shifts do not add up from tile to tile.
        for (int i = 0; i < 16; ++i)
            state.projection.m_Data[i] = static_cast<float>(i);
        ++state.resets;
    }
    bool GetProjection(InstanceID camera, float& width, float& height, Matrix4x4f& projection,
                       bool& orthographic) override
    {
        // The pixel size is the full 3x2 for both cameras, whatever their viewport, so one pair of
        // divisors (half of it, 1.5 and 1) fits every expected shift.
        width = 3.0f;
        height = 2.0f;
        projection = cameras[camera - 1].projection;
        orthographic = cameras[camera - 1].orthographic;
        return true;
    }
    void SetProjectionMatrix(InstanceID camera, const Matrix4x4f& projection) override
    {
        cameras[camera - 1].projection = projection;
        const Matrix4x4f& p = projection;
        // Logs just the four elements a shift can touch: the third column for a perspective
        // camera, the fourth for an orthographic one. Showing both columns for both kinds also
        // reveals a shift applied to the wrong one. std::to_string prints six decimals, hence
        // 7.666667.
        s_ShotJournal.push_back("projection " + std::to_string(camera) + " " + std::to_string(p.Get(0, 2)) + " " +
                                std::to_string(p.Get(1, 2)) + " " + std::to_string(p.Get(0, 3)) + " " +
                                std::to_string(p.Get(1, 3)));
    }
    void GetTextures(dynamic_array<ScreenshotTexture>& out) override
    {
        for (const ScreenshotTexture& texture : textures)
            out.push_back(texture);
    }
    // Journals the call without changing the stored texture, so GetTextures keeps reporting the
    // original biases.
    void SetMipMapBias(InstanceID texture, float bias) override
    {
        biasJournal.push_back(std::to_string(texture) + ":" + std::to_string(bias));
    }
    void GetAnisotropicLimits(int32_t& minimum, int32_t& maximum) override
    {
        minimum = anisoMinimum;
        maximum = anisoMaximum;
    }
    void SetAnisotropicLimits(int32_t minimum, int32_t maximum) override
    {
        anisoMinimum = minimum;
        anisoMaximum = maximum;
        anisoJournal.push_back(std::to_string(minimum) + "/" + std::to_string(maximum));
    }

    CameraState cameras[2];
    std::vector<ScreenshotTexture> textures;
    std::vector<std::string> biasJournal;
    std::vector<std::string> anisoJournal;
    // The two limits start out different, so restoring them in swapped order would show as 9/1
    // instead of 1/9.
    int32_t anisoMinimum = 1;
    int32_t anisoMaximum = 9;
};

// ok stays false when the file cannot be opened or decoded. The other fields mean something only
// when it is true.
struct ShotPNG
{
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_uint_32 format = 0;
    std::vector<uint8_t> pixels;  // top row first
};

ShotPNG ReadShotPNG(const std::string& path)
{
    ShotPNG decoded;
    png_image image;
    // libpng's simplified API requires a zeroed structure with the version set before reading
    // begins.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return decoded;
    decoded.width = image.width;
    decoded.height = image.height;
    // The format is kept as the file has it, not converted, so a test can tell whether alpha was
    // stored. PNG_IMAGE_SIZE below depends on it too.
    decoded.format = image.format;
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the tests rely on when they index pixels
    // by width times three.
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return decoded;
}

// The colour the scripted device reads for pixel (x, y) of read number
// `read`: R = read, G = x, B = y, A = 7.
void FillShotPixels(ImageRef& image, int read)
{
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            // Cut to eight bits, so read numbers are distinct up to 255. The busiest test makes 48
            // reads.
            row[x * 4 + 0] = static_cast<uint8_t>(read);
            row[x * 4 + 1] = static_cast<uint8_t>(x);
            row[x * 4 + 2] = static_cast<uint8_t>(y);
            // A constant that must not appear in the file, because captures are stored without
            // alpha.
            row[x * 4 + 3] = 7;
        }
    }
}

// Replaces the hooks, rendering, screen and services a capture reaches and puts the previous ones
// back afterwards. It does not install the device: each test does so itself, which lets one case
// run without any.
class Player_ScreenshotCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembers whether the file system was created here, so that TearDown destroys only its
        // own and leaves one that already existed.
        m_OwnFileSystem = GetFileSystemPointer() == nullptr;
        if (m_OwnFileSystem)
            CreateFileSystem();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-shot-XXXXXX";
        // mkdtemp replaces the trailing X characters in place, so it needs the string's writable
        // buffer, and pattern then holds the real folder name. Each test gets a folder of its own.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;

        // Copies the whole table before six slots are overwritten. TearDown assigns the copy back.
        m_SavedHooks = GetPlayerLoopHookTable();
        PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
        hooks.SetHook(39, &ShotHook39);
        hooks.SetHook(40, &ShotHook40);
        hooks.SetHook(41, &ShotHook41);
        hooks.SetHook(42, &ShotHook42);
        hooks.SetDisplayHook(43, &ShotHook43);
        hooks.SetDisplayHook(44, &ShotHook44);
        m_PreviousRendering = SetPlayerLoopRendering(&rendering);
        m_PreviousScreen = ExchangeScreenManager(&screen);
        // Tests start without camera and texture services. A test that wants them installs its own
        // scene, and TearDown puts back whatever was there before.
        m_PreviousScene = SetScreenshotSceneServices(nullptr);
        m_PreviousTextures = SetScreenshotTextureServices(nullptr);
        s_ShotJournal.clear();
        // The script reads the fixture's members at call time, so a test can change readSucceeds
        // between captures. The counter is raised before filling, which makes the first read
        // number 1. The pixels are filled even when the read then reports failure.
        device.scripts.ReadPixelsToImage = [this](int x, int y, int width, int height, ImageRef& image) {
            s_ShotJournal.push_back("read " + std::to_string(width) + "x" + std::to_string(height));
            FillShotPixels(image, ++reads);
            return readSucceeds;
        };
    }

    void TearDown() override
    {
        // Must come first: the writer may still be storing an image in the folder that is removed
        // below.
        WaitForScreenshotWriter();
        // A null path clears a request left over from a failed test, so that it cannot reach the
        // next one.
        RequestScreenshot(nullptr, 0);
        SetScreenshotSceneServices(m_PreviousScene);
        SetScreenshotTextureServices(m_PreviousTextures);
        ExchangeScreenManager(m_PreviousScreen);
        SetPlayerLoopRendering(m_PreviousRendering);
        GetPlayerLoopHookTable() = m_SavedHooks;
        std::error_code error;
        // The error_code overload reports a failed removal without throwing, so the clean-up
        // continues.
        std::filesystem::remove_all(m_Folder, error);
        if (m_OwnFileSystem)
            DestroyFileSystem();
    }

    // Returns a temporary. Passing its c_str() straight to RequestScreenshot works because the
    // temporary lives until the call ends and the request keeps a copy.
    std::string Path(const char* name) const { return m_Folder + "/" + name; }

    RecordingGfxDevice device;
    FixedSizeScreen screen;
    ShotRendering rendering;
    // Counts over the whole test, not per capture, so the red value keeps rising from one capture
    // to the next.
    int reads = 0;
    bool readSucceeds = true;

private:
    bool m_OwnFileSystem = false;
    std::string m_Folder;
    PlayerLoopHookTable m_SavedHooks;
    PlayerLoopRendering* m_PreviousRendering = nullptr;
    ScreenManager* m_PreviousScreen = nullptr;
    ScreenshotSceneServices* m_PreviousScene = nullptr;
    ScreenshotTextureServices* m_PreviousTextures = nullptr;
};
}  // namespace

TEST_F(Player_ScreenshotCapture, SuperSizeBelowTwoCapturesAtScreenResolution)
{
    ScopedGlobalGfxDevice global(device);
    for (int32_t superSize : {0, 1, -3})
    {
        SCOPED_TRACE("super-size " + std::to_string(superSize));
        s_ShotJournal.clear();
        // Adding 3 keeps the names distinct and free of a minus sign: 0, 1 and -3 give shot3,
        // shot4 and shot0.
        const std::string path = Path(("shot" + std::to_string(superSize + 3) + ".png").c_str());
        EXPECT_FALSE(IsScreenshotPending());
        RequestScreenshot(path.c_str(), superSize);
        EXPECT_TRUE(IsScreenshotPending());
        CaptureScreenshot();
        EXPECT_FALSE(IsScreenshotPending());
        // The request is already cleared while the file may still be being written, so the test
        // has to wait before reading it.
        WaitForScreenshotWriter();
        EXPECT_EQ(s_ShotJournal, (std::vector<std::string>{"read 3x2"})) << "no extra rendering";

        const ShotPNG png = ReadShotPNG(path);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, 3u);
        EXPECT_EQ(png.height, 2u);
        EXPECT_EQ(png.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "stored without alpha";
        // Top row of the file: the image's row 1.
        const std::vector<uint8_t> expected = {
            static_cast<uint8_t>(reads), 0, 1, static_cast<uint8_t>(reads), 1, 1, static_cast<uint8_t>(reads), 2, 1,
            static_cast<uint8_t>(reads), 0, 0, static_cast<uint8_t>(reads), 1, 0, static_cast<uint8_t>(reads), 2, 0,
        };
        // The image is stored bottom row first and the PNG top row first, so blue is 1 in the
        // first three pixels and 0 in the last three, while green runs 0, 1, 2 in both rows.
        EXPECT_EQ(png.pixels, expected);
    }
    // Nothing pending: nothing happens.
    CaptureScreenshot();
    // One read for each of the three captures above, and none for the call without a request.
    EXPECT_EQ(reads, 3);
}

TEST_F(Player_ScreenshotCapture, SuperSizeTwoInterleavesFourShiftedRenderings)
{
    ScopedGlobalGfxDevice global(device);
    ShotScene scene;
    SetScreenshotSceneServices(&scene);
    SetScreenshotTextureServices(&scene);
    // Turned on before ClearCalls, so the capture finds it enabled while this call stays out of
    // the list checked below.
    device.EnableSRGBOutput(true);
    const std::string path = Path("big.png");
    RequestScreenshot(path.c_str(), 2);
    device.ClearCalls();
    CaptureScreenshot();
    WaitForScreenshotWriter();

    // Each tile: both cameras shifted, the canvas and GUI passes around the
    // cameras, then the read-back.
    ASSERT_EQ(reads, 4);
    // Builds the ten entries of one tile. Both projections are set before anything is drawn,
    // display hook 44 comes before 43, and the read comes last so that it sees the finished frame.
    auto tile = [](const char* shift1, const char* shift2) {
        return std::vector<std::string>{shift1, shift2, "hook 39", "hook 40", "hook 41", "hook 42", "cameras(0)",
                                        "hook 44(0)", "hook 43(0)", "read 3x2"};
    };
    std::vector<std::string> expected;
    // Perspective: third column += shift; orthographic: fourth column -= shift.
    // Column c, row r: ((c / 2 - 0.5) / 1.5, (r / 2 - 0.5) / 1).
    for (const auto& t : {tile("projection 1 7.666667 8.500000 12.000000 13.000000",
                               "projection 2 8.000000 9.000000 12.333333 13.500000"),
                          tile("projection 1 8.000000 8.500000 12.000000 13.000000",
                               "projection 2 8.000000 9.000000 12.000000 13.500000"),
                          tile("projection 1 7.666667 9.000000 12.000000 13.000000",
                               "projection 2 8.000000 9.000000 12.333333 13.000000"),
                          tile("projection 1 8.000000 9.000000 12.000000 13.000000",
                               "projection 2 8.000000 9.000000 12.000000 13.000000")})
        expected.insert(expected.end(), t.begin(), t.end());
    // Tiles run along the columns first, then the rows. For column 0 the shift is (0 - 0.5) / 1.5
    // = -0.333333, so camera 1 shows 8 - 0.333333 = 7.666667 and camera 2 shows 12 + 0.333333 =
    // 12.333333. For column 1 it is 0.5 - 0.5 = 0 and the values stay 8 and 12.
    EXPECT_EQ(s_ShotJournal, expected);

    // sRGB output off for the GUI pass, then restored.
    const std::vector<std::string> calls = device.GetCallTexts();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "IsSRGBOutputEnabled() -> true");
    EXPECT_EQ(calls.back(), "EnableSRGBOutput(true)");
    // One call per tile makes four, and the restore at the end is the fifth.
    EXPECT_EQ(device.CountCalls(kGfxOp_EnableSRGBOutput), 5);

    // Sharper mips on 2D textures with mips, then every bias restored; the
    // anisotropic limits raised and restored; the cameras put back.
    EXPECT_EQ(scene.biasJournal,
              (std::vector<std::string>{"10:-1.500000", "10:0.500000", "11:0.000000", "12:-1.000000"}));
    EXPECT_EQ(scene.anisoJournal, (std::vector<std::string>{"16/16", "1/9"}));
    // Checked on camera 2 because its rectangle is not the full screen, so a viewport left at full
    // size would be noticed.
    EXPECT_EQ(scene.cameras[1].viewport, (Rectf{0.5f, 0.25f, 0.5f, 0.5f}));
    EXPECT_EQ(scene.cameras[0].projection.Get(0, 2), 8.0f);
    // The last tile's shift is zero on both axes, so the matrix alone looks the same before and
    // after the restore. The fifth reset is what shows that it happened.
    EXPECT_EQ(scene.cameras[0].resets, 5) << "once per tile and once to restore";

    // Tile (column c, row r) is read number 1 + 2r + c; its pixel (x, y) lands
    // on (2x + c, 2y + r).
    const ShotPNG png = ReadShotPNG(path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 6u);
    ASSERT_EQ(png.height, 4u);
    for (int fileRow = 0; fileRow < 4; ++fileRow)
    {
        // File row 0 is the top of the picture, which is y = 3. For file row 0 and x = 5, column
        // and row are both 1, so the pixel must come from read 1 + 2 + 1 = 4, at x = 2, y = 1 of
        // that tile.
        const int y = 3 - fileRow;
        for (int x = 0; x < 6; ++x)
        {
            const uint8_t* pixel = &png.pixels[static_cast<size_t>(fileRow * 6 + x) * 3];
            const int column = x % 2;
            const int row = y % 2;
            EXPECT_EQ(pixel[0], 1 + 2 * row + column) << x << ", " << y;
            EXPECT_EQ(pixel[1], x / 2) << x << ", " << y;
            EXPECT_EQ(pixel[2], y / 2) << x << ", " << y;
        }
    }
}

TEST_F(Player_ScreenshotCapture, SuperSizeWithoutSceneServicesStillRendersEveryTile)
{
    ScopedGlobalGfxDevice global(device);
    RequestScreenshot(Path("plain.png").c_str(), 3);
    CaptureScreenshot();
    WaitForScreenshotWriter();
    // Factor 3 means 3 x 3 tiles, each rendered and read once although no camera can be shifted.
    EXPECT_EQ(reads, 9);
    const ShotPNG png = ReadShotPNG(Path("plain.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 9u);
    EXPECT_EQ(png.height, 6u);
}

TEST_F(Player_ScreenshotCapture, FailuresToCaptureAndToStoreAreLogged)
{
    struct Case
    {
        const char* what;
        bool withDevice;
        bool readSucceeds;
        int32_t superSize;
        const char* fileName;
        const char* message;
    };
    const Case cases[] = {
        {"no device", false, true, 0, "a.png", "Failed to capture screen shot"},
        {"read-back fails", true, false, 1, "b.png", "Failed to capture screen shot"},
        {"a tile's read-back fails", true, false, 2, "c.png", "Failed to capture screen shot"},
        {"folder missing", true, true, 0, "missing/d.png", "Failed to store screen shot"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        readSucceeds = c.readSucceeds;
        // Installed by hand instead of through the scoped helper, because one case needs a null
        // device. The previous device goes back before the checks.
        GfxDevice* previous = SetGfxDevice(c.withDevice ? &device : nullptr);
        LogCapture log;
        RequestScreenshot(Path(c.fileName).c_str(), c.superSize);
        CaptureScreenshot();
        // A store failure is logged on the writer thread, so the log is complete only after this
        // wait.
        WaitForScreenshotWriter();
        SetGfxDevice(previous);
        EXPECT_FALSE(IsScreenshotPending()) << "the request is cleared either way";
        // Compares the whole list, so a super-size capture must log once, not once per tile.
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.message}));
        EXPECT_FALSE(ExistsAtPath(Path(c.fileName).c_str()));
    }
}

TEST_F(Player_ScreenshotCapture, RequestsReplaceEachOtherAndTheScreenStepCaptures)
{
    ScopedGlobalGfxDevice global(device);
    RequestScreenshot(Path("first.png").c_str(), 0);
    RequestScreenshot(Path("second.png").c_str(), 0);
    RequestScreenshot("", 0);
    // The empty path drops second.png as well, which is why it is requested again below.
    EXPECT_FALSE(IsScreenshotPending()) << "an empty path clears the request";
    RequestScreenshot(Path("second.png").c_str(), 0);
    PlayerScreenServices screenStep;
    // Captures through the player's screen step instead of calling CaptureScreenshot directly, so
    // the link between the two is covered.
    screenStep.CaptureScreenshots();
    // Takes the place of the usual wait: the file must be whole afterwards, so a writer told to
    // quit still has to store the image it was given. TearDown's wait must then return with the
    // writer gone, and later captures need it running again.
    ShutdownScreenshotWriter();
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_FALSE(ExistsAtPath(Path("first.png").c_str()));
    EXPECT_TRUE(ReadShotPNG(Path("second.png")).ok);
}

TEST_F(Player_ScreenshotCapture, CapturesInQuickSuccessionAreEachStored)
{
    // Each capture hands its image over while the previous one may still be
    // written; every file ends up whole.
    ScopedGlobalGfxDevice global(device);
    const int kCaptures = 24;
    for (int i = 0; i < kCaptures; ++i)
    {
        RequestScreenshot(Path(("quick" + std::to_string(i) + ".png").c_str()).c_str(), i % 3);
        // No wait between captures, so hand-overs can meet a busy writer. The factor cycles
        // through 0, 1 and 2, which mixes image sizes: eight rounds of 1 + 1 + 4 reads.
        CaptureScreenshot();
    }
    WaitForScreenshotWriter();
    for (int i = 0; i < kCaptures; ++i)
    {
        const ShotPNG png = ReadShotPNG(Path(("quick" + std::to_string(i) + ".png").c_str()));
        ASSERT_TRUE(png.ok) << i;
        // Checks that each path received its own image: i = 5 has factor 2 and must be 6 wide, i =
        // 6 has factor 0 and must be 3 wide.
        EXPECT_EQ(png.width, i % 3 == 2 ? 6u : 3u) << i;
    }
}
