// A mesh renderer loaded from a file: a game object with a Transform, a
// MeshFilter and a MeshRenderer, and the mesh it shows, written by the data
// builder (little-endian and uncompressed, big-endian and compressed), read
// back through the persistent manager as a scene is, and drawn by the
// renderer's own node on Mesa (llvmpipe) with a flat-colour program into a
// 32 x 32 target, probed inside and outside each submesh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"
#include "Runtime/Meshes/Testing/MeshGLESTestSupport.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

using namespace renderertest;

class Renderers_MeshRendererGLES : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 32, 32));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
        persistentManager.Create();
        folder = sceneloadtest::MakeFreshFolder("quarn-meshrenderer");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        // Loaded objects go first, while the device that holds their
        // buffers is still the global one.
        MeshRendererTest::TearDown();
        if (real != nullptr && real->Ready())
            persistentManager.Destroy();
        environment.reset();
        real.reset();
        if (!folder.empty())
            sceneloadtest::RemoveFolder(folder);
    }

    // Writes the object with its mesh into the file and destroys the
    // authored objects, so that only what the file holds can be drawn.
    void WriteScene(const std::string& name, GameObject& go, Mesh& mesh, bool bigEndian)
    {
        SerializedFileBuilder builder(kSerializedFileVersionCurrent, bigEndian);
        builder.AddObject(1, go);
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            builder.AddObject(static_cast<int64_t>(i) + 2, go.GetComponentAtIndex(i));
        builder.AddObject(10, mesh);
        ASSERT_TRUE(builder.WriteToFile(folder + "/" + name));
        DestroyObjectWithChecks(&go);
        DeleteObject(&mesh);
    }

    // Loads every object of the file with fresh IDs, as a scene load does,
    // and returns the loaded renderer.
    MeshRenderer* LoadScene(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        LoadProgress progress;
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        EXPECT_EQ(0, GetPersistentManager().LoadFileObjects(path.c_str(), pathIDs, ids, -1,
                                                            kLoadFileObjectsWithFreshIDs, progress));
        GetPersistentManager().IntegrateAllLoadedObjects();
        MeshRenderer* renderer = nullptr;
        for (InstanceID id : ids)
        {
            Object* object = Object::IDToPointer(id);
            Adopt(object);
            if (object != nullptr && object->GetClassID() == CLASS_MeshRenderer)
                renderer = static_cast<MeshRenderer*>(object);
        }
        return renderer;
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    sceneloadtest::OwnPersistentManager persistentManager;
    std::string folder;
    NodeMemory memory;
};

TEST_F(Renderers_MeshRendererGLES, AMeshRendererLoadedFromAFileDrawsItsMeshWhereItsTransformPutsIt)
{
    struct Case
    {
        bool bigEndian;
        uint8_t compression;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}})
    {
        SCOPED_TRACE(c.bigEndian ? "big-endian, compressed" : "little-endian, uncompressed");
        GfxDeviceGLES& device = *real->device;
        glestest::BuiltProgramGLES built(device, 4, meshtest::FlatColourProgramGLES("vec4(0.0, 1.0, 0.0, 1.0)"),
                                         "Test/FlatGreen");
        ASSERT_TRUE(built.Ready());

        // Object space lies two units right of clip space; the stored
        // Transform moves it back. Submesh 0 is a triangle on the left,
        // submesh 1 a strip forming a square on the right.
        Mesh* mesh = MakeMesh("Shapes", 3, 1);
        const std::vector<Vector3f> positions = {
            Vector3f(1.1f, -0.9f, 0), Vector3f(1.9f, -0.9f, 0), Vector3f(1.5f, 0.9f, 0),
            Vector3f(2.1f, -0.5f, 0), Vector3f(2.9f, -0.5f, 0), Vector3f(2.1f, 0.5f, 0), Vector3f(2.9f, 0.5f, 0)};
        ASSERT_TRUE(mesh->SetVertices(positions.data(), 7));
        mesh->SetSubMeshCount(2);
        const uint32_t triangle[] = {0, 1, 2};
        const uint32_t strip[] = {3, 4, 5, 6};
        ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0));
        ASSERT_TRUE(mesh->SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, kMeshIndicesNone));
        mesh->SetMeshCompression(c.compression);
        MeshFilter* filter = nullptr;
        MeshRenderer* authored = MakeMeshRenderer("Shapes", mesh, &filter);
        ASSERT_NE(nullptr, authored);
        GameObject& go = authored->GetGameObject();
        go.QueryComponent<Transform>()->SetLocalPosition(Vector3f(-2.0f, 0.0f, 0.0f));
        const std::string file = c.bigEndian ? "level1" : "level0";
        WriteScene(file, go, *mesh, c.bigEndian);

        MeshRenderer* renderer = LoadScene(file);
        ASSERT_NE(nullptr, renderer);
        Mesh* loaded = renderer->GetCachedMesh();
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(7u, loaded->GetVertexCount());
        EXPECT_EQ(2u, loaded->GetSubMeshCount());

        renderer->TransformChanged();
        std::vector<RenderNode> nodes(1);
        const RenderNodeFillRequest request{renderer, 1.0f, 0, &memory.allocator};
        ASSERT_EQ(0, renderer->FillRenderNode(nodes.data(), request));

        meshtest::StartUnculledFrameGLES(device, nodes[0].rendererData.worldMatrix, 32);
        glestest::TestValueLookupGLES values;
        built.Apply(device, values);
        const uint32_t callsBefore = device.GetStats().GetDrawCounters().calls;
        nodes[0].drawCallback(nodes.data(), 0, *built.Bindings(), 0);
        nodes[0].drawCallback(nodes.data(), 0, *built.Bindings(), 1);
        device.FinishFrame();
        device.ShowFrame();
        ReleaseRenderNode(nodes.data(), 0);

        for (const meshtest::TwoShapeProbe& probe : meshtest::kTwoShapeProbes)
        {
            EXPECT_TRUE(glestest::PixelNear(real->PixelAt(probe.x, probe.y), 0, probe.inside ? 255 : 0, 0, 255))
                << probe.x << ", " << probe.y;
        }
        EXPECT_EQ(2u, device.GetStats().GetDrawCounters().calls - callsBefore);
    }
}
