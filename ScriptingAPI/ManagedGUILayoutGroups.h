// The entries of the immediate-mode GUI's automatic layout: the layout
// option (GUILayoutParameter), the plain entry of one control
// (GUILayoutCell), the entry whose height follows its width
// (GUIWordWrapCell), the row or column group (GUILayoutCellGroup) and the
// scroll group (GUIScrollCellGroup). GUILayoutUtility (ManagedGUILayout.h)
// records them on the layout event, measures them bottom-up, places them
// top-down and hands their rectangles back on the later events.
//
//   options         kinds 0-5 fixed, min and max width and height (a min or
//                   max pulls the opposite bound along, a max or fixed size
//                   stops stretching), 6 and 7 stretch weights, 13 spacing
//                   of a group; others are ignored. A final max below the
//                   min is raised to it unless it is 0
//   stretch         0 fixed, else a weight in the sharing of spare space; a
//                   group's grows with its children's
//   margins         neighbours' margins overlap (the larger one is the gap);
//                   an unstyled group passes its children's outer margins on
//                   as its own
//   placing         along a group's main axis positions and sizes are
//                   rounded, halves to even, while the running position
//                   accumulates unrounded; across it sizes are clamped
//   NextEntry       past the recorded entries: ArgumentException naming the
//                   position, the count and the event type; nothing changes
//   scroll group    content wider (higher) than the view: the group keeps a
//                   minimum of 32 points unless the caller set one, places
//                   its content at the content's minimum and reports the
//                   horizontal bar
//
// All measuring goes through the styles (GUIStyle's size queries); all
// arithmetic is single precision. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/ManagedGUIStyle.h"

namespace QuarnEngine
{
struct GUILayoutParameter : ManagedObject
{
    enum Kind : int32_t
    {
        kFixedWidth = 0,
        kFixedHeight = 1,
        kMinWidth = 2,
        kMaxWidth = 3,
        kMinHeight = 4,
        kMaxHeight = 5,
        kStretchWidth = 6,
        kStretchHeight = 7,
        kSpacing = 13,
    };

    int32_t kind;
    // A boxed single for kinds 0 to 5, a boxed 32-bit integer for 6, 7, 13.
    ManagedObject* value;

    void Construct(int32_t optionKind, ManagedObject* boxedValue);
    static GUILayoutParameter* Number(int32_t kind, float value);
    static GUILayoutParameter* Integer(int32_t kind, int32_t value);
    float NumberValue() const;
    int32_t IntegerValue() const;
};
typedef ManagedArrayOf<GUILayoutParameter*> GUILayoutParameterList;

struct GUILayoutCell : ManagedObject
{
    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    Rect rect;
    int32_t stretchWidth;
    int32_t stretchHeight;
    GUIStyle* m_Style;

    // Sizes 0 and GUIStyle.none.
    void Construct();
    // The sizes, the style (null: GUIStyle.none; AdoptStyle runs), then the
    // options.
    void Construct(float minimumWidth, float maximumWidth, float minimumHeight, float maximumHeight, GUIStyle* style,
                   GUILayoutParameterList* options);

    GUIStyle* get_style() { return m_Style; }
    // Always runs AdoptStyle.
    void set_style(GUIStyle* style);
    bool IsSpacer();

    // The virtual operations.
    RectOffset* EffectiveMargin();
    void MeasureWidth();
    void MeasureHeight();
    void PlaceHorizontal(float x, float width);
    void PlaceVertical(float y, float height);
    void AdoptStyle(GUIStyle* style);
    void AdoptOptions(GUILayoutParameterList* options);
    // Describe: one line per entry (groups add their children).
    ManagedString* ToString();
};

struct GUILayoutCellVTable : mr::ObjectVTable
{
    RectOffset* (*EffectiveMargin)(GUILayoutCell* self);
    void (*MeasureWidth)(GUILayoutCell* self);
    void (*MeasureHeight)(GUILayoutCell* self);
    void (*PlaceHorizontal)(GUILayoutCell* self, float x, float width);
    void (*PlaceVertical)(GUILayoutCell* self, float y, float height);
    void (*AdoptStyle)(GUILayoutCell* self, GUIStyle* style);
    void (*AdoptOptions)(GUILayoutCell* self, GUILayoutParameterList* options);
};

struct GUIWordWrapCell : GUILayoutCell
{
    GUIContent* content;
    // The heights the options left (0: measured).
    float optionMinHeight;
    float optionMaxHeight;

    void Construct(GUIStyle* style, GUIContent* shown, GUILayoutParameterList* options);
};

struct GUILayoutCellGroup : GUILayoutCell
{
    System::Collections::Generic::List<GUILayoutCell*>* entries;
    Bool isVertical;
    Bool widthOptionGiven;
    Bool heightOptionGiven;
    float spacing;
    int32_t windowID;
    int32_t cursor;
    int32_t stretchTotalX;
    int32_t stretchTotalY;
    float contentMinWidth;
    float contentMaxWidth;
    float contentMinHeight;
    float contentMaxHeight;
    RectOffset* margin;

    void Construct();
    void AddEntry(GUILayoutCell* entry);
    GUILayoutCell* NextEntry();
    void RewindCursor() { cursor = 0; }
    int32_t EntryCount() const { return entries->get_Count(); }
    GUILayoutCell* EntryAt(int32_t index) const { return entries->get_Item(index); }
};

struct GUIScrollCellGroup : GUILayoutCellGroup
{
    float measuredMinWidth;
    float measuredMaxWidth;
    float measuredMinHeight;
    float measuredMaxHeight;
    float viewWidth;
    float viewHeight;
    Bool scrollsHorizontally;
    Bool scrollsVertically;
    Bool showsHorizontalBar;
    Bool showsVerticalBar;
    GUIStyle* horizontalBarStyle;
    GUIStyle* verticalBarStyle;

    void Construct();
};

// Round with halves to the even neighbour, as a number.
float GUILayoutRound(float value);
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUILayoutParameter);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUILayoutCell);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUIWordWrapCell);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUILayoutCellGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUIScrollCellGroup);

namespace quarnapi
{
void AddGUILayoutGroupClasses(mr::AssemblyBuilder& assembly);
}
