/*
 * Gives the particles access to skinned mesh renderers and their skinning data. PrepareSkinning
 * puts the particles' record and the renderer's own record into one block and hands out the
 * address of the first; ReleaseSkinning turns that address back into the block and frees both.
 * Each record obtained this way must therefore be released once, through this service.
 */
#include "Runtime/Player/PlayerSkinnedMeshServices.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/SkinJob.h"
#include "Runtime/Particles/ParticleSkinnedMeshServices.h"

namespace
{
// The particles' record over the renderer's skinning record.
struct SkinningBlock
{
    // Must stay the first member, because ReleaseSkinning casts the record's address straight back
    // to the block.
    ParticleSkinningRecord record;
    SkinJobData* skinning;
};

class SkinnedMeshRendererServices : public ParticleSkinnedMeshServices
{
public:
    BaseRenderer* ResolveRenderer(InstanceID renderer) override
    {
        Object* object = Object::IDToPointer(renderer);
        // Derived classes are accepted too, and the check comes before the cast that relies on it.
        if (object == nullptr || !ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_SkinnedMeshRenderer))
            return nullptr;
        return static_cast<SkinnedMeshRenderer*>(object);
    }

    Mesh* GetMesh(BaseRenderer& renderer) override { return Skinned(renderer).GetMesh(); }

    ParticleSkinningRecord* PrepareSkinning(BaseRenderer& renderer, const Matrix4x4f& matrix) override
    {
        SkinJobData* skinning = Skinned(renderer).PrepareSkinning(matrix);
        // Returns before anything is allocated, so a null result leaves nothing to release.
        if (skinning == nullptr)
            return nullptr;
        SkinningBlock* block = static_cast<SkinningBlock*>(MallocLabeled(sizeof(SkinningBlock), 16, kMemTempAlloc));
        block->skinning = skinning;
        ParticleSkinningRecord& record = block->record;
        // The block is raw memory and no constructor has run, so the default values are assigned
        // before the known fields are filled in.
        record = ParticleSkinningRecord();
        record.bonesPerVertex = skinning->bonesPerVertex;
        // The weights and the matrices below still belong to the renderer's skinning record, so
        // they must not be used after ReleaseSkinning.
        record.influences = skinning->boneWeights;
        record.vertexCount = static_cast<uint32_t>(skinning->vertexCount);
        record.boneMatrices = skinning->boneMatrices;
        record.boneCount = skinning->boneCount;
        return &record;
    }

    void ReleaseSkinning(ParticleSkinningRecord* record) override
    {
        if (record == nullptr)
            return;
        SkinningBlock* block = reinterpret_cast<SkinningBlock*>(record);
        // Comes before the block is freed, since the pointer to the renderer's record is stored in
        // it.
        SkinnedMeshRenderer::ReleaseSkinning(block->skinning);
        FreeLabeled(block, kMemTempAlloc);
    }

private:
    static SkinnedMeshRenderer& Skinned(BaseRenderer& renderer)
    {
        // The class is not checked again, so the renderer has to be one that ResolveRenderer
        // returned.
        return *static_cast<SkinnedMeshRenderer*>(renderer.GetRendererObject());
    }
};
}  // namespace

ParticleSkinnedMeshServices& GetPlayerSkinnedMeshServices()
{
    // Built on the first call and at the same address from then on, which the comparison in the
    // uninstall function depends on.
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
