// The sky on Mesa (llvmpipe) through the OpenGL ES 3 device: a six-pass sky
// shader whose pass i paints face i in a colour of its own, seen through a
// camera turned towards each face in turn, then between two faces.
#include "Runtime/Camera/RenderLoops/Skybox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/Testing/SkyboxTestSupport.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
// Builds a shader asset in memory, loads it through the binary reader, draws the sky with it on a
// real OpenGL ES context and reads pixels back. One colour table feeds both ends: the asset
// builder writes colour i into pass i, and the test expects colour i after turning the camera by
// turn i, so table, passes and turns must share one face order. The fixture creates the device
// before a shader is loaded and skips the test where no context can be had.
const int32_t kSkyGLESProgramTypeES3 = 4;

struct FaceColour
{
    uint8_t r, g, b;
};
// Faces +z, -z, +x, -x, +y, -y.
const FaceColour kFaceColours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

// Script and entries grow together: pass i names GpuProgramIndex i, and the loop's i-th push_back
// puts its program at that index. An extra entry pushed in between would shift the indices and
// give faces the wrong colour.
ShaderAssetDesc SkyGLESShaderAsset()
{
    ShaderAssetDesc desc;
    desc.name = "Test/SixSidedSky";
    desc.script = "Shader \"Test/SixSidedSky\" {\n SubShader { Tags { \"Queue\"=\"Background\" }"
                  " Cull Off ZWrite Off\n";
    for (int face = 0; face < 6; ++face)
    {
        const std::string index = std::to_string(face);
        // Both programs of a pass name the same index because one entry holds both stages, told
        // apart by the VERTEX and FRAGMENT sections of its source.
        desc.script += "  Pass {\n   Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex " + index +
                       " } }\n   Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n  }\n";
        // The channels are 0 or 255, so the division gives exactly 0 or 1 and the result does not
        // depend on how an 8-bit target rounds.
        const FaceColour& c = kFaceColours[face];
        BinarySubProgramDesc entry;
        entry.programType = kSkyGLESProgramTypeES3;
        entry.code = "#version 300 es\n#ifdef VERTEX\n"
                     "in highp vec4 in_POSITION0;\n"
                     "uniform highp mat4 glstate_matrix_mvp;\n"
                     "void main()\n{\ngl_Position = glstate_matrix_mvp * in_POSITION0;\n}\n#endif\n"
                     "#ifdef FRAGMENT\nprecision mediump float;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n{\nSV_Target0 = vec4(" +
                     std::to_string(c.r / 255.0f) + ", " + std::to_string(c.g / 255.0f) + ", " +
                     std::to_string(c.b / 255.0f) + ", 1.0);\n}\n#endif\n";
        entry.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
        desc.entries.push_back(WriteBinarySubProgram(entry));
    }
    desc.script += " }\n Fallback Off\n}\n";
    desc.baked = true;
    return desc;
}

class RenderLoops_SkyboxGLES : public skytest::SkyTest
{
protected:
    void SetUp() override
    {
        skytest::SkyTest::SetUp();
        // The sheets' names are the registry's: keep the device's property
        // names the registry's too.
        const ShaderPropertyNameFunction registryNames = SetShaderPropertyNameFunction(nullptr);
        SetShaderPropertyNameFunction(registryNames);
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 64, 64));
        // GTEST_SKIP returns from SetUp, so environment stays null and the test body does not run.
        // TearDown still runs, and resetting the null pointer there does nothing.
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
        SetShaderPropertyNameFunction(registryNames);
    }
    void TearDown() override
    {
        // The base fixture goes first, while the device and the environment still exist; then the
        // environment, which was built on the device, and the device last.
        skytest::SkyTest::TearDown();
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }

    Material* LoadSkyMaterial()
    {
        Shader* shader = QUARN_NEW(Shader, kMemShader)(kMemShader, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(shader);
        Keep(shader);
        const std::vector<uint8_t> bytes = WriteShaderAsset(SkyGLESShaderAsset());
        // The reader is given a pointer into the vector, so bytes must stay alive and unchanged
        // until the transfer has ended.
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        shader->Transfer_BinaryRead(transfer);
        transfer.GetCachedReader().End();
        shader->PostReadData();
        shader->AwakeFromLoad(kAwakeFromLoadFromFile);
        // A null result stops the test at its first assertion instead of letting it draw with an
        // unusable shader.
        if (!shader->IsSupported())
            return nullptr;
        return MakeMaterial(shader);
    }

    // One frame: cleared to grey, the camera's view on the device, the sky.
    void DrawFrame(Material& material, Camera& camera)
    {
        Device().StartFrame();
        Device().SetViewportRect(0, 0, 64, 64);
        // Grey matches none of the six face colours, so a pixel the sky leaves uncovered fails the
        // comparison.
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0);
        // RenderSkybox makes its own projection and model matrix from the camera but draws with
        // the view the device already holds. Without this line, turning the camera would not turn
        // the sky.
        Device().SetCameraViewMatrix(camera.GetWorldToCameraMatrix());
        Device().SetCameraProjection(camera.GetProjectionMatrix());
        RenderSkybox(&material, camera);
        Device().FinishFrame();
        Device().ShowFrame();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
};

TEST_F(RenderLoops_SkyboxGLES, EachFaceOfASixPassSkyShowsItsPassColourInItsDirection)
{
    Material* material = LoadSkyMaterial();
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->GetActivePassCount(), 6);

    Camera* camera = MakeCamera("Cam");
    camera->SetAspect(1.0f);
    camera->SetNear(0.3f);
    camera->SetFar(50.0f);
    Transform& transform = TransformOf(*camera);
    transform.SetPositionNotify(Vector3f(2.0f, -1.0f, 7.0f));

    // Euler angles (degrees) that turn the camera's forward (+z) onto each
    // face in order.
    const Vector3f turns[6] = {Vector3f(0.0f, 0.0f, 0.0f),   Vector3f(0.0f, 180.0f, 0.0f),
                               Vector3f(0.0f, 90.0f, 0.0f),  Vector3f(0.0f, -90.0f, 0.0f),
                               Vector3f(-90.0f, 0.0f, 0.0f), Vector3f(90.0f, 0.0f, 0.0f)};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        transform.SetRotationNotify(EulerToQuaternion(turns[face] * kDeg2Rad));
        DrawFrame(*material, *camera);
        const FaceColour& c = kFaceColours[face];
        // The middle and points near the corners of the view: one face fills
        // a 60-degree view.
        for (int y : {8, 32, 56})
        {
            // Pixel 8 has its centre at 8.5 / 32 - 1 = -0.73 of the half width. Times tan 30
            // (0.577) that is 0.42 sideways per unit of depth, well short of the face's edge at 1.
            for (int x : {8, 32, 56})
                EXPECT_TRUE(glestest::PixelNear(real->PixelAt(x, y), c.r, c.g, c.b, 255, 1)) << x << ", " << y;
        }
    }

    // Turned 45 degrees about y: +z on the left half, +x on the right.
    transform.SetRotationNotify(EulerToQuaternion(Vector3f(0.0f, 45.0f, 0.0f) * kDeg2Rad));
    DrawFrame(*material, *camera);
    // Pixel 16 lies about 16 degrees left of the view's centre, so it looks 29 degrees from +z,
    // and pixel 48 looks about 62 degrees from it. The faces meet at 45, so both samples stay
    // clear of the seam.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 32), 255, 0, 0, 255, 1));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 32), 0, 0, 255, 255, 1));
}
}  // namespace
