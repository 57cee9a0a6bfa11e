/*
 * Builds and tears down a small corner of a scene from memory: shaders written as GLSL sources,
 * textures, a sphere mesh and materials, then the objects that show them to a probe, a halo light
 * with a flare, a projector and two deferred cameras. CreateRenderCornerAssets runs first and
 * CreateRenderCorner places objects with its result; CreateDeferredNookAssets and
 * CreateDeferredNook then add a second group under the holder object which the corner made. Each
 * object made here is entered in the RenderCorner list, and DestroyRenderCorner works from that
 * list and from the pointers in RenderCornerAssets.
 */
#include "Tools/SampleData/SampleRenderCorner.h"

#include <cmath>
#include <string>

#include "Runtime/Camera/RenderLoops/Flares.h"
#include "Runtime/Camera/RenderLoops/Projector.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbe.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/SampleData/SampleShaders.h"

// Each of these names goes both into the shader's source and into the asset built from it, so a
// shader is renamed here and nowhere else.
const char* const kSampleFlatShaderName = "Sample/Flat";
const char* const kSampleMirrorShaderName = "Sample/ProbeMirror";
const char* const kSampleHaloShaderName = "Hidden/Internal-Halo";
const char* const kSampleFlareShaderName = "Hidden/Internal-Flare";
const char* const kSampleProjectedShaderName = "Sample/Projected";
const char* const kSampleSkyShaderName = "Sample/Sky";

namespace
{
// Half of pi: a quarter turn in radians. Other angles are written as fractions of it, such as a
// third of it for 30 degrees.
const float kCornerQuarterTurn = 1.5707964f;

void LogCornerError(const std::string& what)
{
    // The message is passed as an argument and not as the format, so a percent sign in an engine's
    // error text is printed as it stands.
    LogFormat(kLogModeError, kInstanceIDNone, "Render corner: %s", what.c_str());
}

// A plain unlit colour. Cull Off shows a quad from both sides, and the alpha is fixed at 1
// whatever the material's colour holds.
GlslShaderSource CornerFlatSource()
{
    GlslShaderSource s;
    s.name = kSampleFlatShaderName;
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n    Cull Off\n";
    GlslPassSource pass;
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    pass.fragmentUniforms = "uniform lowp vec4 _Color;\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb, 1.0);\n";
    s.passes.push_back(pass);
    return s;
}

// The cube map is looked up along the world normal and not along a reflected view ray, so the
// picture does not depend on where the camera stands. A point of the sphere whose normal is -x
// shows what the probe saw towards -x, while a flat quad has one normal and so shows a single
// direction's colour all over.
GlslShaderSource CornerMirrorSource()
{
    GlslShaderSource s;
    s.name = kSampleMirrorShaderName;
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    GlslPassSource pass;
    pass.state = "      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    pass.varyings = {{"highp vec3", "v_normal"}};
    pass.vertexUniforms = "uniform highp mat4 quarn_ObjectToWorld;\n";
    // The upper 3 x 3 part of the object matrix drops the translation and turns the normal into
    // world space. Scale is not undone: the length is put right by normalize in the fragment code,
    // but an uneven scale would tilt normals that do not lie along an axis.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                      "v_normal = mat3(quarn_ObjectToWorld) * a_normal;\n";
    pass.fragmentUniforms = "uniform lowp samplerCube quarn_SpecCube0;\nuniform mediump vec4 quarn_SpecCube0_HDR;\n";
    // Level 0 is asked for outright, so the sharpest image of the probe is read whatever the size
    // on screen. The x of the HDR vector scales the stored colour.
    pass.fragmentBody = "mediump vec4 probe = TEXCUBELOD(quarn_SpecCube0, normalize(v_normal), 0.0);\n"
                        "FRAG_COLOR = vec4(probe.rgb * quarn_SpecCube0_HDR.x, 1.0);\n";
    s.passes.push_back(pass);
    return s;
}

// One colour all round, drawn on the sky sphere behind everything.
GlslShaderSource CornerSkySource()
{
    GlslShaderSource s;
    s.name = kSampleSkyShaderName;
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    // The Background queue draws the sky before the other geometry, and with ZWrite Off it leaves
    // no depth behind, so whatever comes later covers it. Cull Off is needed as the sphere is seen
    // from its inside.
    s.subShaderState = "    Tags { \"Queue\"=\"Background\" \"RenderType\"=\"Background\" }\n    Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    pass.fragmentUniforms = "uniform lowp vec4 _Color;\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb, 1.0);\n";
    s.passes.push_back(pass);
    return s;
}

// Adds light to the picture: with Blend One One a black result leaves the pixel as it was. The
// falloff texture gives only its alpha, which fades the vertex colour. ZTest keeps its default
// here, so nearer geometry hides the halo.
GlslShaderSource CornerHaloSource()
{
    GlslShaderSource s;
    s.name = kSampleHaloShaderName;
    s.subShaderState = "    Tags { \"Queue\"=\"Transparent\" \"RenderType\"=\"Transparent\" }\n"
                       "    Cull Off ZWrite Off Blend One One\n";
    GlslPassSource pass;
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_color = a_color;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _HaloFalloff;\n";
    pass.fragmentBody = "FRAG_COLOR = v_color * TEX2D(_HaloFalloff, v_uv).a;\n";
    s.passes.push_back(pass);
    return s;
}

// Additive like the halo, but it takes the texture's full colour and has ZTest Always, so the
// depth buffer never cuts into a flare's quads.
GlslShaderSource CornerFlareSource()
{
    GlslShaderSource s;
    s.name = kSampleFlareShaderName;
    s.subShaderState = "    Tags { \"Queue\"=\"Transparent\" \"RenderType\"=\"Transparent\" }\n"
                       "    Cull Off ZWrite Off ZTest Always Blend One One\n";
    GlslPassSource pass;
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_color = a_color;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _FlareTexture;\n";
    pass.fragmentBody = "FRAG_COLOR = v_color * TEX2D(_FlareTexture, v_uv);\n";
    s.passes.push_back(pass);
    return s;
}

// The projector's material: its texture where quarn_Projector puts it,
// drawn over the receiver's own colour at the same depth.
GlslShaderSource CornerProjectedSource()
{
    GlslShaderSource s;
    s.name = kSampleProjectedShaderName;
    s.properties = "    _MainTex (\"Texture\", 2D) = \"white\" {}\n";
    // The queue after Geometry lets the receivers draw first. The receiver is then drawn a second
    // time at equal depth, which LEqual lets pass, so the vertex position has to be computed just
    // as in the receiver's own pass; ZWrite Off leaves the depth as it is.
    s.subShaderState = "    Tags { \"Queue\"=\"Geometry+1\" \"RenderType\"=\"Opaque\" }\n"
                       "    Cull Off ZWrite Off ZTest LEqual\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec4", "v_projected"}};
    pass.vertexUniforms = "uniform highp mat4 quarn_Projector;\n";
    // The matrix is applied to the receiver's object-space position, so it has to hold the
    // receiver's own transform too. The division by w is left to the fragment code because it
    // would not interpolate linearly across a triangle under a perspective projector.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_projected = quarn_Projector * a_position;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(TEX2D(_MainTex, v_projected.xy / v_projected.w).rgb, 1.0);\n";
    s.passes.push_back(pass);
    return s;
}

// The pixels must hold size * size colours, as that many are read from the vector without a check:
// 16 for the 4 x 4 flare texture, 4 for the 2 x 2 checker. A failed init deletes the half-made
// texture, so the caller gets either a finished one or null.
Texture2D* MakeCornerTexture(const char* name, int size, const std::vector<ColorRGBAf>& pixels)
{
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName(name);
    if (!texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, 1, nullptr))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetIsReadable(true);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->SetPixels(0, 0, size, size, size * size, pixels.data(), 0, 0);
    texture->Apply(false, false);
    return texture;
}

// Null in gives null out, so a texture that could not be made shows up as a missing flare too. The
// flare keeps the texture's instance ID and not its pointer: the texture stays a separate asset
// with its own entry in RenderCornerAssets.
Flare* MakeCornerFlare(Texture2D* texture)
{
    if (texture == nullptr)
        return nullptr;
    Flare* flare = static_cast<Flare*>(
        ClassRegistry::CreateObject(CLASS_Flare, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (flare == nullptr)
        return nullptr;
    flare->Reset();
    flare->SetName("CornerFlare");
    flare->texture = texture->GetInstanceID();
    flare->textureLayout = kFlareLayoutOneImage;
    flare->fadeWithFog = false;
    // One element for each entry of kSampleFlareLinePositions, which must hold at least three. The
    // first two are grey and the third bluish, so it can be told from the others; size, rotation
    // and the fade switches are the same for all three.
    for (size_t i = 0; i < 3; ++i)
    {
        FlareElement element;
        element.linePosition = kSampleFlareLinePositions[i];
        element.size = 0.8f;
        element.color = i < 2 ? ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f) : ColorRGBAf(0.25f, 0.25f, 1.0f, 1.0f);
        element.tintWithLightColor = true;
        element.rotate = false;
        element.scaleWithBrightness = false;
        element.fadeWithBrightness = false;
        flare->elements.push_back(element);
    }
    return flare;
}

// A sphere of radius 0.5 about the origin, built as a grid of rows from the top pole (+y) to the
// bottom one. Smooth normals matter here, since the mirror shader reads the probe along them.
Mesh* MakeCornerSphere()
{
    Mesh* mesh = static_cast<Mesh*>(
        ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName("Sphere");
    const int stacks = 16;
    const int slices = 24;
    const float radius = 0.5f;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    // Both loops include their end, which gives 17 rows of 25 vertices, 425 in all. The last
    // column repeats the positions of the first to close the seam, and each pole is a whole row of
    // vertices at one point.
    for (int i = 0; i <= stacks; ++i)
    {
        const float polar = 3.14159265f * static_cast<float>(i) / stacks;
        for (int j = 0; j <= slices; ++j)
        {
            const float azimuth = 2.0f * 3.14159265f * static_cast<float>(j) / slices;
            // This vector has length 1, so it serves as the normal as it is and, times the radius,
            // as the position.
            const Vector3f n(std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth));
            normals.push_back(n);
            positions.push_back(n * radius);
        }
    }
    std::vector<uint32_t> triangles;
    for (int i = 0; i < stacks; ++i)
    {
        for (int j = 0; j < slices; ++j)
        {
            // Index of the cell's upper corner; b lies one row of 25 further down. For i = 1 and j
            // = 0 they are 25 and 50, and for the last cell (15, 23) they are 398 and 423, so the
            // highest index used is b + 1 = 424, the last vertex. In the rows at the poles one
            // triangle of each cell has no area.
            const uint32_t a = static_cast<uint32_t>(i * (slices + 1) + j);
            const uint32_t b = a + static_cast<uint32_t>(slices + 1);
            // Clockwise as seen from outside: (b - a) x (c - a) points
            // outwards.
            triangles.insert(triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    // The vertices go in first because the normals and the indices refer to them. The chain stops
    // at the first failure, and the mesh is then deleted so that no partly filled one gets out.
    if (!mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())) ||
        !mesh->SetNormals(normals.data(), static_cast<uint32_t>(normals.size())) ||
        !mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, true))
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}

// A null shader gives a null material, so a shader that failed to load is also caught by the
// caller's check of its materials. The colour counts only for shaders that read _Color; the mirror
// and projected shaders do not, and their callers pass white.
Material* MakeCornerMaterial(Shader* shader, const char* name, const ColorRGBAf& colour)
{
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::NewFromShader(shader, 0);
    if (material == nullptr)
        return nullptr;
    material->SetName(name);
    material->SetColor(FastPropertyName("_Color"), colour);
    return material;
}

// Makes an active object without a parent, so its local position is its world position: the
// corner's centre plus the offset. The mesh and the material must not be null, as their instance
// IDs are read at once.
GameObject* MakeCornerObject(RenderCorner& corner, const char* name, const Vector3f& offset, Mesh* mesh, Material* material)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    // Entered in the list before anything else is done with it, so that the clean-up finds it even
    // when a later step of the corner fails.
    corner.gameObjects.push_back(gameObject);
    gameObject->QueryComponent<Transform>()->SetLocalPositionNotify(kSampleRenderCornerCentre + offset);
    gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    gameObject->QueryComponent<MeshRenderer>()->SetSharedMaterial(material->GetInstanceID());
    return gameObject;
}

// Takes the pointer by reference and clears it, so the struct keeps no dangling pointer and a
// second call does nothing.
template<class T>
void DeleteCornerAsset(T*& object)
{
    if (object != nullptr)
        DeleteObject(object);
    object = nullptr;
}
}  // namespace

ShaderAssetDesc MakeSampleFlatShaderAsset() { return MakeGlslShaderAsset(CornerFlatSource(), kSampleFlatShaderName); }

ShaderAssetDesc MakeSampleMirrorShaderAsset() { return MakeGlslShaderAsset(CornerMirrorSource(), kSampleMirrorShaderName); }

ShaderAssetDesc MakeSampleSkyShaderAsset() { return MakeGlslShaderAsset(CornerSkySource(), kSampleSkyShaderName); }

ShaderAssetDesc MakeSampleHaloShaderAsset() { return MakeGlslShaderAsset(CornerHaloSource(), kSampleHaloShaderName); }

ShaderAssetDesc MakeSampleFlareShaderAsset() { return MakeGlslShaderAsset(CornerFlareSource(), kSampleFlareShaderName); }

ShaderAssetDesc MakeSampleProjectedShaderAsset()
{
    return MakeGlslShaderAsset(CornerProjectedSource(), kSampleProjectedShaderName);
}

// All or nothing: on success every pointer tested at the end is set, on failure everything made so
// far is deleted again.
bool CreateRenderCornerAssets(RenderCornerAssets& out)
{
    // Whatever the struct held is overwritten and not deleted. A filled one has to go through
    // DestroyRenderCorner first, and the nook's assets can be added only after this call.
    out = RenderCornerAssets();
    out.flatShaderAsset = MakeSampleFlatShaderAsset();
    out.flatShader = LoadShaderAsset(out.flatShaderAsset);
    out.mirrorShaderAsset = MakeSampleMirrorShaderAsset();
    out.mirrorShader = LoadShaderAsset(out.mirrorShaderAsset);
    out.haloShaderAsset = MakeSampleHaloShaderAsset();
    out.haloShader = LoadShaderAsset(out.haloShaderAsset);
    out.flareShaderAsset = MakeSampleFlareShaderAsset();
    out.flareShader = LoadShaderAsset(out.flareShaderAsset);
    out.projectedShaderAsset = MakeSampleProjectedShaderAsset();
    out.projectedShader = LoadShaderAsset(out.projectedShaderAsset);
    out.skyShaderAsset = MakeSampleSkyShaderAsset();
    out.skyShader = LoadShaderAsset(out.skyShaderAsset);
    out.sky = MakeCornerMaterial(out.skyShader, "CornerSky", kSampleSkyColour);
    // Plain white, so the colours of the flare's elements are not changed by the texture.
    out.flareTexture = MakeCornerTexture("CornerFlareTexture", 4, std::vector<ColorRGBAf>(16, ColorRGBAf(1, 1, 1, 1)));
    out.flare = MakeCornerFlare(out.flareTexture);
    const ColorRGBAf green(0.0f, 1.0f, 0.0f, 1.0f), magenta(1.0f, 0.0f, 1.0f, 1.0f);
    // The two greens and the two magentas lie on the diagonals, so each texel differs from both
    // its neighbours in its row and column.
    out.checkerTexture = MakeCornerTexture("CornerCheckerTexture", 2, {green, magenta, magenta, green});
    out.checker = MakeCornerMaterial(out.projectedShader, "CornerChecker", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // Guarded because failures are gathered and tested only further down; either pointer may still
    // be null here.
    if (out.checker != nullptr && out.checkerTexture != nullptr)
        out.checker->SetTexture(FastPropertyName("_MainTex"), out.checkerTexture);
    out.grey = MakeCornerMaterial(out.flatShader, "CornerGrey", ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
    out.red = MakeCornerMaterial(out.flatShader, "CornerRed", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    out.blue = MakeCornerMaterial(out.flatShader, "CornerBlue", ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    out.mirror = MakeCornerMaterial(out.mirrorShader, "CornerMirror", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    out.sphere = MakeCornerSphere();
    // One check for all the steps above, which pass nulls along without stopping. The sky shader
    // needs no test of its own: without it there is no sky material.
    if (out.flatShader == nullptr || out.mirrorShader == nullptr || out.haloShader == nullptr || out.red == nullptr || out.blue == nullptr ||
        out.mirror == nullptr || out.sphere == nullptr || out.flareShader == nullptr || out.projectedShader == nullptr ||
        out.flareTexture == nullptr || out.flare == nullptr || out.checkerTexture == nullptr || out.checker == nullptr ||
        out.grey == nullptr || out.sky == nullptr)
    {
        LogCornerError("an asset cannot be made");
        // An empty corner, so that the call deletes only assets.
        RenderCorner none;
        DestroyRenderCorner(out, none);
        return false;
    }
    return true;
}

// Needs assets from a successful CreateRenderCornerAssets: only the red material is tested, which
// stands for the rest since that call sets all of them or none. The quad stays the caller's and is
// never deleted here.
bool CreateRenderCorner(const RenderCornerAssets& assets, Mesh* quad, RenderCorner& out)
{
    out = RenderCorner();
    if (assets.red == nullptr || quad == nullptr)
    {
        LogCornerError("the corner needs the assets first");
        return false;
    }
    // The quad faces -z: a quarter turn about y faces it -x, the other way +x.
    GameObject* red = MakeCornerObject(out, "CornerRedWall", Vector3f(-2.0f, 0.0f, 0.0f), quad, assets.red);
    GameObject* blue = MakeCornerObject(out, "CornerBlueWall", Vector3f(2.0f, 0.0f, 0.0f), quad, assets.blue);
    // The red wall at x = -2 turns to face +x and the blue one at x = 2 to face -x, so both look
    // at the sphere between them. The scale acts before the turn: the quad's width of 6 ends up
    // along z.
    for (auto [wall, turn] : {std::pair<GameObject*, float>{red, -kCornerQuarterTurn}, {blue, kCornerQuarterTurn}})
    {
        if (wall == nullptr)
            continue;
        Transform* transform = wall->QueryComponent<Transform>();
        transform->SetLocalRotationNotify(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), turn));
        transform->SetLocalScaleNotify(Vector3f(6.0f, 6.0f, 1.0f));
    }
    GameObject* sphere = MakeCornerObject(out, "CornerSphere", Vector3f(0.0f, 0.0f, 0.0f), assets.sphere, assets.mirror);
    // The probe's culling mask leaves this layer out. On another layer the sphere, which stands at
    // the probe's own position, would be drawn into the cube map it shows.
    if (sphere != nullptr)
        sphere->SetLayer(kSampleRenderCornerMirrorLayer);
    // The sky mirror: on the mirror's layer too, which the probe does not see.
    GameObject* skyMirror = MakeCornerObject(out, "CornerSkyMirror", kSampleSkyMirrorOffset, quad, assets.mirror);
    if (skyMirror != nullptr)
    {
        skyMirror->SetLayer(kSampleRenderCornerMirrorLayer);
        skyMirror->QueryComponent<Transform>()->SetLocalScaleNotify(
            Vector3f(kSampleSkyMirrorSize, kSampleSkyMirrorSize, 1.0f));
    }

    // The probe waits inactive under the corner's holder: only the
    // "-sample-render" run switches it on, so that no other run renders it.
    ReflectionProbe* probe = nullptr;
    // FindRenderCornerHolder looks for exactly this name, so changing it here alone would make
    // CreateDeferredNook fail. The holder itself stays active; its children are switched off one
    // by one.
    GameObject* holder = CreateGameObject("RenderCorner", "Transform", nullptr);
    // Without a holder there is nothing to attach to, so the child is not made. The null then
    // reaches the check at the end, which is how a missing holder is noticed there.
    GameObject* probeObject = holder != nullptr ? CreateGameObject("CornerProbe", "Transform", nullptr) : nullptr;
    if (holder != nullptr)
    {
        out.gameObjects.push_back(holder);
        holder->QueryComponent<Transform>()->SetLocalPositionNotify(kSampleRenderCornerCentre);
    }
    if (probeObject != nullptr)
    {
        out.gameObjects.push_back(probeObject);
        probeObject->QueryComponent<Transform>()->SetParent(holder->QueryComponent<Transform>(),
                                                            Transform::kLocalPositionStays);
        probeObject->QueryComponent<Transform>()->SetLocalPositionNotify(Vector3f(0.0f, 0.0f, 0.0f));
        // Switched off before the component is added, so the probe is never part of an active
        // object during the set-up.
        probeObject->SetActive(false);
        std::string error;
        probe = static_cast<ReflectionProbe*>(AddComponent(*probeObject, "ReflectionProbe", &error));
        if (probe == nullptr)
            LogCornerError("the probe cannot be added: " + error);
    }
    if (probe != nullptr)
    {
        ReflectionProbeSettings settings;
        settings.mode = kReflectionProbeRealtime;
        settings.refreshMode = kReflectionProbeRefreshEveryFrame;
        settings.timeSlicingMode = kReflectionProbeNoTimeSlicing;
        settings.resolution = 32;
        settings.hdr = false;
        settings.boxSize = Vector3f(10.0f, 10.0f, 10.0f);
        settings.nearClip = 0.1f;
        settings.farClip = 10.0f;
        settings.clearFlags = 2;
        settings.backgroundColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        // Every layer but the mirrors' one. For a layer 3, say, the mask would be 0xFFFFFFF7.
        settings.cullingMask = ~(1u << kSampleRenderCornerMirrorLayer);
        probe->SetSettings(settings);
    }
    // The halo light, waiting with the probe.
    Light* light = nullptr;
    GameObject* lightObject = holder != nullptr ? CreateGameObject("CornerHaloLight", "Transform", "Light", nullptr) : nullptr;
    if (lightObject != nullptr)
    {
        out.gameObjects.push_back(lightObject);
        Transform* transform = lightObject->QueryComponent<Transform>();
        transform->SetParent(holder->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        transform->SetLocalPositionNotify(kSampleHaloOffset);
        lightObject->SetLayer(kSampleRenderCornerMirrorLayer);
        lightObject->SetActive(false);
        light = lightObject->QueryComponent<Light>();
        // Type, range and halo flag are written straight into the shared data, past the light's
        // own setters, so UpdateAfterChange follows once all the values are in.
        SharedLightData& data = light->GetWritableLightData();
        data.m_Type = kLightPoint;
        data.m_Range = 1.0f;
        data.m_DrawHalo = 1;
        // The light refers to the flare by instance ID, so the flare has to outlive it;
        // DestroyRenderCorner deletes the objects before the assets for such links.
        light->SetFlare(assets.flare->GetInstanceID());
        light->SetColor(ColorRGBAf(1.0f, 0.8f, 0.2f, 1.0f));
        light->SetIntensity(1.0f);
        light->UpdateAfterChange();
    }
    // The projector's screen, and the projector waiting with the probe.
    GameObject* screen = MakeCornerObject(out, "CornerScreen", kSampleScreenOffset, quad, assets.grey);
    if (screen != nullptr)
        screen->QueryComponent<Transform>()->SetLocalScaleNotify(Vector3f(0.6f, 0.6f, 1.0f));
    Projector* projector = nullptr;
    GameObject* projectorObject = holder != nullptr ? CreateGameObject("CornerProjector", "Transform", nullptr) : nullptr;
    if (projectorObject != nullptr)
    {
        out.gameObjects.push_back(projectorObject);
        Transform* transform = projectorObject->QueryComponent<Transform>();
        transform->SetParent(holder->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        // Two units from the screen on the -z side, which the quad faces. That distance lies
        // between the near plane of 0.1 and the far plane of 5.
        transform->SetLocalPositionNotify(kSampleScreenOffset + Vector3f(0.0f, 0.0f, -2.0f));
        projectorObject->SetActive(false);
        std::string error;
        projector = static_cast<Projector*>(AddComponent(*projectorObject, "Projector", &error));
        if (projector == nullptr)
            LogCornerError("the projector cannot be added: " + error);
    }
    if (projector != nullptr)
    {
        ProjectorSettings settings;
        settings.orthographic = true;
        // Half of the screen's scale of 0.6. With the aspect ratio of 1 the projected square
        // matches the screen, so change the two together.
        settings.orthographicSize = 0.3f;
        settings.aspectRatio = 1.0f;
        settings.nearClip = 0.1f;
        settings.farClip = 5.0f;
        // Here the set bit names the layer to leave out, the reverse of the probe's mask: the
        // sphere and the sky mirror do not get the checker.
        settings.ignoreLayers = 1u << kSampleRenderCornerMirrorLayer;
        settings.material = assets.checker->GetInstanceID();
        projector->SetSettings(settings);
    }
    if (red == nullptr || blue == nullptr || sphere == nullptr || skyMirror == nullptr || probe == nullptr || light == nullptr ||
        screen == nullptr || projector == nullptr)
    {
        // Empty assets, so only the objects made so far are destroyed. The caller's assets stay
        // whole, and the list in out is emptied.
        RenderCornerAssets keep;
        DestroyRenderCorner(keep, out);
        return false;
    }
    return true;
}

// Adds to a struct already filled by CreateRenderCornerAssets and does not reset it. On failure
// the assets that were made stay in the struct, to be deleted by DestroyRenderCorner. The shader
// remains the caller's.
bool CreateDeferredNookAssets(RenderCornerAssets& assets, Shader* diffuseShader)
{
    assets.nookGround = MakeCornerMaterial(diffuseShader, "NookGround", ColorRGBAf(0.6f, 0.6f, 0.6f, 1.0f));
    assets.nookCube = MakeCornerMaterial(diffuseShader, "NookCube", ColorRGBAf(0.2f, 0.5f, 0.9f, 1.0f));
    // Near black, so that the tile shows mostly what it reflects.
    assets.nookTile = MakeCornerMaterial(diffuseShader, "NookTile", ColorRGBAf(0.05f, 0.05f, 0.05f, 1.0f));
    if (assets.nookTile != nullptr)
        assets.nookTile->SetColor(FastPropertyName("_SpecColor"), ColorRGBAf(0.7f, 0.7f, 0.7f, 1.0f));
    // One 64 x 64 view per deferred path.
    assets.deferredView = MakeCornerViewTexture("DeferredView", kSampleDeferredViewSize);
    assets.legacyDeferredView = MakeCornerViewTexture("LegacyDeferredView", kSampleDeferredViewSize);
    if (assets.nookGround == nullptr || assets.nookCube == nullptr || assets.nookTile == nullptr ||
        assets.deferredView == nullptr || assets.legacyDeferredView == nullptr)
    {
        LogCornerError("a deferred nook asset cannot be made");
        return false;
    }
    return true;
}

// Needs a successful CreateRenderCorner for the holder and a successful CreateDeferredNookAssets:
// the views are tested, while the three nook materials are used as given. The cube and quad meshes
// stay the caller's.
bool CreateDeferredNook(const RenderCornerAssets& assets, Mesh* cube, Mesh* quad, RenderCorner& corner)
{
    GameObject* holder = FindRenderCornerHolder(corner);
    if (holder == nullptr || cube == nullptr || quad == nullptr || assets.deferredView == nullptr ||
        assets.legacyDeferredView == nullptr)
    {
        LogCornerError("the deferred nook needs the corner and its assets first");
        return false;
    }
    // Every object waits inactive under the holder, placed in world space.
    auto child = [&](const char* name, const Vector3f& position, const char* a, const char* b) {
        return MakeWaitingCornerObject(corner, *holder, name, position, kSampleDeferredNookLayer, a, b);
    };
    // Both lights and both cameras take this one mask, so the nook's lights leave the rest of the
    // corner alone and its cameras see nothing outside the nook.
    const uint32_t nookOnly = 1u << kSampleDeferredNookLayer;
    const Vector3f centre = kSampleDeferredNookCentre;

    // Half a unit below the centre, level with the underside of a unit cube placed there. The
    // quarter turn about x makes the quad, which faces -z, face up.
    GameObject* ground = child("DeferredNookGround", centre + Vector3f(0.0f, -0.5f, 0.0f), "MeshFilter", "MeshRenderer");
    if (ground != nullptr)
    {
        Transform* transform = ground->QueryComponent<Transform>();
        transform->SetLocalRotationNotify(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kCornerQuarterTurn));
        transform->SetLocalScaleNotify(Vector3f(6.0f, 6.0f, 1.0f));
        ground->QueryComponent<MeshFilter>()->SetSharedMesh(quad->GetInstanceID());
        ground->QueryComponent<MeshRenderer>()->SetSharedMaterial(assets.nookGround->GetInstanceID());
        // The ground only receives: its caster pass has no depth bias.
        ground->QueryComponent<MeshRenderer>()->SetCastShadows(0);
    }
    GameObject* box = child("DeferredNookCube", centre, "MeshFilter", "MeshRenderer");
    if (box != nullptr)
    {
        box->QueryComponent<Transform>()->SetLocalRotationNotify(
            AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), kCornerQuarterTurn / 3.0f));
        box->QueryComponent<MeshFilter>()->SetSharedMesh(cube->GetInstanceID());
        box->QueryComponent<MeshRenderer>()->SetSharedMaterial(assets.nookCube->GetInstanceID());
    }

    // The reflecting tile and the probe it reflects.
    GameObject* tile = child("DeferredNookTile", centre + kSampleDeferredTileOffset, "MeshFilter", "MeshRenderer");
    if (tile != nullptr)
    {
        tile->QueryComponent<Transform>()->SetLocalScaleNotify(Vector3f(1.6f, 1.2f, 1.0f));
        tile->QueryComponent<MeshFilter>()->SetSharedMesh(quad->GetInstanceID());
        tile->QueryComponent<MeshRenderer>()->SetSharedMaterial(assets.nookTile->GetInstanceID());
        tile->QueryComponent<MeshRenderer>()->SetCastShadows(0);
    }
    ReflectionProbe* probe = nullptr;
    if (GameObject* object = child("DeferredNookProbe", centre + kSampleDeferredTileOffset, nullptr, nullptr))
    {
        std::string error;
        probe = static_cast<ReflectionProbe*>(AddComponent(*object, "ReflectionProbe", &error));
        if (probe == nullptr)
            LogCornerError("the nook's probe cannot be added: " + error);
    }
    if (probe != nullptr)
    {
        ReflectionProbeSettings settings;
        settings.mode = kReflectionProbeRealtime;
        settings.refreshMode = kReflectionProbeRefreshEveryFrame;
        settings.timeSlicingMode = kReflectionProbeNoTimeSlicing;
        settings.resolution = 16;
        settings.hdr = false;
        settings.boxSize = Vector3f(3.0f, 3.0f, 1.0f);
        settings.nearClip = 0.1f;
        settings.farClip = 5.0f;
        settings.clearFlags = 2;
        settings.backgroundColor = kSampleDeferredProbeColour;
        // No layer at all: the probe draws no objects and its faces hold only the background
        // colour. The tile therefore has one known colour to reflect, whatever else the scene
        // contains.
        settings.cullingMask = 0;
        probe->SetSettings(settings);
    }

    // Light from the upper right and behind, down at 50 degrees, with hard
    // shadows.
    Light* sun = nullptr;
    if (GameObject* object = child("DeferredNookSun", centre + Vector3f(0.0f, 3.0f, 0.0f), "Light", nullptr))
    {
        // The right-hand factor acts first: a tilt of 90 * 5 / 9 = 50 degrees down, then a turn of
        // -135 degrees about y. The forward axis +z becomes (0, -0.77, 0.64) and then about
        // (-0.45, -0.77, -0.45), so the light travels left, down and towards the cameras. Swapping
        // the factors would give another direction.
        object->QueryComponent<Transform>()->SetLocalRotationNotify(
            AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), -kCornerQuarterTurn * 1.5f) *
            AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kCornerQuarterTurn * 5.0f / 9.0f));
        sun = object->QueryComponent<Light>();
        SharedLightData& data = sun->GetWritableLightData();
        data.m_Type = kLightDirectional;
        data.m_CullingMask = nookOnly;
        data.m_Shadows.m_Type = 1;
        data.m_Shadows.m_Resolution = 3;
        sun->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        sun->SetIntensity(0.5f);
        sun->UpdateAfterChange();
    }
    Light* lamp = nullptr;
    // About 1.56 units from the cube's centre, the root of 1.2 squared plus 1 squared, which is
    // well inside the range of 2.5 set below.
    if (GameObject* object = child("DeferredNookLamp", centre + Vector3f(1.2f, 0.0f, -1.0f), "Light", nullptr))
    {
        lamp = object->QueryComponent<Light>();
        SharedLightData& data = lamp->GetWritableLightData();
        data.m_Type = kLightPoint;
        data.m_Range = 2.5f;
        data.m_CullingMask = nookOnly;
        lamp->SetColor(ColorRGBAf(1.0f, 0.6f, 0.2f, 1.0f));
        lamp->SetIntensity(1.5f);
        lamp->UpdateAfterChange();
    }

    // The cameras 4.5 units in front and 1.5 above, looking down at the
    // cube, one per deferred path, each into its view.
    auto addCamera = [&](const char* name, int32_t path, float depth, RenderTexture* view) -> Camera* {
        GameObject* object = child(name, centre + Vector3f(0.0f, 1.5f, -4.5f), "Camera", nullptr);
        if (object == nullptr)
            return nullptr;
        // The pitch that aims at the cube's centre: atan(1.5 / 4.5) is about 0.32 radians. If the
        // camera's offset changes, this angle has to follow.
        object->QueryComponent<Transform>()->SetLocalRotationNotify(
            AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 0.32f));
        Camera* camera = object->QueryComponent<Camera>();
        camera->SetOrthographic(false);
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(50.0f);
        camera->SetCullingMask(nookOnly);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(kSampleDeferredNookBackground);
        camera->SetRenderingPath(path);
        camera->SetDepth(depth);
        camera->SetTargetTexture(view->GetInstanceID());
        return camera;
    };
    // The two cameras differ only in path, depth and target. The negative depths place them before
    // a camera at depth 0, so the views are filled by the time such a camera draws the insets;
    // -2.0 also comes before -1.9.
    Camera* camera = addCamera("DeferredCamera", Camera::kRenderPathDeferredShading, -2.0f, assets.deferredView);
    Camera* legacyCamera =
        addCamera("LegacyDeferredCamera", Camera::kRenderPathDeferredLighting, -1.9f, assets.legacyDeferredView);
    // The insets; the screen is 128 pixels high (an inset's y counts from
    // its bottom).
    auto addInset = [&](const char* name, RenderTexture* view, float left, float top) -> GUITexture* {
        GameObject* object = child(name, Vector3f(0.0f, 0.0f, 0.0f), "GUITexture", nullptr);
        if (object == nullptr)
            return nullptr;
        // Takes the inset off the nook's layer, where the helper has put it. Left there, it would
        // be in the mask of the very cameras whose pictures it shows.
        object->SetLayer(0);
        // With no scale the inset's size comes from its pixel rectangle alone.
        object->QueryComponent<Transform>()->SetLocalScaleNotify(Vector3f(0.0f, 0.0f, 0.0f));
        GUITexture* inset = object->QueryComponent<GUITexture>();
        inset->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        inset->SetTexture(view);
        // Turns a distance from the top into one from the bottom. With a top of 8 and a size of
        // 32, for example, the lower edge lies at 128 - 8 - 32 = 88.
        inset->SetPixelInset(
            Rectf{left, 128.0f - top - kSampleDeferredInsetSize, kSampleDeferredInsetSize, kSampleDeferredInsetSize});
        return inset;
    };
    GUITexture* inset = addInset("DeferredInset", assets.deferredView, kSampleDeferredInsetLeft, kSampleDeferredInsetTop);
    GUITexture* legacyInset = addInset("LegacyDeferredInset", assets.legacyDeferredView, kSampleLegacyDeferredInsetLeft,
                                       kSampleLegacyDeferredInsetTop);
    // Unlike CreateRenderCorner this destroys nothing on failure: the objects made so far are in
    // the corner's list and go with it in DestroyRenderCorner.
    if (ground == nullptr || box == nullptr || tile == nullptr || probe == nullptr || sun == nullptr || lamp == nullptr ||
        camera == nullptr || inset == nullptr || legacyCamera == nullptr || legacyInset == nullptr)
    {
        LogCornerError("a deferred nook object cannot be made");
        return false;
    }
    return true;
}

// Accepts partly filled or empty structs, since null assets are skipped. Meshes and shaders that
// the caller passed in are not touched. Afterwards the list is empty and the deleted pointers are
// null, so a repeated call finds nothing to do.
void DestroyRenderCorner(RenderCornerAssets& assets, RenderCorner& corner)
{
    // Children go with their roots: the roots are picked before any goes.
    std::vector<GameObject*> roots;
    for (GameObject* gameObject : corner.gameObjects)
    {
        Transform* transform = gameObject->QueryComponent<Transform>();
        // An object with a parent is left to its root's hierarchy. This holds because the holder,
        // the only parent used here, is in the list as well; a child of an object outside the list
        // would not be destroyed.
        if (transform == nullptr || transform->GetParent() == nullptr)
            roots.push_back(gameObject);
    }
    for (GameObject* gameObject : roots)
        DestroyGameObjectHierarchy(*gameObject);
    // The list now holds only pointers to destroyed objects, so it is emptied at once.
    corner = RenderCorner();
    DeleteCornerAsset(assets.red);
    DeleteCornerAsset(assets.blue);
    DeleteCornerAsset(assets.mirror);
    DeleteCornerAsset(assets.sphere);
    DeleteCornerAsset(assets.nookGround);
    DeleteCornerAsset(assets.nookCube);
    DeleteCornerAsset(assets.nookTile);
    DeleteCornerAsset(assets.deferredView);
    DeleteCornerAsset(assets.legacyDeferredView);
    DeleteCornerAsset(assets.flatShader);
    DeleteCornerAsset(assets.mirrorShader);
    DeleteCornerAsset(assets.haloShader);
    DeleteCornerAsset(assets.checker);
    DeleteCornerAsset(assets.grey);
    DeleteCornerAsset(assets.flare);
    DeleteCornerAsset(assets.flareTexture);
    DeleteCornerAsset(assets.checkerTexture);
    DeleteCornerAsset(assets.flareShader);
    DeleteCornerAsset(assets.projectedShader);
    DeleteCornerAsset(assets.sky);
    DeleteCornerAsset(assets.skyShader);
}

// Goes through the list in the order of creation and returns the first match. Null means that the
// corner was not created or has been destroyed.
GameObject* FindRenderCornerHolder(const RenderCorner& corner)
{
    for (GameObject* gameObject : corner.gameObjects)
    {
        if (std::string(gameObject->GetName()) == "RenderCorner")
            return gameObject;
    }
    return nullptr;
}

// The component names a and b may be null: the name list ends at the first null, so with both null
// the object has just a Transform, and b counts only when a is given.
GameObject* MakeWaitingCornerObject(RenderCorner& corner, GameObject& holder, const char* name, const Vector3f& position,
                                    uint32_t layer, const char* a, const char* b)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", a, b, nullptr);
    if (gameObject == nullptr)
        return nullptr;
    corner.gameObjects.push_back(gameObject);
    Transform* transform = gameObject->QueryComponent<Transform>();
    transform->SetParent(holder.QueryComponent<Transform>(), Transform::kLocalPositionStays);
    // The position comes in as a world position and is stored relative to the holder, which stands
    // at the corner's centre. A point one unit to the right of that centre becomes (1, 0, 0). This
    // works only while the holder is neither turned nor scaled.
    transform->SetLocalPositionNotify(position - kSampleRenderCornerCentre);
    gameObject->SetLayer(layer);
    // The object's own switch is off, so it has to be switched on itself; the holder is active
    // already.
    gameObject->SetActive(false);
    return gameObject;
}

// A square render target with a depth buffer, used as a camera's target and as an inset's picture.
// The caller owns it; the nook's two views are deleted by DestroyRenderCorner.
RenderTexture* MakeCornerViewTexture(const char* name, int size)
{
    RenderTexture* texture = static_cast<RenderTexture*>(
        ClassRegistry::CreateObject(CLASS_RenderTexture, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetDepthFormat(kDepthFormat24);
    texture->SetFilterMode(0);
    // Comes last, once the size, the depth format and the filter are set, so that the texture
    // wakes with its final values.
    texture->AwakeFromLoad(kAwakeFromLoadDefault);
    return texture;
}

// The corner light's flare shows only in a camera that carries this component. The camera is the
// caller's and is not entered in the corner's list, so DestroyRenderCorner does not take the layer
// off again.
bool AddCornerFlareLayer(GameObject& camera)
{
    std::string error;
    if (AddComponent(camera, "FlareLayer", &error) == nullptr)
    {
        LogCornerError("the camera's flare layer cannot be added: " + error);
        return false;
    }
    return true;
}
