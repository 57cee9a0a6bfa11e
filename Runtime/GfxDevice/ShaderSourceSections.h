#pragma once

// Helpers over a combined shader source, for the OpenGL ES back end: cutting
// the source into its stages and recognising array uniforms.
//
// A combined source holds a common part and one "#ifdef NAME ... #endif"
// section per stage. The back end extracts, in this order and each time
// from the remainder of the previous extraction, "VERTEX", "FRAGMENT",
// "GEOMETRY", "DOMAIN" and "HULL"; each stage's text is then the final
// remainder (the common part) followed by that stage's section.

#include <cstddef>
#include <string>
#include <string_view>

// The bodies of every "#ifdef <name>" section of the source, concatenated in
// order. The marker must be followed by white space (a space, tab, line
// feed, vertical tab, form feed or carriage return), which starts the body;
// a longer name does not match. A body runs to the "#endif" that closes it,
// counting nested "#if..." blocks; a section with no closing "#endif" ends
// the search and is left out. When remainder is given it receives the
// source outside the sections, without the character right after each
// closing "#endif" (normally its line break); the whole source when no
// section was found.
std::string ExtractShaderSection(std::string_view name, std::string_view source, std::string* remainder);

// A uniform is an array when its name ends with "[0]" (at least four
// characters long; reported in endsWithIndexZero) or its array size is
// above 1.
bool IsArrayUniformName(const char* name, size_t length, int arraySize, bool& endsWithIndexZero);
