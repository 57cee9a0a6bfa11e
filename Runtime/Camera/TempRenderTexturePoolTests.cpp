// The temporary render-texture pool over simulated frames, with real render
// textures on the OpenGL ES device on Mesa (llvmpipe): a frame is one
// PurgeUnused with the per-frame age followed by the frame's requests and
// releases. Sizes taken from the camera come from a current camera on a
// 1280 x 720 screen.
#include "Runtime/Camera/TempRenderTexturePool.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
// LogCapture counts messages by this text, so its wording, grammar included, has to agree with
// what ReleaseTempBuffer logs.
const char* const kNotPooledMessage = "Attempting to release RenderTexture that were not gotten as a temp buffer";

// Puts a real OpenGL ES device and a pool of its own on top of CameraTest's registry, screen and
// camera manager. Each test gets a fresh pool, which is why texture numbers and counters can be
// checked from the start.
class Camera_TempRenderTexturePool : public cameratest::CameraTest
{
protected:
    // The order matters: the base makes m_Screen and the class registry, and the device must be
    // the global one before a test asks the pool for textures with GPU surfaces.
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        // Replaces the base fixture's 640 x 480 before a camera is made; the camera-sized
        // expectations are computed from 1280 x 720.
        m_Screen->width = 1280;
        m_Screen->height = 720;
        m_Real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 16, 16));
        // The skip returns from SetUp here, with the global device untouched and m_Pool null.
        // GoogleTest still runs TearDown, which has to cope with that state.
        if (!m_Real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        m_Previous = SetGfxDevice(m_Real->device);
        m_Real->device->StartFrame();
        m_Pool.reset(new TempRenderTexturePool());
    }
    // Undoes SetUp in reverse: the pool goes while its device is still the global one, the device
    // goes once it is no longer global, and the class registry goes last.
    void TearDown() override
    {
        // The pool's destructor destroys textures still in use as well, so tests need not release
        // what they took. After a skipped set-up this does nothing.
        m_Pool.reset();
        RenderTexture::ClearSurfaceOwners();
        // After a skip the device was never exchanged and m_Previous is still null; restoring it
        // then would replace the global device with null.
        if (m_Real != nullptr && m_Real->Ready())
            SetGfxDevice(m_Previous);
        m_Real.reset();
        cameratest::CameraTest::TearDown();
    }

    // A camera covering the screen, made the manager's current one.
    Camera* MakeCurrentCamera()
    {
        Camera* camera = MakeCamera("Main");
        // GetTempBuffer asks the manager for its current camera. No render loop runs in these
        // tests, so it is set by hand.
        GetCameraManager().SetCurrentCamera(camera);
        return camera;
    }

    // One frame's start as the player loop runs it.
    void NextFrame() { m_Pool->PurgeUnused(TempRenderTexturePool::kFrameMaxAge); }

    // Looks the object up by ID because a pointer to a destroyed texture must not be used. Tests
    // therefore read the ID before any step that may destroy the texture.
    static bool Alive(InstanceID id) { return Object::IDToPointer(id) != nullptr; }

    GfxDeviceGLES& Device() { return *m_Real->device; }
    TempRenderTexturePool& Pool() { return *m_Pool; }

    // Declared before m_Pool, so member destruction too would end the pool before the device.
    std::unique_ptr<glestest::RealDeviceGLES> m_Real;
    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<TempRenderTexturePool> m_Pool;
};
}  // namespace

TEST_F(Camera_TempRenderTexturePool, DefaultFormatsAreTheDevicesAndNewTexturesAreCreatedAndNamed)
{
    RenderTexture* hdr = Pool().GetTempBuffer(64, 32, kDepthFormatNone, kRTFormatDefaultHDR);
    RenderTexture* ldr = Pool().GetTempBuffer(64, 32, kDepthFormat24, kRTFormatDefault);
    ASSERT_NE(hdr, nullptr);
    ASSERT_NE(ldr, nullptr);
    EXPECT_EQ(hdr->GetColorFormat(), Device().GetDefaultHDRRenderTextureFormat());
    EXPECT_EQ(ldr->GetColorFormat(), Device().PickDefaultRenderTextureFormat());
    // Numbers follow the order of creation, starting at 1 for each pool, so swapping the two
    // requests above would swap the names.
    EXPECT_STREQ(hdr->GetName(), "TempBuffer 1 64x32");
    EXPECT_STREQ(ldr->GetName(), "TempBuffer 2 64x32");
    EXPECT_EQ(hdr->GetHideFlags(), 61u);
    EXPECT_TRUE(hdr->IsCreated());
    EXPECT_EQ(hdr->GetDepthFormat(), kDepthFormatNone);
    EXPECT_EQ(ldr->GetDepthFormat(), kDepthFormat24);
    EXPECT_EQ(hdr->GetColorSurface()->width, 64);
    EXPECT_EQ(hdr->GetColorSurface()->height, 32);
    // Both textures count, as neither has been given back.
    EXPECT_EQ(Pool().GetInUseCount(), 2u);

    // The caller creates the surfaces itself; the extra depth option is kept
    // in the texture.
    RenderTexture* later =
        Pool().GetTempBuffer(16, 16, kDepthFormat16, kRTFormatARGB32, kTempBufferDontCreate | kTempBufferExtraDepthFlag);
    ASSERT_NE(later, nullptr);
    // This holds for a new texture only; a reused one keeps the surfaces it had, even with the
    // same flag.
    EXPECT_FALSE(later->IsCreated());
    EXPECT_TRUE(later->GetDepthSurfaceExtraFlag());
    EXPECT_EQ(later->GetDepthFormat(), kDepthFormat16);
}

TEST_F(Camera_TempRenderTexturePool, SizesBelowOneComeFromTheCurrentCamera)
{
    // Must come before MakeCurrentCamera: the fixture has a camera manager but no camera yet, so
    // there is no size to take.
    EXPECT_EQ(Pool().GetTempBuffer(0, 0, kDepthFormatNone, kRTFormatARGB32), nullptr) << "no current camera";
    EXPECT_EQ(Pool().GetInUseCount(), 0u);
    MakeCurrentCamera();

    // One value below 1 is enough to replace both. For {-3, 5} the width is 1280 / 3 = 426, the
    // fraction dropped, and the 5 gives way to the full 720. For {-1, -4} the result is 1280 / 1
    // by 720 / 4 = 180.
    const struct
    {
        int width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {0, 0, 1280, 720},   {-2, -2, 640, 360}, {100, 0, 1280, 720},
        {0, 100, 1280, 720}, {-3, 5, 426, 720},  {-1, -4, 1280, 180},
    };
    for (const auto& c : cases)
    {
        // Nothing is given back in the loop, so the three rows that end at 1280 x 720 each get a
        // texture of their own.
        RenderTexture* texture = Pool().GetTempBuffer(c.width, c.height, kDepthFormatNone, kRTFormatARGB32);
        ASSERT_NE(texture, nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(texture->GetWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(texture->GetHeight(), c.expectedHeight) << c.width << " x " << c.height;
        const std::string size = std::to_string(c.expectedWidth) + "x" + std::to_string(c.expectedHeight);
        const std::string name = texture->GetName();
        // Only the end of the name is compared, since the number rises with each row. The name
        // carries the resolved size, such as 640x360 for the request -2 x -2.
        EXPECT_EQ(name.substr(name.size() - size.size()), size);
    }
}

TEST_F(Camera_TempRenderTexturePool, InvalidRequestsGiveNullWithoutAMessage)
{
    // With a current camera present, the refusal of the 0 x 0 cube below cannot come from a
    // missing camera.
    MakeCurrentCamera();
    LogCapture log;
    for (int samples : {0, 3, 16})
        EXPECT_EQ(Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32, 0, 0, 0, samples), nullptr)
            << samples;
    // Both sides are powers of two, so only the unequal sides can cause the refusal.
    EXPECT_EQ(Pool().GetTempBuffer(256, 128, kDepthFormatNone, kRTFormatARGB32, kTempBufferCube), nullptr);
    // Square, but 96 lies between the powers 64 and 128.
    EXPECT_EQ(Pool().GetTempBuffer(96, 96, kDepthFormatNone, kRTFormatARGB32, kTempBufferCube), nullptr);
    EXPECT_EQ(Pool().GetTempBuffer(0, 0, kDepthFormatNone, kRTFormatARGB32, kTempBufferCube), nullptr)
        << "a cube never takes the camera's size";
    EXPECT_TRUE(log.Messages().empty());
    // Refused requests use up no number, which is why the cube below is still "TempBuffer 1".
    EXPECT_EQ(Pool().GetCreatedCount(), 0u);

    // (llvmpipe's detection reports no cube render targets: the surfaces are
    // not made here.)
    RenderTexture* cube =
        Pool().GetTempBuffer(256, 256, kDepthFormatNone, kRTFormatARGB32, kTempBufferCube | kTempBufferDontCreate);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    EXPECT_STREQ(cube->GetName(), "TempBuffer 1 256x256");
    RenderTexture* twoSamples = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32, 0, 0, 0, 2);
    ASSERT_NE(twoSamples, nullptr);
    EXPECT_EQ(twoSamples->GetAntiAliasing(), 2);
}

TEST_F(Camera_TempRenderTexturePool, EqualRequestsShareOnlyWhatWasGivenBack)
{
    NextFrame();
    RenderTexture* a = Pool().GetTempBuffer(32, 32, kDepthFormat24, kRTFormatARGB32);
    RenderTexture* b = Pool().GetTempBuffer(32, 32, kDepthFormat24, kRTFormatARGB32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "both are in use";
    Pool().ReleaseTempBuffer(a);
    EXPECT_EQ(Pool().GetFreeCount(), 1u);
    // The match takes the record off the free list and back into use, so the free count falls to 0
    // while the created count stays at 2.
    EXPECT_EQ(Pool().GetTempBuffer(32, 32, kDepthFormat24, kRTFormatARGB32), a);
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
    EXPECT_EQ(Pool().GetCreatedCount(), 2u);

    // Any differing value makes a new texture; the free ones stay free.
    Pool().ReleaseTempBuffer(a);
    // Released after a, so b stands behind it in the free list; the last check of this test
    // depends on this order.
    Pool().ReleaseTempBuffer(b);
    // Each row differs from the 32 x 32, 24-bit depth, ARGB32 request in one key value. The cube
    // row also carries kTempBufferDontCreate, but that flag is not part of the key.
    const struct
    {
        int width, height, depth, format;
        uint32_t flags;
        int samples;
    } others[] = {
        {32, 16, kDepthFormat24, kRTFormatARGB32, 0, 1},
        {32, 32, kDepthFormat16, kRTFormatARGB32, 0, 1},
        {32, 32, kDepthFormat24, kRTFormatRHalf, 0, 1},
        {32, 32, kDepthFormat24, kRTFormatARGB32, kTempBufferCube | kTempBufferDontCreate, 1},
        {32, 32, kDepthFormat24, kRTFormatARGB32, kTempBufferExtraDepthFlag, 1},
        {32, 32, kDepthFormat24, kRTFormatARGB32, 0, 2},
    };
    for (const auto& o : others)
    {
        RenderTexture* texture = Pool().GetTempBuffer(o.width, o.height, o.depth, o.format, o.flags, 0, 0, o.samples);
        ASSERT_NE(texture, nullptr);
        EXPECT_NE(texture, a);
        EXPECT_NE(texture, b);
    }
    // Six requests without a match have left both a and b on the free list.
    EXPECT_EQ(Pool().GetFreeCount(), 2u);
    // The longest-unused of the two equal textures is found first.
    EXPECT_EQ(Pool().GetTempBuffer(32, 32, kDepthFormat24, kRTFormatARGB32), a);
}

TEST_F(Camera_TempRenderTexturePool, TheSRGBDecisionIsPartOfTheKey)
{
    // The default read/write mode gives sRGB only while the active colour space is linear, so the
    // test needs this set before its first request.
    shadertest::ScopedColorSpace linear(1);
    RenderTexture* srgb = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32, 0, kTempBufferReadWriteDefault);
    ASSERT_NE(srgb, nullptr);
    EXPECT_TRUE(srgb->GetSRGBReadWrite());
    // It has to be free before the next request; while in use it could not be handed out anyway,
    // and a different pointer would prove nothing about the key.
    Pool().ReleaseTempBuffer(srgb);

    RenderTexture* plain = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32, 0, kTempBufferReadWriteLinear);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, srgb);
    EXPECT_FALSE(plain->GetSRGBReadWrite());

    // The HDR format is never sRGB, whatever the mode.
    RenderTexture* hdr = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatDefaultHDR, 0, kTempBufferReadWriteDefault);
    ASSERT_NE(hdr, nullptr);
    EXPECT_FALSE(hdr->GetSRGBReadWrite());
    // The two requests in between did not match, so srgb is still free and an equal request finds
    // it.
    EXPECT_EQ(Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32, 0, kTempBufferReadWriteDefault), srgb);
}

TEST_F(Camera_TempRenderTexturePool, AReusedTextureComesBackWithDefaultSampling)
{
    RenderTexture* texture = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32);
    ASSERT_NE(texture, nullptr);
    // This and the next three settings are moved away from the values a reused texture gets, so
    // the checks below can tell a reset from an untouched texture.
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetAnisoLevel(4);
    texture->SetWrapMode(kTexWrapRepeat);
    texture->GetSettings().m_MipBias = 1.5f;
    const bool needsFlip = !GetGraphicsCapabilities().renderTexturesNeedNoFlip;
    // Puts the texel size in the state of a texture that is not a render target, which leaves
    // GetTempBuffer something to correct.
    RenderTexture::CorrectVerticalTexelSize(texture, false);
    Pool().ReleaseTempBuffer(texture);

    ASSERT_EQ(Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32, kTempBufferDontCreate), texture);
    const GLTextureSettings& settings = texture->GetSettings();
    EXPECT_EQ(settings.m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(settings.m_Aniso, 0);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, kTexWrapClamp);
    if (needsFlip)
        EXPECT_GT(texture->GetTexelSizeY(), 0.0f) << "corrected as a render target";
    // The hint is pending after a reuse with kTempBufferDontCreate; the second round below shows
    // that a reuse without the flag clears it.
    EXPECT_TRUE(texture->GetUsageHintPending());
    EXPECT_TRUE(texture->IsCreated()) << "a reused texture keeps its surfaces";

    Pool().ReleaseTempBuffer(texture);
    ASSERT_EQ(Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32), texture);
    EXPECT_FALSE(texture->GetUsageHintPending());
}

TEST_F(Camera_TempRenderTexturePool, GivingBackWhatThePoolDoesNotHoldLogsAndChangesNothing)
{
    RenderTexture* texture = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32);
    ASSERT_NE(texture, nullptr);
    // Made and registered outside the pool, so it has a valid instance ID but no record there.
    RenderTexture* stranger = QUARN_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(stranger);

    LogCapture log;
    // Null goes first, while the log is still empty, so that silence can be checked on its own.
    Pool().ReleaseTempBuffer(nullptr);
    EXPECT_TRUE(log.Messages().empty());
    // This release is valid. The two repeats and the stranger account for the three messages.
    Pool().ReleaseTempBuffer(texture);
    Pool().ReleaseTempBuffer(texture);
    Pool().ReleaseTempBuffer(texture);
    Pool().ReleaseTempBuffer(stranger);
    EXPECT_EQ(log.Count(kNotPooledMessage), 3);
    EXPECT_EQ(log.Types()[0], LogType_Error);
    // The repeats added no second record; with one, the same texture could be handed out to two
    // callers.
    EXPECT_EQ(Pool().GetFreeCount(), 1u);
    EXPECT_EQ(Pool().GetInUseCount(), 0u);
    EXPECT_EQ(Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32), texture);
    // The request before took the only free texture, so this one would have to return the stranger
    // if it had entered the pool.
    EXPECT_NE(Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32), stranger)
        << "the stranger never enters the pool";
    // The pool does not own it, so the test must destroy it.
    DeleteObject(stranger);
}

TEST_F(Camera_TempRenderTexturePool, AFreeTextureDiesAtTheSixteenthPurgeAfterItsRelease)
{
    NextFrame();
    RenderTexture* kept = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32);
    RenderTexture* freed = Pool().GetTempBuffer(16, 16, kDepthFormatNone, kRTFormatARGB32);
    const InstanceID freedID = freed->GetInstanceID();
    Pool().ReleaseTempBuffer(freed);
    // A purge raises the tick before it compares, so at purge n after the release the age is n. At
    // 15 the test 15 > 15 fails and the texture stays; the purge after the loop makes it 16.
    for (int frame = 1; frame <= 15; ++frame)
    {
        NextFrame();
        ASSERT_TRUE(Alive(freedID)) << "purge " << frame;
    }
    NextFrame();
    EXPECT_FALSE(Alive(freedID));
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
    EXPECT_TRUE(Alive(kept->GetInstanceID())) << "a texture in use is never purged";

    // Taking a texture again starts its age anew.
    Pool().ReleaseTempBuffer(kept);
    for (int frame = 0; frame < 10; ++frame)
        NextFrame();
    // Taken at age 10 and released again, the texture is 25 purges past its first release after
    // the next loop, but its age is only 15.
    ASSERT_EQ(Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32), kept);
    Pool().ReleaseTempBuffer(kept);
    for (int frame = 0; frame < 15; ++frame)
        NextFrame();
    EXPECT_TRUE(Alive(kept->GetInstanceID()));

    // Age 0 (a scene was loaded) destroys every free texture at once.
    RenderTexture* inUse = Pool().GetTempBuffer(8, 8, kDepthFormatNone, kRTFormatARGB32);
    // Asked for while the first 8 x 8 texture is still in use, so this is a second texture and not
    // the same one.
    RenderTexture* justFreed = Pool().GetTempBuffer(8, 8, kDepthFormatNone, kRTFormatARGB32);
    const InstanceID justFreedID = justFreed->GetInstanceID();
    const InstanceID keptID = kept->GetInstanceID();
    Pool().ReleaseTempBuffer(justFreed);
    // The tick rises first, so even a texture released just before has age 1, which is above 0.
    Pool().PurgeUnused(TempRenderTexturePool::kSceneLoadMaxAge);
    EXPECT_FALSE(Alive(keptID));
    EXPECT_FALSE(Alive(justFreedID));
    EXPECT_TRUE(Alive(inUse->GetInstanceID()));
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
    EXPECT_EQ(Pool().GetInUseCount(), 1u);
}

TEST_F(Camera_TempRenderTexturePool, ATextureDestroyedElsewhereNeverMatchesAndItsRecordIsPurged)
{
    RenderTexture* texture = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32);
    Pool().ReleaseTempBuffer(texture);
    // Destroys the texture behind the pool's back; its record stays on the free list with an ID
    // that no longer finds an object.
    DeleteObject(texture);
    RenderTexture* fresh = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32);
    ASSERT_NE(fresh, nullptr);
    // The created count is checked rather than the pointers, because a new texture may be given
    // the address of the deleted one.
    EXPECT_EQ(Pool().GetCreatedCount(), 2u);
    EXPECT_EQ(Pool().GetFreeCount(), 1u) << "the dead record waits for a purge";
    Pool().PurgeUnused(TempRenderTexturePool::kSceneLoadMaxAge);
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
    EXPECT_TRUE(Alive(fresh->GetInstanceID()));
}

TEST_F(Camera_TempRenderTexturePool, DestroyAllEndsEveryTextureAndTheGlobalPoolLivesBetweenCreateAndDestroy)
{
    RenderTexture* inUse = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32);
    RenderTexture* free = Pool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32);
    const InstanceID ids[2] = {inUse->GetInstanceID(), free->GetInstanceID()};
    Pool().ReleaseTempBuffer(free);
    // One texture is in use and one is free here, so both kinds of record are covered.
    Pool().DestroyAll();
    EXPECT_FALSE(Alive(ids[0]));
    EXPECT_FALSE(Alive(ids[1]));
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
    EXPECT_EQ(Pool().GetInUseCount(), 0u);

    // The fixture's pool was constructed directly, and only Create sets the global pointer.
    ASSERT_EQ(GetTempRenderTexturePool(), nullptr);
    TempRenderTexturePool::Create();
    TempRenderTexturePool* global = GetTempRenderTexturePool();
    ASSERT_NE(global, nullptr);
    // A second Create must keep the existing pool; a replacement would leave holders of the first
    // pointer with a stale one.
    TempRenderTexturePool::Create();
    EXPECT_EQ(GetTempRenderTexturePool(), global);
    // Left in use on purpose: Destroy has to end textures that were never given back. The ID is
    // kept because global and its textures are gone afterwards.
    const InstanceID pooled = global->GetTempBuffer(8, 8, kDepthFormatNone, kRTFormatARGB32)->GetInstanceID();
    TempRenderTexturePool::Destroy();
    EXPECT_EQ(GetTempRenderTexturePool(), nullptr);
    EXPECT_FALSE(Alive(pooled)) << "the pool's textures go with it";
    TempRenderTexturePool::Destroy();
}
