// The platform's property-list values, as notifications carry them:
// dictionaries (entries kept in insertion order, keys of any kind), arrays,
// strings, data, dates (seconds since 2001-01-01 00:00:00 UTC) and numbers
// that keep the one-character type encoding they were made with ("c" for a
// boolean, "i", "q", "s", "Q", "f", "d", ...). A value of another kind
// ("other") stands for a platform object that is none of these.
//
// Values are reference counted (ShellPlistRef) and mutable only while their
// maker holds them alone; copies are deep. Besides the values: platform
// errors with an optional localized description, time zones by their tzdata
// name, calendars by identifier, and the local-notification class, absent by
// default (ShellSetLocalNotificationClassPresent). Main thread, like the
// platform objects they stand for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class ShellPlistKind : uint8_t
{
    kDictionary,
    kArray,
    kString,
    kData,
    kDate,
    kNumber,
    kOther,
};

struct ShellPlist;
typedef std::shared_ptr<ShellPlist> ShellPlistRef;

struct ShellPlist
{
    ShellPlistKind kind = ShellPlistKind::kOther;
    // Strings: the UTF-8 text. Numbers: the type encoding.
    std::string text;
    std::vector<uint8_t> bytes;
    // Dates: seconds since the reference date. Numbers: the floating value.
    double real = 0.0;
    // Numbers: the integer value.
    int64_t integer = 0;
    std::vector<ShellPlistRef> items;
    std::vector<std::pair<ShellPlistRef, ShellPlistRef>> entries;

    static ShellPlistRef Dictionary();
    static ShellPlistRef Array();
    static ShellPlistRef String(std::string text);
    static ShellPlistRef Data(std::vector<uint8_t> bytes);
    static ShellPlistRef Date(double secondsSinceReferenceDate);
    static ShellPlistRef Boolean(bool value);            // "c"
    static ShellPlistRef Int32(int32_t value);           // "i"
    static ShellPlistRef Int64(int64_t value);           // "q"
    static ShellPlistRef Float(float value);             // "f"
    static ShellPlistRef Double(double value);           // "d"
    // Any encoding: the integer and floating readings as given.
    static ShellPlistRef Number(const char* encoding, int64_t integer, double real);
    static ShellPlistRef Other();

    bool IsDictionary() const { return kind == ShellPlistKind::kDictionary; }

    // Numbers' readings (0 and false for other kinds; a string reads its
    // leading number as the platform does).
    bool BoolValue() const;
    int64_t IntegerValue() const;
    // The platform's text of the value: a string's text, a number's
    // decimal text, "" for other kinds.
    std::string Utf8Text() const;

    // Dictionaries: the value under the string key, null when absent.
    ShellPlistRef Get(const char* key) const;
    // Stores the pair: an equal key (same kind and content) keeps its place
    // and takes the value; a new key goes last.
    void Set(const ShellPlistRef& key, const ShellPlistRef& value);
    void Add(const ShellPlistRef& item) { items.push_back(item); }

    ShellPlistRef DeepCopy() const;
};

// Equal kind and content, containers compared element by element.
bool ShellPlistEqual(const ShellPlist* a, const ShellPlist* b);

// A platform error. Null description: the platform gave none.
struct ShellError
{
    std::optional<std::string> localizedDescription;
};

// A time zone by its tzdata name ("Asia/Tokyo"): an empty result when the
// name is not a time zone of the system's tzdata (names are checked before
// any file is looked at: letters, digits, "_", "+", "-" and "/" between
// components, no "." component).
std::optional<std::string> ShellTimeZoneNamed(const char* name);

// Calendars are their identifiers ("NSGregorianCalendar", ...). The
// device's current calendar is Gregorian unless a test sets another.
const char* ShellCurrentCalendarIdentifier();
void ShellSetCurrentCalendarIdentifier(const char* identifier);

// The local-notification class: looked up by name ("UILocalNotification"),
// found only while present. Absent by default.
void ShellSetLocalNotificationClassPresent(bool present);
bool ShellClassExists(const char* className);
// The default sound name constant; null while the class is absent.
const char* ShellLocalNotificationDefaultSoundName();

// A local notification, default-initialised as the platform makes one.
struct ShellLocalNotification
{
    std::optional<double> fireDate;
    std::optional<std::string> timeZone;
    uint64_t repeatInterval = 0;
    std::optional<std::string> repeatCalendar;
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    bool hasAction = true;
    std::optional<std::string> alertLaunchImage;
    int64_t applicationIconBadgeNumber = 0;
    std::optional<std::string> soundName;
    ShellPlistRef userInfo;
};
