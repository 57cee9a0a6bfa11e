#include "Runtime/Core/Utilities/Version.h"

#include <climits>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
const char kCurrentEngineVersionString[] = "6.2.7x4";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of decimal digits at p. Stored versions are untrusted text, so a
// run too long for an int saturates instead of overflowing.
int ReadNumber(const char*& p)
{
    long long value = 0;
    while (IsDigit(*p))
    {
        if (value < INT_MAX)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void ReportSyntaxError(const char* expected, char got)
{
    char message[128];
    std::snprintf(message, sizeof(message),
                  "Invalid version provided - %s or end of string expected, got %c", expected, got);
    DebugLog(message, 0, "", 0, kLogModeError);
}

const char kExpectSeparator[] = "separator (.)";
const char kExpectDigit[] = "number digit(0 - 9)";
const char kExpectReleaseType[] = "release type(a|b|f|p|x)";

// A number field: digits, or the end of the text (which leaves the field 0).
bool ParseNumberField(const char*& p, int& out)
{
    if (IsDigit(*p))
    {
        out = ReadNumber(p);
        return true;
    }
    if (*p == '\0')
        return true;
    ReportSyntaxError(kExpectDigit, *p);
    return false;
}

// ".<number>" or the end of the text.
bool ParseSeparatedField(const char*& p, int& out)
{
    if (*p == '\0')
        return true;
    if (*p != '.')
    {
        ReportSyntaxError(kExpectSeparator, *p);
        return false;
    }
    ++p;
    return ParseNumberField(p, out);
}
}

EngineVersion EngineVersion::Parse(const char* text)
{
    EngineVersion version;
    if (text == nullptr)
        text = "";
    const char* p = text;

    if (!ParseNumberField(p, version.major))
        return version;
    if (!ParseSeparatedField(p, version.minor))
        return version;
    if (!ParseSeparatedField(p, version.revision))
        return version;

    char letter = *p;
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    switch (letter)
    {
        case '\0': version.releaseType = kReleaseFinal; return version;
        case 'a': version.releaseType = kReleaseAlpha; break;
        case 'b': version.releaseType = kReleaseBeta; break;
        case 'f': version.releaseType = kReleaseFinal; break;
        case 'p': version.releaseType = kReleasePatch; break;
        // Experimental builds carry no meaningful patch number: stop here.
        case 'x': version.releaseType = kReleaseExperimental; return version;
        default:
            ReportSyntaxError(kExpectReleaseType, *p);
            return version;
    }
    ++p;

    ParseNumberField(p, version.patch);
    // Anything after the patch number is deliberately ignored.
    return version;
}

bool operator<(const EngineVersion& a, const EngineVersion& b)
{
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    if (a.revision != b.revision)
        return a.revision < b.revision;
    if (a.releaseType != b.releaseType)
        return a.releaseType < b.releaseType;
    return a.patch < b.patch;
}

bool operator==(const EngineVersion& a, const EngineVersion& b)
{
    return a.major == b.major && a.minor == b.minor && a.revision == b.revision &&
           a.releaseType == b.releaseType && a.patch == b.patch;
}

EngineVersion GetCurrentEngineVersion()
{
    // Parsed on first use rather than by a namespace-scope initializer so that
    // other static initializers may ask for it regardless of link order.
    static const EngineVersion s_Current = EngineVersion::Parse(kCurrentEngineVersionString);
    return s_Current;
}

const char* GetCurrentEngineVersionString() { return kCurrentEngineVersionString; }
