/*
 * Picks the font and skin that GUI drawing falls back on. Only instance IDs are kept between calls
 * and each getter resolves them anew, so an object that has gone is noticed instead of being
 * reached through an old pointer.
 */
#include "Runtime/IMGUI/GUIDefaults.h"

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"

using TextRenderingPrivate::Font;

namespace
{
const int32_t kGUISkinClassID = 114;

InstanceID s_DefaultFont = kInstanceIDNone;
InstanceID s_BuiltinFont = kInstanceIDNone;
InstanceID s_DefaultSkin = kInstanceIDNone;
// Tells "not looked up yet" from "looked up and missing", which both leave the skin ID at none.
bool s_SkinLookedUp = false;

Font* ResolveFont(InstanceID id)
{
    return id != kInstanceIDNone ? PPtr<Font>::FromInstanceID(id).Dereference() : nullptr;
}
}  // namespace

void SetGUIDefaultFont(InstanceID font)
{
    s_DefaultFont = font;
}

InstanceID GetGUIDefaultFont()
{
    return s_DefaultFont;
}

Font* GetGUIBuiltinFont()
{
    if (Font* font = ResolveFont(s_BuiltinFont))
        return font;
    // A failure is not remembered, so the next call tries again.
    Font* font = GetBuiltinResourceCatalog().IsAvailable() ? GetBuiltinResource<Font>("Arial.ttf") : nullptr;
    if (font == nullptr)
    {
        DebugLog("Couldn't load default font or font material!", 0, __FILE__, __LINE__, kLogModeLog);
        return nullptr;
    }
    s_BuiltinFont = font->GetInstanceID();
    return font;
}

Font* GetGUIStyleFont(const GUIStyle& style)
{
    if (Font* font = ResolveFont(style.m_Font))
        return font;
    if (Font* font = ResolveFont(s_DefaultFont))
        return font;
    return GetGUIBuiltinFont();
}

Object* GetGUIDefaultSkin()
{
    if (!s_SkinLookedUp && GetBuiltinResourceCatalog().IsAvailable())
    {
        // Set only once the catalog is available: earlier calls give null and leave the look-up
        // open, while a missing skin is not searched for again.
        s_SkinLookedUp = true;
        Object* skin = GetBuiltinResourceCatalog().GetResource(kGUISkinClassID, "GameSkin/GameSkin.guiskin");
        s_DefaultSkin = skin != nullptr ? skin->GetInstanceID() : kInstanceIDNone;
    }
    return s_DefaultSkin != kInstanceIDNone ? PPtr<Object>::FromInstanceID(s_DefaultSkin).Dereference() : nullptr;
}

void SetGUIDefaultSkin(InstanceID skin)
{
    s_DefaultSkin = skin;
    // A given skin counts as looked up, which keeps the built-in one from replacing it.
    s_SkinLookedUp = skin != kInstanceIDNone;
}

void ResetGUIDefaults()
{
    s_DefaultFont = kInstanceIDNone;
    s_BuiltinFont = kInstanceIDNone;
    s_DefaultSkin = kInstanceIDNone;
    s_SkinLookedUp = false;
}
