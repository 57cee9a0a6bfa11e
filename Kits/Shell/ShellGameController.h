#pragma once

// Game controllers: the stand-in for the platform's game-controller
// framework. Whether the framework exists at all is the installed
// controller class: a host that offers controllers (the SDL host, scripted
// runs) installs one; with none installed the framework is absent. The class
// lists the connected controllers; each has an extended or standard gamepad
// profile or neither, maybe a motion profile, and a pause handler that its
// pause button calls.
//
// Main thread only.

#include <cstdint>

struct ShellControllerButton
{
    bool pressed = false;
    float value = 0.0f;
};

// Sticks and pads: x right, y up, -1 to 1.
struct ShellGamepadState
{
    float leftStickX = 0.0f;
    float leftStickY = 0.0f;
    float rightStickX = 0.0f;
    float rightStickY = 0.0f;
    float dpadX = 0.0f;
    float dpadY = 0.0f;
    ShellControllerButton dpadUp, dpadRight, dpadDown, dpadLeft;
    ShellControllerButton leftShoulder, rightShoulder, leftTrigger, rightTrigger;
    ShellControllerButton buttonY, buttonB, buttonA, buttonX;
};

struct ShellControllerMotion
{
    float gravity[3] = {};
    float userAcceleration[3] = {};
    float rotationRate[3] = {};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

enum ShellGamepadProfile : int32_t
{
    kShellGamepadNone = 0,
    kShellGamepadStandard = 1,
    kShellGamepadExtended = 2,
};

class ShellGameController
{
public:
    typedef void (*PauseHandler)(ShellGameController* controller);

    ShellGameController() {}
    virtual ~ShellGameController() {}
    ShellGameController(const ShellGameController&) = delete;
    ShellGameController& operator=(const ShellGameController&) = delete;

    virtual int32_t GetProfile() const { return profile; }
    virtual bool HasMotion() const { return hasMotion; }
    // The state now (a host backed by a device reads it here).
    virtual void ReadGamepad(ShellGamepadState& out) const { out = gamepad; }
    virtual void ReadMotion(ShellControllerMotion& out) const { out = motion; }

    PauseHandler GetPauseHandler() const { return m_PauseHandler; }
    void SetPauseHandler(PauseHandler handler) { m_PauseHandler = handler; }
    // The pause button was pressed: the handler runs (nothing without one).
    void PressPause()
    {
        if (m_PauseHandler != nullptr)
            m_PauseHandler(this);
    }

    // The state of a scripted controller.
    int32_t profile = kShellGamepadExtended;
    bool hasMotion = false;
    ShellGamepadState gamepad;
    ShellControllerMotion motion;

private:
    PauseHandler m_PauseHandler = nullptr;
};

class ShellGameControllerClass
{
public:
    virtual int GetControllerCount() const = 0;
    // Null outside 0 to count - 1.
    virtual ShellGameController* GetController(int index) const = 0;

protected:
    ~ShellGameControllerClass() {}
};

// The framework's controller class; null when the framework is absent.
ShellGameControllerClass* ShellSetGameControllerClass(ShellGameControllerClass* controllerClass);
ShellGameControllerClass* ShellGetGameControllerClass();
// The index of a controller in the class's list; -1 when it is not listed.
int ShellGetGameControllerIndex(const ShellGameController* controller);
