// The mesh builder: its streams from the list pools, the appends and their
// defaults, loading and exporting UI vertex lists (with the stream bodies'
// index check), the vertex limit of WriteToMesh, the builder made from a
// mesh and the streams given back.
#include "UI/Graphics/VertexHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Testing/UIHarness.h"

namespace qe = QuarnEngine;
using qe::UI::ListRecycler;
using qe::UI::VertexHelper;
using System::Collections::Generic::List;

namespace
{
// The helpers derive a vertex's position and UVs from one number, so an assertion on one channel
// shows which record ended up at an index.
class UI_VertexHelper : public ::testing::Test
{
protected:
    // A failed fatal assertion in SetUp makes GoogleTest skip the test body, so nothing below runs
    // on a player that did not start.
    void SetUp() override { ASSERT_EQ(uitest::StartUIPlayer(), ""); }

    // Vertex(2) has position (2, 3, 0), uv0 (1, 0.25) and uv1 (-2, 1). The normal and tangent
    // equal the builder's short-form defaults, so only uv1 tells a full record from a short-form
    // one.
    static qe::UIVertex Vertex(float x, uint8_t alpha = 255)
    {
        qe::UIVertex vertex{};
        vertex.position = qe::Vector3(x, x + 1.0f, 0.0f);
        vertex.color = qe::Color32(10, 20, 30, alpha);
        vertex.uv0 = qe::Vector2(x * 0.5f, 0.25f);
        vertex.uv1 = qe::Vector2(-x, 1.0f);
        vertex.normal = qe::Vector3(0.0f, 0.0f, -1.0f);
        vertex.tangent = qe::Vector4(1.0f, 0.0f, 0.0f, -1.0f);
        return vertex;
    }
    static List<qe::UIVertex>* Vertices(std::initializer_list<float> xs)
    {
        auto* list = mr::New<List<qe::UIVertex>>();
        for (float x : xs)
            list->Add(Vertex(x));
        return list;
    }
    // Copies up to the list's size, not the array's length, because the backing array may have
    // spare capacity. The builder must still hold its streams.
    static std::vector<int32_t> Indices(VertexHelper* builder)
    {
        return std::vector<int32_t>(builder->indices->items->Data(), builder->indices->items->Data() + builder->indices->size);
    }
};
}  // namespace

TEST_F(UI_VertexHelper, AppendsFillEveryStreamAndTheShortFormTakesTheDefaults)
{
    VertexHelper* builder = VertexHelper::New();
    builder->AppendVertex(qe::Vector3(1.0f, 2.0f, 3.0f), qe::Color32(1, 2, 3, 4), qe::Vector2(0.5f, 0.75f));
    builder->AppendVertex(Vertex(7.0f));
    // The repeated corner is accepted: the append stores the three indices without asking that
    // they differ.
    builder->AppendTriangle(0, 1, 0);
    EXPECT_EQ(builder->VertexCount(), 2);
    EXPECT_EQ(builder->IndexCount(), 3);
    qe::UIVertex first{};
    builder->ReadVertex(first, 0);
    EXPECT_EQ(first.position, qe::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(first.uv1, qe::Vector2(0.0f, 0.0f));
    EXPECT_EQ(first.normal, qe::Vector3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(first.tangent, qe::Vector4(1.0f, 0.0f, 0.0f, -1.0f));
    qe::UIVertex second{};
    builder->ReadVertex(second, 1);
    EXPECT_EQ(second.uv1, qe::Vector2(-7.0f, 1.0f));
    second.position = qe::Vector3(9.0f, 9.0f, 9.0f);
    builder->WriteVertex(second, 1);
    EXPECT_EQ(builder->positions->get_Item(1), qe::Vector3(9.0f, 9.0f, 9.0f));
    // With two vertices, 2 is the first index outside the streams.
    ManagedObject* raised = mrtest::RaisedBy([&] { builder->ReadVertex(first, 2); });
    EXPECT_EQ(mrtest::ClassNameOf(raised), "ArgumentOutOfRangeException");

    // A quad: four vertices and two triangles after what is there.
    auto* quad = static_cast<ManagedArrayOf<qe::UIVertex>*>(mr::ArrayNew(mr::ClassOf<qe::UIVertex>(), 4));
    builder->AppendQuad(quad);
    // The quad starts at vertex 2, so its triangles are (2, 3, 4) and (4, 5, 2), placed after the
    // earlier (0, 1, 0).
    EXPECT_EQ(Indices(builder), (std::vector<int32_t>{0, 1, 0, 2, 3, 4, 4, 5, 2}));
    // Too short: the records present go in, no triangle, the error raised.
    auto* three = static_cast<ManagedArrayOf<qe::UIVertex>*>(mr::ArrayNew(mr::ClassOf<qe::UIVertex>(), 3));
    raised = mrtest::RaisedBy([&] { builder->AppendQuad(three); });
    EXPECT_EQ(mrtest::ClassNameOf(raised), "IndexOutOfRangeException");
    // Vertices: 2 + 4 + 3 = 9. Indices: 3 + 6 + 0 = 9. The two totals agree by coincidence; the
    // short quad added to the first only.
    EXPECT_EQ(builder->VertexCount(), 9);
    EXPECT_EQ(builder->IndexCount(), 9);
    // Reset empties the streams but keeps them, so the counts can still be read, unlike after
    // ReturnStreams.
    builder->Reset();
    EXPECT_EQ(builder->VertexCount(), 0);
    EXPECT_EQ(builder->IndexCount(), 0);
    builder->ReturnStreams();
}

TEST_F(UI_VertexHelper, StreamsLoadAndExportThroughTheVertexLists)
{
    VertexHelper* builder = VertexHelper::New();
    // One vertex and one triangle go in first, so that the load below can show the vertices being
    // replaced while the old indices stay.
    builder->AppendVertex(Vertex(100.0f));
    builder->AppendTriangle(0, 0, 0);
    // LoadStream: the vertices replaced, the indices appended unshifted.
    auto* indices = mr::New<List<int32_t>>();
    indices->Add(1);
    indices->Add(0);
    indices->Add(1);
    builder->LoadStream(Vertices({1.0f, 2.0f}), indices);
    EXPECT_EQ(builder->VertexCount(), 2);
    EXPECT_EQ(builder->positions->get_Item(0), qe::Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(Indices(builder), (std::vector<int32_t>{0, 0, 0, 1, 0, 1}));
    builder->LoadStream(nullptr, nullptr);
    EXPECT_EQ(builder->VertexCount(), 2);

    // Export: one record per index, in index order.
    List<qe::UIVertex>* exported = mr::New<List<qe::UIVertex>>();
    builder->ExportTriangleList(exported);
    ASSERT_EQ(exported->size, 6);
    // Entry 3 of the index list is 1, which selects Vertex(2) with position (2, 3, 0); entry 4 is
    // 0, which selects Vertex(1) with uv0 (0.5, 0.25).
    EXPECT_EQ(exported->get_Item(3).position, qe::Vector3(2.0f, 3.0f, 0.0f));
    EXPECT_EQ(exported->get_Item(4).uv0, qe::Vector2(0.5f, 0.25f));

    // A triangle list: every three vertices one triangle.
    builder->LoadTriangleList(Vertices({5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(builder->VertexCount(), 3);
    // The six indices from before are gone: unlike LoadStream, this load replaces the triangles
    // too.
    EXPECT_EQ(Indices(builder), (std::vector<int32_t>{0, 1, 2}));

    // An index a modifier made beyond the vertices is refused by the
    // stream body: nothing is exported.
    builder->AppendTriangle(0, 1, 3);
    // The list still holds six records from the first export; without clearing it, the size check
    // below could not show that nothing was added.
    exported->Clear();
    ManagedObject* raised = mrtest::RaisedBy([&] { builder->ExportTriangleList(exported); });
    EXPECT_EQ(mrtest::ClassNameOf(raised), "ArgumentException");
    EXPECT_EQ(exported->size, 0);
    builder->ReturnStreams();
}

TEST_F(UI_VertexHelper, WriteToMeshTakesAtMost64999VerticesAndAMeshCanBeReadBack)
{
    VertexHelper* builder = VertexHelper::New();
    qe::Mesh* mesh = quarnapi::NewMesh();
    const qe::Color32 white(255, 255, 255, 255);
    struct Case
    {
        int32_t vertices;
        bool raises;
    };
    // The passing case must run first: it leaves 64,999 vertices in the shared mesh, so finding 0
    // after the second case proves that the mesh was cleared before the exception.
    for (const Case& c : {Case{64999, false}, Case{65000, true}})
    {
        builder->Reset();
        for (int32_t i = 0; i < c.vertices; ++i)
            builder->AppendVertex(qe::Vector3(static_cast<float>(i), 0.0f, 0.0f), white, qe::Vector2(0.0f, 0.0f));
        builder->AppendTriangle(0, 1, 2);
        ManagedObject* raised = mrtest::RaisedBy([&] { builder->WriteToMesh(mesh); });
        if (c.raises)
        {
            EXPECT_EQ(mrtest::ClassNameOf(raised), "ArgumentException");
            EXPECT_EQ(mesh->get_vertices()->Length(), 0) << "cleared before the check";
        }
        else
        {
            EXPECT_EQ(raised, nullptr);
            EXPECT_EQ(mesh->get_vertices()->Length(), c.vertices);
        }
    }

    // A quad through the mesh and back into a builder made from it.
    builder->Reset();
    builder->AppendVertex(Vertex(0.0f));
    builder->AppendVertex(Vertex(1.0f));
    builder->AppendVertex(Vertex(2.0f));
    // The reversed order distinguishes indices read back from the mesh from a freshly numbered 0,
    // 1, 2.
    builder->AppendTriangle(2, 1, 0);
    builder->WriteToMesh(mesh);
    VertexHelper* copy = VertexHelper::NewFromMesh(mesh);
    EXPECT_EQ(copy->VertexCount(), 3);
    EXPECT_EQ(Indices(copy), (std::vector<int32_t>{2, 1, 0}));
    qe::UIVertex read{};
    copy->ReadVertex(read, 2);
    EXPECT_EQ(read.position, Vertex(2.0f).position);
    EXPECT_EQ(read.uv1, Vertex(2.0f).uv1);
    EXPECT_EQ(read.color.a, 255);
    copy->ReturnStreams();
    builder->ReturnStreams();
}

TEST_F(UI_VertexHelper, ReturnedStreamsGoBackToTheirPoolsAndTheBuilderRefusesWork)
{
    // The pool is shared and earlier tests may have left lists in it, so the expectations are
    // relative to this count.
    const int32_t idle = ListRecycler<qe::Vector3>::GetPool()->GetIdleCount();
    VertexHelper* builder = VertexHelper::New();
    // A builder takes two Vector3 lists. From 5 idle lists 3 remain; from 1 the count stops at 0,
    // as the second list has to be created.
    EXPECT_EQ(ListRecycler<qe::Vector3>::GetPool()->GetIdleCount(), std::max(idle - 2, 0)) << "positions and normals";
    builder->ReturnStreams();
    // Both lists come back, including any created for this builder: 5 idle at the start gives 5
    // again, while 1 gives 2.
    EXPECT_EQ(ListRecycler<qe::Vector3>::GetPool()->GetIdleCount(), std::max(idle, 2));
    ManagedObject* raised = mrtest::RaisedBy([&] { builder->VertexCount(); });
    EXPECT_EQ(mrtest::ClassNameOf(raised), "NullReferenceException");
}
