// The platform's catalogue of installed fonts, over fontconfig: the face
// that best matches a family name with the bold and italic traits, with
// that face's own font, family and style names, its file and its traits.
//
// A face counts as a match only when one of its family names equals the
// requested one (ignoring case), or the requested family is one the table of
// metric-compatible aliases maps to the face's family ("Arial" and
// "Helvetica" to "Liberation Sans", "Times New Roman" to "Liberation Serif",
// "Courier New" to "Liberation Mono"); otherwise, and for a file path longer
// than 255 bytes, the answer is empty. The family reported is the face's
// first (default-language) family name, the one FreeType reads from the
// file.
//
// The configuration is fontconfig's (FONTCONFIG_FILE and the rest), loaded
// on first use and kept; ShellForgetSystemFonts drops it (tests that point
// FONTCONFIG_FILE elsewhere). Any thread, one at a time.
#pragma once

#include <string>

struct ShellSystemFont
{
    std::string fontName;
    std::string familyName;
    std::string styleName;
    std::string path;  // empty when nothing matches
    bool bold = false;
    bool italic = false;
};

ShellSystemFont ShellFindSystemFont(const char* familyName, bool bold, bool italic);
void ShellForgetSystemFonts();
