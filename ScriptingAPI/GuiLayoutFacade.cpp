/*
 * Each text control measures and draws with the same content and style objects, so the reserved
 * rectangle fits what is drawn in it.
 */
#include "ScriptingAPI/GuiLayoutFacade.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedGUILayout.h"

namespace QuarnEngine
{
namespace GUILayout
{
void Label(ManagedString* text)
{
    GUIContent* content = GUIContent::Temp(text);
    GUIStyle* style = mr::CheckNull(GUI::get_skin())->get_label();
    // The skin check comes first, so a check that raises leaves no rectangle reserved.
    const Rect rect = GUILayoutUtility::ReserveRect(content, style, nullptr);
    GUI::Label(rect, content, style);
}

bool Button(ManagedString* text)
{
    GUIContent* content = GUIContent::Temp(text);
    GUIStyle* style = mr::CheckNull(GUI::get_skin())->get_button();
    const Rect rect = GUILayoutUtility::ReserveRect(content, style, nullptr);
    return GUI::Button(rect, content, style).IsTrue();
}

void BeginHorizontal()
{
    GUILayoutCellGroup* group =
        GUILayoutUtility::BeginGroup(GUIStyle::get_none(), nullptr, mr::ClassOf<GUILayoutCellGroup>());
    // The orientation is set on the group BeginGroup returns, before later controls reserve space
    // in it. EndHorizontal must close it.
    group->isVertical = Bool::From(false);
}

void EndHorizontal()
{
    GUILayoutUtility::EndGroup();
}
}  // namespace GUILayout
}  // namespace QuarnEngine
