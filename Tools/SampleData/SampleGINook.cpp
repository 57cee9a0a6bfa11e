/*
 * Builds a small corner of three coloured quads whose shading comes from a real-time lightmap,
 * draws it from above into a texture and shows that texture as an inset on the screen. The quads
 * of MakeGISampleNook are the common source: each becomes a mesh, then a renderer, and its baked
 * rectangle becomes the renderer's lightmap coordinates. These are matched by index alone, so the
 * order floor, red, blue must hold at each stage. Assets are made first, then the scene objects
 * that use them, and the bake result is mapped onto the renderers last.
 */
#include "Tools/SampleData/SampleGINook.h"

#include <cmath>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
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
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/GIBake/GIBake.h"
#include "Tools/SampleData/SampleRenderCorner.h"
#include "Tools/SampleData/SampleShaders.h"

const char* const kSampleGIShaderName = "Sample/GILit";

namespace
{
const char* const kSurfaceNames[3] = {"GINookFloor", "GINookRedWall", "GINookBlueWall"};

void LogNookError(const std::string& what)
{
    LogFormat(kLogModeError, kInstanceIDNone, "GI nook: %s", what.c_str());
}

// Two passes share the colour: the forward pass shows it under the lightmap, the meta pass hands
// it to the GI solve as albedo. Changing how one uses _Color without the other makes the bounced
// light disagree with the visible surface.
GlslShaderSource GILitSource()
{
    GlslShaderSource s;
    s.name = kSampleGIShaderName;
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    // With culling off, a quad shows from both sides, so the winding of its triangles does not
    // decide whether the camera sees it.
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n    Cull Off\n";
    GlslPassSource forward;
    forward.state = "      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    forward.varyings = {{"highp vec2", "v_lightmapUV"}};
    forward.vertexUniforms = "uniform highp vec4 quarn_DynamicLightmapST;\n";
    forward.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                         "v_lightmapUV = a_uv * quarn_DynamicLightmapST.xy + quarn_DynamicLightmapST.zw;\n";
    // The HDR vector holds the range in x and the exponent in y. With x = 5 and y = 1, a texel of
    // rgb 0.4 and alpha 0.5 decodes to 5 * 0.5 * 0.4 = 1, which leaves the surface at its plain
    // colour.
    forward.fragmentUniforms = "uniform lowp vec4 _Color;\nuniform lowp sampler2D quarn_DynamicLightmap;\n"
                               "uniform mediump vec4 quarn_DynamicLightmap_HDR;\n";
    // RGBM: the colour times the range times alpha, then to the colour space
    // of the frame.
    forward.fragmentBody = "mediump vec4 lightmap = TEX2D(quarn_DynamicLightmap, v_lightmapUV);\n"
                           "mediump vec3 irradiance = pow(quarn_DynamicLightmap_HDR.x * lightmap.a * lightmap.rgb, "
                           "quarn_DynamicLightmap_HDR.yyy);\n"
                           "FRAG_COLOR = vec4(_Color.rgb * irradiance, 1.0);\n";
    s.passes.push_back(forward);
    GlslPassSource meta;
    meta.state = "      Name \"META\"\n      Tags { \"LightMode\"=\"Meta\" }\n";
    meta.vertexUniforms = "uniform highp vec4 quarn_DynamicLightmapST;\n";
    // The quad is laid out flat by its UVs instead of its place in the world. The result goes
    // straight to clip space, so the scale and offset bound for this pass must already be in clip
    // units, -1 to 1.
    meta.vertexBody = "gl_Position = glstate_matrix_mvp * vec4(a_uv * quarn_DynamicLightmapST.xy + "
                      "quarn_DynamicLightmapST.zw, 0.0, 1.0);\n";
    // An exponent below 1 brightens: 0.25 to the power 0.5 gives 0.5. The control's x multiplies
    // the result, so 0 there outputs black.
    meta.fragmentUniforms = "uniform lowp vec4 _Color;\nuniform highp vec4 quarn_MetaFragmentControl;\n"
                            "uniform highp float quarn_OneOverOutputBoost;\nuniform highp float quarn_MaxOutputValue;\n";
    // Albedo mode: the colour, boosted and limited as the GI runtime asks;
    // emission mode: nothing glows.
    meta.fragmentBody = "highp vec3 albedo = clamp(pow(_Color.rgb, vec3(clamp(quarn_OneOverOutputBoost, 0.0, 1.0))), "
                        "0.0, quarn_MaxOutputValue);\n"
                        "FRAG_COLOR = vec4(albedo * quarn_MetaFragmentControl.x, 1.0);\n";
    s.passes.push_back(meta);
    return s;
}

// Takes the pointer by reference, so the caller's own copy becomes null and a repeated destroy
// finds nothing to delete.
template<class T>
void DeleteNookAsset(T*& object)
{
    if (object != nullptr)
        DeleteObject(object);
    object = nullptr;
}
}  // namespace

// A null shader gives a null material, which lets a caller make a whole set of assets and test
// them together at the end.
Material* MakeSampleColorMaterial(Shader* shader, const char* name, const ColorRGBAf& colour)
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

Vector3f SampleQuadCentre(const GIBakeQuad& quad) { return quad.origin + (quad.edgeU + quad.edgeV) * 0.5f; }

// The vertices are relative to the quad's centre, so the object using the mesh must be placed at
// SampleQuadCentre. With origin (0,0,0) and edges (2,0,0) and (0,0,4), the centre is (1,0,2) and
// the first corner (-1,0,-2). The UVs run 0 to 1 along edgeU and edgeV, which lets the lightmap
// scale and offset map the quad onto its baked rectangle.
Mesh* MakeSampleQuadMesh(const GIBakeQuad& quad, const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(
        ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName(name);
    const Vector3f corner = quad.origin - SampleQuadCentre(quad);
    const Vector3f positions[4] = {corner, corner + quad.edgeU, corner + quad.edgeU + quad.edgeV, corner + quad.edgeV};
    const Vector3f normal = NormalizeSafe(Cross(quad.edgeU, quad.edgeV));
    const Vector3f normals[4] = {normal, normal, normal, normal};
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    // The first failing step ends the chain and the half-filled mesh is deleted, so the caller
    // gets a complete mesh or null.
    if (!mesh->SetVertices(positions, 4) || !mesh->SetNormals(normals, 4) || !mesh->SetUVs(0, uvs, 2, 4) ||
        !mesh->SetTriangles(triangles, 6, 0, true))
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}

ShaderAssetDesc MakeSampleGIShaderAsset() { return MakeGlslShaderAsset(GILitSource(), kSampleGIShaderName); }

bool CreateGINookAssets(GINookAssets& out)
{
    // This drops whatever pointers the struct held, so assets from an earlier call must be
    // destroyed beforehand.
    out = GINookAssets();
    out.shaderAsset = MakeSampleGIShaderAsset();
    out.shader = LoadShaderAsset(out.shaderAsset);
    out.floor = MakeSampleColorMaterial(out.shader, "GINookWhite", ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    out.red = MakeSampleColorMaterial(out.shader, "GINookRed", ColorRGBAf(0.8f, 0.1f, 0.1f, 1.0f));
    out.blue = MakeSampleColorMaterial(out.shader, "GINookBlue", ColorRGBAf(0.1f, 0.1f, 0.8f, 1.0f));
    const GIBakeScene scene = MakeGISampleNook(kSampleGINookCentre);
    // The names and materials are fixed sets of three, so a different number of quads counts as a
    // failure before anything is indexed.
    bool meshes = scene.quads.size() == 3;
    for (size_t i = 0; meshes && i < scene.quads.size(); ++i)
    {
        out.meshes.push_back(MakeSampleQuadMesh(scene.quads[i], kSurfaceNames[i]));
        meshes = out.meshes.back() != nullptr;
    }
    out.view = MakeCornerViewTexture("GIView", kSampleGIViewSize);
    // One test covers all the steps above. The destroy function accepts the nulls left by those
    // that failed.
    if (out.shader == nullptr || out.floor == nullptr || out.red == nullptr || out.blue == nullptr || !meshes ||
        out.view == nullptr)
    {
        LogNookError("an asset cannot be made");
        DestroyGINookAssets(out);
        return false;
    }
    return true;
}

bool CreateGINook(const GINookAssets& assets, RenderCorner& corner, GINook& out)
{
    out = GINook();
    GameObject* holder = FindRenderCornerHolder(corner);
    const GIBakeScene scene = MakeGISampleNook(kSampleGINookCentre);
    if (holder == nullptr || assets.meshes.size() != scene.quads.size())
    {
        LogNookError("the GI nook needs the corner and its assets first");
        return false;
    }
    // The sun and the camera below both use this one-bit mask, which keeps the nook's light off
    // other layers and other layers out of its view.
    const uint32_t nookOnly = 1u << kSampleGINookLayer;
    Material* const materials[3] = {assets.floor, assets.red, assets.blue};
    for (size_t i = 0; i < scene.quads.size(); ++i)
    {
        GameObject* gameObject = CreateGameObject(kSurfaceNames[i], "Transform", "MeshFilter", "MeshRenderer", nullptr);
        if (gameObject == nullptr)
        {
            LogNookError(std::string("the surface ") + kSurfaceNames[i] + " cannot be made");
            return false;
        }
        // Listed before the next surface is tried, so the corner still knows this object if a
        // later one fails.
        corner.gameObjects.push_back(gameObject);
        gameObject->SetLayer(kSampleGINookLayer);
        // No rotation is set, because the mesh's vertices already carry the quad's orientation.
        gameObject->QueryComponent<Transform>()->SetLocalPositionNotify(SampleQuadCentre(scene.quads[i]));
        gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(assets.meshes[i]->GetInstanceID());
        MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
        renderer->SetSharedMaterial(materials[i]->GetInstanceID());
        renderer->SetCastShadows(0);
        renderer->SetReceiveShadows(false);
        // MapSampleGINook pairs renderer i with baked rectangle i, so this order must stay that of
        // the quads.
        out.renderers.push_back(renderer);
    }

    auto waiting = [&](const char* name, const Vector3f& position, const char* component) {
        return MakeWaitingCornerObject(corner, *holder, name, position, kSampleGINookLayer, component, nullptr);
    };
    const Vector3f centre = kSampleGINookCentre;
    const float quarterTurn = 1.5707964f;
    // Down, tilted a little towards the floor's back (+z): the walls, facing
    // +x and -x, see none of it.
    Light* sun = nullptr;
    if (GameObject* object = waiting("GINookSun", centre + Vector3f(0.0f, 3.0f, 0.0f), "Light"))
    {
        // Seven ninths of 90 degrees is 70, which turns the forward axis +z to about (0, -0.94,
        // 0.34).
        object->QueryComponent<Transform>()->SetLocalRotationNotify(
            AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), quarterTurn * 7.0f / 9.0f));
        sun = object->QueryComponent<Light>();
        SharedLightData& data = sun->GetWritableLightData();
        data.m_Type = kLightDirectional;
        data.m_CullingMask = nookOnly;
        sun->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        sun->SetIntensity(0.4f);
        sun->UpdateAfterChange();
    }
    // Straight down from 4 units above the floor: +x to the right, +z up.
    Camera* camera = nullptr;
    if (GameObject* object = waiting("GINookCamera", centre + Vector3f(0.0f, 4.0f, 0.0f), "Camera"))
    {
        object->QueryComponent<Transform>()->SetLocalRotationNotify(
            AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), quarterTurn));
        camera = object->QueryComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(2.0f);
        // From 4 units above the floor, these planes keep what lies between 3.5 units above it and
        // 6 below it.
        camera->SetNear(0.5f);
        camera->SetFar(10.0f);
        camera->SetCullingMask(nookOnly);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        camera->SetDepth(-2.0f);
        camera->SetTargetTexture(assets.view->GetInstanceID());
    }
    GUITexture* inset = nullptr;
    if (GameObject* object = waiting("GIInset", Vector3f(0.0f, 0.0f, 0.0f), "GUITexture"))
    {
        // Replaces the nook's layer given by the helper, so the nook's camera does not draw the
        // inset into the texture that the inset shows.
        object->SetLayer(0);
        // With no scale, the inset's size on screen comes from the pixel rectangle alone.
        object->QueryComponent<Transform>()->SetLocalScaleNotify(Vector3f(0.0f, 0.0f, 0.0f));
        inset = object->QueryComponent<GUITexture>();
        inset->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        inset->SetTexture(assets.view);
        // The screen is 128 pixels high (the inset's y counts from its bottom).
        inset->SetPixelInset(
            Rectf{kSampleGIInsetLeft, 128.0f - kSampleGIInsetTop - kSampleGIInsetSize, kSampleGIInsetSize, kSampleGIInsetSize});
    }
    if (sun == nullptr || camera == nullptr || inset == nullptr)
    {
        LogNookError("a waiting object cannot be made");
        return false;
    }
    return true;
}

// The materials go before the shader they were made from. Pointers end up null and the mesh list
// empty, so a second call does nothing.
void DestroyGINookAssets(GINookAssets& assets)
{
    DeleteNookAsset(assets.floor);
    DeleteNookAsset(assets.red);
    DeleteNookAsset(assets.blue);
    for (Mesh*& mesh : assets.meshes)
        DeleteNookAsset(mesh);
    assets.meshes.clear();
    DeleteNookAsset(assets.view);
    DeleteNookAsset(assets.shader);
}

// Pointers are copied without a null test, so call this after CreateGINookAssets has succeeded.
// The shader is left out of the list.
std::vector<Object*> GINookAssetObjects(const GINookAssets& assets)
{
    std::vector<Object*> objects = {assets.floor, assets.red, assets.blue};
    for (Mesh* mesh : assets.meshes)
        objects.push_back(mesh);
    objects.push_back(assets.view);
    return objects;
}

// Gives scale in xy and offset in zw as plain fractions of the system's output. A rectangle 8 x 16
// at (8, 0) in a 32 x 16 output gives (0.25, 1, 0.25, 0).
Vector4f GINookScaleOffsetInSystem(int x, int y, int width, int height, int outputWidth, int outputHeight)
{
    const float w = static_cast<float>(outputWidth), h = static_cast<float>(outputHeight);
    return Vector4f(static_cast<float>(width) / w, static_cast<float>(height) / h, static_cast<float>(x) / w,
                    static_cast<float>(y) / h);
}

// Maps UV 0 and 1 to the centres of the rectangle's first and last texels, so bilinear filtering
// does not blend in neighbouring rectangles. With x = 8, width 8 and an atlas of 64, the scale is
// 7/64 and the offset 8.5/64, so u runs from texel position 8.5 to 15.5. A width of 1 gives scale
// 0, and the whole quad reads one texel centre.
Vector4f GINookScaleOffsetInAtlas(int x, int y, int width, int height, int atlasSize)
{
    const float a = static_cast<float>(atlasSize);
    return Vector4f(static_cast<float>(width - 1) / a, static_cast<float>(height - 1) / a,
                    (static_cast<float>(x) + 0.5f) / a, (static_cast<float>(y) + 0.5f) / a);
}

// Appends one atlas, one system and a record per renderer to the scene mapping, and points each
// renderer at its part of the atlas. A count mismatch returns false before the settings are
// touched.
bool MapSampleGINook(LightmapSettings& settings, const GIBakeResult& room, const GINook& nook)
{
    if (nook.renderers.size() != room.quadRects.size())
        return false;
    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = kSampleGIAtlasSize;
    atlas.atlasHash = room.radiositySystemHash;
    // Flipping bits in one byte gives the atlas a hash different from that of its system, yet one
    // that still follows the bake result.
    atlas.atlasHash.bytes[0] ^= 0xA7;
    atlas.firstSystemId = 0;
    mapping.m_SystemAtlases.push_back(atlas);
    EnlightenSystemInformation system;
    // The atlas index and the first system id are fixed at 0, so the nook must be mapped before
    // any other system.
    system.atlasIndex = 0;
    system.inputSystemHash = room.inputSystemHash;
    system.radiositySystemHash = room.radiositySystemHash;
    // Read before the loop appends, so it is the index of this system's first record. With an
    // empty list and three quads the range is index 0, size 3.
    system.rendererIndex = static_cast<uint32_t>(mapping.m_Renderers.size());
    system.rendererSize = static_cast<uint32_t>(nook.renderers.size());
    for (size_t i = 0; i < nook.renderers.size(); ++i)
    {
        const GIBakeQuadRect& rect = room.quadRects[i];
        EnlightenRendererInformation info;
        info.renderer = PPtr<Object>::FromInstanceID(nook.renderers[i]->GetInstanceID());
        info.dynamicLightmapSTInSystem =
            GINookScaleOffsetInSystem(rect.x, rect.y, rect.width, rect.height, room.outputWidth, room.outputHeight);
        // The system is appended after the loop, so the current count is the index it will get.
        // Appending it earlier would make this id one too high.
        info.systemId = static_cast<int32_t>(mapping.m_Systems.size());
        info.instanceHash = room.inputSystemHash;
        // Using i + 1 makes the first renderer's hash differ from the system's input hash too. The
        // hashes stay distinct for up to 255 quads.
        info.instanceHash.bytes[15] ^= static_cast<uint8_t>(i + 1);
        mapping.m_Renderers.push_back(info);
        // No baked lightmap, and atlas 0 for the real-time one. The rectangle is used without an
        // offset, which places the system's output at the atlas origin.
        nook.renderers[i]->SetLightmapIndices(kNoLightmap, 0);
        nook.renderers[i]->SetLightmapTilingOffsetDynamic(
            GINookScaleOffsetInAtlas(rect.x, rect.y, rect.width, rect.height, kSampleGIAtlasSize));
    }
    mapping.m_Systems.push_back(system);
    for (const GIBakeProbeSetResult& probeSet : room.probeSets)
        mapping.m_Probesets.push_back(probeSet.hash);
    // Must follow the last change to the renderer list, since the index is built from it.
    mapping.RebuildRendererIndex();
    settings.GetGISettings().m_EnableRealtimeLightmaps = true;
    return true;
}
