// QuarnEngine.GUIContent: what an immediate-mode GUI control shows, a text,
// an image and a tooltip. Contents always reach native code as managed
// objects and are converted there into the GUI's native content record.
//
//   GUIContent (), (text), (other)   empty text and tooltip, no image; the
//                                    text; a copy of text, image and tooltip
//   none                             the shared empty content
//   Temp (text), Temp (image)        one of the shared temporaries,
//                                    overwritten (tooltip empty) and returned
//   ClearStaticCache                 the temporaries let go of their texts
//                                    and images
//
// Main thread only (the temporaries are shared).
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct GUIContent : ManagedObject
{
    ManagedString* m_Text;
    Texture* m_Image;
    ManagedString* m_Tooltip;

    void Construct();
    void Construct(ManagedString* text);
    void Construct(GUIContent* other);

    ManagedString* get_text() { return m_Text; }
    void set_text(ManagedString* value) { m_Text = value; }
    Texture* get_image() { return m_Image; }
    void set_image(Texture* value) { m_Image = value; }
    ManagedString* get_tooltip() { return m_Tooltip; }
    void set_tooltip(ManagedString* value) { m_Tooltip = value; }

    static GUIContent* get_none();
    static GUIContent* Temp(ManagedString* text);
    static GUIContent* Temp(Texture* image);
    static void ClearStaticCache();
};

struct GUIContentStatics
{
    GUIContent* s_Text;
    GUIContent* s_Image;
    GUIContent* s_TextImage;
    GUIContent* none;
};
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUIContent);

namespace quarnapi
{
void AddGUIContentClasses(mr::AssemblyBuilder& assembly);
}
