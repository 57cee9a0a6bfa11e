#pragma once

// Path composition and decomposition. Paths use "/" as their only separator;
// every function that returns a string returns a new one.

#include <cstddef>
#include <string>
#include <string_view>

std::string JoinPath(std::string_view a, std::string_view b);
std::string AppendExtension(std::string_view path, std::string_view extension);

// The text after the last "." of the last component; "" when that component has none.
std::string GetPathExtension(std::string_view path);
// The path without its last "." and what follows, unless a "/" comes after that ".".
std::string RemoveExtension(std::string_view path);

// The path without its last component and the separators before it. A path
// whose only separators lead it ("/a", "//a") gives "/"; a single component or
// a path made only of separators gives "".
std::string DeleteLastPathComponent(std::string_view path);
// Same over every separator of the platform; "/" is the only one here.
std::string DeleteLastPathComponentAnySeparator(std::string_view path);

std::string GetLastPathComponent(std::string_view path);
// The text after the first "/"; "" when there is none.
std::string SkipFirstPathComponent(std::string_view path);
// Drops one leading "/" unless the path is just "/" or starts with "//".
std::string RemoveLeadingSlash(std::string_view path);

void ConvertBackslashesToSlashes(std::string& text);
void ConvertBackslashesToSlashes(char* text);

// Returns the position in text just past prefix and any "/" that follow it.
// atStart: prefix must open the text (its first prefixLength characters);
// otherwise the first occurrence anywhere counts. When prefix is not found the
// scan starts from the beginning of text (leading "/" are still skipped).
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool atStart);
