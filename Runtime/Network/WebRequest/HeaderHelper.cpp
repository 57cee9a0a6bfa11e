/*
 * Checks, stores, prints and parses HTTP header fields in a case-insensitive map. Request headers
 * go through SetHeader, which tests the name, the value and the system names in that order before
 * it hands over to AddHeader. Response text goes through ParseHeaders, which calls AddHeader
 * without those tests. FoldCase lies under both the map's order and HeaderNamesEqual, so the two
 * agree on which names are the same. The functions keep no state and take no lock, so a map shared
 * between threads needs a lock held by the caller.
 */
#include "Runtime/Network/WebRequest/HeaderHelper.h"

#include <cstring>

namespace
{
// Folds by byte range, so 'A' (65) becomes 'a' (97) whatever the locale is, and bytes outside A to
// Z stay as they are.
inline unsigned char FoldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

const char* const kSystemHeaderNames[] = {
    "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection",
    "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer",
    "Transfer-Encoding", "Upgrade", "User-Agent", "Via", "X-Quarn-Version",
};

inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Control bytes, DEL and every byte of 0x80 or more.
inline bool IsForbiddenValueByte(unsigned char c) { return c < 0x20 || c >= 0x7F; }
}  // namespace

// A strict order, as std::map requires: two names are one key when neither sorts before the other.
// Bytes compare as unsigned, so 0x80 and above sort after ASCII, and a name that is a prefix of
// another comes first.
bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t count = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char x = FoldCase(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldCase(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool HeaderNamesEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

namespace HeaderHelper
{
bool IsValidHeaderName(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
    {
        // strchr would also match a zero byte, through the terminator of the list, but the range
        // test has refused that byte already.
        if (c < 0x21 || c > 0x7E || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr)
            return false;
    }
    return true;
}

// Scans once, tracking whether it is inside quotes. An empty value passes, a tab does not, and
// neither does a quote left open.
bool IsValidHeaderValue(const std::string& value)
{
    bool inQuotes = false;
    int depth = 0;
    for (size_t i = 0; i < value.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"')
        {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == '\\')
        {
            // A backslash needs a byte after it and is accepted inside quotes only. Stepping i
            // over that byte keeps an escaped quote from closing the quoted text.
            if (!inQuotes || i + 1 >= value.size())
                return false;
            // The escaped byte is taken as it stands, but never a control byte.
            if (IsForbiddenValueByte(static_cast<unsigned char>(value[++i])))
                return false;
            continue;
        }
        // A carriage return or line feed would end the header line: folded
        // lines are refused as well.
        if (IsForbiddenValueByte(c))
            return false;
        if (!inQuotes)
        {
            if (c == '(')
                return false;
            if (c == ')')
            {
                if (depth == 0)
                    return false;
                --depth;
            }
        }
    }
    return !inQuotes && depth == 0;
}

bool IsSystemHeaderName(const std::string& name)
{
    for (const char* system : kSystemHeaderNames)
    {
        if (HeaderNamesEqual(name, system))
            return true;
    }
    return false;
}

// The order of the tests decides the code: "Host" with the value "(x)" gives 33, not 34. The map
// is untouched unless all three pass.
QuarnWebRequestError SetHeader(HeaderMap& map, const std::string& name, const std::string& value, bool replace)
{
    if (!IsValidHeaderName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (!IsValidHeaderValue(value))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (IsSystemHeaderName(name))
        return kWebErrorCannotOverrideSystemHeaders;
    AddHeader(map, name, value, replace);
    return kWebErrorOK;
}

void AddHeader(HeaderMap& map, const std::string& name, const std::string& value, bool replace)
{
    auto found = map.find(name);
    if (found == map.end())
        map.emplace(name, value);
    else if (replace)
        found->second = value;
    else
    {
        found->second += ',';
        found->second += value;
    }
}

// The pointer leads into the map: it lasts until the entry is erased, and a later AddHeader for
// the same name changes the text it shows.
const std::string* GetHeader(const HeaderMap& map, const std::string& name)
{
    auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

std::string ToString(const HeaderMap& map)
{
    std::string text;
    for (const auto& entry : map)
    {
        text += entry.first;
        text += ": ";
        text += entry.second;
        text += "\r\n";
    }
    return text;
}

void ParseHeaders(HeaderMap& map, const char* text, size_t length)
{
    if (text == nullptr)
        return;
    const size_t end = length < kMaxHeaderTextBytes ? length : kMaxHeaderTextBytes;
    size_t pos = 0;
    while (pos < end && (IsBlank(text[pos]) || IsLineBreak(text[pos])))
        ++pos;
    size_t fields = 0;
    while (pos < end && fields < kMaxHeaderFields)
    {
        // A line break before the colon drops what was scanned of the line.
        size_t lineStart = pos;
        size_t colon = pos;
        // The search for a colon may cross several lines; lineStart follows the latest line break,
        // so the name comes from the colon's own line.
        while (colon < end && text[colon] != ':')
        {
            if (IsLineBreak(text[colon]))
                lineStart = colon;
            ++colon;
        }
        if (colon >= end)
            return;
        // lineStart may still be on the break itself. For "junk line\nB: 2" it is 9 and moves to
        // 10, which makes the name "B".
        while (lineStart < colon && IsLineBreak(text[lineStart]))
            ++lineStart;
        size_t lineEnd = colon + 1;
        while (lineEnd < end && !IsLineBreak(text[lineEnd]))
            ++lineEnd;
        size_t valueStart = colon + 1;
        while (valueStart < lineEnd && IsBlank(text[valueStart]))
            ++valueStart;
        if (lineStart < colon)
        {
            const std::string name(text + lineStart, colon - lineStart);
            // An empty value replaces what was there, because joining it would leave a trailing
            // comma.
            if (valueStart == lineEnd)
                AddHeader(map, name, std::string(), true);
            else
                AddHeader(map, name, std::string(text + valueStart, lineEnd - valueStart), false);
            // A line with nothing before its colon adds no field and does not use up the field
            // limit.
            ++fields;
        }
        // lineEnd is past the colon, so every round moves forward and the loop ends.
        pos = lineEnd;
        while (pos < end && IsLineBreak(text[pos]))
            ++pos;
    }
}

ShellWWWHeaders ToPlatformDictionary(const HeaderMap& map)
{
    ShellWWWHeaders headers;
    headers.reserve(map.size());
    for (const auto& entry : map)
        headers.push_back(ShellWWWHeaderField{entry.first, entry.second});
    return headers;
}
}  // namespace HeaderHelper
