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

namespace
{
const char* FlatRedProgramGLES()
{
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "in highp vec4 in_POSITION0;\n"
           "void main()\n"
           "{\n"
           "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "layout(location = 0) out mediump vec4 SV_Target0;\n"
           "void main()\n"
           "{\n"
           "    SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0);\n"
           "}\n"
           "#endif\n";
}
}  // namespace

TEST_F(Meshes_MeshDrawGLES, ATriangleAndAQuadSubmeshAreDrawnWhereTheirMatrixPutsThem)
{
    GfxDeviceGLES& device = *real->device;
    glestest::BuiltProgramGLES built(device, 4, FlatRedProgramGLES(), "Test/FlatRed");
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
    device.SetCameraProjection(identity);
    device.SetCameraViewMatrix(identity);
    device.SetModelMatrix(identity);
    device.StartFrame();
    device.SetViewportRect(0, 0, 32, 32);
    GfxRasterStateDesc noCulling = {};
    device.BindRasterState(device.MakeRasterStateObject(noCulling));
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    glestest::TestValueLookupGLES values;
    built.Apply(device, values);
    Matrix4x4f model;
    model.SetTranslate(Vector3f(-2.0f, 0.0f, 0.0f));
    DrawMeshWithMatrix(*built.Bindings(), *mesh, model, -1);
    EXPECT_TRUE(SameMatrixBits(identity, device.GetModelMatrix()));
    device.FinishFrame();
    device.ShowFrame();

    struct Probe
    {
        int x, y;
        bool red;
    };
    const Probe probes[] = {
        {8, 10, true},    // inside the triangle
        {2, 29, false},   // above the triangle's left side
        {14, 28, false},  // above its right side
        {24, 16, true},   // the quad's centre
        {18, 10, true},   // near its lower-left corner (the first expanded triangle)
        {29, 21, true},   // near its upper-right corner (the second one)
        {24, 27, false},  // above the quad
        {24, 4, false},   // below it
        {16, 16, false},  // between the shapes
    };
    for (const Probe& probe : probes)
    {
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(probe.x, probe.y), probe.red ? 255 : 0, 0, 0, 255))
            << probe.x << ", " << probe.y;
    }
    EXPECT_EQ(2u, device.GetStats().GetDrawCounters().calls);
    EXPECT_EQ(3u, device.GetStats().GetDrawCounters().primitives);
}
