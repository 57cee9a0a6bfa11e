// Test support for the OpenGL ES back end: capability profiles filled by
// hand (what the capability detection reports for a context level), the
// interface object wired to the GL fake, a scope for command-line
// options, console capture, and a real context initialised through the
// capability detection. Included by tests and benchmarks only.
#pragma once

#include "Kits/GLES/Testing/GLESTestSupport.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceCapsGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/FakeGLES.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace glestest
{
// Capabilities as the detection reports them for a context level: 1 an
// OpenGL ES 2.0 device, 2-4 OpenGL ES 3.x (compute and indirect draws from
// 3), 6-13 desktop core levels.
inline GfxDeviceCaps MakeCapsForLevel(int level)
{
    GfxDeviceCaps caps;
    GraphicsCapsGLES& gles = caps.gles;
    const bool es3 = level >= 2 && level <= 4;
    const bool core = level >= 6 && level <= 13;
    const bool above2 = es3 || core;
    gles.contextLevel = level;
    gles.isNotES2 = level != 1;
    gles.isCoreLevel = core;
    gles.maxVertexAttributes = 11;
    gles.hasDepth24 = above2;
    gles.hasPackedDepthStencil = above2;
    gles.hasSRGB = above2;
    gles.hasTextureStorage = above2;
    gles.hasSeparateReadDrawFramebuffers = above2;
    gles.hasBlitFramebuffer = above2;
    gles.hasCopyBuffer = above2;
    gles.copyBufferMode = above2 ? 2 : 1;
    gles.hasUniformBuffers = above2;
    gles.maxUniformBufferBindings = above2 ? 36 : 0;
    gles.maxTransformFeedbackBuffers = above2 ? 4 : 0;
    gles.hasSamplerObjects = above2;
    gles.hasFenceSync = above2;
    gles.hasMapBuffer = core;
    gles.hasMapBufferRange = above2;
    gles.useVertexArrayObjects = core || level == 3 || level == 4;
    gles.hasDrawIndirect = core ? level >= 8 : (level == 3 || level == 4);
    gles.hasDrawBaseVertex = core;
    gles.hasES2Compatibility = level <= 4 || level >= 9;
    gles.hasSRGBWriteControl = core;
    gles.usesProgramPointSize = core;
    gles.textureSwizzleMode = above2 ? 2 : 0;
    gles.maxStorageBufferBindings = (core ? level >= 11 : (level == 3 || level == 4)) ? 8 : 0;
    gles.maxAtomicCounterBufferBindings = gles.maxStorageBufferBindings != 0 ? 1 : 0;
    caps.maxTextureImageUnits = level == 1 ? 8 : 32;
    caps.has3DTextures = above2;
    caps.has2DArrayTextures = above2;
    caps.hasComputeShaders = gles.maxStorageBufferBindings != 0;
    caps.hasTransformFeedback = gles.maxTransformFeedbackBuffers > 0;
    caps.hasInstancing = above2;
    caps.hasMultisampleRenderTargets = above2;
    return caps;
}

// Sets the process arguments for the scope (the program name first).
class ScopedCommandLineOptions
{
public:
    explicit ScopedCommandLineOptions(std::vector<const char*> options)
        : m_SavedCount(GetCommandLineArgumentCount()), m_SavedArgs(GetCommandLineArguments())
    {
        m_Args.push_back("GfxDeviceGLESTests");
        m_Args.insert(m_Args.end(), options.begin(), options.end());
        ParseCommandLine(static_cast<int>(m_Args.size()), m_Args.data());
    }
    ~ScopedCommandLineOptions() { ParseCommandLine(m_SavedCount, m_SavedArgs); }
    ScopedCommandLineOptions(const ScopedCommandLineOptions&) = delete;
    ScopedCommandLineOptions& operator=(const ScopedCommandLineOptions&) = delete;

private:
    int m_SavedCount;
    const char* const* m_SavedArgs;
    std::vector<const char*> m_Args;
};

// Collects what PrintConsole (and PrintLongText) print while alive; the
// console stays quiet. Log entries reach the console with other console
// types and are left out: a LogCapture made inside this scope records them
// and must not silence the console (LogCapture(false)).
class ConsoleCaptureGLES
{
public:
    ConsoleCaptureGLES() : m_Previous(GetConsolePrintHook())
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Text().clear();
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleCaptureGLES() { SetConsolePrintHook(m_Previous); }
    ConsoleCaptureGLES(const ConsoleCaptureGLES&) = delete;
    ConsoleCaptureGLES& operator=(const ConsoleCaptureGLES&) = delete;

    std::string Get() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Text();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Text().clear();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static int Hook(int consoleType, const char* format, va_list args)
    {
        if (consoleType != 5)
            return 0;
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string piece(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        if (length > 0)
            std::vsnprintf(piece.data(), piece.size() + 1, format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        Text() += piece;
        return 0;
    }

    ConsolePrintHook m_Previous;
};

// An interface object on the GL fake with the capabilities of a level and
// its translation tables filled.
struct FakeGLInterface
{
    explicit FakeGLInterface(int level) : caps(MakeCapsForLevel(level))
    {
        glesfake::FakeGLES::Install(gl.gl);
        Refill();
    }
    // After a change of `caps`.
    void Refill()
    {
        gl.SetCapabilities(&caps);
        gl.GetTranslation().Fill(caps, caps.gles.contextLevel);
    }

    glesfake::FakeGLES fake;
    GfxDeviceCaps caps;
    GLInterfaceGLES gl;
};

// A real OpenGL ES context (Mesa's llvmpipe) with the interface object
// initialised at a level through the capability detection, under the given
// command-line options (kept for the object's life, since extension probes
// read them when asked), and its state reset. `printed` holds what the
// detection printed. The detection is installed for the object's life only.
struct DetectedContextGLES
{
    explicit DetectedContextGLES(int level, std::vector<const char*> commandLine = {})
        : options(std::move(commandLine)), previousDetection(SetGLCapabilityDetectionGLES(nullptr))
    {
        InstallCapabilityDetectionGLES();
        if (!context.IsCurrent())
            return;
        ConsoleCaptureGLES console;
        reached = level;
        gl.Initialise(caps, reached);
        printed = console.Get();
        gl.ResetState();
        ready = true;
    }
    ~DetectedContextGLES()
    {
        SetCurrentGLInterfaceGLES(nullptr);
        SetGLCapabilityDetectionGLES(previousDetection);
    }
    DetectedContextGLES(const DetectedContextGLES&) = delete;
    DetectedContextGLES& operator=(const DetectedContextGLES&) = delete;

    ScopedCommandLineOptions options;
    const GLCapabilityDetectionGLES* previousDetection;
    ScopedGLESContext context;
    GfxDeviceCaps caps;
    GLInterfaceGLES gl;
    int reached = 0;
    std::string printed;
    bool ready = false;
};
}
