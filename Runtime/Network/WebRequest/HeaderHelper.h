// Header maps of web exchanges, their validation for request headers and
// their text forms.
//
// A HeaderMap is ordered by an ASCII case-insensitive comparison; names that
// differ only in ASCII case are one key, which keeps the letter case of its
// first insertion.
//
// Request headers are set through HeaderHelper::SetHeader, which refuses a
// name outside the token characters (32), a value with control bytes, bytes
// of 0x80 or more, a carriage return or line feed anywhere (folded lines
// included) or a parenthesised comment (33), and the names the system sets
// itself, compared regardless of ASCII case (34).
//
// Response header text is read by HeaderHelper::ParseHeaders, up to
// kMaxHeaderTextBytes of it and kMaxHeaderFields fields; the rest is
// dropped. Repeated names join their values with commas.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "Kits/Shell/ShellWWW.h"
#include "Runtime/Network/WebRequest/WebRequestError.h"

struct HeaderNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};
typedef std::map<std::string, std::string, HeaderNameLess> HeaderMap;

// ASCII case-insensitive equality.
bool HeaderNamesEqual(const std::string& a, const std::string& b);

namespace HeaderHelper
{
constexpr size_t kMaxHeaderTextBytes = 64 * 1024;
constexpr size_t kMaxHeaderFields = 256;

// Every byte in '!' to '~' and none of the separators ()<>@,;:\"/[]?={}.
bool IsValidHeaderName(const std::string& name);
// See the file comment; quoted text may hold separators and escaped bytes.
bool IsValidHeaderValue(const std::string& value);
// One of the 19 names the system sets (any ASCII case).
bool IsSystemHeaderName(const std::string& name);

// The validated set of a request header: 0, or 32, 33 or 34.
QuarnWebRequestError SetHeader(HeaderMap& map, const std::string& name, const std::string& value, bool replace);
// Unvalidated: inserts a new name; for a present one, replaces the value or
// appends "," and the value.
void AddHeader(HeaderMap& map, const std::string& name, const std::string& value, bool replace);
// Null when absent.
const std::string* GetHeader(const HeaderMap& map, const std::string& name);
// "Name: value\r\n" per entry in map order.
std::string ToString(const HeaderMap& map);
// Reads a response header block into the map (see the file comment).
void ParseHeaders(HeaderMap& map, const char* text, size_t length);
inline void ParseHeaders(HeaderMap& map, const std::string& text) { ParseHeaders(map, text.data(), text.size()); }
// The fields as the shell's transport takes them.
ShellWWWHeaders ToPlatformDictionary(const HeaderMap& map);
}  // namespace HeaderHelper
