/*
 * Builds, reads, copies and compares property-list values, and answers a few platform questions
 * about time zones, the calendar and the local-notification class. The factories set a value's
 * kind, and the kind decides which fields count: "text" is a string's content but a number's type
 * encoding, and "real" also holds a date's seconds. Containers hold shared references, so a stored
 * child can be changed through other holders until DeepCopy separates the trees. The calendar and
 * the notification flag are process-wide and have no lock.
 */
#include "Kits/Shell/ShellPropertyList.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
ShellPlistRef MakePlist(ShellPlistKind kind)
{
    ShellPlistRef value = std::make_shared<ShellPlist>();
    value->kind = kind;
    return value;
}

bool s_LocalNotificationClassPresent = false;
std::string& CurrentCalendar()
{
    // Allocated and never freed, so it can still be used while other statics are being destroyed
    // at exit.
    static std::string* s_Calendar = new std::string("NSGregorianCalendar");
    return *s_Calendar;
}

bool IsTimeZoneNameCharacter(char c)
{
    // Plain ASCII ranges, so the locale has no say.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
}

// Components of letters, digits, "_", "+" and "-" (not starting with "-")
// between single slashes.
bool IsSafeTimeZoneName(const char* name)
{
    const size_t length = std::strlen(name);
    if (length == 0 || length > 64)
        return false;
    // True at the start and just after a slash, where another slash or a "-" is refused.
    // "Etc/GMT+5" passes, while "/UTC", "a//b" and "a/-b" fail.
    bool componentStart = true;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = name[i];
        if (c == '/')
        {
            if (componentStart)
                return false;
            componentStart = true;
            continue;
        }
        // "." is not among the allowed characters, so "../x" is refused and a name cannot climb
        // out of the zone folder.
        if (!IsTimeZoneNameCharacter(c) || (componentStart && c == '-'))
            return false;
        componentStart = false;
    }
    // Still true here after a trailing slash, so "Etc/" is refused.
    return !componentStart;
}
}  // namespace

ShellPlistRef ShellPlist::Dictionary() { return MakePlist(ShellPlistKind::kDictionary); }
ShellPlistRef ShellPlist::Array() { return MakePlist(ShellPlistKind::kArray); }

ShellPlistRef ShellPlist::String(std::string text)
{
    ShellPlistRef value = MakePlist(ShellPlistKind::kString);
    value->text = std::move(text);
    return value;
}

ShellPlistRef ShellPlist::Data(std::vector<uint8_t> bytes)
{
    ShellPlistRef value = MakePlist(ShellPlistKind::kData);
    value->bytes = std::move(bytes);
    return value;
}

ShellPlistRef ShellPlist::Date(double secondsSinceReferenceDate)
{
    ShellPlistRef value = MakePlist(ShellPlistKind::kDate);
    value->real = secondsSinceReferenceDate;
    return value;
}

// Keeps the number both as an integer and as a real, with the encoding telling which form it came
// from. A null encoding is stored as empty text.
ShellPlistRef ShellPlist::Number(const char* encoding, int64_t integer, double real)
{
    ShellPlistRef value = MakePlist(ShellPlistKind::kNumber);
    value->text = encoding != nullptr ? encoding : "";
    value->integer = integer;
    value->real = real;
    return value;
}

ShellPlistRef ShellPlist::Boolean(bool value) { return Number("c", value ? 1 : 0, value ? 1.0 : 0.0); }
ShellPlistRef ShellPlist::Int32(int32_t value) { return Number("i", value, static_cast<double>(value)); }
ShellPlistRef ShellPlist::Int64(int64_t value) { return Number("q", value, static_cast<double>(value)); }

ShellPlistRef ShellPlist::Float(float value)
{
    // Converting a real outside the int64_t range is undefined, and 9.2e18 lies just below the
    // limit of about 9.223e18. Larger values, infinities and NaN get the integer 0; others are cut
    // toward zero, so -2.7 gives -2.
    const double real = value;
    return Number("f", std::isfinite(real) && std::fabs(real) < 9.2e18 ? static_cast<int64_t>(real) : 0, real);
}

ShellPlistRef ShellPlist::Double(double value)
{
    return Number("d", std::isfinite(value) && std::fabs(value) < 9.2e18 ? static_cast<int64_t>(value) : 0, value);
}

ShellPlistRef ShellPlist::Other() { return MakePlist(ShellPlistKind::kOther); }

bool ShellPlist::BoolValue() const
{
    // The second test is for reals whose integer part is 0: 0.5 is stored with integer 0 and still
    // counts as true. A string counts by its leading integer, so "5" is true and "yes" is false.
    return IntegerValue() != 0 || (kind == ShellPlistKind::kNumber && real != 0.0);
}

int64_t ShellPlist::IntegerValue() const
{
    if (kind == ShellPlistKind::kNumber)
        return integer;
    if (kind == ShellPlistKind::kString)
    {
        // The leading decimal integer, after spaces; 0 when there is none.
        const char* begin = text.c_str();
        while (*begin == ' ' || *begin == '\t')
            ++begin;
        // std::from_chars does not accept a leading plus sign, so it is skipped by hand.
        if (*begin == '+')
            ++begin;
        int64_t value = 0;
        // Reading stops at the first character that does not fit, so " 42abc" gives 42. With no
        // digits, or a number out of range, the variable is left alone and 0 is returned.
        std::from_chars(begin, text.c_str() + text.size(), value);
        return value;
    }
    return 0;
}

std::string ShellPlist::Utf8Text() const
{
    if (kind == ShellPlistKind::kString)
        return text;
    if (kind != ShellPlistKind::kNumber)
        return std::string();
    char buffer[64];
    std::to_chars_result result;
    // The encoding picks the field to print. Reals come out in the shortest form that reads back
    // to the same double, whatever the locale: 0.5 gives "0.5" and 1.0 gives "1".
    if (text == "f" || text == "d")
        result = std::to_chars(buffer, buffer + sizeof(buffer), real);
    else
        result = std::to_chars(buffer, buffer + sizeof(buffer), integer);
    // std::to_chars writes no terminator, so the end pointer sets the length.
    return std::string(buffer, result.ptr);
}

// Searches the pairs in order and passes over keys that are not strings. The key must not be null.
// A null result can mean a missing key or a stored null value.
ShellPlistRef ShellPlist::Get(const char* key) const
{
    for (const auto& entry : entries)
    {
        if (entry.first != nullptr && entry.first->kind == ShellPlistKind::kString && entry.first->text == key)
            return entry.second;
    }
    return nullptr;
}

// An equal key keeps its place and its old key object and only the value is replaced; a new key
// goes to the end. The references are stored as given, without a copy.
void ShellPlist::Set(const ShellPlistRef& key, const ShellPlistRef& value)
{
    for (auto& entry : entries)
    {
        if (ShellPlistEqual(entry.first.get(), key.get()))
        {
            entry.second = value;
            return;
        }
    }
    entries.emplace_back(key, value);
}

// Copies the whole tree, keeping null children as null. A child that is held twice becomes two
// separate copies, and a container must not hold itself, or the recursion would not end.
ShellPlistRef ShellPlist::DeepCopy() const
{
    ShellPlistRef copy = std::make_shared<ShellPlist>();
    copy->kind = kind;
    copy->text = text;
    copy->bytes = bytes;
    copy->real = real;
    copy->integer = integer;
    copy->items.reserve(items.size());
    for (const ShellPlistRef& item : items)
        copy->items.push_back(item != nullptr ? item->DeepCopy() : nullptr);
    copy->entries.reserve(entries.size());
    for (const auto& entry : entries)
        copy->entries.emplace_back(entry.first != nullptr ? entry.first->DeepCopy() : nullptr,
                                   entry.second != nullptr ? entry.second->DeepCopy() : nullptr);
    return copy;
}

bool ShellPlistEqual(const ShellPlist* a, const ShellPlist* b)
{
    // Also covers two nulls, and is the only way a value of kind kOther equals anything.
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->kind != b->kind)
        return false;
    switch (a->kind)
    {
    case ShellPlistKind::kString:
        return a->text == b->text;
    case ShellPlistKind::kData:
        return a->bytes == b->bytes;
    case ShellPlistKind::kDate:
        return a->real == b->real;
    case ShellPlistKind::kNumber:
        // The encoding takes part, so Int32(1) and Int64(1) are not equal. NaN differs from
        // itself, which is how the last test recognises two NaNs and treats them as equal.
        return a->text == b->text && a->integer == b->integer && (a->real == b->real || (a->real != a->real && b->real != b->real));
    case ShellPlistKind::kArray:
        if (a->items.size() != b->items.size())
            return false;
        for (size_t i = 0; i < a->items.size(); ++i)
        {
            if (!ShellPlistEqual(a->items[i].get(), b->items[i].get()))
                return false;
        }
        return true;
    case ShellPlistKind::kDictionary:
        if (a->entries.size() != b->entries.size())
            return false;
        for (size_t i = 0; i < a->entries.size(); ++i)
        {
            if (!ShellPlistEqual(a->entries[i].first.get(), b->entries[i].first.get()) ||
                !ShellPlistEqual(a->entries[i].second.get(), b->entries[i].second.get()))
                return false;
        }
        return true;
    case ShellPlistKind::kOther:
        return false;
    }
    return false;
}

std::optional<std::string> ShellTimeZoneNamed(const char* name)
{
    // The name is checked before it becomes part of a path below.
    if (name == nullptr || !IsSafeTimeZoneName(name))
        return std::nullopt;
    // Answered without the disk, so these two work on a system with no zone files.
    if (std::strcmp(name, "UTC") == 0 || std::strcmp(name, "GMT") == 0)
        return std::string(name);
    const char* folder = std::getenv("TZDIR");
    std::string path = folder != nullptr && folder[0] != '\0' ? folder : "/usr/share/zoneinfo";
    path += '/';
    path += name;
    struct stat info;
    // A folder of zones such as "America" passes the name check but is no regular file, so it is
    // not a zone.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return std::string(name);
}

// The pointer is good only until the identifier is next set, as that assignment may move or
// overwrite the text.
const char* ShellCurrentCalendarIdentifier() { return CurrentCalendar().c_str(); }

void ShellSetCurrentCalendarIdentifier(const char* identifier)
{
    // Null brings back the default.
    CurrentCalendar() = identifier != nullptr ? identifier : "NSGregorianCalendar";
}

void ShellSetLocalNotificationClassPresent(bool present) { s_LocalNotificationClassPresent = present; }

bool ShellClassExists(const char* className)
{
    // The only class name that can ever exist here, and only while the flag is set; the default
    // sound name below follows the same flag.
    return className != nullptr && s_LocalNotificationClassPresent && std::strcmp(className, "UILocalNotification") == 0;
}

const char* ShellLocalNotificationDefaultSoundName()
{
    return s_LocalNotificationClassPresent ? "UILocalNotificationDefaultSoundName" : nullptr;
}
