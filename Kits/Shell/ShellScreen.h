#pragma once

// Screens: the stand-in for the platform's screen objects. The host connects
// the screens it shows (the first one connected is the main screen) and
// disconnects them; observers hear each connection and disconnection, the
// way the platform's screen notifications reach the shell. A screen has
// bounds in points, a scale, possibly a native scale (some screens do not
// answer it, some answer a value that is not a number), a preferred and a
// current mode (sizes in pixels) and an overscan compensation.
//
// Main thread only.

#include <cstdint>

struct ShellScreenDesc
{
    float boundsWidth = 0.0f;   // points
    float boundsHeight = 0.0f;
    float scale = 1.0f;
    // The native scale, answered only when `answersNativeScale`.
    float nativeScale = 1.0f;
    bool answersNativeScale = true;
    // The preferred mode in pixels; 0 means the bounds times the scale.
    float preferredModeWidth = 0.0f;
    float preferredModeHeight = 0.0f;
    // The screen's traits report force touch as available.
    bool forceTouchAvailable = false;
};

class ShellScreen
{
public:
    explicit ShellScreen(const ShellScreenDesc& desc);

    float GetBoundsWidth() const { return m_Desc.boundsWidth; }
    float GetBoundsHeight() const { return m_Desc.boundsHeight; }
    float GetScale() const { return m_Desc.scale; }
    bool AnswersNativeScale() const { return m_Desc.answersNativeScale; }
    float GetNativeScale() const { return m_Desc.nativeScale; }
    float GetPreferredModeWidth() const { return m_PreferredWidth; }
    float GetPreferredModeHeight() const { return m_PreferredHeight; }
    float GetCurrentModeWidth() const { return m_CurrentWidth; }
    float GetCurrentModeHeight() const { return m_CurrentHeight; }
    // Makes the preferred mode the current one.
    void SetCurrentModeToPreferred();
    bool IsForceTouchAvailable() const { return m_Desc.forceTouchAvailable; }
    int32_t GetOverscanCompensation() const { return m_Overscan; }
    void SetOverscanCompensation(int32_t value) { m_Overscan = value; }

private:
    ShellScreenDesc m_Desc;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_CurrentWidth;
    float m_CurrentHeight;
    int32_t m_Overscan;
};

class ShellScreenObserver
{
public:
    virtual void ScreenDidConnect(ShellScreen* screen) = 0;
    virtual void ScreenDidDisconnect(ShellScreen* screen) = 0;

protected:
    ~ShellScreenObserver() {}
};

// Connects a new screen and tells the observers. The first screen connected
// while none is the main screen becomes the main screen.
ShellScreen* ShellConnectScreen(const ShellScreenDesc& desc);
// Tells the observers, then takes the screen out of the list and frees it.
// Disconnecting the main screen leaves no main screen.
void ShellDisconnectScreen(ShellScreen* screen);
// Disconnects every screen, last first.
void ShellDisconnectAllScreens();

int ShellGetScreenCount();
// The screens in connection order (null outside the range).
ShellScreen* ShellGetScreenAt(int index);
ShellScreen* ShellGetMainScreen();
// Whether the address is a connected screen.
bool ShellIsScreen(const void* object);

void ShellAddScreenObserver(ShellScreenObserver* observer);
void ShellRemoveScreenObserver(ShellScreenObserver* observer);
