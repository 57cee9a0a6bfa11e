// The scripts' automatic GUI layout over styles measured by a text layout
// of fixed metrics (8 points a character, 10 a line): the option table,
// margins that overlap, weights, spacers, empty groups, rounding, the
// scroll group, word-wrapping entries, the screen width in points, and a
// layout recorded on the layout event and read back on later events.
#include "ScriptingAPI/ManagedGUILayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Testing/FakeGUITextLayout.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Text/Font.h"
#include "ScriptingAPI/ManagedEvent.h"

namespace guilayouttest
{
namespace qe = QuarnEngine;

class PointScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    int32_t width = 1136;
    int32_t height = 640;
};

struct Box
{
    float x, y, width, height;
};

class ScriptingAPI_GUILayout : public apitest::ScriptingAPITest
{
protected:
    void RegisterExtraClasses() override { TextRenderingPrivate::Font::RegisterClass(); }
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        CreateGUIDisplayStates();
        m_Text.reset(new imguitest::FakeGUITextLayout());
        m_PreviousScreen = ExchangeScreenManager(&m_Screen);
        PushGUIDisplay(0);
        qe::Event::Internal_MakeMasterEventCurrent(0);
        GetGUIDisplayState(0)->BeginComponentCall(&m_Component);
        GetGUIDisplayState(0)->clipStack.Begin(Record());
    }
    void TearDown() override
    {
        GetGUIDisplayState(0)->clipStack.Reset();
        GetGUIDisplayState(0)->EndComponentCall();
        PopGUIDisplay();
        ExchangeScreenManager(m_PreviousScreen);
        m_Text.reset();
        DestroyGUIDisplayStates();
        apitest::ScriptingAPITest::TearDown();
    }

    static InputEventRecord& Record() { return *static_cast<InputEventRecord*>(qe::Event::get_current()->m_Ptr); }
    static void SetEvent(int32_t type) { Record().type = type; }

    // A style of fixed size (0: measured) with equal margins on each side.
    static qe::GUIStyle* Sized(float width, float height, int marginEach = 0)
    {
        qe::GUIStyle* style = mr::New<qe::GUIStyle>();
        style->Construct();
        style->set_fixedWidth(width);
        style->set_fixedHeight(height);
        SetOffset(style->get_margin(), marginEach, marginEach, marginEach, marginEach);
        return style;
    }
    static void SetOffset(qe::RectOffset* offset, int left, int right, int top, int bottom)
    {
        offset->set_left(left);
        offset->set_right(right);
        offset->set_top(top);
        offset->set_bottom(bottom);
    }
    static qe::GUILayoutCell* Cell(qe::GUIStyle* style, qe::GUILayoutParameterList* options = nullptr)
    {
        qe::GUILayoutCell* cell = mr::New<qe::GUILayoutCell>();
        cell->Construct(style->get_fixedWidth(), style->get_fixedWidth(), style->get_fixedHeight(),
                        style->get_fixedHeight(), style, options);
        return cell;
    }
    // A spacer of the size along the row.
    static qe::GUILayoutCell* Spacer(float width)
    {
        qe::GUILayoutCell* cell = mr::New<qe::GUILayoutCell>();
        cell->Construct(width, width, 0.0f, 0.0f, qe::GUILayoutUtility::get_spacerStyle(), nullptr);
        return cell;
    }
    static qe::GUILayoutCellGroup* Row(std::initializer_list<qe::GUILayoutCell*> children)
    {
        qe::GUILayoutCellGroup* group = mr::New<qe::GUILayoutCellGroup>();
        group->Construct();
        group->isVertical = Bool::From(false);
        for (qe::GUILayoutCell* child : children)
            group->AddEntry(child);
        return group;
    }
    static qe::GUILayoutParameterList* Options(std::initializer_list<qe::GUILayoutParameter*> options)
    {
        auto* list = static_cast<qe::GUILayoutParameterList*>(
            mr::ArrayNew(mr::ClassOf<qe::GUILayoutParameter>(), static_cast<int32_t>(options.size())));
        int32_t i = 0;
        for (qe::GUILayoutParameter* option : options)
            list->Data()[i++] = option;
        return list;
    }
    static qe::GUILayoutParameter* Number(int32_t kind, float value) { return qe::GUILayoutParameter::Number(kind, value); }
    static qe::GUILayoutParameter* Integer(int32_t kind, int32_t value)
    {
        return qe::GUILayoutParameter::Integer(kind, value);
    }
    static qe::GUIContent* Content(const char* text)
    {
        qe::GUIContent* content = mr::New<qe::GUIContent>();
        content->Construct(mr::StringFromUtf8(text));
        return content;
    }
    static void Lay(qe::GUILayoutCell* cell, float x, float width, float y, float height)
    {
        cell->MeasureWidth();
        cell->PlaceHorizontal(x, width);
        cell->MeasureHeight();
        cell->PlaceVertical(y, height);
    }
    static Box BoxOf(const qe::Rect& r) { return Box{r.m_XMin, r.m_YMin, r.m_Width, r.m_Height}; }

    PointScreen m_Screen;
    BehaviourGUIState m_Component;
    std::unique_ptr<imguitest::FakeGUITextLayout> m_Text;

private:
    ScreenManager* m_PreviousScreen = nullptr;
};

#define EXPECT_BOX(r, X, Y, W, H)           \
    do                                      \
    {                                       \
        const qe::Rect box_ = (r);          \
        EXPECT_EQ(box_.m_XMin, X) << #r;    \
        EXPECT_EQ(box_.m_YMin, Y) << #r;    \
        EXPECT_EQ(box_.m_Width, W) << #r;   \
        EXPECT_EQ(box_.m_Height, H) << #r;  \
    } while (false)

TEST_F(ScriptingAPI_GUILayout, OptionsSetSizesAndStretchingInListOrder)
{
    typedef qe::GUILayoutParameter P;
    struct Case
    {
        const char* what;
        std::vector<std::pair<int32_t, float>> options;
        float minWidth, maxWidth, minHeight, maxHeight;
        int32_t stretchWidth, stretchHeight;
    };
    // Starting from 20-40 x 10-30 with a style that stretches both ways.
    const Case cases[] = {
        {"fixed width", {{P::kFixedWidth, 50}}, 50, 50, 10, 30, 0, 1},
        {"fixed height", {{P::kFixedHeight, 5}}, 20, 40, 5, 5, 1, 0},
        {"min width pushes the max", {{P::kMinWidth, 60}}, 60, 60, 10, 30, 1, 1},
        {"max width pulls the min", {{P::kMaxWidth, 15}}, 15, 15, 10, 30, 0, 1},
        {"min height pushes the max", {{P::kMinHeight, 35}}, 20, 40, 35, 35, 1, 1},
        {"max height pulls the min", {{P::kMaxHeight, 8}}, 20, 40, 8, 8, 1, 0},
        {"stretch weights", {{P::kStretchWidth, 3}, {P::kStretchHeight, 0}}, 20, 40, 10, 30, 3, 0},
        {"later options win", {{P::kFixedWidth, 50}, {P::kStretchWidth, 2}}, 50, 50, 10, 30, 2, 1},
        {"reserved, spacing and unknown kinds", {{8, 99}, {12, 99}, {P::kSpacing, 99}, {14, 99}}, 20, 40, 10, 30, 1, 1},
        {"max width 0 stays below the min", {{P::kMaxWidth, 0}, {P::kMinWidth, 0}}, 0, 0, 10, 30, 0, 1},
    };
    qe::GUIStyle* stretching = Sized(0, 0);
    stretching->set_stretchHeight(Bool::From(true));
    for (const Case& c : cases)
    {
        std::vector<qe::GUILayoutParameter*> made;
        for (const auto& [kind, value] : c.options)
            made.push_back(kind == P::kStretchWidth || kind == P::kStretchHeight || kind == P::kSpacing
                               ? Integer(kind, static_cast<int32_t>(value))
                               : Number(kind, value));
        auto* list = static_cast<qe::GUILayoutParameterList*>(
            mr::ArrayNew(mr::ClassOf<P>(), static_cast<int32_t>(made.size())));
        for (size_t i = 0; i < made.size(); ++i)
            list->Data()[i] = made[i];
        qe::GUILayoutCell* cell = mr::New<qe::GUILayoutCell>();
        cell->Construct(20, 40, 10, 30, stretching, list);
        EXPECT_EQ(cell->minWidth, c.minWidth) << c.what;
        EXPECT_EQ(cell->maxWidth, c.maxWidth) << c.what;
        EXPECT_EQ(cell->minHeight, c.minHeight) << c.what;
        EXPECT_EQ(cell->maxHeight, c.maxHeight) << c.what;
        EXPECT_EQ(cell->stretchWidth, c.stretchWidth) << c.what;
        EXPECT_EQ(cell->stretchHeight, c.stretchHeight) << c.what;
    }

    // A final max below the min is raised to it.
    qe::GUILayoutCell* raised = mr::New<qe::GUILayoutCell>();
    raised->Construct(50, 10, 0, 0, stretching, nullptr);
    raised->AdoptOptions(Options({Integer(P::kStretchWidth, 1)}));
    EXPECT_EQ(raised->maxWidth, 50.0f);

    // Groups also note which axes got options, and take the spacing.
    qe::GUILayoutCellGroup* group = Row({});
    group->AdoptOptions(Options({Number(P::kMaxHeight, 30), Integer(P::kSpacing, 4)}));
    EXPECT_FALSE(group->widthOptionGiven.IsTrue());
    EXPECT_TRUE(group->heightOptionGiven.IsTrue());
    EXPECT_EQ(group->spacing, 4.0f);
    group->AdoptOptions(Options({Number(P::kMinWidth, 30)}));
    EXPECT_TRUE(group->widthOptionGiven.IsTrue());
}

TEST_F(ScriptingAPI_GUILayout, NeighbouringMarginsOverlapAndAnUnstyledRowPassesItsOuterMarginsOn)
{
    qe::GUILayoutCell* a = Cell(Sized(50, 10, 4));
    qe::GUILayoutCell* b = Cell(Sized(30, 10, 6));
    qe::GUILayoutCellGroup* row = Row({a, b});
    row->MeasureWidth();
    EXPECT_EQ(row->minWidth, 86.0f);
    EXPECT_EQ(row->maxWidth, 86.0f);
    EXPECT_EQ(row->margin->get_left(), 4);
    EXPECT_EQ(row->margin->get_right(), 6);
    row->PlaceHorizontal(0, 100);
    EXPECT_EQ(a->rect.m_XMin, 0.0f);
    EXPECT_EQ(a->rect.m_Width, 50.0f);
    EXPECT_EQ(b->rect.m_XMin, 56.0f);
    EXPECT_EQ(b->rect.m_Width, 30.0f);

    // A row's children's top and bottom margins stay out of its height; the
    // group passes the smallest on and places each child inside its own.
    row->MeasureHeight();
    EXPECT_EQ(row->minHeight, 10.0f);
    EXPECT_EQ(row->margin->get_top(), 4);
    row->PlaceVertical(100, 10);
    EXPECT_EQ(a->rect.m_YMin, 100.0f);
    EXPECT_EQ(b->rect.m_YMin, 102.0f);
    EXPECT_EQ(b->rect.m_Height, 10.0f);

    // With a height option the row keeps the margins as padding in its
    // width instead of passing them on.
    qe::GUILayoutCellGroup* padded = Row({Cell(Sized(50, 10, 4))});
    padded->AdoptOptions(Options({Number(qe::GUILayoutParameter::kFixedHeight, 20)}));
    padded->MeasureWidth();
    EXPECT_EQ(padded->minWidth, 58.0f);
    EXPECT_EQ(padded->margin->get_left(), 0);

    // A styled column pads with the larger of padding and child margin.
    qe::GUIStyle* framed = Sized(0, 0);
    SetOffset(framed->get_padding(), 2, 8, 0, 0);
    qe::GUILayoutCell* inner = Cell(Sized(0, 10, 5));
    inner->stretchWidth = 1;
    qe::GUILayoutCellGroup* column = Row({inner});
    column->isVertical = Bool::From(true);
    column->set_style(framed);
    Lay(column, 10, 100, 0, 100);
    EXPECT_EQ(inner->rect.m_XMin, 15.0f);
    EXPECT_EQ(inner->rect.m_Width, 100.0f - 8.0f - 5.0f);
}

TEST_F(ScriptingAPI_GUILayout, SpareSpaceGoesToStretchingChildrenByWeight)
{
    // A new unstyled group already stretches (GUIStyle.none does) and its
    // measure adds that again plus its children's weights.
    qe::GUILayoutCellGroup* empty = Row({});
    EXPECT_EQ(empty->stretchWidth, 1);
    qe::GUIStyle* free = Sized(0, 10);
    qe::GUILayoutCell* one = Cell(free);
    one->minWidth = 10;
    one->maxWidth = 20;
    qe::GUILayoutCell* two = Cell(free);
    two->minWidth = 10;
    two->maxWidth = 20;
    two->stretchWidth = 3;
    qe::GUILayoutCellGroup* row = Row({one, two});
    row->MeasureWidth();
    EXPECT_EQ(row->stretchWidth, 1 + 1 + 1 + 3);
    EXPECT_EQ(row->minWidth, 20.0f);
    EXPECT_EQ(row->maxWidth, 40.0f);

    struct Case
    {
        float width;
        Box one, two;
    };
    const Case cases[] = {
        // Between the sums: both at the same point between their min and max.
        {30, {0, 0, 15, 0}, {15, 0, 15, 0}},
        // Past the maxima: 40 more, shared 1 : 3.
        {80, {0, 0, 30, 0}, {30, 0, 50, 0}},
        // Below the minima: the minima.
        {5, {0, 0, 10, 0}, {10, 0, 10, 0}},
    };
    for (const Case& c : cases)
    {
        row->PlaceHorizontal(0, c.width);
        EXPECT_EQ(one->rect.m_Width, c.one.width) << c.width;
        EXPECT_EQ(two->rect.m_XMin, c.two.x) << c.width;
        EXPECT_EQ(two->rect.m_Width, c.two.width) << c.width;
    }

    // Without a stretching child the spare space stays empty; equal sums
    // give every child its minimum.
    qe::GUILayoutCell* fixedA = Cell(Sized(25, 10));
    qe::GUILayoutCell* fixedB = Cell(Sized(15, 10));
    qe::GUILayoutCellGroup* rigid = Row({fixedA, fixedB});
    rigid->MeasureWidth();
    rigid->PlaceHorizontal(0, 200);
    EXPECT_EQ(fixedB->rect.m_XMin, 25.0f);
    EXPECT_EQ(fixedB->rect.m_Width, 15.0f);
}

TEST_F(ScriptingAPI_GUILayout, SpacersAddTheirSizeWithoutMarginsAndPositionsRoundHalvesToEven)
{
    // The margin before b is compared with a's, across the spacer.
    qe::GUILayoutCell* a = Cell(Sized(10, 10, 4));
    qe::GUILayoutCell* space = Spacer(7);
    qe::GUILayoutCell* b = Cell(Sized(10, 10, 6));
    qe::GUILayoutCellGroup* row = Row({a, space, b});
    row->spacing = 3;
    row->MeasureWidth();
    // 10 + 3, then the spacer's 7 alone, then 6 + 10 + 3, less one spacing.
    EXPECT_EQ(row->minWidth, 10 + 3 + 7 + 6 + 10 + 3 - 3.0f);
    EXPECT_EQ(space->stretchWidth, 0) << "the spacer style does not stretch";
    row->PlaceHorizontal(0, row->minWidth);
    EXPECT_EQ(space->rect.m_XMin, 13.0f);
    EXPECT_EQ(b->rect.m_XMin, 13 + 7 + 3 + 6.0f);

    // A running x of 2.5 and a width of 3.5: x 2, width 4; x runs on from
    // the unrounded numbers.
    qe::GUILayoutCell* half = Spacer(2.5f);
    qe::GUILayoutCell* odd = Spacer(3.5f);
    qe::GUILayoutCell* last = Spacer(1.0f);
    qe::GUILayoutCellGroup* halves = Row({half, odd, last});
    halves->MeasureWidth();
    halves->PlaceHorizontal(0, 7);
    EXPECT_EQ(half->rect.m_Width, 2.0f);
    EXPECT_EQ(odd->rect.m_XMin, 2.0f);
    EXPECT_EQ(odd->rect.m_Width, 4.0f);
    EXPECT_EQ(last->rect.m_XMin, 6.0f);
}

TEST_F(ScriptingAPI_GUILayout, AnEmptyGroupMeasuresToItsPaddingAndIgnoresItsFixedSize)
{
    qe::GUIStyle* style = Sized(300, 200);
    SetOffset(style->get_padding(), 3, 4, 5, 6);
    qe::GUILayoutCellGroup* group = Row({});
    group->set_style(style);
    group->MeasureWidth();
    group->MeasureHeight();
    EXPECT_EQ(group->minWidth, 7.0f);
    EXPECT_EQ(group->maxWidth, 7.0f);
    EXPECT_EQ(group->minHeight, 11.0f);
    EXPECT_EQ(group->maxHeight, 11.0f);
    group->PlaceVertical(9, 40);
    EXPECT_EQ(group->rect.m_YMin, 9.0f);
    EXPECT_EQ(group->rect.m_Height, 40.0f);
}

TEST_F(ScriptingAPI_GUILayout, AScrollGroupKeeps32PointsOfAWideContentAndReportsTheBar)
{
    auto scroll = [&](float callerMin) {
        qe::GUIScrollCellGroup* group = mr::New<qe::GUIScrollCellGroup>();
        group->Construct();
        group->horizontalBarStyle = Sized(0, 15);
        group->verticalBarStyle = Sized(15, 0);
        group->minWidth = callerMin;
        group->AddEntry(Cell(Sized(100, 20)));
        return group;
    };
    qe::GUIScrollCellGroup* wide = scroll(0);
    wide->MeasureWidth();
    EXPECT_EQ(wide->minWidth, 32.0f);
    EXPECT_EQ(wide->measuredMinWidth, 100.0f);
    EXPECT_EQ(scroll(10)->minWidth, 10.0f) << "measured: the caller's minimum stays";
    qe::GUIScrollCellGroup* kept = scroll(10);
    kept->MeasureWidth();
    EXPECT_EQ(kept->minWidth, 10.0f);

    // Placed narrower than its content: the content at its minimum, the bar
    // shown; the bar's height then joins the group's.
    wide->PlaceHorizontal(0, 50);
    EXPECT_TRUE(wide->showsHorizontalBar.IsTrue());
    EXPECT_EQ(wide->rect.m_Width, 50.0f);
    EXPECT_EQ(wide->viewWidth, 100.0f);
    EXPECT_EQ(wide->EntryAt(0)->rect.m_Width, 100.0f);
    wide->MeasureHeight();
    EXPECT_EQ(wide->measuredMinHeight, 20.0f);
    EXPECT_EQ(wide->minHeight, 32.0f) << "20 and the bar's 15, capped";
    wide->PlaceVertical(0, 100);
    EXPECT_EQ(wide->viewHeight, 85.0f);

    // Wide enough: no bar.
    qe::GUIScrollCellGroup* roomy = scroll(0);
    roomy->MeasureWidth();
    roomy->PlaceHorizontal(0, 120);
    EXPECT_FALSE(roomy->showsHorizontalBar.IsTrue());
    EXPECT_EQ(roomy->viewWidth, 120.0f);
}

TEST_F(ScriptingAPI_GUILayout, RecordingMakesCellsOfMeasuredSizesAndWordWrappingCellsFollowTheirWidth)
{
    SetEvent(InputEventRecord::kLayout);
    qe::GUILayoutUtility::BeginLayout(7);
    qe::GUIStyle* plain = Sized(0, 0);
    qe::GUIStyle* wrapping = Sized(0, 0);
    wrapping->set_wordWrap(Bool::From(true));
    qe::GUIStyle* imageOnly = Sized(0, 0);
    imageOnly->set_wordWrap(Bool::From(true));
    imageOnly->set_imagePosition(qe::ImagePosition::ImageOnly);

    // Wrapping, but of a fixed height: its height does not follow its width.
    qe::GUIStyle* wrappingFixed = Sized(0, 30);
    wrappingFixed->set_wordWrap(Bool::From(true));
    qe::GUILayoutParameterList* limits =
        Options({Number(qe::GUILayoutParameter::kMaxWidth, 100), Number(qe::GUILayoutParameter::kMaxHeight, 40)});
    EXPECT_BOX(qe::GUILayoutUtility::ReserveRect(Content("abcd"), plain, nullptr), 0, 0, 1, 1);
    qe::GUILayoutUtility::ReserveRect(Content(std::string(20, 'x').c_str()), wrappingFixed, limits);
    qe::GUILayoutUtility::ReserveRect(Content("abcdefghij"), wrapping, nullptr);
    qe::GUILayoutUtility::ReserveRect(Content("abcd"), imageOnly, nullptr);

    qe::GUILayoutCellGroup* top = qe::GUILayoutUtility::get_current()->activeGroup;
    ASSERT_EQ(top->EntryCount(), 4);
    qe::GUILayoutCell* measured = top->EntryAt(0);
    EXPECT_EQ(measured->klass, mr::ClassOf<qe::GUILayoutCell>());
    EXPECT_EQ(measured->minWidth, 32.0f);
    EXPECT_EQ(measured->maxHeight, 10.0f);
    qe::GUILayoutCell* limited = top->EntryAt(1);
    // The constraint bounds images only; the 160 points of text are then
    // cut to the option's 100.
    EXPECT_EQ(limited->minWidth, 100.0f);
    EXPECT_EQ(limited->maxWidth, 100.0f);
    EXPECT_EQ(limited->minHeight, 30.0f);
    EXPECT_EQ(limited->stretchWidth, 0);
    EXPECT_EQ(top->EntryAt(2)->klass, mr::ClassOf<qe::GUIWordWrapCell>());
    EXPECT_EQ(top->EntryAt(3)->klass, mr::ClassOf<qe::GUILayoutCell>()) << "an image-only style's height does not wrap";

    // The wrapping label is 80 points wide unwrapped; placed 40 wide it takes
    // two lines, its height from the width it was placed with.
    qe::GUILayoutCell* wrapped = top->EntryAt(2);
    top->MeasureWidth();
    EXPECT_EQ(wrapped->maxWidth, 80.0f);
    top->PlaceHorizontal(0, 40);
    top->MeasureHeight();
    EXPECT_EQ(wrapped->rect.m_Width, 40.0f);
    EXPECT_EQ(wrapped->minHeight, 20.0f);
    EXPECT_EQ(wrapped->maxHeight, 20.0f);
}

TEST_F(ScriptingAPI_GUILayout, APlainOwnersTopGroupIsPlacedWithinTheScreenInPoints)
{
    GetGUIDisplayState(0)->pixelsPerPoint = 2.0f;
    struct Case
    {
        float cellWidth;
        float placed;
    };
    // 1136 pixels at 2 pixels per point: 568 points.
    const Case cases[] = {{1000, 568}, {300, 300}};
    for (const Case& c : cases)
    {
        SetEvent(InputEventRecord::kLayout);
        qe::GUILayoutUtility::BeginLayout(11);
        qe::GUILayoutUtility::ReserveRect(Content(""), Sized(c.cellWidth, 10), nullptr);
        qe::GUILayoutUtility::RunLayout();
        qe::GUILayoutCellGroup* top = qe::GUILayoutUtility::get_current()->activeGroup;
        EXPECT_EQ(top->rect.m_Width, c.placed) << c.cellWidth;
        EXPECT_EQ(top->rect.m_Height, 10.0f) << c.cellWidth;
    }
    // Filling the screen: the whole width.
    SetEvent(InputEventRecord::kLayout);
    qe::GUILayoutUtility::BeginLayout(11);
    qe::GUILayoutUtility::ReserveRect(Content(""), Sized(300, 10), nullptr);
    qe::GUILayoutUtility::RunLayoutFillScreen();
    EXPECT_EQ(qe::GUILayoutUtility::get_current()->activeGroup->rect.m_Width, 568.0f);
    EXPECT_EQ(qe::GUILayoutUtility::get_current()->activeGroup->rect.m_Height, 320.0f);
}

// The GUI code of one owner: a label, a row of a label and a button, a
// label (and more labels when asked), over contents made beforehand.
struct OwnerContents
{
    qe::GUIContent* title;
    qe::GUIContent* left;
    qe::GUIContent* right;
    qe::GUIContent* end;
};

void OwnerGUI(const OwnerContents& contents, qe::GUIStyle* label, qe::GUIStyle* button, std::vector<qe::Rect>& rects,
              int extra = 0)
{
    rects.push_back(qe::GUILayoutUtility::ReserveRect(contents.title, label, nullptr));
    qe::GUILayoutCellGroup* row =
        qe::GUILayoutUtility::BeginGroup(qe::GUIStyle::get_none(), nullptr, mr::ClassOf<qe::GUILayoutCellGroup>());
    row->isVertical = Bool::From(false);
    rects.push_back(qe::GUILayoutUtility::ReserveRect(contents.left, label, nullptr));
    rects.push_back(qe::GUILayoutUtility::ReserveRect(contents.right, button, nullptr));
    qe::GUILayoutUtility::EndGroup();
    for (int i = 0; i < 1 + extra; ++i)
        rects.push_back(qe::GUILayoutUtility::ReserveRect(contents.end, label, nullptr));
}

TEST_F(ScriptingAPI_GUILayout, ALayoutRecordedOnTheLayoutEventIsReadBackInOrderOnLaterEvents)
{

    qe::GUIStyle* label = Sized(0, 0, 2);
    qe::GUIStyle* button = Sized(60, 20, 4);
    const OwnerContents contents = {Content("Title"), Content("Left"), Content("Right"), Content("End")};
    auto layoutEvent = [&] {
        std::vector<qe::Rect> recorded;
        SetEvent(InputEventRecord::kLayout);
        qe::GUILayoutUtility::BeginLayout(21);
        OwnerGUI(contents, label, button, recorded);
        qe::GUILayoutUtility::RunLayout();
        for (const qe::Rect& r : recorded)
            EXPECT_BOX(r, 0, 0, 1, 1);
    };

    // The labels stretch across the column; the row's margins pass on to
    // the top group, its children sit inside their own; the row's height is
    // the button's.
    const std::vector<Box> expected = {{0, 0, 98, 10}, {0, 12, 32, 10}, {36, 14, 60, 20}, {0, 34, 98, 10}};
    for (int32_t type : {InputEventRecord::kMouseDown, InputEventRecord::kRepaint})
    {
        layoutEvent();
        SetEvent(type);
        Record().mousePosition = Vector2f(1.0f, 1.0f);
        std::vector<qe::Rect> replayed;
        replayed.reserve(8);
        const size_t before = mr::GCTotalAllocatedBytes();
        qe::GUILayoutUtility::BeginLayout(21);
        OwnerGUI(contents, label, button, replayed);
        EXPECT_EQ(mr::GCTotalAllocatedBytes(), before) << "nothing is allocated after the layout event";
        ASSERT_EQ(replayed.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_BOX(replayed[i], expected[i].x, expected[i].y, expected[i].width, expected[i].height);
    }

    // More calls than were recorded: the argument error, not a rectangle.
    layoutEvent();
    SetEvent(InputEventRecord::kRepaint);
    qe::GUILayoutUtility::BeginLayout(21);
    std::vector<qe::Rect> more;
    ManagedObject* raised = apitest::RaisedBy([&] { OwnerGUI(contents, label, button, more, 1); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
    qe::GUILayoutCellGroup* top = qe::GUILayoutUtility::get_current()->activeGroup;
    EXPECT_EQ(top->cursor, 3) << "the failed fetch moved nothing";
    // A cell where a group was recorded: the argument error names the event.
    qe::GUILayoutUtility::BeginLayout(21);
    top->RewindCursor();
    raised = apitest::RaisedBy(
        [] { qe::GUILayoutUtility::BeginGroup(qe::GUIStyle::get_none(), nullptr, mr::ClassOf<qe::GUILayoutCellGroup>()); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
    EXPECT_NE(mr::StringToUtf8(mr::ExceptionGetMessage(raised)).find("event type 7"), std::string::npos);
    raised = apitest::RaisedBy([] { qe::GUILayoutUtility::CreateGroup(mr::ClassOf<qe::GUILayoutCell>()); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");

    // The used event hands out the placeholder and records nothing, while a
    // group is still recorded.
    SetEvent(InputEventRecord::kUsed);
    qe::GUILayoutUtility::BeginLayout(22);
    qe::GUILayoutCellGroup* fresh = qe::GUILayoutUtility::get_current()->activeGroup;
    EXPECT_BOX(qe::GUILayoutUtility::ReserveRect(Content("x"), label, nullptr), 0, 0, 1, 1);
    EXPECT_EQ(fresh->EntryCount(), 0);
    qe::GUILayoutUtility::BeginGroup(qe::GUIStyle::get_none(), nullptr, mr::ClassOf<qe::GUIScrollCellGroup>());
    EXPECT_EQ(fresh->EntryCount(), 1);
    EXPECT_EQ(fresh->EntryAt(0)->klass, mr::ClassOf<qe::GUIScrollCellGroup>());
    qe::GUILayoutUtility::EndGroup();

    // Outside GUI code the layout refuses.
    GetGUIDisplayState(0)->EndComponentCall();
    raised = apitest::RaisedBy([&] { qe::GUILayoutUtility::ReserveRect(Content("x"), label, nullptr); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
    GetGUIDisplayState(0)->BeginComponentCall(&m_Component);
}
}  // namespace guilayouttest
