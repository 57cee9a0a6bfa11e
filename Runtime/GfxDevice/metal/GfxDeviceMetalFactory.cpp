#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

void RegisterMetalStartupEntries();

namespace
{
GfxDevice* CreateBackendDeviceMetal(GfxRendererType renderer, uint32_t passFlags)
{
    return renderer == kGfxRendererMetal ? CreateMetalGfxDevice() : nullptr;
}

GpuProgram* CreateProgramMetal(int programType, std::string_view source, GpuProgramOutput& output)
{
    GpuProgramMetal* program = QUARN_NEW(GpuProgramMetal, kMemGfxDevice)();
    program->CreateFromShaderSource(programType, source);
    return program;
}

const GfxBackend kBackendMetal = {CreateBackendDeviceMetal, CreateProgramMetal};

// The start-up entries: the plug-in interface and the texture records'
// pool (this file is linked whenever the back end is installed).
[[maybe_unused]] const bool s_StartupEntries = (RegisterMetalStartupEntries(), true);
}  // namespace

void InstallGfxBackendMetal() { SetGfxBackend(kGfxBackendMetal, &kBackendMetal); }
