// QuarnEngine.GUISkin and GUISettings: the look of the immediate-mode GUI as
// a script object asset: a default font, twenty built-in styles in fixed
// slots, custom styles and the text-editing settings.
//
// The style cache maps names (compared ordinally, ASCII letters without
// regard to case) to styles. Building it gives every empty built-in slot a
// new plain style, enters the built-in styles in the order S1, S2, S3, S4,
// S7, S5, S6, S8 to S20 under their slots' names (which their name is set
// to), then the non-null custom styles in array order under their own names
// (a later equal name replaces the earlier one, built-in ones included: in
// look-ups, not in their slots), and gives the error style red text and
// vertical stretch. Every Apply builds it again (on enable, on every setter,
// on font changes); a null custom array is reported once per Apply and
// taken as empty.
//
//   GetStyle (name)    the style, else the error style with a warning naming
//                      the style, the skin and the event type, every time
//   FindStyle (name)   the style or null; a destroyed skin logs an error and
//                      gives null
//   MakeCurrent        the current skin; its font becomes the styles'
//                      default font; the skin-changed callback runs
//   cursorFlashSpeed   the stored value when 0 or more, else the native
//                      default (2)
//
// The slot names: box, button, toggle, label, textfield, textarea, window,
// horizontalslider, horizontalsliderthumb, verticalslider,
// verticalsliderthumb, horizontalscrollbar, horizontalscrollbarthumb,
// horizontalscrollbarleftbutton, horizontalscrollbarrightbutton,
// verticalscrollbar, verticalscrollbarthumb, verticalscrollbarupbutton,
// verticalscrollbardownbutton, scrollview (S1 to S20; the layout button is
// S2, the layout label S4). Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/ManagedGUIStyle.h"

namespace QuarnEngine
{
struct GUISettings : ManagedObject
{
    Bool m_DoubleClickSelectsWord;
    Bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;

    void Construct();
    Bool get_doubleClickSelectsWord() { return m_DoubleClickSelectsWord; }
    Bool get_tripleClickSelectsLine() { return m_TripleClickSelectsLine; }
    Color get_cursorColor() { return m_CursorColor; }
    float get_cursorFlashSpeed();
    Color get_selectionColor() { return m_SelectionColor; }
    static float Internal_GetCursorFlashSpeed();
};

struct GUISkinChangedCallback : mr::DelegateOf<void> {};

struct GUISkin : ScriptableObject
{
    enum
    {
        kBuiltinStyleCount = 20,
    };
    typedef System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*> StyleCache;

    Font* m_Font;
    // S1 to S20.
    GUIStyle* m_Box;
    GUIStyle* m_Button;
    GUIStyle* m_Toggle;
    GUIStyle* m_Label;
    GUIStyle* m_TextField;
    GUIStyle* m_TextArea;
    GUIStyle* m_Window;
    GUIStyle* m_HorizontalSlider;
    GUIStyle* m_HorizontalSliderThumb;
    GUIStyle* m_VerticalSlider;
    GUIStyle* m_VerticalSliderThumb;
    GUIStyle* m_HorizontalScrollbar;
    GUIStyle* m_HorizontalScrollbarThumb;
    GUIStyle* m_HorizontalScrollbarLeftButton;
    GUIStyle* m_HorizontalScrollbarRightButton;
    GUIStyle* m_VerticalScrollbar;
    GUIStyle* m_VerticalScrollbarThumb;
    GUIStyle* m_VerticalScrollbarUpButton;
    GUIStyle* m_VerticalScrollbarDownButton;
    GUIStyle* m_ScrollView;
    ManagedArrayOf<GUIStyle*>* m_CustomStyles;
    GUISettings* m_Settings;
    // Folded name (a string) to style; not stored.
    StyleCache* m_StyleCache;

    void Construct();
    void OnEnable();
    void Apply();

    Font* get_font() { return m_Font; }
    void set_font(Font* font);
    // S1 to S20 by slot (0 to 19).
    GUIStyle*& StyleSlot(int32_t slot);
    GUIStyle* GetBuiltinStyle(int32_t slot) { return StyleSlot(slot); }
    void SetBuiltinStyle(int32_t slot, GUIStyle* style);
    GUIStyle* get_box() { return m_Box; }
    GUIStyle* get_button() { return m_Button; }
    GUIStyle* get_label() { return m_Label; }
    GUIStyle* get_window() { return m_Window; }
    ManagedArrayOf<GUIStyle*>* get_customStyles() { return m_CustomStyles; }
    void set_customStyles(ManagedArrayOf<GUIStyle*>* styles);
    GUISettings* get_settings() { return m_Settings; }

    GUIStyle* GetStyle(ManagedString* name);
    GUIStyle* FindStyle(ManagedString* name);
    // The cached styles in the cache's order (built first when needed).
    int32_t GetCachedStyleCount();
    GUIStyle* GetCachedStyle(int32_t index);
    void MakeCurrent();

    static GUIStyle* get_error();
    static GUISkin* get_current();
    static void set_skinChanged(GUISkinChangedCallback* callback);

    // The fixed name of slot 0 to 19.
    static const char* BuiltinStyleName(int32_t slot);
};

struct GUISkinStatics
{
    GUIStyle* ms_Error;
    GUISkin* current;
    GUISkinChangedCallback* m_SkinChanged;
};
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUISettings);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUISkinChangedCallback);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUISkin);

namespace quarnapi
{
void AddGUISkinClasses(mr::AssemblyBuilder& assembly);
}
