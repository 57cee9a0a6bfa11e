// The game's version file: a small XML document shipped in the streaming
// assets ("version.xml"), whose "/Version" node holds a "Build" element
// whose "duration" attribute names the build. The file comes from outside
// the program, so it is read with a bound (kVersionFileMaxBytes), without a
// document type declaration and without entity expansion beyond the five
// predefined ones. Native only: no managed objects.
#pragma once

#include <cstddef>
#include <string>

extern const char* const kVersionFileName;       // "version.xml"
extern const char* const kVersionNodePath;       // "/Version"
extern const char* const kVersionElementName;    // "Build"
extern const char* const kVersionAttributeName;  // "duration" (the tween engine's duration key)

inline constexpr size_t kVersionFileMaxBytes = size_t(64) << 10;

enum VersionFileResult
{
    kVersionFileFound = 0,   // value holds the attribute's text
    kVersionFileNoValue,     // a document, but no node, element or attribute
    kVersionFileMissing,
    kVersionFileTooLarge,
    kVersionFileMalformed,   // not a well-formed document, or a DTD
    kVersionFileUnreadable,
};

// The value of a document held in memory; error names what was wrong for
// every result but found and no value.
VersionFileResult ReadVersionText(const char* data, size_t size, std::string& value, std::string& error);
// The same for the file at the path (read through the save file's bounded
// reader, then the document's own bound).
VersionFileResult ReadVersionFile(const std::string& path, std::string& value, std::string& error);
