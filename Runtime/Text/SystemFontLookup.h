#pragma once

// The shell's lookup of installed fonts, as the font engine asks it: the
// installed face that best matches a family name with the bold and italic
// traits, reported with the face's own font, family and style names, its
// file (at most 255 bytes) and its traits. The shell installs it at start-up;
// while none is installed every answer has an empty path, so system faces
// are unavailable and embedded fonts draw as before.

#include <string>

struct SystemFontAnswer
{
    std::string fontName;
    std::string familyName;
    std::string styleName;
    // Empty when nothing matches.
    std::string path;
    bool bold = false;
    bool italic = false;
};

typedef SystemFontAnswer (*SystemFontLookupFunction)(const char* familyName, bool bold, bool italic);

// Returns the previous function.
SystemFontLookupFunction SetSystemFontLookup(SystemFontLookupFunction lookup);
SystemFontLookupFunction GetSystemFontLookup();

// The installed lookup's answer; an empty answer without one.
SystemFontAnswer FindSystemFont(const char* familyName, bool bold, bool italic);
