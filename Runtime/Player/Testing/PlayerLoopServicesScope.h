// Test support of whole player-loop frames without a shell: for its life the
// loop's device, rendering, input, screen and platform services are empty,
// and the ones installed before come back when it goes.
#pragma once

#include "Runtime/Player/PlayerLoopServices.h"

namespace playerlooptest
{
class EmptyLoopServices
{
public:
    EmptyLoopServices()
        : m_Device(SetPlayerLoopDevice(nullptr)),
          m_Rendering(SetPlayerLoopRendering(nullptr)),
          m_Input(SetPlayerLoopInput(nullptr)),
          m_Screen(SetPlayerLoopScreen(nullptr)),
          m_Platform(SetPlayerLoopPlatform(nullptr))
    {
    }
    ~EmptyLoopServices()
    {
        SetPlayerLoopDevice(m_Device);
        SetPlayerLoopRendering(m_Rendering);
        SetPlayerLoopInput(m_Input);
        SetPlayerLoopScreen(m_Screen);
        SetPlayerLoopPlatform(m_Platform);
    }
    EmptyLoopServices(const EmptyLoopServices&) = delete;
    EmptyLoopServices& operator=(const EmptyLoopServices&) = delete;

private:
    PlayerLoopDevice* m_Device;
    PlayerLoopRendering* m_Rendering;
    PlayerLoopInput* m_Input;
    PlayerLoopScreen* m_Screen;
    PlayerLoopPlatform* m_Platform;
};
}  // namespace playerlooptest
