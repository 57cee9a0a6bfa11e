/*
 * Runs whole camera culls against a small test scene and checks what comes out: visible renderers,
 * script messages, callbacks, light-service calls, planes, flags and LOD state. Scripts write to a
 * shared journal and a recording light service keeps a log, so the tests can compare the order of
 * calls as well as their effects. Many results objects live in an inner scope because their
 * destructor waits and releases too, and several checks need that to have happened, or not yet.
 */
#include "Runtime/Camera/Culling/CameraCulling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
using cullingtest::CullingJournal;
using cullingtest::CullingScript;
using cullingtest::RecordingLightCulling;
using TextList = std::vector<std::string>;

// Adds nothing to the base fixture; it only gives these tests their own suite name.
class Renderers_CameraCulling : public cullingtest::CullingTest
{
};

TEST_F(Renderers_CameraCulling, RenderersInTheFrustumAreVisibleAndBecomeVisible)
{
    CullingScript* cameraScript = nullptr;
    Camera* camera = MakeScriptedCamera("Cam", &cameraScript);
    auto* ahead = MakeSceneRenderer("Ahead", Vector3f(0, 0, 10));
    auto* behind = MakeSceneRenderer("Behind", Vector3f(0, 0, -10));
    // Beyond the far plane, which is at 1000 for these cameras. "Aside" below is within range but
    // 500 units sideways at depth 10, so it falls outside a side plane.
    MakeSceneRenderer("Far", Vector3f(0, 0, 2000));
    MakeSceneRenderer("Aside", Vector3f(500, 0, 10));

    CameraCullingResults results;
    CameraCulling::Cull(*camera, results, false);
    EXPECT_TRUE(results.culled);
    EXPECT_FALSE(camera->IsCulling());
    EXPECT_EQ(VisibleNames(results), TextList{"Ahead"});
    EXPECT_EQ(CullingJournal(), TextList{"Cam:precull"});
    EXPECT_TRUE(ahead->IsVisible()) << "the scene-culled callbacks reached the scene";
    EXPECT_FALSE(behind->IsVisible());
    EXPECT_NE(results.cameraRenderData, nullptr) << "frame culling culls lights and shadows";
}

TEST_F(Renderers_CameraCulling, InvalidOrDisabledCamerasStayNotCulled)
{
    CullingScript* script = nullptr;
    Camera* camera = MakeScriptedCamera("Cam", &script);
    MakeSceneRenderer("Ahead", Vector3f(0, 0, 10));

    // A viewport of zero width makes the camera invalid for rendering, which is tested before
    // "OnPreCull" is sent; hence the empty journal.
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.0f, 1.0f});
    {
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        EXPECT_FALSE(results.culled);
        EXPECT_TRUE(CullingJournal().empty()) << "an invalid camera gets no OnPreCull";
    }
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});

    // "OnPreCull" runs before the enabled test: a handler that disables the
    // camera stops frame culling, but on-demand culling (bit 0) goes on.
    script->onPreCull = [camera] { camera->SetEnabled(false); };
    {
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        EXPECT_FALSE(results.culled);
        EXPECT_EQ(CullingJournal(), TextList{"Cam:precull"});
        EXPECT_FALSE(camera->IsCulling()) << "the guard is released on the early return";
    }
    {
        // The camera is still disabled by the handler of the previous block. Only the force bit in
        // the on-demand flags lets this cull complete, and the empty tag text resolves to -1.
        CameraCullingResults results;
        CameraCulling::CullOnDemand(*camera, kInstanceIDNone, "", results);
        EXPECT_TRUE(results.culled);
        EXPECT_EQ(VisibleNames(results), TextList{"Ahead"});
        EXPECT_EQ(results.replacementTag, -1);
    }
}

TEST_F(Renderers_CameraCulling, CullingItsOwnCameraFromItsCallbacksIsRefusedWithTheRecursionError)
{
    CullingScript* cameraScript = nullptr;
    Camera* camera = MakeScriptedCamera("Cam", &cameraScript);
    CullingScript* rendererScript = nullptr;
    MakeSceneRenderer("Ahead", Vector3f(0, 0, 10), 0, &rendererScript, true);

    int nestedCulled = 0;
    // Tries a second cull of the camera from inside its own cull. The refusal comes before
    // anything is written, so nested.culled keeps its initial false and nestedCulled stays 0.
    auto cullAgain = [&] {
        CameraCullingResults nested;
        CameraCulling::Cull(*camera, nested, false);
        nestedCulled += nested.culled ? 1 : 0;
    };
    cameraScript->onPreCull = cullAgain;
    rendererScript->onWillRender = cullAgain;

    LogCapture log;
    CameraCullingResults results;
    CameraCulling::Cull(*camera, results, false);
    EXPECT_TRUE(results.culled);
    EXPECT_EQ(nestedCulled, 0);
    // One error for each hook: the first from "OnPreCull", the second from "OnWillRenderObject".
    // The guard is therefore still held late in the cull, after the fences are synced.
    EXPECT_EQ(log.Messages(), (TextList{"Recursive culling with the same camera is not possible.",
                                     "Recursive culling with the same camera is not possible."}));
    // The refused culls send no messages, so "Cam:precull" appears once and not three times.
    EXPECT_EQ(CullingJournal(), (TextList{"Cam:precull", "Ahead:willrender"}));
}

TEST_F(Renderers_CameraCulling, OnWillRenderObjectAndPerTypeCallbacksSeeTheVisibleRenderers)
{
    CullingScript* cameraScript = nullptr;
    Camera* camera = MakeScriptedCamera("Cam", &cameraScript);
    CullingScript* wanting = nullptr;
    MakeSceneRenderer("Wants", Vector3f(0, 0, 10), 0, &wanting, true);
    MakeSceneRenderer("Quiet", Vector3f(1, 0, 10));
    // Asks for the message but lies behind the camera, so it must be missing from both the journal
    // and the gathered list.
    MakeSceneRenderer("Hidden", Vector3f(0, 0, -10), 0, nullptr, true);
    bool sceneRendering = false;
    wanting->onWillRender = [&] { sceneRendering = GetRendererScene()->IsRendering(); };

    // Static because the callback lambda captures nothing and can reach only static or global
    // data. Their values survive a repeated run of the test in one process, so they are reset
    // before use.
    static std::vector<int> counts;
    static Camera* seenCamera;
    static Matrix4x4f seenMatrix;
    counts.clear();
    seenCamera = nullptr;
    auto callback = [](BaseRenderer* const* renderers, int count, Camera* cam, const Matrix4x4f& matrix) {
        counts.push_back(count);
        seenCamera = cam;
        seenMatrix = matrix;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(renderers[i]->GetRendererType(), kRendererMesh);
    };
    RendererCullCallbackList& list = *GetRendererCullCallbacks(kRendererMesh);
    // Must be registered before the cull, since visible renderers are gathered only for types that
    // have callbacks. It is unregistered right after, so that later culls do not call it.
    list.Register(callback);

    CameraCullingResults results;
    CameraCulling::Cull(*camera, results, false);
    list.Unregister(callback);

    EXPECT_EQ(CullingJournal(), (TextList{"Cam:precull", "Wants:willrender"}));
    EXPECT_TRUE(sceneRendering) << "the scene is marked rendering while the message runs";
    EXPECT_FALSE(GetRendererScene()->IsRendering());
    EXPECT_EQ(results.willRenderObjectRenderers.size(), 1u);
    // One call with both visible mesh renderers, "Wants" and "Quiet", rather than one call per
    // renderer. Wanting the message plays no part here.
    EXPECT_EQ(counts, std::vector<int>{2});
    EXPECT_EQ(seenCamera, camera);
    EXPECT_EQ(std::memcmp(&seenMatrix, &camera->GetWorldToCameraMatrix(), sizeof(Matrix4x4f)), 0);
    EXPECT_TRUE(results.rendererTypeLists[kRendererSprite].empty()) << "types without callbacks are not gathered";
}

TEST_F(Renderers_CameraCulling, CullingMaskZeroHidesEveryRendererButLightsAreStillCulled)
{
    RecordingLightCulling lights;
    Camera* camera = MakeCamera("Cam");
    MakeSceneRenderer("Ahead", Vector3f(0, 0, 10));
    camera->SetCullingMask(0);
    {
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        EXPECT_TRUE(results.culled);
        EXPECT_TRUE(VisibleNames(results).empty());
    }
    EXPECT_EQ(lights.lastCullingMask, 0u);
    // The first "wait shadows" comes from the cull, before the scene-culled callbacks; the second
    // from WaitForJobs in the destructor. Shadow records are then released ahead of the active
    // lights.
    EXPECT_EQ(lights.log, (TextList{"cull lights " + std::to_string(camera->GetInstanceID()), "active lights",
                                 "shadow casters", "wait shadows", "wait shadows", "release shadows",
                                 "release lights"}));
}

// The shadow casters' culling jobs read the renderers' flags, matrices and
// bounds, which BecameVisible and the scripts it calls write: the jobs are
// waited on before any renderer of the frame becomes visible.
TEST_F(Renderers_CameraCulling, ShadowCasterJobsAreWaitedOnBeforeRenderersBecomeVisible)
{
    RecordingLightCulling lights;
    Camera* camera = MakeCamera("Cam");
    auto* ahead = MakeSceneRenderer("Ahead", Vector3f(0, 0, 10));
    std::vector<bool> visibleAtWait;
    // Samples the renderer's visibility at the moment of each wait, which turns the order of
    // waiting and BecameVisible into values that can be compared.
    lights.onWaitShadows = [&] { visibleAtWait.push_back(ahead->IsVisible()); };
    {
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        EXPECT_TRUE(ahead->IsVisible());
        // Four entries: the light cull, the active lights, the shadow casters and one wait. The
        // assertion also guards the iterator arithmetic on the next line.
        ASSERT_EQ(lights.log.size(), 4u);
        EXPECT_EQ(TextList(lights.log.begin() + 2, lights.log.end()), (TextList{"shadow casters", "wait shadows"}));
        EXPECT_EQ(visibleAtWait, std::vector<bool>{false}) << "waited on before the scene-culled callbacks";
    }
    // The second sample is true because the renderer became visible during the cull, before the
    // destructor waited again.
    EXPECT_EQ(visibleAtWait, (std::vector<bool>{false, true})) << "and again when the results go";
}

TEST_F(Renderers_CameraCulling, LayerCullDistancesArePlanarOrSpherical)
{
    Camera* camera = MakeCamera("Cam");
    float distances[32] = {};
    // Only layer 3 gets a distance. The zeros leave the other layers at the far plane, so "Far0"
    // at depth 20 stays visible while "Far3" at the same place is culled.
    distances[3] = 10.0f;
    camera->SetLayerCullDistances(distances);
    MakeSceneRenderer("Near3", Vector3f(0, 0, 5), 3);
    MakeSceneRenderer("Far3", Vector3f(0, 0, 20), 3);
    MakeSceneRenderer("Far0", Vector3f(0, 0, 20), 0);
    // Within 10 along the view axis, but 10.4 from the camera.
    MakeSceneRenderer("Wide3", Vector3f(6, 0, 8.5f), 3);

    struct Case
    {
        bool spherical;
        TextList visible;
    };
    const Case cases[] = {
        {false, {"Far0", "Near3", "Wide3"}},
        {true, {"Far0", "Near3"}},
    };
    for (const Case& c : cases)
    {
        camera->SetLayerCullSpherical(c.spherical);
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        EXPECT_EQ(VisibleNames(results), c.visible) << (c.spherical ? "spherical" : "planar");
        EXPECT_EQ(results.cullingParameters.layerCullMode, c.spherical ? kLayerCullSpherical : kLayerCullPlanar);
    }
}

TEST_F(Renderers_CameraCulling, NearAndFarPlanesAreRebuiltUnlessTheWorldToCameraMatrixIsTheUsers)
{
    Camera* camera = MakeCamera("Cam");
    TransformOf(*camera).SetPosition(Vector3f(1, 2, 3));
    CullingParameters automatic{};
    CameraCulling::SetupCullingParameters(*camera, automatic);
    // Camera looking along +z from (1, 2, 3), near 0.3, far 1000.
    EXPECT_FLOAT_EQ(automatic.cullingPlanes[kPlaneNear].distance, -3.0f - 0.3f);
    EXPECT_FLOAT_EQ(automatic.cullingPlanes[kPlaneFar].distance, 3.0f + 1000.0f);
    // Here b is 3, the camera's z, so the layer limit equals the far plane distance of 1003.
    EXPECT_FLOAT_EQ(automatic.layerCullDistances[0], 3.0f + 1000.0f) << "b + far for a layer without a distance";

    Matrix4x4f user = camera->GetWorldToCameraMatrix();
    user.Get(0, 3) += 0.5f;
    // Setting the matrix at all marks it as the user's; the half-unit shift only makes it differ
    // from the transform. The planes must then equal those extracted from the culling matrix, so
    // they are compared exactly and not with a float tolerance.
    camera->SetWorldToCameraMatrix(user);
    CullingParameters custom{};
    CameraCulling::SetupCullingParameters(*camera, custom);
    Plane extracted[kPlaneFrustumCount];
    ExtractFrustumPlanes(camera->GetCullingMatrix(), extracted);
    for (int i = 0; i < kPlaneFrustumCount; ++i)
    {
        EXPECT_EQ(custom.cullingPlanes[i].distance, extracted[i].distance) << "plane " << i;
        EXPECT_EQ(custom.cullingPlanes[i].normal.z, extracted[i].normal.z) << "plane " << i;
    }
    // The far distance is subtracted and added back, so the limit comes out as the extracted far
    // plane distance, whatever that is.
    EXPECT_FLOAT_EQ(custom.layerCullDistances[0], extracted[kPlaneFar].distance)
        << "b = far plane distance - far, plus far";
}

TEST_F(Renderers_CameraCulling, RequestFlagsOfFrameAndOnDemandCulling)
{
    Camera* camera = MakeCamera("Cam");
    struct Case
    {
        bool occlusion;
        bool stereo;
        uint32_t frame;
        uint32_t onDemand;
    };
    // The flags add up by bit: 4 is in every value, occlusion adds 2, stereo adds 8 and on-demand
    // culling adds 1. With both options on, a frame gives 4 + 2 + 8 = 14, while on-demand gives 4
    // + 2 + 1 = 7 because it takes no stereo argument.
    const Case cases[] = {{false, false, 4, 5}, {true, false, 6, 7}, {false, true, 12, 5}, {true, true, 14, 7}};
    for (const Case& c : cases)
    {
        camera->SetOcclusionCulling(c.occlusion);
        EXPECT_EQ(CameraCulling::GetFrameCullingFlags(*camera, c.stereo), c.frame);
        EXPECT_EQ(CameraCulling::GetOnDemandCullingFlags(*camera), c.onDemand);
    }
}

TEST_F(Renderers_CameraCulling, TheSharedRendererSceneIsMadeOnceWithTheVisibleRenderersAndLights)
{
    RecordingLightCulling lights;
    Camera* camera = MakeCamera("Cam");
    MakeSceneRenderer("A", Vector3f(0, 0, 10));
    MakeSceneRenderer("B", Vector3f(1, 0, 12));
    MakeSceneRenderer("Behind", Vector3f(0, 0, -12));
    {
        CameraCullingResults results;
        EXPECT_EQ(results.GetSharedRendererScene(), nullptr) << "nothing before culling";
        CameraCulling::Cull(*camera, results, false);
        SharedRendererScene* scene = results.GetSharedRendererScene();
        ASSERT_NE(scene, nullptr);
        // The same pointer comes back, so nothing is extracted or copied again; the log check
        // below would otherwise end differently.
        EXPECT_EQ(results.GetSharedRendererScene(), scene);
        EXPECT_EQ(scene->queue.GetNodeCount(), 2u);
        EXPECT_NE(scene->activeLights, nullptr);
        ASSERT_GE(lights.log.size(), 2u);
        EXPECT_EQ(TextList(lights.log.end() - 2, lights.log.end()), (TextList{"copy lights", "per-object lights 2"}));
        // Cleared so that the comparison after the scope sees teardown calls only.
        lights.log.clear();
    }
    // Teardown in order: the wait, then the shared scene with its per-object lists and its copy of
    // the lights, then the shadow records and the results' own lights. "release lights" appears
    // twice because there are two light sets, the original and the copy.
    EXPECT_EQ(lights.log, (TextList{"wait shadows", "release per-object lights", "release lights", "release shadows",
                                 "release lights"}));
}
TEST_F(Renderers_CameraCulling, ACameraKeepsItsLODStateUntilItIsCleanedUp)
{
    Camera* camera = MakeCamera("Cam");
    Camera* other = MakeCamera("Other");
    for (Camera* c : {camera, other})
    {
        CameraCullingResults results;
        CameraCulling::Cull(*c, results, false);
        // One entry because the scene has a single LOD group manager.
        EXPECT_EQ(results.lodData.size(), 1u);
        EXPECT_EQ(results.lodData[0].count, 1u) << "only the reserved record 0";
    }
    // Both results objects are gone by now, so the state belongs to the manager, keyed by camera
    // instance ID, and outlives a single cull.
    EXPECT_EQ(GetLODGroupManager()->GetCameraStateCount(), 2u);
    camera->MainThreadCleanup();
    EXPECT_EQ(GetLODGroupManager()->FindCameraState(camera->GetInstanceID()), nullptr);
    // Cleanup drops the state of the one camera only; the other keeps its own.
    EXPECT_NE(GetLODGroupManager()->FindCameraState(other->GetInstanceID()), nullptr);
}
}  // namespace
