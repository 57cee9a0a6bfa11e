/*
 * Runs real camera culling over small lit scenes and compares what it delivers with the standalone
 * light functions given the same inputs. The fixture adds the Light class and its list to the
 * culling fixture and starts with no light service, so each test that wants lights installs the
 * service itself. MakeLitScene builds the scene, CameraInputs derives the expected inputs without
 * the code under test, and ExpectSameLights compares the outcomes. Reference counts on the shared
 * light records show whether results and copies give back what they hold.
 */
#include "Runtime/Lighting/Lights/LightCameraCulling.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Culling/CameraCulling.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Camera culling with lights: the culling fixture (cameras, component
// renderers, the renderer scene, real job threads) with the Light class,
// its light list, and the lights' culling installed while a test wants it.
class Lights_CameraCulling : public cullingtest::CullingTest
{
protected:
    void RegisterMoreClasses() override
    {
        cullingtest::CullingTest::RegisterMoreClasses();
        Light::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Cubemap::RegisterClass();
    }

    // Initializing the light class also creates the global light list that the tests read through
    // GetLightList.
    void InitializeMoreClasses() override
    {
        cullingtest::CullingTest::InitializeMoreClasses();
        Light::InitializeClass();
    }

    void SetUp() override
    {
        // The installed service is saved and cleared before the base set-up, so nothing from
        // outside the test can supply lights.
        m_Previous = GetLightCullingServices();
        SetLightCullingServices(nullptr);
        cullingtest::CullingTest::SetUp();
    }

    void TearDown() override
    {
        // The order mirrors the set-up: the service goes first, the base fixture is torn down
        // while the light class is still initialized, and the saved service returns last.
        // Uninstalling does nothing in tests that never installed it.
        UninstallLightCameraCulling();
        cullingtest::CullingTest::TearDown();
        Light::CleanupClass();
        SetLightCullingServices(m_Previous);
    }

    Light* MakeSceneLight(int32_t type, const Vector3f& position, float range = 10.0f, int32_t shadows = 0,
                          float intensity = 1.0f)
    {
        GameObject* go = Make<GameObject>();
        go->SetName("Light");
        Transform* transform = Make<Transform>();
        Light* light = Make<Light>();
        go->AddComponentInternal(transform);
        go->AddComponentInternal(light);
        transform->SetPosition(position);
        light->Reset();
        // The fields are written straight into the record, past the setters, so UpdateAfterChange
        // has to follow to bring the light in line with them. Activation comes last, so the light
        // is switched on with its final values.
        SharedLightData& data = light->GetWritableLightData();
        data.m_Type = type;
        data.m_Range = range;
        data.m_Shadows.m_Type = shadows;
        data.m_Intensity = intensity;
        light->UpdateAfterChange();
        go->SetActive(true);
        return light;
    }

    // Two directional lights (the dimmer one with shadows), a spot light
    // and 50 point lights around and behind the camera, 24 renderers ahead
    // and one behind; the camera at the origin looking along +z.
    Camera* MakeLitScene()
    {
        Camera* camera = MakeCamera("Cam");
        // The sun is the dimmer directional light, 0.5 against 2.0, but the one with shadows. That
        // lets a test tell whether shadows or brightness decide the main light.
        m_Sun = MakeSceneLight(kLightDirectional, Vector3f(0, 10, 0), 10.0f, 1, 0.5f);
        MakeSceneLight(kLightDirectional, Vector3f(0, 10, 0), 10.0f, 0, 2.0f);
        MakeSceneLight(kLightSpot, Vector3f(0, 2, 5), 10.0f);
        // Ten columns from x = -27 to 27 and five rows at z = -16, -7, 2, 11 and 20, so the first
        // 20 lights sit behind the camera. Ranges run from 3 to 6 and heights from 0 to 2, which
        // gives a mix of visible, off-screen and dropped lights.
        for (int i = 0; i < 50; ++i)
        {
            const float x = static_cast<float>((i % 10) * 6 - 27);
            const float z = static_cast<float>((i / 10) * 9 - 16);
            MakeSceneLight(kLightPoint, Vector3f(x, static_cast<float>(i % 3), z), 3.0f + static_cast<float>(i % 4));
        }
        // Six columns from x = -3.75 to 3.75 and four rows at z = 8, 12, 16 and 20, all in front
        // of the camera.
        for (int i = 0; i < 24; ++i)
        {
            const float x = static_cast<float>(i % 6) * 1.5f - 3.75f;
            const float z = static_cast<float>((i / 6) * 4 + 8);
            MakeSceneRenderer("R", Vector3f(x, 0.0f, z));
        }
        MakeSceneRenderer("Behind", Vector3f(0, 0, -10));
        return camera;
    }

    // The inputs a camera at the origin looking along +z gives light
    // culling, from the camera itself and the planes its culling made.
    static void CameraInputs(Camera& camera, const CameraCullingResults& results, LightCullingCameraInputs& out)
    {
        // Filled by hand instead of with FillLightCullingCameraInputs, so that a mistake there
        // cannot cancel out in the comparison. Only the culling planes, the shadow distance and
        // the shadow planes are taken from the culling results.
        out.cullingPlanes = results.cullingParameters.cullingPlanes;
        out.cullingPlaneCount = results.cullingParameters.cullingPlaneCount;
        out.position = camera.GetPosition();
        // Fixed, so this helper fits only an unrotated camera.
        out.forward = Vector3f(0.0f, 0.0f, 1.0f);
        out.rectNearDistance = camera.GetNear();
        out.nearClip = camera.GetNear();
        out.farClip = camera.GetFar();
        out.shadowDistance = results.cameraRenderData->shadowDistance;
        out.cullingMask = camera.GetCullingMask();
        out.stereo = false;
        out.viewProjection[0] = out.viewProjection[1] = camera.GetWorldToClipMatrix();
        out.shadowRange.hasSphere = false;
        for (int i = 0; i < 6; ++i)
            out.shadowRange.shadowPlanes[i] = results.cameraRenderData->shadowPlanes[i];
    }

    // Floats are compared exactly, because both sides come from the same calculation on the same
    // inputs. A failed ASSERT leaves only this helper, not the calling test; here it keeps the
    // loops from indexing past the shorter list.
    static void ExpectSameLights(const ActiveLights& actual, const ActiveLights& expected)
    {
        EXPECT_EQ(actual.hasMainLight, expected.hasMainLight);
        EXPECT_EQ(actual.directionalCount, expected.directionalCount);
        EXPECT_EQ(actual.visibleSpotCount, expected.visibleSpotCount);
        EXPECT_EQ(actual.visiblePointCount, expected.visiblePointCount);
        EXPECT_EQ(actual.offscreenSpotCount, expected.offscreenSpotCount);
        EXPECT_EQ(actual.offscreenPointCount, expected.offscreenPointCount);
        EXPECT_EQ(actual.anyDirectionalShadows, expected.anyDirectionalShadows);
        ASSERT_EQ(actual.lights.size(), expected.lights.size());
        for (size_t i = 0; i < actual.lights.size(); ++i)
        {
            const ActiveLight& a = actual.lights[i];
            const ActiveLight& e = expected.lights[i];
            SCOPED_TRACE(i);
            // Compares pointers: both sides must refer to the same shared record, not to records
            // with equal values.
            EXPECT_EQ(a.lightData, e.lightData);
            EXPECT_EQ(a.lightType, e.lightType);
            EXPECT_EQ(a.isVisible, e.isVisible);
            EXPECT_EQ(a.castsShadows, e.castsShadows);
            EXPECT_EQ(a.excluded, e.excluded);
            EXPECT_EQ(a.intersectsNear, e.intersectsNear);
            EXPECT_EQ(a.intersectsFar, e.intersectsFar);
            EXPECT_EQ(a.lightIndex, e.lightIndex);
            EXPECT_EQ(a.fade, e.fade);
            EXPECT_EQ(a.importance, e.importance);
            EXPECT_EQ(a.bounds.m_Center, e.bounds.m_Center);
            EXPECT_EQ(a.bounds.m_Extent, e.bounds.m_Extent);
            // Only the first eye's rectangle is compared, since the cameras here are not stereo.
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(a.screenRect[0][k], e.screenRect[0][k]);
        }
        ASSERT_EQ(actual.localLightSpheres.size(), expected.localLightSpheres.size());
        for (size_t i = 0; i < actual.localLightSpheres.size(); ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(actual.localLightSpheres[i][k], expected.localLightSpheres[i][k]);
    }

    // Set by MakeLitScene; null in tests that do not build that scene.
    Light* m_Sun = nullptr;

private:
    LightCullingServices* m_Previous = nullptr;
};

TEST_F(Lights_CameraCulling, ACulledCameraGetsTheActiveLightsAndPerObjectListsOfTheStandaloneFunctions)
{
    InstallLightCameraCulling();
    ASSERT_NE(GetLightList(), nullptr) << "the light class made the list";
    Camera* camera = MakeLitScene();
    // Two directional lights, one spot light and 50 point lights.
    ASSERT_EQ(GetLightList()->Count(), 53u);
    SharedLightData* sun = m_Sun->GetSharedLightData();
    // Taken before any culling, as the baseline for the two reference checks below.
    const int sunReferences = sun->GetRefCount();
    {
        // The inner scope ends the life of the results, the scene and the expected lights before
        // the final reference check.
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        ASSERT_TRUE(results.culled);
        ASSERT_NE(results.activeLights, nullptr);
        ASSERT_NE(results.cameraRenderData, nullptr);

        LightCullingCameraInputs inputs;
        CameraInputs(*camera, results, inputs);
        ActiveLights expected;
        CullLights(*GetLightList(), inputs, JobFence(), expected, true);
        ExpectSameLights(*results.activeLights, expected);
        // The scene is not trivial: the shadowed sun leads, local lights on
        // and off screen, some dropped.
        EXPECT_TRUE(results.activeLights->hasMainLight);
        // Shadows outweigh brightness in the choice of the main light: the sun leads although the
        // other directional light is four times as intense.
        EXPECT_EQ(results.activeLights->lights[0].lightData, sun);
        EXPECT_EQ(results.activeLights->directionalCount, 2);
        EXPECT_EQ(results.activeLights->visibleSpotCount, 1);
        EXPECT_GT(results.activeLights->visiblePointCount, 0);
        EXPECT_GT(results.activeLights->offscreenPointCount, 0);
        // Fewer entries than lights in the list proves that some were culled, so the comparison
        // above covers dropped lights too.
        EXPECT_LT(results.activeLights->lights.size(), 53u);

        SharedRendererScene* scene = results.GetSharedRendererScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->activeLights, nullptr);
        // The scene must hold its own copy, equal in content but separate from the one in the
        // results.
        EXPECT_NE(scene->activeLights, results.activeLights);
        ExpectSameLights(*scene->activeLights, expected);
        // One reference comes from the results' active lights, one from the scene's copy and one
        // from the expected lights made in this test.
        EXPECT_EQ(sun->GetRefCount(), sunReferences + 3) << "results, copy and reference each hold the sun";
        ASSERT_NE(scene->perObjectLights, nullptr);
        // The per-object lists are filled under this fence, so their contents may be read only
        // after it. The null check above needs no wait.
        SyncFence(scene->fence);

        // The 25th renderer stands behind the camera at z = -10 and is culled.
        EXPECT_EQ(scene->queue.GetNodeCount(), 24u);
        PerObjectLightLists lists;
        JobFence fence;
        // Computed from the expected lights rather than the scene's copy, which keeps this side of
        // the comparison independent of the service.
        ComputePerObjectLights(results.sceneCullingParameters.renderingPath, scene->queue.GetNodes(),
                               scene->queue.GetNodeCount(), expected, GetObjectLightProbeState(), lists, fence, true);
        SyncFence(fence);
        // Without this check two empty lists would pass as equal.
        ASSERT_FALSE(lists.entries.empty());
        ASSERT_EQ(scene->perObjectLights->offsets.size(), lists.offsets.size());
        for (size_t i = 0; i < lists.offsets.size(); ++i)
            EXPECT_EQ(scene->perObjectLights->offsets[i], lists.offsets[i]) << i;
        ASSERT_EQ(scene->perObjectLights->entries.size(), lists.entries.size());
        for (size_t i = 0; i < lists.entries.size(); ++i)
        {
            EXPECT_EQ(scene->perObjectLights->entries[i].lightIndex, lists.entries[i].lightIndex) << i;
            EXPECT_EQ(scene->perObjectLights->entries[i].importance, lists.entries[i].importance) << i;
        }
    }
    EXPECT_EQ(sun->GetRefCount(), sunReferences) << "the results and the scene gave their references back";
}

TEST_F(Lights_CameraCulling, WithNothingInstalledACameraSeesNoLights)
{
    Camera* camera = MakeLitScene();
    CameraCullingResults results;
    CameraCulling::Cull(*camera, results, false);
    ASSERT_TRUE(results.culled);
    // Null, not an empty object: with no service nobody allocates active lights. The renderers are
    // still culled as usual, as the node count below shows.
    EXPECT_EQ(results.activeLights, nullptr);
    SharedRendererScene* scene = results.GetSharedRendererScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->queue.GetNodeCount(), 24u);
    EXPECT_EQ(scene->activeLights, nullptr);
    EXPECT_EQ(scene->perObjectLights, nullptr);
    // Only the light itself holds its record, so culling took no reference.
    EXPECT_EQ(m_Sun->GetSharedLightData()->GetRefCount(), 1);
}

TEST_F(Lights_CameraCulling, WithoutLightsOrWithoutCullingLightsTheResultsHoldNone)
{
    InstallLightCameraCulling();
    Camera* camera = MakeCamera("Cam");
    MakeSceneRenderer("R", Vector3f(0, 0, 10));
    {
        // No light: empty active lights, no per-object lists.
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        // An installed service leaves an object even when there is nothing to put in it; the
        // per-object lists, by contrast, stay null although a renderer is visible.
        ASSERT_NE(results.activeLights, nullptr);
        EXPECT_TRUE(results.activeLights->lights.empty());
        EXPECT_FALSE(results.activeLights->hasMainLight);
        SharedRendererScene* scene = results.GetSharedRendererScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->perObjectLights, nullptr);
    }
    Light* light = MakeSceneLight(kLightPoint, Vector3f(0, 0, 8));
    {
        // Culled with lights, then again without: the second culling
        // leaves no lights of the first behind.
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        ASSERT_NE(results.activeLights, nullptr);
        EXPECT_EQ(results.activeLights->visiblePointCount, 1);
        // One reference from the light and one from the results.
        EXPECT_EQ(light->GetSharedLightData()->GetRefCount(), 2);
        CullingRequest request;
        // The request does not ask for lights, so the second culling of the same results takes the
        // branch that releases the earlier active lights. The count falling back to 1 shows that
        // they were freed, not just unlinked.
        request.flags = kCullFlagForceEvenIfDisabled;
        CameraCulling::CullForRendering(*camera, request, results);
        EXPECT_EQ(results.activeLights, nullptr);
        EXPECT_EQ(light->GetSharedLightData()->GetRefCount(), 1);
    }
    {
        // Without a light list lights are not listed: none is culled.
        DestroyLightList();
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        ASSERT_NE(results.activeLights, nullptr);
        EXPECT_TRUE(results.activeLights->lights.empty());
    }
}

TEST_F(Lights_CameraCulling, InputsComeFromTheRenderDataAndTheCullingParameters)
{
    // Most fields get a value of their own, so a field copied from the wrong source shows up. The
    // near clip is the exception, since it feeds two inputs.
    CameraRenderData data{};
    CullingParameters parameters{};
    parameters.cullingPlaneCount = 6;
    parameters.cullingMask = 0x15u;
    data.position = Vector3f(1, 2, 3);
    data.viewDir = Vector3f(0, 0, -1);
    data.nearClip = 0.5f;
    data.farClip = 300.0f;
    data.shadowDistance = 40.0f;
    // Scales of 2, 3 and 4 mark the mono, first-eye and second-eye matrices, so element (0, 0)
    // tells which one was copied.
    data.worldToClip.SetScale(Vector3f(2, 2, 2));
    data.stereoWorldToClip[0].SetScale(Vector3f(3, 3, 3));
    data.stereoWorldToClip[1].SetScale(Vector3f(4, 4, 4));
    data.hasSphere = true;
    data.sphereCenter = Vector3f(0, 0, -10);
    data.sphereRadius = 30.0f;
    data.sphereRadiusSq = 900.0f;
    for (int i = 0; i < 6; ++i)
        data.shadowPlanes[i].distance = static_cast<float>(i + 1);

    LightCullingCameraInputs inputs;
    FillLightCullingCameraInputs(data, parameters, inputs);
    // Compares addresses: the inputs must point at the planes in the parameters.
    EXPECT_EQ(inputs.cullingPlanes, parameters.cullingPlanes);
    EXPECT_EQ(inputs.cullingPlaneCount, 6);
    EXPECT_EQ(inputs.cullingMask, 0x15u);
    EXPECT_EQ(inputs.position, Vector3f(1, 2, 3));
    EXPECT_EQ(inputs.forward, Vector3f(0, 0, -1));
    EXPECT_EQ(inputs.rectNearDistance, 0.5f);
    EXPECT_EQ(inputs.nearClip, 0.5f);
    EXPECT_EQ(inputs.farClip, 300.0f);
    EXPECT_EQ(inputs.shadowDistance, 40.0f);
    EXPECT_FALSE(inputs.stereo);
    EXPECT_EQ(inputs.viewProjection[0].Get(0, 0), 2.0f);
    EXPECT_TRUE(inputs.shadowRange.hasSphere);
    EXPECT_EQ(inputs.shadowRange.sphereCenter, Vector3f(0, 0, -10));
    EXPECT_EQ(inputs.shadowRange.sphereRadius, 30.0f);
    EXPECT_EQ(inputs.shadowRange.sphereRadiusSq, 900.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(inputs.shadowRange.shadowPlanes[i].distance, static_cast<float>(i + 1));

    // Both kinds of matrix were present from the start, so the flag alone switches the source: 2
    // becomes 3 for the first eye, and the second eye gets 4.
    data.stereo = true;
    FillLightCullingCameraInputs(data, parameters, inputs);
    EXPECT_TRUE(inputs.stereo);
    EXPECT_EQ(inputs.viewProjection[0].Get(0, 0), 3.0f);
    EXPECT_EQ(inputs.viewProjection[1].Get(0, 0), 4.0f);
}

TEST_F(Lights_CameraCulling, UninstallRemovesOnlyItself)
{
    InstallLightCameraCulling();
    ASSERT_NE(GetLightCullingServices(), nullptr);
    UninstallLightCameraCulling();
    EXPECT_EQ(GetLightCullingServices(), nullptr);
    // Creating this object installs it as the service, as the last check confirms, so the second
    // uninstall meets a service that is not its own and must leave it alone.
    cullingtest::RecordingLightCulling other;
    UninstallLightCameraCulling();
    EXPECT_EQ(GetLightCullingServices(), &other);
}
}  // namespace
