/*
 * Sets up a small tilted stage (floor, red wall, cube, reflection probe, sun, projector and
 * skinned strip) with the shaders, materials and meshes made for it. MakeFirstStageGIScene
 * describes the floor and the wall once, in that order, and the meshes, the objects and the GI
 * mapping all go by that index. CreateFirstStageAssets runs first, then CreateFirstStage; the
 * projector, the strip and MapFirstStageGI build on what those two filled in.
 * DestroyFirstStageAssets frees the assets, while the scene objects are handed back in FirstStage.
 */
#include "Tools/SampleData/SampleFirstStage.h"

#include <string>

#include "Runtime/Camera/RenderLoops/Projector.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbe.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/GIBake/GIBake.h"
#include "Tools/SampleData/SampleGINook.h"
#include "Tools/SampleData/SampleLitScene.h"
#include "Tools/SampleData/SampleShaders.h"
#include "Tools/SampleData/SampleSkinnedStrip.h"

const char* const kSampleStageFloorShaderName = "Sample/StageFloor";
const char* const kSampleStageCubeShaderName = "Sample/StageCube";
const char* const kSampleStageProjectedShaderName = "Sample/StageProjected";

namespace
{
// Indexed like the quads of MakeFirstStageGIScene, for the mesh names and the object names alike.
// A third quad needs a third name here and a third material in CreateFirstStage, or both loops
// read past their arrays.
const char* const kSurfaceNames[2] = {"StageFloor", "StageRedWall"};

void LogStageError(const std::string& what)
{
    LogFormat(kLogModeError, kInstanceIDNone, "First stage: %s", what.c_str());
}

// The lightmap's irradiance in linear terms (RGBM with the range in x:
// the sky and the bounces the GI solve gathers), plus the main light's
// direct share, which under the shadow keyword the light's shadow map
// takes away where it sees a caster in front: nine comparisons half a
// texel apart, so the shadow's edge fades over a texel of the map.
const char* const kIrradiance = "mediump vec4 lightmap = TEX2D(quarn_DynamicLightmap, v_lightmapUV);\n"
                                "mediump vec3 irradiance = quarn_DynamicLightmap_HDR.x * lightmap.a * lightmap.rgb;\n"
                                "mediump vec3 direct = v_facing * pow(_LightColor0.rgb, vec3(2.2));\n";
// The middle piece of the floor's fragment body, between kIrradiance, which declares irradiance
// and direct, and kShow, which writes the colour. kShadowed and kScreenShadowed take the same
// place in their variants, each adding its own share of the direct light.
const char* const kUnshadowed = "irradiance += direct;\n";
// The exponent is applied to the finished sum, so every light term has to be added in linear terms
// before this piece.
const char* const kShow = "FRAG_COLOR = vec4(_Color.rgb * pow(irradiance, quarn_DynamicLightmap_HDR.yyy), 1.0);\n";
// The depth compared is moved 0.005 towards the light, so that the floor does not shadow itself
// through rounding. The nine results are averaged: with three of them blocked, lit is 6 and 6/9 of
// the direct light stays.
const char* const kShadowed =
    "highp vec3 p = v_shadow.xyz / v_shadow.w;\n"
    "highp vec2 t = 0.5 * _ShadowMapTexture_TexelSize.xy;\n"
    "highp float z = p.z - 0.005;\n"
    "mediump float lit = SHADOW2D(_ShadowMapTexture, vec3(p.xy, z));\n"
    "lit += SHADOW2D(_ShadowMapTexture, vec3(p.x - t.x, p.y, z));\n"
    "lit += SHADOW2D(_ShadowMapTexture, vec3(p.x + t.x, p.y, z));\n"
    "lit += SHADOW2D(_ShadowMapTexture, vec3(p.x, p.y - t.y, z));\n"
    "lit += SHADOW2D(_ShadowMapTexture, vec3(p.x, p.y + t.y, z));\n"
    "lit += SHADOW2D(_ShadowMapTexture, vec3(p.x - t.x, p.y - t.y, z));\n"
    "lit += SHADOW2D(_ShadowMapTexture, vec3(p.x + t.x, p.y - t.y, z));\n"
    "lit += SHADOW2D(_ShadowMapTexture, vec3(p.x - t.x, p.y + t.y, z));\n"
    "lit += SHADOW2D(_ShadowMapTexture, vec3(p.x + t.x, p.y + t.y, z));\n"
    "irradiance += lit * (1.0 / 9.0) * direct;\n";
// With cascaded shadow maps the light's shadow comes collected into the
// camera's screen-space mask (its own soft filter): the term at the
// fragment's screen position.
const char* const kScreenShadowed = "highp vec2 uv = v_screen.xy / v_screen.w * 0.5 + 0.5;\n"
                                    "irradiance += TEX2D(_ShadowMapTexture, uv).r * direct;\n";

// Puts together three passes: the lit one, with a body for no shadow, for the light's shadow map
// and for the screen-space mask; a depth pass; and the meta pass that reports the surface's colour
// to the GI. The three lit bodies share one vertex program, so the shadow and screen varyings are
// filled in even where a body does not read them.
GlslShaderSource StageFloorSource()
{
    GlslShaderSource s;
    s.name = kSampleStageFloorShaderName;
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    GlslPassSource forward;
    forward.state = "      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    forward.varyings = {{"highp vec2", "v_lightmapUV"}, {"highp vec4", "v_shadow"}, {"mediump float", "v_facing"},
                        {"highp vec4", "v_screen"}};
    forward.vertexUniforms = "uniform highp vec4 quarn_DynamicLightmapST;\nuniform highp mat4 quarn_ObjectToWorld;\n"
                             "uniform highp mat4 quarn_WorldToShadow0;\nuniform highp vec4 _WorldSpaceLightPos0;\n";
    // The clip position is handed on undivided in v_screen and divided by w per fragment, since a
    // value divided here would be interpolated wrongly under perspective. The fragment side then
    // maps -1..1 to 0..1: an x / w of -0.5 becomes 0.25.
    forward.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                         "v_lightmapUV = a_uv * quarn_DynamicLightmapST.xy + quarn_DynamicLightmapST.zw;\n"
                         "v_shadow = quarn_WorldToShadow0 * (quarn_ObjectToWorld * a_position);\n"
                         "highp vec3 n = normalize(mat3(quarn_ObjectToWorld) * a_normal);\n"
                         "v_facing = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));\n"
                         "v_screen = gl_Position;\n";
    // The shadow map is declared only where the shadow variant samples it.
    forward.fragmentUniforms = "uniform lowp vec4 _Color;\nuniform lowp sampler2D quarn_DynamicLightmap;\n"
                               "uniform mediump vec4 quarn_DynamicLightmap_HDR;\nuniform mediump vec4 _LightColor0;\n"
                               "uniform highp vec4 _ShadowMapTexture_TexelSize;\n"
                               "#ifdef SHADOWMAP\nuniform highp SHADOWMAP _ShadowMapTexture;\n#endif\n"
                               "#ifdef SHADOWS_SCREEN\nuniform mediump sampler2D _ShadowMapTexture;\n#endif\n";
    forward.fragmentBody = std::string(kIrradiance) + kUnshadowed + kShow;
    forward.keyword = "SHADOWS_DEPTH";
    forward.keywordFragmentBody = std::string(kIrradiance) + kShadowed + kShow;
    // The keyword has to be the one tested by the #ifdef above that declares _ShadowMapTexture as
    // a plain sampler2D; otherwise this body would sample a name that is not declared.
    forward.variants.push_back({{"SHADOWS_SCREEN"}, std::string(kIrradiance) + kScreenShadowed + kShow});
    s.passes.push_back(forward);
    // Its depth, for the camera's depth texture (the screen-space mask
    // needs the floor there; the renderer casts no shadow).
    GlslPassSource depth;
    depth.state = "      Name \"SHADOWCASTER\"\n      Tags { \"LightMode\"=\"ShadowCaster\" }\n";
    depth.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    depth.fragmentBody = "FRAG_COLOR = vec4(0.0);\n";
    s.passes.push_back(depth);
    // The GI runtime's albedo and emission, as the GI shader gives them.
    GlslPassSource meta;
    meta.state = "      Name \"META\"\n      Tags { \"LightMode\"=\"Meta\" }\n";
    meta.vertexUniforms = "uniform highp vec4 quarn_DynamicLightmapST;\n";
    // The vertex is placed by its lightmap coordinates and not by its position, so the pass paints
    // the surface laid out flat, as it lies in the lightmap.
    meta.vertexBody = "gl_Position = glstate_matrix_mvp * vec4(a_uv * quarn_DynamicLightmapST.xy + "
                      "quarn_DynamicLightmapST.zw, 0.0, 1.0);\n";
    meta.fragmentUniforms = "uniform lowp vec4 _Color;\nuniform highp vec4 quarn_MetaFragmentControl;\n"
                            "uniform highp float quarn_OneOverOutputBoost;\nuniform highp float quarn_MaxOutputValue;\n";
    // The exponent is held within 0..1, so it can brighten a colour below 1 but not darken it:
    // 0.25 stays 0.25 at 1 and becomes 0.5 at 0.5. The result is then capped, and a control x of 0
    // turns it black.
    meta.fragmentBody = "highp vec3 albedo = clamp(pow(_Color.rgb, vec3(clamp(quarn_OneOverOutputBoost, 0.0, 1.0))), "
                        "0.0, quarn_MaxOutputValue);\n"
                        "FRAG_COLOR = vec4(albedo * quarn_MetaFragmentControl.x, 1.0);\n";
    s.passes.push_back(meta);
    return s;
}

// The stage's cube: the sample's diffuse lighting (the main light per
// vertex, the ambient's spherical harmonics) plus, where the surface faces
// up, the stage's reflection probe at its roughest level in the direction
// of the normal, scaled by _Gloss. Back faces are culled.
GlslShaderSource StageCubeSource()
{
    GlslShaderSource s;
    s.name = kSampleStageCubeShaderName;
    // The default of 0 leaves the probe out, so a material on this shader shows it only after
    // _Gloss is set, as CreateFirstStageAssets does.
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n    _Gloss (\"Gloss\", Float) = 0\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n    Cull Back\n";
    GlslPassSource pass;
    pass.state = "      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    pass.varyings = {{"mediump vec3", "v_color"}, {"highp vec3", "v_normal"}};
    pass.vertexUniforms = "uniform highp mat4 quarn_ObjectToWorld;\n"
                          "uniform lowp vec4 _Color;\n"
                          "uniform mediump vec4 _LightColor0;\n"
                          "uniform highp vec4 _WorldSpaceLightPos0;\n"
                          "uniform mediump vec4 quarn_SHAr;\nuniform mediump vec4 quarn_SHAg;\n"
                          "uniform mediump vec4 quarn_SHAb;\nuniform mediump vec4 quarn_SHBr;\n"
                          "uniform mediump vec4 quarn_SHBg;\nuniform mediump vec4 quarn_SHBb;\n"
                          "uniform mediump vec4 quarn_SHC;\n";
    // nB holds the products xy, yz, zz and zx for the second-order terms, and quarn_SHC covers the
    // remaining x * x - y * y. For a normal straight up, (0, 1, 0), nB is all zero and the last
    // term is -quarn_SHC. The sum can fall below zero, so it is clamped before it joins the
    // sunlight.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                      "highp vec3 n = normalize(mat3(quarn_ObjectToWorld) * a_normal);\n"
                      "v_normal = n;\n"
                      "mediump float facing = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));\n"
                      "highp vec4 n1 = vec4(n, 1.0);\n"
                      "highp vec4 nB = n.xyzz * n.yzzx;\n"
                      "mediump vec3 ambient = vec3(dot(quarn_SHAr, n1), dot(quarn_SHAg, n1), dot(quarn_SHAb, n1));\n"
                      "ambient += vec3(dot(quarn_SHBr, nB), dot(quarn_SHBg, nB), dot(quarn_SHBb, nB));\n"
                      "ambient += quarn_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
                      "v_color = _Color.rgb * _LightColor0.rgb * facing + max(ambient, vec3(0.0));\n";
    pass.fragmentUniforms = "uniform lowp samplerCube quarn_SpecCube0;\nuniform mediump vec4 quarn_SpecCube0_HDR;\n"
                            "uniform mediump float _Gloss;\n";
    // The normal is normalised again because interpolation shortens it. n.y is measured in the
    // world and not on the stage, so the tilted cube's top gets the cosine of the tilt and a face
    // with n.y at or below 0 gets nothing. Level 4 of the probe's 32-texel faces is 2 x 2 texels
    // (32, 16, 8, 4, 2); another resolution in CreateFirstStage changes what this level holds.
    pass.fragmentBody = "highp vec3 n = normalize(v_normal);\n"
                        "mediump vec3 probe = TEXCUBELOD(quarn_SpecCube0, n, 4.0).rgb * quarn_SpecCube0_HDR.x;\n"
                        "FRAG_COLOR = vec4(v_color + _Gloss * max(n.y, 0.0) * probe, 1.0);\n";
    s.passes.push_back(pass);
    // What the sun's shadow map holds of the cube: its depth.
    GlslPassSource caster;
    caster.state = "      Name \"SHADOWCASTER\"\n      Tags { \"LightMode\"=\"ShadowCaster\" }\n";
    caster.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    caster.fragmentBody = "FRAG_COLOR = vec4(0.0);\n";
    s.passes.push_back(caster);
    return s;
}

// The projector's material: its texture where quarn_Projector puts it,
// drawn over the receiver's own colour at the same depth, and nothing
// outside the projector's square (the receiver reaches beyond it).
GlslShaderSource StageProjectedSource()
{
    GlslShaderSource s;
    s.name = kSampleStageProjectedShaderName;
    s.properties = "    _MainTex (\"Texture\", 2D) = \"white\" {}\n";
    // The queue puts this after ordinary opaque geometry, so the receiver's depth is already
    // there. LEqual lets the same surface pass at equal depth, and with ZWrite off that depth
    // stays as it was.
    s.subShaderState = "    Tags { \"Queue\"=\"Geometry+1\" \"RenderType\"=\"Opaque\" }\n"
                       "    Cull Off ZWrite Off ZTest LEqual\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec4", "v_projected"}};
    pass.vertexUniforms = "uniform highp mat4 quarn_Projector;\n";
    // The matrix is applied to the mesh's own vertex position, so it has to include the receiver's
    // transform as well as the projector's.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_projected = quarn_Projector * a_position;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    // The divide by w comes before the range test, so the test is made on real texture
    // coordinates: 1.2 is discarded, 1.0 is still drawn.
    pass.fragmentBody = "highp vec2 uv = v_projected.xy / v_projected.w;\n"
                        "if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)\n  discard;\n"
                        "FRAG_COLOR = vec4(TEX2D(_MainTex, uv).rgb, 1.0);\n";
    s.passes.push_back(pass);
    return s;
}

// Takes the pointer by reference and clears it, so the owner's field or vector element cannot be
// left dangling and a second call does nothing. Null is skipped, which lets a half-made set of
// assets be released the same way as a full one.
template<class T>
void DeleteStageAsset(T*& object)
{
    if (object != nullptr)
        DeleteObject(object);
    object = nullptr;
}
}  // namespace

// Turns about x by minus the tilt, in radians. For a tilt t the stage's up (0, 1, 0) becomes (0,
// cos t, -sin t), so with a positive t the stage leans towards -z, the side the camera is on.
Quaternionf FirstStageRotation() { return AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), -kFirstStageTilt); }

// Rotates first and then moves, so the stage's zero point lands exactly on kFirstStageOrigin. This
// is for points; edges and directions take the rotation alone, or the origin would be added to
// them.
Vector3f FirstStageToWorld(const Vector3f& stagePoint)
{
    return kFirstStageOrigin + RotateVectorByQuat(FirstStageRotation(), stagePoint);
}

// This and the two makers below build the source anew on each call and load nothing;
// CreateFirstStageAssets turns the descriptions into shaders.
ShaderAssetDesc MakeSampleStageProjectedShaderAsset()
{
    return MakeGlslShaderAsset(StageProjectedSource(), kSampleStageProjectedShaderName);
}

ShaderAssetDesc MakeSampleStageCubeShaderAsset() { return MakeGlslShaderAsset(StageCubeSource(), kSampleStageCubeShaderName); }

ShaderAssetDesc MakeSampleStageFloorShaderAsset() { return MakeGlslShaderAsset(StageFloorSource(), kSampleStageFloorShaderName); }

// Returns the two surfaces in world space, floor at index 0 and wall at index 1. The order is a
// contract: names, materials, meshes, renderers and the baked rectangles are matched to it by
// index alone.
GIBakeScene MakeFirstStageGIScene()
{
    const Quaternionf rotation = FirstStageRotation();
    const float w = kFirstStageFloorHalfWidth, d = kFirstStageFloorHalfDepth;
    GIBakeScene scene;
    // The floor faces the stage's up, its points along x with the output's
    // x and towards the camera with its y.
    GIBakeQuad floor;
    floor.origin = FirstStageToWorld(Vector3f(-w, 0.0f, d));
    // With the corner at (-w, 0, d), the edges cover x from -w to w and z from d to -d. edgeU
    // cross edgeV points along the stage's up; swapping the two would turn the floor to face down.
    floor.edgeU = RotateVectorByQuat(rotation, Vector3f(2.0f * w, 0.0f, 0.0f));
    floor.edgeV = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, -2.0f * d));
    floor.albedo = ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f);
    floor.pointsU = 12;
    floor.pointsV = 10;
    // The wall on the floor's right edge faces -x, towards the cube and the
    // sun.
    GIBakeQuad wall;
    wall.origin = FirstStageToWorld(Vector3f(w, 0.0f, d));
    // The same rule gives the wall its side: up cross -z is -x. Its V edge and its 10 points match
    // the floor's, so the two line up along the edge they share.
    wall.edgeU = RotateVectorByQuat(rotation, Vector3f(0.0f, kFirstStageWallHeight, 0.0f));
    wall.edgeV = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, -2.0f * d));
    wall.albedo = ColorRGBAf(0.8f, 0.1f, 0.1f, 1.0f);
    wall.pointsU = 6;
    wall.pointsV = 10;
    scene.quads = {floor, wall};
    return scene;
}

// Makes each asset in turn and tests them together at the end, so that one failure releases
// everything made so far. The struct is overwritten at the start without deleting what it held, so
// a filled one must go through DestroyFirstStageAssets first. giShader stays the caller's: it is
// used for the red wall but not stored. The checker material is left to CreateFirstStageProjector.
bool CreateFirstStageAssets(Shader* giShader, FirstStageAssets& out)
{
    out = FirstStageAssets();
    out.floorShaderAsset = MakeSampleStageFloorShaderAsset();
    out.floorShader = LoadShaderAsset(out.floorShaderAsset);
    out.floor = MakeSampleColorMaterial(out.floorShader, "StageFloor", ColorRGBAf(0.55f, 0.55f, 0.55f, 1.0f));
    out.redWall = MakeSampleColorMaterial(giShader, "StageRedWall", ColorRGBAf(0.8f, 0.1f, 0.1f, 1.0f));
    out.cubeShaderAsset = MakeSampleStageCubeShaderAsset();
    out.cubeShader = LoadShaderAsset(out.cubeShaderAsset);
    out.cube = MakeSampleColorMaterial(out.cubeShader, "LitCube", kLitCubeColor);
    // A missing material is only stepped over here; the check further down turns it into a
    // failure.
    if (out.cube != nullptr)
        out.cube->SetFloat(FastPropertyName("_Gloss"), kFirstStageCubeGloss);
    const GIBakeScene scene = MakeFirstStageGIScene();
    bool meshes = true;
    // Stops at the first mesh that cannot be made. Its null stays in the list, where the cleanup
    // skips it.
    for (size_t i = 0; meshes && i < scene.quads.size(); ++i)
    {
        out.meshes.push_back(MakeSampleQuadMesh(scene.quads[i], kSurfaceNames[i]));
        meshes = out.meshes.back() != nullptr;
    }
    out.projectedShaderAsset = MakeSampleStageProjectedShaderAsset();
    out.projectedShader = LoadShaderAsset(out.projectedShaderAsset);
    if (out.floorShader == nullptr || out.floor == nullptr || out.redWall == nullptr || out.cubeShader == nullptr ||
        out.cube == nullptr || out.projectedShader == nullptr || !meshes)
    {
        LogStageError("an asset cannot be made");
        DestroyFirstStageAssets(out);
        return false;
    }
    return true;
}

// Makes the surfaces, the probe and the stage's sun, and changes two objects the caller already
// has: the cube is moved, scaled and given its material and layer, and the scene's sun gives up
// the stage's layers. Neither of those is added to the stage's list. The stage is reset on entry,
// so the projector and the strip must come afterwards or their entries are lost. On failure the
// objects made so far stay in the list for the caller to remove.
bool CreateFirstStage(const FirstStageAssets& assets, GameObject& cube, GameObject& sun, FirstStage& out)
{
    out = FirstStage();
    const GIBakeScene scene = MakeFirstStageGIScene();
    // Also guards the indexing below: past this point there is a mesh for each quad.
    if (assets.meshes.size() != scene.quads.size())
    {
        LogStageError("the stage needs its assets first");
        return false;
    }
    Material* const materials[2] = {assets.floor, assets.redWall};
    for (size_t i = 0; i < scene.quads.size(); ++i)
    {
        GameObject* gameObject = CreateGameObject(kSurfaceNames[i], "Transform", "MeshFilter", "MeshRenderer", nullptr);
        if (gameObject == nullptr)
        {
            LogStageError(std::string("the surface ") + kSurfaceNames[i] + " cannot be made");
            return false;
        }
        out.gameObjects.push_back(gameObject);
        gameObject->SetLayer(kFirstStageSurfaceLayer);
        // Only the position is set, because the quad's edges are already in world space with the
        // tilt in them; giving the object the stage's rotation as well would tilt the surface
        // twice.
        gameObject->QueryComponent<Transform>()->SetLocalPositionNotify(SampleQuadCentre(scene.quads[i]));
        gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(assets.meshes[i]->GetInstanceID());
        MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
        renderer->SetSharedMaterial(materials[i]->GetInstanceID());
        renderer->SetCastShadows(0);
        // The floor takes the cube's shadow; the wall stands beside it.
        renderer->SetReceiveShadows(i == 0);
        out.renderers.push_back(renderer);
    }
    const Quaternionf rotation = FirstStageRotation();
    cube.SetLayer(kFirstStageCubeLayer);
    if (MeshRenderer* renderer = cube.QueryComponent<MeshRenderer>())
        renderer->SetSharedMaterial(assets.cube->GetInstanceID());
    // The probe between the cube and the wall, every frame at once (each
    // frame's picture sees that frame's floor), leaving the cube out.
    GameObject* probeObject = CreateGameObject("StageProbe", "Transform", nullptr);
    ReflectionProbe* probe = nullptr;
    if (probeObject != nullptr)
    {
        out.gameObjects.push_back(probeObject);
        probeObject->QueryComponent<Transform>()->SetLocalPositionNotify(FirstStageToWorld(kFirstStageProbeCentre));
        std::string error;
        probe = static_cast<ReflectionProbe*>(AddComponent(*probeObject, "ReflectionProbe", &error));
        if (probe == nullptr)
            LogStageError("the probe cannot be added: " + error);
    }
    // Covers both ways of ending up without a probe: no object, or an object the component could
    // not be added to.
    if (probe == nullptr)
        return false;
    ReflectionProbeSettings settings;
    settings.mode = kReflectionProbeRealtime;
    settings.refreshMode = kReflectionProbeRefreshEveryFrame;
    settings.timeSlicingMode = kReflectionProbeNoTimeSlicing;
    settings.resolution = 32;
    settings.hdr = false;
    settings.boxSize = Vector3f(3.0f, 3.0f, 3.0f);
    settings.nearClip = 0.05f;
    settings.farClip = 10.0f;
    settings.clearFlags = 2;
    settings.backgroundColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    // All layers but one: for a layer 5 the mask would be every bit except 32. The strip is placed
    // on the cube's layer too, so the probe leaves it out as well.
    settings.cullingMask = ~(1u << kFirstStageCubeLayer);
    probe->SetSettings(settings);
    Transform* cubeTransform = cube.QueryComponent<Transform>();
    cubeTransform->SetLocalPositionNotify(FirstStageToWorld(kFirstStageCubeCentre));
    // The right-hand turn applies first: 0.7853982 is an eighth of a circle, 45 degrees about the
    // stage's own up, and the tilt follows. In the other order the cube would turn about the
    // world's up and no longer sit flat on the floor.
    cubeTransform->SetLocalRotationNotify(rotation * AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.7853982f));
    cubeTransform->SetLocalScaleNotify(Vector3f(kFirstStageCubeSize, kFirstStageCubeSize, kFirstStageCubeSize));
    // The stage's own sun: its forward (its +z) along the stage's sun
    // travel, lighting the stage's layers alone with soft shadows and giving
    // the GI solve nothing (the scene's sun lights the stage's GI system).
    GameObject* sunObject = CreateGameObject("StageSun", "Transform", "Light", nullptr);
    if (sunObject == nullptr)
    {
        LogStageError("the stage's sun cannot be made");
        return false;
    }
    out.gameObjects.push_back(sunObject);
    // The travel direction is given on the stage, so it is turned by the tilt like the surfaces.
    // It is normalised first, so the constant may have any length but zero.
    sunObject->QueryComponent<Transform>()->SetLocalRotationNotify(
        FromToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), RotateVectorByQuat(rotation, Normalize(kFirstStageSunTravel))));
    Light* light = sunObject->QueryComponent<Light>();
    // The type, shadows and mask are written straight into the data, so UpdateAfterChange has to
    // follow once the last of them is set.
    SharedLightData& data = light->GetWritableLightData();
    data.m_Type = kLightDirectional;
    data.m_Shadows.m_Type = 2;
    // A map fine enough for the screen-space mask's 5 x 5 filter to keep the
    // cube's shadow (at the quality level's resolution the map has 64
    // texels over the whole view).
    data.m_Shadows.m_CustomResolution = 1024;
    data.m_CullingMask = kFirstStageLayers;
    light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    light->SetIntensity(1.0f);
    light->SetBounceIntensity(0.0f);
    light->UpdateAfterChange();
    // The scene's sun leaves the stage to it.
    if (Light* scene = sun.QueryComponent<Light>())
    {
        // Clears the stage's bits and keeps the rest: a mask of 0xFF with stage layers 0x30
        // becomes 0xCF. It is the counterpart of the stage sun's mask, so the two do not both
        // light the stage. Coming last, it leaves the scene's sun as it was when an earlier step
        // fails.
        scene->GetWritableLightData().m_CullingMask &= ~kFirstStageLayers;
        scene->UpdateAfterChange();
    }
    return true;
}

// Needs the projected shader from CreateFirstStageAssets and works once per set of assets: the
// checker material doubles as the mark that it has run. The material is kept in the assets even
// when a later step fails, so another try is refused until they are destroyed. The object joins
// the stage's list, and the checker texture stays the caller's.
bool CreateFirstStageProjector(Texture* checker, FirstStageAssets& assets, FirstStage& stage)
{
    if (checker == nullptr || assets.checker != nullptr)
    {
        LogStageError("the projector needs the checker texture, once");
        return false;
    }
    assets.checker = MakeSampleColorMaterial(assets.projectedShader, "StageChecker", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // A failed material skips the object, and a failed object skips the component, so the one null
    // test below reports all three cases. The error text is filled in only when adding the
    // component was tried.
    GameObject* object = assets.checker != nullptr ? CreateGameObject("StageProjector", "Transform", nullptr) : nullptr;
    std::string error;
    Projector* projector = nullptr;
    if (object != nullptr)
    {
        stage.gameObjects.push_back(object);
        assets.checker->SetTexture(FastPropertyName("_MainTex"), checker);
        // A unit above the floor, its forward (+z) down the stage's up.
        const Quaternionf rotation = FirstStageRotation();
        Transform* transform = object->QueryComponent<Transform>();
        // The unit is added in stage space, before the conversion, so it runs along the stage's
        // tilted up and not the world's.
        transform->SetLocalPositionNotify(FirstStageToWorld(kFirstStageProjectorCentre + Vector3f(0.0f, 1.0f, 0.0f)));
        // 1.5707964 is a quarter turn about x, which takes +z to -y; the tilt then turns that into
        // the stage's down.
        transform->SetLocalRotationNotify(rotation * AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 1.5707964f));
        projector = static_cast<Projector*>(AddComponent(*object, "Projector", &error));
    }
    if (projector == nullptr)
    {
        LogStageError("the projector cannot be made" + (error.empty() ? std::string() : ": " + error));
        return false;
    }
    ProjectorSettings settings;
    settings.orthographic = true;
    // The orthographic size is half the height of the view: a square 2 units wide needs 1 here.
    settings.orthographicSize = kFirstStageProjectorSize * 0.5f;
    settings.aspectRatio = 1.0f;
    // The floor is 1 unit away, midway between the clip planes, so surfaces up to half a unit
    // above or below it are reached.
    settings.nearClip = 0.5f;
    settings.farClip = 1.5f;
    // A set bit here means a layer to leave out, the reverse of the probe's culling mask. It keeps
    // the checker off the cube and the strip.
    settings.ignoreLayers = 1u << kFirstStageCubeLayer;
    settings.material = assets.checker->GetInstanceID();
    projector->SetSettings(settings);
    return true;
}

// Borrows the strip's mesh and cyan material, which stay with the strip's own assets and must
// outlive the stage. What it makes is added to the stage's objects, so it is removed together with
// them.
bool CreateFirstStageStrip(const SkinnedStripAssets& strip, FirstStage& stage)
{
    if (strip.mesh == nullptr || strip.cyan == nullptr)
    {
        LogStageError("the strip needs the skinned strip's assets first");
        return false;
    }
    // Filled in by position, so the values must follow the field order of SkinnedStripPlacement.
    // The rotation is a half turn about the stage's up, applied before the tilt: the strip's +z
    // ends up along the stage's -z, towards the camera.
    const SkinnedStripPlacement placement = {
        "StageStrip",
        FirstStageToWorld(kFirstStageStripRoot),
        FirstStageRotation() * AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 3.1415927f),
        kFirstStageStripScale,
        1.0f,
        strip.cyan,
        4,
        0.0f,
        kFirstStageCubeLayer,
        true,
    };
    return MakeSkinnedStripObjects(strip, nullptr, placement, stage.gameObjects) != nullptr;
}

// Each material goes before the shader it was made from, the checker before the projected shader
// included. Pointers are cleared and the mesh list emptied, so a second call finds nothing to
// delete. Scene objects are not touched, and neither is the GI shader behind the red wall.
void DestroyFirstStageAssets(FirstStageAssets& assets)
{
    DeleteStageAsset(assets.checker);
    DeleteStageAsset(assets.floor);
    DeleteStageAsset(assets.redWall);
    for (Mesh*& mesh : assets.meshes)
        DeleteStageAsset(mesh);
    assets.meshes.clear();
    DeleteStageAsset(assets.floorShader);
    DeleteStageAsset(assets.cube);
    DeleteStageAsset(assets.cubeShader);
    DeleteStageAsset(assets.projectedShader);
}

// Lists the materials and meshes, without the shaders, as plain pointers that stay owned by the
// assets. The first three go in without a null test, so call it after CreateFirstStageAssets has
// succeeded; the checker is tested because the projector is a separate step.
std::vector<Object*> FirstStageAssetObjects(const FirstStageAssets& assets)
{
    std::vector<Object*> objects = {assets.floor, assets.redWall, assets.cube};
    for (Mesh* mesh : assets.meshes)
        objects.push_back(mesh);
    if (assets.checker != nullptr)
        objects.push_back(assets.checker);
    return objects;
}

// Appends one system, with one entry per surface, to a mapping that already has its atlas, and
// points the surfaces' renderers at their places in it. All checks come before the first write, so
// a false return leaves the settings and renderers unchanged. Each call appends again, so call it
// once per mapping. Surfaces and baked rectangles are paired by index.
bool MapFirstStageGI(LightmapSettings& settings, const GIBakeResult& stage, const FirstStage& objects)
{
    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    // The output must fit below the stage's offset: in an atlas of 64 rows with an offset of 40,
    // an output of 24 rows fits and one of 25 is refused.
    if (objects.renderers.size() != stage.quadRects.size() || mapping.m_SystemAtlases.empty() ||
        kFirstStageAtlasOffsetY + stage.outputHeight > kSampleGIAtlasSize || stage.outputWidth > kSampleGIAtlasSize)
        return false;
    EnlightenSystemInformation system;
    system.atlasIndex = 0;
    system.atlasOffsetX = 0;
    system.atlasOffsetY = kFirstStageAtlasOffsetY;
    system.inputSystemHash = stage.inputSystemHash;
    system.radiositySystemHash = stage.radiositySystemHash;
    // Read before the loop adds anything, so it is the index of this system's first entry: with 3
    // renderers already mapped, index 3 and size 2 cover entries 3 and 4.
    system.rendererIndex = static_cast<uint32_t>(mapping.m_Renderers.size());
    system.rendererSize = static_cast<uint32_t>(objects.renderers.size());
    for (size_t i = 0; i < objects.renderers.size(); ++i)
    {
        const GIBakeQuadRect& rect = stage.quadRects[i];
        EnlightenRendererInformation info;
        info.renderer = PPtr<Object>::FromInstanceID(objects.renderers[i]->GetInstanceID());
        // Relative to the system's own output, so the atlas offset is left out here. The tiling
        // given to the renderer below is relative to the whole atlas and adds it to y; a non-zero
        // atlasOffsetX would have to be added to x in the same way.
        info.dynamicLightmapSTInSystem =
            GINookScaleOffsetInSystem(rect.x, rect.y, rect.width, rect.height, stage.outputWidth, stage.outputHeight);
        // The system is appended after the loop, so the present size is the index it will get.
        // Appending it earlier would make this one too high.
        info.systemId = static_cast<int32_t>(mapping.m_Systems.size());
        info.instanceHash = stage.inputSystemHash;
        // Makes the hashes differ from each other and from the system's own: a last byte of 0x40
        // becomes 0x41 for the floor and 0x42 for the wall. The + 1 is what keeps the first from
        // staying equal to the system's.
        info.instanceHash.bytes[15] ^= static_cast<uint8_t>(i + 1);
        mapping.m_Renderers.push_back(info);
        // No baked lightmap, and 0 for the realtime one, which has to match the system's
        // atlasIndex.
        objects.renderers[i]->SetLightmapIndices(kNoLightmap, 0);
        objects.renderers[i]->SetLightmapTilingOffsetDynamic(GINookScaleOffsetInAtlas(
            rect.x, rect.y + kFirstStageAtlasOffsetY, rect.width, rect.height, kSampleGIAtlasSize));
    }
    mapping.m_Systems.push_back(system);
    // Runs after both lists have their new entries, so that the index takes them in.
    mapping.RebuildRendererIndex();
    return true;
}
