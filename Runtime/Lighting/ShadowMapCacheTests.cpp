// The per-camera shadow map cache with shadow maps from the temporary
// render-texture pool on the OpenGL ES device on Mesa (llvmpipe): ordered
// unique keys, the first record of a key kept, and clearing that gives each
// texture back to the pool exactly once.
#include "Runtime/Lighting/ShadowMapCache.h"

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Runs the cache against a real pool and device, because the tests check the pool's own in-use and
// free counts.
class Lighting_ShadowMapCache : public cameratest::CameraTest
{
protected:
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        m_Real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 16, 16));
        // A skip here still runs TearDown, with m_Cache and m_Previous left null and no pool
        // created.
        if (!m_Real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        m_Previous = SetGfxDevice(m_Real->device);
        m_Real->device->StartFrame();
        TempRenderTexturePool::Create();
        m_Cache = CreateShadowMapCache();
    }
    void TearDown() override
    {
        // Destroying does not return textures to the pool, so the tests clear their caches first.
        // After a skipped SetUp this receives null, which is accepted.
        DestroyShadowMapCache(m_Cache);
        // Undoes only what SetUp did after its readiness check. The pool goes while the real
        // device is still current, and the previous device is restored before m_Real is freed.
        if (m_Real != nullptr && m_Real->Ready())
        {
            TempRenderTexturePool::Destroy();
            RenderTexture::ClearSurfaceOwners();
            SetGfxDevice(m_Previous);
        }
        m_Real.reset();
        cameratest::CameraTest::TearDown();
    }

    // Builds a record whose values can be traced back to mark: matrix i holds mark + i in row 0,
    // column 3, so mark 2 gives 2, 3, 4 and 5.
    static CachedShadowMap ShadowRecord(RenderTexture* texture, float mark)
    {
        CachedShadowMap record;
        record.texture = texture;
        for (int i = 0; i < 4; ++i)
        {
            record.worldToShadow[i].SetIdentity();
            record.worldToShadow[i].Get(0, 3) = mark + static_cast<float>(i);
        }
        record.cascades.splitDistances = Vector4f(mark, 2.0f, 3.0f, 4.0f);
        record.cascades.cascadeCount = 4;
        record.cascades.shadowFade = mark;
        return record;
    }

    RenderTexture* ShadowTexture() { return Pool().GetTempBuffer(64, 64, kDepthFormat24, kRTFormatDefault); }
    static TempRenderTexturePool& Pool() { return *GetTempRenderTexturePool(); }

    std::unique_ptr<glestest::RealDeviceGLES> m_Real;
    GfxDevice* m_Previous = nullptr;
    ShadowMapCache* m_Cache = nullptr;
};
}  // namespace

TEST_F(Lighting_ShadowMapCache, LooksUpByLightKeyAndKeepsTheFirstRecordOfAKey)
{
    ShadowMapCache& cache = *m_Cache;
    EXPECT_EQ(FindCachedShadowMap(cache, 5), nullptr);
    ClearShadowMapCache(cache);
    EXPECT_EQ(GetShadowMapCacheCount(cache), 0u) << "clearing an empty cache does nothing";

    RenderTexture* first = ShadowTexture();
    RenderTexture* second = ShadowTexture();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Keys around the ones looked up, negative ones included.
    AddCachedShadowMap(cache, ShadowRecord(first, 1.0f), -40);
    AddCachedShadowMap(cache, ShadowRecord(nullptr, 2.0f), 12);
    // Repeats key 12 with a texture and another mark, so the checks below can tell which of the
    // two records was kept.
    AddCachedShadowMap(cache, ShadowRecord(second, 3.0f), 12);
    AddCachedShadowMap(cache, ShadowRecord(nullptr, 4.0f), 7);
    // Four adds but three entries, since key 12 was given twice.
    EXPECT_EQ(GetShadowMapCacheCount(cache), 3u);

    const CachedShadowMap* hit = FindCachedShadowMap(cache, 12);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->texture, nullptr) << "the first record of key 12 stays";
    // Mark 2 plus matrix index 3 is 5; the dropped record with mark 3 would give 6.
    EXPECT_EQ(hit->worldToShadow[3].Get(0, 3), 5.0f);
    EXPECT_EQ(hit->cascades.splitDistances.x, 2.0f);
    EXPECT_EQ(hit->cascades.cascadeCount, 4);
    ASSERT_NE(FindCachedShadowMap(cache, -40), nullptr);
    EXPECT_EQ(FindCachedShadowMap(cache, -40)->texture, first);
    // These are the direct neighbours of the stored keys -40, 7 and 12. Most make the search stop
    // at a larger key, while 13 runs past the end; both cases must give null.
    for (int32_t missing : {-41, -39, 6, 8, 11, 13})
        EXPECT_EQ(FindCachedShadowMap(cache, missing), nullptr) << missing;

    // The dropped copy's texture is still the caller's.
    Pool().ReleaseTempBuffer(second);
    // Returns first, the one texture still held by an entry; the entries without a texture are
    // skipped.
    ClearShadowMapCache(cache);
}

TEST_F(Lighting_ShadowMapCache, ClearingGivesEachTextureBackOnce)
{
    ShadowMapCache& cache = *m_Cache;
    RenderTexture* a = ShadowTexture();
    RenderTexture* b = ShadowTexture();
    // Keys go in as 3, 1, 2, with the record that has no texture sorting first, so clearing must
    // pass over it and still reach the other two.
    AddCachedShadowMap(cache, ShadowRecord(a, 0.0f), 3);
    AddCachedShadowMap(cache, ShadowRecord(nullptr, 0.0f), 1);
    AddCachedShadowMap(cache, ShadowRecord(b, 0.0f), 2);
    // Only a and b count as in use; the record without a texture took nothing from the pool.
    EXPECT_EQ(Pool().GetInUseCount(), 2u);
    EXPECT_EQ(Pool().GetFreeCount(), 0u);

    ClearShadowMapCache(cache);
    EXPECT_EQ(GetShadowMapCacheCount(cache), 0u);
    EXPECT_EQ(FindCachedShadowMap(cache, 3), nullptr);
    EXPECT_EQ(Pool().GetInUseCount(), 0u);
    EXPECT_EQ(Pool().GetFreeCount(), 2u);

    // The next camera render gets the same maps from the pool again.
    RenderTexture* again = ShadowTexture();
    // Which of the two free textures comes back is left open; it only has to be one of them and
    // not a new one.
    EXPECT_TRUE(again == a || again == b);
    Pool().ReleaseTempBuffer(again);
}

TEST_F(Lighting_ShadowMapCache, EachCameraOwnsAnEmptyCache)
{
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetShadowMapCacheCount(first->GetShadowMapCache()), 0u);
    // The record has no texture, so this test needs nothing from the pool and looks only at which
    // camera's cache changes.
    AddCachedShadowMap(first->GetShadowMapCache(), ShadowRecord(nullptr, 0.0f), 4);
    EXPECT_EQ(GetShadowMapCacheCount(first->GetShadowMapCache()), 1u);
    EXPECT_EQ(GetShadowMapCacheCount(second->GetShadowMapCache()), 0u);
    ClearShadowMapCache(first->GetShadowMapCache());
    EXPECT_EQ(FindCachedShadowMap(first->GetShadowMapCache(), 4), nullptr);
}
