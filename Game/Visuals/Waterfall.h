// Waterfall: a falling stream drawn as a mesh built at run time, a tube of
// rectangular section swept along a cubic Bezier curve. WaterfallSegment
// samples the curve (points and first derivatives at steps + 1 values of t,
// t grown by 1 / steps each time, so the last t may miss 1 by rounding);
// the component offsets each sample across the curve by half the width (in
// the curve's plane) and along z by half the depth into four long edges, A
// (+w, +d), B (+w, -d), C (-w, -d) and D (-w, +d), and writes four vertices
// per sample (vertex 4j + k: sample j, edge k) with v running from 0 to 1
// along the curve. Every frame the v of every vertex grows by flowSpeed x the
// frame time, and then loses the whole part of vertex 0's v, so a repeating
// texture shows the same picture while v stays small after hours of play.
//
// UvScroller builds a fixed strip of quads on its object's mesh once.
//
// All points are in the object's local space. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Mesh;
}

// The sorting layer of the waterfall's renderer; its order within it.
extern const char* const kWaterfallSortingLayer;  // "Water"
inline constexpr int32_t kWaterfallSortingOrder = 10;

struct WaterfallSegment : ManagedObject
{
    QuarnEngine::Vector3 p0, p1, p2, p3;
    ManagedArrayOf<QuarnEngine::Vector3>* points;
    ManagedArrayOf<QuarnEngine::Vector3>* tangents;
    int32_t steps;

    // new WaterfallSegment(steps, p0, p1, p2, p3): stores them, makes both
    // arrays of steps + 1 entries and samples them. Steps below 0 raise
    // OverflowException (the array size); 0 samples t = 0 once.
    void Construct(int32_t stepCount, QuarnEngine::Vector3 start, QuarnEngine::Vector3 startHandle,
                   QuarnEngine::Vector3 endHandle, QuarnEngine::Vector3 end);
    static WaterfallSegment* New(int32_t stepCount, QuarnEngine::Vector3 start, QuarnEngine::Vector3 startHandle,
                                 QuarnEngine::Vector3 endHandle, QuarnEngine::Vector3 end);
    void Sample();
    // Entry i (an index outside raises IndexOutOfRangeException).
    QuarnEngine::Vector3 GetPoint(int32_t i);
    QuarnEngine::Vector3 GetTangent(int32_t i);
    // B(t) and B'(t).
    QuarnEngine::Vector3 Evaluate(float t);
    QuarnEngine::Vector3 Derivative(float t);
    // The sampled points, in order (what the debug drawing walks).
    ManagedArrayOf<QuarnEngine::Vector3>* EnumeratePoints() { return points; }
};

// A serializable record of scene data; nothing reads it.
struct WaterFallPart : ManagedObject
{
    QuarnEngine::Object* obj;
};

struct Waterfall : QuarnEngine::MonoBehaviour
{
    ManagedArrayOf<QuarnEngine::Vector3>* edgeA;
    ManagedArrayOf<QuarnEngine::Vector3>* edgeB;
    ManagedArrayOf<QuarnEngine::Vector3>* edgeC;
    ManagedArrayOf<QuarnEngine::Vector3>* edgeD;
    WaterfallSegment* segment;
    int32_t steps;
    QuarnEngine::Mesh* mesh;
    ManagedArrayOf<QuarnEngine::Vector3>* vertices;
    ManagedArrayOf<QuarnEngine::Vector2>* uvs;
    ManagedArrayOf<QuarnEngine::Vector3>* normals;
    ManagedArrayOf<int32_t>* triangles;
    QuarnEngine::Vector3 endPoint;
    QuarnEngine::Vector3 endControl;
    QuarnEngine::Vector3 startPoint;
    QuarnEngine::Vector3 startControl;
    float width;
    float depth;
    float flowSpeed;

    // steps 5, end (10, 10, 0) with handle (5, 5, 0), start (0, 0, 0) with
    // handle (0, 5, 0), width 2, depth 1, flow 0.5.
    static void Construct(ManagedObject* self);
    // The mesh of the mesh filter, the segment from the stored points, the
    // whole mesh, and the renderer's sorting layer and order. A missing mesh
    // filter or renderer raises NullReferenceException.
    void Start();
    // The flow of the texture coordinates (nothing until start-up has found
    // the mesh).
    void Update();
    // Adds flowSpeed x seconds to every v of the mesh's texture coordinates,
    // then takes the whole part of vertex 0's v off every v.
    void Flow(float seconds);

    void SetWidth(float value);
    void SetDepth(float value);
    void SetSteps(int32_t value);
    void SetSegment(WaterfallSegment* value);
    void CreateSegment(int32_t stepCount, QuarnEngine::Vector3 start, QuarnEngine::Vector3 startHandle,
                       QuarnEngine::Vector3 endHandle, QuarnEngine::Vector3 end);
    // The segment must have the steps the arrays were built for: another
    // count raises IndexOutOfRangeException before the mesh is touched.
    void ReplaceSegment(WaterfallSegment* value);

    // New arrays for the segment's steps, the edges and the whole mesh.
    void Rebuild();
    void BuildEdges(float w, float d);
    // Vertices, texture coordinates, normals and triangles; then the mesh
    // cleared (its layout kept) and given them in that order.
    void BuildMesh();
    // The edges again, copied into the vertices; only the mesh's vertices set.
    void RefreshVertices();
    // Lines along the sampled points and spheres at the control points
    // (the engine draws no gizmos at run time).
    void OnDrawGizmos();
};

struct UvScroller : QuarnEngine::MonoBehaviour
{
    int32_t vertexCount;

    // vertexCount 6.
    static void Construct(ManagedObject* self);
    // vertexCount vertices (the first six a strip of two unit quads along x)
    // and 3 x vertexCount - 6 indices (the strip's four triangles first, 0
    // after them) on the mesh filter's mesh: vertices, then triangles. A
    // count below 6 raises IndexOutOfRangeException before the mesh is set.
    void Start();
};

QUARN_DECLARE_MANAGED_TYPE(WaterfallSegment);
QUARN_DECLARE_MANAGED_TYPE(WaterFallPart);
QUARN_DECLARE_MANAGED_TYPE(Waterfall);
QUARN_DECLARE_MANAGED_TYPE(UvScroller);

void AddWaterfallClasses(mr::AssemblyBuilder& assembly);
