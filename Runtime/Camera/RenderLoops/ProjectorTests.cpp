// Projectors: their matrices for points on the axis and at the frustum's
// edge, which nodes their frustum and ignored layers keep, the nodes they
// refuse to make, and the camera manager's projector set.
#include "Runtime/Camera/RenderLoops/Projector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace
{
Vector4f Apply(const Matrix4x4f& m, const Vector3f& p)
{
    Vector4f out;
    for (int r = 0; r < 4; ++r)
        out[r] = m.Get(r, 0) * p.x + m.Get(r, 1) * p.y + m.Get(r, 2) * p.z + m.Get(r, 3);
    return out;
}

// A projector 5 units along +x of the origin, looking down +z.
Matrix4x4f ProjectorAtX5()
{
    Matrix4x4f w;
    w.SetTranslate(Vector3f(-5.0f, 0.0f, 0.0f));
    return w;
}

TEST(RenderLoops_Projector, MatricesMapTheAxisFromNearToFarAndTheFrustumOntoTheTexture)
{
    for (const bool orthographic : {false, true})
    {
        ProjectorSettings s;
        s.nearClip = 1.0f;
        s.farClip = 11.0f;
        s.fieldOfView = 90.0f;
        s.aspectRatio = 2.0f;
        s.orthographic = orthographic;
        s.orthographicSize = 3.0f;
        ProjectorMatrices m;
        CalculateProjectorMatrices(s, ProjectorAtX5(), m);
        // The axis: clip x 0 at near, 1 at far; distance x = z / far.
        for (float z : {1.0f, 6.0f, 11.0f})
        {
            const Vector3f p(5.0f, 0.0f, z);
            EXPECT_NEAR(Apply(m.clip, p).x, (z - 1.0f) / 10.0f, 1e-6f) << orthographic << " " << z;
            EXPECT_NEAR(Apply(m.distance, p).x, z / 11.0f, 1e-6f) << orthographic << " " << z;
            const Vector4f uv = Apply(m.projector, p);
            EXPECT_NEAR(uv.x / uv.w, 0.5f, 1e-6f);
            EXPECT_NEAR(uv.y / uv.w, 0.5f, 1e-6f);
        }
        // The frustum's right and top edges at depth 6 reach the texture's
        // right and top edges.
        const float halfHeight = orthographic ? 3.0f : 6.0f;  // tan(45) x 6
        const Vector4f right = Apply(m.projector, Vector3f(5.0f + 2.0f * halfHeight, 0.0f, 6.0f));
        const Vector4f top = Apply(m.projector, Vector3f(5.0f, halfHeight, 6.0f));
        EXPECT_NEAR(right.x / right.w, 1.0f, 1e-5f) << orthographic;
        EXPECT_NEAR(top.y / top.w, 1.0f, 1e-5f) << orthographic;
        // The view-projection puts the axis point at the centre of clip space.
        const Vector4f c = Apply(m.viewProjection, Vector3f(5.0f, 0.0f, 6.0f));
        EXPECT_NEAR(c.x / c.w, 0.0f, 1e-6f);
        EXPECT_GT(c.w, 0.0f);
    }
}

TEST(RenderLoops_Projector, OnlyNodesInTheFrustumOnLayersNotIgnoredAreRedrawn)
{
    ProjectorSettings s;
    s.nearClip = 0.5f;
    s.farClip = 10.0f;
    s.fieldOfView = 60.0f;
    ProjectorMatrices m;
    CalculateProjectorMatrices(s, ProjectorAtX5(), m);
    struct Case
    {
        Vector3f centre;
        float extent;
        uint32_t layer;
        bool kept;
    };
    const Case cases[] = {
        {{5, 0, 5}, 0.5f, 0, true},      // on the axis
        {{5, 0, 5}, 0.5f, 4, false},     // an ignored layer
        {{5, 0, -3}, 0.5f, 0, false},    // behind
        {{5, 0, 12}, 0.5f, 0, false},    // beyond the far plane
        {{5, 0, 10.4f}, 0.5f, 0, true},  // crossing the far plane
        {{15, 0, 5}, 1.0f, 0, false},    // wholly beside
        {{9, 0, 5}, 2.0f, 0, true},      // touching the side
    };
    std::vector<RenderNode> nodes(std::size(cases));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(RenderNode));
        nodes[i].rendererData.worldAABB.m_Center = cases[i].centre;
        nodes[i].rendererData.worldAABB.m_Extent = Vector3f(cases[i].extent, cases[i].extent, cases[i].extent);
        nodes[i].layer = cases[i].layer;
    }
    dynamic_array<uint32_t> kept(kMemTempAlloc);
    CollectProjectorNodes(m, 1u << 4, nodes.data(), static_cast<uint32_t>(nodes.size()), kept);
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (cases[i].kept)
            expected.push_back(static_cast<uint32_t>(i));
    EXPECT_EQ(std::vector<uint32_t>(kept.begin(), kept.end()), expected);

    // Without a material no node is made (and the node is left alone).
    PageAllocatorPool pool(kMemTempAlloc, "ProjectorTests");
    PageAllocator allocator(pool);
    nodes.push_back(RenderNode());
    nodes.back().producerKind = 7;
    EXPECT_EQ(AddProjectorNodeFor(s, ProjectorAtX5(), 0, ~0u, 2001, 7, nodes.data(), allocator), 0);
    EXPECT_EQ(nodes.back().producerKind, 7u);
    uint32_t count = 5;
    EXPECT_EQ(GetProjectorNodeIndices(nodes[0], count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(RenderLoops_Projector, TheCameraManagersSetKeepsOneEntryPerProjectorInIDOrder)
{
    CameraManager manager;
    manager.AddProjector(40, 2001);
    manager.AddProjector(12, 3000);
    manager.AddProjector(40, 2450);
    ASSERT_EQ(manager.GetProjectors().size(), 2u);
    EXPECT_EQ(manager.GetProjectors()[0].projector, 12);
    EXPECT_EQ(manager.GetProjectors()[1].value, 2450u);
    manager.RemoveProjector(12);
    manager.RemoveProjector(99);
    ASSERT_EQ(manager.GetProjectors().size(), 1u);
    EXPECT_EQ(manager.GetProjectors()[0].projector, 40);

    // Installing gives the render-node queues their projector step.
    AddProjectorNodeFunc previous = SetAddProjectorNodeFunc(nullptr);
    InstallProjectors();
    EXPECT_EQ(SetAddProjectorNodeFunc(nullptr), &AddProjectorNode);
    SetAddProjectorNodeFunc(&AddProjectorNode);
    UninstallProjectors();
    EXPECT_EQ(SetAddProjectorNodeFunc(previous), nullptr);
}
}  // namespace
