// A mesh on Mesa (llvmpipe): a triangle submesh and a quad submesh drawn
// with DrawMeshWithMatrix through the OpenGL ES device into a 32 x 32
// target with a flat-colour program, probed inside and outside each shape.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Testing/MeshGLESTestSupport.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

class Meshes_MeshDrawGLES : public meshtest::MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 32, 32));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
    }
    void TearDown() override
    {
        MeshTest::TearDown();
        DestroyMeshVertexFormatManager();
        environment.reset();
        real.reset();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
};

TEST_F(Meshes_MeshDrawGLES, ATriangleAndAQuadSubmeshAreDrawnWhereTheirMatrixPutsThem)
{
    GfxDeviceGLES& device = *real->device;
    glestest::BuiltProgramGLES built(device, 4, meshtest::FlatColourProgramGLES("vec4(1.0, 0.0, 0.0, 1.0)"),
                                     "Test/FlatRed");
    ASSERT_TRUE(built.Ready());

    // Object space is two units to the right of clip space; the matrix
    // moves it back. Left: a triangle; right: a quad, stored as quads.
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = {
        Vector3f(1.1f, -0.9f, 0), Vector3f(1.9f, -0.9f, 0), Vector3f(1.5f, 0.9f, 0),
        Vector3f(2.1f, -0.5f, 0), Vector3f(2.9f, -0.5f, 0), Vector3f(2.9f, 0.5f, 0), Vector3f(2.1f, 0.5f, 0)};
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 7));
    mesh->SetSubMeshCount(2);
    const uint32_t triangle[] = {0, 1, 2};
    const uint32_t quad[] = {3, 4, 5, 6};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0));
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kPrimitiveQuads, kMeshIndicesNone));

    Matrix4x4f identity;
    identity.SetIdentity();
    meshtest::StartUnculledFrameGLES(device, identity, 32);
    glestest::TestValueLookupGLES values;
    built.Apply(device, values);
    Matrix4x4f model;
    model.SetTranslate(Vector3f(-2.0f, 0.0f, 0.0f));
    DrawMeshWithMatrix(*built.Bindings(), *mesh, model, -1);
    EXPECT_TRUE(SameMatrixBits(identity, device.GetModelMatrix()));
    device.FinishFrame();
    device.ShowFrame();

    for (const meshtest::TwoShapeProbe& probe : meshtest::kTwoShapeProbes)
    {
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(probe.x, probe.y), probe.inside ? 255 : 0, 0, 0, 255))
            << probe.x << ", " << probe.y;
    }
    EXPECT_EQ(2u, device.GetStats().GetDrawCounters().calls);
    EXPECT_EQ(3u, device.GetStats().GetDrawCounters().primitives);
}
