/*
 * Drives automatic GUI layout in two phases over caches of entry trees. On a layout event
 * BeginLayout or BeginWindowLayout starts a new tree, BeginGroup and ReserveRect append to the
 * active group, EndGroup steps back out, and RunLayout or RunLayoutFillScreen measures and places
 * the result. On later events the same calls walk the recorded tree instead. They share one
 * working cache, current, whose fields point into the cache picked by ID, so a Begin call has to
 * select the tree first, and groups must be closed in the reverse order of their opening.
 */
#include "ScriptingAPI/ManagedGUILayout.h"

#include <algorithm>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/Screen.h"

using namespace QuarnEngine;
using System::Collections::Generic::List;

namespace
{
typedef void WindowRectCall(int32_t windowID, Rect& rect);

const uint32_t kUtilityMember = 0x3;  // inside the engine's assembly

GUILayoutUtilityStatics& LayoutStatics()
{
    return mr::StaticsOf<GUILayoutUtility, GUILayoutUtilityStatics>();
}

void InitLayoutStatics()
{
    GUILayoutUtilityStatics& statics = *static_cast<GUILayoutUtilityStatics*>(mr::ClassOf<GUILayoutUtility>()->staticData);
    statics.storedLayouts = mr::New<GUILayoutCacheMap>();
    statics.storedWindows = mr::New<GUILayoutCacheMap>();
    // current is a separate object from the stored caches. It is built complete, so its group and
    // stack exist even before the first Begin call.
    statics.current = mr::New<GUILayoutCache>();
    statics.current->Construct();
    statics.s_SpacerStyle = nullptr;
    // Handed back when no real rectangle is known yet, on layout and used events.
    statics.placeholderRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
}

void LayoutCacheConstructor(ManagedObject* self) { static_cast<GUILayoutCache*>(self)->Construct(); }

GUILayoutCellGroup* NewLayoutGroup()
{
    GUILayoutCellGroup* group = mr::New<GUILayoutCellGroup>();
    group->Construct();
    return group;
}

EventType CurrentLayoutEventType()
{
    Event* current = mr::CheckNull(Event::get_current());
    return current->get_type();
}

// A fresh top group and window list in the cache and in current.
void StartFreshLayout(GUILayoutCache* cache, GUILayoutCellGroup* top)
{
    // The stored cache gets the top group as well as current. Later BeginGroup calls move just
    // current's pointer, so the stored one keeps naming the top group and CopyFrom can bring it
    // back on the next event.
    GUILayoutCache* current = LayoutStatics().current;
    cache->activeGroup = top;
    current->activeGroup = top;
    cache->groupStack->Clear();
    cache->groupStack->Add(top);
    // Both caches hold the same list object, so groups pushed through current are seen through the
    // stored cache too.
    current->groupStack = cache->groupStack;
    GUILayoutCellGroup* windows = NewLayoutGroup();
    cache->windowGroups = windows;
    current->windowGroups = windows;
}

// The low bound when below it, else the high one when above it.
float DetachedClamp(float value, float low, float high)
{
    if (value < low)
        return low;
    return value > high ? high : value;
}

float ScreenPointsOf(int32_t pixels)
{
    return static_cast<float>(pixels) / GUIUtility::get_pixelsPerPoint();
}
}  // namespace

// --- GUILayoutCache ---

void GUILayoutCache::Construct()
{
    activeGroup = NewLayoutGroup();
    groupStack = mr::New<List<GUILayoutCell*>>();
    // The top group lies at the bottom of the stack, so that EndGroup finds a parent below an
    // outermost block.
    groupStack->Add(activeGroup);
    windowGroups = NewLayoutGroup();
}

void GUILayoutCache::CopyFrom(GUILayoutCache* other)
{
    activeGroup = other->activeGroup;
    groupStack = other->groupStack;
    windowGroups = other->windowGroups;
}

// --- GUILayoutUtility ---

GUILayoutCache* GUILayoutUtility::get_current()
{
    return LayoutStatics().current;
}

GUILayoutCache* GUILayoutUtility::SelectLayoutCache(int32_t id, Bool isWindow)
{
    GUILayoutUtilityStatics& statics = LayoutStatics();
    // Owners and windows have separate stores, so an owner and a window with the same ID do not
    // share a tree.
    GUILayoutCacheMap* store = isWindow.IsTrue() ? statics.storedWindows : statics.storedLayouts;
    GUILayoutCache* cache = nullptr;
    if (!store->TryGetValue(id, cache).IsTrue())
    {
        cache = mr::New<GUILayoutCache>();
        cache->Construct();
        store->set_Item(id, cache);
    }
    // current mirrors the chosen cache, while the caller gets the stored object itself, because a
    // fresh layout has to be written to both.
    statics.current->CopyFrom(cache);
    return cache;
}

void GUILayoutUtility::BeginLayout(int32_t ownerID)
{
    GUILayoutCache* cache = SelectLayoutCache(ownerID, Bool::From(false));
    if (CurrentLayoutEventType() == EventType::Layout)
        StartFreshLayout(cache, NewLayoutGroup());
    else
        LayoutStatics().current->CopyFrom(cache);
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutParameterList* options)
{
    GUILayoutCache* cache = SelectLayoutCache(windowID, Bool::From(true));
    if (CurrentLayoutEventType() == EventType::Layout)
    {
        GUILayoutCellGroup* top = NewLayoutGroup();
        // Style before options: the style sets the stretch flags, and an option may then override
        // them.
        top->set_style(style);
        // A value other than -1 sends the group to LayoutDetachedGroup in RunLayout instead of the
        // screen-bound branch.
        top->windowID = windowID;
        if (options != nullptr)
            top->AdoptOptions(options);
        StartFreshLayout(cache, top);
    }
    else
        LayoutStatics().current->CopyFrom(cache);
}

GUILayoutCellGroup* GUILayoutUtility::BeginGroup(GUIStyle* style, GUILayoutParameterList* options, ManagedClass* groupType)
{
    GUILayoutCache* current = LayoutStatics().current;
    const EventType type = CurrentLayoutEventType();
    GUILayoutCellGroup* group = nullptr;
    // A used event also builds a new group, so the calls can go on nesting without a recorded
    // entry to match them.
    if (type == EventType::Layout || type == EventType::Used)
    {
        group = CreateGroup(groupType);
        group->set_style(style);
        if (options != nullptr)
            group->AdoptOptions(options);
        current->activeGroup->AddEntry(group);
    }
    else
    {
        GUILayoutCell* entry = current->activeGroup->NextEntry();
        group = static_cast<GUILayoutCellGroup*>(mr::IsInstance(entry, mr::ClassOf<GUILayoutCellGroup>()));
        if (group == nullptr)
            mr::RaiseNamedFormat("System", "ArgumentException",
                                 "The layout entry fetched as a group is missing or is no group (event type %d): the GUI code made other calls than on the layout event.", static_cast<int32_t>(Event::get_current()->get_rawType()));
        // An opened group is read from its first child, wherever an earlier event left the cursor.
        group->RewindCursor();
    }
    current->groupStack->Add(group);
    current->activeGroup = group;
    return group;
}

void GUILayoutUtility::EndGroup()
{
    // The type is not needed; the call raises when no event is current, before the stack is
    // touched.
    CurrentLayoutEventType();
    GUILayoutCache* current = LayoutStatics().current;
    List<GUILayoutCell*>* stack = current->groupStack;
    if (stack->get_Count() == 0)
        mr::RaiseNamed("System", "InvalidOperationException", "Stack empty.");
    stack->RemoveAt(stack->get_Count() - 1);
    // The closed group's parent must remain. If the top group was the last one on the stack, there
    // was no open block to close, and the call raises.
    if (stack->get_Count() == 0)
        mr::RaiseNamed("System", "InvalidOperationException", "Stack empty.");
    current->activeGroup = mr::Cast<GUILayoutCellGroup>(stack->get_Item(stack->get_Count() - 1));
}

Rect GUILayoutUtility::ReserveRect(GUIContent* content, GUIStyle* style, GUILayoutParameterList* options)
{
    GUIUtility::CheckOnGUI();
    GUILayoutUtilityStatics& statics = LayoutStatics();
    // A used event returns before the tree is touched, and other non-layout events return before
    // style is checked, so a null style raises on the layout event only.
    const EventType type = CurrentLayoutEventType();
    if (type == EventType::Used)
        return statics.placeholderRect;
    GUILayoutCellGroup* active = statics.current->activeGroup;
    if (type != EventType::Layout)
        return active->NextEntry()->rect;
    mr::CheckNull(style);
    if (style->get_isHeightDependantOnWidth().IsTrue())
    {
        // No size is known yet: the cell measures its width in the first pass and its height once
        // that width has been placed.
        GUIWordWrapCell* cell = mr::New<GUIWordWrapCell>();
        cell->Construct(style, content, options);
        active->AddEntry(cell);
        return statics.placeholderRect;
    }
    Vector2 constraints(0.0f, 0.0f);
    if (options != nullptr)
    {
        for (int32_t i = 0; i < options->length; ++i)
        {
            GUILayoutParameter* option = mr::CheckNull(options->Data()[i]);
            // The measured size depends on the maxima, so they are picked out before the cell
            // exists. If one is given twice the last counts; 0 is passed when there is none.
            if (option->kind == GUILayoutParameter::kMaxWidth)
                constraints.x = option->NumberValue();
            else if (option->kind == GUILayoutParameter::kMaxHeight)
                constraints.y = option->NumberValue();
        }
    }
    const Vector2 size = style->CalcSizeWithConstraints(content, constraints);
    GUILayoutCell* cell = mr::New<GUILayoutCell>();
    // Minimum and maximum start equal, so a measured 80 by 20 gives a width of 80 to 80. Construct
    // then applies the options, which may change that range.
    cell->Construct(size.x, size.x, size.y, size.y, style, options);
    active->AddEntry(cell);
    return statics.placeholderRect;
}

void GUILayoutUtility::RunLayout()
{
    GUILayoutCache* current = LayoutStatics().current;
    GUILayoutCellGroup* top = current->activeGroup;
    // -1 marks a group that is no window. Widths are settled completely before heights, because a
    // word-wrapping cell needs its placed width to find its height.
    if (top->windowID == -1)
    {
        top->MeasureWidth();
        // A screen 960 points wide and a content maximum of 400 give 400; a maximum of 1200 gives
        // 960.
        top->PlaceHorizontal(0.0f, std::min(ScreenPointsOf(Screen::get_width()), top->maxWidth));
        top->MeasureHeight();
        top->PlaceVertical(0.0f, std::min(ScreenPointsOf(Screen::get_height()), top->maxHeight));
    }
    else
        LayoutDetachedGroup(top);
    LayoutWindowGroups(current->windowGroups);
}

void GUILayoutUtility::RunLayoutFillScreen()
{
    GUILayoutCache* current = LayoutStatics().current;
    GUILayoutCellGroup* top = current->activeGroup;
    top->MeasureWidth();
    // The extent is the whole screen even when the content's maximum is smaller, and windowID is
    // not looked at.
    top->PlaceHorizontal(0.0f, ScreenPointsOf(Screen::get_width()));
    top->MeasureHeight();
    top->PlaceVertical(0.0f, ScreenPointsOf(Screen::get_height()));
    LayoutWindowGroups(current->windowGroups);
}

void GUILayoutUtility::LayoutWindowGroups(GUILayoutCellGroup* list)
{
    for (int32_t i = 0; i < list->EntryCount(); ++i)
        LayoutDetachedGroup(mr::Cast<GUILayoutCellGroup>(list->EntryAt(i)));
    // Leaves the cursor at the first window group for the next reader of the list.
    list->RewindCursor();
}

void GUILayoutUtility::LayoutDetachedGroup(GUILayoutCellGroup* group)
{
    // MeasureWidth overwrites both limits, so they are read first. With limits of 100 and 300 and
    // content that needs 400, measuring raises the maximum to 400 and the clamp brings the width
    // back to 300.
    const float minWidth = group->minWidth;
    const float maxWidth = group->maxWidth;
    group->MeasureWidth();
    group->PlaceHorizontal(group->rect.m_XMin, DetachedClamp(group->maxWidth, minWidth, maxWidth));
    const float minHeight = group->minHeight;
    const float maxHeight = group->maxHeight;
    group->MeasureHeight();
    group->PlaceVertical(group->rect.m_YMin, DetachedClamp(group->maxHeight, minHeight, maxHeight));
}

GUILayoutCellGroup* GUILayoutUtility::CreateGroup(ManagedClass* groupType)
{
    ManagedClass* groupClass = mr::ClassOf<GUILayoutCellGroup>();
    // The static_cast below is unchecked, so a null or unrelated class must be turned away here.
    if (groupType == nullptr || (groupType != groupClass && !mr::ClassIsSubclassOf(groupType, groupClass)))
        mr::RaiseNamed("System", "ArgumentException", "LayoutGroup: the group type must be a layout group type.");
    return static_cast<GUILayoutCellGroup*>(mr::ObjectNewConstructed(groupType));
}

GUIStyle* GUILayoutUtility::get_spacerStyle()
{
    GUILayoutUtilityStatics& statics = LayoutStatics();
    // Made on first use and then kept, because IsSpacer recognises spacers by this very object; a
    // second instance would turn spacers recorded earlier into ordinary cells.
    if (statics.s_SpacerStyle == nullptr)
    {
        GUIStyle* style = mr::New<GUIStyle>();
        style->Construct();
        style->set_stretchWidth(Bool::From(false));
        statics.s_SpacerStyle = style;
    }
    return statics.s_SpacerStyle;
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    Rect rect;
    // Gives zeros to the caller if the native call leaves the rectangle unwritten.
    quarnapi::ClearValue(rect);
    INTERNAL_CALL_Internal_GetWindowRect(windowID, rect);
    return rect;
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect rect)
{
    INTERNAL_CALL_Internal_MoveWindow(windowID, rect);
}

void GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(int32_t windowID, Rect& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,QuarnEngine.Rect&)",
                           WindowRectCall>()(windowID, out);
}

void GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, Rect& rect)
{
    quarnapi::InternalCall<"QuarnEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,QuarnEngine.Rect&)",
                           WindowRectCall>()(windowID, rect);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUILayoutCache)
{
    typedef GUILayoutCache C;
    builder.Name("QuarnEngine", "GUILayoutCache").NestedIn<GUILayoutUtility>().Attributes(kTypeAttrNotPublic | kTypeAttrSealed);
    builder.Field("activeGroup", &C::activeGroup, kUtilityMember);
    builder.Field("groupStack", &C::groupStack, kUtilityMember);
    builder.Field("windowGroups", &C::windowGroups, kUtilityMember);
    builder.Constructor(&LayoutCacheConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUILayoutUtility)
{
    typedef GUILayoutUtility L;
    typedef GUILayoutUtilityStatics S;
    builder.Name("QuarnEngine", "GUILayoutUtility").Attributes(kTypeAttrPublic);
    builder.Statics<S>();
    builder.StaticField("storedLayouts", &S::storedLayouts);
    builder.StaticField("storedWindows", &S::storedWindows);
    builder.StaticField("current", &S::current);
    builder.StaticField("s_SpacerStyle", &S::s_SpacerStyle);
    builder.StaticField("placeholderRect", &S::placeholderRect);
    builder.StaticConstructor(&InitLayoutStatics);
    builder.Method("SelectLayoutCache", &L::SelectLayoutCache, kUtilityMember);
    builder.Method("BeginLayout", &L::BeginLayout, kUtilityMember);
    builder.Method("BeginWindowLayout", &L::BeginWindowLayout, kUtilityMember);
    builder.Method("EndGroup", &L::EndGroup, kUtilityMember);
    builder.Method("ReserveRect", &L::ReserveRect, kMethodAttrPublic);
    builder.Method("RunLayout", &L::RunLayout, kUtilityMember);
    builder.Method("RunLayoutFillScreen", &L::RunLayoutFillScreen, kUtilityMember);
    builder.Method("LayoutWindowGroups", &L::LayoutWindowGroups, kUtilityMember);
    builder.Method("LayoutDetachedGroup", &L::LayoutDetachedGroup, kUtilityMember);
    builder.Method("get_spacerStyle", &L::get_spacerStyle, kUtilityMember | kMethodAttrSpecialName);
    builder.Method("Internal_GetWindowRect", &L::Internal_GetWindowRect, kMethodAttrPrivate);
    builder.Method("Internal_MoveWindow", &L::Internal_MoveWindow, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_GetWindowRect", &L::INTERNAL_CALL_Internal_GetWindowRect,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_MoveWindow", &L::INTERNAL_CALL_Internal_MoveWindow, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddGUILayoutClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GUILayoutUtility>();
    assembly.Add<GUILayoutCache>();
    assembly.Add<GUILayoutCacheMap>();
    AddGUILayoutGroupClasses(assembly);
}
}
