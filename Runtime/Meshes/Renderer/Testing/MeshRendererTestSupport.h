// Test support for mesh renderers: the renderer fixture with Mesh,
// MeshFilter and MeshRenderer registered and their messages resolved, a
// recording device installed as the global one, and builders of meshes and
// of renderers on game objects with a filter. Included by tests and
// benchmarks only.
#pragma once

#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"

namespace renderertest
{
class MeshRendererTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        GetGraphicsCapabilities().vertexChannelMask = static_cast<int32_t>(kDefaultSuppliedChannelMask);
        device.SetRecording(false);
    }
    void TearDown() override
    {
        RendererTest::TearDown();
        // The node queue's fills of renderer type 1 go with the class.
        MeshRenderer::CleanupClass();
        // The formats cache declarations of this test's device.
        DestroyMeshVertexFormatManager();
    }

    void RegisterExtraClasses() override
    {
        Mesh::RegisterClass();
        MeshFilter::RegisterClass();
        MeshRenderer::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        MeshFilter::InitializeClass();
        MeshRenderer::InitializeClass();
    }

    // A mesh of n positions (i, 2i, 3i) with one triangle fan per submesh:
    // submesh s holds (0, s + 1, s + 2).
    Mesh* MakeMesh(const char* name, uint32_t vertices = 6, uint32_t subMeshes = 1)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName(name);
        std::vector<Vector3f> positions;
        for (uint32_t i = 0; i < vertices; ++i)
            positions.push_back(Vector3f(float(i), float(2 * i), float(3 * i)));
        EXPECT_TRUE(mesh->SetVertices(positions.data(), vertices));
        mesh->SetSubMeshCount(subMeshes);
        for (uint32_t s = 0; s < subMeshes; ++s)
        {
            const uint32_t triangle[] = {0, s + 1, s + 2};
            EXPECT_TRUE(mesh->SetTriangles(triangle, 3, static_cast<int>(s)));
        }
        return mesh;
    }

    // A game object with a Transform, a MeshFilter showing the mesh (or
    // none) and a MeshRenderer added after it.
    MeshRenderer* MakeMeshRenderer(const char* name, Mesh* mesh, MeshFilter** outFilter = nullptr)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        MeshFilter* filter = Make<MeshFilter>();
        go->AddComponentInternal(transform);
        go->AddComponentInternal(filter);
        filter->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : kInstanceIDNone);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, CLASS_MeshRenderer));
        Adopt(renderer);
        if (outFilter != nullptr)
            *outFilter = filter;
        return renderer;
    }

    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope{device};
};
}  // namespace renderertest
