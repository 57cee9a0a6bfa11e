#pragma once

// The operating-system family names the face lookup falls back to, and the
// default font and material of a screen text element.

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"

class Material;

namespace TextRenderingPrivate
{
class Font;

// Made empty at the font class's start-up, destroyed at its clean-up.
void CreateOSFallbackFontNames();
void DestroyOSFallbackFontNames();
// Filled on the first call: "Arial", "Arial Unicode MS", "Helvetica Neue",
// "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "Malgun Gothic",
// "MS Gothic", "Nirmala UI", the platform's fallback names in order, then
// "LastResort" (duplicates kept).
const std::vector<std::string>& GetOSFallbackFontNames();

// The built-in font "Arial.ttf" (looked up on first need, then kept), or
// null.
Font* GetBuiltinDefaultFont();

// The font and material a screen text element draws with, from its own font
// and material: a font without a material takes the font's material; what
// is still missing comes from the built-in font. False (both null) when the
// built-in font is needed and missing ("Couldn't load default font!") or has
// no material ("Couldn't load default font material!"); both plain log
// messages.
bool GetDefaultFontAndMaterial(PPtr<Font> elementFont, PPtr<Material> elementMaterial, Font*& outFont,
                               Material*& outMaterial);
}  // namespace TextRenderingPrivate
