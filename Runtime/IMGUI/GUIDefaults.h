// The immediate-mode GUI's defaults: the font of styles without one of their
// own and the default skin.
//
// A style's font is its own when that resolves, else the default font set
// with SetGUIDefaultFont (the skin that becomes current sets it), else the
// built-in font "Arial.ttf" (class 128 of the built-in resources, kept by
// instance ID once found). When the built-in font cannot be found, each
// look-up logs "Couldn't load default font or font material!" (plain log)
// and gives null: text then measures and draws as empty.
//
// The default skin is the built-in "GameSkin/GameSkin.guiskin" (a script
// object, class 114), looked up once; every call resolves the kept instance
// ID again (0 when it was missing). Main thread only.
#pragma once

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Object;
struct GUIStyle;
namespace TextRenderingPrivate
{
class Font;
}

// 0 for none.
void SetGUIDefaultFont(InstanceID font);
InstanceID GetGUIDefaultFont();
TextRenderingPrivate::Font* GetGUIBuiltinFont();
// The font a style draws and measures with (null when none can be had).
TextRenderingPrivate::Font* GetGUIStyleFont(const GUIStyle& style);

Object* GetGUIDefaultSkin();
// Makes the object the default skin instead of the built-in one (a host
// without the built-in resources; 0 goes back to looking the built-in one
// up).
void SetGUIDefaultSkin(InstanceID skin);

// Forgets the kept IDs (shut-down, tests).
void ResetGUIDefaults();
