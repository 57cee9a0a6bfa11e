// Test support of the Metal back end: a fixture that creates the Metal
// device as the global device over the shell double (MetalShellTestDouble.h)
// with a fresh texture-ID map, and restores everything afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/ShellMetal.h"
#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"
#include "Runtime/GfxDevice/metal/Testing/MetalShellTestDouble.h"

class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCapabilities();
        m_HadMap = GetTextureIdMap() != nullptr;
        if (!m_HadMap)
            CreateTextureIdMap();
        m_Previous = SetGfxDevice(nullptr);
        ResetMetalFrameNumbers();
        shell.MakeSurfaces();
        m_PreviousBackend = GetGfxBackend(kGfxBackendMetal);
        InstallGfxBackendMetal();
        device = CreateMetalGfxDevice();
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
    }

    void TearDown() override
    {
        if (device != nullptr)
        {
            SetGfxDevice(nullptr);
            QUARN_DELETE(device, kMemGfxDevice);
        }
        SetGfxDevice(m_Previous);
        SetGfxBackend(kGfxBackendMetal, m_PreviousBackend);
        if (!m_HadMap)
            DestroyTextureIdMap();
        GetGraphicsCapabilities() = m_Caps;
        ResetMetalFrameNumbers();
    }

    // Opens the frame as the player does: the drawable shared, the back
    // buffer bound with a pending clear.
    void StartFirstFrame()
    {
        device->BeginNextFrame(shell.color, shell.depth);
        device->StartFrame();
    }

    std::vector<std::string> Record() const
    {
        return device->GetCommandBuffer() != nullptr ? device->GetCommandBuffer()->record() : std::vector<std::string>();
    }

    // The record's line of the last pass begun.
    static std::string PassLine(const std::vector<std::string>& lines)
    {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->find("renderCommandEncoderWithDescriptor") != std::string::npos)
                return *it;
        return std::string();
    }

    static int CountLines(const std::vector<std::string>& lines, const std::string& text)
    {
        int count = 0;
        for (const std::string& line : lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    mtl::AutoreleasePool pool;
    MetalShellDouble shell;
    GfxDeviceMetal* device = nullptr;

private:
    GfxDeviceCaps m_Caps;
    bool m_HadMap = false;
    GfxDevice* m_Previous = nullptr;
    const GfxBackend* m_PreviousBackend = nullptr;
};
