#pragma once

// Shadow maps: the render loops prepare one per shadowed light and camera
// (PrepareShadowMap: whether the light gets a map, its size and format, its
// casters' render nodes and draws, and one setup job for the cascade, cube-
// face or spot matrices of ShadowCulling.h), then render it (RenderShadowMap:
// a temporary depth target named "Shadowmap", the light's command-buffer
// events 0 and 1 around the casters, the casters drawn with their shadow-
// caster passes in the order of a 64-bit key) and publish the matrices for
// the lighting passes (SetShadowMatrices).
//
// A point light's map is a cube: each face holds, in a one-channel float
// colour format (ARGB32 where the device asks for it), the distance from the
// light to the nearest caster over the light's range, written by the
// casters' SHADOWS_CUBE variant (its "_LightPositionRange" is the light's
// position and 1 / range while they draw); receivers compare their own
// distance with it in the direction from the light.
//
// A light gets no map (null, no message) for empty receiver bounds, no
// casters, a point light on a device without cube render textures or a
// cube format, a size the memory budget brings below 5 texels, or a render
// texture that cannot be made; it is then lit without shadows.
//
// Main thread; the setup job runs on a worker and is synced by
// RenderShadowMap. The caster commands run one after another on the calling
// thread.

#include <cstdint>

#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Shaders/ShaderPassContext.h"

class RenderTexture;
class Shader;
class SharedLightData;
class SharedMaterialData;
struct ActiveLight;
struct CameraCullingResults;
struct ShaderPassContext;
struct ShadowCasterCullRecord;

enum
{
    kShadowMapMinimumLocal = 16,
    kShadowMapMinimumDirectional = 32,
    kShadowMapAreaLightSize = 128,
    kShadowMapCastersPerCommand = 128,
};

// The smallest power of two >= x (x itself for powers of two; 1 for 0).
uint32_t NextShadowMapPowerOfTwo(uint32_t x);
// 3 - the light's resolution level, or the quality level's when the light's
// is -1.
int32_t GetShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution);

struct ShadowMapSizeInputs
{
    int32_t lightType;
    int32_t customResolution;
    int32_t shift;
    // The camera's pixel size and, for local lights, the light's screen
    // rectangle size as viewport fractions.
    float pixelWidth;
    float pixelHeight;
    float rectWidth;
    float rectHeight;
    // The device has at least 480 MB of video memory.
    bool bigMemory;
    int32_t maxRenderTextureSize;
    int32_t maxCubeMapSize;
};
// The square size of a light's map by light kind and screen coverage.
int32_t CalculateShadowMapSize(const ShadowMapSizeInputs& inputs);

// Halves the size while the map would use as much as 30 % of the free video
// memory, stopping once the size before halving was below 10 texels. Free
// memory is the reported size minus what the device estimates is in use;
// when that estimate exceeds the size, the free memory counts as 0 and
// outNoFreeMemory is set (the caller warns once per light).
void ApplyShadowMapBudget(int32_t& width, int32_t& height, bool cube, float videoMemoryMB, double usedMB,
                          bool& outNoFreeMemory);
// Bytes of a map of that size (depth, cube maps six faces).
int64_t EstimateShadowMapBytes(int32_t width, int32_t height, bool cube);

// How many commands draw a map's casters: point lights 6, 3 or 2 with that
// many workers and enough casters, other lights min(j, casters / 128 + 1),
// where j is the worker count with graphics jobs, else 1; never below 1.
int32_t GetShadowMapCommandCount(bool pointLight, bool graphicsJobs, uint32_t workers, uint32_t casters);
// The cube faces command k of n draws.
void GetShadowMapCommandFaces(int32_t k, int32_t n, int32_t& first, int32_t& last);

// The caster sort key, low to high: depth (0-14, depth x 16383 of a depth
// clamped to [0, 1]), the subset's low 8 bits (15-22), the node's batching
// key's low 16 bits (23-38), a second batching word set (39), the
// material's sort key's low 23 bits (40-62), two-sided casting (63).
uint64_t MakeShadowCasterSortKey(float depth, uint32_t subset, uint32_t batchingKey, bool secondBatchingWord,
                                 uint32_t materialSortKey, bool twoSided);

// The light's command-buffer events of its shadows: 0 and 1 around the
// casters drawn into its map (0 prepared and run before them, 1 prepared
// with 0 and run after them with its global-property commands only), 2 and
// 3 around its screen-space mask.
enum LightShadowEvent
{
    kLightEventShadowMapStart = 0,
    kLightEventShadowMapEnd = 1,
    kLightEventShadowMaskStart = 2,
    kLightEventShadowMaskEnd = 3,
};
// Prepares, then runs every buffer of the light's list of that event, in
// list order, over the given node queue.
void RunLightShadowEvent(const SharedLightData& light, int event, ShaderPassContext& passContext,
                         RenderNodeQueue& nodes);

// What a shadow map is prepared with: the quality level, build and device
// values (the player reads them; tests set them).
struct ShadowMapSettings
{
    int32_t qualityShadows = 0;
    int32_t shadowResolution = 3;
    int32_t shadowProjection = 0;
    int32_t shadowCascades = 1;
    float shadowDistance = 0.0f;
    float shadowNearPlaneOffset = 2.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(0.067f, 0.2f, 0.467f);
    bool useCascadedShadowMaps = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    float videoMemoryMB = 256.0f;
    double usedVideoMemoryMB = 0.0;
    int32_t maxRenderTextureSize = 4096;
    int32_t maxCubeMapSize = 2048;
    bool nativeShadowMaps = false;
    // Point lights: the device renders into cube textures; it wants cube
    // shadow maps in ARGB32; bit f: render-texture format f is supported.
    bool cubeRenderTextures = true;
    bool cubeShadowMapsInARGB32 = false;
    uint32_t renderTextureFormats = 0xFFFFFFFFu;
    bool dynamicBatching = true;
    // The device refuses soft shadows; its shader level (30: 3.0).
    bool disablesSoftShadows = false;
    int32_t shaderLevel = 30;
    // The device's shadow-map flags: spot and point biases doubled; native
    // maps always filtered; cascaded and soft maps left point sampled.
    bool doublesSpotAndPointShadowBias = false;
    bool shadowMapsAlwaysFiltered = false;
    bool noFilteredSoftShadowMaps = false;
};
// The current quality level's, build settings' and device's values.
ShadowMapSettings GetCurrentShadowMapSettings();

// The filter mode of a light's map: bilinear (1) for a native shadow map
// (the ShadowMap format) when the device always filters them, or when the
// map is cascaded or the light's shadows are soft (type above 1) and the
// device does not keep those point sampled; else point (0).
int GetShadowMapFilterMode(int32_t format, const ShadowMapSettings& settings, int32_t shadowType);
// The bias a spot or point light's casters are drawn with: the light's,
// doubled on devices that ask for it.
float GetSpotAndPointShadowBias(float bias, const ShadowMapSettings& settings);

// A point light's cube format: ARGB32 when the device wants it (and
// supports it), else the first supported of RFloat, RGFloat and RHalf; -1
// without cube render textures or without a usable format.
int32_t ChooseCubeShadowMapFormat(const ShadowMapSettings& settings);

// One caster draw: a node's material slot with its shadow-caster pass.
struct ShadowCasterDraw
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    uint32_t subset;
    Shader* shader;
    const SharedMaterialData* material;
    int32_t subShader;
    int32_t pass;
    // Bit i: may cast into cascade i.
    uint8_t cascadeMask;
    uint8_t twoSided;
};

// The shared argument of a map's caster commands.
class ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit ShadowMapJobHeader(SharedLightData& light);
    // Releases the light's shared data and the casters' nodes.
    ~ShadowMapJobHeader() override;
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    SharedLightData* light;
    int32_t lightType;
    MinMaxAABB receiverBounds;
    ShadowMapSettings settings;
    int32_t width;
    int32_t height;
    int32_t format;
    bool cube;
    MinMaxAABB casterBounds;
    CameraRenderData camera;
    RenderNodeQueue nodes;
    // The nodes the draws index: the queue's (set by the setup job).
    const RenderNode* drawNodes;
    dynamic_array<ShadowCasterDraw> draws;
    // The casters' world boxes, one per draw.
    dynamic_array<AABB> drawBounds;
    ShadowCascadeSplits splits;
    ShadowCascadeResults cascades;
    int32_t columns;
    int32_t rows;
    int32_t tileWidth;
    int32_t tileHeight;
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    // A point light's cube faces (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z).
    Matrix4x4f faceViews[kShadowCubeFaceCount];
    Matrix4x4f faceProjections[kShadowCubeFaceCount];
    Vector3f faceDirections[kShadowCubeFaceCount];
    JobFence setupFence;
};

// One caster command's argument: the map, a copy of the caller's pass
// context, its own copy of the casters it draws (their cascade masks its
// own), and for a point light the cube faces it draws.
class ShadowMapJobHeaderScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    ShadowMapJobHeaderScratch();
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    RenderTexture* texture;
    ShaderPassContext passContext;
    dynamic_array<ShadowCasterDraw> casters;
    bool dynamicBatching;
    int32_t firstFace;
    int32_t lastFace;
};

// The commands that draw a map's casters (GetShadowMapCommandCount of
// them): dynamic batching as the build allows it without graphics jobs; a
// point light's commands each take all casters and their share of the
// faces, other lights' commands consecutive casters (the last one the
// rest). The caller releases them.
void MakeShadowMapCommands(const ShadowMapJobHeader& header, RenderTexture* texture, const ShaderPassContext& passContext,
                           bool graphicsJobs, uint32_t workers, dynamic_array<ShadowMapJobHeaderScratch*>& out);
// One command's body (the device runs it): its faces, cascades or the spot
// view, with the casters' view (the cube keyword, the light as the camera)
// and, for a point light, the winding flipped.
void RenderShadowMapCommand(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* header);

// The renderer-type culling callbacks of the light's casters: for each
// renderer type with callbacks, its renderers among the record's caster
// lists, with the current camera and the light's world-to-light matrix.
void InvokeShadowCasterTypeCallbacks(const ShadowCasterCullRecord& record, const CameraCullingResults& results,
                                     const SharedLightData& light);

// Null when the light gets no map (see above); the caller releases the
// header when it has finished with the light.
ShadowMapJobHeader* PrepareShadowMap(const CameraCullingResults& results, const ActiveLight& light,
                                     const MinMaxAABB& receiverBounds, const ShadowMapSettings& settings);
// The draws, bounds, cascades or spot matrices of a header (the setup job's
// body; PrepareShadowMap schedules it).
void SetupShadowMapJob(ShadowMapJobHeader& header);
// The six face views, projections and directions of a point light's header
// (part of the setup job).
void SetupPointLightShadowFaces(ShadowMapJobHeader& header);
// Which of a point light's casters a cube face draws: bit 0 of each draw's
// cascade mask set when its node's box is inside the face frustum's four
// side planes (near and far are not tested), else cleared.
void MarkCubeFaceCasters(const ShadowMapJobHeader& header, int face, ShadowCasterDraw* draws, uint32_t count);
// The map, from the temporary pool (the caller gives it back); null when
// the texture cannot be made. A point light's casters are drawn face by
// face, each face cleared to 1 (nothing within the range) first, with the
// SHADOWS_CUBE keyword on, the light as the built-in camera position, and
// the winding flipped (the face views do not mirror as a camera's does).
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext);
// The device's user winding flip as the render loops set it (the device
// keeps no value to read back): a cube camera render turns it on for its
// faces, a point light's map for its casters, each restoring what it found.
// Main thread.
void SetRenderLoopWindingFlip(bool flip);
bool GetRenderLoopWindingFlip();
// World-to-shadow matrices 1-3, split distances, cascade spheres and scales
// onto the device's built-in state; SHADOWS_SINGLE_CASCADE set below two
// cascades, else cleared.
void SetShadowMatrices(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                       const Vector4f spheres[4], ShaderPassContext& passContext);
