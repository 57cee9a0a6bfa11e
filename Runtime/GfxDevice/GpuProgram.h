#pragma once

// GPU programs: the base of compiled programs, the record program creation
// fills for its caller, and which program types the running device can use.
//
// Shaders carry compiled sub-programs of several program types (one per
// graphics API and level, as stored in shader data):
//   2-8    OpenGL ES device programs, each accepted within a range of the
//          back end's context levels (GfxDeviceCaps::deviceLevel; 1-4 OpenGL
//          ES levels, 6-13 desktop core-profile levels): 2 at level 4, 3 at
//          3-4, 4 at 2-4, 5 at 1-4, 6 at 6-13, 7 at 9-13, 8 at 11-13; types 2
//          to 5 also on a desktop context with the matching ES compatibility
//          (2 and 3: ES 3.1, 4: ES 3.0, 5: ES 2.0)
//   23, 24 Metal device programs
//   1, 9-22 no device of this platform
//   0, 25+  unrecognised
// The back ends derive their program classes from GpuProgram, construct them
// through their GfxBackend::createProgram (GfxDeviceFactory.h), allocate them
// under the memory label GfxDevice and free them through
// GfxDevice::FreeGpuProgram. Main thread (program creation runs on the
// back-end device, GetBackendGfxDevice).

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>
#include <string_view>

struct GpuProgramParameters;
struct ShaderChannelBindings;
namespace Tintwork { class SubProgram; }

enum GpuProgramTypeRange : int32_t
{
    kGpuProgramTypeFirstOpenGLES = 2,
    kGpuProgramTypeLastOpenGLES = 8,
    kGpuProgramTypeFirstMetal = 23,
    kGpuProgramTypeLastMetal = 24,
    // Types from here on (and 0) are unrecognised.
    kGpuProgramTypeCount = 25,
};

// The implementation kind the OpenGL ES program sets; the OpenGL ES device
// applies prepared parameters only to programs of this kind.
enum { kGpuProgramKindOpenGLES = 6 };

class GpuProgram
{
public:
    GpuProgram() {}
    virtual ~GpuProgram() {}

    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsSupported() const { return !m_NotSupported; }

    // The implementation kind: -1 in the base; the OpenGL ES program sets 6.
    int32_t GetImplementationKind() const { return m_ImplementationKind; }

protected:
    int32_t m_ImplementationKind = -1;
    bool m_NotSupported = false;
    bool m_SecondFlag = false;
    int32_t m_Value = 1;  // the Metal program sets 2
};

// What program creation fills for its caller: the program's parameters and
// its vertex-input bindings, each made on first request and destroyed with
// the record. Both are allocated under the memory label Default.
struct GpuProgramOutput
{
    GpuProgramOutput() {}
    ~GpuProgramOutput();

    GpuProgramOutput(const GpuProgramOutput&) = delete;
    GpuProgramOutput& operator=(const GpuProgramOutput&) = delete;

    GpuProgramParameters& CreateParameters();
    // Created cleared (no slot bound, both masks 0).
    ShaderChannelBindings& CreateChannelBindings();

    GpuProgramParameters* GetParameters() const { return m_Parameters; }
    ShaderChannelBindings* GetChannelBindings() const { return m_ChannelBindings; }

    // What the caller may hand program creation: the shader's name for
    // messages (null: none) and a list that receives the handles of the
    // property names the program reads (null: none). Neither is owned.
    void SetShaderName(const char* name) { m_ShaderName = name; }
    const char* GetShaderName() const { return m_ShaderName; }
    void SetUsedNameList(dynamic_array<int32_t>* list) { m_UsedNames = list; }
    dynamic_array<int32_t>* GetUsedNameList() const { return m_UsedNames; }

private:
    const char* m_ShaderName = nullptr;
    dynamic_array<int32_t>* m_UsedNames = nullptr;
    GpuProgramParameters* m_Parameters = nullptr;
    ShaderChannelBindings* m_ChannelBindings = nullptr;
};

// The shader loader's filter: true for a sub-program the global device cannot
// run, which the loader skips. With renderer 4 (or no device) nothing is
// filtered. Types 1 and 9-22 are unsupported; 2-8 unless the device is an
// OpenGL ES device whose level lies in the type's range (the compatibility
// capabilities are not consulted here); 23 and 24 unless the device is the
// Metal device. Unrecognised types (0, 25 and above) are left to program
// creation, which reports them.
bool IsGpuProgramTypeUnsupported(int programType);

// The base behaviour of GfxDevice::BuildGpuProgram: creates the program of
// this type for the back-end device through its back end, or null. Types
// 1-24 the device cannot run give null silently; any other type logs "GpuProgram
// creation error: shader program type is unrecognised. You might have a
// precompiled shader asset from an old Quarn version." and gives null.
GpuProgram* CreateGpuProgram(int programType, std::string_view source, GpuProgramOutput& output);

// How a device destroys the shader layer's subprogram handed to
// GfxDevice::FreeShaderSubProgram: the shader layer installs its destroy
// function at start-up (null uninstalls; the previous one is returned).
// While none is installed DestroyShaderSubProgram does nothing.
typedef void (*ShaderSubProgramDestroyFunction)(Tintwork::SubProgram* subProgram);
ShaderSubProgramDestroyFunction SetShaderSubProgramDestroyFunction(ShaderSubProgramDestroyFunction function);
ShaderSubProgramDestroyFunction GetShaderSubProgramDestroyFunction();
void DestroyShaderSubProgram(Tintwork::SubProgram* subProgram);
