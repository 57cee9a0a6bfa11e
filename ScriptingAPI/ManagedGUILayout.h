// QuarnEngine.GUILayoutUtility: the immediate-mode GUI's automatic layout.
// On the layout event (type 8) every layout call records an entry (a plain
// cell per control, a group per horizontal or vertical block;
// ManagedGUILayoutGroups.h); when the owner's GUI code has run, the tree is
// measured and placed. On the later events of the frame the same calls
// fetch the recorded entries in the same order and read their rectangles.
//
//   caches            one per GUI owner and one per window ID, made on
//                     first use and kept for the run
//   BeginLayout       layout event: fresh groups; other events: the
//                     recorded tree again
//   ReserveRect       used event (12): (0, 0, 1, 1), nothing recorded;
//                     layout: a word-wrapping cell when the style's height
//                     follows its width, else a cell of the size measured
//                     with the MaxWidth / MaxHeight options as constraint;
//                     other events: the next entry's rectangle (past the
//                     recorded ones: ArgumentException)
//   BeginGroup        layout and used events record a group; other events
//                     fetch it (ArgumentException naming the event type when
//                     the entry is missing or no group)
//   RunLayout         a plain owner's top group at (0, 0) within the screen
//                     in points and its own maxima; a window's detached;
//                     then the window groups
//   window calls      a window's rectangle by ID ((0, 0, 0, 0) unknown) and
//                     moving a window, from the native window layer
//
// No state is rolled back after an error: the next layout event rebuilds
// the tree. A missing current event raises NullReferenceException. Main
// thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/ManagedGUILayoutGroups.h"

namespace QuarnEngine
{
struct GUILayoutCache : ManagedObject
{
    GUILayoutCellGroup* activeGroup;
    System::Collections::Generic::List<GUILayoutCell*>* groupStack;
    GUILayoutCellGroup* windowGroups;

    void Construct();
    // The three fields of another cache.
    void CopyFrom(GUILayoutCache* other);
};

struct GUILayoutUtility : ManagedObject
{
    static GUILayoutCache* SelectLayoutCache(int32_t id, Bool isWindow);
    static void BeginLayout(int32_t ownerID);
    static void BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutParameterList* options);
    // The group type is GUILayoutCellGroup's class or one derived from it.
    static GUILayoutCellGroup* BeginGroup(GUIStyle* style, GUILayoutParameterList* options, ManagedClass* groupType);
    static void EndGroup();
    static Rect ReserveRect(GUIContent* content, GUIStyle* style, GUILayoutParameterList* options);
    static void RunLayout();
    static void RunLayoutFillScreen();
    static void LayoutWindowGroups(GUILayoutCellGroup* list);
    static void LayoutDetachedGroup(GUILayoutCellGroup* group);
    static GUILayoutCellGroup* CreateGroup(ManagedClass* groupType);
    static GUIStyle* get_spacerStyle();
    // The cache the calls work on.
    static GUILayoutCache* get_current();

    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect rect);

    // Internal calls.
    static void INTERNAL_CALL_Internal_GetWindowRect(int32_t windowID, Rect& out);
    static void INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, Rect& rect);
};

typedef System::Collections::Generic::Dictionary<int32_t, GUILayoutCache*> GUILayoutCacheMap;

struct GUILayoutUtilityStatics
{
    GUILayoutCacheMap* storedLayouts;
    GUILayoutCacheMap* storedWindows;
    GUILayoutCache* current;
    GUIStyle* s_SpacerStyle;
    Rect placeholderRect;
};
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUILayoutCache);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUILayoutUtility);

namespace quarnapi
{
void AddGUILayoutClasses(mr::AssemblyBuilder& assembly);
}
