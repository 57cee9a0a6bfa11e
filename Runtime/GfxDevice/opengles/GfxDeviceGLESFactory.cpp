/*
 * Creates the OpenGL ES device and connects it to device creation. InstallGfxBackendGLES registers
 * a constant table of two functions, one for devices and one for programs; a device request made
 * through it reaches CreateGfxDeviceGLES, which turns the renderer and the selected API into a
 * context level and passes that to Init. The table has static storage, so the registered pointer
 * stays valid.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
// Levels 1-13 without the surrounding " <" and ">".
const char* const kLevelNames[14] = {
    "OpenGL",         "OpenGL ES 2.0", "OpenGL ES 3.0", "OpenGL ES 3.1", "OpenGL ES 3.1 AEP",
    "OpenGL 2.1 (deprecated)", "OpenGL 3.2", "OpenGL 3.3", "OpenGL 4.0", "OpenGL 4.1",
    "OpenGL 4.2",     "OpenGL 4.3",    "OpenGL 4.4",    "OpenGL 4.5",
};
}

int GetRequestedContextLevelGLES(GfxRendererType renderer, int selectedApi)
{
    switch (renderer)
    {
        case kGfxRendererOpenGLES3x:
            // Code 3 asks for level 2, named OpenGL ES 3.0 in kLevelNames; code 6 is out of range
            // and asks for level 4.
            return selectedApi >= 2 && selectedApi <= 5 ? selectedApi - 1 : 4;
        case kGfxRendererOpenGLCore:
            return 13;
        case kGfxRendererOpenGLES20:
            return 1;
        default:
            return 0;
    }
}

GfxDevice* CreateGfxDeviceGLES(GfxRendererType renderer)
{
    const int level = GetRequestedContextLevelGLES(renderer, GetSelectedRenderingAPI());
    GfxDeviceGLES* device = QUARN_NEW(GfxDeviceGLES, kMemGfxDevice)();
    if (!device->Init(level))
    {
        QUARN_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

namespace
{
GfxDevice* CreateBackendDeviceGLES(GfxRendererType renderer, uint32_t passFlags)
{
    return CreateGfxDeviceGLES(renderer);
}

GpuProgram* CreateProgramGLES(int programType, std::string_view source, GpuProgramOutput& output)
{
    return QUARN_NEW(GlslGpuProgramGLES, kMemGfxDevice)(programType, source, output);
}

const GfxBackend kBackendGLES = {CreateBackendDeviceGLES, CreateProgramGLES};
}

void InstallGfxBackendGLES()
{
    SetGfxBackend(kGfxBackendOpenGLES, &kBackendGLES);
}

std::string GetContextLevelSuffixGLES(int contextLevel)
{
    // Level 0 leaves here, so entry 0 of kLevelNames only keeps each later name at the index of
    // its level.
    if (contextLevel < 1 || contextLevel > 13)
        return " <OpenGL>";
    std::string suffix = " <";
    suffix += kLevelNames[contextLevel];
    if (contextLevel != 5 && HasCommandLineArgument("force-clamped"))
        suffix += " (no extensions)";
    suffix += ">";
    return suffix;
}
