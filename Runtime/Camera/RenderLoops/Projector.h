#pragma once

// Projectors cast a material onto the renderers inside their frustum, like a
// slide projector. A Projector component (class 119) enabled on an active
// game object is in the camera manager's projector set with the render queue
// of its material; when a camera extracts its render nodes, each projector of
// the set appends one node (AddProjectorNode) listing the camera's nodes its
// frustum touches on layers it does not ignore. The forward loop draws the
// node when its list reaches that queue (DrawProjectorNode): every listed
// node's geometry again with each pass of the projector material's first
// subshader, given "quarn_Projector" (object space to the projected texture's
// coordinates: x / w and y / w from 0 to 1 across the frustum),
// "quarn_ProjectorDistance" (x: the distance along the projector's axis over
// its far plane) and "quarn_ProjectorClip" (x: 0 at the near plane, 1 at the
// far plane). Sub-meshes whose own shader ignores projectors are left out.
//
// Serialized after the behaviour part: "m_NearClipPlane", "m_FarClipPlane",
// "m_FieldOfView", "m_AspectRatio", "m_Orthographic", "m_OrthographicSize",
// "m_Material", "m_IgnoreLayers".
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeMacros.h"

class PageAllocator;
class RenderNodeQueue;
struct RenderNode;
struct ShaderPassContext;

enum { CLASS_Projector = 119 };

// What the projector nodes read of a projector.
struct ProjectorSettings
{
    float nearClip = 0.1f;
    float farClip = 100.0f;
    // Degrees.
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    uint32_t ignoreLayers = 0;
    InstanceID material = kInstanceIDNone;
};

// The four matrices of a projector with the world-to-local matrix (without
// scale) of its transform.
struct ProjectorMatrices
{
    Matrix4x4f projector;
    Matrix4x4f distance;
    Matrix4x4f clip;
    Matrix4x4f viewProjection;
};
void CalculateProjectorMatrices(const ProjectorSettings& settings, const Matrix4x4f& worldToLocal,
                                ProjectorMatrices& out);

class Projector : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(Projector, Behaviour, CLASS_Projector)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Projector(MemoryLabel label, ObjectCreationMode mode);
    ~Projector() override;

    void Reset() override;
    void CheckConsistency() override;

    // Enters the camera manager's projector set (with its material's render
    // queue); leaves it.
    void AddToManager() override;
    void RemoveFromManager() override;

    const ProjectorSettings& GetSettings() const { return m_Settings; }
    // Sets and checks the settings (a far plane beyond the near one, a
    // positive aspect, size and field of view); the set entry follows.
    void SetSettings(const ProjectorSettings& settings);
    // The render queue the projector's nodes carry: the material's custom
    // queue, else its shader's; 2001 (after the opaque geometry) without a
    // material.
    uint32_t GetRenderQueue() const;

    static void RegisterClass();

private:
    ProjectorSettings m_Settings;
    bool m_InManager = false;
};

// The projector step of the render-node queues (see RenderNodeQueue.h):
// appends the projector's node at nodeIndex when its material resolves, the
// current camera sees its layer and its frustum touches a node of a layer it
// does not ignore. Returns 1 when a node was written.
int AddProjectorNode(uint32_t layerValue, uint32_t nodeIndex, InstanceID projector, RenderNodeQueue& queue,
                     PageAllocator& allocator);
// The same for a projector given by its settings and world-to-local matrix
// (tests); cullingMask is the camera's, projectorLayer the projector's.
int AddProjectorNodeFor(const ProjectorSettings& settings, const Matrix4x4f& worldToLocal, uint32_t projectorLayer,
                        uint32_t cullingMask, uint32_t layerValue, uint32_t nodeIndex, RenderNode* nodes,
                        PageAllocator& allocator);
// The nodes 0 .. count - 1 a projector's frustum touches (their world
// bounds not wholly outside one of its planes) on layers it does not ignore.
void CollectProjectorNodes(const ProjectorMatrices& matrices, uint32_t ignoreLayers, const RenderNode* nodes,
                           uint32_t count, dynamic_array<uint32_t>& out);
// The nodes a projector node lists (null count 0 for another node).
const uint32_t* GetProjectorNodeIndices(const RenderNode& node, uint32_t& outCount);
const ProjectorMatrices* GetProjectorNodeMatrices(const RenderNode& node);

// Draws a projector node (the draw record's callback).
void DrawProjectorNode(const RenderNode* nodes, int nodeIndex, ShaderPassContext& context);
// Draws, in node order, the projector nodes that follow the nodeCount valid
// nodes whose render queue (the node's layer value) lies in [startQueue,
// queueLimit); returns how many. The deferred loops draw those of the opaque
// queues over their lit picture.
uint32_t DrawProjectorNodesInQueues(const RenderNode* nodes, uint32_t nodeCount, uint32_t projectorNodeCount,
                                    int32_t startQueue, int32_t queueLimit, ShaderPassContext& context);

// The player's start-up: the render-node queues' projector step.
void InstallProjectors();
void UninstallProjectors();
