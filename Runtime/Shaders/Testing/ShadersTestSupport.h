// Test support for the shader area: a texture double, a scope that sets the
// active colour space the way the player does (loaded player settings and a
// device that renders sRGB), a scope with a null graphics device, and a
// scope with a time manager on a test clock, and a scope with a tag
// registry of its own. Included by tests only.
#pragma once

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexturePropertySource.h"

#include <cstring>

namespace shadertest
{
// A texture as a property sheet sees it; every value set by the test.
class TestTexture : public TexturePropertySource
{
public:
    TestTexture(GfxTextureId id, int width, int height, int dimension = kTexDim2D)
        : textureId(id), activeTextureId(id), deviceWidth(width), deviceHeight(height), dataWidth(width),
          dataHeight(height), dimension(dimension), texelSizeX(1.0f / (float)width), texelSizeY(1.0f / (float)height)
    {
    }

    GfxTextureId GetTextureID() const override { return textureId; }
    GfxTextureId GetActiveTextureID() const override { return activeTextureId; }
    float GetTexelSizeX() const override { return texelSizeX; }
    float GetTexelSizeY() const override { return texelSizeY; }
    int32_t GetUsageMode() const override { return usageMode; }
    int32_t GetStoredColorSpace() const override { return storedColorSpace; }
    int GetDeviceWidth() const override { return deviceWidth; }
    int GetDeviceHeight() const override { return deviceHeight; }
    int GetDataWidth() const override { return dataWidth; }
    int GetDataHeight() const override { return dataHeight; }
    int GetDimension() const override { return dimension; }

    GfxTextureId textureId;
    GfxTextureId activeTextureId;
    int deviceWidth, deviceHeight;
    int dataWidth, dataHeight;
    int dimension;
    float texelSizeX, texelSizeY;
    int32_t usageMode = 0;
    int32_t storedColorSpace = 0;
};

// Makes GetActiveColorSpace answer `colorSpace` (0 gamma, 1 linear) for the
// scope: player settings in the manager context and a device that can
// render sRGB.
class ScopedColorSpace : public GraphicsDeviceQueryInterface
{
public:
    explicit ScopedColorSpace(int32_t colorSpace)
        : m_Settings(new PlayerSettings(kMemBaseObject, ObjectCreationMode::CreateDefault)),
          m_PreviousSettings(GetManagerContext().GetManager(ManagerContext::kPlayerSettings)),
          m_PreviousDevice(SetGraphicsDeviceQueryInterface(this))
    {
        m_Settings->m_ActiveColorSpace = colorSpace;
        GetManagerContext().SetManager(ManagerContext::kPlayerSettings, m_Settings);
    }
    ~ScopedColorSpace() override
    {
        GetManagerContext().SetManager(ManagerContext::kPlayerSettings, m_PreviousSettings);
        SetGraphicsDeviceQueryInterface(m_PreviousDevice);
        delete m_Settings;
    }
    ScopedColorSpace(const ScopedColorSpace&) = delete;
    ScopedColorSpace& operator=(const ScopedColorSpace&) = delete;

    bool HasGfxDevice() override { return true; }
    bool HasSRGBSupport() override { return true; }

private:
    PlayerSettings* m_Settings;
    Object* m_PreviousSettings;
    GraphicsDeviceQueryInterface* m_PreviousDevice;
};

// A null device installed as the global one for the scope.
class ScopedNullDevice
{
public:
    ScopedNullDevice() : m_Scope(device) {}
    BuiltinShaderParamValues& Builtins() { return device.GetBuiltinParamValues(); }

    NullGfxDevice device;

private:
    ScopedGlobalGfxDevice m_Scope;
};

// A time manager on a clock the test moves, in the manager context for the
// scope.
class ScopedTestTime
{
public:
    ScopedTestTime()
        : m_Previous(GetManagerContext().GetManager(ManagerContext::kTimeManager)),
          m_PreviousInterface(GetTimeManagerInterface()),
          time(new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault))
    {
        s_Clock = 100.0;
        time->SetClock(&Clock);
        time->ResetTime(true);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
    }
    ~ScopedTestTime()
    {
        GetManagerContext().SetManager(ManagerContext::kTimeManager, m_Previous);
        delete time;
        SetTimeManagerInterface(m_PreviousInterface);
    }
    ScopedTestTime(const ScopedTestTime&) = delete;
    ScopedTestTime& operator=(const ScopedTestTime&) = delete;

    // Moves the clock and runs one frame update.
    void Advance(double seconds)
    {
        s_Clock += seconds;
        time->Update();
    }

private:
    static double Clock() { return s_Clock; }
    static inline double s_Clock = 0.0;

    Object* m_Previous;
    TimeManagerInterface* m_PreviousInterface;

public:
    TimeManager* time;
};

// The float stored at a value offset, as raw bits.
inline float StoredFloat(const ShaderPropertySheet& sheet, int offset)
{
    float value;
    std::memcpy(&value, sheet.GetValueData() + offset, sizeof(value));
    return value;
}

inline Vector4f StoredVector(const ShaderPropertySheet& sheet, FastPropertyName name)
{
    const int offset = sheet.FindValueOffset(name, kShaderPropVector);
    Vector4f value(-99.0f, -99.0f, -99.0f, -99.0f);
    if (offset >= 0)
        std::memcpy(&value, sheet.GetValueData() + offset, sizeof(value));
    return value;
}

inline const ShaderTextureEntry& TextureEntry(const ShaderPropertySheet& sheet, FastPropertyName name)
{
    static const ShaderTextureEntry kMissing = {0xDEADu, -99, -99, FastPropertyName(-99), -99, -99, -99};
    const ShaderTextureEntry* entry = sheet.GetTextureEntryAt(sheet.FindValueOffset(name, kShaderPropTexture));
    return entry != nullptr ? *entry : kMissing;
}

inline FastPropertyName Name(const char* text)
{
    return GetPropertyNameRegistry().Resolve(text);
}
// A fresh tag registry (the built-in texts only) while it lives, the
// process's back afterwards: tag texts read back keep the spelling this scope
// registered first, whatever earlier tests registered.
class ScopedShaderTagRegistry
{
public:
    ScopedShaderTagRegistry() : m_Previous(ExchangeShaderTagRegistry(nullptr)) { CreateShaderTagRegistry(); }
    ~ScopedShaderTagRegistry()
    {
        DestroyShaderTagRegistry();
        ExchangeShaderTagRegistry(m_Previous);
    }
    ScopedShaderTagRegistry(const ScopedShaderTagRegistry&) = delete;
    ScopedShaderTagRegistry& operator=(const ScopedShaderTagRegistry&) = delete;

private:
    ShaderTagRegistry* m_Previous;
};
}  // namespace shadertest
