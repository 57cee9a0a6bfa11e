// The native content record of the immediate-mode GUI: what a control shows
// (text, image, tooltip), as the style drawing and measuring take it. Two
// records exist for the whole process: the general one, into which the
// scripting layer converts every content it passes, and one reserved for
// prefix labels, so that a label and its control can be converted together.
// Both start empty and are freed at exit. Main thread only.
#pragma once

#include <string>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Texture;

struct GUIContent
{
    std::u16string text;
    std::u16string tooltip;
    // A texture's instance ID; 0 for none.
    InstanceID image = kInstanceIDNone;

    void Clear();
    // The image when it resolves to a live texture.
    Texture* GetImage() const;
    bool HasText() const { return !text.empty(); }
};

GUIContent& GetGUIContentRecord();
GUIContent& GetGUIPrefixLabelContentRecord();
