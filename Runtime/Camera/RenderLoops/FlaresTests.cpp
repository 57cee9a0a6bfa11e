// The lens-flare manager: records and camera entries, the visibility fade on
// a stepped clock with occlusion, how visible flares split into geometry
// batches and texture runs, the quads each element writes, and the
// installation of the camera hook.
#include "Runtime/Camera/RenderLoops/Flares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/Halos.h"
#include "Runtime/Lighting/Lights/LightServices.h"
#include "Runtime/Player/Services/RaycastModuleInterface.h"

namespace
{
const InstanceID kCameraA = 2002;
const InstanceID kCameraB = 2004;

TEST(RenderLoops_Flares, RecordsAreReusedDarkAndCameraEntriesHoldOneValuePerRecord)
{
    FlareManager manager;
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    const FlareRecord& fresh = manager.GetRecords()[1];
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_EQ(fresh.layers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.ignoreLayers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.brightness, 0.0f);
    EXPECT_TRUE(fresh.used);
    EXPECT_FALSE(fresh.directional);

    manager.AddCamera(kCameraA);
    manager.AddCamera(kCameraB);
    ASSERT_EQ(manager.GetBrightness(kCameraA)->size(), 2u);
    manager.UpdateFlare(1, 77, Vector3f(1, 2, 3), true, ColorRGBAf(1, 0.5f, 0, 1), 8, 6, 0.8f, 2.0f);
    const FlareRecord& updated = manager.GetRecords()[1];
    EXPECT_EQ(updated.flare, 77);
    EXPECT_EQ(updated.position, Vector3f(1, 2, 3));
    EXPECT_TRUE(updated.directional);
    EXPECT_EQ(updated.ignoreLayers, 6u);
    EXPECT_EQ(updated.brightness, 0.8f);
    EXPECT_EQ(updated.fadeSpeed, 2.0f);

    // Make record 1 bright for both cameras, delete it and add again: the
    // reused slot starts dark everywhere, its fields kept.
    FlareCameraView view;
    view.worldToViewport = [](const Vector3f&) { return Vector3f(0.5f, 0.5f, 1.0f); };
    manager.UpdateVisibility(kCameraA, view, 1.0f, nullptr);
    manager.UpdateVisibility(kCameraB, view, 1.0f, nullptr);
    EXPECT_EQ((*manager.GetBrightness(kCameraB))[1], 1.0f);
    manager.DeleteFlare(1);
    EXPECT_FALSE(manager.GetRecords()[1].used);
    EXPECT_EQ(manager.AddFlare(), 1);
    EXPECT_EQ((*manager.GetBrightness(kCameraA))[1], 0.0f);
    EXPECT_EQ((*manager.GetBrightness(kCameraB))[1], 0.0f);
    EXPECT_EQ(manager.GetRecords()[1].flare, 77);
    // A new record grows every entry.
    EXPECT_EQ(manager.AddFlare(), 2);
    EXPECT_EQ(manager.GetBrightness(kCameraA)->size(), 3u);

    // Two layers on one camera share its entry; removing it once removes it.
    manager.AddCamera(kCameraA);
    EXPECT_EQ((*manager.GetBrightness(kCameraA))[0], 0.0f) << "an existing entry restarts from dark";
    manager.RemoveCamera(kCameraA);
    EXPECT_FALSE(manager.HasCamera(kCameraA));
    manager.RemoveCamera(kCameraA);
    EXPECT_TRUE(manager.HasCamera(kCameraB));
    // Unknown indices change nothing.
    manager.UpdateFlare(99, 1, Vector3f(), false, ColorRGBAf(), 0, 0, 0, 0);
    manager.DeleteFlare(-1);
    EXPECT_EQ(manager.GetRecords().size(), 3u);
}

// A ray cast that hits everything on the layers of its mask and records the
// rays it was asked.
class RecordingRaycast : public IRaycast
{
public:
    int32_t BatchSphereCast(const ParticleCastQuery*, int32_t, ParticleCastHit*, uint32_t, bool, int32_t, int32_t,
                            bool) override
    {
        return 0;
    }
    void TestTriggerQueries(ParticleTriggerQuery*, int32_t, Quarn::Component* const*, int32_t) override {}
    bool Raycast(const Ray& ray, float distance, int32_t layerMask, int32_t, RaycastHit&) override
    {
        rays.push_back(ray);
        distances.push_back(distance);
        masks.push_back(layerMask);
        return (static_cast<uint32_t>(layerMask) & blockingLayers) != 0;
    }
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }

    uint32_t blockingLayers = 0;
    std::vector<Ray> rays;
    std::vector<float> distances;
    std::vector<int32_t> masks;
};

TEST(RenderLoops_Flares, VisibleFlaresFadeInAtTheirSpeedAndOutAtHalfOfIt)
{
    FlareManager manager;
    const int32_t index = manager.AddFlare();
    manager.UpdateFlare(index, 1, Vector3f(0, 0, 5), false, ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    manager.AddCamera(kCameraA);
    Vector3f viewport(0.5f, 0.5f, 5.0f);
    FlareCameraView view;
    view.farClip = 100.0f;
    view.worldToViewport = [&](const Vector3f&) { return viewport; };
    auto value = [&] { return (*manager.GetBrightness(kCameraA))[index]; };

    // A clock stepping 1/6 s: full after 1/3 s (two steps), dark after 2/3 s
    // (four steps).
    const float dt = 1.0f / 6.0f;
    const float in[] = {0.5f, 1.0f, 1.0f};
    for (float expected : in)
    {
        manager.UpdateVisibility(kCameraA, view, dt, nullptr);
        EXPECT_NEAR(value(), expected, 1e-6f);
    }
    viewport = Vector3f(1.5f, 0.5f, 5.0f);  // off screen
    const float out[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (float expected : out)
    {
        manager.UpdateVisibility(kCameraA, view, dt, nullptr);
        EXPECT_NEAR(value(), expected, 1e-6f);
    }
    // With a delta of 1 (the world not playing) one update does it all.
    viewport = Vector3f(0.5f, 0.5f, 5.0f);
    manager.UpdateVisibility(kCameraA, view, 1.0f, nullptr);
    EXPECT_EQ(value(), 1.0f);

    // Where the target is 1 (strict bounds; beyond the far plane only for
    // directional flares).
    struct Case
    {
        Vector3f viewport;
        bool directional;
        bool visible;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 99.0f}, false, true},   {{0.5f, 0.5f, 100.0f}, false, false},
        {{0.5f, 0.5f, 500.0f}, true, true},   {{0.0f, 0.5f, 5.0f}, false, false},
        {{0.5f, 1.0f, 5.0f}, false, false},   {{0.999f, 0.001f, 5.0f}, false, true},
    };
    for (const Case& c : cases)
    {
        manager.UpdateFlare(index, 1, Vector3f(0, 0, 5), c.directional, ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
        viewport = c.viewport;
        manager.UpdateVisibility(kCameraA, view, 1.0f, nullptr);
        manager.UpdateVisibility(kCameraA, view, 1.0f, nullptr);
        EXPECT_EQ(value(), c.visible ? 1.0f : 0.0f) << c.viewport.x << " " << c.viewport.y << " " << c.viewport.z;
    }

    // A camera rendering twice advances twice.
    manager.AddCamera(kCameraA);
    viewport = Vector3f(0.5f, 0.5f, 5.0f);
    manager.UpdateVisibility(kCameraA, view, 0.1f, nullptr);
    manager.UpdateVisibility(kCameraA, view, 0.1f, nullptr);
    EXPECT_NEAR(value(), 0.6f, 1e-6f);
    // No entry: nothing.
    manager.UpdateVisibility(kCameraB, view, 1.0f, nullptr);
    EXPECT_EQ(manager.GetBrightness(kCameraB), nullptr);
}

TEST(RenderLoops_Flares, PhysicsBetweenTheCameraAndTheLightHidesTheFlare)
{
    FlareManager manager;
    const int32_t point = manager.AddFlare();
    const int32_t sun = manager.AddFlare();
    manager.UpdateFlare(point, 1, Vector3f(0, 3, 4), false, ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    manager.UpdateFlare(sun, 1, Vector3f(0, 0, -1), true, ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    manager.AddCamera(kCameraA);
    FlareCameraView view;
    view.position = Vector3f(0, 0, 0);
    view.worldToViewport = [](const Vector3f&) { return Vector3f(0.5f, 0.5f, 5.0f); };

    RecordingRaycast raycast;
    manager.UpdateVisibility(kCameraA, view, 1.0f, &raycast);
    ASSERT_EQ(raycast.rays.size(), 2u);
    // Towards the point light over its distance; against the sun's direction
    // over 10000; the ignored layers left out of the mask.
    EXPECT_NEAR(raycast.rays[0].direction.y, 0.6f, 1e-6f);
    EXPECT_NEAR(raycast.rays[0].direction.z, 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(raycast.distances[0], 5.0f);
    EXPECT_EQ(raycast.rays[1].direction, Vector3f(0, 0, 1));
    EXPECT_EQ(raycast.distances[1], 10000.0f);
    EXPECT_EQ(static_cast<uint32_t>(raycast.masks[0]), ~6u);
    EXPECT_EQ((*manager.GetBrightness(kCameraA))[point], 1.0f);

    raycast.blockingLayers = 1;
    manager.UpdateVisibility(kCameraA, view, 1.0f / 3.0f, &raycast);
    EXPECT_EQ((*manager.GetBrightness(kCameraA))[point], 0.5f);
    EXPECT_EQ((*manager.GetBrightness(kCameraA))[sun], 0.5f);
}

// Flares that resolve to a table of sources by their asset ID.
struct SourceTable
{
    std::vector<std::vector<FlareElement>> elements;
    std::vector<InstanceID> textures;

    bool Resolve(const FlareRecord& record, FlareDrawSource& out) const
    {
        const size_t i = static_cast<size_t>(record.flare);
        if (record.flare <= 0 || i > elements.size())
            return false;
        out.elements = elements[i - 1].data();
        out.elementCount = static_cast<uint32_t>(elements[i - 1].size());
        out.texture = textures[i - 1];
        out.halfTexelX = out.halfTexelY = 1.0f / 64.0f;
        return true;
    }
};

Matrix4x4f LookingDownMinusZ()
{
    return Matrix4x4f::identity;
}

// A manager with one record per flare ID, all fully visible for camera A.
void MakeVisible(FlareManager& manager, const std::vector<InstanceID>& flares)
{
    manager.AddCamera(kCameraA);
    for (InstanceID flare : flares)
    {
        const int32_t index = manager.AddFlare();
        manager.UpdateFlare(index, flare, Vector3f(1, 1, -10), false, ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    }
    FlareCameraView view;
    view.worldToViewport = [](const Vector3f&) { return Vector3f(0.5f, 0.5f, 5.0f); };
    manager.UpdateVisibility(kCameraA, view, 1.0f, nullptr);
}

TEST(RenderLoops_Flares, VisibleFlaresDrawOncePerRunOfTexturesInBatchesThatNeverSplitAFlare)
{
    SourceTable table;
    table.elements = {std::vector<FlareElement>(3), std::vector<FlareElement>(2), std::vector<FlareElement>(40),
                      std::vector<FlareElement>(30), std::vector<FlareElement>(65), {}};
    table.textures = {10, 20, 10, 10, 10, 10};
    auto resolve = [&](const FlareRecord& r, FlareDrawSource& s) { return table.Resolve(r, s); };
    struct Case
    {
        std::vector<InstanceID> flares;
        std::vector<uint32_t> runVertices;
        std::vector<uint32_t> batchSizes;
    };
    const Case cases[] = {
        // Textures A, B, A: three runs; A, A, B: two.
        {{1, 2, 1}, {12, 8, 12}, {8}},
        {{1, 1, 2}, {24, 8}, {8}},
        // 40 + 30 elements do not fit one batch: the second flare starts one.
        {{3, 4}, {280}, {40, 30}},
        // 65 elements never fit: left out (with a warning); no elements, no
        // batch; an asset that does not resolve is not drawn.
        {{1, 5, 6, 9}, {12}, {3}},
    };
    for (const Case& c : cases)
    {
        FlareManager manager;
        MakeVisible(manager, c.flares);
        FlareDrawPlan plan;
        manager.PlanDraws(kCameraA, 0.3f, LookingDownMinusZ(), resolve, nullptr, plan);
        std::vector<uint32_t> runs, batches;
        for (const FlareDrawPlan::Run& run : plan.runs)
            runs.push_back(run.vertices);
        for (const FlareGeometryBatch& batch : plan.batches)
            batches.push_back(batch.count);
        EXPECT_EQ(runs, c.runVertices) << c.flares.size();
        EXPECT_EQ(batches, c.batchSizes) << c.flares.size();
    }

    // A dark flare, a deleted one and a camera without an entry draw nothing.
    FlareManager manager;
    MakeVisible(manager, {1, 1});
    manager.DeleteFlare(0);
    manager.AddFlare();  // reused, dark again
    manager.DeleteFlare(1);
    FlareDrawPlan plan;
    manager.PlanDraws(kCameraA, 0.3f, LookingDownMinusZ(), resolve, nullptr, plan);
    EXPECT_TRUE(plan.runs.empty());
    manager.PlanDraws(kCameraB, 0.3f, LookingDownMinusZ(), resolve, nullptr, plan);
    EXPECT_TRUE(plan.batches.empty());
}

TEST(RenderLoops_Flares, StrengthComesFromBrightnessAndFogAndDirectionalFlaresSitTwiceTheNearPlaneAway)
{
    SourceTable table;
    table.elements = {std::vector<FlareElement>(1)};
    table.textures = {10};
    auto resolve = [&](const FlareRecord& r, FlareDrawSource& s) {
        const bool ok = table.Resolve(r, s);
        s.fadeWithFog = true;
        return ok;
    };
    FlareManager manager;
    MakeVisible(manager, {1, 1});
    manager.UpdateFlare(0, 1, Vector3f(1, 2, -10), false, ColorRGBAf(1, 1, 1, 1), 1, 6, 0.5f, 3.0f);
    manager.UpdateFlare(1, 1, Vector3f(0, 0, 1), true, ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    float foggedAt = 0.0f;
    FlareDrawPlan plan;
    manager.PlanDraws(kCameraA, 0.25f, LookingDownMinusZ(), resolve,
                      [&](float depth) {
                          foggedAt = depth;
                          return 0.5f;
                      },
                      plan);
    ASSERT_EQ(plan.batches.size(), 1u);
    const FlareGeometryBatch& batch = plan.batches[0];
    ASSERT_EQ(batch.count, 2u);
    EXPECT_EQ(batch.slots[0].cameraPoint, Vector3f(1, 2, -10));
    EXPECT_FLOAT_EQ(batch.slots[0].value, 0.25f);
    EXPECT_EQ(batch.slots[1].cameraPoint, Vector3f(0, 0, -0.5f));
    EXPECT_FLOAT_EQ(foggedAt, -0.5f);
}

TEST(RenderLoops_Flares, ElementsSitOnTheLineThroughTheCentreAsCameraFacingQuads)
{
    FlareGeometryBatch batch;
    batch.cameraToWorld = Matrix4x4f::identity;  // the camera at the origin looking down -z
    const float positions[] = {0.0f, 1.0f, 2.0f};
    for (float t : positions)
    {
        FlareGeometrySlot& slot = batch.slots[batch.count++];
        slot.element.linePosition = t;
        slot.element.size = 50.0f;
        slot.element.scaleWithBrightness = false;
        slot.element.tintWithLightColor = false;
        slot.element.color = ColorRGBAf(1, 0.5f, 0.25f, 1);
        slot.value = 1.0f;
        slot.cameraPoint = Vector3f(2, 1, -10);
        slot.textureLayout = kFlareLayoutOneImage;
    }
    FlareVertex v[12];
    WriteFlareGeometry(batch, false, v);
    auto centre = [&](int slot) {
        Vector3f c(0, 0, 0);
        for (int k = 0; k < 4; ++k)
            c += v[slot * 4 + k].position;
        return c * 0.25f;
    };
    // At the light, on the view axis at the flare's depth, mirrored.
    const Vector3f expected[] = {{2, 1, -10}, {0, 0, -10}, {-2, -1, -10}};
    for (int s = 0; s < 3; ++s)
    {
        const Vector3f c = centre(s);
        EXPECT_NEAR(c.x, expected[s].x, 1e-4f) << s;
        EXPECT_NEAR(c.y, expected[s].y, 1e-4f) << s;
        EXPECT_NEAR(c.z, expected[s].z, 1e-4f) << s;
    }
    // The middle quad: half size 50 x -10 x 0.01 = -5 along right and up,
    // corners in order with their texture coordinates.
    EXPECT_NEAR(std::fabs(v[4].position.x), 5.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(v[4].position.y), 5.0f, 1e-4f);
    EXPECT_EQ(v[4].uv[0], 0.0f);
    EXPECT_EQ(v[4].uv[1], 1.0f);
    EXPECT_EQ(v[6].uv[0], 1.0f);
    EXPECT_EQ(v[6].uv[1], 0.0f);
    // Untinted: the element colour times gamma(1) = 1.
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 128, 64, 255));

    // Tinted and faded with the light colour and a value of 0.5 (gamma
    // 0.7354).
    FlareGeometryBatch tinted;
    tinted.cameraToWorld = Matrix4x4f::identity;
    FlareGeometrySlot& slot = tinted.slots[tinted.count++];
    slot.cameraPoint = Vector3f(0, 0, -10);
    slot.value = 0.5f;
    slot.sourceColor = ColorRGBAf(1, 0.5f, 0, 1);
    FlareVertex t[4];
    WriteFlareGeometry(tinted, false, t);
    EXPECT_EQ(t[0].color, ColorRGBA32(188, 94, 0, 188));
    // The centre on the axis turns the quad's diagonal towards (1, 0).
    slot.element.rotate = true;
    WriteFlareGeometry(tinted, true, t);
    EXPECT_EQ(t[0].color, ColorRGBA32(128, 29, 0, 188)) << "linear space decodes the colour, alpha kept";
}

TEST(RenderLoops_Flares, TextureLayoutsCutTheTextureIntoImages)
{
    const float h = 0.01f;
    struct Case
    {
        int32_t layout, image;
        FlareImageRect rect;
    };
    const Case cases[] = {
        {0, 0, {h, 1 - h, h, 0.5f - h}},
        {0, 3, {h, 0.5f - h, 0.75f + h, 1 - h}},
        {1, 0, {0, 1 - h, 0, 0.5f - h}},
        {1, 1, {0, 0.5f - h, 0.5f, 0.75f - h}},
        {1, 2, {0, 0.5f - h, 0.75f, 1 - h}},
        {1, 4, {0.75f + h, 1 - h, 0.5f + h, 0.625f - h}},
        {2, 0, {h, 1 - h, h, 1 - h}},
        {3, 3, {0.5f + h, 1 - h, 0.5f + h, 1 - h}},
        {5, 5, {0.25f + h, 0.5f - h, 0.25f + h, 0.5f - h}},
    };
    for (const Case& c : cases)
    {
        const FlareImageRect r = GetFlareImageRect(c.layout, c.image, h, h);
        EXPECT_NEAR(r.uMin, c.rect.uMin, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(r.uMax, c.rect.uMax, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(r.vMin, c.rect.vMin, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(r.vMax, c.rect.vMax, 1e-6f) << c.layout << "/" << c.image;
    }
}

TEST(RenderLoops_Flares, InstallingGivesCamerasTheirHookAndLightsTheirFlareRecords)
{
    LightServices* previous = SetLightServices(nullptr);
    CameraRenderHooks savedHooks = GetCameraRenderHooks();
    InstallHalos();
    InstallFlares();
    EXPECT_EQ(GetCameraRenderHooks().renderFlares, &RenderCameraFlares);
    LightServices* services = GetLightServices();
    ASSERT_NE(services, nullptr);
    // No object of the ID: not a flare.
    EXPECT_FALSE(services->ResolveFlare(123456));
    const int32_t index = services->AddFlare();
    EXPECT_EQ(index, 0);
    services->UpdateFlare(index, 5, Vector3f(1, 2, 3), false, ColorRGBAf(1, 1, 1, 1), 2, 6, 1.0f, 3.0f);
    ASSERT_NE(GetFlareManagerPtr(), nullptr);
    EXPECT_EQ(GetFlareManagerPtr()->GetRecords()[0].position, Vector3f(1, 2, 3));
    services->DeleteFlare(index);
    EXPECT_FALSE(GetFlareManagerPtr()->GetRecords()[0].used);
    UninstallFlares();
    UninstallHalos();
    EXPECT_EQ(GetCameraRenderHooks().renderFlares, nullptr);
    EXPECT_EQ(GetFlareManagerPtr(), nullptr);
    GetCameraRenderHooks() = savedHooks;
    SetLightServices(previous);
}
}  // namespace
