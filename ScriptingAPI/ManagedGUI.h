// QuarnEngine.GUI and GUIUtility, the scripts' immediate-mode GUI, as far as
// the internal calls reach: GUI's colour, changed flag, skin, label and
// button over the native controls and its two materials; GUIUtility's view
// of the GUI state (control IDs, hot and keyboard control, GUI depth, pixels
// per point), the copy buffer, the default skin and the GUI check, which
// raises ArgumentException outside a GUI pass. SliderState and GuiTextEditor
// are plain records of the GUI layer.
//
//   GUI.skin    the current skin; setting null (or a destroyed skin) makes
//               the default skin current
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/ManagedGUISkin.h"

namespace QuarnEngine
{
// 1 and above 2 take keyboard focus.
enum class FocusType : int32_t
{
    Native = 0,
    Keyboard = 1,
    Passive = 2,
};

struct GUIUtility : ManagedObject
{
    static int32_t GetControlID(int32_t hint, FocusType focus);
    static int32_t get_hotControl();
    static int32_t get_keyboardControl();
    static int32_t get_guiDepth();
    static float get_pixelsPerPoint();
    static ManagedString* get_systemCopyBuffer();
    static void set_systemCopyBuffer(ManagedString* value);
    static GUISkin* GetDefaultSkin();
    // ArgumentException unless a GUI pass is running.
    static void CheckOnGUI();

    // Internal calls.
    static int32_t Internal_GetHotControl();
    static int32_t Internal_GetGUIDepth();
    static float Internal_GetPixelsPerPoint();
    static GUISkin* Internal_GetDefaultSkin(int32_t skinMode);
    static void Internal_ExitGUI();
};

struct GUIUtilityStatics
{
    int32_t s_SkinMode;
    int32_t s_OriginalID;
};

struct GUI : ManagedObject
{
    static GUISkin* get_skin();
    static void set_skin(GUISkin* value);
    static Color get_color();
    static void set_color(Color value);
    static void set_changed(Bool value);
    static Material* get_blendMaterial();
    static Material* get_blitMaterial();
    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static Bool Button(Rect position, GUIContent* content, GUIStyle* style);

    // Internal calls.
    static void INTERNAL_get_color(Color& out);
    static void INTERNAL_set_color(Color& value);
    static void INTERNAL_CALL_DoLabel(Rect& position, GUIContent* content, void* style);
    static Bool INTERNAL_CALL_DoButton(Rect& position, GUIContent* content, void* style);
};

struct GUIStatics
{
    GUISkin* s_Skin;
};

struct SliderState : ManagedObject
{
    float dragStartPos;
    float dragStartValue;
    Bool isDragging;
};

struct GuiTextEditor : ManagedObject
{
    GUIStyle* style;
    int64_t m_Reserved;
    GUIContent* content;
    int32_t m_CursorIndex;

    void Construct();
};
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::FocusType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUIUtility);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUI);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SliderState);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GuiTextEditor);

namespace quarnapi
{
void AddGUIClasses(mr::AssemblyBuilder& assembly);
}
