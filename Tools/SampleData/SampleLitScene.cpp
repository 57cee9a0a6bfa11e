/*
 * Builds a small lit scene in memory, predicts the bytes two of its cube faces show, and takes the
 * scene down again. CreateLitSceneAssets makes shaders, materials and meshes first; CreateLitScene
 * then makes game objects that refer to them by instance ID. Each object enters the scene's
 * gameObjects list as soon as it exists, and DestroyLitScene walks that list, so either creator
 * can fail halfway and hand its partial result over for cleanup. The two face functions redo the
 * lighting sum on the CPU from the same colours and the same eighth turn, so scene and prediction
 * must change together.
 */
#include "Tools/SampleData/SampleLitScene.h"

#include <cmath>
#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/SampleData/SampleShaders.h"

namespace
{
// Radians, as fractions of a full turn: a quarter is 90 degrees, an eighth is 45.
const float kQuarterTurn = 1.5707964f;
const float kEighthTurn = 0.78539819f;

void LogCreationError(const std::string& what)
{
    LogFormat(kLogModeError, kInstanceIDNone, "Lit scene: %s", what.c_str());
}

// Returns null when the object cannot be created. Otherwise the caller owns the mesh and must
// release it with DeleteObject, as the makers below do when filling it fails.
Mesh* NewMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(
        ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName(name);
    return mesh;
}

// A unit cube about its centre: four vertices per face with the face's
// normal, two triangles per face wound clockwise seen from outside.
Mesh* MakeCube()
{
    Mesh* mesh = NewMesh("Cube");
    if (mesh == nullptr)
        return nullptr;
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Faces share no vertices, because a corner needs a different normal on each of its three
    // faces: 6 x 4 = 24 vertices and 6 x 6 = 36 indices.
    std::vector<Vector3f> positions;
    std::vector<Vector3f> vertexNormals;
    std::vector<uint32_t> triangles;
    for (const Vector3f& n : normals)
    {
        // Two axes across the face, u x v = n.
        const Vector3f u = std::fabs(n.y) > 0.5f ? Vector3f(1, 0, 0) : Vector3f(n.z, 0, -n.x);
        // v is n x u. For n = (1, 0, 0), u is (0, 0, -1) and v is (0, 1, 0). The two y faces take
        // a fixed u because (n.z, 0, -n.x) would be zero for them.
        const Vector3f v(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x);
        // Index of this face's first vertex, read before its corners are added: 0, 4, 8 and so on
        // up to 20.
        const uint32_t first = static_cast<uint32_t>(positions.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners)
        {
            // Half the normal reaches the face's centre, half of u and v its corner. For n = (1,
            // 0, 0) and corner (-1, -1) this gives (0.5, -0.5, 0.5).
            positions.push_back(Vector3f(0.5f * (n.x + c[0] * u.x + c[1] * v.x), 0.5f * (n.y + c[0] * u.y + c[1] * v.y),
                                         0.5f * (n.z + c[0] * u.z + c[1] * v.z)));
            vertexNormals.push_back(n);
        }
        // (b - a) x (c - a) of each triangle points outwards: clockwise as
        // seen from outside in the engine's left-handed space, the winding
        // the devices keep under back-face culling.
        for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u})
            triangles.push_back(first + i);
    }
    if (!mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())) ||
        !mesh->SetNormals(vertexNormals.data(), static_cast<uint32_t>(vertexNormals.size())) ||
        !mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, true))
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}

// A unit quad about its centre facing -z.
Mesh* MakeQuad()
{
    Mesh* mesh = NewMesh("Quad");
    if (mesh == nullptr)
        return nullptr;
    const Vector3f positions[4] = {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    // Both triangles run clockwise as seen from -z: for 0, 1, 2 the product (b - a) x (c - a) is
    // (0, 0, -1), the same outward rule as in MakeCube.
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    if (!mesh->SetVertices(positions, 4) || !mesh->SetNormals(normals, 4) || !mesh->SetTriangles(triangles, 6, 0, true))
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}

// Mesh and material must not be null, since their instance IDs are read here. When the object
// cannot be made, outRenderer keeps the value the caller gave it.
GameObject* MakeMeshObject(LitScene& scene, const char* name, const Vector3f& position, Mesh* mesh,
                           Material* material, MeshRenderer*& outRenderer)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (gameObject == nullptr)
    {
        LogCreationError(std::string("the game object ") + name + " cannot be made");
        return nullptr;
    }
    // Recorded before anything else is done to it, so that DestroyLitScene finds the object even
    // if a later step of the scene fails.
    scene.gameObjects.push_back(gameObject);
    gameObject->QueryComponent<Transform>()->SetLocalPositionNotify(position);
    gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    outRenderer = gameObject->QueryComponent<MeshRenderer>();
    outRenderer->SetSharedMaterial(material->GetInstanceID());
    return gameObject;
}

// Clamps to 0..1 and then rounds to the nearest byte, halves upwards: 0.5 gives 127.5 and so 128,
// and a sum above 1 stays at 255.
int ToByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<int>(std::floor(clamped * 255.0f + 0.5f));
}

// Takes the pointer by reference so that the owner's copy becomes null as well; a second call then
// does nothing.
template<class T>
void DeleteAsset(T*& object)
{
    if (object != nullptr)
        DeleteObject(object);
    object = nullptr;
}
}  // namespace

bool CreateLitSceneAssets(LitSceneAssets& out)
{
    // Overwrites the pointers without releasing them, so assets from an earlier call must go
    // through DestroyLitScene first.
    out = LitSceneAssets();
    out.diffuseShaderAsset = MakeSampleDiffuseShaderAsset();
    out.diffuseShader = LoadShaderAsset(out.diffuseShaderAsset);
    if (out.diffuseShader != nullptr)
        out.litMaterial = Material::NewFromShader(out.diffuseShader, 0);
    if (out.litMaterial != nullptr)
    {
        out.litMaterial->SetName("LitCube");
        out.litMaterial->SetColor(FastPropertyName("_Color"), kLitCubeColor);
    }
    out.cube = MakeCube();
    out.brokenShaderAsset = MakeSampleBrokenShaderAsset();
    out.brokenShader = LoadShaderAsset(out.brokenShaderAsset);
    if (out.brokenShader != nullptr)
        out.brokenMaterial = Material::NewFromShader(out.brokenShader, 0);
    if (out.brokenMaterial != nullptr)
        out.brokenMaterial->SetName("Broken");
    out.quad = MakeQuad();
    // The steps above skip what depends on a missing asset and carry on, so this one check decides
    // for all six. On failure the empty scene lets DestroyLitScene release just the assets that
    // were made, and out holds null pointers again.
    if (out.diffuseShader == nullptr || out.litMaterial == nullptr || out.cube == nullptr ||
        out.brokenShader == nullptr || out.brokenMaterial == nullptr || out.quad == nullptr)
    {
        LogCreationError("an asset cannot be made");
        LitScene none;
        DestroyLitScene(out, none);
        return false;
    }
    return true;
}

bool CreateLitScene(const LitSceneAssets& assets, RenderSettings* renderSettings, LitScene& out)
{
    out = LitScene();
    // Succeeds only with assets from a successful CreateLitSceneAssets; the meshes must be there
    // too, as MakeMeshObject reads them.
    if (assets.litMaterial == nullptr || assets.brokenMaterial == nullptr)
    {
        LogCreationError("the scene needs the assets first");
        return false;
    }
    if (renderSettings != nullptr)
    {
        renderSettings->SetAmbientMode(RenderSettings::kAmbientFlat);
        // Sky, equator and ground get one colour, and the probe is updated after the mode and
        // colours are set. DestroyLitScene does not undo these settings.
        renderSettings->SetAmbientSkyColor(kSampleAmbientColor);
        renderSettings->SetAmbientEquatorColor(kSampleAmbientColor);
        renderSettings->SetAmbientGroundColor(kSampleAmbientColor);
        renderSettings->UpdateAmbientProbe();
    }
    // The turn about y takes the cube's -z face to the normal (-0.707, 0, -0.707), towards the
    // light from the left, and its +x face to (0.707, 0, -0.707), away from it.
    GameObject* cube = MakeMeshObject(out, "LitCube", kLitCubePosition, assets.cube, assets.litMaterial, out.cube);
    if (cube != nullptr)
        cube->QueryComponent<Transform>()->SetLocalRotationNotify(
            AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), kEighthTurn));
    GameObject* quad =
        MakeMeshObject(out, "BrokenQuad", kBrokenQuadPosition, assets.quad, assets.brokenMaterial, out.brokenQuad);
    // The crate: a body and a box on the cube, resting on a static box.
    MeshRenderer* crateRenderer = nullptr;
    out.crate = MakeMeshObject(out, "SampleCrate", kSampleCratePosition, assets.cube, assets.litMaterial, crateRenderer);
    if (out.crate != nullptr)
    {
        Transform* transform = out.crate->QueryComponent<Transform>();
        transform->SetLocalScaleNotify(Vector3f(0.5f, 0.5f, 0.5f));
        transform->SetLocalRotationNotify(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), kEighthTurn));
        std::string error;
        if (AddComponent(*out.crate, "Rigidbody", &error) == nullptr || AddComponent(*out.crate, "BoxCollider", &error) == nullptr)
        {
            LogCreationError("the crate gets no body or box: " + error);
            // The object stays in gameObjects, so it is still destroyed; the null only makes the
            // check at the end fail.
            out.crate = nullptr;
        }
    }
    out.crateGround = CreateGameObject("CrateGround", "Transform", "BoxCollider", nullptr);
    if (out.crateGround != nullptr)
    {
        out.gameObjects.push_back(out.crateGround);
        // With its centre at y = -3.25 and a height of 0.5, the box has its top at -3. The
        // half-unit crate starts at y = 1 and so comes to rest with its centre near -2.75.
        out.crateGround->QueryComponent<Transform>()->SetLocalPositionNotify(kSampleCrateGroundPosition);
        out.crateGround->QueryComponent<BoxCollider>()->SetSize(kSampleCrateGroundSize);
    }
    GameObject* sun = CreateGameObject("SunLight", "Transform", "Light", nullptr);
    if (sun != nullptr)
    {
        out.gameObjects.push_back(sun);
        // A quarter turn about y takes the +z direction to +x, so the light comes from the left.
        sun->QueryComponent<Transform>()->SetLocalRotationNotify(
            AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), kQuarterTurn));
        out.sun = sun->QueryComponent<Light>();
        out.sun->GetWritableLightData().m_Type = kLightDirectional;
        // 2 selects soft shadows.
        out.sun->GetWritableLightData().m_Shadows.m_Type = 2;
        // Fine enough for the rendering corner's small caster.
        out.sun->GetWritableLightData().m_Shadows.m_CustomResolution = 1024;
        out.sun->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        out.sun->SetIntensity(1.0f);
        // Comes last, after the fields written straight into the light data and the two setters.
        out.sun->UpdateAfterChange();
    }
    if (cube == nullptr || quad == nullptr || out.sun == nullptr || out.crate == nullptr || out.crateGround == nullptr)
    {
        // An empty asset set keeps the caller's assets alive: only the scene's objects are
        // destroyed, and the caller may try again or release the assets itself.
        LitSceneAssets keep;
        DestroyLitScene(keep, out);
        return false;
    }
    return true;
}

// Accepts partly filled or empty arguments and may be called twice. Game objects go before the
// assets they show, and materials before the shaders they were made from.
void DestroyLitScene(LitSceneAssets& assets, LitScene& scene)
{
    for (GameObject* gameObject : scene.gameObjects)
        DestroyGameObjectHierarchy(*gameObject);
    scene = LitScene();
    DeleteAsset(assets.litMaterial);
    DeleteAsset(assets.brokenMaterial);
    DeleteAsset(assets.cube);
    DeleteAsset(assets.quad);
    DeleteAsset(assets.diffuseShader);
    DeleteAsset(assets.brokenShader);
}

// Sums the diffuse and ambient light for the cube's left face. With the ambient at about 0.214 and
// the cosine at 0.707, red is 0.8 x 0.707 + 0.214 = 0.78, or about 199; green comes to about 127
// and blue to about 91.
void LitCubeLitFaceBytes(int out[3])
{
    // One channel is enough because the ambient colour is grey. The sun adds no factor, being
    // white with intensity 1; a change to either must be carried into this sum.
    const float ambient = GammaToLinearSpace(kSampleAmbientColor.r);
    const float facing = std::cos(kEighthTurn);
    out[0] = ToByte(kLitCubeColor.r * facing + ambient);
    out[1] = ToByte(kLitCubeColor.g * facing + ambient);
    out[2] = ToByte(kLitCubeColor.b * facing + ambient);
}

void LitCubeShadedFaceBytes(int out[3])
{
    // No direct light reaches this face, so the cube's colour plays no part: about 0.214 x 255,
    // rounded to 55.
    const int ambient = ToByte(GammaToLinearSpace(kSampleAmbientColor.r));
    out[0] = out[1] = out[2] = ambient;
}
