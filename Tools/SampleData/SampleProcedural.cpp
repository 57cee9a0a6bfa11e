#include "Tools/SampleData/SampleProcedural.h"

#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"

namespace
{
void LogProceduralSampleError(const std::string& what)
{
    LogFormat(kLogModeError, kInstanceIDNone, "Procedural sample: %s", what.c_str());
}

template<class T>
T* NewObject(int32_t classID, const char* name)
{
    T* object = static_cast<T*>(
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->SetName(name);
    return object;
}

Mesh* MakeTexturedQuad()
{
    Mesh* mesh = NewObject<Mesh>(CLASS_Mesh, "ProceduralQuad");
    if (mesh == nullptr)
        return nullptr;
    const Vector3f positions[4] = {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    if (!mesh->SetVertices(positions, 4) || !mesh->SetNormals(normals, 4) || !mesh->SetUVs(0, uvs, 2, 4) ||
        !mesh->SetTriangles(triangles, 6, 0, true))
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}
}  // namespace

int SampleCheckerSquareAt(int x, int y)
{
    return ((x / kSampleCheckerSquare) + (y / kSampleCheckerSquare)) % 2;
}

bool CreateSampleProcedural(Shader* texturedShader, SampleProceduralAssets& out)
{
    if (texturedShader == nullptr)
    {
        LogProceduralSampleError("no textured shader");
        return false;
    }
    out.checker = NewObject<ProceduralTexture>(kClassIDProceduralTexture, "SampleChecker");
    out.material = ProceduralMaterial::Create(kAwakeFromLoadClone, kMemBaseObject);
    out.quad = MakeTexturedQuad();
    if (out.checker == nullptr || out.material == nullptr || out.quad == nullptr)
    {
        LogProceduralSampleError("the procedural classes are not registered");
        DestroySampleProcedural(out);
        return false;
    }

    std::vector<uint8_t> pixels(kSampleCheckerSize * kSampleCheckerSize * 4);
    for (int y = 0; y < kSampleCheckerSize; ++y)
    {
        for (int x = 0; x < kSampleCheckerSize; ++x)
        {
            const int* color = SampleCheckerSquareAt(x, y) == 0 ? kSampleCheckerColorA : kSampleCheckerColorB;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kSampleCheckerSize + x) * 4];
            p[0] = static_cast<uint8_t>(color[0]);
            p[1] = static_cast<uint8_t>(color[1]);
            p[2] = static_cast<uint8_t>(color[2]);
            p[3] = 255;
        }
    }
    ProceduralTexture& checker = *out.checker;
    checker.SetBakedData(pixels.data(), pixels.size(),
                         TextureParameters{kSampleCheckerSize, kSampleCheckerSize, 1, kTexFormatRGBA32});
    checker.GetOutputInfo().format = 1;  // raw
    checker.GetOutputInfo().substanceTextureUID = static_cast<uint64_t>(1) << 32;
    checker.GetOutputInfo().mipmaps = 1;
    checker.GetSettings().m_FilterMode = 0;
    checker.GetSettings().m_WrapMode = 1;
    checker.SetSubstanceMaterial(out.material);

    ProceduralMaterial& material = *out.material;
    material.SetName("SampleProcedural");
    material.SetShader(texturedShader);
    material.SetLoadingBehavior(kLoadingBakedKeep);
    material.SetSize(4, 4);
    material.SetGenerateMipmaps(false);
    material.GetTextures().push_back(PPtr<ProceduralTexture>(out.checker));
    // Created without textures it took itself for broken; it is not.
    material.SetFlags(0);
    material.GetData().m_PrototypeName = "SampleChecker";
    QuarnTexEnv env;
    env.m_Texture = PPtr<Texture>(out.checker);
    material.GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = env;
    material.RebuildSharedData();

    out.quadObject = CreateGameObject("ProceduralQuad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (out.quadObject == nullptr)
    {
        LogProceduralSampleError("the quad's game object cannot be made");
        DestroySampleProcedural(out);
        return false;
    }
    Transform* transform = out.quadObject->QueryComponent<Transform>();
    transform->SetLocalPositionNotify(kSampleProceduralQuadPosition);
    transform->SetLocalScaleNotify(Vector3f(0.5f, 0.5f, 0.5f));
    out.quadObject->QueryComponent<MeshFilter>()->SetSharedMesh(out.quad->GetInstanceID());
    out.quadObject->QueryComponent<MeshRenderer>()->SetSharedMaterial(out.material->GetInstanceID());
    return true;
}

void DestroySampleProcedural(SampleProceduralAssets& assets)
{
    if (assets.quadObject != nullptr)
        DestroyGameObjectHierarchy(*assets.quadObject);
    for (Object* object : {static_cast<Object*>(assets.material), static_cast<Object*>(assets.checker),
                           static_cast<Object*>(assets.quad)})
    {
        if (object != nullptr)
            DeleteObject(object);
    }
    assets = SampleProceduralAssets();
}
