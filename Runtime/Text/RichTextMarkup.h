#pragma once

// Rich-text markup: tags such as <b>, <i>, <color=#ff0000>, <size=20>,
// <material=1> and the self-closing <quad ...> read from UTF-16 text into a
// list of FormatChange records ordered by position.
//
// Tag names are matched case-insensitively on the low byte of each code
// unit. A tag named x, y, width or height, or markup that does not nest,
// leaves the list empty: the whole text is then plain characters. Markup
// comes from players and downloads: every value is read with bounds, sizes
// and materials saturate at the 32-bit limits, and quad numbers are read
// without the C locale.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Text/FormatStack.h"

namespace TextRenderingPrivate
{
// Fills `out` (emptied first) with the text's markup.
void ParseRichTextMarkup(const uint16_t* text, int length, std::vector<FormatChange>& out);
// Openings and closings pair up like brackets.
bool MarkupNestsProperly(const std::vector<FormatChange>& changes);
// A decimal integer with optional leading spaces and sign, saturating at the
// 32-bit limits; 0 for text that is not a number.
int32_t ReadMarkupInteger(const std::string& text);
}  // namespace TextRenderingPrivate
