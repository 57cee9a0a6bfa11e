// Meshes and mesh filters from a script's side: meshes made with new Mesh(),
// filled from arrays and lists, read back channel by channel; meshes scripts
// may not read; the natives called by name with counts their arrays cannot
// back; a mesh filter's own copy.
#include "Runtime/ScriptingAPI/MeshBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMesh.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

namespace
{
// The cast holds because the array is created with the class of the same T.
template<class T>
ManagedArrayOf<T>* NewArray(int32_t length)
{
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<T>(), length));
}

// Copies the values into a new managed array of exactly that length, so tests can write array
// contents as literals.
template<class T>
ManagedArrayOf<T>* ArrayOf(const std::vector<T>& values)
{
    ManagedArrayOf<T>* array = NewArray<T>(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = values[i];
    return array;
}

// A quad: four corners, two triangles.
std::vector<qe::Vector3> QuadCorners()
{
    return {qe::Vector3(0, 0, 0), qe::Vector3(1, 0, 0), qe::Vector3(0, 1, 0), qe::Vector3(1, 1, 0)};
}

// Fixture whose tests drive meshes through the managed wrapper and check or change the native mesh
// behind it.
class ScriptingAPI_MeshBindings : public apitest::GraphicsAPITest
{
protected:
    // Follows the wrapper's cached pointer without a check, so it is only for wrappers that are
    // bound to a live mesh.
    static Mesh& Native(qe::Mesh* mesh) { return *static_cast<Mesh*>(mesh->m_CachedPtr); }

    // Gives a named mesh with four vertices and one submesh of six indices. Tests rely on these
    // numbers: corner 1 is (1, 0, 0), corner 3 is (1, 1, 0) and the last index is 3. The name
    // matters too, since log messages quote it.
    qe::Mesh* NewQuad(const char* name)
    {
        qe::Mesh* mesh = quarnapi::NewMesh();
        Native(mesh).SetName(name);
        mesh->set_vertices(ArrayOf(QuadCorners()));
        mesh->set_triangles(ArrayOf<int32_t>({0, 2, 1, 1, 2, 3}));
        return mesh;
    }
};
}  // namespace

TEST_F(ScriptingAPI_MeshBindings, ChannelsRoundTripAndAMissingChannelReadsEmpty)
{
    qe::Mesh* mesh = NewQuad("Quad");
    EXPECT_TRUE(mesh->get_canAccess().IsTrue());
    ManagedArrayOf<qe::Vector3>* vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->length, 4);
    EXPECT_EQ((*vertices)[3], qe::Vector3(1, 1, 0));
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    ManagedArrayOf<int32_t>* indices = mesh->GetIndices(0);
    ASSERT_EQ(indices->length, 6);
    // The sixth index is the last corner of the second triangle, so a copy cut short would show
    // here.
    EXPECT_EQ((*indices)[5], 3);

    // Channels the mesh lacks read empty, never null.
    for (ManagedArray* empty : {static_cast<ManagedArray*>(mesh->get_uv()), static_cast<ManagedArray*>(mesh->get_uv2()),
                                static_cast<ManagedArray*>(mesh->get_normals()),
                                static_cast<ManagedArray*>(mesh->get_tangents())})
    {
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->length, 0);
    }

    // Four equal values, one per vertex, because the mesh takes normals only in the same number as
    // its vertices.
    mesh->set_normals(ArrayOf(std::vector<qe::Vector3>(4, qe::Vector3(0, 0, -1))));
    mesh->set_tangents(ArrayOf(std::vector<qe::Vector4>(4, qe::Vector4(1, 0, 0, -1))));
    mesh->set_uv(ArrayOf(std::vector<qe::Vector2>{qe::Vector2(0, 0), qe::Vector2(1, 0), qe::Vector2(0, 1), qe::Vector2(1, 1)}));
    EXPECT_EQ((*mesh->get_normals())[2], qe::Vector3(0, 0, -1));
    EXPECT_EQ((*mesh->get_tangents())[1], qe::Vector4(1, 0, 0, -1));
    EXPECT_EQ((*mesh->get_uv())[3], qe::Vector2(1, 1));
    // Writing the first coordinate set must not make the second one appear.
    EXPECT_EQ(mesh->get_uv2()->length, 0);

    // Wrong sizes are the mesh's to refuse.
    LogCapture log;
    // Three normals for four vertices: the array itself is valid, so the binding lets it through
    // and the mesh refuses it with one message.
    mesh->set_normals(ArrayOf(std::vector<qe::Vector3>(3, qe::Vector3(0, 0, 1))));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
    // The refused write leaves the earlier normals, which point to -1 in z where the new ones
    // point to +1.
    EXPECT_EQ((*mesh->get_normals())[0], qe::Vector3(0, 0, -1));
}

TEST_F(ScriptingAPI_MeshBindings, ColorsAndColors32ShareTheColourChannel)
{
    qe::Mesh* mesh = NewQuad("Colours");
    // Distinct component values would expose a swapped order: green must come back as 20, not 10
    // or 30.
    mesh->set_colors32(ArrayOf(std::vector<qe::Color32>(4, qe::Color32(10, 20, 30, 255))));
    ManagedArrayOf<qe::Color32>* bytes = mesh->get_colors32();
    ASSERT_EQ(bytes->length, 4);
    EXPECT_EQ((*bytes)[2].g, 20);
    EXPECT_EQ(mesh->get_colors()->length, 4) << "the same channel as floats";

    mesh->set_colors(ArrayOf(std::vector<qe::Color>(4, qe::Color(1.0f, 0.0f, 0.0f, 1.0f))));
    EXPECT_EQ((*mesh->get_colors())[1], qe::Color(1.0f, 0.0f, 0.0f, 1.0f));
    // Floats written, bytes read: 1.0 becomes 255 and 0.0 becomes 0, so the conversion works in
    // this direction too.
    EXPECT_EQ((*mesh->get_colors32())[1].r, 255);
    EXPECT_EQ((*mesh->get_colors32())[1].b, 0);
}

TEST_F(ScriptingAPI_MeshBindings, TextureCoordinatesTakeTwoThreeOrFourFloats)
{
    qe::Mesh* mesh = NewQuad("Uvw");
    struct Case
    {
        int32_t dimension;
        int32_t channel;
        bool stored;
    };
    // Each supported dimension gets a channel of its own, so one case cannot satisfy another's
    // check. Both unsupported dimensions use channel 6, which therefore must stay absent
    // throughout.
    for (const Case c : {Case{2, 3, true}, Case{3, 4, true}, Case{4, 5, true}, Case{5, 6, false}, Case{1, 6, false}})
    {
        SCOPED_TRACE(c.dimension);
        // Floats 0, 1, 2, ... read dimension by dimension.
        ManagedArrayOf<qe::Vector4>* values = NewArray<qe::Vector4>(5);
        // Five 4-float vectors seen as one run of 20 floats, 0 to 19. The source is the same for
        // each dimension, and its 16-byte elements are large enough for 2, 3 or 4 floats.
        float* floats = reinterpret_cast<float*>(values->Data());
        for (int32_t i = 0; i < 4 * values->length; ++i)
            floats[i] = static_cast<float>(i);
        // Sends four elements out of five, so the count is shown to win over the array's length.
        // Unsupported dimensions send a count of 0.
        mesh->SetArrayForChannelImpl(c.channel, 0, c.dimension, values, c.dimension < 2 || c.dimension > 4 ? 0 : 4);
        EXPECT_EQ(mesh->HasChannel(c.channel).IsTrue(), c.stored);
        if (!c.stored)
        {
            // Null here is distinct from the empty array that a missing channel gives for a
            // supported dimension.
            EXPECT_EQ(mesh->GetAllocArrayFromChannelImpl(c.channel, 0, c.dimension), nullptr) << "null for that dimension";
            continue;
        }
        ManagedArray* read = mesh->GetAllocArrayFromChannelImpl(c.channel, 0, c.dimension);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->length, 4);
        const float* stored = static_cast<const float*>(read->Data());
        // Looks at the last float of the fourth element. Floats are read packed, so for dimension
        // 3 that is index 3 * 3 + 2 = 11, holding 4 * 3 - 1 = 11; stepping by whole 4-float
        // vectors would give 14.
        EXPECT_EQ(stored[c.dimension * 3 + c.dimension - 1], static_cast<float>(c.dimension * 4 - 1));
    }
    // A negative channel is answered with false rather than an error.
    EXPECT_FALSE(mesh->HasChannel(-1).IsTrue());
}

TEST_F(ScriptingAPI_MeshBindings, ListsUseTheirCountAndSetUVsPastTheFourthSetWritesNothing)
{
    qe::Mesh* mesh = quarnapi::NewMesh();
    List<qe::Vector3>* positions = mr::New<List<qe::Vector3>>();
    // The backing array holds 16 vectors while the size set below is 10, so a transfer that used
    // the array's length would give 16 vertices.
    positions->items = NewArray<qe::Vector3>(16);
    for (int32_t i = 0; i < 16; ++i)
        (*positions->items)[i] = qe::Vector3(static_cast<float>(i), 0, 0);
    positions->size = 10;
    mesh->SetVertices(positions);
    ASSERT_EQ(mesh->get_vertices()->length, 10);
    EXPECT_EQ((*mesh->get_vertices())[9].x, 9.0f);

    List<qe::Vector2>* uvs = mr::New<List<qe::Vector2>>();
    for (int32_t i = 0; i < 10; ++i)
        uvs->Add(qe::Vector2(static_cast<float>(i), 1.0f));
    // Set 1 is read back as uv2: sets count from 0, the property names from 1.
    mesh->SetUVs(1, uvs);
    EXPECT_EQ((*mesh->get_uv2())[4].x, 4.0f);
    {
        LogCapture log;
        // Valid sets are 0 to 3, so 4 and -1 are the nearest values outside. Each logs one
        // message, hence two in total.
        mesh->SetUVs(4, uvs);
        mesh->SetUVs(-1, uvs);
        EXPECT_EQ(log.Messages().size(), 2u);
    }
    EXPECT_FALSE(mesh->HasChannel(7).IsTrue());
    // Channel 4 is left out because set 1 was written there; the other coordinate channels must
    // still be absent.
    for (int32_t channel : {3, 5, 6})
        EXPECT_FALSE(mesh->HasChannel(channel).IsTrue()) << channel;

    List<qe::Color32>* colours = mr::New<List<qe::Color32>>();
    for (int32_t i = 0; i < 10; ++i)
        colours->Add(qe::Color32(1, 2, 3, 4));
    mesh->SetColors(colours);
    EXPECT_EQ((*mesh->get_colors32())[9].a, 4);

    List<int32_t>* triangles = mr::New<List<int32_t>>();
    // Seven indices are added, then the size is cut to 6. The 99 stays in the backing array,
    // beyond the ten vertices, and must not be read.
    for (int32_t index : {0, 1, 2, 2, 1, 3, 99})
        triangles->Add(index);
    triangles->size = 6;
    mesh->SetTriangles(triangles, 0);
    EXPECT_EQ(mesh->GetIndices(0)->length, 6) << "the count, not the backing array";
}

TEST_F(ScriptingAPI_MeshBindings, SubmeshChecksAndCountsLogTheirTexts)
{
    qe::Mesh* mesh = NewQuad("Parts");
    mesh->set_subMeshCount(3);
    EXPECT_EQ(mesh->get_subMeshCount(), 3);
    // Submesh 2 is the last of three, the highest index that is still valid.
    mesh->SetTriangles(ArrayOf<int32_t>({0, 1, 2}), 2);
    EXPECT_EQ(mesh->GetIndices(2)->length, 3);
    mesh->set_triangles(ArrayOf<int32_t>({0, 2, 1}));
    EXPECT_EQ(mesh->get_subMeshCount(), 1) << "the triangles setter leaves one submesh";

    // With two submeshes, index 2 is the first one out of range, which the first case uses.
    mesh->set_subMeshCount(2);
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"triangles", [&] { mesh->SetTriangles(ArrayOf<int32_t>({0, 1, 2}), 2); },
         "Failed getting triangles. Submesh index is out of bounds."},
        {"indices", [&] { EXPECT_EQ(mesh->GetIndices(-1)->length, 0); },
         "Failed getting indices. Submesh index is out of bounds."},
        {"negative count", [&] { mesh->set_subMeshCount(-1); }, "subMeshCount can't be set to negative value"},
    };
    // Each case gets its own log capture, so exactly one message must come from that call alone,
    // and the submesh count must still be 2 afterwards.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.call();
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], c.message);
        EXPECT_EQ(mesh->get_subMeshCount(), 2);
    }
}

TEST_F(ScriptingAPI_MeshBindings, AMeshScriptsMayNotReadLogsAndAnswersEmpty)
{
    qe::Mesh* mesh = NewQuad("Locked");
    // Locked only after the quad is filled, so there is data that the reads must withhold and the
    // writes must not change.
    Native(mesh).SetIsReadable(false);
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"vertices", [&] {
             ManagedArrayOf<qe::Vector3>* read = mesh->get_vertices();
             // The assertion leaves only this lambda when it fails; the loop then goes on to check
             // the message.
             ASSERT_NE(read, nullptr);
             EXPECT_EQ(read->length, 0);
         },
         "Not allowed to access vertices on mesh 'Locked'"},
        {"colors", [&] { mesh->set_colors32(ArrayOf(std::vector<qe::Color32>(4, qe::Color32(0, 0, 0, 0)))); },
         "Not allowed to access colors on mesh 'Locked'"},
        {"uv4", [&] { EXPECT_EQ(mesh->GetAllocArrayFromChannelImpl(6, 0, 2)->length, 0); },
         "Not allowed to access uv4 on mesh 'Locked'"},
        {"triangles", [&] { mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2})); },
         "Not allowed to access triangles/indices on mesh 'Locked'"},
        {"indices", [&] { EXPECT_EQ(mesh->GetIndices(0)->length, 0); },
         "Not allowed to access triangles/indices on mesh 'Locked'"},
        {"bounds", [&] { mesh->RecalculateBounds(); }, "Not allowed to call RecalculateBounds() on mesh 'Locked'"},
        {"normals", [&] { mesh->RecalculateNormals(); }, "Not allowed to call RecalculateNormals() on mesh 'Locked'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.call();
        ASSERT_EQ(log.Messages().size(), 1u);
        // The messages name the channel in script terms, with uv4 for channel 6, and quote the
        // mesh's name.
        EXPECT_EQ(log.Messages()[0], c.message);
    }
    // Kept out of the table because the outcome is seen in the state flag: it stays clear while
    // the mesh is locked and is set once the same call is made on a readable mesh.
    mesh->MarkDynamic();
    EXPECT_EQ(Native(mesh).GetStateFlags() & Mesh::kDynamic, 0) << "only readable meshes";
    Native(mesh).SetIsReadable(true);
    mesh->MarkDynamic();
    EXPECT_NE(Native(mesh).GetStateFlags() & Mesh::kDynamic, 0);
    // The refused triangles had three indices, so a write that slipped through would give 3
    // instead of 6.
    EXPECT_EQ(mesh->GetIndices(0)->length, 6) << "the refused writes changed nothing";
}

TEST_F(ScriptingAPI_MeshBindings, NativesReachedByNameRefuseCountsTheirArraysCannotBack)
{
    qe::Mesh* mesh = NewQuad("Guarded");
    // The value (5, 5, 5) matches no corner of the quad, so even a partial write would show in
    // corner 1.
    ManagedArrayOf<qe::Vector3>* four = ArrayOf(std::vector<qe::Vector3>(4, qe::Vector3(5, 5, 5)));
    // Twelve ints take 48 bytes, as many as four 3-float vectors, and a count of 4 is within their
    // length. Only the element size, 4 against 12, makes this case fail.
    ManagedArrayOf<int32_t>* ints = NewArray<int32_t>(12);
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"count past the array", [&] { mesh->SetArrayForChannelImpl(0, 0, 3, four, 5); }},
        {"negative count", [&] { mesh->SetArrayForChannelImpl(0, 0, 3, four, -1); }},
        {"null with a count", [&] { mesh->SetArrayForChannelImpl(1, 0, 3, nullptr, 4); }},
        {"elements too small", [&] { mesh->SetArrayForChannelImpl(0, 0, 3, ints, 4); }},
        {"triangles past the array", [&] { mesh->SetTrianglesImpl(0, ArrayOf<int32_t>({0, 1, 2}), 6, Bool::From(true)); }},
    };
    // After each raised exception both vertices and indices are read again, which shows that the
    // check comes before the transfer.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManagedObject* raised = apitest::RaisedBy(c.call);
        EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
        EXPECT_EQ((*mesh->get_vertices())[1], qe::Vector3(1, 0, 0)) << "nothing written";
        EXPECT_EQ(mesh->GetIndices(0)->length, 6);
    }
    EXPECT_EQ(mesh->ExtractArrayFromList(nullptr), nullptr);

    // Bounds set by script.
    qe::Bounds bounds;
    bounds.m_Center = qe::Vector3(1, 2, 3);
    bounds.m_Extents = qe::Vector3(4, 5, 6);
    mesh->set_bounds(bounds);
    EXPECT_EQ(Native(mesh).GetLocalAABB().m_Extent, Vector3f(4, 5, 6));
    // Recalculating replaces the script's bounds with those of the vertices: the quad spans 1 by 1
    // by 0, so its half sizes are 0.5, 0.5 and 0.
    mesh->RecalculateBounds();
    EXPECT_EQ(Native(mesh).GetLocalAABB().m_Extent, Vector3f(0.5f, 0.5f, 0.0f));
}

TEST_F(ScriptingAPI_MeshBindings, AFiltersMeshIsItsOwnCopyMadeOnce)
{
    MeshFilter* nativeFilter = nullptr;
    MakeMeshRenderer("Holder", &nativeFilter);
    qe::MeshFilter* filter = static_cast<qe::MeshFilter*>(WrapperOf(nativeFilter));
    ASSERT_NE(filter, nullptr);
    // A new filter has no mesh, and the getter turns that into a null wrapper.
    EXPECT_EQ(filter->get_sharedMesh(), nullptr);

    qe::Mesh* quad = NewQuad("Quad");
    filter->set_sharedMesh(quad);
    EXPECT_EQ(filter->get_sharedMesh(), quad);
    // The first get_mesh makes the copy, so the shared mesh has to be compared with the original
    // before this call.
    qe::Mesh* own = filter->get_mesh();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, quad);
    EXPECT_STREQ(Native(own).GetName(), "Quad Instance");
    // The copy records the filter as its owner, which the original quad is not expected to be.
    EXPECT_EQ(Native(own).GetOwnerInstanceID(), nativeFilter->GetInstanceID());
    // The second call must return the same wrapper; a new copy each time would lose changes made
    // through the earlier one.
    EXPECT_EQ(filter->get_mesh(), own) << "copied once";
    EXPECT_EQ(filter->get_sharedMesh(), own);
    EXPECT_EQ(own->get_vertices()->length, 4);

    // Without vertex data the mesh itself becomes the filter's, named after it.
    qe::Mesh* blank = quarnapi::NewMesh();
    // The blank mesh replaces the copy made above, so get_mesh has to decide afresh for it.
    filter->set_mesh(blank);
    EXPECT_EQ(filter->get_mesh(), blank);
    // The mesh takes its name from the filter's object, with no " Instance" suffix, since nothing
    // was copied.
    EXPECT_STREQ(Native(blank).GetName(), "Holder");
    filter->set_sharedMesh(nullptr);
    // Checked on the native filter, where a cleared mesh is the none ID rather than a null
    // pointer.
    EXPECT_EQ(nativeFilter->GetSharedMesh(), kInstanceIDNone);
}
