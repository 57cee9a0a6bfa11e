// The player loop's input and screen steps over the engine's own services:
// the input manager (manager-context index 1) and the GUI event queue, the
// screen manager and the screenshot capture. The player's start-up installs
// them (InstallPlayerInputAndScreen) and its shut-down removes them.
//
// The services are looked up at every call, so they follow the managers as
// they are loaded and destroyed: before the global managers exist there is
// no input to merge or clear (the pointer reads as the origin), and without
// a screen manager the screen is 0 x 0 with nothing to apply. Main thread.
#pragma once

#include "Runtime/Player/PlayerLoopServices.h"

class PlayerInputServices : public PlayerLoopInput
{
public:
    void GetPointerPosition(float& outX, float& outY) override;
    void CombineAxisSources() override;
    bool GetInputFocus() override;
    void ResetInputAxes() override;
    void ClearFrameInput() override;
    void ClearGUIEvents() override;
};

class PlayerScreenServices : public PlayerLoopScreen
{
public:
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void SetCursorInsideWindow(bool inside) override;
    bool ApplyPendingResolution() override;
    void SetCurrentDisplay(int32_t displayIndex) override;
    bool IsStereoscopic() override;
    void CaptureScreenshots() override;
};

// Installs both for the player loop; Uninstall removes them when they are
// still the ones installed.
void InstallPlayerInputAndScreen();
void UninstallPlayerInputAndScreen();
