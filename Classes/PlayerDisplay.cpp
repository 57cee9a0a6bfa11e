#include "Classes/PlayerDisplay.h"

#include "Classes/QuarnAppController.h"
#include "Classes/ShellFrameDriving.h"
#include "Kits/Shell/ShellHost.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"

PlayerDisplay::PlayerDisplay(int width, int height)
    : m_Width(width > 0 ? width : 1), m_Height(height > 0 ? height : 1), m_SizeResolver(nullptr),
      m_SizeResolverUser(nullptr), m_Display(nullptr),
      m_ReleasedPresentCount(0), m_Released(false)
{
}

PlayerDisplay::~PlayerDisplay() { Release(); }

void PlayerDisplay::Release()
{
    if (m_Display != nullptr)
        m_ReleasedPresentCount = m_Display->GetPresentCount();
    QUARN_DELETE(m_Display, kMemGfxDevice);
    m_Display = nullptr;
    m_Released = true;
}

void PlayerDisplay::SetSizeResolver(SizeResolver resolver, void* user)
{
    m_SizeResolver = resolver;
    m_SizeResolverUser = user;
}

bool PlayerDisplay::Offers(int32_t api)
{
    if (m_Released || (api != kShellApiOpenGLES3 && api != kShellApiOpenGLES2))
        return false;
    if (m_Display == nullptr)
    {
        if (m_SizeResolver != nullptr)
        {
            int width = m_Width, height = m_Height;
            m_SizeResolver(width, height, m_SizeResolverUser);
            m_SizeResolver = nullptr;
            if (width > 0 && height > 0)
            {
                m_Width = width;
                m_Height = height;
            }
        }
        m_Display = QUARN_NEW(HeadlessDisplayGLES, kMemGfxDevice)(m_Width, m_Height);
        if (m_Display == nullptr)
            return false;
        if (!m_Display->IsReady())
        {
            QUARN_DELETE(m_Display, kMemGfxDevice);
            m_Display = nullptr;
            return false;
        }
        m_Display->SetPresentHandler(&DevicePresented, this);
        m_Display->Install();
    }
    return true;
}

void PlayerDisplay::GfxInited(int32_t api)
{
    if (m_Display == nullptr || !HasGfxDevice())
        return;
    const int renderer = GetGfxDevice().GetRenderer();
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
        m_Display->AttachDevice(static_cast<GfxDeviceGLES&>(GetGfxDevice()));
}

void PlayerDisplay::DevicePresented(void* user)
{
    // The controller decides; without one every frame is shown.
    if (QuarnAppController* controller = GetAppController())
        controller->CallbackPresent();
    else
        static_cast<PlayerDisplay*>(user)->Present();
}

void PlayerDisplay::Present()
{
    if (m_Display == nullptr || !m_Display->Present())
        return;
    const dynamic_array<uint8_t>& frame = m_Display->GetLastFrame();
    ShellHostPresentFrame(nullptr, frame.data(), m_Display->GetWidth(), m_Display->GetHeight());
}

int PlayerDisplay::GetPresentCount() const
{
    return m_Display != nullptr ? m_Display->GetPresentCount() : m_ReleasedPresentCount;
}
