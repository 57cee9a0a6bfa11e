#include "Runtime/Player/PlayerSkinnedMeshServices.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Particles/ParticleSkinnedMeshServices.h"

namespace
{
// A record and its matrices in one block.
struct SkinningBlock
{
    ParticleSkinningRecord record;
    Matrix4x4f matrices[1];
};

class SkinnedMeshRendererServices : public ParticleSkinnedMeshServices
{
public:
    BaseRenderer* ResolveRenderer(InstanceID renderer) override
    {
        Object* object = Object::IDToPointer(renderer);
        if (object == nullptr || !ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_SkinnedMeshRenderer))
            return nullptr;
        return static_cast<SkinnedMeshRenderer*>(object);
    }

    Mesh* GetMesh(BaseRenderer& renderer) override { return Skinned(renderer).GetMesh(); }

    ParticleSkinningRecord* PrepareSkinning(BaseRenderer& renderer, const Matrix4x4f& matrix) override
    {
        SkinnedMeshRenderer& skinned = Skinned(renderer);
        Mesh* mesh = skinned.GetMesh();
        if (mesh == nullptr || !mesh->HasSharedMeshData())
            return nullptr;
        const int32_t bones = static_cast<int32_t>(mesh->GetBindPoses().size());
        if (bones <= 0 || mesh->GetSkin().size() < mesh->GetVertexCount() || !mesh->CheckBoneIndices(bones))
            return nullptr;
        const size_t bytes = sizeof(SkinningBlock) + sizeof(Matrix4x4f) * static_cast<size_t>(bones - 1);
        SkinningBlock* block = static_cast<SkinningBlock*>(MallocLabeled(bytes, 16, kMemTempAlloc));
        if (!skinned.CalculateSkinMatrices(matrix, block->matrices, bones))
        {
            FreeLabeled(block, kMemTempAlloc);
            return nullptr;
        }
        ParticleSkinningRecord& record = block->record;
        record = ParticleSkinningRecord();
        record.bonesPerVertex = 4;
        record.influences = mesh->GetSkin().data();
        record.vertexCount = mesh->GetVertexCount();
        record.boneMatrices = block->matrices;
        record.boneCount = bones;
        return &record;
    }

    void ReleaseSkinning(ParticleSkinningRecord* record) override
    {
        if (record != nullptr)
            FreeLabeled(reinterpret_cast<SkinningBlock*>(record), kMemTempAlloc);
    }

private:
    static SkinnedMeshRenderer& Skinned(BaseRenderer& renderer)
    {
        return *static_cast<SkinnedMeshRenderer*>(renderer.GetRendererObject());
    }
};
}  // namespace

ParticleSkinnedMeshServices& GetPlayerSkinnedMeshServices()
{
    static SkinnedMeshRendererServices s_Services;
    return s_Services;
}

void InstallPlayerSkinnedMeshServices()
{
    SetParticleSkinnedMeshServices(&GetPlayerSkinnedMeshServices());
}

void UninstallPlayerSkinnedMeshServices()
{
    if (GetParticleSkinnedMeshServices() == &GetPlayerSkinnedMeshServices())
        SetParticleSkinnedMeshServices(nullptr);
}
