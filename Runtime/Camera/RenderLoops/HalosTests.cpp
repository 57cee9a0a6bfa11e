// The halo manager: handles, which halos a camera draws and how they split
// into geometry jobs, the near fade, the strip each halo writes, and the
// lights' services reaching the manager.
#include "Runtime/Camera/RenderLoops/Halos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Lighting/Lights/LightServices.h"

namespace
{
std::vector<int32_t> Handles(const HaloManager& manager)
{
    std::vector<int32_t> handles;
    for (const HaloRecord& record : manager.GetHalos())
        handles.push_back(record.handle);
    return handles;
}

TEST(RenderLoops_Halos, HandlesGrowFromTheLastAndUnknownHandlesChangeNothing)
{
    HaloManager manager;
    EXPECT_EQ(manager.AddHalo(), 1);
    EXPECT_EQ(manager.AddHalo(), 2);
    EXPECT_EQ(manager.AddHalo(), 3);
    manager.DeleteHalo(2);
    EXPECT_EQ(Handles(manager), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(manager.AddHalo(), 4);
    manager.DeleteHalo(4);
    EXPECT_EQ(manager.AddHalo(), 4);

    manager.UpdateHalo(3, Vector3f(1, 2, 3), ColorRGBA32(10, 20, 30, 40), 8, 2.5f);
    const HaloRecord& updated = manager.GetHalos()[1];
    EXPECT_EQ(updated.position, Vector3f(1, 2, 3));
    EXPECT_EQ(updated.color, ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(updated.layers, 8u);
    EXPECT_EQ(updated.size, 2.5f);
    // A new record's defaults, and an unknown handle.
    const HaloRecord& fresh = manager.GetHalos()[2];
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layers, 1u);
    manager.UpdateHalo(99, Vector3f(9, 9, 9), ColorRGBA32(), 0, 0.0f);
    manager.DeleteHalo(99);
    EXPECT_EQ(Handles(manager), (std::vector<int32_t>{1, 3, 4}));
}

// A camera at the origin looking along +z: camera-space z is -world z.
Matrix4x4f LookingAlongZ()
{
    Matrix4x4f view = Matrix4x4f::identity;
    view.Get(2, 2) = -1.0f;
    return view;
}

TEST(RenderLoops_Halos, OnlyHalosAtLeastOneRadiusInFrontOnSeenLayersAreDrawnSixtyFourToAJob)
{
    dynamic_array<HaloRecord> halos;
    auto add = [&](float z, float size, uint32_t layers) {
        HaloRecord record;
        record.position = Vector3f(0, 0, z);
        record.size = size;
        record.layers = layers;
        halos.push_back(record);
    };
    add(0.5f, 1.0f, 1);   // less than a radius in front
    add(-5.0f, 1.0f, 1);  // behind
    add(5.0f, 1.0f, 4);   // a layer the camera does not see
    add(1.0f, 1.0f, 1);   // exactly one radius: drawn (faded out)
    for (int i = 0; i < 64; ++i)
        add(10.0f, 1.0f, 1);
    HaloBatchPlan plan;
    PlanHaloBatches(halos, LookingAlongZ(), 1 | 2, plan);
    ASSERT_EQ(plan.visible.size(), 65u);
    EXPECT_EQ(plan.visible[0], 3u);
    EXPECT_FLOAT_EQ(plan.depths[0], -1.0f);
    EXPECT_EQ(plan.jobSizes.size(), 2u);
    EXPECT_EQ(plan.jobSizes[0], 64u);
    EXPECT_EQ(plan.jobSizes[1], 1u);
    EXPECT_EQ(plan.vertices, 1365u);
}

TEST(RenderLoops_Halos, TheNearFadeDarkensEveryByteBetweenOneAndTwoRadii)
{
    struct Case
    {
        float depth;
        uint8_t expected;  // from 200
    };
    // k = floor(255 (-z / s) - 255 + 0.5) + 1; byte * k >> 8.
    const Case cases[] = {{-2.0f, 0}, {-3.0f, 100}, {-4.0f, 200}, {-10.0f, 200}, {-2.001f, 0}};
    for (const Case& c : cases)
    {
        HaloRecord halo;
        halo.position = Vector3f(0, 0, 5);
        halo.size = 2.0f;
        halo.color = ColorRGBA32(200, 200, 200, 200);
        HaloVertex vertices[kHaloVerticesPerHalo];
        WriteHaloGeometry(&halo, &c.depth, 1, Vector3f(0, 0, 0), false, vertices);
        for (const HaloVertex& v : vertices)
        {
            EXPECT_EQ(v.color.r, c.expected) << c.depth;
            EXPECT_EQ(v.color.a, c.expected) << c.depth;
        }
    }
    // In linear space the colour goes through the decoding curve, alpha not.
    HaloRecord halo;
    halo.position = Vector3f(0, 0, 5);
    halo.color = ColorRGBA32(128, 255, 0, 77);
    const float far = -10.0f;
    HaloVertex vertices[kHaloVerticesPerHalo];
    WriteHaloGeometry(&halo, &far, 1, Vector3f(0, 0, 0), true, vertices);
    EXPECT_EQ(vertices[0].color, ColorRGBA32(55, 255, 0, 77));
}

TEST(RenderLoops_Halos, EachHaloIsAStripOfTwentyOneVerticesFanningFromItsCentre)
{
    HaloRecord halo;
    halo.position = Vector3f(0, 0, 6);
    halo.size = 1.5f;
    halo.color = ColorRGBA32(1, 2, 3, 4);
    const float depth = -6.0f;
    HaloVertex v[kHaloVerticesPerHalo];
    WriteHaloGeometry(&halo, &depth, 1, Vector3f(0, 0, 0), false, v);
    // The centre a third of the radius behind the halo, seen from the
    // camera at the origin, at both ends and between the ring's points.
    const Vector3f centre(0, 0, 6.0f + 0.333f * 1.5f);
    for (int i : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20})
    {
        EXPECT_NEAR(v[i].position.z, centre.z, 1e-5f) << i;
        EXPECT_EQ(v[i].uv[0], 0.5f);
        EXPECT_EQ(v[i].uv[1], 0.5f);
    }
    // The ring: left, lower left, bottom, ..., upper left, left again, with
    // their texture coordinates, at the halo's radius in its plane.
    const float expectedUV[9][2] = {{0, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}};
    for (int k = 0; k < 9; ++k)
    {
        const HaloVertex& ring = v[2 + 2 * k];
        EXPECT_EQ(ring.uv[0], expectedUV[k][0]) << k;
        EXPECT_EQ(ring.uv[1], expectedUV[k][1]) << k;
        EXPECT_NEAR(ring.position.z, 6.0f, 1e-5f);
        const float radius = std::max(std::fabs(ring.position.x), std::fabs(ring.position.y));
        EXPECT_NEAR(radius, 1.5f, 1e-5f) << k;
        EXPECT_EQ(ring.color, halo.color);
    }
    EXPECT_EQ(v[2].position, v[18].position);
}

TEST(RenderLoops_Halos, InstallingGivesLightsTheirHalosAndTheCameraItsHook)
{
    LightServices* previous = SetLightServices(nullptr);
    CameraRenderHooks savedHooks = GetCameraRenderHooks();
    InstallHalos();
    LightServices* services = GetLightServices();
    ASSERT_NE(services, nullptr);
    EXPECT_NE(GetCameraRenderHooks().renderHalos, nullptr);
    const int32_t handle = services->AddHalo();
    EXPECT_EQ(handle, 1);
    ASSERT_EQ(GetHaloManager()->GetHalos().size(), 1u);
    services->DeleteHalo(handle);
    EXPECT_TRUE(GetHaloManager()->GetHalos().empty());
    // An ID naming no Flare asset does not resolve (flares: FlaresTests).
    EXPECT_FALSE(services->ResolveFlare(1234));
    UninstallHalos();
    EXPECT_EQ(GetLightServices(), nullptr);
    EXPECT_EQ(GetCameraRenderHooks().renderHalos, nullptr);
    EXPECT_EQ(GetHaloManager(), nullptr);
    GetCameraRenderHooks() = savedHooks;
    SetLightServices(previous);
}
}  // namespace
