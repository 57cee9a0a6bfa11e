/*
 * Builds a closed, box-shaped ribbon along a cubic Bezier curve and makes its texture flow. A
 * WaterfallSegment samples the curve into points and tangents; Waterfall pushes each sample out to
 * four corner edges, interleaves them as four vertices per sample and joins consecutive rings with
 * triangles. Changes of the sample count go through Rebuild, which remakes every array and the
 * mesh, while changes of shape alone go through RefreshVertices, which rewrites positions only.
 * Both need the mesh that Start fetches. UvScroller is independent and builds a small flat strip
 * once.
 */
#include "Game/Visuals/Waterfall.h"

#include <cmath>
#include <type_traits>

#include "Game/Core/GameCorePrivate.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedGraphics.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRenderer.h"

using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const char* const kWaterfallSortingLayer = "Water";

namespace
{
const int32_t kWaterfallDefaultSteps = 5;
const float kWaterfallGizmoRadius = 0.1f;

// The element class and the cast come from the same T, which is what makes the unchecked cast
// hold.
template<class T>
ManagedArrayOf<T>* FallArray(int32_t length)
{
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<std::remove_pointer_t<T>>(), length));
}

// The point offset across the curve by a (in the xy plane, to the right of
// the direction) and along z by b.
Vector3 FallOffsetPoint(Vector3 p, Vector3 tangent, float a, float b)
{
    // The tangent is normalized so that the offset does not depend on the curve's speed. A tangent
    // of (0, 5, 0) with a = 1 moves the point by (1, 0), to the right of upward travel; a negative
    // a moves it left.
    const Vector3 n = Vector3::Normalize(tangent);
    return Vector3(p.x + n.y * a, p.y - n.x * a, p.z + b);
}

// The edge's length drives the loop, so the segment must hold at least as many points and
// tangents.
void FillOffsetEdge(ManagedArrayOf<Vector3>* edge, WaterfallSegment* segment, float a, float b)
{
    for (int32_t i = 0; i < edge->length; ++i)
        edge->Data()[i] = FallOffsetPoint(segment->points->Get(i), segment->tangents->Get(i), a, b);
}

// Sample j owns vertices 4j to 4j + 3 in the order A, B, C, D; sample 2 fills 8 to 11. The
// triangle indices in BuildMesh depend on this layout, and vertices must be four times as long as
// an edge.
void CopyEdgesIntoVertices(Waterfall* fall)
{
    for (int32_t j = 0; j < fall->edgeA->length; ++j)
    {
        (*fall->vertices)[4 * j] = fall->edgeA->Get(j);
        (*fall->vertices)[4 * j + 1] = fall->edgeB->Get(j);
        (*fall->vertices)[4 * j + 2] = fall->edgeC->Get(j);
        (*fall->vertices)[4 * j + 3] = fall->edgeD->Get(j);
    }
}

// Six indices of two triangles at *at.
void FallPutPair(ManagedArrayOf<int32_t>* triangles, int32_t& at, const int32_t (&indices)[6])
{
    // The cursor is the caller's, so successive calls append; the array must have been sized for
    // all of them.
    for (int32_t index : indices)
        (*triangles)[at++] = index;
}
}  // namespace

// --- WaterfallSegment ---

void WaterfallSegment::Construct(int32_t stepCount, Vector3 start, Vector3 startHandle, Vector3 endHandle, Vector3 end)
{
    steps = stepCount;
    p0 = start;
    p1 = startHandle;
    p2 = endHandle;
    p3 = end;
    // One more entry than steps, because both ends of the curve are sampled.
    points = FallArray<Vector3>(stepCount + 1);
    tangents = FallArray<Vector3>(stepCount + 1);
    Sample();
}

WaterfallSegment* WaterfallSegment::New(int32_t stepCount, Vector3 start, Vector3 startHandle, Vector3 endHandle,
                                        Vector3 end)
{
    WaterfallSegment* segment = mr::New<WaterfallSegment>();
    segment->Construct(stepCount, start, startHandle, endHandle, end);
    return segment;
}

// Points and tangents share an index, so entry i of both belongs to the same t. With 5 steps, t
// takes the values 0, 0.2, 0.4 and so on up to 1; it is summed step by step, so the last value is
// 1 only within float rounding.
void WaterfallSegment::Sample()
{
    const float step = 1.0f / static_cast<float>(steps);
    float t = 0.0f;
    for (int32_t i = 0; i <= steps; ++i)
    {
        points->Set(i, Evaluate(t));
        tangents->Set(i, Derivative(t));
        t += step;
    }
}

Vector3 WaterfallSegment::GetPoint(int32_t i) { return mr::CheckNull(points)->Get(i); }

Vector3 WaterfallSegment::GetTangent(int32_t i) { return mr::CheckNull(tangents)->Get(i); }

// The weights are the expanded Bernstein polynomials and sum to 1. At t = 0.5 they are 0.125,
// 0.375, 0.375 and 0.125, which puts the default waterfall curve at (3.125, 5, 0).
Vector3 WaterfallSegment::Evaluate(float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float c0 = 1.0f - 3.0f * t + 3.0f * t2 - t3;
    const float c1 = 3.0f * t - 6.0f * t2 + 3.0f * t3;
    const float c2 = 3.0f * t2 - 3.0f * t3;
    return c0 * p0 + c1 * p1 + c2 * p2 + t3 * p3;
}

// The weights are the derivatives of those in Evaluate and sum to 0. At t = 0 the result is 3 *
// (p1 - p0), (0, 15, 0) for the default curve. It is not of unit length, and a start handle lying
// on the start point makes it zero there.
Vector3 WaterfallSegment::Derivative(float t)
{
    const float t2 = t * t;
    const float c0 = 6.0f * t - 3.0f - 3.0f * t2;
    const float c1 = 3.0f - 12.0f * t + 9.0f * t2;
    const float c2 = 6.0f * t - 9.0f * t2;
    const float c3 = 3.0f * t2;
    return c0 * p0 + c1 * p1 + c2 * p2 + c3 * p3;
}

// --- Waterfall ---

void Waterfall::Construct(ManagedObject* self)
{
    Waterfall* fall = static_cast<Waterfall*>(self);
    fall->steps = kWaterfallDefaultSteps;
    // With these handles the curve leaves the origin straight up and reaches (10, 10) along the
    // diagonal.
    fall->endPoint = Vector3(10.0f, 10.0f, 0.0f);
    fall->endControl = Vector3(5.0f, 5.0f, 0.0f);
    fall->startPoint = Vector3(0.0f, 0.0f, 0.0f);
    fall->startControl = Vector3(0.0f, 5.0f, 0.0f);
    fall->width = 2.0f;
    fall->depth = 1.0f;
    fall->flowSpeed = 0.5f;
}

void Waterfall::Start()
{
    // Must come before Rebuild, which writes into this mesh. If there is no filter the call raises
    // with mesh still null, and Update then stays idle.
    mesh = mr::CheckNull(GetComponent<QuarnEngine::MeshFilter>())->get_mesh();
    segment = WaterfallSegment::New(steps, startPoint, startControl, endControl, endPoint);
    Rebuild();
    // Looked up after the mesh is built, so a missing renderer raises but leaves a complete mesh
    // that Update keeps moving.
    QuarnEngine::Renderer* renderer = mr::CheckNull(GetComponent<QuarnEngine::Renderer>());
    renderer->set_sortingLayerName(mr::StringFromUtf8(kWaterfallSortingLayer));
    renderer->set_sortingOrder(kWaterfallSortingOrder);
}

void Waterfall::Update()
{
    // Nothing flows when start-up found no mesh (its exception was the report).
    if (mesh != nullptr)
        Flow(QuarnEngine::Time::get_deltaTime());
}

// Works on the mesh's own coordinates, not on the uvs field, which keeps the values of the last
// build. The flow offset therefore survives RefreshVertices but starts again at 0 after a Rebuild.
void Waterfall::Flow(float seconds)
{
    ManagedArrayOf<Vector2>* flowing = mr::CheckNull(mesh)->get_uv();
    // Also guards the read of uv[0] below.
    if (flowing == nullptr || flowing->length == 0)
        return;
    const float shift = flowSpeed * seconds;
    Vector2* uv = flowing->Data();
    for (int32_t i = 0; i < flowing->length; ++i)
        uv[i].y += shift;
    // The same picture on a repeating texture, with v kept near [0, 1]:
    // unbounded values lose their fraction's precision and the flow judders.
    const float whole = std::floor(uv[0].y);
    // The same whole number is taken from every vertex, so the differences along the curve stay
    // intact: a first v of 1.01 and a last of 2.01 become 0.01 and 1.01. Backward flow works too,
    // as the floor of -0.1 is -1 and the result is 0.9.
    if (whole != 0.0f)
    {
        for (int32_t i = 0; i < flowing->length; ++i)
            uv[i].y -= whole;
    }
    mesh->set_uv(flowing);
}

// Needs a built waterfall: before Start the value is stored, but the refresh then raises for the
// missing segment.
void Waterfall::SetWidth(float value)
{
    width = value;
    RefreshVertices();
}

void Waterfall::SetDepth(float value)
{
    depth = value;
    RefreshVertices();
}

// Resamples the curve from the four stored points, so a segment set through SetSegment,
// CreateSegment or ReplaceSegment is dropped.
void Waterfall::SetSteps(int32_t value)
{
    steps = value;
    segment = WaterfallSegment::New(steps, startPoint, startControl, endControl, endPoint);
    Rebuild();
}

void Waterfall::SetSegment(WaterfallSegment* value)
{
    // The null check precedes the assignment, so a failed call keeps the current segment.
    segment = mr::CheckNull(value);
    Rebuild();
}

// The stored end points and controls are left alone; a later SetSteps goes back to them.
void Waterfall::CreateSegment(int32_t stepCount, Vector3 start, Vector3 startHandle, Vector3 endHandle, Vector3 end)
{
    segment = WaterfallSegment::New(stepCount, start, startHandle, endHandle, end);
    Rebuild();
}

// Swaps in a curve with the same sample count without touching triangles, normals or the flowing
// coordinates. With 5 steps the edges hold 6 entries, so the new segment must have 6 points and 6
// tangents. All checks run before the assignment, so a rejected segment leaves the old one in
// place; a waterfall not yet built raises the same exception.
void Waterfall::ReplaceSegment(WaterfallSegment* value)
{
    mr::CheckNull(value);
    if (edgeA == nullptr || value->points == nullptr || value->tangents == nullptr ||
        value->points->length != edgeA->length || value->tangents->length != edgeA->length)
        mr::RaiseIndexOutOfRange();
    segment = value;
    RefreshVertices();
}

void Waterfall::Rebuild()
{
    // The arrays follow the segment's own steps, so a segment of other steps
    // than the stored ones still builds a whole mesh.
    steps = mr::CheckNull(segment)->steps;
    edgeA = FallArray<Vector3>(steps + 1);
    edgeB = FallArray<Vector3>(steps + 1);
    edgeC = FallArray<Vector3>(steps + 1);
    edgeD = FallArray<Vector3>(steps + 1);
    // Four vertices for each of the steps + 1 rings: 24 for 5 steps.
    vertices = FallArray<Vector3>(4 * steps + 4);
    uvs = FallArray<Vector2>(4 * steps + 4);
    normals = FallArray<Vector3>(4 * steps + 4);
    // Each step has four sides of two triangles, 24 indices, and the two end caps add 12: 132
    // indices for 5 steps. BuildMesh fills the array exactly.
    triangles = FallArray<int32_t>(24 * steps + 12);
    BuildEdges(width, depth);
    BuildMesh();
}

// Halving keeps the curve in the middle of the box. With width 2 and depth 1, A lies at (+1, +0.5)
// across the curve and in z, B at (+1, -0.5), C at (-1, -0.5) and D at (-1, +0.5), so A, B, C, D
// go once round the cross-section.
void Waterfall::BuildEdges(float w, float d)
{
    WaterfallSegment* curve = mr::CheckNull(segment);
    FillOffsetEdge(mr::CheckNull(edgeA), curve, w / 2.0f, d / 2.0f);
    FillOffsetEdge(mr::CheckNull(edgeB), curve, w / 2.0f, -d / 2.0f);
    FillOffsetEdge(mr::CheckNull(edgeC), curve, -w / 2.0f, -d / 2.0f);
    FillOffsetEdge(mr::CheckNull(edgeD), curve, -w / 2.0f, d / 2.0f);
}

void Waterfall::BuildMesh()
{
    CopyEdgesIntoVertices(this);
    const float step = 1.0f / static_cast<float>(steps);
    for (int32_t j = 0; j <= steps; ++j)
    {
        // The u values alternate 0, 1, 0, 1 round the ring, so each side spans the full texture
        // width although neighbouring sides share vertices. Along the curve v rises from 0 to 1,
        // in steps of 0.2 for 5 steps. The normals point along z only, A and D to +z, B and C to
        // -z.
        const float v = step * static_cast<float>(j);
        (*uvs)[4 * j] = Vector2(0.0f, v);
        (*uvs)[4 * j + 1] = Vector2(1.0f, v);
        (*uvs)[4 * j + 2] = Vector2(0.0f, v);
        (*uvs)[4 * j + 3] = Vector2(1.0f, v);
        (*normals)[4 * j] = Vector3(0.0f, 0.0f, 1.0f);
        (*normals)[4 * j + 1] = Vector3(0.0f, 0.0f, -1.0f);
        (*normals)[4 * j + 2] = Vector3(0.0f, 0.0f, -1.0f);
        (*normals)[4 * j + 3] = Vector3(0.0f, 0.0f, 1.0f);
    }
    int32_t at = 0;
    for (int32_t l = 0; l < steps; ++l)
    {
        // b is the first vertex of this ring and b + 4 that of the next. For l = 1 the first
        // triangle is 6, 9, 5: C and B of ring 1 joined to B of ring 2.
        const int32_t b = 4 * l;
        FallPutPair(triangles, at, {b + 2, b + 5, b + 1, b + 5, b + 2, b + 6});  // B-C side
        FallPutPair(triangles, at, {b, b + 4, b + 3, b + 3, b + 4, b + 7});      // A-D side
        FallPutPair(triangles, at, {b + 2, b + 3, b + 7, b + 2, b + 7, b + 6});  // C-D side
        FallPutPair(triangles, at, {b, b + 1, b + 5, b, b + 5, b + 4});          // A-B side
    }
    // The caps close the first ring and the last, which starts at vertex 20 for 5 steps. Their
    // windings are opposite because they face opposite ways along the curve.
    const int32_t e = 4 * steps;
    FallPutPair(triangles, at, {0, 2, 1, 0, 3, 2});
    FallPutPair(triangles, at, {e, e + 1, e + 2, e, e + 2, e + 3});

    QuarnEngine::Mesh* target = mr::CheckNull(mesh);
    // Old contents go first, since a rebuild may shrink the vertex count below what the old
    // triangles refer to. The new vertices are then set before the triangles that index them.
    target->Clear(Bool::From(true));
    target->set_vertices(vertices);
    target->set_uv(uvs);
    target->set_triangles(triangles);
    target->set_normals(normals);
}

// Valid only while the segment's sample count matches the existing arrays, which Rebuild and
// ReplaceSegment ensure.
void Waterfall::RefreshVertices()
{
    BuildEdges(width, depth);
    CopyEdgesIntoVertices(this);
    mr::CheckNull(mesh)->set_vertices(vertices);
}

void Waterfall::OnDrawGizmos()
{
    // Nothing is drawn until a segment has been created, which Start normally does.
    if (segment == nullptr || segment->points == nullptr)
        return;
    QuarnEngine::Transform* transform = get_transform();
    ManagedArrayOf<Vector3>* sampled = segment->EnumeratePoints();
    // Starts at 1 to pair each sample with the one before it: 6 samples give 5 lines. The curve is
    // in local space, so every point is transformed before drawing.
    for (int32_t i = 1; i < sampled->length; ++i)
        QuarnEngine::Gizmos::DrawLine(transform->TransformPoint(sampled->Get(i - 1)),
                                      transform->TransformPoint(sampled->Get(i)));
    for (const Vector3& control : {segment->p0, segment->p1, segment->p2, segment->p3})
        QuarnEngine::Gizmos::DrawSphere(transform->TransformPoint(control), kWaterfallGizmoRadius);
}

// --- UvScroller ---

void UvScroller::Construct(ManagedObject* self)
{
    static_cast<UvScroller*>(self)->vertexCount = 6;
}

// Lays out three columns of two vertices, x from 0 to 2 and y from 0 to 1. A count below 6 cannot
// hold the corners and raises before the mesh is changed.
void UvScroller::Start()
{
    QuarnEngine::Mesh* strip = mr::CheckNull(GetComponent<QuarnEngine::MeshFilter>())->get_mesh();
    if (vertexCount < 6)
        mr::RaiseIndexOutOfRange();
    ManagedArrayOf<Vector3>* corners = FallArray<Vector3>(vertexCount);
    const Vector3 strip6[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    for (int32_t i = 0; i < 6; ++i)
        (*corners)[i] = strip6[i];
    // A strip of n vertices has n - 2 triangles, hence 3n - 6 indices, 12 for the default 6. The
    // loop below writes the first 12 whatever the count.
    ManagedArrayOf<int32_t>* indices = FallArray<int32_t>(3 * vertexCount - 6);
    // Even triangles i, i + 1, i + 2; odd ones i + 2, i + 1, i: one winding.
    for (int32_t i = 0; i < 4; ++i)
    {
        // Swapping the ends of odd triangles keeps them facing the same way as the even ones: 0 1
        // 2, then 3 2 1, 2 3 4 and 5 4 3.
        const bool even = i % 2 == 0;
        (*indices)[3 * i] = even ? i : i + 2;
        (*indices)[3 * i + 1] = i + 1;
        (*indices)[3 * i + 2] = even ? i + 2 : i;
    }
    strip->set_vertices(corners);
    strip->set_triangles(indices);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(WaterfallSegment)
{
    using namespace gamecore;
    typedef WaterfallSegment S;
    builder.Name("", "WaterfallSegment").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("p0", &S::p0).Field("p1", &S::p1).Field("p2", &S::p2).Field("p3", &S::p3);
    builder.Field("points", &S::points).Field("tangents", &S::tangents).Field("steps", &S::steps);
    // This constructor takes arguments and is registered as a method, unlike the components'
    // static Construct, which goes through builder.Constructor.
    builder.Method(".ctor", &S::Construct, kGameConstructor);
    builder.Method("Sample", &S::Sample, kGamePrivate);
    builder.Method("GetPoint", &S::GetPoint, kGamePublic).Method("GetTangent", &S::GetTangent, kGamePublic);
    builder.Method("Evaluate", &S::Evaluate, kGamePublic).Method("Derivative", &S::Derivative, kGamePublic);
    builder.Method("EnumeratePoints", &S::EnumeratePoints, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(WaterFallPart)
{
    using namespace gamecore;
    builder.Name("", "WaterFallPart").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("obj", &WaterFallPart::obj, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(Waterfall)
{
    using namespace gamecore;
    typedef Waterfall W;
    // Marks the adjustable settings; the segment, the mesh and the built arrays are registered
    // without it, since Start and Rebuild produce them.
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "Waterfall").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&W::Construct);
    builder.Field("edgeA", &W::edgeA).Field("edgeB", &W::edgeB).Field("edgeC", &W::edgeC).Field("edgeD", &W::edgeD);
    builder.Field("segment", &W::segment).Field("steps", &W::steps, kSerialized).Field("mesh", &W::mesh);
    builder.Field("vertices", &W::vertices).Field("uvs", &W::uvs).Field("normals", &W::normals);
    builder.Field("triangles", &W::triangles);
    builder.Field("endPoint", &W::endPoint, kSerialized).Field("endControl", &W::endControl, kSerialized);
    builder.Field("startPoint", &W::startPoint, kSerialized).Field("startControl", &W::startControl, kSerialized);
    builder.Field("width", &W::width, kSerialized).Field("depth", &W::depth, kSerialized);
    builder.Field("flowSpeed", &W::flowSpeed, kSerialized);
    builder.Method("Start", &W::Start, kGamePrivate).Method("Update", &W::Update, kGamePrivate);
    builder.Method("OnDrawGizmos", &W::OnDrawGizmos, kGamePrivate);
    builder.Method("Flow", &W::Flow, kGamePublic);
    builder.Method("SetWidth", &W::SetWidth, kGamePublic).Method("SetDepth", &W::SetDepth, kGamePublic);
    builder.Method("SetSteps", &W::SetSteps, kGamePublic).Method("SetSegment", &W::SetSegment, kGamePublic);
    builder.Method("CreateSegment", &W::CreateSegment, kGamePublic);
    builder.Method("ReplaceSegment", &W::ReplaceSegment, kGamePublic);
    builder.Method("Rebuild", &W::Rebuild, kGamePrivate).Method("BuildEdges", &W::BuildEdges, kGamePrivate);
    builder.Method("BuildMesh", &W::BuildMesh, kGamePrivate);
    builder.Method("RefreshVertices", &W::RefreshVertices, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(UvScroller)
{
    using namespace gamecore;
    builder.Name("", "UvScroller").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&UvScroller::Construct);
    builder.Field("vertexCount", &UvScroller::vertexCount, kFieldAttrPublic);
    builder.Method("Start", &UvScroller::Start, kGamePrivate);
}

void AddWaterfallClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<WaterfallSegment>();
    assembly.Add<WaterFallPart>();
    assembly.Add<Waterfall>();
    assembly.Add<UvScroller>();
}
