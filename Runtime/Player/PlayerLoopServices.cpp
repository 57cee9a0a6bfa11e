/*
 * Keeps the five service objects that the player loop drives, one plain pointer per kind. Each
 * starts null and is not owned here: a setter swaps in the given pointer, null included, and hands
 * back the one it replaces, so that a caller can put it back later. There is no locking, so calls
 * must stay on one thread.
 */
#include "Runtime/Player/PlayerLoopServices.h"

#include <utility>

namespace
{
PlayerLoopDevice* s_Device = nullptr;
PlayerLoopRendering* s_Rendering = nullptr;
PlayerLoopInput* s_Input = nullptr;
PlayerLoopScreen* s_Screen = nullptr;
PlayerLoopPlatform* s_Platform = nullptr;
}  // namespace

PlayerLoopDevice* SetPlayerLoopDevice(PlayerLoopDevice* device)
{
    return std::exchange(s_Device, device);
}

PlayerLoopDevice* GetPlayerLoopDevice()
{
    return s_Device;
}

PlayerLoopRendering* SetPlayerLoopRendering(PlayerLoopRendering* rendering)
{
    return std::exchange(s_Rendering, rendering);
}

PlayerLoopRendering* GetPlayerLoopRendering()
{
    return s_Rendering;
}

PlayerLoopInput* SetPlayerLoopInput(PlayerLoopInput* input)
{
    return std::exchange(s_Input, input);
}

PlayerLoopInput* GetPlayerLoopInput()
{
    return s_Input;
}

PlayerLoopScreen* SetPlayerLoopScreen(PlayerLoopScreen* screen)
{
    return std::exchange(s_Screen, screen);
}

PlayerLoopScreen* GetPlayerLoopScreen()
{
    return s_Screen;
}

PlayerLoopPlatform* SetPlayerLoopPlatform(PlayerLoopPlatform* platform)
{
    return std::exchange(s_Platform, platform);
}

PlayerLoopPlatform* GetPlayerLoopPlatform()
{
    return s_Platform;
}
