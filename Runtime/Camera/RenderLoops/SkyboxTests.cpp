// The sky on a recording device: which mesh a material draws with and how,
// the sky meshes themselves, the projection, model matrix and lighting the
// sky shader sees, and that the device's matrices come back.
#include "Runtime/Camera/RenderLoops/Skybox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/Testing/SkyboxTestSupport.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderProgramTestSupport.h"

namespace
{
// One pass of a sky shader: a vertex program reading position and colour;
// `extra` goes before the programs (tags, a name).
std::string SkyPass(const char* extra = "")
{
    // With the default argument the pass has no LightMode tag, and such a pass counts as one the
    // sphere draws.
    return std::string(" Pass { ") + extra +
           " Program \"vp\" { SubProgram { Bind \"vertex\" Vertex Bind \"color\" Color \"v\" } }"
           " Program \"fp\" { SubProgram { \"f\" } } }\n";
}

std::string SkyShaderText(const std::vector<std::string>& passes)
{
    // Passes are appended in the vector's order, so an element's index is its pass index and, for
    // a six-pass shader, its cube face.
    std::string text = "Shader \"Test/Sky\" { SubShader { Tags { \"Queue\"=\"Background\" }\n";
    for (const std::string& pass : passes)
        text += pass;
    return text + "} }";
}

std::string PlainSkyShader(int passCount)
{
    // The passes are identical, so their number alone decides between cube and sphere.
    return SkyShaderText(std::vector<std::string>(passCount, SkyPass()));
}

uint32_t SkyFloatBits(float value)
{
    uint32_t bits;
    // Copying the bytes is the defined way to read a float's bits; reading it through a cast
    // pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The draw ranges' texts of the recorded draws.
std::vector<std::string> SkyDrawRanges(const RecordingGfxDevice& device)
{
    std::vector<std::string> ranges;
    // Arguments 1 and 3 are the vertex streams and the draw ranges, in the parameter order of
    // DrawFromBuffers. The joined text therefore shows which buffer and which vertices a draw
    // used.
    for (const RecordedGfxCall* call : device.GetCallsTo(kGfxOp_DrawFromBuffers))
        ranges.push_back(call->arguments[1].text + " " + call->arguments[3].text);
    return ranges;
}

class RenderLoops_Skybox : public skytest::SkyTest
{
protected:
    void SetUp() override
    {
        skytest::SkyTest::SetUp();
        m_Device.reset(new shadertest::ScopedProgramTestDevice());
        camera = MakeCamera("Cam");
        // The projection and model matrix tests count on these numbers: near 0.5 gives a sky near
        // plane of 0.005, far 200 gives a scale of 2000, and three different coordinates show up a
        // swapped axis.
        camera->SetNear(0.5f);
        camera->SetFar(200.0f);
        TransformOf(*camera).SetPositionNotify(Vector3f(3.0f, 4.0f, 5.0f));
    }
    void TearDown() override
    {
        // The base fixture is torn down while the recording device is still installed, the reverse
        // of SetUp.
        skytest::SkyTest::TearDown();
        m_Device.reset();
    }

    RecordingGfxDevice& Device() { return m_Device->device; }

    Material* SkyMaterial(const std::string& text)
    {
        Shader* shader = MakeShader(text);
        // EXPECT only notes the failure and carries on, so null is passed along and the tests
        // assert on it before they draw.
        EXPECT_NE(shader, nullptr);
        return shader != nullptr ? MakeMaterial(shader) : nullptr;
    }

    Camera* camera = nullptr;

private:
    std::unique_ptr<shadertest::ScopedProgramTestDevice> m_Device;
};

TEST_F(RenderLoops_Skybox, SixPassesDrawTheCubeFaceByFaceAndFiveOrSevenDrawTheSphere)
{
    Material* six = SkyMaterial(PlainSkyShader(6));
    ASSERT_NE(six, nullptr);
    // Drops what loading the shader recorded, so that the buffer fills counted below are the sky's
    // own.
    Device().ClearCalls();
    RenderSkybox(six, *camera);

    // The cube: 36 vertices of 24 bytes, made once; face i from vertex 6i.
    const std::vector<const RecordedGfxCall*> fills = Device().GetCallsTo(kGfxOp_FillBuffer);
    ASSERT_EQ(fills.size(), 1u);
    // 36 vertices x 24 bytes = 864 bytes, all six faces in a single fill.
    EXPECT_EQ(fills[0]->arguments[3].text, "864");
    EXPECT_EQ(SkyDrawRanges(Device()), (std::vector<std::string>{
                                        "[(vb1, 24)] [(0, 0, 0, 0, 0, 6, 0)]",
                                        "[(vb1, 24)] [(0, 0, 0, 0, 6, 6, 0)]",
                                        "[(vb1, 24)] [(0, 0, 0, 0, 12, 6, 0)]",
                                        "[(vb1, 24)] [(0, 0, 0, 0, 18, 6, 0)]",
                                        "[(vb1, 24)] [(0, 0, 0, 0, 24, 6, 0)]",
                                        "[(vb1, 24)] [(0, 0, 0, 0, 30, 6, 0)]",
                                    }));
    Device().ClearCalls();
    RenderSkybox(six, *camera);
    // The second draw finds the cube already made: no upload, but again one draw per face.
    EXPECT_EQ(Device().CountCalls(kGfxOp_FillBuffer), 0);
    EXPECT_EQ(Device().CountCalls(kGfxOp_DrawFromBuffers), 6);

    // Five and seven are the neighbours of six, so a test for "at least six" or "at most six"
    // passes would fail here.
    for (int passes : {5, 7})
    {
        SCOPED_TRACE(passes);
        Material* material = SkyMaterial(PlainSkyShader(passes));
        ASSERT_NE(material, nullptr);
        Device().ClearCalls();
        RenderSkybox(material, *camera);
        // The sphere once per pass: 1,680 triangles of 28-byte vertices.
        const std::vector<std::string> ranges = SkyDrawRanges(Device());
        ASSERT_EQ(ranges.size(), (size_t)passes);
        // 1,680 triangles x 3 vertices = 5,040, drawn from vertex 0. The sphere's buffer is vb2
        // because the cube drawn above already took vb1.
        EXPECT_EQ(ranges[0], "[(vb2, 28)] [(0, 0, 0, 0, 0, 5040, 0)]");
        EXPECT_EQ(ranges[passes - 1], ranges[0]);
        EXPECT_EQ(GetSkySphereVertexCount(), 5040);
    }
    // The sphere was made once for both materials.
    const std::vector<const RecordedGfxCall*> sphereFills = Device().GetCallsTo(kGfxOp_FillBuffer);
    // The calls were last cleared at the start of the seven-pass round, so this looks at that
    // round only. The five-pass round before it had already filled the buffer.
    EXPECT_EQ(sphereFills.size(), 0u);
}

TEST_F(RenderLoops_Skybox, OnlyOrdinaryPassesDrawAndTheSphereOnlyWithItsLightModes)
{
    // Six passes, the fourth a grab pass: that face is skipped.
    std::vector<std::string> cube(6, SkyPass());
    // The grab pass still counts towards the six, so the material keeps drawing the cube and only
    // loses the face of pass 3.
    cube[3] = " GrabPass { }\n";
    GetGraphicsCapabilities().hasRenderTextures = true;
    GetGraphicsCapabilities().maxRenderTextureSize = 256;
    Material* withGrab = SkyMaterial(SkyShaderText(cube));
    ASSERT_NE(withGrab, nullptr);
    Device().ClearCalls();
    RenderSkybox(withGrab, *camera);
    std::vector<std::string> ranges = SkyDrawRanges(Device());
    ASSERT_EQ(ranges.size(), 5u);
    // The draws left start at vertices 0, 6, 12, 24 and 30. The fourth one starting at 24 = 4 x 6
    // shows that the face follows the pass index and not the number of draws made so far.
    EXPECT_EQ(ranges[3], "[(vb1, 24)] [(0, 0, 0, 0, 24, 6, 0)]");

    // Sphere passes: Always, Vertex and ForwardBase draw; ShadowCaster,
    // ForwardAdd and a grab pass do not.
    Material* sphere = SkyMaterial(SkyShaderText({
        SkyPass("Tags { \"LightMode\"=\"ShadowCaster\" }"),
        SkyPass(),
        SkyPass("Tags { \"LightMode\"=\"ForwardAdd\" }"),
        SkyPass("Tags { \"LightMode\"=\"Vertex\" }"),
        " GrabPass { }\n",
        SkyPass("Tags { \"LightMode\"=\"ForwardBase\" }"),
        SkyPass("Tags { \"LightMode\"=\"ShadowCaster\" }"),
    }));
    ASSERT_NE(sphere, nullptr);
    // Seven active passes, skipped ones included, lead to the sphere.
    ASSERT_EQ(sphere->GetActivePassCount(), 7);
    Device().ClearCalls();
    RenderSkybox(sphere, *camera);
    // Passes 1, 3 and 5 draw: the untagged one, Vertex and ForwardBase.
    EXPECT_EQ(Device().CountCalls(kGfxOp_DrawFromBuffers), 3);

    // Without a material nothing happens at all.
    Device().ClearCalls();
    RenderSkybox(nullptr, *camera);
    // The whole call list is checked, not just the draws, so recorded state changes would fail
    // this too.
    EXPECT_TRUE(Device().GetCalls().empty());
}

TEST_F(RenderLoops_Skybox, TheCubeHasSixClosedFacesEachOnItsPlane)
{
    const SkyCubeVertex* vertices = GetSkyCubeVertices();
    // Faces +z, -z, +x, -x, +y, -y.
    const int axis[6] = {2, 2, 0, 0, 1, 1};
    const float side[6] = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        for (int i = 0; i < 6; ++i)
        {
            const SkyCubeVertex& v = vertices[face * 6 + i];
            EXPECT_EQ(v.position[axis[face]], side[face]);
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
            EXPECT_TRUE(v.uv.x == 0.0f || v.uv.x == 1.0f);
            EXPECT_TRUE(v.uv.y == 0.0f || v.uv.y == 1.0f);
        }
        // A corner keeps its texture coordinate, and the four corners have
        // four different ones.
        for (int i = 0; i < 6; ++i)
        {
            for (int j = 0; j < 6; ++j)
            {
                // Six vertices cover four corners, so some positions repeat. Comparing every pair
                // demands equal coordinates for equal corners and different ones otherwise, which
                // rules out a face with a collapsed or mirrored half.
                const SkyCubeVertex& a = vertices[face * 6 + i];
                const SkyCubeVertex& b = vertices[face * 6 + j];
                if (a.position == b.position)
                    EXPECT_TRUE(a.uv == b.uv) << i << " and " << j;
                else
                    EXPECT_FALSE(a.uv == b.uv) << i << " and " << j;
            }
        }
        // Two triangles sharing their first vertex, together the whole face
        // (areas 2 + 2), both wound alike, seen from inside.
        for (int t = 0; t < 2; ++t)
        {
            const Vector3f& a = vertices[face * 6 + 3 * t].position;
            const Vector3f& b = vertices[face * 6 + 3 * t + 1].position;
            const Vector3f& c = vertices[face * 6 + 3 * t + 2].position;
            const Vector3f normal = Cross(b - a, c - a);
            // The cross product is as long as twice the triangle's area: legs of 2 and 2 give area
            // 2 and length 4.
            EXPECT_FLOAT_EQ(Magnitude(normal), 4.0f);
            // The cube is centred on the origin, so a corner's position points outwards and a
            // negative product means the normal points in. On +z the normal is (0, 0, -4) and a.z
            // is 1, which gives -4.
            EXPECT_LT(Dot(normal, a), 0.0f) << "triangle " << t;
        }
    }
}

TEST_F(RenderLoops_Skybox, TheSphereIsAClosedUnitSphereOf1680Triangles)
{
    dynamic_array<SkySphereVertex> vertices(kMemTempAlloc);
    BuildSkySphereVertices(vertices);
    ASSERT_EQ(vertices.size(), 5040u);

    double area = 0.0;
    // Each triangle is sorted by the sign of its normal against a + b + c, which points from the
    // centre towards the triangle. A triangle without area gives 0 and counts as inward.
    int inward = 0, outward = 0, nearHorizon = 0;
    for (size_t i = 0; i < vertices.size(); i += 3)
    {
        for (size_t k = 0; k < 3; ++k)
        {
            const SkySphereVertex& v = vertices[i + k];
            EXPECT_NEAR(Magnitude(v.position), 1.0f, 1e-5f);
            // memcmp demands the same bits, which is stricter than ==: it also tells 0 from -0.
            EXPECT_EQ(std::memcmp(&v.uv, &v.position, sizeof(Vector3f)), 0);
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
        }
        const Vector3f& a = vertices[i].position;
        const Vector3f& b = vertices[i + 1].position;
        const Vector3f& c = vertices[i + 2].position;
        const Vector3f normal = Cross(b - a, c - a);
        area += 0.5 * Magnitude(normal);
        (Dot(normal, a + b + c) > 0.0f ? outward : inward) += 1;
        if (std::fabs(a.y) <= 0.25f && std::fabs(b.y) <= 0.25f && std::fabs(c.y) <= 0.25f)
            ++nearHorizon;
    }
    // One winding throughout; the flat pieces nearly cover the sphere's 4 pi.
    EXPECT_TRUE(inward == 0 || outward == 0) << inward << " inward, " << outward << " outward";
    // Flat triangles with their corners on the sphere lie inside it, so their total stays below 4
    // pi (12.57). The lower bound is 12.32; a larger hole would fall below it, and enough overlap
    // would exceed the upper one.
    EXPECT_GT(area, 0.98 * 4.0 * M_PI);
    EXPECT_LT(area, 4.0 * M_PI);
    // The horizon is finer than the poles.
    EXPECT_GT(nearHorizon, 1680 / 3);
}

TEST_F(RenderLoops_Skybox, TheSkyIsDrawnAroundTheCameraWithTheFarPlaneAtInfinity)
{
    const Matrix4x4f projection = ComputeSkyboxProjection(*camera);
    // These bits are -(1 - 17 / 2^24), the float nearest to -0.999999. At distance d the depth is
    // 0.999999 - 1.999999 x 0.005 / d, which stays below 1 however large d grows: at 2000 it is
    // about 0.999994.
    EXPECT_EQ(SkyFloatBits(projection.Get(2, 2)), 0xBF7FFFEFu);
    EXPECT_FLOAT_EQ(projection.Get(2, 3), -1.999999f * 0.005f);
    EXPECT_EQ(projection.Get(3, 2), -1.0f);
    // x and y as the camera's own projection.
    const Matrix4x4f& regular = camera->GetProjectionMatrix();
    EXPECT_FLOAT_EQ(projection.Get(0, 0), regular.Get(0, 0));
    EXPECT_FLOAT_EQ(projection.Get(1, 1), regular.Get(1, 1));

    const Matrix4x4f model = ComputeSkyboxModelMatrix(*camera);
    Matrix4x4f expectedModel;
    // 10 x the far distance of 200. The translation then goes into the fourth column, with the row
    // as Get's first index.
    expectedModel.SetScale(Vector3f(2000.0f, 2000.0f, 2000.0f));
    expectedModel.Get(0, 3) = 3.0f;
    expectedModel.Get(1, 3) = 4.0f;
    expectedModel.Get(2, 3) = 5.0f;
    EXPECT_TRUE(SameMatrixBits(model, expectedModel));

    // An orthographic camera: the identity with the same z row.
    camera->SetOrthographic(true);
    const Matrix4x4f ortho = ComputeSkyboxProjection(*camera);
    EXPECT_EQ(ortho.Get(0, 0), 1.0f);
    EXPECT_EQ(ortho.Get(1, 1), 1.0f);
    // Only the z row and (3, 2) are replaced, so the identity's 1 stays here, where a perspective
    // matrix has 0. Clip w is then the distance plus 1.
    EXPECT_EQ(ortho.Get(3, 3), 1.0f);
    EXPECT_EQ(SkyFloatBits(ortho.Get(2, 2)), 0xBF7FFFEFu);
    EXPECT_EQ(ortho.Get(3, 2), -1.0f);

    // The draw sets them and then puts the device's matrices back.
    Material* material = SkyMaterial(PlainSkyShader(1));
    ASSERT_NE(material, nullptr);
    // Three different start values, so that putting a matrix back in the wrong slot is noticed as
    // well as not putting it back.
    const Matrix4x4f viewBefore = MakeCountingMatrix(10.0f);
    const Matrix4x4f modelBefore = MakeCountingMatrix(30.0f);
    const Matrix4x4f projectionBefore = MakeCountingMatrix(50.0f);
    Device().SetCameraViewMatrix(viewBefore);
    Device().SetModelMatrix(modelBefore);
    Device().SetCameraProjection(projectionBefore);
    // What the device holds while the sky draws.
    std::vector<Matrix4x4f> atDraw;
    Device().scripts.DrawFromBuffers = [&](IndexBuffer*, const GfxVertexStream*, int, const GfxDrawRange*, int,
                                           VertexDeclaration*, const ShaderChannelBindings&) {
        atDraw.push_back(Device().GetCameraProjection());
        atDraw.push_back(Device().GetModelMatrix());
        atDraw.push_back(Device().GetCameraViewMatrix());
    };
    // Back to perspective, because the matrices caught during the draw are compared with the
    // projection computed before the switch.
    camera->SetOrthographic(false);
    RenderSkybox(material, *camera);
    // The script captures atDraw by reference and must not outlive this test's locals.
    Device().scripts.DrawFromBuffers = nullptr;
    // One pass makes one sphere draw, and each draw adds three matrices.
    ASSERT_EQ(atDraw.size(), 3u);
    EXPECT_TRUE(SameMatrixBits(atDraw[0], projection));
    EXPECT_TRUE(SameMatrixBits(atDraw[1], expectedModel));
    // Projection and model matrix are the sky's own during the draw, but the view is the one the
    // caller set.
    EXPECT_TRUE(SameMatrixBits(atDraw[2], viewBefore));
    EXPECT_TRUE(SameMatrixBits(Device().GetCameraViewMatrix(), viewBefore));
    EXPECT_TRUE(SameMatrixBits(Device().GetModelMatrix(), modelBefore));
    EXPECT_TRUE(SameMatrixBits(Device().GetCameraProjection(), projectionBefore));
}

TEST_F(RenderLoops_Skybox, TheSkyShaderSeesTheSunAsItsOnlyLightAndZeroAmbient)
{
    BuiltinShaderParamValues& values = Device().GetBuiltinParamValues();
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    const BuiltinVectorParam sh[7] = {kShaderVecQuarnSHAr, kShaderVecQuarnSHAg, kShaderVecQuarnSHAb,
                                      kShaderVecQuarnSHBr, kShaderVecQuarnSHBg, kShaderVecQuarnSHBb,
                                      kShaderVecQuarnSHC};
    // Values other than zero go in first, so the zeros read later must have been written by
    // SetupSkyboxLighting and cannot be left over from a fresh device.
    for (BuiltinVectorParam param : sh)
        values.SetVectorParam(param, Vector4f(5.0f, 5.0f, 5.0f, 5.0f));
    values.SetVectorParam(kShaderVecQuarnVertexLightParams, Vector4f(3.0f, 0.0f, 1.0f, 0.0f));
    // Stands for the state an earlier light left behind; it has to be off after the sky's set-up.
    context.keywords.Enable(kKeywordSpot);

    // No sun: down the negative z axis, black.
    SetupSkyboxLighting(SkyboxLighting(), Device(), context);
    const Vector4f direction = values.GetVectorParam(kShaderVecWorldSpaceLightPos0);
    EXPECT_EQ(direction, Vector4f(0.0f, 0.0f, -1.0f, 0.0f));
    EXPECT_EQ(values.GetVectorParam(kShaderVecLightColor0), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values.GetVectorParam(sh[i]), Vector4f(0.0f, 0.0f, 0.0f, 0.0f)) << i;
    const Vector4f shc = values.GetVectorParam(kShaderVecQuarnSHC);
    // Only x, y and z are compared; the test makes no demand on the w of this last vector.
    EXPECT_EQ(Vector3f(shc.x, shc.y, shc.z), Vector3f(0.0f, 0.0f, 0.0f));
    // No vertex lights.
    EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnVertexLightParams).x, 0.0f);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordSpot));

    // A sun turned 90 degrees about y: its (0, 0, -1) becomes (-1, 0, 0).
    Light* sun = MakeSun(Vector3f(0.0f, 0.5f * kPI, 0.0f), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 2.0f);
    SkyboxLighting lighting;
    lighting.sun = sun;
    SetupSkyboxLighting(lighting, Device(), context);
    const Vector4f sunDirection = values.GetVectorParam(kShaderVecWorldSpaceLightPos0);
    // Turning about y by 90 degrees gives x = z x sin 90 = -1 and z = z x cos 90 = 0. The rotation
    // rounds, hence the tolerance, while w is expected to be exactly 0.
    EXPECT_NEAR(sunDirection.x, -1.0f, 1e-6f);
    EXPECT_NEAR(sunDirection.y, 0.0f, 1e-6f);
    EXPECT_NEAR(sunDirection.z, 0.0f, 1e-6f);
    EXPECT_EQ(sunDirection.w, 0.0f);
    const Vector4f sunColor = values.GetVectorParam(kShaderVecLightColor0);
    EXPECT_EQ(sunColor, sun->GetLightData().m_ShaderConstants.color);
    // The red passed to MakeSun is 1, so a value above 1 shows that the colour reaches the shader
    // scaled up and unclamped.
    EXPECT_GT(sunColor.x, 1.0f);

    // While a reflection probe renders: the direction stays, the colour is
    // black.
    lighting.renderingReflectionProbe = true;
    SetupSkyboxLighting(lighting, Device(), context);
    EXPECT_NEAR(values.GetVectorParam(kShaderVecWorldSpaceLightPos0).x, -1.0f, 1e-6f);
    EXPECT_EQ(values.GetVectorParam(kShaderVecLightColor0), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(RenderLoops_Skybox, ReleasedMeshesAreFreedAndMadeAgainOnTheNextDraw)
{
    Material* cube = SkyMaterial(PlainSkyShader(6));
    Material* sphere = SkyMaterial(PlainSkyShader(1));
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(sphere, nullptr);
    // The cube is drawn first so that it gets vb1 and the sphere vb2, the names expected when both
    // are freed.
    RenderSkybox(cube, *camera);
    RenderSkybox(sphere, *camera);
    Device().ClearCalls();
    ReleaseSkyboxMeshes();
    EXPECT_EQ(Device().GetCallTexts(), (std::vector<std::string>{"FreeBuffer(vb1)", "FreeBuffer(vb2)"}));
    EXPECT_EQ(GetSkySphereVertexCount(), 0);

    Device().ClearCalls();
    RenderSkybox(sphere, *camera);
    // One new buffer: a draw makes only the mesh it needs, so the cube stays absent.
    EXPECT_EQ(Device().CountCalls(kGfxOp_NewVertexBuffer), 1);
    EXPECT_EQ(GetSkySphereVertexCount(), 5040);

    // Native test runs release the meshes right after a sphere draw (here
    // only the sphere exists); a cube draw releases nothing.
    const int savedCount = GetCommandLineArgumentCount();
    // The command line is process-wide state, so it is saved here and put back before the checks.
    // Otherwise the flag would reach later tests, and the arguments array would go out of scope
    // while still set.
    const char* const* savedArguments = GetCommandLineArguments();
    const char* arguments[] = {"RenderLoopsTests", "-runNativeTests"};
    ParseCommandLine(2, arguments);
    Device().ClearCalls();
    RenderSkybox(sphere, *camera);
    RenderSkybox(cube, *camera);
    ParseCommandLine(savedCount, savedArguments);
    // 1 sphere draw + 6 cube faces = 7. The single freed buffer is the sphere's, as its vertex
    // count of 0 confirms.
    EXPECT_EQ(Device().CountCalls(kGfxOp_DrawFromBuffers), 7);
    EXPECT_EQ(Device().CountCalls(kGfxOp_FreeBuffer), 1);
    EXPECT_EQ(GetSkySphereVertexCount(), 0);
}
}  // namespace
