// Test support for touch tracking, sensors and controllers: an input
// manager in the manager context, an iPhone screen manager of a given pixel
// size, a view of a given size in points, the engine's touch receiver
// installed, tracking started; everything put back afterwards. Included by
// tests only.
#pragma once

#include <vector>

#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Platform/iOS/Input/MotionInput.h"
#include "Runtime/Platform/iOS/Input/ShellSensors.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

namespace inputtest
{
class TestView : public ShellView
{
public:
    TestView(float width, float height, float originX = 0.0f, float originY = 0.0f)
        : m_Width(width), m_Height(height), m_OriginX(originX), m_OriginY(originY)
    {
    }
    float GetBoundsWidth() const override { return m_Width; }
    float GetBoundsHeight() const override { return m_Height; }
    float GetOriginX() const override { return m_OriginX; }
    float GetOriginY() const override { return m_OriginY; }

private:
    float m_Width, m_Height, m_OriginX, m_OriginY;
};

class InputScope
{
public:
    InputScope(int pixelWidth = 640, int pixelHeight = 960)
        : input(kMemBaseObject, ObjectCreationMode::CreateDefault), m_SavedContext(GetManagerContext())
    {
        m_SavedState = GetScreenPlatformState();
        GetScreenPlatformState().screenWidth = pixelWidth;
        GetScreenPlatformState().screenHeight = pixelHeight;
        m_PreviousScreen = ExchangeScreenManager(&screen);
        GetManagerContext().SetManager(ManagerContext::kInputManager, &input);
        m_PreviousReceiver = SetShellTouchReceiver(GetEngineTouchReceiver());
        input.SetSimulateMouseWithTouches(true);
        GetGUIEventManager().Clear();
        ResetGameControllerSupport();
        ResetMotionState();
        StartTouchTracking();
    }

    ~InputScope()
    {
        StopInputTracking();
        ResetGameControllerSupport();
        GetGUIEventManager().Clear();
        SetShellTouchReceiver(m_PreviousReceiver);
        ExchangeScreenManager(m_PreviousScreen);
        GetScreenPlatformState() = m_SavedState;
        GetManagerContext() = m_SavedContext;
    }

    // The snapshot of the last update.
    std::vector<Touch> Snapshot() const
    {
        std::vector<Touch> touches(GetTouchCount());
        for (size_t i = 0; i < touches.size(); ++i)
            GetTouch(static_cast<int32_t>(i), touches[i]);
        return touches;
    }

    // Pops every queued GUI event.
    std::vector<InputEventRecord> TakeEvents() const
    {
        std::vector<InputEventRecord> events;
        InputEventRecord record;
        while (GetGUIEventManager().PopEvent(record))
            events.push_back(record);
        return events;
    }

    // The frame's end as the player loop does it.
    void EndFrame() { input.ClearFrameInput(); }

    InputManager input;
    ScreenManagerIPhone screen;

private:
    ManagerContext m_SavedContext;
    ScreenPlatformState m_SavedState;
    ScreenManager* m_PreviousScreen;
    ShellTouchReceiver* m_PreviousReceiver;
};
}  // namespace inputtest
