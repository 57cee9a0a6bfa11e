// Key codes: the name table, the name-to-code lookup with and without the
// map, and the joystick button formula.
#include "Runtime/Player/Services/KeyCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Player/Services/InputManager.h"

namespace
{
// Builds or destroys the map for a test and puts it back as it was.
class ScopedKeyNameMap
{
public:
    // The earlier state is recorded in the initialiser, before the body changes the map.
    explicit ScopedKeyNameMap(bool built) : m_WasBuilt(IsKeyNameMapBuilt())
    {
        if (built)
            BuildKeyNameMap();
        else
            DestroyKeyNameMap();
    }
    // Restores the recorded state whatever the test did to the map in between, including a test
    // that builds and destroys it itself.
    ~ScopedKeyNameMap()
    {
        if (m_WasBuilt)
            BuildKeyNameMap();
        else
            DestroyKeyNameMap();
    }

private:
    bool m_WasBuilt;
};
}  // namespace

// The cases sit mostly at the edges of the named ranges and just outside them, such as 159 and 160
// or 296 and 297, so a range shifted by one shows up as a wrong name. Codes 570, -1 and 100000
// check that out-of-range input gives the empty name.
TEST(Player_KeyCodes, NamesOfTheTable)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0, ""},
        {8, "backspace"},
        {9, "tab"},
        {12, "clear"},
        {13, "return"},
        {19, "pause"},
        {27, "escape"},
        {32, "space"},
        {33, "!"},
        {36, "$"},
        {37, ""},
        {38, "&"},
        {48, "0"},
        {57, "9"},
        {64, "@"},
        {65, ""},
        {90, ""},
        {91, "["},
        {96, "`"},
        {97, "a"},
        {122, "z"},
        {123, ""},
        {127, "delete"},
        {159, ""},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {265, "[9]"},
        {266, "[.]"},
        {267, "[/]"},
        {268, "[*]"},
        {269, "[-]"},
        {270, "[+]"},
        {271, "enter"},
        {272, "equals"},
        {275, "right"},
        {276, "left"},
        {280, "page up"},
        {281, "page down"},
        {282, "f1"},
        {296, "f15"},
        {297, ""},
        {299, ""},
        {300, "numlock"},
        {304, "left shift"},
        {306, "left ctrl"},
        {308, "left alt"},
        {311, "left super"},
        {313, "alt gr"},
        {316, "print screen"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {369, "joystick 1 button 19"},
        {370, "joystick 2 button 0"},
        {549, "joystick 10 button 19"},
        {550, "joystick 11 button 0"},
        {569, "joystick 11 button 19"},
        {570, ""},
        {-1, ""},
        {100000, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(KeyCodeToName(c.code), c.name) << c.code;
}

// Spells the names and numbers out instead of using the header's constants, so a changed constant
// fails here. It covers all 220 codes from 350 to 569, with whichever lookup the current map state
// selects.
TEST(Player_KeyCodes, JoystickButtonsFollowTheFormula)
{
    for (int joystick = 1; joystick <= 11; ++joystick)
    {
        for (int button = 0; button < 20; ++button)
        {
            const std::string name = "joystick " + std::to_string(joystick) + " button " + std::to_string(button);
            EXPECT_EQ(KeyNameToCode(name.c_str()), 350 + 20 * (joystick - 1) + button) << name;
        }
    }
}

TEST(Player_KeyCodes, NameToCodeAnswersAlikeWithAndWithoutTheMap)
{
    for (bool built : {false, true})
    {
        SCOPED_TRACE(built ? "map built" : "no map");
        // Lives for one pass of the loop, so the state is put back before the next pass sets its
        // own.
        ScopedKeyNameMap map(built);
        EXPECT_EQ(IsKeyNameMapBuilt(), built);
        std::set<std::string> names;
        for (int32_t code = 0; code < kKeyCodeCount; ++code)
        {
            const char* name = KeyCodeToName(code);
            // Unnamed codes share the empty name, which looks up as 0, so they can't make the
            // round trip.
            if (name[0] == '\0')
                continue;
            // insert reports false in second when the name is already in the set, which catches
            // two codes sharing a name.
            EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
            EXPECT_EQ(KeyNameToCode(name), code) << name;
        }
        // 7 control keys, 63 printable ASCII codes, delete, 96 world keys,
        // 15 keypad, 11 navigation, 15 function, 23 modifier, 7 mouse and
        // 240 joystick buttons.
        EXPECT_EQ(names.size(), 478u);
        // Names just past a range ("mouse 7", "joystick 12 button 0"), characters whose codes are
        // unnamed ("A", "%"), and "Space", which fails because matching is case-sensitive.
        for (const char* unknown : {"", "A", "%", "mouse 7", "joystick 12 button 0", "joystick button 20", "Space"})
            EXPECT_EQ(KeyNameToCode(unknown), 0) << unknown;
        EXPECT_EQ(KeyNameToCode(nullptr), 0);
    }
}

TEST(Player_KeyCodes, InputManagerClassBuildsAndDestroysTheMap)
{
    // Starts without a map, so the check after InitializeClass can pass only if that call built
    // it.
    ScopedKeyNameMap map(false);
    InputManager::InitializeClass();
    EXPECT_TRUE(IsKeyNameMapBuilt());
    // A repeated start-up must leave a working map behind.
    InputManager::InitializeClass();
    EXPECT_EQ(KeyNameToCode("space"), 32);
    InputManager::CleanupClass();
    EXPECT_FALSE(IsKeyNameMapBuilt());
    // The map is gone by now, so this answer comes from the table scan.
    EXPECT_EQ(KeyNameToCode("space"), 32);
}

// Both checks return null for an accepted argument and an error text otherwise. The arguments
// straddle the limits: 6 is the last mouse button, 7 is still a valid key code but no button, and
// 569 is the last key code. The int32_t extremes cover values far outside.
TEST(Player_KeyCodes, ScriptingArgumentChecks)
{
    struct Case
    {
        int32_t argument;
        bool validKey;
        bool validButton;
    };
    const Case cases[] = {
        {-1, false, false}, {0, true, true},    {6, true, true},          {7, true, false},
        {569, true, false}, {570, false, false}, {INT32_MIN, false, false}, {INT32_MAX, false, false},
    };
    for (const Case& c : cases)
    {
        const char* keyError = CheckKeyCodeArgument(c.argument);
        const char* buttonError = CheckMouseButtonArgument(c.argument);
        if (c.validKey)
            EXPECT_EQ(keyError, nullptr) << c.argument;
        else
            EXPECT_STREQ(keyError, "Invalid KeyCode enum.") << c.argument;
        if (c.validButton)
            EXPECT_EQ(buttonError, nullptr) << c.argument;
        else
            EXPECT_STREQ(buttonError, "Invalid mouse button index.") << c.argument;
    }
}
