// The application bundle's information record: the text values of the
// top-level dictionary of the bundle's "Info.plist" (the platform's XML
// property-list form), such as "CFBundleShortVersionString" and
// "CFBundleVersion".
//
// The file is read the first time a value is asked for and kept until the
// bundle folder (ShellGetBundlePath) changes, which only tests do. A bundle
// without the file, a file that is not a property list, or a key whose value
// is not a string answers null. Only <string> values are kept; other values
// are skipped whole. Safe from any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The file's name inside the bundle: "Info.plist".
extern const char* const kShellBundleInfoFileName;

// The value as UTF-8 (entities decoded); false when the record holds none.
bool ShellGetBundleInfoString(const char* key, std::string& outValue);

// The string values of a property list's top-level dictionary, in file
// order, from the file's text; false when the text is not a property list
// with a dictionary. The reader behind the record, for tests and tools.
bool ShellParseBundleInfo(const std::string& text, std::vector<std::pair<std::string, std::string>>& outValues);

// A top-level value of any kind the shell reads: a string, a boolean
// (<true/>, <false/>), an integer, or an array of strings (other elements of
// an array are skipped).
struct ShellBundleInfoValue
{
    enum Kind
    {
        kString,
        kBoolean,
        kInteger,
        kStringArray,
    };
    Kind kind = kString;
    std::string text;
    bool boolean = false;
    long long integer = 0;
    std::vector<std::string> strings;
};
// The value of the key in the record; false when the record holds none (or
// holds a kind not listed above).
bool ShellGetBundleInfoValue(const char* key, ShellBundleInfoValue& outValue);
// All values of those kinds in file order; false as ShellParseBundleInfo.
bool ShellParseBundleInfoValues(const std::string& text,
                                std::vector<std::pair<std::string, ShellBundleInfoValue>>& outValues);
