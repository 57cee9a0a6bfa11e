/*
 * Makes three shaders that show received shadows, and the small scene that puts them to use:
 * screens, the cubes that shade them, a spot light and a point light. CreateShadowCornerAssets
 * comes first and yields shaders and materials; CreateShadowCorner and CreatePointShadowCorner
 * then take those with the caller's meshes and lit material and add objects to a RenderCorner
 * whose holder must already exist. The screens and cubes are placed in world space round the
 * corner's centre, while the two lights are children of the holder. The objects are listed in
 * corner.gameObjects, and DestroyShadowCornerAssets releases only the shaders and materials.
 */
#include "Tools/SampleData/SampleShadowCorner.h"

#include <cmath>
#include <string>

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
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/SampleData/SampleRenderCorner.h"
#include "Tools/SampleData/SampleShaders.h"

const char* const kSampleShadowReceiverShaderName = "Sample/ShadowReceiver";
const char* const kSampleSunReceiverShaderName = "Sample/SunReceiver";
const char* const kSamplePointReceiverShaderName = "Sample/PointReceiver";

namespace
{
void LogShadowCornerError(const std::string& what)
{
    LogFormat(kLogModeError, kInstanceIDNone, "Shadow corner: %s", what.c_str());
}

}  // namespace

// Splits the brightness over two passes so that a shadow can be read from the pixel: a white
// surface under a white light shows 0.2 from the base pass plus 0.6 from the added one, 0.8 in
// all, and falls back to 0.2 in shadow.
GlslShaderSource SampleShadowReceiverSource()
{
    GlslShaderSource s;
    s.name = kSampleShadowReceiverShaderName;
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    GlslPassSource base;
    base.state = "      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    base.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    base.fragmentUniforms = "uniform lowp vec4 _Color;\n";
    base.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb * 0.2, 1.0);\n";
    s.passes.push_back(base);
    // The pixel light's colour where its shadow map sees the fragment.
    GlslPassSource add;
    // Blend One One adds this pass to what the base pass drew. The base pass has already written
    // the depth, so ZWrite can stay off.
    add.state = "      Name \"FORWARD_ADD\"\n      Tags { \"LightMode\"=\"ForwardAdd\" \"ShadowSupport\"=\"True\" }\n"
                "      ZWrite Off Blend One One\n";
    add.varyings = {{"highp vec4", "v_shadow"}};
    add.vertexUniforms = "uniform highp mat4 quarn_ObjectToWorld;\nuniform highp mat4 quarn_WorldToShadow0;\n";
    add.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                     "v_shadow = quarn_WorldToShadow0 * (quarn_ObjectToWorld * a_position);\n";
    add.fragmentUniforms = "uniform highp SHADOWMAP _ShadowMapTexture;\nuniform mediump vec4 _LightColor0;\n"
                           "uniform lowp vec4 _Color;\n";
    // The division by w is done per fragment because a spot light's map is a perspective view, and
    // a quotient interpolated from the vertices would bend the shadow. Taking 0.005 off moves the
    // compared depth towards the light, so that a surface at about the stored depth still counts
    // as lit: 0.500 is compared as 0.495.
    add.fragmentBody = "highp vec3 p = v_shadow.xyz / v_shadow.w;\n"
                       "lowp float lit = SHADOW2D(_ShadowMapTexture, vec3(p.xy, p.z - 0.005));\n"
                       "FRAG_COLOR = vec4(_Color.rgb * _LightColor0.rgb * lit * 0.6, 1.0);\n";
    s.passes.push_back(add);
    return s;
}

// Takes the main light's shadow in the base pass, from a mask in screen space. With a white light
// a white surface shows 0.4 + 0.6 = 1.0 in the sun and 0.4 in full shadow.
GlslShaderSource SampleSunReceiverSource()
{
    GlslShaderSource s;
    s.name = kSampleSunReceiverShaderName;
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    GlslPassSource base;
    base.state = "      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    base.varyings = {{"highp vec4", "v_screen"}};
    // The clip position is passed on undivided and the variant divides it per fragment. Clip (1,
    // -1, 0, 2) becomes (0.5, -0.5) after the division and (0.75, 0.25) as a mask coordinate.
    base.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_screen = gl_Position;\n";
    // The mask is declared only under the keyword whose variant samples it; the plain body needs
    // no texture.
    base.fragmentUniforms = "uniform lowp vec4 _Color;\nuniform mediump vec4 _LightColor0;\n"
                            "#ifdef SHADOWS_SCREEN\nuniform mediump sampler2D _ShadowMapTexture;\n#endif\n";
    base.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb * (0.4 + 0.6 * _LightColor0.rgb), 1.0);\n";
    // The main light's cascades collected into the camera's mask: its
    // shadow term where the fragment lies on screen.
    base.variants.push_back({{"SHADOWS_SCREEN"},
                             "highp vec2 uv = v_screen.xy / v_screen.w * 0.5 + 0.5;\n"
                             "mediump float shadow = TEX2D(_ShadowMapTexture, uv).r;\n"
                             "FRAG_COLOR = vec4(_Color.rgb * (0.4 + 0.6 * _LightColor0.rgb * shadow), 1.0);\n"});
    s.passes.push_back(base);
    // Its depth, for the camera's depth texture.
    GlslPassSource caster;
    // There is no Cull Front here, unlike in Sample/Diffuse's caster: the camera's depth must be
    // that of the face it sees, or the mask would be worked out for the wrong surface.
    caster.state = "      Name \"SHADOWCASTER\"\n      Tags { \"LightMode\"=\"ShadowCaster\" }\n";
    caster.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    caster.fragmentBody = "FRAG_COLOR = vec4(0.0);\n";
    s.passes.push_back(caster);
    return s;
}

// Has the same 0.2 and 0.6 split as the spot light's receiver, but the shadow test compares
// distances from the light instead of projected depths.
GlslShaderSource SamplePointReceiverSource()
{
    GlslShaderSource s;
    s.name = kSamplePointReceiverShaderName;
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    GlslPassSource base;
    base.state = "      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    base.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    base.fragmentUniforms = "uniform lowp vec4 _Color;\n";
    base.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb * 0.2, 1.0);\n";
    s.passes.push_back(base);
    // The pixel light's colour; with the light's cube map, only where no
    // caster lies nearer to the light in the fragment's direction.
    GlslPassSource add;
    add.state = "      Name \"FORWARD_ADD\"\n      Tags { \"LightMode\"=\"ForwardAdd\" \"ShadowSupport\"=\"True\" }\n"
                "      ZWrite Off Blend One One\n";
    add.varyings = {{"highp vec3", "v_fromLight"}};
    // _LightPositionRange carries the light's position in xyz and one over its range in w. The
    // offset is left unnormalised, since its direction picks the cube's texel and its length is
    // the distance to compare.
    add.vertexUniforms = "uniform highp mat4 quarn_ObjectToWorld;\nuniform highp vec4 _LightPositionRange;\n";
    add.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                     "v_fromLight = (quarn_ObjectToWorld * a_position).xyz - _LightPositionRange.xyz;\n";
    add.fragmentUniforms = "uniform mediump vec4 _LightColor0;\nuniform lowp vec4 _Color;\n"
                           "uniform highp vec4 _LightPositionRange;\n"
                           "#ifdef SHADOWS_CUBE\nuniform highp samplerCube _ShadowMapTexture;\n#endif\n";
    // The variant below lights a fragment unless something nearer was stored. At 1.0 from a light
    // of range 2 the fragment compares as 0.5; a caster stored as 0.2 shades it, while a stored
    // 0.5 or more leaves it lit. No bias is taken off here because Sample/Diffuse's caster pass
    // adds it when it writes the distance.
    add.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb * _LightColor0.rgb * 0.6, 1.0);\n";
    add.variants.push_back({{"SHADOWS_CUBE"},
                            "highp float stored = CUBE_SHADOW_DISTANCE(_ShadowMapTexture, v_fromLight);\n"
                            "lowp float lit = stored < length(v_fromLight) * _LightPositionRange.w ? 0.0 : 1.0;\n"
                            "FRAG_COLOR = vec4(_Color.rgb * _LightColor0.rgb * lit * 0.6, 1.0);\n"});
    s.passes.push_back(add);
    return s;
}

namespace
{
// Makes one mesh object at an offset from the corner's centre. The mesh and material are used
// unchecked, so callers must rule out null first. Null is returned only when the object itself
// cannot be made.
GameObject* MakeObject(RenderCorner& corner, const char* name, const Vector3f& offset, const Vector3f& scale, Mesh* mesh,
                       Material* material)
{
    GameObject* go = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (go == nullptr)
        return nullptr;
    // Listed before anything else is set, so the corner knows the object even when its caller
    // gives up later.
    corner.gameObjects.push_back(go);
    Transform* transform = go->QueryComponent<Transform>();
    // The object gets no parent, so its local position is its world position and the centre must
    // be added here. The lights below hang under the holder and use their offsets without it.
    transform->SetLocalPositionNotify(kSampleRenderCornerCentre + offset);
    transform->SetLocalScaleNotify(scale);
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    go->QueryComponent<MeshRenderer>()->SetSharedMaterial(material->GetInstanceID());
    return go;
}
}  // namespace

ShaderAssetDesc MakeSampleShadowReceiverShaderAsset()
{
    return MakeGlslShaderAsset(SampleShadowReceiverSource(), kSampleShadowReceiverShaderName);
}

ShaderAssetDesc MakeSampleSunReceiverShaderAsset()
{
    return MakeGlslShaderAsset(SampleSunReceiverSource(), kSampleSunReceiverShaderName);
}

ShaderAssetDesc MakeSamplePointReceiverShaderAsset()
{
    return MakeGlslShaderAsset(SamplePointReceiverSource(), kSamplePointReceiverShaderName);
}

// Makes all three receivers or none: on failure whatever was made is deleted again and out is left
// empty.
bool CreateShadowCornerAssets(ShadowCornerAssets& out)
{
    // The checks below rely on these pointers starting as null. Objects out held before are
    // forgotten, not deleted, so pass one that is empty or already destroyed.
    out = ShadowCornerAssets();
    out.receiverShaderAsset = MakeSampleShadowReceiverShaderAsset();
    out.receiverShader = LoadShaderAsset(out.receiverShaderAsset);
    if (out.receiverShader != nullptr)
        out.receiver = Material::NewFromShader(out.receiverShader, 0);
    out.sunReceiverShaderAsset = MakeSampleSunReceiverShaderAsset();
    out.sunReceiverShader = LoadShaderAsset(out.sunReceiverShaderAsset);
    if (out.sunReceiverShader != nullptr)
        out.sunReceiver = Material::NewFromShader(out.sunReceiverShader, 0);
    out.pointReceiverShaderAsset = MakeSamplePointReceiverShaderAsset();
    out.pointReceiverShader = LoadShaderAsset(out.pointReceiverShaderAsset);
    if (out.pointReceiverShader != nullptr)
        out.pointReceiver = Material::NewFromShader(out.pointReceiverShader, 0);
    // Testing the materials is enough, as a shader that failed to load leaves its material null as
    // well.
    if (out.receiver == nullptr || out.sunReceiver == nullptr || out.pointReceiver == nullptr)
    {
        LogShadowCornerError("an asset cannot be made");
        DestroyShadowCornerAssets(out);
        return false;
    }
    out.receiver->SetName("CornerReceiver");
    // White leaves the shader's 0.2 and 0.6 unscaled in the picture.
    out.receiver->SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    out.sunReceiver->SetName("CornerSunReceiver");
    out.sunReceiver->SetColor(FastPropertyName("_Color"), kSunReceiverColour);
    out.pointReceiver->SetName("CornerPointReceiver");
    out.pointReceiver->SetColor(FastPropertyName("_Color"), kPointReceiverColour);
    return true;
}

// Builds the spot light's screen and the sun's screen, each with its cube. The point receiver is
// not asked for here; CreatePointShadowCorner checks that one itself. After a false return, the
// objects MakeObject has made are still listed in the corner.
bool CreateShadowCorner(const ShadowCornerAssets& assets, Mesh* quad, Mesh* cube, Material* lit, RenderCorner& corner)
{
    GameObject* holder = FindRenderCornerHolder(corner);
    if (holder == nullptr || assets.receiver == nullptr || assets.sunReceiver == nullptr || quad == nullptr || cube == nullptr || lit == nullptr)
    {
        LogShadowCornerError("the shadow corner needs the corner's holder and its assets");
        return false;
    }
    GameObject* screen =
        MakeObject(corner, "CornerShadowScreen", kShadowScreenOffset, Vector3f(0.8f, 0.8f, 1.0f), quad, assets.receiver);
    // The cube stands in front of the screen on the light's side. As the light comes from the
    // left, the shadow lands to the right of the cube, by shift * gap / (3 - gap): a shift of 1
    // and a gap of 0.5 would move it 0.5 / 2.5 = 0.2.
    GameObject* caster = MakeObject(corner, "CornerShadowCaster", kShadowScreenOffset - Vector3f(0.0f, 0.0f, kShadowCasterGap),
                                    Vector3f(0.2f, 0.2f, 0.2f), cube, lit);
    GameObject* spot = CreateGameObject("CornerSpotLight", "Transform", "Light", nullptr);
    if (screen == nullptr || caster == nullptr || spot == nullptr)
        return false;
    corner.gameObjects.push_back(spot);
    Transform* transform = spot->QueryComponent<Transform>();
    transform->SetParent(holder->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    const float distance = 3.0f;
    transform->SetLocalPositionNotify(kShadowScreenOffset + Vector3f(-kShadowSpotShift, 0.0f, -distance));
    // Turns the light's forward z axis towards the screen's middle, which lies kShadowSpotShift to
    // the right and 3 ahead. A shift of 3 would need 45 degrees. Changing the position without
    // this angle would move the cone off the screen.
    transform->SetLocalRotationNotify(
        AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), std::atan2(kShadowSpotShift, distance)));
    // Left inactive, so building the corner does not yet light it; the settings below wait for
    // whoever switches it on.
    spot->SetActive(false);
    Light* light = spot->QueryComponent<Light>();
    // These fields are written straight into the shared data, so UpdateAfterChange has to follow
    // once they are set.
    SharedLightData& data = light->GetWritableLightData();
    data.m_Type = kLightSpot;
    data.m_Range = 10.0f;
    // At 3 units a 40 degree cone has a radius of 3 * tan(20°), about 1.09, which takes in the
    // whole 0.8 wide screen; the range of 10 reaches well past it.
    data.m_SpotAngle = 40.0f;
    data.m_Shadows.m_Type = 1;
    data.m_RenderMode = kLightRenderModeImportant;
    light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    light->SetIntensity(1.0f);
    light->UpdateAfterChange();

    // The sun's screen and the cube whose shadow it takes.
    GameObject* sunScreen = MakeObject(corner, "CornerSunScreen", kSunScreenOffset, Vector3f(0.9f, 0.26f, 1.0f), quad,
                                       assets.sunReceiver);
    GameObject* sunCaster = MakeObject(corner, "CornerSunCaster", kSunScreenOffset - Vector3f(kSunCasterShift, 0.0f, 0.0f),
                                       Vector3f(0.2f, 0.2f, 0.2f), cube, lit);
    if (sunScreen == nullptr || sunCaster == nullptr)
        return false;
    // A quarter of pi is 45 degrees about the vertical axis, so the screen's 0.9 width covers
    // about 0.64 along x and as much along z.
    sunScreen->QueryComponent<Transform>()->SetLocalRotationNotify(
        AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.25f * 3.14159265f));
    // The screen stays out of the sun's shadow map, so the shadow it shows comes from other
    // objects and not from itself.
    sunScreen->QueryComponent<MeshRenderer>()->SetCastShadows(0);
    return true;
}

// Adds the point light's screen, cube and light on a layer of their own. It also changes the
// caller's sun, whose culling mask loses that layer for good as far as this code goes.
bool CreatePointShadowCorner(const ShadowCornerAssets& assets, Mesh* quad, Mesh* cube, Material* lit, GameObject& sun,
                             RenderCorner& corner)
{
    GameObject* holder = FindRenderCornerHolder(corner);
    if (holder == nullptr || assets.pointReceiver == nullptr || quad == nullptr || cube == nullptr || lit == nullptr)
    {
        LogShadowCornerError("the point light's shadow needs the corner's holder and its assets");
        return false;
    }
    GameObject* screen = MakeObject(corner, "CornerPointScreen", kPointScreenOffset, Vector3f(0.62f, 0.28f, 1.0f), quad,
                                    assets.pointReceiver);
    // The light is placed one more kPointCasterGap in front of the cube, so the cube is halfway
    // between light and screen. Its shadow is therefore about twice its size, 0.08 becoming 0.16,
    // and lies kPointLightShift to the right of the cube. Changing one of the two gaps alone
    // breaks both figures.
    const Vector3f casterOffset = kPointScreenOffset - Vector3f(kPointCasterShift, 0.0f, kPointCasterGap);
    GameObject* caster = MakeObject(corner, "CornerPointCaster", casterOffset, Vector3f(0.08f, 0.08f, 0.08f), cube, lit);
    GameObject* point = CreateGameObject("CornerPointLight", "Transform", "Light", nullptr);
    if (screen == nullptr || caster == nullptr || point == nullptr)
        return false;
    // The screen takes the light alone; it casts nothing itself.
    screen->SetLayer(kPointShadowLayer);
    screen->QueryComponent<MeshRenderer>()->SetCastShadows(0);
    caster->SetLayer(kPointShadowLayer);
    corner.gameObjects.push_back(point);
    point->SetLayer(kPointShadowLayer);
    Transform* transform = point->QueryComponent<Transform>();
    transform->SetParent(holder->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    transform->SetLocalPositionNotify(casterOffset - Vector3f(kPointLightShift, 0.0f, kPointCasterGap));
    point->SetActive(false);
    Light* light = point->QueryComponent<Light>();
    SharedLightData& data = light->GetWritableLightData();
    data.m_Type = kLightPoint;
    // A range of 2 is what the shaders divide distances by; cube and screen must lie within it to
    // be lit and compared.
    data.m_Range = 2.0f;
    data.m_Shadows.m_Type = 1;
    data.m_Shadows.m_CustomResolution = 256;
    // A mask with one bit set: for layer 8 it would be 0x100, and the light reaches nothing on
    // other layers.
    data.m_CullingMask = 1u << kPointShadowLayer;
    data.m_RenderMode = kLightRenderModeImportant;
    light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    light->SetIntensity(1.0f);
    light->UpdateAfterChange();
    // The scene's sun leaves the layer to the point light.
    if (Light* sunLight = sun.QueryComponent<Light>())
    {
        // Clears that one bit and keeps the rest: with layer 8, 0xFFFFFFFF becomes 0xFFFFFEFF.
        sunLight->GetWritableLightData().m_CullingMask &= ~(1u << kPointShadowLayer);
        sunLight->UpdateAfterChange();
    }
    return true;
}

// Copes with a half-made set, as CreateShadowCornerAssets hands one over when it fails. Each
// material goes before the shader it was made from.
void DestroyShadowCornerAssets(ShadowCornerAssets& assets)
{
    if (assets.receiver != nullptr)
        DeleteObject(assets.receiver);
    if (assets.receiverShader != nullptr)
        DeleteObject(assets.receiverShader);
    if (assets.sunReceiver != nullptr)
        DeleteObject(assets.sunReceiver);
    if (assets.sunReceiverShader != nullptr)
        DeleteObject(assets.sunReceiverShader);
    if (assets.pointReceiver != nullptr)
        DeleteObject(assets.pointReceiver);
    if (assets.pointReceiverShader != nullptr)
        DeleteObject(assets.pointReceiverShader);
    // Clearing the pointers makes a second call harmless and lets the struct be filled again.
    assets = ShadowCornerAssets();
}
