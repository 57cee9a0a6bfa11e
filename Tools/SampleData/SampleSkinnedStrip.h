// SampleSkinnedStrip: the rendering corner's skinned strips, made in memory.
//   - the mesh "SkinnedStrip": a band 2.4 units long (x 0 to 2.4) and
//     kSkinnedStripHalfHeight above and below its axis, 12 segments of two
//     triangles, normals +z; four bones at x 0, 0.8, 1.6 and 2.4 (bind
//     poses their inverse translations, bone-name hashes of "Bone0" to
//     "Bone3"), each vertex weighted between its two nearest bones; one
//     blend-shape channel "Thicken" of one frame (full weight 1) lifting the
//     band's top edge by kSkinnedStripThickenLift;
//   - the clip "Bend" (0.1 s, held at its end) raising the bones off the
//     axis: "Bone1" by 0.1, "Bone2" by 0.35, "Bone3" by 0.75, and its
//     controller "BendController";
//   - the flat materials "CornerGreen" (pure green) and "CornerCyan".
// In the scene, under the corner's holder "RenderCorner" (stored inactive
// with the corner's probe; the "-sample-render" run switches them on), each
// with an animator playing "BendController" and a SkinnedMeshRenderer of
// the mesh over its four child bones "Bone0" to "Bone3":
//   - "SkinnedStrip" at kSkinnedStripOffset from the corner's centre, green,
//     two bones per vertex, the blend shape at weight 0.5 (an active blend
//     shape: it stays on the CPU path). Bent and thickened, its right end
//     rises 0.75 above where a rigid strip would lie;
//   - "DeviceSkinnedStrip" at kDeviceStripOffset, cyan, at half the size
//     (its transform scaled by 0.5), four bones per vertex, no blend weight:
//     the device skins it where the player settings allow GPU skinning.
// Creation needs the engine's classes registered and the corner's flat
// shader; no device is needed. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class AnimationClip;
class AnimatorController;
class GameObject;
class Material;
class Mesh;
class Shader;
class Transform;
struct RenderCorner;

const float kSkinnedStripLength = 2.4f;
const float kSkinnedStripHalfHeight = 0.08f;
const float kSkinnedStripThickenLift = 0.2f;
const float kSkinnedStripBlendWeight = 0.5f;
// The bones' rise at the clip's end.
const float kSkinnedStripBoneRise[4] = {0.0f, 0.1f, 0.35f, 0.75f};
// The strip's origin (its first bone) relative to the corner's centre.
const Vector3f kSkinnedStripOffset(-1.3f, -1.1f, 0.0f);
const Vector3f kDeviceStripOffset(0.25f, -1.38f, 0.0f);
const float kDeviceStripScale = 0.5f;

struct SkinnedStripAssets
{
    Mesh* mesh = nullptr;
    AnimationClip* bend = nullptr;
    AnimatorController* controller = nullptr;
    Material* green = nullptr;
    Material* cyan = nullptr;
};

// Where and how one strip stands: its root's name, local place, turn and
// scale under its parent, the scale its bounds are given for, its material,
// bones per vertex, blend-shape weight, layer and whether it is stored active.
struct SkinnedStripPlacement
{
    const char* name;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    float boundsScale;
    Material* material;
    int32_t bonesPerVertex;
    float blendWeight;
    uint32_t layer;
    bool active;
};

// False (with an error logged, nothing kept) when an asset cannot be made.
bool CreateSkinnedStripAssets(Shader* flatShader, SkinnedStripAssets& out);
// Adds both strips' objects to the corner (parents first) under its holder.
bool CreateSkinnedStrip(const SkinnedStripAssets& assets, RenderCorner& corner);
// One strip's objects (its root with the animator playing "BendController"
// and the skinned renderer, then its four bones), under the parent given
// (null: the root stands alone), appended to objects; its root, or null
// (with an error logged) when it cannot be made.
GameObject* MakeSkinnedStripObjects(const SkinnedStripAssets& assets, Transform* parent,
                                    const SkinnedStripPlacement& placement, std::vector<GameObject*>& objects);
// The objects go with the corner; this deletes the assets.
void DestroySkinnedStripAssets(SkinnedStripAssets& assets);
// The strip's rest positions in its own space: per column, the bottom
// vertex, then the top one.
std::vector<Vector3f> SkinnedStripRestPositions();
