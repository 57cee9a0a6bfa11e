// A skeleton made from its data and atlas: the bones' local and world
// transforms, the slots' colours and attachments, animations applied over
// the setup pose with a mix weight, and the vertices of what it draws.
// Plain C++ on the base runtime; one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Kits/Skeleton/SkeletonData.h"

namespace skel
{
struct BonePose
{
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f, shearX = 0.0f, shearY = 0.0f;
    // World transform: (a b; c d) and the world position.
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, worldX = 0.0f, worldY = 0.0f;
};

struct SlotPose
{
    SkelColor color;
    int32_t attachment = -1;
};

// What a skeleton draws: xyz positions, uv pairs (v up, the texture's rows
// bottom first), RGBA colours and triangles, in the slots' draw order.
struct SkeletonMesh
{
    std::vector<float> positions;
    std::vector<float> uvs;
    std::vector<float> colors;
    std::vector<int32_t> triangles;

    size_t VertexCount() const { return positions.size() / 3; }
    void Clear();
};

class SkeletonPose
{
public:
    // Every drawn attachment must have its region in the atlas, all on one
    // page. False with the reason in error otherwise.
    static std::unique_ptr<SkeletonPose> Create(std::shared_ptr<const SkeletonData> data,
                                                std::shared_ptr<const AtlasData> atlas, std::string& error);

    const SkeletonData& Data() const { return *m_Data; }
    const AtlasData& Atlas() const { return *m_Atlas; }

    void SetToSetupPose();
    // Applies the animation at its own time (already looped or clamped) over
    // the current pose, weighted by alpha in [0, 1].
    void ApplyAnimation(const AnimationData& animation, float time, float alpha);
    void UpdateWorldTransform();
    void BuildMesh(SkeletonMesh& out) const;

    std::vector<BonePose> bones;
    std::vector<SlotPose> slots;
    SkelColor tint;

private:
    SkeletonPose() = default;

    struct RegionQuad
    {
        float offsets[8]; // attachment-space corners: bottom left, top left, top right, bottom right
        float uvs[8];
    };
    struct MeshRegion
    {
        float u = 0.0f, v = 0.0f, du = 0.0f, dv = 0.0f; // image-space region (v down)
        bool rotate = false;
    };

    std::shared_ptr<const SkeletonData> m_Data;
    std::shared_ptr<const AtlasData> m_Atlas;
    std::vector<RegionQuad> m_Quads;     // per attachment (regions only)
    std::vector<MeshRegion> m_MeshRegions; // per attachment (meshes only)
};
}  // namespace skel
