/*
 * Builds the name of each key code at compile time and answers lookups in both directions. The
 * table is a constant filled range by range, so code to name is a bounds check and an index. Name
 * to code searches a heap-allocated map while one exists and otherwise scans the table, so it
 * works before the map is built and after it is destroyed. Building and destroying the map change
 * one unlocked global pointer, so neither may overlap a lookup on another thread.
 */
#include "Runtime/Player/Services/KeyCodes.h"

#include <cstring>
#include <map>
#include <string>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// The longest name, "joystick 11 button 19", has 21 characters.
const int kKeyNameCapacity = 24;

struct KeyNameTable
{
    char names[kKeyCodeCount][kKeyNameCapacity];
};

constexpr void CopyName(char* target, const char* text)
{
    int i = 0;
    // Stops at 23 characters to leave room for the terminator; longer text is cut, not written
    // past the entry.
    for (; text[i] != '\0' && i < kKeyNameCapacity - 1; ++i)
        target[i] = text[i];
    target[i] = '\0';
}

// Appends the decimal digits of a non-negative number; returns the new end.
constexpr int AppendNumber(char* target, int at, int number)
{
    // Enough for an int of 32 bits, which has at most 10 decimal digits.
    char digits[12] = {};
    int count = 0;
    // The body runs once even for 0, so "mouse 0" gets its digit.
    do
    {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    // Digits were collected lowest first, so 19 is held as '9', '1' and has to be copied
    // backwards.
    while (count > 0)
        target[at++] = digits[--count];
    target[at] = '\0';
    return at;
}

// Writes text from position at and returns the position of the new terminator, where the next
// append continues. There is no capacity check here: the table is a constexpr value, so a name
// running past its entry stops the build.
constexpr int AppendText(char* target, int at, const char* text)
{
    for (int i = 0; text[i] != '\0'; ++i)
        target[at++] = text[i];
    target[at] = '\0';
    return at;
}

// "<prefix><number><suffix>".
constexpr void FormatName(char* target, const char* prefix, int number, const char* suffix = "")
{
    int at = AppendText(target, 0, prefix);
    at = AppendNumber(target, at, number);
    AppendText(target, at, suffix);
}

constexpr KeyNameTable MakeKeyNameTable()
{
    // Zeroing every entry is what gives codes without a name the empty string.
    KeyNameTable table = {};
    CopyName(table.names[8], "backspace");
    CopyName(table.names[9], "tab");
    CopyName(table.names[12], "clear");
    CopyName(table.names[13], "return");
    CopyName(table.names[19], "pause");
    CopyName(table.names[27], "escape");
    CopyName(table.names[32], "space");
    // The printable ASCII codes name themselves; "%" (37) has no name.
    for (int code = 33; code <= 122; ++code)
    {
        // Codes 65 to 90, the capital letters, stay unnamed too; letters are named by their
        // lower-case codes, 97 to 122.
        if (code == 37 || (code > 64 && code < 91))
            continue;
        table.names[code][0] = static_cast<char>(code);
        table.names[code][1] = '\0';
    }
    CopyName(table.names[127], "delete");
    for (int i = 0; i <= 95; ++i)
        FormatName(table.names[160 + i], "world ", i);
    for (int i = 0; i <= 9; ++i)
        FormatName(table.names[256 + i], "[", i, "]");
    const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]"};
    for (int i = 0; i < 5; ++i)
        CopyName(table.names[266 + i], keypad[i]);
    const char* const navigation[] = {"enter", "equals", "up",  "down",    "right",    "left",
                                      "insert", "home",  "end", "page up", "page down"};
    for (int i = 0; i < 11; ++i)
        CopyName(table.names[271 + i], navigation[i]);
    for (int i = 1; i <= 15; ++i)
        FormatName(table.names[281 + i], "f", i);
    const char* const modifiers[] = {"numlock",   "caps lock",   "scroll lock", "right shift", "left shift",
                                     "right ctrl", "left ctrl",  "right alt",   "left alt",    "right cmd",
                                     "left cmd",  "left super",  "right super", "alt gr",      "compose",
                                     "help",      "print screen", "sys req",    "break",       "menu",
                                     "power",     "euro",        "undo"};
    for (int i = 0; i < 23; ++i)
        CopyName(table.names[300 + i], modifiers[i]);
    for (int i = 0; i < kMouseButtonCount; ++i)
        FormatName(table.names[kKeyCodeMouse0 + i], "mouse ", i);
    for (int i = 0; i < kJoystickButtonCount; ++i)
        FormatName(table.names[kKeyCodeJoystickButton0 + i], "joystick button ", i);
    for (int joystick = 1; joystick <= kJoystickCount; ++joystick)
    {
        for (int button = 0; button < kJoystickButtonCount; ++button)
        {
            // Joystick 2 button 3 lands at 350 + 20 x 1 + 3 = 373; the last one, joystick 11
            // button 19, at 569.
            char* name = table.names[kKeyCodeJoystick1Button0 + kJoystickButtonCount * (joystick - 1) + button];
            int at = AppendText(name, 0, "joystick ");
            at = AppendNumber(name, at, joystick);
            at = AppendText(name, at, " button ");
            AppendNumber(name, at, button);
        }
    }
    return table;
}

constexpr KeyNameTable kKeyNames = MakeKeyNameTable();

typedef std::map<std::string, int32_t> KeyNameMap;
KeyNameMap* s_KeyNameMap = nullptr;
}  // namespace

const char* KeyCodeToName(int32_t code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return "";
    return kKeyNames.names[code];
}

int32_t KeyNameToCode(const char* name)
{
    // Keeps both lookups in agreement: for an empty name the map would give 299, the last unnamed
    // code, while the scan would stop at 0.
    if (name == nullptr || name[0] == '\0')
        return 0;
    if (s_KeyNameMap != nullptr)
    {
        const KeyNameMap::const_iterator found = s_KeyNameMap->find(name);
        return found != s_KeyNameMap->end() ? found->second : 0;
    }
    // Takes the first match, which equals the map's answer because non-empty names are unique.
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        if (std::strcmp(kKeyNames.names[code], name) == 0)
            return code;
    }
    return 0;
}

void BuildKeyNameMap()
{
    if (s_KeyNameMap != nullptr)
        return;
    s_KeyNameMap = QUARN_NEW(KeyNameMap, kMemInput)();
    // Ascending order: a later duplicate overwrites an earlier one, which
    // only happens to the empty name (never looked up).
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        (*s_KeyNameMap)[kKeyNames.names[code]] = code;
}

void DestroyKeyNameMap()
{
    QUARN_DELETE(s_KeyNameMap, kMemInput);
    // Sends later lookups back to the table scan and lets BuildKeyNameMap allocate a new map.
    s_KeyNameMap = nullptr;
}

bool IsKeyNameMapBuilt()
{
    return s_KeyNameMap != nullptr;
}
