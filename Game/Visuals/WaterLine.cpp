/*
 * Simulates a water surface as a row of child nodes whose local heights are the wave state, and
 * redraws the mesh between neighbouring nodes from them. Start makes the nodes, then the segments,
 * then lifts the middle node; each Update runs one wave step that reads the node positions,
 * computes heights and velocities, writes the positions back and rebuilds the segment vertices.
 * Splashes touch only a node's position, so the next wave step is what spreads them. The parts
 * array ties it together: entry i holds node i, its motion and the segment to node i + 1.
 */
#include "Game/Visuals/WaterLine.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRenderer.h"

using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const char* const kWaterNodeName = "WaterNode";
const int32_t kWaterSegmentTriangles[12] = {0, 2, 3, 0, 3, 1, 4, 0, 1, 4, 1, 5};

namespace
{
const int32_t kWaterStartSplash = 10;
const int32_t kWaterSegmentVertexCount = 6;

// The element class comes from T without its pointer, so WaterArray<WaterLinePart*> makes an array
// of WaterLinePart references. The cast is unchecked and holds because the class and the cast use
// the same T.
template<class T>
ManagedArrayOf<T>* WaterArray(int32_t length)
{
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<std::remove_pointer_t<T>>(), length));
}

// A null part or a part without its node raises here instead of being dereferenced.
QuarnEngine::Transform* WaterNodeTransform(WaterLinePart* part)
{
    return mr::CheckNull(mr::CheckNull(part)->gameObject)->get_transform();
}
}  // namespace

float WaterLineDefaultDamping()
{
    // Floats just below 1 lie 2^-24 apart, so 17 steps give 1 - 17 * 2^-24, about 0.999999: the
    // velocity loses roughly a millionth per frame.
    float damping = 1.0f;
    for (int i = 0; i < 17; ++i)
        damping = std::nextafter(damping, 0.0f);
    return damping;
}

void WaterLine::Construct(ManagedObject* self)
{
    WaterLine* water = static_cast<WaterLine*>(self);
    water->damping = WaterLineDefaultDamping();
    water->springRate = 25.0f;
    water->nodeCount = 50;
    water->depth = 10.0f;
    water->color = QuarnEngine::Color(0.0f, 0.0f, 1.0f, 1.0f);
}

void WaterLine::Start()
{
    // The count is fixed here. Every later loop uses activeCount, so changing nodeCount on a
    // running line does not send them past the end of parts.
    activeCount = nodeCount;
    mr::CheckNull(material)->set_color(color);
    parts = WaterArray<WaterLinePart*>(activeCount);
    for (int32_t i = 0; i < activeCount; ++i)
        parts->Set(i, mr::New<WaterLinePart>());
    QuarnEngine::Transform* own = get_transform();
    for (int32_t i = 0; i < activeCount; ++i)
    {
        QuarnEngine::GameObject* node = mr::New<QuarnEngine::GameObject>();
        node->Construct(mr::StringFromUtf8(kWaterNodeName));
        node->get_transform()->SetParentProperty(own);
        // Integer division centres the row: 50 nodes run from -25 to 24, 5 nodes from -2 to 2.
        node->get_transform()->set_localPosition(Vector3(static_cast<float>(i - activeCount / 2), 0.0f, 0.0f));
        parts->Get(i)->gameObject = node;
    }
    // Segments need a second loop because each one reads the position of the next node, which must
    // already be placed. The last node gets no segment.
    for (int32_t i = 0; i + 1 < activeCount; ++i)
    {
        WaterLinePart* part = parts->Get(i);
        QuarnEngine::Mesh* segment = quarnapi::NewMesh();
        segment->MarkDynamic();
        part->mesh = segment;
        QuarnEngine::MeshFilter* filter = part->gameObject->AddComponent<QuarnEngine::MeshFilter>();
        QuarnEngine::MeshRenderer* renderer = part->gameObject->AddComponent<QuarnEngine::MeshRenderer>();
        // Vertices come before faces, since BuildSegmentFaces reads them back from the mesh.
        BuildSegmentVertices(i);
        BuildSegmentFaces(i);
        mr::CheckNull(filter)->set_mesh(segment);
        mr::CheckNull(renderer)->set_material(material);
    }
    // Done last, so the meshes and rectangles still describe the flat surface until the first wave
    // step. The line needs at least one node for this index to exist.
    Splash(activeCount / 2, kWaterStartSplash);
}

void WaterLine::Update()
{
    UpdateWaves();
}

// Calls add up within a frame, and a negative amount pushes the node down.
void WaterLine::Splash(int32_t node, int32_t amount)
{
    QuarnEngine::Transform* transform = WaterNodeTransform(mr::CheckNull(parts)->Get(node));
    Vector3 local = transform->get_localPosition();
    local.y += static_cast<float>(amount);
    transform->set_localPosition(local);
}

void WaterLine::SplashAt(int32_t amount, float x, float y)
{
    // The rectangles tested are those of the last vertex build, so a node moved since then does
    // not change which segment is hit.
    for (int32_t i = 0; i + 1 < activeCount; ++i)
    {
        WaterLinePart* part = mr::CheckNull(parts)->Get(i);
        if (x >= part->topLeft.x && x < part->bottomRight.x && y <= part->topLeft.y && y > part->bottomRight.y)
            Splash(i, amount);
    }
}

void WaterLine::UpdateWaves()
{
    // Start-up did not get as far as the nodes (no material): no waves.
    if (parts == nullptr || parts->length < activeCount)
        return;
    // The length check above covers the direct indexing below, which stays under activeCount.
    WaterLinePart* const* nodes = parts->Data();
    // The heights first, from the positions as they stand (nothing moves
    // in this pass).
    for (int32_t n = 1; n + 1 < activeCount; ++n)
    {
        const float before = WaterNodeTransform(nodes[n - 1])->get_localPosition().y;
        const float at = WaterNodeTransform(nodes[n])->get_localPosition().y;
        const float after = WaterNodeTransform(nodes[n + 1])->get_localPosition().y;
        nodes[n]->height = (before + at + after) / 3.0f;
    }
    // Capped so that a long frame applies at most the whole velocity. With springRate 25, a frame
    // of 0.02 s gives 0.5 and anything from 0.04 s gives 1.
    const float rate = std::min(springRate * QuarnEngine::Time::get_deltaTime(), 1.0f);
    for (int32_t n = 0; n < activeCount; ++n)
    {
        WaterLinePart* part = nodes[n];
        QuarnEngine::Transform* transform = WaterNodeTransform(part);
        Vector3 local = transform->get_localPosition();
        // The pull is the new height minus the node's old y, so local.y must be read before it is
        // overwritten. For a node at 10 with a mean of 3.33, the velocity becomes about -6.67 and,
        // at rate 0.5, the height about 0; its neighbours go to about 5.
        part->velocity = damping * (part->velocity + (part->height - local.y));
        part->height = part->height + rate * part->velocity;
        local.y = part->height;
        transform->set_localPosition(local);
    }
    // Runs after all nodes have moved, because a segment spans two of them. The last entry has no
    // mesh and is skipped inside the call.
    for (int32_t i = 0; i < activeCount; ++i)
        BuildSegmentVertices(i);
}

void WaterLine::BuildSegmentVertices(int32_t i)
{
    WaterLinePart* part = mr::CheckNull(parts)->Get(i);
    if (!tweensupport::IsAlive(part->mesh))
        return;
    QuarnEngine::Transform* t0 = WaterNodeTransform(part);
    // The last entry has no next node; using its own transform keeps the index in range and gives
    // a zero-width span.
    QuarnEngine::Transform* t1 = i + 1 < parts->length ? WaterNodeTransform(parts->Get(i + 1)) : t0;
    const Vector3 d = t1->get_localPosition() - t0->get_localPosition();
    // One scratch array serves all segments. Each call overwrites all six entries, so nothing
    // carries over from the previous segment.
    if (segmentVertices == nullptr)
        segmentVertices = WaterArray<Vector3>(kWaterSegmentVertexCount);
    Vector3* v = segmentVertices->Data();
    // Corners are relative to the segment's own node, which carries the mesh. For a next node one
    // unit right and 10 higher with depth 10, v[1] is (1, 10, 0) and v[5] is (1, 0, 0).
    v[0] = Vector3(0.0f, 0.0f, 0.0f);
    v[1] = Vector3(d.x, d.y, 0.0f);
    v[2] = Vector3(0.0f, 0.0f, 1.0f);
    v[3] = Vector3(d.x, d.y, 1.0f);
    v[4] = Vector3(0.0f, -depth, 0.0f);
    v[5] = Vector3(d.x, d.y - depth, 0.0f);
    part->mesh->set_vertices(segmentVertices);
    const Vector3 world = t0->get_position();
    part->topLeft = Vector2(v[0].x + world.x, v[0].y + world.y);
    part->bottomRight = Vector2(v[5].x + world.x, v[5].y + world.y);
}

void WaterLine::BuildSegmentFaces(int32_t i)
{
    WaterLinePart* part = mr::CheckNull(parts)->Get(i);
    if (!tweensupport::IsAlive(part->mesh))
        return;
    ManagedArrayOf<Vector3>* corners = part->mesh->get_vertices();
    ManagedArrayOf<Vector2>* uv = WaterArray<Vector2>(corners->length);
    // Height plays no part, so the front's foot repeats the coordinates of its top edge: v[0] and
    // v[4] both map to (0, 0). Only Start calls this, so the waves leave coordinates, triangles
    // and normals as built.
    for (int32_t k = 0; k < corners->length; ++k)
        (*uv)[k] = Vector2((*corners)[k].x, (*corners)[k].z);
    ManagedArrayOf<int32_t>* indices = WaterArray<int32_t>(12);
    for (int32_t k = 0; k < 12; ++k)
        (*indices)[k] = kWaterSegmentTriangles[k];
    part->mesh->set_uv(uv);
    part->mesh->set_triangles(indices);
    part->mesh->RecalculateNormals();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(WaterLinePart)
{
    using namespace gamecore;
    typedef WaterLinePart P;
    builder.Name("", "WaterLinePart").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("height", &P::height, kFieldAttrPublic).Field("velocity", &P::velocity, kFieldAttrPublic);
    builder.Field("gameObject", &P::gameObject, kFieldAttrPublic).Field("mesh", &P::mesh, kFieldAttrPublic);
    builder.Field("topLeft", &P::topLeft, kFieldAttrPublic).Field("bottomRight", &P::bottomRight, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(WaterLine)
{
    using namespace gamecore;
    typedef WaterLine W;
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "WaterLine").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&W::Construct);
    builder.Field("damping", &W::damping, kSerialized).Field("springRate", &W::springRate, kSerialized);
    builder.Field("nodeCount", &W::nodeCount, kSerialized).Field("depth", &W::depth, kSerialized);
    builder.Field("material", &W::material, kSerialized).Field("color", &W::color, kSerialized);
    // These are run-time state filled in by the methods, registered without the public attribute
    // that the settings above carry.
    builder.Field("parts", &W::parts).Field("activeCount", &W::activeCount);
    builder.Field("segmentVertices", &W::segmentVertices);
    builder.Method("Start", &W::Start, kGamePrivate).Method("Update", &W::Update, kGamePrivate);
    builder.Method("Splash", &W::Splash, kGamePublic).Method("SplashAt", &W::SplashAt, kGamePublic);
    builder.Method("UpdateWaves", &W::UpdateWaves, kGamePrivate);
    builder.Method("BuildSegmentVertices", &W::BuildSegmentVertices, kGamePrivate);
    builder.Method("BuildSegmentFaces", &W::BuildSegmentFaces, kGamePrivate);
}

void AddWaterLineClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<WaterLinePart>();
    assembly.Add<WaterLine>();
}
