/*
 * Filters shader program types by what the running device can execute and creates the accepted
 * ones through the matching back end. The filter and creation share the type-range tests and the
 * level table, but creation also accepts a type through the compatibility capabilities, so the
 * filter is the stricter of the two for types 2 to 5. Creation passes the caller's output record
 * on to the back end, which can fill its lazily made parts. Subprograms are destroyed through a
 * replaceable function, so how they are built stays unknown here.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

namespace
{
// The context levels at which an OpenGL ES device runs each of its program
// types (index: type - 2).
struct LevelRange
{
    int first;
    int last;
};
// Type 6 finds entry 6 - 2 = 4, levels 6 to 13. Rows must stay in type order, one for each type
// from 2 to 8, since nothing but the position ties a row to its type.
const LevelRange kOpenGLESLevels[] = {
    {4, 4},    // 2
    {3, 4},    // 3
    {2, 4},    // 4
    {1, 4},    // 5
    {6, 13},   // 6
    {9, 13},   // 7
    {11, 13},  // 8
};

bool IsOpenGLESRenderer(GfxRendererType renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

bool IsOpenGLESType(int programType)
{
    return programType >= kGpuProgramTypeFirstOpenGLES && programType <= kGpuProgramTypeLastOpenGLES;
}

bool IsMetalType(int programType)
{
    return programType >= kGpuProgramTypeFirstMetal && programType <= kGpuProgramTypeLastMetal;
}

// The type must already have passed IsOpenGLESType, because it indexes the table directly. For
// type 7 the entry is {9, 13}, so level 9 passes and level 8 does not.
bool LevelRunsType(int programType, int level)
{
    const LevelRange& range = kOpenGLESLevels[programType - kGpuProgramTypeFirstOpenGLES];
    return level >= range.first && level <= range.last;
}

// Types 2 to 5 also run on a desktop context with the matching ES
// compatibility.
bool CompatibilityRunsType(int programType, const GfxDeviceCaps& caps)
{
    switch (programType)
    {
        case 2:
        case 3: return caps.hasES31Compatibility;
        case 4: return caps.hasES3Compatibility;
        case 5: return caps.hasES2Compatibility;
        default: return false;
    }
}

// A back end that is absent or has no createProgram gives null, the same result as a type the
// device cannot run.
GpuProgram* CreateWithBackend(GfxBackendKind kind, int programType, std::string_view source,
                              GpuProgramOutput& output)
{
    const GfxBackend* backend = GetGfxBackend(kind);
    if (backend == nullptr || backend->createProgram == nullptr)
        return nullptr;
    return backend->createProgram(programType, source, output);
}
}  // namespace

GpuProgramOutput::~GpuProgramOutput()
{
    QUARN_DELETE(m_Parameters, kMemDefault);
    QUARN_DELETE(m_ChannelBindings, kMemDefault);
}

// Later calls return the same object, so a back end can ask repeatedly and keep adding to it; the
// reference is valid while the record lives.
GpuProgramParameters& GpuProgramOutput::CreateParameters()
{
    if (m_Parameters == nullptr)
        m_Parameters = QUARN_NEW(GpuProgramParameters, kMemDefault)();
    return *m_Parameters;
}

ShaderChannelBindings& GpuProgramOutput::CreateChannelBindings()
{
    if (m_ChannelBindings == nullptr)
        m_ChannelBindings = QUARN_NEW(ShaderChannelBindings, kMemDefault)();
    return *m_ChannelBindings;
}

bool IsGpuProgramTypeUnsupported(int programType)
{
    const GfxRendererType renderer = HasGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    if (renderer == kGfxRendererNull)
        return false;
    if (IsOpenGLESType(programType))
        return !(IsOpenGLESRenderer(renderer) && LevelRunsType(programType, GetGraphicsCapabilities().deviceLevel));
    if (IsMetalType(programType))
        return renderer != kGfxRendererMetal;
    // 1 and 9-22: no device of this platform; the rest is unrecognised.
    return programType >= 1 && programType < kGpuProgramTypeCount;
}

GpuProgram* CreateGpuProgram(int programType, std::string_view source, GpuProgramOutput& output)
{
    // This range takes in types 1 and 9 to 22 too, so they leave silently below instead of
    // reaching the error at the end.
    if (programType >= 1 && programType < kGpuProgramTypeFirstMetal)
    {
        if (!IsOpenGLESType(programType) || !HasGfxDevice())
            return nullptr;
        if (!IsOpenGLESRenderer(GetBackendGfxDevice().GetRenderer()))
            return nullptr;
        const GfxDeviceCaps& caps = GetGraphicsCapabilities();
        // Type 4 at level 9 is outside {2, 4}, yet passes when hasES3Compatibility is set.
        if (!LevelRunsType(programType, caps.deviceLevel) && !CompatibilityRunsType(programType, caps))
            return nullptr;
        return CreateWithBackend(kGfxBackendOpenGLES, programType, source, output);
    }
    if (IsMetalType(programType))
    {
        if (!HasGfxDevice() || GetBackendGfxDevice().GetRenderer() != kGfxRendererMetal)
            return nullptr;
        return CreateWithBackend(kGfxBackendMetal, programType, source, output);
    }
    LogFormat(kLogModeError, 0,
              "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
              "asset from an old Quarn version.");
    return nullptr;
}

namespace
{
ShaderSubProgramDestroyFunction s_SubProgramDestroy = nullptr;
}

// Handing back the previous function lets a caller reinstall it later.
ShaderSubProgramDestroyFunction SetShaderSubProgramDestroyFunction(ShaderSubProgramDestroyFunction function)
{
    ShaderSubProgramDestroyFunction previous = s_SubProgramDestroy;
    s_SubProgramDestroy = function;
    return previous;
}

ShaderSubProgramDestroyFunction GetShaderSubProgramDestroyFunction()
{
    return s_SubProgramDestroy;
}

void DestroyShaderSubProgram(Tintwork::SubProgram* subProgram)
{
    if (s_SubProgramDestroy != nullptr && subProgram != nullptr)
        s_SubProgramDestroy(subProgram);
}
