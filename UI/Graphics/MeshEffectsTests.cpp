// The mesh effects on a graphic's object in a UI world: the shadow's copies
// in place with the sources at the end, the alpha rule, the clamped offset
// and its marks, the outline's four passes in order, the position written
// into the second UV set even while disabled, and the legacy bridge.
#include "UI/Graphics/MeshEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Graphics/VertexHelper.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "UI/Testing/GraphicDoubles.h"

namespace qe = QuarnEngine;
using qe::UI::Outline;
using qe::UI::PositionAsUV1;
using qe::UI::Shadow;
using qe::UI::VertexHelper;

namespace
{
// Each test gets a new world, canvas, graphic and builder. Quad fills the builder by hand and
// ModifyMesh is called on it directly, so the vertex counts come from the effect alone and not
// from the graphic's own population.
class UI_MeshEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        m_World = std::make_unique<uitest::UIWorld>();
        canvas = uitest::MakeGraphicCanvas(*m_World, "Canvas");
        graphic = uitest::MakeGraphic(*m_World, "Graphic", canvas->get_gameObject());
        builder = VertexHelper::New();
    }
    void TearDown() override
    {
        // The builder's streams belong to recyclers shared by the whole process, so they go back
        // before the world is torn down.
        builder->ReturnStreams();
        m_World.reset();
    }

    // A quad of four corners (0..10) with the colour's alpha.
    void Quad(uint8_t alpha)
    {
        // Starting empty lets one test call this several times. Without the reset the indices 0 to
        // 3 below would name the corners of the earlier quad.
        builder->Reset();
        const qe::Color32 colour(200, 100, 50, alpha);
        builder->AppendVertex(qe::Vector3(0.0f, 0.0f, 0.0f), colour, qe::Vector2(0.0f, 0.0f));
        builder->AppendVertex(qe::Vector3(0.0f, 10.0f, 0.0f), colour, qe::Vector2(0.0f, 1.0f));
        builder->AppendVertex(qe::Vector3(10.0f, 10.0f, 0.0f), colour, qe::Vector2(1.0f, 1.0f));
        builder->AppendVertex(qe::Vector3(10.0f, 0.0f, 0.0f), colour, qe::Vector2(1.0f, 0.0f));
        // The indices read 0, 1, 2, 2, 3, 0, so the quad as a triangle list is six vertices long,
        // starting and ending with the corner (0, 0).
        builder->AppendTriangle(0, 1, 2);
        builder->AppendTriangle(2, 3, 0);
    }
    qe::Vector3 Position(int32_t i) { return builder->positions->get_Item(i); }
    qe::Color32 Colour(int32_t i) { return builder->colours->get_Item(i); }

    std::unique_ptr<uitest::UIWorld> m_World;
    qe::Canvas* canvas = nullptr;
    uitest::TestGraphic* graphic = nullptr;
    VertexHelper* builder = nullptr;
};
}  // namespace

TEST_F(UI_MeshEffects, AShadowDrawsShiftedCopiesUnderTheQuadWithTheAlphaRule)
{
    Shadow* shadow = graphic->get_gameObject()->AddComponent<Shadow>();
    EXPECT_EQ(shadow->GetShadowColour(), qe::Color(0.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(shadow->GetShadowOffset(), qe::Vector2(1.0f, -1.0f));
    EXPECT_TRUE(shadow->GetMultiplyGraphicAlpha().IsTrue());
    Quad(128);
    shadow->ModifyMesh(builder);
    // Six list vertices for the copy and six for the source. Shared corners are written out, which
    // is why the indices simply count from 0 to 11.
    ASSERT_EQ(builder->VertexCount(), 12);
    ASSERT_EQ(builder->IndexCount(), 12);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(builder->indices->get_Item(i), i);
    // The copies first: the triangle list's first vertex (0, 0) moved by
    // (1, -1), black, alpha 128 x 127 / 255 = 63; the sources after them.
    EXPECT_EQ(Position(0), qe::Vector3(1.0f, -1.0f, 0.0f));
    EXPECT_EQ(Colour(0).r, 0);
    // The shadow's alpha of 0.5 is 127 as a byte, and 127 x 128 / 255 = 63.75 loses its fraction.
    EXPECT_EQ(Colour(0).a, 63);
    // Index 6 opens the source block, so it is the same corner as index 0 without the offset.
    EXPECT_EQ(Position(6), qe::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Colour(6).r, 200);
    EXPECT_EQ(Colour(6).a, 128);

    // Without the graphic's alpha every copy has the shadow's own.
    shadow->SetMultiplyGraphicAlpha(::Bool::From(false));
    // The last pass left 12 vertices in the builder. Without a refill the effect would shadow its
    // own shadow.
    Quad(128);
    shadow->ModifyMesh(builder);
    EXPECT_EQ(Colour(0).a, 127);

    // Disabled: the geometry stays as it is.
    shadow->set_enabled(::Bool::From(false));
    Quad(128);
    // The call goes straight to the effect, so its own enabled check has to stop it. A count of 4
    // shows that not even the conversion to a triangle list took place.
    shadow->ModifyMesh(builder);
    EXPECT_EQ(builder->VertexCount(), 4);
}

TEST_F(UI_MeshEffects, TheOffsetIsClampedAndAnEqualOneMarksNothing)
{
    Shadow* shadow = graphic->get_gameObject()->AddComponent<Shadow>();
    // The frame uses up the marks left by creating the graphic and adding the effect, so a mark
    // seen later comes from the setter just called.
    m_World->Frames(1);
    ASSERT_FALSE(graphic->geometryDirty.IsTrue());
    shadow->SetShadowOffset(qe::Vector2(700.0f, -800.0f));
    EXPECT_EQ(shadow->GetShadowOffset(), qe::Vector2(600.0f, -600.0f));
    EXPECT_TRUE(graphic->geometryDirty.IsTrue());
    m_World->Frames(1);
    // Both axes clamp to the stored pair, 650 to 600 and -601 to -600. The comparison therefore
    // has to use the clamped value, since the raw one differs.
    shadow->SetShadowOffset(qe::Vector2(650.0f, -601.0f));
    EXPECT_FALSE(graphic->geometryDirty.IsTrue()) << "the same offset once clamped";
    shadow->SetShadowColour(shadow->GetShadowColour());
    EXPECT_TRUE(graphic->geometryDirty.IsTrue()) << "the colour marks without comparing";
    // Lets the rebuild asked for by the colour happen first, so the single population counted
    // below can come only from disabling the effect.
    m_World->Frames(1);
    // Switching the effect off marks the graphic, which rebuilds without it.
    const int32_t before = graphic->populateCount;
    shadow->set_enabled(::Bool::From(false));
    m_World->Frames(1);
    EXPECT_EQ(graphic->populateCount, before + 1);
}

TEST_F(UI_MeshEffects, AnOutlineMakesFourCopiesInItsOrderThenTheSource)
{
    Outline* outline = graphic->get_gameObject()->AddComponent<Outline>();
    // Different sizes on the two axes make a swapped axis or a wrong sign show in the expected
    // positions.
    outline->SetShadowOffset(qe::Vector2(2.0f, 3.0f));
    Quad(255);
    outline->ModifyMesh(builder);
    // Four copies and the source, six list vertices each.
    ASSERT_EQ(builder->VertexCount(), 30);
    const qe::Vector3 expected[5] = {qe::Vector3(2.0f, 3.0f, 0.0f), qe::Vector3(2.0f, -3.0f, 0.0f),
                                     qe::Vector3(-2.0f, 3.0f, 0.0f), qe::Vector3(-2.0f, -3.0f, 0.0f),
                                     qe::Vector3(0.0f, 0.0f, 0.0f)};
    // Each block of six starts with the corner (0, 0), so its first position is the block's offset
    // itself: block 2 starts at vertex 12 and must read (-2, 3).
    for (int32_t block = 0; block < 5; ++block)
        EXPECT_EQ(Position(block * 6), expected[block]) << block;
    // An opaque source leaves the shadow's alpha as it is: 127 x 255 / 255 = 127. Vertex 24 is the
    // first after the four copies.
    EXPECT_EQ(Colour(0).a, 127);
    EXPECT_EQ(Colour(24).a, 255) << "the source keeps its colour";
}

TEST_F(UI_MeshEffects, PositionAsUV1WritesTheSecondUVSetEvenWhenDisabled)
{
    PositionAsUV1* effect = graphic->get_gameObject()->AddComponent<PositionAsUV1>();
    effect->set_enabled(::Bool::From(false));
    Quad(255);
    effect->ModifyMesh(builder);
    // Corner 2 lies at (10, 10) but has (1, 1) as its first UV, so the value shows that the
    // position was written and not the other UV set.
    EXPECT_EQ(builder->uv1s->get_Item(2), qe::Vector2(10.0f, 10.0f));
    EXPECT_EQ(builder->uv1s->get_Item(3), qe::Vector2(10.0f, 0.0f));
}

TEST_F(UI_MeshEffects, TheLegacyBridgeEditsTheMeshAndGivesItsStreamsBackEvenWhenItRaises)
{
    Shadow* shadow = graphic->get_gameObject()->AddComponent<Shadow>();
    qe::Mesh* mesh = quarnapi::NewMesh();
    Quad(255);
    builder->WriteToMesh(mesh);
    // Counts the idle integer lists, the kind the builder's index stream uses, after the fixture's
    // builder already holds its own.
    const int32_t idle = qe::UI::ListRecycler<int32_t>::GetPool()->GetIdleCount();
    shadow->ModifyMesh(mesh);
    EXPECT_EQ(mesh->get_vertices()->Length(), 12);
    // The temporary builder either borrows an idle list and returns it, leaving the count as it
    // was, or finds none and leaves its new one behind. So 0 becomes 1, while 3 stays 3.
    EXPECT_EQ(qe::UI::ListRecycler<int32_t>::GetPool()->GetIdleCount(), std::max(idle, 1));

    // A mesh whose shadow would pass the vertex limit: the builder's
    // streams still go back.
    builder->Reset();
    const qe::Color32 white(255, 255, 255, 255);
    for (int32_t i = 0; i < 33000; ++i)
        builder->AppendVertex(qe::Vector3(static_cast<float>(i), 0.0f, 0.0f), white, qe::Vector2(0.0f, 0.0f));
    builder->AppendTriangle(0, 1, 2);
    builder->WriteToMesh(mesh);
    // With the triangle already there this makes 11001 triangles, or 33003 list vertices. The mesh
    // itself is accepted, but a shadow doubles the list to 66006 and the write back raises.
    for (int32_t i = 0; i < 11000; ++i)
        builder->AppendTriangle(0, 1, 2);
    builder->WriteToMesh(mesh);
    // Read after the fixture's own writes, so the comparison below covers only the call that
    // raises.
    const int32_t idleBefore = qe::UI::ListRecycler<int32_t>::GetPool()->GetIdleCount();
    ManagedObject* raised = mrtest::RaisedBy([&] { shadow->ModifyMesh(mesh); });
    EXPECT_EQ(mrtest::ClassNameOf(raised), "ArgumentException");
    EXPECT_EQ(qe::UI::ListRecycler<int32_t>::GetPool()->GetIdleCount(), std::max(idleBefore, 1));
}
