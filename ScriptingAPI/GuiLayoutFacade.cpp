#include "ScriptingAPI/GuiLayoutFacade.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
const GuiLayoutServices* s_GuiLayout = nullptr;

std::string GuiLayoutText(ManagedString* text)
{
    return text != nullptr ? mr::StringToUtf8(text) : std::string();
}
}  // namespace

const GuiLayoutServices* SetGuiLayoutServices(const GuiLayoutServices* services)
{
    const GuiLayoutServices* previous = s_GuiLayout;
    s_GuiLayout = services;
    return previous;
}

namespace QuarnEngine
{
namespace GUILayout
{
void Label(ManagedString* text)
{
    if (s_GuiLayout != nullptr && s_GuiLayout->label != nullptr)
        s_GuiLayout->label(GuiLayoutText(text).c_str());
}

bool Button(ManagedString* text)
{
    return s_GuiLayout != nullptr && s_GuiLayout->button != nullptr && s_GuiLayout->button(GuiLayoutText(text).c_str());
}

void BeginHorizontal()
{
    if (s_GuiLayout != nullptr && s_GuiLayout->beginHorizontal != nullptr)
        s_GuiLayout->beginHorizontal();
}

void EndHorizontal()
{
    if (s_GuiLayout != nullptr && s_GuiLayout->endHorizontal != nullptr)
        s_GuiLayout->endHorizontal();
}
}  // namespace GUILayout
}  // namespace QuarnEngine
