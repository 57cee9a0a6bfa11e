// The layout system on code-built hierarchies in a UI world, rebuilt
// through real frames: size queries and their priority rule, marking and
// the queue's one entry per root, the order of the four passes (recorded by
// test inputs and drivers), the horizontal, vertical and grid groups with
// the worked examples, ignored children, the fitters, and the graphics'
// layout marks reaching the rebuild.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/Layout/LayoutRebuild.h"
#include "UI/Layout/SizeFitters.h"
#include "UI/Testing/GraphicDoubles.h"

namespace qe = QuarnEngine;
namespace ui = QuarnEngine::UI;
using uitest::UIWorld;

namespace layouttest
{
// One list for the whole process: the recorders are plain functions without a context to write to,
// and the list outlives the world. SetUp clears it, and a test that compares it clears it again
// after its settling frame.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Gives the name of the game object, not of the component, so an input and a driver on one object
// log the same name and only the prefix tells them apart.
std::string NameOf(qe::Component* component)
{
    return mr::StringToUtf8(component->get_gameObject()->get_name());
}

// A layout input with set values (priority and six sizes) that records its
// compute calls as "h <name>" and "v <name>".
struct LayoutProbe : qe::MonoBehaviour
{
    // The getters read fixed positions, so this order, the getters' indices and the lists given to
    // AddProbe must stay in step. A negative entry means no value.
    float sizes[6];  // min, preferred, flexible width; the same of height
    int32_t priority;
};

// Drivers recording "<kind>-h <name>" and "<kind>-v <name>".
struct ProbeSelfDriver : qe::MonoBehaviour {};
// Both driver types are empty; what sets them apart is the marker interface each one registers
// below, together with its own journal prefix.
struct ProbeGroupDriver : qe::MonoBehaviour {};

// The cast is unchecked. It holds because the input table that leads here is registered on
// LayoutProbe alone.
LayoutProbe* ProbeSelf(ManagedObject* self) { return static_cast<LayoutProbe*>(self); }
void ProbeH(ManagedObject* self) { Journal().push_back("h " + NameOf(ProbeSelf(self))); }
void ProbeV(ManagedObject* self) { Journal().push_back("v " + NameOf(ProbeSelf(self))); }
float ProbeMinW(ManagedObject* self) { return ProbeSelf(self)->sizes[0]; }
float ProbePrefW(ManagedObject* self) { return ProbeSelf(self)->sizes[1]; }
float ProbeFlexW(ManagedObject* self) { return ProbeSelf(self)->sizes[2]; }
float ProbeMinH(ManagedObject* self) { return ProbeSelf(self)->sizes[3]; }
float ProbePrefH(ManagedObject* self) { return ProbeSelf(self)->sizes[4]; }
float ProbeFlexH(ManagedObject* self) { return ProbeSelf(self)->sizes[5]; }
int32_t ProbePriority(ManagedObject* self) { return ProbeSelf(self)->priority; }
// The entries are matched by position to the members of ILayoutInputVTable. The six size getters
// share one signature, so two of them swapped would still compile and only show up as wrong sizes.
const ui::ILayoutInputVTable kProbeInputTable = {&ProbeH,    &ProbeV,    &ProbeMinW,  &ProbePrefW,   &ProbeFlexW,
                                                 &ProbeMinH, &ProbePrefH, &ProbeFlexH, &ProbePriority};
// Starts every size at "no value". A probe added with an empty list therefore still takes part in
// the passes but offers no size, whereas a 0 would count as a real value at the probe's priority.
void ConstructProbe(ManagedObject* self)
{
    for (float& size : ProbeSelf(self)->sizes)
        size = -1.0f;
}

void SelfH(ManagedObject* self) { Journal().push_back("self-h " + NameOf(static_cast<qe::Component*>(self))); }
void SelfV(ManagedObject* self) { Journal().push_back("self-v " + NameOf(static_cast<qe::Component*>(self))); }
void GroupH(ManagedObject* self) { Journal().push_back("group-h " + NameOf(static_cast<qe::Component*>(self))); }
void GroupV(ManagedObject* self) { Journal().push_back("group-v " + NameOf(static_cast<qe::Component*>(self))); }
// The two tables have the same shape; separate functions are needed only so that the journal shows
// which kind of driver ran.
const ui::ILayoutDriverVTable kSelfDriverTable = {&SelfH, &SelfV};
const ui::ILayoutDriverVTable kGroupDriverTable = {&GroupH, &GroupV};

}  // namespace layouttest

QUARN_DECLARE_MANAGED_TYPE(layouttest::LayoutProbe);
QUARN_DECLARE_MANAGED_TYPE(layouttest::ProbeSelfDriver);
QUARN_DECLARE_MANAGED_TYPE(layouttest::ProbeGroupDriver);

namespace layouttest
{
// Passed by address to AddUITestClasses in the static initialiser below, which is how the test
// doubles get into the class set.
void AddLayoutDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LayoutProbe>();
    assembly.Add<ProbeSelfDriver>();
    assembly.Add<ProbeGroupDriver>();
}
}  // namespace layouttest

QUARN_DEFINE_MANAGED_TYPE(layouttest::LayoutProbe)
{
    builder.Name("ManagedUITests", "LayoutProbe").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Constructor(&layouttest::ConstructProbe);
    // Only the priority is registered as a field; the layout code gets the sizes through the
    // getters of the input table.
    builder.Field("priority", &layouttest::LayoutProbe::priority);
    builder.Implements<QuarnEngine::UI::ILayoutInput>(&layouttest::kProbeInputTable);
}
// Two interfaces are needed: ILayoutDriver brings the table with the calls, while
// ILayoutSelfDriver has no table and only marks the kind. That mark puts these calls ahead of the
// group drivers on the same object.
QUARN_DEFINE_MANAGED_TYPE(layouttest::ProbeSelfDriver)
{
    builder.Name("ManagedUITests", "ProbeSelfDriver").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Implements<QuarnEngine::UI::ILayoutDriver>(&layouttest::kSelfDriverTable);
    builder.Implements<QuarnEngine::UI::ILayoutSelfDriver>();
}
// The group mark has a second effect besides the order of calls: an active group driver on a
// parent makes MarkLayoutForRebuild climb past the child to that parent.
QUARN_DEFINE_MANAGED_TYPE(layouttest::ProbeGroupDriver)
{
    builder.Name("ManagedUITests", "ProbeGroupDriver").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Implements<QuarnEngine::UI::ILayoutDriver>(&layouttest::kGroupDriverTable);
    builder.Implements<QuarnEngine::UI::ILayoutGroupDriver>();
}

namespace
{
using layouttest::Journal;
using layouttest::LayoutProbe;

// The comma expression runs both registrations during static initialisation, thus before the first
// SetUp starts the player, and then yields true. The flag is tested in SetUp.
const bool s_LayoutDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses),
                                   uitest::AddUITestClasses(&layouttest::AddLayoutDoubleClasses), true);

// An object with a rect transform of the size under the parent.
qe::RectTransform* MakeRect(UIWorld& world, const char* name, qe::GameObject* parent,
                            qe::Vector2 size = qe::Vector2(100, 100))
{
    qe::GameObject* object = world.MakeObject(name, parent);
    qe::RectTransform* rect = object->AddComponent<qe::RectTransform>();
    // The size delta equals the real size only while both anchors coincide on an axis. The fitter
    // test spreads them and has to read get_rect for the width.
    rect->set_sizeDelta(size);
    return rect;
}

// Fills the sizes from the front and leaves the rest at -1: {-1, 100} gives a preferred width of
// 100 and no minimum, flexible width or heights. Entries beyond the sixth are dropped.
LayoutProbe* AddProbe(qe::RectTransform* rect, int32_t priority, std::vector<float> sizes)
{
    LayoutProbe* probe = rect->get_gameObject()->AddComponent<LayoutProbe>();
    probe->priority = priority;
    for (size_t i = 0; i < sizes.size() && i < 6; ++i)
        probe->sizes[i] = sizes[i];
    return probe;
}

// Sets widths only. The default of -1 for the flexible width means no value, so such a child takes
// a share of spare room only when its group forces expansion.
ui::LayoutElement* AddElement(qe::RectTransform* rect, float minWidth, float preferredWidth, float flexibleWidth = -1)
{
    ui::LayoutElement* element = rect->get_gameObject()->AddComponent<ui::LayoutElement>();
    element->SetMinWidth(minWidth);
    element->SetPreferredWidth(preferredWidth);
    element->SetFlexibleWidth(flexibleWidth);
    return element;
}

// A placed child's span inside its parent along an axis: (offset from the
// left or top edge, size).
struct Span
{
    float pos, size;
    // Compares floats exactly. This works because the expected positions are whole numbers reached
    // by sums and halvings that a float holds without rounding.
    bool operator==(const Span& other) const { return pos == other.pos && size == other.size; }
};
// Found by gtest through the type's namespace, so a failed comparison prints the two spans as
// numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Span& span)
{
    return out << "(" << span.pos << ", " << span.size << ")";
}
// Turns the pivot based position into a distance from the parent's edge, which is right only for a
// child anchored at the parent's upper left corner. With size 100 and pivot 0.5, an anchored x of
// 50 gives 0. Anchored y grows upwards while the span counts downwards, hence the sign change: -50
// gives 50 - 0.5 * 100 = 0.
Span SpanOf(qe::RectTransform* child, int32_t axis)
{
    const qe::Vector2 anchored = child->get_anchoredPosition();
    const qe::Vector2 size = child->get_sizeDelta();
    const qe::Vector2 pivot = child->get_pivot();
    if (axis == 0)
        return Span{anchored.x - pivot.x * size.x, size.x};
    return Span{-anchored.y - (1.0f - pivot.y) * size.y, size.y};
}

// Asks for the instance on each call, so no test holds on to a queue pointer of its own.
ui::RebuildList* LayoutQueue()
{
    return ui::CanvasRebuildQueue::get_Instance()->layoutQueue;
}

// Each test gets a world and a canvas of its own, while the journal, the entry pool and the
// registered classes are shared by the tests of the process. Pool counts must therefore be
// compared with a count taken in the same test, not with a fixed number.
class UI_Layout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The checks come before the world is made: a failed ASSERT leaves SetUp at once, gtest
        // skips the test body, and TearDown then merely resets an empty pointer.
        ASSERT_TRUE(s_LayoutDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        world = std::make_unique<UIWorld>();
        canvas = uitest::MakeGraphicCanvas(*world, "Canvas");
        Journal().clear();
    }
    void TearDown() override { world.reset(); }

    // The canvas carries no group driver, so a rect placed directly under it is its own layout
    // root.
    qe::GameObject* CanvasObject() { return canvas->get_gameObject(); }

    std::unique_ptr<UIWorld> world;
    qe::Canvas* canvas = nullptr;
};
}  // namespace

// Runs no frame: a query reads the inputs as they are at the moment of the call, so sizes count
// without a rebuild.
TEST_F(UI_Layout, QueriesTakeTheHighestPriorityAndTheLargerOfEqualOnes)
{
    struct Input
    {
        int32_t priority;
        float minWidth, preferredWidth;
        bool enabled;
    };
    struct Case
    {
        const char* what;
        std::vector<Input> inputs;
        float min, preferred;
    };
    // The first two rows swap the order of the components to show that only the priority decides.
    // In the third, -1 at priority 1 is skipped without raising the priority, so the 100 at
    // priority 0 still counts. In the sixth, the preferred 10 is lifted to the minimum 30. In the
    // seventh, a counted probe would have turned the result into 5 and 50.
    const Case cases[] = {
        {"an element's 50 beats a priority-0 100", {{0, -1, 100, true}, {1, -1, 50, true}}, 0, 50},
        {"in either order", {{1, -1, 50, true}, {0, -1, 100, true}}, 0, 50},
        {"the element's -1 defers to the 100", {{1, -1, -1, true}, {0, -1, 100, true}}, 0, 100},
        {"equal priorities take the larger", {{0, -1, 30, true}, {0, -1, 80, true}}, 0, 80},
        {"and the other way round", {{0, -1, 80, true}, {0, -1, 30, true}}, 0, 80},
        {"preferred is never below minimum", {{0, 30, 10, true}}, 30, 30},
        {"a disabled input does not count", {{0, -1, 100, true}, {1, 5, 50, false}}, 0, 100},
        {"nothing active gives 0", {{0, 20, 100, false}}, 0, 0},
        {"no inputs at all", {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        qe::RectTransform* rect = MakeRect(*world, "Queried", CanvasObject());
        for (const Input& input : c.inputs)
        {
            // Only the two widths are given, so the flexible height stays at -1 and the flexible
            // query below falls back to 0.
            LayoutProbe* probe = AddProbe(rect, input.priority, {input.minWidth, input.preferredWidth});
            probe->set_enabled(::Bool::From(input.enabled));
        }
        EXPECT_EQ(ui::LayoutQuery::GetMinWidth(rect), c.min) << c.what;
        EXPECT_EQ(ui::LayoutQuery::GetPreferredWidth(rect), c.preferred) << c.what;
        EXPECT_EQ(ui::LayoutQuery::GetPreferredSize(rect, 0), c.preferred) << c.what;
        EXPECT_EQ(ui::LayoutQuery::GetFlexibleSize(rect, 1), 0.0f) << c.what;
    }
    // The source is the input whose value was taken.
    qe::RectTransform* rect = MakeRect(*world, "Sourced", CanvasObject());
    // The probe offers the larger value at priority 0, so a result of 50 also shows that a
    // LayoutElement outranks priority 0 without any setting.
    AddProbe(rect, 0, {-1, 100});
    ui::LayoutElement* element = AddElement(rect, -1, 50);
    qe::Component* source = nullptr;
    // The selector is a pointer to a table member that is itself a function pointer, so one
    // routine can serve every size. The 0.0f is returned when no input has a value.
    EXPECT_EQ(ui::LayoutQuery::ResolveLayoutValue(rect, &ui::ILayoutInputVTable::GetPreferredWidth, 0.0f, &source), 50.0f);
    EXPECT_EQ(source, element);
    // A null rect is answered with 0 and raises nothing, unlike a null root given to
    // ForceRebuildImmediate.
    EXPECT_EQ(ui::LayoutQuery::GetMinWidth(nullptr), 0.0f);
}

TEST_F(UI_Layout, MarkingQueuesOneEntryForTheOutermostGroup)
{
    // outer group - inner group - element, and a lone element beside them.
    qe::RectTransform* outer = MakeRect(*world, "Outer", CanvasObject(), qe::Vector2(300, 100));
    ui::HorizontalLayoutGroup* outerGroup = outer->get_gameObject()->AddComponent<ui::HorizontalLayoutGroup>();
    qe::RectTransform* inner = MakeRect(*world, "Inner", outer->get_gameObject());
    inner->get_gameObject()->AddComponent<ui::VerticalLayoutGroup>();
    qe::RectTransform* leaf = MakeRect(*world, "Leaf", inner->get_gameObject());
    qe::RectTransform* lone = MakeRect(*world, "Lone", CanvasObject());
    // Building the hierarchy may queue marks of its own. This frame drains them, so the counts
    // below start from 0.
    world->Frames(1);
    ASSERT_EQ(LayoutQueue()->get_Count(), 0);

    ui::LayoutRebuildEntry::EntryPool* pool = ui::LayoutRebuildEntry::GetPool();
    // Climbs from the leaf to Inner, whose group drives it, then to Outer, and stops there because
    // the canvas has no group driver.
    ui::LayoutRebuildEntry::MarkLayoutForRebuild(leaf);
    ASSERT_EQ(LayoutQueue()->get_Count(), 1);
    // The list does not hand out its elements as LayoutRebuildEntry. The cast is right because the
    // list was empty and the mark above queued the one element in it.
    auto* entry = reinterpret_cast<ui::LayoutRebuildEntry*>(LayoutQueue()->At(0));
    EXPECT_EQ(entry->target, outer) << "the outer group is the root";
    // Taken while the entry for Outer is still queued, so this count includes it.
    const int32_t active = pool->GetActiveCount();
    // Ten more marks for the same root. Each takes an entry from the pool and is refused by the
    // queue; if refused entries were not returned, the active count would rise by 10.
    for (int i = 0; i < 5; ++i)
    {
        ui::LayoutRebuildEntry::MarkLayoutForRebuild(leaf);
        ui::LayoutRebuildEntry::MarkLayoutForRebuild(inner);
    }
    EXPECT_EQ(LayoutQueue()->get_Count(), 1) << "one entry per root";
    EXPECT_EQ(pool->GetActiveCount(), active) << "refused entries went back to the pool";

    // The climb ends at the rect itself, and without an active driver there is nothing to lay out,
    // so the count stays at 1.
    ui::LayoutRebuildEntry::MarkLayoutForRebuild(lone);
    EXPECT_EQ(LayoutQueue()->get_Count(), 1) << "no driver and no group above: nothing";
    lone->get_gameObject()->AddComponent<ui::ContentSizeFitter>();
    ui::LayoutRebuildEntry::MarkLayoutForRebuild(lone);
    EXPECT_EQ(LayoutQueue()->get_Count(), 2) << "a self root with its own driver";
    world->Frames(1);
    EXPECT_EQ(LayoutQueue()->get_Count(), 0);
    // The count noted above included Outer's entry. Outer's and Lone's entries have both been
    // returned by now, which leaves one less than that count.
    EXPECT_EQ(pool->GetActiveCount(), active - 1) << "done entries went back";

    // A disabled outer group is no longer a driver: the inner one is root.
    outerGroup->set_enabled(::Bool::From(false));
    // Drains marks that disabling the group may have caused, so that the entry at index 0 below
    // comes from the mark on the leaf.
    world->Frames(1);
    ui::LayoutRebuildEntry::MarkLayoutForRebuild(leaf);
    ASSERT_EQ(LayoutQueue()->get_Count(), 1);
    EXPECT_EQ(reinterpret_cast<ui::LayoutRebuildEntry*>(LayoutQueue()->At(0))->target, inner);
    world->Frames(1);
    // The rect transform's reapply-driven event marks the driven rect.
    qe::RectTransform::SendReapplyDrivenProperties(leaf);
    EXPECT_EQ(LayoutQueue()->get_Count(), 1);
    world->Frames(1);
}

TEST_F(UI_Layout, PassesRunInputsBottomUpAndDriversTopDown)
{
    // Root: input, group driver and self driver (added in that order);
    // A: input and group driver, with child A1 (input); B: no input, with
    // child B1 (input, never reached by the input passes); C: a disabled
    // input only.
    qe::RectTransform* root = MakeRect(*world, "Root", CanvasObject());
    AddProbe(root, 0, {});
    // Added before the self driver on purpose: the expected "self-h Root" ahead of "group-h Root"
    // then cannot come from the order of the components.
    root->get_gameObject()->AddComponent<layouttest::ProbeGroupDriver>();
    root->get_gameObject()->AddComponent<layouttest::ProbeSelfDriver>();
    qe::RectTransform* a = MakeRect(*world, "A", root->get_gameObject());
    AddProbe(a, 0, {});
    a->get_gameObject()->AddComponent<layouttest::ProbeGroupDriver>();
    AddProbe(MakeRect(*world, "A1", a->get_gameObject()), 0, {});
    qe::RectTransform* b = MakeRect(*world, "B", root->get_gameObject());
    // B has no input, so the input walk ends at B and B1 must not appear in the journal, although
    // its own probe is active.
    AddProbe(MakeRect(*world, "B1", b->get_gameObject()), 0, {});
    qe::RectTransform* c = MakeRect(*world, "C", root->get_gameObject());
    // A disabled input counts as none, so no entry for C may appear either.
    AddProbe(c, 0, {})->set_enabled(::Bool::From(false));
    world->Frames(1);
    // The frame above has already rebuilt the new hierarchy and logged calls; without this the
    // comparison would see them too.
    Journal().clear();

    // The root has no group above it and is queued only because it carries an active driver
    // itself.
    ui::LayoutRebuildEntry::MarkLayoutForRebuild(root);
    world->Frames(1);
    // Both horizontal passes finish before the first vertical one, so a height may depend on a
    // width that has just been set. A1 appears among the inputs but not among the drivers, as it
    // has none.
    const std::vector<std::string> expected = {
        "h A1", "h A", "h Root",                             // inputs, children first
        "self-h Root", "group-h Root", "group-h A",          // self drivers first, parents first
        "v A1", "v A", "v Root",
        "self-v Root", "group-v Root", "group-v A",
    };
    EXPECT_EQ(Journal(), expected);

    Journal().clear();
    // Goes straight to the four passes, with no queue and no frame, and must leave the same
    // journal.
    ui::LayoutRebuildEntry::ForceRebuildImmediate(root);
    EXPECT_EQ(Journal(), expected) << "at once, outside the frame";
    ManagedObject* raised = nullptr;
    // CatchInto returns false when the call raised, and stores the raised object in its first
    // argument.
    EXPECT_FALSE(mr::CatchInto(&raised, [] { ui::LayoutRebuildEntry::ForceRebuildImmediate(nullptr); }));
    EXPECT_NE(raised, nullptr) << "a null root is a null reference";
}

TEST_F(UI_Layout, HorizontalGroupPlacesTheWorkedExamples)
{
    // Two children of min 50, preferred 100; spacing 10.
    struct Case
    {
        const char* what;
        float width;
        int32_t alignment;
        bool expand;
        Span first, second;
    };
    // The totals are 50 + 50 + 10 = 110 minimum and 210 preferred. At 300, 90 are left: centring
    // starts at 45, and expanding gives each child 45 more, thus 145. At 160, (160 - 110) / (210 -
    // 110) = 0.5, so each child gets 50 + 0.5 * 50 = 75 and the second starts at 85. At 100, both
    // keep 50 and the row ends at 110, 10 past the edge.
    const Case cases[] = {
        {"upper left", 300, 0, false, {0, 100}, {110, 100}},
        {"upper centre", 300, 1, false, {45, 100}, {155, 100}},
        {"force expand shares the rest", 300, 0, true, {0, 145}, {155, 145}},
        {"short of preferred: halfway to minimum", 160, 0, false, {0, 75}, {85, 75}},
        {"below the minimum: overflowing", 100, 0, false, {0, 50}, {60, 50}},
    };
    for (const Case& c : cases)
    {
        qe::RectTransform* group = MakeRect(*world, "Row", CanvasObject(), qe::Vector2(c.width, 80));
        auto* row = group->get_gameObject()->AddComponent<ui::HorizontalLayoutGroup>();
        row->SetSpacing(10);
        row->SetChildAlignment(c.alignment);
        row->SetChildForceExpandWidth(::Bool::From(c.expand));
        row->SetChildForceExpandHeight(::Bool::From(false));
        qe::RectTransform* first = MakeRect(*world, "First", group->get_gameObject());
        qe::RectTransform* second = MakeRect(*world, "Second", group->get_gameObject());
        AddElement(first, 50, 100);
        AddElement(second, 50, 100);
        // Adding the components and changing the settings has marked the row; one frame is enough
        // for the queue to run all four passes.
        world->Frames(1);
        EXPECT_EQ(row->GetTotalMinSize(0), 110.0f) << c.what;
        EXPECT_EQ(row->GetTotalPreferredSize(0), 210.0f) << c.what;
        // Forced expansion counts each child as flexible by 1, which makes 2 here. Without it, the
        // children's -1 adds nothing.
        EXPECT_EQ(row->GetTotalFlexibleSize(0), c.expand ? 2.0f : 0.0f) << c.what;
        EXPECT_EQ(SpanOf(first, 0), c.first) << c.what;
        EXPECT_EQ(SpanOf(second, 0), c.second) << c.what;
    }
}

TEST_F(UI_Layout, AcrossTheAxisFlexibleChildrenFillAndOthersKeepTheirPreferredSize)
{
    // A vertical group 200 wide with padding 10 on each side; across (x):
    // a flexible child fills the inner 180; one of preferred 100 keeps it,
    // centred; one of preferred 300 is held to the inner size; one of
    // minimum 250 keeps its minimum.
    qe::RectTransform* group = MakeRect(*world, "Column", CanvasObject(), qe::Vector2(200, 400));
    auto* column = group->get_gameObject()->AddComponent<ui::VerticalLayoutGroup>();
    qe::RectOffset* padding = mr::New<qe::RectOffset>();
    // The managed object is allocated and constructed in two steps; the construction has to come
    // before the setters.
    padding->Construct();
    padding->set_left(10);
    padding->set_right(10);
    column->SetPadding(padding);
    column->SetChildAlignment(4);
    // Forced expansion would make each child count as flexible across the column, and Fixed would
    // no longer keep its 100.
    column->SetChildForceExpandWidth(::Bool::From(false));
    column->SetChildForceExpandHeight(::Bool::From(false));
    qe::RectTransform* flexible = MakeRect(*world, "Flexible", group->get_gameObject());
    AddElement(flexible, -1, 100, 1);
    qe::RectTransform* fixed = MakeRect(*world, "Fixed", group->get_gameObject());
    AddElement(fixed, -1, 100);
    qe::RectTransform* wide = MakeRect(*world, "Wide", group->get_gameObject());
    AddElement(wide, -1, 300);
    qe::RectTransform* stiff = MakeRect(*world, "Stiff", group->get_gameObject());
    AddElement(stiff, 250, 250);
    world->Frames(1);
    // The inner width is 200 - 10 - 10 = 180, starting at 10. Fixed is centred at 10 + (180 - 100)
    // / 2 = 50. Stiff is wider than the inner size but is centred in the same way, 10 + (180 -
    // 250) / 2 = -25, and so sticks out on both sides.
    EXPECT_EQ(SpanOf(flexible, 0), (Span{10, 180}));
    EXPECT_EQ(SpanOf(fixed, 0), (Span{50, 100}));
    EXPECT_EQ(SpanOf(wide, 0), (Span{10, 180}));
    EXPECT_EQ(SpanOf(stiff, 0), (Span{-25, 250}));
    // Across the axis the children do not add up: the total is the largest minimum, 250, plus the
    // padding of 20.
    EXPECT_EQ(column->GetTotalMinSize(0), 270.0f);

    // An empty group reports its padding only.
    qe::RectTransform* emptyRect = MakeRect(*world, "Empty", CanvasObject());
    auto* empty = emptyRect->get_gameObject()->AddComponent<ui::HorizontalLayoutGroup>();
    empty->SetSpacing(25);
    empty->SetPadding(padding);
    world->Frames(1);
    // Spacing lies between children, so with none of them the 25 must neither be added nor
    // subtracted, and 10 + 10 remains.
    EXPECT_EQ(empty->GetTotalMinSize(0), 20.0f);
    EXPECT_EQ(empty->GetTotalPreferredSize(0), 20.0f);
}

TEST_F(UI_Layout, IgnoredAndInactiveChildrenAreLeftOut)
{
    qe::RectTransform* group = MakeRect(*world, "Row", CanvasObject(), qe::Vector2(300, 50));
    auto* row = group->get_gameObject()->AddComponent<ui::HorizontalLayoutGroup>();
    // Keeps the children at their preferred widths, so the positions below are plain sums of 40.
    row->SetChildForceExpandWidth(::Bool::From(false));
    qe::RectTransform* kept = MakeRect(*world, "Kept", group->get_gameObject());
    AddElement(kept, -1, 40);
    qe::RectTransform* ignored = MakeRect(*world, "Ignored", group->get_gameObject());
    ui::LayoutElement* ignoring = AddElement(ignored, -1, 40);
    ignoring->SetIgnoreLayout(::Bool::From(true));
    // Disabling takes the element's sizes out of the queries, yet its ignore flag must still keep
    // the child out of the row.
    ignoring->set_enabled(::Bool::From(false));
    qe::RectTransform* hidden = MakeRect(*world, "Hidden", group->get_gameObject());
    hidden->get_gameObject()->SetActive(::Bool::From(false));
    qe::RectTransform* last = MakeRect(*world, "Last", group->get_gameObject());
    AddElement(last, -1, 40);
    world->Frames(1);
    ASSERT_EQ(row->GetActiveChildren()->size, 2) << "a disabled element's ignore flag still counts";
    // Last follows Kept directly at 40; a place given to Ignored or Hidden would have shown up
    // here or in the child count.
    EXPECT_EQ(SpanOf(last, 0), (Span{40, 40}));
    EXPECT_EQ(ignored->get_sizeDelta(), qe::Vector2(100, 100)) << "an ignored child is not placed";

    // A child added later is laid out in the next frame.
    qe::RectTransform* added = MakeRect(*world, "Added", group->get_gameObject());
    AddElement(added, -1, 40);
    world->Frames(1);
    EXPECT_EQ(SpanOf(added, 0), (Span{80, 40}));
    // Also one with no layout component of its own to mark the layout: the
    // group hears its children changed and places it.
    qe::RectTransform* bare = MakeRect(*world, "Bare", group->get_gameObject());
    world->Frames(1);
    // With no layout input its preferred width is 0, so it is placed after the three children of
    // 40, at 120, and its width shrinks from 100 to 0.
    EXPECT_EQ(SpanOf(bare, 0), (Span{120, 0}));
}

TEST_F(UI_Layout, GridPlacesCellsFromItsStartCorner)
{
    struct Case
    {
        const char* what;
        qe::Vector2 size, cell, spacing;
        int32_t constraint, count, children, corner;
        float minWidth, preferredWidth, height;
        std::vector<qe::Vector2> positions;  // (x from the left, y from the top) per child
    };
    // In the first two rows a width of 250 holds two columns of 100, so five cells need three rows
    // and a height of 300, while the preferred width of 300 stands for three columns. Two fixed
    // rows for six cells give three columns. With cell 10 and spacing -10 each step is 0, so the
    // number of columns cannot come from a division, and the cells share one line at the same
    // spot.
    const Case cases[] = {
        {"flexible, upper right", {250, 300}, {100, 100}, {0, 0}, ui::kGridFlexible, 2, 5, 1, 100, 300, 300,
         {{100, 0}, {0, 0}, {100, 100}, {0, 100}, {100, 200}}},
        {"flexible, upper left", {250, 300}, {100, 100}, {0, 0}, ui::kGridFlexible, 2, 5, 0, 100, 300, 300,
         {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {0, 200}}},
        {"three fixed columns", {400, 300}, {100, 100}, {0, 0}, ui::kGridFixedColumnCount, 3, 6, 0, 300, 300, 200,
         {{0, 0}, {100, 0}, {200, 0}, {0, 100}, {100, 100}, {200, 100}}},
        {"two fixed rows", {400, 300}, {100, 100}, {0, 0}, ui::kGridFixedRowCount, 2, 6, 0, 300, 300, 200,
         {{0, 0}, {100, 0}, {200, 0}, {0, 100}, {100, 100}, {200, 100}}},
        {"cell and spacing take no room: one line", {250, 300}, {10, 10}, {-10, 0}, ui::kGridFlexible, 2, 3, 0, 10, 10,
         10, {{0, 0}, {0, 0}, {0, 0}}},
        {"a loaded count of 0 counts as 1", {400, 300}, {100, 100}, {0, 0}, ui::kGridFixedColumnCount, 0, 2, 0, 100,
         100, 200, {{0, 0}, {0, 100}}},
    };
    for (const Case& c : cases)
    {
        qe::RectTransform* group = MakeRect(*world, "Grid", CanvasObject(), c.size);
        auto* grid = group->get_gameObject()->AddComponent<ui::GridLayoutGroup>();
        grid->SetCellSize(c.cell);
        grid->SetSpacing(c.spacing);
        grid->SetConstraint(c.constraint);
        // Written straight to the field, past the setter, which would raise 0 to 1 as the end of
        // this test shows. This way the layout itself has to cope with a 0.
        grid->constraintCount = c.count;
        grid->SetStartCorner(c.corner);
        std::vector<qe::RectTransform*> children;
        for (int32_t i = 0; i < c.children; ++i)
            children.push_back(MakeRect(*world, "Cell", group->get_gameObject()));
        world->Frames(1);
        EXPECT_EQ(grid->GetTotalMinSize(0), c.minWidth) << c.what;
        EXPECT_EQ(grid->GetTotalPreferredSize(0), c.preferredWidth) << c.what;
        EXPECT_EQ(grid->GetTotalMinSize(1), c.height) << c.what;
        EXPECT_EQ(grid->GetTotalPreferredSize(1), c.height) << c.what;
        for (int32_t i = 0; i < c.children; ++i)
        {
            // The cells were made 100 by 100 and have no layout inputs; their size must come from
            // the grid's cell size, which the row with cell 10 makes visible.
            EXPECT_EQ(SpanOf(children[i], 0), (Span{c.positions[i].x, c.cell.x})) << c.what << " child " << i;
            EXPECT_EQ(SpanOf(children[i], 1), (Span{c.positions[i].y, c.cell.y})) << c.what << " child " << i;
        }
    }
    qe::RectTransform* group = MakeRect(*world, "Grid", CanvasObject());
    auto* grid = group->get_gameObject()->AddComponent<ui::GridLayoutGroup>();
    EXPECT_EQ(grid->GetCellSize(), qe::Vector2(100, 100));
    EXPECT_EQ(grid->GetConstraintCount(), 2);
    for (int32_t given : {0, -3})
    {
        grid->SetConstraintCount(given);
        EXPECT_EQ(grid->GetConstraintCount(), 1) << given;
    }
}

TEST_F(UI_Layout, FittersSizeTheirOwnRect)
{
    // Content: preferred width 120 under anchors 0.2..0.6 of a 500 wide
    // parent gives a size delta of 120 - 200.
    qe::RectTransform* parent = MakeRect(*world, "Parent", CanvasObject(), qe::Vector2(500, 400));
    qe::RectTransform* content = MakeRect(*world, "Content", parent->get_gameObject());
    // The x anchors span 0.4 of 500, or 200, so the size delta is the width less 200. The y
    // anchors coincide, which makes the size delta the height itself.
    content->set_anchorMin(qe::Vector2(0.2f, 0.5f));
    content->set_anchorMax(qe::Vector2(0.6f, 0.5f));
    AddProbe(content, 0, {60, 120, -1, 10, 30, -1});
    auto* fitter = content->get_gameObject()->AddComponent<ui::ContentSizeFitter>();
    fitter->SetHorizontalFit(ui::kFitPreferred);
    world->Frames(1);
    // 0.6f - 0.2f is not exactly 0.4: within a few ulps.
    EXPECT_FLOAT_EQ(content->get_sizeDelta().x, -80.0f);
    EXPECT_FLOAT_EQ(content->get_rect().GetWidth(), 120.0f);
    EXPECT_EQ(content->get_sizeDelta().y, 100.0f) << "Keep leaves the height alone";
    // Both axes now take the probe's minimums: 60 wide and 10 high.
    fitter->SetVerticalFit(ui::kFitMinimum);
    fitter->SetHorizontalFit(ui::kFitMinimum);
    world->Frames(1);
    EXPECT_FLOAT_EQ(content->get_rect().GetWidth(), 60.0f);
    EXPECT_EQ(content->get_sizeDelta().y, 10.0f);

    // Aspect: acts at once, outside the passes.
    struct Case
    {
        const char* what;
        int32_t mode;
        float ratio;
        qe::Vector2 delta;
    };
    // The two parent modes stretch the rect over the 400 by 400 box, so their deltas are
    // differences from 400. Inside at ratio 2 gives 400 by 200, thus (0, -200); cover gives 800 by
    // 400, thus (400, 0). The other two modes start from the rect's own 100 by 100: 100 / 0.5 =
    // 200 high, and 100 * 3 = 300 wide.
    const Case cases[] = {
        {"inside, ratio 2", ui::kAspectInsideParent, 2.0f, {0, -200}},
        {"cover, ratio 2", ui::kAspectCoverParent, 2.0f, {400, 0}},
        {"inside, ratio 0.5", ui::kAspectInsideParent, 0.5f, {-200, 0}},
        {"height from width 0.5", ui::kAspectHeightFromWidth, 0.5f, {100, 200}},
        {"width from height 3", ui::kAspectWidthFromHeight, 3.0f, {300, 100}},
        {"a zero ratio leaves the rect alone", ui::kAspectHeightFromWidth, 0.0f, {100, 100}},
        {"a NaN ratio too", ui::kAspectCoverParent, NAN, {100, 100}},
    };
    qe::RectTransform* box = MakeRect(*world, "Box", CanvasObject(), qe::Vector2(400, 400));
    for (const Case& c : cases)
    {
        qe::RectTransform* rect = MakeRect(*world, "Fitted", box->get_gameObject());
        auto* aspect = rect->get_gameObject()->AddComponent<ui::AspectRatioFitter>();
        EXPECT_EQ(aspect->GetAspectRatio(), 1.0f);
        // The ratio is set before the mode because the fitter acts at once. With the cover mode
        // set first, it would resize at ratio 1, and the NaN case would no longer find 100 by 100.
        aspect->SetAspectRatio(c.ratio);
        aspect->SetFitMode(c.mode);
        EXPECT_EQ(rect->get_sizeDelta(), c.delta) << c.what;
    }
}

TEST_F(UI_Layout, AGraphicsLayoutMarkReachesTheRebuild)
{
    // An image in a row sizes itself from its sprite's preferred width; a
    // new sprite marks the layout and the next frame lays it out again.
    qe::RectTransform* group = MakeRect(*world, "Row", CanvasObject(), qe::Vector2(300, 50));
    auto* row = group->get_gameObject()->AddComponent<ui::HorizontalLayoutGroup>();
    row->SetChildForceExpandWidth(::Bool::From(false));
    qe::RectTransform* rect = MakeRect(*world, "Picture", group->get_gameObject());
    rect->get_gameObject()->AddComponent<qe::CanvasRenderer>();
    ui::Image* image = rect->get_gameObject()->AddComponent<ui::Image>();
    qe::Texture2D* narrow = quarnapi::NewTexture2D(30, 10, 4, ::Bool::From(false));
    qe::Texture2D* wide = quarnapi::NewTexture2D(70, 10, 4, ::Bool::From(false));
    // The sprite covers its whole texture, so its rect's width, 30 here and 70 for the second, is
    // the preferred width the image reports.
    qe::Sprite* first = qe::Sprite::Create(narrow, qe::Rect(0, 0, 30, 10), qe::Vector2(0.5f, 0.5f));
    qe::Sprite* second = qe::Sprite::Create(wide, qe::Rect(0, 0, 70, 10), qe::Vector2(0.5f, 0.5f));
    image->SetSprite(first);
    world->Frames(1);
    EXPECT_EQ(SpanOf(rect, 0), (Span{0, 30}));
    // Nothing else changes between the two frames, so the new width can only come from the image's
    // own mark, which climbs from the picture to the row and queues it.
    image->SetSprite(second);
    world->Frames(1);
    EXPECT_EQ(SpanOf(rect, 0), (Span{0, 70}));
    // The sprites and textures belong to no hierarchy and are destroyed one by one, the sprites
    // ahead of the textures they were made from. The list names its type because Sprite and
    // Texture2D pointers share no deducible one.
    for (qe::Object* object : std::initializer_list<qe::Object*>{first, second, narrow, wide})
        world->DestroyNow(object);
}
