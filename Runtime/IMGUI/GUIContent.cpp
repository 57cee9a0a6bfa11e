/*
 * Holds the two process-wide content records and resolves a record's image from its instance ID
 * when asked.
 */
#include "Runtime/IMGUI/GUIContent.h"

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Process/RuntimeStatic.h"
#include "Runtime/Textures/Texture.h"

namespace
{
RuntimeStatic<GUIContent> s_Content(kMemEditorGui, 16, "IMGUI", "GUIContent", kRuntimeStaticCreateOnFirstUse);
RuntimeStatic<GUIContent> s_PrefixLabelContent(kMemEditorGui, 16, "IMGUI", "GUIPrefixLabelContent",
                                               kRuntimeStaticCreateOnFirstUse);
}  // namespace

// Resets all three fields, so a reused record keeps nothing of the previous control.
void GUIContent::Clear()
{
    text.clear();
    tooltip.clear();
    image = kInstanceIDNone;
}

Texture* GUIContent::GetImage() const
{
    // Looked up on each call, so no texture pointer is kept here.
    return image != kInstanceIDNone ? PPtr<Texture>::FromInstanceID(image).Dereference() : nullptr;
}

GUIContent& GetGUIContentRecord()
{
    return *s_Content.Get();
}

GUIContent& GetGUIPrefixLabelContentRecord()
{
    return *s_PrefixLabelContent.Get();
}
