// WaterLine: a body of water whose surface moves in waves. At start it makes
// a row of surface nodes (child objects one unit apart, local x from
// -count / 2 in integers) and, from each node to the next, a six-vertex
// dynamic mesh: a surface slab one unit deep in z and a front face reaching
// `depth` below the surface, both quads wound to face the camera (the front
// toward -z, the slab up). The middle node starts 10 units high. Every frame
// the inner nodes' heights become the mean of their own and their
// neighbours' current heights, every node's velocity follows its height
// with the damping, and the segment meshes follow the nodes, so a
// disturbance spreads along the surface; the end nodes are never averaged
// and act as soft ends.
//
// A splash at a world point goes to the segment whose rectangle holds it:
// from its top-left corner (the node) to its bottom-right one (the next node
// lowered by the depth), left and top edges inside, right and bottom edges
// outside, so a shared edge belongs to the right-hand segment.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Mesh;
struct Material;
}

// The name of every node object.
extern const char* const kWaterNodeName;  // "WaterNode"
// The 12 indices of a segment: the slab (0, 2, 3), (0, 3, 1) facing up and
// the front (4, 0, 1), (4, 1, 5) facing -z, both clockwise as their viewer
// sees them.
extern const int32_t kWaterSegmentTriangles[12];
// The damping's default: the 32-bit float 17 steps below 1.
float WaterLineDefaultDamping();

struct WaterLinePart : ManagedObject
{
    float height;
    float velocity;
    QuarnEngine::GameObject* gameObject;
    QuarnEngine::Mesh* mesh;  // to the next node; none for the last
    QuarnEngine::Vector2 topLeft;
    QuarnEngine::Vector2 bottomRight;
};

struct WaterLine : QuarnEngine::MonoBehaviour
{
    float damping;
    float springRate;
    int32_t nodeCount;
    float depth;
    QuarnEngine::Material* material;
    QuarnEngine::Color color;
    ManagedArrayOf<WaterLinePart*>* parts;
    int32_t activeCount;
    // The six vertices of the segment being written, kept between frames.
    ManagedArrayOf<QuarnEngine::Vector3>* segmentVertices;

    // damping WaterLineDefaultDamping(), rate 25, 50 nodes, depth 10, blue.
    static void Construct(ManagedObject* self);
    // The nodes and segments, then the middle node's splash of 10. A
    // missing material raises NullReferenceException before anything is
    // made.
    void Start();
    void Update();

    // Adds the amount to the node's local y; the height state is left for
    // the next frame to turn into motion. An index outside the nodes raises
    // IndexOutOfRangeException.
    void Splash(int32_t node, int32_t amount);
    // Splashes every segment whose rectangle holds the world point.
    void SplashAt(int32_t amount, float x, float y);
    // One frame of the waves; nothing before the nodes exist.
    void UpdateWaves();
    // Segment i's six vertices from its node and the next, and its
    // rectangle; nothing for an entry without a live mesh.
    void BuildSegmentVertices(int32_t i);
    // Texture coordinates (each vertex's x and z) and the triangles, then
    // the normals recalculated; nothing without a live mesh.
    void BuildSegmentFaces(int32_t i);
};

QUARN_DECLARE_MANAGED_TYPE(WaterLinePart);
QUARN_DECLARE_MANAGED_TYPE(WaterLine);

void AddWaterLineClasses(mr::AssemblyBuilder& assembly);
