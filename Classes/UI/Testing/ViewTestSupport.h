// Test support for the views: an engine that answers the view queries as
// set and records the screen sizes it is told, a headless host whose main
// screen and display surface are set by the test, a bundle folder of the
// test's own (information record and pictures), and the view-event
// recorder. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "Classes/HeadlessLifeCycle.h"
#include "Classes/Testing/LifeCycleTestSupport.h"
#include "Classes/UI/QuarnViewControllers.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/ShellPaths.h"
#include "Kits/Shell/ShellViewSystem.h"

namespace viewtest
{
class ViewEngine : public lifecycletest::RecordingEngine
{
public:
    int32_t SetScreenSize(int32_t width, int32_t height, int32_t orientation) override
    {
        screenSizes.push_back(std::to_string(width) + "x" + std::to_string(height) + " " +
                              std::to_string(orientation));
        return correctOrientation != 0 && orientation != 0 ? correctOrientation : orientation;
    }
    bool IsAutorotating() override { return autorotating; }
    bool IsOrientationEnabled(int32_t orientation) override
    {
        return orientation >= 1 && orientation <= 4 && (enabled & (1u << (orientation - 1))) != 0;
    }
    int32_t GetRequestedOrientation() override { return requested; }
    bool GetUseOSAutorotation() override { return useOSAutorotation; }
    void GetRenderingResolution(int32_t& outWidth, int32_t& outHeight) override
    {
        outWidth = renderWidth;
        outHeight = renderHeight;
    }
    int32_t GetMSAASampleCount(int32_t) override { return samples; }
    bool IsLinearColorSpace() override { return linear; }
    bool GetDisableDepthAndStencil() override { return noDepth; }
    void FinishGpu() override { ShellRecordViewEvent("engine.finishGpu"); }

    std::vector<std::string> screenSizes;
    int32_t correctOrientation = 0;
    bool autorotating = false;
    uint32_t enabled = 15;
    int32_t requested = 1;
    bool useOSAutorotation = true;
    int32_t renderWidth = 320;
    int32_t renderHeight = 480;
    int32_t samples = 0;
    bool linear = false;
    bool noDepth = false;
};

class ViewHost : public HeadlessLifeCycle
{
public:
    ViewHost() : HeadlessLifeCycle("/bundle") {}
    void GetMainScreenBounds(float& outWidth, float& outHeight, float& outScale) override
    {
        outWidth = screenWidth;
        outHeight = screenHeight;
        outScale = scale;
    }
    bool GetMainSurfaceState(GameSurfaceState& outState) override
    {
        if (!hasSurface)
            return false;
        outState = surface;
        return true;
    }
    void RecreateMainSurface(const GameSurfaceParams& params) override
    {
        ++recreations;
        hasSurface = true;
        surface.targetWidth = static_cast<uint32_t>(params.width);
        surface.targetHeight = static_cast<uint32_t>(params.height);
        surface.sampleCount = params.sampleCount;
        surface.srgb = params.srgb;
        surface.disableDepthAndStencil = params.disableDepthAndStencil;
    }
    void PresentDisplays() override
    {
        ShellRecordViewEvent("host.present");
        ++presents;
    }

    float screenWidth = 320.0f;
    float screenHeight = 480.0f;
    float scale = 1.0f;
    bool hasSurface = false;
    GameSurfaceState surface = {};
    int recreations = 0;
    int presents = 0;
};

// A bundle folder of the test's own, the bundle path while it lives.
class TestBundle
{
public:
    explicit TestBundle(const char* name)
    {
        // A folder of its own each time: the information record is kept per
        // bundle folder.
        static int s_Made = 0;
        m_Folder = std::filesystem::temp_directory_path() / (std::string("quarn-view-") + name + "-" +
                                                             std::to_string(::getpid()) + "-" + std::to_string(++s_Made));
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder / "Assets");
        const char* previous = std::getenv("QUARN_BUNDLE");
        m_HadPrevious = previous != nullptr;
        if (m_HadPrevious)
            m_Previous = previous;
        ::setenv("QUARN_BUNDLE", m_Folder.c_str(), 1);
        ShellForgetPaths();
    }
    ~TestBundle()
    {
        if (m_HadPrevious)
            ::setenv("QUARN_BUNDLE", m_Previous.c_str(), 1);
        else
            ::unsetenv("QUARN_BUNDLE");
        ShellForgetPaths();
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    // The information record with the dictionary's entries (XML text).
    void WriteInfo(const std::string& entries)
    {
        Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
                                "</dict>\n</plist>\n");
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream file(m_Folder / name, std::ios::binary);
        file << bytes;
    }
    // A PNG picture of one colour.
    void WritePicture(const std::string& name, int width, int height, uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < rgba.size(); i += 4)
        {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
            rgba[i + 3] = 255;
        }
        std::string error;
        ASSERT_TRUE(ShellWriteFramePNG((m_Folder / name).c_str(), rgba.data(), width, height, &error)) << error;
    }
    std::string Path() const { return m_Folder.string(); }

private:
    std::filesystem::path m_Folder;
    std::string m_Previous;
    bool m_HadPrevious = false;
};

// Records the view events while alive, and the view notifications among
// them ("note <name>").
class ViewEvents
{
public:
    ViewEvents() : m_Previous(ShellSetViewEventRecorder(&events)) {}
    ~ViewEvents() { ShellSetViewEventRecorder(m_Previous); }
    void Clear() { events.clear(); }
    // The events that start with the prefix, in order.
    std::vector<std::string> Only(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e);
        return out;
    }
    bool Has(const std::string& event) const
    {
        for (const std::string& e : events)
            if (e == event)
                return true;
        return false;
    }
    std::vector<std::string> events;

private:
    std::vector<std::string>* m_Previous;
};
}  // namespace viewtest
