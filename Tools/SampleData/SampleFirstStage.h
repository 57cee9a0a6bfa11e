// SampleFirstStage: the first picture's lit stage in the on-screen camera's
// upper-left quarter, made in memory. The stage is a frame of its own,
// tipped kFirstStageTilt about the x axis towards the camera (so that the
// orthographic camera looks down on its floor and on the cube's top), its
// origin kFirstStageOrigin the floor's centre, everything behind the plane
// z = 0 where the sprites, the hopper and the sparks draw:
//   - the project's stage floor shader ("Sample/StageFloor": _Color): its
//     ForwardBase pass shows the colour times the renderer's real-time
//     lightmap (everything the GI solve gathers: the light, the sky and the
//     bounces), less the main light's direct share where the light's shadow
//     map (a 3 x 3 filter of comparisons, the soft shadow) sees a caster in
//     front (with cascaded shadow maps: the shadow term of the camera's
//     screen-space mask at the fragment); a caster pass of its depth (for
//     the camera's depth texture); its META pass is the GI shader's;
//   - "StageFloor" (white 0.8, the stage floor shader) and "StageRedWall"
//     (red, the GI shader of SampleGINook.h) on the floor's right edge
//     facing the cube, one mesh each, both receiving no shadow on the wall
//     and casting none;
//   - the GI bake of the two quads (MakeFirstStageGIScene): one GI system of
//     its own beside the nook's in the first scene's atlas, at
//     kFirstStageAtlasOffsetY;
//   - "StageProbe": a real-time reflection probe between the cube and the
//     wall, refreshed every frame without time slicing, leaving the cube's
//     layer out; the cube's material "LitCube" (the project's stage cube
//     shader, "Sample/StageCube") adds its roughest level where the cube
//     faces up, so the cube's top leans red;
//   - "StageSun": a directional light from the stage's upper left and
//     front with soft shadows, lighting the stage's layers alone and giving
//     the GI solve nothing (the scene's sun, which lights the stage's GI
//     system, leaves those layers to it);
//   - "StageProjector" (made by CreateFirstStageProjector, once the sample's
//     procedural checker exists): an orthographic projector straight down
//     the stage's up onto the floor's front right, kFirstStageProjectorSize
//     units square about kFirstStageProjectorCentre, casting "StageChecker"
//     (the project's stage projected shader, "Sample/StageProjected": the
//     rendering corner's projected shader that draws nothing outside the
//     projector's square, with the procedural checker of SampleProcedural.h:
//     4 x 4 squares of its two colours) over the floor's own colour, the
//     cube's layer ignored;
//   - "StageStrip" (made by CreateFirstStageStrip): the rendering corner's
//     cyan strip skinned on the device (four bones a vertex, no blend
//     shape), standing on the floor's back left facing the camera, scaled
//     kFirstStageStripScale, its animator bending its left end up over 0.1 s
//     (held), on the cube's layer (the probe does not see it);
// and it places the lit scene's cube on the floor (scaled to
// kFirstStageCubeSize, turned 45 degrees about the stage's up), so its soft
// shadow falls on the floor to its right, while the scene's sun lights the
// red wall's face, which throws red onto the floor beside it.
//
// Creation needs the engine's classes registered; no device is needed.
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

class GameObject;
class LightmapSettings;
class Material;
class Mesh;
class Object;
class Shader;
class Texture;
struct GIBakeResult;
struct GIBakeScene;
struct SkinnedStripAssets;
namespace Quarn
{
class MeshRenderer;
}
using Quarn::MeshRenderer;

extern const char* const kSampleStageFloorShaderName;  // "Sample/StageFloor"
extern const char* const kSampleStageCubeShaderName;   // "Sample/StageCube"
extern const char* const kSampleStageProjectedShaderName;  // "Sample/StageProjected"

// The stage's frame.
const float kFirstStageTilt = 0.6981317f;  // 40 degrees
const Vector3f kFirstStageOrigin(-2.0f, -0.55f, 1.5f);
// The floor's half extents along the stage's x and z; the red wall's height.
const float kFirstStageFloorHalfWidth = 0.95f;
const float kFirstStageFloorHalfDepth = 0.7f;
const float kFirstStageWallHeight = 0.9f;
// The cube's edge and its centre in the stage's frame.
const float kFirstStageCubeSize = 0.5f;
const Vector3f kFirstStageCubeCentre(-0.25f, 0.25f, -0.13f);
// The cube's layer (the stage's probe leaves it out), how much of the probe
// its top shows, and the probe's centre in the stage's frame.
const uint32_t kFirstStageCubeLayer = 9;
// The floor's and the wall's layer; the stage's sun lights these two
// layers alone, and the scene's sun leaves them out.
const uint32_t kFirstStageSurfaceLayer = 12;
const uint32_t kFirstStageLayers = (1u << kFirstStageCubeLayer) | (1u << kFirstStageSurfaceLayer);
const float kFirstStageCubeGloss = 0.8f;
const Vector3f kFirstStageProbeCentre(0.45f, 0.5f, 0.0f);
// Where the projector's square falls on the floor (its centre in the
// stage's frame) and its edge.
const Vector3f kFirstStageProjectorCentre(0.72f, 0.0f, -0.3f);
const float kFirstStageProjectorSize = 0.44f;
// The strip's root (its first bone, its right end) in the stage's frame and
// its scale (it runs to the stage's -x).
const Vector3f kFirstStageStripRoot(-0.42f, 0.06f, 0.45f);
const Vector3f kFirstStageStripScale(0.2f, 0.6f, 0.2f);
// The sun's travel in the stage's frame (not normalised): to the right, down
// and away from the camera.
const Vector3f kFirstStageSunTravel(1.0f, -1.1f, 0.45f);
// Where the stage's GI system lies in the first scene's atlas (the nook's
// output takes its rows 0 to 15).
const int kFirstStageAtlasOffsetY = 16;

// The stage's frame: its rotation and a point of it in the world.
Quaternionf FirstStageRotation();
Vector3f FirstStageToWorld(const Vector3f& stagePoint);

struct FirstStageAssets
{
    ShaderAssetDesc floorShaderAsset;
    Shader* floorShader = nullptr;
    Material* floor = nullptr;
    Material* redWall = nullptr;
    ShaderAssetDesc cubeShaderAsset;
    Shader* cubeShader = nullptr;
    Material* cube = nullptr;  // "LitCube" over the stage cube shader
    ShaderAssetDesc projectedShaderAsset;
    Shader* projectedShader = nullptr;
    Material* checker = nullptr;  // "StageChecker", made with the projector
    std::vector<Mesh*> meshes;  // the floor's, then the wall's
};

struct FirstStage
{
    std::vector<GameObject*> gameObjects;  // roots first
    std::vector<MeshRenderer*> renderers;  // the floor, the red wall (the GI bake's quad order)
};

ShaderAssetDesc MakeSampleStageFloorShaderAsset();
ShaderAssetDesc MakeSampleStageCubeShaderAsset();
ShaderAssetDesc MakeSampleStageProjectedShaderAsset();
// The stage's two quads in world space, one GI system, no probes.
GIBakeScene MakeFirstStageGIScene();

// The wall's material is made over the GI shader given. False (with an
// error logged, nothing kept) when an asset cannot be made.
bool CreateFirstStageAssets(Shader* giShader, FirstStageAssets& out);
// The floor, the wall, the probe and the stage's sun; the lit scene's cube
// is placed on the stage and its sun leaves the stage's layers out.
bool CreateFirstStage(const FirstStageAssets& assets, GameObject& cube, GameObject& sun, FirstStage& out);
// The checker material (over the stage's projected shader, the checker
// texture its "_MainTex") into the assets and the projector into the stage; false (with
// an error logged) when either cannot be made.
bool CreateFirstStageProjector(Texture* checker, FirstStageAssets& assets, FirstStage& stage);
// The strip's objects (root first) into the stage; false (with an error
// logged) when they cannot be made.
bool CreateFirstStageStrip(const SkinnedStripAssets& strip, FirstStage& stage);
void DestroyFirstStageAssets(FirstStageAssets& assets);
// The assets a scene file must hold (the shaders aside), in a fixed order
// (the checker material last, when it was made).
std::vector<Object*> FirstStageAssetObjects(const FirstStageAssets& assets);
// Adds the baked stage to the lightmap settings as a second system of
// atlas 0 (after the nook's) and sets the renderers' real-time lightmaps;
// false when the renderers do not match the baked quads or no atlas is there.
bool MapFirstStageGI(LightmapSettings& settings, const GIBakeResult& stage, const FirstStage& objects);
