// Masking and clipping over real frames of the UI harness: the stencil
// variants masks and masked graphics draw with (the depth table, sharing and
// counts, the mask graphic's colour, the alpha-clip flag, the nesting limit),
// the maskable graphic's stencil and clipping hooks, rect masks (resending,
// removal, nesting, culling) and the hierarchy walks; on the OpenGL ES device
// the stencil and rect clipping reach the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/MaskableCanvasGraphic.h"
#include "UI/Graphics/RectClipperRegistry.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Graphics/StencilMaterialCache.h"
#include "UI/Testing/GraphicDoubles.h"

namespace qe = QuarnEngine;
using qe::UI::Mask;
using qe::UI::MaskHierarchy;
using qe::UI::RectMask2D;
using qe::UI::StencilMaterialCache;
using qe::UI::StencilMaterialEntry;
using uitest::TestMaskable;
using uitest::UIWorld;

namespace
{
const bool s_Added = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// A row as (id, operation, compare, read, write, colour, alpha clip, count).
struct Row
{
    int32_t id, op, comp, read, write, colour;
    bool alphaClip;
    int32_t count;
    bool operator==(const Row& o) const
    {
        return id == o.id && op == o.op && comp == o.comp && read == o.read && write == o.write && colour == o.colour &&
               alphaClip == o.alphaClip && count == o.count;
    }
};
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << "{" << r.id << " " << r.op << " " << r.comp << " " << r.read << " " << r.write << " " << r.colour << " "
               << r.alphaClip << " x" << r.count << "}";
}

StencilMaterialEntry* EntryOf(qe::Material* variant)
{
    qe::UI::StencilMaterialList* entries = StencilMaterialCache::GetEntries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (entries->get_Item(i)->stencilMaterial == variant)
            return entries->get_Item(i);
    return nullptr;
}

Row RowOf(qe::Material* variant)
{
    StencilMaterialEntry* e = EntryOf(variant);
    if (e == nullptr)
        return Row{-1, -1, -1, -1, -1, -1, false, 0};
    return Row{e->stencilId, e->operation, e->compareFunction, e->readMask, e->writeMask, e->colourMask,
               e->useAlphaClip.IsTrue(), e->count};
}

UI::CanvasRenderer* NativeRenderer(qe::UI::CanvasGraphic* graphic)
{
    return static_cast<UI::CanvasRenderer*>(ManagedObjectGetNative(graphic->GetCanvasRenderer()));
}

// The material the renderer draws the graphic with.
int32_t RendererMaterial(qe::UI::CanvasGraphic* graphic)
{
    UI::CanvasRenderer* renderer = NativeRenderer(graphic);
    return renderer->GetMaterialCount() > 0 ? renderer->GetMaterialID(0) : 0;
}

std::vector<bool> s_CullEvents;
void RecordCull(TestMaskable*, ::Bool cull)
{
    s_CullEvents.push_back(cull.IsTrue());
}

int32_t IdOf(qe::Material* material)
{
    if (material == nullptr || ManagedObjectGetNative(material) == nullptr)
        return 0;
    return static_cast<::Object*>(ManagedObjectGetNative(material))->GetInstanceID();
}

class UI_Masking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_Added);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        m_World = std::make_unique<UIWorld>();
        canvas = uitest::MakeGraphicCanvas(*m_World, "Canvas");
        m_RowsBefore = StencilMaterialCache::GetEntries()->get_Count();
    }
    void TearDown() override
    {
        m_World.reset();
        EXPECT_EQ(StencilMaterialCache::GetEntries()->get_Count(), m_RowsBefore) << "every holder released its variants";
    }

    TestMaskable* Graphic(const char* name, qe::GameObject* parent = nullptr, qe::Vector2 size = qe::Vector2(100.0f, 100.0f))
    {
        return uitest::MakeMaskable(*m_World, name, parent != nullptr ? parent : canvas->get_gameObject(), size);
    }
    // A graphic with a mask on its object.
    Mask* MaskObject(const char* name, qe::GameObject* parent = nullptr, qe::Vector2 size = qe::Vector2(100.0f, 100.0f))
    {
        return Graphic(name, parent, size)->get_gameObject()->AddComponent<Mask>();
    }
    static qe::GameObject* Of(qe::Component* component) { return component->get_gameObject(); }

    std::unique_ptr<UIWorld> m_World;
    qe::Canvas* canvas = nullptr;
    int32_t m_RowsBefore = 0;
};
}  // namespace

TEST_F(UI_Masking, NestedMasksWriteOneStencilBitPerLevelAndTheirContentTestsIt)
{
    // Eight nested masks (depths 0 to 7), a graphic inside the innermost.
    std::vector<Mask*> masks;
    qe::GameObject* parent = canvas->get_gameObject();
    for (int i = 0; i < 8; ++i)
    {
        masks.push_back(MaskObject(("Mask" + std::to_string(i)).c_str(), parent));
        parent = Of(masks.back());
    }
    TestMaskable* content = Graphic("Content", parent);
    m_World->Frames(1);

    const int32_t kReplace = 2, kZero = 1, kKeep = 0, kEqual = 3, kAlways = 8;
    struct Case
    {
        int depth;
        Row push, pop;
    };
    const Case cases[] = {
        {0, {1, kReplace, kAlways, 255, 255, 15, true, 1}, {1, kZero, kAlways, 255, 255, 0, true, 1}},
        {1, {3, kReplace, kEqual, 1, 3, 15, true, 1}, {1, kReplace, kEqual, 1, 3, 0, true, 1}},
        {2, {7, kReplace, kEqual, 3, 7, 15, true, 1}, {3, kReplace, kEqual, 3, 7, 0, true, 1}},
        {7, {255, kReplace, kEqual, 127, 255, 15, true, 1}, {127, kReplace, kEqual, 127, 255, 0, true, 1}},
    };
    for (const Case& c : cases)
    {
        Mask* mask = masks[static_cast<size_t>(c.depth)];
        EXPECT_EQ(RowOf(mask->maskMaterial), c.push) << "push at depth " << c.depth;
        EXPECT_EQ(RowOf(mask->unmaskMaterial), c.pop) << "pop at depth " << c.depth;
        qe::UI::CanvasGraphic* graphic = mask->GetGraphic();
        EXPECT_EQ(RendererMaterial(graphic), IdOf(mask->maskMaterial)) << c.depth;
        UI::CanvasRenderer* renderer = NativeRenderer(graphic);
        EXPECT_TRUE(renderer->GetHasPopInstruction()) << c.depth;
        ASSERT_EQ(renderer->GetPopMaterialCount(), 1) << c.depth;
        EXPECT_EQ(renderer->GetPopMaterialID(0), IdOf(mask->unmaskMaterial)) << c.depth;
    }
    // The masks' own graphics get no test variant of their own; the content
    // at depth 8 tests all eight bits.
    for (Mask* mask : masks)
        EXPECT_EQ(static_cast<TestMaskable*>(mask->GetGraphic())->stencilMaterial, nullptr);
    EXPECT_EQ(content->stencilDepth, 8);
    EXPECT_EQ(RowOf(content->stencilMaterial), (Row{255, kKeep, kEqual, 255, 0, 15, false, 1}));
    EXPECT_EQ(RendererMaterial(content), IdOf(content->stencilMaterial));
    EXPECT_TRUE(uitest::LoggedErrors().empty());

    // A ninth mask is one too deep: an error with its object, the base
    // material, and the masks above still work.
    Mask* tooDeep = MaskObject("TooDeep", parent);
    m_World->Frames(1);
    ASSERT_EQ(uitest::LoggedErrors().size(), 1u);
    EXPECT_NE(uitest::LoggedErrors()[0].find("8"), std::string::npos) << uitest::LoggedErrors()[0];
    EXPECT_EQ(tooDeep->maskMaterial, nullptr);
    EXPECT_EQ(RendererMaterial(tooDeep->GetGraphic()), IdOf(qe::Canvas::GetDefaultCanvasMaterial()));
    EXPECT_EQ(RowOf(masks[7]->maskMaterial).id, 255);
}

TEST_F(UI_Masking, MasksShareVariantsByCountAndTheMaskGraphicsColourFollowsItsFlag)
{
    Mask* first = MaskObject("First");
    Mask* second = MaskObject("Second");
    m_World->Frames(1);
    ASSERT_NE(first->maskMaterial, nullptr);
    EXPECT_EQ(first->maskMaterial, second->maskMaterial);
    EXPECT_EQ(first->unmaskMaterial, second->unmaskMaterial);
    EXPECT_EQ(RowOf(first->maskMaterial).count, 2);
    EXPECT_EQ(RowOf(first->unmaskMaterial).count, 2);

    // Disabling one keeps the shared variants alive for the other.
    qe::Material* shared = first->maskMaterial;
    second->set_enabled(::Bool::From(false));
    m_World->Frames(1);
    EXPECT_EQ(RowOf(shared).count, 1);
    EXPECT_TRUE(qe::Object::op_Implicit(shared).IsTrue());
    EXPECT_EQ(second->maskMaterial, nullptr);
    EXPECT_EQ(second->unmaskMaterial, nullptr);
    EXPECT_FALSE(NativeRenderer(second->GetGraphic())->GetHasPopInstruction());
    EXPECT_EQ(NativeRenderer(second->GetGraphic())->GetPopMaterialCount(), 0);

    // The flag off: a variant of colour mask 0 replaces the other, which goes
    // when its last holder lets it go; on again: 15.
    TestMaskable* graphic = static_cast<TestMaskable*>(first->GetGraphic());
    first->SetShowMaskGraphic(::Bool::From(false));
    EXPECT_TRUE(graphic->materialDirty.IsTrue());
    m_World->Frames(1);
    EXPECT_EQ(RowOf(first->maskMaterial).colour, 0);
    EXPECT_EQ(EntryOf(shared), nullptr);
    m_World->Frames(1);
    EXPECT_FALSE(qe::Object::op_Implicit(shared).IsTrue()) << "destroyed at the frame's end";
    first->SetShowMaskGraphic(::Bool::From(true));
    m_World->Frames(1);
    EXPECT_EQ(RowOf(first->maskMaterial).colour, 15);
    // An equal value marks nothing.
    m_World->Frames(1);
    first->SetShowMaskGraphic(::Bool::From(true));
    EXPECT_FALSE(graphic->materialDirty.IsTrue());
}

TEST_F(UI_Masking, AcquireMakesRowsOnlyWhenStencilOrColourNeedOne)
{
    qe::Material* base = qe::Canvas::GetDefaultCanvasMaterial();
    qe::UI::StencilMaterialList* entries = StencilMaterialCache::GetEntries();
    const int32_t before = entries->get_Count();
    EXPECT_EQ(StencilMaterialCache::Acquire(base, 0, 2, 8, 15, 255, 255), base);
    EXPECT_EQ(StencilMaterialCache::Acquire(base, -3, 2, 8, 15), base);
    EXPECT_EQ(StencilMaterialCache::Acquire(base, 5), nullptr) << "the obsolete form";
    EXPECT_EQ(StencilMaterialCache::Acquire(nullptr, 1, 2, 8, 15, 255, 255), nullptr);
    EXPECT_EQ(entries->get_Count(), before);

    struct Case
    {
        int32_t id, op, write, colour;
        bool alphaClip;
    };
    const Case cases[] = {
        {0, 0, 255, 0, false},  // id 0 with colour 0 makes a row
        {1, 2, 255, 15, true},  // replace, write 255
        {1, 0, 0, 15, false},   // keep, write 0
        {1, 1, 255, 15, true},  // zero, write 255
        {1, 2, 0, 15, false},   // replace, write 0
    };
    std::vector<qe::Material*> made;
    for (const Case& c : cases)
    {
        qe::Material* variant = StencilMaterialCache::Acquire(base, c.id, c.op, 8, c.colour, 255, c.write);
        ASSERT_NE(variant, base) << c.id << " " << c.op;
        EXPECT_EQ(RowOf(variant), (Row{c.id, c.op, 8, 255, c.write, c.colour, c.alphaClip, 1})) << c.id << " " << c.op;
        EXPECT_EQ(variant->get_hideFlags(), static_cast<qe::HideFlags>(61));
        const std::string name = mr::StringToUtf8(variant->get_name());
        EXPECT_NE(name.find("Default UI Material"), std::string::npos) << name;
        made.push_back(variant);
    }
    EXPECT_EQ(entries->get_Count(), before + 5);
    // The same settings again count the row; releases count down.
    EXPECT_EQ(StencilMaterialCache::Acquire(base, 1, 2, 8, 15, 255, 255), made[1]);
    EXPECT_EQ(RowOf(made[1]).count, 2);
    StencilMaterialCache::Release(made[1]);
    EXPECT_EQ(RowOf(made[1]).count, 1);
    StencilMaterialCache::Release(base);  // not a variant: ignored
    StencilMaterialCache::Release(nullptr);
    for (qe::Material* variant : made)
        StencilMaterialCache::Release(variant);
    EXPECT_EQ(entries->get_Count(), before);

    // A material whose shader has no stencil properties is warned about
    // (the first missing one) and used as it is.
    qe::Material* plain = quarnapi::NewMaterial(qe::Shader::Find(mr::StringFromUtf8("Hidden/Internal-Colored")));
    plain->set_name(mr::StringFromUtf8("Plain"));
    EXPECT_EQ(StencilMaterialCache::Acquire(plain, 1, 2, 8, 15, 255, 255), plain);
    ASSERT_EQ(uitest::LoggedWarnings().size(), 1u);
    EXPECT_NE(uitest::LoggedWarnings()[0].find("Plain"), std::string::npos) << uitest::LoggedWarnings()[0];
    EXPECT_NE(uitest::LoggedWarnings()[0].find("_Stencil "), std::string::npos) << uitest::LoggedWarnings()[0];
    EXPECT_EQ(entries->get_Count(), before);
    m_World->DestroyNow(plain);
}

TEST_F(UI_Masking, ReleaseAllLeavesHoldersToAcquireFreshVariants)
{
    Mask* mask = MaskObject("Mask");
    TestMaskable* content = Graphic("Content", Of(mask));
    m_World->Frames(1);
    qe::Material* oldPush = mask->maskMaterial;
    qe::Material* oldTest = content->stencilMaterial;
    ASSERT_NE(oldTest, nullptr);
    StencilMaterialCache::ReleaseAll();
    EXPECT_EQ(StencilMaterialCache::GetEntries()->get_Count(), 0);
    m_World->Frames(1);
    EXPECT_FALSE(qe::Object::op_Implicit(oldPush).IsTrue());
    // A release of a destroyed one is ignored; the next rebuild acquires anew.
    StencilMaterialCache::Release(oldTest);
    mask->GetGraphic()->MarkMaterialDirty();
    content->RefreshMasking();
    m_World->Frames(1);
    EXPECT_NE(mask->maskMaterial, oldPush);
    EXPECT_EQ(RowOf(mask->maskMaterial).count, 1);
    EXPECT_EQ(RowOf(content->stencilMaterial), (Row{1, 0, 3, 1, 0, 15, false, 1}));
    EXPECT_EQ(RendererMaterial(content), IdOf(content->stencilMaterial));
}

TEST_F(UI_Masking, AMaskableGraphicTestsOnlyEnabledMasksAboveIt)
{
    Mask* mask = MaskObject("Mask");
    TestMaskable* content = Graphic("Content", Of(mask));
    m_World->Frames(1);
    EXPECT_EQ(content->stencilDepth, 1);
    EXPECT_EQ(RowOf(content->stencilMaterial), (Row{1, 0, 3, 1, 0, 15, false, 1}));

    // Not maskable: the base material, the variant still held until disable.
    qe::Material* held = content->stencilMaterial;
    content->SetMaskable(::Bool::From(false));
    m_World->Frames(1);
    EXPECT_EQ(content->stencilDepth, 0);
    EXPECT_EQ(RendererMaterial(content), IdOf(qe::Canvas::GetDefaultCanvasMaterial()));
    EXPECT_EQ(content->stencilMaterial, held);
    EXPECT_EQ(RowOf(held).count, 1);
    content->SetMaskable(::Bool::From(true));
    m_World->Frames(1);
    EXPECT_EQ(content->stencilMaterial, held);

    // A disabled mask, or one on an inactive object, does not count; its
    // change reaches the content through RefreshMasking.
    struct Case
    {
        const char* what;
        void (*apply)(Mask* mask, bool on);
    };
    const Case cases[] = {
        {"mask component", [](Mask* m, bool on) { m->set_enabled(::Bool::From(on)); }},
        {"mask graphic", [](Mask* m, bool on) { m->GetGraphic()->set_enabled(::Bool::From(on)); }},
    };
    for (const Case& c : cases)
    {
        c.apply(mask, false);
        m_World->Frames(1);
        EXPECT_EQ(content->stencilDepth, 0) << c.what;
        EXPECT_EQ(MaskHierarchy::StencilDepth(content->get_transform(), nullptr), 0) << c.what;
        EXPECT_EQ(RendererMaterial(content), IdOf(qe::Canvas::GetDefaultCanvasMaterial())) << c.what;
        c.apply(mask, true);
        m_World->Frames(1);
        EXPECT_EQ(content->stencilDepth, 1) << c.what;
    }
    // Disabling the content lets its variant go.
    content->set_enabled(::Bool::From(false));
    EXPECT_EQ(content->stencilMaterial, nullptr);
}

TEST_F(UI_Masking, TheSortingRootIsTheNearestOverrideCanvasElseTheOutermost)
{
    qe::Canvas* inner = uitest::MakeGraphicCanvas(*m_World, "Inner", Of(canvas));
    qe::Canvas* innermost = uitest::MakeGraphicCanvas(*m_World, "Innermost", Of(inner));
    qe::GameObject* leaf = m_World->MakeObject("Leaf", Of(innermost));
    EXPECT_EQ(MaskHierarchy::FindSortingRootCanvas(leaf->get_transform()), canvas->get_transform());
    inner->set_overrideSorting(::Bool::From(true));
    EXPECT_EQ(MaskHierarchy::FindSortingRootCanvas(leaf->get_transform()), inner->get_transform());
    innermost->set_overrideSorting(::Bool::From(true));
    EXPECT_EQ(MaskHierarchy::FindSortingRootCanvas(leaf->get_transform()), innermost->get_transform());
    qe::GameObject* loose = m_World->MakeObject("Loose");
    EXPECT_EQ(MaskHierarchy::FindSortingRootCanvas(loose->get_transform()), nullptr);

    // The depth stops after the sorting root: a mask above an override
    // canvas does not count below it.
    Mask* outer = MaskObject("Outer");
    qe::Canvas* sorted = uitest::MakeGraphicCanvas(*m_World, "Sorted", Of(outer));
    sorted->set_overrideSorting(::Bool::From(true));
    TestMaskable* content = Graphic("Content", Of(sorted));
    m_World->Frames(1);
    EXPECT_EQ(content->stencilDepth, 0);
    EXPECT_TRUE(MaskHierarchy::IsSameOrAncestor(canvas->get_transform(), content->get_transform()).IsTrue());
    EXPECT_FALSE(MaskHierarchy::IsSameOrAncestor(content->get_transform(), canvas->get_transform()).IsTrue());
    EXPECT_FALSE(MaskHierarchy::IsSameOrAncestor(nullptr, canvas->get_transform()).IsTrue());
}

TEST_F(UI_Masking, ARectMaskClipsTheGraphicsBelowItAndCullsThoseOutside)
{
    // A rect mask of 100 x 100 at the canvas's centre; a graphic of 40 x 40
    // inside, one half over the edge, one wholly outside.
    TestMaskable* holder = Graphic("Holder");
    RectMask2D* mask = Of(holder)->AddComponent<RectMask2D>();
    TestMaskable* inside = Graphic("Inside", Of(holder), qe::Vector2(40.0f, 40.0f));
    TestMaskable* edge = Graphic("Edge", Of(holder), qe::Vector2(40.0f, 40.0f));
    TestMaskable* outside = Graphic("Outside", Of(holder), qe::Vector2(40.0f, 40.0f));
    edge->GetRectTransform()->set_anchoredPosition(qe::Vector2(50.0f, 0.0f));
    outside->GetRectTransform()->set_anchoredPosition(qe::Vector2(200.0f, 0.0f));
    m_World->Frames(1);

    EXPECT_EQ(inside->clipParent, mask);
    EXPECT_EQ(holder->clipParent, nullptr) << "a rect mask on the graphic's own object does not clip it";
    EXPECT_EQ(mask->clipTargets->get_Count(), 3);
    const qe::Rect expected(-50.0f, -50.0f, 100.0f, 100.0f);
    for (TestMaskable* graphic : {inside, edge, outside})
    {
        UI::CanvasRenderer* renderer = NativeRenderer(graphic);
        EXPECT_TRUE(renderer->IsClipping());
        EXPECT_EQ(renderer->GetClipRect(), Rectf(-50.0f, -50.0f, 100.0f, 100.0f));
    }
    EXPECT_EQ(mask->GetClipRectInCanvas(), expected);
    EXPECT_FALSE(NativeRenderer(inside)->GetCull());
    EXPECT_FALSE(NativeRenderer(edge)->GetCull());
    EXPECT_TRUE(NativeRenderer(outside)->GetCull());

    // Moving it back in clears the cull flag in the next pass; the event
    // fires once per change and a still frame changes nothing.
    s_CullEvents.clear();
    outside->GetCullStateChanged()->AddListener(
        mr::DelegateFromFunction<qe::Events::EventActionOf<::Bool>>(outside, &RecordCull));
    outside->populateCount = 0;
    outside->GetRectTransform()->set_anchoredPosition(qe::Vector2(0.0f, 0.0f));
    m_World->Frames(1);
    EXPECT_FALSE(NativeRenderer(outside)->GetCull());
    EXPECT_EQ(outside->populateCount, 1) << "the cull change marked geometry";
    m_World->Frames(2);
    EXPECT_EQ(outside->populateCount, 1);
    EXPECT_EQ(s_CullEvents, std::vector<bool>{false});

    // Removing a target turns its clipping off at once.
    mask->RemoveClipTarget(static_cast<qe::UI::IRectClippable*>(static_cast<ManagedObject*>(edge)));
    EXPECT_FALSE(NativeRenderer(edge)->IsClipping());
    EXPECT_EQ(mask->clipTargets->get_Count(), 2);

    // Disabling the mask releases them all (clipping off, cull cleared).
    mask->set_enabled(::Bool::From(false));
    EXPECT_EQ(inside->clipParent, nullptr);
    EXPECT_FALSE(NativeRenderer(inside)->IsClipping());
    EXPECT_FALSE(NativeRenderer(inside)->GetCull());
    // A disabled rect mask accepts every point.
    EXPECT_TRUE(mask->IsLocationValid(qe::Vector2(10000.0f, 10000.0f), nullptr).IsTrue());
}

TEST_F(UI_Masking, RectMasksResendOnlyChangesUntilATargetComesOrGoes)
{
    TestMaskable* holder = Graphic("Holder");
    RectMask2D* mask = Of(holder)->AddComponent<RectMask2D>();
    m_World->Frames(1);
    EXPECT_FALSE(mask->forceReclip.IsTrue());
    EXPECT_EQ(mask->lastClipRect, qe::Rect(-50.0f, -50.0f, 100.0f, 100.0f));
    EXPECT_TRUE(mask->lastClipRectValid.IsTrue());

    TestMaskable* target = Graphic("Target", Of(holder), qe::Vector2(40.0f, 40.0f));
    m_World->Frames(1);
    EXPECT_TRUE(mask->forceReclip.IsTrue()) << "set by the target's arrival, never cleared";
    // The renderer's rectangle, changed behind the mask's back, is sent again
    // on every pass from now on.
    NativeRenderer(target)->DisableRectClipping();
    m_World->Frames(1);
    EXPECT_TRUE(NativeRenderer(target)->IsClipping());

    // Nested masks: the inner one clips to the intersection, in the
    // outermost canvas's space; an empty intersection is invalid and culls.
    TestMaskable* innerHolder = Graphic("InnerHolder", Of(holder), qe::Vector2(100.0f, 100.0f));
    innerHolder->GetRectTransform()->set_anchoredPosition(qe::Vector2(60.0f, 20.0f));
    RectMask2D* inner = Of(innerHolder)->AddComponent<RectMask2D>();
    TestMaskable* deep = Graphic("Deep", Of(innerHolder), qe::Vector2(20.0f, 20.0f));
    deep->GetRectTransform()->set_anchoredPosition(qe::Vector2(-40.0f, 0.0f));
    m_World->Frames(1);
    EXPECT_EQ(deep->clipParent, inner);
    EXPECT_EQ(inner->clipChain->get_Count(), 2);
    EXPECT_EQ(inner->clipChain->get_Item(0), mask) << "outermost first";
    EXPECT_EQ(inner->lastClipRect, qe::Rect(10.0f, -30.0f, 40.0f, 80.0f));
    EXPECT_EQ(NativeRenderer(deep)->GetClipRect(), Rectf(10.0f, -30.0f, 40.0f, 80.0f));
    innerHolder->GetRectTransform()->set_anchoredPosition(qe::Vector2(300.0f, 0.0f));
    m_World->Frames(1);
    EXPECT_FALSE(inner->lastClipRectValid.IsTrue());
    EXPECT_EQ(inner->lastClipRect, qe::Rect(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(NativeRenderer(deep)->IsClipping());
    EXPECT_TRUE(NativeRenderer(deep)->GetCull());

    // A sorting-override canvas between the mask and a graphic stops the
    // clipping of that graphic.
    qe::Canvas* sorted = uitest::MakeGraphicCanvas(*m_World, "Sorted", Of(holder));
    sorted->set_overrideSorting(::Bool::From(true));
    TestMaskable* apart = Graphic("Apart", Of(sorted), qe::Vector2(20.0f, 20.0f));
    m_World->Frames(1);
    EXPECT_EQ(apart->clipParent, nullptr);
    EXPECT_FALSE(NativeRenderer(apart)->IsClipping());

    // A mask outside any canvas has the zero rectangle.
    qe::GameObject* loose = m_World->MakeObject("Loose");
    loose->AddComponent<qe::RectTransform>();
    RectMask2D* looseMask = loose->AddComponent<RectMask2D>();
    EXPECT_EQ(looseMask->GetClipRectInCanvas(), qe::Rect(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(UI_Masking, ARectMaskWithoutARectTransformIsLoggedAndTheOthersStillClip)
{
    // A rect mask on an object with a plain transform raises in its pass;
    // the pass logs it with the mask's object and runs the other masks, and
    // the graphic rebuilds follow.
    qe::GameObject* broken = m_World->MakeObject("Broken", Of(canvas));
    broken->AddComponent<RectMask2D>();
    TestMaskable* holder = Graphic("Holder");
    RectMask2D* mask = Of(holder)->AddComponent<RectMask2D>();
    TestMaskable* inside = Graphic("Inside", Of(holder), qe::Vector2(40.0f, 40.0f));
    m_World->Frames(1);
    ASSERT_FALSE(uitest::LoggedExceptions().empty());
    EXPECT_EQ(uitest::LoggedExceptions()[0].rfind("NullReferenceException", 0), 0u) << uitest::LoggedExceptions()[0];
    EXPECT_EQ(uitest::LoggedExceptionContexts()[0], "Broken");
    EXPECT_EQ(inside->clipParent, mask);
    EXPECT_TRUE(NativeRenderer(inside)->IsClipping());
    EXPECT_EQ(inside->populateCount, 1);
}

// On the OpenGL ES device (llvmpipe, 64 x 64, an 8-bit stencil) over a
// camera's white: what masks and rect masks let through. Image coordinates
// from the top left; the canvas's centre is the display's.
namespace
{
struct Probe
{
    int x, y;
    uint8_t r, g, b;
    const char* what;
};

class UI_MaskingGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_Added);
        const std::string& graphics = uitest::StartUIGraphics();
        if (!graphics.empty())
            GTEST_SKIP() << graphics;
        world = std::make_unique<UIWorld>(true);
        world->UseDisplaySizedScreen();
        qe::Camera* camera = world->MakeCamera("Camera", 0.0f);
        auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
        nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
        nativeCamera->SetBackgroundColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        canvas = uitest::MakeGraphicCanvas(*world, "Canvas");
    }
    void TearDown() override { world.reset(); }

    TestMaskable* Quad(const char* name, qe::GameObject* parent, float size, qe::Vector2 at, qe::Color colour)
    {
        TestMaskable* graphic = uitest::MakeMaskable(*world, name, parent, qe::Vector2(size, size));
        graphic->GetRectTransform()->set_anchoredPosition(at);
        graphic->SetColour(colour);
        return graphic;
    }
    void Expect(const std::vector<Probe>& probes, const char* scene)
    {
        for (const Probe& probe : probes)
        {
            uint8_t rgba[4] = {};
            ASSERT_TRUE(world->FramePixel(probe.x, probe.y, rgba));
            EXPECT_NEAR(rgba[0], probe.r, 2) << scene << ": " << probe.what;
            EXPECT_NEAR(rgba[1], probe.g, 2) << scene << ": " << probe.what;
            EXPECT_NEAR(rgba[2], probe.b, 2) << scene << ": " << probe.what;
        }
    }

    std::unique_ptr<UIWorld> world;
    qe::Canvas* canvas = nullptr;
    const qe::Color red{1.0f, 0.0f, 0.0f, 1.0f};
    const qe::Color green{0.0f, 1.0f, 0.0f, 1.0f};
    const qe::Color blue{0.0f, 0.0f, 1.0f, 1.0f};
};
}  // namespace

TEST_F(UI_MaskingGLES, AMaskShowsItsChildOnlyInsideItself)
{
    // A red mask of 20 x 20 (x and y 22..41) with a green child of 40 x 40.
    TestMaskable* mask = Quad("Mask", canvas->get_gameObject(), 20.0f, qe::Vector2(0.0f, 0.0f), red);
    Mask* component = mask->get_gameObject()->AddComponent<Mask>();
    Quad("Child", mask->get_gameObject(), 40.0f, qe::Vector2(0.0f, 0.0f), green);
    world->Frames(3);
    Expect({{32, 32, 0, 255, 0, "the child inside the mask"},
            {24, 24, 0, 255, 0, "the child near the mask's corner"},
            {16, 32, 255, 255, 255, "the child's part left of the mask"},
            {32, 46, 255, 255, 255, "the child's part below the mask"},
            {4, 4, 255, 255, 255, "the corner"}},
           "mask and child");

    // A smaller child leaves a ring of the mask's own colour, which goes
    // when the mask graphic is not shown.
    world->DestroyNow(mask->get_transform()->GetChild(0)->get_gameObject());
    Quad("Small", mask->get_gameObject(), 8.0f, qe::Vector2(0.0f, 0.0f), green);
    world->Frames(2);
    Expect({{32, 32, 0, 255, 0, "the small child"}, {24, 32, 255, 0, 0, "the mask's ring"}}, "mask shown");
    component->SetShowMaskGraphic(::Bool::From(false));
    world->Frames(2);
    Expect({{32, 32, 0, 255, 0, "the small child"}, {24, 32, 255, 255, 255, "the ring, not shown"}}, "mask hidden");
}

TEST_F(UI_MaskingGLES, NestedOffsetMasksShowOnlyTheirIntersection)
{
    // Mask A of 24 x 24 moved 6 left and 6 down (image x 14..37, y 26..49),
    // mask B of 24 x 24 inside it moved 12 right and 12 up (image x 26..49,
    // y 14..37): they meet at x and y 26..37. A blue child of 60 x 60 in B.
    TestMaskable* a = Quad("A", canvas->get_gameObject(), 24.0f, qe::Vector2(-6.0f, -6.0f), red);
    a->get_gameObject()->AddComponent<Mask>()->SetShowMaskGraphic(::Bool::From(false));
    TestMaskable* b = Quad("B", a->get_gameObject(), 24.0f, qe::Vector2(12.0f, 12.0f), red);
    b->get_gameObject()->AddComponent<Mask>()->SetShowMaskGraphic(::Bool::From(false));
    Quad("Content", b->get_gameObject(), 60.0f, qe::Vector2(0.0f, 0.0f), blue);
    world->Frames(3);
    Expect({{32, 32, 0, 0, 255, "the intersection"},
            {20, 44, 255, 255, 255, "inside A only"},
            {44, 20, 255, 255, 255, "inside B only"},
            {8, 8, 255, 255, 255, "outside both"}},
           "nested masks");
}

TEST_F(UI_MaskingGLES, ARectMaskClipsAtItsEdgeAndCullsWhatLiesOutside)
{
    // A rect mask of 20 x 20 (x and y 22..41) holding a green quad of 20 x 20
    // moved 10 right (x 32..51) and a blue one wholly outside.
    qe::GameObject* holder = world->MakeObject("Holder", canvas->get_gameObject());
    holder->AddComponent<qe::RectTransform>()->set_sizeDelta(qe::Vector2(20.0f, 20.0f));
    holder->AddComponent<RectMask2D>();
    TestMaskable* edge = Quad("Edge", holder, 20.0f, qe::Vector2(10.0f, 0.0f), green);
    TestMaskable* outside = Quad("Outside", holder, 10.0f, qe::Vector2(-24.0f, 0.0f), blue);
    world->Frames(3);
    Expect({{36, 32, 0, 255, 0, "the quad inside the mask"},
            {46, 32, 255, 255, 255, "the quad past the mask's right edge"},
            {28, 32, 255, 255, 255, "inside the mask, left of the quad"},
            {8, 32, 255, 255, 255, "where the culled quad would be"}},
           "rect mask");
    EXPECT_FALSE(NativeRenderer(edge)->GetCull());
    EXPECT_TRUE(NativeRenderer(outside)->GetCull());
}

TEST_F(UI_MaskingGLES, AMasksTransparentPartsLetNothingThrough)
{
    // The push material clips alpha (its keyword variant of the UI shader
    // discards what ends below 0.001), so a transparent mask graphic writes
    // no stencil and its child shows nowhere; an opaque one lets it show.
    TestMaskable* mask = Quad("Mask", canvas->get_gameObject(), 20.0f, qe::Vector2(0.0f, 0.0f), qe::Color(1.0f, 0.0f, 0.0f, 0.0f));
    Mask* component = mask->get_gameObject()->AddComponent<Mask>();
    component->SetShowMaskGraphic(::Bool::From(false));
    Quad("Child", mask->get_gameObject(), 10.0f, qe::Vector2(0.0f, 0.0f), green);
    world->Frames(3);
    Expect({{32, 32, 255, 255, 255, "the child under a transparent mask"}}, "transparent mask");
    mask->SetColour(red);
    world->Frames(2);
    Expect({{32, 32, 0, 255, 0, "the child under an opaque mask"}}, "opaque mask");
}
