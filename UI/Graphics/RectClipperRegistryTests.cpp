// The clip rectangle math on tables of rectangles and mask lists (masks are
// test doubles that answer a fixed canvas rectangle), and the registry's
// walk.
#include "UI/Testing/UIHarness.h"
#include "UI/Testing/RebuildDoubles.h"

#include <cmath>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "UI/Graphics/RectClipperRegistry.h"

namespace uitest
{
// What the clip math asks of a rect mask: its rectangle in canvas space.
struct MaskDouble : ManagedObject
{
    QuarnEngine::Rect rect;

    QuarnEngine::Rect GetClipRectInCanvas() { return rect; }
};
}  // namespace uitest

QUARN_DECLARE_MANAGED_TYPE(uitest::MaskDouble);

namespace
{
using QuarnEngine::Rect;
using QuarnEngine::UI::RectClipMath;
using QuarnEngine::UI::RectClipperRegistry;
using uitest::MaskDouble;
typedef System::Collections::Generic::List<MaskDouble*> MaskList;

// Registers the double and the list over it, the two classes the mask test creates with mr::New.
void AddMaskClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<MaskDouble>();
    assembly.Add<MaskList>();
}
// Runs while the program's statics are initialised, before GoogleTest starts a test. The comma
// expression turns the call into a bool that SetUp can assert.
const bool s_MasksAdded = (uitest::AddUITestClasses(&AddMaskClasses), true);

// Rectangles are compared as text, which makes failures readable. %g keeps six significant digits
// and drops trailing zeros, so 10.0f prints as 10; the small whole numbers in the tables lose
// nothing.
std::string Text(const Rect& r)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g, %g, %g, %g)", r.m_XMin, r.m_YMin, r.m_Width, r.m_Height);
    return text;
}

class UI_RectClipping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_MasksAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        uitest::ResetRebuildDoubles();
    }
    // GoogleTest calls TearDown even when a fatal assertion ended the body early, so the doubles
    // are reset after a failed test too.
    void TearDown() override { uitest::ResetRebuildDoubles(); }
};

// The fifth case shows negative coordinates: x runs from max(-5, -20) = -5 to min(5, 20) = 5 and y
// from max(-5, 4) = 4 to min(5, 5) = 5, giving (-5, 4, 10, 1).
TEST_F(UI_RectClipping, IntersectRectsGivesTheOverlapOrTheZeroRectangle)
{
    struct Case
    {
        Rect a, b;
        const char* expected;
    };
    const Case cases[] = {
        {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), "(10, 0, 0, 5)"},   // touching: zero width, not the zero rectangle
        {Rect(0, 0, 10, 10), Rect(11, 0, 5, 5), "(0, 0, 0, 0)"},    // apart
        {Rect(0, 0, 10, 10), Rect(2, 3, 4, 20), "(2, 3, 4, 7)"},
        {Rect(2, 3, 4, 20), Rect(0, 0, 10, 10), "(2, 3, 4, 7)"},    // either order
        {Rect(-5, -5, 10, 10), Rect(-20, 4, 40, 1), "(-5, 4, 10, 1)"},
        {Rect(0, 0, 10, 10), Rect(0, 12, 10, 1), "(0, 0, 0, 0)"},   // apart in y only
        {Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), "(0, 0, 10, 10)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(RectClipMath::IntersectRects(c.a, c.b)), c.expected) << Text(c.a) << " and " << Text(c.b);
}

// In the three-mask case the first two leave (10, 20, 50, 50). The third spans x -10 to 30 and y
// 30 to 230, which cuts that to x 10 to 30 and y 30 to 70, so (10, 30, 20, 40). The touching pair
// overlaps as (10, 0, 0, 5), which validation then replaces with the zero rectangle.
TEST_F(UI_RectClipping, IntersectMaskRectsIsValidOnlyForAnOverlapOfPositiveSize)
{
    struct Case
    {
        std::vector<Rect> masks;
        const char* expected;
        bool valid;
    };
    const std::vector<Case> cases = {
        {{}, "(0, 0, 0, 0)", false},
        {{Rect(1, 2, 30, 40)}, "(1, 2, 30, 40)", true},
        {{Rect(0, 0, 100, 100), Rect(10, 20, 50, 50), Rect(-10, 30, 40, 200)}, "(10, 30, 20, 40)", true},
        {{Rect(0, 0, 10, 10), Rect(10, 0, 5, 5)}, "(0, 0, 0, 0)", false},
        {{Rect(0, 0, 10, 10), Rect(50, 50, 5, 5)}, "(0, 0, 0, 0)", false},
        {{Rect(0, 0, 0, 10)}, "(0, 0, 0, 0)", false},
    };
    for (const Case& c : cases)
    {
        MaskList* masks = mr::New<MaskList>();
        for (const Rect& rect : c.masks)
        {
            MaskDouble* mask = mr::New<MaskDouble>();
            mask->rect = rect;
            masks->Add(mask);
        }
        ::Bool valid = ::Bool::From(!c.valid);
        // valid goes in holding the opposite of the expected answer, so the check below fails if
        // the function leaves it unwritten.
        const Rect result = RectClipMath::IntersectMaskRects(masks, valid);
        EXPECT_EQ(Text(result), c.expected) << c.masks.size() << " masks";
        EXPECT_EQ(valid.IsTrue(), c.valid) << c.masks.size() << " masks";
    }
    ::Bool valid;
    // The mask type is spelled out because it cannot be deduced from nullptr.
    ManagedObject* raised = mrtest::RaisedBy([&] { RectClipMath::IntersectMaskRects<MaskDouble>(nullptr, valid); });
    EXPECT_EQ(mrtest::ClassNameOf(raised), "NullReferenceException");
}

TEST_F(UI_RectClipping, TheRegistryRunsEachClipperOnceAndOnesRegisteredDuringTheWalk)
{
    uitest::RecordingClipper* first = uitest::MakeRecordingClipper(1);
    uitest::RecordingClipper* second = uitest::MakeRecordingClipper(2);
    uitest::RecordingClipper* late = uitest::MakeRecordingClipper(3);
    RectClipperRegistry::Register(first->AsClipper());
    RectClipperRegistry::Register(first->AsClipper());
    RectClipperRegistry::Register(nullptr);
    RectClipperRegistry::Register(second->AsClipper());
    // The hook registers the third clipper while the second runs at index 1. The count grows from
    // 2 to 3, so the same walk goes on to index 2.
    uitest::ClipHook() = [late](uitest::RecordingClipper* clipper) {
        if (clipper->label == 2)
            RectClipperRegistry::Register(late->AsClipper());
    };
    RectClipperRegistry::get_Instance()->ApplyAllClipping();
    EXPECT_EQ(uitest::RebuildJournal(), (std::vector<std::string>{"clip 1", "clip 2", "clip 3"}));

    // A removal moves the last clipper into the hole.
    uitest::RebuildJournal().clear();
    // The list goes from 1, 2, 3 to 3, 2. The hook is still set and registers the third clipper
    // again when the second runs; as it is already listed, it still runs only once.
    RectClipperRegistry::Unregister(first->AsClipper());
    RectClipperRegistry::get_Instance()->ApplyAllClipping();
    EXPECT_EQ(uitest::RebuildJournal(), (std::vector<std::string>{"clip 3", "clip 2"}));
    // The registry is a static that outlives the test, so the remaining clippers are taken out
    // again before the count is checked.
    RectClipperRegistry::Unregister(second->AsClipper());
    RectClipperRegistry::Unregister(late->AsClipper());
    EXPECT_EQ(RectClipperRegistry::get_Instance()->clippers->get_Count(), 0);
}
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(uitest::MaskDouble)
{
    builder.Name("ManagedUITests", "MaskDouble").Attributes(kTypeAttrPublic);
    builder.Field("rect", &uitest::MaskDouble::rect);
}
