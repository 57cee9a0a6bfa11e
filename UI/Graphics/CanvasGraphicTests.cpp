// The drawable graphic base over real frames of the player loop: a test
// graphic on a code-built overlay canvas rebuilt in the canvas step (slot 40)
// of the UI harness. Marks and rebuild counts, the event table, culling, the
// vertex limit, the default quad, the material modifiers, the raycast walk,
// colour fades on the fixed frame delta, the graphic directory and the
// steady state of 300 graphics recoloured every frame.
#include "UI/Testing/GraphicDoublesDefinitions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "UI/Graphics/LayoutRebuildRequest.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Graphics/VertexHelper.h"

namespace qe = QuarnEngine;
using qe::UI::CanvasGraphic;
using qe::UI::CanvasGraphicDirectory;
using uitest::GraphicJournal;
using uitest::TestGraphic;
using uitest::UIWorld;

namespace
{
const bool s_GraphicDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

void RecordLayoutRequest(qe::RectTransform* rect)
{
    GraphicJournal().push_back("layout " + (rect != nullptr ? mr::StringToUtf8(rect->get_gameObject()->get_name())
                                                            : std::string("null")));
}

class UI_CanvasGraphic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_GraphicDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        m_World = std::make_unique<UIWorld>();
        GraphicJournal().clear();
        m_PreviousLayout = qe::UI::SetLayoutRebuildFunction(&RecordLayoutRequest);
        canvas = uitest::MakeGraphicCanvas(*m_World, "Canvas");
    }
    void TearDown() override
    {
        qe::UI::SetLayoutRebuildFunction(m_PreviousLayout);
        m_World.reset();
        GraphicJournal().clear();
    }

    TestGraphic* Graphic(const char* name, qe::GameObject* parent = nullptr, qe::Vector2 size = qe::Vector2(100.0f, 100.0f))
    {
        return uitest::MakeGraphic(*m_World, name, parent != nullptr ? parent : canvas->get_gameObject(), size);
    }
    static UI::CanvasRenderer* NativeRenderer(TestGraphic* graphic)
    {
        return static_cast<UI::CanvasRenderer*>(ManagedObjectGetNative(graphic->GetCanvasRenderer()));
    }
    static uint32_t RendererVertices(TestGraphic* graphic)
    {
        const auto& subMeshes = NativeRenderer(graphic)->GetSubMeshes();
        return subMeshes.empty() ? 0 : subMeshes[0].vertexCount;
    }
    static bool Enrolled(qe::Canvas* under, TestGraphic* graphic)
    {
        qe::UI::CanvasGraphicList* list = CanvasGraphicDirectory::GetGraphics(under);
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (list->At(i) == graphic)
                return true;
        return false;
    }
    // The graphic's counts, then zeroed.
    static std::pair<int32_t, int32_t> Counts(TestGraphic* graphic)
    {
        std::pair<int32_t, int32_t> counts(graphic->populateCount, graphic->applyCount);
        graphic->populateCount = 0;
        graphic->applyCount = 0;
        return counts;
    }
    typedef std::pair<int32_t, int32_t> Rebuilt;
    // Scripts only read the flag; the stored data sets it.
    static void IgnoreParents(qe::CanvasGroup* group, bool ignore)
    {
        static_cast<UI::CanvasGroup*>(ManagedObjectGetNative(group))->SetIgnoreParentGroups(ignore);
    }

    std::unique_ptr<UIWorld> m_World;
    qe::Canvas* canvas = nullptr;
    qe::UI::LayoutRebuildFunction m_PreviousLayout = nullptr;
};
}  // namespace

TEST_F(UI_CanvasGraphic, AGraphicStartsWhiteAcceptingRaycastsWithItsFaderBound)
{
    TestGraphic* graphic = Graphic("Graphic");
    EXPECT_EQ(graphic->GetColour(), qe::Color::White());
    EXPECT_TRUE(graphic->GetAcceptsRaycasts().IsTrue());
    ASSERT_NE(graphic->colourFader, nullptr);
    EXPECT_EQ(graphic->colourFader->host, graphic);
    EXPECT_TRUE(graphic->UsesLegacyMeshPath().IsTrue());
    EXPECT_EQ(graphic->GetMaterial(), qe::Canvas::GetDefaultCanvasMaterial());
    // The shared work mesh: named, hidden, not unloaded.
    qe::Mesh* mesh = CanvasGraphic::GetSharedWorkMesh();
    EXPECT_EQ(mr::StringToUtf8(mesh->get_name()), CanvasGraphic::kWorkMeshName);
    EXPECT_EQ(static_cast<int32_t>(mesh->get_hideFlags()), 61);
    EXPECT_EQ(CanvasGraphic::GetSharedWorkMesh(), mesh);
}

TEST_F(UI_CanvasGraphic, MarksRebuildOncePerFrameAndOnlyWhatChanged)
{
    TestGraphic* graphic = Graphic("Graphic");
    m_World->Frames(1);
    EXPECT_EQ(Counts(graphic), Rebuilt(1, 1)) << "enabling marks everything";
    EXPECT_EQ(RendererVertices(graphic), 4u);
    EXPECT_EQ(NativeRenderer(graphic)->GetMaterialCount(), 1);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        Rebuilt rebuilt;
    };
    const Case cases[] = {
        {"nothing", [] {}, {0, 0}},
        {"the same colour", [&] { graphic->SetColour(qe::Color::White()); }, {0, 0}},
        {"another colour, twice", [&] {
             graphic->SetColour(qe::Color(1.0f, 0.0f, 0.0f, 1.0f));
             graphic->SetColour(qe::Color(0.0f, 1.0f, 0.0f, 1.0f));
         }, {1, 0}},
        {"the raycast flag", [&] { graphic->SetAcceptsRaycasts(::Bool::From(false)); }, {0, 0}},
        {"a material", [&] { graphic->AssignMaterial(qe::Canvas::GetETC1SupportedCanvasMaterial()); }, {0, 1}},
        {"the same material", [&] { graphic->AssignMaterial(qe::Canvas::GetETC1SupportedCanvasMaterial()); }, {0, 0}},
        {"everything", [&] { graphic->MarkAllDirty(); }, {1, 1}},
    };
    for (const Case& c : cases)
    {
        c.change();
        m_World->Frames(1);
        EXPECT_EQ(Counts(graphic), c.rebuilt) << c.what;
    }
    EXPECT_FALSE(graphic->GetAcceptsRaycasts().IsTrue());

    // Inactive: nothing is marked, and enabling rebuilds everything.
    graphic->get_gameObject()->SetActive(::Bool::From(false));
    graphic->SetColour(qe::Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(graphic->geometryDirty.IsTrue());
    m_World->Frames(1);
    EXPECT_EQ(Counts(graphic), Rebuilt(0, 0));
    graphic->get_gameObject()->SetActive(::Bool::From(true));
    m_World->Frames(1);
    EXPECT_EQ(Counts(graphic), Rebuilt(1, 1));
    EXPECT_TRUE(uitest::LoggedErrors().empty());
    EXPECT_TRUE(uitest::LoggedExceptions().empty());
}

TEST_F(UI_CanvasGraphic, EnablingDisablingAndParentChangesFollowTheEventTable)
{
    TestGraphic* graphic = Graphic("Graphic");
    EXPECT_TRUE(Enrolled(canvas, graphic));
    EXPECT_EQ(GraphicJournal(), (std::vector<std::string>{"layout Graphic"})) << "enabling marks layout too";
    m_World->Frames(1);

    // Disabling: withdrawn, the renderer cleared (its colour white again),
    // layout marked directly.
    graphic->GetCanvasRenderer()->SetColor(qe::Color(0.5f, 0.5f, 0.5f, 0.5f));
    GraphicJournal().clear();
    graphic->set_enabled(::Bool::From(false));
    EXPECT_FALSE(Enrolled(canvas, graphic));
    EXPECT_EQ(CanvasGraphicDirectory::GetGraphics(canvas)->get_Count(), 0) << "the emptied list stays";
    EXPECT_EQ(graphic->GetCanvasRenderer()->GetColor(), qe::Color::White());
    EXPECT_EQ(RendererVertices(graphic), 0u);
    EXPECT_EQ(GraphicJournal(), (std::vector<std::string>{"layout Graphic"}));
    graphic->set_enabled(::Bool::From(true));
    m_World->Frames(1);
    Counts(graphic);

    // A dimension change marks geometry and layout.
    GraphicJournal().clear();
    graphic->GetRectTransform()->set_sizeDelta(qe::Vector2(50.0f, 40.0f));
    EXPECT_EQ(GraphicJournal(), (std::vector<std::string>{"layout Graphic"}));
    m_World->Frames(1);
    EXPECT_EQ(Counts(graphic), Rebuilt(1, 0));

    // Re-parenting under another canvas moves the enrolment and marks all.
    qe::Canvas* other = uitest::MakeGraphicCanvas(*m_World, "Other");
    graphic->get_transform()->SetParent(other->get_transform(), ::Bool::From(false));
    EXPECT_FALSE(Enrolled(canvas, graphic));
    EXPECT_TRUE(Enrolled(other, graphic));
    EXPECT_EQ(graphic->GetCanvas(), other);
    m_World->Frames(1);
    EXPECT_EQ(Counts(graphic), Rebuilt(1, 1));

    // A nested canvas switched on between them takes the graphic; off
    // again, the graphic goes back. A canvas change that leaves the
    // nearest canvas as it was moves nothing.
    qe::GameObject* nestedObject = m_World->MakeObject("Nested", other->get_gameObject());
    nestedObject->AddComponent<qe::RectTransform>();
    qe::Canvas* nested = nestedObject->AddComponent<qe::Canvas>();
    graphic->get_transform()->SetParent(nestedObject->get_transform(), ::Bool::From(false));
    ASSERT_EQ(graphic->GetCanvas(), nested);
    nested->set_enabled(::Bool::From(false));
    EXPECT_EQ(graphic->GetCanvas(), other);
    EXPECT_TRUE(Enrolled(other, graphic));
    EXPECT_FALSE(Enrolled(nested, graphic));
    nested->set_enabled(::Bool::From(true));
    EXPECT_TRUE(Enrolled(nested, graphic));
    EXPECT_FALSE(Enrolled(other, graphic));

    // The directory's empty list is shared by canvases without graphics.
    qe::Canvas* empty = uitest::MakeGraphicCanvas(*m_World, "Empty");
    EXPECT_EQ(CanvasGraphicDirectory::GetGraphics(empty), CanvasGraphicDirectory::GetGraphics(nullptr));
    EXPECT_EQ(CanvasGraphicDirectory::GetGraphics(empty)->get_Count(), 0);
}

TEST_F(UI_CanvasGraphic, ACulledRendererKeepsItsMeshAndTheFlags)
{
    TestGraphic* graphic = Graphic("Graphic");
    m_World->Frames(1);
    Counts(graphic);
    graphic->GetCanvasRenderer()->set_cull(::Bool::From(true));
    graphic->SetColour(qe::Color(1.0f, 0.0f, 0.0f, 1.0f));
    graphic->AssignMaterial(qe::Canvas::GetETC1SupportedCanvasMaterial());
    m_World->Frames(2);
    EXPECT_EQ(Counts(graphic), Rebuilt(0, 0));
    EXPECT_TRUE(graphic->geometryDirty.IsTrue());
    EXPECT_TRUE(graphic->materialDirty.IsTrue());
    EXPECT_EQ(RendererVertices(graphic), 4u);
    graphic->GetCanvasRenderer()->set_cull(::Bool::From(false));
    graphic->MarkGeometryDirty();
    m_World->Frames(1);
    EXPECT_EQ(Counts(graphic), Rebuilt(1, 1));
    EXPECT_FALSE(graphic->geometryDirty.IsTrue());
    EXPECT_FALSE(graphic->materialDirty.IsTrue());
}

TEST_F(UI_CanvasGraphic, TooManyVerticesKeepTheOldMeshAndTheGeometryMark)
{
    for (const bool legacy : {true, false})
    {
        TestGraphic* graphic = Graphic(legacy ? "Legacy" : "Builder");
        graphic->SetUsesLegacyMeshPath(::Bool::From(legacy));
        m_World->Frames(1);
        ASSERT_EQ(RendererVertices(graphic), 4u);
        uitest::LoggedExceptions().clear();
        uitest::LoggedExceptionContexts().clear();
        graphic->extraVertices = 65000;
        graphic->AssignMaterial(qe::Canvas::GetETC1SupportedCanvasMaterial());
        graphic->MarkGeometryDirty();
        m_World->Frames(1);
        EXPECT_EQ(RendererVertices(graphic), 4u) << legacy;
        EXPECT_TRUE(graphic->geometryDirty.IsTrue()) << legacy;
        EXPECT_TRUE(graphic->materialDirty.IsTrue()) << "the material step did not run";
        ASSERT_EQ(uitest::LoggedExceptions().size(), 1u) << legacy;
        EXPECT_EQ(uitest::LoggedExceptions()[0].rfind("ArgumentException", 0), 0u) << uitest::LoggedExceptions()[0];
        EXPECT_EQ(uitest::LoggedExceptionContexts()[0], legacy ? "Legacy" : "Builder");
        // Within the limit again, both steps run.
        graphic->extraVertices = 0;
        graphic->MarkGeometryDirty();
        m_World->Frames(1);
        EXPECT_FALSE(graphic->geometryDirty.IsTrue());
        EXPECT_FALSE(graphic->materialDirty.IsTrue());
        m_World->DestroyNow(graphic->get_gameObject());
    }
}

TEST_F(UI_CanvasGraphic, TheDefaultQuadCoversTheRectAndEmptyRectsStillReachTheModifiers)
{
    TestGraphic* graphic = Graphic("Graphic", nullptr, qe::Vector2(20.0f, 10.0f));
    graphic->SetUsesLegacyMeshPath(::Bool::From(false));
    graphic->get_gameObject()->AddComponent<uitest::MeshRecorder>();
    graphic->SetColour(qe::Color(1.0f, 0.5f, 0.25f, 1.0f));
    m_World->Frames(1);
    qe::Mesh* mesh = CanvasGraphic::GetSharedWorkMesh();
    ManagedArrayOf<qe::Vector3>* corners = mesh->get_vertices();
    ASSERT_EQ(corners->Length(), 4);
    EXPECT_EQ(corners->Get(0), qe::Vector3(-10.0f, -5.0f, 0.0f));
    EXPECT_EQ(corners->Get(1), qe::Vector3(-10.0f, 5.0f, 0.0f));
    EXPECT_EQ(corners->Get(2), qe::Vector3(10.0f, 5.0f, 0.0f));
    EXPECT_EQ(corners->Get(3), qe::Vector3(10.0f, -5.0f, 0.0f));
    ManagedArrayOf<qe::Vector2>* uvs = mesh->get_uv();
    EXPECT_EQ(uvs->Get(1), qe::Vector2(0.0f, 1.0f));
    EXPECT_EQ(uvs->Get(3), qe::Vector2(1.0f, 0.0f));
    ManagedArrayOf<int32_t>* triangles = mesh->GetIndices(0);
    EXPECT_EQ(std::vector<int32_t>(triangles->Data(), triangles->Data() + triangles->Length()),
              (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    ManagedArrayOf<qe::Color32>* colours = mesh->get_colors32();
    EXPECT_EQ(colours->Get(0).g, 127) << "0.5 x 255 truncated";
    EXPECT_EQ(GraphicJournal().back(), "mesh Graphic 4");

    // Zero width: populated; negative width: an empty mesh the modifiers
    // still get.
    const struct
    {
        float width;
        const char* journal;
        uint32_t vertices;
    } cases[] = {{0.0f, "mesh Graphic 4", 4}, {-5.0f, "mesh Graphic 0", 0}};
    for (const auto& c : cases)
    {
        graphic->GetRectTransform()->set_sizeDelta(qe::Vector2(c.width, 10.0f));
        m_World->Frames(1);
        EXPECT_EQ(GraphicJournal().back(), c.journal) << c.width;
        EXPECT_EQ(RendererVertices(graphic), c.vertices) << c.width;
    }
}

TEST_F(UI_CanvasGraphic, MaterialModifiersRunInComponentOrderDisabledOnesToo)
{
    TestGraphic* graphic = Graphic("Graphic");
    qe::GameObject* object = graphic->get_gameObject();
    uitest::MaterialModifier* first = object->AddComponent<uitest::MaterialModifier>();
    uitest::MaterialModifier* second = object->AddComponent<uitest::MaterialModifier>();
    first->replacement = qe::Canvas::GetETC1SupportedCanvasMaterial();
    second->set_enabled(::Bool::From(false));
    GraphicJournal().clear();
    EXPECT_EQ(graphic->GetRenderMaterial(), qe::Canvas::GetETC1SupportedCanvasMaterial());
    EXPECT_EQ(GraphicJournal(), (std::vector<std::string>{"modify Graphic", "modify Graphic"}));
    m_World->Frames(1);
    auto* etc = static_cast<Object*>(ManagedObjectGetNative(qe::Canvas::GetETC1SupportedCanvasMaterial()));
    EXPECT_EQ(NativeRenderer(graphic)->GetMaterialID(0), etc->GetInstanceID());
}

TEST_F(UI_CanvasGraphic, TheRaycastWalkAsksFiltersUpTheHierarchyAsTheCanvasesAndGroupsSay)
{
    // Canvas > Outer (group) > Inner (group) > Graphic, a filter on each of
    // Outer and Graphic.
    qe::GameObject* outer = m_World->MakeObject("Outer", canvas->get_gameObject());
    qe::GameObject* inner = m_World->MakeObject("Inner", outer);
    TestGraphic* graphic = Graphic("Graphic", inner);
    qe::CanvasGroup* outerGroup = outer->AddComponent<qe::CanvasGroup>();
    qe::CanvasGroup* innerGroup = inner->AddComponent<qe::CanvasGroup>();
    outer->AddComponent<uitest::LocationFilter>();
    uitest::LocationFilter* own = graphic->get_gameObject()->AddComponent<uitest::LocationFilter>();
    const qe::Vector2 point(10.0f, 10.0f);
    auto ask = [&] {
        GraphicJournal().clear();
        return graphic->TestRaycast(point, nullptr).IsTrue();
    };
    EXPECT_TRUE(ask());
    EXPECT_EQ(GraphicJournal(), (std::vector<std::string>{"Graphic", "Outer"}));

    // The inner group ignores its parents: it is asked, the outer group is
    // not (its veto no longer counts), the other filters still are.
    IgnoreParents(innerGroup, true);
    outerGroup->set_blocksRaycasts(::Bool::From(false));
    EXPECT_TRUE(ask());
    EXPECT_EQ(GraphicJournal(), (std::vector<std::string>{"Graphic", "Outer"}));
    IgnoreParents(innerGroup, false);
    EXPECT_FALSE(ask()) << "the outer group blocks";
    outerGroup->set_blocksRaycasts(::Bool::From(true));

    // A filter that refuses ends the walk.
    own->accepts = ::Bool::From(false);
    EXPECT_FALSE(ask());
    EXPECT_EQ(GraphicJournal(), (std::vector<std::string>{"Graphic"}));
    own->accepts = ::Bool::From(true);

    // An override-sorting canvas on Inner ends the walk after Inner's
    // components.
    inner->AddComponent<qe::RectTransform>();
    qe::Canvas* sorting = inner->AddComponent<qe::Canvas>();
    sorting->set_overrideSorting(::Bool::From(true));
    EXPECT_TRUE(ask());
    EXPECT_EQ(GraphicJournal(), (std::vector<std::string>{"Graphic"}));

    // Disabled: false.
    graphic->set_enabled(::Bool::From(false));
    EXPECT_FALSE(ask());
}

TEST_F(UI_CanvasGraphic, FadesMoveOnlyTheRenderersColourOnTheFrameClock)
{
    TestGraphic* graphic = Graphic("Graphic");
    m_World->Frames(1);
    qe::CanvasRenderer* renderer = graphic->GetCanvasRenderer();
    renderer->SetColor(qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // 0.1 s at 0.02 s a frame: the first step at once, 0.2 a frame after.
    graphic->FadeColourTo(qe::Color(0.0f, 0.0f, 0.0f, 0.0f), 0.1f, ::Bool::From(false), ::Bool::From(false));
    m_World->Frames(2);
    const qe::Color halfway = renderer->GetColor();
    EXPECT_LT(halfway.r, 1.0f);
    EXPECT_GT(halfway.r, 0.0f);
    EXPECT_EQ(halfway.a, 1.0f) << "RGB only";
    m_World->Frames(6);
    EXPECT_EQ(renderer->GetColor(), qe::Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(graphic->GetColour(), qe::Color::White()) << "the graphic's own colour stays";

    // Alpha only: red, green and blue stay.
    renderer->SetColor(qe::Color(0.2f, 0.4f, 0.6f, 1.0f));
    graphic->FadeAlphaTo(0.0f, 0.1f, ::Bool::From(true));
    m_World->Frames(8);
    EXPECT_EQ(renderer->GetColor(), qe::Color(0.2f, 0.4f, 0.6f, 0.0f));

    // Towards the renderer's own colour: the running fade stops there.
    graphic->FadeColourTo(qe::Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, ::Bool::From(false), ::Bool::From(true));
    m_World->Frames(2);
    const qe::Color moving = renderer->GetColor();
    graphic->FadeColourTo(moving, 1.0f, ::Bool::From(false), ::Bool::From(true));
    m_World->Frames(3);
    EXPECT_EQ(renderer->GetColor(), moving);
    // Neither channel asked for: nothing, a running fade goes on.
    graphic->FadeColourTo(qe::Color(1.0f, 1.0f, 1.0f, 1.0f), 0.1f, ::Bool::From(false), ::Bool::From(true));
    graphic->FadeColourTo(qe::Color(0.0f, 0.0f, 0.0f, 0.0f), 0.1f, ::Bool::From(false), ::Bool::From(false),
                          ::Bool::From(false));
    m_World->Frames(8);
    EXPECT_EQ(renderer->GetColor(), qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
}

// 300 graphics recoloured every frame for 100 frames: once the pools and
// the queues have grown, their rebuilds allocate nothing on the collected
// heap and take no new list from a pool. (The engine side makes each
// renderer its own copy of the geometry, which the work mesh copies before it
// is refilled: that is the canvas's, not the graphics'.)
TEST_F(UI_CanvasGraphic, ThreeHundredGraphicsRecolouredEveryFrameKeepTheHeapAndCountersFlat)
{
    std::vector<TestGraphic*> graphics;
    for (int i = 0; i < 300; ++i)
        graphics.push_back(Graphic(("G" + std::to_string(i)).c_str(), nullptr, qe::Vector2(10.0f, 10.0f)));
    // One of them on the builder path with a shadow (the legacy path's
    // bridge makes a builder from the mesh's arrays each time).
    graphics[0]->SetUsesLegacyMeshPath(::Bool::From(false));
    graphics[0]->get_gameObject()->AddComponent<qe::UI::Shadow>();
    float red = 0.0f;
    auto recolour = [&] {
        red = red < 0.5f ? 1.0f : 0.0f;
        for (TestGraphic* graphic : graphics)
            graphic->SetColour(qe::Color(red, 0.5f, 0.5f, 1.0f));
    };
    for (int i = 0; i < 5; ++i)
    {
        recolour();
        m_World->Frames(1);
    }
    // The same frames without the recolouring, as the baseline.
    mr::GCCollect();
    const size_t heapIdleBefore = mr::GCTotalAllocatedBytes();
    m_World->Frames(100);
    const size_t heapIdle = mr::GCTotalAllocatedBytes() - heapIdleBefore;

    for (TestGraphic* graphic : graphics)
        Counts(graphic);
    auto created = [] {
        return std::vector<int32_t>{qe::UI::ListRecycler<qe::Component*>::GetPool()->GetCreatedCount(),
                                    qe::UI::ListRecycler<qe::UIVertex>::GetPool()->GetCreatedCount(),
                                    qe::UI::ListRecycler<qe::Vector3>::GetPool()->GetCreatedCount()};
    };
    const std::vector<int32_t> createdBefore = created();
    const size_t heapBefore = mr::GCTotalAllocatedBytes();
    for (int i = 0; i < 100; ++i)
    {
        recolour();
        m_World->Frames(1);
    }
    EXPECT_EQ(mr::GCTotalAllocatedBytes() - heapBefore, heapIdle);
    EXPECT_EQ(created(), createdBefore);
    for (TestGraphic* graphic : graphics)
        EXPECT_EQ(Counts(graphic), Rebuilt(100, 0));
    EXPECT_EQ(RendererVertices(graphics[0]), 12u) << "the shadowed one";
    EXPECT_TRUE(uitest::LoggedErrors().empty());
    EXPECT_TRUE(uitest::LoggedExceptions().empty());
}

// On the OpenGL ES device (llvmpipe, 64 x 64): a red default quad of 20 x 20
// in the middle of an overlay canvas, with an opaque black shadow offset by
// (4, -4), over a camera's white: the quad's colour in its middle and, past
// its right and bottom edges, the shadow; white where neither reaches.
TEST(UI_CanvasGraphicGLES, ADefaultQuadAndItsShadowReachTheScreen)
{
    ASSERT_TRUE(s_GraphicDoublesAdded);
    const std::string& graphics = uitest::StartUIGraphics();
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    UIWorld world(true);
    world.UseDisplaySizedScreen();
    qe::Camera* camera = world.MakeCamera("Camera", 0.0f);
    auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
    nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
    nativeCamera->SetBackgroundColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    qe::Canvas* canvas = uitest::MakeGraphicCanvas(world, "Canvas");
    TestGraphic* graphic = uitest::MakeGraphic(world, "Quad", canvas->get_gameObject(), qe::Vector2(20.0f, 20.0f));
    graphic->SetColour(qe::Color(1.0f, 0.0f, 0.0f, 1.0f));
    qe::UI::Shadow* shadow = graphic->get_gameObject()->AddComponent<qe::UI::Shadow>();
    shadow->SetShadowColour(qe::Color(0.0f, 0.0f, 0.0f, 1.0f));
    shadow->SetShadowOffset(qe::Vector2(4.0f, -4.0f));
    world.Frames(3);

    struct Probe
    {
        int x, y;
        uint8_t r, g, b;
        const char* what;
    };
    // The quad covers x and y 22..41 (image rows from the top), its shadow
    // 26..45.
    const Probe probes[] = {
        {32, 32, 255, 0, 0, "the quad"},     {44, 36, 0, 0, 0, "the shadow right of it"},
        {36, 44, 0, 0, 0, "the shadow below it"}, {24, 44, 255, 255, 255, "left of the shadow"},
        {44, 24, 255, 255, 255, "above the shadow"}, {4, 4, 255, 255, 255, "the corner"},
    };
    for (const Probe& probe : probes)
    {
        uint8_t rgba[4] = {};
        ASSERT_TRUE(world.FramePixel(probe.x, probe.y, rgba));
        EXPECT_NEAR(rgba[0], probe.r, 2) << probe.what;
        EXPECT_NEAR(rgba[1], probe.g, 2) << probe.what;
        EXPECT_NEAR(rgba[2], probe.b, 2) << probe.what;
    }
}
