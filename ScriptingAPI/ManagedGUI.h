// QuarnEngine.GUI and GUIUtility, the scripts' immediate-mode GUI: GUI's
// colour, changed flag, skin, label, box and button over the native
// controls, texture drawing and its two materials; GUIUtility's entry and
// exit of every GUI pass, its view of the GUI state (control IDs, hot and
// keyboard control, GUI depth, pixels per point), the copy buffer, the
// default skin and the GUI check, which raises ArgumentException outside a
// GUI pass. GUITargetAttribute names the displays a GUI method draws on.
// SliderState and GuiTextEditor are plain records of the GUI layer.
//
//   GUI.skin              the current skin; setting null (or a destroyed
//                         skin) makes the default skin current
//   BeginGUI              the pass's skin mode and owner; the default skin;
//                         the owner's layout begins when it uses layout; the
//                         changed flag cleared
//   EndGUI (mode)         on the layout event mode 1 runs the layout, mode 2
//                         the full-screen layout, 0 nothing; the owner's
//                         cache again, the temporary contents cleared; the
//                         exit always last
//   EndGUIFromException   true (and the exit) for exactly a GUIExitException,
//                         also inside invocation wrappers
//   DrawTexture           on repaint only; scale modes 0 stretch, 1 fill and
//                         crop, 2 fit inside; a null texture warns
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/ManagedGUISkin.h"
#include "ScriptingAPI/ManagedTexture.h"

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
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static Bool EndGUIFromException(ManagedObject* exception);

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

// A GUI window's function: called with the window's ID.
struct WindowFunction : mr::DelegateOf<void, int32_t>
{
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
    static void Label(Rect position, ManagedString* text, GUIStyle* style);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static Bool Button(Rect position, GUIContent* content, GUIStyle* style);
    // Scale mode 0 stretch, 1 fill and crop, 2 fit inside.
    static void DrawTexture(Rect position, Texture* image, int32_t scaleMode);
    static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, Bool alphaBlend, float imageAspect);
    // The window call of the native window layer: the window's layout cache,
    // its layout begun on the layout event (fixed to width x height when
    // forceRect is not 0), its skin while the function runs, the layout run
    // after it on the layout event; the skin before is set again.
    static void CallWindowDelegate(WindowFunction* function, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);
    // The arguments DrawTexture hands over; false when nothing is drawn.
    static bool MakeDrawTextureArguments(Rect position, Texture* image, int32_t scaleMode, Bool alphaBlend,
                                         float imageAspect, InternalDrawTextureArguments& out);

    // Internal calls.
    static void INTERNAL_get_color(Color& out);
    static void INTERNAL_set_color(Color& value);
    static void INTERNAL_CALL_DoLabel(Rect& position, GUIContent* content, void* style);
    static Bool INTERNAL_CALL_DoButton(Rect& position, GUIContent* content, void* style);
};

struct GUIStatics
{
    GUISkin* s_Skin;
    int32_t s_BoxHash;
};

// Raised to leave GUI code at once; GUIUtility.EndGUIFromException takes it
// as handled.
struct GUIExitException : System::Exception
{
    void Construct();
};

struct GUITargetAttribute : System::Attribute
{
    int32_t displayMask;

    void Construct(int32_t mask);
    // The mask of the first GUITargetAttribute of the class's instance
    // method of that name; -1 without the method or the attribute.
    static int32_t GetGUITargetAttrValue(ManagedObject* classType, ManagedString* methodName);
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
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WindowFunction);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUIExitException);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUITargetAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SliderState);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GuiTextEditor);

namespace quarnapi
{
void AddGUIClasses(mr::AssemblyBuilder& assembly);
}
