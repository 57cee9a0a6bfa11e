/*
 * Builds a flat band skinned to a row of bones, with the clip, controller and materials it needs,
 * and places two copies of it under the render corner's holder. CreateSkinnedStripAssets has to
 * succeed first: it gives the full set of assets or none, and both strips then share one mesh and
 * one controller. Bone order ties the pieces together, since the mesh's influences and bind poses
 * and the renderer's bone list go by the same index, and the clip finds the bones by the names
 * BoneName gives them. The scene objects are listed in the corner, while the assets stay with the
 * caller until DestroySkinnedStripAssets.
 */
#include "Tools/SampleData/SampleSkinnedStrip.h"

#include <cmath>
#include <string>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/DataBuilder/Animation/ClipWriter.h"
#include "Tools/DataBuilder/Animation/ControllerWriter.h"
#include "Tools/SampleData/SampleRenderCorner.h"

namespace
{
const int kStripSegments = 12;
// kSkinnedStripBoneRise is read by bone index and has four entries, so a larger count here needs
// more entries there. The last bone stands at the band's far end, which makes the spacing 2.4 / 3
// = 0.8.
const int kStripBones = 4;
const float kBoneSpacing = kSkinnedStripLength / static_cast<float>(kStripBones - 1);

void LogStripError(const std::string& what)
{
    LogFormat(kLogModeError, kInstanceIDNone, "Skinned strip: %s", what.c_str());
}

// The cast is unchecked, so classID has to be the class ID of T. Callers test the result for null.
template<class T>
T* MakeStripObject(int32_t classID)
{
    return static_cast<T*>(
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
}

std::string BoneName(int bone)
{
    return "Bone" + std::to_string(bone);
}

// CRC32 over the name's characters, without the terminating zero. Bones and the blend-shape
// channel are hashed alike.
uint32_t NameHash(const std::string& name)
{
    return CRC32End(CRC32Update(CRC32Begin(), name.data(), name.size()));
}

// Null when the mesh cannot be created or refuses its vertices, normals or triangles; a refused
// mesh is deleted here, so the caller has nothing to release. Skin and blend shape refer to
// vertices by their index in SkinnedStripRestPositions, so that order must not change alone.
Mesh* MakeStripMesh()
{
    Mesh* mesh = MakeStripObject<Mesh>(CLASS_Mesh);
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName("SkinnedStrip");
    const std::vector<Vector3f> positions = SkinnedStripRestPositions();
    std::vector<Vector3f> normals(positions.size(), Vector3f(0.0f, 0.0f, -1.0f));
    std::vector<uint32_t> triangles;
    for (uint32_t s = 0; s < static_cast<uint32_t>(kStripSegments); ++s)
    {
        // Each column has two vertices, the bottom one even and the top one odd, so segment s
        // starts at vertex 2s. For s = 1 the triangles are 2, 3, 4 and 4, 3, 5: they share the
        // edge 3-4 and wind the same way.
        const uint32_t a = 2 * s;
        triangles.insert(triangles.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    if (!mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())) ||
        !mesh->SetNormals(normals.data(), static_cast<uint32_t>(normals.size())) ||
        !mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, true))
    {
        DeleteObject(mesh);
        return nullptr;
    }
    // Each column between its two nearest bones.
    dynamic_array<BoneInfluence>& skin = mesh->GetSkinForWriting();
    for (size_t v = 0; v < positions.size(); ++v)
    {
        // The place along the band in bone spacings: the whole part picks the left bone, the rest
        // is the right bone's weight. Column 3 at x 0.6 gives 0.75, so bone 1 is stored first with
        // 0.75 and bone 0 second with 0.25.
        const float along = positions[v].x / kBoneSpacing;
        int first = static_cast<int>(std::floor(along));
        // The last column, at x 2.4, lies on bone 3 and has no bone to its right. Stepping back to
        // first = 2 makes t 1, so the vertex hangs wholly on bone 3 and no index reaches 4.
        if (first >= kStripBones - 1)
            first = kStripBones - 2;
        const float t = along - static_cast<float>(first);
        // The heavier bone first.
        if (t > 0.5f)
            skin.push_back(BoneInfluence{{t, 1.0f - t, 0.0f, 0.0f}, {first + 1, first, 0, 0}});
        else
            skin.push_back(BoneInfluence{{1.0f - t, t, 0.0f, 0.0f}, {first, first + 1, 0, 0}});
    }
    dynamic_array<Matrix4x4f>& bindPoses = mesh->GetBindPosesForWriting();
    bindPoses.resize_initialized(kStripBones);
    for (int b = 0; b < kStripBones; ++b)
    {
        bindPoses[static_cast<size_t>(b)].SetIdentity();
        // Moves a rest vertex into the bone's own space, undoing the x that
        // MakeSkinnedStripObjects gives the bone: -1.6 for bone 2. With both in step, the
        // unanimated strip keeps its rest shape.
        bindPoses[static_cast<size_t>(b)].Get(0, 3) = -kBoneSpacing * static_cast<float>(b);
        mesh->GetBoneNameHashesForWriting().push_back(NameHash(BoneName(b)));
    }
    // "Thicken": the top edge (odd vertices) lifted.
    BlendShapeData& shapes = mesh->GetBlendShapeDataForWriting();
    // The single frame covers the whole delta list from 0. Its count is taken after the loop has
    // filled the list: 13 deltas, for vertices 1, 3 and so on up to 25.
    MeshBlendShape frame;
    frame.firstVertex = 0;
    frame.hasNormals = false;
    for (size_t v = 1; v < positions.size(); v += 2)
    {
        BlendShapeVertex delta;
        delta.vertex = Vector3f(0.0f, kSkinnedStripThickenLift, 0.0f);
        delta.index = static_cast<uint32_t>(v);
        shapes.vertices.push_back(delta);
    }
    frame.vertexCount = static_cast<uint32_t>(shapes.vertices.size());
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.name = "Thicken";
    channel.nameHash = NameHash("Thicken");
    channel.frameIndex = 0;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    // Weights are measured against this full weight, so the green strip's 0.5 lifts the top edge
    // by half of 0.2, which is 0.1.
    shapes.fullWeights.push_back(1.0f);
    // Comes last, after the skin, bind poses and shapes have been written directly through the
    // mesh's references.
    mesh->ClearSkinCache();
    return mesh;
}
}  // namespace

std::vector<Vector3f> SkinnedStripRestPositions()
{
    std::vector<Vector3f> positions;
    for (int c = 0; c <= kStripSegments; ++c)
    {
        // x is worked out from the column number instead of being summed, so rounding does not
        // build up along the band. The 12 segments need 13 columns, 0.2 apart, which gives 26
        // vertices.
        const float x = kSkinnedStripLength * static_cast<float>(c) / static_cast<float>(kStripSegments);
        positions.push_back(Vector3f(x, -kSkinnedStripHalfHeight, 0.0f));
        positions.push_back(Vector3f(x, kSkinnedStripHalfHeight, 0.0f));
    }
    return positions;
}

// Assets already held in out are forgotten, not deleted, so release them with
// DestroySkinnedStripAssets before calling again. A null flatShader leaves both materials null and
// ends in the failure branch.
bool CreateSkinnedStripAssets(Shader* flatShader, SkinnedStripAssets& out)
{
    out = SkinnedStripAssets();
    out.mesh = MakeStripMesh();
    out.bend = MakeStripObject<AnimationClip>(CLASS_AnimationClip);
    out.controller = MakeStripObject<AnimatorController>(CLASS_AnimatorController);
    if (flatShader != nullptr)
    {
        out.green = Material::NewFromShader(flatShader, 0);
        out.cyan = Material::NewFromShader(flatShader, 0);
    }
    bool ok = out.mesh != nullptr && out.bend != nullptr && out.controller != nullptr && out.green != nullptr &&
              out.cyan != nullptr;
    std::string error;
    if (ok)
    {
        out.green->SetName("CornerGreen");
        out.green->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
        out.cyan->SetName("CornerCyan");
        out.cyan->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f));
        ClipDesc clip;
        clip.name = "Bend";
        clip.sampleRate = 20.0f;
        clip.stopTime = 0.1f;
        // Bone 0 gets no curve, since its rise is 0 and it stays where it was placed.
        for (int b = 1; b < kStripBones; ++b)
        {
            const float x = kBoneSpacing * static_cast<float>(b);
            // A key holds the whole local position, so x is repeated in both keys; with 0 there
            // the bones would collapse onto the strip's origin. Bone 2 goes from (1.6, 0, 0) to
            // (1.6, 0.35, 0).
            clip.positions.push_back(ClipVectorCurveDesc{
                BoneName(b), {{0.0f, Vector3f(x, 0.0f, 0.0f)}, {0.1f, Vector3f(x, kSkinnedStripBoneRise[b], 0.0f)}}});
        }
        ok = WriteAnimationClip(clip, *out.bend, &error);
    }
    if (ok)
    {
        ControllerDesc controller;
        controller.name = "BendController";
        ControllerLayerDesc layer;
        layer.states = {ControllerStateDesc{"Bend", 0, 1.0f, false, {}}};
        controller.layers = {layer};
        controller.clips = {out.bend};
        ok = WriteAnimatorController(controller, *out.controller, &error);
    }
    if (!ok)
    {
        // The error text is empty when an object or material was null, and the message then ends
        // without a detail.
        LogStripError("an asset cannot be made" + (error.empty() ? std::string() : ": " + error));
        DestroySkinnedStripAssets(out);
        return false;
    }
    out.bend->SetName("Bend");
    out.bend->AwakeFromLoad(kAwakeFromLoadDefault);
    out.controller->AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

// The root and bones are appended to objects as soon as each exists. When a later step fails they
// stay in that list, and whoever owns it has to remove them. The controller, mesh and material are
// used without a null test, so they must be set.
GameObject* MakeSkinnedStripObjects(const SkinnedStripAssets& assets, Transform* parent,
                                    const SkinnedStripPlacement& placement, std::vector<GameObject*>& objects)
{
    GameObject* strip = CreateGameObject(placement.name, "Transform", nullptr);
    if (strip == nullptr)
        return nullptr;
    objects.push_back(strip);
    strip->SetLayer(placement.layer);
    Transform* root = strip->QueryComponent<Transform>();
    if (parent != nullptr)
        root->SetParent(parent, Transform::kLocalPositionStays);
    // The placement is set after parenting, so that these values are local to the parent.
    root->SetLocalPositionNotify(placement.position);
    root->SetLocalRotationNotify(placement.rotation);
    root->SetLocalScaleNotify(placement.scale);
    // Settled before the components are added: with active false, the animator and renderer join
    // an object that is already inactive.
    strip->SetActive(placement.active);
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    for (int b = 0; b < kStripBones; ++b)
    {
        GameObject* bone = CreateGameObject(BoneName(b).c_str(), "Transform", nullptr);
        if (bone == nullptr)
            return nullptr;
        objects.push_back(bone);
        Transform* transform = bone->QueryComponent<Transform>();
        transform->SetParent(root, Transform::kLocalPositionStays);
        transform->SetLocalPositionNotify(Vector3f(kBoneSpacing * static_cast<float>(b), 0.0f, 0.0f));
        // The position in this list is the bone index used by the mesh's influences and bind
        // poses, so bones must be added in the order 0 to 3.
        bones.push_back(PPtr<Transform>(transform));
    }
    std::string error;
    Animator* animator = static_cast<Animator*>(AddComponent(*strip, "Animator", &error));
    SkinnedMeshRenderer* renderer =
        static_cast<SkinnedMeshRenderer*>(AddComponent(*strip, "SkinnedMeshRenderer", &error));
    if (animator == nullptr || renderer == nullptr)
    {
        LogStripError("the strip's components cannot be added: " + error);
        return nullptr;
    }
    animator->SetControllerID(assets.controller->GetInstanceID());
    renderer->SetMesh(assets.mesh->GetInstanceID());
    renderer->SetBones(bones);
    renderer->SetSharedMaterial(placement.material->GetInstanceID());
    renderer->SetBlendShapeWeight(0, placement.blendWeight);
    renderer->SetQuality(placement.bonesPerVertex);
    // Bounds in the strip's unscaled space, over the bent and thickened band.
    const float s = placement.boundsScale;
    // With a scale of 1 the box spans x -0.1 to 2.5 and y -0.15 to 1.05. The bent band's highest
    // point is 0.08 + 0.1 + 0.75 = 0.93, so a higher rise or blend weight may need a larger box.
    renderer->SetLocalAABB(AABB(Vector3f(kSkinnedStripLength * 0.5f * s, 0.45f * s, 0.0f),
                                Vector3f((kSkinnedStripLength * 0.5f + 0.1f) * s, 0.6f * s, 0.1f)));
    return strip;
}

// Testing the mesh stands for the whole set, because CreateSkinnedStripAssets sets all the
// pointers or clears them all. If the second strip fails, the first one's objects stay in the
// corner's list.
bool CreateSkinnedStrip(const SkinnedStripAssets& assets, RenderCorner& corner)
{
    GameObject* holder = FindRenderCornerHolder(corner);
    if (holder == nullptr || assets.mesh == nullptr)
    {
        LogStripError("the strip needs the corner's holder and its assets");
        return false;
    }
    const Quaternionf none = Quaternionf::identity();
    const SkinnedStripPlacement looks[] = {
        {"SkinnedStrip", kSkinnedStripOffset, none, Vector3f(1.0f, 1.0f, 1.0f), 1.0f, assets.green, 2,
         kSkinnedStripBlendWeight, 0, false},
        {"DeviceSkinnedStrip", kDeviceStripOffset, none,
         Vector3f(kDeviceStripScale, kDeviceStripScale, kDeviceStripScale), kDeviceStripScale, assets.cyan, 4, 0.0f, 0,
         false},
    };
    Transform* parent = holder->QueryComponent<Transform>();
    for (const SkinnedStripPlacement& look : looks)
        if (MakeSkinnedStripObjects(assets, parent, look, corner.gameObjects) == nullptr)
            return false;
    return true;
}

// Accepts a partly made set, which is how the failure branch of CreateSkinnedStripAssets uses it.
// The controller goes before the clip it was built on, and clearing the pointers afterwards makes
// a second call do nothing.
void DestroySkinnedStripAssets(SkinnedStripAssets& assets)
{
    for (Object* object : {static_cast<Object*>(assets.green), static_cast<Object*>(assets.cyan),
                           static_cast<Object*>(assets.controller),
                           static_cast<Object*>(assets.bend), static_cast<Object*>(assets.mesh)})
        if (object != nullptr)
            DeleteObject(object);
    assets = SkinnedStripAssets();
}
