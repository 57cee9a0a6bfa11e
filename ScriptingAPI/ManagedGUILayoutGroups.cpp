/*
 * Measures and places trees of layout entries, one axis at a time. The GUILayoutCell methods
 * dispatch through function tables, one each for plain cells, word-wrapping cells, groups and
 * scroll groups, so a pass started on a top group recurses through its children. Measuring turns
 * children, margins and options into a minimum, a maximum and a stretch weight; placing then
 * shares out the extent received. Both horizontal steps have to run before the vertical ones,
 * because wrapped text heights and scroll bars depend on the placed width. Entries are recorded
 * through AddEntry and read back in the same order through NextEntry.
 */
#include "ScriptingAPI/ManagedGUILayoutGroups.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUILayout.h"
#include "ScriptingAPI/Mathf.h"

using namespace QuarnEngine;
using System::Collections::Generic::List;

namespace
{
// Visible inside the engine's assembly only.
const uint32_t kLayoutMember = 0x3;
const uint32_t kLayoutVirtual = 0x3;
const uint32_t kLayoutField = 0x3;
const uint32_t kLayoutType = kTypeAttrNotPublic;

float LayoutClamp(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

float LayoutLerp(float a, float b, float t)
{
    // t is clamped, so the result stays between a and b: 40 to 80 at 0.5 gives 60.
    return a + (b - a) * LayoutClamp(t, 0.0f, 1.0f);
}

const GUILayoutCellVTable* CellTable(GUILayoutCell* cell)
{
    // The table comes from the object's class, not from the C++ type of the pointer, so a group
    // passed as a GUILayoutCell still runs the group functions.
    return mr::VTableOf<GUILayoutCellVTable>(cell);
}

bool IsNoneLayoutStyle(GUIStyle* style)
{
    // Compares identity: another style with the same settings is not the none style.
    return style == GUIStyle::get_none();
}

// Describe's indentation, shared by every entry.
int32_t& DescribeIndent()
{
    // One counter for nested ToString calls: GroupToString raises it around its children, and the
    // lines built inside pick it up.
    static int32_t indent = 0;
    return indent;
}

std::string DescribeLine(GUILayoutCell* cell)
{
    // A negative count would turn into a huge size_t, hence the floor of 0.
    std::string line(static_cast<size_t>(std::max(0, DescribeIndent())), ' ');
    GUIStyle* style = cell->m_Style;
    line += style != nullptr ? mr::StringToUtf8(style->get_name()) : std::string();
    line += " ";
    line += cell->klass != nullptr && cell->klass->name != nullptr ? cell->klass->name : "GUILayoutCell";
    char numbers[256];
    // Prints edges rather than sizes, so x 10 with width 30 reads 10-40; a plus sign marks a
    // non-zero stretch weight. snprintf cuts the text at the buffer's size.
    std::snprintf(numbers, sizeof(numbers), " x %g-%g y %g-%g  w %g-%g%s  h %g-%g%s", cell->rect.m_XMin,
                  cell->rect.m_XMin + cell->rect.m_Width, cell->rect.m_YMin, cell->rect.m_YMin + cell->rect.m_Height,
                  cell->minWidth, cell->maxWidth, cell->stretchWidth != 0 ? "+" : "", cell->minHeight,
                  cell->maxHeight, cell->stretchHeight != 0 ? "+" : "");
    line += numbers;
    return line;
}

// --- The plain entry ---

RectOffset* CellEffectiveMargin(GUILayoutCell* self)
{
    // This is the object the style hands out, not a copy made here, so callers read it but must
    // not set its sides.
    return self->m_Style->get_margin();
}

void CellMeasureNothing(GUILayoutCell*) {}

void CellPlaceHorizontal(GUILayoutCell* self, float x, float width)
{
    self->rect.m_XMin = x;
    self->rect.m_Width = width;
}

void CellPlaceVertical(GUILayoutCell* self, float y, float height)
{
    self->rect.m_YMin = y;
    self->rect.m_Height = height;
}

void CellAdoptStyle(GUILayoutCell* self, GUIStyle* style)
{
    // A fixed size of 0 means none is set. Another value switches stretching off, even for a style
    // that asks for it.
    self->stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth().IsTrue() ? 1 : 0;
    self->stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight().IsTrue() ? 1 : 0;
}

void CellAdoptOptions(GUILayoutCell* self, GUILayoutParameterList* options)
{
    if (options == nullptr)
        return;
    // Options apply in array order, and their order can change the result. From a width of 80,
    // MinWidth 100 then MaxWidth 60 ends at 60 to 60, while MaxWidth 60 then MinWidth 100 ends at
    // 100 to 100.
    for (int32_t i = 0; i < options->length; ++i)
    {
        GUILayoutParameter* option = mr::CheckNull(options->Data()[i]);
        switch (option->kind)
        {
        case GUILayoutParameter::kFixedWidth:
            self->minWidth = self->maxWidth = option->NumberValue();
            self->stretchWidth = 0;
            break;
        case GUILayoutParameter::kFixedHeight:
            self->minHeight = self->maxHeight = option->NumberValue();
            self->stretchHeight = 0;
            break;
        // A raised minimum pulls the maximum up with it but leaves the stretch weight alone, so
        // the entry may still grow; the maximum options also clear the weight.
        case GUILayoutParameter::kMinWidth:
            self->minWidth = option->NumberValue();
            if (self->maxWidth < self->minWidth)
                self->maxWidth = self->minWidth;
            break;
        case GUILayoutParameter::kMaxWidth:
            self->maxWidth = option->NumberValue();
            if (self->minWidth > self->maxWidth)
                self->minWidth = self->maxWidth;
            self->stretchWidth = 0;
            break;
        case GUILayoutParameter::kMinHeight:
            self->minHeight = option->NumberValue();
            if (self->maxHeight < self->minHeight)
                self->maxHeight = self->minHeight;
            break;
        case GUILayoutParameter::kMaxHeight:
            self->maxHeight = option->NumberValue();
            if (self->minHeight > self->maxHeight)
                self->minHeight = self->maxHeight;
            self->stretchHeight = 0;
            break;
        case GUILayoutParameter::kStretchWidth:
            self->stretchWidth = option->IntegerValue();
            break;
        case GUILayoutParameter::kStretchHeight:
            self->stretchHeight = option->IntegerValue();
            break;
        default:
            break;
        }
    }
    // A maximum of 0 means not known yet and is left for measuring to fill in; a known one may not
    // lie below the minimum.
    if (self->maxWidth != 0.0f && self->maxWidth < self->minWidth)
        self->maxWidth = self->minWidth;
    if (self->maxHeight != 0.0f && self->maxHeight < self->minHeight)
        self->maxHeight = self->minHeight;
}

ManagedString* CellToString(ManagedObject* self)
{
    return mr::StringFromUtf8(DescribeLine(static_cast<GUILayoutCell*>(self)).c_str());
}

// The order is positional: the inner braces fill the base object's slots, ending with ToString,
// and the rest follow GUILayoutCellVTable. The width and height functions have the same type, so
// the compiler would not notice them swapped.
const GUILayoutCellVTable kCellTable = {{nullptr, nullptr, &CellToString},
                                        &CellEffectiveMargin,
                                        &CellMeasureNothing,
                                        &CellMeasureNothing,
                                        &CellPlaceHorizontal,
                                        &CellPlaceVertical,
                                        &CellAdoptStyle,
                                        &CellAdoptOptions};

// --- The word-wrapping entry ---

void WordWrapMeasureWidth(GUILayoutCell* self)
{
    GUIWordWrapCell* cell = static_cast<GUIWordWrapCell*>(self);
    // 0 means not given. Once both widths are set, by options or an earlier pass, the text is not
    // measured again; a MinWidth of 50 sets both to 50 and so skips it.
    if (cell->minWidth != 0.0f && cell->maxWidth != 0.0f)
        return;
    float measuredMin = 0.0f;
    float measuredMax = 0.0f;
    cell->m_Style->CalcMinMaxWidth(cell->content, measuredMin, measuredMax);
    // MaxWidth 200 alone keeps 200 as the maximum and takes just the minimum from the text.
    if (cell->minWidth == 0.0f)
        cell->minWidth = measuredMin;
    if (cell->maxWidth == 0.0f)
        cell->maxWidth = measuredMax;
}

void WordWrapMeasureHeight(GUILayoutCell* self)
{
    GUIWordWrapCell* cell = static_cast<GUIWordWrapCell*>(self);
    // Tests the values taken from the options, not minHeight and maxHeight, which this function
    // writes itself; a second pass at another width, as ScrollPlaceVertical runs, therefore
    // measures afresh.
    if (cell->optionMinHeight != 0.0f && cell->optionMaxHeight != 0.0f)
        return;
    // Needs rect.m_Width, so PlaceHorizontal must have run.
    const float height = cell->m_Style->CalcHeight(cell->content, cell->rect.m_Width);
    cell->minHeight = cell->optionMinHeight != 0.0f ? cell->optionMinHeight : height;
    cell->maxHeight = cell->optionMaxHeight != 0.0f ? cell->optionMaxHeight : height;
}

const GUILayoutCellVTable kWordWrapTable = {{nullptr, nullptr, &CellToString},
                                            &CellEffectiveMargin,
                                            &WordWrapMeasureWidth,
                                            &WordWrapMeasureHeight,
                                            &CellPlaceHorizontal,
                                            &CellPlaceVertical,
                                            &CellAdoptStyle,
                                            &CellAdoptOptions};

// --- Groups ---

RectOffset* GroupEffectiveMargin(GUILayoutCell* self)
{
    // A group has a margin object of its own, because GroupMeasure may write to it.
    return static_cast<GUILayoutCellGroup*>(self)->margin;
}

void GroupAdoptStyle(GUILayoutCell* self, GUIStyle* style)
{
    CellAdoptStyle(self, style);
    GUILayoutCellGroup* group = static_cast<GUILayoutCellGroup*>(self);
    RectOffset* from = style->get_margin();
    // The sides are copied into the group's object; keeping the style's pointer would let
    // GroupMeasure change the margin of the style itself.
    group->margin->set_left(from->get_left());
    group->margin->set_right(from->get_right());
    group->margin->set_top(from->get_top());
    group->margin->set_bottom(from->get_bottom());
}

void GroupAdoptOptions(GUILayoutCell* self, GUILayoutParameterList* options)
{
    if (options == nullptr)
        return;
    // Also raises on a null option, which is why the second loop reads options without a check.
    CellAdoptOptions(self, options);
    GUILayoutCellGroup* group = static_cast<GUILayoutCellGroup*>(self);
    for (int32_t i = 0; i < options->length; ++i)
    {
        GUILayoutParameter* option = options->Data()[i];
        switch (option->kind)
        {
        case GUILayoutParameter::kFixedWidth:
        case GUILayoutParameter::kMinWidth:
        case GUILayoutParameter::kMaxWidth:
            // The flag makes the group keep its padding when the other axis is measured, even with
            // the none style; see KeepsPadding.
            group->widthOptionGiven = Bool::From(true);
            break;
        case GUILayoutParameter::kFixedHeight:
        case GUILayoutParameter::kMinHeight:
        case GUILayoutParameter::kMaxHeight:
            group->heightOptionGiven = Bool::From(true);
            break;
        case GUILayoutParameter::kSpacing:
            // Spacing is boxed as an integer, unlike the size options, so IntegerValue must read
            // it.
            group->spacing = static_cast<float>(option->IntegerValue());
            break;
        default:
            break;
        }
    }
}

// One axis of a group, so that the width and height passes share their
// code: the sizes, weights and margin sides of that axis.
struct LayoutAxis
{
    // True for x and widths, false for y and heights.
    bool horizontal;

    float& Min(GUILayoutCell* c) const { return horizontal ? c->minWidth : c->minHeight; }
    float& Max(GUILayoutCell* c) const { return horizontal ? c->maxWidth : c->maxHeight; }
    int32_t& Stretch(GUILayoutCell* c) const { return horizontal ? c->stretchWidth : c->stretchHeight; }
    float& ContentMin(GUILayoutCellGroup* g) const { return horizontal ? g->contentMinWidth : g->contentMinHeight; }
    float& ContentMax(GUILayoutCellGroup* g) const { return horizontal ? g->contentMaxWidth : g->contentMaxHeight; }
    int32_t& StretchTotal(GUILayoutCellGroup* g) const { return horizontal ? g->stretchTotalX : g->stretchTotalY; }
    int32_t Lead(RectOffset* o) const { return horizontal ? o->get_left() : o->get_top(); }
    int32_t Trail(RectOffset* o) const { return horizontal ? o->get_right() : o->get_bottom(); }
    int32_t Total(RectOffset* o) const { return horizontal ? o->get_horizontal() : o->get_vertical(); }
    void SetLead(RectOffset* o, int32_t v) const { horizontal ? o->set_left(v) : o->set_top(v); }
    void SetTrail(RectOffset* o, int32_t v) const { horizontal ? o->set_right(v) : o->set_bottom(v); }
    float Fixed(GUIStyle* s) const { return horizontal ? s->get_fixedWidth() : s->get_fixedHeight(); }
    bool StyleStretches(GUIStyle* s) const { return (horizontal ? s->get_stretchWidth() : s->get_stretchHeight()).IsTrue(); }
    // The option flag of the other axis, which keeps the padding.
    bool KeepsPadding(GUILayoutCellGroup* g) const { return (horizontal ? g->heightOptionGiven : g->widthOptionGiven).IsTrue(); }
    // Whether the group stacks its children along this axis.
    bool Sums(GUILayoutCellGroup* g) const { return horizontal ? !g->isVertical.IsTrue() : g->isVertical.IsTrue(); }
    float& Position(GUILayoutCell* c) const { return horizontal ? c->rect.m_XMin : c->rect.m_YMin; }
    float& Size(GUILayoutCell* c) const { return horizontal ? c->rect.m_Width : c->rect.m_Height; }
    // Goes through the child's own table, which is what makes the passes recurse into nested
    // groups.
    void Measure(GUILayoutCell* c) const { horizontal ? CellTable(c)->MeasureWidth(c) : CellTable(c)->MeasureHeight(c); }
    void Place(GUILayoutCell* c, float at, float size) const
    {
        horizontal ? CellTable(c)->PlaceHorizontal(c, at, size) : CellTable(c)->PlaceVertical(c, at, size);
    }
};

void GroupMeasure(GUILayoutCellGroup* group, const LayoutAxis& axis)
{
    GUIStyle* style = group->m_Style;
    RectOffset* padding = style->get_padding();
    const int32_t count = group->EntryCount();
    if (count == 0)
    {
        // An empty group is as large as its padding, 4 and 6 giving 10, whatever sizes it held
        // before.
        axis.Min(group) = axis.Max(group) = static_cast<float>(axis.Total(padding));
        return;
    }
    float& contentMin = axis.ContentMin(group);
    float& contentMax = axis.ContentMax(group);
    int32_t& stretchTotal = axis.StretchTotal(group);
    // Reset because a group can be measured more than once; GroupPlace reads the results later.
    contentMin = 0.0f;
    contentMax = 0.0f;
    stretchTotal = 0;
    int32_t outerLead = 0;
    int32_t outerTrail = 0;
    if (!axis.Sums(group))
    {
        // Children side by side across this axis: the widest one counts.
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutCell* child = group->EntryAt(i);
            // Measure first, then read the margin: a nested group in the none style takes its
            // margin from its children while being measured.
            axis.Measure(child);
            RectOffset* childMargin = CellTable(child)->EffectiveMargin(child);
            // A spacer has no say in the extent across, but its stretch weight still counts below.
            if (!child->IsSpacer())
            {
                if (first)
                {
                    outerLead = axis.Lead(childMargin);
                    outerTrail = axis.Trail(childMargin);
                    first = false;
                }
                else
                {
                    outerLead = std::min(axis.Lead(childMargin), outerLead);
                    outerTrail = std::min(axis.Trail(childMargin), outerTrail);
                }
                // Heights across a row are taken without their margins.
                const float around = axis.horizontal ? static_cast<float>(axis.Total(childMargin)) : 0.0f;
                contentMin = std::max(axis.Min(child) + around, contentMin);
                contentMax = std::max(axis.Max(child) + around, contentMax);
            }
            stretchTotal += axis.Stretch(child);
        }
        if (axis.horizontal)
        {
            // The outer margin, the smallest among the children, is taken off again. Children of
            // 100 with margins 4 and 4 and of 80 with 10 and 10 take 108 and 100, so the content
            // is 108 - 8 = 100.
            contentMin -= static_cast<float>(outerLead + outerTrail);
            contentMax -= static_cast<float>(outerLead + outerTrail);
        }
    }
    else
    {
        // Children one after the other: sizes add, neighbouring margins
        // overlap.
        int32_t lastMargin = 0;
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutCell* child = group->EntryAt(i);
            axis.Measure(child);
            RectOffset* childMargin = CellTable(child)->EffectiveMargin(child);
            if (!child->IsSpacer())
            {
                // The larger of the two margins that meet forms the gap. The first child has none,
                // since its leading margin is dealt with as outerLead.
                const float gap = first ? 0.0f : static_cast<float>(std::max(lastMargin, axis.Lead(childMargin)));
                first = false;
                contentMin += axis.Min(child) + group->spacing + gap;
                contentMax += axis.Max(child) + group->spacing + gap;
                lastMargin = axis.Trail(childMargin);
            }
            else
            {
                // lastMargin stays as it is, so the margins on both sides of a spacer still
                // overlap.
                contentMin += axis.Min(child);
                contentMax += axis.Max(child);
            }
            stretchTotal += axis.Stretch(child);
        }
        // One spacing was added too many. Widths 50 and 30 with spacing 2, trailing margin 4 and
        // leading margin 6 sum to 50 + 2 + 30 + 2 + 6 = 90; less 2 is 88.
        contentMin -= group->spacing;
        contentMax -= group->spacing;
        // The leading margin comes from the first entry, spacer or not, the trailing one from the
        // last entry that is no spacer.
        GUILayoutCell* firstEntry = group->EntryAt(0);
        outerLead = axis.Lead(CellTable(firstEntry)->EffectiveMargin(firstEntry));
        outerTrail = lastMargin;
    }

    float leadPad = 0.0f;
    float trailPad = 0.0f;
    if (!IsNoneLayoutStyle(style) || axis.KeepsPadding(group))
    {
        // Padding and the outer child margin overlap: padding 10 with a margin of 4 gives 10.
        leadPad = static_cast<float>(std::max(axis.Lead(padding), outerLead));
        trailPad = static_cast<float>(std::max(axis.Trail(padding), outerTrail));
    }
    else
    {
        // A group in the none style adds nothing around its content. It hands its children's outer
        // margin on as its own, for its parent to apply.
        axis.SetLead(group->margin, outerLead);
        axis.SetTrail(group->margin, outerTrail);
    }
    float& minimum = axis.Min(group);
    float& maximum = axis.Max(group);
    int32_t& stretch = axis.Stretch(group);
    // A minimum set by an option stays as a floor under the content's.
    minimum = std::max(minimum, contentMin + leadPad + trailPad);
    // A maximum of 0 means none was set, so the children's weights and the style's own wish to
    // stretch carry over. A maximum already set stops the group from stretching.
    if (maximum == 0.0f)
    {
        stretch += stretchTotal + (axis.StyleStretches(style) ? 1 : 0);
        maximum = contentMax + leadPad + trailPad;
    }
    else
        stretch = 0;
    // Content can need more than a given maximum; the minimum wins.
    maximum = std::max(maximum, minimum);
    const float fixed = axis.Fixed(style);
    // Applied last, so a fixed size in the style beats content and options alike.
    if (fixed != 0.0f)
    {
        minimum = maximum = fixed;
        stretch = 0;
    }
}

void GroupPlace(GUILayoutCellGroup* group, const LayoutAxis& axis, float at, float size)
{
    axis.Position(group) = at;
    axis.Size(group) = size;
    const int32_t count = group->EntryCount();
    if (!axis.horizontal && count == 0)
        return;
    GUIStyle* style = group->m_Style;
    RectOffset* padding = style->get_padding();
    if (!axis.Sums(group))
    {
        // Across: every child gets the whole extent less its margins.
        if (IsNoneLayoutStyle(style))
        {
            // The parent placed the group inside the margin borrowed from the children, so step
            // back out before applying each child's own. Position 10 and size 100 with group
            // margins 4 and 4 become 6 and 108; a child with margins 10 and 10 then lies at 16
            // with extent 88.
            at -= static_cast<float>(axis.Lead(group->margin));
            size += static_cast<float>(axis.Total(group->margin));
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutCell* child = group->EntryAt(i);
                RectOffset* childMargin = CellTable(child)->EffectiveMargin(child);
                float extent = size - static_cast<float>(axis.Total(childMargin));
                // A child without stretch weight is held to its own range and sits at the leading
                // side of the space left.
                if (axis.Stretch(child) == 0)
                    extent = LayoutClamp(extent, axis.Min(child), axis.Max(child));
                axis.Place(child, at + static_cast<float>(axis.Lead(childMargin)), extent);
            }
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutCell* child = group->EntryAt(i);
                RectOffset* childMargin = CellTable(child)->EffectiveMargin(child);
                // Margin and padding overlap, as in GroupMeasure: size 100 with padding 8 and
                // margin 4 on both sides leaves 84.
                const float lead = static_cast<float>(std::max(axis.Lead(childMargin), axis.Lead(padding)));
                float extent = size - static_cast<float>(std::max(axis.Trail(childMargin), axis.Trail(padding))) - lead;
                if (axis.Stretch(child) == 0)
                    extent = LayoutClamp(extent, axis.Min(child), axis.Max(child));
                axis.Place(child, at + lead, extent);
            }
        }
        return;
    }

    // Along: the children share the extent by their sizes and weights.
    if (!IsNoneLayoutStyle(style))
    {
        // Follows the larger-of-two rule used in measuring. In the none style nothing is cut off,
        // since the outer margins lie outside the group.
        float leadPad = static_cast<float>(axis.Lead(padding));
        float trailPad = static_cast<float>(axis.Trail(padding));
        // An empty group gets this far on the horizontal axis, and it has no first or last entry
        // to ask.
        if (count != 0)
        {
            GUILayoutCell* firstEntry = group->EntryAt(0);
            GUILayoutCell* lastEntry = group->EntryAt(count - 1);
            leadPad = std::max(leadPad, static_cast<float>(axis.Lead(CellTable(firstEntry)->EffectiveMargin(firstEntry))));
            trailPad = std::max(trailPad, static_cast<float>(axis.Trail(CellTable(lastEntry)->EffectiveMargin(lastEntry))));
        }
        size -= leadPad + trailPad;
        at += leadPad;
    }
    size -= group->spacing * static_cast<float>(count - 1);
    const float contentMin = axis.ContentMin(group);
    const float contentMax = axis.ContentMax(group);
    const int32_t stretchTotal = axis.StretchTotal(group);
    // t places the size between the content's minimum and maximum: 150 between 100 and 200 gives
    // 0.5, so a child of 40 to 80 gets 60. Equal bounds take 0, which avoids a division by zero.
    const float t = contentMin == contentMax ? 0.0f : LayoutClamp((size - contentMin) / (contentMax - contentMin), 0.0f, 1.0f);
    // Space beyond the maximum goes out by weight: 260 over a maximum of 200 with a total weight
    // of 3 gives 20 per unit. Without weights it stays empty.
    const float extra = size > contentMax && stretchTotal >= 1 ? (size - contentMax) / static_cast<float>(stretchTotal) : 0.0f;
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutCell* child = group->EntryAt(i);
        const float extent = LayoutLerp(axis.Min(child), axis.Max(child), t) + extra * static_cast<float>(axis.Stretch(child));
        if (!child->IsSpacer())
        {
            RectOffset* childMargin = CellTable(child)->EffectiveMargin(child);
            // The first margin is already covered by the padding step or by the group's own
            // margin.
            const int32_t lead = first ? 0 : axis.Lead(childMargin);
            first = false;
            at += static_cast<float>(std::max(lastMargin, lead));
            lastMargin = axis.Trail(childMargin);
        }
        // Rounds what the child gets but advances by the exact extent, so errors do not add up:
        // three children of 33.4 start at 0, 33 and 67.
        axis.Place(child, GUILayoutRound(at), GUILayoutRound(extent));
        at += extent + group->spacing;
    }
}

// The table needs one function per axis; these bind the shared code to it.
void GroupMeasureWidth(GUILayoutCell* self) { GroupMeasure(static_cast<GUILayoutCellGroup*>(self), LayoutAxis{true}); }
void GroupMeasureHeight(GUILayoutCell* self) { GroupMeasure(static_cast<GUILayoutCellGroup*>(self), LayoutAxis{false}); }
void GroupPlaceHorizontal(GUILayoutCell* self, float x, float width)
{
    GroupPlace(static_cast<GUILayoutCellGroup*>(self), LayoutAxis{true}, x, width);
}
void GroupPlaceVertical(GUILayoutCell* self, float y, float height)
{
    GroupPlace(static_cast<GUILayoutCellGroup*>(self), LayoutAxis{false}, y, height);
}

ManagedString* GroupToString(ManagedObject* self)
{
    GUILayoutCellGroup* group = static_cast<GUILayoutCellGroup*>(self);
    std::string text = DescribeLine(group);
    char content[64];
    std::snprintf(content, sizeof(content), " content h %g", group->contentMinHeight);
    text += content;
    text += "\n";
    // The counter is shared by nested calls and outlives them, so it must go back down even when a
    // child's ToString raises.
    DescribeIndent() += 4;
    try
    {
        for (int32_t i = 0; i < group->EntryCount(); ++i)
        {
            GUILayoutCell* child = group->EntryAt(i);
            text += mr::StringToUtf8(child->ToString());
            text += "\n";
        }
    }
    catch (...)
    {
        DescribeIndent() -= 4;
        throw;
    }
    DescribeIndent() -= 4;
    text += std::string(static_cast<size_t>(std::max(0, DescribeIndent())), ' ');
    text += "]";
    return mr::StringFromUtf8(text.c_str());
}

const GUILayoutCellVTable kGroupTable = {{nullptr, nullptr, &GroupToString},
                                         &GroupEffectiveMargin,
                                         &GroupMeasureWidth,
                                         &GroupMeasureHeight,
                                         &GroupPlaceHorizontal,
                                         &GroupPlaceVertical,
                                         &GroupAdoptStyle,
                                         &GroupAdoptOptions};

// --- The scroll group ---

const float kScrollMinimum = 32.0f;

void ScrollMeasureWidth(GUILayoutCell* self)
{
    GUIScrollCellGroup* group = static_cast<GUIScrollCellGroup*>(self);
    // GroupMeasureWidth overwrites both, so limits set earlier are kept for the end.
    const float oldMin = group->minWidth;
    const float oldMax = group->maxWidth;
    const bool scrolls = group->scrollsHorizontally.IsTrue();
    // Zeroed so that the base pass reports what the content needs, free of earlier limits.
    if (scrolls)
        group->minWidth = group->maxWidth = 0.0f;
    GroupMeasureWidth(group);
    // ScrollPlaceHorizontal compares the measured minimum with the room it gets to decide on a
    // bar.
    group->measuredMinWidth = group->minWidth;
    group->measuredMaxWidth = group->maxWidth;
    if (!scrolls)
        return;
    // A scrolling group can be narrower than its content: a content minimum of 300 is lowered to
    // 32. A non-zero minimum from before takes precedence over that.
    if (group->minWidth > kScrollMinimum)
        group->minWidth = kScrollMinimum;
    if (oldMin != 0.0f)
        group->minWidth = oldMin;
    // A maximum set before comes back as well and, as in the plain group, rules out stretching.
    if (oldMax != 0.0f)
    {
        group->maxWidth = oldMax;
        group->stretchWidth = 0;
    }
}

void ScrollPlaceHorizontal(GUILayoutCell* self, float x, float width)
{
    GUIScrollCellGroup* group = static_cast<GUIScrollCellGroup*>(self);
    float view = width;
    if (group->showsVerticalBar.IsTrue())
    {
        // A bar takes its fixed width and its left margin: 200 less 15 and 1 leaves 184. The bar's
        // style must be set by then, or the null check raises.
        GUIStyle* bar = mr::CheckNull(group->verticalBarStyle);
        view -= bar->get_fixedWidth() + static_cast<float>(bar->get_margin()->get_left());
    }
    const bool scrolls = group->scrollsHorizontally.IsTrue();
    // With room for 184 and content needing 300, the children are laid out over 300 and the bar is
    // switched on. viewWidth then holds the content's 300, not the visible 184.
    if (scrolls && view < group->measuredMinWidth)
    {
        group->showsHorizontalBar = Bool::From(true);
        group->minWidth = group->measuredMinWidth;
        group->maxWidth = group->measuredMaxWidth;
        GroupPlaceHorizontal(group, x, group->measuredMinWidth);
        // GroupPlaceHorizontal stored the content width in rect; the group itself covers the width
        // its parent gave.
        group->rect.m_Width = width;
        group->viewWidth = group->measuredMinWidth;
        return;
    }
    group->showsHorizontalBar = Bool::From(false);
    if (scrolls)
    {
        group->minWidth = group->measuredMinWidth;
        group->maxWidth = group->measuredMaxWidth;
    }
    GroupPlaceHorizontal(group, x, view);
    group->rect.m_Width = width;
    group->viewWidth = view;
}

void ScrollMeasureHeight(GUILayoutCell* self)
{
    GUIScrollCellGroup* group = static_cast<GUIScrollCellGroup*>(self);
    const float oldMin = group->minHeight;
    const float oldMax = group->maxHeight;
    const bool scrolls = group->scrollsVertically.IsTrue();
    if (scrolls)
        group->minHeight = group->maxHeight = 0.0f;
    GroupMeasureHeight(group);
    // Taken before the bar's height is added, so they describe the content alone.
    group->measuredMinHeight = group->minHeight;
    group->measuredMaxHeight = group->maxHeight;
    // ScrollPlaceHorizontal decides this flag, so widths have to be placed before heights are
    // measured.
    if (group->showsHorizontalBar.IsTrue())
    {
        GUIStyle* bar = mr::CheckNull(group->horizontalBarStyle);
        const float barHeight = bar->get_fixedHeight() + static_cast<float>(bar->get_margin()->get_top());
        group->minHeight += barHeight;
        group->maxHeight += barHeight;
    }
    if (!scrolls)
        return;
    if (group->minHeight > kScrollMinimum)
        group->minHeight = kScrollMinimum;
    // On the second call, from ScrollPlaceVertical, the old values are the first call's results,
    // so the group keeps its reserved height while the measured heights are renewed.
    if (oldMin != 0.0f)
        group->minHeight = oldMin;
    if (oldMax != 0.0f)
    {
        group->maxHeight = oldMax;
        group->stretchHeight = 0;
    }
}

void ScrollPlaceVertical(GUILayoutCell* self, float y, float height)
{
    GUIScrollCellGroup* group = static_cast<GUIScrollCellGroup*>(self);
    float view = height;
    if (group->showsHorizontalBar.IsTrue())
    {
        GUIStyle* bar = mr::CheckNull(group->horizontalBarStyle);
        view -= bar->get_fixedHeight() + static_cast<float>(bar->get_margin()->get_top());
    }
    const bool scrolls = group->scrollsVertically.IsTrue();
    if (scrolls && view < group->measuredMinHeight)
    {
        // The overflow calls for a vertical bar, which was not allowed for when widths were
        // placed. The children are placed again in the narrower width and their heights measured
        // again, since wrapped text may now need more lines.
        if (!group->showsHorizontalBar.IsTrue() && !group->showsVerticalBar.IsTrue())
        {
            GUIStyle* bar = mr::CheckNull(group->verticalBarStyle);
            // Not below the content's minimum, so the nested ScrollPlaceHorizontal finds enough
            // room and leaves the horizontal bar off.
            group->viewWidth = std::max(group->rect.m_Width - bar->get_fixedWidth() -
                                            static_cast<float>(bar->get_margin()->get_left()),
                                        group->measuredMinWidth);
            const float width = group->rect.m_Width;
            ScrollPlaceHorizontal(group, group->rect.m_XMin, group->viewWidth);
            ScrollMeasureHeight(group);
            // ScrollPlaceHorizontal set rect to the narrowed width; the outer width has to stay
            // what the parent gave.
            group->rect.m_Width = width;
        }
        const float savedMin = group->minHeight;
        const float savedMax = group->maxHeight;
        group->minHeight = group->measuredMinHeight;
        group->maxHeight = group->measuredMaxHeight;
        GroupPlaceVertical(group, y, group->measuredMinHeight);
        group->minHeight = savedMin;
        group->maxHeight = savedMax;
        group->rect.m_Height = height;
        group->viewHeight = group->measuredMinHeight;
        return;
    }
    if (scrolls)
    {
        group->minHeight = group->measuredMinHeight;
        group->maxHeight = group->measuredMaxHeight;
    }
    GroupPlaceVertical(group, y, view);
    group->rect.m_Height = height;
    group->viewHeight = view;
}

// Style and options work as for a plain group; the measure and place slots are replaced.
const GUILayoutCellVTable kScrollTable = {{nullptr, nullptr, &GroupToString},
                                          &GroupEffectiveMargin,
                                          &ScrollMeasureWidth,
                                          &ScrollMeasureHeight,
                                          &ScrollPlaceHorizontal,
                                          &ScrollPlaceVertical,
                                          &GroupAdoptStyle,
                                          &GroupAdoptOptions};

// Adapters from the runtime's constructor signature to the Construct methods.
void LayoutCellConstructor(ManagedObject* self) { static_cast<GUILayoutCell*>(self)->Construct(); }
void LayoutGroupConstructor(ManagedObject* self) { static_cast<GUILayoutCellGroup*>(self)->Construct(); }
void ScrollGroupConstructor(ManagedObject* self) { static_cast<GUIScrollCellGroup*>(self)->Construct(); }
}  // namespace

float QuarnEngine::GUILayoutRound(float value)
{
    return Mathf::Round(value);
}

// --- GUILayoutParameter ---

void GUILayoutParameter::Construct(int32_t optionKind, ManagedObject* boxedValue)
{
    kind = optionKind;
    value = boxedValue;
}

GUILayoutParameter* GUILayoutParameter::Number(int32_t optionKind, float number)
{
    GUILayoutParameter* option = mr::New<GUILayoutParameter>();
    option->Construct(optionKind, mr::ValueBox(mr::ClassOf<float>(), &number));
    return option;
}

GUILayoutParameter* GUILayoutParameter::Integer(int32_t optionKind, int32_t number)
{
    GUILayoutParameter* option = mr::New<GUILayoutParameter>();
    option->Construct(optionKind, mr::ValueBox(mr::ClassOf<int32_t>(), &number));
    return option;
}

float GUILayoutParameter::NumberValue() const
{
    // Unboxed as float, so an option made by Integer must not be read here; the option's kind
    // decides which reader fits.
    return *static_cast<const float*>(mr::ObjectUnboxChecked(value, mr::ClassOf<float>()));
}

int32_t GUILayoutParameter::IntegerValue() const
{
    return *static_cast<const int32_t*>(mr::ObjectUnboxChecked(value, mr::ClassOf<int32_t>()));
}

// --- GUILayoutCell ---

void GUILayoutCell::Construct()
{
    Construct(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none(), nullptr);
}

void GUILayoutCell::Construct(float minimumWidth, float maximumWidth, float minimumHeight, float maximumHeight,
                              GUIStyle* style, GUILayoutParameterList* options)
{
    minWidth = minimumWidth;
    maxWidth = maximumWidth;
    minHeight = minimumHeight;
    maxHeight = maximumHeight;
    rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    // AdoptStyle raises on null, so a missing style becomes the none style. Style goes before
    // options, so that stretch options override the style's flags.
    set_style(style != nullptr ? style : GUIStyle::get_none());
    AdoptOptions(options);
}

void GUILayoutCell::set_style(GUIStyle* style)
{
    m_Style = style;
    // For a group this runs GroupAdoptStyle, even while the group is being constructed.
    AdoptStyle(style);
}

bool GUILayoutCell::IsSpacer()
{
    return m_Style == GUILayoutUtility::get_spacerStyle();
}

RectOffset* GUILayoutCell::EffectiveMargin() { return CellTable(this)->EffectiveMargin(this); }
void GUILayoutCell::MeasureWidth() { CellTable(this)->MeasureWidth(this); }
void GUILayoutCell::MeasureHeight() { CellTable(this)->MeasureHeight(this); }
void GUILayoutCell::PlaceHorizontal(float x, float width) { CellTable(this)->PlaceHorizontal(this, x, width); }
void GUILayoutCell::PlaceVertical(float y, float height) { CellTable(this)->PlaceVertical(this, y, height); }
void GUILayoutCell::AdoptStyle(GUIStyle* style) { CellTable(this)->AdoptStyle(this, mr::CheckNull(style)); }
void GUILayoutCell::AdoptOptions(GUILayoutParameterList* options) { CellTable(this)->AdoptOptions(this, options); }
ManagedString* GUILayoutCell::ToString() { return CellTable(this)->ToString(this); }

// --- GUIWordWrapCell ---

void GUIWordWrapCell::Construct(GUIStyle* style, GUIContent* shown, GUILayoutParameterList* options)
{
    // Starts from zero sizes and without options, so that a height present after AdoptOptions
    // below came from an option.
    GUILayoutCell::Construct(0.0f, 0.0f, 0.0f, 0.0f, style, nullptr);
    // A copy, because the content passed in may be one of GUIContent's shared temporaries, which
    // can be overwritten before the text is measured.
    content = mr::New<GUIContent>();
    content->Construct(shown);
    AdoptOptions(options);
    // WordWrapMeasureHeight later overwrites minHeight and maxHeight; these keep what the options
    // said.
    optionMinHeight = minHeight;
    optionMaxHeight = maxHeight;
}

// --- GUILayoutCellGroup ---

void GUILayoutCellGroup::Construct()
{
    entries = mr::New<List<GUILayoutCell*>>();
    isVertical = Bool::From(true);
    widthOptionGiven = Bool::From(false);
    heightOptionGiven = Bool::From(false);
    spacing = 0.0f;
    // Tells RunLayout that this is no window group.
    windowID = -1;
    cursor = 0;
    // Starting values that the first GroupMeasure with children replaces.
    stretchTotalX = stretchTotalY = 100;
    contentMinWidth = contentMaxWidth = contentMinHeight = contentMaxHeight = 100.0f;
    // Must exist before GUILayoutCell::Construct, which dispatches to GroupAdoptStyle and writes
    // the four sides.
    margin = mr::New<RectOffset>();
    margin->Construct();
    GUILayoutCell::Construct();
}

void GUILayoutCellGroup::AddEntry(GUILayoutCell* entry)
{
    entries->Add(entry);
}

GUILayoutCell* GUILayoutCellGroup::NextEntry()
{
    const int32_t count = EntryCount();
    // Reached when more entries are asked for than were recorded. The message carries the raw
    // event type, or -1 without a current event.
    if (cursor >= count)
    {
        Event* current = Event::get_current();
        const int32_t type = current != nullptr ? static_cast<int32_t>(current->get_rawType()) : -1;
        mr::RaiseNamedFormat("System", "ArgumentException",
                             "Layout entry %d asked for in a group that recorded %d entries (event type %d): the GUI code made more calls than on the layout event.",
                             cursor, count, type);
    }
    // Returns the entry and moves on, so the order of calls must match the recording.
    return entries->get_Item(cursor++);
}

// --- GUIScrollCellGroup ---

void GUIScrollCellGroup::Construct()
{
    GUILayoutCellGroup::Construct();
    scrollsHorizontally = Bool::From(true);
    scrollsVertically = Bool::From(true);
    // Off until a bar is called for. The two bar styles are not set here and have to be supplied
    // before a bar is needed.
    showsHorizontalBar = Bool::From(false);
    showsVerticalBar = Bool::From(false);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUILayoutParameter)
{
    typedef GUILayoutParameter P;
    builder.Name("QuarnEngine", "GUILayoutParameter").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("kind", &P::kind, kLayoutField).Field("value", &P::value, kLayoutField);
    builder.Method(".ctor", &P::Construct, kLayoutMember | kMethodAttrSpecialName);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUILayoutCell)
{
    typedef GUILayoutCell C;
    typedef GUILayoutCellVTable V;
    builder.Name("QuarnEngine", "GUILayoutCell").Attributes(kLayoutType);
    builder.VTable(&kCellTable);
    builder.Field("minWidth", &C::minWidth, kFieldAttrPublic).Field("maxWidth", &C::maxWidth, kFieldAttrPublic);
    builder.Field("minHeight", &C::minHeight, kFieldAttrPublic).Field("maxHeight", &C::maxHeight, kFieldAttrPublic);
    builder.Field("rect", &C::rect, kFieldAttrPublic);
    builder.Field("stretchWidth", &C::stretchWidth, kFieldAttrPublic).Field("stretchHeight", &C::stretchHeight, kFieldAttrPublic);
    builder.Field("m_Style", &C::m_Style);
    builder.Constructor(&LayoutCellConstructor);
    // The cast picks the six-argument overload of Construct.
    builder.Method(".ctor", static_cast<void (C::*)(float, float, float, float, GUIStyle*, GUILayoutParameterList*)>(&C::Construct),
                   kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("get_style", &C::get_style, kLayoutMember | kMethodAttrSpecialName);
    builder.Method("set_style", &C::set_style, kLayoutMember | kMethodAttrSpecialName);
    builder.Virtual("ToString", &V::ToString);
    builder.Virtual("EffectiveMargin", &V::EffectiveMargin, kLayoutVirtual);
    builder.Virtual("MeasureWidth", &V::MeasureWidth, kLayoutVirtual);
    builder.Virtual("MeasureHeight", &V::MeasureHeight, kLayoutVirtual);
    builder.Virtual("PlaceHorizontal", &V::PlaceHorizontal, kLayoutVirtual);
    builder.Virtual("PlaceVertical", &V::PlaceVertical, kLayoutVirtual);
    builder.Virtual("AdoptStyle", &V::AdoptStyle, kLayoutVirtual);
    builder.Virtual("AdoptOptions", &V::AdoptOptions, kLayoutVirtual);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUIWordWrapCell)
{
    typedef GUIWordWrapCell C;
    typedef GUILayoutCellVTable V;
    builder.Name("QuarnEngine", "GUIWordWrapCell").Base<GUILayoutCell>().Attributes(kLayoutType | kTypeAttrSealed);
    builder.VTable(&kWordWrapTable);
    builder.Field("content", &C::content, kFieldAttrPublic);
    builder.Field("optionMinHeight", &C::optionMinHeight, kFieldAttrPublic);
    builder.Field("optionMaxHeight", &C::optionMaxHeight, kFieldAttrPublic);
    builder.Method(".ctor", &C::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    // Lists just the slots that differ from GUILayoutCell, although kWordWrapTable itself has to
    // fill them all.
    builder.Virtual("MeasureWidth", &V::MeasureWidth, kLayoutVirtual);
    builder.Virtual("MeasureHeight", &V::MeasureHeight, kLayoutVirtual);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUILayoutCellGroup)
{
    typedef GUILayoutCellGroup G;
    typedef GUILayoutCellVTable V;
    builder.Name("QuarnEngine", "GUILayoutCellGroup").Base<GUILayoutCell>().Attributes(kLayoutType);
    builder.VTable(&kGroupTable);
    builder.Field("entries", &G::entries, kFieldAttrPublic);
    builder.Field("isVertical", &G::isVertical, kFieldAttrPublic);
    builder.Field("widthOptionGiven", &G::widthOptionGiven, kFieldAttrPublic);
    builder.Field("heightOptionGiven", &G::heightOptionGiven, kFieldAttrPublic);
    builder.Field("spacing", &G::spacing, kFieldAttrPublic);
    builder.Field("windowID", &G::windowID, kFieldAttrPublic);
    builder.Field("cursor", &G::cursor, kFieldAttrPublic);
    builder.Field("stretchTotalX", &G::stretchTotalX).Field("stretchTotalY", &G::stretchTotalY);
    builder.Field("contentMinWidth", &G::contentMinWidth).Field("contentMaxWidth", &G::contentMaxWidth);
    builder.Field("contentMinHeight", &G::contentMinHeight).Field("contentMaxHeight", &G::contentMaxHeight);
    builder.Field("margin", &G::margin);
    builder.Constructor(&LayoutGroupConstructor);
    builder.Method("AddEntry", &G::AddEntry, kLayoutMember);
    builder.Method("NextEntry", &G::NextEntry, kLayoutMember);
    builder.Method("RewindCursor", &G::RewindCursor, kLayoutMember);
    builder.Virtual("ToString", &V::ToString);
    builder.Virtual("EffectiveMargin", &V::EffectiveMargin, kLayoutVirtual);
    builder.Virtual("MeasureWidth", &V::MeasureWidth, kLayoutVirtual);
    builder.Virtual("MeasureHeight", &V::MeasureHeight, kLayoutVirtual);
    builder.Virtual("PlaceHorizontal", &V::PlaceHorizontal, kLayoutVirtual);
    builder.Virtual("PlaceVertical", &V::PlaceVertical, kLayoutVirtual);
    builder.Virtual("AdoptStyle", &V::AdoptStyle, kLayoutVirtual);
    builder.Virtual("AdoptOptions", &V::AdoptOptions, kLayoutVirtual);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUIScrollCellGroup)
{
    typedef GUIScrollCellGroup G;
    typedef GUILayoutCellVTable V;
    builder.Name("QuarnEngine", "GUIScrollCellGroup").Base<GUILayoutCellGroup>().Attributes(kLayoutType | kTypeAttrSealed);
    builder.VTable(&kScrollTable);
    builder.Field("measuredMinWidth", &G::measuredMinWidth).Field("measuredMaxWidth", &G::measuredMaxWidth);
    builder.Field("measuredMinHeight", &G::measuredMinHeight).Field("measuredMaxHeight", &G::measuredMaxHeight);
    builder.Field("viewWidth", &G::viewWidth, kFieldAttrPublic).Field("viewHeight", &G::viewHeight, kFieldAttrPublic);
    builder.Field("scrollsHorizontally", &G::scrollsHorizontally, kFieldAttrPublic);
    builder.Field("scrollsVertically", &G::scrollsVertically, kFieldAttrPublic);
    builder.Field("showsHorizontalBar", &G::showsHorizontalBar, kFieldAttrPublic);
    builder.Field("showsVerticalBar", &G::showsVerticalBar, kFieldAttrPublic);
    builder.Field("horizontalBarStyle", &G::horizontalBarStyle, kFieldAttrPublic);
    builder.Field("verticalBarStyle", &G::verticalBarStyle, kFieldAttrPublic);
    builder.Constructor(&ScrollGroupConstructor);
    builder.Virtual("MeasureWidth", &V::MeasureWidth, kLayoutVirtual);
    builder.Virtual("MeasureHeight", &V::MeasureHeight, kLayoutVirtual);
    builder.Virtual("PlaceHorizontal", &V::PlaceHorizontal, kLayoutVirtual);
    builder.Virtual("PlaceVertical", &V::PlaceVertical, kLayoutVirtual);
}

namespace quarnapi
{
void AddGUILayoutGroupClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GUILayoutParameter>();
    assembly.Add<GUILayoutCell>();
    assembly.Add<GUIWordWrapCell>();
    assembly.Add<GUILayoutCellGroup>();
    assembly.Add<GUIScrollCellGroup>();
    // Groups and caches create this list type, so it is registered along with the entries.
    assembly.Add<List<GUILayoutCell*>>();
}
}  // namespace quarnapi
