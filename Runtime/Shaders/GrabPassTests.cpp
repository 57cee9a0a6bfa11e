#include "Runtime/Shaders/GrabPass.h"

#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Testing/ShaderProgramTestSupport.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace shadertest;

// Doubles of the upper layers' camera and render texture: grabs only pass
// them back to the services.
class Camera
{
public:
    RectInt pixelRect = RectInt(0, 0, 64, 32);
    // The target texture's size when it renders into one.
    int targetWidth = 0;
    // Read only when targetWidth is above 0; otherwise the camera counts as drawing to the screen.
    int targetHeight = 0;
    bool hdr = false;
};

class RenderTexture : public TestTexture
{
public:
    // The id is 100 plus the number, so a texture id of 101 in a check below means t1.
    RenderTexture(int number, int width, int height) : TestTexture((GfxTextureId)(100 + number), width, height)
    {
        surface = GfxRenderSurface{};
        surface.width = width;
        surface.height = height;
        name = "t" + std::to_string(number);
    }
    GfxRenderSurface surface;
    std::string name;
};

namespace
{
// Services that keep a journal of what grabs asked of the pool and the
// textures.
class GrabJournalServices : public GrabPassServices
{
public:
    // Installs itself on construction and remembers the services it replaced, so objects of this
    // class must be destroyed in reverse order of creation.
    GrabJournalServices() : m_Previous(SetGrabPassServices(this)) {}
    ~GrabJournalServices() override
    {
        // The textures are members and die with this object, so the file-level pointers to them
        // must be dropped first. Resetting makes no service calls, unlike releasing.
        ResetFrameGrabTextures();
        SetGrabPassServices(m_Previous);
    }

    Camera* GetCurrentCamera() override { return currentCamera; }
    RectInt GetCameraPixelRect(Camera* camera) override { return camera->pixelRect; }
    RectInt GetCameraRenderRect(Camera* camera) override
    {
        return camera->targetWidth > 0 ? RectInt(0, 0, camera->targetWidth, camera->targetHeight) : camera->pixelRect;
    }
    bool IsCameraHDR(Camera* camera) override { return camera->hdr; }
    RenderTexture* GetActiveRenderTexture() override { return activeTexture; }
    RenderTexture* GetTempBuffer(int width, int height, int depthBits, int format, const char* name) override
    {
        // The failed attempt is journaled too, so a test can count how often the pool was asked.
        if (poolIsEmpty)
        {
            journal.push_back("GetTempBuffer failed");
            return nullptr;
        }
        // Released textures stay in the vector, so numbers are never handed out twice and a new
        // grab always shows as a new name.
        const int number = (int)textures.size() + 1;
        // The override changes the real width while the journal keeps the requested one, which
        // lets a test give out a texture narrower than its rectangle. Holding the textures by
        // pointer keeps their addresses valid as the vector grows.
        textures.push_back(std::make_unique<RenderTexture>(number, widthOverride > 0 ? widthOverride : width, height));
        journal.push_back("GetTempBuffer(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
                          std::to_string(depthBits) + ", " + std::to_string(format) + ", " + name + ") -> t" +
                          std::to_string(number));
        return textures.back().get();
    }
    // Only journals the call. The texture stays alive, so Copies can still name the target of a
    // copy made before the release.
    void ReleaseTempBuffer(RenderTexture* texture) override { journal.push_back("Release(" + texture->name + ")"); }
    bool CreateRenderTexture(RenderTexture* texture) override
    {
        journal.push_back("Create(" + texture->name + ")");
        return true;
    }
    void CorrectVerticalTexelSize(RenderTexture* texture, bool flipped) override
    {
        journal.push_back("CorrectTexel(" + texture->name + (flipped ? ", flipped)" : ", unflipped)"));
    }
    void SetFilterMode(RenderTexture* texture, int mode) override
    {
        journal.push_back("Filter(" + texture->name + ", " + std::to_string(mode) + ")");
    }
    int GetWidth(RenderTexture* texture) override { return texture->deviceWidth; }
    int GetHeight(RenderTexture* texture) override { return texture->deviceHeight; }
    GfxRenderSurface* GetColorSurface(RenderTexture* texture) override { return &texture->surface; }
    const TexturePropertySource* GetTextureSource(RenderTexture* texture) override { return texture; }

    Camera* currentCamera = nullptr;
    RenderTexture* activeTexture = nullptr;
    bool poolIsEmpty = false;
    int widthOverride = 0;
    std::vector<std::unique_ptr<RenderTexture>> textures;
    std::vector<std::string> journal;

private:
    GrabPassServices* m_Previous;
};

// The device's copies, as "surface of tN: x, y, width, height".
std::vector<std::string> Copies(const RecordingGfxDevice& device, const GrabJournalServices& services)
{
    std::vector<std::string> copies;
    for (const RecordedGfxCall* call : device.GetCallsTo(kGfxOp_CopyScreenToRenderTexture))
    {
        // Stays "?" when the copy went to a surface that none of the pool's textures own, so a
        // wrong target shows up in the comparison.
        std::string target = "?";
        for (const auto& texture : services.textures)
        {
            // Argument 1 of the recorded call is the destination surface, matched by address;
            // arguments 2 to 5 are x, y, width and height.
            if (call->arguments[1].pointer == &texture->surface)
                target = texture->name;
        }
        copies.push_back(target + ": " + call->arguments[2].text + ", " + call->arguments[3].text + ", " +
                         call->arguments[4].text + ", " + call->arguments[5].text);
    }
    return copies;
}

// The global pass context for the scope (created when there is none).
class ScopedGlobalPassContext
{
public:
    // The flag is read before CreateGlobal runs, so it is true only if no context existed. Reading
    // it afterwards would always give false, and the context would never be destroyed.
    ScopedGlobalPassContext() : m_Created(GetGlobalShaderPassContext() == nullptr) { ShaderPassContext::CreateGlobal(); }
    ~ScopedGlobalPassContext()
    {
        if (m_Created)
            ShaderPassContext::DestroyGlobal();
    }
    ShaderPassContext& Get() { return *GetGlobalShaderPassContext(); }

private:
    bool m_Created;
};
}  // namespace

TEST(Shaders_GrabPass, TwoPassesOfOneNameShareOneTextureAndOneCopyPerFrame)
{
    ScopedProgramTestDevice scope;
    GrabJournalServices services;
    Camera camera;
    services.currentCamera = &camera;
    ShaderPassContext context(kMemShader);
    const FastPropertyName name = Name("_GrabShared");

    GrabImmediately(name, context);
    GrabImmediately(name, context);
    // Four calls for two grabs: the second finds the name in the frame's list and returns before
    // asking the pool or touching the texture.
    EXPECT_EQ(services.journal,
              (std::vector<std::string>{"GetTempBuffer(64, 32, 0, 7, GrabPass Temp) -> t1", "Create(t1)",
                                        "CorrectTexel(t1, unflipped)", "Filter(t1, 1)"}));
    EXPECT_EQ(Copies(scope.device, services), (std::vector<std::string>{"t1: 0, 0, 64, 32"}));
    EXPECT_EQ(TextureEntry(context.properties, name).textureId, 101u);
    // The scale is stored in x and y and the offset in z and w of the companion "_ST" property.
    EXPECT_EQ(StoredVector(context.properties, Name("_GrabShared_ST")), Vector4f(1, 1, 0, 0));

    // The forward loop's cache in the same frame reuses the copy, even with
    // more drawn in between.
    ScopedGlobalPassContext global;
    GrabPassTextureCache cache(kMemShader);
    ASSERT_TRUE(cache.Prepare(name, &camera));
    ASSERT_TRUE(cache.Prepare(name, &camera));
    EXPECT_EQ(cache.GetResultCount(), 1);
    // A fresh context, so the texture found in it below can only have come from Apply.
    ShaderPassContext drawContext(kMemShader);
    cache.Apply(name, drawContext);
    cache.Apply(name, drawContext);
    // Still the one copy made by GrabImmediately: Prepare found the texture already in the frame
    // and marked it as grabbed, so both Apply calls only set the property.
    EXPECT_EQ(Copies(scope.device, services).size(), 1u);
    EXPECT_EQ(TextureEntry(drawContext.properties, name).textureId, 101u);
    EXPECT_EQ(TextureEntry(global.Get().properties, name).textureId, 101u) << "Prepare publishes the texture";

    // The next frame grabs again.
    ReleaseFrameGrabTextures();
    EXPECT_EQ(services.journal.back(), "Release(t1)");
    // A new cache is needed for the new frame, because the old one would still answer with its
    // result for the released t1.
    GrabPassTextureCache nextFrame(kMemShader);
    ASSERT_TRUE(nextFrame.Prepare(name, &camera));
    nextFrame.Apply(name, drawContext);
    nextFrame.Apply(name, drawContext);
    // t2 is copied once although Apply ran twice; the first call sets the grabbed flag.
    EXPECT_EQ(Copies(scope.device, services),
              (std::vector<std::string>{"t1: 0, 0, 64, 32", "t2: 0, 0, 64, 32"}));
}

TEST(Shaders_GrabPass, EachUnnamedGrabReturnsThePreviousTextureAndGrabsAgain)
{
    ScopedProgramTestDevice scope;
    GrabJournalServices services;
    Camera camera;
    camera.hdr = true;
    services.currentCamera = &camera;
    ShaderPassContext context(kMemShader);

    GrabImmediately(FastPropertyName(), context);
    GrabImmediately(FastPropertyName(), context);
    // Release(t1) stands before the second request, showing that the old texture goes back before
    // a new one is taken. Format 9 comes from the HDR camera.
    EXPECT_EQ(services.journal,
              (std::vector<std::string>{"GetTempBuffer(64, 32, 0, 9, GrabPass Temp) -> t1", "Create(t1)",
                                        "CorrectTexel(t1, unflipped)", "Filter(t1, 1)", "Release(t1)",
                                        "GetTempBuffer(64, 32, 0, 9, GrabPass Temp) -> t2", "Create(t2)",
                                        "CorrectTexel(t2, unflipped)", "Filter(t2, 1)"}));
    EXPECT_EQ(Copies(scope.device, services), (std::vector<std::string>{"t1: 0, 0, 64, 32", "t2: 0, 0, 64, 32"}));
    EXPECT_EQ(TextureEntry(context.properties, GetDefaultGrabTextureName()).textureId, 102u);
    EXPECT_STREQ(GetDefaultGrabTextureName().GetName(), "_GrabTexture");

    // Through the cache: prepared once, copied at every pass.
    ScopedGlobalPassContext global;
    GrabPassTextureCache cache(kMemShader);
    // Takes t3 and returns t2 to the pool, but copies nothing yet.
    ASSERT_TRUE(cache.Prepare(FastPropertyName(), &camera));
    cache.Apply(FastPropertyName(), context);
    cache.Apply(FastPropertyName(), context);
    // Two immediate grabs plus one copy for each Apply; an unnamed result is copied again even
    // when its grabbed flag is set.
    EXPECT_EQ(Copies(scope.device, services).size(), 4u);

    // Drops the Release(t2) that Prepare caused, leaving only what the end of the frame releases.
    services.journal.clear();
    ReleaseFrameGrabTextures();
    EXPECT_EQ(services.journal, (std::vector<std::string>{"Release(t3)"}));
}

TEST(Shaders_GrabPass, TheGrabRectangleIsTheActiveTextureOrTheCameraViewportClippedToTheTexture)
{
    ScopedProgramTestDevice scope;
    GrabJournalServices services;
    Camera camera;
    services.currentCamera = &camera;
    ShaderPassContext context(kMemShader);

    // Rendering into a texture: its whole size from (0, 0).
    RenderTexture target(99, 128, 64);
    services.activeTexture = &target;
    camera.pixelRect = RectInt(10, 10, 50, 50);
    GrabImmediately(Name("_GrabTarget"), context);
    // 128 by 64 is the active texture's size; the 50 by 50 viewport set above plays no part.
    EXPECT_EQ(services.journal[0], "GetTempBuffer(128, 64, 0, 7, GrabPass Temp) -> t1");
    EXPECT_EQ(Copies(scope.device, services), (std::vector<std::string>{"t1: 0, 0, 128, 64"}));

    // A viewport starting left of the target, into an 80-wide texture.
    services.activeTexture = nullptr;
    services.widthOverride = 80;
    camera.pixelRect = RectInt(-10, 5, 100, 20);
    GrabImmediately(Name("_GrabViewport"), context);
    // x -10 takes the width from 100 to 90 and becomes 0, then the 80-wide texture limits the
    // width to 80. The y of 5 is kept.
    EXPECT_EQ(Copies(scope.device, services).back(), "t2: 0, 5, 80, 20");

    ScopedGlobalPassContext global;
    GrabPassTextureCache cache(kMemShader);
    // The cache takes its copy rectangle from GetCameraRenderRect instead. With no target width
    // set, that is the same viewport, so the result matches the immediate grab.
    ASSERT_TRUE(cache.Prepare(Name("_GrabPrepared"), &camera));
    cache.Apply(Name("_GrabPrepared"), context);
    EXPECT_EQ(Copies(scope.device, services).back(), "t3: 0, 5, 80, 20");

    struct Case
    {
        RectInt rect;
        int width, height;
        RectInt expected;
    };
    // In turn: a negative x, a negative y that shortens the height from 20 to 15, a rectangle
    // larger than the texture, and one wholly outside whose size of -30 ends as 0.
    const Case cases[] = {
        {RectInt(-10, 0, 100, 20), 80, 40, RectInt(0, 0, 80, 20)},
        {RectInt(3, -5, 10, 20), 80, 40, RectInt(3, 0, 10, 15)},
        {RectInt(0, 0, 200, 300), 64, 32, RectInt(0, 0, 64, 32)},
        {RectInt(-50, -50, 20, 20), 64, 32, RectInt(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipGrabRect(c.rect, c.width, c.height), c.expected) << c.rect.x << ", " << c.rect.y;
}

TEST(Shaders_GrabPass, WithoutCameraTextureOrServicesNothingIsGrabbed)
{
    ScopedProgramTestDevice scope;
    ShaderPassContext context(kMemShader);
    Camera camera;
    ScopedGlobalPassContext global;
    {
        // Runs in its own scope before the journal services exist, since creating them would
        // install them.
        GrabPassTextureCache cache(kMemShader);
        EXPECT_FALSE(cache.Prepare(Name("_GrabNone"), &camera)) << "no services installed";
    }
    GrabJournalServices services;
    GrabImmediately(Name("_GrabNone"), context);
    EXPECT_TRUE(services.journal.empty()) << "no current camera";

    services.currentCamera = &camera;
    services.poolIsEmpty = true;
    GrabImmediately(Name("_GrabNone"), context);
    // The camera is passed to Prepare directly, so this route depends on the pool and not on the
    // current camera.
    GrabPassTextureCache cache(kMemShader);
    EXPECT_FALSE(cache.Prepare(Name("_GrabNone"), &camera));
    cache.Apply(Name("_GrabNone"), context);
    // One failure from each route. The second shows that the first left nothing behind under the
    // name, as a stored entry would have been reused without asking the pool.
    EXPECT_EQ(services.journal, (std::vector<std::string>{"GetTempBuffer failed", "GetTempBuffer failed"}));
    EXPECT_FALSE(context.properties.HasProperty(Name("_GrabNone")));
    EXPECT_EQ(scope.device.CountCalls(kGfxOp_CopyScreenToRenderTexture), 0);
}

TEST(Shaders_GrabPass, ReleasingTheFrameReturnsEveryTextureOnce)
{
    ScopedProgramTestDevice scope;
    GrabJournalServices services;
    Camera camera;
    services.currentCamera = &camera;
    ShaderPassContext context(kMemShader);
    GrabImmediately(Name("_GrabOne"), context);
    GrabImmediately(FastPropertyName(), context);
    GrabImmediately(Name("_GrabTwo"), context);
    services.journal.clear();
    ReleaseFrameGrabTextures();
    // The unnamed texture, t2, is released first, then the named ones in the order they were
    // grabbed, whatever the order between the two kinds.
    EXPECT_EQ(services.journal, (std::vector<std::string>{"Release(t2)", "Release(t1)", "Release(t3)"}));
    services.journal.clear();
    // The first release cleared the frame's list, so a second call finds nothing to return.
    ReleaseFrameGrabTextures();
    EXPECT_TRUE(services.journal.empty());
}
