/*
 * Draws the sky either as a cube, one shader pass per face, or as a sphere drawn whole by each
 * suitable pass. RenderSkybox is the full path: it replaces the device matrices, sets neutral
 * lighting values, then picks the shape from the pass count of the active subshader.
 * DrawSkyboxFace and DrawSkyboxSphere issue only the draws, so their caller has to set up matrices
 * and lighting first. Both paths share one lazily filled set of vertex buffers, tied to a single
 * device and dropped by ReleaseSkyboxMeshes. The sphere is generated from an octahedron and gets
 * extra triangles near the horizon.
 */
#include "Runtime/Camera/RenderLoops/Skybox.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
const uint32_t kWhite = 0xFFFFFFFFu;
// Also the test for the shape: a subshader with exactly this many passes is drawn as a cube, and
// one with five or seven as a sphere.
const int kSkyCubePassCount = 6;
// The far plane at infinity: the depth scale just below 1.
const float kInfiniteFarDepthScale = -0.999999f;
const float kInfiniteFarDepthOffset = -1.999999f;

#define SKY_VERTEX(x, y, z, u, v) {Vector3f(x, y, z), kWhite, Vector2f(u, v)}
// Two triangles a face, in the order +Z, -Z, +X, -X, +Y, -Y. The pass index selects the face by
// its offset in this table, so reordering the rows would put a pass's image on the wrong side.
const SkyCubeVertex kSkyCube[kSkyCubeVertexCount] = {
    SKY_VERTEX(-1, 1, 1, 0, 1),  SKY_VERTEX(1, 1, 1, 1, 1),    SKY_VERTEX(1, -1, 1, 1, 0),
    SKY_VERTEX(-1, 1, 1, 0, 1),  SKY_VERTEX(1, -1, 1, 1, 0),   SKY_VERTEX(-1, -1, 1, 0, 0),
    SKY_VERTEX(1, 1, -1, 0, 1),  SKY_VERTEX(-1, 1, -1, 1, 1),  SKY_VERTEX(-1, -1, -1, 1, 0),
    SKY_VERTEX(1, 1, -1, 0, 1),  SKY_VERTEX(-1, -1, -1, 1, 0), SKY_VERTEX(1, -1, -1, 0, 0),
    SKY_VERTEX(1, 1, 1, 0, 1),   SKY_VERTEX(1, 1, -1, 1, 1),   SKY_VERTEX(1, -1, -1, 1, 0),
    SKY_VERTEX(1, 1, 1, 0, 1),   SKY_VERTEX(1, -1, -1, 1, 0),  SKY_VERTEX(1, -1, 1, 0, 0),
    SKY_VERTEX(-1, 1, -1, 0, 1), SKY_VERTEX(-1, 1, 1, 1, 1),   SKY_VERTEX(-1, -1, 1, 1, 0),
    SKY_VERTEX(-1, 1, -1, 0, 1), SKY_VERTEX(-1, -1, 1, 1, 0),  SKY_VERTEX(-1, -1, -1, 0, 0),
    SKY_VERTEX(-1, 1, -1, 0, 1), SKY_VERTEX(1, 1, -1, 1, 1),   SKY_VERTEX(1, 1, 1, 1, 0),
    SKY_VERTEX(-1, 1, -1, 0, 1), SKY_VERTEX(1, 1, 1, 1, 0),    SKY_VERTEX(-1, 1, 1, 0, 0),
    SKY_VERTEX(-1, -1, 1, 0, 1), SKY_VERTEX(1, -1, 1, 1, 1),   SKY_VERTEX(1, -1, -1, 1, 0),
    SKY_VERTEX(-1, -1, 1, 0, 1), SKY_VERTEX(1, -1, -1, 1, 0),  SKY_VERTEX(-1, -1, -1, 0, 0),
};
#undef SKY_VERTEX

StaticVertexFormatSlot s_SkyCubeFormat;
// The initializer runs for the registration, not for the bool. It has to stay below
// s_SkyCubeFormat, since objects in one source file are initialized in the order they are defined.
[[maybe_unused]] const bool s_SkyCubeFormatRegistered =
    StaticVertexFormatSlot::Register(s_SkyCubeFormat, kSkyChannelMask);

// The meshes and the device that made them: a buffer of another device is
// forgotten rather than used.
struct SkyMeshes
{
    GfxDevice* device = nullptr;
    VertexBuffer* cube = nullptr;
    VertexBuffer* sphere = nullptr;
    // Describes the sphere buffer only while sphere is not null; it is known once the vertices
    // have been built.
    int sphereVertexCount = 0;
};
SkyMeshes s_Meshes;

void ForgetMeshesOfAnotherDevice(GfxDevice& device)
{
    // The old pointers are dropped without FreeBuffer, because they belong to the other device and
    // must not be handed to this one. Both buffer getters call this first, so a cached pointer
    // they return was made by the device passed in.
    if (s_Meshes.device != &device)
        s_Meshes = SkyMeshes();
    s_Meshes.device = &device;
}

VertexBuffer* GetSkyCubeBuffer(GfxDevice& device)
{
    ForgetMeshesOfAnotherDevice(device);
    // A failed allocation leaves the pointer null, so the next call tries again.
    if (s_Meshes.cube == nullptr)
    {
        s_Meshes.cube = device.NewVertexBuffer();
        if (s_Meshes.cube != nullptr)
            device.FillBuffer(s_Meshes.cube, 0, 0, sizeof(kSkyCube), kSkyCube, 0);
    }
    return s_Meshes.cube;
}

VertexBuffer* GetSkySphereBuffer(GfxDevice& device)
{
    ForgetMeshesOfAnotherDevice(device);
    if (s_Meshes.sphere == nullptr)
    {
        dynamic_array<SkySphereVertex> vertices(kMemTempAlloc);
        BuildSkySphereVertices(vertices);
        // The count is stored only after the buffer exists and is filled. If creation fails it
        // stays 0, and the next call builds the vertices again.
        s_Meshes.sphere = device.NewVertexBuffer();
        if (s_Meshes.sphere == nullptr)
            return nullptr;
        device.FillBuffer(s_Meshes.sphere, 0, 0, (uint64_t)vertices.size() * sizeof(SkySphereVertex),
                          vertices.data(), 0);
        s_Meshes.sphereVertexCount = (int)vertices.size();
    }
    return s_Meshes.sphere;
}

// The default layout of the sky's channels; the sphere widens its texture
// coordinate to three components.
MeshVertexFormat* GetSkyVertexFormat(bool sphere)
{
    // The registered slot describes the cube's two-component texture coordinate, so the sphere
    // can't use it. While the slot is still empty, the cube takes the longer way below, through
    // the format manager.
    if (!sphere && s_SkyCubeFormat.format != nullptr)
        return s_SkyCubeFormat.format;
    ChannelFormat formats[kShaderChannelCount];
    // Works on a copy, so widening the sphere's coordinate does not alter the shared default
    // formats.
    std::memcpy(formats, DefaultVertexChannelFormats, sizeof(formats));
    if (sphere)
        formats[kShaderChannelTexCoord0].dimension = 3;
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    BuildChannelLayoutFromMask(kSkyChannelMask, formats, layout.channels);
    return GetMeshVertexFormatManager().GetVertexFormat(layout);
}

// One non-indexed triangle-list draw of the buffer's vertices [first, first
// + count) with the streams the pass reads.
void DrawSkyVertices(GfxDevice& device, VertexBuffer* buffer, uint32_t stride, MeshVertexFormat& format,
                     const ShaderChannelBindings& bindings, int first, int count, int bufferVertexCount)
{
    GfxVertexStream streams[3] = {};
    int streamCount = 1;
    streams[0].buffer = buffer;
    streams[0].stride = stride;
    // Takes the size of the whole buffer rather than count, because the range may start far into
    // it: the last cube face draws 6 vertices but reads up to vertex 35. The two masks tell what
    // the pass reads and what the sky's own stream carries.
    format.AddDefaultStreams(streams, streamCount, bufferVertexCount, bindings.channelMask, kSkyChannelMask);
    GfxDrawRange range = {};
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    device.DrawFromBuffers(nullptr, streams, streamCount, &range, 1,
                           format.GetVertexDeclaration(bindings.channelMask), bindings);
}

// The subshader must have at least six passes, since GetPass is called for each face without a
// check; RenderSkybox ensures this by comparing the count. A face whose pass has another type or
// fails to activate is left out, and the remaining faces are still drawn.
void DrawSkyCube(GfxDevice& device, Material& material, const Tintwork::SubShader& subShader,
                 ShaderPassContext& context)
{
    VertexBuffer* buffer = GetSkyCubeBuffer(device);
    MeshVertexFormat* format = GetSkyVertexFormat(false);
    if (buffer == nullptr || format == nullptr)
        return;
    for (int face = 0; face < kSkyCubePassCount; ++face)
    {
        if (subShader.GetPass(face)->type != Tintwork::kPassTypeNormal)
            continue;
        const ShaderChannelBindings* bindings = material.ActivatePass(face, context);
        if (bindings == nullptr)
            continue;
        // With six vertices a face, face 2 starts at vertex 12 and draws 12 to 17, the +X side.
        DrawSkyVertices(device, buffer, sizeof(SkyCubeVertex), *format, *bindings, face * kSkyCubeFaceVertexCount,
                        kSkyCubeFaceVertexCount, kSkyCubeVertexCount);
    }
}

bool IsSkySpherePass(const Tintwork::Pass& pass)
{
    return pass.type == Tintwork::kPassTypeNormal &&
           (pass.lightMode == kLightModeAlways || pass.lightMode == kLightModeVertex ||
            pass.lightMode == kLightModeForwardBase);
}

void DrawSkySphere(GfxDevice& device, Material& material, const Tintwork::SubShader& subShader,
                   ShaderPassContext& context)
{
    for (int i = 0; i < subShader.GetPassCount(); ++i)
    {
        if (!IsSkySpherePass(*subShader.GetPass(i)))
            continue;
        const ShaderChannelBindings* bindings = material.ActivatePass(i, context);
        if (bindings == nullptr)
            continue;
        // Fetched only after a pass has been activated, so a material with no usable pass never
        // causes the sphere to be built. Later passes get the cached buffer.
        VertexBuffer* buffer = GetSkySphereBuffer(device);
        MeshVertexFormat* format = GetSkyVertexFormat(true);
        if (buffer == nullptr || format == nullptr)
            return;
        DrawSkyVertices(device, buffer, sizeof(SkySphereVertex), *format, *bindings, 0, s_Meshes.sphereVertexCount,
                        s_Meshes.sphereVertexCount);
    }
    // Native test runs check that nothing of the sky outlives its draw.
    if (IsRunNativeTests())
        ReleaseSkyboxMeshes();
}

// --- Sphere construction ---

Vector3f NormalizedMidpoint(const Vector3f& a, const Vector3f& b)
{
    return Normalize((a + b) * 0.5f);
}

struct SkyTriangle
{
    Vector3f p[3];
};

// Turns each triangle into four by joining its edge midpoints, which are pushed out to the unit
// sphere. The output is cleared first, so in and out must be different arrays.
void Subdivide(const dynamic_array<SkyTriangle>& in, dynamic_array<SkyTriangle>& out)
{
    out.clear();
    for (const SkyTriangle& t : in)
    {
        const Vector3f m01 = NormalizedMidpoint(t.p[0], t.p[1]);
        const Vector3f m02 = NormalizedMidpoint(t.p[0], t.p[2]);
        const Vector3f m12 = NormalizedMidpoint(t.p[1], t.p[2]);
        out.push_back(SkyTriangle{{t.p[0], m01, m02}});
        out.push_back(SkyTriangle{{m01, t.p[1], m12}});
        // The middle triangle. Its corners are listed so that it winds the same way as its parent,
        // as do the three corner triangles.
        out.push_back(SkyTriangle{{m12, m02, m01}});
        out.push_back(SkyTriangle{{t.p[2], m02, m12}});
    }
}

// Splits the triangles near the horizon (no vertex with |y| above the
// threshold) along their flattest edge into three.
void SplitTowardsHorizon(const dynamic_array<SkyTriangle>& in, float threshold, dynamic_array<SkyTriangle>& out)
{
    out.clear();
    for (const SkyTriangle& t : in)
    {
        // One vertex above the threshold keeps the whole triangle as it is; a vertex exactly at
        // the threshold does not.
        if (std::fabs(t.p[0].y) > threshold || std::fabs(t.p[1].y) > threshold || std::fabs(t.p[2].y) > threshold)
        {
            out.push_back(t);
            continue;
        }
        const float d01 = std::fabs(t.p[0].y - t.p[1].y);
        const float d12 = std::fabs(t.p[1].y - t.p[2].y);
        const float d20 = std::fabs(t.p[2].y - t.p[0].y);
        // The apex opposite the flattest edge, then the edge's ends in
        // triangle order after it.
        int apex;
        // For heights 0.4, 0.1 and 0.1 the differences are 0.3, 0 and 0.3, so edge 1-2 is the
        // flattest and the apex is vertex 0. Both comparisons are strict, so a tie for the
        // smallest difference ends in the last branch with apex 1.
        if (d01 < d12 && d01 < d20)
            apex = 2;
        else if (d12 < d01 && d12 < d20)
            apex = 0;
        else
            apex = 1;
        const Vector3f& q = t.p[apex];
        const Vector3f& p = t.p[(apex + 1) % 3];
        const Vector3f& r = t.p[(apex + 2) % 3];
        // Only the two edges that meet at the apex are halved, which adds a row of vertices
        // between the apex and the flat edge. In the example above they lie near height 0.25.
        const Vector3f m1 = NormalizedMidpoint(q, p);
        const Vector3f m2 = NormalizedMidpoint(q, r);
        out.push_back(SkyTriangle{{q, m1, m2}});
        // What remains below the small top triangle is a four-sided piece with corners m1, p, r
        // and m2. It is cut along its shorter diagonal, which avoids the thinner triangles, and
        // both branches keep the parent's winding.
        if (Magnitude(m2 - p) > Magnitude(m1 - r))
        {
            out.push_back(SkyTriangle{{m1, p, r}});
            out.push_back(SkyTriangle{{m2, m1, r}});
        }
        else
        {
            out.push_back(SkyTriangle{{m2, m1, p}});
            out.push_back(SkyTriangle{{m2, p, r}});
        }
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Geometry and matrices

const SkyCubeVertex* GetSkyCubeVertices()
{
    return kSkyCube;
}

// Replaces the contents of out with an unindexed triangle list, three vertices per triangle, with
// shared corners repeated.
void BuildSkySphereVertices(dynamic_array<SkySphereVertex>& out)
{
    const Vector3f top(0.0f, 1.0f, 0.0f), bottom(0.0f, -1.0f, 0.0f);
    const Vector3f px(1.0f, 0.0f, 0.0f), nx(-1.0f, 0.0f, 0.0f), pz(0.0f, 0.0f, 1.0f), nz(0.0f, 0.0f, -1.0f);
    dynamic_array<SkyTriangle> a(kMemTempAlloc), b(kMemTempAlloc);
    a.push_back(SkyTriangle{{top, nz, px}});
    a.push_back(SkyTriangle{{top, px, pz}});
    a.push_back(SkyTriangle{{top, pz, nx}});
    a.push_back(SkyTriangle{{top, nx, nz}});
    a.push_back(SkyTriangle{{bottom, px, nz}});
    a.push_back(SkyTriangle{{bottom, pz, px}});
    a.push_back(SkyTriangle{{bottom, nx, pz}});
    a.push_back(SkyTriangle{{bottom, nz, nx}});
    for (SkyTriangle& t : a)
    {
        for (Vector3f& p : t.p)
            p = Normalize(p);
    }
    // Each step multiplies the count by four, so the 8 starting triangles become 32, 128 and then
    // 512. The swap leaves the newest result in a.
    for (int step = 0; step < 3; ++step)
    {
        Subdivide(a, b);
        a.swap(b);
    }
    // The second split works on the output of the first with half the threshold, so the triangles
    // get finer in two stages towards y = 0. The result ends up in a again, which the loop below
    // reads.
    SplitTowardsHorizon(a, 0.5f, b);
    SplitTowardsHorizon(b, 0.25f, a);

    out.clear();
    out.reserve(a.size() * 3);
    for (const SkyTriangle& t : a)
    {
        // On a unit sphere around the origin the position is also the view direction, so the same
        // vector serves as the three-component texture coordinate.
        for (const Vector3f& p : t.p)
            out.push_back(SkySphereVertex{p, kWhite, p});
    }
}

// Reports the cached mesh, not what a build would give: it is 0 before the sphere is first needed
// and again after a release.
int GetSkySphereVertexCount()
{
    return s_Meshes.sphere != nullptr ? s_Meshes.sphereVertexCount : 0;
}

Matrix4x4f ComputeSkyboxProjection(const Camera& camera)
{
    const float zNear = 0.01f * camera.GetNear();
    Matrix4x4f projection;
    // The identity has no field of view of its own, but the -1 written to (3, 2) below makes w
    // grow with distance, so an orthographic camera also sees the sky in perspective.
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        projection = camera.GetRegularProjectionMatrix(zNear);
    // For a perspective camera at distance d, depth after the divide is 0.999999 - 1.999999 *
    // zNear / d. With a camera near of 0.3, zNear is 0.003: a point at 0.003 gets -1, and one very
    // far away approaches 0.999999 without reaching 1, so it is not clipped by the far plane.
    projection.Get(2, 2) = kInfiniteFarDepthScale;
    projection.Get(2, 3) = kInfiniteFarDepthOffset * zNear;
    projection.Get(3, 2) = -1.0f;
    return projection;
}

// Centres the mesh on the camera, so moving the camera never brings the sky closer. A far distance
// of 1000 gives a scale of 10000, well beyond the camera's own range, which works only together
// with the depth rows of ComputeSkyboxProjection.
Matrix4x4f ComputeSkyboxModelMatrix(const Camera& camera)
{
    const float scale = 10.0f * camera.GetFar();
    Matrix4x4f model;
    model.SetScale(Vector3f(scale, scale, scale));
    const Vector3f position = camera.GetPosition();
    model.Get(0, 3) = position.x;
    model.Get(1, 3) = position.y;
    model.Get(2, 3) = position.z;
    return model;
}

// ---------------------------------------------------------------------------
// Lighting and drawing

void SetupSkyboxLighting(const SkyboxLighting& lighting, GfxDevice& device, ShaderPassContext& context)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Used when there is no sun or it has no transform. The w of 0 marks a direction rather than a
    // position.
    Vector4f direction(0.0f, 0.0f, -1.0f, 0.0f);
    Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
    if (const Light* sun = lighting.sun)
    {
        GameObject* gameObject = sun->GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
        if (transform != nullptr)
        {
            // Local -Z points back against the way the light shines, so the shader gets the
            // direction towards the sun. An unrotated sun gives the same value as the default.
            const Vector3f world = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
            direction = Vector4f(world.x, world.y, world.z, 0.0f);
        }
        // While a reflection probe is rendered the sun keeps its direction but its colour stays
        // black.
        if (!lighting.renderingReflectionProbe)
            color = sun->GetLightData().m_ShaderConstants.color;
    }
    values.SetVectorParam(kShaderVecWorldSpaceLightPos0, direction);
    values.SetVectorParam(kShaderVecLightColor0, color);

    // Zero lights, so the sky's passes don't pick up vertex lights set for earlier objects.
    SetupVertexLights(0, nullptr, context);

    // The order must match the one in which ComputeSHShaderVectors fills its seven vectors,
    // because the loop below pairs them by index.
    static const BuiltinVectorParam kSHParams[7] = {kShaderVecQuarnSHAr, kShaderVecQuarnSHAg, kShaderVecQuarnSHAb,
                                                    kShaderVecQuarnSHBr, kShaderVecQuarnSHBg, kShaderVecQuarnSHBb,
                                                    kShaderVecQuarnSHC};
    const SphericalHarmonicsL2 zero;
    Vector4f vectors[7];
    ComputeSHShaderVectors(zero, vectors);
    for (int i = 0; i < 7; ++i)
        values.SetVectorParam(kSHParams[i], vectors[i]);
}

void RenderSkybox(Material* material, const Camera& camera, const SkyboxLighting& lighting)
{
    if (material == nullptr || !HasGfxDevice())
        return;
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Created before the first matrix change and alive until the function ends, so the early
    // return for a missing subshader is covered too.
    SavedDeviceMatrices saved(device);

    device.SetCameraProjection(ComputeSkyboxProjection(camera));
    device.RecomputeViewProjection();
    device.SetModelMatrix(ComputeSkyboxModelMatrix(camera));

    // Has to come before the draws, whose passes are activated with these values in place.
    SetupSkyboxLighting(lighting, device, *context);

    Shader* shader = material->GetShader();
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Tintwork::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (subShader == nullptr)
        return;
    if (subShader->GetPassCount() == kSkyCubePassCount)
        DrawSkyCube(device, *material, *subShader, *context);
    else
        DrawSkySphere(device, *material, *subShader, *context);
}

namespace
{
// Gives null if the shader, its runtime form or the active subshader is missing, so callers need
// only one check.
const Tintwork::SubShader* ActiveSkySubShader(const Material& material)
{
    Shader* shader = material.GetShader();
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
}
}  // namespace

bool SkyboxDrawsFaces(const Material& material)
{
    const Tintwork::SubShader* subShader = ActiveSkySubShader(material);
    return subShader != nullptr && subShader->GetPassCount() == kSkyCubePassCount;
}

// Draws a single cube face with the matrices and lighting already on the device. True means that
// the draw was issued; an index outside 0 to 5, an unsuitable pass or a failed activation gives
// false.
bool DrawSkyboxFace(Material& material, int pass)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    const Tintwork::SubShader* subShader = ActiveSkySubShader(material);
    // The order matters: the null check and the range checks protect the GetPass call at the end.
    if (!HasGfxDevice() || context == nullptr || subShader == nullptr || pass < 0 || pass >= kSkyCubePassCount ||
        pass >= subShader->GetPassCount() || subShader->GetPass(pass)->type != Tintwork::kPassTypeNormal)
        return false;
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* buffer = GetSkyCubeBuffer(device);
    MeshVertexFormat* format = GetSkyVertexFormat(false);
    if (buffer == nullptr || format == nullptr)
        return false;
    const ShaderChannelBindings* bindings = material.ActivatePass(pass, *context);
    if (bindings == nullptr)
        return false;
    DrawSkyVertices(device, buffer, sizeof(SkyCubeVertex), *format, *bindings, pass * kSkyCubeFaceVertexCount,
                    kSkyCubeFaceVertexCount, kSkyCubeVertexCount);
    return true;
}

bool DrawSkyboxSphere(Material& material)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    const Tintwork::SubShader* subShader = ActiveSkySubShader(material);
    if (!HasGfxDevice() || context == nullptr || subShader == nullptr)
        return false;
    // The result says whether the material has a pass suited to the sphere. It stays true even if
    // that pass then fails to activate or the buffer can't be made.
    bool any = false;
    for (int i = 0; i < subShader->GetPassCount(); ++i)
        any = any || IsSkySpherePass(*subShader->GetPass(i));
    if (any)
        DrawSkySphere(GetGfxDevice(), material, *subShader, *context);
    return any;
}

void ReleaseSkyboxMeshes()
{
    // Buffers are freed only through the device that made them, and only while it is the current
    // one; otherwise the pointers are just forgotten.
    if (HasGfxDevice() && s_Meshes.device == &GetGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (s_Meshes.cube != nullptr)
            device.FreeBuffer(s_Meshes.cube);
        if (s_Meshes.sphere != nullptr)
            device.FreeBuffer(s_Meshes.sphere);
    }
    // Reset in both cases, so a second call frees nothing and the next draw builds its mesh anew.
    s_Meshes = SkyMeshes();
}
