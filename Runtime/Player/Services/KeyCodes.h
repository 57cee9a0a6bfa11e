// Key codes: the 570 codes (0 to 569) the input manager keeps a state for,
// each with a fixed name. The same numbers are the scripting layer's KeyCode
// values, and the names are what stored input axes name their keys by. Names
// are unique except the empty one, which codes without a name share (37
// among them, and every code between the named ranges).
//
// Name to code goes through a map built once when the input manager's class
// starts up (BuildKeyNameMap) and destroyed when it is cleaned up; before it
// exists, or after, KeyNameToCode gives the same answers from the table.
#pragma once

#include <cstdint>

enum : int32_t
{
    kKeyCodeCount = 570,
    // Mouse buttons 0 to 6.
    kKeyCodeMouse0 = 323,
    kMouseButtonCount = 7,
    // "joystick button 0" to "joystick button 19": any controller.
    kKeyCodeJoystickButton0 = 330,
    // "joystick J button B" is kKeyCodeJoystick1Button0 + 20 x (J - 1) + B.
    kKeyCodeJoystick1Button0 = 350,
    kJoystickButtonCount = 20,
    kJoystickCount = 11,
};

// The name of a code; "" for a code without one and for any code outside 0
// to 569.
const char* KeyCodeToName(int32_t code);
// The code of a name; 0 for an empty name and for a name no code has.
int32_t KeyNameToCode(const char* name);

// Enters every named code in the name map, in ascending code order; does
// nothing when the map exists. DestroyKeyNameMap frees it.
void BuildKeyNameMap();
void DestroyKeyNameMap();
bool IsKeyNameMapBuilt();
