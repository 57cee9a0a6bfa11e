#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"

const void* Mesh::GetBoneWeights(int kind)
{
    if (m_SharedData->m_Skin.empty())
        return nullptr;
    if (kind == 4)
        return m_SharedData->m_Skin.data();
    if (kind != 1 && kind != 2)
        return nullptr;
    if (kind == 2 && !m_SharedData->m_TwoBoneCache.empty())
        return m_SharedData->m_TwoBoneCache.data();
    if (kind == 1 && !m_SharedData->m_OneBoneCache.empty())
        return m_SharedData->m_OneBoneCache.data();

    // A job may still read the payload: the caches go into a private one.
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const size_t count = data.m_Skin.size();
    if (kind == 2)
    {
        data.m_TwoBoneCache.resize_uninitialized(count);
        for (size_t i = 0; i < count; ++i)
        {
            const BoneInfluence& in = data.m_Skin[i];
            BoneInfluence2& out = data.m_TwoBoneCache[i];
            const float sum = in.weight[0] + in.weight[1];
            if (sum != 0.0f)
            {
                const float w = 1.0f / sum;
                out.weight[0] = in.weight[0] * w;
                out.weight[1] = in.weight[1] * w;
            }
            else
            {
                // No weight on the first two bones: all of it on the first
                // rather than a division by zero.
                out.weight[0] = 1.0f;
                out.weight[1] = 0.0f;
            }
            out.boneIndex[0] = in.boneIndex[0];
            out.boneIndex[1] = in.boneIndex[1];
        }
        return data.m_TwoBoneCache.data();
    }
    data.m_OneBoneCache.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        data.m_OneBoneCache[i] = data.m_Skin[i].boneIndex[0];
    return data.m_OneBoneCache.data();
}
